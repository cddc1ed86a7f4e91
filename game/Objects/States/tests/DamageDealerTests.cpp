/*
 * Checks a damage dealer that alternates between an idle and a damage phase on world time and
 * sends a pulse at a fixed interval within the damage phase. Pulses reach a recording hook in
 * place of real targets; the fixture moves the shared clock before each tick, so a recorded time
 * is exactly that of the tick that dealt it. The clock outlives a test, so tests with absolute
 * times set it to 0 first. Further tests cover how footprint cells are marked for a walking
 * character, and the stored and editor forms of the times.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"
#include "render/Models/REModelResource.h"

namespace {

using testsupport::ArchiveChunk;
using Bytes = std::vector<uint8_t>;

// The source is kept just for comparison, as a plain pointer that holds no reference.
struct Pulse {
  TKZEntity* source;
  int64_t time;
  float physical;
};
// The hook is a plain function without a context, so it finds the running test's vector through
// this pointer. While it is null, pulses are dropped.
std::vector<Pulse>* g_pulses = nullptr;
int64_t g_now = 0;

int32_t RecordPulse(const TKZNodeList& /*nodes*/, TKZWorld* /*world*/, TDamageEvent* event) {
  // Takes the time from the shared clock, since the event is not asked for one.
  if (g_pulses) g_pulses->push_back({event->source.As<TKZEntity>(), g_now, event->damage.channels[kChannelPhysical]});
  return 0;
}

// A tenth of a second in microseconds. Pulses come at ticks, so each expected time below is a
// multiple of it.
constexpr int64_t kStep = 100000;

// Goes through property access so that the object's own limits on a value apply. The answer is not
// looked at: a name the object does not know would show up only in later checks.
void SetFloat(TEObject& object, const char* name, float v) {
  TEPropertyRequest request{kPropertySet, name};
  TEPropertyValue value;
  value.value = PropertyWordFromFloat(v);
  object.AccessProperty(&request, &value);
}

// A dealer resource (1 s damage, 1 s idle, 0.5 s pulses, physical 30) and
// its objects in a world ticked every 0.1 s; pulses are recorded at the
// node damage hook.
class DealerWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    held.Adopt(new TDamageDealerOR);
    dealer = held.As<TDamageDealerOR>();
    model = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "SPIKES", 2), S_OK);
    dealer->modelLink.SetTargetByName("SPIKES");
    dealer->damageDuration = 1.0f;
    dealer->idleDuration = 1.0f;
    dealer->pulseDelay = 0.5f;
    dealer->damageValues.SetPhysical(30.0f);
    ASSERT_EQ(resources.RegisterResource(dealer, "PLATE", 1), S_OK);
    ASSERT_GE(dealer->ResolveLinks(), 0);
    g_pulses = &pulses;
    TDamageDealerOE::SetNodeDamageDealer(&RecordPulse);
  }
  void TearDown() override {
    // The hook goes before the vector's pointer and the world, so nothing that happens while the
    // world is taken down is recorded.
    TDamageDealerOE::SetNodeDamageDealer(nullptr);
    g_pulses = nullptr;
    ObjectWorldFixture::TearDown();
    dealer->ReleaseLinks();
  }
  TDamageDealerOE* Add(TERef& ref) { return AddBound<TDamageDealerOE>(ref, dealer, 4.0f, 4.0f); }
  // Ticks up to the time; with `each` called after every tick.
  template <class F>
  void RunTo(int64_t end, F each) {
    // The clock moves before the tick, so a pulse carries the time of its own tick. An end already
    // reached runs no tick, and one between two steps is passed by less than a step.
    while (g_now < end) {
      g_now += kStep;
      world.SimulateTick(g_now);
      each();
    }
  }
  void RunTo(int64_t end) {
    RunTo(end, [] {});
  }
  // Filters by source, so that two dealers in one world can be told apart.
  std::vector<int64_t> PulseTimes(TKZEntity* source) const {
    std::vector<int64_t> out;
    for (const Pulse& p : pulses)
      if (p.source == source) out.push_back(p.time);
    return out;
  }

  TEResourceManager resources;
  TERef held, model, a, b;
  TDamageDealerOR* dealer = nullptr;
  std::vector<Pulse> pulses;
};

