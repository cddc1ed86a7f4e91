// Sucked-into and send actions: the suction motion's limits, victims pulled
// into a source and disintegrated once, and send gestures retargeted by
// repeated orders and ended by a lost target.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Postures/SuckedIntoActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Objects/Objects.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// The answer depends on the speeds alone here, and a start speed of zero is accepted while zero
// acceleration or zero top speed is not, since a motion without either would never get going.
TEST(SuctionMotion, RefusesBadSpeedsAndPullsInAStraightLine) {
  TCSuctionState state;
  const struct {
    float initial, acceleration, top;
    int32_t answer;
  } cases[] = {
      {0.0f, 1.0f, 1.0f, 0},    // a standing start
      {-0.1f, 1.0f, 1.0f, -1},  // negative start speed
      {1.0f, 0.0f, 1.0f, -1},   // no acceleration
      {1.0f, 1.0f, 0.0f, -1},   // no top speed
      {1.0f, 1.0f, -2.0f, -1},
  };
  for (const auto& c : cases) {
    TCSuctionParameters values;
    values.initialSpeed = c.initial;
    values.acceleration = c.acceleration;
    values.maxSpeed = c.top;
    // Dirtied before each call, so the zero seen afterwards must have been written by
    // InitSuctionMotion itself, on refusal as well as on success.
    state.remaining = 5.0f;
    EXPECT_EQ(InitSuctionMotion(&state, values), c.answer) << c.initial << " " << c.acceleration << " " << c.top;
    EXPECT_EQ(state.remaining, 0.0f) << "reset either way";
  }
  // Both speeds are valid this time, so the refusal can come only from the missing entity and
  // source.
  TCSuctionParameters values;
  values.acceleration = 1.0f;
  values.maxSpeed = 1.0f;
  EXPECT_EQ(StartSuctionMotion(&state, values, nullptr), -1) << "no entity, no source";
}

TEST(SuckedIntoResource, StoredFieldsAndDefaults) {
  TCSuckedIntoAR empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_TRUE(empty.gib);
  // Stores the opposite of the default: a reader that skipped field 31 would leave gib true and
  // fail the check below.
  const ArchiveChunk form = ArchiveChunk().Byte(31, 0);
  TCSuckedIntoAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_FALSE(read.gib);
  EXPECT_STREQ(read.GetDisplayName(), "Sucked Into");
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  bool gibWritten = false;
  // Looks for field 31 among all entries, so other fields and their order don't matter, but its
  // payload must be exactly one zero byte.
  for (const auto& mine : written) gibWritten = gibWritten || (mine.first == 31 && mine.second == std::vector<uint8_t>{0});
  EXPECT_TRUE(gibWritten) << "field 31, one byte";
  const std::vector<uint8_t> bytes = form.Bytes();
  // Feeds each proper prefix, from no bytes at all to one short of the whole. The result is
  // ignored, as the reader just has to return from a chunk that ends too early.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCSuckedIntoAR cutRead;
    testsupport::ReadArchive(cutRead, bytes.data(), cut);
  }
}

TEST(SendResource, PointAtIsField41) {
  // The link's own chunk: its index as field 11.
  const ArchiveChunk form = ArchiveChunk().Chunk(41, ArchiveChunk().Int(11, 2));
  TCSendAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.pointAt.index, 2);
  EXPECT_STREQ(read.GetDisplayName(), "Send");
  const std::vector<uint8_t> bytes = form.Bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCSendAR cutRead;
    testsupport::ReadArchive(cutRead, bytes.data(), cut);
  }
}

// Puts a living character at z 100 in front of a source, with one suction and one send resource to
// act on. Tests move the source or change the resources before they queue anything.
class Suction : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    sucked = AddAction<TCSuckedIntoAR>(TCSuckedIntoAR::kClassId);
    sucked->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    TERef item;
    item.Adopt(new TMultimediaItemR);
    sucked->disintegrateMedia.Add(item.Get());
    send = AddAction<TCSendAR>(TCSendAR::kClassId);
    send->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    // Life well above zero lets the tests tell the two deaths apart: the tracker's way brings it
    // to zero, dying at once leaves it as it was.
    Character()->lifeTracker.life = 10.0f;
    InDefaultSet(sucked);
    source = Place<TCustomOE>({100.0f, 0.0f, 110.0f}, 0.5f);  // ten metres ahead
  }
  // Speeds of a slow pull: 1 m/s from a standing start, 1 m/s².
  int32_t Suck() {
    // The cap is reached after one second and 0.5 m. The ten metres of the fixture therefore take
    // about 10.5 s, long enough to catch the pull half way.
    TCSuctionParameters values;
    values.source = source;
    values.acceleration = 1.0f;
    values.maxSpeed = 1.0f;
    const TCActionRequest request = MakeActionRequest(kActionRequestSuction, values);
    return Character()->StartSuckedInto(nullptr, request);
  }
  // A live minion in the world, the target of send orders.
  TMinionE* Minion() {
    auto* minion = Place<TMinionE>({104.0f, 0.0f, 104.0f}, 0.5f);
    minion->lifeTracker.Bind(&kind()->lifeValues);
    // Set after Bind, so the minion has 10 whatever Bind leaves there.
    minion->lifeTracker.life = 10.0f;
    return minion;
  }
  TActionEntity* Current() { return Character()->actionControl.GetCurrentAction(); }

  TCSuckedIntoAR* sucked = nullptr;
  TCSendAR* send = nullptr;
  TCustomOE* source = nullptr;
};

