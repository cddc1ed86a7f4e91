// A character's body reactions: stumbles, hit-hard reactions, falls,
// suction hits and the sucked-into behaviour, the stealth delay and who
// blocks stealth nearby.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Math/ERandom.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Settings/Maps/Sides.h"

namespace {

// Stands in for the sucked-into behaviour, which the behaviours build.
class SuckedIntoStandIn : public TCBehavior {
  // Lookups by kSuckedIntoBehaviorClassId must find this class, so it takes that id as its own; an
  // id of its own would make the suction tests pass or fail for the wrong reason.
  TE_CLASS_INFO(SuckedIntoStandIn, TCBehavior, kSuckedIntoBehaviorClassId)
};

// A running behaviour that refuses (or allows) a reaction.
class Busy : public TCBehavior {
 public:
  // Starts out refusing, so a test that wants the reaction let through has to set interruptible
  // first.
  bool IsInterruptibleByReaction() override { return interruptible; }
  bool interruptible = false;
};

// Stumbles that do not apply, or cannot start now.
class UnfitStumble : public TStumbleBackBE {
 public:
  // Declares no class id of its own, so a search for TStumbleBackBE still meets it and has to turn
  // it down by this answer, not by its class.
  bool IsApplicable() override { return false; }
};
class NotNowStumble : public TStumbleBackBE {
 public:
  bool CanStart() override { return false; }
};

// A mount that carries a rider.
class CarryingMount : public TCharacterE {
 public:
  // 2 means carrying a rider; a character that rides another answers 1, as the mount test checks.
  int32_t IsMounted() override { return 2; }
};

// A projectile's resource that answers (or not) as a suction projectile.
class ProjectileResource : public TLocalEntityResource {
 public:
  // Hands out the address of the member, so a test can change the values between two hits and the
  // next hit sees the new ones. Null is the answer of a resource that is no suction projectile.
  const TSuctionHitValues* GetSuctionHitValues() const override { return suction ? &values : nullptr; }
  bool suction = true;
  TSuctionHitValues values;
};

// Keeps one character bound to one kind. The kind is declared first, so it is destroyed last and
// outlives the character that refers to it.
class Reactions : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    ASSERT_EQ(character.BindResource(&kind), 0);
    // Most tests here never call Activate, so the life tracker gets the kind's life values at this
    // point.
    character.lifeTracker.Bind(&kind.lifeValues);
    // A negative index means no random slot is held yet. The tests share one process, so a slot
    // taken by an earlier test is kept, not allocated again.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    // A fixed seed gives the same drawn lifetimes and accelerations on each run, so the range
    // checks cannot fail by chance.
    SeedRandom(7);
  }
  void TearDown() override {
    // Behaviours, effects and the suction source go before the kind is unbound, so none of them is
    // still on the character when its resource is gone.
    character.behaviorManager.Clear();
    character.behaviorManager.character = &character;  // Clear forgets its character
    character.effects.effects.clear();
    character.ClearSuctionSource();
    character.UnbindResource();
  }
  template <class T>
  T* Own() {
    // The local reference lets go when the function returns, so the raw pointer handed back is
    // good only as long as the behaviour manager holds the behaviour.
    TERef made;
    made.Adopt(new T);
    auto* behavior = made.As<T>();
    character.behaviorManager.AddBehavior(behavior);
    return behavior;
  }
  // Sets the running behaviour directly, passing by the queue and the selection, so a test decides
  // alone what a reaction would have to interrupt.
  void Run(TCBehavior* behavior) { character.behaviorManager.running = behavior; }
  // Counts by kind, so entries of derived classes are included; entries whose behaviour is empty
  // are skipped.
  int32_t Queued(uint32_t classId) const {
    int32_t n = 0;
    for (const TCBehaviorQueueEntry& entry : character.behaviorManager.queue)
      if (entry.behavior && entry.behavior->IsKindOf(classId)) ++n;
    return n;
  }

  TCharacterR kind;
  TCharacterE character;
};

}  // namespace

// --- Stumbles and hit-hard ------------------------------------------------------------

