// Progression event resources and the events a world's manager builds from
// them: aliases, dependents, triggering through dependency groups, the
// scripts triggering and counting run, the load passes, and the states that
// travel with the events between worlds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZProgressionResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZUserData.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using testsupport::ArchiveChunk;
using testsupport::DebugCapture;

namespace {

// Packs a resource id with the group number in the high 16 bits and the item number in the low 16:
// Id(1, 2) is 0x10002, or 65538. Keep n between 0 and 65535, because a larger or negative n would
// spill into the group bits.
constexpr int32_t Id(int32_t group, int32_t n) { return (group << 16) | n; }

// The returned pointer is borrowed: the local reference ends with the function, so the group's
// list is what keeps the resource alive. The alias goes straight into the field, past the checks
// and upper-casing of SetAlias, so callers pass it in its stored form. In the dependencies, -1
// separates alternative groups.
template <class Kind>
Kind* AddResource(TKZProgressionGroupResource& group, int32_t id, const char* alias,
                  std::initializer_list<int32_t> dependencies = {}) {
  TERef made;
  TECreateObject<Kind>(made);
  auto* resource = made.As<Kind>();
  resource->id = id;
  resource->alias = alias;
  for (int32_t d : dependencies) resource->dependencies.Add(d);
  group.resources.Add(resource);
  return resource;
}

// As with AddResource, the caller gets a borrowed pointer that stays good while the group is in
// data.groups.
TKZProgressionGroupResource* AddGroup(TKZProgressionResourceData& data, int32_t id, bool activeAtStart) {
  TERef made;
  TECreateObject<TKZProgressionGroupResource>(made);
  auto* group = made.As<TKZProgressionGroupResource>();
  group->id = id;
  group->activeAtStart = activeAtStart ? 1 : 0;
  data.groups.Add(group);
  return group;
}

// A resource script of the id with the text, linked from the trigger.
void LinkScript(TKZProgressionResourceData& data, TKZProgressionEventResource* resource,
                TKZProgressionResourceSC::Trigger trigger, int32_t scriptId, const char* text) {
  // The script and its link meet only through scriptId: the text goes into the data's script list,
  // while the trigger's link stores just the number. Ids must therefore differ within one data
  // object. ProgressionTest's SetUp takes 1 and 2, so its tests number theirs from 3.
  TERef script;
  TECreateObject<TKZResourceScript>(script);
  script.As<TKZResourceScript>()->scriptId = scriptId;
  // The length comes from strlen, so the chunk holds the text without its terminating zero.
  script.As<TKZResourceScript>()->data.SetChunk(text, static_cast<int32_t>(std::strlen(text)));
  data.scripts.Add(script.Get());
  TERef link;
  TECreateObject<TKZResourceScriptLink>(link);
  link.As<TKZResourceScriptLink>()->scriptId = scriptId;
  resource->scripts.Get(trigger).links.Add(link.Get());
}

// Appends the text to the map's global "log".
std::string Note(const std::string& text) {
  // The "or ''" covers the first note, when the global does not exist yet and joining nil would be
  // a Lua error. The text lands between single quotes, so it must not contain one. Two notes can
  // be joined without a separator, since Lua needs none between statements.
  return "SetGlobalString('log', (GetGlobalString('log') or '') .. '" + text + "')";
}

TEST(ProgressionResources, AliasesAreUpperCaseIdentifiersUniqueInTheData) {
  RegisterProgressionClasses();
  TKZProgressionResourceData data;
  TKZProgressionGroupResource* group = AddGroup(data, 1, true);
  auto* gate = AddResource<TKZBooleanEventPER>(*group, Id(1, 1), "");
  AddResource<TKZBooleanEventPER>(*group, Id(1, 2), "TAKEN");
  data.Attach(nullptr);
  const char* const kIdentifier =
      "Invalid Progression Alias. Identifiers must be alpha-numeric and can not start with a number and must be "
      "ALL-CAPS.";
  // The rows run in order on the same resource, so a refused alias expects the one left by the row
  // before. "1GATE" keeps GATE_OPEN, and "taken" is compared in upper case and collides with
  // TAKEN. The empty text leaves @_X9 in place. A null message means that the row does not check
  // the log.
  const struct {
    const char* given;
    const char* stored;
    const char* message;
  } cases[] = {
      {"gate_open", "GATE_OPEN", nullptr},   {"1GATE", "GATE_OPEN", kIdentifier},
      {"GATE OPEN", "GATE_OPEN", kIdentifier}, {"taken", "GATE_OPEN", "Alias already exists"},
      {"@_x9", "@_X9", nullptr},             {"", "@_X9", nullptr},
  };
  for (const auto& c : cases) {
    // A new capture for each row, so that the identifier message of "1GATE" cannot satisfy the
    // check for "GATE OPEN".
    DebugCapture capture;
    gate->SetAlias(c.given);
    EXPECT_STREQ(c.stored, gate->alias.CStr()) << c.given;
    if (c.message) {
      EXPECT_TRUE(capture.Contains(1, c.message)) << c.given;
    }
  }
  uintptr_t word = 0;
  // The property has to take the same path as SetAlias: lower-case text goes in and comes back in
  // upper case, which a plain field write would not do.
  ASSERT_TRUE(SetObjectProperty(gate, "Alias", reinterpret_cast<uintptr_t>("through_property")));
  ASSERT_TRUE(GetObjectProperty(gate, "Alias", &word));
  EXPECT_STREQ("THROUGH_PROPERTY", reinterpret_cast<const char*>(word));
  ASSERT_TRUE(GetObjectProperty(gate, "Scripts", &word));
  // "Scripts" answers the address of the member inside the resource, not a copy, so edits made
  // through the property reach the resource itself.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&gate->scripts), word);
  TEString text;
  gate->GetDescription(&text);
  EXPECT_STREQ("THROUGH_PROPERTY", text.CStr());
  // Written to the field directly, because SetAlias refuses text with a space, as "GATE OPEN"
  // showed above.
  gate->alias = "no alias";
  gate->GetDescription(&text);
  EXPECT_STREQ("No Alias!", text.CStr());
  data.Detach();
}

TEST(ProgressionResources, KindsListTheTriggersTheyOfferAndAttachRebuildsDependents) {
  RegisterProgressionClasses();
  TKZCounterEventPER counter;
  EXPECT_EQ(5, counter.countThreshold);
  EXPECT_EQ(8, counter.scripts.triggers.GetCount());
  EXPECT_STREQ("OnValueModified", counter.scripts.triggers.GetTrigger(7)->name.CStr());
  TKZBooleanEventPER boolean;
  EXPECT_EQ(7, boolean.scripts.triggers.GetCount());
  EXPECT_EQ(nullptr, boolean.scripts.triggers.FindTrigger("OnValueModified"));
  TKZDependencyEventPER dependency;
  EXPECT_EQ(6, dependency.scripts.triggers.GetCount());
  EXPECT_STREQ("OnPreLoad - Triggered", dependency.scripts.triggers.GetTrigger(0)->name.CStr());
  EXPECT_STREQ("Dependency Event", dependency.GetTypeName());
  TERef none;
  // The base resource stands for no concrete kind, so CreateEvent leaves the reference empty; code
  // that builds events from resources must allow for that.
  TKZProgressionEventResource base;
  base.CreateEvent(none);
  EXPECT_FALSE(none);

  TKZProgressionResourceData data;
  TKZProgressionGroupResource* first = AddGroup(data, 1, true);
  TKZProgressionGroupResource* second = AddGroup(data, 2, false);
  auto* target = AddResource<TKZBooleanEventPER>(*first, Id(1, 1), "TARGET");
  // Dependents are found across groups and in any dependency group: LATER sits in the inactive
  // group 2 and names TARGET after a separator. Id(1, 9) belongs to no resource here, and Attach
  // has to cope with that.
  AddResource<TKZDependencyEventPER>(*second, Id(2, 7), "LATER", {Id(1, 9), -1, Id(1, 1)});
  AddResource<TKZQuestPER>(*first, Id(1, 5), "EARLIER", {Id(1, 1)});
  AddResource<TKZAchievementPER>(*first, Id(1, 6), "UNRELATED", {Id(1, 2)});
  // The group separator -1 names no event; 0 is an id like any other.
  auto* separator = AddResource<TKZBooleanEventPER>(*first, -1, "SEPARATOR");
  auto* zero = AddResource<TKZBooleanEventPER>(*first, 0, "ZERO");
  AddResource<TKZBooleanEventPER>(*first, Id(1, 8), "AFTERZERO", {Id(1, 9), -1, 0});
  data.Attach(nullptr);
  // EARLIER (1, 5) is expected before LATER (2, 7) although it was added second. UNRELATED names
  // Id(1, 2) and must not appear.
  ASSERT_EQ(2, target->dependents.GetCount());
  EXPECT_EQ(Id(1, 5), target->dependents.GetAt(0));
  EXPECT_EQ(Id(2, 7), target->dependents.GetAt(1));
  EXPECT_EQ(0, separator->dependents.GetCount());
  ASSERT_EQ(1, zero->dependents.GetCount());
  EXPECT_EQ(Id(1, 8), zero->dependents.GetAt(0));
  data.Detach();
}

// Stored form: 21 ID, 24 the control (30 to 37, each trigger's links under
// 30), 25 the dependency list, 26 alias, 40 threshold.
TEST(ProgressionResources, CounterResourceStoredForm) {
  RegisterProgressionClasses();
  RegisterResourceScriptClasses();
  TKZCounterEventPER counter;
  counter.id = Id(3, 4);
  counter.alias = "KILLS";
  counter.dependencies.Add(9);
  counter.countThreshold = 3;
  ArchiveChunk control;
  // One chunk for each of the counter's eight triggers, written even though no script is linked;
  // the innermost empty chunk is the empty link list.
  for (int32_t id = 30; id <= 37; ++id) control.Chunk(id, ArchiveChunk().Chunk(30, ArchiveChunk().Chunk(1, {})));
  testsupport::ByteFixture nine;
  nine.I32(9);
  // The comparison is byte for byte, so the order of the chunks is part of the stored form, as
  // well as their ids and values.
  const ArchiveChunk expected = ArchiveChunk()
                                    .Int(21, Id(3, 4))
                                    .Chunk(24, control)
                                    .Chunk(25, ArchiveChunk().Int(22, 1).Raw(23, nine))
                                    .String(26, "KILLS")
                                    .Int(40, 3);
  const std::vector<uint8_t> written = testsupport::WriteArchive(counter);
  EXPECT_EQ(expected.Bytes(), written);
  TKZCounterEventPER read;
  ASSERT_TRUE(testsupport::ReadArchive(read, written));
  EXPECT_EQ(3, read.countThreshold);
  EXPECT_EQ(9, read.dependencies.GetAt(0));
  // 5 is the value a new counter resource starts with, so chunk 40 is left out. Changing that
  // default would also change what archives written without the chunk mean.
  counter.countThreshold = 5;
  EXPECT_EQ(ArchiveChunk()
                .Int(21, Id(3, 4))
                .Chunk(24, control)
                .Chunk(25, ArchiveChunk().Int(22, 1).Raw(23, nine))
                .String(26, "KILLS")
                .Bytes(),
            testsupport::WriteArchive(counter))
      << "the default threshold is not written";
}

TEST(ProgressionResources, ListsReadFromPacksDropItemsOfOtherClasses) {
  RegisterProgressionClasses();
  RegisterResourceScriptClasses();
  TKZProgressionResourceData data;
  TKZProgressionGroupResource* group = AddGroup(data, 1, true);
  AddResource<TKZBooleanEventPER>(*group, Id(1, 1), "KEPT");
  TERef stranger;
  TECreateObject<TKZProgressionEvent>(stranger);
  // The lists accept any object when items are added, and writing keeps the stranger too; the
  // class check happens on reading. The same object goes into the resource list and the group list
  // so that one archive exercises both filters.
  group->resources.Add(stranger.Get());
  data.groups.Add(stranger.Get());
  TKZProgressionResourceData read;
  DebugCapture capture;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(data)));
  ASSERT_EQ(1, read.groups.GetCount());
  ASSERT_EQ(1, read.groups.GetGroup(0)->resources.GetCount());
  EXPECT_TRUE(capture.Contains(kDebugWarning, "Unexpected ClassID found"));

  // A saved event list keeps only the five kinds.
  TKZProgressionEventList events;
  // The stranger is of the plain event class, which is not one of the five kinds, so the boolean
  // event alone survives the round trip.
  events.Add(stranger.Get());
  TERef boolean;
  TECreateObject<TKZBooleanEventPE>(boolean);
  events.Add(boolean.Get());
  TKZProgressionEventList readEvents;
  ASSERT_TRUE(testsupport::ReadArchive(readEvents, testsupport::WriteArchive(events)));
  ASSERT_EQ(1, readEvents.GetCount());
  EXPECT_TRUE(readEvents.GetItem(0)->IsKindOf(TKZBooleanEventPE::kClassId));
}

