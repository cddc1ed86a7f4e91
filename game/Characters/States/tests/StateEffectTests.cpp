// The lure, corruption, enchantment, warning, temporary-home, attach
// immunity, consumed and self-destruct effects on characters in a world.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Characters/States/StateClasses.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/EffectResources.h"
#include "kz/Grid/KZMoveTarget.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Fixture for effects on live characters: it adds four behaviour modes to the shared kind, gives
// each spawned character 100 life and starts it in DEFAULT, so that a test can tell an effect's
// mode change from the starting mode. Time moves for one character at a time through Advance,
// never for the whole world.
class StateEffects : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterStateEffectClasses();
    // A random slot is taken just when there is none yet, and ownSlot remembers that it was taken
    // here, so TearDown does not free a slot that somebody else set up.
    ownSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
    keptSeed = GetRandomState();
    kind.lifeValues.maximumLife = 100.0f;
    // With destroyOnDeath at 0 the tests can go on reading a character after they killed it.
    kind.lifeValues.destroyOnDeath = 0;
    for (const char* name : {"DEFAULT", "LURED", "CORRUPT", "FLEE"}) {
      // The new mode starts with its maker's reference; once the list holds the mode, Release
      // gives that one up and the list keeps it alive.
      auto* mode = new TCBehaviorMode;
      mode->name = name;
      mode->isDefault = std::string(name) == "DEFAULT";
      kind.behaviorResources.modes.Add(mode);
      mode->Release();
    }
  }
  // The characters go first, while the classes, the random slot and the world they use are still
  // there. The seed is put back before the slot is freed.
  void TearDown() override {
    ReleaseCharacters();
    SeedRandom(keptSeed);
    if (ownSlot) FreeRandomSlot();
    LocomotionFixture::TearDown();
  }
  // Puts a character of the wanted type at column x of row 10. The life is written after Activate,
  // so the 100 stands whatever activation set, and the behaviour manager gets its character before
  // the first mode is chosen.
  template <class T = TCharacterE>
  T* Spawn(int32_t x) {
    T* c = Place<T>(x, 10);
    c->Activate(&world);
    c->lifeTracker.maximumLife = c->lifeTracker.life = 100.0f;
    c->behaviorManager.character = c;
    c->behaviorManager.SetModeByName("DEFAULT");
    return c;
  }
  // Moves this character's effects on by elapsed microseconds, 1000000 being one second. A source
  // and its victim need an Advance each.
  static void Advance(TCharacterE* c, int64_t elapsed) { c->effects.AdvanceEffects(elapsed); }
  // Counts the effects of exactly this class that still run. An ended effect can stay in the list
  // for a while, so it is skipped rather than counted.
  static int32_t Count(TCharacterE* c, uint32_t classId) {
    int32_t n = 0;
    for (const TERef& e : c->effects.effects)
      if (e.Get() && e->GetClassId() == classId && !e.As<TCEffect>()->ended) ++n;
    return n;
  }

  // True when SetUp took the random slot, which TearDown then has to free.
  bool ownSlot = false;
  // The random state from before the test, put back by TearDown because some tests seed the
  // generator themselves.
  uint32_t keptSeed = 0;
};

// The task the lured minion was on, as the player tasks would keep it.
std::vector<TMinionE*> g_released;
// Notes the minion and reports success without touching its task, so the test has to clear
// minion->task itself.
int32_t ReleaseFromTask(TEObject*, TMinionE* minion) {
  g_released.push_back(minion);
  return 0;
}

