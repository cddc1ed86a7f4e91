// The champion's shockwave, the enemy-spotted reaction, the obelisk dance
// and the synchronised attacks on a standing character with the action
// control ticking: when damage is dealt, the interruptible window, the
// ends by animation length, and the character's table of victim resources.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Creatures/ChampionActions.h"
#include "game/Actions/Creatures/SyncAttackActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Entity/Values/Damage.h"
#include "game/Settings/Maps/Sides.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Runs champion actions on a standing character in fixed time steps and checks them through what
// they leave behind: listener events, recorded area-damage calls and the character's victim table.
// The Champions fixture links the resources, makes actions from them and swaps the world's area
// damage for a function that writes to a file-level list. Events and damage calls are both stamped
// with the character's local time, so a test can subtract the start from either. The last test
// needs no world and compares stored bytes.
class Events : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  // Pushed together with kinds, so equal indices belong together. A test that clears kinds alone
  // ends that pairing; it must clear both before it reads a time again.
  std::vector<int64_t> times;
};

// What the world's area damage was asked.
struct Dealt {
  TRESphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
  TEObject* source = nullptr;
  TEObject* side = nullptr;
  float firstChannel = 0.0f;
  int32_t sparedGroup = 0;
  uint8_t flagged = 0;
  // The clock character's local time at the call, or 0 when no character is set.
  int64_t at = 0;
};
// Filled by a plain function that has no fixture to write to, hence file level. SetUp empties it,
// so calls from one test don't count in the next.
std::vector<Dealt> g_dealt;
// The character whose clock stamps the damage calls. Ready sets it, and TearDown clears it before
// the world is torn down, so it doesn't dangle.
TCharacterE* g_clock = nullptr;

// Copies the values out while the event is at hand instead of keeping the pointer. The source and
// side stay raw pointers, good for comparing only.
int32_t RecordAreaDamage(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  Dealt d;
  d.sphere = *sphere;
  d.source = event->source.Get();
  d.side = event->attackingSide.Get();
  d.firstChannel = event->damage.channels[0];
  d.sparedGroup = event->sparedGroupId;
  d.flagged = event->flagged;
  d.at = g_clock ? g_clock->localTime : 0;
  g_dealt.push_back(d);
  return 1;
}

class Champions : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    // Two seconds in microseconds, so a trigger moment of 0.5 falls on a whole second that the
    // steps can hit exactly.
    longer = mixertest::MakeTimedAnimation(2000000);
    ASSERT_EQ(resources.RegisterResource(longer.As<TREAnimationResource>(), "[SYSTEM]LONG\\6", 6), S_OK);
    g_dealt.clear();
    // The dealer is set on the class, not on one action, so it would stay in force for later tests
    // if TearDown didn't reset it.
    TCChampionShockwaveAE::SetAreaDamageDealer(&RecordAreaDamage);
  }
  void TearDown() override {
    TCChampionShockwaveAE::SetAreaDamageDealer(nullptr);
    g_clock = nullptr;
    BodyWorld::TearDown();
    longer.ReleaseRef();
  }
  TCharacterE* Ready() {
    c = Stand(20, 20);
    c->actionListener = &events;
    g_clock = c;
    return c;
  }
  // The callback must name the animations before ResolveLinks runs. A link that is changed later
  // needs another ResolveLinks, as the enemy-spotted test does.
  template <class T>
  T* Add(uint32_t classId, void (*link)(T*)) {
    T* action = AddAction<T>(classId);
    link(action);
    action->ResolveLinks(kind(), &resources);
    return action;
  }
  // The reference kept in actions lets a test go on using the returned pointer after the action
  // control has dropped the action.
  template <class T>
  T* Make(TCActionR* from) {
    TERef made;
    EXPECT_GE(from->CreateAction(made), 0);
    actions.push_back(made);
    return made.As<T>();
  }
  // Steps until an event arrives: the time from the first step on.
  int64_t RunToEvent(int32_t limit = 60) {
    events.kinds.clear();
    events.times.clear();
    // A step of one microsecond starts the queued action without using up noticeable time. If the
    // start itself fails, the event is already there, the loop is skipped and the result is 0, not
    // -1.
    Step(1);
    const int64_t started = c->localTime;
    // The answer has a grain of 100 ms, and the default limit gives up after 6 s.
    for (int i = 0; i < limit && events.kinds.empty(); ++i) Step(100000);
    return events.kinds.empty() ? -1 : events.times[0] - started;
  }
  TCharacterE* c = nullptr;
  Events events;
  TERef longer;
};

