// The tutorial manager's table of items against a window and a recording
// client: which message is on screen, the states, and the deadlines; and the
// tutorial item's properties and stored fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Menus/Play/MessageWindows.h"
#include "game/Menus/Play/TutorialManager.h"
#include "game/Settings/Records/TutorialItems.h"

namespace tutorialmanagertests {

// Records each call as a letter, S for show and H for hide. The string reveals repeated shows and
// hides that the shown flag alone would miss.
struct Host : TTutorialWindowHost {
  void ShowTutorialWindow() override {
    shown = true;
    calls.push_back('S');
  }
  void HideTutorialWindow() override {
    shown = false;
    calls.push_back('H');
  }
  bool shown = false;
  std::string calls;
};

// Three items named A, B and C. Only A has ten words, which matters wherever a display time is
// counted from the text.
class TutorialTable : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < 3; ++i) {
      items[i].messageName.Assign(std::string(1, static_cast<char>('A' + i)).c_str());
      items[i].messageText = TELocalizedString::FromUtf8(i == 0 ? "one two three four five six seven eight nine ten"
                                                                 : "short text");
    }
    // Neither link calls the host, so a test starts with an empty call record.
    manager.Link(&window, &host);
    manager.SetClient(&host);
  }
  // SetDisplaySeconds names no item, so it has to follow the request it belongs to.
  void Ask(int32_t i, float seconds = 0.0f) {
    manager.ShowTutorial(&items[i]);
    manager.SetDisplaySeconds(seconds);
  }
  // The window's name counts only while the host shows the window; otherwise the answer is an
  // empty string.
  std::string OnScreen() const { return host.shown ? window.GetName().CStr() : ""; }
  // The item needs an entry already, because the index found is used unchecked.
  int32_t State(int32_t i) const { return manager.GetEntries()[static_cast<size_t>(manager.FindEntry(&items[i]))].state; }

  TTutorialItemR items[3];
  TTutMessageWindow window;
  Host host;
  // Declared last and so destroyed first, while the window, host and items it points to still
  // exist.
  TTutorialManager manager;
};

// Times of less than a second either way leave the message open for good, -1 counts by the words
// of the text, and 2.5 is taken as seconds.
TEST_F(TutorialTable, Deadlines) {
  const struct {
    float seconds;
    int64_t deadline;  // after the first update at 1000; 0 never closes
  } cases[] = {{0.0f, 0}, {0.5f, 0}, {-0.99f, 0}, {2.5f, 2500000}, {-1.0f, 4499999}};
  for (const auto& c : cases) {
    // Setting the client empties the table, so no case inherits an entry from the one before.
    manager.SetClient(&host);
    Ask(0, c.seconds);
    // The count starts at the first update, not at the request: 2.5 s seen first at 1000 ends at
    // 2501000.
    manager.Update(1000);
    EXPECT_EQ(manager.GetDeadline(), c.deadline == 0 ? 0 : 1000 + c.deadline) << c.seconds;
    manager.Update(1000 + c.deadline);
    EXPECT_EQ(OnScreen(), "A") << "not later than the deadline " << c.seconds;
    // One microsecond past the deadline closes the message; one without a deadline is still there
    // 100 s later.
    manager.Update(1000 + (c.deadline == 0 ? 100000000 : c.deadline + 1));
    EXPECT_EQ(OnScreen(), c.deadline == 0 ? "A" : "") << c.seconds;
    EXPECT_EQ(State(0), c.deadline == 0 ? TTutorialManager::kPending : TTutorialManager::kShown) << c.seconds;
  }
  // A message that timed out is displayed again when asked for again.
  Ask(0, 2.0f);
  EXPECT_EQ(OnScreen(), "A");
  EXPECT_EQ(State(0), TTutorialManager::kPending);
}

TEST_F(TutorialTable, WhichMessageIsOnScreen) {
  Ask(0);
  // Taken as a baseline, so the test depends on the increase and not on how often the first
  // request set the text.
  const int32_t sets = window.textSets;
  Ask(0);
  EXPECT_EQ(window.textSets, sets + 1) << "asked twice: set and shown again";
  EXPECT_EQ(State(0), TTutorialManager::kPending);
  // Only one message is displayed at a time: B pushes A out, and A counts as shown, which does not
  // stop it from returning below.
  Ask(1);
  EXPECT_EQ(OnScreen(), "B");
  EXPECT_EQ(State(0), TTutorialManager::kShown);
  Ask(0);
  EXPECT_EQ(OnScreen(), "A");
  EXPECT_EQ(State(1), TTutorialManager::kShown);
  manager.CloseTutorial(&items[0], false);
  EXPECT_EQ(OnScreen(), "");
  EXPECT_EQ(State(0), TTutorialManager::kShown);
}

