// The level blocks as far as the characters and behaviours tell them apart:
// the block entity, the block with a model, the state block and the damage
// block, by their classes. The blocks' own workings come with the blocks.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/CustomTargetPriorities.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Machines/MinionGate.h"
#include "sound/Multimedia.h"

// A block of the level: placed, rotated and registered with the grid.
class TBlockE : public TLocalEntity {
  TE_CLASS_INFO(TBlockE, TLocalEntity, 0x461030)
};

// A block with a model.
class TCustomBE : public TBlockE {
  TE_CLASS_INFO(TCustomBE, TBlockE, 0x465000)
};

// A block that shows one of its states.
class TStateBE : public TCustomBE {
  TE_CLASS_INFO(TStateBE, TCustomBE, 0x465012)
};

// A block's multimedia. Blocks carry no models of their own yet, so no
// bone name is found on them.
class TBlockMultimediaE : public TMultimediaE {
  TE_CLASS_INFO(TBlockMultimediaE, TMultimediaE, 0x46076c)

 public:
  // -1: for a null name, without an owner, and while blocks have no models.
  int32_t GetBoneIndex(const char*) override { return -1; }
};

class TDamageBE;

// The damage block's attach points (the block alive: its life above 0).
class TDBEAttachTrackerParentE : public TLiveHostAttachTrackerParentE {
 public:
  TDamageBE* block = nullptr;  // not counted: the block holds the tracker

 protected:
  bool IsHostAlive() override;
  TKZEntity* GetHost() override;
};

// A block that takes damage; the target behaviours stop short of it by
// their "Damage Block Range". Its own life tracker holds its life (1 until
// its resource's defences bind it); riders hang on its attach points.
class TDamageBE : public TStateBE {
  TE_CLASS_INFO(TDamageBE, TStateBE, 0x465017)

 public:
  TDamageBE();
  TDamageBE(const TDamageBE&) = delete;
  TDamageBE& operator=(const TDamageBE&) = delete;
  // The level script's custom target priorities, which attackers' sets read.
  CustomTargetPriorities* GetCustomTargetPriorities() override { return &customTargetPriorities; }
  const TKZPriorityOverride* GetPriorityOverrides() override { return customTargetPriorities.slots; }
  TLifeTrackerE* GetLifeTracker() override { return &lifeTracker; }
  TLifeTrackerE* GetOwnLifeTracker() override { return &lifeTracker; }
  TEObject* GetAttachTrackerParent() override { return &attachPoints; }
  // The base's; the attach points' timers, and the attached children moved
  // to their points at the block's transform.
  void Update(int64_t time, int64_t elapsed) override;
  // The attach points unbound (every child let go), then the base's.
  void Deactivate() override;
  // Life above 0.
  bool IsAlive() const { return lifeTracker.life > 0.0f; }
  // The placement the attach points follow: the block's world transform.
  void PlaceAttachPoints();

  CustomTargetPriorities customTargetPriorities;
  TLifeTrackerE lifeTracker;
  TDBEAttachTrackerParentE attachPoints;
};

// A gate block through which minions go to the tower: its cell and level,
// the gate object's user count and radius, its arrival point at the
// cell's centre on its level.
class TMinionGateBE : public TCustomBE, public TMinionGateUsers {
  TE_CLASS_INFO(TMinionGateBE, TCustomBE, 0x46500e)

 public:
  // (cell x * 4 + 2, level * 3, cell z * 4 + 2).
  TEVector3 GetArrivalPoint() const {
    return {static_cast<float>(cellX * 4 + 2), static_cast<float>(level * 3), static_cast<float>(cellZ * 4 + 2)};
  }

  int32_t cellX = 0;
  int32_t cellZ = 0;
  int32_t level = 0;
};

// Registers the block classes.
void RegisterBlockClassTable();