// A world whose resource manager carries the progression data: group 1
// (active at start) with a boolean, a counter (threshold 5) and a dependency
// event on both; group 2 inactive.
class ProgressionTest : public worldtest::WorldFixture {
 protected:
  // Fills the data but attaches nothing. A test adds its own resources and scripts first and then
  // calls AttachWithData, which works out the dependents and builds the events. mapEdge is set
  // before the base SetUp so that the base sees it.
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterProgressionClasses();
    group = AddGroup(data, 1, true);
    hidden = AddGroup(data, 2, false);
    gate = AddResource<TKZBooleanEventPER>(*group, Id(1, 1), "GATE");
    kills = AddResource<TKZCounterEventPER>(*group, Id(1, 2), "KILLS");
    // There is no -1 in the list, so GATE and KILLS form a single dependency group and both must
    // be triggered.
    both = AddResource<TKZDependencyEventPER>(*group, Id(1, 3), "BOTH", {Id(1, 1), Id(1, 2)});
    AddResource<TKZBooleanEventPER>(*hidden, Id(2, 1), "HIDDEN");
    LinkScript(data, kills, TKZProgressionResourceSC::kOnValueModified, 1, Note("V").c_str());
    // The alias goes to a global of its own, so the log gains just "T alias=" with nothing after
    // the equals sign.
    LinkScript(data, kills, TKZProgressionResourceSC::kOnTriggered, 2, (Note("T") + Note(" alias=") +
                                                                        " SetGlobalString('alias', GetAlias())")
                                                                           .c_str());
  }
  // Undoes AttachWithData from the outside in: scripts stop, then the map leaves the world, which
  // makes the events drop their manager and resource pointers, and then the data detaches. The
  // null check covers a test that never attached a map.
  void TearDown() override {
    if (world.GetScriptManager()) world.GetScriptManager()->Close();
    map.SetMapWorld(nullptr);
    data.Detach();
    WorldFixture::TearDown();
  }
  // The order matters. The resource manager must carry the data before the map is attached,
  // because attaching builds the events from it. Attaching also creates the world's script
  // manager, so Open can only follow. Without Open every script run answers -1 and the log stays
  // empty.
  void AttachWithData() {
    data.Attach(&resources);
    resources.SetProgressionData(&data);
    Attach(false, nullptr, &resources);
    world.GetScriptManager()->Open();
  }
  TKZProgressionEventManager& Events() { return world.GetProgressionEventManager(); }
  std::string Log() { return map.GetGlobals().GetString("log", "").CStr(); }

  TKZResourceManager resources;
  TKZProgressionResourceData data;
  TKZProgressionGroupResource* group = nullptr;
  TKZProgressionGroupResource* hidden = nullptr;
  TKZBooleanEventPER* gate = nullptr;
  TKZCounterEventPER* kills = nullptr;
  TKZDependencyEventPER* both = nullptr;
};