TEST_F(Champions, ShockwaveDealsItsDamageAtStartAndYieldsOnlyBeforeTheTrigger) {
  auto* shockwave = Add<TCChampionShockwaveAR>(TCChampionShockwaveAR::kClassId, [](TCChampionShockwaveAR* a) {
    Link(a->animation, "[SYSTEM]LONG\\6");
    a->triggerMoment = 0.5f;
  });
  Ready();
  TDamageValues damage;
  damage.channels[0] = 25.0f;
  auto* wave = Make<TCChampionShockwaveAE>(shockwave);
  wave->attacker = c;
  wave->radius = 4.0f;
  wave->damageValues = &damage;
  // These two come out of the damage event under other names: damageWord as sparedGroupId and
  // eventByte as flagged.
  wave->damageWord = 3;
  wave->eventByte = 1;
  ASSERT_GE(c->actionControl.QueueAction(wave, 2, 0), 0);
  Step(1);
  const int64_t started = c->localTime;
  ASSERT_EQ(g_dealt.size(), 1u) << "dealt at Start";
  EXPECT_EQ(g_dealt[0].at, started);
  EXPECT_EQ(g_dealt[0].sphere.radius, 4.0f);
  EXPECT_EQ(g_dealt[0].sphere.centre.x, c->GetWorldTransform().position.x);
  EXPECT_EQ(g_dealt[0].source, c);
  EXPECT_EQ(g_dealt[0].side, static_cast<TEObject*>(c->GetSide()));
  EXPECT_EQ(g_dealt[0].firstChannel, 25.0f);
  EXPECT_EQ(g_dealt[0].sparedGroup, 3);
  EXPECT_EQ(g_dealt[0].flagged, 1);
  // The trigger is at 0.5 * 2000000 = 1000000 after the start. At 900000 the action still yields;
  // the next step lands exactly on 1000000 and it no longer does, so the bound itself is outside
  // the window.
  Step(900000);
  EXPECT_TRUE(wave->CanBeInterruptedBy(nullptr, &c->localTime)) << "0.5 of 2 s: the first second";
  Step(100000);
  EXPECT_FALSE(wave->CanBeInterruptedBy(nullptr, &c->localTime));
  for (int i = 0; i < 20 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.times.size(), 1u);
  EXPECT_EQ(events.times[0] - started, 2000000) << "over with its animation";
  // Still one call after the whole run: neither the trigger moment nor the end deals damage again.
  EXPECT_EQ(g_dealt.size(), 1u);

  // The default trigger moment never yields; a shockwave without an
  // attacker fails to start and deals nothing.
  shockwave->triggerMoment = 0.0f;
  auto* steady = Make<TCChampionShockwaveAE>(shockwave);
  steady->attacker = c;
  ASSERT_GE(c->actionControl.QueueAction(steady, 2, 0), 0);
  Step(1);
  EXPECT_FALSE(steady->CanBeInterruptedBy(nullptr, &c->localTime));
  // Takes the steady shockwave off, so the next one can start on the following step.
  c->actionControl.Reset();
  g_dealt.clear();
  events.kinds.clear();
  // Queueing accepts an action without an attacker. The failure comes at its start and shows as a
  // kEnded event.
  ASSERT_GE(c->actionControl.QueueAction(Make<TCChampionShockwaveAE>(shockwave), 2, 0), 0);
  Step(1);
  EXPECT_TRUE(g_dealt.empty()) << "no attacker, no damage";
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), nullptr);
}

