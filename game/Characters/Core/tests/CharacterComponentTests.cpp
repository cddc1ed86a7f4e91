// The character's small components: the move track's growth, stop search,
// trimming and pass-over marks; the way-point table's markers, radius clamp
// and stored form; remembered entities; the stepped regeneration.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;

namespace {

// Places each point at the centre of its half-metre cell, so node x = 3 gives 3 * 0.5 + 0.25 =
// 1.75. The height is 0 throughout. The second of each pair is the pass-over flag that AppendPoint
// stores with the point.
TCMoveTrack TrackOf(const std::vector<std::pair<TKZNode, uint8_t>>& points) {
  TCMoveTrack track;
  for (const auto& [node, flag] : points) {
    track.AppendPoint({node.x * 0.5f + 0.25f, 0.0f, node.z * 0.5f + 0.25f}, node, flag);
  }
  return track;
}

}  // namespace

TEST(CharacterMoveTrack, GrowsByTheBaseLibraryRule) {
  TCMoveTrack track;
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 96; ++i) {
    track.AppendPoint({0, 0, 0}, {i, 0, 0}, 0);
    if (capacities.empty() || capacities.back() != track.Capacity()) capacities.push_back(track.Capacity());
  }
  // The capacity grows by 4 up to 12, by 16 up to 76, and from there by a quarter rounded down: 76
  // + 19 = 95, then 95 + 23 = 118. The loop runs to 96 points because only the 96th append
  // outgrows 95 and shows the last step.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  EXPECT_EQ(track.Count(), 96);
  EXPECT_EQ(track.Point(95).node.x, 95);

  TCMoveTrack sized;
  sized.SetCount(9);
  // SetCount follows the same steps as appending, so 9 points get the 12 of the sequence 4, 8, 12
  // and not exactly 9.
  EXPECT_EQ(sized.Capacity(), 12);
  sized.SetCount(2);
  EXPECT_EQ(sized.Capacity(), 12) << "shrinking the count keeps the storage";
  EXPECT_EQ(sized.Count(), 2);

  TCMoveTrack copy;
  copy.CopyFrom(track);
  EXPECT_EQ(copy.Count(), 96);
  EXPECT_EQ(copy.Point(40).node.x, 40);
}

TEST(CharacterMoveTrack, NextStopIndexAndFindPointByNode) {
  const TCMoveTrack track = TrackOf({{{0, 0, 1}, 0}, {{1, 0, 1}, 1}, {{2, 0, 1}, 0}, {{1, 0, 1}, 1}, {{3, 0, 1}, 1}});
  struct Case {
    int32_t from, expected;
  };
  // An unflagged point is its own stop, so 0 gives 0 and 2 gives 2. A flagged one is skipped, so 1
  // gives 2. Point 4 is flagged too but ends the track, so the search from 3 stops there, and a
  // start past the end also gives the last index.
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{9, 4}}) {
    EXPECT_EQ(track.NextStopIndex(c.from), c.expected) << "from " << c.from;
  }
  EXPECT_EQ(TCMoveTrack().NextStopIndex(0), -1);
  EXPECT_EQ(track.FindPointByNode({1, 0, 1}), 3) << "the last of two";
  // Node 1, 0 is on the track, but the third component differs, so all three have to match.
  EXPECT_EQ(track.FindPointByNode({1, 0, 2}), -1);
  EXPECT_EQ(track.LastNode({7, 7, 7}), (TKZNode{3, 0, 1}));
  // The argument is the fallback that an empty track hands back. With points present, as above, it
  // is ignored.
  EXPECT_EQ(TCMoveTrack().LastNode({7, 7, 7}), (TKZNode{7, 7, 7}));
}

