// Running actions as the registry makes them for the strike, turn and grasp
// classes in the character tests: they keep the record the starter handed
// their request fill; a strike, once started, hits the entity of its request
// with its damage (as a direct hit from the striker) and runs for 0.3 s; a
// turn ends at once.
#pragma once
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LifeTracker.h"

namespace combattest {

// Lets a test read back from a running action what the starter put into its request. Each
// FillRequest takes its own start record out of the request by kind and returns -1, with its
// fields unchanged, when the record or its inner pointer is missing. Start stamps the time that
// Update measures against length, so the default length of 0 ends an action at its first Update. A
// strike needs its request filled and BindToCharacter called before Start, or it starts without
// hitting.
class TestAction : public TActionEntity {
 public:
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t* now) override {
    began = now ? *now : 0;
    ++starts;
    return 0;
  }
  void Stop(const int64_t*) override {}
  // A null clock ends the action. A strike started at 1000000 runs through 1299999 and is over at
  // 1300000.
  bool Update(const int64_t* now, const int64_t*) override { return now && *now - began < length; }
  void BindToCharacter(TCharacterE* c) override { character = c; }
  void End() override {}

  int64_t began = 0;
  int64_t length = 0;
  int32_t starts = 0;
};

class StrikeAction : public TestAction {
  TE_CLASS_INFO(StrikeAction, TActionEntity, 0x464416)

 public:
  StrikeAction() {
    length = 300000;
    InitStrikeRequest(&request);
  }
  ~StrikeAction() override { DestroyStrikeInfo(&request); }
  int32_t FillRequest(const TCActionRequest& given) override {
    const auto* start = RequestRecord<TCStrikeStart>(given, kActionRequestStrike);
    if (!start || !start->request) return -1;
    // Counted after the check, so a refused request leaves fills alone.
    ++fills;
    CopyStrikeInfo(&request, *start->request);
    // Kept apart from the value, since a missing event time and one of 0 both leave eventTime at
    // 0.
    hasEventTime = start->eventTime != nullptr;
    eventTime = start->eventTime ? *start->eventTime : 0.0f;
    return 0;
  }
  int32_t Start(const int64_t* now) override {
    TestAction::Start(now);
    auto* victim = request.target.entity.As<TKZEntity>();
    // With no entity to hit, the strike still counts as started and runs its full length.
    if (!victim || !character) return 0;
    TDirectDamageRecord hit;
    hit.values = request.damage;
    hit.hitOrigin = character->worldTransform.position;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = character;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    // The message carries the address of a local, so the receiver must be done with the hit before
    // Notify returns.
    message.words[0] = reinterpret_cast<intptr_t>(&hit);
    victim->Notify(&message);
    return 0;
  }

  TStrikeRequest request;
  float eventTime = 0.0f;
  bool hasEventTime = false;
  int32_t fills = 0;
};

// The old-style turn.
class TurnAction : public TestAction {
  TE_CLASS_INFO(TurnAction, TActionEntity, 0x464410)

 public:
  int32_t FillRequest(const TCActionRequest& given) override {
    const auto* start = RequestRecord<TCTurnStart>(given, kActionRequestTurn);
    if (!start || !start->request) return -1;
    request = *start->request;
    turning = start->character;
    return 0;
  }

  TCStrikeTurnRequest request;
  TCharacterE* turning = nullptr;
};

class GraspAction : public TestAction {
  TE_CLASS_INFO(GraspAction, TActionEntity, 0x464096)

 public:
  ~GraspAction() override { ClearMoveTarget(&target); }
  int32_t FillRequest(const TCActionRequest& given) override {
    const auto* start = RequestRecord<TCGraspStart>(given, kActionRequestGrasp);
    if (!start || !start->target) return -1;
    // The destructor's ClearMoveTarget is the counterpart of this assignment.
    AssignMoveTarget(&target, *start->target);
    value = start->value;
    flag = start->flag;
    return 0;
  }

  TMoveTarget target;
  int32_t value = 0;
  uint8_t flag = 0;
};

}  // namespace combattest

inline void RegisterCombatTestActions() {
  RegisterObjectClass<combattest::StrikeAction>();
  RegisterObjectClass<combattest::TurnAction>();
  RegisterObjectClass<combattest::GraspAction>();
}
