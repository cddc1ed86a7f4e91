// The QA cheat menu's entries, script cheats and entity script events raised
// through the script manager's running-event stack.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/QACheats.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

// An entry that is null or has no wide text gives an empty string, so a wrong row shows up as a
// failed comparison and not as a crash.
std::u16string TextOf(const TEObjectList& entries, int32_t i) {
  auto* entry = static_cast<TQACheatData*>(entries.GetItem(i));
  return entry && entry->text.GetWideText() ? std::u16string(entry->text.GetWideText()) : std::u16string();
}
// The cast is unchecked, so this may be used only on lists whose items are TQACheatData, as the
// menu's are.
const TQACheatData* EntryAt(const TEObjectList& entries, int32_t i) {
  return static_cast<const TQACheatData*>(entries.GetItem(i));
}

// The local reference ends with this function, so it is the list that keeps the new cheat alive.
void AddCheat(TResourceCheatScriptList& list, const char* name) {
  TERef cheat;
  TECreateObject<TScriptCheatData>(cheat);
  cheat.As<TScriptCheatData>()->name = name;
  list.Add(cheat.Get());
}

}  // namespace

// The menu is laid out by position: rows 0 to 30 are fixed, row 31 is the heading of the script
// cheats, and the scripts start at row 32. The heading and the scripts appear only when a cheat
// list is given.
TEST(QACheats, TheMenuListsTheFixedCheatsThenTheScriptCheats) {
  TEObjectList entries;
  BuildQACheatMenu(&entries, nullptr);
  ASSERT_EQ(31, entries.GetCount());
  // Each sample gives a row, its text and its code. The "-- Debug --" heading carries code 0, as
  // the script heading does further down.
  const std::pair<int32_t, std::pair<const char16_t*, int32_t>> spots[] = {
      {0, {u"-- Debug --", 0}},  {2, {u"Show FPS", 23}},   {7, {u"Inf. Mana", 1}},
      {14, {u"Unlock All Domains", 6}}, {22, {u"Spawn Blue Minions", 11}}, {28, {u"No Target", 17}},
      {30, {u"Generate Localization Report", 22}}};
  for (const auto& [index, expected] : spots) {
    EXPECT_EQ(expected.first, TextOf(entries, index)) << index;
    EXPECT_EQ(expected.second, EntryAt(entries, index)->code) << index;
  }
  // Fixed entries need no argument, which -1 marks. Script entries use the same field for an
  // index, so 0 would be ambiguous.
  for (int32_t i = 0; i < entries.GetCount(); ++i) EXPECT_EQ(-1, EntryAt(entries, i)->value) << i;

  TResourceCheatScriptList cheats;
  for (const char* name : {"Give Gold", "Open Gates", "Kill All", "Win Map"}) AddCheat(cheats, name);
  // The rebuild goes into the list that already holds 31 entries. If it appended, the count would
  // be 67 and not 36.
  BuildQACheatMenu(&entries, &cheats);
  ASSERT_EQ(31 + 1 + 4, entries.GetCount()) << "a rebuild replaces the entries";
  EXPECT_EQ(u"--  Other Cheats  --", TextOf(entries, 31));
  EXPECT_EQ(0, EntryAt(entries, 31)->code);
  EXPECT_EQ(u"Win Map", TextOf(entries, 35)) << "a name no dictionary holds shows as itself";
  // Four scripts take rows 32 to 35, so "Win Map" is the last. Code 24 goes with a script cheat,
  // and value 3 is its index in the cheat list, ready for GetCheat.
  EXPECT_EQ(24, EntryAt(entries, 35)->code);
  EXPECT_EQ(3, EntryAt(entries, 35)->value);
}

TEST(QACheats, AnEntryIsStoredAsItsTextCodeAndValue) {
  // 20 the text (embedded: its key under 20), 21 the code (4 bytes), 22 the
  // value; zeros are left out.
  const std::vector<uint8_t> stored = testsupport::ArchiveChunk()
                                          .Chunk(20, testsupport::ArchiveChunk().String(20, "qa_gold"))
                                          .Int(21, 23)
                                          .Int(22, 4)
                                          .Bytes();
  // The expected bytes are built by hand and compared in both directions. A plain round trip would
  // still pass if the writer and the reader changed an id together.
  TQACheatData entry;
  entry.text.SetKey("qa_gold");
  entry.code = 23;
  entry.value = 4;
  EXPECT_EQ(stored, testsupport::WriteArchive(entry));
  TQACheatData read;
  ASSERT_TRUE(testsupport::ReadArchive(read, stored));
  EXPECT_STREQ("qa_gold", read.text.GetKey().CStr());
  EXPECT_EQ(23, read.code);
  EXPECT_EQ(4, read.value);
}

