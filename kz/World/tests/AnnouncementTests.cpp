// Announcement sets and announcements: registration with the map, delays in
// seconds and microseconds, line limits, "OnCheck" scripts, playability.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/tests/WorldTestDoubles.h"

using namespace worldtest;

namespace {

// Runs one world step of the given length in microseconds and hands back the result of
// RunWorldTick, which the tests expect to be 0. Simulation time moves on through these calls
// alone, so a test decides exactly what time it is.
int32_t Tick(TKZWorld& world, int64_t duration) {
  TERef data;
  TECreateObject<TKZSimulationData>(data);
  data.As<TKZSimulationData>()->tickDuration = duration;
  return world.RunWorldTick(data.As<TKZSimulationData>());
}

// ASSERT_TRUE returns from this helper only: a refused property marks the test as failed, but the
// calling test runs on.
void SetSeconds(TEObject* object, const char* name, float seconds) {
  ASSERT_TRUE(SetObjectProperty(object, name, PropertyWordFromFloat(seconds))) << name;
}

float GetSeconds(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

// A map with one set of two announcements, started in a world.
class AnnouncementTest : public WorldFixture {
 protected:
  // Builds the set and puts it into the map but does not start the world. Tests call Start
  // themselves, so those on properties and archives can work on objects that were never activated.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterAnnouncementClasses();
    set = new TKZAnnouncementSetE;
    set->SetAlias("BARKS");
    first = new TKZAnnouncementE;
    second = new TKZAnnouncementE;
    first->SetAlias("HELLO");
    second->SetAlias("BYE");
    set->announcements.Add(first);
    set->announcements.Add(second);
    // The list holds its own reference after Add, so the one from new is dropped here. The same
    // goes for the set once the map has it.
    first->Release();
    second->Release();
    map.GetAnnouncementSets().Add(set);
    set->Release();
  }
  void TearDown() override {
    // Some tests never start the world and one deactivates it itself, so the state is checked
    // first.
    if (world.IsActive()) world.Deactivate();
    WorldFixture::TearDown();
  }
  // A script whose run answers the recording manager's answer, linked to the
  // trigger.
  void LinkScript(TKZScriptTrigger& trigger) {
    // The TERef takes a reference of its own, so the one from new is released at once.
    TERef script(new TKZScript);
    script.Get()->Release();
    auto* made = script.As<TKZScript>();
    made->data.name = "check";
    // 11 is the length of the text without its terminating null; it has to change along with the
    // text.
    made->data.SetChunk("return true", 11);
    // Keeps a reference for the life of the fixture, since the local one ends with this function.
    scripts.push_back(script);
    auto* link = new TKZScriptTriggerLink;
    link->script = made;
    link->scriptId = 1;
    trigger.links.Add(link);
    link->Release();
  }

  // Plain pointers without a reference: they stay valid because the map holds the set and the set
  // holds both announcements.
  TKZAnnouncementSetE* set = nullptr;
  TKZAnnouncementE* first = nullptr;
  TKZAnnouncementE* second = nullptr;
  std::vector<TERef> scripts;
};

TEST_F(AnnouncementTest, TheMapRegistersTheSetsAnnouncementsAndActivationAttachesTheirControls) {
  Start();
  EXPECT_TRUE(set->IsActive());
  EXPECT_TRUE(first->IsActive());
  EXPECT_EQ(first->set, set);
  EXPECT_EQ(first->next.set, set) << "the follower link learns the set at activation";
  EXPECT_EQ(set->scriptControl.GetScriptManager(), world.GetScriptManager());
  EXPECT_EQ(second->scriptControl.GetScriptManager(), world.GetScriptManager());
  // The announcement is found in the world's alias table although only its set was added to the
  // map, so registration has to go down into the set.
  EXPECT_EQ(FindEntityByAlias(&world.GetEntityManager().GetAliasTable(), "BYE"), second);
  world.Deactivate();
  EXPECT_EQ(set->scriptControl.GetScriptManager(), nullptr);
  EXPECT_EQ(first->scriptControl.GetScriptManager(), nullptr);
}

TEST_F(AnnouncementTest, ANewSetMayPlayAtOnceAndLineLimitsCount) {
  Start();
  set->repeatDelay = 30000000;  // 30 s: over at time 0
  // The second argument is a distance. 10 passes and 30 does not, so the set's default minimum
  // distance lies above 10 and no higher than 30.
  EXPECT_TRUE(set->TakesPart(nullptr, 10.0f));
  EXPECT_FALSE(set->TakesPart(nullptr, 30.0f)) << "only nearer than the minimum distance";
  set->lineLimit = 0;
  EXPECT_FALSE(set->TakesPart(nullptr, 10.0f)) << "a limit of 0 silences the set";
  set->lineLimit = -1;
  set->linesPlayed = 1000000;
  EXPECT_TRUE(set->TakesPart(nullptr, 10.0f)) << "-1 never limits";
  set->lineLimit = 2;
  // With a limit of 2, one line played leaves one to go; at two played the limit is reached and
  // the set drops out.
  set->linesPlayed = 1;
  EXPECT_TRUE(set->TakesPart(nullptr, 10.0f));
  set->linesPlayed = 2;
  EXPECT_FALSE(set->TakesPart(nullptr, 10.0f));
  // Lifting the limit again leaves the repeat delay as the reason for the next refusal. The set is
  // marked at time 50000, so its delay of 30000000 runs until 30050000.
  set->lineLimit = -1;
  ASSERT_EQ(0, Tick(world, 50000));
  MarkSetPlayed(set);
  EXPECT_EQ(set->lastPlayed, 50000);
  EXPECT_FALSE(set->TakesPart(nullptr, 10.0f)) << "the set's repeat delay runs again";
  set->enabled = 0;
  set->repeatDelay = 0;
  EXPECT_FALSE(set->TakesPart(nullptr, 10.0f));
}

TEST_F(AnnouncementTest, DelaysAreEditedInSecondsAndHeldInMicroseconds) {
  // The set's property names end in "(ms)", yet the value is taken and returned in seconds: 2.5 is
  // held as 2500000 microseconds.
  SetSeconds(set, "Repeat delay (ms)", 2.5f);
  EXPECT_EQ(set->repeatDelay, 2500000);
  EXPECT_FLOAT_EQ(GetSeconds(set, "Repeat delay (ms)"), 2.5f);
  SetSeconds(set, "Repeat delay variance (ms)", 0.25f);
  EXPECT_EQ(set->repeatDelayVariance, 250000);
  for (const char* name : {"Repeat delay (s)", "Repeat delay variance (s)", "Repeat delay next announcement (s)"}) {
    SetSeconds(first, name, -4.0f);
    EXPECT_EQ(GetSeconds(first, name), 0.0f) << name << ": negative stores 0";
  }
  SetSeconds(first, "Repeat delay (s)", 10.0f);
  EXPECT_EQ(first->repeatDelay, 10000000);
  // 1e30 seconds would be 1e36 microseconds, far beyond the 64-bit maximum of about 9.2e18, so the
  // conversion has to limit the value before it casts to an integer.
  SetSeconds(first, "Repeat delay (s)", 1e30f);
  EXPECT_EQ(first->repeatDelay, INT64_MAX) << "too large for microseconds saturates";
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(set, "Total announcements", &word));
  EXPECT_EQ(IntFromPropertyWord(word), 2);
  SetObjectProperty(set, "Total announcements", PropertyWordFromInt(9));
  EXPECT_EQ(set->announcements.GetCount(), 2) << "not changed through the editor";
  // A flag property stores 1 for a nonzero value, here 7, and not the value itself.
  ASSERT_TRUE(SetObjectProperty(first, "Enabled", 7));
  EXPECT_EQ(first->enabled, 1);
}

