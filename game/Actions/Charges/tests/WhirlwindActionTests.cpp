// Whirlwind moves: the walk along the way-point markers at the set speed,
// area damage at even distances across markers, rotations reached on
// arrival, the target lock and vanish count held while spinning, paths that
// end at once or loop on one spot, and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/Charges/WhirlwindActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Sends a character along way-point markers and records where area damage lands instead of dealing
// it. The damage dealer is a plain function, so the hits go into this shared list, which SetUp
// empties before each test. Begin queues the action and takes it into the spin with two tiny
// updates, and the tests then advance time and compare position, phase, locks and hits. The last
// test checks the setters and the archive without any world.
std::vector<TEVector3> g_hits;

int32_t RecordHit(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  EXPECT_NE(event->source.Get(), nullptr);
  g_hits.push_back(sphere->centre);
  return 0;
}

class Whirlwinds : public bodytest::BodyWorld {
 protected:
  // The dealer is set on the action class, not on one action, so it would outlast the test if
  // TearDown did not take it away. At 4 m/s an update of 100000 microseconds covers 0.4 m, which
  // with a 1 m interval puts a hit in some updates and none in others.
  void SetUp() override {
    BodyWorld::SetUp();
    g_hits.clear();
    TCWhirlwindMoveAE::SetAreaDamageDealer(&RecordHit);
    whirlwind = AddAction<TCWhirlwindMoveAR>(TCWhirlwindMoveAR::kClassId);
    whirlwind->velocity = 4.0f;
    whirlwind->stepInterval = 1.0f;
    c = Stand(20, 20);
    start = c->GetWorldTransform().position;
  }
  void TearDown() override {
    TCWhirlwindMoveAE::SetAreaDamageDealer(nullptr);
    BodyWorld::TearDown();
  }
  // Offsets are in metres from where the character first stood, not from where it is now. The
  // position is read back after placing, so only the rotation changes.
  TWaypointMarkerOE* Marker(float dx, float dz, float heading = 0.0f) {
    auto* marker = Place<TWaypointMarkerOE>({start.x + dx, start.y, start.z + dz}, 0.5f);
    TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    QuaternionRotateY(&rotation, heading);
    marker->SetWorldTransform({marker->GetWorldTransform().position, rotation}, true);
    return marker;
  }
  // A null first marker is allowed and gives a path with nothing to walk. The reference is also
  // stored in actions, so the returned pointer outlives this function.
  TCWhirlwindMoveAE* Begin(TWaypointMarkerOE* first) {
    TERef made;
    EXPECT_GE(whirlwind->CreateAction(made), 0);
    auto* action = made.As<TCWhirlwindMoveAE>();
    actions.push_back(made);
    TCWhirlwindRequest request;
    request.startWaypoint = first;
    EXPECT_EQ(action->FillRequest(MakeActionRequest(kActionRequestWhirlwind, request)), 0);
    EXPECT_GE(c->actionControl.QueueAction(action, 1, 0x09), 0);
    Step(1);  // starts; no speeding-up animation: the spin begins at the next update
    Step(1);
    EXPECT_EQ(action->phase, TCWhirlwindMoveAE::kSpin);
    return action;
  }
  TCWhirlwindMoveAR* whirlwind = nullptr;
  TCharacterE* c = nullptr;
  TEVector3 start{};
};

TEST_F(Whirlwinds, DamageEveryMetreAcrossMarkersAndTheRotationReachedOnArrival) {
  const float quarter = 1.5707964f;
  auto* first = Marker(1.5f, 0.0f, quarter);
  auto* second = Marker(1.5f, 2.3f, 2.0f * quarter);
  first->nextWaypoints[0].target = second;
  auto* action = Begin(first);
  EXPECT_EQ(c->weakenedLock, 1) << "the target lock is held while spinning";
  EXPECT_EQ(c->vanishCount, 1);
  // Four updates cover 1.6 m: 1.5 m to the first marker and 0.1 m along the next leg. The rest of
  // an update is thus carried past a marker instead of being lost there.
  for (int i = 0; i < 4; ++i) Step(100000);
  EXPECT_NEAR(c->GetWorldTransform().position.x, start.x + 1.5f, 0.001f) << "on past the first marker";
  EXPECT_NEAR(c->GetWorldTransform().position.z, start.z + 0.1f, 0.001f);
  // The remaining 2.2 m take 0.55 s, so six updates suffice, and the count keeps the loop finite
  // if the path should not end.
  for (int i = 0; i < 6 && action->phase == TCWhirlwindMoveAE::kSpin; ++i) Step(100000);
  EXPECT_EQ(action->phase, TCWhirlwindMoveAE::kSlowDown);
  EXPECT_EQ(c->weakenedLock, 0) << "given back when the path ends";
  ASSERT_EQ(g_hits.size(), 4u) << "at the start and after 1, 2 and 3 m of 3.8 m";
  for (size_t i = 0; i < g_hits.size(); ++i) {
    const TEVector3& hit = g_hits[i];
    // Each leg runs along one axis, so the sum of both offsets is the distance walked. The hit at
    // 2 m, for example, lies 1.5 m along x and 0.5 m along z, which shows the interval is not
    // restarted at a marker.
    const float along = std::fabs(hit.x - start.x) + std::fabs(hit.z - start.z);  // an L-shaped path
    EXPECT_NEAR(along, static_cast<float>(i), 0.001f) << i;
  }
  const TEQuaternion& rotation = c->GetWorldTransform().rotation;
  const TEQuaternion& wanted = second->GetWorldTransform().rotation;
  // A quaternion and its negative are the same rotation, hence the absolute value of the product;
  // 1 means the rotations agree.
  EXPECT_NEAR(std::fabs(rotation.x * wanted.x + rotation.y * wanted.y + rotation.z * wanted.z + rotation.w * wanted.w),
              1.0f, 0.0001f);
  for (int i = 0; i < 3; ++i) Step(100000);
  EXPECT_NE(c->actionControl.GetCurrentAction(), action) << "ends after its slowing down";
  EXPECT_EQ(c->vanishCount, 0);
}

