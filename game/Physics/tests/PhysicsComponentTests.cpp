// Physics actor components on entities of a running world over a fake
// physics world: how each kind configures its actors, the driver's
// contacts, rest events, kicks and ignore time, the presences' persistence
// and moves, the attachment rules, and no body in a multiplayer game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Components/WaterFloater.h"
#include "game/Components/tests/ComponentWorld.h"
#include "game/Objects/CustomObject.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Physics/PhysicsComponents.h"
#include "game/Physics/tests/ParticleWorld.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "kz/Core/KZCore.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorldClock.h"

namespace physicscomponenttests {

using physicsfake::FakeActor;

// A custom object recording the script events raised on it.
class EventObject : public TCustomOE {
 public:
  // Keeps the event number and drops the entity that came with it. The numbers seen in these tests
  // are 58 for coming to rest and 59 to 62 for the kinds of contact.
  int32_t RaiseScriptEvent(int32_t event, TKZEntity*) override {
    events.push_back(event);
    return 0;
  }
  std::vector<int32_t> events;
};

// Other parties of a contact, by the class ids the driver asks for.
class Terrain : public TEObject {
  // The class id is all that matters in these three: the driver sorts a contact by the id of the
  // other party, so a bare TEObject with the right id is enough.
  TE_CLASS_INFO(Terrain, TEObject, 0x400004F)
};
class Block : public TEObject {
  TE_CLASS_INFO(Block, TEObject, 0x461030)
};
class Character : public TEObject {
  TE_CLASS_INFO(Character, TEObject, 0x464016)
};
class StateBlockResource : public TLocalEntityResource {
 public:
  // Answers to the state block's class name without being that class, and passes other names on,
  // so it is still recognised as a local entity resource.
  bool IsKindOfName(const char* name) const override {
    return TEClassNameMatches(name, "TStateBR") || TLocalEntityResource::IsKindOfName(name);
  }
};

// An entity without a model of its own whose kind supplies one for its
// actors, as a character gives its appearance's.
TREModelResource* g_suppliedModel = nullptr;
// GetModel answers null, so an actor made for this object can only have come from GetActorModel.
// The global is read when that is called, which means it has to be set before the object is added
// to the world.
class SuppliedModelObject : public EventObject {
 public:
  TREModelResource* GetModel() override { return nullptr; }
  TREModelResource* GetActorModel() override { return g_suppliedModel; }
};

// A test first lists component resources on the shared resource, then places an entity bound to
// it, and then looks up the component that the entity got. Settings that count at activation, such
// as the network flags or the water level, must be in place before the entity is.
class PhysicsComponents : public physicstest::ParticleWorld {
 protected:
  void SetUp() override {
    ParticleWorld::SetUp();
    RegisterPhysicsModuleClasses();
    SetNetworkGameFlags(false, false);
    resource.model = &model;
  }
  void TearDown() override {
    // The flags outlive a single test, so they are cleared at both ends; a test that turns
    // multiplayer on would otherwise leave the next one without bodies.
    SetNetworkGameFlags(false, false);
    ParticleWorld::TearDown();
  }
  template <class R>
  R* List() {
    // The running index gives each listed component its own place. Whoever empties the list must
    // also set the index back to 0.
    R* r = componentworld::ListComponent<R>(resource, listed++);
    r->collisionType = 1;  // the model's oriented box: the test model has no collider
    r->ownerResource = &resource;
    return r;
  }
  EventObject* Place() {
    // The fixture keeps the reference, so the plain pointer handed back stays good until the end
    // of the test, even when the vector grows. The entity stands at x = 2, z = 3.
    refs.emplace_back();
    return AddBound<EventObject>(refs.back(), &resource, 2.0f, 3.0f);
  }
  template <class E>
  E* Component(TKZEntity* entity) {
    return componentworld::FindComponent<E>(entity);
  }
  // Null when the component holds no actor. The cast fits the fake world alone; an actor of
  // another backend must not go through here.
  FakeActor* Actor(TPhysicsActorComponentE* c) { return static_cast<FakeActor*>(c->GetFirstActor()); }

