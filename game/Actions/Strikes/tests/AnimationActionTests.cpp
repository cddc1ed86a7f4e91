// Animation actions: the animation resource's stored form and query test,
// and animation actions run by a character's action control.
#include <gtest/gtest.h>

#include <limits>

#include "game/Actions/Strikes/AnimationActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// Three states are compared here: what the constructor sets, what an empty archive leaves, and
// what a filled archive gives. The first two differ on purpose of the format: a new resource has
// usageType 1 and frequency 1, while reading an archive without those fields sets both to 0.
TEST(AnimationResource, ReadsItsFieldsWithTheReadDefaults) {
  TCAnimationActionR fresh;
  EXPECT_EQ(fresh.usageType, 1u);
  EXPECT_EQ(fresh.frequency, 1);
  EXPECT_EQ(fresh.weaponMask, 0u);
  TCAnimationActionR empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.usageType, 0u) << "absent: 0";
  EXPECT_EQ(empty.frequency, 0);
  // The weapon mask uses the top bit, so a round trip through a signed value or a narrower one
  // would show up in the comparison below.
  const ArchiveChunk chunk = ArchiveChunk().UInt(30, 0x6).Int(31, 3).UInt(32, 0x80000000u).Byte(38, 1);
  TCAnimationActionR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, chunk.Bytes()));
  EXPECT_EQ(read.usageType, 0x6u);
  EXPECT_EQ(read.frequency, 3);
  EXPECT_EQ(read.weaponMask, 0x80000000u);
  EXPECT_TRUE(read.useAsMainLoop);
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  // Each stored entry has to turn up among the written ones with the same field number and bytes.
  // Their order is not checked, and additional entries from the writer are allowed.
  for (const auto& entry : testsupport::ArchiveEntries(chunk.Bytes())) {
    bool found = false;
    for (const auto& mine : written) found = found || mine == entry;
    EXPECT_TRUE(found) << "field " << entry.first;
  }
  TEPropertyInfoList list;
  EnumerateObjectProperties(&read, &list);
  EXPECT_LT(list.IndexOf("Animation"), list.IndexOf("Type"));
  EXPECT_LT(list.IndexOf("Weapons"), list.IndexOf("Use As Main Loop"));
}

TEST(AnimationResource, TypeMaskAndWeaponFilter) {
  // A mask of all ones passes even type 0. Any other mask has to share a bit with the type: 0x6
  // and 0x4 share one, 0x2 and 0x5 share none. A nonzero weapon mask must then also admit the
  // weapon kind: 1 << 3 turns down kind 4, while 0x80000000 admits kind 7.
  const struct {
    uint32_t type, weapons, mask;
    int32_t weaponKind;
    bool matches;
  } cases[] = {
      {0x1, 0, 0xffffffffu, 5, true},         // any type, no filter
      {0x0, 0, 0xffffffffu, 0, true},         // -1 matches even an empty type
      {0x2, 1u << 3, 0xffffffffu, 4, false},  // the filter still applies
      {0x2, 0x80000000u, 0xffffffffu, 7, true},
      {0x2, 0x40000000u, 0x2, 8, true},
      {0x2, 0, 0x5, 0, false},
      {0x6, 0, 0x4, 0, true},
  };
  for (const auto& c : cases) {
    TCAnimationActionR animation;
    animation.usageType = c.type;
    animation.weaponMask = c.weapons;
    TCActionQuery query;
    InitActionQuery(&query);
    query.classId = TCAnimationAR::kClassId;
    query.conditions = c.mask;
    query.weaponKind = c.weaponKind;
    EXPECT_EQ(animation.MatchesQuery(query), c.matches) << c.type << " " << c.weapons << " " << c.mask;
  }
}

// The actions made by Play share the one resource idle, so a test that changes its fade-out or
// usage type changes it for the actions it starts afterwards.
class AnimationsInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    idle = AddAction<TCAnimationActionR>(TCAnimationAR::kClassId);
    idle->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    // Fades are in seconds and durations in microseconds, so this 0.2 takes 200000 off a trimmed
    // duration.
    idle->animation.SetFadeOut(0.2f);
    Character();
  }
  template <class T>
  T* Play(int64_t explicitDuration, bool trim = true, uint8_t flags = 0x00) {
    TERef made;
    made.Adopt(new T);
    auto* action = made.As<T>();
    // The fields are filled in before Queue because the duration is worked out when the action
    // starts, in a later Tick.
    action->explicitDuration = explicitDuration;
    action->trim = trim;
    action->resource = idle;
    Queue(made, flags);
    return action;
  }
  TCAnimationActionR* idle = nullptr;
};