// From a standing start at 1 m/s², the 0.5 m to the moved source take one second, about 30 ticks.
// The loop allows twice that.
TEST_F(Suction, PulledToTheSourceThenDisintegratedOnce) {
  sucked->gib = false;  // killed at once
  source->SetWorldTransform({{100.0f, 0.0f, 100.5f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  ASSERT_GE(Suck(), 0);
  // Has to be read before the first Tick, while the action still waits in the queue.
  EXPECT_EQ(Character()->actionControl.GetQueuedAction(0)->priority, 2);
  for (int i = 0; i < 60 && !Character()->IsDead(); ++i) Tick();
  EXPECT_TRUE(Character()->IsDead());
  EXPECT_NEAR(Character()->GetWorldTransform().position.z, 100.5f, 1e-4f) << "at the source";
  EXPECT_GT(Character()->lifeTracker.life, 0.0f) << "died at once, not through the tracker";
  EXPECT_EQ(Character()->multimedia.firedCount, 1);
}

TEST_F(Suction, StoppedEarlyStillKillsOnceAndWaitsForNoQueuedAction) {
  ASSERT_GE(Suck(), 0);
  // Two ticks are enough to have the action running and the body moving, yet far too few to
  // arrive.
  Tick();
  Tick();
  TActionEntity* running = Current();
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(running->IsKindOf(TCSuckedIntoAE::kClassId));
  EXPECT_FALSE(running->CanBeInterruptedBy(nullptr, nullptr)) << "nothing replaces a suction";
  EXPECT_FALSE(Character()->IsDead());
  const float z = Character()->GetWorldTransform().position.z;
  EXPECT_GT(z, 100.0f) << "pulled towards the source";
  EXPECT_LT(z, 110.0f);
  // Holds a reference across the stop, so the action outlives it even if the control drops its
  // own.
  TERef keep(running);
  const int64_t now = Character()->localTime;
  Character()->actionControl.StopCurrentAction(running, &now);
  EXPECT_TRUE(Character()->IsDead());
  EXPECT_FALSE(Character()->lifeTracker.life > 0.0f) << "Gib: killed through the life tracker";
  // One more update after the death, which would show a second firing if the end of the action
  // were handled again.
  Tick();
  EXPECT_EQ(Character()->multimedia.firedCount, 1) << "disintegrated once";
}

// The same gib setting leaves life above zero in the arrival test, so it is the controlled flag
// that sends this death through the tracker.
TEST_F(Suction, ControlledCharacterIsKilledThroughTheTrackerEvenWithoutGib) {
  sucked->gib = false;
  Character()->stateFlags |= TCharacterE::kStateControlled;
  ASSERT_GE(Suck(), 0);
  Tick();
  Tick();
  TERef keep(Current());
  const int64_t now = Character()->localTime;
  Character()->actionControl.StopCurrentAction(Current(), &now);
  EXPECT_TRUE(Character()->IsDead());
  EXPECT_FALSE(Character()->lifeTracker.life > 0.0f);
}

// Queueing doesn't check the speeds, so the order is accepted with a number. The refusal comes
// when the action starts on the first tick, before it has touched the position.
TEST_F(Suction, BadSpeedsLeaveTheMotionEmptyAndTheStartFails) {
  TCSuctionParameters values;
  values.source = source;
  values.acceleration = 0.0f;
  values.maxSpeed = 1.0f;
  const TCActionRequest request = MakeActionRequest(kActionRequestSuction, values);
  ASSERT_GE(Character()->StartSuckedInto(nullptr, request), 0);
  Tick();
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(Character()->GetWorldTransform().position.z, 100.0f) << "not moved";
}

TEST_F(Suction, RepeatedSendsRetargetOneGesture) {
  TCharacterE* c = Character();
  TMinionE* minion = Minion();
  TCSendRequest order{TERef(minion), {104.0f, 0.0f, 104.0f}};
  const int32_t first = c->StartSend(order);
  ASSERT_GE(first, 0);
  EXPECT_EQ(c->actionControl.GetQueuedAction(0)->queueFlags, 9);
  Tick();
  for (int i = 0; i < 20; ++i) Tick();  // 0.7 s into the one-second gesture
  ASSERT_NE(Current(), nullptr);
  ASSERT_TRUE(Current()->IsKindOf(TCSendAE::kClassId));
  order.position = {90.0f, 0.0f, 104.0f};
  EXPECT_EQ(c->StartSend(order), first) << "the running gesture's number";
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
  EXPECT_EQ(static_cast<TCSendAE*>(Current())->sendPosition.x, 90.0f);
  // 36 ticks in all, past the one second counted from the first order. Still running means the
  // second order at 0.7 s restarted the clock, which now ends at about 1.7 s.
  for (int i = 0; i < 15; ++i) Tick();  // 1.2 s: the retargeted gesture goes on
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->sequenceNumber, first);
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_EQ(Current(), nullptr) << "played out";
  EXPECT_EQ(c->StartSend(TCSendRequest{}), -1) << "no entity";
  // The minion is valid here, so it is the infinite coordinate that gets the order refused.
  EXPECT_EQ(c->StartSend(TCSendRequest{TERef(minion), {0.0f, __builtin_huge_valf(), 0.0f}}), -1);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
}

TEST_F(Suction, SendEndsWhenItsMinionDies) {
  TCharacterE* c = Character();
  TMinionE* minion = Minion();
  ASSERT_GE(c->StartSend(TCSendRequest{TERef(minion), {104.0f, 0.0f, 104.0f}}), 0);
  Tick();
  Tick();
  ASSERT_NE(Current(), nullptr);
  // Sets the flag directly and leaves life at 10, so the send must go by the flag. Only a few
  // ticks have passed, so the gesture can't have played out by itself.
  minion->dead = 1;
  Tick();
  EXPECT_EQ(Current(), nullptr);
}

}  // namespace