TEST_F(Reactions, StumbleNeedsStrengthAboveTheDrivebackAndAStartableBehaviour) {
  kind.driveback = 0.5f;
  const TEVector3 origin = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(character.StumbleBackFrom(origin, 0.9f), -1) << "no own stumble behaviour";
  // The two unfit behaviours are added before the fit one, so the later check that the fit one is
  // queued also proves that the search goes on past candidates that refuse.
  Own<NotNowStumble>();
  Own<UnfitStumble>();
  EXPECT_EQ(character.StumbleBackFrom(origin, 0.9f), -1) << "none applies and can start";
  auto* fit = Own<TStumbleBackBE>();
  EXPECT_EQ(character.StumbleBackFrom(origin, 0.5f), -1) << "equal to the driveback";
  // A comparison with NaN is false whichever way it is written, so the strength test must be
  // phrased to refuse when it is not plainly above the driveback.
  EXPECT_EQ(character.StumbleBackFrom(origin, std::nanf("")), -1);
  // Refused attempts must leave the queue alone; an entry left behind would start a stumble the
  // caller was told did not happen.
  EXPECT_EQ(Queued(TStumbleBackBE::kClassId), 0);
  EXPECT_EQ(character.StumbleBackFrom(origin, 0.5001f), 0);
  ASSERT_EQ(Queued(TStumbleBackBE::kClassId), 1);
  EXPECT_EQ(character.behaviorManager.queue[0].behavior.Get(), fit);
  EXPECT_EQ(character.behaviorManager.queue[0].timeToLive, 500000) << "the default entry";
  EXPECT_EQ(fit->sourcePoint.z, 3.0f);

  TERef busy;
  busy.Adopt(new Busy);
  // The strength is 0.9 and a fit behaviour is present, so the running behaviour is the only thing
  // left that can refuse.
  Run(busy.As<TCBehavior>());
  EXPECT_EQ(character.StumbleBackFrom(origin, 0.9f), -1) << "the running behaviour refuses";
  busy.As<Busy>()->interruptible = true;
  EXPECT_EQ(character.StumbleBackFrom(origin, 0.9f), 0);
}

// No hit-hard behaviour is given to the character beforehand: unlike a stumble, the call succeeds
// without one. The effect it adds serves as the repeat delay, and while that runs further calls
// are refused.
TEST_F(Reactions, HitHardOncePerRepeatDelay) {
  const TEVector3 origin = {5.0f, 0.0f, 0.0f};
  ASSERT_EQ(character.StartHitHard(origin), 0);
  EXPECT_EQ(character.StartHitHard(origin), -1) << "the hit-hard effect still runs";
  EXPECT_EQ(Queued(THitHardBE::kClassId), 1);
  EXPECT_EQ(static_cast<THitHardBE*>(character.behaviorManager.queue[0].behavior.Get())->sourcePoint.x, 5.0f);
  EXPECT_EQ(character.effects.GetCount(), 1);

  // With the effect gone the repeat delay no longer applies, so the refusal below comes from the
  // running behaviour alone.
  character.effects.effects.clear();
  TERef busy;
  busy.Adopt(new Busy);
  Run(busy.As<TCBehavior>());
  EXPECT_EQ(character.StartHitHard(origin), -1);
  // Otherwise a refused hit would start the repeat delay and shut out the next one that could
  // play.
  EXPECT_EQ(character.effects.GetCount(), 0) << "a refusal adds no effect";
}

// A lifetime is drawn from delay - delta to delay + delta: 2 and 0.5 give 1.5 to 2.5 seconds.
// Negative values in the kind count as unset and bring in the combat defaults, so 4 and 1 give 3
// to 5.
TEST_F(Reactions, HitHardLifetimeLiesWithinTheDelayAndItsDelta) {
  const struct {
    float delay, delta, low, high;
  } cases[] = {{2.0f, 0.5f, 1.5f, 2.5f}, {-1.0f, -1.0f, 3.0f, 5.0f} /* combat defaults 4 ± 1 */};
  for (const auto& c : cases) {
    kind.effectDefenses.values[32] = c.delay;
    kind.effectDefenses.values[33] = c.delta;
    float lowest = 100.0f, highest = -100.0f;
    for (int i = 0; i < 200; ++i) {
      // The effect of the previous round would still block the next hit, so it is removed before
      // each draw.
      character.effects.effects.clear();
      ASSERT_EQ(character.StartHitHard({0.0f, 0.0f, 0.0f}), 0);
      const auto* effect = character.effects.FindExact(TCHitHardEffect::kClassId);
      ASSERT_NE(effect, nullptr);
      EXPECT_EQ(effect->remainingCount, 0) << "ends at its first tick";
      // Ticks are timed in microseconds; the factor turns them into the seconds the kind's values
      // use.
      const float lifetime = static_cast<float>(effect->timeToNextTick) * 0.000001f;
      lowest = std::min(lowest, lifetime);
      highest = std::max(highest, lifetime);
    }
    EXPECT_GE(lowest, c.low);
    EXPECT_LE(highest, c.high);
    // The spread of 200 draws must be below the full width but above half of it: for 1.5 to 2.5
    // that is between 0.5 and 1. A constant lifetime would pass the two bounds above but fail
    // here.
    EXPECT_LT(highest - lowest, c.high - c.low);
    EXPECT_GT(highest - lowest, 0.5f * (c.high - c.low)) << "drawn across the range";
  }
}