TEST(CharacterMoveTrack, TrimToDistanceCutsTheSegmentThatCrossesTheDistance) {
  // Points 2 m apart along x; nodes are half-metre cells.
  auto straight = [] {
    // The x positions are 0.1, 2.1, 4.1 and 6.1, and doubling and truncating them gives the nodes
    // 0, 4, 8 and 12.
    TCMoveTrack track;
    for (int32_t i = 0; i < 4; ++i) {
      const float x = 2.0f * i + 0.1f;
      track.AppendPoint({x, 0.0f, 0.1f}, {static_cast<int32_t>(x * 2.0f), 0, 1}, 0);
    }
    return track;
  };
  // Cut at 3 m short of x = 6.1: lands at x = 3.1, in the node of neither
  // neighbour, so the point inside takes it and ends the route.
  TCMoveTrack track = straight();
  // Point 1 is 4 m from the target and point 2 is 2 m, so the 3 m distance is crossed between
  // them. Point 2 moves to the cut and point 3 is dropped, which leaves three points.
  track.TrimToDistance({6.1f, 0.0f, 0.1f}, 3.0f);
  ASSERT_EQ(track.Count(), 3);
  EXPECT_NEAR(track.Point(2).position.x, 3.1f, 1e-5f);
  EXPECT_EQ(track.Point(2).node.x, 8) << "the node stays";

  // A cut inside the predecessor's node moves the predecessor instead.
  track = straight();
  track.TrimToDistance({6.1f, 0.0f, 0.1f}, 3.9f);  // cut at x = 2.2 in node 4 of point 1 (x = 2.1)
  // The cut at 2.2 falls in cell 4, which point 1 already holds. Keeping point 2 as well would put
  // two points in one node, so the track ends at point 1.
  ASSERT_EQ(track.Count(), 2);
  EXPECT_NEAR(track.Point(1).position.x, 2.2f, 1e-5f);

  // Nothing inside d, the first point inside, or d = 0: unchanged.
  for (const auto& [point, d] : std::vector<std::pair<TEVector3, float>>{
           {{100.0f, 0.0f, 0.0f}, 5.0f}, {{0.1f, 0.0f, 0.1f}, 1.0f}, {{4.1f, 0.0f, 0.1f}, 0.0f}}) {
    // Trimming changes the track in place, so each case starts from a new one. In the first case
    // the nearest point is 93.9 m away; in the second no segment leads up to the first point that
    // could be cut.
    track = straight();
    track.TrimToDistance(point, d);
    EXPECT_EQ(track.Count(), 4);
    EXPECT_EQ(track.Point(3).position.x, 6.1f);
    EXPECT_EQ(track.Point(0).position.x, 0.1f);
  }
}

TEST(CharacterMoveTrack, MarkPassThroughPointsNeedsOrthogonalUnflaggedNeighbours) {
  // 0-1-2 step orthogonally, 3 is diagonal from 2, 4 is flagged already.
  TCMoveTrack track = TrackOf({{{0, 0, 0}, 0},
                               {{1, 0, 0}, 0},
                               {{2, 0, 0}, 0},
                               {{2, 1, 0}, 0},
                               {{3, 2, 0}, 0},
                               {{3, 3, 0}, 1},
                               {{3, 4, 0}, 0}});
  // The marks are set from front to back, and each one counts for the next point. Point 1 is
  // flagged, which keeps point 2 clear. Point 3 stays clear because the step on to point 4, from
  // 2, 1 to 3, 2, changes both axes. Point 5 keeps the flag it came with.
  track.MarkPassThroughPoints();
  std::vector<int> flags;
  for (int32_t i = 0; i < track.Count(); ++i) flags.push_back(track.Point(i).passOver);
  // Point 2 would qualify but its predecessor was just flagged; first and
  // last never are.
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 0, 0, 1, 0}));
}

namespace {

class WayPoints : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each test.
  static void SetUpTestSuite() {
    RegisterEntityComponentClasses();
    RegisterCharacterComponentClasses();
  }
  // Gives an entity an id and the owned flag by hand, without an entity manager, so that a link's
  // targetId can be compared with a known number.
  static void Owned(TKZEntity& entity, int32_t id) {
    entity.id = id;
    entity.flags |= TKZEntity::kFlagOwned;
  }
};

}  // namespace

TEST_F(WayPoints, SetMarkerTakesMinusOneForHomeAndRefusesOtherIndexes) {
  TKZEntity marker, homeMarker;
  Owned(marker, 7);
  Owned(homeMarker, 9);
  TCWayPointTable table;
  // The marker indexes are 0 to 3. 4 and -2 lie just outside the accepted range at either end, and
  // a refused call must leave every link, home included, at -1.
  EXPECT_FALSE(table.SetMarker(&marker, 4));
  EXPECT_FALSE(table.SetMarker(&marker, -2));
  for (const TCWPMarkerOELink& link : table.markers) EXPECT_EQ(link.targetId, -1);
  EXPECT_EQ(table.home.targetId, -1);
  EXPECT_TRUE(table.SetMarker(&homeMarker, -1));
  EXPECT_TRUE(table.SetMarker(&marker, 3));
  EXPECT_EQ(table.home.targetId, 9);
  EXPECT_EQ(table.markers[3].targetId, 7);
  EXPECT_EQ(table.markers[0].targetId, -1);
  table.ReleaseLinks();
  EXPECT_FALSE(table.home.target);
  EXPECT_FALSE(table.markers[3].target);
}