TEST_F(Champions, EnemySpottedAndTheDanceThroughTheirStarters) {
  auto* spotted = Add<TCEnemySpottedAR>(TCEnemySpottedAR::kClassId, [](TCEnemySpottedAR*) {});
  auto* dance = Add<TCDanceOnObeliskAR>(TCDanceOnObeliskAR::kClassId,
                                        [](TCDanceOnObeliskAR* a) { Link(a->animation, "[SYSTEM]SWING\\1"); });
  EXPECT_EQ(dance->significance, 3);
  EXPECT_EQ(dance->usageType, 1u);
  Ready();
  InDefaultSet(spotted);  // the starters find them by query
  InDefaultSet(dance);
  ASSERT_GE(c->StartEnemySpottedAction(nullptr), 0);
  // Thirty steps are 3 s, three times the length of the swing that is linked further down.
  EXPECT_EQ(RunToEvent(30), -1) << "without its animation it runs until replaced";
  c->actionControl.Reset();
  Link(spotted->animation, "[SYSTEM]SWING\\1");
  spotted->ResolveLinks(kind(), &resources);
  events.kinds.clear();
  ASSERT_GE(c->StartEnemySpottedAction(nullptr), 0);
  const int64_t spottedFor = RunToEvent();
  // The end is noticed only on a 100 ms step, so the 1 s animation may be reported up to one step
  // late.
  EXPECT_GE(spottedFor, 1000000);
  EXPECT_LE(spottedFor, 1100000) << "once, for the animation's length";

  events.kinds.clear();
  ASSERT_GE(c->StartDanceOnObelisk(nullptr), 0);
  // Five seconds pass without an event although the swing lasts 1 s, so the end of the animation
  // doesn't end the dance.
  EXPECT_EQ(RunToEvent(50), -1) << "a dance never ends by itself";
  auto* dancing = c->actionControl.GetCurrentAction();
  ASSERT_NE(dancing, nullptr);
  EXPECT_EQ(dancing->GetClassId(), TCDanceOnObeliskAE::kClassId);
  EXPECT_NE(c->GetMixer()->GetTrack(TCActionE::kActionTrack), nullptr);
}

TEST_F(Champions, SyncAttacksRunTheFullAnimationLengthAndRefuseWithoutOne) {
  auto* attack = Add<TCSyncAttackAR>(TCSyncAttackAR::kClassId, [](TCSyncAttackAR* a) {
    Link(a->animation, "[SYSTEM]SWING\\1");
    // At this speed the 1 s swing plays through in 0.5 s, which tells the animation's length apart
    // from its playing time.
    a->animation.SetSpeed(2.0f);
  });
  auto* bare = Add<TCSyncAttackVictimAR>(TCSyncAttackVictimAR::kClassId, [](TCSyncAttackVictimAR* a) {
    a->animationId = 7;
  });
  // Shares id 7 with the resource before it, to show which of two duplicates is found.
  auto* second = Add<TCSyncAttackVictimAR>(TCSyncAttackVictimAR::kClassId, [](TCSyncAttackVictimAR* a) {
    a->animationId = 7;
  });
  auto* other = Add<TCSyncAttackVictimAR>(TCSyncAttackVictimAR::kClassId, [](TCSyncAttackVictimAR* a) {
    a->animationId = 3;
  });
  Ready();
  EXPECT_EQ(c->hasSyncVictims, 1);
  EXPECT_EQ(c->FindSyncVictim(7), bare) << "the first of an id wins";
  EXPECT_NE(c->FindSyncVictim(7), second);
  EXPECT_EQ(c->FindSyncVictim(3), other);
  EXPECT_EQ(c->FindSyncVictim(0), nullptr);

  ASSERT_GE(c->actionControl.QueueAction(Make<TCSyncAttackAE>(attack), 2, 0), 0);
  EXPECT_EQ(RunToEvent(), 1000000) << "speed 2 still runs the full length";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);

  events.kinds.clear();
  ASSERT_GE(c->actionControl.QueueAction(Make<TCSyncAttackVictimAE>(bare), 2, 0), 0);
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u) << "no animation: the start fails";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);

  events.kinds.clear();
  auto* interrupted = Make<TCSyncAttackAE>(attack);
  ASSERT_GE(c->actionControl.QueueAction(interrupted, 2, 0), 0);
  Step(1);
  // The interrupt is only queued here and takes effect on the next step.
  ASSERT_GE(c->QueueInterruptAction(), 0);
  Step(1);
  ASSERT_FALSE(events.kinds.empty());
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded) << "given way: not achieved";
}

