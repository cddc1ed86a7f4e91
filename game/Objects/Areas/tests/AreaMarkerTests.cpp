/*
 * Places sphere-shaped walkers and area markers or triggers in a small game world, moves the
 * walkers, and checks which events, scripts, scene messages and stored values come out. A move is
 * followed by a manager tick, which carries it to the enter and leave handlers; logging subclasses
 * write the event down and then pass it on to the real handler. The world fixtures derive from one
 * another and add resources, hooks and services, and what they replace through global setters they
 * put back in TearDown. Walkers are named in the logs by their index in the fixture's list, so the
 * order in which a test adds them matters. The archive, stream path and border amount tests work
 * on bare objects without a world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <cmath>
#include <string>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "game/Objects/Areas/AmbientMarkers.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Areas/BarrierMarkers.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/Areas/Triggers.h"
#include "render/Device/REFrustumRecord.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Sound/KZSoundRecords.h"
#include "testsupport/DebugCapture.h"
#include "game/Objects/Areas/TransitionMarkers.h"
#include "kz/World/KZWorldClock.h"
#include <cstring>
#include "game/Entity/Core/LifeTracker.h"
#include "game/Objects/Objects.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Script/KZScript.h"
#include "kz/World/KZResourceScript.h"
#include "testsupport/ArchiveIO.h"

namespace {

// A detectable entity: a sphere of radius 1 whose pivot lies 1 m under its
// centre, optionally of the player's character class.
class Walker : public TLocalEntity {
 public:
  explicit Walker(bool avatar = false) : avatar_(avatar) {
    flags |= kFlagRegionTreeTested;
    // Alive from construction, which matters for a walker held outside the world; Add has to set
    // the life again because entering the world overwrites it.
    tracker.life = 10.0f;
  }
  // Hands out the embedded tracker, so a test kills a walker simply by writing 0 to tracker.life.
  TLifeTrackerE* GetLifeTracker() override { return &tracker; }
  TLifeTrackerE tracker;
  // The extra id is answered for avatars alone; other ids fall through to the base class, so a
  // plain walker fails a filter that wants the player's character.
  bool IsKindOf(uint32_t id) const override { return (avatar_ && id == 0x46401A) || TLocalEntity::IsKindOf(id); }
  // Takes the centre of the sphere and derives the pivot from it. The pivot offset is a fixed 1 m
  // and does not follow the radius: a centre at height 6.5 gives a pivot at 5.5.
  void MoveTo(const TEVector3& at, float radius = 1.0f) {
    worldTransform.position = {at.x, at.y - 1.0f, at.z};
    SetBoundingSphere({at, radius});
  }

 private:
  bool avatar_;
};

// Records the events that get past the marker's checks.
template <class Base>
class Recording : public Base {
 public:
  // Logs before calling the base, so the entry is there even when the base handler then refuses to
  // do its work. The scripts and messages of the real handler still run.
  void OnEntityEnter(TKZEntity* entity) override {
    log.push_back("E" + std::to_string(Index(entity)));
    Base::OnEntityEnter(entity);
  }
  void OnEntityLeave(TKZEntity* entity) override {
    log.push_back("L" + std::to_string(Index(entity)));
    Base::OnEntityLeave(entity);
  }
  // Looks the entity up by address and gives its position in the fixture's list, or -1 for an
  // entity that is not in it, which would show in a log as "E-1".
  int32_t Index(TKZEntity* entity) const {
    for (size_t i = 0; i < walkers->size(); ++i)
      if ((*walkers)[i].Get() == entity) return static_cast<int32_t>(i);
    return -1;
  }
  std::vector<std::string> log;
  // Points at the fixture's own vector and does not copy it, so walkers added after the marker are
  // found too. It has to be set before the marker can receive an event, because Index reads
  // through it.
  const std::vector<TERef>* walkers = nullptr;
};
using RecordingArea = Recording<TAreaMarkerOE>;

constexpr float kNone = 1.0e6f;  // a position far from every area

class AreaWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    // Comes first because the lines below already use the base fixture's world.
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    resource.enterScript.name = "global-enter";
    // 11 is the length of the text without its terminating zero; text and number have to change
    // together.
    ASSERT_TRUE(resource.enterScript.SetChunk("return true", 11));
    resource.leaveScript.name = "global-leave";
    ASSERT_TRUE(resource.leaveScript.SetChunk("return true", 11));
    // Collects script names in the order they run, which lets tests compare the order of global
    // and linked scripts. The callback holds a pointer to this fixture, so TearDown has to take it
    // away again.
    world.Scripts()->onRun = [this](const std::string& name) { runs.push_back(name); };
  }
  void TearDown() override {
    // Dropped before the removals below, so a script run by them would not be written to the list.
    world.Scripts()->onRun = nullptr;
    for (TERef& ref : walkers) {
      auto* w = ref.As<Walker>();
      // Walkers that are not in the world, for example after a failed AddEntity, have no manager
      // and must not be removed from it.
      if (w->manager) world.GetEntityManager().GetRoot().RemoveEntity(w);
    }
    walkers.clear();
    for (TERef& ref : markers) {
      auto* m = ref.As<TAreaMarkerOE>();
      // Some tests take their marker out themselves, so only those still active are removed here.
      if (m->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(m);
      // Unbinding has to happen now: the bound resources are plain members of this fixture or of a
      // derived one, and they go away with the fixture once TearDown is over.
      m->UnbindResource();
    }
    markers.clear();
    ObjectWorldFixture::TearDown();
  }
  // A marker at (0, 0, 0) whose fields `setUp` sets before it enters the world.
  template <class M = RecordingArea, class F>
  M* Marker(F setUp, const TKZTransform* at = nullptr, TAreaMarkerOR* bound = nullptr) {
    // The order of steps matters. The marker gets its walker list and resource first, then an open
    // filter, then the test's settings, then its place, and enters the world last. Derived shapes
    // such as the box centre can therefore be read as soon as this returns. The vector keeps the
    // marker alive until TearDown; the returned pointer is borrowed and stays good when the vector
    // grows.
    markers.emplace_back();
    TERef& ref = markers.back();
    ref = Adopted(new M);
    auto* marker = static_cast<M*>(ref.Get());
    marker->walkers = &walkers;
    // Without a resource of its own the marker gets the shared one with the two global scripts. A
    // test that passes another resource and expects a script has to set that script itself.
    EXPECT_EQ(marker->BindResource(bound ? bound : &resource), 0);
    // Opened before setUp runs, so that a test can narrow the filter again in its own settings.
    marker->area.filter.SetAcceptAll();
    setUp(*marker);
    TKZTransform place;
    place.position = {0.0f, 0.0f, 0.0f};
    place.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    marker->SetWorldTransform(at ? *at : place, true);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(marker), 0);
    return marker;
  }
  Walker* Add(const TEVector3& at, bool avatar = false) {
    // The walker's index in this list is the number that appears in the logs: the first one added
    // is 0, as in "E0".
    walkers.push_back(Adopted(new Walker(avatar)));
    auto* w = walkers.back().As<Walker>();
    // Positioned before it enters the world, so its first tick already sees the right place.
    w->MoveTo(at);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(w), 0);
    w->tracker.life = 10.0f;  // alive (entering the world set it from the resource)
    return w;
  }
  // Tick numbers start at 1 and rise by one through the whole test.
  void Tick() { world.GetEntityManager().TickManager(++tick); }
  // Each row: the walkers' x positions (on the x axis, height 0) for one tick.
  template <class M>
  std::vector<std::string> Walk(M* marker, const std::vector<std::vector<float>>& rows) {
    // A row may be shorter than the walker list, in which case the remaining walkers stay where
    // they are; it must not be longer, since each value indexes a walker. The result is the
    // marker's whole log since it was made, so the expectation after a second walk includes the
    // earlier events.
    for (const auto& row : rows) {
      for (size_t i = 0; i < row.size(); ++i) walkers[i].As<Walker>()->MoveTo({row[i], 0.0f, 0.0f});
      Tick();
    }
    return marker->log;
  }

  TAreaMarkerOR resource;
  TNonRenderingAreaMarkerOR hiddenResource;
  std::vector<TERef> markers;
  std::vector<TERef> walkers;
  std::vector<std::string> runs;
  int64_t tick = 0;
};

using Log = std::vector<std::string>;

// Walker 0 had a tick inside the area before the marker existed and does not move afterwards, so
// it stays silent. Walker 1 is added inside, crosses no edge either, and still enters. One script
// run for two walkers inside shows that the silence covers the script as well.
TEST_F(AreaWorld, StandingStillRaisesNothingAndASpawnedEntityEntersOnTheNextTick) {
  Add({0, 0, 0});
  Tick();  // already inside when the area starts
  auto* marker = Marker([](TAreaMarkerOE& m) { m.area.radius = 5.0f; });
  Tick();
  EXPECT_EQ(marker->log, Log{}) << "inside from the start, not moved";
  Add({1, 0, 0});
  Tick();
  EXPECT_EQ(marker->log, Log{"E1"});
  EXPECT_EQ(runs, (std::vector<std::string>{"global-enter"}));
}

// The single pulse is used up by the first enter, taking the counter from 1 to 0. The leave that
// belongs to this enter still arrives, but the second visit at x = 0 raises neither event: four
// moves, two log entries.
TEST_F(AreaWorld, PulseLimitOneGivesOneEnterAndOneLeave) {
  auto* marker = Marker([](TAreaMarkerOE& m) {
    m.area.radius = 5.0f;
    m.area.enterPulses = 1;
  });
  // Starting far away and ticking once there makes the first row a real crossing from outside to
  // inside. Many tests below open the same way.
  Add({kNone, 0, 0});
  Tick();
  EXPECT_EQ(Walk(marker, {{0}, {20}, {0}, {20}}), (Log{"E0", "L0"}));
  EXPECT_EQ(marker->area.enterPulses, 0);
}

TEST_F(AreaWorld, SphereTouchCountsABoxNeedsStrictlyLess) {
  // Radius 5 sphere, walker radius 1: touching at x = 6.
  auto* sphere = Marker([](TAreaMarkerOE& m) { m.area.radius = 5.0f; });
  Add({kNone, 0, 0});
  Tick();
  // The distance 6 equals 5 + 1, the sum of the two radii, so for spheres equality counts as
  // inside.
  EXPECT_EQ(Walk(sphere, {{6.0f}}), Log{"E0"});
  // A box 10 wide: its face at x = 5; a walker touching it at x = 6 is out.
  auto* box = Marker([](TAreaMarkerOE& m) {
    m.area.kind = TAreaWatch::kBoxTurnedByAngle;
    m.area.anchor = TAreaWatch::kAnchorCentre;
    m.area.sizeX = m.area.sizeY = m.area.sizeZ = 10.0f;
  });
  // The walker still stands at 6 from the sphere's part, so the first row takes it well away from
  // the new box. At 6 its sphere reaches exactly to the face, 6 - 1 = 5; at 5.9 it reaches 4.9 and
  // is in.
  EXPECT_EQ(Walk(box, {{20.0f}, {6.0f}, {5.9f}}), Log{"E0"});
  EXPECT_EQ(box->log.size(), 1u);
}

TEST_F(AreaWorld, UsePivotTestsTheEntitysFeet) {
  auto* marker = Marker([](TAreaMarkerOE& m) {
    m.area.radius = 5.0f;
    m.area.usePivot = 1;
  });
  Add({kNone, 0, 0});
  Tick();
  // Centre at height 6.5 (pivot at 5.5): the sphere pokes in, the pivot is out.
  walkers[0].As<Walker>()->MoveTo({0, 6.5f, 0});
  Tick();
  EXPECT_EQ(marker->log, Log{});
  // A centre at 5.5 puts the pivot at 4.5, less than the radius of 5.
  walkers[0].As<Walker>()->MoveTo({0, 5.5f, 0});
  Tick();
  EXPECT_EQ(marker->log, Log{"E0"});
  // A box 10 wide: the pivot inside counts, the sphere poking in does not.
  walkers[0].As<Walker>()->MoveTo({kNone, 0, 0});
  Tick();
  auto* box = Marker([](TAreaMarkerOE& m) {
    m.area.kind = TAreaWatch::kBoxTurnedByAngle;
    m.area.anchor = TAreaWatch::kAnchorCentre;
    m.area.sizeX = m.area.sizeY = m.area.sizeZ = 10.0f;
    m.area.usePivot = 1;
  });
  // At x = 5.5 the sphere reaches in to 4.5, but the pivot itself is still half a metre outside
  // the face at 5. At 3.0 the pivot is inside.
  EXPECT_EQ(Walk(box, {{20.0f}, {5.5f}, {3.0f}}), Log{"E0"});
}

// The box has to follow from the property access alone: the test calls no update and no tick
// between setting the offset and reading the centre.
TEST_F(AreaWorld, SettingTheCentreOffsetAloneMovesTheArea) {
  auto* marker = Marker([](TAreaMarkerOE& m) {
    m.area.kind = TAreaWatch::kBoxTurnedByAngle;
    m.area.anchor = TAreaWatch::kAnchorCentre;
  });
  const TEVector3 offset = {0.0f, 0.0f, 7.0f};
  TEPropertyRequest request;
  request.operation = kPropertySet;
  request.name = "Center Offset";
  TEPropertyValue value;
  // A vector property travels as the address of the vector, so the vector has to stay alive until
  // AccessProperty returns.
  value.value = reinterpret_cast<uintptr_t>(&offset);
  marker->AccessProperty(&request, &value);
  EXPECT_EQ(value.status, 0);
  // The marker stands at the origin with its centre anchored, so the box centre equals the offset.
  EXPECT_FLOAT_EQ(marker->area.box.centre.z, 7.0f);
}

// Three members share one spot and one group, and each differs in one respect: the first is a
// living character, the second is no character, the third is a character whose life is set to 0.
// Only the first may be counted.
TEST_F(AreaWorld, TheLivingGroupCountTakesOnlyLivingCharactersOfTheGroup) {
  struct Member : Walker {
    bool character = true;
    bool IsCharacter() override { return character; }
  };
  // Static, so that the callback below can reach it without capturing anything.
  static TKZEntity* group = nullptr;
  TERef groupRef = Adopted(new TLocalEntity);
  group = static_cast<TKZEntity*>(groupRef.Get());
  const TEntityFilterServices saved = GetEntityFilterServices();
  TEntityFilterServices services = saved;
  // Gives the same group for whatever entity is asked about, which leaves the character and life
  // checks as the only things that tell the three members apart.
  services.getGroup = [](TKZEntity*) { return group; };
  SetEntityFilterServices(services);
  // Inside the map: the octree holds nothing at negative coordinates.
  TKZTransform at;
  at.position = {100.0f, 0.0f, 100.0f};
  at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  auto* marker = Marker([](TAreaMarkerOE& m) { m.area.radius = 5.0f; }, &at);
  for (bool character : {true, false, true}) {
    walkers.push_back(Adopted(new Member));
    auto* w = walkers.back().As<Member>();
    w->character = character;
    w->MoveTo({101.0f, 1.0f, 100.0f});
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(w), 0);
    // Set after AddEntity for the same reason as in Add: entering the world overwrites the life.
    w->tracker.life = 10.0f;
  }
  walkers.back().As<Walker>()->tracker.life = 0.0f;
  Tick();
  EXPECT_EQ(marker->CountLivingGroupMembers(group), 1);
  // The services are shared beyond this test, so the saved set goes back in.
  SetEntityFilterServices(saved);
}

TEST_F(AreaWorld, KindOneIgnoresTheMarkersRotationKindTwoFollowsIt) {
  // Turned a quarter about y: a box long in x becomes long in z for kind 2.
  TKZTransform turned;
  turned.position = {0, 0, 0};
  const float h = std::sqrt(0.5f);
  // A quaternion holds the sine and cosine of half the angle: for 90 degrees about y both are
  // those of 45 degrees, the square root of 0.5.
  turned.rotation = {0.0f, h, 0.0f, h};
  // Builds the settings callback for a given kind, so that the two markers differ in nothing but
  // their kind.
  auto setUp = [](int32_t kind) {
    return [kind](TAreaMarkerOE& m) {
      m.area.kind = kind;
      m.area.anchor = TAreaWatch::kAnchorCentre;
      m.area.sizeX = 20.0f;
      m.area.sizeY = m.area.sizeZ = 2.0f;
    };
  };
  auto* one = Marker(setUp(TAreaWatch::kBoxTurnedByAngle), &turned);
  auto* two = Marker(setUp(TAreaWatch::kBoxTurnedWithMarker), &turned);
  Add({kNone, 0, 0});
  Tick();
  // Half of 20 is 10, so x = 8 lies inside the box that is still long in x. For the turned box the
  // half size along x is 1, and the walker's sphere reaches only to 7. Both markers see the same
  // tick, so one walk serves both checks.
  EXPECT_EQ(Walk(one, {{8.0f}}), Log{"E0"}) << "still long in x";
  EXPECT_EQ(two->log, Log{}) << "long in z now";
  walkers[0].As<Walker>()->MoveTo({0, 0, 8.0f});
  Tick();
  EXPECT_EQ(two->log, Log{"E0"});
}

// With the anchor at the bottom the box rises from the marker: height 4 gives a centre at y = 2
// and a half height of 2. Width and depth keep their defaults of 5, hence the 2.5 in the radius,
// which is half the box's diagonal: the root of 6.25 + 6.25 + 4, about 4.06.
TEST_F(AreaWorld, AnchorOneWithSizeYFourReachesFourMetresUp) {
  auto* marker = Marker([](TAreaMarkerOE& m) {
    m.area.kind = TAreaWatch::kBoxTurnedByAngle;
    m.area.anchor = TAreaWatch::kAnchorBottom;
    m.area.sizeY = 4.0f;
  });
  EXPECT_FLOAT_EQ(marker->area.box.centre.y, 2.0f);
  EXPECT_FLOAT_EQ(marker->area.box.extents[1], 2.0f);
  EXPECT_FLOAT_EQ(marker->area.region.bounds.radius, std::sqrt(2.5f * 2.5f * 2 + 4.0f));
}

TEST_F(AreaWorld, TheDefaultFilterAcceptsOnlyThePlayersCharacterAnEmptyOneEveryone) {
  // Marker has already opened the filter when this runs, so the fields are narrowed again by hand,
  // to the same kind bits that the end of this test finds on a newly built marker.
  auto* fresh = Marker([](TAreaMarkerOE& m) {
    m.area.filter.kindBits = TEntityFilter::kVorthane;
    m.area.filter.modeFlags = 0;
    m.area.filter.acceptAll = 0;
    m.area.radius = 5.0f;
  });
  auto* open = Marker([](TAreaMarkerOE& m) { m.area.radius = 5.0f; });
  Add({0, 0, 0});
  Add({0, 0, 0}, true);
  Tick();
  // Walker 1 is the avatar. Both stand on the same spot, so the filter alone decides between them.
  EXPECT_EQ(fresh->log, Log{"E1"});
  EXPECT_EQ(open->log, (Log{"E0", "E1"}));
  // What a new marker carries.
  TAreaMarkerOE plain;
  EXPECT_EQ(plain.area.filter.kindBits, TEntityFilter::kVorthane);
  const uint32_t c = plain.area.colour;
  // Checks ranges for the channels, not one fixed colour. Since c >> 16 keeps the top byte too,
  // the limit of 255 also requires that byte to be zero.
  EXPECT_TRUE((c & 0xFF) >= 221 && (c & 0xFF) <= 238 && ((c >> 8) & 0xFF) == 0 && (c >> 16) >= 238 && (c >> 16) <= 255);
}

TEST_F(AreaWorld, DeactivationRaisesNoLeavesAndADisabledMarkerRaisesNothing) {
  auto* marker = Marker([](TAreaMarkerOE& m) { m.area.radius = 5.0f; });
  Add({0, 0, 0});
  Tick();
  ASSERT_EQ(marker->log, Log{"E0"});
  world.GetEntityManager().GetRoot().RemoveEntity(marker);
  // Leaving the world takes the region away from its owner, and this is why the move to x = 30
  // below can raise no leave.
  EXPECT_EQ(marker->area.region.owner, nullptr);
  walkers[0].As<Walker>()->MoveTo({30, 0, 0});
  Tick();
  EXPECT_EQ(marker->log, Log{"E0"});
  // The radius and the walker's way in are those of the first marker, which did log an enter, so
  // the enabled field is what makes the difference.
  auto* off = Marker([](TAreaMarkerOE& m) {
    m.area.radius = 5.0f;
    m.enabled = 0;
  });
  walkers[0].As<Walker>()->MoveTo({0, 0, 0});
  Tick();
  EXPECT_EQ(off->log, Log{});
}

TEST_F(AreaWorld, TheLinkedOnEnterTriggerRunsAfterTheGlobalScript) {
  TERef script;
  TECreateObject<TKZScript>(script);
  // The link made below carries this id and no pointer, so the script has to be in the map's
  // script list under the same number.
  script.As<TKZScript>()->id = 5;
  script.As<TKZScript>()->data.name = "linked";
  ASSERT_TRUE(script.As<TKZScript>()->data.SetChunk("return true", 11));
  map.GetScripts().Add(script.Get());
  Marker([](TAreaMarkerOE& m) {
    m.area.radius = 5.0f;
    TERef link;
    TECreateObject<TKZScriptTriggerLink>(link);
    link.As<TKZScriptTriggerLink>()->scriptId = 5;
    // Done inside setUp, so the link is in place after the resource is bound and before the marker
    // enters the world.
    m.GetAreaControl()->onEnter.links.Add(link.Get());
  });
  Add({0, 0, 0});
  Tick();
  // Both scripts hang on the same enter event; the list keeps the order in which they ran.
  EXPECT_EQ(runs, (std::vector<std::string>{"global-enter", "linked"}));
}

TEST_F(AreaWorld, ANonRenderingMarkerHidesWhatLiesInsideAndShowsItWhenOff) {
  Walker* inside = Add({0, 0, 0});
  Walker* outside = Add({30, 0, 0});
  Tick();
  auto* marker = Marker<Recording<TNonRenderingAreaMarkerOE>>([](TAreaMarkerOE& m) { m.area.radius = 5.0f; }, nullptr, &hiddenResource);
  // Acts at once on whatever already lies in the sphere: the two checks below follow without a
  // tick. A set display bit means shown, a cleared one hidden.
  SetNonRenderingMarkerEnabled(marker, true);
  EXPECT_EQ(inside->display & TKZLocalEntity::kDisplayBit0, 0);
  EXPECT_NE(outside->display & TKZLocalEntity::kDisplayBit0, 0);
  // Walking in later hides, walking out shows; no events are raised.
  outside->MoveTo({1, 0, 0});
  Tick();
  EXPECT_EQ(outside->display & TKZLocalEntity::kDisplayBit0, 0);
  outside->MoveTo({30, 0, 0});
  Tick();
  EXPECT_NE(outside->display & TKZLocalEntity::kDisplayBit0, 0);
  // Walker 1 went in and out, and both changes reached the display bit without passing through the
  // enter and leave handlers.
  EXPECT_EQ(marker->log, Log{});
  SetNonRenderingMarkerEnabled(marker, false);
  // The walker has not moved from the origin, so it is the switching off that shows it again. The
  // marker's list of entities inside has to be emptied in the same step.
  EXPECT_NE(inside->display & TKZLocalEntity::kDisplayBit0, 0);
  EXPECT_EQ(marker->inside.GetCount(), 0);
}

// --- Stored forms --------------------------------------------------------------------

TEST(AreaMarkerArchive, WithoutTag86TheAnchorIs1AndTheNonRenderingMarkerNeverReadsIt) {
  // There is no fixture here to register the classes, so the test does it before it writes or
  // reads an archive.
  RegisterObjectClasses();
  TAreaMarkerOE written;
  written.area.radius = 3.0f;
  written.area.kind = 2;
  written.area.anchor = 2;
  written.area.offset = {1, 2, 3};
  TAreaMarkerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_FLOAT_EQ(read.area.radius, 3.0f);
  EXPECT_EQ(read.area.kind, 2);
  EXPECT_EQ(read.area.anchor, 2);
  EXPECT_FLOAT_EQ(read.area.offset.z, 3.0f);
  // The non-rendering marker saves no anchor: read as an area marker's
  // archive it gives anchor 1, read back as itself anchor 0.
  TNonRenderingAreaMarkerOE hidden;
  hidden.area.anchor = 2;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(hidden);
  TAreaMarkerOE noTag;
  // Set to 0 first, so that the expected 1 must come from the reading and cannot be a value the
  // object already had.
  noTag.area.anchor = 0;
  ASSERT_TRUE(testsupport::ReadArchive(noTag, bytes));
  EXPECT_EQ(noTag.area.anchor, TAreaWatch::kAnchorBottom);
  TNonRenderingAreaMarkerOE hiddenBack;
  ASSERT_TRUE(testsupport::ReadArchive(hiddenBack, bytes));
  // The hidden marker was written with anchor 2; getting 0 back shows that the value did not
  // travel.
  EXPECT_EQ(hiddenBack.area.anchor, 0);
  // Unlike the anchor, the pivot switch is stored by this class. The second read goes into the
  // object that was already read once.
  hidden.area.usePivot = 1;
  ASSERT_TRUE(testsupport::ReadArchive(hiddenBack, testsupport::WriteArchive(hidden)));
  EXPECT_EQ(hiddenBack.area.usePivot, 1);
}


// --- Transition markers ----------------------------------------------------------------

// A scene dispatcher that shows through a view: it takes scene messages.
class ShowingDispatcher : public TKZEntity {
 public:
  uint32_t GetPresenceFlags() override { return 2; }
};

struct Posted {
  int32_t type;
  std::vector<uint8_t> data;
};
// Lives as long as the program, not just one test, so the fixture has to empty it in SetUp.
std::vector<Posted>& PostedMessages() {
  static std::vector<Posted> posted;
  return posted;
}
// Copies the payload, because the caller's buffer need not outlive the call. The target entity is
// dropped: tests tell messages apart by type and content alone. The return value 0 reports
// success.
int32_t RecordPost(TKZEntity*, int32_t type, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  PostedMessages().push_back({type, std::vector<uint8_t>(bytes, bytes + size)});
  return 0;
}

class TransitionWorld : public AreaWorld {
 protected:
  void SetUp() override {
    AreaWorld::SetUp();
    saved = GetWorldClockHooks();
    // Starts from the hooks in force and replaces just the posting one, so the other hooks keep
    // working as before.
    TKZWorldClockHooks hooks = saved;
    hooks.postEntityCommand = &RecordPost;
    SetWorldClockHooks(&hooks);
    PostedMessages().clear();
    // The fixture owns the dispatcher while the world gets a plain pointer to it, which is why
    // TearDown resets the world's pointer first.
    dispatcher.Adopt(new ShowingDispatcher);
    world.SetSceneDispatcher(dispatcher.As<TKZEntity>());
  }
  void TearDown() override {
    world.SetSceneDispatcher(nullptr);
    SetWorldClockHooks(&saved);
    AreaWorld::TearDown();
  }
  // A marker of radius 2, border 10, at the origin.
  Recording<TTransitionAreaMarkerOE>* Transition(int32_t mapIndex = 3, bool enabled = true) {
    return Marker<Recording<TTransitionAreaMarkerOE>>(
        [&](TAreaMarkerOE& m) {
          // The cast holds because Marker passes the very object it has just made, of the type
          // named in the template argument.
          auto& t = static_cast<TTransitionAreaMarkerOE&>(m);
          t.area.radius = 2.0f;
          t.borderRadius = 10.0f;
          t.mapIndex = mapIndex;
          t.enabled = enabled ? 1 : 0;
        },
        nullptr, &transitionResource);
  }
  // The messages posted: 'B' begin (with its map index), amounts, 'E' end.
  static std::vector<std::string> Messages() {
    // Turns the raw messages into short texts that can be compared as a list. A begin message
    // carries two 32-bit integers, of which the second is the map index; an amount is a single
    // float. Messages of another type, or begin and amount messages of another size, are passed
    // over.
    std::vector<std::string> out;
    for (const Posted& p : PostedMessages()) {
      if (p.type == TTransitionAreaMarkerOE::kMessageBegin && p.data.size() == 8) {
        int32_t values[2];
        std::memcpy(values, p.data.data(), 8);
        out.push_back("B" + std::to_string(values[1]));
      } else if (p.type == TTransitionAreaMarkerOE::kMessageAmount && p.data.size() == 4) {
        float amount;
        // Copied out with memcpy because the payload is a plain byte buffer and not an object of
        // type float.
        std::memcpy(&amount, p.data.data(), 4);
        char text[16];
        // Two decimals keep the expectations short and hide rounding noise: 0.53125 becomes
        // "0.53".
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(amount));
        out.push_back(text);
      } else if (p.type == TTransitionAreaMarkerOE::kMessageEnd) {
        out.push_back("E");
      }
    }
    return out;
  }
  // The walker's pivot 1 m under its centre: walk at height 1 so that the
  // distance to the marker is along x alone.
  void Step(Walker* w, float x) {
    w->MoveTo({x, 1.0f, 0.0f});
    Tick();
  }

  TKZWorldClockHooks saved;
  TERef dispatcher;
  TTransitionAreaMarkerOR transitionResource;
};

TEST_F(TransitionWorld, WalkingInFromBeyondTheBorderRaisesTheBordersAndLeavingLowersThem) {
  Transition();
  Walker* avatar = Add({30, 1, 0}, true);
  Tick();
  // The border sphere (10) is touched by the walker's sphere (1) at 11.
  for (float x : {12.0f, 10.0f, 7.0f, 1.0f, 0.5f}) Step(avatar, x);
  Step(avatar, 20.0f);
  Tick();
  // Each amount is that of the tick's update, from the position then.
  // The update of each tick runs before its region pass: the amounts follow
  // the positions 7, 1, 0.5 and 20; leaving at 20 ends the transition.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"B3", "0.53", "1.00", "1.00", "0.00", "E"}));
}

TEST_F(TransitionWorld, MinionsAndDisabledMarkersShowNothingAndNoIndexGivesNoCaption) {
  auto* off = Transition(3, false);
  Walker* minion = Add({30, 1, 0});
  Walker* avatar = Add({30, 1, 0}, true);
  Tick();
  Step(minion, 5.0f);
  Step(avatar, 5.0f);
  EXPECT_EQ(Messages(), std::vector<std::string>{}) << "disabled: nothing, also after enabling";
  // Enabling does not make up for a missed enter. The avatar has been inside since the marker was
  // off, so moving from 5 to 4 is no crossing; it has to go out to 30 and come back in before a
  // transition begins.
  off->enabled = 1;
  Tick();
  Step(avatar, 4.0f);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  Step(avatar, 30.0f);
  Step(avatar, 5.0f);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().front(), "B3") << "left and entered again";
  // Map index -1 still begins a transition: the scene shows no caption.
  PostedMessages().clear();
  Transition(-1);
  Walker* second = Add({0, 1, 30}, true);
  Tick();
  second->MoveTo({0, 1, 3});
  Tick();
  const std::vector<std::string> later = Messages();
  // The first marker is still in the world at the same place and may post messages of its own, so
  // the test looks for the entry and does not compare the whole list.
  EXPECT_NE(std::find(later.begin(), later.end(), "B-1"), later.end());
}

TEST(TransitionBorder, TheAmountByBorderAndRadius) {
  // The amount falls with the squared distance: 1 up to the radius, 0 from the border outwards. At
  // distance 6 with radius 2 and border 10 it is 1 - 32 / 96, about 0.67, where a fall linear in
  // the distance would give 0.5.
  struct Case {
    float radius, border, distance, amount;
  } cases[] = {
      {2, 10, 0, 1},   {2, 10, 2, 1},  {2, 10, 10, 0}, {2, 10, 20, 0},
      {2, 10, 6, 1.0f - (36.0f - 4.0f) / (100.0f - 4.0f)},
      {5, 3, 0, 0},    {5, 3, 4, 0},   // a border below the radius: 0 everywhere
      {4, 4, 0, 1},    {4, 4, 4, 1},   {4, 4, 9, 1},  // equal: 1, not 0 / 0
  };
  for (const Case& c : cases) {
    TTransitionAreaMarkerOE marker;
    marker.area.radius = c.radius;
    marker.borderRadius = c.border;
    // The method takes the squared distance, so no square root is needed; the table lists plain
    // distances.
    const float amount = marker.BorderAmount(c.distance * c.distance);
    // With equal radius and border the general formula would divide by zero, so this case needs a
    // branch of its own in the method.
    EXPECT_FALSE(std::isnan(amount)) << c.radius << " " << c.border;
    EXPECT_FLOAT_EQ(amount, c.amount) << c.radius << " " << c.border << " " << c.distance;
  }
  // The editor raises a border below the radius to the radius.
  TTransitionAreaMarkerOE marker;
  marker.area.radius = 8.0f;
  float small = 3.0f;
  uintptr_t word = 0;
  // A float property travels as its bits inside the word. Assigning the float directly would
  // convert it to the integer 3 instead.
  std::memcpy(&word, &small, sizeof small);
  ASSERT_TRUE(SetObjectProperty(&marker, "Border radius", word));
  EXPECT_FLOAT_EQ(marker.borderRadius, 8.0f);
}

TEST_F(AreaWorld, ADockingMarkerReactsToMachinesOnly) {
  // Local to this test, and so gone before TearDown runs. The marker therefore has to leave the
  // world, be unbound and be taken off the list at the end of the test body.
  TDockingAreaMarkerOR dockResource;
  markers.emplace_back();
  // Set up by hand and not through Marker, because Marker opens the filter and would cover up the
  // kinds this class chooses for itself.
  markers.back() = Adopted(new Recording<TDockingAreaMarkerOE>);
  auto* dock = markers.back().As<Recording<TDockingAreaMarkerOE>>();
  dock->walkers = &walkers;
  ASSERT_EQ(dock->BindResource(&dockResource), 0);
  dock->area.radius = 5.0f;
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(dock), 0);
  EXPECT_EQ(dock->area.filter.kindBits, TEntityFilter::kMachine);
  EXPECT_EQ(dock->GetAreaControl()->onEnter.name, std::string("OnEnter"));
  EXPECT_STREQ(dock->docking.onMachineDocking.name, "OnMachineDocking");
  Add({0, 0, 0}, true);
  Tick();
  // Even the player's character, standing in the middle, raises nothing, since the filter asks for
  // machines.
  EXPECT_EQ(dock->log, Log{});
  world.GetEntityManager().GetRoot().RemoveEntity(dock);
  dock->UnbindResource();
  markers.pop_back();
}

// --- Ambient markers ---------------------------------------------------------------------

TEST(AmbientStreamPath, WhatTheMapsTextPlays) {
  // The rules behind the table: only the text after the last backslash is kept, forward slashes
  // then become backslashes, and the folder is put in front. A part that is exactly ".." is
  // refused, as are a leading slash and a drive letter, while "a..b" is an ordinary name. So
  // "a\\.." is cut to ".." and refused, and "..\\x.ogg" is cut to "x.ogg" and plays.
  struct Case {
    const char* file;
    const char* played;  // null: refused
  } cases[] = {
      {"Sounds\\Forest\\wind.ogg", "Resources\\Songs\\Ambient\\wind.ogg"},
      {"Sounds/Forest/wind.ogg", "Resources\\Songs\\Ambient\\Sounds\\Forest\\wind.ogg"},
      {"", "Resources\\Songs\\Ambient\\"},
      {"../x", nullptr},
      {"../../Saves/x.ogg", nullptr},
      {"a/../../x", nullptr},
      {"/x.ogg", nullptr},
      {"C:/x.ogg", nullptr},
      {"a\\..", nullptr},
      {"..\\x.ogg", "Resources\\Songs\\Ambient\\x.ogg"},  // only the part after the last backslash
      {"a..b/c.ogg", "Resources\\Songs\\Ambient\\a..b\\c.ogg"},
  };
  for (const Case& c : cases) {
    TEString path;
    const bool made = TAmbientStartMarkerOE::BuildStreamPath(c.file, &path);
    EXPECT_EQ(made, c.played != nullptr) << c.file;
    if (made && c.played) {
      EXPECT_STREQ(path.CStr(), c.played) << c.file;
    }
  }
  // A name too long for the play record is refused, not cut.
  const std::string fits(TSEStreamPlayInfo::kNameSize - 1 - 24, 'a');
  TEString path;
  EXPECT_TRUE(TAmbientStartMarkerOE::BuildStreamPath(fits.c_str(), &path));
  EXPECT_FALSE(TAmbientStartMarkerOE::BuildStreamPath((fits + "b").c_str(), &path));
}

TEST(AmbientStreamPath, TheFadeTimeIsStoredInMicroseconds) {
  TAmbientStartMarkerOE marker;
  // 2.5 seconds become 2,500,000; a negative time is stored as 0, just like zero itself.
  for (const auto& [seconds, stored] : {std::pair<float, int64_t>{2.5f, 2500000}, {-1.0f, 0}, {0.0f, 0}}) {
    uintptr_t word = 0;
    std::memcpy(&word, &seconds, sizeof seconds);
    ASSERT_TRUE(SetObjectProperty(&marker, "Fade-in time", word));
    EXPECT_EQ(marker.fadeInTime, stored) << seconds;
  }
  marker.loopStream = 0;
  marker.streamFile = "wind.ogg";
  TSEStreamPlayInfo record;
  ASSERT_TRUE(marker.BuildPlayRecord(&record));
  EXPECT_EQ(record.loopCount, 1) << "not looping: once";
  marker.loopStream = 1;
  ASSERT_TRUE(marker.BuildPlayRecord(&record));
  // A looping marker stores the count 0, where playing once is stored as 1.
  EXPECT_EQ(record.loopCount, 0);
}

class AmbientWorld : public TransitionWorld {
 protected:
  template <class M>
  Recording<M>* Ambient(TAreaMarkerOR* bound, float x, const char* file = "wind.ogg") {
    // The marker is created at the origin and moved to x afterwards, while already in the world.
    // Radius 3 plus the walker's 1 gives a reach of 4, so markers 10 m apart do not share a
    // walker.
    auto* marker = Marker<Recording<M>>(
        [&](TAreaMarkerOE& m) {
          m.area.radius = 3.0f;
          // Compiled only for the start marker; for an end marker the file argument has no effect.
          if constexpr (std::is_same_v<M, TAmbientStartMarkerOE>) static_cast<M&>(m).streamFile = file;
        },
        nullptr, bound);
    TKZTransform at;
    at.position = {x, 0, 0};
    at.rotation = {0, 0, 0, 1};
    marker->SetWorldTransform(at, true);
    return marker;
  }
  // Picks the play and stop messages out of those posted and keeps their order. A play message
  // whose record cannot be unpacked is left out, so it would show up as a missing entry.
  static std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (const Posted& p : PostedMessages()) {
      if (p.type == kScenePlayStream) {
        TSEStreamPlayInfo record;
        if (UnpackStreamRecord(p.data.data(), static_cast<int32_t>(p.data.size()), &record))
          out.push_back(std::string("play ") + record.name);
      } else if (p.type == kSceneStopAmbient) {
        out.push_back("stop");
      }
    }
    return out;
  }
  TAmbientStartMarkerOR startResource;
  TAmbientEndMarkerOR endResource;
};

TEST_F(AmbientWorld, ASecondStartMarkerWaitsForAnEndMarker) {
  Ambient<TAmbientStartMarkerOE>(&startResource, 10.0f, "Sounds\\Forest\\wind.ogg");
  Ambient<TAmbientStartMarkerOE>(&startResource, 20.0f, "rain.ogg");
  Ambient<TAmbientEndMarkerOE>(&endResource, 30.0f);
  Walker* avatar = Add({0, 1, 0}, true);
  // Moved 40 m away before the first tick, so that the first visit to a marker is a crossing.
  avatar->MoveTo({0, 1, 40});
  Tick();
  for (float x : {10.0f, 20.0f, 30.0f, 20.0f}) {
    avatar->MoveTo({x, 1, 0});
    Tick();
  }
  // The first marker starts the wind. At 20 the second start marker finds a stream playing and
  // posts nothing; the end marker at 30 posts the stop; back at 20 the rain can start.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"play Resources\\Songs\\Ambient\\wind.ogg", "stop",
                                                "play Resources\\Songs\\Ambient\\rain.ogg"}));
  EXPECT_EQ(world.ambientPosted, 1);
  EXPECT_STREQ(world.ambientStream.name, "Resources\\Songs\\Ambient\\rain.ogg");
  // A level script holding the music: nothing starts or stops.
  world.cutsceneStreamPosted = 1;
  PostedMessages().clear();
  // The walker passes the end marker and then a start marker. Neither posts a message while the
  // flag is set, yet the end marker still clears the stored record.
  for (float x : {30.0f, 10.0f}) {
    avatar->MoveTo({x, 1, 0});
    Tick();
  }
  EXPECT_EQ(Sounds(), std::vector<std::string>{});
  EXPECT_EQ(world.ambientStream.name[0], 0) << "the end marker reset the record";
  world.cutsceneStreamPosted = 0;
}

TEST_F(AmbientWorld, ADisabledMarkerRaisesNeitherEnterNorLeave) {
  auto* marker = Ambient<TAmbientStartMarkerOE>(&startResource, 10.0f);
  Walker* avatar = Add({0, 1, 40}, true);
  Tick();
  // The first round enters while enabled and leaves while disabled; the second does both while
  // disabled. Of the four crossings only the first is logged.
  for (const bool on : {true, false}) {
    marker->enabled = on ? 1 : 0;
    avatar->MoveTo({10, 1, 0});
    Tick();
    if (on) marker->enabled = 0;  // leaves while disabled
    avatar->MoveTo({0, 1, 40});
    Tick();
  }
  EXPECT_EQ(marker->log, Log{"E0"});
}

// Writes one class and reads the archive as another: the radius can arrive only if both store it
// under the same tag.
TEST(AmbientMarkerArchive, TheRadiusKeepsTheAreaMarkersTag) {
  RegisterObjectClasses();
  TAmbientStartMarkerOE written;
  written.area.radius = 3.0f;
  TAreaMarkerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_FLOAT_EQ(read.area.radius, 3.0f);
}

TEST_F(AmbientWorld, AStreamPathLeavingTheFolderPlaysNothingButTheEventsRun) {
  auto* marker = Ambient<TAmbientStartMarkerOE>(&startResource, 10.0f, "../x");
  Walker* avatar = Add({0, 1, 40}, true);
  Tick();
  // Created just before the move, so the captured output is that of the tick in which the marker
  // is entered.
  testsupport::DebugCapture capture;
  avatar->MoveTo({10, 1, 0});
  Tick();
  EXPECT_EQ(Sounds(), std::vector<std::string>{});
  EXPECT_EQ(world.ambientPosted, 0);
  // The refusal concerns the stream alone; the enter event has gone through as for a valid file.
  EXPECT_EQ(marker->log, Log{"E0"});
  EXPECT_TRUE(capture.Contains(kDebugWarning, "refused")) << "logged at level 4";
}


// --- Barriers ------------------------------------------------------------------------------

// A minion that may ride a mount.
class Rider : public Walker {
 public:
  // Adds the minion id on top of the walker's own, which lets a rider pass the barrier filters
  // that ignore a plain walker.
  bool IsKindOf(uint32_t id) const override { return id == 0x464026 || Walker::IsKindOf(id); }
  bool IsCharacter() override { return true; }
  // Both switches are read by the service callbacks that the tests install, and the dismount
  // callback also clears this one.
  bool riding = true;
  bool avoids = false;
};

class BarrierWorld : public AreaWorld {
 protected:
  void SetUp() override {
    AreaWorld::SetUp();
    savedFilters = GetEntityFilterServices();
    savedObjects = GetObjectServices();
    // Lets callbacks that capture nothing reach the running fixture through Note.
    current = this;
  }
  void TearDown() override {
    // Services go back before the base class removes entities, so that removal does not call into
    // callbacks belonging to a finished test.
    SetEntityFilterServices(savedFilters);
    SetObjectServices(savedObjects);
    current = nullptr;
    AreaWorld::TearDown();
  }
  // `own`: the filter as constructed (the fixture's accepts everyone).
  template <class M = Recording<TBarrierAreaMarkerOE>>
  M* Barrier(float radius, TBarrierAreaMarkerOR* bound = nullptr, bool own = false) {
    return Marker<M>(
        [radius, own](TAreaMarkerOE& m) {
          m.area.radius = radius;
          // Marker has called SetAcceptAll by now. Clearing the mode flags puts the marker's own
          // kinds in force again, which the mount and possession tests need in order to see the
          // plain walker ignored.
          if (own) m.area.filter.modeFlags = 0;
        },
        nullptr, bound ? bound : &barrierResource);
  }
  // The barrier's state after the walkers take the x positions of one tick.
  template <class M>
  int32_t StateAfter(M* barrier, const std::vector<float>& xs) {
    // One row, one tick; the log is not used. The state is 0 for a disabled barrier, 1 for an
    // enabled one with nobody near and 2 for an enabled one with somebody in the warning sphere.
    Walk(barrier, {xs});
    return barrier->GetStateIndex();
  }

  // Writes to the same list as the script hook, so a single comparison shows whether a callback
  // came before or after a script.
  static void Note(const char* what) { current->runs.push_back(what); }

  static BarrierWorld* current;
  TBarrierAreaMarkerOR barrierResource;
  TMountBarrierOR mountResource;
  TPossessBarrierOR possessResource;
  TEntityFilterServices savedFilters;
  TObjectServices savedObjects;
};
BarrierWorld* BarrierWorld::current = nullptr;

TEST_F(BarrierWorld, TheWarningSphereDrivesTheStatesAndADisabledBarrierKeepsCounting) {
  auto* barrier = Barrier(2.0f);  // warning radius 20
  Add({kNone, 0, 0});
  Add({kNone, 0, 0});
  Tick();
  EXPECT_EQ(barrier->GetStateIndex(), 1) << "enabled, nobody near";
  EXPECT_EQ(StateAfter(barrier, {15, kNone}), 2);
  EXPECT_EQ(StateAfter(barrier, {15, 10}), 2);
  // Two walkers were within 20 m and one has gone; the warning lasts until the count is back at 0.
  EXPECT_EQ(StateAfter(barrier, {kNone, 10}), 2) << "one still inside";
  EXPECT_EQ(StateAfter(barrier, {kNone, kNone}), 1);
  EXPECT_EQ(barrier->warningCount, 0);
  barrier->SetEnabled(false);
  EXPECT_EQ(barrier->GetStateIndex(), 0);
  EXPECT_EQ(StateAfter(barrier, {15, kNone}), 0) << "disabled: no warning";
  EXPECT_EQ(barrier->warningCount, 1) << "but counted";
  barrier->SetEnabled(true);
  // No tick lies between enabling and this check. The state comes straight from the count kept
  // while the barrier was off, and without that counting the walker at 15 would be missed.
  EXPECT_EQ(barrier->GetStateIndex(), 2);
  EXPECT_EQ(StateAfter(barrier, {kNone, kNone}), 1);
}

TEST_F(BarrierWorld, TheBarrierFootprintIsTheAreasShape) {
  auto* sphere = Barrier(3.0f);
  // The footprint has two forms that exclude each other: a sphere sets the radius and leaves the
  // half extents at 0, a box does the reverse. Sizes 4, 2 and 6 become half extents 2, 1 and 3.
  EXPECT_EQ(sphere->barrierFootprint.shapeRadius, 3.0f);
  EXPECT_EQ(sphere->barrierFootprint.boxHalfExtents.x, 0.0f);
  auto* box = Marker<Recording<TBarrierAreaMarkerOE>>(
      [](TAreaMarkerOE& m) {
        m.area.kind = TAreaWatch::kBoxTurnedWithMarker;
        m.area.sizeX = 4.0f;
        m.area.sizeY = 2.0f;
        m.area.sizeZ = 6.0f;
      },
      nullptr, &barrierResource);
  EXPECT_EQ(box->barrierFootprint.shapeRadius, 0.0f);
  EXPECT_EQ(box->barrierFootprint.boxHalfExtents.x, 2.0f);
  EXPECT_EQ(box->barrierFootprint.boxHalfExtents.y, 1.0f);
  EXPECT_EQ(box->barrierFootprint.boxHalfExtents.z, 3.0f);
  EXPECT_TRUE(box->barrierFootprint.IsRegistered());
  // The sphere turned into a box drops its radius.
  sphere->area.kind = TAreaWatch::kBoxTurnedWithMarker;
  // Changing the kind does nothing for the footprint by itself: the area is rebuilt first, then
  // the model refresh carries the new shape over.
  sphere->UpdateArea();
  sphere->RefreshModel();
  EXPECT_EQ(sphere->barrierFootprint.shapeRadius, 0.0f);
  // Placed again on the same spot while registered, so the check after the removal also covers a
  // footprint that has been through a second placement.
  box->SetWorldTransform(box->GetWorldTransform(), true);
  world.GetEntityManager().GetRoot().RemoveEntity(box);
  EXPECT_FALSE(box->barrierFootprint.IsRegistered());
  EXPECT_EQ(box->warningRegion.owner, nullptr) << "the warning region left with the area";
}

TEST_F(BarrierWorld, AMountedMinionDismountsBeforeTheEnterEvents) {
  TEntityFilterServices filters = savedFilters;
  filters.isRidingMount = [](TKZEntity* e) { return static_cast<Rider*>(e)->riding; };
  SetEntityFilterServices(filters);
  TObjectServices objects;
  // Notes the call and really ends the riding, so the later check on the rider reads the effect
  // and not just the order.
  objects.dismount = [](TKZEntity* e) {
    Note("dismount");
    static_cast<Rider*>(e)->riding = false;
  };
  SetObjectServices(objects);
  // The barrier is bound to its own resource and not to the shared one, so the enter script has to
  // be set up here as well.
  mountResource.enterScript.name = "global-enter";
  ASSERT_TRUE(mountResource.enterScript.SetChunk("return true", 11));
  auto* barrier = Barrier<Recording<TMountBarrierOE>>(5.0f, &mountResource, true);
  walkers.push_back(Adopted(new Rider));
  auto* rider = walkers.back().As<Rider>();
  rider->MoveTo({kNone, 0, 0});
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(rider), 0);
  Add({kNone, 0, 0});  // not a minion: the mount barrier ignores it
  Tick();
  EXPECT_EQ(Walk(barrier, {{0, 0}}), Log{"E0"});
  // The dismount comes first, so a script run on entering already finds the minion on foot.
  EXPECT_EQ(runs, (std::vector<std::string>{"dismount", "global-enter"}));
  EXPECT_FALSE(rider->riding);
}


TEST_F(BarrierWorld, ThePossessedMinionsPossessionEndsBeforeTheEnterEvents) {
  // Every minion here leads its own group: each is possessed.
  TEntityFilterServices filters = savedFilters;
  filters.getGroup = [](TKZEntity* e) { return e; };
  filters.getGroupLeader = [](TKZEntity* group) { return group; };
  SetEntityFilterServices(filters);
  TObjectServices objects;
  objects.endPossession = [](TKZEntity*) { Note("end possession"); };
  SetObjectServices(objects);
  possessResource.enterScript.name = "global-enter";
  ASSERT_TRUE(possessResource.enterScript.SetChunk("return true", 11));
  auto* barrier = Barrier<Recording<TPossessBarrierOE>>(5.0f, &possessResource, true);
  walkers.push_back(Adopted(new Rider));
  auto* minion = walkers.back().As<Rider>();
  minion->MoveTo({kNone, 0, 0});
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(minion), 0);
  Add({kNone, 0, 0});  // not a minion: not possessed
  Tick();
  // The group callbacks would answer for the plain walker in the same way, so it is not the group
  // that keeps walker 1 out of the log.
  EXPECT_EQ(Walk(barrier, {{0, 0}}), Log{"E0"});
  EXPECT_EQ(runs, (std::vector<std::string>{"end possession", "global-enter"}));
}

TEST_F(BarrierWorld, AMountBarrierMarksItsAreaForMountedMinionsInTheirPathSearch) {
  TEntityFilterServices filters = savedFilters;
  filters.isRidingMount = [](TKZEntity* e) { return static_cast<Rider*>(e)->riding; };
  SetEntityFilterServices(filters);
  TObjectServices objects;
  objects.avoidsHazards = [](TKZEntity* e) { return static_cast<Rider*>(e)->avoids; };
  SetObjectServices(objects);
  TKZTransform place;
  place.position = {40.0f, 0.0f, 40.0f};
  place.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  auto* barrier = Marker<Recording<TMountBarrierOE>>([](TAreaMarkerOE& m) { m.area.radius = 3.0f; }, &place,
                                                    &mountResource);
  TKZNodeList nodes;
  ASSERT_EQ(barrier->barrierFootprint.CollectNodes(&nodes, 0), 0) << "the area's cells";
  // This rider does not enter the world; it serves only as the entity named in the request.
  TERef held = Adopted(new Rider);
  auto* rider = held.As<Rider>();
  TKZFootPrintSessionControler session;
  session.Init(&world, world.GetNodeManagerObject().GetMoveSystem());
  session.costlyMarks = 1;
  // Runs one marking pass and returns the marks left on the touched cells, joined with OR. The
  // cells are read before anything is cleared, and the clearing afterwards lets the next case
  // start without marks from the last one.
  const auto marks = [&] {
    TKZFootprintRequest request;
    request.entity = rider;
    barrier->MarkFootprint(&session, request);
    uint32_t seen = 0;
    for (int32_t i = 0; i < session.touched.GetCount(); ++i) seen |= *session.touched.cells[i].cell;
    for (int32_t i = 0; i < session.touched.GetCount(); ++i) *session.touched.cells[i].cell &= ~kCellListed;
    session.ClearFootprintNodeMarks();
    // Keeps the three marks under test and drops other bits, such as the listed one, so results
    // can be compared exactly.
    return seen & (kCellFootprintBlocked | kCellCostly | kCellMarkB);
  };
  const struct {
    bool riding, avoids;
    uint32_t expected;
  } cases[] = {{false, false, 0u}, {true, true, kCellFootprintBlocked}};
  for (const auto& c : cases) {
    rider->riding = c.riding;
    rider->avoids = c.avoids;
    EXPECT_EQ(marks(), c.expected) << c.riding << c.avoids;
  }
  rider->riding = true;
  rider->avoids = false;
  EXPECT_EQ(marks(), static_cast<uint32_t>(kCellCostly)) << "the second mark";
}

// --- Two-zone, ooze and visibility triggers ---------------------------------------------------

// A walker the world counts as a character.
class CharacterWalker : public Walker {
 public:
  // A character without the minion id, which is what separates it from a rider.
  bool IsCharacter() override { return true; }
};

class WatchTriggerWorld : public AreaWorld {
 protected:
  // Inside the map (the region tree tests no entity lying wholly at
  // negative coordinates).
  static constexpr TEVector3 kAt = {100.0f, 0.0f, 100.0f};
  void SetUp() override {
    AreaWorld::SetUp();
    savedObjects = GetObjectServices();
  }
  void TearDown() override {
    // Triggers go first, as the base class only knows about markers and walkers. They are unbound
    // here while the resources, members of this fixture, still exist.
    for (TERef& ref : triggers) {
      auto* t = static_cast<TLocalEntity*>(ref.Get());
      if (t->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(t);
      t->UnbindResource();
    }
    triggers.clear();
    SetObjectServices(savedObjects);
    AreaWorld::TearDown();
  }
  // `setUp` runs on the trigger before it enters the world.
  template <class T, class F = void (*)(T&)>
  T* Place(TKZEntityResource* bound, F setUp = [](T&) {}) {
    triggers.push_back(Adopted(new T));
    auto* t = static_cast<T*>(triggers.back().Get());
    // Both pointers are set before binding and entering the world, because the logging overrides
    // read through them without a check. T therefore has to be one of the logging classes below.
    t->log = &events;
    t->walkers = &walkers;
    EXPECT_EQ(t->BindResource(bound), 0);
    setUp(*t);
    TKZTransform place;
    place.position = kAt;
    place.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    t->SetWorldTransform(place, true);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(t), 0);
    return t;
  }
  // Each row: the walkers' z positions about the trigger (feet at height 0)
  // for two ticks.
  std::vector<std::string> Cross(const std::vector<std::vector<float>>& rows) {
    // Positions are relative to the trigger, so the sign of a value tells the side of the plane.
    // The returned list holds everything since the test last cleared it, not just the events of
    // these rows.
    for (const auto& row : rows) {
      for (size_t i = 0; i < row.size(); ++i) walkers[i].As<Walker>()->MoveTo({kAt.x, 1.0f, kAt.z + row[i]});
      Tick();
      Tick();
    }
    return events;
  }

  TTwoZoneTriggerOR twoZoneResource;
  TOozeTriggerOR oozeResource;
  TVisibilityTriggerOR visibilityResource;
  std::vector<TERef> triggers;
  std::vector<std::string> events;
  TObjectServices savedObjects;
};

// Logs each event with the index of its walker (or player).
template <class Base>
class Logged : public Base {
 public:
  int32_t Index(TKZEntity* entity) const {
    for (size_t i = 0; i < walkers->size(); ++i)
      if ((*walkers)[i].Get() == entity) return static_cast<int32_t>(i);
    return -1;
  }
  std::vector<std::string>* log = nullptr;
  const std::vector<TERef>* walkers = nullptr;
};

class LoggedTwoZone : public Logged<TTwoZoneTriggerOE> {
 public:
  void FireEvent(int32_t which, TKZEntity* other) override {
    // The event number 0 stands for the crossing from red to blue, logged as "R"; the other
    // direction is logged as "B".
    log->push_back((which == 0 ? "R" : "B") + std::to_string(Index(other)));
    TTwoZoneTriggerOE::FireEvent(which, other);
  }
};

class LoggedOoze : public Logged<TOozeTriggerOE> {
 public:
  // The resource in these tests is given no model, so the trigger has to say that it can do
  // without one.
  bool RequiresModel() override { return false; }
  void FireEvent(int32_t which) override {
    log->push_back(which == 0 ? "first" : "last");
    TOozeTriggerOE::FireEvent(which);
  }
  // Logged apart from the two events, because this message follows characters and the events
  // follow the filter.
  void TellComponents(bool inside) override {
    log->push_back(inside ? "0x7009D=1" : "0x7009D=0");
    TOozeTriggerOE::TellComponents(inside);
  }
};

class LoggedVisibility : public Logged<TVisibilityTriggerOE> {
 public:
  void FireEvent(int32_t which, TKZEntity* player) override {
    log->push_back((which == 0 ? "in" : "out") + std::to_string(Index(player)));
    TVisibilityTriggerOE::FireEvent(which, player);
  }
};

TEST_F(WatchTriggerWorld, CrossingThePlaneFiresOncePerCrossingInEntryOrder) {
  Place<LoggedTwoZone>(&twoZoneResource);
  Add({kNone, 0, 0});
  Add({kNone, 0, 0});
  Tick();
  // Behind (z < 0) to in front: "Red To Blue"; back: "Blue To Red"; out on
  // the side it came in: nothing.
  EXPECT_EQ(Cross({{-10, kNone}, {-3, kNone}, {3, kNone}, {10, kNone}}), Log{"R0"});
  EXPECT_EQ(Cross({{3, kNone}, {-3, kNone}, {-10, kNone}}), (Log{"R0", "B0"}));
  EXPECT_EQ(Cross({{-3, kNone}, {-10, kNone}}), (Log{"R0", "B0"}));
  // Walker 1 enters first, walker 0 next; both cross in one tick.
  events.clear();
  // Walker 1 is at -3 a row earlier than walker 0, and both are at 3 in the last row. The log
  // follows the order of entry, not the index.
  EXPECT_EQ(Cross({{-10, -3}, {-3, -3}, {3, 3}}), (Log{"R1", "R0"}));
}

TEST_F(WatchTriggerWorld, AWidthOrHeightBelowOneBecomesOne) {
  auto* t = Place<LoggedTwoZone>(&twoZoneResource);
  for (const char* name : {"Width", "Height"}) {
    const float v = 0.2f;
    TEPropertyRequest request;
    request.operation = kPropertySet;
    request.name = name;
    TEPropertyValue value;
    // Here the float's bits go into the value directly, unlike the centre offset, which is passed
    // by address.
    __builtin_memcpy(&value.value, &v, sizeof v);
    t->AccessProperty(&request, &value);
    EXPECT_EQ(value.status, 0) << name;
  }
  EXPECT_EQ(t->width, 1.0f);
  EXPECT_EQ(t->height, 1.0f);
}

TEST_F(WatchTriggerWorld, OozeEventsFollowTheFilterAndItsMessageTheCharacters) {
  oozeResource.radius = 3.0f;
  // The filter passes everything but characters.
  oozeResource.filter.kindBits = TEntityFilter::kAnyCharacter;
  // The kind bits name the characters and the invert flag turns the choice around, so plain
  // walkers pass and the character walker does not.
  oozeResource.filter.modeFlags = TEntityFilter::kModeInvert;
  oozeResource.filter.ResetCache();
  Place<LoggedOoze>(&oozeResource);
  Add({kNone, 0, 0});
  Add({kNone, 0, 0});
  walkers.push_back(Adopted(new CharacterWalker));
  auto* character = walkers.back().As<Walker>();
  character->MoveTo({0, 0, kNone});
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
  Tick();
  // Moves one walker and ticks once, leaving the others in place, so each call changes who is
  // inside by at most one.
  auto at = [this](int32_t i, float x) {
    walkers[static_cast<size_t>(i)].As<Walker>()->MoveTo({kAt.x + x, 1.0f, kAt.z});
    Tick();
  };
  at(0, 0);
  at(1, 1);  // the second accepted entity fires nothing
  EXPECT_EQ(events, Log{"first"});
  at(0, 50);
  EXPECT_EQ(events, Log{"first"});
  at(1, 50);
  // Only the steps from 0 to 1 and from 1 to 0 accepted entities fire. Walker 0 leaving while
  // walker 1 is still inside changes 2 to 1 and is silent.
  EXPECT_EQ(events, (Log{"first", "last"}));
  events.clear();
  at(2, 0);  // a rejected character switches the message only
  at(2, 50);
  // The plain walkers above caused no such message, and the character causes no event: the two
  // paths are independent.
  EXPECT_EQ(events, (Log{"0x7009D=1", "0x7009D=0"}));
}

TEST(TriggerArchive, TheResourceControlSavesItsTriggersAs30And31) {
  RegisterObjectClasses();
  RegisterResourceScriptClasses();
  TOozeTriggerRSC written;
  for (int32_t i = 0; i < 2; ++i) {
    TERef link;
    TECreateObject<TKZResourceScriptLink>(link);
    // Different ids, 7 and 8, so that swapped triggers would be noticed.
    link.As<TKZResourceScriptLink>()->scriptId = 7 + i;
    written.GetTrigger(i)->links.Add(link.Get());
  }
  // The life tracker's resource control keeps its first two triggers at 30 and 31.
  TLifeTrackerRSC read;
  // Written as one class and read as another that is known to keep its triggers under the two
  // tags, which checks the tags without looking at the bytes.
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  int32_t i = 7;
  for (TKZResourceScriptTrigger* trigger : {read.onKill, read.onDamage}) {
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->links.GetCount(), 1);
    EXPECT_EQ(static_cast<TKZResourceScriptLink*>(trigger->links.GetItem(0))->scriptId, i++);
  }
}

// Two players of a split-screen game, each with its own frustum looking down
// +x from its own point.
struct SplitScreen {
  // Function statics, so the service callbacks need no capture and can return pointers that stay
  // valid after the call.
  static TREFrustumRecord& Frustum(int32_t i) {
    static TREFrustumRecord frusta[2];
    return frusta[i];
  }
  // The point is given relative to the trigger, which stands at x = 100. Look(0, -10, 1) puts the
  // eye at 90 with the trigger 10 m ahead, and a positive value puts the trigger behind it.
  static void Look(int32_t i, float fromX, float nearDistance) {
    TREFrustumRecord& f = Frustum(i);
    f.position = {100.0f + fromX, 0.0f, 100.0f};
    f.forward = {1.0f, 0.0f, 0.0f};
    f.up = {0.0f, 1.0f, 0.0f};
    f.right = {0.0f, 0.0f, 1.0f};
    f.fieldOfView = 1.0f;
    f.aspect = 1.0f;
    f.nearDistance = nearDistance;
    f.farDistance = 100.0f;
    f.valid = true;
  }
  // Returns a reference to the pointer, so the test can assign through the call. The walkers list
  // remains the owner.
  static TKZEntity*& Player(int32_t i) {
    static TKZEntity* players[2];
    return players[i];
  }
};

TEST_F(WatchTriggerWorld, EachPlayersViewFiresItsOwnEvents) {
  TObjectServices services;
  services.playerCount = [](TKZWorld*) { return 2; };
  services.player = [](TKZWorld*, int32_t i) { return SplitScreen::Player(i); };
  services.playerFrustum = [](TKZWorld*, int32_t i) -> const TREFrustumRecord* { return &SplitScreen::Frustum(i); };
  SetObjectServices(services);
  Add({kNone, 0, 0});
  Add({kNone, 0, 0});
  // Players are walkers 0 and 1, so the number in the log is also the player's number. Both stand
  // far away, so the events come from the frusta and not from where the players are.
  SplitScreen::Player(0) = walkers[0].Get() ? static_cast<TKZEntity*>(walkers[0].Get()) : nullptr;
  SplitScreen::Player(1) = static_cast<TKZEntity*>(walkers[1].Get());
  SplitScreen::Look(0, -10.0f, 1.0f);   // sees the trigger at the origin
  SplitScreen::Look(1, 10.0f, 1.0f);    // looks away from it
  TERef script;
  TECreateObject<TKZScript>(script);
  script.As<TKZScript>()->id = 5;
  script.As<TKZScript>()->data.name = "came-into-view";
  ASSERT_TRUE(script.As<TKZScript>()->data.SetChunk("return true", 11));
  map.GetScripts().Add(script.Get());
  Place<LoggedVisibility>(&visibilityResource, [](LoggedVisibility& t) {
    TERef link;
    TECreateObject<TKZScriptTriggerLink>(link);
    link.As<TKZScriptTriggerLink>()->scriptId = 5;
    t.control.first.links.Add(link.Get());
  });
  Tick();
  Tick();
  EXPECT_EQ(events, Log{"in0"}) << "in view from the start: fires on the first update";
  EXPECT_EQ(runs, std::vector<std::string>{"came-into-view"});
  // The eye moves to x = 80, with the trigger 20 m ahead, between the near distance 1 and the far
  // distance 100.
  SplitScreen::Look(1, -20.0f, 1.0f);
  Tick();
  EXPECT_EQ(events, (Log{"in0", "in1"}));
  // The trigger is still 10 m ahead, but now nearer than the near distance of 20, so it drops out
  // of this player's view while the other one keeps seeing it.
  SplitScreen::Look(0, -10.0f, 20.0f);  // the near plane moved past it
  Tick();
  EXPECT_EQ(events, (Log{"in0", "in1", "out0"}));
  EXPECT_EQ(runs, (std::vector<std::string>{"came-into-view", "came-into-view"})) << "the second player's, not on leaving";
  Tick();
  // A tick without any change of view adds nothing: events mark changes, not the state.
  EXPECT_EQ(events.size(), 3u);
}

}  // namespace
