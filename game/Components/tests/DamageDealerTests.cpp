// Damage dealers, stumblers and self-destruct components on entities in a
// started world: their timers through the world's component scheduler, their
// volumes through the installed area queries, their stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/Object/EProperty.h"
#include "effects/MultimediaFX.h"
#include "game/Components/AbsorbableDealer.h"
#include "game/Components/DamageDealers.h"
#include "game/Components/DualAreaDealers.h"
#include "game/Components/Stumble.h"
#include "game/Entity/Values/AreaQueries.h"
#include "game/Entity/Values/SharedOperations.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Geometry/REGeometry.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace dealertest {

// The base of the owners and targets below: present as placed and scheduled, with no character
// traits and no life of its own. Life comes from the resource it is bound to.
class PlacedEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// A target that lets every damage query through and remembers the last.
class Victim : public PlacedEntity {
 public:
  // The query is copied because the dealer's record need not outlive the call. The permissions in
  // it are recorded but not judged here; the answer is targetable alone, so a test can refuse a
  // hit whatever the dealer allows.
  bool CanBeTargetedBy(const DamageQuery* query) override {
    lastQuery = *query;
    ++asked;
    return targetable;
  }
  bool IsCharacter() override { return character; }
  DamageQuery lastQuery;
  int32_t asked = 0;
  bool targetable = true;
  bool character = false;
};

// An owner that counts as a character, for the components that behave differently on one: the
// lurer, and the stumbler's mode 2 and group rule.
class CharacterOwner : public PlacedEntity {
 public:
  bool IsCharacter() override { return true; }
};

// The world's collection as far as these tests need it: the entities listed
// here whose positions lie within the radius of the sphere or of the capsule's
// axis.
std::vector<TKZLocalEntity*>& Candidates() {
  // A function's static, so the query lambdas can reach it without captures. It holds plain
  // pointers and no references, which is why it is cleared whenever the entities are let go.
  static std::vector<TKZLocalEntity*> list;
  return list;
}

// Projects p onto the axis and measures to that point. With start (0,0,0), segment (0,0,10) and p
// (0.5,0,3), lengthSq is 100, t is 30 / 100 = 0.3 and the distance 0.5. A segment of no length
// gives t = 0, which makes a sphere of the same formula.
float SegmentDistance(const TEVector3& start, const TEVector3& segment, const TEVector3& p) {
  const float lengthSq = segment.x * segment.x + segment.y * segment.y + segment.z * segment.z;
  float t = lengthSq > 0.0f ? ((p.x - start.x) * segment.x + (p.y - start.y) * segment.y +
                               (p.z - start.z) * segment.z) / lengthSq
                            : 0.0f;
  // Beyond an end the nearest axis point is that end, which gives the capsule its round caps.
  // Without the limits the volume would be an endless cylinder.
  t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  const float x = p.x - start.x - segment.x * t, y = p.y - start.y - segment.y * t,
              z = p.z - start.z - segment.z * t;
  return std::sqrt(x * x + y * y + z * z);
}

// Serves both queries: the sphere passes a zero segment. Hits are added in the order of
// Candidates(), and tests rely on that order when they look at the first and second message. A
// target exactly at the radius is inside, and a target's own size does not count.
int32_t Collect(const TEVector3& start, const TEVector3& segment, float radius, TEntityFilter* filter,
                TKZEntity* excluded, TEObjectList* list) {
  for (TKZLocalEntity* e : Candidates()) {
    if (e == excluded || (filter && !filter->Accepts(e))) continue;
    if (SegmentDistance(start, segment, e->GetWorldTransform().position) <= radius) list->Add(e);
  }
  return 0;
}

// Part record, part script: effects, the stumble lists and lures collect what components did,
// while movement, group, enemyContact, resistance, alive, lured and stateFlags are the answers a
// test sets in advance.
struct ServiceLog {
  int32_t effects = 0;
  std::vector<TEVector3> stumbleSources;
  std::vector<float> stumbleStrengths;
  int32_t movement = 0;
  TKZEntity* group = nullptr;
  std::vector<TKZEntity*> grouped;
  TKZEntity* enemyContact = nullptr;
  float resistance = 0.5f;
  bool alive = true;
  std::vector<TKZEntity*> lured;
  std::vector<std::vector<TKZEntity*>> lures;  // the targets of each lurer effect
  uint32_t stateFlags = 0;
};
ServiceLog& Services() {
  static ServiceLog log;
  return log;
}

// The usual course of a test: fill dealerResource with a component, Place an owner on it,
// PlaceVictim near x = 0, then drive time with TickAt or call the component directly, and compare
// Life before and after.
class DamageDealerTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterDamageDealerClasses();
    RegisterStumbleClasses();
    RegisterDualAreaDealerClasses();
    RegisterAbsorbableDealerClasses();
    Candidates().clear();
    // Start from the defaults, since the log is a static that outlives a single test.
    Services() = ServiceLog{};
    TEntityAreaQueries queries;
    queries.inSphere = [](TKZWorld*, const TEVector3& centre, float radius, TEntityFilter* filter,
                          TKZEntity* excluded, TEObjectList* list) {
      return Collect(centre, {0.0f, 0.0f, 0.0f}, radius, filter, excluded, list);
    };
    queries.inCapsule = [](TKZWorld*, const TEVector3& start, const TEVector3& segment, float radius,
                           TEntityFilter* filter, TKZEntity* excluded, TEObjectList* list) {
      return Collect(start, segment, radius, filter, excluded, list);
    };
    SetEntityAreaQueries(queries);
    TComponentCharacterServices services;
    // Counts calls and not effects: one for each target the effect list is handed to, even when
    // that list is empty.
    services.addEffects = [](TKZEntity*, const TCEffectRList*, TKZEntity*) { ++Services().effects; };
    services.movementState = [](TKZEntity*) { return Services().movement; };
    services.group = [](TKZEntity* e) -> TKZEntity* {
      for (TKZEntity* g : Services().grouped)
        if (g == e) return Services().group;
      return nullptr;
    };
    services.contactMode = [](TKZEntity* e) { return e == Services().enemyContact ? 2 : 0; };
    services.stumbleBack = [](TKZEntity*, const TEVector3& source, float strength) {
      // Written as a negated comparison, so a strength equal to the resistance is refused, and a
      // NaN strength as well. A refused push is not recorded.
      if (!(strength > Services().resistance)) return -1;
      Services().stumbleSources.push_back(source);
      Services().stumbleStrengths.push_back(strength);
      return 0;
    };
    services.isAlive = [](TKZEntity*) { return Services().alive; };
    services.isLured = [](TKZEntity* e) {
      for (TKZEntity* l : Services().lured)
        if (l == e) return true;
      return false;
    };
    services.lure = [](TKZEntity*, const TLocalEntityList* targets) {
      // The targets are copied out, one list per call, so the test can look at them after the
      // component's own list is gone.
      std::vector<TKZEntity*> list;
      for (int32_t i = 0; i < targets->GetCount(); ++i) list.push_back(targets->GetEntity(i));
      Services().lures.push_back(list);
    };
    services.stateFlags = [](TKZEntity*) { return Services().stateFlags; };
    SetComponentCharacterServices(services);
    // The queries and services are installed before the world starts, so no component can be
    // activated without them.
    Start();
    // The list keeps its own reference; the temporary one ends with this statement. Only entities
    // bound to victimResource get life this way, so an owner on dealerResource has a tracker only
    // if the test lists one.
    victimResource.dynamicComponents.Add(Adopted(new TLifeTrackerCR).Get());
  }
  // A new case in the same world: no entities, no dealer components.
  void Reset() {
    // The entities are unbound before the component list is emptied, as their live components
    // refer to those resources. A resource pointer obtained before Reset is stale afterwards and
    // has to be made anew.
    RemoveEntities();
    dealerResource.dynamicComponents.SetCount(0);
    Candidates().clear();
    const TComponentCharacterServices kept = GetComponentCharacterServices();
    // Puts the scripted answers back to their defaults too: resistance 0.5, alive, nobody grouped,
    // lured or in contact.
    Services() = ServiceLog{};
    SetComponentCharacterServices(kept);
  }
  void RemoveEntities() {
    for (TERef& e : entities)
      if (auto* entity = e.As<TLocalEntity>()) {
        if (entity->manager) world.GetEntityManager().GetRoot().RemoveEntity(entity);
        entity->UnbindResource();
      }
    entities.clear();
  }
  void TearDown() override {
    for (TERef& e : entities)
      if (auto* entity = e.As<TLocalEntity>()) {
        if (entity->manager) world.GetEntityManager().GetRoot().RemoveEntity(entity);
        entity->UnbindResource();
      }
    entities.clear();
    Candidates().clear();
    // The queries and services are global, so they are emptied here; otherwise the next suite
    // would call into this one's candidates and log.
    SetEntityAreaQueries({});
    SetComponentCharacterServices({});
    WorldFixture::TearDown();
  }
  // An entity of the class bound to the resource, placed at x and in the
  // world.
  template <typename E>
  E* Place(TLocalEntityResource* with, float x) {
    entities.push_back(Adopted(new E));
    auto* entity = entities.back().As<E>();
    EXPECT_EQ(entity->BindResource(with), 0);
    // The position is set before AddEntity so that activation already sees it: a dealer may
    // collect its footprint, arm itself or place its volume at that moment.
    SetEntityWorldPosition(entity, {x, 0.0f, 0.0f});
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    SetEntityWorldPosition(entity, {x, 0.0f, 0.0f});
    return entity;
  }
  // With listed false the entity is in the world but the area queries do not find it, which suits
  // a mover that is only asked about and should not be hurt.
  Victim* PlaceVictim(float x, bool listed = true) {
    Victim* v = Place<Victim>(&victimResource, x);
    if (listed) Candidates().push_back(v);
    return v;
  }
  // A damage dealer with a sphere of radius 2 about its owner. Mode 0 is continuous and physical
  // is then an amount per second; mode 1 hurts once per entry and mode 2 on a trigger, both with
  // the full amount.
  TDamageDealerCR* Dealer(int32_t mode, float interval, float physical) {
    auto* r = new TDamageDealerCR;
    r->index = 1;
    r->damage.mode = mode;
    r->damage.interval = interval;
    r->damage.damage.SetPhysical(physical);
    r->volume.radius = 2.0f;
    dealerResource.dynamicComponents.Add(r);
    r->Release();
    return r;
  }
  // Gives null when the owner has no such component, and the cast keeps it null, so a test can
  // assert on the result.
  TDamageDealerCE* DealerOf(TLocalEntity* owner) {
    return static_cast<TDamageDealerCE*>(owner->FindComponentByClass(TDamageDealerCE::kClassId));
  }
  // Runs the component scheduler alone, with an absolute time in microseconds. A component takes
  // its elapsed time from its own lastTime, so tests pass lastTime plus the step they want.
  void TickAt(int64_t time) { world.GetEntityManager().GetComponentScheduler().Tick(time); }
  static float Life(TLocalEntity* e) { return e->GetLifeTracker()->life; }

  // Both resources are declared before entities, so the references to the entities are destroyed
  // first. The bound entities refer to these plain members.
  TLocalEntityResource dealerResource;
  TLocalEntityResource victimResource;
  std::vector<TERef> entities;
};

// A dealer's owner that records the messages its dealer sends.
class MessageOwner : public PlacedEntity {
 public:
  // Copies the dealer's reports and still passes each message on. The base's Notify is what
  // carries an owner's message to its components, so dropping the call would cut them off.
  void Notify(TENotifyMessage* message) override {
    if (message && message->code == TDamageDealerCE::kMessageDamaged) received.push_back(*message);
    PlacedEntity::Notify(message);
  }
  std::vector<TENotifyMessage> received;
};

// --- Damage dealer -----------------------------------------------------------

