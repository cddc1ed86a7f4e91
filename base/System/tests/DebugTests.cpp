/*
 * Tests the debug message queue, the channel filter in front of it, the callback lists and the
 * debug streams. Most tests post texts, drain the queue and compare what a recording handler
 * received. The queue, its handlers and the channel table are global, so the fixture makes a fresh
 * queue before a test and afterwards removes its handler, frees the queue and clears the channels.
 * The ring tests also compare text addresses to see where in the data ring a message was placed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"

namespace {

// Stands in for the display: records every drained message.
struct RecordingDisplay {
  // The text is copied because later messages may reuse its bytes in the ring. The address is kept
  // for comparing positions and is not read through.
  struct Received {
    int32_t level;
    std::string text;
    const char* where;  // address of the text in the queue's data ring
  };
  std::vector<Received> received;

  static void Handler(const TEDebugMessage* message, void* userData) {
    static_cast<RecordingDisplay*>(userData)->received.push_back(
        {message->level, message->text, message->text});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Received& r : received) out.push_back(r.text);
    return out;
  }
};

// A fresh queue of the given sizes with a recording display attached.
class DebugQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { UseQueue(kDebugQueueEntries, kDebugQueueBytes, kDebugMaxLength); }
  void TearDown() override {
    RemoveDebugHandler(&display_, &RecordingDisplay::Handler);
    FreeDebugQueue();
    ClearDebugChannels();
  }
  // Can be called again inside a test to change the sizes. The handler is removed first, so the
  // display is not registered twice, and the old queue is freed because InitDebugQueue refuses to
  // run while one exists. A failed ASSERT leaves this helper but not the calling test.
  void UseQueue(int32_t entries, int32_t bytes, int32_t maximumLength) {
    RemoveDebugHandler(&display_, &RecordingDisplay::Handler);
    FreeDebugQueue();
    ASSERT_EQ(InitDebugQueue(entries, bytes, maximumLength), S_OK);
    AddDebugHandler(&display_, &RecordingDisplay::Handler);
  }

  RecordingDisplay display_;
};

TEST_F(DebugQueueTest, DeliversLevelsAndTextsInOrderOncePerPost) {
  EXPECT_EQ(DebugWrite(kDebugError, "Error loading libary: x"), S_OK);
  // DebugPrintf takes the format first and the level second, the reverse of DebugWrite.
  EXPECT_EQ(DebugPrintf("Unregistered ClassID found(CID:%06d)", kDebugWarning, 42), S_OK);
  DebugWrite(kDebugPlayerMessage, "SYSTEM_RPK@SAVE_MESSAGE_BOX@SAVE_FAIL");
  EXPECT_EQ(GetDebugQueueCount(), 3);
  DrainDebugMessages();
  ASSERT_EQ(display_.received.size(), 3u);
  EXPECT_EQ(display_.received[0].level, 1);
  EXPECT_EQ(display_.received[0].text, "Error loading libary: x");
  EXPECT_EQ(display_.received[1].level, 4);
  EXPECT_EQ(display_.received[1].text, "Unregistered ClassID found(CID:000042)");
  EXPECT_EQ(display_.received[2].level, 6);
  EXPECT_EQ(GetDebugQueueCount(), 0);
  DrainDebugMessages();
  EXPECT_EQ(display_.received.size(), 3u);
  // A null text is ignored.
  DebugWrite(kDebugInfo, nullptr);
  EXPECT_EQ(GetDebugQueueCount(), 0);
}

TEST_F(DebugQueueTest, TextOfMaximumLengthIsDroppedWhole) {
  // The limit counts the terminating zero and must not be reached: with the default 1024, a text
  // of 1023 bytes passes and one of 1024 is dropped, not cut. The texts around the dropped ones
  // still arrive, so a refusal leaves the queue usable.
  const std::string fits(1022, 'a');     // 1023 bytes with its zero
  const std::string tooLong(1023, 'b');  // 1024 bytes with its zero
  const std::string huge(70000, 'c');    // longer than the whole data ring
  DebugWrite(kDebugInfo, "before");
  DebugWrite(kDebugInfo, tooLong.c_str());
  DebugPrintf("%s", kDebugInfo, tooLong.c_str());
  DebugWrite(kDebugInfo, huge.c_str());
  DebugWrite(kDebugInfo, fits.c_str());
  DebugWrite(kDebugInfo, "after");
  DrainDebugMessages();
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"before", fits, "after"}));
}

TEST_F(DebugQueueTest, QueueWithLongerMaximumTakesLongerFormattedTexts) {
  // A maximum of 4096 lets the formatted text of 3002 characters through, which the default limit
  // would drop. Formatting therefore has to follow the queue's own maximum.
  UseQueue(16, 8192, 4096);
  const std::string longText(3000, 'L');
  DebugPrintf("<%s>", kDebugInfo, longText.c_str());
  DebugPrintf("<%s%s>", kDebugInfo, longText.c_str(), longText.c_str());  // 6002: dropped
  DrainDebugMessages();
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"<" + longText + ">"}));
}

TEST_F(DebugQueueTest, EntryRingHolds1024MessagesBetweenDrains) {
  // A full ring refuses the newest message and does not overwrite the oldest: m0 is still at the
  // front and m1024 is the one lost.
  for (int i = 0; i < 1025; ++i) DebugPrintf("m%d", kDebugInfo, i);
  EXPECT_EQ(GetDebugQueueCount(), 1024);
  DrainDebugMessages();
  ASSERT_EQ(display_.received.size(), 1024u);
  EXPECT_EQ(display_.received.front().text, "m0");
  EXPECT_EQ(display_.received.back().text, "m1023");  // the 1025th was dropped
  DebugWrite(kDebugInfo, "again");
  DrainDebugMessages();
  EXPECT_EQ(display_.received.back().text, "again");
}

TEST_F(DebugQueueTest, DataRingContinuesAtFrontWhenTailIsShort) {
  UseQueue(8, 64, 64);
  const std::string a(19, 'A'), b(19, 'B'), c(19, 'C');  // 20 bytes each: 0, 20, 40
  for (const std::string* t : {&a, &b, &c}) DebugWrite(kDebugInfo, t->c_str());
  // Popping discards a without calling the handlers, which is why it is missing from the received
  // texts. The reader now stands at 20, where b starts.
  ASSERT_EQ(PopDebugMessage(), S_OK);  // frees 0-19
  const std::string d(11, 'D');        // 12 bytes: the 4-byte tail is too short, so at 0
  const std::string e(11, 'E');        // 8 bytes left before the reader: dropped
  const std::string f(3, 'F');         // 4 bytes: fits at 12
  DebugWrite(kDebugInfo, d.c_str());
  DebugWrite(kDebugInfo, e.c_str());
  DebugWrite(kDebugInfo, f.c_str());
  DrainDebugMessages();
  ASSERT_EQ(display_.Texts(), (std::vector<std::string>{b, c, d, f}));
  const char* bAt = display_.received[0].where;
  // Offsets are taken from b at 20, since the test does not know the ring's base address: c at 40
  // is +20, d at 0 is -20 and f at 12 is -8.
  EXPECT_EQ(display_.received[1].where, bAt + 20);
  EXPECT_EQ(display_.received[2].where, bAt - 20);
  EXPECT_EQ(display_.received[3].where, bAt - 8);
}

TEST_F(DebugQueueTest, FullDataRingReopensWhenTheReaderMoves) {
  UseQueue(8, 64, 64);
  const std::string a(15, 'A'), b(15, 'B'), c(15, 'C'), d(15, 'D');  // 16 bytes each
  const std::string e(3, 'E');                                       // 4 bytes
  DebugWrite(kDebugInfo, a.c_str());                                 // 0
  DebugWrite(kDebugInfo, b.c_str());                                 // 16
  DebugWrite(kDebugInfo, c.c_str());                                 // 32
  // A text that would end exactly at the end of the ring is not placed there.
  DebugWrite(kDebugInfo, d.c_str());
  EXPECT_EQ(GetDebugQueueCount(), 3);
  ASSERT_EQ(PopDebugMessage(), S_OK);  // a
  DebugWrite(kDebugInfo, d.c_str());   // at 0, up to the reader: the ring is full
  // The next free byte is 16, which is also where the oldest text, b, starts. Reader and writer
  // meet as they would in an empty ring, so dropping e shows that full and empty are told apart.
  DebugWrite(kDebugInfo, e.c_str());   // no room
  EXPECT_EQ(GetDebugQueueCount(), 3);
  ASSERT_EQ(PopDebugMessage(), S_OK);  // b
  DebugWrite(kDebugInfo, e.c_str());   // at 16
  DrainDebugMessages();
  ASSERT_EQ(display_.Texts(), (std::vector<std::string>{c, d, e}));
  const char* cAt = display_.received[0].where;
  EXPECT_EQ(display_.received[1].where, cAt - 32);
  EXPECT_EQ(display_.received[2].where, cAt - 16);
  // Empty again: everything fits once more.
  DebugWrite(kDebugInfo, a.c_str());
  DebugWrite(kDebugInfo, b.c_str());
  EXPECT_EQ(GetDebugQueueCount(), 2);
}

TEST_F(DebugQueueTest, SmallEntryRingFillsAndReopens) {
  // The 1024 data bytes are ample here, so the three entries are the limit: "4" is dropped, and
  // popping "1" makes room for "5".
  UseQueue(3, 1024, 64);
  for (const char* t : {"1", "2", "3", "4"}) DebugWrite(kDebugInfo, t);
  EXPECT_EQ(GetDebugQueueCount(), 3);
  ASSERT_EQ(PopDebugMessage(), S_OK);
  DebugWrite(kDebugInfo, "5");
  DrainDebugMessages();
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"2", "3", "5"}));
  EXPECT_EQ(PopDebugMessage(), E_FAIL);
}

TEST_F(DebugQueueTest, DirectPushChecksItsInput) {
  EXPECT_EQ(PushDebugMessage(kDebugInfo, nullptr, 4), E_FAIL);
  EXPECT_EQ(PushDebugMessage(kDebugInfo, "abc", -1), E_FAIL);
  // The literal has four bytes, so a length equal to the maximum has to be refused before anything
  // is copied.
  EXPECT_EQ(PushDebugMessage(kDebugInfo, "abc", 1024), E_FAIL);
  // The stored text is always terminated, whatever the last byte given.
  EXPECT_EQ(PushDebugMessage(kDebugInfo, "abcX", 4), S_OK);
  // A zero length carries no text.
  EXPECT_EQ(PushDebugMessage(kDebugWarning, nullptr, 0), S_OK);
  DebugWrite(kDebugInfo, "next");
  DrainDebugMessages();
  // The X given as the fourth byte was replaced by the terminator, and the null text of length
  // zero arrived as an empty message with its level intact.
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"abc", "", "next"}));
  EXPECT_EQ(display_.received[1].level, kDebugWarning);
}

TEST_F(DebugQueueTest, InitIsRefusedWhileTheQueueExists) {
  EXPECT_EQ(InitDebugQueue(16, 256, 64), E_FAIL);
  DebugWrite(kDebugInfo, "kept");
  // Empties the queue without delivering: "kept" does not reach the display, as the check for an
  // empty record further down confirms.
  ResetDebugQueue();
  EXPECT_EQ(GetDebugQueueCount(), 0);
  FreeDebugQueue();
  // Without arrays every message is dropped.
  DebugWrite(kDebugInfo, "dropped");
  EXPECT_EQ(GetDebugQueueCount(), 0);
  EXPECT_EQ(PopDebugMessage(), E_FAIL);
  DrainDebugMessages();
  EXPECT_TRUE(display_.received.empty());
  // A refused size leaves no queue behind, or the valid call after these two would fail as well.
  EXPECT_EQ(InitDebugQueue(-1, 256, 64), E_FAIL);
  EXPECT_EQ(InitDebugQueue(16, -1, 64), E_FAIL);
  EXPECT_EQ(InitDebugQueue(16, 256, 64), S_OK);
  EXPECT_EQ(InitDebugQueue(16, 256, 64), E_FAIL);
}

// Posts a message from inside a drain. It answers the exact text "first" and nothing else, so its
// own "echo of first" triggers no further echo and the drain can end.
struct EchoingDisplay {
  int32_t calls = 0;
  static void Handler(const TEDebugMessage* message, void* userData) {
    auto* self = static_cast<EchoingDisplay*>(userData);
    ++self->calls;
    if (std::strcmp(message->text, "first") == 0) DebugPrintf("echo of %s", kDebugInfo, message->text);
  }
};

TEST_F(DebugQueueTest, HandlersRunInOrderAndSeeMessagesTheyPostInTheSameDrain) {
  EchoingDisplay echo;
  RecordingDisplay second;
  AddDebugHandler(&echo, &EchoingDisplay::Handler);
  AddDebugHandler(&second, &RecordingDisplay::Handler);
  DebugWrite(kDebugInfo, "first");
  DrainDebugMessages();
  // The fixture's display was registered first, so it sees the echo too.
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"first", "echo of first"}));
  EXPECT_EQ(second.Texts(), (std::vector<std::string>{"first", "echo of first"}));
  // One call for the original and one for the echo, both within the single drain above.
  EXPECT_EQ(echo.calls, 2);
  EXPECT_EQ(GetDebugQueueCount(), 0);
  // The handlers point at objects on this test's stack, so they must be unregistered before it
  // returns. Removing the same pair again finds nothing and answers false.
  EXPECT_TRUE(RemoveDebugHandler(&echo, &EchoingDisplay::Handler));
  EXPECT_FALSE(RemoveDebugHandler(&echo, &EchoingDisplay::Handler));
  EXPECT_TRUE(RemoveDebugHandler(&second, &RecordingDisplay::Handler));
}

// Notes which heap is the calling thread's at the moment a handler runs.
struct HeapProbe {
  TEHeap* seen = nullptr;
  static void Handler(const TEDebugMessage*, void* userData) {
    static_cast<HeapProbe*>(userData)->seen = GetThreadHeap();
  }
};

TEST_F(DebugQueueTest, QueueHeapIsInstalledOnlyAroundTheQueueWork) {
  // The slot may already exist when the test starts; it is freed at the end only if this test was
  // the one to allocate it.
  const bool ownSlot = !IsThreadHeapSlotAllocated();
  ASSERT_TRUE(AllocThreadHeapSlot());
  // The fixture's queue has to go first, because StartDebugQueue keeps a queue that already
  // exists.
  FreeDebugQueue();
  StartDebugQueue();
  TEDLHeap* queueHeap = GetDebugQueueHeap();
  EXPECT_STREQ(queueHeap->GetName(), "ESendMessage");
  EXPECT_TRUE(queueHeap->IsCreated());

  TEDLHeap callerHeap;
  ASSERT_EQ(callerHeap.CreateDefault(), S_OK);
  SetThreadHeap(&callerHeap);
  HeapProbe probe;
  AddDebugHandler(&probe, &HeapProbe::Handler);
  DebugWrite(kDebugInfo, "x");
  // Posting may switch to the queue's heap but must put the caller's back before it returns. The
  // same is checked after the drain.
  EXPECT_EQ(GetThreadHeap(), &callerHeap);
  DrainDebugMessages();
  EXPECT_EQ(probe.seen, &callerHeap);  // handlers run with the caller's heap
  EXPECT_EQ(GetThreadHeap(), &callerHeap);
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"x"}));
  RemoveDebugHandler(&probe, &HeapProbe::Handler);

  // A second start keeps the existing queue and its messages.
  DebugWrite(kDebugInfo, "kept");
  StartDebugQueue();
  EXPECT_EQ(GetDebugQueueCount(), 1);
  // callerHeap is a local object, so the thread must stop using it before the test ends.
  SetThreadHeap(nullptr);
  // Stopping discards the message still queued and destroys the queue's heap. A later post is then
  // dropped without error.
  StopDebugQueue();
  EXPECT_EQ(GetDebugQueueCount(), 0);
  EXPECT_FALSE(queueHeap->IsCreated());
  DebugWrite(kDebugInfo, "after stop");
  EXPECT_EQ(GetDebugQueueCount(), 0);
  if (ownSlot) FreeThreadHeapSlot();
}

class ThreadedDebugQueue : public DebugQueueTest {};

TEST_F(ThreadedDebugQueue, ManyThreadsPostWhileTheMainThreadDrains) {
  constexpr int kThreads = 8;
  constexpr int kEach = 100;  // 800 in all: fits the entry ring, so none is dropped
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // Odd numbers go through the formatting path and even ones through the plain one, so both
        // are exercised by concurrent posters.
        if (i % 2)
          DebugPrintf("t%d:%d", kDebugInfo, t, i);
        else
          DebugWrite(kDebugInfo, ("t" + std::to_string(t) + ":" + std::to_string(i)).c_str());
      }
    });
  }
  // Drain while they post, as the main thread does once per frame.
  for (int pass = 0; pass < 20000 && display_.received.size() < size_t{kThreads * kEach}; ++pass) {
    // The handler runs inside this call, on the main thread, so `received` needs no lock. The
    // limit on passes keeps the test from hanging if a message is lost.
    DrainDebugMessages();
    std::this_thread::yield();
  }
  for (std::thread& p : posters) p.join();
  // With the posters joined nothing more can arrive, so this drain collects whatever the loop
  // left.
  DrainDebugMessages();
  ASSERT_EQ(display_.received.size(), size_t{kThreads * kEach});
  // Holds the number expected next from each poster. Messages of different threads may interleave
  // freely, but within one thread a gap, a repeat or a swap fails the comparison.
  int next[kThreads] = {};
  for (const auto& r : display_.received) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(r.text.c_str(), "t%d:%d", &t, &i), 2) << r.text;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
}

// ---------------------------------------------------------------------------
// Channels

class DebugChannelTest : public DebugQueueTest {};

TEST_F(DebugChannelTest, ConfiguredTableFiltersByName) {
  // Without a configured table nothing is filtered: even a name that no table knows is printed.
  ClearDebugChannels();
  EXPECT_FALSE(AreDebugChannelsConfigured());
  DebugChannelPrintf("Charge", "before %d", kDebugInfo, 1);
  DebugChannelWrite("NoSuchChannel", "before 2");
  DrainDebugMessages();
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"before 1", "before 2"}));

  int32_t count = 0;
  const TEDebugChannelDef* defaults = GetDefaultDebugChannels(&count);
  // Fixed to the size of the default table, so adding or removing a default channel means changing
  // this number.
  EXPECT_EQ(count, 111);
  ConfigureDebugChannels(defaults, count);
  EXPECT_TRUE(AreDebugChannelsConfigured());
  // With a table in place, names match without regard to case, an unknown name is silent and a
  // null channel prints.
  struct Case {
    const char* channel;
    bool prints;
  };
  const Case cases[] = {
      {"Charge", false},        {"charge", false}, {"Message", true},      {"MESSAGE", true},
      {"NoSuchChannel", false}, {nullptr, true},   {"ERROR", true},        {"warning", true},
      {"IgnoreFXErrors", true}, {"Attach", false}, {"RichPresence", true}, {"Scene tick", false},
  };
  for (const Case& c : cases) {
    display_.received.clear();
    DebugChannelWrite(c.channel, "w");
    DebugChannelPrintf(c.channel, "p%d", kDebugWarning, 2);
    DrainDebugMessages();
    SCOPED_TRACE(c.channel ? c.channel : "(null)");
    if (c.prints) {
      ASSERT_EQ(display_.received.size(), 2u);
      EXPECT_EQ(display_.received[0].level, kDebugInfo);  // channel writes go out at level 3
      EXPECT_EQ(display_.received[1].level, kDebugWarning);
      EXPECT_EQ(display_.received[1].text, "p2");
    } else {
      EXPECT_TRUE(display_.received.empty());
    }
  }
  // Entries can be replaced.
  AddDebugChannel("Charge", true, kDebugNoFastSlot);
  display_.received.clear();
  DebugChannelWrite("Charge", "now");
  DrainDebugMessages();
  EXPECT_EQ(display_.Texts(), (std::vector<std::string>{"now"}));
}

TEST_F(DebugChannelTest, FastSlotsCarryTheChannelState) {
  int32_t count = 0;
  const TEDebugChannelDef* defaults = GetDefaultDebugChannels(&count);
  ConfigureDebugChannels(defaults, count);
  struct Case {
    int32_t slot;
    int32_t state;
  };
  // State 0 means that no channel has set the slot, 1 that its channel is enabled and 2 that it is
  // disabled. Slot 0 reads 2 because the disabled Attach owns it. Slots 11 and 12 read 0 until the
  // channels added below set them, and -1 is answered with 0 too.
  const Case cases[] = {{0, 2},  {1, 2},  {7, 2},  {10, 2}, {11, 0}, {12, 0},
                        {13, 2}, {14, 1}, {15, 0}, {16, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetDebugChannelSlotState(c.slot), c.state) << c.slot;
  const TEDebugChannel* attach = FindDebugChannel("attach");
  ASSERT_NE(attach, nullptr);
  EXPECT_EQ(attach->state, kDebugChannelDisabled);
  EXPECT_EQ(attach->fastSlot, 0);
  EXPECT_EQ(attach->reserved, 0);
  const TEDebugChannel* info = FindDebugChannel("INFO");
  ASSERT_NE(info, nullptr);
  // INFO comes from the configuring call itself, which adds ERROR, WARNING and INFO to the table
  // it is given.
  EXPECT_EQ(info->state, kDebugChannelEnabled);
  EXPECT_EQ(info->fastSlot, kDebugNoFastSlot);
  EXPECT_EQ(FindDebugChannel(nullptr), nullptr);
  EXPECT_EQ(FindDebugChannel("GoalGraphSearch"), nullptr);

  // The engine core's additions.
  AddDebugChannel("GoalGraphSearch", false, 11);
  AddDebugChannel("GoalGraphSearchOutgoing", true, 12);
  EXPECT_EQ(GetDebugChannelSlotState(11), 2);
  EXPECT_EQ(GetDebugChannelSlotState(12), 1);
  // A slot out of range is stored as none and writes no slot.
  AddDebugChannel("Odd", true, 40);
  EXPECT_EQ(FindDebugChannel("Odd")->fastSlot, kDebugNoFastSlot);

  ClearDebugChannels();
  // Clearing resets the slots along with the names: slot 14 read 1 above.
  EXPECT_EQ(GetDebugChannelSlotState(14), 0);
  EXPECT_EQ(FindDebugChannel("Attach"), nullptr);
}

TEST_F(DebugChannelTest, ListNamesInCaseInsensitiveOrder) {
  // Three entries become six names in the listing, since ERROR, INFO and WARNING are added. Two
  // spaces follow each name, the last included.
  const TEDebugChannelDef list[] = {{"beta", false, 16}, {"Alpha", true, 16}, {"gamma", false, 3}};
  ConfigureDebugChannels(list, 3);
  ListDebugChannels();
  DrainDebugMessages();
  ASSERT_EQ(display_.received.size(), 1u);
  EXPECT_EQ(display_.received[0].level, kDebugInfo);
  EXPECT_EQ(display_.received[0].text,
            "Available Debug Channels:\nAlpha  beta  ERROR  gamma  INFO  WARNING  ");
}

TEST_F(DebugChannelTest, LongListContinuesInFurtherMessages) {
  int32_t count = 0;
  const TEDebugChannelDef* defaults = GetDefaultDebugChannels(&count);
  ConfigureDebugChannels(defaults, count);
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.push_back(defaults[i].name);
  for (const char* extra : {"ERROR", "WARNING", "INFO"}) names.push_back(extra);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // The casts matter: tolower is undefined for a negative char other than EOF.
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  std::string expected = "Available Debug Channels:\n";
  for (const std::string& n : names) expected += n + "  ";
  // Guards the test itself: if the default table shrank below this size, the list would fit one
  // message and splitting would go untested.
  ASSERT_GE(expected.size(), 1024u);  // too long for one message

  ListDebugChannels();
  DrainDebugMessages();
  ASSERT_GE(display_.received.size(), 2u);
  // Joined without separators, the parts must give the expected text exactly, so the heading
  // appears once and no name is lost or repeated at a cut.
  std::string joined;
  for (const auto& r : display_.received) {
    EXPECT_LT(r.text.size() + 1, 1024u);
    EXPECT_EQ(r.text.substr(r.text.size() - 2), "  ");  // cut between names
    joined += r.text;
  }
  EXPECT_EQ(joined, expected);
}

class ThreadedDebugChannels : public DebugQueueTest {};

TEST_F(ThreadedDebugChannels, LookupsRunWhileChannelsAreAddedAndReplaced) {
  const TEDebugChannelDef base[] = {{"Steady", true, 16}};
  ConfigureDebugChannels(base, 1);
  std::atomic<bool> adding{true};
  std::thread adder([&] {
    for (int i = 0; i < 400; ++i) {
      AddDebugChannel(("Added" + std::to_string(i)).c_str(), i % 2 == 0, 16);
      AddDebugChannel("Flip", i % 2 == 0, 3);
    }
    adding = false;
  });
  int looked = 0;
  // Runs until the adder is done and at least 400 look-ups were made, so the loop does real work
  // even if the adder finishes first.
  while (adding || looked < 400) {
    const TEDebugChannel* steady = FindDebugChannel("steady");
    EXPECT_TRUE(steady && steady->state == kDebugChannelEnabled);
    // Flip may not have been added yet, so null is accepted. Once found, it may be replaced at any
    // moment, and either state is right but no other value is.
    if (const TEDebugChannel* flip = FindDebugChannel("Flip")) {
      EXPECT_TRUE(flip->state == kDebugChannelEnabled || flip->state == kDebugChannelDisabled);
    }
    // Posts nothing at any point: before Added7 exists the name is unknown to a configured table,
    // and afterwards it is disabled because 7 is odd.
    DebugChannelWrite("Added7", "x");
    ++looked;
  }
  adder.join();
  EXPECT_EQ(FindDebugChannel("Added398")->state, kDebugChannelEnabled);
  EXPECT_EQ(FindDebugChannel("Added399")->state, kDebugChannelDisabled);
  // The last round has i = 399, which is odd, so Flip ends disabled.
  EXPECT_EQ(FindDebugChannel("Flip")->state, kDebugChannelDisabled);
  DrainDebugMessages();
  ClearDebugChannels();
}

// ---------------------------------------------------------------------------
// Callback lists

struct CallLog {
  std::vector<int> order;
};
// userData belongs to the registered pair and carries a small number, while object is what CallAll
// was given, here the log. The log then shows the order of the calls.
void LogCall(void* userData, void* object) {
  static_cast<CallLog*>(object)->order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(userData)));
}
// Has the same signature as LogCall but another address, for checking that Remove compares the
// function too.
void OtherCall(void*, void*) {}

// Packs a number into a pointer that is compared or converted back, never dereferenced.
void* Tag(intptr_t n) { return reinterpret_cast<void*>(n); }

TEST(CallbackList, GrowFollowsTheGrowthRule) {
  // The pairs are old and new capacity. They fit a step of 4 up to 8, of 16 up to 64 and of a
  // quarter, rounded down, above that: 9 + 16 = 25, 65 + 16 = 81, 100 + 25 = 125.
  const int32_t cases[][2] = {{0, 4}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {100, 125}};
  for (const auto& c : cases) {
    TECallbackList list;
    list.capacity = c[0];  // an array of that size is never read: the list is empty
    list.Grow();
    EXPECT_EQ(list.capacity, c[1]) << c[0];
    EXPECT_NE(list.pairs, nullptr);
  }
}

TEST(CallbackList, AddRemoveAndCallFromLastToFirst) {
  TECallbackList list;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.Add(Tag(i), &LogCall), i);
  // Ten additions grow the array three times: 0 to 4, 4 to 8, 8 to 12.
  EXPECT_EQ(list.capacity, 12);
  CallLog log;
  list.CallAll(&log);
  EXPECT_EQ(log.order, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

  TECallbackList twice;
  twice.Add(Tag(1), &LogCall);
  twice.Add(Tag(2), &LogCall);
  twice.Add(Tag(1), &LogCall);
  EXPECT_EQ(twice.Remove(Tag(1), &OtherCall), -1);  // both values must match
  // Remove answers the index the pair had, or -1. With tags 1, 2, 1 the match at 2 goes first and
  // then the one at 0, after which tag 2 has moved to the front.
  EXPECT_EQ(twice.Remove(Tag(1), &LogCall), 2);     // the later one
  EXPECT_EQ(twice.Remove(Tag(1), &LogCall), 0);
  EXPECT_EQ(twice.Remove(Tag(1), &LogCall), -1);
  ASSERT_EQ(twice.count, 1);
  EXPECT_EQ(twice.pairs[0].userData, Tag(2));
  twice.Clear();
  EXPECT_EQ(twice.capacity, 0);
  EXPECT_EQ(twice.pairs, nullptr);
  CallLog none;
  twice.CallAll(&none);
  EXPECT_TRUE(none.order.empty());
}

// ---------------------------------------------------------------------------
// Streams

class CapturingStream : public TEDebugStreamBase {
 public:
  // Receives the text that the base class's Printf has formatted, so the tests see exactly what a
  // stream would be asked to write.
  void WriteText(const char* text) override { written += text; }
  void Flush() override {}
  std::string written;
};

TEST(DebugStream, PrintfKeepsAtMost511Characters) {
  CapturingStream stream;
  stream.Printf("%s-%d", "ab", 7);
  EXPECT_EQ(stream.written, "ab-7");
  stream.written.clear();
  // Unlike the message queue, which drops a text that is too long, a stream cuts it: 511 of the
  // 600 characters remain.
  stream.Printf("%s", std::string(600, 'x').c_str());
  EXPECT_EQ(stream.written, std::string(511, 'x'));
}

TEST(DebugStream, InstallReplacesTheInstalledStream) {
  InstallNullDebugStream();
  EXPECT_NE(dynamic_cast<TENullDebugStream*>(GetDebugStream()), nullptr);
  GetDebugStream()->Printf("into nothing %d", 1);

  InstallStdOutDebugStream();  // deletes the null stream
  EXPECT_NE(dynamic_cast<TESTDOutDebugStream*>(GetDebugStream()), nullptr);
  ::testing::internal::CaptureStdout();
  GetDebugStream()->Printf("hello %d\n", 5);
  GetDebugStream()->Flush();
  // stdout is buffered by the C library, so it is flushed before the captured text is read.
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hello 5\n");

  InstallFileDebugStream();
  auto* file = dynamic_cast<TEFileDebugStream*>(GetDebugStream());
  ASSERT_NE(file, nullptr);
  ::testing::internal::CaptureStdout();
  // The text still reaches stdout, but no copy is queued while the writer thread is not running,
  // as the count of 0 below shows.
  file->WriteText("no writer\n");
  file->Flush();  // returns at once: the writer is not running
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no writer\n");
  EXPECT_EQ(file->GetQueuedCount(), 0);
  EXPECT_FALSE(file->GetWriterThread().IsRunning());

  DeleteDebugStream();
  EXPECT_EQ(GetDebugStream(), nullptr);
}

TEST(DebugStream, WriterStampsEveryLine) {
  plat::SystemTime time{};
  time.hour = 7;
  time.minute = 5;
  time.second = 9;
  TEString out;
  TEFileDebugStreamThread::StampLines("one\ntwo\n", time, out);
  // A newline becomes a carriage return and newline followed by the stamp. The first line
  // therefore has none, and the stamp after "two" stands ready for the text that comes next.
  EXPECT_STREQ(out.CStr(), "one\r\n[07:05:09]two\r\n[07:05:09]");
  TEString plain;
  TEFileDebugStreamThread::StampLines("no newline", time, plain);
  EXPECT_STREQ(plain.CStr(), "no newline");
}

TEST(ThreadedFileDebugStream, RunningWriterTakesTheQueuedCopies) {
  ::testing::internal::CaptureStdout();
  {
    TEFileDebugStream stream;
    // The writer must be running before the texts are written, since that is what makes the stream
    // queue copies for it.
    stream.GetWriterThread().Start(0);
    ASSERT_TRUE(stream.GetWriterThread().IsRunning());
    std::thread other([&] {
      for (int i = 0; i < 20; ++i) stream.WriteText("from other\n");
    });
    for (int i = 0; i < 20; ++i) stream.WriteText("from main\n");
    other.join();
    stream.Flush();
    // Waits for the writer to empty the queue, for at most 400 sleeps of 5 ms, about two seconds,
    // so that a stuck writer fails the check below and does not hang the test.
    for (int i = 0; i < 400 && stream.GetQueuedCount() != 0; ++i) plat::SleepMs(5);
    EXPECT_EQ(stream.GetQueuedCount(), 0);
    // Texts still queued when the stream goes are freed with it.
    for (int i = 0; i < 5; ++i) stream.WriteText("late\n");
  }
  std::string printed = ::testing::internal::GetCapturedStdout();
  // 20 + 20 + 5 texts with one newline each. Those written late count as well, because printing to
  // stdout does not depend on the writer taking its copy.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 45);
}

}  // namespace