// Follows one lure from a single victim to two and then to its end through their deaths, with the
// effects counted on both sides.
TEST_F(StateEffects, ALureWidensByStackingAndEndsWhenEveryVictimDied) {
  TCharacterE* shooter = Spawn(5);
  TCharacterE* first = Spawn(7);
  TCharacterE* second = Spawn(9);
  TLocalEntityList one;
  one.Add(first);
  // One call puts the lurer effect on the shooter and a lured effect on each target in the list.
  PlaceLurer(shooter, one);
  EXPECT_TRUE(first->behaviorManager.IsCurrentMode("LURED"));
  // Lured again, by a second shot with both: one lurer, one lured effect each.
  TLocalEntityList both;
  both.Add(first);
  both.Add(second);
  // The first victim is in this list again: its count must stay 1 while the second gains its own,
  // which shows that the running lurer takes in new targets instead of a second lurer starting.
  PlaceLurer(shooter, both);
  EXPECT_EQ(Count(shooter, TCLurerEffect::kClassId), 1);
  EXPECT_EQ(Count(first, TCLuredEffect::kClassId), 1);
  EXPECT_EQ(Count(second, TCLuredEffect::kClassId), 1);
  EXPECT_TRUE(second->behaviorManager.IsCurrentMode("LURED"));
  // Both die: the lurer ends on its next tick and nothing is left lured.
  first->KillWithoutKiller();
  second->KillWithoutKiller();
  // Both deaths are checked first, since the lurer's end would prove nothing if a victim were
  // still alive.
  ASSERT_TRUE(first->IsDead() && second->IsDead());
  Advance(shooter, 1000000);
  EXPECT_EQ(Count(shooter, TCLurerEffect::kClassId), 0);
  // The dead let their lured effects go with their own advance.
  Advance(first, 1);
  EXPECT_EQ(Count(first, TCLuredEffect::kClassId), 0);
}

TEST_F(StateEffects, AnEndingLureRestoresTheDefaultModeAndALuredMinionLeavesItsTask) {
  TMinionE* minion = Spawn<TMinionE>(7);
  // The reference takes its own hold on the object, so the Release after it leaves the task held
  // by references alone.
  TERef task(new TEObject);
  task->Release();
  minion->task = task;
  TMinionTaskCalls calls = GetMinionTaskCalls();
  // The current table is copied and one entry replaced, so the other task calls keep working while
  // ours is installed.
  TMinionTaskCalls ours = calls;
  ours.releaseMinion = ReleaseFromTask;
  SetMinionTaskCalls(ours);
  g_released.clear();
  TCharacterE* shooter = Spawn(5);
  TLocalEntityList targets;
  targets.Add(minion);
  PlaceLurer(shooter, targets);
  // The table is put back straight after the call and before the first check, so a failed
  // assertion cannot leave our function installed for later tests.
  SetMinionTaskCalls(calls);
  // ReleaseFromTask left the task in place, so it is dropped here by hand.
  minion->task.ReleaseRef();
  ASSERT_EQ(g_released.size(), 1u);
  EXPECT_EQ(g_released[0], minion);
  // A minion on no task has nothing to leave.
  TMinionE* idle = Spawn<TMinionE>(9);
  SetMinionTaskCalls(ours);
  TLocalEntityList alone;
  alone.Add(idle);
  PlaceLurer(shooter, alone);
  SetMinionTaskCalls(calls);
  // Still the one entry from the first minion: being lured did not call releaseMinion for a minion
  // without a task.
  EXPECT_EQ(g_released.size(), 1u);
  EXPECT_TRUE(idle->behaviorManager.IsCurrentMode("LURED"));
  EXPECT_TRUE(minion->behaviorManager.IsCurrentMode("LURED"));
  // Ending the effect on the shooter is enough: the lured minion goes back to DEFAULT without an
  // Advance of its own.
  shooter->effects.EndEffectsOfClass(TCLurerEffect::kClassId);
  EXPECT_TRUE(minion->behaviorManager.IsCurrentMode("DEFAULT"));
}