// --- Falls ------------------------------------------------------------------------------

TEST_F(Reactions, AFallReusesItsBehaviourAndTakesTheLastVelocity) {
  // The result equals the velocity's z here, and 0 is the answer when no fall begins, as with the
  // mount in the next test.
  EXPECT_EQ(character.BeginFalling({1.0f, 2.0f, 3.0f}), 3.0f);
  auto* fall = static_cast<TFallB*>(character.behaviorManager.FindLastBehavior(TFallB::kClassId));
  ASSERT_NE(fall, nullptr);
  EXPECT_EQ(fall->character, &character) << "reset for the character";
  EXPECT_EQ(character.behaviorManager.automaticSelection, 1);
  EXPECT_TRUE(character.stateFlags & TCharacterE::kStateFalling);
  EXPECT_EQ(Queued(TFallB::kClassId), 0) << "picked as a candidate, not queued";

  // A second fall while the first one stands must not add another behaviour: the same object is
  // found again and only its velocity is overwritten.
  character.BeginFalling({-4.0f, -5.0f, -6.0f});
  EXPECT_EQ(character.behaviorManager.behaviors.GetCount(), 1);
  EXPECT_EQ(character.behaviorManager.FindLastBehavior(TFallB::kClassId), fall);
  EXPECT_EQ(fall->velocity.x, -4.0f);
  EXPECT_EQ(fall->velocity.z, -6.0f);
}

// A refused fall must leave no trace: no behaviour made, no falling flag and automatic selection
// untouched. Only the answer 2 of IsMounted holds it back; a rider answers 1 and falls like anyone
// else.
TEST_F(Reactions, AMountCarryingARiderDoesNotFallARiderDoes) {
  CarryingMount mount;
  EXPECT_EQ(mount.BeginFalling({0.0f, -1.0f, 2.0f}), 0.0f);
  EXPECT_EQ(mount.behaviorManager.behaviors.GetCount(), 0);
  EXPECT_FALSE(mount.stateFlags & TCharacterE::kStateFalling);
  EXPECT_EQ(mount.behaviorManager.automaticSelection, 0);

  character.riddenCharacter = &mount;
  EXPECT_EQ(character.IsMounted(), 1);
  EXPECT_EQ(character.BeginFalling({0.0f, -1.0f, 2.0f}), 2.0f);
  EXPECT_TRUE(character.stateFlags & TCharacterE::kStateFalling);
  // The mount is a local and is destroyed before TearDown runs, so the character has to let go of
  // it here.
  character.riddenCharacter.ReleaseRef();
}