TEST_F(AnnouncementTest, AnAnnouncementIsAvailableStrictlyAfterItsRepeatDelay) {
  Start();
  first->repeatDelay = 10000000;
  ASSERT_EQ(0, Tick(world, 50000));
  MarkAnnouncementPlayed(first);
  const int64_t played = first->lastPlayed;
  EXPECT_EQ(played, 50000);
  EXPECT_EQ(first->drawnOffset, 0) << "variance 0 draws 0";
  // Played at 50000 with a delay of 10000000, the announcement is refused for 200 steps of 50000.
  // At 10050000, exactly when the delay ends, it is still refused, and the step to 10100000 frees
  // it.
  while (world.GetCurrentTime() < played + 10000000) {
    EXPECT_FALSE(IsRepeatDelayOver(first, &world));
    ASSERT_EQ(0, Tick(world, 50000));
  }
  EXPECT_EQ(world.GetCurrentTime(), played + 10000000);
  EXPECT_FALSE(IsRepeatDelayOver(first, &world)) << "strictly after";
  ASSERT_EQ(0, Tick(world, 50000));
  EXPECT_TRUE(IsRepeatDelayOver(first, &world));
  EXPECT_TRUE(IsAnnouncementCandidate(first, nullptr, 5.0f, &world));
  // The delay is over and the distance is unchanged, so the refusal comes from the automatic flag
  // alone.
  first->automatic = 0;
  EXPECT_FALSE(IsAnnouncementCandidate(first, nullptr, 5.0f, &world));
  // The largest delay the editor can store never comes round (no overflow
  // back into the past).
  SetSeconds(first, "Repeat delay (s)", 1e30f);
  // Last played at 50000 plus an offset of 5 plus INT64_MAX does not fit in 64 bits. A plain sum
  // would wrap to a negative time and make the delay look long over. The set below goes through
  // the same case with a last play at 1.
  first->drawnOffset = 5;
  EXPECT_FALSE(IsRepeatDelayOver(first, &world));
  set->repeatDelay = INT64_MAX;
  set->lastPlayed = 1;
  EXPECT_FALSE(set->TakesPart(nullptr, 1.0f));
}

