// The suspend behaviour: the distance check against the players' characters
// on its own timer, the gap counted only while far and drawn afresh on
// coming near, the suspension's duration, and the resource's stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/SuspendBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// The lambdas in SetUp capture nothing, so the player list they read has to live outside the
// fixture. It holds plain pointers to characters of the current world, and TearDown empties it for
// that reason.
std::vector<TCharacterE*> gPlayers;

// The behaviour is driven by hand: UpdatePriority runs the distance check and the gap, Update runs
// the suspension. Its field timer serves both, holding the remaining gap while idle and the
// remaining duration once Start has run.
class Suspends : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // The installed player services are global, so the previous ones are kept here and put back in
    // TearDown.
    saved = GetBehaviorPlayerCharacters();
    TBehaviorPlayerCharacters players;
    players.playerCount = [](TKZWorld*) { return static_cast<int32_t>(gPlayers.size()); };
    // The index is not checked, so a caller has to stay below the count the first function gives.
    players.playerCharacter = [](TKZWorld*, int32_t i) { return gPlayers[static_cast<size_t>(i)]; };
    SetBehaviorPlayerCharacters(players);
    sleeper = PlaceKind(&kind, 20, 20);
    avatar = PlaceKind(&kind, 22, 20);
    own.distanceFromPlayer = 10.0f;
    own.distanceCheckTime = 1.0f;
    own.timeBetweenSuspends = 5.0f;
    own.suspendDuration = 2.0f;
    behavior.resource = &own;
    // Reset draws from the random generator, so the seed comes first to make each run start from
    // the same timers.
    SeedRandom(3);
    behavior.Reset(sleeper);
  }
  void TearDown() override {
    gPlayers.clear();
    SetBehaviorPlayerCharacters(saved);
    BehaviorWorldFixture::TearDown();
  }
  // The avatar `distance` metres from the sleeper, straight up.
  void AvatarAt(float distance) {
    // The position is set from the sleeper's, not added to the avatar's own, so repeated calls do
    // not add up.
    const TEVector3 here = sleeper->worldTransform.position;
    avatar->worldTransform.position = {here.x, here.y + distance, here.z};
  }

  TBehaviorPlayerCharacters saved;
  TCharacterR kind;
  TCharacterE* sleeper = nullptr;
  TCharacterE* avatar = nullptr;
  TSuspendBR own;
  TSuspendBE behavior;
};

// Near means distance < reach. With a reach of 10, 9.99 is near and exactly 10 is far, and with a
// reach of 0 even a player at distance 0 is far because 0 < 0 is false.
TEST_F(Suspends, TheCheckFindsNearOnlyStrictlyWithinTheDistanceAndNoPlayersIsFar) {
  struct Case {
    bool withPlayer;
    float distance;  // of the avatar, metres (height counts as much)
    float reach;     // "Distance From Player"
    bool far;
  } const cases[] = {
      {false, 0.0f, 10.0f, true}, {true, 9.99f, 10.0f, false}, {true, 10.0f, 10.0f, true},
      {true, 0.0f, 0.0f, true},   {true, 50.0f, 40.0f, true},
  };
  // Each case rebuilds the list and ends it with a null character, which the check has to skip. In
  // the first case that null is the only entry, so nobody is near and the result is far.
  for (const Case& c : cases) {
    gPlayers.clear();
    if (c.withPlayer) gPlayers.push_back(avatar);
    gPlayers.push_back(nullptr);  // a player without a character
    AvatarAt(c.distance);
    own.distanceFromPlayer = c.reach;
    behavior.CheckDistance();
    EXPECT_EQ(behavior.farFromPlayers != 0, c.far) << c.distance << " from " << c.reach;
  }
}

TEST_F(Suspends, ResetDrawsTheFirstCheckAndTheGapWithinTheirRanges) {
  // Over 39 seeds the first check falls between 0 and the check time of 1 s, and the gap stays
  // within 1.5 s of the stored 5 s, which gives 3.5 to 6.5.
  for (uint32_t seed = 1; seed < 40; ++seed) {
    SeedRandom(seed);
    behavior.Reset(sleeper);
    EXPECT_GE(behavior.checkTimer, 0.0f);
    EXPECT_LE(behavior.checkTimer, 1.0f);
    EXPECT_GE(behavior.timer, 3.5f);
    EXPECT_LE(behavior.timer, 6.5f);
  }
  SeedRandom(9);
  behavior.Reset(sleeper);
  const float first = behavior.timer;
  // Seeding with 9 again must repeat the gap exactly, which fails if the draw comes from any other
  // source.
  SeedRandom(9);
  behavior.Reset(sleeper);
  EXPECT_EQ(behavior.timer, first) << "from the simulation's generator";
}

