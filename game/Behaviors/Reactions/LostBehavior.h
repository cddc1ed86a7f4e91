// The lost minion: a player's minion that lost its way searches for its
// group's leader over the goal graph, searching again when the search
// stalls or the leader walks away, and panics the more the longer it has
// been lost (three stages, each with the resource's panic actions). Lost
// beyond the third stage with the search stopped short, it gives up and
// dies. Reaching the leader takes it off its lost-minion task.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TMinionE;

// 70-72 the three stages' durations in seconds (1.0 constructed, 10.0 when
// absent from stored data; stored unclamped), 73-75 their panic actions.
class TGoalGraphLostBR : public TCBehaviorResource {
  TE_CLASS_INFO(TGoalGraphLostBR, TCBehaviorResource, 0x464117)

 public:
  static constexpr float kAbsentDuration = 10.0f;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Lost(Goal Graph)"; }
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  float durations[3] = {1.0f, 1.0f, 1.0f};
  TCActionSelection panicActions[3];
};

class TGoalGraphLostB : public TCBehavior {
  TE_CLASS_INFO(TGoalGraphLostB, TCBehavior, 0x464116)

 public:
  // result values.
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kSearching = 1;
  static constexpr int32_t kGaveUp = 2;
  static constexpr int32_t kArrived = 3;
  static constexpr int32_t kFailedToStart = 4;
  // Character script events.
  static constexpr int32_t kEventLost = 33;
  static constexpr int32_t kEventGaveUp = 34;
  static constexpr int32_t kGiveUpDeathKind = 32;
  // An idle search starts again after 5 s; a busy one when the leader
  // moved more than 10 m from where the search began.
  static constexpr int64_t kIdleResearch = 5000000;
  static constexpr float kLeaderMoved = 10.0f;
  // The player task that gathers lost minions.
  static constexpr int32_t kLostTaskKind = 33;
  // The minion reset behaviour, which a lost minion gives way to at once.
  static constexpr uint32_t kResetBehaviorClassId = 0x469018;  // TResetMB

  bool IsApplicable() override { return IsLostCandidate(); }
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  TEString GetDebugStateName() override;
  void Update(int64_t now, int64_t elapsed) override;

  // Alive, no drowning behaviour, on its node, a minion of a player.
  bool IsLostCandidate();
  // 1-3 while within the stages' summed durations, then 4.
  int32_t PanicLevel();
  // The controller to the leader over the goal graph; -1 without a leader
  // on a node.
  int32_t StartSearch();

  int64_t searchStart = 0;
  int32_t priority = 16;
  TEVector3 leaderAtSearch = {0.0f, 0.0f, 0.0f};
  int32_t result = kNone;
  int32_t stage = -1;

 private:
  TMinionE* Minion() const;
  const TGoalGraphLostBR* Own() const;
  int64_t TimeLost() const;
  void ApplyStage(int32_t level);
  bool CheckArrived();
  bool NeedsNewSearch();
  void GiveUp();
};
