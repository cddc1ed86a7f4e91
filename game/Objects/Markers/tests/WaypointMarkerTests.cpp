// Path markers: the open index and what it answers, links of the right
// family only, predecessors from the linker, the stored form, and clearing
// visit marks over a long looped path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace waypointmarkertests {

using testsupport::ArchiveChunk;

// Builds path markers of both families in a test world. Tests work with raw pointers, while refs
// holds a reference to each marker made through the helpers, so a marker taken out of the world
// still exists and can be inspected.
class PathWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterWaypointMarkerClasses();
  }
  // The slot is added first because AddBound fills it by reference. Later growth of the vector
  // moves only the references, not the markers, so pointers returned earlier stay valid.
  TWaypointMarkerOE* Waypoint(float x, float z) {
    refs.emplace_back();
    return AddBound<TWaypointMarkerOE>(refs.back(), &waypointResource, x, z);
  }
  TSmoothWaypointMarkerOE* Smooth(float x, float z) {
    refs.emplace_back();
    return AddBound<TSmoothWaypointMarkerOE>(refs.back(), &smoothResource, x, z);
  }
  // Predecessor lists are emptied first, while all the markers still exist; plain waypoints have
  // none and are skipped by the cast. The references go last, so the markers outlive both the base
  // teardown and the release of the linker.
  void TearDown() override {
    for (TERef& ref : refs)
      if (auto* smooth = ref.As<TSmoothWaypointMarkerOE>()) smooth->predecessors.SetCount(0);
    ObjectWorldFixture::TearDown();
    world.waypointLinker.ReleaseRef();
    refs.clear();
  }
  TWaypointMarkerOR waypointResource;
  TSmoothWaypointMarkerOR smoothResource;
  TMarkerObjectR plainResource;  // outlives the markers bound to it
  // Declared after the resources, so members are destroyed in an order that drops the markers
  // first.
  std::vector<TERef> refs;
};

TEST_F(PathWorld, TheOpenIndexOutsideNoughtToThreeIsNoneAndAnswersNoNext) {
  TWaypointMarkerOE* a = Waypoint(10.0f, 10.0f);
  TWaypointMarkerOE* b = Waypoint(12.0f, 10.0f);
  TSmoothWaypointMarkerOE* s = Smooth(14.0f, 10.0f);
  // Only link 0 is filled, so index 0 is the one case below that can answer b.
  ASSERT_EQ(SetWaypointLink(a, 0, b), 0);
  struct Case {
    int32_t set;
    int32_t stored;
  };
  // 4, -7 and 100 lie outside the four links and are stored as -1, while 3 and 0 are kept.
  for (const Case c : {Case{4, -1}, Case{-7, -1}, Case{100, -1}, Case{3, 3}, Case{0, 0}}) {
    for (TKZEntity* marker : {static_cast<TKZEntity*>(a), static_cast<TKZEntity*>(s)}) {
      // The index travels as a 32-bit word, so -7 is passed as 0xFFFFFFF9; reading narrows to 32
      // bits before going back to signed, which recovers -1 on 64-bit builds too.
      ASSERT_TRUE(SetObjectProperty(marker, "Default Open Waypoint Index", static_cast<uint32_t>(c.set)));
      uintptr_t word = 0;
      ASSERT_TRUE(GetObjectProperty(marker, "Default Open Waypoint Index", &word));
      EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(word)), c.stored) << c.set;
      EXPECT_EQ(GetOpenWaypointIndex(marker), c.stored);
    }
    // Index 3 is valid, yet it also answers null because that link is empty.
    EXPECT_EQ(a->GetOpenNextWaypoint(), c.stored == 0 ? b : nullptr) << c.set;
  }
  EXPECT_EQ(SetOpenWaypointIndex(a, 2), 0);
  EXPECT_EQ(SetOpenWaypointIndex(s, 2), 0);
  EXPECT_EQ(GetOpenWaypointIndex(s), 2);
  EXPECT_EQ(SetOpenWaypointIndex(nullptr, 2), -1);
  // The getter's -1 means both "no open waypoint" and "not a path marker"; the setter's return
  // value is what tells the two apart.
  EXPECT_EQ(GetOpenWaypointIndex(nullptr), -1);
  TERef other;
  TMarkerObjectE* neither = AddBound<TMarkerObjectE>(other, &plainResource, 1.0f, 1.0f);
  EXPECT_EQ(GetOpenWaypointIndex(neither), -1);
  EXPECT_EQ(SetOpenWaypointIndex(neither, 1), -1);
}