// Runs the same corruption twice, once left alone and once with the victim's mode changed in
// between, to show that the ending restores DEFAULT just when the victim is still in CORRUPT.
TEST_F(StateEffects, AnEndingCorruptionLeavesOnlyItsOwnModeAndDoesNotStack) {
  TCharacterE* source = Spawn(5);
  TCharacterE* victim = Spawn(7);
  TLocalEntityList targets;
  targets.Add(victim);
  const struct {
    const char* modeMeanwhile;  // null: none changes it
    const char* after;
  } cases[] = {{nullptr, "DEFAULT"}, {"FLEE", "FLEE"}};
  for (const auto& c : cases) {
    PlaceCorrupter(source, targets);
    // The same placement again: the source gets a second corrupter, but the victim keeps a single
    // corrupted effect.
    PlaceCorrupter(source, targets);
    EXPECT_EQ(Count(source, TCCorrupterEffect::kClassId), 2) << "a second corrupter runs beside";
    EXPECT_EQ(Count(victim, TCCorruptedEffect::kClassId), 1);
    EXPECT_TRUE(victim->behaviorManager.IsCurrentMode("CORRUPT"));
    // In the second case the victim is already in FLEE when the corruption ends, and FLEE has to
    // survive the ending.
    if (c.modeMeanwhile) victim->behaviorManager.SetModeByName(c.modeMeanwhile);
    source->effects.EndEffectsOfClass(TCCorrupterEffect::kClassId);
    EXPECT_TRUE(victim->behaviorManager.IsCurrentMode(c.after)) << c.after;
    // One microsecond each lets both characters go over their ended effects before the next case
    // without letting time pass to speak of.
    Advance(source, 1);
    Advance(victim, 1);
    // The FLEE case ends in FLEE, so the mode is set back to give each case the same start.
    victim->behaviorManager.SetModeByName("DEFAULT");
  }
}

// The avatar is the source for both targets, so the differing outcome comes from who receives the
// effect and not from who sent it.
TEST_F(StateEffects, EnchantmentIsRefusedOnTheAvatarAndCountsOnOthers) {
  behaviordoubles::BehaviorDoublesScope doubles;
  TAvatarE* avatar = Spawn<TAvatarE>(5);
  TCharacterE* other = Spawn(7);
  for (TCharacterE* c : {static_cast<TCharacterE*>(avatar), other}) {
    TERef made(new TCEnchantedEffect);
    made->Release();
    TCEffectSetup setup;
    setup.source = avatar;
    made.As<TCEnchantedEffect>()->Setup(setup);
    c->effects.AddEffect(made.As<TCEnchantedEffect>());
  }
  // The refusal has to leave no trace: neither a running effect nor a raised enchantmentCount.
  EXPECT_EQ(Count(avatar, TCEnchantedEffect::kClassId), 0);
  EXPECT_EQ(avatar->enchantmentCount, 0);
  ASSERT_EQ(Count(other, TCEnchantedEffect::kClassId), 1);
  EXPECT_EQ(other->enchantmentCount, 1);
  // The count and the enchanted behaviour rise and fall together: both are there while the effect
  // runs and both are gone right after its end, without an Advance.
  EXPECT_TRUE(other->behaviorManager.IsKindActive(kEnchantedBehaviorClassId));
  other->effects.EndEffectsOfClass(TCEnchantedEffect::kClassId);
  EXPECT_EQ(other->enchantmentCount, 0);
  EXPECT_FALSE(other->behaviorManager.IsKindActive(kEnchantedBehaviorClassId));
}

// Two ticks from 0 s would end at 2 s. The second hit at 1.5 s asks for three, so the end moves to
// 4.5 s: still running at 4.4 s, gone at 4.6 s. Durations added up would last until 5 s and fail
// the last check.
TEST_F(StateEffects, ARepeatedWarningRunsForTheLaterDurationFromTheSecondHit) {
  TCharacterE* c = Spawn(5);
  auto warn = [c](int32_t count) {
    TERef made(new TCFireWarningEffect);
    made->Release();
    TCEffectSetup setup;
    setup.count = count;
    made.As<TCEffect>()->Setup(setup);
    c->effects.AddEffect(made.As<TCEffect>());
  };
  warn(2);
  Advance(c, 1500000);
  warn(3);  // refreshes: three more ticks a second apart from now
  EXPECT_EQ(Count(c, TCFireWarningEffect::kClassId), 1);
  Advance(c, 2900000);
  EXPECT_EQ(Count(c, TCFireWarningEffect::kClassId), 1);
  Advance(c, 200000);
  EXPECT_EQ(Count(c, TCFireWarningEffect::kClassId), 0);
}