TEST_F(DealerWorld, TheFirstPulseComesOnePulseDelayIntoTheDamagePhaseAndTheStateShowsThePhase) {
  g_now = 0;
  TDamageDealerOE* object = Add(a);
  std::vector<int32_t> states;
  RunTo(4000000, [&] { states.push_back(object->GetStateIndex()); });
  // The cycle starts at the first update (0.1 s): idle to 1.1 s, damage to
  // 2.1 s, and so on; the entering tick already counts down its 0.1 s.
  EXPECT_EQ(object->cycleStart, 100000);
  // The phase is entered at 1.1 s with a countdown of 500000, and that tick already takes off
  // 100000. The ticks at 1.2, 1.3, 1.4 and 1.5 s take the rest, so the first pulse falls at 1.5 s.
  // The countdown restarts and gives 2.0 s; the phase entered at 3.1 s repeats this.
  EXPECT_EQ(PulseTimes(object), (std::vector<int64_t>{1500000, 2000000, 3500000, 4000000}));
  for (const Pulse& p : pulses) EXPECT_EQ(p.physical, 30.0f);
  ASSERT_EQ(states.size(), 40u);
  for (size_t i = 0; i < states.size(); ++i) {
    // Time since the cycle start: index 0 gives 0, and index 10 gives 1000000, the first tick of
    // damage.
    const int64_t t = static_cast<int64_t>(i + 1) * kStep - 100000;
    EXPECT_EQ(states[i], (t % 2000000) < 1000000 ? 0 : 1) << "tick " << i;
  }
  EXPECT_TRUE(object->IsScheduled());
}

TEST_F(DealerWorld, APulseComesWhenTheCountdownReachesZeroNotBefore) {
  g_now = 0;
  TDamageDealerOE* object = Add(a);
  RunTo(1200000);
  ASSERT_EQ(object->inDamagePhase, 1u);
  // One microsecond more than a step. The next tick leaves 1, which is no pulse yet, and the tick
  // after that passes zero.
  object->pulseCountdown = kStep + 1;
  RunTo(1300000);
  EXPECT_TRUE(PulseTimes(object).empty());
  EXPECT_EQ(object->pulseCountdown, 1);
  RunTo(1400000);
  EXPECT_EQ(PulseTimes(object), (std::vector<int64_t>{1400000}));
  // Restarted at the full delay: the 99999 by which the tick went past zero is not carried over.
  EXPECT_EQ(object->pulseCountdown, 500000);
}

TEST_F(DealerWorld, OffsetsZeroAndFiftyDealDamageInAlternation) {
  g_now = 0;
  TDamageDealerOE* first = Add(a);
  TDamageDealerOE* second = Add(b);
  // A percentage of the whole cycle: 50 of a 2 s cycle shifts this object by 1 s, exactly one
  // phase.
  second->timeOffset = 50.0f;
  RunTo(4000000, [&] { EXPECT_NE(first->GetStateIndex(), second->GetStateIndex()) << g_now; });
  EXPECT_EQ(PulseTimes(first), (std::vector<int64_t>{1500000, 2000000, 3500000, 4000000}));
  // The second starts in its damage phase: its first update counts no time.
  EXPECT_EQ(PulseTimes(second), (std::vector<int64_t>{600000, 2500000, 3000000}));
}