TEST_F(PathWorld, AnEmptyLinkOrAMarkerOutOfTheWorldAnswersNone) {
  TWaypointMarkerOE* a = Waypoint(10.0f, 10.0f);
  TWaypointMarkerOE* b = Waypoint(12.0f, 10.0f);
  a->SetOpenWaypointIndex(1);
  EXPECT_EQ(a->GetOpenNextWaypoint(), nullptr) << "link 1 is empty";
  ASSERT_EQ(SetWaypointLink(a, 1, b), 0);
  // Setting a link records the target's id beside the reference, and the id is what the stored
  // form keeps.
  EXPECT_EQ(a->nextWaypoints[1].targetId, b->id);
  EXPECT_EQ(a->GetOpenNextWaypoint(), b);
  // The fixture still holds b, so the null below comes from b being out of the world and not from
  // its destruction.
  world.GetEntityManager().GetRoot().RemoveEntity(b);
  EXPECT_EQ(a->GetOpenNextWaypoint(), nullptr) << "its target left the world";

  TSmoothWaypointMarkerOE* s = Smooth(1.0f, 1.0f);
  TSmoothWaypointMarkerOE* t = Smooth(3.0f, 1.0f);
  s->SetOpenWaypointIndex(2);
  ASSERT_EQ(SetWaypointLink(s, 2, t), 0);
  EXPECT_EQ(s->GetOpenNextWaypoint(), t);
  world.GetEntityManager().GetRoot().RemoveEntity(t);
  EXPECT_EQ(s->GetOpenNextWaypoint(), nullptr);
}

TEST_F(PathWorld, WaypointLinksTakeTheirOwnFamilyAndIndicesNoughtToThree) {
  TWaypointMarkerOE* a = Waypoint(10.0f, 10.0f);
  TRallyPointMarkerOE* rally = nullptr;
  {
    // The local resource serves only to check what CreateEntity makes. The marker used below is
    // bound to the fixture's resource instead, because this local one ends with the block.
    refs.emplace_back();
    TRallyPointMarkerOR rallyResource;
    TERef made;
    ASSERT_EQ(rallyResource.CreateEntity(made), S_OK);
    ASSERT_TRUE(made->IsKindOf(TRallyPointMarkerOE::kClassId));
    rally = AddBound<TRallyPointMarkerOE>(refs.back(), &waypointResource, 11.0f, 10.0f);
  }
  TSmoothWaypointMarkerOE* s = Smooth(12.0f, 10.0f);
  TSmoothWaypointMarkerOE* t = Smooth(13.0f, 10.0f);
  EXPECT_EQ(SetWaypointLink(a, 0, s), -1) << "a smooth marker is of the other family";
  EXPECT_EQ(SetWaypointLink(s, 0, a), -1);
  // The rally point is of an accepted family, so these two refusals come from the index alone.
  EXPECT_EQ(SetWaypointLink(a, 4, rally), -1);
  EXPECT_EQ(SetWaypointLink(a, -1, rally), -1);
  EXPECT_FALSE(a->nextWaypoints[0].target);
  EXPECT_EQ(SetWaypointLink(a, 3, rally), 0) << "a rally point is a waypoint marker";
  EXPECT_EQ(a->nextWaypoints[3].target.Get(), rally);
  EXPECT_EQ(SetWaypointLink(s, 3, t), 0);
  // A null target is a valid request: it empties the link and reports success.
  EXPECT_EQ(SetWaypointLink(a, 3, nullptr), 0);
  EXPECT_FALSE(a->nextWaypoints[3].target);
  // The links' filters refuse the other family when resolved.
  EXPECT_TRUE(a->nextWaypoints[0].Accepts(rally));
  EXPECT_FALSE(a->nextWaypoints[0].Accepts(s));
  EXPECT_TRUE(s->nextWaypoints[0].Accepts(t));
  EXPECT_FALSE(s->nextWaypoints[0].Accepts(a));
  EXPECT_STREQ(waypointResource.GetDisplayName(), "Waypoint Marker");
  EXPECT_STREQ(smoothResource.GetDisplayName(), "Smooth Waypoint Marker");
  EXPECT_STREQ(TRallyPointMarkerOR().GetDisplayName(), "Rally Point Marker");
}

