// The spell target scan: a four-sided view pyramid in front of the avatar
// (apex at the avatar raised by the library's cone offset, axis along its
// facing, depth the target range, opening the cone angle), the local
// entities the engine's pyramid scanner finds inside it, and their ranking
// by nearness and alignment. A scan lives within the one operation that
// needs it. Also the test whether an entity may be a target of the
// player's magic.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "kz/Grid/KZPyramidScanner.h"
#include "render/Geometry/REGeometry.h"

class TCharacterE;
class TKZEntity;
class TKZLocalEntity;
class TPlayerSpellSettingsLibrary;
class TTargetSpellSettings;

struct TSpellScanEntry {
  TERef entity;  // TKZLocalEntity
  float x = 0.0f, y = 0.0f, z = 0.0f;  // where it stood when the scan ran
  float score = 0.0f;                  // 0 until Prioritise
};

class TSpellTargetScan {
 public:
  void Reset();
  // Reset; -1 without a viewer or library; else the pyramid (BuildPyramid)
  // and, when it builds, valid and 0. A cone of pi or more, or a range that
  // leaves no finite, positive extent, does not build (-1).
  int32_t Setup(TCharacterE* viewer, const TPlayerSpellSettingsLibrary* library);
  // The scanner's local entities inside the pyramid, in its order.
  int32_t Scan();
  int32_t Count() const { return static_cast<int32_t>(results.size()); }
  const TSpellScanEntry& EntryAt(int32_t index) const { return results[static_cast<size_t>(index)]; }
  // Score = nearness x distance weight + angle weight x alignment; sorted
  // highest first, ties in scan order. -1 on an invalid scan.
  int32_t Prioritise();
  bool IsInsidePyramid(TKZEntity* entity) const;
  // Alive (life above 0) and in the world; a character: not subdued past
  // targeting, and, in a player's group, not friendly to the viewer; any
  // other entity: an own tracker that is not invulnerable and does not
  // fully resist the settings' inanimate damage.
  static bool IsValidSpellTarget(TKZEntity* entity, const TTargetSpellSettings* settings, TCharacterE* viewer);

  // The pyramid as the scanner takes it.
  const TREViewFrustum& GetVolume() const { return volume; }

  uint8_t valid = 0;
  TCharacterE* viewer = nullptr;                       // not counted
  const TPlayerSpellSettingsLibrary* library = nullptr;  // not counted
  // The pyramid: apex and forward axis, and the volume of its five planes
  // (closed just behind the apex) that the scanner takes.
  TEVector3 apex = {0.0f, 0.0f, 0.0f};
  TEVector3 forward = {0.0f, 0.0f, 1.0f};
  TREViewFrustum volume{};
  TKZPyramidVolumeScanner scanner;
  std::vector<TSpellScanEntry> results;

 private:
  int32_t BuildPyramid();
};