  TCustomOR resource;
  int32_t listed = 0;
  std::vector<TERef> refs;
  Terrain terrain;
  Block block;
  Character character;
};

TEST_F(PhysicsComponents, ADriverMakesOneDynamicBodyInGroupThreeThatTheEntityFollows) {
  auto* r = List<TPhysicsDriverComponentR>();
  r->linearDamping = 0.5f;
  EventObject* rock = Place();
  auto* driver = Component<TPhysicsDriverComponentE>(rock);
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(driver->actors.size(), 1u) << "made on activation";
  FakeActor* a = Actor(driver);
  EXPECT_EQ(a->kind, TPXCActor::kDynamic);
  EXPECT_EQ(a->density, 1000.0f) << "no material";
  EXPECT_EQ(a->readBack, TPXCActor::kReadPose | TPXCActor::kReadLinearVelocity);
  EXPECT_EQ(a->actorGroup, 3);
  EXPECT_EQ(a->reporter, &driver->contactReporter);
  EXPECT_EQ(a->entity, rock);
  EXPECT_EQ(a->pose.position.x, 2.0f);
  EXPECT_EQ(driver->contactIgnoreTimer, 200000);
  EXPECT_NE(driver->flags & TKZEComponentE::kFlagScheduled, 0) << "on the per-tick list";
  // The fake body does not move by itself: the test sets its pose, and Update carries that pose
  // over to the entity.
  a->pose.position = {4.0f, 1.0f, 3.0f};
  driver->Update(33333);
  EXPECT_EQ(rock->GetWorldTransform().position.x, 4.0f);
  EXPECT_EQ(FindPhysicsDriver(rock), driver);
  // The node is looked up again only after more than half a metre.
  EXPECT_EQ(driver->lastNodePosition.x, 4.0f);
  // 4.5 - 4.0 is exactly 0.5 in floating point, so this lands right on the limit and not a
  // rounding error to one side of it.
  a->pose.position = {4.5f, 1.0f, 3.0f};
  driver->Update(33333);
  EXPECT_EQ(driver->lastNodePosition.x, 4.0f) << "0.5 m: not more than half a metre";
  // 0.6 m in z from the kept position (4, 1, 3), which is over the limit, so the position is taken
  // anew.
  a->pose.position = {4.0f, 1.0f, 3.6f};
  driver->Update(33333);
  EXPECT_EQ(driver->lastNodePosition.z, 3.6f);
}

TEST_F(PhysicsComponents, TheActorsComeFromTheModelTheEntitySupplies) {
  List<TPhysicsDriverComponentR>();
  g_suppliedModel = nullptr;
  refs.emplace_back();
  auto* bare = AddBound<SuppliedModelObject>(refs.back(), &resource, 2.0f, 3.0f);
  ASSERT_NE(Component<TPhysicsDriverComponentE>(bare), nullptr);
  EXPECT_TRUE(Component<TPhysicsDriverComponentE>(bare)->actors.empty()) << "no model: no actor";
  g_suppliedModel = &model;
  refs.emplace_back();
  auto* supplied = AddBound<SuppliedModelObject>(refs.back(), &resource, 4.0f, 3.0f);
  // Cleared once the actors are made. The model belongs to the fixture and goes with it, while
  // this global stays.
  g_suppliedModel = nullptr;
  auto* driver = Component<TPhysicsDriverComponentE>(supplied);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->actors.size(), 1u) << "from the supplied model";
}

TEST_F(PhysicsComponents, NegativeOrNaNDampingsStoreZero) {
  TPhysicsDriverComponentR r;
  for (const char* name : {"Linear Damping", "Angular Damping"}) {
    // NaN needs its own case: it compares false with everything, so a plain test for "below zero"
    // would let it through.
    for (float typed : {-2.0f, std::numeric_limits<float>::quiet_NaN()}) {
      ASSERT_TRUE(SetObjectProperty(&r, name, PropertyWordFromFloat(typed)));
      uintptr_t word = 0;
      ASSERT_TRUE(GetObjectProperty(&r, name, &word));
      EXPECT_EQ(FloatFromPropertyWord(word), 0.0f) << name << " " << typed;
    }
    // An ordinary value has to pass unchanged, so that a setter which stores zero whatever it is
    // given is caught too.
    ASSERT_TRUE(SetObjectProperty(&r, name, PropertyWordFromFloat(0.75f)));
  }
  EXPECT_EQ(r.linearDamping, 0.75f);
  EXPECT_EQ(r.angularDamping, 0.75f);
}