TEST_F(PathWorld, TheLinkerGivesPredecessorsAndTheEarlierOpenOneIsFound) {
  // The linker has to exist before the markers are made, because they join it as they start; made
  // afterwards, it would hold none of them.
  TECreateObject<TSmoothWaypointMarkerLinker>(world.waypointLinker);
  TSmoothWaypointMarkerOE* a = Smooth(10.0f, 10.0f);
  TSmoothWaypointMarkerOE* b = Smooth(10.0f, 14.0f);
  TSmoothWaypointMarkerOE* c = Smooth(14.0f, 12.0f);
  auto* linker = GetWorldWaypointLinker(&world);
  ASSERT_NE(linker, nullptr);
  EXPECT_EQ(linker->GetCount(), 3) << "each marker joins as it starts";
  // The targets are assigned directly, as SetWaypointLink would already run the linker. a is given
  // no open index, so the search below relies on a new marker starting with link 0 open.
  a->nextWaypoints[0].target = c;
  b->nextWaypoints[1].target = c;
  b->openIndex = 1;
  linker->LinkAll();
  EXPECT_EQ(linker->GetCount(), 0) << "the pass lets go of its markers";
  ASSERT_EQ(c->predecessors.GetCount(), 2);
  EXPECT_EQ(c->predecessors.GetMarker(0), a);
  EXPECT_EQ(c->predecessors.GetMarker(1), b);
  // A predecessor counts only if its open link leads here: a through link 0 and b through link 1.
  // With both matching, list order decides.
  EXPECT_EQ(c->FindPredecessor(), a) << "both are open to c: the earlier";
  // A second pass rebuilds the lists of what it collected, the first one too.
  linker->AddMarker(c);
  linker->AddMarker(a);
  linker->AddMarker(b);
  linker->LinkAll();
  EXPECT_EQ(c->predecessors.GetCount(), 2);
  // Link 2 of a is empty, so a stays in c's list but is passed over and b is found. Opening link 0
  // of b, also empty, then leaves no match.
  a->SetOpenWaypointIndex(2);
  EXPECT_EQ(c->FindPredecessor(), b);
  b->SetOpenWaypointIndex(0);
  EXPECT_EQ(c->FindPredecessor(), nullptr) << "listed, but open elsewhere";

  // A link set while active relinks what the linker holds.
  linker->AddMarker(a);
  linker->AddMarker(b);
  // Both markers were handed to the linker again because the last pass emptied it. Link 2 is the
  // one a has open, so a is found as b's predecessor as well as listed.
  ASSERT_EQ(SetWaypointLink(a, 2, b), 0);
  EXPECT_EQ(b->predecessors.GetCount(), 1);
  EXPECT_EQ(b->FindPredecessor(), a);
  // Deactivation takes the marker out of its targets' lists.
  const int32_t before = c->predecessors.GetCount();
  world.GetEntityManager().GetRoot().RemoveEntity(a);
  // Removal covers all of a's links and not just the open one: link 2 led to b and link 0 to c.
  EXPECT_EQ(b->predecessors.GetCount(), 0);
  EXPECT_EQ(c->predecessors.GetCount(), before - 1);
}