// A second missile effect refreshes the running one, which takes the
// newcomer's damage, speed and blast and runs for its count from then.
TEST_F(StateEffects, ASecondMinionMissileRefreshesTheFirstAndHandsItsValues) {
  // The timing is that of the repeated warning above; what is new is that the values move from the
  // second effect into the first.
  TCharacterE* c = Spawn(5);
  auto send = [c](int32_t count, float speed, float blast, float fire) {
    TERef made(new TCMinionMissileEffect);
    made->Release();
    auto* missile = made.As<TCMinionMissileEffect>();
    TDamageValues damage;
    // The damage is a local of the lambda and gone when it returns, yet the checks further down
    // read it from the effect's own damage member.
    damage.channels[0] = fire;
    missile->SetUpMissile({speed, blast, &damage});
    TCEffectSetup setup;
    setup.count = count;
    made.As<TCEffect>()->Setup(setup);
    c->effects.AddEffect(missile);
    // The pointer is not counted. The first one stays usable because the character's list keeps
    // that effect; the second call's result is ignored, as the list goes on with the first.
    return missile;
  };
  TCMinionMissileEffect* first = send(2, 1.5f, 4.0f, 10.0f);
  Advance(c, 1500000);
  send(3, 2.5f, 7.0f, 12.0f);
  EXPECT_EQ(Count(c, TCMinionMissileEffect::kClassId), 1);
  // The same object as before is found, so the running effect was refreshed and not swapped for
  // the newcomer.
  EXPECT_EQ(c->effects.FindExact(TCMinionMissileEffect::kClassId), first);
  EXPECT_EQ(first->speedFactor, 2.5f);
  EXPECT_EQ(first->blastRadius, 7.0f);
  EXPECT_EQ(first->damage.channels[0], 12.0f);
  // 1.5 s plus 2.9 s is 4.4 s, just short of the end at 4.5 s; the 0.2 s after it step over that
  // end.
  Advance(c, 2900000);
  EXPECT_EQ(Count(c, TCMinionMissileEffect::kClassId), 1);
  Advance(c, 200000);
  EXPECT_EQ(Count(c, TCMinionMissileEffect::kClassId), 0);
}

// The second placement happens while the home is already the temporary 30. Had it saved the home
// it found, the ending would bring back 30 instead of the one from before.
TEST_F(StateEffects, ATemporaryHomePlacedTwiceRestoresTheHomeFromBeforeTheFirst) {
  TCharacterE* c = Spawn(5);
  // An unset home is marked by kMoveTargetUnset in x. In that case the home expected after the
  // ending is the zero vector and not the marker.
  const TEVector3 before = c->GetHomePosition().x == kMoveTargetUnset ? TEVector3{} : TEVector3{c->homeLocation.x, c->homeLocation.y, c->homeLocation.z};
  auto place = [c](float x) {
    TERef made(new TCTempHomeEffect);
    made->Release();
    TCTempHomeSetup setup;
    setup.count = 5;
    setup.home.x = x;
    setup.home.y = 0.0f;
    setup.home.z = 1.0f;
    made.As<TCTempHomeEffect>()->SetupHome(setup);
    c->effects.AddEffect(made.As<TCEffect>());
  };
  place(30.0f);
  EXPECT_EQ(c->homeLocation.x, 30.0f);
  place(40.0f);
  EXPECT_EQ(Count(c, TCTempHomeEffect::kClassId), 1);
  // The running effect moved the home on to 40 at once, without an Advance.
  EXPECT_EQ(c->homeLocation.x, 40.0f);
  c->effects.EndEffectsOfClass(TCTempHomeEffect::kClassId);
  EXPECT_EQ(c->homeLocation.x, before.x);
  EXPECT_EQ(c->homeLocation.z, before.z);
}