TEST_F(PhysicsComponents, ContactsAreIgnoredForTheIgnoreTimeThenRaiseTheirEvents) {
  List<TPhysicsDriverComponentR>();
  EventObject* rock = Place();
  auto* driver = Component<TPhysicsDriverComponentE>(rock);
  const TEVector3 ground = {0.0f, 0.9f, 0.436f}, at = {0.0f, 0.0f, 0.0f};
  // The timer starts at 200,000 and six ticks take off 6 * 33,333 = 199,998, which leaves 2.
  for (int32_t i = 0; i < 6; ++i) driver->Update(33333);  // 199,998 us
  driver->HandleContact(&terrain, ground, at);
  driver->Update(2);  // 200,000 us: the timer is 0, still ignoring
  driver->HandleContact(&terrain, ground, at);
  EXPECT_TRUE(rock->events.empty());
  // One more microsecond takes the timer below zero, and only then do contacts count. Zero itself
  // still ignores them, so a test that wants no waiting sets the time to -1.
  driver->Update(1);
  struct Case {
    TEObject* other;
    TEVector3 normal;
    int32_t event;
  };
  // For terrain and blocks the size of the normal's y part decides, whatever its sign: 0.9 and
  // -0.8 give 59, while 0.5 and 0 give 60. Exactly 0.77 is not enough and gives 60 as well. The
  // character and the rock are hit with a normal straight up and still give 61 and 62, so for them
  // the class of the other party goes before the slope.
  const Case cases[] = {
      {&terrain, {0.0f, 0.9f, 0.436f}, 59}, {&terrain, {0.0f, 0.5f, 0.866f}, 60}, {&block, {0.0f, -0.8f, 0.6f}, 59},
      {&block, {1.0f, 0.0f, 0.0f}, 60},     {&character, {0.0f, 1.0f, 0.0f}, 61}, {rock, {0.0f, 1.0f, 0.0f}, 62},
      {&terrain, {0.0f, 0.77f, 0.638f}, 60},  // a ground hit must be steeper than 0.77
  };
  for (const Case& c : cases) {
    rock->events.clear();
    // Goes in through the reporter set on the actor, the way the physics world reports a contact,
    // and not straight to HandleContact as above.
    driver->contactReporter.OnContactPoint(nullptr, c.other, 0, c.normal, at);
    EXPECT_EQ(rock->events, std::vector<int32_t>{c.event}) << c.normal.x << " " << c.normal.y;
  }
  rock->events.clear();
  // The timer had already run out; setting a new time starts the ignoring again at once.
  EXPECT_EQ(driver->SetContactIgnoreTime(100), 0);
  driver->HandleContact(&terrain, ground, at);
  EXPECT_TRUE(rock->events.empty()) << "a script's ignore time";
}

// A placed object that is no custom object, recording what reaches it.
class PlainObject : public TObjectE {
 public:
  // Would record an event just as the custom object does, so an empty list means that none was
  // raised, not that none was noticed.
  int32_t RaiseScriptEvent(int32_t event, TKZEntity*) override {
    events.push_back(event);
    return 0;
  }
  std::vector<int32_t> events;
};

TEST_F(PhysicsComponents, OnlyACustomObjectGetsEvents) {
  List<TPhysicsDriverComponentR>();
  TERef plainRef = Adopted(new PlainObject);
  auto* plain = static_cast<PlainObject*>(plainRef.Get());
  // The resource is bound before the object is added, since the components have to be there when
  // the entity is activated.
  ASSERT_EQ(plain->BindResource(&resource), 0);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(plain), 0);
  auto* driver = Component<TPhysicsDriverComponentE>(plain);
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(driver->GetFirstActor(), nullptr);
  // Without this the hit below would be dropped by the ignore time, and the test would pass for
  // the wrong reason.
  driver->SetContactIgnoreTime(-1);
  driver->HandleContact(&terrain, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  // One tick in motion and one standing still: the sequence that raises the rest event on a custom
  // object.
  Actor(driver)->velocity = {1.0f, 0.0f, 0.0f};
  driver->Update(33333);
  Actor(driver)->velocity = {0.0f, 0.0f, 0.0f};
  driver->Update(33333);
  EXPECT_TRUE(plain->events.empty()) << "neither the hit nor the rest";
  componentworld::TakeOut(world, plainRef);
}