TEST_F(Suspends, DistanceZeroSuspendsAfterEveryGapForTheWholeDuration) {
  own.distanceFromPlayer = 0.0f;
  gPlayers.push_back(avatar);
  AvatarAt(0.0f);
  // The check runs once its timer drops below zero, so from 0 a single microsecond is enough to
  // trigger it.
  behavior.checkTimer = 0.0f;
  behavior.timer = 1.0f;
  behavior.UpdatePriority(0, 1);
  ASSERT_TRUE(behavior.farFromPlayers);
  // One second uses up the gap of 1 s set above, and with the far flag set the behaviour becomes
  // applicable.
  behavior.UpdatePriority(0, 1000000);
  EXPECT_TRUE(behavior.IsApplicable());
  ASSERT_EQ(behavior.Start(sleeper), 0);
  // Start overwrites the used-up gap with the suspension's duration of 2 s in the same field.
  EXPECT_EQ(behavior.timer, 2.0f);
  // 1999999 µs leaves about a millionth of a second of the 2 s, so the suspension still holds. The
  // next 2 µs take it past the end.
  behavior.Update(0, 1999999);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished);
  behavior.Update(0, 2);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  behavior.Stop();
  EXPECT_GE(behavior.timer, 3.5f) << "a fresh gap after the stop";
  EXPECT_FALSE(behavior.IsApplicable());
}

TEST_F(Suspends, CheckTimeZeroChecksOnEveryCall) {
  own.distanceCheckTime = 0.0f;
  behavior.Reset(sleeper);
  EXPECT_EQ(behavior.checkTimer, 0.0f);
  gPlayers.push_back(avatar);
  AvatarAt(50.0f);
  // With a check time of 0 the timer starts at exactly 0, and zero elapsed time leaves it there.
  // It is not below zero, so no check runs.
  behavior.UpdatePriority(0, 0);
  EXPECT_FALSE(behavior.farFromPlayers) << "no check before a positive elapsed time";
  behavior.UpdatePriority(0, 1);
  EXPECT_TRUE(behavior.farFromPlayers);
  // The 1 µs above left the timer just below zero, and a check time of 0 adds nothing back. Each
  // call now checks, even with no time elapsed, and the flag follows the avatar: near, far, near.
  for (float distance : {1.0f, 50.0f, 1.0f}) {
    AvatarAt(distance);
    behavior.UpdatePriority(0, 0);
    EXPECT_EQ(behavior.farFromPlayers != 0, distance > 10.0f) << distance;
  }
}

TEST_F(Suspends, ComingNearDrawsAFreshGapAndStayingNearKeepsIt) {
  // Checking on each call takes the check timer out of the picture, so the flag follows the avatar
  // at once.
  own.distanceCheckTime = 0.0f;
  behavior.Reset(sleeper);
  gPlayers.push_back(avatar);
  AvatarAt(50.0f);
  behavior.UpdatePriority(0, 1);
  ASSERT_TRUE(behavior.farFromPlayers);
  // A known gap is set in place of the drawn one: 1 s less 500000 µs leaves 0.5 s. It also lies
  // below 3.5, so a fresh draw is easy to tell from it.
  behavior.timer = 1.0f;
  behavior.UpdatePriority(0, 500000);
  EXPECT_NEAR(behavior.timer, 0.5f, 1e-5f) << "counted down while far";
  AvatarAt(1.0f);
  behavior.UpdatePriority(0, 1);
  EXPECT_GE(behavior.timer, 3.5f) << "far then near: a fresh gap";
  const float gap = behavior.timer;
  // Two seconds pass while near, both before and after this call. The gap is neither counted down
  // nor drawn again, since only the change from far to near draws one.
  behavior.UpdatePriority(0, 2000000);
  EXPECT_EQ(behavior.timer, gap) << "near: the gap does not run";
}

TEST_F(Suspends, ANearPlayerEndsASuspensionAtTheNextCheck) {
  gPlayers.push_back(avatar);
  AvatarAt(50.0f);
  // Negative timers force the states the test needs: this one makes the next call check the
  // distance, and the one for the gap below makes the behaviour applicable.
  behavior.checkTimer = -1.0f;
  behavior.UpdatePriority(0, 1);
  behavior.timer = -1.0f;
  ASSERT_TRUE(behavior.IsApplicable());
  ASSERT_EQ(behavior.Start(sleeper), 0);
  AvatarAt(1.0f);
  // A tenth of a second until the next check: 50000 µs leaves 0.05 s, so the avatar's move is not
  // yet noticed, and the later 60000 µs go past zero and find it.
  behavior.checkTimer = 0.1f;
  behavior.UpdatePriority(0, 50000);
  behavior.Update(0, 50000);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished) << "before the check";
  const float running = behavior.timer;
  behavior.UpdatePriority(0, 60000);
  EXPECT_EQ(behavior.timer, running) << "running: the gap is not touched";
  // About 1.95 of the 2 s are still left here, so the 1 µs cannot have run the duration out.
  // Update ends the suspension because the last check cleared the far flag.
  behavior.Update(0, 1);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
}