TEST(WaypointMarkerStoredForm, LinksIndexAndDelay) {
  RegisterWaypointMarkerClasses();
  // Each link is a chunk of its own whose field 10 holds the target's id; the ids 11 to 14 differ
  // so that swapped links would show.
  const auto fixture = ArchiveChunk()
                           .Chunk(70, ArchiveChunk().Int(10, 11))
                           .Chunk(71, ArchiveChunk().Int(10, 12))
                           .Chunk(72, ArchiveChunk().Int(10, 13))
                           .Chunk(73, ArchiveChunk().Int(10, 14))
                           .Int(80, 2)
                           .Float(81, 1.5f)
                           .Bytes();
  TWaypointMarkerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  // There is no world here to look the targets up in, so only their ids can be checked.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(read.nextWaypoints[i].targetId, 11 + i);
  EXPECT_EQ(read.openIndex, 2);
  EXPECT_EQ(read.nextDelay, 1.5f);
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(read), 70, 81),
            testsupport::ArchiveEntries(fixture));

  TSmoothWaypointMarkerOE smooth;
  // Both families share fields 70 to 80, so the same bytes can be read as a smooth marker; the
  // delay in field 81 does not make the read fail.
  ASSERT_TRUE(testsupport::ReadArchive(smooth, fixture));
  EXPECT_EQ(smooth.nextWaypoints[3].targetId, 14);
  EXPECT_EQ(smooth.openIndex, 2);
  const auto written = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(smooth), 70, 81);
  auto expected = testsupport::ArchiveEntries(fixture);
  // This relies on the delay being the last entry of the fixture.
  expected.pop_back();  // no delay on smooth markers
  EXPECT_EQ(written, expected);

  // A damaged archive neither crashes nor leaves an index that answers.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TWaypointMarkerOE damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
    EXPECT_EQ(damaged.GetOpenNextWaypoint(), nullptr);
  }
  TWaypointMarkerOE wild;
  ASSERT_TRUE(testsupport::ReadArchive(wild, ArchiveChunk().Int(80, 100).Bytes()));
  EXPECT_EQ(wild.GetOpenNextWaypoint(), nullptr);
  // The archive keeps what it stored: an index just past the links answers
  // none on both families.
  for (int32_t stored : {4, -1}) {
    TWaypointMarkerOE w;
    TSmoothWaypointMarkerOE s;
    ASSERT_TRUE(testsupport::ReadArchive(w, ArchiveChunk().Int(80, stored).Bytes()));
    ASSERT_TRUE(testsupport::ReadArchive(s, ArchiveChunk().Int(80, stored).Bytes()));
    // Unlike the property, which turns 4 into -1, reading an archive leaves the index as it was
    // stored. GetOpenNextWaypoint must therefore check the range itself before it uses the index
    // on the links.
    EXPECT_EQ(w.openIndex, stored);
    EXPECT_EQ(s.openIndex, stored);
    EXPECT_EQ(w.GetOpenNextWaypoint(), nullptr);
    EXPECT_EQ(s.GetOpenNextWaypoint(), nullptr);
  }
}