TEST_F(ProgressionTest, AttachingBuildsAnEventPerResourceAndHidesInactiveGroups) {
  AttachWithData();
  TKZProgressionEventManager& events = Events();
  // Four events are GATE, KILLS, BOTH and HIDDEN; the three active ones leave out HIDDEN, whose
  // group does not start active.
  ASSERT_EQ(4, events.GetEvents().GetCount());
  EXPECT_EQ(3, events.GetActiveEvents().GetCount());
  EXPECT_TRUE(events.GetEvents().FindById(Id(1, 2))->IsKindOf(TKZCounterEventPE::kClassId));
  EXPECT_STREQ("KILLS", events.GetEvents().FindById(Id(1, 2))->alias.CStr());
  EXPECT_EQ(&events, events.GetEvents().GetEvent(3)->GetManager());
  EXPECT_EQ(nullptr, events.FindActiveEvent("HIDDEN"));
  // Alias lookups see active events only, so this call finds nothing and changes nothing, while
  // FindById on the full list still reaches the hidden event.
  events.SetEvent("HIDDEN");
  EXPECT_EQ(0, events.GetEvents().FindById(Id(2, 1))->triggered);
}

TEST_F(ProgressionTest, ACounterTriggersAtItsThresholdAfterItsValueScriptAndStaysTriggered) {
  AttachWithData();
  TKZProgressionEventManager& events = Events();
  events.SetEventCounter("KILLS", 4);
  EXPECT_FALSE(events.IsEventTriggered("KILLS"));
  EXPECT_EQ("V", Log());
  events.SetEventCounter("KILLS", 4);
  EXPECT_EQ("V", Log()) << "an unchanged value runs nothing";
  // Reaching the threshold of 5 runs the value script first and the trigger script second: "V"
  // from the first change, then "V" and "T alias=".
  events.SetEventCounter("KILLS", 5);
  EXPECT_TRUE(events.IsEventTriggered("KILLS"));
  EXPECT_EQ("VVT alias=", Log());
  EXPECT_STREQ("KILLS", map.GetGlobals().GetString("alias", "").CStr());
  events.SetEventCounter("KILLS", 0);
  EXPECT_TRUE(events.IsEventTriggered("KILLS"));
  // Starts at -9 so that the zero read back proves the call wrote it. GATE is no counter, hence
  // the -1 below.
  int32_t value = -9;
  EXPECT_EQ(0, events.GetEventCounter("KILLS", &value));
  EXPECT_EQ(0, value);
  EXPECT_EQ(-1, events.GetEventCounter("GATE", &value));
  EXPECT_EQ("VVT alias=V", Log()) << "triggered once only";
  // The dependency event waits for the boolean too, then follows at once.
  EXPECT_FALSE(events.IsEventTriggered("BOTH"));
  events.SetEvent("GATE");
  EXPECT_TRUE(events.IsEventTriggered("BOTH"));
}

