// Simulated physics particles on a fake physics world: when they settle,
// how the fade takes them out of the world, the contact and splash effect
// budget, how the actor is built from the description.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/Objects/tests/ObjectWorldFixture.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Physics/tests/FakePhysics.h"
#include "game/Physics/tests/ParticleWorld.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZSceneDispatcher.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"

namespace simparticletests {

using physicsfake::FakeActor;
using physicstest::CurrentFakeWorld;
using physicstest::PostedCommands;
using physicsfake::FakeWorld;

using physicstest::ParticleWorld;

// Each case drives a new particle with a scripted speed and compares the first tick that reports
// it settled. Slow time and total age are separate limits and both must be exceeded, not just
// reached: at 100,000 us a tick, three slow ticks make exactly 0.3 s and the fourth settles it,
// while 80 ticks make exactly 8 s and the 81st settles it.
TEST_F(ParticleWorld, SettlesAfterMoreThanThreeTenthsOfASecondSlowOrAtEightSeconds) {
  struct Case {
    const char* name;
    std::vector<float> speeds;  // per tick; the last one repeats
    int64_t elapsed;
    int32_t settleTick;  // 1-based
  };
  // In the restart case ticks 1 and 2 are slow and tick 3 at 0.5 m/s throws that time away. Ticks
  // 4 to 6 then collect 0.3 s again, and tick 7 is the first above it.
  const Case cases[] = {
      {"never slow", {1.0f}, 33333, 241},  // 240 ticks are 7,999,920 us: not yet above 8 s
      {"exactly 0.3 s slow", {0.39f}, 100000, 4},
      {"a fast tick restarts", {0.1f, 0.1f, 0.5f, 0.1f}, 100000, 7},
      {"0.4 m/s is not slow; 8 s exactly is not old", {0.4f}, 100000, 81},
  };
  for (const Case& c : cases) {
    TSimPhysicsParticleE* p = Make();
    int32_t settledAt = 0;
    // The cap of 300 ticks lies above the largest expected tick, 241. A particle that does not
    // settle leaves settledAt at 0, which fails the comparison below instead of looping on.
    for (int32_t tick = 1; tick <= 300 && !settledAt; ++tick) {
      // Clamps to the last entry, so with four speeds tick 7 reads index 3.
      const size_t i = std::min(static_cast<size_t>(tick - 1), c.speeds.size() - 1);
      // The velocity is set anew before each update, because the particle judges its speed from
      // the actor. It points down, so the test also needs the speed taken as a magnitude, not as a
      // signed y.
      ActorOf(p)->velocity = {0.0f, -c.speeds[i], 0.0f};
      p->Update(tick * c.elapsed, c.elapsed);
      if (p->settled) settledAt = tick;
    }
    EXPECT_EQ(settledAt, c.settleTick) << c.name;
  }
}

// Fifteen steps of 33,333 us use 499,995 us of the half second and leave 5 us, so the fade needs
// sixteen. The settling tick is the first of them, which leaves fifteen after it.
TEST_F(ParticleWorld, AFadeOfHalfASecondRemovesTheParticleOnTheFifteenthTickAfterSettling) {
  TSimPhysicsParticleE* fading = Make();
  // Made second, so the fading particle owns actor 0, which the release check further down relies
  // on.
  TSimPhysicsParticleE* staying = Make(false);  // as a breakable one: no fade when idle
  int32_t tick = 0;
  int64_t time = 0;
  auto step = [&]() {
    ++tick;
    time += 33333;
    for (TSimPhysicsParticleE* p : {fading, staying})
      if (p->IsActive()) p->Update(time, 33333);
  };
  while (!fading->settled) step();
  const int32_t settledAt = tick;
  EXPECT_EQ(fading->fadeRemaining, 500000 - 33333);  // the fade runs in the settling tick
  TSimPhysicsParticleV view;
  float lastAlpha = 1.0f;
  // The limit of 40 ticks ends the loop if the fade does not finish; the tick count and the
  // activity check then fail.
  while (fading->IsActive() && tick < settledAt + 40) {
    view.CopyFromEntity(0, fading);
    // Starting from 1, this also demands that the view is already partly transparent in the
    // settling tick, and that alpha falls strictly with every later one.
    EXPECT_LT(view.alpha, lastAlpha);
    lastAlpha = view.alpha;
    step();
  }
  EXPECT_EQ(tick - settledAt, 15);
  EXPECT_FALSE(fading->IsActive());
  EXPECT_EQ(fading->GetActor(), nullptr);
  EXPECT_TRUE(physics.Actor(0)->released);
  // 400 steps are about 13.3 s, past the 8 s age limit, so the second particle has to settle here
  // whatever its speed. From then on only the missing fade keeps it active.
  for (int32_t i = 0; i < 400; ++i) step();
  EXPECT_TRUE(staying->settled);
  EXPECT_TRUE(staying->IsActive());
  // -1 means that no fade was started; a running fade holds the microseconds left.
  EXPECT_EQ(staying->fadeRemaining, -1);
}

// With a budget of one, whichever comes first takes it. In the first case a contact spends it
// before the update; in the second the splash in the update spends it, and the three contacts
// after it start no effect.
TEST_F(ParticleWorld, TheEffectBudgetCountsContactsAndTheSplashTogether) {
  TKZFXLink contact;
  TKZFXLink splash;
  desc.contactEffect = &contact;
  desc.splashEffect = &splash;
  desc.maxContactEffects = 1;
  struct Case {
    const char* name;
    float water;
    int32_t contactsFirst;
  };
  for (const Case c : {Case{"contact first", -100.0f, 1}, Case{"created under water", 5.0f, 0}}) {
    // The command list is shared between the cases, so it is emptied to count one particle's
    // effects at a time.
    PostedCommands().clear();
    map.GetTerrainData().waterLevel = c.water;
    TSimPhysicsParticleE* p = Make();
    // The contacts below are reported through the actor, so they reach this particle's budget only
    // if its own reporter is hooked up.
    ASSERT_EQ(ActorOf(p)->reporter, &p->contactReporter);
    for (int32_t i = 0; i < c.contactsFirst; ++i)
      ActorOf(p)->reporter->OnContactPoint(nullptr, nullptr, 2, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    p->Update(33333, 33333);
    // The splash is expected only with the water level at 5; at -100 the particle stays above the
    // water.
    EXPECT_EQ(p->splashed, c.water > 0.0f) << c.name;
    for (int32_t i = 0; i < 3; ++i)
      ActorOf(p)->reporter->OnContactPoint(nullptr, nullptr, 2, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(p->contactEffectsLeft, 0) << c.name;
    EXPECT_EQ(Effects(), 1) << c.name;
  }
}

// A sound-effect settings resource (the class the sound links accept).
class SoundDouble : public TEDataResource {
  TE_CLASS_INFO(SoundDouble, TEDataResource, 0x40000b0)
};

// A block entity: the lookup below gives it material 0.
class BlockDouble : public TEObject {
  TE_CLASS_INFO(BlockDouble, TEObject, kBlockEntityClassId)
};

// A particle of a material whose set 0 sounds against blocks: with one
// contact effect allowed, every contact still plays its impact sound.
TEST_F(ParticleWorld, ContactsPastTheEffectBudgetStillSoundTheirImpact) {
  RegisterResourceManagerClasses();
  RegisterPhysicsSettingsClasses();
  RegisterSceneDispatcherClasses();
  TERef managerRef = Adopted(new TResourceManager);
  auto* manager = managerRef.As<TResourceManager>();
  TERef pack;
  ASSERT_EQ(manager->CreateSystemPack(pack), 0);
  TPhysicsMaterialLibrary* library = manager->GetSystemPack()->GetPhysicsMaterialLibrary();
  ASSERT_EQ(library->AttachToManager(manager), S_OK);
  TERef stoneRef = Adopted(new TPhysicsMaterialR);
  auto* stone = stoneRef.As<TPhysicsMaterialR>();
  ASSERT_EQ(library->AddResource(stone, "Stone"), S_OK);
  TERef sound = Adopted(new SoundDouble);
  // The sound has to be registered under id 101 before the material resolves its links, since the
  // links name it by that id only.
  ASSERT_EQ(manager->RegisterResource(sound.As<TEResource>(), "[S]1", 101), S_OK);
  // All three grades share one sound, so the test does not depend on which grade a contact
  // selects.
  for (int32_t grade = 0; grade < 3; ++grade) stone->impactSounds[0].sounds[grade].SetResourceId(101);
  ASSERT_EQ(stone->ResolveLinks(), S_OK);
  material.Attach(nullptr, manager, nullptr);
  material.SetTarget(stone);
  ASSERT_EQ(material.GetResource(), stone);
  SetBlockMaterialIndexLookup([](TEObject*) { return 0; });
  // The world's sounds go to the scene through its dispatcher.
  TERef dispatcher = Adopted(new TKZSceneDispatcherE);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(dispatcher.As<TKZEntity>()), 0);

  TKZFXLink contact;
  desc.contactEffect = &contact;
  desc.maxContactEffects = 1;
  TSimPhysicsParticleE* p = Make();
  // Emptied after the particle is made, so that only commands caused by the contacts are counted.
  PostedCommands().clear();
  BlockDouble block;
  for (int32_t i = 0; i < 3; ++i)
    ActorOf(p)->reporter->OnContactPoint(nullptr, &block, 2, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(Effects(), 1);
  // Three contacts give three sample commands but one effect: the budget limits the effect and
  // must not end the contact handling early.
  EXPECT_EQ(std::count(PostedCommands().begin(), PostedCommands().end(), static_cast<int32_t>(kScenePlaySample)), 3)
      << "every contact sounds";

  world.GetEntityManager().GetRoot().RemoveEntity(dispatcher.As<TKZEntity>());
  // The lookup is global and would outlast this test, so it is reset. The material link is
  // likewise detached before the stone releases its own links.
  SetBlockMaterialIndexLookup(nullptr);
  material.Detach();
  stone->ReleaseLinks();
}

TEST_F(ParticleWorld, TheActorFollowsTheDescription) {
  TEVector3 spin = {0.0f, 3.0f, 0.0f};
  struct Case {
    const char* name;
    float density;
    float speed;
    uint8_t asleep;
    int32_t kind;
    TEVector3 velocity;
  };
  const Case cases[] = {
      {"density 0 stays static", 0.0f, 0.0f, 0, TPXCActor::kStatic, {0.0f, 0.0f, 0.0f}},
      {"thrown away from the blast", 500.0f, 2.0f, 1, TPXCActor::kDynamic, {0.0f, 2.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    desc.density = c.density;
    desc.speed = c.speed;
    desc.startAsleep = c.asleep;
    desc.spin = spin;
    // The blast lies 4 below the origin on the y axis, so away from it is straight up, and a speed
    // of 2 gives (0, 2, 0). The distance does not scale the speed.
    desc.blastCentre = {0.0f, -4.0f, 0.0f};
    desc.shapeGroup = 5;
    TSimPhysicsParticleE* p = Make();
    FakeActor* a = ActorOf(p);
    EXPECT_EQ(a->kind, c.kind) << c.name;
    EXPECT_EQ(a->asleep, c.asleep != 0) << c.name;
    EXPECT_FLOAT_EQ(a->initialLinear.y, c.velocity.y) << c.name;
    // The spin is expected in both cases, for the static actor too.
    EXPECT_FLOAT_EQ(a->initialAngular.y, 3.0f);
    EXPECT_EQ(a->shapeGroup, 5);
    EXPECT_EQ(a->actorGroup, 2);
    EXPECT_EQ(a->readBack, 7u);
    EXPECT_EQ(a->shapes, 1);  // the model's own box: it has no collider
    // The bounds grow by 1 % about their centre.
    EXPECT_NEAR(p->bounds.maximum_.y, 1.005f, 1e-5f);
    // In x a half width of 0.5 grows to 0.505. In y the same half width about a centre at 0.5
    // gives the 1.005 above.
    EXPECT_NEAR(p->bounds.minimum_.x, -0.505f, 1e-5f);
  }
}

// The particle is created by hand here so that the result of InitFromDesc itself can be checked on
// each failing path.
TEST_F(ParticleWorld, WithoutAPhysicsWorldOrShapesNoActorIsLeft) {
  TERef ref;
  CreateSimPhysicsParticle(ref);
  auto* p = static_cast<TSimPhysicsParticleE*>(ref.Get());
  CurrentFakeWorld() = nullptr;
  EXPECT_EQ(p->InitFromDesc(desc, &world), -1);
  EXPECT_TRUE(physics.actors.empty());
  CurrentFakeWorld() = &physics;
  // An OBJ file with no store loaded, and no model at all: the actor goes.
  desc.objPath = "wall.obj";
  desc.meshName = "piece";
  EXPECT_EQ(p->InitFromDesc(desc, &world), -1);
  desc.objPath = "";
  desc.model = nullptr;
  EXPECT_EQ(p->InitFromDesc(desc, &world), -1);
  // Two, not three: the attempt without a world fails before an actor exists, while each of the
  // other two creates one, finds no shape for it and releases it.
  EXPECT_EQ(physics.releasedActors, 2);
  EXPECT_EQ(p->GetActor(), nullptr);
}

}  // namespace simparticletests
