// The minion behaviours that fight from where the minion stands (the red
// guard's watch, the defence of the player against its recent attackers,
// the red flag bearer's bolts), the ones nothing commands (drowning, the
// reset a level script asks for, the jump out of a minion gate) and the
// search that no order enters.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Entity/Core/Hostility.h"
#include "game/Minions/MinionBehaviors.h"

class TKZEntity;
class TCharacterE;
class TGroupE;
class TMinionDrownRS;

// Watches from the guard point: picks the best target it perceives, turns
// to it and strikes it in strike range, else bolts it; never leaves its
// point to fight (its guard engagement stays off).
class TRedGuardMB : public TGuardMB {
  TE_CLASS_INFO(TRedGuardMB, TGuardMB, 0x46a01a)

 public:
  enum : int32_t { kWatchNone = 0, kResting = 1, kWatching = 2, kTurningTo = 3, kStriking = 4, kFiring = 5 };
  enum : int32_t { kPickNone = 0, kPickMelee = 1, kPickBolt = 2 };

  TRedGuardMB();
  ~TRedGuardMB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void RequestStop(TCBehavior* next) override;
  void UpdateGuardIdle(int64_t now, int64_t elapsed) override;
  void EndGuardIdle() override { SetWatchState(kResting); }
  void ResetGuardState() override;
  bool ShouldReturnToGuardPoint() override;

  // The best candidate among the interaction partners: a melee one (in
  // strike range) always before a bolt one (in the bolt band); within a
  // kind the higher score, the earlier on a tie. Its kind, 0 for none.
  int32_t ChooseWatchTarget(TMoveTarget* out, float* score);
  // The kind the candidate scores as (melee, bolt, none) and its score.
  int32_t ScoreWatchCandidate(TKZEntity* candidate, float* score);
  void SetWatchState(int32_t next);

  int32_t watchState = kWatchNone;
  int32_t watchActionId = -1;
  TMoveTarget watchTarget;
  THostilityLink hostilityLink;

 private:
  bool PassesWatchFilter(TKZEntity* candidate);
  void Reevaluate();
  void ReleaseWatchTarget();
  void TurnToTarget();
  void Fire();
};

// Turns on the player's recent attackers near the minion: red minions bolt
// characters and strike everything else, the others strike.
class TDefendMB : public TMinionBehavior {
  TE_CLASS_INFO(TDefendMB, TMinionBehavior, 0x46490d)

 public:
  static constexpr int32_t kPriority = 64;
  // Only attackers this near (squared distance at most 100) are defended
  // against.
  static constexpr float kDefendReach = 10.0f;
  static constexpr int32_t kRedColour = 2;

  TDefendMB();
  ~TDefendMB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // The minion's player has recent attackers.
  bool IsApplicable() override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // Stops at once.
  void RequestStop(TCBehavior* next) override;

  // In the player's list, not failed, within 10 m.
  bool IsDefendTarget(TKZEntity* entity);
  // A target from the list in its order; false when none begins.
  bool Pick();

  TMoveTarget target;
  TMeleeMBC melee;
  TBoltMBC bolt;
  TBoltMBCSettings boltSettings;
  uint8_t boltMode = 0;

 private:
  void PickAgain();
};

// Bolts from beside the flag and never engages in melee: of the partners
// in its bolt band the lowest-scoring (without priorities, the farthest).
class TRedFlagMB : public TFlagMB {
  TE_CLASS_INFO(TRedFlagMB, TFlagMB, 0x46a016)

 public:
  enum : int32_t { kBoltNone = 0, kBoltLooking = 1, kBoltFiring = 2 };

  TRedFlagMB();
  ~TRedFlagMB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  bool MayEngageFromFlag() override { return boltState != kBoltFiring; }
  void BeginFlagIdle() override;
  void UpdateFlagIdle(int64_t now, int64_t elapsed) override;
  void EndFlagIdle() override;

  // The partner to bolt, 0; -1 for none.
  int32_t FindBoltTarget(TMoveTarget* out);

  int32_t boltState = kBoltNone;
  TMoveTarget boltTarget;
  TBoltMBCSettings boltSettings;
  TBoltMBC bolt;
  int32_t spareActionId = -1;

 private:
  void EndBolt();
};

// Never chosen: it would apply only in command state 2, which nothing
// enters.
class TSearchMB : public TMinionBehavior {
  TE_CLASS_INFO(TSearchMB, TMinionBehavior, 0x46a005)

 public:
  static constexpr int32_t kCommandState = 2;

  bool IsApplicable() override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }

  int32_t priority = 16;
};

