/*
 * Checks a timer entity from its defaults through archiving, properties and script control
 * registration. Archive tests write an object to a memory stream and read the bytes back into
 * another object, at times of a different class, so that field ids rather than class layout carry
 * the values. The registration tests follow the embedded script control in and out of a script
 * manager's list. Timers made on the stack are activated without a world or attached by hand; the
 * fixture test at the end uses a core and a world, so Activate itself finds the manager.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Core/KZTimer.h"
#include "kz/Core/tests/CoreTestDoubles.h"

namespace {

TEST(Timer, NewTimerIsEnabledLoopingOneSecondNotCritical) {
  TKZTimer timer;
  EXPECT_EQ(timer.enabled, 1);
  EXPECT_EQ(timer.critical, 0);
  EXPECT_EQ(timer.loops, 1);
  EXPECT_EQ(timer.intervalSeconds, 1.0f);
  // The interval is held twice, as float seconds and as whole seconds, and both start at one
  // second.
  EXPECT_EQ(timer.intervalWholeSeconds, 1);
  EXPECT_TRUE(timer.IsKindOf(TKZEntity::kClassId));
  // Class names are matched here from an all lower-case spelling, unlike the property and trigger
  // names tested further down.
  EXPECT_TRUE(timer.IsKindOfName("tkzentity"));
}

TEST(Timer, ArchiveRoundTripKeepsEveryField) {
  TKZTimer timer;
  // Each value differs from the constructor's, so a field that was not archived would show up as
  // its default in the copy. The two intervals disagree on purpose (2.5 and 7): when both are in
  // the archive, neither may be derived from the other.
  timer.enabled = 0;
  timer.critical = 1;
  timer.loops = 0;
  timer.intervalSeconds = 2.5f;
  timer.intervalWholeSeconds = 7;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&timer, &stream), S_OK);
  TKZTimer copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.enabled, 0);
  EXPECT_EQ(copy.critical, 1);
  EXPECT_EQ(copy.loops, 0);
  EXPECT_EQ(copy.intervalSeconds, 2.5f);
  EXPECT_EQ(copy.intervalWholeSeconds, 7);
}

// An archive written before the float interval and the loop flag existed.
class OldTimer : public TEObject {
  TE_CLASS_INFO(OldTimer, TEObject, 0x7F0400)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    // Only id 22 is written, the id under which a timer keeps its whole seconds. The other timer
    // ids are absent, which is what makes the reader fall back.
    stream->SerializeInt(seconds, 22);
  }
  // Differs from the timer's own default of 1, so a 3 after reading must have come from the
  // archive.
  int32_t seconds = 3;
};

TEST(Timer, ZeroIntervalSurvivesTheArchive) {
  TKZTimer timer;
  timer.intervalSeconds = 0.0f;
  // A stored 0.0 must not be taken for a missing interval. If it were, the whole seconds would
  // fill in and the copy would read 2.0 instead of 0.0.
  timer.intervalWholeSeconds = 2;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&timer, &stream), S_OK);
  TKZTimer copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.intervalSeconds, 0.0f);
  EXPECT_EQ(copy.intervalWholeSeconds, 2);
}

TEST(Timer, OldArchiveTakesWholeSecondIntervalAndLoops) {
  OldTimer old;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&old, &stream), S_OK);
  TKZTimer timer;
  // Cleared first, so that the 1 expected below can only have been set by the read and not by the
  // constructor.
  timer.loops = 0;
  ASSERT_EQ(ReadObjectFromMemory(&timer, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(timer.intervalWholeSeconds, 3);
  // With no float interval in the archive, the whole seconds are converted: 3 becomes 3.0.
  EXPECT_EQ(timer.intervalSeconds, 3.0f);
  uintptr_t word = 0;
  // Property values travel as one pointer-sized word, so a float has to be unpacked from its word
  // before it is compared.
  ASSERT_TRUE(GetObjectProperty(&timer, "Interval(sec)", &word));
  EXPECT_EQ(FloatFromPropertyWord(word), 3.0f);
  EXPECT_EQ(timer.loops, 1);
}

TEST(Timer, TruncatedArchivesDoNotCrash) {
  TKZTimer timer;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&timer, &stream), S_OK);
  // Tries each shorter length from 0 bytes up to one byte less than the full archive, with a new
  // timer for each. The result of the read is ignored, since the test is just that a cut at any
  // point is survived.
  for (int32_t size = 0; size < stream.GetSize(); ++size) {
    TKZTimer copy;
    ReadObjectFromMemory(&copy, stream.GetBuffer(), size);
  }
}

TEST(Timer, PropertiesInOrderAndExactNames) {
  TKZTimer timer;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&timer, &list);
  const char* names[] = {"Critical", "Enabled", "Interval(sec)", "Scripts", "Loops"};
  const uint32_t types[] = {kPropertyTypeBool, kPropertyTypeBool, kPropertyTypeFloat, 0x400A006, kPropertyTypeBool};
  // The entity's own properties come first.
  ASSERT_GE(list.count, 5);
  // The timer's five properties are the tail of the list. With 9 entries, for example, they are
  // items 4 to 8, so properties added to the base entity do not disturb this test.
  const int32_t first = list.count - 5;
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(list.items[first + i].name, names[i]);
    EXPECT_EQ(list.items[first + i].type, types[i]) << names[i];
  }

  // "Scripts" hands out the embedded control and cannot be set.
  uintptr_t scripts = 0;
  ASSERT_TRUE(GetObjectProperty(&timer, "Scripts", &scripts));
  // The word is the address of the member itself, not of a copy, so changes made through it reach
  // the timer.
  EXPECT_EQ(scripts, reinterpret_cast<uintptr_t>(&timer.scripts));
  EXPECT_FALSE(SetObjectProperty(&timer, "Scripts", 0));
  EXPECT_NE(timer.scripts.FindTrigger("OnTick"), nullptr);

  ASSERT_TRUE(SetObjectProperty(&timer, "Interval(sec)", PropertyWordFromFloat(0.25f)));
  EXPECT_EQ(timer.intervalSeconds, 0.25f);
  ASSERT_TRUE(SetObjectProperty(&timer, "Critical", 1));
  EXPECT_EQ(timer.critical, 1);
  uintptr_t word = 7;
  // Lookup needs the exact name: neither a different case nor a name one letter short may match.
  EXPECT_FALSE(GetObjectProperty(&timer, "critical", &word));
  EXPECT_FALSE(GetObjectProperty(&timer, "Critica", &word));
}

TEST(Timer, DeactivateClearsActiveBitAndLeavesTheScriptManager) {
  TKZScriptManager manager;
  TKZTimer timer;
  timer.Activate(nullptr);  // no world: nothing to attach to
  EXPECT_TRUE(timer.IsActive());
  EXPECT_EQ(timer.scripts.GetScriptManager(), nullptr);
  EXPECT_EQ(timer.GetScriptControl(), &timer.scripts);

  // Attached by hand because the activation above had no world. Deactivate must still undo it,
  // whoever made the attachment.
  TKZScriptControl::Attach(&manager, &timer.scripts, nullptr);
  EXPECT_EQ(timer.scripts.GetScriptManager(), &manager);
  ASSERT_EQ(manager.GetControls().GetCount(), 1);
  EXPECT_EQ(manager.GetControls().GetItem(0), &timer.scripts);
  timer.Deactivate();
  EXPECT_FALSE(timer.IsActive());
  EXPECT_EQ(timer.scripts.GetScriptManager(), nullptr);
  EXPECT_EQ(manager.GetControls().GetCount(), 0);
  // The control is a member of the timer, so the manager must not leave a reference behind on it.
  EXPECT_EQ(timer.scripts.GetRefCount(), 1);
}

TEST(Timer, ScriptControlHasOneOnTickTrigger) {
  TKZTimerSC control;
  EXPECT_EQ(TKZTimerSC::kClassId, 0x4000401u);
  EXPECT_EQ(control.GetBaseClassId(), 0x4000098u);
  EXPECT_TRUE(control.IsKindOfName("tkzscriptcontrol"));
  ASSERT_EQ(control.GetTriggers().GetCount(), 1);
  TKZScriptTrigger* trigger = control.GetTriggers().GetTrigger(0);
  // The list refers to the member trigger itself, so links added to onTick are the ones a lookup
  // by name finds.
  EXPECT_EQ(trigger, &control.onTick);
  EXPECT_STREQ(trigger->name, "OnTick");
  EXPECT_EQ(trigger->owner, &control);
  EXPECT_EQ(control.FindTrigger("ontick"), nullptr);

  TERef made;
  control.CreateInstance(made);
  ASSERT_NE(made.As<TKZTimerSC>(), nullptr);
  // The TERef holds the sole reference to the new control, which therefore goes away with it.
  EXPECT_EQ(made->GetRefCount(), 1);
}

TEST(Timer, ControlsForgetAManagerThatGoesFirst) {
  TKZTimer timer;
  {
    // The inner scope destroys the manager while the timer lives on. Its destruction must clear
    // the control's pointer, or the Deactivate below would follow a dangling one.
    TKZScriptManager manager;
    TKZScriptControl::Attach(&manager, &timer.scripts, nullptr);
    EXPECT_EQ(manager.GetControls().GetCount(), 1);
  }
  EXPECT_EQ(timer.scripts.GetScriptManager(), nullptr);
  timer.Deactivate();
}

// Reports which archive ids a timer archive holds.
class TimerArchiveProbe : public TEObject {
  TE_CLASS_INFO(TimerArchiveProbe, TEObject, 0x7F0401)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    // Asks for presence only and reads no values, so the probe needs to know nothing about the
    // type behind an id. Ids outside 20 to 25 go unnoticed.
    for (int32_t id = 20; id <= 25; ++id)
      if (stream->HasValue(id)) ids.push_back(id);
  }
  std::vector<int32_t> ids;
};

TEST(Timer, ArchivesIds20To25AndTheTriggerLinks) {
  // Values that differ from each field's default, so that every id is written.
  TKZTimer timer;
  timer.critical = 1;
  timer.intervalWholeSeconds = 2;
  timer.loops = 0;
  timer.intervalSeconds = 4.5f;
  TERef link;
  TKZScriptTriggerLink* made = new TKZScriptTriggerLink;
  // Takes over the reference that came with new, so the raw pointer can still be used below.
  link.Adopt(made);
  made->scriptId = 77;
  timer.scripts.onTick.links.Add(made);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&timer, &stream), S_OK);

  TimerArchiveProbe probe;
  ASSERT_EQ(ReadObjectFromMemory(&probe, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(probe.ids, (std::vector<int32_t>{20, 21, 22, 23, 24, 25}));

  // Reading the links creates new link objects, so their class is registered before this read. The
  // probe above did without, as it asks only whether ids are present.
  RegisterObjectClass<TKZScriptTriggerLink>();
  TKZTimer copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  ASSERT_EQ(copy.scripts.onTick.links.GetCount(), 1);
  EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(copy.scripts.onTick.links.GetItem(0))->scriptId, 77);
  // Reading restores the links into the existing OnTick trigger and must not add a second trigger.
  EXPECT_EQ(copy.scripts.GetTriggers().GetCount(), 1);
  EXPECT_EQ(copy.loops, 0);
  EXPECT_EQ(copy.intervalSeconds, 4.5f);
}

}  // namespace

namespace {

using ThreadedTimer = coretest::CoreFixture;

// Activated twice in the core's world (a map re-activated without a
// deactivation between), a timer is still registered once: its one
// deactivation leaves the script manager, and its control moves whole to
// another manager.
TEST_F(ThreadedTimer, ASecondActivateRegistersTheScriptControlOnce) {
  TKZCore& core = MakeCore();
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto* world = static_cast<TKZWorld*>(worldRef.Get());
  // Activate gets to the script manager through the world's core, so the core is set before the
  // timer is activated.
  world->SetCore(&core);
  TKZScriptManager* manager = core.GetScriptManager();
  ASSERT_NE(manager, nullptr);
  // The core may already have controls of its own, so the checks below compare with this count and
  // not with zero.
  const int32_t before = manager->GetControls().GetCount();
  {
    TERef timerRef;
    timerRef.Adopt(new TKZTimer);
    auto* timer = static_cast<TKZTimer*>(timerRef.Get());
    timer->Activate(world);
    timer->Activate(world);
    EXPECT_EQ(manager->GetControls().GetCount(), before + 1);
    TKZScriptManager other;
    // Attaching to a second manager has to take the control out of the first one's list. A
    // duplicate entry left by the second Activate would show here as a count above the starting
    // one.
    TKZScriptControl::Attach(&other, &timer->scripts, world);
    EXPECT_EQ(manager->GetControls().GetCount(), before);
    EXPECT_EQ(other.GetControls().GetCount(), 1);
    // Activating again moves the control back from the other manager to the core's, so the other
    // list must be empty.
    timer->Activate(world);
    EXPECT_EQ(other.GetControls().GetCount(), 0);
    timer->Deactivate();
    EXPECT_EQ(manager->GetControls().IndexOf(&timer->scripts), -1);
  }
  EXPECT_EQ(manager->GetControls().GetCount(), before);
}

}  // namespace