// Angle is the elevation in radians and speed the length of the velocity. The horizontal direction
// is (3, 4) / 5 = (0.6, 0.8), so angle 0 at speed 10 gives x 6 and z 8. At 30 degrees the
// horizontal part shrinks to 8.66 and y becomes 5. Angles past a quarter turn, such as 2 and -2,
// end straight up or down, and the sign of the speed is dropped. The target's own height plays no
// part.
TEST_F(Reactions, PlummetTowardsATarget) {
  character.worldTransform.position = {1.0f, 5.0f, 1.0f};
  const TEVector3 target = {4.0f, -20.0f, 5.0f};  // 3, 4 away: 5 horizontally
  const struct {
    float angle, speed;
    TEVector3 velocity;
  } cases[] = {
      {0.0f, 10.0f, {6.0f, 0.0f, 8.0f}},
      {2.0f, -7.0f, {0.0f, 7.0f, 0.0f}},
      {-2.0f, 7.0f, {0.0f, -7.0f, 0.0f}},
      {0.5235988f, 10.0f, {6.0f * 0.8660254f, 5.0f, 8.0f * 0.8660254f}},
  };
  for (const auto& c : cases) {
    // Each pass reuses the one fall behaviour, so the velocity read below is the one just
    // computed.
    character.PlummetTowards(target, c.angle, c.speed);
    const auto* fall = static_cast<TFallB*>(character.behaviorManager.FindLastBehavior(TFallB::kClassId));
    ASSERT_NE(fall, nullptr);
    EXPECT_NEAR(fall->velocity.x, c.velocity.x, 1e-4f) << c.angle;
    EXPECT_NEAR(fall->velocity.y, c.velocity.y, 1e-4f) << c.angle;
    EXPECT_NEAR(fall->velocity.z, c.velocity.z, 1e-4f) << c.angle;
  }
  // Straight above the target: no horizontal direction.
  character.PlummetTowards({1.0f, 0.0f, 1.0f}, 0.0f, 10.0f);
  // The offset to the target is 0 in x and z, and normalising it would divide by zero; the
  // horizontal velocity must come out as 0, not NaN.
  const auto* fall = static_cast<TFallB*>(character.behaviorManager.FindLastBehavior(TFallB::kClassId));
  EXPECT_EQ(fall->velocity.x, 0.0f);
  EXPECT_EQ(fall->velocity.z, 0.0f);
}

// --- Suction ----------------------------------------------------------------------------

TEST_F(Reactions, ASuctionHitThatUsesUpTheBufferSetsTheSourceOnce) {
  ProjectileResource suction;
  // A hit of 0 damage can still take the character in: what counts is that the buffer stands at 0
  // after the hit, not how much the hit took away.
  suction.values.suctionDamage = 0.0f;
  suction.values.cloakingDelay = 2.0f;
  TLocalEntity projectile;
  projectile.resource = &suction;
  TLocalEntity gun;
  TLocalEntity other;
  auto* sucked = Own<SuckedIntoStandIn>();
  (void)sucked;

  character.OnVacuumProjectileHit(&projectile, &gun);
  EXPECT_EQ(character.suctionSource.Get(), &gun);
  // The character's clock stands at 0, so a delay of 2 seconds blocks until 2000000 microseconds.
  EXPECT_EQ(character.stealthBlockedUntil, 2000000);
  // Were the second hit counted, the limit would move on to 9000000; while a source is set the hit
  // is dropped as a whole, its delay included.
  suction.values.cloakingDelay = 9.0f;
  character.OnVacuumProjectileHit(&projectile, &other);
  EXPECT_EQ(character.suctionSource.Get(), &gun) << "a second hit changes nothing";
  EXPECT_EQ(character.stealthBlockedUntil, 2000000);
  EXPECT_FALSE(character.SetSuctionSource(&other));
  // The gun is a local that is gone by the time TearDown runs, so the source is cleared while the
  // gun still exists.
  character.ClearSuctionSource();
  projectile.resource = nullptr;
}

