// The thrown behaviour starts the character's thrown action from its
// launch record and finishes with that action's end.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Characters/Core/Character.h"

namespace {

TEST(ThrownBehavior, FinishesOnItsOwnActionsEndOnly) {
  TThrownB thrown;
  EXPECT_EQ(thrown.GetIdlePriority(), 97);
  EXPECT_EQ(thrown.Start(), -1) << "no character";
  thrown.actionId = 7;
  TCActionEvent event;
  event.kind = TCActionEvent::kEnded;
  event.sequenceNumber = 6;
  thrown.HandleActionEvent(event);
  EXPECT_FALSE(thrown.IsFinished()) << "another action";
  event.sequenceNumber = 7;
  event.kind = 1;
  thrown.HandleActionEvent(event);
  EXPECT_FALSE(thrown.IsFinished()) << "not an end";
  event.kind = TCActionEvent::kSucceeded;
  thrown.HandleActionEvent(event);
  EXPECT_TRUE(thrown.IsFinished());
}

}  // namespace
