// The ground a bomb lying in the world occupies: the move nodes its shape
// covers at its pose, registered with the world's node manager as the
// bomb's field entries and kept as move cells for the movers' footprint
// sessions. Refreshed when the bomb moves (not while carried), is placed,
// suspended or resumed, and when the ground changes; shape changes are
// batched under the update lock so that one change refreshes once.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <limits>

#include "base/Math/EMath.h"
#include "game/Grid/Footprint.h"
#include "kz/Grid/KZMoveLists.h"

class TItemE;
class TKZNodeList;
class TREColliderResource;

class TExplosiveIFootprint : public TFootprint {
  TE_CLASS_INFO(TExplosiveIFootprint, TFootprint, 0x46be1d)

 public:
  static constexpr uint8_t kEnabled = 0x1;
  static constexpr uint8_t kKeepCells = 0x2;
  static constexpr uint8_t kDirty = 0x4;
  static constexpr uint8_t kActive = 0x8;
  static constexpr uint8_t kNoRegister = 0x10;

  // Locked or disabled: only marked dirty. Otherwise the nodes at the
  // owner's world transform become its field entries (unless it does not
  // register), the kept cells are rebuilt (with keep cells) and the dirty
  // mark goes.
  void Refresh();
  // The nodes covered at the pose (nothing while not active): the shape's
  // when one is set, else those within the radius, else those inside the
  // box when all its extents are non-zero. The height is the fixed one when
  // finite.
  void CollectFootprintNodes(const TEVector3& position, const TEQuaternion& rotation, TKZNodeList* list);
  // Without keep cells the nodes at the owner's transform first; then the
  // kept cells as nodes, and with rings above 0 the kept cells grown by that
  // many rings. 0.
  int32_t AppendNodes(TKZNodeList* list, int32_t rings);
  // -1 without keep cells; else the kept cells grown by the rings as nodes.
  int32_t AppendRingNodes(TKZNodeList* list, int32_t rings);
  // The update lock: refreshes asked while it is raised only mark the
  // footprint dirty; lowering it to 0 refreshes once.
  void BeginUpdate() { ++updateLock; }
  void EndUpdate();
  // Registered entries leave the node manager (unless it does not
  // register); disabled; no owner.
  void Disable();
  bool Has(uint8_t bits) const { return (flags & bits) == bits; }

  float fixedHeight = std::numeric_limits<float>::infinity();
  TItemE* owner = nullptr;  // not counted
  uint8_t flags = kActive;
  uint8_t updateLock = 0;
  TKZMoveNodeList cells;
  TREColliderResource* shape = nullptr;  // not counted
  float radius = 0.0f;
  float boxExtents[3] = {0.0f, 0.0f, 0.0f};
  int32_t refreshCount = 0;  // recomputations, for the renderer's and tests' reading
};