TEST_F(StateEffects, AConsumedCharacterDiesOnceAndAttachImmunityReleasesAndRefusesWhileItRuns) {
  TCharacterE* c = Spawn(5);
  TCharacterE* dead = Spawn(7);
  int32_t deaths = 0;
  // Both get an effect of one tick while alive; the second character is then killed before that
  // tick comes.
  for (TCharacterE* who : {c, dead}) {
    TERef made(new TCConsumedEffect);
    made->Release();
    TCEffectSetup setup;
    setup.count = 1;
    made.As<TCEffect>()->Setup(setup);
    who->effects.AddEffect(made.As<TCEffect>());
  }
  dead->KillWithoutKiller();
  // Read after the kill and before the tick, so that any further loss of life on the dead
  // character would show.
  const float deadLife = dead->lifeTracker.life;
  Advance(c, 1000000);
  Advance(dead, 1000000);
  EXPECT_TRUE(c->IsDead());
  EXPECT_EQ(dead->lifeTracker.life, deadLife);
  (void)deaths;

  // A carrier with one attach point and a rider on it: the immunity lets
  // the rider go and refuses attaching while it runs; after it, attaching
  // works again.
  TCharacterE* carrier = Spawn(9);
  TCharacterE* rider = Spawn(11);
  TAttachTrackerR points;
  // The points and props are made by hand: each list keeps its item after the maker's Release.
  auto* point = new TAttachPoint;
  points.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  points.props.Add(prop);
  prop->Release();
  TAttachPlacement placement;
  // The carrier is handed the addresses of the local points and placement, so it has to be unbound
  // before they go out of scope.
  ASSERT_EQ(carrier->attachParent.Bind(carrier, &points, &placement), 0);
  // Attaching takes two steps: RequestAttach gives a request number, negative when refused, and
  // AttachRequest carries that request out.
  const int32_t first = rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr);
  ASSERT_GE(first, 0);
  ASSERT_TRUE(rider->attachChild.AttachRequest(first, false));
  ASSERT_EQ(carrier->attachParent.attachedCount, 1);
  // The lock count is compared with its value before the effect, so the test does not depend on
  // what it starts at.
  const int32_t locks = carrier->attachParent.lockCount;
  TERef made(new TCAttachbleImmunityEffect);
  made->Release();
  // Added without a Setup call, so no count is given; the test ends the immunity itself further
  // down.
  carrier->effects.AddEffect(made.As<TCEffect>());
  EXPECT_EQ(carrier->attachParent.lockCount, locks + 1);
  EXPECT_EQ(carrier->attachParent.attachedCount, 0) << "what was attached is let go";
  EXPECT_FALSE(carrier->attachParent.IsAttached(rider));
  EXPECT_LT(rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr), 0) << "immune";
  carrier->effects.EndEffectsOfClass(TCAttachbleImmunityEffect::kClassId);
  // The lock taken by the effect is returned by its ending; one left over would refuse the next
  // request.
  EXPECT_EQ(carrier->attachParent.lockCount, locks);
  const int32_t again = rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr);
  ASSERT_GE(again, 0) << "attaching resumes";
  EXPECT_TRUE(rider->attachChild.AttachRequest(again, false));
  EXPECT_EQ(carrier->attachParent.attachedCount, 1);
  // The rider leaves before Unbind, so no attachment is open when the local points go away.
  rider->attachChild.Detach(again);
  carrier->attachParent.Unbind();
}

