// Small actions that each play the resource's "Animation" and do one thing
// to the world: death (with or without root motion, attached creatures
// released), the hit reaction's resource, trigger (activates a target at a
// fraction of the animation), absorb (draws from a target once a second
// while it answers) and teleport out (a minion leaves the world through a
// gate).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

class TKZWorld;
class TLocalEntity;

class TCDeadAR : public TCCustomAR {
  TE_CLASS_INFO(TCDeadAR, TCCustomAR, 0x464413)

 public:
  TCDeadAR() { significance = 3; }
  // The custom action's fields, 30 "Type" (1), 31 "Drop Inventory", 32
  // "Motion Bone".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Dead"; }
  void CreateActionEntity(TERef& out) override;
  // The base test and the query's death type (its mode) equal to "Type".
  bool MatchesQuery(const TCActionQuery& query) const override;

  int32_t deathType = 1;       // "Type"
  bool dropInventory = false;  // "Drop Inventory"
  bool motionBone = false;     // "Motion Bone"
};

class TCDeadAE : public TCCustomAE {
  TE_CLASS_INFO(TCDeadAE, TCCustomAE, 0x464414)

 public:
  static constexpr int32_t kPostureDead = 2;
  // Stops the speech going on near the dead character (the world's speech
  // manager, when a player character is in its world). Installed by the
  // game world; without one nothing is stopped.
  using SpeechStop = void (*)(TCharacterE* dead);
  static void SetSpeechStop(SpeechStop stop);

  // The animation with "Motion Bone" as root motion; then the character
  // lies dead (posture 2), drops its inventory last item first when the
  // resource says so, the speech near it stops and every creature attached
  // to it is released.
  int32_t Start(const int64_t* now) override;
};

// Holds the character's hit-reaction animation; never started as an action.
class TCHitAR : public TCCustomAR {
  TE_CLASS_INFO(TCHitAR, TCCustomAR, 0x46441b)

 public:
  const char* GetDisplayName() const override { return "Hit"; }
  // Makes nothing: the slot is emptied.
  void CreateActionEntity(TERef& out) override { out.ReleaseRef(); }
};

class TCHitAE : public TCCustomAE {
  TE_CLASS_INFO(TCHitAE, TCCustomAE, 0x46441a)
};

// The trigger resource the registry makes under the trigger resource's id.
class TCTriggerActionR : public TCTriggerAR {
 public:
  TCTriggerActionR() { triggerMoment = 0.5f; }
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCTriggerActionR)); }
  // The custom action's fields, 50 "Trigger Moment" (absent 0), 51 "Type".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float triggerMoment = 0.0f;  // "Trigger Moment"
};

class TCTriggerAE : public TCCustomAE {
  TE_CLASS_INFO(TCTriggerAE, TCCustomAE, 0x464412)

 public:
  int32_t Start(const int64_t* now) override;
  // Fires once the trigger moment is reached; runs while now - start is
  // below the duration.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Fade under a stop request; success once fired.
  void Stop(const int64_t* now) override;
  TEObject* GetTarget() override { return target.Get(); }
  // Whether the world holds triggers back (either of its two blocking
  // states); installed by the side that keeps those states. Without one
  // nothing blocks.
  using WorldBlockTest = bool (*)(TKZWorld* world);
  static void SetWorldBlockTest(WorldBlockTest test);
  // While the world blocks triggers nothing fires (tried again at the next
  // update).
  virtual bool IsWorldBlocked();
  // The target, in the world, activated by the character; a success tells
  // the character (event kind 1). Fired and succeeded either way.
  void Fire();

  TERef target;  // TLocalEntity
  bool fired = false;
};

class TCAbsorbAR : public TCCustomAR {
  TE_CLASS_INFO(TCAbsorbAR, TCCustomAR, 0x464420)

 public:
  const char* GetDisplayName() const override { return "Absorb"; }
  void CreateActionEntity(TERef& out) override;
};

class TCAbsorbAE : public TCCustomAE {
  TE_CLASS_INFO(TCAbsorbAE, TCCustomAE, 0x464421)

 public:
  static constexpr int64_t kTickInterval = 1000000;
  // The target's answer to its interaction query when it is in the world,
  // else -1.
  int32_t SetTarget(TLocalEntity* entity);
  // In touch range + 1 m and answering, then the animation blended; else -1.
  int32_t Start(const int64_t* now) override;
  // One tick a second at most; runs while the target answers.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  TEObject* GetTarget() override { return target.Get(); }
  // One unit from the target; true when something was handed over.
  bool AbsorbTick();

  TERef target;  // TLocalEntity
  int64_t nextTick = 0;
  int32_t ticks = 0;  // ticks run

 private:
  bool TargetAnswers();
};

class TCTeleportOutAR : public TCCustomAR {
  TE_CLASS_INFO(TCTeleportOutAR, TCCustomAR, 0x46441d)

 public:
  const char* GetDisplayName() const override { return "Teleport Out"; }
  void CreateActionEntity(TERef& out) override;
};

class TCTeleportOutAE : public TCCustomAE {
  TE_CLASS_INFO(TCTeleportOutAE, TCCustomAE, 0x46441c)

 public:
  // Where a teleported minion goes: its player's tower keeps it. Installed
  // by the campaign side; without one the minion only leaves the world.
  using MinionStore = void (*)(TCharacterE* minion);
  static void SetMinionStore(MinionStore store);

  int32_t Start(const int64_t* now) override;
  // State 0 -> 1; 1 -> TeleportOut, 2, ends; 2 ends.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // A stop before the second update still teleports.
  void Stop(const int64_t* now) override;
  // Stored, the gate told, out of the world.
  void TeleportOut();

  int32_t state = 0;
  int64_t teleportStart = 0;
  float animationSeconds = 0.0f;
  TERef gate;  // the gate block or object the minion enters
};