namespace {
// Stands for the sync-attack victim behaviour's resource (its class id): a
// kind whose behaviours hold one takes part in sync attacks as a victim.
class VictimBehaviorR : public TEObject {
  TE_CLASS_INFO(VictimBehaviorR, TEObject, 0x46416b)
};
}  // namespace

TEST_F(Champions, TheVictimTableIsBuiltOnActivationOnlyForAKindWithTheVictimBehaviour) {
  auto* bare = Add<TCSyncAttackVictimAR>(TCSyncAttackVictimAR::kClassId, [](TCSyncAttackVictimAR* a) {
    a->animationId = 7;
  });
  Add<TCSyncAttackVictimAR>(TCSyncAttackVictimAR::kClassId, [](TCSyncAttackVictimAR* a) { a->animationId = 7; });
  auto* other = Add<TCSyncAttackVictimAR>(TCSyncAttackVictimAR::kClassId, [](TCSyncAttackVictimAR* a) {
    a->animationId = 3;
  });
  Ready();
  TCSyncAttackVictims& table = c->syncAttackVictims;

  // Without the behaviour the kind is no victim.
  c->Activate(&world);
  EXPECT_EQ(table.enabled, 0);
  EXPECT_TRUE(table.entries.empty());
  EXPECT_FALSE(c->CanBeSyncAttackVictim(7));
  // The table is built on activation, so the character has to go through another Activate to see
  // the behaviour added to its kind.
  c->Deactivate();

  TERef behavior;
  behavior.Adopt(new VictimBehaviorR);
  kind()->behaviorResources.resources.Add(behavior.Get());
  c->Activate(&world);
  // Three resources with the ids 7, 7 and 3 give two entries, in the order they were added.
  ASSERT_EQ(table.entries.size(), 2u) << "the first victim of a key is kept";
  EXPECT_EQ(table.entries[0].key, 7);
  EXPECT_EQ(table.entries[0].action, bare);
  EXPECT_EQ(table.entries[1].key, 3);
  EXPECT_EQ(table.entries[1].action, other);
  EXPECT_TRUE(c->CanBeSyncAttackVictim(3));
  // Set by hand, so that the check after Deactivate can tell a cleared reference from one that was
  // empty all along.
  table.running = c;
  c->Deactivate();
  EXPECT_EQ(table.enabled, 0);
  EXPECT_TRUE(table.entries.empty());
  EXPECT_EQ(table.running.Get(), nullptr);

  // Build's own answers.
  EXPECT_EQ(table.Build(nullptr, behavior.Get()), -1);
  EXPECT_EQ(table.Build(c, nullptr), 0);
  EXPECT_TRUE(table.entries.empty());
  TCharacterE unbound;
  EXPECT_EQ(table.Build(&unbound, behavior.Get()), -1);
  // The kind belongs to the fixture, so the behaviour is taken off it before the test's own
  // reference ends.
  kind()->behaviorResources.resources.Remove(behavior.Get());
}

TEST(ChampionResources, StoredFields) {
  TCChampionShockwaveAR shockwave;
  EXPECT_EQ(shockwave.significance, 3);
  shockwave.triggerMoment = 0.5f;
  shockwave.interruptMoment = 2.0f;
  const testsupport::ArchiveEntryList moments =
      testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(shockwave), 50, 60);
  // The floats are stored little-endian: 0.5f is 0x3f000000 and 2.0f is 0x40000000.
  const testsupport::ArchiveEntryList expected = {{51, {0x00, 0x00, 0x00, 0x3f}}, {52, {0x00, 0x00, 0x00, 0x40}}};
  EXPECT_EQ(moments, expected);
  TCSyncAttackVictimAR victim;
  victim.animationId = 258;
  const testsupport::ArchiveEntryList fields =
      testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(victim), 40, 42);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].first, 40);
  EXPECT_EQ(fields[1].first, 41);
  // 258 is 0x0102, so its low byte 0x02 comes first. Two different bytes make a wrong byte order
  // visible.
  EXPECT_EQ(fields[2], (testsupport::ArchiveEntryList::value_type{42, {0x02, 0x01, 0x00, 0x00}}));
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(victim);
  // Reads every fifth prefix of the archive. No result is compared; the read only has to return
  // from an archive that stops anywhere.
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    TCSyncAttackVictimAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

}  // namespace
