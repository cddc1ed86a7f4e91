// What the projectile skills of the characters ask of the projectiles: the
// launch data of a projectile resource, and a projectile spawned for the
// skill's owner, launched and added to the owner's world.
#include "game/Items/SkillProjectiles.h"

#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/Projectiles.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

TProjectileR* ProjectileResourceOf(TEObject* object) {
  return object && object->IsKindOf(TProjectileR::kClassId) ? static_cast<TProjectileR*>(object) : nullptr;
}

bool DescribeSkillProjectile(TEObject* object, TSkillProjectileFacts* out) {
  const TProjectileR* kind = ProjectileResourceOf(object);
  if (!kind) return false;
  if (out) {
    out->speed = kind->launchSpeed;
    out->gravity = kind->gravity != 0;
    out->overshoot = 0.0f;
    out->minRange = kind->rangeMin;
    out->maxRange = kind->rangeMax;
  }
  return true;
}

// Fails with -2 when the object is no projectile resource, the owner is null or has no manager, or
// no projectile entity comes out of the spawn. A negative result from the solver, the launch or
// the adding is passed on unchanged.
int32_t LaunchSkillProjectile(TEObject* object, TCharacterE* owner, const TSkillLaunchRecord& launch,
                              int32_t passThrough) {
  (void)passThrough;
  TProjectileR* kind = ProjectileResourceOf(object);
  TKZEntityManager* manager = owner ? owner->manager : nullptr;
  if (!kind || !manager) return -2;
  TERef made;
  if (kind->SpawnEntity(made) < 0) return -2;
  auto* projectile = made.As<TProjectileE>();
  if (!projectile) return -2;
  ProjectileLaunchParams params;
  InitProjectileLaunchParams(&params);
  // An aimed launch gets its velocity from the solver, within a range measured from rangeOrigin
  // rather than from the launch point. Any other launch brings its own velocity and is not tested
  // against a range here.
  if (launch.aimed) {
    ProjectileAimRequest aim;
    InitProjectileAimRequest(&aim);
    aim.launchPoint = launch.source;
    aim.targetPoint = launch.aimPoint;
    aim.gravity = launch.gravity;
    aim.launchSpeed = launch.speed;
    aim.accuracy = 0;
    aim.rangeLimit.enabled = 1;
    aim.rangeLimit.centre = launch.rangeOrigin;
    aim.rangeLimit.minimum = launch.minRange;
    aim.rangeLimit.maximum = launch.maxRange;
    const int32_t solved = SolveProjectileLaunch(aim, &params);
    ResetProjectileAimRequest(&aim);
    if (solved < 0) {
      // Once params is initialised, each way out resets it, so a new early return below needs the
      // same call.
      ResetProjectileLaunchParams(&params);
      return solved;
    }
  } else {
    params.launchPoint = launch.source;
    params.targetPoint = launch.aimPoint;
    params.velocity = launch.velocity;
    params.gravity = launch.gravity;
  }
  // Filled in after either branch, so both kinds of launch carry the target entity. The target's
  // node and position are not set here.
  params.target.entity = launch.target.entity;
  params.targetGiven = 1;
  // The owner's player when it has one, else its group's side.
  TEObject* player = owner->GetOwningPlayer();
  auto* side = player && player->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(player)
                                                                : static_cast<TKZEntity*>(owner->GetSide());
  const int32_t launched = projectile->Launch(side, params, owner, 1.0f, nullptr);
  ResetProjectileLaunchParams(&params);
  if (launched < 0) return launched;
  // Joins the world only after a successful launch. A positive answer is folded to 0, so callers
  // need to test only for a negative result.
  const int32_t added = manager->GetRoot().AddEntity(projectile);
  return added < 0 ? added : 0;
}

}  // namespace

void InstallSkillProjectileServices() {
  TSkillProjectileServices services;
  services.describe = &DescribeSkillProjectile;
  services.launch = &LaunchSkillProjectile;
  SetSkillProjectileServices(services);
}