TEST_F(PhysicsComponents, RestFiresOncePerStopAndNeverForABodyThatNeverMoved) {
  List<TPhysicsDriverComponentR>();
  EventObject* rock = Place();
  auto* driver = Component<TPhysicsDriverComponentE>(rock);
  FakeActor* a = Actor(driver);
  // Ticks 0 and 1 stand still but follow no movement, so nothing is raised. 0.5 and 0.2 count as
  // moving, and 0.09 at tick 4 is the first rest. Ticks 5 and 6 stay silent because that stop has
  // been reported. 0.3 at tick 7 arms it again, tick 8 reports the second stop and tick 9 is
  // silent.
  const float speeds[] = {0.0f, 0.0f, 0.5f, 0.2f, 0.09f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f};
  std::vector<int32_t> restTicks;
  for (int32_t i = 0; i < 10; ++i) {
    a->velocity = {speeds[i], 0.0f, 0.0f};
    // Emptied before each tick, so that whatever is found afterwards belongs to this tick and can
    // be dated by it.
    rock->events.clear();
    driver->Update(33333);
    if (!rock->events.empty()) {
      EXPECT_EQ(rock->events, std::vector<int32_t>{58});
      restTicks.push_back(i);
    }
  }
  EXPECT_EQ(restTicks, (std::vector<int32_t>{4, 8})) << "0.09 m/s is at rest (0.0081 < 0.010000001)";
}

// Script numbers that are not finite never reach the physics world.
TEST_F(PhysicsComponents, KicksPushAlongTheEntityAndRefuseWhatIsNotFinite) {
  List<TPhysicsDriverComponentR>();
  EventObject* rock = Place();
  auto* driver = Component<TPhysicsDriverComponentE>(rock);
  FakeActor* a = Actor(driver);
  TKZTransform at = rock->GetWorldTransform();
  // The sine and cosine of 45 degrees, the half angle that a quaternion for a 90 degree turn is
  // made of.
  const float h = std::sqrt(0.5f);
  at.rotation = {0.0f, h, 0.0f, h};  // 90 degrees about y: forward is +x
  rock->SetWorldTransform(at, true);
  // The second argument asks for a level kick, with the vertical part of the direction removed.
  ASSERT_EQ(driver->KickForwards(10.0f, true), 0);
  EXPECT_NEAR(a->force.x, 10.0f, 1e-4f);
  EXPECT_NEAR(a->force.z, 0.0f, 1e-4f);
  at.rotation = {h, 0.0f, 0.0f, h};  // 90 degrees about x: forward is -y
  rock->SetWorldTransform(at, true);
  // The forward direction is now vertical, so levelling it leaves no direction at all. The kick
  // still answers 0, and the force in x falls from 10 to 0 because the fake holds the last push,
  // not a sum.
  ASSERT_EQ(driver->KickForwards(10.0f, true), 0);
  EXPECT_EQ(a->force.x, 0.0f);
  EXPECT_EQ(a->force.y, 0.0f) << "level: no vertical part, nothing left";
  // Counted before the refused calls: the answer -1 alone would not show that nothing was pushed.
  const int32_t pushes = a->pushes;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(driver->ApplyForce(nan, 0.0f, 0.0f), -1);
  EXPECT_EQ(driver->ApplyForce(0.0f, inf, 0.0f), -1);
  EXPECT_EQ(driver->KickForwards(nan, false), -1);
  EXPECT_EQ(a->pushes, pushes);
  // A good force after the refused ones still goes through, so a refusal leaves the driver usable.
  EXPECT_EQ(driver->ApplyForce(1.0f, 2.0f, 3.0f), 0);
  EXPECT_EQ(a->force.z, 3.0f);
}

TEST_F(PhysicsComponents, WithoutAnActorTheOperationsAnswerMinusOne) {
  // Has to come before Place, because the body is made when the entity is activated.
  SetNetworkGameFlags(true, false);  // lock-step: no body
  List<TPhysicsDriverComponentR>();
  EventObject* rock = Place();
  auto* driver = Component<TPhysicsDriverComponentE>(rock);
  ASSERT_NE(driver, nullptr);
  EXPECT_TRUE(driver->actors.empty());
  EXPECT_TRUE(physics.actors.empty()) << "a multiplayer game creates no actor";
  EXPECT_EQ(driver->ApplyForce(1.0f, 0.0f, 0.0f), -1);
  EXPECT_EQ(driver->KickForwards(1.0f, false), -1);
  EXPECT_EQ(driver->SetContactIgnoreTime(5), -1);
  // Asking for the actors again, after activation, must not create them in a multiplayer game
  // either.
  driver->Execute();
  EXPECT_TRUE(physics.actors.empty());
}

