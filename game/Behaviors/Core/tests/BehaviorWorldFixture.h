// The locomotion tests' world with characters of a given kind placed on its
// nodes, in play and targetable, for the behaviours that search and walk.
#pragma once
#include <gtest/gtest.h>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"

namespace behaviorworld {

class BehaviorWorldFixture : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterBehaviorClassTable(nullptr);
    // The thread's own generator, so that seeds count.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  }
  // A character of the type and kind on node (x, z), in the world, in play
  // and in the entity octree.
  template <class T = TCharacterE>
  T* PlaceKind(TCharacterR* own, int32_t x, int32_t z) {
    auto* placed = new T;
    held.emplace_back(placed);
    placed->Release();
    EXPECT_EQ(placed->BindResource(own), 0);
    placed->lifeTracker.Bind(&own->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(placed), 0);
    MoveTo(placed, x, z);
    placed->lifeTracker.life = 10.0f;
    placed->stateFlags |= TCharacterE::kStateActive | TCharacterE::kStateInPlay;
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (placed->octreeNode)
      octree.MoveEntity(placed);
    else
      octree.InsertEntity(placed);
    return placed;
  }
};

// The kind's default action set (made by resolving the kind's links) lists
// its action `actionId`.
inline void ListInDefaultSet(TCharacterR* kind, int32_t actionId) {
  TERef item;
  item.Adopt(new TCActionSetItem());
  item.As<TCActionSetItem>()->actionId = actionId;
  kind->actionManager.defaultSet->items.Add(item.Get());
  kind->actionManager.defaultSet->ResolveItems();
}

// An action that starts and runs until the test ends it.
class HeldAction : public TActionEntity {
 public:
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t*) override { return 0; }
  void Stop(const int64_t*) override {}
  bool Update(const int64_t*, const int64_t*) override { return true; }
  void BindToCharacter(TCharacterE* owner) override { character = owner; }
  void End() override {}
};

// The animation action the character's starters make: what it was asked to
// play. The suites that need one register this class (the first
// registration of a class id holds for the whole run).
class HeldAnimation : public HeldAction {
 public:
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* record = RequestRecord<TCAnimationStart>(request, kActionRequestAnimation);
    if (!record) return -1;
    element = record->element;
    duration = record->duration;
    return 0;
  }
  TKZAnimationLink* element = nullptr;
  int64_t duration = -2;
};

// Stands in for the minions' reset behaviour, known by its class id.
class ResetStandIn : public TCBehavior {
  TE_CLASS_INFO(ResetStandIn, TCBehavior, 0x469018)
};

}  // namespace behaviorworld