TEST_F(DamageDealerTest, ContinuousDamageFollowsTheCountdown) {
  struct Case {
    float interval;
    float countdown;
    int64_t step;
    float countdownAfter;
    float damageAfter;  // 10 per second of the pass
  } cases[] = {
      {0.0f, 0.0f, 100000, 0.0f, 1.0f},   // every tick deals its elapsed time
      {0.5f, 0.2f, 300000, 0.4f, 5.0f},   // refilled once: one interval
      {0.5f, 0.2f, 1000000, 0.5f, 8.0f},  // still overdue: the whole overdue time
      {0.5f, 0.2f, 100000, 0.1f, 0.0f},   // not yet due
  };
  for (const Case& c : cases) {
    Reset();
    Dealer(0, c.interval, 10.0f);
    PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
    Victim* victim = PlaceVictim(1.0f);
    TDamageDealerCE* dealer = DealerOf(owner);
    ASSERT_NE(dealer, nullptr);
    EXPECT_NE(dealer->flags & TKZEComponentE::kFlagScheduled, 0) << "scheduled on activation";
    EXPECT_GE(dealer->countdown, 0.0f);
    EXPECT_LE(dealer->countdown, c.interval) << "a random share of the interval";
    // The countdown starts at a random share of the interval, so it is set by hand to make the
    // rows exact.
    dealer->countdown = c.countdown;
    const float before = Life(victim);
    // Traced for interval 0.5 and countdown 0.2: after 0.3 s it is -0.1, plus 0.5 gives 0.4, and
    // one interval deals 0.5 * 10 = 5. After 1.0 s it is -0.8, one refill still leaves -0.3, so
    // the whole 0.8 s are dealt as 8 and the countdown restarts at 0.5.
    TickAt(dealer->lastTime + c.step);
    EXPECT_NEAR(dealer->countdown, c.countdownAfter, 1e-5f) << c.interval << " " << c.step;
    EXPECT_NEAR(before - Life(victim), c.damageAfter, 1e-4f) << c.interval << " " << c.step;
  }
  // Interval 0: two ticks of 0.1 s deal 1 each.
  Reset();
  Dealer(0, 0.0f, 10.0f);
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
  Victim* victim = PlaceVictim(1.0f);
  Victim* far = PlaceVictim(5.0f);
  const float start = Life(victim);
  // Both ticks are measured from this one time, because lastTime moves on with each of them.
  const int64_t t0 = DealerOf(owner)->lastTime;
  TickAt(t0 + 100000);
  TickAt(t0 + 200000);
  EXPECT_NEAR(start - Life(victim), 2.0f, 1e-4f);
  EXPECT_EQ(Life(far), start) << "outside the volume";
  EXPECT_EQ(victim->lastQuery.asker, nullptr) << "a non-character owner asks as nobody";
  victim->character = true;
  const float before = Life(victim);
  // The argument is the time in seconds to deal for. The victim has just become a character, so a
  // pass that ran at all would have shown in the effects count.
  EXPECT_EQ(DealerOf(owner)->DealDamage(0.0f), -1) << "continuous: no time, no pass";
  EXPECT_EQ(Services().effects, 0) << "not even effects";
  EXPECT_EQ(Life(victim), before);
  // Left over from the second tick, 10 per second * 0.1 s = 1. The refused call asked nobody and
  // so did not overwrite it.
  EXPECT_NEAR(victim->lastQuery.damage.channels[kChannelPhysical], 1.0f, 1e-5f) << "the pass's values";
}

TEST_F(DamageDealerTest, TheTimeDifferenceIsTakenOnTheLow32Bits) {
  Dealer(0, 0.0f, 10.0f);
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
  Victim* victim = PlaceVictim(1.0f);
  TDamageDealerCE* dealer = DealerOf(owner);
  // The low words are 0xFFFFFFFF - 50000 and then 50000. Subtracted as unsigned 32-bit values they
  // wrap to 100001 microseconds, which is 1.00001 damage and inside the tolerance. A signed or
  // widened difference of the two words would be far below zero.
  dealer->lastTime = 0xFFFFFFFFll - 50000;  // the low word wraps on the next tick
  const float before = Life(victim);
  TickAt(0x100000000ll + 50000);
  EXPECT_NEAR(before - Life(victim), 1.0f, 1e-4f) << "0.1 s across the wrap";
}

// The hit list is the memory of this mode: a target in it is spared, one that has left the volume
// is dropped on the next pass, and one whose life has reached 0 is not kept at all.
TEST_F(DamageDealerTest, PerImpactHurtsOncePerEntryAndForgetsTheDead) {
  Dealer(1, 0.0f, 10.0f);
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
  Victim* victim = PlaceVictim(1.0f);
  Victim* frail = PlaceVictim(1.5f);
  frail->GetLifeTracker()->life = 5.0f;
  TDamageDealerCE* dealer = DealerOf(owner);
  const float start = Life(victim);
  int64_t t = dealer->lastTime;
  // The first tick deals 10 to each target and the next two find the victim in the list. The frail
  // one had 5, ends at 0 and not below, and is forgotten.
  for (int32_t i = 0; i < 3; ++i) TickAt(t += 100000);
  EXPECT_EQ(start - Life(victim), 10.0f) << "the full amount once, not per second";
  EXPECT_EQ(Life(frail), 0.0f);
  EXPECT_TRUE(ListContainsEntity(&dealer->hitList, victim));
  EXPECT_FALSE(ListContainsEntity(&dealer->hitList, frail)) << "life 0 is not kept";

  Candidates().clear();  // it leaves
  // The tick without the victim is needed: the list changes only during a pass, so a target that
  // left and came back between two passes would count as never gone.
  TickAt(t += 100000);
  EXPECT_FALSE(ListContainsEntity(&dealer->hitList, victim));
  Candidates().push_back(victim);  // and comes back
  // Two ticks after the return deal only one more hit, so the total is 20 and not 30.
  TickAt(t += 100000);
  TickAt(t += 100000);
  EXPECT_EQ(start - Life(victim), 20.0f) << "hurt again after returning";
}

TEST_F(DamageDealerTest, OnTriggerDealsTheFullScaledAmountPerTriggerOnly) {
  // The interval of 0.25 is there to show that it has no part in this mode: the component is not
  // scheduled, and two seconds of ticking change nothing.
  Dealer(2, 0.25f, 10.0f);
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
  Victim* victim = PlaceVictim(1.0f);
  TDamageDealerCE* dealer = DealerOf(owner);
  EXPECT_EQ(dealer->flags & TKZEComponentE::kFlagScheduled, 0) << "no timer in mode 2";
  const float start = Life(victim);
  TickAt(2000000);
  EXPECT_EQ(Life(victim), start);
  TENotifyMessage scale;
  InitNotifyMessage(&scale);
  scale.code = TDamageDealerCE::kMessageSetDamageScale;
  const float half = 0.5f;
  // The scale travels as the raw bits of a float inside an integer word, so it is copied bytewise.
  // Converting 0.5f to an integer would send 0.
  uint32_t word;
  __builtin_memcpy(&word, &half, 4);
  scale.words[2] = static_cast<intptr_t>(word);
  owner->Notify(&scale);
  EXPECT_EQ(dealer->damageScale, 0.5f) << "the owner's message reaches the component";
  dealer->Trigger();
  // 10 * 0.5 = 5 per trigger, with no factor for time. The second trigger hurts the same victim
  // again, since this mode keeps no memory of earlier hits.
  EXPECT_EQ(start - Life(victim), 5.0f);
  dealer->Trigger();
  EXPECT_EQ(start - Life(victim), 10.0f);
}

// Effects and damage are separate: the character gets the effects in all three rows, with damage
// switched off and with a scale of 0 as well. The thing standing beside it gets none, because it
// is no character.
TEST_F(DamageDealerTest, EffectsReachCharactersWhateverTheDamage) {
  struct Case {
    bool inflict;
    float scale;
    bool lifeLost;
  } cases[] = {{true, 1.0f, true}, {false, 1.0f, false}, {true, 0.0f, false}};
  for (const Case& c : cases) {
    Reset();
    TDamageDealerCR* r = Dealer(2, 0.0f, 10.0f);
    r->inflictDamage = c.inflict ? 1 : 0;
    r->sendMessageToOwner = 1;
    MessageOwner* owner = Place<MessageOwner>(&dealerResource, 0.0f);
    Victim* character = PlaceVictim(1.0f);
    character->character = true;
    Victim* thing = PlaceVictim(1.0f);
    DealerOf(owner)->damageScale = c.scale;
    const float start = Life(character);
    DealerOf(owner)->Trigger();
    EXPECT_EQ(Services().effects, 1) << "the character only";
    EXPECT_EQ(Life(character) < start, c.lifeLost) << c.inflict << " " << c.scale;
    // Without inflicting, the damage part is skipped as a whole: no target is asked and no message
    // goes to the owner, although the effects were handed out.
    if (!c.inflict) {
      EXPECT_TRUE(owner->received.empty()) << "no message without inflicting";
      EXPECT_EQ(character->asked, 0);
      continue;
    }
    // The messages follow the order of Candidates(). Word 2 is the target and word 3 tells whether
    // it lost life, so a hit scaled to 0 is still reported, with a 0 there.
    ASSERT_EQ(owner->received.size(), 2u) << "one per target reached";
    EXPECT_EQ(owner->received[0].words[2], reinterpret_cast<intptr_t>(character));
    EXPECT_EQ(owner->received[0].words[3], c.lifeLost ? 1 : 0);
    EXPECT_EQ(owner->received[1].words[2], reinterpret_cast<intptr_t>(thing));
  }
}

// The dealer does not judge the permissions itself. It copies its three switches into the query
// and leaves the answer to the target, and a refusal means no damage and no message.
TEST_F(DamageDealerTest, TheQueryCarriesThePermissionsAndRefusalsAreSpared) {
  TDamageDealerCR* r = Dealer(2, 0.0f, 10.0f);
  r->damage.friendlies = 0;
  r->damage.hostiles = 0;
  r->sendMessageToOwner = 1;
  MessageOwner* owner = Place<MessageOwner>(&dealerResource, 0.0f);
  Victim* victim = PlaceVictim(1.0f);
  victim->targetable = false;
  const float start = Life(victim);
  // The answer tells whether a target was handed to its life tracker: -1 for none, 0 once the same
  // victim lets the query through.
  EXPECT_EQ(DealerOf(owner)->DealDamage(1.0f), -1) << "nobody handed to a tracker";
  EXPECT_EQ(victim->lastQuery.friendlyAllowed, 0);
  EXPECT_EQ(victim->lastQuery.neutralAllowed, 1);
  EXPECT_EQ(victim->lastQuery.hostileAllowed, 0);
  EXPECT_EQ(Life(victim), start);
  EXPECT_TRUE(owner->received.empty());
  victim->targetable = true;
  EXPECT_EQ(DealerOf(owner)->DealDamage(1.0f), 0);
}

TEST_F(DamageDealerTest, LeavingDealsThePartOfTheIntervalThatRanUnlessTheWorldGoes) {
  for (const bool worldGoing : {false, true}) {
    Reset();
    Dealer(0, 0.5f, 10.0f);
    PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
    Victim* victim = PlaceVictim(1.0f);
    TDamageDealerCE* dealer = DealerOf(owner);
    // With 0.2 s left of the 0.5 s interval, 0.3 s have run, so leaving deals 0.3 * 10 = 3.
    // Without this last part a target would get damage only for completed intervals.
    dealer->countdown = 0.2f;
    const float start = Life(victim);
    // While the world itself is going down the part is dropped, so no target is hurt during the
    // dismantling. The flag is cleared again at once because the same world serves the rest of the
    // test.
    if (worldGoing) world.SetFlags(TKZWorld::kFlagDeactivating);
    dealer->LeaveWorld();
    if (worldGoing) world.ClearFlags(TKZWorld::kFlagDeactivating);
    EXPECT_NEAR(start - Life(victim), worldGoing ? 0.0f : 3.0f, 1e-4f);
    EXPECT_EQ(dealer->flags & TKZEComponentE::kFlagScheduled, 0);
  }
}