TEST_F(PhysicsComponents, OneBodyComponentPerResourceAndTheKindsRefusals) {
  // This one is in the resource's list and the two below are not, so they meet another body
  // component there while the presence meets itself.
  auto* presence = List<TPhysicsStaticPresenceComponentR>();
  TPhysicsDriverComponentR second;
  TPhysicsMovingPresenceComponentR moving;
  EXPECT_FALSE(second.AcceptsComponentList(&resource.dynamicComponents));
  EXPECT_FALSE(moving.AcceptsComponentList(&resource.dynamicComponents));
  EXPECT_TRUE(presence->AcceptsComponentList(&resource.dynamicComponents)) << "itself is no other";
  // A list holding a floater and no body component, so that a refusal here can come from the
  // floater alone.
  TEObjectList withFloater;
  TERef floater = Adopted(new TWaterFloaterCR);
  withFloater.Add(floater.Get());
  EXPECT_FALSE(second.AcceptsComponentList(&withFloater));
  EXPECT_FALSE(presence->AcceptsComponentList(&withFloater));
  EXPECT_TRUE(moving.AcceptsComponentList(&withFloater)) << "only the static presence and the drivers";
}

TEST_F(PhysicsComponents, AStateBlocksStaticPresenceIsNeverPersistentNorOffersTheKillSwitch) {
  TPhysicsStaticPresenceComponentR presence;
  EXPECT_TRUE(presence.IsPersistent());
  uintptr_t word = 0;
  // Only the answer counts: whether the property is offered at all, not what it holds.
  EXPECT_TRUE(GetObjectProperty(&presence, "Kill Presence With Entity", &word));
  presence.killWithEntity = true;
  EXPECT_FALSE(presence.IsPersistent());
  // Switched back, so that the presence would be persistent again and the state block is the one
  // cause left for the next result.
  presence.killWithEntity = false;
  StateBlockResource stateBlock;
  presence.ownerResource = &stateBlock;
  EXPECT_FALSE(presence.IsPersistent());
  EXPECT_FALSE(GetObjectProperty(&presence, "Kill Presence With Entity", &word));
}

TEST_F(PhysicsComponents, APersistentStaticPresenceOutlivesItsEntity) {
  List<TPhysicsStaticPresenceComponentR>();
  EventObject* ruin = Place();
  auto* presence = Component<TPhysicsStaticPresenceComponentE>(ruin);
  ASSERT_NE(presence, nullptr);
  ASSERT_EQ(physics.actors.size(), 1u);
  // Fetched from the physics world, since the component's own list is empty once the body has been
  // handed over.
  FakeActor* body = physics.Actor(0);
  EXPECT_EQ(body->shapeGroup, 2);
  EXPECT_EQ(body->actorGroup, 1);
  EXPECT_EQ(body->kind, TPXCActor::kStatic);
  EXPECT_TRUE(presence->actors.empty()) << "handed to the physics world";
  world.GetEntityManager().GetRoot().RemoveEntity(ruin);
  EXPECT_EQ(physics.releasedActors, 0) << "keeps colliding after the entity went";
  // The body lives on with no entity behind it, so the physics world is told to drop its pointer
  // to the entity, which would otherwise be left dangling.
  EXPECT_EQ(physics.forgotten, std::vector<void*>{ruin});
}

TEST_F(PhysicsComponents, AMovingPresenceIsKinematicAndFollowsEveryMove) {
  List<TPhysicsMovingPresenceComponentR>();
  EventObject* lift = Place();
  auto* presence = Component<TPhysicsMovingPresenceComponentE>(lift);
  FakeActor* a = Actor(presence);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, TPXCActor::kKinematic);
  EXPECT_EQ(a->actorGroup, 4);
  TKZTransform at = lift->GetWorldTransform();
  for (float y : {1.0f, 2.5f, -3.0f}) {
    at.position.y = y;
    // No Update is called: moving the entity is enough to move the body. This is the reverse of
    // the driver, where the entity follows the body.
    lift->SetWorldTransform(at, true);
    EXPECT_EQ(a->pose.position.y, y);
  }
  world.GetEntityManager().GetRoot().RemoveEntity(lift);
  EXPECT_EQ(physics.releasedActors, 1) << "not persistent: released with the entity";
}

}  // namespace physicscomponenttests

