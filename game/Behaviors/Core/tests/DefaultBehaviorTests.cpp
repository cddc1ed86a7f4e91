// The default behaviour: its animation's end, either way, plays the next
// one; a stop request ends it at once; "Override" raises its priority.
#include <gtest/gtest.h>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"

namespace {

// Drives one behaviour by hand, with no world or manager: the fixture makes it from its resource,
// links it to that resource and a plain character, and the tests feed it events or read its
// priorities. The class tables are registered once for the suite, while each test gets fresh
// objects. The raw pointer only borrows what the reference beside it holds.
class DefaultBehaviorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    RegisterBehaviorClassTable(nullptr);
  }
  void SetUp() override {
    resource.CreateBehavior(made);
    behavior = static_cast<TDefaultBehavior*>(made.Get());
    behavior->resource = &resource;
    behavior->character = &character;
  }

  TDefaultBehaviorR resource;
  TCharacterE character;
  TERef made;
  TDefaultBehavior* behavior = nullptr;
};

TEST_F(DefaultBehaviorTest, OnlyItsOwnAnimationsEndPlaysTheNext) {
  constexpr int32_t kPlaying = 1234;
  struct Case {
    int32_t kind, actionId;
    bool next;
  };
  // The third case ends action 1235 while 1234 plays, and the fourth has the right id but the
  // wrong kind, so both must match.
  const Case cases[] = {
      {TCBehaviorEvent::kActionSucceeded, kPlaying, true}, {TCBehaviorEvent::kActionFailed, kPlaying, true},
      {TCBehaviorEvent::kActionSucceeded, kPlaying + 1, false}, {TCBehaviorEvent::kHit, kPlaying, false},
  };
  for (const Case& c : cases) {
    // Set anew each round, since a case that plays the next animation replaces the id.
    behavior->animActionId = kPlaying;
    TCBehaviorEvent event;
    event.kind = c.kind;
    event.actionId = c.actionId;
    behavior->HandleEvent(event);
    EXPECT_EQ(behavior->animActionId != kPlaying, c.next) << c.kind << " " << c.actionId;
    EXPECT_EQ(behavior->flags & TCBehavior::kFlagFinished, 0u);
  }
  // Without a character nothing plays.
  behavior->character = nullptr;
  behavior->animActionId = kPlaying;
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = kPlaying;
  behavior->HandleEvent(ended);
  // With no character to play on, the old id is still dropped, from 1234 to -1.
  EXPECT_EQ(behavior->animActionId, -1);
  TCBehaviorEvent stop;
  stop.kind = TCBehaviorEvent::kStopRequest;
  behavior->HandleEvent(stop);
  EXPECT_NE(behavior->flags & TCBehavior::kFlagFinished, 0u) << "ends at once";
}

TEST_F(DefaultBehaviorTest, OverrideRaisesBothPriorities) {
  EXPECT_EQ(behavior->GetIdlePriority(), 16);
  EXPECT_EQ(behavior->GetRunningPriority(), 16);
  // Set after the behaviour was made: the same object answers 16 before and 88 after, so the
  // priority is not fixed at creation.
  ASSERT_TRUE(SetObjectProperty(&resource, "Override", 1));
  EXPECT_EQ(resource.override, 1);
  EXPECT_EQ(behavior->GetIdlePriority(), 88);
  EXPECT_EQ(behavior->GetRunningPriority(), 88);
}

}  // namespace