// Ticks before the explosion, with the first tick's time, for count 10.
struct Countdown {
  // Advances of one second on which the countdown moved or the effect ended.
  int32_t ticks;
  // Microseconds from setup to the first tick, below one second in the seeded runs.
  int64_t first;
};
// Sets up a countdown of 10 with the given minimum, adds it to the character and advances it a
// second at a time until it ends.
Countdown RunSelfDestruct(TCharacterE* c, int32_t minimum) {
  TERef made(new TCSelfDestructEffect);
  made->Release();
  auto* effect = made.As<TCSelfDestructEffect>();
  TCSelfDestructSetup setup;
  setup.count = 10;
  setup.minimumCount = minimum;
  setup.radius = 0.0f;
  effect->SetupSelfDestruct(setup);
  // Taken between the setup and the first advance, because time passing changes it.
  const Countdown out{0, effect->timeToNextTick};
  int32_t ticks = 0;
  int32_t before = effect->remainingCount;
  c->effects.AddEffect(effect);
  // The limit turns a countdown that never ends into a failed check instead of a hang; 10 ticks
  // fit well inside 40 seconds.
  for (int32_t i = 0; i < 40 && !effect->ended; ++i) {
    c->effects.AdvanceEffects(1000000);
    // The last tick may end the effect without changing remainingCount, so the end counts as a
    // tick too.
    if (effect->remainingCount != before || effect->ended) ++ticks;
    before = effect->remainingCount;
  }
  return {ticks, out.first};
}

// With a minimum of 5 and a count of 10 the countdown runs 6 to 10 ticks. Several seeds are used
// because a single draw could land inside the range by luck.
TEST_F(StateEffects, SelfDestructTicksBetweenItsMinimumAndCountThenExplodes) {
  for (uint32_t seed : {1u, 2u, 3u, 99u, 12345u}) {
    SeedRandom(seed);
    // The seeds give the columns 6, 7, 8, 24 and 10, so no two characters are placed on the same
    // spot.
    TCharacterE* c = Spawn(5 + static_cast<int32_t>(seed % 20));
    const Countdown run = RunSelfDestruct(c, 5);
    EXPECT_GE(run.ticks, 6) << seed;
    EXPECT_LE(run.ticks, 10) << seed;
    EXPECT_GE(run.first, 0) << seed;
    EXPECT_LT(run.first, 1000000) << seed;
    EXPECT_TRUE(c->IsDead()) << seed;
    EXPECT_EQ(c->lifeTracker.invulnerable, 1) << seed;
  }
  TCharacterE* exact = Spawn(30);
  // A minimum of -1 leaves nothing to chance: the countdown ticks exactly its count.
  EXPECT_EQ(RunSelfDestruct(exact, -1).ticks, 10);
  // A count below the minimum draws nothing and ticks minimum + 1 times.
  TCharacterE* low = Spawn(32);
  TERef made(new TCSelfDestructEffect);
  made->Release();
  TCSelfDestructSetup setup;
  // The lowest possible count: taking the minimum away from it would overflow, so the comparison
  // has to come before any difference is formed.
  setup.count = INT32_MIN;
  setup.minimumCount = 5;
  made.As<TCSelfDestructEffect>()->SetupSelfDestruct(setup);
  EXPECT_EQ(made.As<TCSelfDestructEffect>()->remainingCount, 5);
  (void)low;
}

// The blast the area damage is asked for.
struct Blast {
  // Number of blasts asked for since the last reset.
  int32_t calls = 0;
  TRESphere sphere{};
  TKZEntity* source = nullptr;
  float physical = 0.0f;
  uint8_t canCollapse = 0;
} g_blast;
// Copies what the checks need during the call, since the sphere and the event belong to the
// caller, and returns 0 for success.
int32_t RecordBlast(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  ++g_blast.calls;
  g_blast.sphere = *sphere;
  g_blast.source = event->source.As<TKZEntity>();
  g_blast.physical = event->damage.channels[kChannelPhysical];
  g_blast.canCollapse = event->canCollapse;
  return 0;
}