TEST_F(Reactions, SuctionHitsThatDoNotSuckIn) {
  ProjectileResource suction;
  suction.values.suctionDamage = 0.4f;
  suction.values.cloakingDelay = 1.0f;
  TLocalEntity projectile;
  projectile.resource = &suction;
  TLocalEntity gun;
  character.vacuumImpactBuffer.value = 1.0f;

  // Without a sucked-into behaviour: the delay and the buffer damage only.
  for (int i = 0; i < 3; ++i) character.OnVacuumProjectileHit(&projectile, &gun);
  // Three hits of 0.4 take the buffer from 1 to 0.6, to 0.2 and then to 0, not to -0.2.
  EXPECT_EQ(character.vacuumImpactBuffer.value, 0.0f) << "stops at 0";
  EXPECT_EQ(character.suctionSource.Get(), nullptr);
  // Delays are not added up: three hits of 1 second at the same clock time still end at 1000000.
  EXPECT_EQ(character.stealthBlockedUntil, 1000000);

  // With one, but the buffer not used up, or an owner that is no local entity.
  Own<SuckedIntoStandIn>();
  // One hit leaves 0.6 in the refilled buffer, so the character is not taken although it now has
  // the behaviour.
  character.vacuumImpactBuffer.value = 1.0f;
  character.OnVacuumProjectileHit(&projectile, &gun);
  EXPECT_EQ(character.suctionSource.Get(), nullptr);
  TKZEntity plain;
  // With the buffer at 0 only the owner's type stands in the way.
  character.vacuumImpactBuffer.value = 0.0f;
  character.OnVacuumProjectileHit(&projectile, &plain);
  EXPECT_EQ(character.suctionSource.Get(), nullptr);

  // Not a suction projectile, or none.
  suction.suction = false;
  // Buffer and behaviour would both allow the suction now, so these two calls show that the
  // missing suction values, or the missing projectile, are what stops it.
  character.OnVacuumProjectileHit(&projectile, &gun);
  character.OnVacuumProjectileHit(nullptr, &gun);
  EXPECT_EQ(character.suctionSource.Get(), nullptr);
  // The counterpart to the refusals above: in the same state, the hit takes the character as soon
  // as the resource answers again.
  suction.suction = true;
  character.OnVacuumProjectileHit(&projectile, &gun);
  EXPECT_EQ(character.suctionSource.Get(), &gun);
  character.ClearSuctionSource();
  projectile.resource = nullptr;
}

TEST_F(Reactions, TheSuckedIntoBehaviourQueuesOnceForAPlayersCharacterWithASuctionPending) {
  TCharacterE sucker;
  Own<SuckedIntoStandIn>();
  // Sets the source directly, with no hit and so no stealth delay or buffer involved.
  ASSERT_TRUE(character.SetSuctionSource(&sucker));
  character.UpdateSuckedInto();
  EXPECT_EQ(Queued(kSuckedIntoBehaviorClassId), 0) << "not the player's character";
  character.stateFlags |= TCharacterE::kStateControlled;
  character.UpdateSuckedInto();
  character.UpdateSuckedInto();
  EXPECT_EQ(Queued(kSuckedIntoBehaviorClassId), 1) << "once while queued";
  character.ClearSuctionSource();
  character.UpdateSuckedInto();
  // The entry queued earlier is still there, so a count of 1 means that none was added and none
  // removed.
  EXPECT_EQ(Queued(kSuckedIntoBehaviorClassId), 1) << "no source: nothing";
}

TEST_F(Reactions, ASuckingCharacterWithAGunDrawsItsSuction) {
  TCharacterE sucker;
  TERef resource;
  resource.Adopt(new TCVacuumGunSR);
  auto* gunResource = resource.As<TCVacuumGunSR>();
  gunResource->suctionForce.minAcceleration = 30.0f;
  gunResource->suctionForce.maxAcceleration = 40.0f;
  gunResource->suctionForce.minInitialSpeed = 2.0f;
  gunResource->suctionForce.maxInitialSpeed = 3.0f;
  gunResource->suctionForce.maxSpeed = 55.0f;
  TERef skill;
  skill.Adopt(new TCVacuumGunS);
  skill.As<TCVacuumGunS>()->skillResource = resource;
  TERef bolt;
  bolt.Adopt(new TCBoltS);
  // The bolt goes in ahead of the gun, so the search must step over a skill that is no vacuum gun.
  sucker.skillManager.list.Add(TERef(bolt).Get());
  sucker.skillManager.list.Add(TERef(skill).Get());

  TCSuctionMotion motion;
  // A leftover value, so the check for 0 below proves that the set-up writes the field.
  motion.word = 7;
  ASSERT_EQ(sucker.SetUpSuctionMotion(&motion), 0);
  EXPECT_GE(motion.acceleration, 30.0f);
  EXPECT_LE(motion.acceleration, 40.0f);
  EXPECT_GE(motion.initialSpeed, 2.0f);
  EXPECT_LE(motion.initialSpeed, 3.0f);
  EXPECT_EQ(motion.maxSpeed, 55.0f);
  EXPECT_EQ(motion.further[0], 0.9f);
  EXPECT_EQ(motion.word, 0);
  // The motion points into the gun's resource and does not copy the hook-up, so the resource must
  // outlive the motion.
  EXPECT_EQ(motion.hookUp.hookUp, &gunResource->gunHookUp) << "the gun without a bone binds";
  EXPECT_EQ(motion.hookUp.entity.Get(), &sucker);
  // A hook-up on a bone the character's model lacks is cleared.
  gunResource->gunHookUp.bone.SetBoneName("Gun");
  // A hook-up that cannot be bound is no failure: the call still returns 0 and fills in the
  // speeds, so callers must allow for a null hook-up.
  ASSERT_EQ(sucker.SetUpSuctionMotion(&motion), 0);
  EXPECT_EQ(motion.hookUp.hookUp, nullptr);
  EXPECT_EQ(motion.maxSpeed, 55.0f);
  // The skills are declared after the sucker and so are destroyed before it; the list is emptied
  // while they still exist.
  sucker.skillManager.list.SetCount(0);
}

