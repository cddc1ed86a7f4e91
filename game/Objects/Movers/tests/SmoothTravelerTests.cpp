// The smooth-path traveller: the ends of a path, a lone marker, starting at
// the last marker, distance 0 and an inactive traveller as one table; the
// hundred-round limit; direction and transform along a straight path.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Movers/SmoothWaypointTraveler.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZWorld.h"

namespace smoothtravelertests {

// Remembers each marker it is told of, by index along the path.
class RecordingTraveler : public TStrictSmoothWaypointTraveler {
 public:
  // Has to be set before the traveller can report a marker, because OnMarkerReached reads through
  // it without a null test.
  std::vector<TSmoothWaypointMarkerOE*>* path = nullptr;
  std::vector<std::pair<int32_t, bool>> reports;

 protected:
  void OnMarkerReached(TSmoothWaypointMarkerOE* marker, bool forward) override {
    // Stays -1 for a marker that is not in the path, so a wrong marker shows up as a failed
    // comparison rather than being dropped.
    int32_t index = -1;
    for (size_t i = 0; i < path->size(); ++i)
      if ((*path)[i] == marker) index = static_cast<int32_t>(i);
    reports.emplace_back(index, forward);
  }
};

class TravelWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterWaypointMarkerClasses();
  }
  void TearDown() override {
    // The markers' lists of predecessors are emptied first, while the pointers in path can still
    // be followed; refs is cleared last, after the base fixture and the linker are done.
    for (TSmoothWaypointMarkerOE* m : path) m->predecessors.SetCount(0);
    ObjectWorldFixture::TearDown();
    world.waypointLinker.ReleaseRef();
    refs.clear();
  }
  // A chain of `count` markers `spacing` apart along x, each open to the
  // next, linked by the world's linker.
  void Chain(int32_t count, float spacing) {
    // Each call puts a new linker into the world, so the table test can build one chain per row.
    TECreateObject<TSmoothWaypointMarkerLinker>(world.waypointLinker);
    for (int32_t i = 0; i < count; ++i) {
      refs.emplace_back();
      // Marker i stands at x = 2 + spacing * i: Chain(3, 2.0f) gives x = 2, 4 and 6. The positions
      // expected in the tests below are counted from there.
      path.push_back(AddBound<TSmoothWaypointMarkerOE>(refs.back(), &resource, 2.0f + spacing * i, 5.0f));
    }
    // The targets are set before LinkAll runs. The last marker gets none, which makes it the end
    // of the path, and a chain of one gets no link at all.
    for (int32_t i = 0; i + 1 < count; ++i) path[i]->nextWaypoints[0].target = path[i + 1];
    GetWorldWaypointLinker(&world)->LinkAll();
  }
  TSmoothWaypointMarkerOR resource;
  std::vector<TERef> refs;
  std::vector<TSmoothWaypointMarkerOE*> path;
};

struct Step {
  // Signed: a negative distance runs back towards the first marker.
  float distance;
  // What Advance returns: 0 for an inactive traveller, 1 while it still stands on the path with
  // room to go on, 2 when it was stopped by an end.
  int32_t answer;
  std::vector<std::pair<int32_t, bool>> reports;  // new this step: marker index, forward
};
struct Case {
  const char* name;
  int32_t markers;
  int32_t begin;  // -1: never begun
  std::vector<Step> steps;
};

