// A projectile skill launching through the items' services: a projectile
// resource spawns a projectile for the owner in its world; any other
// resource a pack's link names answers -1 and spawns nothing.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Items/ProjectileKinds.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/Projectiles.h"
#include "game/Items/SkillProjectiles.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REModelResource.h"

namespace {

// An arrow that remembers the projectiles it makes.
class CountingArrowR : public TArrowPR {
 public:
  // The handle is recorded whatever the base call returns, so an entry in made shows that creation
  // was attempted, not that the projectile entered a world.
  HRESULT CreateEntity(TERef& out) override {
    const HRESULT result = TArrowPR::CreateEntity(out);
    made.push_back(out);
    return result;
  }
  std::vector<TERef> made;
};

// Puts one owner and one projectile skill in a running test world. The resources are plain
// members, while the owner, skill resource and skill are held through TERef.
class SkillProjectiles : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterCharacterClasses();
    RegisterLocalEntityClasses();
    Start();
    // The services are installed globally, so TearDown replaces them with a default-constructed
    // set to keep them from carrying over into other tests.
    InstallSkillProjectileServices();
    arrow.model = &model;
    ownerHeld.Adopt(new TCharacterE);
    Owner()->BindResource(&kind);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(Owner()), 0);
    Owner()->SetWorldTransform({{10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    skillKind.Adopt(new TCProjectileSR);
    skillKind.As<TCProjectileSR>()->spray.enabled = true;  // a launch without the aim solver
    skillKind.As<TCProjectileSR>()->CreateSkill(skillHeld);
    Skill()->resource = skillKind;
    Skill()->SetOwner(Owner());
  }
  void TearDown() override {
    // The skill drops its owner first, then the projectiles and the owner leave the root, all
    // while the world still exists; the base TearDown has to come last.
    Skill()->ClearOwner();
    // Only projectiles that still have a manager are removed, since the others are not in the
    // world.
    for (TERef& held : arrow.made)
      if (held.As<TKZEntity>()->manager) world.GetEntityManager().GetRoot().RemoveEntity(held.As<TKZEntity>());
    arrow.made.clear();
    world.GetEntityManager().GetRoot().RemoveEntity(Owner());
    SetSkillProjectileServices(TSkillProjectileServices());
    ownerHeld.ReleaseRef();
    WorldFixture::TearDown();
  }
  TCharacterE* Owner() { return ownerHeld.As<TCharacterE>(); }
  TCProjectileS* Skill() { return skillHeld.As<TCProjectileS>(); }
  // Counts recorded projectiles that have a manager, so one that was created but never added does
  // not count.
  int32_t ProjectilesInWorld() {
    int32_t count = 0;
    for (TERef& held : arrow.made) count += held.As<TKZEntity>() && held.As<TKZEntity>()->manager ? 1 : 0;
    return count;
  }

  TREModelResource model;
  CountingArrowR arrow;
  TCharacterR kind;
  TCharacterR notAProjectile;
  TERef ownerHeld, skillKind, skillHeld;
};

TEST_F(SkillProjectiles, OnlyAProjectileResourceSpawnsAProjectile) {
  TSkillTriggerRecord record;
  // The target is 5 units from the launch point along x alone (15 - 10, with equal y and z), which
  // is why a positive x velocity means toward the target.
  SetMoveTargetPosition({15.0f, 1.0f, 10.0f}, &record.target);
  record.launchPoint = {10.0f, 1.0f, 10.0f};
  TRangedTriggerData data;
  data.record = &record;
  InitMoveDestination(&data.destination);
  data.destination.worldPosition = {15.0f, 1.0f, 10.0f};

  data.projectileOverride = &notAProjectile;
  EXPECT_EQ(Skill()->Apply(data), -1);
  EXPECT_EQ(ProjectilesInWorld(), 0) << "nothing spawned";

  data.projectileOverride = &arrow;
  EXPECT_EQ(Skill()->Apply(data), 0);
  // This must be an ASSERT, because back() on an empty vector is undefined.
  ASSERT_EQ(ProjectilesInWorld(), 1);
  auto* flying = arrow.made.back().As<TProjectileE>();
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->owner.Get(), Owner()) << "launched for the skill's owner";
  EXPECT_GT(flying->initialVelocity.x, 0.0f) << "toward the target";

  // Aimed, the launch goes through the aim solver: a reachable target
  // spawns one more.
  skillKind.As<TCProjectileSR>()->spray.enabled = false;
  // With the target 5 units away, a range of 50 leaves ample margin.
  arrow.launchSpeed = 30.0f;
  arrow.rangeMax = 50.0f;
  EXPECT_EQ(Skill()->Apply(data), 0);
  // The total is cumulative: the first projectile is still in the world, so one more makes 2.
  EXPECT_EQ(ProjectilesInWorld(), 2);
  ClearMoveTarget(&record.target);
}

}  // namespace