namespace physicscomponenttests {

class FloatingDrivers : public PhysicsComponents {
 protected:
  void SetUp() override {
    PhysicsComponents::SetUp();
    // Must follow the base SetUp, which puts the water at -100, and come before an entity is
    // placed, because the trigger height is already fixed right after placing.
    map.GetTerrainData().waterLevel = 1.0f;
    floater = List<TWaterFloaterPhysicsDriverCR>();
  }
  // A barrel dropped from y = 3: the body falls 0.5 m a tick at 2 m/s down.
  EventObject* Drop(TWaterFloaterPhysicsDriverCE** driver) {
    EventObject* barrel = Place();
    *driver = Component<TWaterFloaterPhysicsDriverCE>(barrel);
    // Only reports the failure and goes on, so a caller still receives the null driver.
    EXPECT_NE(*driver, nullptr);
    return barrel;
  }
  // Ticks until the body is gone (at most 20); the tick it went on, -1 never.
  int32_t FallUntilFloating(TWaterFloaterPhysicsDriverCE* d, float startY) {
    FakeActor* a = Actor(d);
    a->pose.position.y = startY;
    // The body falls after the update, so tick n sees startY - 0.5 * n. A release during tick n is
    // noticed at the top of the next pass, hence tick - 1. A release on the last pass has no next
    // one, and the final return gives 19 for it.
    for (int32_t tick = 0; tick < 20; ++tick) {
      if (!d->GetFirstActor()) return tick - 1;
      // Set again on each tick, since the fake has no gravity and the velocity is what the float
      // carries over.
      a->velocity = {0.0f, -2.0f, 0.0f};
      d->Update(33333);
      a->pose.position.y -= 0.5f;
    }
    return d->GetFirstActor() ? -1 : 19;
  }

  TWaterFloaterPhysicsDriverCR* floater = nullptr;
};

TEST_F(FloatingDrivers, ADropFloatsOnTheFirstTickAtOrBelowTheTriggerHeight) {
  TWaterFloaterPhysicsDriverCE* d = nullptr;
  EventObject* barrel = Drop(&d);
  EXPECT_EQ(d->triggerHeight, 1.0f) << "the water level plus the trigger offset 0";
  // Heights 3, 2.5, 2, 1.5, 1: the fifth tick is at the water level.
  EXPECT_EQ(FallUntilFloating(d, 3.0f), 4);
  EXPECT_TRUE(d->IsFloating());
  EXPECT_EQ(physics.releasedActors, 1);
  // At the moment it floats the barrel is exactly where the body was, at the water level, so there
  // is no jump.
  EXPECT_EQ(barrel->GetWorldTransform().position.y, 1.0f);
  EXPECT_FLOAT_EQ(d->bobValue.velocity, -1.0f) << "carry-over 0.5 of -2 m/s";
}

TEST_F(FloatingDrivers, CarryOverIsClampedAndZeroStartsStill) {
  struct Case {
    float typed, stored;
  };
  // The carry-over is a share from 0 to 1: 1.5 is cut to 1, -0.2 is raised to 0, and NaN becomes 0
  // as well.
  for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f},
                        Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    ASSERT_TRUE(SetObjectProperty(floater, "Velocity Carry Over", PropertyWordFromFloat(c.typed)));
    EXPECT_EQ(floater->velocityCarryOver, c.stored) << c.typed;
  }
  floater->velocityCarryOver = 0.0f;
  TWaterFloaterPhysicsDriverCE* d = nullptr;
  Drop(&d);
  // From 2 the heights are 2, 1.5 and 1, so it floats on the third tick, again at 2 m/s down; a
  // share of 0 drops that speed.
  ASSERT_GE(FallUntilFloating(d, 2.0f), 0);
  EXPECT_EQ(d->bobValue.velocity, 0.0f);
}

