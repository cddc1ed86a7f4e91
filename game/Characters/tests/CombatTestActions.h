// Running actions as the registry makes them for the strike, turn and grasp
// resources in the character tests: they keep what the starter filled in; a
// strike, once started, hits the entity of its request with its damage (as a
// direct hit from the striker) and runs for 0.3 s; a turn ends at once.
#pragma once
#include "game/Characters/Character.h"
#include "game/Entity/Damage.h"
#include "game/Entity/LifeTracker.h"

namespace combattest {

class TestAction : public TActionEntity {
 public:
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t* now) override {
    began = now ? *now : 0;
    ++starts;
    return 0;
  }
  void Stop(const int64_t*) override {}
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
  StrikeAction() { length = 300000; }
  int32_t Start(const int64_t* now) override {
    TestAction::Start(now);
    auto* fill = startFill.As<TCStrikeFill>();
    auto* victim = fill ? fill->request.target.entity.As<TKZEntity>() : nullptr;
    if (!victim || !character) return 0;
    TDirectDamageRecord hit;
    hit.values = fill->request.damage;
    hit.hitOrigin = character->worldTransform.position;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = character;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    message.words[0] = reinterpret_cast<intptr_t>(&hit);
    victim->Notify(&message);
    return 0;
  }
};

class TurnAction : public TestAction {
  TE_CLASS_INFO(TurnAction, TActionEntity, 0x4644b6)
};

class GraspAction : public TestAction {
  TE_CLASS_INFO(GraspAction, TActionEntity, 0x464096)
};

}  // namespace combattest

inline void RegisterCombatTestActions() {
  RegisterObjectClass<combattest::StrikeAction>();
  RegisterObjectClass<combattest::TurnAction>();
  RegisterObjectClass<combattest::GraspAction>();
}