// How a seconds value read from a pack is stepped in microseconds: a span
// below one microsecond (zero and negative ones too) acts once every
// update, a non-finite one or one beyond a year's worth never.
struct TSettingSpan {
  enum : int32_t { kEveryUpdate = 0, kSpan = 1, kNever = 2 };
  int32_t kind = kNever;
  int64_t microseconds = 0;
};
TSettingSpan SettingSpanFromSeconds(float seconds);

// A minion in deep water: the drowning animation, damage by interval while
// it floats up, then the walk back toward the Vorthane.
class TDrownMB : public TMinionBehavior {
  TE_CLASS_INFO(TDrownMB, TMinionBehavior, 0x46a006)

 public:
  enum : int32_t { kNone = 0, kDrowning = 1, kWalkingOut = 2 };
  static constexpr uint32_t kDeepWaterBits = 0x800080;
  static constexpr uint32_t kStateDrowning = 0x800000;
  static constexpr uint32_t kStateOnLand = 0x100;
  static constexpr int32_t kPriorityDrowning = 97;
  static constexpr uint32_t kDrownAnimationUsage = 0x4000;
  static constexpr int64_t kReplayTime = 30000000;
  static constexpr float kSurfaceDepth = 0.8f;

  int32_t GetStartMode() override { return 1; }
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  bool IsApplicable() override;
  int32_t GetIdlePriority() override;
  int32_t GetRunningPriority() override { return GetIdlePriority(); }
  bool AllowsStumbleInterrupt() override { return false; }
  void RequestStop(TCBehavior* next) override;

  // On a node whose cells are deep water.
  bool IsOnDeepWater();
  // The drown settings of the minion's system pack; the defaults without.
  const TMinionDrownRS& Settings() const;
  // The damage ticks due by `now`: each advances the next damage time by
  // the interval. At most one when the interval is below a microsecond,
  // none when it is not finite or huge.
  int32_t TakeDueDamageTicks(int64_t now);
  // The height one float-up step gives: y + min(1, 5 x elapsed seconds) x
  // (water level - 0.8 - y).
  static float FloatUpHeight(float y, float waterLevel, int64_t elapsed);

  int32_t step = kNone;
  int32_t actionId = -1;
  int64_t nextDamageTime = 0;
  uint8_t holdRaised = 0;
  // Overrides the pack's settings (tests, tools); not counted.
  const TMinionDrownRS* settings = nullptr;

 private:
  void PlayDrowning(int64_t duration);
  void WalkOut();
};

// Puts a minion at once into its slot of a wedge or a circle around a
// stored place (the level script's reset of a player's minions), then ends.
class TResetMB : public TMinionBehavior {
  TE_CLASS_INFO(TResetMB, TMinionBehavior, 0x469018)

 public:
  enum : int32_t { kWedge = 0, kCircle = 1 };
  static constexpr int32_t kQueuePriority = 88;

  int32_t GetStartMode() override { return 1; }
  int32_t Start(TCharacterE* owner) override;

  TKZNode node{-1, -1, -1};
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  float scale = 1.0f;
  int32_t formationKind = kWedge;
};

// The level script's reset: for every live minion of the player a reset
// to the entity's node and transform in the formation kind, queued with
// priority 88 where it may run. The minions queued; -1 without a player or
// an entity.
int32_t ResetMinions(TGroupE* player, TKZEntity* at, int32_t formationKind);

// The ten words a gate hands the minion it lets out (see
// game/Machines/MinionGate.h).
struct TGateExitJump;

// A minion let out of a minion gate jumps to a random standable spot near
// the gate's exit point; a failed jump is tried again, and a retry that
// finds no spot ends the behaviour.
class TTeleportFromTowerMB : public TCBehavior {
  TE_CLASS_INFO(TTeleportFromTowerMB, TCBehavior, 0x469017)

 public:
  enum : int32_t { kNone = 0, kJumping = 1, kRetry = 2, kDone = 3 };
  static constexpr int32_t kPriority = 96;

  void SetUp(const TGateExitJump& jump);
  // The jump's action id; negative when it cannot be queued.
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  // A standable walk node in the landing band, drawn from the simulation's
  // generator: 0 with its position; -1 for none.
  int32_t FindLandingSpot(TKZNode* node, TEVector3* position);
  int32_t Jump();

  int32_t step = kNone;
  int32_t actionId = -1;
  float jumpHeights[2] = {0.0f, 0.0f};
  float jumpDistance = 0.0f;
  TEVector3 exitPoint = {0.0f, 0.0f, 0.0f};
  uint8_t anyNode = 0;
  float minimumRadius = 3.0f;
  float maximumRadius = 7.5f;
  float heightTolerance = 4.0f;
};

// The reset and the gate's jump out, which their users make directly,
// registered by id with the program's classes.
void RegisterMinionCommandBehaviorClasses();
