// Script managers, map scripts, trigger links and the progression events as
// the world uses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"

#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZProgressionResource.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceScript.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using testsupport::DebugCapture;

namespace {

// Remembers the origin of the last script it was asked to run.
class AnsweringManager : public TKZWorldScriptManager {
 public:
  // Records the origin, then forwards to the base manager, so results and run counts in these
  // tests come from the real code.
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    // A missing origin or a null name is stored as an empty string, because building a std::string
    // from null is undefined.
    lastOrigin = origin && origin->name ? origin->name : "";
    return TKZWorldScriptManager::ExecuteScript(entity, script, result, other, origin);
  }
  std::string lastOrigin;
};

// Each test gets its own manager, already open, and its own script list.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterScriptControlClasses();
    RegisterScriptClasses();
    RegisterResourceScriptClasses();
    // The manager gets the address of a list that is still empty. Tests fill it afterwards through
    // AddScript, and Attach finds those later entries.
    manager.SetScriptTable(&scripts);
    manager.Open();
  }
  // A script whose name starts with "yes" answers true, any other false;
  // `compiled` false leaves it without source.
  void AddScript(int32_t id, const char* name, bool compiled = true) {
    TERef made;
    TECreateObject<TKZScript>(made);
    made.As<TKZScript>()->id = id;
    made.As<TKZScript>()->data.name = name;
    // Only the first letter is looked at: "yes-a" gets the source that returns true, "no-b" the
    // one that returns false.
    if (compiled) made.As<TKZScript>()->data.SetSource(name[0] == 'y' ? "return true" : "return false");
    scripts.Add(made.Get());
  }
  // Stores just the id. Whether a script with that id exists is settled when the control is
  // attached, so a test may link an id that was never added.
  static void Link(TKZScriptTrigger& trigger, int32_t id) {
    TERef link;
    TECreateObject<TKZScriptTriggerLink>(link);
    link.As<TKZScriptTriggerLink>()->scriptId = id;
    trigger.links.Add(link.Get());
  }

  AnsweringManager manager;
  TKZScriptList scripts;
};

// A control with one trigger.
class OneTriggerControl : public TKZScriptControl {
 public:
  OneTriggerControl() : event(this, "OnEvent") { AddTrigger(&event); }
  // Members are destroyed before the base class destructor runs, so the trigger leaves the base's
  // list here. Otherwise the list would still point at a destroyed member.
  ~OneTriggerControl() override { GetTriggers().Remove(&event); }
  TKZScriptTrigger event;
};

}  // namespace

TEST_F(ScriptTest, TriggersAnswerWhetherTheirScriptsAgreed) {
  AddScript(1, "yes-a");
  AddScript(2, "no-b");
  AddScript(3, "no-c");
  struct Case {
    std::vector<int32_t> links;
    int32_t out;
  } cases[] = {{{}, 0}, {{1}, 1}, {{2, 3}, 2}, {{1, 2}, 3}, {{2, 1, 3}, 3}};
  for (const Case& c : cases) {
    OneTriggerControl control;
    for (int32_t id : c.links) Link(control.event, id);
    TKZScriptControl::Attach(&manager, &control, nullptr);
    // Starts at a value no case expects, so the row without links proves that Execute writes the 0
    // itself.
    int32_t out = -7;
    EXPECT_EQ(0, control.event.Execute(nullptr, &out));
    EXPECT_EQ(c.out, out) << c.links.size();
    // Attaching enters the control in the manager's list, so it is taken out again before it goes
    // out of scope at the end of the pass.
    control.Detach();
  }
}