TEST_F(Reactions, AreaAndProjectileMessagesReachTheReactions) {
  kind.driveback = 0.2f;
  character.Activate(nullptr);  // makes the behaviours anew: the character's own come after it
  auto* stumble = Own<TStumbleBackBE>();
  Own<SuckedIntoStandIn>();
  ProjectileResource suction;
  TLocalEntity projectile;
  projectile.resource = &suction;
  TLocalEntity gun;
  character.vacuumImpactBuffer.value = 0.0f;  // used up: every suction hit takes the character

  TAreaDamageRecord area;
  area.centre = {1.0f, 2.0f, 3.0f};
  area.driveBack = 0.5f;
  // The roles differ between the two messages: for an area hit the sender is the gun and the
  // record names the projectile, for a projectile hit the sender is the projectile and the record
  // names the shooter.
  area.source = &projectile;
  TENotifyMessage message;
  message.sender = &gun;
  message.code = TLifeTrackerE::kMessageAreaDamage;
  // The word carries the record's address as an integer, so the record has to stay alive until
  // Notify returns.
  message.words[0] = reinterpret_cast<intptr_t>(&area);
  character.Notify(&message);
  EXPECT_EQ(Queued(TStumbleBackBE::kClassId), 1) << "driven back";
  EXPECT_EQ(stumble->sourcePoint.y, 2.0f);
  EXPECT_EQ(character.suctionSource.Get(), &gun) << "the blast's source sucks";

  // A source still set would make any later suction hit be ignored, and an old queue entry would
  // hide whether a new stumble was added.
  character.ClearSuctionSource();
  character.behaviorManager.queue.clear();
  area.driveBack = 0.0f;
  area.source = nullptr;
  character.Notify(&message);
  EXPECT_EQ(Queued(TStumbleBackBE::kClassId), 0) << "no drive-back strength";
  EXPECT_EQ(character.suctionSource.Get(), nullptr);

  TProjectileHitRecord hit;
  hit.shooter = &gun;
  message.sender = &projectile;
  message.code = TLifeTrackerE::kMessageProjectileHit;
  message.words[0] = reinterpret_cast<intptr_t>(&hit);
  character.Notify(&message);
  EXPECT_EQ(character.suctionSource.Get(), &gun) << "the projectile's shooter";
  character.Deactivate();
  EXPECT_EQ(character.suctionSource.Get(), nullptr) << "released on deactivation";
  projectile.resource = nullptr;
}

// --- Stealth ----------------------------------------------------------------------------

TEST_F(Reactions, TheStealthDelayIsOnlyExtended) {
  character.localTime = 1000;
  // The limit is the clock plus the delay in microseconds: 1000 + 5000000 = 5001000. The shorter
  // delay below would end at 2001000 and so loses.
  character.ForceStealthDelay(5.0f);
  EXPECT_EQ(character.stealthBlockedUntil, 5001000);
  character.ForceStealthDelay(2.0f);
  EXPECT_EQ(character.stealthBlockedUntil, 5001000) << "5 then 2 keeps 5";
  character.ForceStealthDelay(-3.0f);
  EXPECT_EQ(character.stealthBlockedUntil, 5001000);
  EXPECT_FALSE(character.CanEnterStealth());
  character.localTime = 6000000;
  EXPECT_TRUE(character.CanEnterStealth()) << "the clock passed it";
  // A negative delay counts as 0, and the later of the old limit 5001000 and the present 6000000
  // is kept.
  character.ForceStealthDelay(-3.0f);
  EXPECT_EQ(character.stealthBlockedUntil, 6000000) << "a limit in the past becomes the current time";
  // 0.4 of a microsecond is cut down to 0, so the limit does not move.
  character.ForceStealthDelay(0.0000004f);
  EXPECT_EQ(character.stealthBlockedUntil, 6000000) << "truncated";
}

