// Flight: the panic behaviour runs to a random reachable spot, the avoid
// behaviours away from the nearest player's avatar, hostile characters,
// armed bombs and moving pushables, and the pee behaviour of a drunk
// character a short way from the first player's avatar. Each only chooses
// the destination node; the move base walks there, idles and ends.
//
// Simulation thread only; no locks. Every draw is the simulation's
// generator; nodes and threats come from simulation state.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/MoveBehavior.h"

class TKZEntity;

// Node arithmetic of the flight behaviours: a float of cells truncated
// toward zero, saturating (NaN 0), added to a coordinate saturating.
int32_t FleeCells(float cells);
int32_t AddCells(int32_t coordinate, int32_t cells);

class TPanicBR : public TMoveBehaviorR {
  TE_CLASS_INFO(TPanicBR, TMoveBehaviorR, 0x464903)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Panic"; }
};

// Runs to a random spot (WalkDistance ± its spread, in steps, from the
// character's node); a start tells the group's formation that a member
// panics, at most once per 0.2 s, and silences the character.
class TPanicB : public TMoveBehavior {
  TE_CLASS_INFO(TPanicB, TMoveBehavior, 0x464902)

 public:
  static constexpr int32_t kPanicPriority = 87;
  static constexpr int64_t kPanicRepeat = 200000;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t GetIdlePriority() override { return kPanicPriority; }
  int32_t GetMovePriority() override { return kPanicPriority; }
  bool PlanMove(TKZNode* out) override;
  float GetDestinationRadius() override { return 1.0f; }

  int64_t lastStopTime = -1;
};

// 130 "AvoidRange (m)" (10), 131 "Priority Mode" (3).
class TAvoidBR : public TMoveBehaviorR {
  TE_CLASS_INFO(TAvoidBR, TMoveBehaviorR, 0x464077)

 public:
  static constexpr uint32_t kPropertyTypePriorityMode = 0x46603a;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return ""; }

  float avoidRange = 10.0f;
  int32_t priorityMode = 3;
};

// The priority of a "Priority Mode": 0-5 give 32, 64, 80, 81, 87, 88,
// anything else 16.
int32_t AvoidPriorityOfMode(int32_t mode);

class TAvoidB : public TMoveBehavior {
  TE_CLASS_INFO(TAvoidB, TMoveBehavior, 0x464076)

 public:
  static constexpr int32_t kNoResourcePriority = 80;

  int32_t GetIdlePriority() override { return GetMovePriority(); }
  int32_t GetMovePriority() override;
  float GetDestinationRadius() override { return 1.0f; }
  const TAvoidBR* GetAvoidResource() const;
  float GetAvoidRange() const;
};

// 180 "Scared" (1).
class TAvoidVorthaneBR : public TAvoidBR {
  TE_CLASS_INFO(TAvoidVorthaneBR, TAvoidBR, 0x46404f)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Avoid Vorthane"; }

  uint8_t scared = 1;
};

// Flees the nearest player's avatar within "AvoidRange (m)": the flee node
// lies about WalkDistance away from it, the destination within three steps
// of that node when "Scared", else within one.
class TAvoidVorthaneB : public TAvoidB {
  TE_CLASS_INFO(TAvoidVorthaneB, TAvoidB, 0x46404e)

 public:
  bool PlanMove(TKZNode* out) override;
};

// The avoid behaviours that flee the worst perceived threat of a class:
// the direction away from it turned by a random angle within a quarter
// turn either side, the flee node at the flee length along it, the
// destination within trunc(dWalkDistance) + 1 steps of that node.
class TAvoidThreatB : public TAvoidB {
 public:
  bool PlanMove(TKZNode* out) override;
  virtual uint32_t GetThreatClassId() const = 0;
  virtual bool IsThreat(TKZEntity* entity) = 0;
  virtual float GetThreatScore(TKZEntity* entity) = 0;
  // The flee length in metres for the threat.
  virtual float GetFleeLength(TKZEntity* threat);
  // Turns the flee direction (the enemy flee reverses it).
  virtual void AdjustDirection(float* dx, float* dz) {
    (void)dx;
    (void)dz;
  }
  // The range score: 0 beyond "AvoidRange (m)", else the range + 1 - the
  // distance.
  float RangeScore(TKZEntity* entity) const;
  // The worst threat among the perceived entities; null when none scores
  // above 0.
  TKZEntity* FindWorstThreat();
};

class TAvoidEnemyBR : public TAvoidBR {
  TE_CLASS_INFO(TAvoidEnemyBR, TAvoidBR, 0x464051)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Avoid Enemy"; }
};

// Flees living characters hostile toward it; a lured enemy is no threat to
// a character carrying a poison warning. A failed flee goes the other way
// next time; a completed one restores the away direction.
class TAvoidEnemyB : public TAvoidThreatB {
  TE_CLASS_INFO(TAvoidEnemyB, TAvoidB, 0x464050)

 public:
  uint32_t GetThreatClassId() const override;
  bool IsThreat(TKZEntity* entity) override;
  float GetThreatScore(TKZEntity* entity) override { return RangeScore(entity); }
  void AdjustDirection(float* dx, float* dz) override;
  void OnMoveActionCompleted(const TCBehaviorEvent& event) override;
  void OnMoveActionFailed(const TCBehaviorEvent& event) override;

  uint8_t fleeAway = 1;
};

class TAvoidBombBR : public TAvoidBR {
  TE_CLASS_INFO(TAvoidBombBR, TAvoidBR, 0x464071)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Avoid Bomb"; }
};

// Flees lit bombs: scored within their damage radius + the touch range + 2,
// fled by the damage radius + the touch range + WalkDistance + 1.
class TAvoidBombB : public TAvoidThreatB {
  TE_CLASS_INFO(TAvoidBombB, TAvoidB, 0x464070)

 public:
  uint32_t GetThreatClassId() const override;
  bool IsThreat(TKZEntity* entity) override;
  float GetThreatScore(TKZEntity* entity) override;
  float GetFleeLength(TKZEntity* threat) override;
};

class TAvoidPushableBR : public TAvoidBR {
  TE_CLASS_INFO(TAvoidPushableBR, TAvoidBR, 0x464073)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Avoid Pushable"; }
};

// Flees pushables that move and can crush.
class TAvoidPushableB : public TAvoidThreatB {
  TE_CLASS_INFO(TAvoidPushableB, TAvoidB, 0x464072)

 public:
  uint32_t GetThreatClassId() const override;
  bool IsThreat(TKZEntity* entity) override;
  float GetThreatScore(TKZEntity* entity) override { return RangeScore(entity); }
};

// 40 "PeeDelay (s)" (0), 41 "dPeeDelay (+-)" (0).
class TPeeBR : public TMoveBehaviorR {
  TE_CLASS_INFO(TPeeBR, TMoveBehaviorR, 0x46404b)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Pee"; }

  float peeDelay = 0.0f;
  float peeDelaySpread = 0.0f;
};

// A drunk character waits PeeDelay ± its spread once it could start, then
// steps half of about WalkDistance (in cells) away from the first player's
// avatar.
class TPeeB : public TMoveBehavior {
  TE_CLASS_INFO(TPeeB, TMoveBehavior, 0x46404a)

 public:
  bool CanStart() override;
  void Stop() override;
  bool PlanMove(TKZNode* out) override;
  float GetDestinationRadius() override { return 1.0f; }
  const TPeeBR* GetPeeResource() const;

  int32_t peeDelayArmed = 0;
};