TEST_F(TutorialTable, ClosingAnotherItemReshowsTheDisplayedOneCountedByWords) {
  Ask(1);
  Ask(0, 10.0f);  // A displayed, B shown
  manager.Update(0);
  ASSERT_EQ(manager.GetDeadline(), 10000000);
  // Drops the calls of the two requests, so that what follows belongs to the closing alone.
  host.calls.clear();
  // B is not on screen, yet closing it shows A anew with one S and no H, and A's ten seconds are
  // lost.
  manager.CloseTutorial(&items[1], false);
  EXPECT_EQ(host.calls, "S");
  EXPECT_EQ(OnScreen(), "A");
  EXPECT_EQ(manager.GetDeadline(), 0) << "restarted";
  manager.Update(0);
  EXPECT_EQ(manager.GetDeadline(), 4499999) << "now counted by its ten words";
  // Closing an item never asked for keeps the running deadline.
  manager.CloseTutorial(&items[2], false);
  EXPECT_EQ(manager.GetDeadline(), 4499999);
  EXPECT_EQ(OnScreen(), "A");
}

TEST_F(TutorialTable, DoneItemsAreNeverShownAgain) {
  Ask(0);
  // The true marks the item as done for good, where false would leave it merely shown.
  manager.CloseTutorial(&items[0], true);
  EXPECT_EQ(State(0), TTutorialManager::kDone);
  Ask(1);
  ASSERT_EQ(OnScreen(), "B");
  // The request is refused but still takes B off the screen, so B ends as shown and nothing
  // replaces it.
  Ask(0);
  EXPECT_EQ(OnScreen(), "") << "a done item hides what was on screen";
  EXPECT_EQ(State(1), TTutorialManager::kShown);
  EXPECT_EQ(State(0), TTutorialManager::kDone);
  manager.CloseTutorial(&items[0], false);
  EXPECT_EQ(State(0), TTutorialManager::kDone) << "stays done";
}

TEST_F(TutorialTable, ClientLinks) {
  // Closing an item never asked for, with no entries, hides the window.
  manager.CloseTutorial(&items[2], false);
  EXPECT_EQ(host.calls, "H");
  Ask(0);
  manager.DetachClient();
  // H from the closing, S from the request and H from detaching, which takes the message off the
  // screen.
  EXPECT_EQ(host.calls, "HSH");
  EXPECT_EQ(manager.GetEntries().size(), 1u) << "the entries stay";
  // Without a client requests change entries only.
  Ask(1);
  manager.CloseTutorial(&items[1], false);
  EXPECT_EQ(host.calls, "HSH");
  manager.SetClient(&host);
  EXPECT_TRUE(manager.GetEntries().empty());
  // Without a window nothing shows.
  TTutorialManager bare;
  Host other;
  // This manager has a client but was never linked to a window, so the request must not reach the
  // host.
  bare.SetClient(&other);
  bare.ShowTutorial(&items[0]);
  EXPECT_EQ(other.calls, "");
}

TEST(TutorialItem, PropertiesAndName) {
  TTutorialItemR item;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&item, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"Message Name", "Message Text", "[OLD] Message Text"}));
  TEString name;
  name.Assign("WELCOME");
  // Property values travel as uintptr_t, so a string is passed as the address of its characters.
  ASSERT_TRUE(SetObjectProperty(&item, "Message Name", reinterpret_cast<uintptr_t>(name.CStr())));
  EXPECT_STREQ(item.messageName.CStr(), "WELCOME");
  EXPECT_STREQ(item.GetName().CStr(), "WELCOME") << "the resource is named too";
  uintptr_t text = 0;
  ASSERT_TRUE(GetObjectProperty(&item, "Message Text", &text));
  // Reading gives the address of the item's own field, not of a copy, so it is valid only as long
  // as the item.
  EXPECT_EQ(text, reinterpret_cast<uintptr_t>(&item.messageText));
  // Property names are matched with case.
  EXPECT_FALSE(GetObjectProperty(&item, "message name", &text));
}

}  // namespace tutorialmanagertests