TEST_F(WayPoints, TheHomeRadiusPropertyClampsAtZero) {
  TCWayPointTable table;
  for (const auto& [set, stored] : std::vector<std::pair<float, float>>{{-2.0f, 0.0f}, {0.0f, 0.0f}, {3.5f, 3.5f}}) {
    TEPropertyRequest request;
    request.operation = kPropertySet;
    request.name = "Home Marker Radius (>= 0.0) (m)";
    TEPropertyValue value;
    value.value = PropertyWordFromFloat(set);
    table.AccessProperty(&request, &value);
    // A negative radius is stored as 0 and still reports status 0: the value is clamped, not
    // rejected.
    EXPECT_EQ(value.status, 0);
    EXPECT_EQ(table.homeRadius, stored) << set;
  }
}

TEST_F(WayPoints, StoredFormPinsIdsAndTheRadiusDefault) {
  TCWayPointTable table;
  const ArchiveChunk empty;
  ArchiveChunk expected;
  // Chunks 20 to 23 are markers 0 to 3 and chunk 40 is the home link. A link without a target
  // still writes its empty chunk, while the radius, value 41, is written only when it differs from
  // 5.0.
  expected.Chunk(20, empty).Chunk(21, empty).Chunk(22, empty).Chunk(23, empty).Chunk(40, empty);
  EXPECT_EQ(testsupport::WriteArchive(table), expected.Bytes()) << "radius 5.0 is left out";

  ArchiveChunk stored;
  // The id sits as value 10 inside the link's chunk, so chunk 22 with 12 must come back as
  // markers[2].targetId = 12.
  stored.Chunk(20, empty).Chunk(21, empty).Chunk(22, ArchiveChunk().Int(10, 12)).Chunk(23, empty);
  stored.Chunk(40, ArchiveChunk().Int(10, 30)).Float(41, 2.5f);
  TCWayPointTable read;
  ASSERT_TRUE(testsupport::ReadArchive(read, stored.Bytes()));
  EXPECT_EQ(read.markers[2].targetId, 12);
  EXPECT_EQ(read.home.targetId, 30);
  EXPECT_EQ(read.homeRadius, 2.5f);
  EXPECT_EQ(testsupport::WriteArchive(read), stored.Bytes());

  TCWayPointTable defaults;
  // Set to something other than the default first, so that a read that left the field alone would
  // show as 9.0.
  defaults.homeRadius = 9.0f;
  ASSERT_TRUE(testsupport::ReadArchive(defaults, ArchiveChunk().Bytes()));
  EXPECT_EQ(defaults.homeRadius, 5.0f) << "an absent radius reads its default";
}

TEST(CharacterTimedEntities, RememberNeverShortensAndPurgeDropsTheDue) {
  TKZEntity a, b;
  TCTimedEntities timed;
  timed.Remember(&a, 0);
  // An entry expires 1000000 after the time it was remembered: 400000 gives 1400000. Remembering
  // the same entity again updates its entry and adds no second one.
  timed.Remember(&a, 400000);  // within the second: only the expiry moves
  ASSERT_EQ(timed.entries.size(), 1u);
  EXPECT_EQ(timed.entries[0].expiry, 1400000);
  timed.Remember(&a, 100000);  // an earlier time keeps the later expiry
  EXPECT_EQ(timed.entries[0].expiry, 1400000);
  // Expires at 1500000, so it outlives the purge at 1400000 below. The null entity after it adds
  // no entry.
  timed.Remember(&b, 500000);
  timed.Remember(nullptr, 0);
  EXPECT_EQ(timed.entries.size(), 2u);

  timed.PurgeExpired(1400000);  // due exactly: dropped
  EXPECT_FALSE(timed.Contains(&a));
  EXPECT_TRUE(timed.Contains(&b));
  timed.Forget(nullptr);
  timed.Forget(&b);
  EXPECT_TRUE(timed.entries.empty());
}

