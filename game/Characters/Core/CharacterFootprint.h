// The character's footprint component: the move cells the character covers
// by its footprint settings, and how it stamps them into a footprint session
// for a mover passing by. Also the collider settings' capsule and the aim
// point rules.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Grid/Footprint.h"
#include "kz/Grid/KZMoveLists.h"

class TCharacterE;
class TCColliderR;
class TCCRRetrieveAimTarget;
class TCharacterR;
class TKZFootPrintSessionControler;
struct TKZFootprintRequest;
struct TKZTransform;
struct Capsule;

class TCFootprintR;

class TCFootprint : public TFootprint {
  TE_CLASS_INFO(TCFootprint, TFootprint, 0x46407b)

 public:
  static constexpr uint32_t kWanted = 0x1;
  static constexpr uint32_t kRecompute = 0x2;
  // Rings a footprint setting may add or take.
  static constexpr int32_t kRingLimit = 5;
  // The largest sphere radius (metres) a footprint covers.
  static constexpr float kSphereRadiusLimit = 100.0f;
  // A character in stealth blocks only movers nearer than this (metres).
  static constexpr float kStealthBlockDistance = 0.5f;

  // The cells the owner covers standing on the node with the transform: mode
  // 0 its own cell, or the diamond of its move node radius; mode 2 the cells
  // of the nodes within the sphere radius; mode 1 the cells of the nodes
  // inside the footprint's collider placed at the transform. Nothing for
  // layer -1.
  void ComputeCells(const TKZNode& node, const TKZTransform& transform, TKZMoveNodeList* out);
  // The node of every occupied cell; with rings > 0 also those rings around.
  void CollectNodes(TKZNodeList* out, int32_t rings);
  // With rings > 0 the rings around the occupied cells alone.
  void GrowNodes(TKZNodeList* out, int32_t rings);
  // The occupied nodes that stay after taking that many rings off the edge.
  void ShrinkNodes(TKZNodeList* out, int32_t rings);
  // With both flag bits set: the cells again for the owner's node and
  // transform, the recompute bit cleared.
  void Refresh();
  int32_t CollectFootprintCells(TKZMoveNodeList* cells, void* argument) override;
  // Stamps the footprint for the session's mover by the settings' rules.
  void Mark(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request);

  uint32_t flags = kWanted | kRecompute;
  TKZMoveNodeList cells;
  TCharacterE* owner = nullptr;  // not counted

 private:
  // The cells to stamp: one cell in place, or a list when `list` is set.
  struct Covered {
    TKZCellRef cell;
    const TKZMoveNodeList* list = nullptr;
    void Mark(TKZFootPrintSessionControler* session, int32_t rings, bool secondary) const;
  };
  // The owner's cell for a footprint that is that cell alone (mode 0 within
  // the move node radius 0): 1 with the cell, 0 when it covers nothing, -1
  // for any other footprint (ComputeCellsOf lists its cells).
  int32_t OwnCellOf(const TCharacterR& kind, const TKZNode& node, TKZCellRef* cell);
  // Mark's rules for the mover once the covered cells are known.
  void Stamp(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request, const TCFootprintR& settings,
             TCharacterE* moverCharacter, const Covered& covered);
  // ComputeCells with the owner's resource already looked up.
  void ComputeCellsOf(const TCharacterR& kind, const TKZNode& node, const TKZTransform& transform,
                      TKZMoveNodeList* out);
};

// The capsule of the collider settings at the transform (null: the origin
// upright) and scale: half axis at least 0.001 along the up axis.
Capsule GetColliderCapsule(const TCColliderR& collider, const TKZTransform* transform, float scale);
// Where ranged projectiles aim at the character: mode 0 the collider's aim
// point, 1 the pivot offset scaled in the character's frame, 2 the world
// position of the bone slot; false and +infinity when not found.
bool RetrieveAimTarget(const TCCRRetrieveAimTarget& settings, TCharacterE* character, TEVector3* out);