TEST_F(DamageDealerTest, HookUpPlacesThePivotOffsetByScaleAndRefusesOtherModes) {
  Dealer(2, 0.0f, 10.0f);
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 10.0f);
  TDDCRHookUp hookUp;
  hookUp.offset = {0.0f, 0.0f, 2.0f};
  THookUpContext context;
  context.entity = owner;
  context.scale = 2.0f;
  TKZTransform at;
  float scale = 0.0f;
  ASSERT_EQ(ResolveHookUp(&hookUp, &context, &at, &scale), 0);
  EXPECT_NEAR(at.position.x, 10.0f, 1e-5f);
  EXPECT_NEAR(at.position.z, 4.0f, 1e-5f) << "offset times the scale";
  EXPECT_EQ(scale, 2.0f);
  // A negative scale means none was given: the owner's own scale is used, or 1 if that is negative
  // too.
  context.scale = -1.0f;
  ASSERT_EQ(ResolveHookUp(&hookUp, &context, &at, &scale), 0);
  EXPECT_EQ(scale, owner->GetScale() < 0.0f ? 1.0f : owner->GetScale());

  // A capsule along the hook-up's z axis turned by Rotate Y 90 degrees.
  TDDCRVolume capsule;
  capsule.type = TDDCRVolume::kCapsule;
  capsule.length = 4.0f;
  hookUp.offset = {0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(SetObjectProperty(&hookUp, "Rotate Y", PropertyWordFromFloat(90.0f)));
  context.scale = 1.0f;
  TPlacedVolume placed;
  ASSERT_EQ(PlaceVolume(&capsule, &hookUp, &context, &placed), 0);
  // Compared without its sign, since the test fixes the length and the axis after the turn but not
  // the direction. The 90 goes in as degrees.
  EXPECT_NEAR(std::fabs(placed.segment.x), 4.0f, 1e-4f);
  EXPECT_NEAR(placed.segment.z, 0.0f, 1e-4f);
  EXPECT_NEAR(placed.start.x + placed.segment.x * 0.5f, 10.0f, 1e-4f) << "centred on the hook-up";

  // Mode 2 and unknown modes, and a bone without services, place nothing.
  for (int32_t mode : {1, 2, 7}) {
    hookUp.mode = mode;
    at.position = {5.0f, 5.0f, 5.0f};
    EXPECT_EQ(ResolveHookUp(&hookUp, &context, &at, &scale), -1) << mode;
    // A failed placement also clears the transform: the 5 put in just before is gone. That is why
    // callers have to look at the result, as the position alone would pass for the world's origin.
    EXPECT_EQ(at.position.x, 0.0f);
  }
  capsule.type = 5;
  hookUp.mode = 0;
  EXPECT_EQ(PlaceVolume(&capsule, &hookUp, &context, &placed), -1) << "unknown volume type";

  // A dealer whose hook-up is mode 2 hurts nobody, not even at the origin.
  TDamageDealerCR* r = static_cast<TDamageDealerCR*>(dealerResource.dynamicComponents.GetItem(0));
  r->hookUp.mode = 2;
  // A radius of 100 with the victim at the origin would hit if the pass went on with the cleared
  // position.
  r->volume.radius = 100.0f;
  Victim* victim = PlaceVictim(0.0f);
  const float start = Life(victim);
  EXPECT_EQ(DealerOf(owner)->DealDamage(1.0f), -1) << "a failed placement fails the pass";
  EXPECT_EQ(Life(victim), start);
}

// The limits belong to the editor's setters: a negative radius or interval becomes 0. The archive
// reader applies no limit, so the stored -2 at the end comes back as it is.
TEST_F(DamageDealerTest, EditorSettersClampAndConvert) {
  TDDCRVolume volume;
  EXPECT_TRUE(SetObjectProperty(&volume, "Sphere Radius (>= 0.0) (m)", PropertyWordFromFloat(-2.0f)));
  EXPECT_EQ(volume.radius, 0.0f);
  EXPECT_TRUE(SetObjectProperty(&volume, "Capsule Length (>= 0.0) (m)", PropertyWordFromFloat(0.0f)));
  EXPECT_EQ(volume.length, 0.0f);
  EXPECT_TRUE(SetObjectProperty(&volume, "Capsule Length (>= 0.0) (m)", PropertyWordFromFloat(3.0f)));
  EXPECT_EQ(volume.length, 3.0f);
  TDDCRDamage damage;
  EXPECT_TRUE(SetObjectProperty(&damage, "Damage Interval (>= 0.0) (s)", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(damage.interval, 0.0f);
  TDDCRHookUp hookUp;
  EXPECT_TRUE(SetObjectProperty(&hookUp, "Rotate X", PropertyWordFromFloat(90.0f)));
  // Angles are edited in degrees and held in radians: 90 goes in as pi / 2 and is turned back to
  // 90 when it is read out.
  EXPECT_NEAR(hookUp.rotateX, kPi / 2.0f, 1e-6f);
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&hookUp, "Rotate X", &word));
  EXPECT_NEAR(FloatFromPropertyWord(word), 90.0f, 1e-4f);

  // A new filter lets everything through.
  Victim nobody;
  EXPECT_TRUE(damage.filter.Accepts(&nobody));
  // The archive restores values unchanged.
  TDDCRVolume read;
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Float(41, -2.0f).Bytes()));
  EXPECT_EQ(read.radius, -2.0f);
}

TEST_F(DamageDealerTest, StoredFieldsOfTheDealerAndItsSettings) {
  // The field numbers are the stored form and must not change. Each chunk uses values that differ
  // from the defaults, so a field that was skipped would show.
  const ArchiveChunk volume = ArchiveChunk().Int(40, 1).Float(41, 0.5f).Float(42, 3.0f);
  const ArchiveChunk damage =
      ArchiveChunk().Chunk(40, ArchiveChunk().Float(34, 7.0f)).Float(41, 0.75f).Byte(43, 0).Byte(44, 0).Byte(45, 0)
          .Int(46, 1);
  const ArchiveChunk hookUp = ArchiveChunk()
                                  .Int(40, 1)
                                  .Vec3(41, 1.0f, 2.0f, 3.0f)
                                  .Int(42, 7)
                                  .String(43, "HEAD")
                                  .Float(44, 0.25f)
                                  .Float(45, 0.5f)
                                  .Float(46, 0.75f);
  TDamageDealerCR r;
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk()
                                 .Chunk(200, volume)
                                 .Chunk(201, damage)
                                 .Chunk(202, hookUp)
                                 .Byte(203, 1)
                                 .Byte(205, 0)
                                 .Bytes()));
  EXPECT_EQ(r.volume.type, 1);
  EXPECT_EQ(r.volume.radius, 0.5f);
  EXPECT_EQ(r.volume.length, 3.0f);
  EXPECT_EQ(r.damage.damage.channels[kChannelPhysical], 7.0f);
  EXPECT_EQ(r.damage.interval, 0.75f);
  // A sum of 0 covers the three switches in one line, as each of them is 0 or 1.
  EXPECT_EQ(r.damage.friendlies + r.damage.neutrals + r.damage.hostiles, 0);
  EXPECT_EQ(r.damage.mode, 1);
  EXPECT_EQ(r.hookUp.mode, 1);
  EXPECT_EQ(r.hookUp.offset.z, 3.0f);
  EXPECT_EQ(r.hookUp.bone, 7);
  EXPECT_STREQ(r.hookUp.boneName.CStr(), "HEAD");
  EXPECT_EQ(r.hookUp.rotateX, 0.25f);
  EXPECT_EQ(r.hookUp.rotateZ, 0.75f);
  EXPECT_EQ(r.sendMessageToOwner, 1);
  EXPECT_EQ(r.inflictDamage, 0);
  // The hook-up has to know its resource again after reading.
  EXPECT_EQ(r.hookUp.ownerResource, &r);

  // An absent permission reads as allowed.
  for (int32_t id : {43, 44, 45}) {
    // Each round stores one switch as 0 and leaves the other two out. Those must read as 1, so
    // data without a switch keeps hurting that group.
    TDDCRDamage one;
    ASSERT_TRUE(ReadArchive(one, ArchiveChunk().Byte(id, 0).Bytes()));
    EXPECT_EQ(one.friendlies, id == 43 ? 0 : 1) << id;
    EXPECT_EQ(one.neutrals, id == 44 ? 0 : 1) << id;
    EXPECT_EQ(one.hostiles, id == 45 ? 0 : 1) << id;
  }

  // Defaults.
  TDamageDealerCR fresh;
  EXPECT_EQ(fresh.volume.radius, 1.0f);
  EXPECT_EQ(fresh.volume.length, 1.0f);
  EXPECT_EQ(fresh.damage.interval, 0.25f);
  EXPECT_EQ(fresh.hookUp.bone, 20);
  EXPECT_EQ(fresh.inflictDamage, 1);
  TDamageDealerCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  // Comparing the bytes of a second writing also covers the fields that this test does not name
  // one by one.
  EXPECT_EQ(WriteArchive(back), WriteArchive(r));
  TEString name;
  fresh.GetTypeText(name);
  EXPECT_STREQ(name.CStr(), "Damage Dealer");

  // Editor order after the component's own.
  TEPropertyInfoList list;
  EnumerateObjectProperties(&fresh, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  const std::vector<std::string> tail = {"Volume", "Damage", "InflictDamage", "Effects", "Hook-up",
                                         "Send Message To Owner"};
  ASSERT_GE(names.size(), tail.size());
  // Only the last six names are compared, because the properties inherited from the component
  // resource come before them.
  EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()), tail);
}

TEST(SecondsToMicrosecondsTest, TruncatesAndSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(SecondsToMicroseconds(1.5), 1500000);
  // Minus 1.5 microseconds becomes -1: the fraction is cut off towards zero, where rounding down
  // would give -2.
  EXPECT_EQ(SecondsToMicroseconds(-0.0000015), -1);
  // Converting a NaN or an out-of-range double to int64_t is undefined in C++, so the function has
  // to settle these cases before the cast. The largest value stands for a delay that does not run
  // out.
  EXPECT_EQ(SecondsToMicroseconds(std::nan("")), kMax) << "never due";
  EXPECT_EQ(SecondsToMicroseconds(1e30), kMax);
  EXPECT_EQ(SecondsToMicroseconds(-1e30), kMin);
  EXPECT_EQ(SecondsToMicroseconds(std::numeric_limits<double>::infinity()), kMax);
}

// --- Lurer and ship damage dealer -------------------------------------------

TEST_F(DamageDealerTest, ALurerHandsTheUnluredToItsLivingCharacterOwner) {
  // A dead character owner fails the pass with -1, while an owner that is no character gets 0 and
  // still lures nobody. The answer 0 therefore does not prove that a target was handed on.
  struct Case {
    bool characterOwner;
    bool alive;
    int32_t answer;
    size_t lures;
  } cases[] = {{true, true, 0, 1}, {true, false, -1, 0}, {false, true, 0, 0}};
  for (const Case& c : cases) {
    Reset();
    auto* r = new TLurerCR;
    r->index = 1;
    r->damage.mode = TDDCRDamage::kOnTrigger;
    r->damage.damage.SetPhysical(10.0f);
    r->volume.radius = 2.0f;
    dealerResource.dynamicComponents.Add(r);
    r->Release();
    // Both branches need one common type, hence the cast of the first; the two owners differ only
    // in IsCharacter.
    TLocalEntity* owner = c.characterOwner ? static_cast<TLocalEntity*>(Place<CharacterOwner>(&dealerResource, 0.0f))
                                           : Place<PlacedEntity>(&dealerResource, 0.0f);
    Victim* fresh = PlaceVictim(1.0f);
    Victim* already = PlaceVictim(1.0f);
    // Both victims stand at the same place, so being lured already is what separates them.
    Services().lured = {already};
    Services().alive = c.alive;
    auto* lurer = static_cast<TLurerCE*>(owner->FindComponentByClass(TLurerCE::kClassId));
    ASSERT_NE(lurer, nullptr);
    const float life = Life(fresh);
    EXPECT_EQ(lurer->DealDamage(1.0f), c.answer) << c.characterOwner << c.alive;
    EXPECT_EQ(lurer->DealDamage(0.0f), -1) << "no time, no pass";
    ASSERT_EQ(Services().lures.size(), c.lures);
    if (c.lures) {
      EXPECT_EQ(Services().lures[0], std::vector<TKZEntity*>{fresh}) << "the lured one is not handed on";
    }
    // The resource does carry 10 Physical damage. The lurer uses the volume and the targets of a
    // damage dealer but leaves the damage out.
    EXPECT_EQ(Life(fresh), life) << "a lurer hurts nobody";
    TEString name;
    r->GetTypeText(name);
    EXPECT_STREQ(name.CStr(), "Lurer");
  }
}