TEST(CharacterSteppedRegeneration, AdvanceOverDelayAndPeriods) {
  // In order: start value 20 %, maximum 50 %, step 10 % and period 2 s, with the value itself kept
  // as a fraction.
  const TCSteppedRegenerationSettings settings{20.0f, 50.0f, 10.0f, 2.0f};
  struct Case {
    const char* what;
    std::vector<float> steps;
    float value, delayLeft, periodLeft;
  };
  // Each starts at value 0.05, delay 1.0, period left 2.0.
  const std::vector<Case> cases = {
      {"inside the delay", {0.5f}, 0.05f, 0.5f, 2.0f},
      {"the delay used up: the start value", {1.0f}, 0.2f, 0.0f, 2.0f},
      {"a period completed", {3.0f}, 0.3f, 0.0f, 2.0f},
      {"part of a period", {1.0f, 1.5f}, 0.2f, 0.0f, 0.5f},
      {"capped at the maximum", {20.0f}, 0.5f, 0.0f, 2.0f},
      {"nothing for zero or negative seconds", {0.0f, -3.0f}, 0.05f, 1.0f, 2.0f},
  };
  for (const Case& c : cases) {
    TCSteppedRegeneration regen;
    regen.settings = &settings;
    regen.value = 0.05f;
    regen.delayLeft = 1.0f;
    regen.periodLeft = 2.0f;
    // Delay and period carry over between calls. One step of 3.0 uses 1 s for the delay, which
    // sets 0.2, and 2 s for a period, which gives 0.3. One step of 20.0 reaches 0.5 after three
    // periods, and the rest of the time leaves the period at its full 2.0.
    for (float s : c.steps) regen.Advance(s);
    EXPECT_NEAR(regen.value, c.value, 1e-6f) << c.what;
    EXPECT_NEAR(regen.delayLeft, c.delayLeft, 1e-6f) << c.what;
    EXPECT_NEAR(regen.periodLeft, c.periodLeft, 1e-6f) << c.what;
  }

  TCSteppedRegeneration once;
  const TCSteppedRegenerationSettings instant{20.0f, 80.0f, 10.0f, 0.0f};
  once.settings = &instant;
  once.Advance(0.1f);
  EXPECT_FLOAT_EQ(once.value, 0.8f) << "no period: the maximum at once";

  TCSteppedRegeneration none;
  none.Advance(5.0f);
  EXPECT_EQ(none.value, 0.0f) << "no settings";

  // A step that cannot raise the value only moves the period on.
  const TCSteppedRegenerationSettings still{0.0f, 50.0f, 0.0f, 2.0f};
  TCSteppedRegeneration stuck;
  stuck.settings = &still;
  stuck.periodLeft = 2.0f;
  // At 1e9 a float cannot resolve a difference of 2, so taking off one period at a time would
  // never get to the end. The call has to return with the value still 0 and a period left that is
  // above zero.
  stuck.Advance(1e9f);
  EXPECT_EQ(stuck.value, 0.0f);
  EXPECT_GT(stuck.periodLeft, 0.0f);
}

TEST(CharacterScriptControl, OnEventRaisesWithTheIdOnTheStackAndRenewReplaces) {
  // This test does not use the WayPoints fixture, so it registers the classes itself.
  RegisterCharacterComponentClasses();
  TCharacterESC control;
  ASSERT_EQ(control.FindTrigger("OnEvent"), &control.onEvent);
  EXPECT_EQ(control.GetTriggers().GetCount(), 1);
  EXPECT_EQ(control.onEvent.links.GetCount(), 0);
  EXPECT_EQ(control.GetCurrentEventId(), -1);
  TKZEntity entity;
  EXPECT_EQ(control.RaiseOnEvent(&entity, 23, nullptr), 0) << "no script manager: nothing ran";
  EXPECT_EQ(control.GetCurrentEventId(), -1) << "popped again";
  // The ids form a stack whose top is the current event, with -1 when it is empty. Raising 8 on
  // top of 4 must take off only its own entry, so 4 is current again afterwards.
  control.eventIds.Add(4);  // an outer raise in progress
  control.RaiseOnEvent(&entity, 8, nullptr);
  EXPECT_EQ(control.GetCurrentEventId(), 4);

  TERef holder(&control);
  // Renew puts a new object into the holder. The id 4 left on the old control's stack must not
  // come along.
  control.Renew(holder);
  ASSERT_NE(holder.Get(), &control);
  ASSERT_NE(holder.As<TCharacterESC>(), nullptr);
  EXPECT_EQ(holder.As<TCharacterESC>()->eventIds.GetCount(), 0);
}
