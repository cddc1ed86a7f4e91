// The player's view: the snapshot of the player entity that reaches its
// image (TPlayerI) on the main thread: identity, the controlled character's
// place and facing, the minion census, the time, and the debug drawings the
// entity gathered since the last refresh (moved out of the entity).
//
// Simulation thread (the copy); the image side runs on the main thread.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Player/PlayerDrawings.h"
#include "game/Player/PlayerImage.h"
#include "kz/Entity/KZView.h"

class TCheatManagerE;
class TCheatManagerI;
class TCharacterE;
class TPlayerE;
class TPlayerSpellSettingsLibrary;

// The player's cheat flags on their way to the image.
class TCheatManagerProxyV : public TEObject {
  TE_CLASS_INFO(TCheatManagerProxyV, TEObject, 0x4600cb)

 public:
  void CopyFromEntity(const TCheatManagerE& entity);
  // The image's flags become these; its changed flag tells whether they
  // differed.
  void ApplyToImage(TCheatManagerI& image) const;

  uint32_t flags[2] = {0, 0};
};

class TPlayerV : public TKZView {
  TE_CLASS_INFO(TPlayerV, TKZView, 0x46002b)

 public:
  // A TPlayerI.
  void CreateImage(TERef& out) override;
  // One pass over the player's minions for the census (the one in the
  // avatar's place is not counted), the rest of the snapshot, and the
  // entity's pending drawings, which leave the entity.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // The base's, then every snapshot value into the image; the drawings join
  // the image's within its limits and leave the view.
  void ApplyToImage(int32_t update, TKZImage* image) override;
  // The HUD's values: the tower's counters, the avatar's health and mana,
  // machine control and the possessed body.
  void CopyHudValues(TPlayerE& player, TCharacterE* acting);

  int32_t playerId = -1;
  int32_t controlledId = -1;
  int32_t avatarId = -1;
  int32_t controlMode = 0;
  TEVector3 characterPosition = {0.0f, 0.0f, 0.0f};
  TEVector2 characterFacing = {0.0f, 0.0f};
  int32_t livingCounts[4][3] = {};
  int32_t livingTotal = 0;
  int32_t busyCounts[4][3] = {};
  int32_t busyTotal = 0;
  int32_t allMinionCount = 0;
  int32_t recordCounts[4] = {};
  uint8_t kindAvailable[4] = {1, 0, 0, 0};
  float worldTime = 0.0f;
  int32_t chargeState = 0;
  TPlayerDebugDrawings drawings;
  std::vector<TPlayerStatusList::Entry> statusEntries;  // the entity's since the last copy
  const TPlayerSpellSettingsLibrary* spellLibrary = nullptr;
  TPlayerPositionalSound pendingSound;  // taken from the entity
  TCheatManagerProxyV cheats;
  TPlayerHudValues hud;
};

// The census of one minion: kind 1, 2, 4 or 8, living, busy (held by a task
// or in the "LURED" or "CORRUPT" mode), mounted.
struct TPlayerMinionCensusEntry {
  int32_t kind = 0;
  bool living = false;
  bool busy = false;
  bool mounted = false;
};
// Adds the minion to the view's counts; other kinds count nowhere.
void CountPlayerMinion(TPlayerV* view, const TPlayerMinionCensusEntry& minion);

// Registers the view and image classes once (start-up's character group).
void RegisterPlayerViewClasses();