// The dealer takes the ship's speed from the length of this horizontal velocity, so a test sets
// the speed by setting two components.
class ShipEntity : public PlacedEntity {
 public:
  int32_t GetHorizontalVelocity(TEVector2* out) override {
    *out = velocity;
    return 0;
  }
  TEVector2 velocity = {0.0f, 0.0f};
};

TEST_F(DamageDealerTest, AShipDealsFromItsMinimumSpeedAndPaysOncePerPass) {
  auto* r = new TShipBoostDamageCR;
  r->index = 1;
  r->damage.mode = TDDCRDamage::kOnTrigger;
  r->damage.damage.SetPhysical(10.0f);
  r->volume.radius = 2.0f;
  r->minimumSpeed = 5.0f;
  r->damagesOwner = 1;
  dealerResource.dynamicComponents.Add(r);
  r->Release();
  // The ship pays with its own life, so its resource needs a life tracker beside the dealer. Index
  // 2 keeps the two list entries apart.
  auto* life = new TLifeTrackerCR;
  life->index = 2;
  dealerResource.dynamicComponents.Add(life);
  life->Release();
  ShipEntity* ship = Place<ShipEntity>(&dealerResource, 0.0f);
  Victim* a = PlaceVictim(1.0f);
  PlaceVictim(1.5f);
  auto* dealer = static_cast<TShipBoostDamageCE*>(ship->FindComponentByClass(TShipBoostDamageCE::kClassId));
  ASSERT_NE(dealer, nullptr);
  const float start = Life(a), shipStart = Life(ship);
  // The length is sqrt(9 + 15.92) = 4.99, just under the minimum. The next velocity (3, 4) has
  // length 5 exactly and counts, so the minimum itself is fast enough.
  ship->velocity = {3.0f, 3.99f};  // just below 5
  EXPECT_EQ(dealer->DealDamage(1.0f), -1);
  EXPECT_EQ(Life(a), start);
  ship->velocity = {3.0f, 4.0f};  // exactly 5
  dealer->damageScale = 0.5f;
  EXPECT_EQ(dealer->DealDamage(1.0f), 0);
  // 10 * 0.5 = 5 for each of the two victims. The ship loses the same 5 once for the pass and not
  // once per victim.
  EXPECT_EQ(start - Life(a), 5.0f);
  EXPECT_EQ(shipStart - Life(ship), 5.0f) << "one scaled damage for two victims";
  r->damagesOwner = 0;
  // The answer speaks of the ship's own payment. Victim a has lost another 5 all the same, so -1
  // here does not mean that nobody was hurt.
  EXPECT_EQ(dealer->DealDamage(1.0f), -1) << "dealt, but the ship pays nothing";
  EXPECT_EQ(shipStart - Life(ship), 5.0f);
  EXPECT_EQ(start - Life(a), 10.0f);
  ship->GetLifeTracker()->life = 0.0f;
  EXPECT_EQ(dealer->DealDamage(1.0f), -1) << "a sunk ship deals nothing";
  EXPECT_EQ(start - Life(a), 10.0f);

  TShipBoostDamageCR stored;
  EXPECT_TRUE(SetObjectProperty(&stored, "Min Speed", PropertyWordFromFloat(-3.0f)));
  EXPECT_EQ(stored.minimumSpeed, 0.0f);
  ASSERT_TRUE(ReadArchive(stored, ArchiveChunk().Float(251, 7.5f).Byte(252, 1).Bytes()));
  EXPECT_EQ(stored.minimumSpeed, 7.5f);
  EXPECT_EQ(stored.damagesOwner, 1);
  EXPECT_FALSE(stored.AcceptsResource(&dealerResource)) << "only on a ship's resource";
}

// --- Dual-area damage dealer -------------------------------------------------

class OozeOwner : public PlacedEntity {
  // The dealer recognises an ooze by this class id. It then sets ownerIsOoze and waits to be told
  // of characters inside, where other owners have it armed on activation.
  TE_CLASS_INFO(OozeOwner, TLocalEntity, TDualAreaDamageDealerCE::kOozeTriggerClassId)

 public:
  int32_t GetInsideCharacterCount() override { return inside; }
  int32_t inside = 0;
};

TEST_F(DamageDealerTest, DualAreaHurtsTheInnerZoneThenTheRestOfTheRing) {
  auto* r = new TDualAreaDamageDealerCR;
  r->index = 1;
  r->innerVolume.radius = 1.0f;
  r->outerVolume.radius = 3.0f;
  // Both amounts are per second and a pass deals one interval of them: 10 * 0.5 = 5 inside and 100
  // * 0.5 = 50 in the ring. The inner target gets the inner amount alone, although it stands in
  // both volumes.
  r->innerDamage.SetPhysical(10.0f);  // per second
  r->outerDamage.SetPhysical(100.0f);
  r->interval = 0.5f;
  r->sendMessageToOwner = 1;
  dealerResource.dynamicComponents.Add(r);
  r->Release();
  MessageOwner* owner = Place<MessageOwner>(&dealerResource, 0.0f);
  Victim* inner = PlaceVictim(0.5f);
  inner->character = true;
  Victim* ring = PlaceVictim(2.0f);
  auto* dealer = static_cast<TDualAreaDamageDealerCE*>(owner->FindComponentByClass(TDualAreaDamageDealerCE::kClassId));
  ASSERT_NE(dealer, nullptr);
  EXPECT_NE(dealer->flags & TKZEComponentE::kFlagScheduled, 0) << "armed on activation";
  EXPECT_LE(dealer->countdown, 500000);
  const float innerStart = Life(inner), ringStart = Life(ring);
  dealer->countdown = 100000;
  TickAt(dealer->lastTime + 1000000);
  // The countdown is in microseconds here and ends at -400000. A late tick makes one pass and adds
  // one interval, unlike the plain damage dealer, which deals the whole overdue time at once.
  EXPECT_EQ(dealer->countdown, 100000 - 1000000 + 500000) << "one interval back, however late";
  EXPECT_EQ(innerStart - Life(inner), 5.0f) << "inner damage only";
  EXPECT_EQ(ringStart - Life(ring), 50.0f);
  EXPECT_EQ(Services().effects, 1) << "the inner character's inner effects";
  ASSERT_EQ(owner->received.size(), 2u);
  EXPECT_EQ(owner->received[0].words[2], reinterpret_cast<intptr_t>(inner));

  // Nobody is hurt without an entity in the outer volume.
  r->outerVolume.radius = 0.1f;
  // Both targets are now within the inner radius of 3 but outside the outer radius of 0.1, and the
  // pass finds nobody. The outer volume gates the pass, so an inner volume reaching beyond it
  // gains nothing.
  r->innerVolume.radius = 3.0f;
  EXPECT_EQ(dealer->DamagePass(), 0);
  EXPECT_EQ(innerStart - Life(inner), 5.0f);
  // Inflict off: effects, no life.
  r->outerVolume.radius = 3.0f;
  r->innerVolume.radius = 1.0f;
  r->inflictInner = 0;
  r->inflictOuter = 0;
  // The pass answers 0 because nobody was damaged, yet the inner character received its effects
  // again, which brings the count to 2.
  EXPECT_EQ(dealer->DamagePass(), 0);
  EXPECT_EQ(Services().effects, 2);
  EXPECT_EQ(ringStart - Life(ring), 50.0f);
  dealer->LeaveWorld();
  EXPECT_EQ(dealer->flags & TKZEComponentE::kFlagScheduled, 0);
}

// On activation the dealer goes by the owner's count of characters inside, which is 0 here.
// Afterwards the message decides: a nonzero word 2 arms it and a zero disarms it.
TEST_F(DamageDealerTest, AnOozeOwnerArmsItsDealerOnlyWhileCharactersAreInside) {
  auto* r = new TDualAreaDamageDealerCR;
  r->index = 1;
  dealerResource.dynamicComponents.Add(r);
  r->Release();
  OozeOwner* ooze = Place<OozeOwner>(&dealerResource, 0.0f);
  auto* dealer = static_cast<TDualAreaDamageDealerCE*>(ooze->FindComponentByClass(TDualAreaDamageDealerCE::kClassId));
  ASSERT_NE(dealer, nullptr);
  EXPECT_EQ(dealer->ownerIsOoze, 1);
  EXPECT_EQ(dealer->flags & TKZEComponentE::kFlagScheduled, 0) << "nobody inside";
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TDualAreaDamageDealerCE::kMessageCharactersInside;
  ooze->Notify(&message);
  EXPECT_EQ(dealer->flags & TKZEComponentE::kFlagScheduled, 0) << "a zero third word disarms";
  message.words[2] = 1;
  ooze->Notify(&message);
  EXPECT_NE(dealer->flags & TKZEComponentE::kFlagScheduled, 0);
  message.words[2] = 0;
  ooze->Notify(&message);
  EXPECT_EQ(dealer->flags & TKZEComponentE::kFlagScheduled, 0);
  EXPECT_EQ(dealer->armed, 0);
}

TEST_F(DamageDealerTest, DualAreaSettingsClampStoreAndAllowOnePerEntity) {
  TDualAreaDamageDealerCR r;
  EXPECT_TRUE(SetObjectProperty(&r, "Damage Interval", PropertyWordFromFloat(0.01f)));
  // The editor raises the interval to at least 0.03 s. A stored 0.01 is kept as it is, as the
  // reading below shows.
  EXPECT_EQ(r.interval, 0.03f);
  TEObjectList list;
  EXPECT_TRUE(r.AcceptsList(&list));
  TERef other = Adopted(new TDualAreaDamageDealerCR);
  list.Add(other.Get());
  EXPECT_FALSE(r.AcceptsList(&list)) << "a second dealer is refused";
  EXPECT_FALSE(r.AcceptsResource(&dealerResource)) << "only on a custom object's resource";
  // Outer settings come before inner ones here: 50 and 52 are the outer volume and damage, 51 and
  // 53 the inner. In the damage chunks 34 is Physical and 30 is Fire.
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk()
                                 .Chunk(50, ArchiveChunk().Float(41, 4.0f))
                                 .Chunk(51, ArchiveChunk().Float(41, 2.0f))
                                 .Chunk(52, ArchiveChunk().Float(34, 3.0f))
                                 .Chunk(53, ArchiveChunk().Float(30, 6.0f))
                                 .Chunk(54, ArchiveChunk().Int(42, 5))
                                 .Float(56, 0.01f)
                                 .Int(57, 1)
                                 .Byte(60, 0)
                                 .Byte(61, 0)
                                 .Byte(62, 1)
                                 .Byte(63, 1)
                                 .Bytes()));
  EXPECT_EQ(r.outerVolume.radius, 4.0f);
  EXPECT_EQ(r.innerVolume.radius, 2.0f);
  EXPECT_EQ(r.outerDamage.channels[kChannelPhysical], 3.0f);
  EXPECT_EQ(r.innerDamage.channels[kChannelFire], 6.0f);
  EXPECT_EQ(r.hookUp.bone, 5);
  EXPECT_EQ(r.interval, 0.01f) << "restored unchanged";
  EXPECT_EQ(r.footprint, 1);
  EXPECT_EQ(r.inflictInner + r.inflictOuter, 0);
  EXPECT_EQ(r.sendMessageToOwner + r.aboutToKillEvents, 2);
  TDualAreaDamageDealerCR fresh;
  EXPECT_EQ(fresh.interval, 0.1f);
  EXPECT_EQ(fresh.inflictInner, 1);
  // An absent switch reads as on.
  for (int32_t id : {60, 61}) {
    // Each round stores one switch as 0 and omits the other, which must then read as 1.
    TDualAreaDamageDealerCR one;
    ASSERT_TRUE(ReadArchive(one, ArchiveChunk().Byte(id, 0).Bytes()));
    EXPECT_EQ(one.inflictInner, id == 60 ? 0 : 1) << id;
    EXPECT_EQ(one.inflictOuter, id == 61 ? 0 : 1) << id;
  }
  TDualAreaDamageDealerCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  EXPECT_EQ(WriteArchive(back), WriteArchive(r));
}

// --- Absorbable damage dealer ------------------------------------------------

// An owner that records the script events its components raise.
class EventOwner : public PlacedEntity {
 public:
  int32_t RaiseScriptEvent(int32_t event, TKZEntity*) override {
    events.push_back(event);
    return 0;
  }
  std::vector<int32_t> events;
};