TEST_F(AnnouncementTest, DrawnOffsetsStayWithinTheVariance) {
  ASSERT_TRUE(AllocRandomSlot());  // the simulation thread has its own generator
  Start();
  first->repeatDelayVariance = 3;
  // A variance of 3 allows the seven offsets from -3 to 3, and adding 3 turns them into the
  // indexes 0 to 6.
  std::vector<int32_t> seen(7, 0);
  // With even draws each offset comes up about 57 times in 400, so a missing one points to a wrong
  // range and not to bad luck.
  for (int32_t i = 0; i < 400; ++i) {
    MarkAnnouncementPlayed(first);
    // Both limits are asserted before the offset is used as an index; an offset outside them would
    // write beyond the vector.
    ASSERT_GE(first->drawnOffset, -3);
    ASSERT_LE(first->drawnOffset, 3);
    ++seen[first->drawnOffset + 3];
  }
  for (int32_t count : seen) EXPECT_GT(count, 0) << "both ends included";
}

TEST_F(AnnouncementTest, OnCheckScriptsDecideAndADisabledSetSilencesItsAnnouncements) {
  Start();
  EXPECT_TRUE(CheckAnnouncement(&first->scriptControl, nullptr)) << "no scripts: passes";
  EXPECT_TRUE(CanPlayAnnouncement(nullptr, first));
  LinkScript(first->scriptControl.onCheck);
  world.Scripts()->answer = 0;
  EXPECT_FALSE(CheckAnnouncement(&first->scriptControl, nullptr));
  EXPECT_FALSE(CanPlayAnnouncement(nullptr, first));
  world.Scripts()->answer = 1;
  EXPECT_TRUE(CanPlayAnnouncement(nullptr, first));
  // The script still answers 1 here, so the refusal can come only from the disabled set.
  set->enabled = 0;
  EXPECT_FALSE(CanPlayAnnouncement(nullptr, first)) << "its set is disabled";
  // The set is enabled again before it gets a script of its own, which leaves that script's answer
  // of 0 as the reason for the refusal.
  set->enabled = 1;
  LinkScript(set->scriptControl.onCheck);
  world.Scripts()->answer = 0;
  EXPECT_FALSE(set->TakesPart(nullptr, 1.0f));
}

TEST_F(AnnouncementTest, ScriptCommandsFindTheirObjectsByAlias) {
  Start();
  EXPECT_EQ(SetAnnouncementSetEnabled(&world, "BARKS", false), 0);
  EXPECT_EQ(set->enabled, 0);
  // "HELLO" is a registered alias, so finding the entity is not enough: the command also has to
  // check its kind. An unknown alias and a null one give the same -1.
  EXPECT_EQ(SetAnnouncementSetEnabled(&world, "HELLO", true), -1) << "an announcement is not a set";
  EXPECT_EQ(SetAnnouncementEnabled(&world, "HELLO", false), 0);
  EXPECT_EQ(first->enabled, 0);
  EXPECT_EQ(SetAnnouncementAutomatic(&world, "BYE", false), 0);
  EXPECT_EQ(second->automatic, 0);
  EXPECT_EQ(SetAnnouncementAutomatic(&world, "NOBODY", false), -1);
  EXPECT_EQ(SetAnnouncementEnabled(&world, nullptr, false), -1);
}

TEST_F(AnnouncementTest, ArchivesKeepEveryField) {
  first->repeatDelay = 2500000;
  first->nextDelay = 1000000;
  first->maximumDistance = 12.0f;
  first->ducking = 0;
  first->animation.SetSpeed(2.0f);
  set->repeatDelayVariance = 700000;
  set->lineLimit = 3;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(set, &stream), S_OK);
  // Read into an object on the stack, which starts with no announcements, so the two found
  // afterwards were created by the reader.
  TKZAnnouncementSetE copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.repeatDelayVariance, 700000);
  EXPECT_EQ(copy.lineLimit, 3);
  ASSERT_EQ(copy.announcements.GetCount(), 2);
  // Index 0 is the announcement changed above, so the archive has to keep the order of the list
  // too.
  TKZAnnouncementE* read = copy.GetAnnouncement(0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->repeatDelay, 2500000);
  EXPECT_EQ(read->nextDelay, 1000000);
  EXPECT_EQ(read->maximumDistance, 12.0f);
  EXPECT_EQ(read->ducking, 0);
  EXPECT_EQ(read->animation.GetSpeed(), 2.0f);
  EXPECT_EQ(read->lastPlayed, TKZAnnouncementE::kNeverPlayed) << "play times are not saved";
}

}  // namespace