// Made from its resource, the countdown runs the resource's duration and
// the blast around the owner carries the resource's radius, damage and
// can-collapse flag; the owner dies, not gibbed.
TEST_F(StateEffects, ASelfDestructFromItsResourceGoesOffWithTheResourcesBlast) {
  // The record is global, so what an earlier run left in it is cleared first.
  g_blast = {};
  TCharacterE::SetAreaDamageDealer(&RecordBlast);
  // (Reset after the first blast; the later ones go nowhere.)
  TCharacterE* c = Spawn(12);
  TCSelfDestructEffectR resource;
  resource.duration = 2;
  resource.radius = 3.0f;
  resource.damage.channels[kChannelPhysical] = 7.0f;
  resource.canCollapse = 1;
  c->effects.AddEffectFromResource(&resource, nullptr);
  ASSERT_EQ(Count(c, TCSelfDestructEffect::kClassId), 1);
  // With a duration of 2 the first second must pass without a blast.
  Advance(c, 1000000);
  EXPECT_EQ(g_blast.calls, 0);
  Advance(c, 1000000);
  // One second more than the duration: it gives the end room and would also show a second blast.
  Advance(c, 1000000);
  // The dealer is static and shared by all characters, so it is taken away before an assertion can
  // leave the test early.
  TCharacterE::SetAreaDamageDealer(nullptr);
  ASSERT_EQ(g_blast.calls, 1);
  EXPECT_EQ(g_blast.sphere.radius, 3.0f);
  EXPECT_EQ(g_blast.sphere.centre.x, c->GetWorldTransform().position.x);
  EXPECT_EQ(g_blast.sphere.centre.z, c->GetWorldTransform().position.z);
  EXPECT_EQ(g_blast.source, c);
  EXPECT_EQ(g_blast.physical, 7.0f);
  EXPECT_EQ(g_blast.canCollapse, 1);
  EXPECT_TRUE(c->IsDead());
  EXPECT_FALSE(c->stateFlags & TCharacterE::kStateGibbed);
  // Of a kind with a gibbed body: from its resource it goes off whole, set
  // up gibbed (as the avatar's death sets its minions) in pieces.
  TEResourceManager resources;
  TERef pieces;
  // Adopt takes over the new object's first reference, so no Release follows as it does for the
  // references built from a pointer.
  pieces.Adopt(new TREModelResource);
  // Registered before the kind's link is attached, so that the name can be found in this manager.
  ASSERT_EQ(resources.RegisterResource(pieces.As<TREModelResource>(), "[SYSTEM]GIBS\\1", 1), S_OK);
  kind.gibbedBody.SetTargetByName("[SYSTEM]GIBS\\1");
  kind.gibbedBody.Attach(&kind, &resources, nullptr);
  // The same death twice, differing in the gibbed flag: the resource has none set here, the
  // hand-made setup has 1.
  for (bool gibbed : {false, true}) {
    TCharacterE* owner = Spawn(20 + 2 * gibbed);
    if (gibbed) {
      TERef made(new TCSelfDestructEffect);
      made->Release();
      TCSelfDestructSetup setup;
      setup.count = 1;
      setup.gibbed = 1;
      made.As<TCSelfDestructEffect>()->SetupSelfDestruct(setup);
      owner->effects.AddEffect(made.As<TCEffect>());
    } else {
      owner->effects.AddEffectFromResource(&resource, nullptr);
    }
    // Four seconds cover both the resource's duration of 2 and the setup's count of 1.
    for (int32_t i = 0; i < 4; ++i) Advance(owner, 1000000);
    EXPECT_TRUE(owner->IsDead()) << gibbed;
    EXPECT_EQ((owner->stateFlags & TCharacterE::kStateGibbed) != 0, gibbed);
  }
  // The kind outlives the local manager, so its link has to let go before the manager is
  // destroyed.
  kind.gibbedBody.Detach();
  // Without the world's area damage nobody else is hit; out of the world
  // nothing goes off.
  TCharacterE* alone = Spawn(14);
  TDamageEvent event;
  InitDamageEvent(&event);
  const TRESphere sphere = {alone->GetWorldTransform().position, 3.0f};
  // With no dealer set the blast still counts as gone off: 0 is returned with and without gibs.
  for (bool gibbed : {false, true}) EXPECT_EQ(Spawn(16 + 2 * gibbed)->SelfDestruct(sphere, &event, gibbed), 0);
  TERef loose(new TCharacterE);
  loose->Release();
  // This character was never activated in a world, and -1 reports that nothing happened.
  EXPECT_EQ(loose.As<TCharacterE>()->SelfDestruct(sphere, &event, true), -1);
  DestroyDamageEvent(&event);
}