TEST_F(DamageDealerTest, AbsorbingTakesFromThePoolAndTheLastPointSwitchesItOff) {
  auto* r = new TAbsorbableDamageDealerCR;
  r->index = 1;
  r->absorbPoints = 5.0f;
  dealerResource.dynamicComponents.Add(r);
  r->Release();
  EventOwner* owner = Place<EventOwner>(&dealerResource, 0.0f);
  auto* dealer =
      static_cast<TAbsorbableDamageDealerCE*>(owner->FindComponentByClass(TAbsorbableDamageDealerCE::kClassId));
  ASSERT_NE(dealer, nullptr);
  EXPECT_NE(dealer->flags & TKZEComponentE::kFlagScheduled, 0) << "armed as a dual-area dealer";
  float taken = -1.0f, left = -1.0f;
  // The pool starts at 5. Taking 3 leaves 2 and raises the partial event; asking for 4 then yields
  // the remaining 2 and raises the full event.
  EXPECT_EQ(dealer->Absorb(3.0f, &taken), 0);
  EXPECT_EQ(taken, 3.0f);
  EXPECT_EQ(dealer->GetAbsorbPointsLeft(&left), 0);
  EXPECT_EQ(left, 2.0f);
  EXPECT_EQ(owner->events, std::vector<int32_t>{TAbsorbableDamageDealerCE::kEventPartiallyAbsorbed});
  EXPECT_EQ(dealer->fired[TAbsorbableDamageDealerCRSC::kOnPartiallyAbsorbed], 1);
  EXPECT_EQ(dealer->fired[TAbsorbableDamageDealerCRSC::kOnFullyAbsorbed], 0);
  EXPECT_TRUE(dealer->IsEnabled());

  EXPECT_EQ(dealer->Absorb(4.0f, &taken), 0);
  EXPECT_EQ(taken, 2.0f) << "no more than is left";
  dealer->GetAbsorbPointsLeft(&left);
  EXPECT_EQ(left, 0.0f);
  // The call that drains the pool raises 67 alone and not another 66, so a script hears either the
  // partial or the full event for one call.
  EXPECT_EQ(owner->events, (std::vector<int32_t>{66, 67}));
  EXPECT_EQ(dealer->fired[TAbsorbableDamageDealerCRSC::kOnFullyAbsorbed], 1);
  EXPECT_FALSE(dealer->IsEnabled()) << "disabled when drained";
  EXPECT_EQ(dealer->flags & TKZEComponentE::kFlagScheduled, 0) << "and off the scheduler";

  // A negative or NaN amount takes nothing and gives nothing back.
  EXPECT_EQ(dealer->Absorb(-3.0f, &taken), -1);
  EXPECT_EQ(dealer->Absorb(std::numeric_limits<float>::quiet_NaN(), &taken), -1);
  dealer->GetAbsorbPointsLeft(&left);
  EXPECT_EQ(left, 0.0f);
  EXPECT_EQ(owner->events.size(), 2u);

  // The plain dual-area dealer answers none of it.
  TDualAreaDamageDealerCE plain;
  EXPECT_EQ(plain.Absorb(1.0f, &taken), -1);
  EXPECT_EQ(plain.GetAbsorbPointsLeft(&left), -1);
}

TEST_F(DamageDealerTest, ActivationTakesThePoolFromTheResource) {
  auto* r = new TAbsorbableDamageDealerCR;
  r->index = 1;
  r->absorbPoints = 7.5f;
  dealerResource.dynamicComponents.Add(r);
  r->Release();
  EventOwner* owner = Place<EventOwner>(&dealerResource, 0.0f);
  auto* dealer =
      static_cast<TAbsorbableDamageDealerCE*>(owner->FindComponentByClass(TAbsorbableDamageDealerCE::kClassId));
  ASSERT_NE(dealer, nullptr);
  float left = 0.0f;
  dealer->GetAbsorbPointsLeft(&left);
  EXPECT_EQ(left, 7.5f);
  // A component that was never activated holds 5, so the 7.5 above must have been taken from the
  // resource on activation.
  EXPECT_EQ(TAbsorbableDamageDealerCE().pointsLeft, 5.0f);
}

// Fills a few values the test can recognise. The task serves as its own priority set, as the
// dealer only needs one to be there.
int32_t ReadTestTask(TEObject* task, TAbsorbTaskInteraction* out) {
  if (!task) return -1;
  out->spawnRadius = 3.0f;
  out->sweepEnabled = 1;
  out->prioritySet = task;
  return 0;
}

TEST_F(DamageDealerTest, TheAbsorbTaskIsOfferedWhileActivatedWithAResolvedPrioritySet) {
  auto* r = new TAbsorbableDamageDealerCR;
  r->index = 1;
  // The reader above refuses a null task, so the resource must have some object in this place
  // before the owner is bound.
  if (!r->task) r->task = Adopted(new TEObject);  // the settings' task class is not registered here
  dealerResource.dynamicComponents.Add(r);
  r->Release();
  EventOwner* owner = Place<EventOwner>(&dealerResource, 0.0f);
  auto* dealer =
      static_cast<TAbsorbableDamageDealerCE*>(owner->FindComponentByClass(TAbsorbableDamageDealerCE::kClassId));
  ASSERT_NE(dealer, nullptr);
  TInteractionQuery query;
  InteractionMatch match;
  SetTaskInteractionReader(nullptr);
  EXPECT_EQ(dealer->QueryComponentInteraction(&query, &match), -1) << "no way to read the task";
  SetTaskInteractionReader(&ReadTestTask);
  ASSERT_EQ(dealer->QueryComponentInteraction(&query, &match), 0);
  auto* record = static_cast<TAbsorbTaskInteraction*>(match.record);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, 23);
  EXPECT_EQ(record->spawnRadius, 3.0f);
  EXPECT_EQ(record->sweepEnabled, 1);
  // This reader reports success but names no priority set. The query before had found one, so the
  // dealer must not carry that over from the earlier answer.
  SetTaskInteractionReader([](TEObject*, TAbsorbTaskInteraction*) { return 0; });
  EXPECT_EQ(dealer->QueryComponentInteraction(&query, &match), -1) << "priority set not resolved";
  SetTaskInteractionReader(&ReadTestTask);
  dealer->LeaveWorld();
  EXPECT_EQ(dealer->QueryComponentInteraction(&query, &match), -1) << "not activated";
  // The reader is global and is taken out, so later tests start without one.
  SetTaskInteractionReader(nullptr);
}

TEST_F(DamageDealerTest, TheApproachPointIsTheNearestPointOfTheFootprintVolume) {
  auto* r = new TAbsorbableDamageDealerCR;
  r->index = 1;
  r->innerVolume.radius = 1.0f;
  r->outerVolume.radius = 3.0f;
  dealerResource.dynamicComponents.Add(r);
  r->Release();
  EventOwner* owner = Place<EventOwner>(&dealerResource, 10.0f);
  auto* dealer =
      static_cast<TAbsorbableDamageDealerCE*>(owner->FindComponentByClass(TAbsorbableDamageDealerCE::kClassId));
  ASSERT_NE(dealer, nullptr);
  TEVector3 point{};
  EXPECT_EQ(dealer->GetApproachPoint({20.0f, 0.0f, 0.0f}, &point), -1) << "no footprint";
  struct Case {
    int32_t footprint;
    TEVector3 from;
    float x;
  };
  // The owner stands at x = 10. Footprint 1 uses the inner radius 1, so from 20 the nearest point
  // is 11; footprint 2 uses the outer radius 3 and gives 13 from 20 and 7 from 0. An asker at 11
  // is already inside and gets its own position.
  for (const Case& c : {Case{1, {20.0f, 0.0f, 0.0f}, 11.0f}, Case{2, {20.0f, 0.0f, 0.0f}, 13.0f},
                        Case{2, {0.0f, 0.0f, 0.0f}, 7.0f}, Case{2, {11.0f, 0.0f, 0.0f}, 11.0f}}) {
    r->footprint = c.footprint;
    ASSERT_EQ(dealer->GetApproachPoint(c.from, &point), 0) << c.footprint;
    EXPECT_FLOAT_EQ(point.x, c.x) << c.footprint << " from " << c.from.x;
    EXPECT_FLOAT_EQ(point.z, 0.0f);
  }
  r->outerVolume.type = TDDCRVolume::kCapsule;
  r->outerVolume.length = 4.0f;
  r->outerVolume.radius = 1.0f;
  THookUpContext context;
  context.entity = owner;
  TPlacedVolume capsule;
  // The capsule is placed by the same function that dealers use, so the test need not work out the
  // axis from the hook-up itself.
  ASSERT_EQ(PlaceVolume(&r->outerVolume, &r->hookUp, &context, &capsule), 0);
  // Beyond either end the nearest axis point is that end: the point lies one
  // radius from it towards the asker.
  const TEVector3 end = {capsule.start.x + capsule.segment.x, capsule.start.y + capsule.segment.y,
                         capsule.start.z + capsule.segment.z};
  // The second number is a multiple of the segment counted from its start: 0 is the start and 1
  // the end, so -1 lies one length before the axis and 2 one length past it.
  for (const auto& [axisPoint, beyond] :
       {std::pair{capsule.start, -1.0f}, std::pair{end, 2.0f}}) {
    const TEVector3 from = {capsule.start.x + capsule.segment.x * beyond + 3.0f,
                            capsule.start.y + capsule.segment.y * beyond,
                            capsule.start.z + capsule.segment.z * beyond + 4.0f};
    ASSERT_EQ(dealer->GetApproachPoint(from, &point), 0);
    const float dx = point.x - axisPoint.x, dy = point.y - axisPoint.y, dz = point.z - axisPoint.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f, 1e-4f) << beyond;
  }
  // A capsule of no length is a sphere about its start.
  r->outerVolume.length = 0.0f;
  ASSERT_EQ(PlaceVolume(&r->outerVolume, &r->hookUp, &context, &capsule), 0);
  ASSERT_EQ(dealer->GetApproachPoint({30.0f, 0.0f, 0.0f}, &point), 0);
  const float sx = point.x - capsule.start.x, sy = point.y - capsule.start.y, sz = point.z - capsule.start.z;
  EXPECT_NEAR(std::sqrt(sx * sx + sy * sy + sz * sz), 1.0f, 1e-4f);
  // An absorbable dealer on no entity answers nothing and raises nothing.
  TAbsorbableDamageDealerCE lone;
  lone.resource = r;
  lone.activated = 1;
  EXPECT_EQ(lone.GetApproachPoint({1.0f, 0.0f, 0.0f}, &point), -1);
  float taken = 0.0f;
  EXPECT_EQ(lone.Absorb(1.0f, &taken), 0);
  EXPECT_EQ(taken, 1.0f);
  lone.resource = nullptr;
  dealer->LeaveWorld();
  EXPECT_EQ(dealer->GetApproachPoint({20.0f, 0.0f, 0.0f}, &point), -1) << "not activated";
}

