// The player image's stepping of the controls' minion selection: the walk
// over kinds 1, 4, 2, 8 and variants 0-2, the smart rule and the positions
// of a selection that is not listed.
#include <gtest/gtest.h>

#include "game/Player/PlayerImage.h"

namespace {

TPlayerI::Selection Step(const TPlayerI& image, int32_t kind, int32_t variant, bool forward, bool smart,
                         bool* found = nullptr) {
  TPlayerI::Selection selection;
  selection.kind = kind;
  selection.variant = variant;
  const bool answer = image.StepMinionSelection(&selection, forward, smart);
  if (found) *found = answer;
  return selection;
}

TEST(PlayerImage, StepsThroughTheKindsWithMinionsInTheirOrder) {
  TPlayerI image;
  image.livingCounts[0][0] = 3;  // brown
  image.livingCounts[1][0] = 2;  // red
  image.livingCounts[2][0] = 1;  // green
  TPlayerI::Selection next = Step(image, 1, 0, true, false);
  EXPECT_EQ(next.kind, 4) << "brown, then green, then red";
  next = Step(image, 4, 0, true, false);
  EXPECT_EQ(next.kind, 2);
  next = Step(image, 2, 0, true, false);
  EXPECT_EQ(next.kind, 1) << "from the last to the first";
  next = Step(image, 1, 0, false, false);
  EXPECT_EQ(next.kind, 2) << "backward from the first to the last";
  next = Step(image, TPlayerI::kKindAll, 0, true, false);
  EXPECT_EQ(next.kind, 1) << "a selection that never comes up starts at the first";
}

TEST(PlayerImage, VariantsCountOnlyWithBothMountedAndUnmountedUnderTheSmartRule) {
  TPlayerI image;
  image.livingCounts[0][0] = 2;
  image.livingCounts[0][1] = 2;  // mounted only
  TPlayerI::Selection next = Step(image, 1, 0, true, false);
  EXPECT_EQ(next.variant, 1) << "without the smart rule the mounted variant is listed";
  next = Step(image, 1, 0, true, true);
  EXPECT_EQ(next.variant, 0) << "a single listed entry stays selected";
  image.livingCounts[0][2] = 1;
  next = Step(image, 1, 1, true, true);
  EXPECT_EQ(next.variant, 2);
}

TEST(PlayerImage, AnUnlistedSelectionAfterEveryEntryTakesTheLastAndNoMinionsChangeNothing) {
  TPlayerI image;
  bool found = true;
  TPlayerI::Selection none = Step(image, 4, 2, true, false, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(none.kind, 4);
  EXPECT_EQ(none.variant, 2);
  image.livingCounts[0][0] = 1;
  image.livingCounts[2][0] = 1;
  TPlayerI::Selection last = Step(image, 8, 1, true, false, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(last.kind, 4) << "blue comes after every listed entry";
  EXPECT_EQ(image.GetMinionCountByIndex(3, 0), 0);
  EXPECT_EQ(image.GetMinionCountByIndex(1, 5), 0);
}

}  // namespace