TEST_F(ProgressionTest, DependencyGroupsSplitAtMinusOne) {
  // The separator makes alternatives: EITHER needs SEVEN or EIGHT, while ALL needs both. The two
  // are added before the events they name, so the order of resources must not matter.
  auto* either = AddResource<TKZBooleanEventPER>(*group, Id(1, 10), "EITHER", {Id(1, 7), -1, Id(1, 8)});
  auto* all = AddResource<TKZBooleanEventPER>(*group, Id(1, 11), "ALL", {Id(1, 7), Id(1, 8)});
  AddResource<TKZBooleanEventPER>(*group, Id(1, 7), "SEVEN");
  AddResource<TKZBooleanEventPER>(*group, Id(1, 8), "EIGHT");
  (void)either;
  (void)all;
  AttachWithData();
  TKZProgressionEventManager& events = Events();
  // Setting an event whose dependencies are not met does not trigger it, but the request is
  // remembered: EITHER follows as soon as EIGHT is set, and ALL once SEVEN joins it, with no
  // second SetEvent.
  events.SetEvent("EITHER");
  events.SetEvent("ALL");
  EXPECT_FALSE(events.IsEventTriggered("EITHER"));
  events.SetEvent("EIGHT");
  EXPECT_TRUE(events.IsEventTriggered("EITHER"));
  EXPECT_FALSE(events.IsEventTriggered("ALL"));
  events.SetEvent("SEVEN");
  EXPECT_TRUE(events.IsEventTriggered("ALL"));
}