TEST(WaypointMarkerProperties, TheLinksAreNamedAndDescribedInOrder) {
  RegisterWaypointMarkerClasses();
  for (int32_t family = 0; family < 2; ++family) {
    TWaypointMarkerOE waypoint;
    TSmoothWaypointMarkerOE smooth;
    TEPropertyInfoList list;
    // The cast gives both branches of the conditional a common base pointer, as the two marker
    // types are unrelated to the compiler here.
    EnumerateObjectProperties(family ? static_cast<TEObject*>(&smooth) : &waypoint, &list);
    int32_t links = 0;
    for (int32_t i = 0; i < list.count; ++i) {
      const std::string name = list.items[i].name;
      if (name.rfind("Next Waypoint #", 0) != 0) continue;
      // The prefix "Next Waypoint #" is 15 characters long, so what remains is the link's number.
      const std::string digit = name.substr(15);
      EXPECT_EQ(std::string(list.items[i].description), "Next waypoint #" + digit + " of a (patrol) path");
      EXPECT_EQ(list.items[i].type, 0x40000a8u);
      // Comparing with the number of links seen so far requires 0, 1, 2, 3 without gaps or
      // repeats.
      EXPECT_EQ(digit, std::to_string(links)) << "in order";
      ++links;
    }
    EXPECT_EQ(links, 4) << family;
    // Set only when the property turns up, so its absence fails the test as a wrong description
    // would.
    bool described = false;
    for (int32_t i = 0; i < list.count; ++i)
      if (std::string(list.items[i].name) == "Default Open Waypoint Index") {
        EXPECT_STREQ(list.items[i].description, "The index of the next way-point that is opened (-1 if none).");
        EXPECT_EQ(list.items[i].type, 0x400200u);
        described = true;
      }
    EXPECT_TRUE(described);
  }
}

// Each marker leads to the next, so a walk that called itself for each link could go ten thousand
// calls deep. The forks add many ways back to the start, including a link from the first marker to
// itself, and the walk has to end all the same.
TEST_F(PathWorld, ALoopOfTenThousandMarkersClearsItsVisitMarks) {
  constexpr int32_t kCount = 10000;
  std::vector<TWaypointMarkerOE*> loop;
  for (int32_t i = 0; i < kCount; ++i) loop.push_back(Waypoint(static_cast<float>(i % 100), 1.0f));
  // The modulo closes the ring: marker 9999 links to marker 0.
  for (int32_t i = 0; i < kCount; ++i) loop[i]->nextWaypoints[0].target = loop[(i + 1) % kCount];
  // A fork back to the start on every tenth marker, and one link to a
  // marker that has left the world.
  for (int32_t i = 0; i < kCount; i += 10) loop[i]->nextWaypoints[1].target = loop[0];
  TWaypointMarkerOE* gone = Waypoint(5.0f, 5.0f);
  loop[5]->nextWaypoints[2].target = gone;
  // Removed only after the link was made, so the walk meets a target that exists but is no longer
  // in the world.
  world.GetEntityManager().GetRoot().RemoveEntity(gone);
  // The mark is just an address used as a token; the walk clears the markers that carry this same
  // pointer.
  const TEObject* mark = loop[0];
  for (TWaypointMarkerOE* m : loop) m->visitMark = mark;
  TWaypointMarkerOE* stranger = Waypoint(7.0f, 7.0f);
  // This marker can be reached from the ring but carries a different token, so it must come
  // through untouched.
  stranger->visitMark = loop[1];
  loop[7]->nextWaypoints[3].target = stranger;
  ClearVisitMarks(loop[0], mark);
  int32_t left = 0;
  for (TWaypointMarkerOE* m : loop) left += m->visitMark != nullptr;
  EXPECT_EQ(left, 0);
  EXPECT_EQ(stranger->visitMark, loop[1]) << "another walk's mark stays";
  EXPECT_FALSE(loop[5]->nextWaypoints[2].target) << "the link out of the world is let go";
  // The links hold references in a ring, so the markers would keep one another alive; emptying the
  // links breaks the ring before teardown.
  for (TWaypointMarkerOE* m : loop)
    for (TWPMarkerOELink& link : m->nextWaypoints) link.target.ReleaseRef();
}