// "Damage" 30 embedded, "Radius" 31 with archive default 5, "CanCollapse"
// 33 a byte; each resource names its effect and display text.
TEST(StateEffectResources, SelfDestructStoredFormAndTheResourceTable) {
  RegisterCharacterClasses();
  RegisterStateEffectClasses();
  TCSelfDestructEffectR plain;
  TCSelfDestructEffectR read;
  read.radius = 9.0f;
  read.canCollapse = 1;
  // The archive holds entry 20 and nothing else. Both fields start at other values, 9 and 1, so
  // the check proves that absent entries are overwritten and not left alone.
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::ArchiveChunk().Int(20, 4).Bytes()));
  EXPECT_EQ(read.radius, 5.0f);
  EXPECT_EQ(read.canCollapse, 0) << "no archive default: absent reads 0";
  TCSelfDestructEffectR again;
  // A new resource written and read back: a radius still at its default has to return as 5,
  // whether or not the archive stores it.
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(plain)));
  EXPECT_EQ(again.radius, 5.0f);
  // Written: the damage whole under 30, the radius under 31, the byte 33.
  TCSelfDestructEffectR written;
  written.damage.channels[kChannelPhysical] = 4.0f;
  written.radius = 2.0f;
  written.canCollapse = 1;
  // Narrowed to ids 30 to 39, so other stored entries do not matter here.
  const testsupport::ArchiveEntryList entries =
      testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(written), 30, 39);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, 30);
  // The damage is nested: the bytes of entry 30 are what the damage values write on their own.
  EXPECT_EQ(entries[0].second, testsupport::WriteArchive(written.damage));
  EXPECT_EQ(entries[1], (std::pair<int32_t, std::vector<uint8_t>>{31, testsupport::ByteFixture().F32(2.0f).Vector()}));
  EXPECT_EQ(entries[2], (std::pair<int32_t, std::vector<uint8_t>>{33, {1}}));
  // Class ids with the text and effect expected of them; in each row the effect's id is one below
  // its resource's.
  const struct {
    uint32_t resource;
    const char* name;
    uint32_t effect;
  } rows[] = {{0x46b007, "Drunk", 0x46b006},           {0x46b036, "Fed", 0x46b035},
              {0x46b009, "Consumed", 0x46b008},        {0x46b00f, "Healed", 0x46b00e},
              {0x46b011, "Self Destruct", 0x46b010},   {0x46b082, "Attachable Immunity", 0x46b081},
              {0x46b06d, "Warning (Fire)", 0x46b06c},  {0x46b06f, "Warning (Magic)", 0x46b06e},
              {0x46b071, "Warning (Poison)", 0x46b070}, {0x46b073, "Warning (Water)", 0x46b072},
              {0x46b042, "Enchanted", 0x46b041}};
  for (const auto& r : rows) {
    TERef resource;
    ASSERT_GE(CreateObjectByClassId(r.resource, resource), 0) << std::hex << r.resource;
    auto* kindR = resource.As<TCEffectR>();
    ASSERT_NE(kindR, nullptr);
    EXPECT_STREQ(kindR->GetDisplayName(), r.name);
    TERef effect;
    // Goes from the resource to the effect, which ties the two ids of a row together by behaviour
    // and not just by the table.
    SpawnEffect(kindR, nullptr, effect);
    ASSERT_TRUE(effect) << r.name;
    EXPECT_EQ(effect->GetClassId(), r.effect) << r.name;
  }
}

}  // namespace