TEST_F(ProgressionTest, ALoopInTheDataRunsEachTriggeredScriptOnce) {
  auto* a = AddResource<TKZCounterEventPER>(*group, Id(1, 20), "A", {Id(1, 21)});
  auto* b = AddResource<TKZCounterEventPER>(*group, Id(1, 21), "B", {Id(1, 20)});
  // The loop is closed twice: A and B depend on each other, and each one's script also sets the
  // other.
  LinkScript(data, a, TKZProgressionResourceSC::kOnTriggered, 3, (Note("a") + " SetProgressionEvent('B')").c_str());
  LinkScript(data, b, TKZProgressionResourceSC::kOnTriggered, 4, (Note("b") + " SetProgressionEvent('A')").c_str());
  AttachWithData();
  Events().GetEvents().FindById(Id(1, 21))->triggered = 1;  // B already counts for A
  Events().GetEvents().FindById(Id(1, 21))->triggered = 0;
  static_cast<TKZCounterEventPE*>(Events().GetEvents().FindById(Id(1, 21)))->forced = 1;
  // Trigger is called on the event itself because A's dependency, B, is not triggered at this
  // point.
  Events().GetEvents().FindById(Id(1, 20))->Trigger();
  // One letter per event shows that the loop ends. B's script sets A again, so A must already
  // count as triggered by the time its own script can lead back to it; otherwise the two would
  // keep calling each other.
  EXPECT_EQ("ab", Log());
  EXPECT_TRUE(Events().IsEventTriggered("A"));
  EXPECT_TRUE(Events().IsEventTriggered("B"));
}