TEST_F(FloatingDrivers, ItSettlesAtTheFloatOffsetAndThenRaisesTheRestEventOnce) {
  // The barrel should come to rest at the water level plus this offset, 1 - 0.5 = 0.5.
  floater->floatOffset = -0.5f;
  floater->bob.drain = 2.0f;
  floater->bob.positiveMultiplier = floater->bob.negativeMultiplier = 20.0f;
  TWaterFloaterPhysicsDriverCE* d = nullptr;
  EventObject* barrel = Drop(&d);
  ASSERT_GE(FallUntilFloating(d, 2.0f), 0);
  // Forgets what was raised during the fall, so that the count below covers the bobbing alone.
  barrel->events.clear();
  int32_t rests = 0;
  // 3000 ticks of 33,333 us are about 100 seconds, which leaves ample time after settling for a
  // second rest event to show up.
  for (int32_t tick = 0; tick < 3000; ++tick) {
    d->Update(33333);
    for (int32_t e : barrel->events) rests += e == 58 ? 1 : 0;
    barrel->events.clear();
  }
  EXPECT_NEAR(barrel->GetWorldTransform().position.y, 0.5f, 1e-3f) << "half a metre under the water at 1";
  EXPECT_EQ(rests, 1);
}

}  // namespace physicscomponenttests

namespace physicscomponenttests {

// Kept outside the fixture because the world source set below is a lambda that captures nothing.
TPXCWorld* g_bullet = nullptr;

// A Bullet world with gravity and the ground at y = 0.
class BulletDrivers : public PhysicsComponents {
 protected:
  void SetUp() override {
    ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kBullet), 0);
    g_bullet = PXCSystem::CreateWorld();
    ASSERT_NE(g_bullet, nullptr);
    PhysicsWorldDesc desc;
    desc.gravity = {0.0f, -9.8f, 0.0f};
    ASSERT_EQ(g_bullet->Init(desc), 0);
    // A plane with its normal along +y at distance 0, made before any entity so that the rock has
    // ground under it from its first step.
    g_bullet->CreateActor()->AddPlaneShape({0.0f, 1.0f, 0.0f, 0.0f}, "Ground");
    PhysicsComponents::SetUp();
    // Comes after the base SetUp, which installs the fake world as the source; the other way round
    // the drivers would get fake bodies.
    SetGamePhysicsWorldSource([](TKZWorld*) { return g_bullet; });
  }
  void TearDown() override {
    // The entities go first, while the world their bodies live in still exists; then the world,
    // and the system it came from last.
    PhysicsComponents::TearDown();
    PXCSystem::ReleaseWorld(g_bullet);
    g_bullet = nullptr;
    PXCSystem::ShutdownPXC();
  }
  void Tick(TPhysicsDriverComponentE* driver) {
    // The step has to come first: Update hands the entity the pose that the step has just
    // produced.
    g_bullet->Step(33333);
    driver->Update(33333);
  }
};

// The kick "KickPhysicsDriverTowards" gives with level on: towards the
// target along the ground only.
TEST_F(BulletDrivers, ALevelKickTowardsATargetRollsTheRockAlongTheGround) {
  List<TPhysicsDriverComponentR>();
  EventObject* rock = Place();  // at (2, 0, 3), resting on the ground
  auto* driver = Component<TPhysicsDriverComponentE>(rock);
  // Asked directly and not through the Actor helper, whose cast to the fake actor would be wrong
  // for a Bullet body.
  ASSERT_NE(driver->GetFirstActor(), nullptr);
  // Lets the rock settle on the ground, so that the start position does not include its first
  // contact.
  for (int32_t i = 0; i < 5; ++i) Tick(driver);
  const TEVector3 start = rock->GetWorldTransform().position;
  // Towards (8, 5, 11): (6, 0, 8) level, of length 10, times the strength.
  ASSERT_EQ(driver->ApplyForce(0.6f * 30000.0f, 0.0f, 0.8f * 30000.0f), 0);
  for (int32_t i = 0; i < 10; ++i) Tick(driver);
  const TEVector3 end = rock->GetWorldTransform().position;
  const float dx = end.x - start.x, dz = end.z - start.z;
  // Also means that the length used as a divisor below is not zero.
  EXPECT_GT(dx, 0.01f) << "it moved";
  // The box turns about its centre: friction at its base tips it onto its
  // leading edge and it drifts a little off the push (about 2 degrees).
  const float cosine = (0.6f * dx + 0.8f * dz) / std::sqrt(dx * dx + dz * dz);
  // The dot product with the unit direction (0.6, 0.8), divided by the distance covered, is the
  // cosine of the angle off course. The limit of 4 degrees is about 0.9976 and leaves room for the
  // drift of about 2.
  EXPECT_GT(cosine, std::cos(4.0f * 3.14159265f / 180.0f)) << "towards the target";
  EXPECT_NEAR(end.y, start.y, 0.05f) << "along the ground";
}

}  // namespace physicscomponenttests

