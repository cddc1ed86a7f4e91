// Mounting: the classes around a rider and its mount. The context a rider
// makes while mounting, the minion that rides, the mountable character with
// its "being mounted" list, and the least behaviours the rider queues
// around a dismount (pre-dismount, dismount, dismount into a gate) and
// around catching a mount, plus the scripted-movement behaviour the script
// move restarts.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterServices.h"

class TCMountContext : public TEObject {
  TE_CLASS_INFO(TCMountContext, TEObject, 0x464127)
};

class TDismountIntoGateB : public TCBehavior {
  TE_CLASS_INFO(TDismountIntoGateB, TCBehavior, 0x46412b)

 public:
  TERef context;  // TDismountBehaviorContext
};
class TDismountBR : public TCBehaviorResource {
  TE_CLASS_INFO(TDismountBR, TCBehaviorResource, 0x464130)

 public:
  // A new TDismountB.
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Dismount"; }
};

// Runs to a mount to climb on; gives up when told.
class TCatchMountB : public TPlayerTaskB {
  TE_CLASS_INFO(TCatchMountB, TPlayerTaskB, 0x464123)

 public:
  TCLocation target;  // the mount
  uint8_t abort = 0;
};
class TCatchMountBR : public TCBehaviorResource {
  TE_CLASS_INFO(TCatchMountBR, TCBehaviorResource, 0x464124)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Catch Mount"; }
};

// Follows the character's scripted move request.
class TScriptedMovementBE : public TCBehavior {
  TE_CLASS_INFO(TScriptedMovementBE, TCBehavior, 0x46c000)
};

// A minion: its kind (1 brown, 2 red, 4 green, 8 blue) is its resource's
// minion colour.
class TMinionE : public TCharacterE {
  TE_CLASS_INFO(TMinionE, TCharacterE, 0x464026)

 public:
  bool KeepsOwnOccupancyTest() const override;
  int32_t GetMinionKind() const;

  // ---- Levels and outfits (MinionLevels.cpp) ----------------------------------------
  // The "Minion Level" of the current appearance in the resource's list; 0
  // when it is not there.
  int32_t GetAppearanceLevel() const;
  // The first appearance of the resource's list of that "Minion Level".
  TCAppearance* FindAppearanceOfLevel(int32_t level) const;
  // While an outfit is worn only the outfit's model is applied again (0).
  // Else -1 for a level outside 1-10; an appearance of the level is looked
  // for from a random entry forward, then backward from just before it; a
  // different one is switched to (0); -1 when none is found or it is the
  // current one.
  int32_t SetAppearanceLevel(int32_t level);
  // The outfit by id (0 removes it): the resource's appearance of that
  // outfit type shows its model; without an outfit the own appearance's.
  void SetOutfit(int32_t outfitId);
  // The room's outfit, the room remembered.
  void TakeOutfitFrom(TKZEntity* room, int32_t outfitId);
  int32_t outfit = 0;
  TERef outfitRoom;  // the changing room the outfit came from
};

// A mount's resource: the resources its riders change into, by minion kind.
class TMountableCharacterR : public TCharacterR {
  TE_CLASS_INFO(TMountableCharacterR, TCharacterR, 0x464118)

 public:
  // Type 0 skipped; 1 to 4 match the kinds 1, 2, 4 and 8; above 4 ends the
  // list.
  struct BeingMountedEntry {
    int32_t type = 0;
    TERef resource;  // TCharacterR
  };
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Mountable Character"; }
  // The first matching entry's resource; null without a match.
  TCharacterR* FindMountedResource(int32_t minionKind) const;

  std::vector<BeingMountedEntry> beingMounted;
};

// A character a minion can ride: carrying a rider it is the rider's slave.
class TMountableCharacterE : public TCharacterE {
  TE_CLASS_INFO(TMountableCharacterE, TCharacterE, 0x464119)

 public:
  bool KeepsOwnOccupancyTest() const override;
  static constexpr int32_t kScriptEventMountedByRider = 0;  // "OnMountedByRider"

  int32_t IsMounted() override;
  // -1 with a rider already; else the rider leads it, its mixer follows the
  // rider's, it freezes, takes the "MOUNT_SLAVE" mode and raises
  // "OnMountedByRider".
  int32_t AcceptRider(TCharacterE* rider) override;
  // Free again; without a delay it unfreezes at once, else once the delay
  // has run on its own clock.
  void ReleaseRider(int64_t delay) override;
  void SetDismountDelay(int64_t delay) override { dismountDelay = delay; }
  void Update(int64_t time, int64_t elapsed) override;

  TERef rider;                 // TCharacterE
  int64_t dismountDelay = 0;   // microseconds, -1 none
  int64_t unfreezeAt = -1;     // localTime of a delayed release
  TEString behaviorModeName;   // "MOUNT_SLAVE" while ridden
  int32_t mountedEvents = 0;   // "OnMountedByRider" raised
};