TEST_F(AnimationsInAWorld, ExplicitDurationsAreTrimmedByTheFadeOut) {
  // Trimming subtracts the fade-out: 1000000 - 200000 = 800000. The trim flag has no effect on -1,
  // which stays open-ended, or on 0, which takes the animation's full 1000000. A fade-out of 1e30
  // saturates at INT64_MAX, leaving a large negative duration, and a NaN counts as 0.
  const struct {
    int64_t explicitDuration;
    bool trim;
    int64_t duration;
    float fadeOut = 0.2f;
  } cases[] = {{1000000, true, 800000},
               {1000000, false, 1000000},
               {-1, true, -1},
               {0, true, 1000000},
               // A pack's fade-out far too long or no number saturates.
               {1000000, true, 1000000 - INT64_MAX, 1e30f},
               {1000000, true, 1000000, std::numeric_limits<float>::quiet_NaN()}};
  for (const auto& c : cases) {
    // Set on each pass, since the resource is shared and would otherwise keep the fade-out of the
    // row before.
    idle->animation.SetFadeOut(c.fadeOut);
    TCAnimationAE* action = Play<TCAnimationAE>(c.explicitDuration, c.trim);
    Tick();
    ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action) << c.explicitDuration;
    EXPECT_EQ(action->duration, c.duration) << c.explicitDuration;
    // Any next action that may replace it takes over at once.
    TERef next;
    // The interrupt is what ends the -1 row, which has no end of its own. The success flag is
    // expected even though the action was replaced.
    next.Adopt(new TCInterruptAE);
    Queue(next, kQueueReplacesEqual);
    Tick();
    EXPECT_NE(Character()->actionControl.GetCurrentAction(), action);
    EXPECT_TRUE(action->runningFlags & kActionSucceeded);
    RunOut(action);
  }
}

TEST_F(AnimationsInAWorld, AnOpenEndedActionRunsUntilReplacedAndAShortOneEndsAtOnce) {
  TCAnimationAE* open = Play<TCAnimationAE>(-1);
  // 40 updates of about 33 ms make some 1.3 s, more than the one-second animation.
  for (int i = 0; i < 40; ++i) Tick();
  EXPECT_EQ(Character()->actionControl.GetCurrentAction(), open) << "past the animation's length";
  // Replacing an equal is needed here, because the open-ended action in front never makes room by
  // itself. The trimmed duration is 100000 - 200000 = -100000: negative, yet not the -1 that means
  // open-ended, so the action starts and then ends at its next update.
  TCAnimationAE* shorter = Play<TCAnimationAE>(100000, true, kQueueReplacesEqual);  // shorter than the 0.2 s fade-out
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), shorter);
  EXPECT_LT(shorter->duration, 0);
  Tick();
  EXPECT_NE(Character()->actionControl.GetCurrentAction(), shorter) << "ended at its first update";
}

// The character's animation starters (the animation behaviours play their
// actions so) hand the action the resource's animation element: played from
// a selection for a duration it lasts that long less the fade-out when
// trimmed, until interrupted for -1, its animation's own length for 0.
TEST_F(AnimationsInAWorld, AnActionPlayedFromASelectionPlaysItsElementForTheDuration) {
  idle->animation.SetFadeOut(0.2f);
  idle->usageType = 0xffffffffu;  // in every stance
  TCActionSelection selection;
  selection.actionLink.action = idle;
  const struct {
    int64_t given;
    int32_t trim;
    int64_t duration;
  } cases[] = {{1500000, 1, 1300000}, {1500000, 0, 1500000}, {-1, 1, -1}, {0, 1, idle->GetAnimationDuration()}};
  for (const auto& c : cases) {
    // A negative id would mean that nothing was started from the selection.
    const int32_t id = Character()->PlayActionSelection(&selection, c.given, c.trim);
    ASSERT_GE(id, 0) << c.given;
    Tick();
    auto* action = dynamic_cast<TCAnimationAE*>(Character()->actionControl.GetCurrentAction());
    ASSERT_NE(action, nullptr) << "started " << c.given;
    // Holds the action past its end, so that its flags can still be read after RunOut.
    TERef held(action);
    // Compares addresses: the action points at the resource's own animation element and not at a
    // copy of it.
    EXPECT_EQ(action->link, &idle->animation);
    EXPECT_EQ(action->duration, c.duration) << c.given;
    // The open-ended row needs an interrupt before RunOut, as it would not finish otherwise.
    if (c.given == -1) {
      TERef next;
      next.Adopt(new TCInterruptAE);
      Queue(next, kQueueReplacesEqual);
    }
    RunOut(action);
    EXPECT_TRUE(action->runningFlags & kActionSucceeded) << c.given;
  }
}

TEST_F(AnimationsInAWorld, SpawnAnimationsStartAtFullWeight) {
  TCSpawnAnimationAE* spawn = Play<TCSpawnAnimationAE>(0);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), spawn);
  TRETrackAM* track = Character()->GetMixer()->GetTrack(3);
  ASSERT_NE(track, nullptr);
  // The weight is read at the mixer's current time straight after the first update, so a fade-in
  // that was still climbing would give less than 1.
  EXPECT_EQ(track->GetWeightAt(Character()->GetMixer()->animationMixer.GetCurrentTime()), 1.0f);
  // Without an animation the start fails.
  TERef bare;
  // This action gets neither a resource nor a link. The reference in bare keeps it alive after the
  // refused start, so the missing started flag can be checked.
  bare.Adopt(new TCAnimationAE);
  Queue(bare, 0x00);
  RunOut(spawn);
  EXPECT_FALSE(bare.As<TCAnimationAE>()->runningFlags & kActionStarted);
}

}  // namespace