TEST(QACheats, ScriptCheatsAreNamedArchivedAndFoundOnlyInsideTheList) {
  // Reading a stored list creates its items by class id, so both classes must be registered before
  // ReadArchive is called below.
  RegisterObjectClass<TScriptCheatData>();
  RegisterObjectClass<TQACheatData>();
  TScriptCheatData fresh;
  EXPECT_STREQ("Untitled Script", fresh.name.CStr());
  fresh.name = "Give Gold";
  fresh.script.name = "gold";
  // The size is passed separately and leaves out the terminator, so a chunk may hold any bytes.
  // The same 3 is expected after the read.
  fresh.script.SetChunk("abc", 3);
  TScriptCheatData read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(fresh)));
  EXPECT_STREQ("Give Gold", read.name.CStr());
  EXPECT_EQ(3, read.script.GetChunkSize());

  // A stored list keeps items of any class: only script cheats are cheats,
  // and the menu values stay the list's indices.
  TResourceCheatScriptList written;
  // The list becomes "one", a foreign item, then "two", at indices 0, 1 and 2. The foreign item
  // sits in the middle so that a skipped item would shift the index of "two" if the menu counted
  // only cheats.
  AddCheat(written, "one");
  TERef foreign;
  TECreateObject<TQACheatData>(foreign);
  ASSERT_NE(nullptr, foreign.Get());
  written.Add(foreign.Get());
  AddCheat(written, "two");
  TResourceCheatScriptList cheats;
  ASSERT_TRUE(testsupport::ReadArchive(cheats, testsupport::WriteArchive(written)));
  ASSERT_EQ(3, cheats.GetCount());
  // The item itself survives the archive and GetItem returns it. Only GetCheat tests its class and
  // gives null.
  ASSERT_NE(nullptr, cheats.GetItem(1));
  EXPECT_EQ(nullptr, cheats.GetCheat(1)) << "an item of another class is no cheat";
  ASSERT_NE(nullptr, cheats.GetCheat(2));
  EXPECT_STREQ("two", cheats.GetCheat(2)->name.CStr());
  TEObjectList entries;
  BuildQACheatMenu(&entries, &cheats);
  // Two script rows follow the heading, because the foreign item gets none.
  ASSERT_EQ(31 + 1 + 2, entries.GetCount());
  EXPECT_EQ(u"two", TextOf(entries, 33));
  // "two" is the second script row but the third item, so its value must be 2. With 1, choosing
  // the entry would reach the foreign item.
  EXPECT_EQ(2, EntryAt(entries, 33)->value);
  // An entry's value comes back in a client command: any number may arrive.
  for (int32_t index : {-1, 3, 0x7fffffff}) EXPECT_EQ(nullptr, cheats.GetCheat(index)) << index;
}

namespace {

// Runs scripts by name: every run records the event on top of the stack; the
// script "raise" raises event 79 through the inner control.
class EventManager : public TKZWorldScriptManager {
 public:
  // The base class runs the script first, and its result is returned unchanged, so the recording
  // does not alter what the caller sees.
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    const int32_t run = TKZWorldScriptManager::ExecuteScript(entity, script, result, other, origin);
    // The event is read while the call is still in progress, so it is the one that the current
    // RaiseEntityScriptEvent put on the stack.
    runs.push_back(script->name.CStr() + std::string("@") + std::to_string(GetEvent()));
    // This raise happens inside the outer one. It runs to its end, with its own entries in the
    // record, before the "after" line of the outer script is added.
    if (script->name == "raise") RaiseEntityScriptEvent(inner, entity, &innerScript, 79, other);
    // Reading the event again shows whether a nested raise took its own event off: "after
    // raise@78" means that 79 is gone and 78 is on top once more.
    runs.push_back("after " + std::string(script->name.CStr()) + "@" + std::to_string(GetEvent()));
    return run;
  }
  // This is borrowed and not owned. It must point to an attached control before a script named
  // "raise" runs, and it stays null in the tests that have no such script.
  TKZScriptControl* inner = nullptr;
  TKZScriptData innerScript;
  std::vector<std::string> runs;
};

class EntityEventTest : public ::testing::Test {
 protected:
  // The classes are registered before a script or link is created. Script 1 joins the table after
  // Open, and the manager still finds it, since it works on the fixture's own list.
  void SetUp() override {
    RegisterScriptControlClasses();
    RegisterScriptClasses();
    manager.SetScriptTable(&scripts);
    manager.Open();
    manager.innerScript.name = "inner-event";
    manager.innerScript.SetChunk("return true", 11);
    AddMapScript(1, "trigger");
  }
  // The id is what a trigger link refers to, while the name is what appears in the record of runs.
  // The 11 is the length of "return true" without its terminator.
  void AddMapScript(int32_t id, const char* name) {
    TERef made;
    TECreateObject<TKZScript>(made);
    made.As<TKZScript>()->id = id;
    made.As<TKZScript>()->data.name = name;
    made.As<TKZScript>()->data.SetChunk("return true", 11);
    scripts.Add(made.Get());
  }
  // A link holds only the script's id. The script itself is found through the manager's table when
  // the trigger runs, so the control must be attached by then.
  static void Link(TOnEventESC& control, int32_t id) {
    TERef link;
    TECreateObject<TKZScriptTriggerLink>(link);
    link.As<TKZScriptTriggerLink>()->scriptId = id;
    control.onEvent.links.Add(link.Get());
  }
  // Fills in a script that is passed straight to RaiseEntityScriptEvent, in contrast to those in
  // the table, which are reached through a link.
  static void Compiled(TKZScriptData& script, const char* name) {
    script.name = name;
    script.SetChunk("return true", 11);
  }