TEST_F(Whirlwinds, PathsWithoutANextMarkerEndAtTheirFirst) {
  auto* lonely = Marker(0.0f, 1.0f);
  auto* action = Begin(lonely);
  // Half a second would cover 2 m, but the marker is 1 m away, so the walk has to stop there and
  // drop the rest.
  Step(500000);
  EXPECT_EQ(action->phase, TCWhirlwindMoveAE::kSlowDown) << "moved to it and slows";
  EXPECT_NEAR(c->GetWorldTransform().position.z, start.z + 1.0f, 0.001f);
  c->actionControl.Reset();
  EXPECT_EQ(c->weakenedLock, 0);

  auto* none = Begin(nullptr);
  Step(100000);
  EXPECT_EQ(none->phase, TCWhirlwindMoveAE::kSlowDown) << "no start marker: no path to walk";
}

TEST_F(Whirlwinds, StoppingWhileSpinningGivesTheLockBack) {
  auto* a = Marker(0.0f, 5.0f);
  Begin(a);
  Step(100000);
  ASSERT_EQ(c->weakenedLock, 1);
  // The reset cuts the spin off long before the 5 m are walked, so the lock and the vanish count
  // must be returned by the ending itself and not only by reaching the last marker.
  c->actionControl.Reset();
  EXPECT_EQ(c->weakenedLock, 0);
  EXPECT_EQ(c->vanishCount, 0);
}

TEST_F(Whirlwinds, StoredZeroesAndALoopOnOneSpotStillEndTheUpdate) {
  // A pack may store 0 where the editor keeps 0.01: read as 0.01 the walk
  // goes on (stored 0 would deal damage forever without moving).
  whirlwind->stepInterval = 0.0f;
  auto* far = Marker(0.0f, 5.0f);
  Begin(far);
  Step(100000);
  EXPECT_NEAR(c->GetWorldTransform().position.z, start.z + 0.4f, 0.001f);
  // The 0.4 m walked hold 40 intervals, plus the hit at the start. The tolerance of one allows for
  // rounding when many small steps are added up.
  EXPECT_NEAR(static_cast<float>(g_hits.size()), 41.0f, 1.0f) << "every 0.01 m";
  c->actionControl.Reset();

  // Two markers on one spot leading to each other: the update ends when a
  // round of them gains nothing.
  g_hits.clear();
  whirlwind->velocity = 0.0f;
  whirlwind->stepInterval = 0.0f;
  auto* a = Marker(0.0f, 0.0f);
  auto* b = Marker(0.0f, 0.0f);
  a->nextWaypoints[0].target = b;
  b->nextWaypoints[0].target = a;
  auto* action = Begin(a);
  // The distance between the markers is zero, so going round uses up none of the update's second.
  // Without a stop after a fruitless round, this call would not return.
  Step(1000000);
  EXPECT_EQ(action->phase, TCWhirlwindMoveAE::kSpin) << "the loop is walked again next update";
  EXPECT_LE(g_hits.size(), 3u);
}

TEST(WhirlwindResources, SettersAndStoredFields) {
  TCWhirlwindMoveAR whirlwind;
  EXPECT_EQ(whirlwind.significance, 3);
  // Velocity and interval are held at 0.01 or more, since the walk advances by them, while a
  // negative radius becomes 0.
  ASSERT_TRUE(props::SetFloat(&whirlwind, "Movement Velocity (> 0) (m/s)", 0.0f));
  EXPECT_EQ(whirlwind.velocity, 0.01f);
  ASSERT_TRUE(props::SetFloat(&whirlwind, "Area Damage Step Interval (> 0.0) (m)", -3.0f));
  EXPECT_EQ(whirlwind.stepInterval, 0.01f);
  ASSERT_TRUE(props::SetFloat(&whirlwind, "Area Damage Radius (> 0.0) (m)", -3.0f));
  EXPECT_EQ(whirlwind.damageRadius, 0.0f);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(whirlwind);
  std::vector<int32_t> ids;
  // All ten fields are expected in ascending order, including those this test never set.
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 40, 49)) ids.push_back(e.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{40, 41, 42, 43, 44, 45, 46, 47, 48, 49}));
  const auto velocity = testsupport::ArchiveEntriesBetween(bytes, 46, 46);
  ASSERT_EQ(velocity.size(), 1u);
  EXPECT_EQ(velocity[0].second, testsupport::ByteFixture().F32(0.01f).Vector());
  // Reading is tried on every seventh prefix length, starting with an empty one. The result is not
  // looked at; the point is that reading cut data returns at all.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TCWhirlwindMoveAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

}  // namespace