TEST_F(ScriptTest, LinksToMissingScriptsAreDroppedAndFailuresCarryThrough) {
  DebugCapture capture;
  AddScript(1, "yes");
  AddScript(2, "uncompiled", false);
  OneTriggerControl control;
  Link(control.event, 1);
  // No script 9 was added. Attach drops this link and reports it, which leaves the links to 1 and
  // 2.
  Link(control.event, 9);
  Link(control.event, 2);
  int32_t out = 0;
  EXPECT_EQ(0, control.event.Execute(nullptr, &out)) << "not attached: nothing runs";
  EXPECT_EQ(0, out);
  TKZScriptControl::Attach(&manager, &control, nullptr);
  EXPECT_TRUE(capture.Contains(4, "Corrupt script link in map - needs resave!"));
  ASSERT_EQ(2, control.event.links.GetCount());
  EXPECT_TRUE(control.ReferencesScript(2));
  EXPECT_FALSE(control.ReferencesScript(9));
  EXPECT_EQ(-1, control.event.Execute(nullptr, &out)) << "the uncompiled script fails";
  // Script 1 answers true and the failing script 2 counts as false, so the answers are mixed and
  // out is 3.
  EXPECT_EQ(3, out) << "a failed run counts as false";
  manager.Close();
  EXPECT_EQ(-1, control.event.Execute(nullptr, &out));
  // With the manager closed both runs fail, so both count as false and out is 2.
  EXPECT_EQ(2, out);
  control.RemoveScriptLinks(2);
  EXPECT_FALSE(control.ReferencesScript(2));
  // Closing the manager did not remove the control; only Detach below brings the count to 0.
  EXPECT_EQ(1, manager.GetControls().GetCount());
  control.Detach();
  EXPECT_EQ(0, manager.GetControls().GetCount());
}

TEST_F(ScriptTest, ResourceScriptListsStopAtTheFirstFailure) {
  TKZResourceScriptTrigger trigger;
  TERef scriptA, scriptB, linkA, linkB;
  TECreateObject<TKZResourceScript>(scriptA);
  TECreateObject<TKZResourceScript>(scriptB);
  scriptB.As<TKZResourceScript>()->data.name = "yes";
  // 11 is the length of "return true" without its terminating zero.
  scriptB.As<TKZResourceScript>()->data.SetChunk("return true", 11);
  TECreateObject<TKZResourceScriptLink>(linkA);
  TECreateObject<TKZResourceScriptLink>(linkB);
  linkA.As<TKZResourceScriptLink>()->script = scriptA;  // uncompiled: fails
  linkB.As<TKZResourceScriptLink>()->script = scriptB;
  trigger.links.Add(linkB.Get());
  uint8_t flag = 0;
  // No origin is passed in, so the name checked below is supplied by ExecuteScriptList.
  EXPECT_EQ(0, manager.ExecuteScriptList(&trigger, nullptr, nullptr, &flag, nullptr));
  EXPECT_EQ(1, flag);
  EXPECT_EQ("Global (resource defined)", manager.lastOrigin);
  // The failing link goes in front, so the working script behind it is reached only if the list
  // carries on after a failure.
  trigger.links.Insert(0, linkA.Get());
  flag = 0;
  EXPECT_EQ(-1, manager.ExecuteScriptList(&trigger, nullptr, nullptr, &flag, nullptr));
  EXPECT_EQ(0, flag) << "kept as it was";
  // The single run is the one from the first call. The uncompiled script is not counted, and had
  // the second script still run, the count would be 2.
  EXPECT_EQ(1, manager.GetRunCount());
}

TEST_F(ScriptTest, MapScriptsRoundTripWithTheirData) {
  TKZScript script;
  script.id = 12;
  script.data.name = "Intro";
  // The hex escape ends at L, which is not a hex digit, so the literal is the 4 bytes given as its
  // size.
  script.data.SetChunk("\x1bLua", 4);
  TKZScript read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(script)));
  EXPECT_EQ(12, read.id);
  EXPECT_STREQ("Intro", read.data.name.CStr());
  EXPECT_EQ(4, read.data.GetChunkSize());
  uintptr_t word = 0;
  // A text property comes back as a pointer packed into the word, hence the cast before the
  // comparison.
  ASSERT_TRUE(GetObjectProperty(&read, "Name", &word));
  EXPECT_STREQ("Intro", reinterpret_cast<const char*>(word));
}