// Converting a float beyond the int64 range is undefined in C++, and so is a signed sum that
// overflows, so both must be caught beforehand: 1e30 seconds and INT64_MAX - 10 plus 5 seconds
// both end at INT64_MAX. NaN and minus infinity count as no delay and leave the current time.
TEST_F(Reactions, HugeOrInvalidStealthDelaysSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int64_t now;
    float seconds;
    int64_t until;
  } cases[] = {
      {1000, 1e30f, INT64_MAX},
      {1000, inf, INT64_MAX},
      {INT64_MAX - 10, 5.0f, INT64_MAX},
      {1000, -inf, 1000},
      {1000, std::nanf(""), 1000},
  };
  for (const auto& c : cases) {
    // The limit only ever grows, so reusing one character would carry the first case's INT64_MAX
    // into the cases after it.
    TCharacterE fresh;
    fresh.localTime = c.now;
    fresh.ForceStealthDelay(c.seconds);
    EXPECT_EQ(fresh.stealthBlockedUntil, c.until) << c.seconds;
  }
  TCharacterE blocked;
  blocked.localTime = 1;
  blocked.ForceStealthDelay(inf);
  blocked.localTime = INT64_MAX - 1;
  EXPECT_FALSE(blocked.CanEnterStealth()) << "blocked until the largest time";
}

class StealthInWorld : public locomotiontest::LocomotionFixture {};

TEST_F(StealthInWorld, WhoBlocksStealthNearby) {
  RegisterSideClasses();
  TERef sides[2];
  TERef groups[2];
  for (int i = 0; i < 2; ++i) {
    sides[i].Adopt(new TSideE);
    sides[i].As<TSideE>()->id = i + 1;
    groups[i].Adopt(new TGroupE);
    groups[i].As<TGroupE>()->side = sides[i];
  }
  // Set in one direction only: side 1's view of side 2.
  sides[0].As<TSideE>()->relations.SetRelation(2, TSideRelationList::kNeutral);
  TCharacterR critterKind;
  critterKind.critter = 1;

  TCharacterE* sneaker = Place(20, 20);
  sneaker->group = groups[0];
  TCharacterE* other = Place(30, 30);  // no group: hostile
  // Position, bounding sphere and octree entry are moved together; changing the position alone
  // would leave the octree holding the character at its old place.
  auto moveNear = [&](float distance) {
    const TEVector3 at = sneaker->worldTransform.position;
    other->worldTransform.position = {at.x + distance, at.y, at.z};
    other->boundingSphere = {other->worldTransform.position, 0.5f};
    world.GetEntityManager().GetEntityOctree().MoveEntity(other);
  };
  EXPECT_TRUE(sneaker->CanEnterStealth()) << "nobody near";
  moveNear(0.5f);
  EXPECT_FALSE(sneaker->CanEnterStealth()) << "a hostile 0.5 m away";
  moveNear(0.7f);
  EXPECT_TRUE(sneaker->CanEnterStealth()) << "a hostile 0.7 m away";
  // Back within blocking distance, so from here on a true answer can only come from the relation
  // or the kind, not from being far away.
  moveNear(0.5f);
  other->group = groups[1];
  EXPECT_FALSE(sneaker->CanEnterStealth()) << "a neutral";
  other->group = groups[0];
  EXPECT_TRUE(sneaker->CanEnterStealth()) << "a friend";
  // Without a group the other is hostile again, so the critter kind alone explains the answer that
  // follows.
  other->group.ReleaseRef();
  other->UnbindResource();
  ASSERT_EQ(other->BindResource(&critterKind), 0);
  EXPECT_TRUE(sneaker->CanEnterStealth()) << "a critter";
  // The critter kind, the groups and the sides are locals, while both characters belong to the
  // fixture's world and outlive them, so the ties are cut before the test ends.
  other->UnbindResource();
  sneaker->group.ReleaseRef();
  for (TERef& g : groups) g.As<TGroupE>()->side.ReleaseRef();
}