TEST_F(DamageDealerTest, AbsorbableSettingsClampStoreAndCountAsADualAreaDealer) {
  TAbsorbableDamageDealerCR r;
  EXPECT_EQ(r.absorbPoints, 5.0f);
  EXPECT_TRUE(SetObjectProperty(&r, "Absorb Points", PropertyWordFromFloat(0.5f)));
  EXPECT_EQ(r.absorbPoints, 1.0f);
  EXPECT_TRUE(SetObjectProperty(&r, "Absorb Points", PropertyWordFromFloat(2.5f)));
  EXPECT_EQ(r.absorbPoints, 2.5f);
  // NaN must end at the minimum of 1 as well. Since it compares false with everything, a simple
  // check for "less than 1" would let it through.
  EXPECT_TRUE(SetObjectProperty(&r, "Absorb Points", PropertyWordFromFloat(std::nanf(""))));
  EXPECT_EQ(r.absorbPoints, 1.0f);
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&r, "Absorb Points", &word));
  EXPECT_EQ(FloatFromPropertyWord(word), 1.0f);
  TERef made;
  EXPECT_EQ(r.CreateComponent(made), 0);
  EXPECT_TRUE(made && made->IsKindOf(TAbsorbableDamageDealerCE::kClassId));
  TEString type;
  r.GetTypeText(type);
  EXPECT_STREQ(type.CStr(), "Absorbable Damage Dealer");
  TEObjectList list;
  TERef dual = Adopted(new TDualAreaDamageDealerCR);
  list.Add(dual.Get());
  // The rule holds both ways: a dual-area dealer in the list refuses an absorbable one, and the
  // reverse is checked just below.
  EXPECT_FALSE(r.AcceptsList(&list)) << "one dual-area dealer per entity, absorbable or not";
  TEObjectList other;
  TERef absorbable = Adopted(new TAbsorbableDamageDealerCR);
  other.Add(absorbable.Get());
  EXPECT_FALSE(TDualAreaDamageDealerCR().AcceptsList(&other));

  ASSERT_EQ(r.scripts.triggers.GetCount(), 2);
  EXPECT_STREQ(r.scripts.GetTrigger(0)->name.CStr(), "On Fully Absorbed");
  EXPECT_STREQ(r.scripts.GetTrigger(1)->name.CStr(), "On Partially Absorbed");

  TAbsorbableDamageDealerCR stored;
  // Field 51 belongs to the dual-area part, 70 is the pool and 72 the scripts with empty entries.
  // The empty entries must not add or remove triggers, so the count is still 2.
  ASSERT_TRUE(ReadArchive(stored, ArchiveChunk()
                                      .Chunk(51, ArchiveChunk().Float(41, 2.0f))
                                      .Float(70, 0.25f)
                                      .Chunk(72, ArchiveChunk().Chunk(30, ArchiveChunk()).Chunk(31, ArchiveChunk()))
                                      .Bytes()));
  EXPECT_EQ(stored.innerVolume.radius, 2.0f) << "the dual-area fields come first";
  EXPECT_EQ(stored.absorbPoints, 0.25f) << "restored unchanged";
  EXPECT_EQ(stored.scripts.triggers.GetCount(), 2);
  TAbsorbableDamageDealerCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(stored)));
  EXPECT_EQ(back.absorbPoints, 0.25f);
  EXPECT_EQ(WriteArchive(back), WriteArchive(stored));
  // The default pool is not written.
  TAbsorbableDamageDealerCR fresh;
  TAbsorbableDamageDealerCR fromFresh;
  // Set to 9 first, so the 5 after reading shows that the reader fills in the default for a value
  // the archive leaves out.
  fromFresh.absorbPoints = 9.0f;
  ASSERT_TRUE(ReadArchive(fromFresh, WriteArchive(fresh)));
  EXPECT_EQ(fromFresh.absorbPoints, 5.0f);
}

// --- Dual-area footprint, multimedia, owner link -----------------------------

// A custom object as the dealer sees it: a multimedia object, the dealer
// link and the script events raised on it.
class LinkedOwner : public PlacedEntity {
 public:
  TEObject* GetMultimedia() override { return &multimedia; }
  // Called with the dealer when it arms and with null when it disarms, so the member shows the
  // current state of the link.
  void SetCustomObjectDealer(TCustomObjectDealer* armed) override { dealer = armed; }
  int32_t RaiseScriptEvent(int32_t event, TKZEntity* other) override {
    events.emplace_back(event, other);
    return 0;
  }
  TMultimediaE multimedia;
  TCustomObjectDealer* dealer = nullptr;
  std::vector<std::pair<int32_t, TKZEntity*>> events;
};

class LinkedOoze : public LinkedOwner {
  TE_CLASS_INFO(LinkedOoze, TLocalEntity, TDualAreaDamageDealerCE::kOozeTriggerClassId)
};

class DualAreaTest : public DamageDealerTest {
 protected:
  // Footprint 0 means none, 1 the inner and 2 the outer volume. Unless a test changes them, the
  // inner damage is 10 and the outer 1 Physical per second, in spheres of radius 1 and 3.
  template <typename R = TDualAreaDamageDealerCR>
  R* DualArea(int32_t footprint, float inner = 1.0f, float outer = 3.0f) {
    auto* r = new R;
    r->index = 1;
    r->footprint = footprint;
    r->innerVolume.radius = inner;
    r->outerVolume.radius = outer;
    r->innerDamage.SetPhysical(10.0f);
    r->outerDamage.SetPhysical(1.0f);
    dealerResource.dynamicComponents.Add(r);
    r->Release();
    return r;
  }
  template <typename E = TDualAreaDamageDealerCE>
  E* DualOf(TLocalEntity* owner) {
    return static_cast<E*>(owner->FindComponentByClass(E::kClassId));
  }
  TKZMoveSystem* Moves() { return world.GetNodeManagerObject().GetMoveSystem(); }
  // The cells of the grid's nodes within the radius of the point.
  std::vector<uint32_t*> CellsWithin(const TEVector3& at, float radius) {
    TKZNodeList nodes;
    world.GetNodeManagerObject().CollectNodesInRadius(at, radius, &nodes, nullptr);
    std::vector<uint32_t*> cells;
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
      TKZCellRef cell;
      // Nodes without a cell in the move system are passed over. The cells are compared by address
      // and in order, so a footprint must come from the same kind of collection to match.
      if (Moves()->GetCell(nodes[i], &cell)) cells.push_back(cell.cell);
    }
    return cells;
  }
  static std::vector<uint32_t*> CellsOf(const TKZMoveNodeList& list) {
    std::vector<uint32_t*> cells;
    for (int32_t i = 0; i < list.GetCount(); ++i) cells.push_back(list.cells[i].cell);
    return cells;
  }
};

TEST_F(DualAreaTest, ArmedItPlaysItsMultimediaAndIsItsOwnersDealer) {
  TDualAreaDamageDealerCR* r = DualArea(0);
  TERef item = Adopted(new TMultimediaFXItem);
  r->multimedia.Add(item.Get());
  LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 0.0f);
  auto* dealer = DualOf(owner);
  ASSERT_NE(dealer, nullptr);
  // The cast matters: the link is a base of the component, and its address may differ from that of
  // the whole object.
  EXPECT_EQ(owner->dealer, static_cast<TCustomObjectDealer*>(dealer));
  ASSERT_EQ(owner->multimedia.CountItemsOf(&r->multimedia), 1);
  // Ten seconds away, so the two ticks of 0.1 s make no pass. The drive count of 2 then shows that
  // the multimedia is updated on each tick, independent of the damage.
  dealer->countdown = 10000000;  // no pass: the multimedia runs on every update
  TickAt(dealer->lastTime + 100000);
  TickAt(dealer->lastTime + 100000);
  EXPECT_EQ(owner->multimedia.mainRecords[0].drives, 2);
  dealer->LeaveWorld();
  EXPECT_EQ(owner->multimedia.CountItemsOf(&r->multimedia), 0) << "stopped when disarmed";
  EXPECT_EQ(owner->dealer, nullptr);

  // An ooze owner's dealer links and plays only while armed by its zone.
  Reset();
  r = DualArea(0);
  // The same item can be listed again after Reset because the test still holds its own reference
  // to it.
  r->multimedia.Add(item.Get());
  LinkedOoze* ooze = Place<LinkedOoze>(&dealerResource, 0.0f);
  EXPECT_EQ(ooze->dealer, nullptr);
  EXPECT_EQ(ooze->multimedia.CountItemsOf(&r->multimedia), 0);
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TDualAreaDamageDealerCE::kMessageCharactersInside;
  message.words[2] = 1;
  ooze->Notify(&message);
  EXPECT_NE(ooze->dealer, nullptr);
  EXPECT_EQ(ooze->multimedia.CountItemsOf(&r->multimedia), 1);
  message.words[2] = 0;
  ooze->Notify(&message);
  EXPECT_EQ(ooze->dealer, nullptr);
  EXPECT_EQ(ooze->multimedia.CountItemsOf(&r->multimedia), 0);
}

// The pass runs once the countdown is spent, to the microsecond.
TEST_F(DualAreaTest, APassRunsWhenTheCountdownReachesZeroNotBefore) {
  TDualAreaDamageDealerCR* r = DualArea(0);
  r->interval = 0.5f;
  LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 0.0f);
  Victim* inner = PlaceVictim(0.5f);
  auto* dealer = DualOf(owner);
  const float start = Life(inner);
  // 100001 - 100000 leaves 1, which is not yet due. The tick of one microsecond takes it to
  // exactly 0, and the pass adds the interval of 500000. The stumbler differs here: its countdown
  // has to fall below 0.
  dealer->countdown = 100001;
  TickAt(dealer->lastTime + 100000);
  EXPECT_EQ(dealer->countdown, 1);
  EXPECT_EQ(Life(inner), start) << "one microsecond left";
  TickAt(dealer->lastTime + 1);
  EXPECT_EQ(dealer->countdown, 500000);
  EXPECT_EQ(start - Life(inner), 5.0f) << "Physical 10 per second for the half-second interval";
}

TEST_F(DualAreaTest, AboutToKillIsRaisedBeforeALethalHitOnlyWhenAsked) {
  struct Case {
    uint8_t events;
    float innerPerSecond;
    bool raised;
  } cases[] = {{1, 1.0e6f, true}, {1, 1.0f, false}, {0, 1.0e6f, false}};
  for (const Case& c : cases) {
    Reset();
    TDualAreaDamageDealerCR* r = DualArea(0);
    r->aboutToKillEvents = c.events;
    r->innerDamage.SetPhysical(c.innerPerSecond);
    r->outerDamage.SetPhysical(0.0f);
    LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 0.0f);
    Victim* inner = PlaceVictim(0.5f);
    PlaceVictim(2.0f);
    // The answer counts the targets, 2 here, and includes the one in the ring although its damage
    // is 0.
    ASSERT_EQ(DualOf(owner)->DamagePass(), 2);
    // In the raised case there is exactly one event, 74, and it names the inner target. The ring
    // target is not about to die and must not appear.
    const std::vector<std::pair<int32_t, TKZEntity*>> expected =
        c.raised ? std::vector<std::pair<int32_t, TKZEntity*>>{{74, inner}}
                 : std::vector<std::pair<int32_t, TKZEntity*>>{};
    EXPECT_EQ(owner->events, expected) << int(c.events) << " " << c.innerPerSecond;
    if (c.raised) {
      EXPECT_LE(Life(inner), 0.0f) << "the hit still lands";
    }
  }
}

TEST_F(DualAreaTest, TheFootprintIsTheGridUnderTheChosenVolumeGrownByHalfAMetre) {
  ASSERT_NE(Moves(), nullptr);
  struct Case {
    int32_t footprint;
    float radius;  // of the volume it names
  } cases[] = {{1, 1.0f}, {2, 3.0f}, {0, 0.0f}};
  for (const Case& c : cases) {
    Reset();
    DualArea(c.footprint, 1.0f, 3.0f);
    LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 40.0f);
    auto* dealer = DualOf(owner);
    ASSERT_NE(dealer, nullptr);
    // The expected cells come from the grid itself: radius 1.5 for the inner volume, 3.5 for the
    // outer, and none for footprint 0.
    const std::vector<uint32_t*> want =
        c.footprint ? CellsWithin({40.0f, 0.0f, 0.0f}, c.radius + 0.5f) : std::vector<uint32_t*>{};
    EXPECT_EQ(CellsOf(dealer->footprintNodes), want) << c.footprint;
    if (c.footprint) {
      // Makes sure that the extra half metre really takes in more cells at this place; otherwise
      // the comparison above could not tell a grown footprint from a plain one.
      EXPECT_GT(want.size(), CellsWithin({40.0f, 0.0f, 0.0f}, c.radius).size());
    }
  }
  // Renewed by 0x50008 and by a move; emptied on leaving.
  TDualAreaDamageDealerCR* r = static_cast<TDualAreaDamageDealerCR*>(dealerResource.dynamicComponents.GetItem(0));
  Reset();
  r = DualArea(1, 1.0f, 3.0f);
  LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 40.0f);
  auto* dealer = DualOf(owner);
  // Changing the resource alone does not touch the collected cells. The message makes the dealer
  // collect again, with 2 + 0.5 = 2.5.
  r->innerVolume.radius = 2.0f;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TDualAreaDamageDealerCE::kMessageRefreshFootprint;
  owner->Notify(&message);
  EXPECT_EQ(CellsOf(dealer->footprintNodes), CellsWithin({40.0f, 0.0f, 0.0f}, 2.5f));
  // Moving the owner renews the footprint without any message, and the comparison is made around
  // the new place.
  SetEntityWorldPosition(owner, {60.0f, 0.0f, 0.0f});
  EXPECT_EQ(CellsOf(dealer->footprintNodes), CellsWithin({60.0f, 0.0f, 0.0f}, 2.5f));
  // A capsule's footprint follows its axis.
  r->innerVolume.type = TDDCRVolume::kCapsule;
  // With a length of 6 the capsule covers more cells than a sphere of the same grown radius at
  // that spot.
  r->innerVolume.length = 6.0f;
  owner->Notify(&message);
  EXPECT_GT(dealer->footprintNodes.GetCount(), static_cast<int32_t>(CellsWithin({60.0f, 0.0f, 0.0f}, 2.5f).size()));
  dealer->LeaveWorld();
  EXPECT_EQ(dealer->footprintNodes.GetCount(), 0);
  owner->Notify(&message);
  EXPECT_EQ(dealer->footprintNodes.GetCount(), 0) << "not while deactivated";
}