TEST_F(ScriptTest, ControlsRunResourceScriptsOnlyThroughAnOpenManager) {
  // This script is never added to the fixture's list: RunScript takes the data directly, without
  // an id lookup.
  TKZScriptData script;
  script.name = "yes";
  script.SetChunk("return true", 11);
  OneTriggerControl control;
  EXPECT_EQ(-1, control.RunScript(nullptr, &script, "ON EVENT", nullptr)) << "no manager";
  TKZScriptControl::Attach(&manager, &control, nullptr);
  // Later checks compare against this count, so they hold whatever number of runs came before.
  const int32_t runs = manager.GetRunCount();
  EXPECT_EQ(0, control.RunScript(nullptr, &script, "ON EVENT", nullptr));
  EXPECT_EQ(runs + 1, manager.GetRunCount());
  EXPECT_EQ("ON EVENT", manager.lastOrigin);
  manager.Close();
  EXPECT_EQ(-1, control.RunScript(nullptr, &script, "ON EVENT", nullptr));
  EXPECT_EQ(runs + 1, manager.GetRunCount()) << "a closed manager runs nothing";
  control.Detach();
}

TEST_F(ScriptTest, TheRunningEventStackAnswersItsTopOrMinusOne) {
  EXPECT_EQ(-1, manager.GetEvent());
  manager.PopEvent();  // popping an empty stack changes nothing
  EXPECT_EQ(0, manager.GetEventDepth());
  manager.PushEvent(78);
  manager.PushEvent(79);
  // The event pushed last answers first, and popping it uncovers 78 again.
  EXPECT_EQ(79, manager.GetEvent());
  manager.PopEvent();
  EXPECT_EQ(78, manager.GetEvent());
  manager.PopEvent();
  EXPECT_EQ(-1, manager.GetEvent());
}

namespace {
// Progression data of two groups, the first holding two event resources.
void FillProgressionData(TKZProgressionResourceData& data) {
  for (int32_t g = 0; g < 2; ++g) {
    TERef group;
    TECreateObject<TKZProgressionGroupResource>(group);
    auto* made = group.As<TKZProgressionGroupResource>();
    made->id = 10 + g;
    made->name = g == 0 ? "Tower" : "Domain";
    made->activeAtStart = g == 0;
    // The test on g keeps the second group empty, so the data covers both a filled and an empty
    // group.
    for (int32_t r = 0; g == 0 && r < 2; ++r) {
      TERef resource;
      TECreateObject<TKZProgressionEventResource>(resource);
      resource.As<TKZProgressionEventResource>()->id = 100 + r;
      resource.As<TKZProgressionEventResource>()->alias = r == 0 ? "GATE_OPEN" : "BRIDGE_DOWN";
      resource.As<TKZProgressionEventResource>()->dependencies.Add(100);
      made->resources.Add(resource.Get());
    }
    data.groups.Add(group.Get());
  }
}
}  // namespace

// Uses no fixture, so it registers the classes itself. Attaching is tried on data read back from
// an archive, not on the objects built by hand.
TEST(ProgressionResources, DataAttachesItsGroupsAndResourcesAndDetachesThem) {
  RegisterProgressionClasses();
  RegisterResourceScriptClasses();
  TKZProgressionResourceData source;
  FillProgressionData(source);
  TKZProgressionResourceData data;
  ASSERT_TRUE(testsupport::ReadArchive(data, testsupport::WriteArchive(source)));
  ASSERT_EQ(2, data.groups.GetCount());
  TKZProgressionGroupResource* tower = data.groups.GetGroup(0);
  EXPECT_EQ(10, tower->id);
  EXPECT_STREQ("Tower", tower->name.CStr());
  EXPECT_EQ(1, tower->activeAtStart);
  ASSERT_EQ(2, tower->resources.GetCount());
  TKZProgressionEventResource* bridge = tower->resources.GetResource(1);
  EXPECT_EQ(101, bridge->id);
  EXPECT_STREQ("BRIDGE_DOWN", bridge->alias.CStr());
  EXPECT_EQ(100, bridge->dependencies.GetAt(0));

  TEObject owner;
  // One call on the data reaches down two levels: groups learn their data, and resources learn
  // their group and, through it or directly, the data.
  EXPECT_EQ(0, data.Attach(&owner));
  EXPECT_TRUE(data.IsAttached());
  EXPECT_EQ(&owner, data.GetOwner());
  EXPECT_EQ(&data, data.groups.GetGroup(1)->GetData());
  EXPECT_EQ(tower, bridge->GetGroup());
  EXPECT_EQ(&data, bridge->GetData());
  // Detaching clears the links upward but leaves the groups and resources in their lists, so tower
  // and bridge can still be asked below.
  EXPECT_EQ(0, data.Detach());
  EXPECT_FALSE(data.IsAttached());
  EXPECT_EQ(nullptr, data.GetOwner());
  EXPECT_FALSE(tower->IsAttached());
  EXPECT_EQ(nullptr, bridge->GetGroup());
  EXPECT_FALSE(bridge->IsAttached());
}

