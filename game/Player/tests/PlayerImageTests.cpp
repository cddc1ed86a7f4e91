// The player image's stepping of the controls' minion selection: the walk
// over kinds 1, 4, 2, 8 and variants 0-2, the smart rule and the positions
// of a selection that is not listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

namespace {

// Listeners that record what they heard; the first removes itself and the
// third when it hears event 2.
struct Ear {
  TPlayerI* image = nullptr;
  std::vector<std::string>* log = nullptr;
  const char* name = "";
  Ear* third = nullptr;
};
void Hear(void* user, int32_t event, const TPlayerImageEvent& data) {
  auto* ear = static_cast<Ear*>(user);
  ear->log->push_back(std::string(ear->name) + std::to_string(event) + "/" + std::to_string(data.value));
  if (event == 2 && ear->third) {
    ear->image->RemoveListener(&Hear, ear);
    ear->image->RemoveListener(&Hear, ear->third);
  }
}

TEST(PlayerImage, ListenersHearEventsInOrderWhileListed) {
  TPlayerI image;
  std::vector<std::string> log;
  Ear a{&image, &log, "a"}, b{&image, &log, "b"}, c{&image, &log, "c"};
  a.third = &c;
  image.AddListener(&Hear, &a);
  image.AddListener(&Hear, &b);
  image.AddListener(&Hear, &a);  // listed once
  image.AddListener(&Hear, &c);
  image.AddListener(nullptr, &b);
  EXPECT_EQ(image.GetListenerCount(), 3);
  TPlayerImageEvent data;
  data.value = 5;
  image.NotifyListeners(1, data);
  image.NotifyListeners(2, data);  // a removes itself and c: c is not called
  image.NotifyListeners(3, data);
  EXPECT_EQ(log, (std::vector<std::string>{"a1/5", "b1/5", "c1/5", "a2/5", "b2/5", "b3/5"}));
  image.RemoveListener(&Hear, &a);  // not listed: nothing
  EXPECT_EQ(image.GetListenerCount(), 1);
}

// Without an installed lock nothing can be read; with one the record is
// handed out and released once.
TEST(PlayerImage, ThePlayersRecordIsReadOnlyThroughTheInstalledLock) {
  TPlayerI image;
  TEObject* record = &image;
  EXPECT_EQ(image.LockPlayerData(&record), -1);
  EXPECT_EQ(record, nullptr);
  static int32_t releases = 0;
  TPlayerI::InstallDataLock(
      [](TPlayerI* self, TEObject** out) {
        *out = self->playerId == 4 ? nullptr : self;
        return self->playerId == 3 || self->playerId == 4 ? 0 : -1;
      },
      [](TPlayerI*) { ++releases; });
  EXPECT_EQ(image.LockPlayerData(&record), -1) << "the lock refuses player -1";
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(releases, 0) << "nothing was held";
  image.playerId = 4;
  EXPECT_EQ(image.LockPlayerData(&record), -1) << "held without a record: let go at once";
  EXPECT_EQ(releases, 1);
  image.playerId = 3;
  ASSERT_EQ(image.LockPlayerData(&record), 0);
  EXPECT_EQ(record, &image);
  image.UnlockPlayerData(&record);
  image.UnlockPlayerData(&record);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(releases, 2);
  TPlayerI::InstallDataLock(nullptr, nullptr);
}

}  // namespace