TEST_F(DualAreaTest, TheHazardIsMarkedForCharactersItWouldHurt) {
  TDualAreaDamageDealerCR* r = DualArea(1);
  LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 40.0f);
  auto* dealer = DualOf(owner);
  ASSERT_GT(dealer->footprintNodes.GetCount(), 0);
  // Not listed as a candidate: it is the entity a path is asked for, and the dealer should judge
  // it without hurting it.
  Victim* mover = PlaceVictim(10.0f, false);
  mover->character = true;
  TKZFootPrintSessionControler session;
  session.Init(&world, Moves());
  // Switches on the second, milder mark. A character that does not avoid hazards then sees the
  // cells as costly and not as blocked.
  session.costlyMarks = 1;
  const uint32_t kMarks = kCellFootprintBlocked | kCellCostly;
  // What the footprint's cells carry after the owner's part of a pass.
  const auto marks = [&](TKZLocalEntity* entity) {
    TKZFootprintRequest request;
    request.entity = entity;
    owner->dealer->AddHazardFootprint(&session, request);
    uint32_t seen = 0;
    for (int32_t i = 0; i < dealer->footprintNodes.GetCount(); ++i) seen |= *dealer->footprintNodes.cells[i].cell;
    const int32_t touched = session.touched.GetCount();
    // What the session's end does besides the clearing.
    for (int32_t i = 0; i < touched; ++i) *session.touched.cells[i].cell &= ~kCellListed;
    session.ClearFootprintNodeMarks();
    // The hazard is marked as a whole or not at all; a partly marked footprint would leave a way
    // through it.
    EXPECT_TRUE(touched == 0 || touched == dealer->footprintNodes.GetCount()) << touched;
    return seen & kMarks;
  };
  EXPECT_EQ(marks(mover), kCellCostly) << "the second mark";
  Services().stateFlags = TDualAreaDamageDealerCE::kStateAvoidHazards;
  EXPECT_EQ(marks(mover), kCellFootprintBlocked) << "blocked for a hazard-avoiding character";
  // A resistance of 1 takes the whole Physical damage away, so the zone cannot hurt this mover and
  // its cells stay free.
  mover->GetOwnLifeTracker()->resists.values[kChannelPhysical] = 1.0f;
  EXPECT_EQ(marks(mover), 0u) << "immune to the inner damage";
  r->footprint = 2;  // the outer damage (Physical 1) is resisted too
  EXPECT_EQ(marks(mover), 0u);
  // The outer zone now has Fire, which the mover does not resist, so one channel that gets through
  // is enough to mark the cells. The inner zone has no say while the footprint is the outer one.
  r->outerDamage.SetFire(1.0f);
  EXPECT_EQ(marks(mover), kCellFootprintBlocked) << "the footprint's zone decides";
  r->footprint = 1;
  mover->GetOwnLifeTracker()->resists.values[kChannelPhysical] = 0.0f;
  mover->character = false;
  EXPECT_EQ(marks(mover), 0u) << "no character";
  mover->character = true;
  EXPECT_EQ(marks(nullptr), 0u) << "no mover";
  r->footprint = 0;
  EXPECT_EQ(marks(mover), 0u) << "no footprint";
}

TEST_F(DualAreaTest, TheBoundingSphereEnclosesTheFootprintVolume) {
  TDualAreaDamageDealerCR* r = DualArea(2, 1.0f, 3.0f);
  LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 40.0f);
  // A sphere of 0.5 about the owner is handed in and only ever needs to grow. For the outer volume
  // it becomes 3.0, without the half metre that the grid footprint adds.
  TRESphere sphere{{40.0f, 0.0f, 0.0f}, 0.5f};
  owner->dealer->EncloseFootprint(&sphere);
  EXPECT_NEAR(sphere.radius, 3.0f, 1e-4f) << "the outer volume, not grown";
  r->outerVolume.type = TDDCRVolume::kCapsule;
  r->outerVolume.length = 4.0f;
  r->outerVolume.radius = 1.0f;
  sphere = {{40.0f, 0.0f, 0.0f}, 0.5f};
  owner->dealer->EncloseFootprint(&sphere);
  // The capsule of length 4 reaches 2 to each side of its centre, plus the radius 1, so nothing
  // smaller than 3 encloses it.
  EXPECT_GE(sphere.radius, 3.0f - 1e-4f) << "half the length and the radius";
  r->footprint = 0;
  sphere = {{40.0f, 0.0f, 0.0f}, 0.5f};
  owner->dealer->EncloseFootprint(&sphere);
  EXPECT_EQ(sphere.radius, 0.5f);
}

TEST_F(DualAreaTest, AbsorbableApproachNodesRingTheFootprint) {
  TAbsorbableDamageDealerCR* r = DualArea<TAbsorbableDamageDealerCR>(1, 1.0f, 3.0f);
  LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 40.0f);
  auto* dealer = DualOf<TAbsorbableDamageDealerCE>(owner);
  ASSERT_NE(dealer, nullptr);
  // Measures how far the nodes lie from the owner on the ground plane. The results go out through
  // pointers because ASSERT_EQ needs a function that returns void.
  const auto distances = [&](const TKZNodeList& nodes, float* nearest, float* farthest) {
    *nearest = 1e9f;
    *farthest = 0.0f;
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
      TEVector3 at;
      ASSERT_EQ(world.GetNodeManagerObject().GetNodePosition(nodes[i], &at), 0);
      const float d = std::hypot(at.x - 40.0f, at.z);
      *nearest = std::min(*nearest, d);
      *farthest = std::max(*farthest, d);
    }
  };
  TKZNodeList ring0, ring1;
  ASSERT_EQ(owner->dealer->GetApproachNodes(0, &ring0), 0) << "through the owner's link";
  ASSERT_GT(ring0.GetCount(), 0);
  EXPECT_EQ(dealer->approachCached, 1);
  float near0 = 0, far0 = 0, near1 = 0, far1 = 0;
  distances(ring0, &near0, &far0);
  // The inner radius 1 plus the half metre is 1.5, so the nearest approach node lies beyond the
  // footprint's own reach and an absorber need not stand in the hazard.
  EXPECT_GT(near0, 1.5f) << "outside the footprint";
  ASSERT_EQ(dealer->GetApproachNodes(1, &ring1), 0);
  distances(ring1, &near1, &far1);
  EXPECT_GT(near1, near0) << "two rings out";
  TKZNodeList again;
  ASSERT_EQ(dealer->GetApproachNodes(0, &again), 0);
  EXPECT_EQ(again.GetCount(), ring0.GetCount());
  // The cached nodes depend on the footprint's cells, so collecting those again must drop the
  // cache; stale nodes would ring the old place.
  dealer->UpdateFootprint();
  EXPECT_EQ(dealer->approachCached, 0) << "a new footprint forgets the cache";
  r->footprint = 0;
  dealer->UpdateFootprint();
  EXPECT_EQ(dealer->GetApproachNodes(0, &again), -1) << "no footprint cells";
}

TEST_F(DualAreaTest, TheOwnerLinkAbsorbsAndAnswersTheApproachPoint) {
  DualArea<TAbsorbableDamageDealerCR>(1, 1.0f, 3.0f);
  LinkedOwner* owner = Place<LinkedOwner>(&dealerResource, 40.0f);
  ASSERT_NE(owner->dealer, nullptr);
  float taken = 0.0f, distance = 0.0f;
  EXPECT_EQ(owner->dealer->AbsorbPoints(2.0f, &taken), 0);
  EXPECT_EQ(taken, 2.0f);
  TEVector3 point{};
  ASSERT_EQ(owner->dealer->FindApproachPoint({50.0f, 0.0f, 0.0f}, &point, &distance), 0);
  // The owner is at 40 and the inner radius is 1, so the nearest point towards 50 is 41, which
  // leaves a distance of 9.
  EXPECT_FLOAT_EQ(point.x, 41.0f);
  EXPECT_FLOAT_EQ(distance, 9.0f);
  Reset();
  DualArea(1);
  LinkedOwner* plain = Place<LinkedOwner>(&dealerResource, 40.0f);
  EXPECT_EQ(plain->dealer->AbsorbPoints(2.0f, &taken), -1) << "a plain dual-area dealer is not absorbed";
  EXPECT_EQ(plain->dealer->FindApproachPoint({50.0f, 0.0f, 0.0f}, &point, &distance), -1);
}

// A stored effect list comes back with its effects (the dealers' lists are
// not fixed in advance: the reader makes the items it finds).
TEST_F(DualAreaTest, StoredEffectListsKeepTheirEffects) {
  // The reader makes a stored item from its class, so the effect classes are registered before the
  // archives are read.
  RegisterObjectClass<TCEffectR>();
  RegisterObjectClass<TCDamageEffectR>();
  RegisterObjectClass<TCBurningDER>();
  const auto burn = [] {
    TERef made = Adopted(new TCBurningDER);
    // A value to recognise: it has to survive the round trip, which shows that the item's fields
    // are read and not just its class.
    made.As<TCBurningDER>()->damage = -1.0f;
    return made;
  };
  TDualAreaDamageDealerCR dual;
  dual.innerEffects.Add(burn().Get());
  dual.outerEffects.Add(burn().Get());
  dual.outerEffects.Add(burn().Get());
  TDualAreaDamageDealerCR dualBack;
  ASSERT_TRUE(ReadArchive(dualBack, WriteArchive(dual)));
  ASSERT_EQ(dualBack.innerEffects.GetCount(), 1);
  EXPECT_EQ(dualBack.outerEffects.GetCount(), 2);
  ASSERT_TRUE(dualBack.innerEffects.GetItem(0)->IsKindOf(TCBurningDER::kClassId));
  EXPECT_EQ(static_cast<TCBurningDER*>(dualBack.innerEffects.GetItem(0))->damage, -1.0f);
  TDamageDealerCR dealer;
  dealer.effects.Add(burn().Get());
  TDamageDealerCR dealerBack;
  ASSERT_TRUE(ReadArchive(dealerBack, WriteArchive(dealer)));
  ASSERT_EQ(dealerBack.effects.GetCount(), 1);
  EXPECT_TRUE(dealerBack.effects.GetItem(0)->IsKindOf(TCBurningDER::kClassId));
}

TEST_F(DualAreaTest, TheMultimediaIsAnEditedMemberUnder55) {
  TDualAreaDamageDealerCR r;
  // An empty chunk 55 must be consumed exactly, or field 56 behind it would not be found.
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk().Chunk(55, ArchiveChunk()).Float(56, 0.5f).Bytes()));
  EXPECT_EQ(r.interval, 0.5f) << "the field after it still reads";
  EXPECT_EQ(r.multimedia.GetCount(), 0);
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&r, "Multimedia", &word));
  // The property hands out the address of the embedded list itself, so an editor changes the
  // resource's own multimedia and not a copy.
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&r.multimedia));
}

// --- Stumbler ----------------------------------------------------------------

