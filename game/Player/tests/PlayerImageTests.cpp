// The player image's stepping of the controls' minion selection: the walk
// over kinds 1, 4, 2, 8 and variants 0-2, the smart rule and the positions
// of a selection that is not listed.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "game/Player/PlayerImage.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "testsupport/DebugCapture.h"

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
// handed out, and the unlock releases the object the lock took even after
// the image's player (the table it was found in) changed.
TEST(PlayerImage, ThePlayersRecordIsReadOnlyThroughTheInstalledLockAndTheLockTakenIsReleased) {
  TPlayerI image;
  TEObject* record = &image;
  EXPECT_EQ(image.LockPlayerData(&record), -1);
  EXPECT_EQ(record, nullptr);
  static std::vector<TEObject*> released;
  static TEObject entries[2];
  released.clear();
  TPlayerI::InstallDataLock(
      [](TPlayerI* self, TEObject** out, TEObject** held) {
        *out = self->playerId == 4 ? nullptr : self;
        *held = &entries[self->playerId == 3 ? 0 : 1];
        return self->playerId == 3 || self->playerId == 4 ? 0 : -1;
      },
      [](TPlayerI*, TEObject* held) { released.push_back(held); });
  EXPECT_EQ(image.LockPlayerData(&record), -1) << "the lock refuses player -1";
  EXPECT_EQ(record, nullptr);
  EXPECT_TRUE(released.empty()) << "nothing was held";
  image.playerId = 4;
  EXPECT_EQ(image.LockPlayerData(&record), -1) << "held without a record: let go at once";
  EXPECT_EQ(released, (std::vector<TEObject*>{&entries[1]}));
  image.playerId = 3;
  ASSERT_EQ(image.LockPlayerData(&record), 0);
  EXPECT_EQ(record, &image);
  image.playerId = 4;  // the snapshot moved on while the record was read
  image.UnlockPlayerData(&record);
  image.UnlockPlayerData(&record);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(released, (std::vector<TEObject*>{&entries[1], &entries[0]})) << "the lock taken, once";
  EXPECT_EQ(image.GetHeldLockCount(), 0);
  TPlayerI::InstallDataLock(nullptr, nullptr);
}

// What listeners hear of the view messages: the interface events with the
// message's data, on any image (no client needed); messages the table does
// not list, and camera messages, reach no listener.
void Record(void* user, int32_t event, const TPlayerImageEvent& data) {
  auto* log = static_cast<std::vector<std::string>*>(user);
  log->push_back(std::to_string(event) + ":" + std::to_string(data.length) + ":" + std::to_string(data.value));
}

TEST(PlayerImageMessages, InterfaceEventsReachTheListenersAndOtherNumbersDoNothing) {
  TPlayerI image;
  std::vector<std::string> log;
  image.AddListener(&Record, &log);
  const int32_t word = 0x01000007;  // every byte of the word counts
  const struct {
    int32_t message;
    int32_t event;
  } events[] = {{0x2002, 1},  {0x2017, 4},  {0x2018, 5},  {0x201D, 7},  {0x2023, 7},  {0x2024, 8},  {0x2033, 9},
                {0x2034, 10}, {0x2040, 12}, {0x2043, 13}, {0x2044, 14}, {0x205F, 15}, {0x2063, 16}, {0x2072, 17},
                {0x2079, 18}, {0x207E, 20}};
  std::vector<std::string> expected;
  for (const auto& c : events) {
    image.HandleCommand(c.message, &word, 4);
    expected.push_back(std::to_string(c.event) + ":4:" + std::to_string(word));
  }
  // A quest's notification leads with its state; clearing the quest
  // messages carries nothing.
  const TQuestNotification quest{2, 5, nullptr};
  image.HandleCommand(0x203F, &quest, sizeof quest);
  image.HandleCommand(0x207A, nullptr, 0);
  expected.push_back("11:" + std::to_string(sizeof quest) + ":2");
  expected.push_back("19:0:0");
  for (int32_t unlisted : {0x2000, 0x2001, 0x2003, 0x2004, 0x2019, 0x207B, 0x207F, 0x2080, 0x200B, 0x2025})
    image.HandleCommand(unlisted, &word, 4);
  EXPECT_EQ(log, expected);
  std::vector<TPlayerI::CameraCommand> kept;
  image.TakeCameraCommands(&kept);
  ASSERT_EQ(kept.size(), 2u) << "only the camera messages are kept for the client";
  EXPECT_EQ(kept[0].command, 0x200B);
  EXPECT_EQ(kept[1].command, 0x2025);
}

// The three values (0x2002's rumble) are read from twelve bytes only: a
// shorter message leaves them zero (and is not read past its end).
TEST(PlayerImageMessages, TheThreeValuesNeedTwelveBytes) {
  TPlayerI image;
  std::vector<float> heard;
  image.AddListener(
      [](void* user, int32_t, const TPlayerImageEvent& data) {
        auto* out = static_cast<std::vector<float>*>(user);
        out->assign(data.values, data.values + 3);
      },
      &heard);
  const float values[3] = {0.5f, 0.25f, 1.0f};
  for (const int32_t length : {12, 11}) {
    std::vector<uint8_t> message(static_cast<size_t>(length));  // exactly as long
    std::memcpy(message.data(), values, message.size());
    image.HandleCommand(0x2002, message.data(), length);
    EXPECT_EQ(heard, length == 12 ? std::vector<float>(values, values + 3) : std::vector<float>(3, 0.0f)) << length;
  }
}

// 0x2037's text goes to the log read within its data: a text without its
// zero is cut at the data's end.
TEST(PlayerImageMessages, TheDebugTextIsLoggedWithinItsData) {
  testsupport::DebugCapture capture;
  TPlayerI image;
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  image.HandleCommand(0x2037, unterminated, 3);
  image.HandleCommand(0x2037, "Out of brown minions to sweep with!", 36);
  image.HandleCommand(0x2037, nullptr, 0);
  EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"2:abc", "2:Out of brown minions to sweep with!", "2:"}));
}

}  // namespace