TEST_F(ProgressionTest, EventsKeepTheirStatesAcrossDetachingAndAcrossWorlds) {
  AttachWithData();
  Events().SetEventCounter("KILLS", 2);
  Events().SetEvent("GATE");
  map.SetMapWorld(nullptr);
  // Detaching keeps the event objects and their states but clears their pointers to the manager
  // and the resource, so the data can change or go away meanwhile.
  EXPECT_EQ(nullptr, Events().GetEvents().GetEvent(0)->GetManager());
  EXPECT_EQ(nullptr, Events().GetEvents().GetEvent(0)->GetResource());
  EXPECT_EQ(nullptr, Events().GetResourceData());
  map.SetMapWorld(&world);
  EXPECT_TRUE(Events().IsEventTriggered("GATE"));
  int32_t value = 0;
  EXPECT_EQ(0, Events().GetEventCounter("KILLS", &value));
  EXPECT_EQ(2, value);

  // Carried as a save carries them: copied, then a resource gone and an
  // event for a removed resource.
  TKZProgressionEventList carried;
  ASSERT_EQ(S_OK, CopyObject(&carried, &Events().GetEvents()));
  // An event whose id matches no resource, as a save would hold after the resource was deleted.
  TERef orphan;
  TECreateObject<TKZBooleanEventPE>(orphan);
  orphan.As<TKZBooleanEventPE>()->id = Id(1, 99);
  carried.Add(orphan.Get());
  map.SetMapWorld(nullptr);
  Events().GetEvents().SetCapacity(0);
  // Do not use `both` after this line, since the list held the reference that kept it alive.
  group->resources.Remove(both);
  ASSERT_EQ(S_OK, CopyObject(&Events().GetEvents(), &carried));
  AddResource<TKZAchievementPER>(*group, Id(1, 30), "NEW");
  // The resources have changed, so the data is attached anew to rebuild its dependents before the
  // world matches events against it.
  data.Detach();
  data.Attach(&resources);
  map.SetMapWorld(&world);
  // Attaching reconciles the two sides by id: events without a resource (1, 99 and 1, 3) are
  // dropped, a resource without an event (1, 30) gets a new one, and the rest keep their carried
  // state.
  EXPECT_EQ(nullptr, Events().GetEvents().FindById(Id(1, 99)));
  EXPECT_EQ(nullptr, Events().GetEvents().FindById(Id(1, 3)));
  ASSERT_NE(nullptr, Events().GetEvents().FindById(Id(1, 30)));
  EXPECT_TRUE(Events().IsEventTriggered("GATE"));
  EXPECT_EQ(0, Events().GetEventCounter("KILLS", &value));
  EXPECT_EQ(2, value);
}