TEST_F(PathWorld, ViewsShowTheNextPositionsAndPredecessors) {
  TWaypointMarkerOE* a = Waypoint(10.0f, 10.0f);
  TWaypointMarkerOE* b = Waypoint(12.0f, 10.0f);
  ASSERT_EQ(SetWaypointLink(a, 1, b), 0);
  a->SetOpenWaypointIndex(1);
  TWaypointMarkerOV view;
  view.CopyFromEntity(1, a);
  // An empty link is shown as the absent position, so that it cannot be taken for a target at the
  // origin.
  EXPECT_TRUE(IsAbsentPosition(view.nextPositions[0]));
  EXPECT_EQ(view.nextPositions[1].x, 12.0f);
  EXPECT_EQ(view.openIndex, 1);
  TWaypointMarkerOI image;
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.nextPositions[1].x, 12.0f);
  EXPECT_EQ(image.openIndex, 1);

  TSmoothWaypointMarkerOE* s = Smooth(1.0f, 1.0f);
  TSmoothWaypointMarkerOE* t = Smooth(3.0f, 1.0f);
  TSmoothWaypointMarkerOE* u = Smooth(5.0f, 1.0f);
  s->nextWaypoints[0].target = t;
  t->nextWaypoints[0].target = u;
  // The links were assigned directly and no linker has run, so the predecessor is listed by hand.
  t->predecessors.Add(s);
  TSmoothWaypointMarkerOV smoothView;
  smoothView.CopyFromEntity(1, t);
  // The first index is the link and the second the step along it: u at x = 5 is one step from t,
  // and the step after it is absent.
  EXPECT_EQ(smoothView.path.next[0][0].x, 5.0f);
  EXPECT_TRUE(IsAbsentPosition(smoothView.path.next[0][1])) << "u links nowhere";
  ASSERT_EQ(smoothView.path.predecessors.size(), 1u);
  EXPECT_EQ(smoothView.path.predecessors[0].position.x, 1.0f);
  // True because s has link 0 open, the one that leads to t.
  EXPECT_TRUE(smoothView.path.predecessors[0].openToThis);
  TSmoothWaypointMarkerOI smoothImage;
  smoothView.ApplyToImage(1, &smoothImage);
  EXPECT_EQ(smoothImage.path.next[0][0].x, 5.0f);
  // No image, or one of another kind, takes nothing.
  smoothView.ApplyToImage(1, nullptr);
  view.ApplyToImage(1, nullptr);
  TWaypointMarkerOI other;
  // The plain waypoint image is refused by kind, so its positions keep their initial absent value.
  smoothView.ApplyToImage(1, &other);
  EXPECT_TRUE(IsAbsentPosition(other.nextPositions[0]));
}

TEST(PathMarkers, AnUpdateOutOfAWorldDoesNothing) {
  TWaypointMarkerOE waypoint;
  TSmoothWaypointMarkerOE smooth;
  // Without a world the update must return before it makes a view or schedules itself again.
  waypoint.Update(0, 0);
  smooth.Update(0, 0);
  EXPECT_FALSE(waypoint.view);
  EXPECT_EQ(smooth.nextUpdateTime, TKZEntity::kNotScheduled);
}

TEST(PathSegment, AbsentNeighboursAreMirroredAndAbsentEndsRefused) {
  TRECatmullRomSegment segment;
  const TEVector3 from = {0.0f, 0.0f, 0.0f}, to = {2.0f, 0.0f, 0.0f};
  ASSERT_EQ(BuildPathSegment(&segment, AbsentPosition(), from, to, AbsentPosition()), 0);
  // A missing neighbour is the far end reflected through the near one: 2 * 0 - 2 = -2 before the
  // start and 2 * 2 - 0 = 4 after the end. The four points are then evenly spaced, which puts the
  // middle at exactly 1.
  EXPECT_EQ(segment.points[0].x, -2.0f);
  EXPECT_EQ(segment.points[3].x, 4.0f);
  TEVector3 mid;
  EvaluateCatmullRomSegment(segment, 0.5f, &mid);
  EXPECT_FLOAT_EQ(mid.x, 1.0f);
  // Only the outer neighbours can be made up; without either end, or without a segment to fill,
  // the call returns -1.
  EXPECT_EQ(BuildPathSegment(&segment, from, AbsentPosition(), to, to), -1);
  EXPECT_EQ(BuildPathSegment(&segment, from, from, AbsentPosition(), to), -1);
  EXPECT_EQ(BuildPathSegment(nullptr, from, from, to, to), -1);
}

}  // namespace waypointmarkertests