// Lengths 0 and what a map may hold in their place.
TEST_F(DealerWorld, ZeroLengthsAndBadOverrides) {
  struct Case {
    float damage, idle;  // overrides
    size_t pulses;       // in 4 s
    int32_t state;       // at the end
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each row gets 40 ticks. With idle 0 the dealer starts in damage and counts nothing at first,
  // so it pulses on ticks 6, 11 and so on to 36, which makes 7. With endless damage after 1 s of
  // idle, the pulses fall at 1.5, 2.0 and on to 4.0 s, which makes 6.
  const Case cases[] = {
      {-1.0f, 0.0f, 7, 1},   // idle 0: always damaging (0.6 s, 1.1 s, ...)
      {0.0f, -1.0f, 0, 0},   // damage 0: never
      {0.0f, 0.0f, 0, 0},    // both 0: always idle, no division by zero
      {nan, 0.0f, 0, 0},     // NaN damage counts as 0
      {-5.0f, 0.0f, 0, 0},   // as does any negative but -1
      {3e30f, -1.0f, 6, 1},  // lengths beyond 64 bits saturate: damaging
      {1.5e-6f, 0.0f, 8, 1},  // a cycle of 1 us: damaging throughout
  };
  g_now = 0;
  for (const Case& c : cases) {
    // A new object can get the address of the one before it, and PulseTimes goes by address.
    pulses.clear();
    TERef ref;
    TDamageDealerOE* object = Add(ref);
    SetFloat(*object, "Damage Duration (>=0.0 Sec) (-1.0 = Default)", c.damage);
    SetFloat(*object, "Idle Duration (>=0.0 Sec) (-1.0 = Default)", c.idle);
    RunTo(g_now + 4000000);
    EXPECT_EQ(PulseTimes(object).size(), c.pulses) << c.damage << " " << c.idle;
    EXPECT_EQ(object->GetStateIndex(), c.state) << c.damage << " " << c.idle;
    // The reference ends with this row, so the object leaves the world first and does not go on
    // pulsing in the next one.
    world.GetEntityManager().GetRoot().RemoveEntity(object);
  }
}

TEST_F(DealerWorld, DisabledItKeepsItsStateAndReEnabledWithResyncItStartsANewCycle) {
  g_now = 0;
  TDamageDealerOE* object = Add(a);
  RunTo(1200000);
  ASSERT_EQ(object->GetStateIndex(), 1);
  object->SetEnabled(false);
  // At 3.0 s a running dealer would be 2.9 s into its rhythm and idle again, so a state still at 1
  // shows that it was held.
  RunTo(3000000);
  EXPECT_EQ(object->GetStateIndex(), 1);
  EXPECT_TRUE(PulseTimes(object).empty());
  // Without resync the rhythm goes on where the world's time puts it.
  object->SetEnabled(true);
  EXPECT_EQ(object->cycleStart, 100000);
  // Set on the resource after the object was made; the object reads it at the moment it is
  // enabled.
  dealer->resyncOnEnable = 1;
  object->SetEnabled(false);
  object->SetEnabled(true);
  // -1 means that no cycle has begun. The next update writes its own time here, and the new cycle
  // starts with the idle phase.
  EXPECT_EQ(object->cycleStart, -1);
  RunTo(3100000);
  EXPECT_EQ(object->cycleStart, 3100000);
  EXPECT_EQ(object->GetStateIndex(), 0);
}

TEST(DamageDealerForms, AStoredInstanceWithoutVersionReadsTheOldIdsAndWritesTheNewOnes) {
  RegisterObjectClasses();
  // There is no version entry, so the ids 50 to 52 are read as the two overrides and the offset.
  const Bytes old = ArchiveChunk().Float(50, 2.0f).Float(51, -1.0f).Float(52, 25.0f).Bytes();
  TDamageDealerOE object;
  ASSERT_TRUE(testsupport::ReadArchive(object, old));
  EXPECT_EQ(object.damageDurationOverride, 2.0f);
  EXPECT_EQ(object.idleDurationOverride, -1.0f);
  EXPECT_EQ(object.timeOffset, 25.0f);
  EXPECT_EQ(object.GetDataVersion(), 1);
  const Bytes written = testsupport::WriteArchive(object);
  const auto version = testsupport::ArchiveEntriesBetween(written, 80, 80);
  ASSERT_EQ(version.size(), 1u);
  // The version is a 32-bit integer stored low byte first.
  EXPECT_EQ(version[0].second, (Bytes{1, 0, 0, 0}));
  const auto overrides = testsupport::ArchiveEntriesBetween(written, 81, 83);
  // Floats, low byte first: 2.0 is 0x40000000, -1.0 is 0xbf800000 and 25.0 is 0x41c80000. The -1
  // is written although it only means the resource's time.
  const testsupport::ArchiveEntryList expected = {
      {81, {0, 0, 0, 0x40}}, {82, {0, 0, 0x80, 0xbf}}, {83, {0, 0, 0xc8, 0x41}}};
  EXPECT_EQ(overrides, expected);
  // Read back as version 1: the new ids, the state records read.
  TDamageDealerOE again;
  ASSERT_TRUE(testsupport::ReadArchive(again, written));
  EXPECT_EQ(again.damageDurationOverride, 2.0f);
  EXPECT_EQ(again.timeOffset, 25.0f);
}

TEST(DamageDealerForms, TheResourceStoresItsTimesWithoutDefaultsAndTheTypeTag) {
  RegisterObjectClasses();
  TDamageDealerOR resource;
  resource.resyncOnEnable = 1;
  resource.damageValues.SetPhysical(30.0f);
  const Bytes written = testsupport::WriteArchive(resource);
  const auto times = testsupport::ArchiveEntriesBetween(written, 250, 253);
  // The constructor's values, 3.0, 3.0 and 0.5, are written although nothing changed them. No
  // entry has the id 252.
  const testsupport::ArchiveEntryList expected = {
      {250, {0, 0, 0x40, 0x40}}, {251, {0, 0, 0x40, 0x40}}, {253, {0, 0, 0, 0x3f}}};
  EXPECT_EQ(times, expected);
  const auto values = testsupport::ArchiveEntriesBetween(written, 254, 254);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].second, testsupport::WriteArchive(resource.damageValues));
  const auto resync = testsupport::ArchiveEntriesBetween(written, 255, 255);
  ASSERT_EQ(resync.size(), 1u);
  EXPECT_EQ(resync[0].second, (Bytes{1}));
  EXPECT_STREQ(resource.GetTypeTag(), "[OBSOLETE] Damage Dealer");
  // Missing times keep the held values; bad ones store 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TDamageDealerOR read;
  read.idleDuration = 7.0f;
  // Entry 251 is left out, so the idle time keeps its 7, while -2 and NaN are both read as 0.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Float(250, -2.0f).Float(253, nan).Bytes()));
  EXPECT_EQ(read.damageDuration, 0.0f);
  EXPECT_EQ(read.idleDuration, 7.0f);
  EXPECT_EQ(read.pulseDelay, 0.0f);
  // The editor's names; a negative time stores 0.
  SetFloat(read, "Damage Duration (>=0.0 Sec)", 1.5f);
  SetFloat(read, "Idle Duration (>=0.0 Sec)", -2.0f);
  SetFloat(read, "Damage Pulse Delay (>=0.0 Sec)", 0.25f);
  EXPECT_EQ(read.damageDuration, 1.5f);
  EXPECT_EQ(read.idleDuration, 0.0f);
  EXPECT_EQ(read.pulseDelay, 0.25f);
  TERef entity;
  ASSERT_EQ(resource.CreateEntity(entity), S_OK);
  EXPECT_TRUE(entity.Get()->IsKindOf(TDamageDealerOE::kClassId));
  EXPECT_TRUE(resource.IsKindOf(TDamageOR::kClassId));
}