namespace {
// A control with two triggers named as the test asks.
class TwoTriggerControl : public TKZScriptControl {
 public:
  TwoTriggerControl(const char* first, const char* second) : a(this, first), b(this, second) {
    // The order of adding gives the triggers their index, which is what CopyTriggerLinks pairs
    // them by.
    AddTrigger(&a);
    AddTrigger(&b);
  }
  ~TwoTriggerControl() override {
    GetTriggers().Remove(&a);
    GetTriggers().Remove(&b);
  }
  TKZScriptTrigger a, b;
};
}  // namespace

// Nothing is attached here, so the link ids need no scripts behind them.
TEST_F(ScriptTest, LinksAreMergedOnceCopiedByIndexAndMergedByName) {
  TwoTriggerControl source("OnKill", "OnHit");
  Link(source.a, 1);
  Link(source.a, 2);
  Link(source.b, 3);
  TwoTriggerControl merged("onhit", "OnMissing");
  Link(merged.a, 4);
  // Names match without regard to case: "onhit" takes the link of "OnHit" behind its own, giving
  // ids 4, 3.
  merged.MergeTriggerLinksByName(&source);
  merged.MergeTriggerLinksByName(&source);
  ASSERT_EQ(2, merged.a.links.GetCount()) << "the second merge adds nothing";
  EXPECT_EQ(source.b.links.GetItem(0), merged.a.links.GetItem(1)) << "the link object is shared";
  EXPECT_EQ(0, merged.b.links.GetCount()) << "a name the other lacks stays as it was";
  merged.a.MergeLinks(&source.a);
  merged.a.MergeLinks(&source.a);
  // The ids are now 4, 3, 1, 2; the repeated merge finds 1 and 2 already present.
  EXPECT_EQ(4, merged.a.links.GetCount());

  TwoTriggerControl copied("OnKill", "OnHit");
  Link(copied.a, 9);
  copied.CopyTriggerLinks(&source);
  // Copying replaces where merging adds: link 9 is gone and the source's two links stand in its
  // place.
  ASSERT_EQ(2, copied.a.links.GetCount());
  EXPECT_EQ(source.a.links.GetItem(1), copied.a.links.GetItem(1));
  EXPECT_EQ(1, copied.b.links.GetCount());
  TwoTriggerControl empty("OnKill", "OnHit");
  copied.CopyTriggerLinks(&empty);
  EXPECT_EQ(0, copied.a.links.GetCount()) << "copying empties even from triggers without links";
  EXPECT_EQ(0, copied.b.links.GetCount());
}

TEST(ScriptVariables, CopiesTakeTheSourcesValuesByNameAndKeepTheDestinationsOwn) {
  TKZScriptControl from;
  TKZScriptControl to;
  from.variables = {{"Anger", 3.0, "", false}, {"Mood", 0.0, "grim", true}};
  to.variables = {{"Mood", 1.0, "", false}, {"Kept", 7.0, "", false}};
  // Mood is overwritten where it stands, including its change from number to text, Kept is
  // untouched, and Anger is appended at the end.
  CopyScriptVariables(&to, &from);
  ASSERT_EQ(to.variables.size(), 3u);
  EXPECT_EQ(to.variables[0].name, "Mood");
  EXPECT_TRUE(to.variables[0].isText);
  EXPECT_EQ(to.variables[0].text, "grim");
  EXPECT_EQ(to.variables[1].name, "Kept");
  EXPECT_EQ(to.variables[1].number, 7.0);
  EXPECT_EQ(to.variables[2].name, "Anger");
  EXPECT_EQ(to.variables[2].number, 3.0);
  // Copying a control onto itself must not double its variables, and a null destination is
  // accepted without effect.
  CopyScriptVariables(&to, &to);
  CopyScriptVariables(nullptr, &from);
  EXPECT_EQ(to.variables.size(), 3u);
}