class StumbleTest : public DamageDealerTest {
 protected:
  // Mode 0 acts on a timer, mode 1 on a trigger and mode 2 on a timer that runs only while a
  // character owner moves. The strength stays at 1, above the scripted resistance of 0.5, unless a
  // test changes it.
  TStumbleComponentR* Stumbler(int32_t mode) {
    auto* r = new TStumbleComponentR;
    r->index = 1;
    r->mode = mode;
    r->volume.radius = 2.0f;
    dealerResource.dynamicComponents.Add(r);
    r->Release();
    return r;
  }
  TStumbleComponentE* StumblerOf(TLocalEntity* owner) {
    return static_cast<TStumbleComponentE*>(owner->FindComponentByClass(TStumbleComponentE::kClassId));
  }
  Victim* PlaceCharacter(float x) {
    Victim* v = PlaceVictim(x);
    v->character = true;
    return v;
  }
};

TEST_F(StumbleTest, ContinuousActsOncePerPassWhateverItsLength) {
  Stumbler(0);
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
  PlaceCharacter(1.0f);
  TStumbleComponentE* stumbler = StumblerOf(owner);
  ASSERT_NE(stumbler, nullptr);
  EXPECT_NE(stumbler->flags & TKZEComponentE::kFlagScheduled, 0);
  EXPECT_LE(stumbler->countdown, 0.2f);
  stumbler->countdown = 0.1f;
  int64_t t = stumbler->lastTime;
  // 0.1 - 0.5 = -0.4 is more than one interval of 0.2 overdue, but there is a single push and the
  // countdown starts again at 0.2. A push has no amount per second, so lost time is not made up.
  TickAt(t += 500000);
  EXPECT_EQ(Services().stumbleSources.size(), 1u);
  EXPECT_NEAR(stumbler->countdown, 0.2f, 1e-6f) << "reset to the interval";
  TickAt(t += 500000);
  EXPECT_EQ(Services().stumbleSources.size(), 2u);
  TickAt(t += 100000);
  EXPECT_EQ(Services().stumbleSources.size(), 2u) << "not yet due";
  EXPECT_EQ(Services().stumbleStrengths[0], 1.0f);
  // A countdown at exactly 0 has not run out; refilled to exactly 0 it
  // stays there.
  stumbler->countdown = 0.0f;
  // The same time as the tick before, so nothing elapses and the countdown stays at exactly 0,
  // which is not yet due.
  TickAt(t);
  EXPECT_EQ(Services().stumbleSources.size(), 2u);
  stumbler->countdown = 0.0f;
  ASSERT_EQ(StumblerOf(owner)->GetStumbleResource()->interval, 0.2f);
  StumblerOf(owner)->GetStumbleResource()->interval = 0.5f;
  // 0 - 0.5 = -0.5 is due and causes a push; the refill of 0.5 brings it to exactly 0. As that is
  // no longer below 0, it is not set to a full interval, and any later time makes it due again.
  TickAt(t += 500000);
  EXPECT_EQ(Services().stumbleSources.size(), 3u);
  EXPECT_EQ(stumbler->countdown, 0.0f) << "0 is not below 0";
  EXPECT_EQ(Services().stumbleSources[0].x, 0.0f) << "from the sphere's centre";
}

TEST_F(StumbleTest, TriggeredAndCharacterMoveModesWaitForTheirCause) {
  Stumbler(1);
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
  PlaceCharacter(1.0f);
  EXPECT_EQ(StumblerOf(owner)->flags & TKZEComponentE::kFlagScheduled, 0) << "mode 1 is passive";
  TickAt(5000000);
  EXPECT_TRUE(Services().stumbleSources.empty());
  StumblerOf(owner)->Trigger();
  EXPECT_EQ(Services().stumbleSources.size(), 1u);

  Reset();
  Stumbler(2);
  CharacterOwner* walker = Place<CharacterOwner>(&dealerResource, 0.0f);
  PlaceCharacter(1.0f);
  TStumbleComponentE* stumbler = StumblerOf(walker);
  stumbler->countdown = 0.1f;
  int64_t t = stumbler->lastTime;
  TickAt(t += 500000);
  EXPECT_TRUE(Services().stumbleSources.empty()) << "the owner stands";
  // Compared exactly: while the owner stands, no time is taken off, so the wait goes on from the
  // same value once it moves.
  EXPECT_EQ(stumbler->countdown, 0.1f) << "the countdown waits too";
  stumbler->Trigger();
  EXPECT_TRUE(Services().stumbleSources.empty()) << "mode 2 is not triggered";
  Services().movement = 1;
  TickAt(t += 500000);
  EXPECT_EQ(Services().stumbleSources.size(), 1u);
}

TEST_F(StumbleTest, ThePassKeepsCharactersOutsideTheGroupAndContactAndTheFilter) {
  TStumbleComponentR* r = Stumbler(1);
  r->strength = 0.8f;
  CharacterOwner* owner = Place<CharacterOwner>(&dealerResource, 0.0f);
  PlaceVictim(1.0f);  // not a character
  Victim* member = PlaceCharacter(1.0f);
  Victim* fighting = PlaceCharacter(1.0f);
  PlaceCharacter(1.0f);
  // The group is only compared by identity, so an entity that was never bound or placed will do.
  TERef group = Adopted(new PlacedEntity);
  Services().group = group.As<TKZEntity>();
  Services().grouped = {owner, member};
  Services().enemyContact = fighting;
  const struct {
    uint8_t enemyContact;
    uint8_t groupMembers;
    size_t stumbled;
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}};
  // Three characters are in reach. With both switches off only the ungrouped one without contact
  // stumbles; the first switch adds the one in enemy contact, the second the member of the owner's
  // group. The victim that is no character is not counted in any row.
  for (const auto& c : cases) {
    r->affectEnemyContactMode = c.enemyContact;
    r->affectsGroupMembers = c.groupMembers;
    Services().stumbleSources.clear();
    StumblerOf(owner)->Trigger();
    EXPECT_EQ(Services().stumbleSources.size(), c.stumbled) << int(c.enemyContact) << int(c.groupMembers);
  }
  // A filter that accepts nothing.
  r->filter.modeFlags = 0;
  r->filter.ResetCache();
  EXPECT_EQ(StumblerOf(owner)->StumblePass(), 0);
  // Resistance at the strength: nobody stumbles.
  r->filter.modeFlags = TEntityFilter::kModeInvert;
  r->filter.ResetCache();
  EXPECT_EQ(StumblerOf(owner)->StumblePass(), 3);
  Services().resistance = 0.8f;
  // The strength of 0.8 is no longer greater than the resistance of 0.8, and the pass counts only
  // those who really stumbled.
  EXPECT_EQ(StumblerOf(owner)->StumblePass(), 0);
}

TEST_F(StumbleTest, ACapsuleDrivesBackFromTheNearestPointOfItsAxis) {
  TStumbleComponentR* r = Stumbler(1);
  r->volume.type = TDDCRVolume::kCapsule;
  r->volume.length = 10.0f;
  r->volume.radius = 1.0f;
  PlacedEntity* owner = Place<PlacedEntity>(&dealerResource, 0.0f);
  Victim* v = PlaceCharacter(0.5f);
  // The capsule of length 10 is centred on the owner and runs along z from -5 to 5. For a
  // character at (0.5, 0, 3) the nearest axis point is (0, 0, 3), so it is pushed straight
  // sideways and not away from the capsule's middle.
  SetEntityWorldPosition(v, {0.5f, 0.0f, 3.0f});
  StumblerOf(owner)->Trigger();
  ASSERT_EQ(Services().stumbleSources.size(), 1u);
  EXPECT_NEAR(Services().stumbleSources[0].z, 3.0f, 1e-4f);
  EXPECT_NEAR(Services().stumbleSources[0].x, 0.0f, 1e-4f);
}

TEST_F(StumbleTest, EditorSettersClampAndRefuseMode2OffCharacters) {
  TStumbleComponentR r;
  // Set by hand because this resource is in no list. The mode setter and the group property look
  // at the owner's resource to see whether it is a character's.
  r.ownerResource = &dealerResource;  // not a character's resource
  EXPECT_TRUE(SetObjectProperty(&r, "Damage Interval (s)", PropertyWordFromFloat(0.01f)));
  EXPECT_EQ(r.interval, 0.03f);
  EXPECT_TRUE(SetObjectProperty(&r, "Drive Back Strength (0-1)", PropertyWordFromFloat(1.5f)));
  EXPECT_EQ(r.strength, 1.0f);
  EXPECT_TRUE(SetObjectProperty(&r, "Drive Back Strength (0-1)", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(r.strength, 0.0f);
  EXPECT_TRUE(SetObjectProperty(&r, "Mode", PropertyWordFromInt(1)));
  EXPECT_EQ(r.mode, 1);
  SetObjectProperty(&r, "Mode", PropertyWordFromInt(2));
  EXPECT_EQ(r.mode, 1) << "refused: the owner is no character";
  uintptr_t word = 0;
  EXPECT_FALSE(GetObjectProperty(&r, "Affects Group Members", &word)) << "offered for characters only";

  TStumbleComponentR read;
  // Mode 2 is restored from data although the setter would refuse it here, and the interval of
  // 0.01 stays below the editor's minimum.
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk()
                                    .Chunk(30, ArchiveChunk().Int(40, 1))
                                    .Chunk(31, ArchiveChunk().Int(42, 9))
                                    .Float(32, 0.01f)
                                    .Float(33, 0.5f)
                                    .Byte(34, 1)
                                    .Int(35, 2)
                                    .Byte(36, 1)
                                    .Bytes()));
  EXPECT_EQ(read.volume.type, 1);
  EXPECT_EQ(read.hookUp.bone, 9);
  EXPECT_EQ(read.interval, 0.01f) << "the archive restores unchanged";
  EXPECT_EQ(read.strength, 0.5f);
  EXPECT_EQ(read.affectEnemyContactMode, 1);
  EXPECT_EQ(read.mode, 2);
  EXPECT_EQ(read.affectsGroupMembers, 1);
  TStumbleComponentR fresh;
  EXPECT_EQ(fresh.interval, 0.2f);
  EXPECT_EQ(fresh.strength, 1.0f);
  EXPECT_EQ(fresh.volume.radius, 1.0f);
  TStumbleComponentR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(read)));
  EXPECT_EQ(WriteArchive(back), WriteArchive(read));
  TEString name;
  fresh.GetTypeText(name);
  EXPECT_STREQ(name.CStr(), "Stumbler");
}

// --- Self-destruct -----------------------------------------------------------

TEST_F(DamageDealerTest, SelfDestructRemovesItsOwnerWhenTheDelayHasPassed) {
  // The delay of -1 is a mark for the branch below and is not passed on. A delay of 0 and a delay
  // never given both remove the owner on the first tick, even one microsecond later.
  struct Case {
    int64_t delay;
    int64_t firstStep;
    bool goneAfterFirst;
  } cases[] = {{0, 1, true}, {-1, 1, true}, {1000000, 500000, false}, {1000000, 1000000, true}};
  for (const Case& c : cases) {
    Reset();
    PlacedEntity* corpse = Place<PlacedEntity>(&victimResource, 0.0f);
    if (c.delay == -1) {
      // Never given a delay.
      TERef bare = Adopted(new TSelfDestructCE);
      // The flags are cleared so that the component is added switched off; Enable then arms it in
      // the world, in place of the path through RemoveAfterDelay.
      bare.As<TSelfDestructCE>()->flags = 0;
      corpse->AddComponent(bare.As<TSelfDestructCE>());
      Enable(bare.As<TSelfDestructCE>());
    } else {
      corpse->RemoveAfterDelay(c.delay);
    }
    auto* timer = static_cast<TSelfDestructCE*>(corpse->FindComponentByClass(TSelfDestructCE::kClassId));
    ASSERT_NE(timer, nullptr);
    EXPECT_NE(timer->flags & TKZEComponentE::kFlagScheduled, 0) << "armed at once in the world";
    const int64_t t0 = timer->lastTime;
    TickAt(t0 + c.firstStep);
    // The fixture's entities list still holds a reference, so the corpse can be looked at after it
    // has left the world; a null manager is the sign that it has.
    EXPECT_EQ(corpse->manager == nullptr, c.goneAfterFirst) << c.delay << " " << c.firstStep;
    if (!c.goneAfterFirst) {
      // Measured from the same t0: half a second was not enough, and the second half completes the
      // delay of 1000000.
      TickAt(t0 + 1000000);
      EXPECT_EQ(corpse->manager, nullptr);
    }
  }
}

}  // namespace dealertest