// Converting a float beyond the integer's range is undefined in C++, so the limits have to be
// applied before the conversion, not after it.
TEST(DamageDealerForms, MicrosecondsSaturateAndIgnoreNaN) {
  EXPECT_EQ(DealerSecondsToMicros(0.5f), 500000);
  EXPECT_EQ(DealerSecondsToMicros(-1.0f), 0);
  EXPECT_EQ(DealerSecondsToMicros(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(DealerSecondsToMicros(std::numeric_limits<float>::infinity()), std::numeric_limits<int64_t>::max());
  // 1e13 seconds are 1e19 microseconds, above the largest 64-bit value of about 9.22e18.
  EXPECT_EQ(DealerSecondsToMicros(1e13f), std::numeric_limits<int64_t>::max());
}

}  // namespace

namespace damagedealermarks {

// A character by its answer, with its own life tracker and its "Avoid
// Hazards" flag, which the test's hook reads.
class Walker : public TLocalEntity {
 public:
  bool IsCharacter() override { return character; }
  // The test sets resistances on this same tracker, and the dealer weighs its damage against them.
  TLifeTrackerE* GetOwnLifeTracker() override { return &tracker; }
  bool character = true;
  bool avoidsHazards = false;
  TLifeTrackerE tracker;
};

// A mover of another class, or none, counts as one that does not avoid hazards.
bool WalkerAvoidsHazards(TKZEntity* entity) {
  auto* walker = dynamic_cast<Walker*>(entity);
  return walker && walker->avoidsHazards;
}

TEST_F(DealerWorld, AFootprintPassMarksTheHazardBlockedForCharactersThatAvoidItElseWithTheSecondMark) {
  dealer->footprint.mode = TOFootprintR::kModeCircle;
  dealer->footprint.radius = 1.0f;
  TDamageDealerOE* object = Add(a);
  TKZMoveNodeList cells;
  // Without cells the checks that expect no mark would pass with nothing tested.
  ASSERT_GT(object->CollectFootprintCells(&cells), 0);
  TERef walkerRef = testsupport::Make<Walker>();
  auto* walker = walkerRef.As<Walker>();
  TDamageDealerOE::SetHazardAvoidance(&WalkerAvoidsHazards);
  TKZFootPrintSessionControler session;
  session.Init(&world, world.GetNodeManagerObject().GetMoveSystem());
  session.costlyMarks = 1;
  // The marks the footprint's cells carry after the object's part of a
  // pass for the mover.
  const auto marks = [&](TKZLocalEntity* mover) {
    TKZFootprintRequest request;
    request.entity = mover;
    object->MarkFootprint(&session, request);
    uint32_t seen = 0;
    for (int32_t i = 0; i < cells.GetCount(); ++i) seen |= *cells.cells[i].cell;
    const int32_t touched = session.touched.GetCount();
    EXPECT_TRUE(touched == 0 || touched == cells.GetCount()) << "the footprint's cells, no ring: " << touched;
    // The cells outlive the call. Both kinds of leftover are removed here, or one mover's marks
    // would show in the next result.
    for (int32_t i = 0; i < session.touched.GetCount(); ++i) *session.touched.cells[i].cell &= ~kCellListed;
    session.ClearFootprintNodeMarks();
    return seen & (kCellFootprintBlocked | kCellCostly);
  };
  // The damage object's own marking blocks every mover while alive; a dead
  // plate shows the dealer's part alone.
  object->lifeTracker.life = 0.0f;
  EXPECT_EQ(marks(walker), static_cast<uint32_t>(kCellCostly)) << "the second mark";
  walker->avoidsHazards = true;
  EXPECT_EQ(object->GetHazardMark(walker), TDamageDealerOE::kMarkBlocked);
  EXPECT_EQ(marks(walker), static_cast<uint32_t>(kCellFootprintBlocked)) << "blocked for a character avoiding hazards";
  walker->tracker.resists.values[kChannelPhysical] = 1.0f;
  EXPECT_EQ(marks(walker), 0u) << "fully resistant";
  // Back to no resistance, so that the next answer comes from the disabled object alone.
  walker->tracker.resists.values[kChannelPhysical] = 0.0f;
  object->enabled = 0;
  EXPECT_EQ(marks(walker), 0u) << "disabled";
  object->enabled = 1;
  // The hook is static and would outlast this test. The walker still avoids hazards, so the milder
  // mark below comes from the missing hook.
  TDamageDealerOE::SetHazardAvoidance(nullptr);
  EXPECT_EQ(object->GetHazardMark(walker), TDamageDealerOE::kMarkSecondary) << "no hook: nobody avoids hazards";
}

TEST_F(DealerWorld, TheHazardMarkIsForCharactersTheDamageWouldHurt) {
  g_now = 0;
  TDamageDealerOE* object = Add(a);
  TERef walkerRef = testsupport::Make<Walker>();
  auto* walker = walkerRef.As<Walker>();
  EXPECT_TRUE(object->HurtsMover(walker));
  walker->tracker.resists.values[kChannelPhysical] = 1.0f;
  EXPECT_FALSE(object->HurtsMover(walker)) << "fully resistant";
  // Partial resistance still leaves some damage, and that is enough to count as a hazard.
  walker->tracker.resists.values[kChannelPhysical] = 0.5f;
  EXPECT_TRUE(object->HurtsMover(walker));
  walker->character = false;
  EXPECT_FALSE(object->HurtsMover(walker)) << "only characters";
  EXPECT_FALSE(object->HurtsMover(nullptr));
}

}  // namespace damagedealermarks
namespace damagedealerzeros {

// Times of 0 are stored as well: left out, a reader would take the
// constructor's value (-1 for an override: the resource's time).
TEST(DamageDealerForms, ZeroTimesAreWrittenAndReadBack) {
  RegisterObjectClasses();
  TDamageDealerOE object;
  object.damageDurationOverride = 0.0f;
  object.idleDurationOverride = 2.0f;
  const Bytes written = testsupport::WriteArchive(object);
  // The offset was not touched, and no entry 83 is written for it; the zero override is.
  const testsupport::ArchiveEntryList overrides = {{81, {0, 0, 0, 0}}, {82, {0, 0, 0, 0x40}}};
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 81, 83), overrides);
  TDamageDealerOE read;
  // Set away from the current version, so that the ids are chosen by the version in the data.
  read.dataVersion = 0;
  ASSERT_TRUE(testsupport::ReadArchive(read, written));
  EXPECT_EQ(read.damageDurationOverride, 0.0f);
  // Writing again compares the whole stored form, including fields that are not checked one by
  // one.
  EXPECT_EQ(testsupport::WriteArchive(read), written);
  TDamageDealerOR resource;
  resource.idleDuration = 0.0f;
  const auto times = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(resource), 251, 251);
  EXPECT_EQ(times, (testsupport::ArchiveEntryList{{251, {0, 0, 0, 0}}}));
}

}  // namespace damagedealerzeros