TEST_F(TravelWorld, EndsOfPathsLoneMarkersDistanceNoughtAndInactive) {
  // Segments are 2 long. In the row "last marker" the traveller begins at the end of segment 1-2,
  // so going forward reports marker 2 at once; 0.5 back gives 1 without a report, and 0.6 forward
  // overshoots by 0.1 and reports marker 2 again. Pushing on against an end already reported gives
  // 2 and no new report.
  const std::vector<Case> cases = {
      {"two markers", 2, 0, {{10.0f, 2, {{1, true}}}, {1.0f, 2, {}}, {-10.0f, 2, {{0, false}}}, {-1.0f, 2, {}}}},
      {"lone marker", 1, 0, {{-1.0f, 2, {{0, false}}}, {-1.0f, 2, {}}, {1.0f, 2, {}}}},
      {"last marker", 3, 2, {{1.0f, 2, {{2, true}}}, {-0.5f, 1, {}}, {0.6f, 2, {{2, true}}}}},
      {"distance 0", 2, 0, {{0.0f, 1, {}}, {0.5f, 1, {}}, {0.0f, 1, {}}}},
      {"inactive", 2, -1, {{1.0f, 0, {}}, {0.0f, 0, {}}, {-1.0f, 0, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain(c.markers, 2.0f);
    RecordingTraveler traveler;
    traveler.path = &path;
    if (c.begin >= 0) {
      ASSERT_EQ(traveler.Begin(path[c.begin]), 0);
    }
    const TEVector3 start = traveler.GetPosition();
    // The traveller's reports pile up over the whole row; seen counts those already compared, so
    // each step is checked against its own reports only.
    size_t seen = 0;
    for (const Step& step : c.steps) {
      EXPECT_EQ(traveler.Advance(step.distance), step.answer) << step.distance;
      const std::vector<std::pair<int32_t, bool>> fresh(traveler.reports.begin() + static_cast<std::ptrdiff_t>(seen),
                                                        traveler.reports.end());
      EXPECT_EQ(fresh, step.reports) << step.distance;
      seen = traveler.reports.size();
    }
    if (c.markers == 1) {
      EXPECT_EQ(traveler.GetPosition().x, start.x) << "a lone marker never moves";
    }
    if (c.begin == 2) {
      EXPECT_EQ(traveler.GetStartMarker(), path[1]) << "placed on the segment from its predecessor";
    }
    // The traveller lets go of the path before its markers leave the world. path is emptied
    // afterwards so that the next row's indexes start at 0 again, while refs keeps growing until
    // TearDown.
    traveler.Reset();
    for (TSmoothWaypointMarkerOE* m : path) {
      m->predecessors.SetCount(0);
      world.GetEntityManager().GetRoot().RemoveEntity(m);
    }
    path.clear();
  }
}

TEST_F(TravelWorld, BeginIsRefusedWhileActiveAndWithoutAMarker) {
  Chain(3, 2.0f);
  RecordingTraveler traveler;
  traveler.path = &path;
  EXPECT_EQ(traveler.Begin(nullptr), -1);
  EXPECT_FALSE(traveler.IsActive());
  ASSERT_EQ(traveler.Begin(path[0]), 0);
  EXPECT_EQ(traveler.GetEndMarker(), path[1]);
  EXPECT_EQ(traveler.Begin(path[1]), -1) << "active";
  EXPECT_EQ(traveler.GetStartMarker(), path[0]) << "left where it was";
  EXPECT_TRUE(traveler.CanGoForward());
  EXPECT_FALSE(traveler.CanGoBackward()) << "the first marker has no predecessor";
  // From x = 2 the first 2 units reach marker 1 at x = 4, and the remaining 1 leads into the
  // second segment, to x = 5.
  EXPECT_EQ(traveler.Advance(3.0f), 1);
  EXPECT_TRUE(traveler.CanGoBackward());
  EXPECT_EQ(traveler.GetStartMarker(), path[1]) << "on the second segment";
  EXPECT_NEAR(traveler.GetPosition().x, 5.0f, 0.1f);
  EXPECT_EQ(traveler.reports, (std::vector<std::pair<int32_t, bool>>{{1, true}}));
  // Back over the second marker onto the first segment, arriving at its end.
  EXPECT_EQ(traveler.Advance(-2.0f), 1);
  EXPECT_NEAR(traveler.GetPosition().x, 3.0f, 0.1f);
  EXPECT_EQ(traveler.GetStartMarker(), path[0]);
  EXPECT_EQ(traveler.reports.back(), std::make_pair(1, false));
}

TEST_F(TravelWorld, ALoneMarkerThatGainsALinkStillHasNoSegmentToRunOn) {
  Chain(2, 2.0f);
  // Taken away after LinkAll, so path[0] has neither a next marker nor a predecessor when Begin
  // looks for a segment.
  path[0]->nextWaypoints[0].target.ReleaseRef();
  RecordingTraveler traveler;
  traveler.path = &path;
  ASSERT_EQ(traveler.Begin(path[0]), 0);
  ASSERT_EQ(traveler.GetEndMarker(), nullptr) << "a degenerate segment";
  // CanGoForward sees the marker's links as they are now, whereas the segment was settled in
  // Begin; restoring the link does not give the traveller a segment.
  path[0]->nextWaypoints[0].target = path[1];
  EXPECT_TRUE(traveler.CanGoForward()) << "the marker has an open next way-point now";
  EXPECT_EQ(traveler.Advance(1.0f), 2) << "but the traveller stands on no segment";
  EXPECT_EQ(traveler.GetPosition().x, path[0]->GetWorldTransform().position.x);
  EXPECT_TRUE(traveler.reports.empty());
}

TEST_F(TravelWorld, ADistanceOfMoreThanAHundredSegmentsStopsAfterAHundredRounds) {
  // 149 segments of length 1, so a distance of 1000 would run off the end if the rounds were not
  // limited. The first call passes markers 1 to 100; the 49 segments left fit into the second
  // call.
  Chain(150, 1.0f);
  RecordingTraveler traveler;
  traveler.path = &path;
  ASSERT_EQ(traveler.Begin(path[0]), 0);
  EXPECT_EQ(traveler.Advance(1000.0f), 1) << "still moving: the rest is dropped";
  EXPECT_EQ(traveler.reports.size(), 100u);
  EXPECT_EQ(traveler.GetStartMarker(), path[100]);
  EXPECT_NEAR(traveler.GetPosition().x, path[100]->GetWorldTransform().position.x, 0.1f);
  EXPECT_EQ(traveler.Advance(1000.0f), 2) << "the next call runs on to the end";
  EXPECT_EQ(traveler.reports.back(), std::make_pair(149, true));
}

TEST_F(TravelWorld, DirectionAndTransformFollowThePath) {
  Chain(3, 2.0f);
  RecordingTraveler traveler;
  traveler.path = &path;
  TEVector3 direction;
  EXPECT_EQ(traveler.GetDirection(&direction), -1) << "inactive: no curve";
  TKZTransform at;
  EXPECT_EQ(traveler.GetTransform(&at), -1);
  ASSERT_EQ(traveler.Begin(path[0]), 0);
  // The steps add up: the checks are made at 0, 0.5 and 1.4 along the first segment, which is 2
  // long, so no marker is passed. The first round tests the state straight after Begin.
  for (float step : {0.0f, 0.5f, 0.9f}) {
    if (step > 0.0f) traveler.Advance(step);
    ASSERT_EQ(traveler.GetDirection(&direction), 0);
    EXPECT_GT(direction.x, 0.0f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-4f);
    ASSERT_EQ(traveler.GetTransform(&at), 0);
    EXPECT_EQ(at.position.x, traveler.GetPosition().x);
    TEVector3 forward;
    QuaternionRotateVector(at.rotation, {0.0f, 0.0f, 1.0f}, &forward);
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f) << "faces along the path";
  }
  // Further than the 1.4 travelled so far, so this ends at the first marker.
  traveler.Advance(-5.0f);
  ASSERT_EQ(traveler.GetDirection(&direction), 0);
  EXPECT_GT(direction.x, 0.0f) << "the path's direction, whichever way it went";

  RecordingTraveler lone;
  lone.path = &path;
  ASSERT_EQ(lone.Begin(path[2]), 0);
  // After Reset the traveller answers 0, like one that was never begun.
  lone.Reset();
  EXPECT_EQ(lone.Advance(1.0f), 0);
}

}  // namespace smoothtravelertests