namespace physicscomponenttests {

// The render side's presence messages: 24 on creation with the kind's
// flags and the entity's pose, 25 on release unless the presence is
// persistent.
TEST_F(PhysicsComponents, PresencesTellTheRenderSideAndAPersistentOneIsNeverRemoved) {
  TKZCore core;
  // The ring must exist before an entity is added, as it is what holds the presence messages until
  // they are drained.
  ASSERT_EQ(core.GetRings().SetUpViewRing(), S_OK);
  world.SetCore(&core);
  physicstest::ClaimFromSimulationThread(core);  // this thread runs the entities, as the simulation thread would
  struct Seen {
    std::vector<int32_t> types;
    std::vector<uint8_t> flags;
    std::vector<int32_t> ids;
    std::vector<TPresenceAddRecord> records;
  };
  // Runs the view's side of the ring on this thread. Each message leaves its type, but only a
  // message 24 of the full record size leaves flags, an id and a record, so a record of the wrong
  // length shows up as a missing flag.
  auto drain = [&core](Seen* seen) {
    core.GetRings().ProcessViewMessages(
        [](void* context, int32_t type, const void* payload, int32_t length) {
          auto* s = static_cast<Seen*>(context);
          s->types.push_back(type);
          if (type == 24 && length == static_cast<int32_t>(sizeof(TPresenceAddRecord))) {
            TPresenceAddRecord record;
            // Copied out of the raw payload, which need not be aligned for the record.
            std::memcpy(&record, payload, sizeof record);
            s->flags.push_back(record.flags);
            s->ids.push_back(record.entityId);
            s->records.push_back(record);
          }
        },
        seen);
  };
  struct Case {
    bool moving;
    uint8_t flags;
    std::vector<int32_t> types;
  };
  const Case cases[] = {
      {false, TPresenceAddRecord::kPersistent | TPresenceAddRecord::kStatic, {24}},
      {true, TPresenceAddRecord::kDynamic, {24, 25}},
  };
  for (const Case& c : cases) {
    // Emptied for each case because a resource takes one body component; the index goes back to 0
    // with it.
    resource.dynamicComponents.SetCount(0);
    listed = 0;
    if (c.moving)
      List<TPhysicsMovingPresenceComponentR>();
    else
      List<TPhysicsStaticPresenceComponentR>();
    // Turned with four distinct parts: each lands in its own slot.
    TERef held = Adopted(new EventObject);
    auto* object = held.As<EventObject>();
    ASSERT_EQ(object->BindResource(&resource), 0);
    TKZTransform at;
    at.position = {2.0f, 1.5f, 3.0f};
    // 1 + 4 + 9 + 16 = 30, so dividing by its root gives a unit quaternion with four different
    // parts.
    const float n = std::sqrt(30.0f);
    at.rotation = {1.0f / n, 2.0f / n, 3.0f / n, 4.0f / n};
    // Placed before it is added, because message 24 is sent on creation and carries the pose of
    // that moment.
    object->SetWorldTransform(at, true);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
    // Removed before the ring is read, so one drain sees both ends of the presence's life in
    // order: 24 alone for the persistent one, 24 and then 25 for the moving one.
    world.GetEntityManager().GetRoot().RemoveEntity(object);
    Seen seen;
    drain(&seen);
    EXPECT_EQ(seen.types, c.types) << c.moving;
    // Stops here when no full record came, since the lines below read the first element.
    ASSERT_EQ(seen.flags.size(), 1u);
    EXPECT_EQ(seen.flags[0], c.flags);
    EXPECT_EQ(seen.ids[0], object->id);
    const TPresenceAddRecord& record = seen.records[0];
    const TKZTransform& placed = object->GetWorldTransform();
    EXPECT_EQ(std::vector<float>(record.position, record.position + 3),
              (std::vector<float>{placed.position.x, placed.position.y, placed.position.z}));
    EXPECT_EQ(
        std::vector<float>(record.rotation, record.rotation + 4),
        (std::vector<float>{placed.rotation.x, placed.rotation.y, placed.rotation.z, placed.rotation.w}));
    componentworld::TakeOut(world, held);
  }
  // The core is local to this test and the world belongs to the fixture, so this thread gives up
  // its claim and the world lets go of the core before the core is destroyed.
  ReleaseSimulationThread();
  world.SetCore(nullptr);
}

}  // namespace physicscomponenttests