TEST_F(ProgressionTest, LoadPassesRunTheVariantOfEachActiveEventsState) {
  LinkScript(data, gate, TKZProgressionResourceSC::kOnPreLoadTriggered, 5, Note("P+").c_str());
  LinkScript(data, gate, TKZProgressionResourceSC::kOnPreLoadNotTriggered, 6, Note("P-").c_str());
  LinkScript(data, gate, TKZProgressionResourceSC::kOnPostLoadNotTriggered, 7, Note("O-").c_str());
  LinkScript(data, gate, TKZProgressionResourceSC::kOnLoadResourcePackTriggered, 8, Note("R+").c_str());
  AttachWithData();
  // GATE starts untriggered, so the first two passes log "P-" and "O-". After SetEvent the other
  // variants run, giving "R+" and "P+". The second pre-load pass shows that a pass may be repeated
  // and reads the state afresh each time.
  Events().RunPreLoadScripts();
  Events().RunPostLoadScripts();
  Events().SetEvent("GATE");
  Events().RunLoadResourcePackScripts();
  Events().RunPreLoadScripts();
  EXPECT_EQ("P-O-R+P+", Log());
}

// In a core mode other than the game's the load passes and "OnValueModified"
// run nothing; "OnTriggered" still runs.
class ThreadedProgressionCoreMode : public coretest::CoreFixture {};

TEST_F(ThreadedProgressionCoreMode, OutsideGameModeOnlyTriggeredScriptsRun) {
  // The world is put together by hand, in the same order as AttachWithData, because this fixture
  // derives from the core fixture and has no map or world set up for it.
  worldtest::RegisterWorldTestClasses();
  RegisterProgressionClasses();
  TKZProgressionResourceData data;
  TKZProgressionGroupResource* group = AddGroup(data, 1, true);
  auto* kills = AddResource<TKZCounterEventPER>(*group, Id(1, 2), "KILLS");
  LinkScript(data, kills, TKZProgressionResourceSC::kOnValueModified, 1, Note("V").c_str());
  LinkScript(data, kills, TKZProgressionResourceSC::kOnTriggered, 2, Note("T").c_str());
  LinkScript(data, kills, TKZProgressionResourceSC::kOnPreLoadNotTriggered, 3, Note("P").c_str());
  LinkScript(data, kills, TKZProgressionResourceSC::kOnPostLoadNotTriggered, 4, Note("O").c_str());
  LinkScript(data, kills, TKZProgressionResourceSC::kOnLoadResourcePackNotTriggered, 5, Note("R").c_str());
  TKZResourceManager resources;
  data.Attach(&resources);
  resources.SetProgressionData(&data);
  worldtest::TestWorld world;
  TKZMap map;
  ASSERT_EQ(0, map.Create(64, 64));
  TKZWorldAttachRecord record;
  record.map = &map;
  record.resources = &resources;
  ASSERT_EQ(0, world.AttachMap(record));
  map.SetMapWorld(&world);
  world.GetScriptManager()->Open();
  MakeCore(0xF, 0, 2);  // the editor's mode
  TKZProgressionEventManager& events = world.GetProgressionEventManager();
  // KILLS is untriggered during the passes, and each pass has a script linked for exactly that
  // state. In the game's mode the log would read "RPOVT"; here only the "T" may remain.
  events.RunLoadResourcePackScripts();
  events.RunPreLoadScripts();
  events.RunPostLoadScripts();
  // 7 jumps past the default threshold of 5 in one step, so the counter must trigger at or above
  // the threshold, not just on an exact match.
  events.SetEventCounter("KILLS", 7);
  EXPECT_TRUE(events.IsEventTriggered("KILLS"));
  EXPECT_STREQ("T", map.GetGlobals().GetString("log", "").CStr());
  // The same closing order as ProgressionTest::TearDown, done while the local world, map and data
  // still exist.
  world.GetScriptManager()->Close();
  map.SetMapWorld(nullptr);
  data.Detach();
}

}  // namespace