  EventManager manager;
  TKZScriptList scripts;
};

}  // namespace

TEST_F(EntityEventTest, ControlsOfferOneOnEventTriggerThatTheArchiveKeeps) {
  TOnEventESC control;
  ASSERT_EQ(1, control.GetTriggers().GetCount());
  // The trigger is a member of the control, so the lookup returns that member's own address, valid
  // as long as the control lives.
  EXPECT_EQ(&control.onEvent, control.FindTrigger("OnEvent"));
  Link(control, 1);
  TOnEventESC read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(control)));
  ASSERT_EQ(1, read.onEvent.links.GetCount());
  EXPECT_EQ(1, static_cast<TKZScriptTriggerLink*>(read.onEvent.links.GetItem(0))->scriptId);

  TERef made;
  made = &control;  // CreateInstance replaces what the reference held
  control.CreateInstance(made);
  ASSERT_NE(nullptr, made.As<TOnEventESC>());
  // The new control must be a separate object and still offer its one trigger.
  EXPECT_NE(&control, made.Get());
  EXPECT_EQ(1, made.As<TOnEventESC>()->GetTriggers().GetCount());
}

TEST_F(EntityEventTest, WithoutAScriptOnlyTheTriggerRunsAndTheStackIsRestored) {
  TOnEventESC control;
  Link(control, 1);
  // Attaching gives the control its manager. Without it the raise below would return -1 and run
  // nothing.
  TKZScriptControl::Attach(&manager, &control, nullptr);
  EXPECT_EQ(0, RaiseEntityScriptEvent(&control, nullptr, nullptr, 12, nullptr));
  EXPECT_EQ((std::vector<std::string>{"trigger@12", "after trigger@12"}), manager.runs);
  // The event is taken off again once the raise returns. With nothing left on the stack, GetEvent
  // gives -1, which is therefore no usable event number.
  EXPECT_EQ(0, manager.GetEventDepth());
  EXPECT_EQ(-1, manager.GetEvent());
  // The control is local while the manager belongs to the fixture, so it is detached before it
  // goes out of scope.
  control.Detach();
}

TEST_F(EntityEventTest, AnEventRaisedInsideAnotherIsOnTopUntilItReturns) {
  TOnEventESC outer, inner;
  // Only the inner control gets a link. The outer one has no trigger script to run, so the record
  // starts with its event script.
  Link(inner, 1);
  TKZScriptControl::Attach(&manager, &outer, nullptr);
  TKZScriptControl::Attach(&manager, &inner, nullptr);
  manager.inner = &inner;
  TKZScriptData raising;
  Compiled(raising, "raise");
  EXPECT_EQ(0, RaiseEntityScriptEvent(&outer, nullptr, &raising, 78, nullptr));
  // Within one raise the linked trigger script runs before the script passed in: 79 gives
  // "trigger" and then "inner-event", both between the start and the end of "raise".
  EXPECT_EQ((std::vector<std::string>{"raise@78", "trigger@79", "after trigger@79", "inner-event@79",
                                      "after inner-event@79", "after raise@78"}),
            manager.runs);
  EXPECT_EQ(-1, manager.GetEvent());
  outer.Detach();
  inner.Detach();
}

TEST_F(EntityEventTest, AControlWithoutAManagerRunsNothingAndFails) {
  TOnEventESC control;
  Link(control, 1);
  TKZScriptData script;
  Compiled(script, "event");
  // The capture has to exist before the calls, or their messages would be missed.
  testsupport::DebugCapture log;
  // The control was never attached, and the next call has no control at all. Both give -1, which
  // differs from the 0 of a raise that ran, and the script passed in is not run either.
  EXPECT_EQ(-1, RaiseEntityScriptEvent(&control, nullptr, &script, 5, nullptr));
  EXPECT_EQ(-1, RaiseEntityScriptEvent(nullptr, nullptr, &script, 5, nullptr));
  EXPECT_TRUE(manager.runs.empty());
  EXPECT_TRUE(log.Contains(kDebugError, "without a script manager"));
}
