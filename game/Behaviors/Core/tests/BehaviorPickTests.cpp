// The manager's pick when a candidate's start test changes another's
// priority: it counts the candidates again instead of running past them.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"

namespace behaviorpicktest {

using behaviorworld::BehaviorWorldFixture;

// Refuses to start and lowers its partner below the priority both began at.
class Refusing : public TCBehavior {
 public:
  int32_t GetIdlePriority() override { return priority; }
  bool CanStart() override {
    ++asked;
    if (partner) partner->priority = 40;
    return false;
  }
  int32_t priority = 50;
  int32_t asked = 0;
  Refusing* partner = nullptr;
};

class BehaviorPick : public BehaviorWorldFixture {
 protected:
  TCharacterR kind;  // outlives the characters the fixture holds
};

TEST_F(BehaviorPick, AStartTestThatChangesPrioritiesIsCountedAgain) {
  TERef mode;
  mode.Adopt(new TCBehaviorMode);
  mode.As<TCBehaviorMode>()->name = "DEFAULT";
  mode.As<TCBehaviorMode>()->isDefault = 1;
  kind.behaviorResources.modes.Add(mode.Get());
  TCharacterE* character = PlaceKind(&kind, 10, 10);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SeedRandom(seed);
    TERef a, b;
    a.Adopt(new Refusing);
    b.Adopt(new Refusing);
    auto* first = static_cast<Refusing*>(a.Get());
    auto* second = static_cast<Refusing*>(b.Get());
    first->partner = second;
    second->partner = first;
    TCBehaviorManager& manager = character->behaviorManager;
    manager.SetDefaultMode();
    for (TCBehavior* behavior : {static_cast<TCBehavior*>(first), static_cast<TCBehavior*>(second)}) {
      manager.AddBehavior(behavior);
      behavior->Reset(character);
      manager.alwaysCandidates.Add(behavior);
    }
    manager.RebuildCandidates();
    manager.Update(33333, 33333);
    EXPECT_EQ(manager.GetRunning(), nullptr) << seed;
    EXPECT_EQ(first->asked + second->asked, 2) << seed << ": both asked, none run past";
    manager.Clear();
    manager.character = character;
  }
}

}  // namespace behaviorpicktest