TEST_F(Suspends, TheWholeElapsedTimeCountsBeyondThirtyTwoBits) {
  // A check time of 5000 s keeps a second check from falling due within the 4294.97 s that pass
  // below.
  own.distanceCheckTime = 5000.0f;
  gPlayers.push_back(avatar);
  AvatarAt(50.0f);
  behavior.checkTimer = 0.0f;
  behavior.UpdatePriority(0, 1);
  ASSERT_TRUE(behavior.farFromPlayers);
  behavior.timer = 4000.0f;
  // Cut to 32 bits this value would be 1, and the gap would stay near 4000 s. Counted whole it
  // leaves about -295 s.
  behavior.UpdatePriority(0, (int64_t{1} << 32) + 1);  // 4294.97 s, not 1 µs
  EXPECT_LT(behavior.timer, 0.0f);
  // A float near 4295 has steps of about 0.0005, so the tolerance of 0.001 allows for rounding
  // only.
  EXPECT_NEAR(SuspendSeconds((int64_t{1} << 32) + 1), 4294.967296f, 1e-3f);
}

TEST_F(Suspends, StoredTimesThatAreNotNumbersCountAsZero) {
  // Comparisons with a NaN are false, so a timer holding one would not run out. Each stored time
  // is therefore taken as 0 where a timer is set from it.
  own.distanceCheckTime = std::nanf("");
  own.timeBetweenSuspends = std::nanf("");
  own.suspendDuration = std::nanf("");
  behavior.Reset(sleeper);
  EXPECT_EQ(behavior.checkTimer, 0.0f);
  EXPECT_EQ(behavior.timer, 0.0f);
  behavior.UpdatePriority(0, 1);
  EXPECT_EQ(behavior.checkTimer, -1e-6f) << "checked, and the next check at once";
  EXPECT_TRUE(behavior.IsApplicable()) << "the gap of 0 has passed";
  ASSERT_EQ(behavior.Start(sleeper), 0);
  EXPECT_EQ(behavior.timer, 0.0f);
  behavior.Update(0, 1);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
}

TEST(SuspendResource, StoredFormAndTheEditorKeepsValuesAtZeroOrMore) {
  TSuspendBR resource;
  EXPECT_EQ(resource.distanceFromPlayer, 40.0f);
  EXPECT_EQ(resource.distanceCheckTime, 1.0f);
  EXPECT_EQ(resource.timeBetweenSuspends, 5.0f);
  EXPECT_EQ(resource.suspendDuration, 5.0f);
  EXPECT_EQ(resource.GetCandidateKind(), TCBehaviorResource::kCandidateByMode);
  EXPECT_TRUE(resource.SupportsStumbleInterrupt());
  for (const char* name : {"Distance From Player", "Distance Check Time", "Time Between Suspends", "Suspend Duration"}) {
    // A value of -3 set through the property must read back as 0, and 7.5 must pass unchanged. The
    // loop leaves all four fields at 7.5, which the archive check below relies on.
    ASSERT_TRUE(props::SetFloat(&resource, name, -3.0f)) << name;
    EXPECT_EQ(props::GetFloat(&resource, name), 0.0f) << name;
    ASSERT_TRUE(props::SetFloat(&resource, name, 7.5f)) << name;
    EXPECT_EQ(props::GetFloat(&resource, name), 7.5f) << name;
  }
  resource.distanceFromPlayer = 12.0f;
  resource.suspendDuration = -1.0f;  // stored data is not clamped
  TSuspendBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(resource)));
  EXPECT_EQ(back.distanceFromPlayer, 12.0f);
  // This and the next value are the 7.5 left by the loop. The negative duration comes back as -1
  // since it was assigned to the field directly, and neither writing nor reading limits it.
  EXPECT_EQ(back.distanceCheckTime, 7.5f);
  EXPECT_EQ(back.timeBetweenSuspends, 7.5f);
  EXPECT_EQ(back.suspendDuration, -1.0f);
  TSuspendBE behavior;
  EXPECT_EQ(behavior.GetIdlePriority(), 39);
  EXPECT_EQ(behavior.GetRunningPriority(), 39);
  EXPECT_EQ(behavior.GetStartMode(), 0);
}

// The stored form: the base's fields, then 50 to 53 when not at their
// defaults.
TEST(SuspendResource, StoredFormBytes) {
  // Three fields get values other than their defaults, and the time between suspends keeps its 5.
  // Field 52 is therefore missing from the expected bytes, and reading must fill it from the
  // default.
  TSuspendBR resource;
  resource.distanceFromPlayer = 12.0f;
  resource.distanceCheckTime = 0.5f;
  resource.suspendDuration = 8.0f;
  testsupport::ArchiveChunk expected = behaviorworld::BehaviorResourceBaseChunk(resource);
  expected.Float(50, 12.0f)
      .Float(51, 0.5f)
      .Float(53, 8.0f);
  EXPECT_EQ(testsupport::WriteArchive(resource), expected.Bytes());
  TSuspendBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  EXPECT_EQ(back.timeBetweenSuspends, 5.0f) << "absent: the default";
  EXPECT_EQ(back.distanceCheckTime, 0.5f);
  std::vector<uint8_t> cut = expected.Bytes();
  // Reads each shorter beginning of the data, from no bytes up to all but the last, into a new
  // resource. The result is not looked at: the loop only requires that reading returns.
  for (size_t keep = 0; keep < cut.size(); ++keep) {
    TSuspendBR truncated;
    testsupport::ReadArchive(truncated, std::vector<uint8_t>(cut.begin(), cut.begin() + static_cast<long>(keep)));
  }
}

}  // namespace
