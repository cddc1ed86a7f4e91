// What a projectile's collision does: which entities it touches, where it
// hit, whether it may hurt them, the hit message, area damage, deflection,
// sticking to a bone, the item it turns into and the impact material.
#include <cmath>
#include <limits>

#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Items/Item.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/Projectiles.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Mul(const TEVector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TCharacterE* AsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

// Matched by class name, so renaming that class would make this false without a compile error.
bool IsBlock(TEObject* object) { return object && object->IsKindOfName("TCustomBE"); }

// The entity's collision parts against the capsule; an entity without parts
// answers with its bounding sphere.
bool EntityTouches(TKZLocalEntity* entity, const TRECapsule& capsule) {
  // The part count tells "has no parts" from "has parts, none touched"; only the first falls back
  // to the bounding sphere.
  struct Test {
    const TRECapsule* capsule;
    bool hit;
    int32_t parts;
  } test = {&capsule, false, 0};
  entity->ForEachCollisionPart(
      [](const TKZCollisionPart& part, void* user) {
        auto* t = static_cast<Test*>(user);
        // Counted before the type is looked at, so an entity with parts of other types only is a
        // miss and does not get the sphere test.
        ++t->parts;
        switch (part.type) {
          case TKZCollisionPart::kSphere:
            t->hit = CapsuleIntersectsSphere(*t->capsule, part.GetSphere().centre, part.GetSphere().radius);
            break;
          case TKZCollisionPart::kCapsule:
            t->hit = CapsulesOverlap(*t->capsule, part.GetCapsule());
            break;
          case TKZCollisionPart::kOrientedBox:
            t->hit = CapsuleIntersectsOrientedBox(*t->capsule, part.GetBox());
            break;
          default:
            break;
        }
        // Each part overwrites the result, so the walk has to end at the first touching part;
        // returning false asks for that.
        return !t->hit;
      },
      1, &test);
  if (test.parts == 0) {
    const TRESphere& sphere = entity->GetEntityBoundingSphere();
    return sphere.radius > 0.0f && CapsuleIntersectsSphere(capsule, sphere.centre, sphere.radius);
  }
  return test.hit;
}

bool IsDeadCharacter(TEObject* entity) {
  TCharacterE* character = AsCharacter(entity);
  return character && character->IsDead();
}

// True only for a node on a real layer. Callers must go by the answer, since out may have been
// written even when it is false.
bool FindNodeNear(TKZWorld* world, const TEVector3& point, float radius, TKZNode* out) {
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = point;
  query.radius = radius;
  return world->GetNodeManagerObject().FindNearestNode(query, out) >= 0 && out->layer != -1;
}


}  // namespace

// --- Who may be hit -------------------------------------------------------------------

int32_t TProjectileE::TestEntity(TKZEntity* entity, const TRECapsule& capsule, TEObjectList* passThrough) {
  // Answers 0 for an entity to ignore, 1 for a touched body and 2 for a touched shield sphere. The
  // surface of the last bounce is left out so that the projectile does not strike it again on its
  // way off.
  if (!entity || entity == this || entity == lastDeflecting.Get() || IsDeadCharacter(entity)) return 0;
  if (!entity->IsKindOf(TKZLocalEntity::kClassId)) return 0;
  // Projectiles have no collision model of their own: they never meet each
  // other (a volley would otherwise stop itself).
  if (entity->IsKindOf(TProjectileE::kClassId)) return 0;
  auto* local = static_cast<TKZLocalEntity*>(entity);
  // Done before the owner and passed-entity refusals below, so a projectile can light things it
  // does not strike. The IndexOf test keeps an object from being listed twice.
  if (passThrough && entity->IsKindOf(TFlammableObjectE::kClassId)) {
    auto* flammable = static_cast<TFlammableObjectE*>(entity);
    if (flammable->IsFlammable() && flammable->TouchesCapsule(capsule) && passThrough->IndexOf(entity) < 0)
      passThrough->Add(entity);
  }
  // WasPassed pairs with NotePassedEntity: a projectile that goes through several victims does not
  // hit the same one again in a later step.
  if (entity == owner.Get() || entity == ownerExtra.Get() || WasPassed(entity) || !entity->resource) return 0;
  // A massive projectile flies through entities whose local resource does not block it. An entity
  // with another kind of resource goes on to the tests below.
  if (IsKindOfName("TMassivePE") && entity->resource->IsKindOf(TLocalEntityResource::kClassId) &&
      !static_cast<TLocalEntityResource*>(entity->resource)->global.blockMassiveProjectiles)
    return 0;
  if (local->IsNotPaused(0) == 0) return 0;
  if (entity->IsKindOf(TItemE::kClassId)) {
    // Items carried by the shooting character, such as the weapon in its hand, must not stop its
    // own shot.
    TKZEntity* carrier = static_cast<TItemE*>(entity)->carrier;
    if (carrier && ((carrier == owner.Get() && AsCharacter(owner.Get())) ||
                    (carrier == ownerExtra.Get() && AsCharacter(ownerExtra.Get()))))
      return 0;
  }
  TProjectileR* res = GetProjectileResource();
  // An explicitly given target can be hit as if friendly fire were on, but that holds for this one
  // entity only.
  const bool friendlyFire = (res && res->friendlyFire) || (targetGiven && target.entity.Get() == entity);
  if (!friendlyFire) {
    TCharacterE* shooter = OwnerCharacter();
    if (shooter && AsCharacter(entity) && shooter->GetHostility(entity) == 1) {
      // Noted so that later steps drop this character at the WasPassed test above.
      if (AllowsMultipleCollisions()) NotePassedEntity(entity);
      return 0;
    }
  }
  // A raised shield stops the projectile before the body does.
  if (TCharacterE* character = AsCharacter(entity)) {
    auto* shield =
        static_cast<TCAbstractShieldEffect*>(character->effects.FindKindOf(TCAbstractShieldEffect::kClassId));
    TRESphere block;
    // The body is not tested after this. CollectCapsuleHits adds no victim for a 2, so the shield
    // stops the flight without its bearer being hit.
    if (shield && shield->GetProjectileBlockSphere(&block) && CapsuleIntersectsSphere(capsule, block.centre, block.radius))
      return 2;
  }
  return EntityTouches(local, capsule) ? 1 : 0;
}

int32_t TProjectileE::CollectCapsuleHits(const TRECapsule& capsule, TEObjectList* hits, TEObjectList* passThrough) {
  if (passThrough) passThrough->SetCount(0);
  bool touched = false;
  if (TKZEOctree* octree = GetEntityOctree(this)) {
    const float halfLength = std::sqrt(Dot(capsule.halfAxis, capsule.halfAxis));
    TKZLocalEntityList candidates;
    // A sphere around the whole capsule gathers candidates, and TestEntity does the exact test.
    // With a half length of 2 and a radius of 0.5 it reaches 2.5 from the centre.
    octree->CollectSphere(TRESphere{capsule.centre, halfLength + capsule.radius}, &candidates, this);
    for (int32_t i = 0; i < candidates.GetCount(); ++i) {
      auto* entity = static_cast<TKZEntity*>(candidates.GetItem(i));
      const int32_t verdict = TestEntity(entity, capsule, passThrough);
      if (verdict == 1) hits->Add(entity);
      // Kept apart from the hit list because a shield counts as touched but adds nothing. The
      // answer can therefore be 1 with an empty list, which ResolveHits has to handle.
      if (verdict != 0) touched = true;
    }
  }
  // Entities win over terrain, which is asked only when nothing was touched: 1 for an entity or
  // shield, 3 for terrain, 0 for neither. The hit list is only appended to, so emptying it is the
  // caller's part.
  if (touched) return 1;
  return TerrainHitsCapsule(capsule) ? 3 : 0;
}

void TProjectileE::IgniteFlammables(TEObjectList* passThrough) {
  for (int32_t i = 0; i < passThrough->GetCount(); ++i) {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = kMessageIgnite;
    message.sender = this;
    if (TEObject* object = passThrough->GetItem(i)) object->Notify(&message);
  }
  // Emptied so that a second call does not light the same objects again.
  passThrough->SetCount(0);
}

TEVector3 TProjectileE::FindHitPoint(const TRECapsule& capsule, TEObjectList* hits) {
  TProjectileR* res = GetProjectileResource();
  const float radius = res ? res->UsableColliderRadius() : TProjectileR::kMinColliderSize;
  const float threshold = res ? res->UsableImpactThreshold() : TProjectileR::kMinImpactThreshold;
  const float halfLength = std::sqrt(Dot(capsule.halfAxis, capsule.halfAxis));
  // A capsule without length is just a sphere; a fixed axis avoids dividing by zero.
  const TEVector3 unit = halfLength > 0.0f ? Mul(capsule.halfAxis, 1.0f / halfLength) : TEVector3{0.0f, 0.0f, 1.0f};
  // The rear tip, cap included. Probing runs from here to the front, so the first contact found is
  // the one the flight met first.
  const TEVector3 rear = Sub(Sub(capsule.centre, capsule.halfAxis), Mul(unit, capsule.radius));
  const float length = 2.0f * (halfLength + capsule.radius);
  // Rounds to the nearest whole step count: length 3 with threshold 0.5 gives 6.5, cut to 6 steps
  // and 7 probes 0.5 apart. The cap comes before the cast, since a float too large for an int has
  // no defined result, and the minimum of 1 keeps the division below valid.
  float samples = length / threshold + 0.5f;
  int32_t n = samples > 100000.0f ? 100000 : static_cast<int32_t>(samples);
  if (n < 1) n = 1;
  for (int32_t i = 0; i <= n; ++i) {
    const TEVector3 point = Add(rear, Mul(unit, length * static_cast<float>(i) / static_cast<float>(n)));
    const TRECapsule probe = {point, {0.0f, 0.0f, 0.0f}, radius};
    for (int32_t k = 0; k < hits->GetCount(); ++k) {
      TEObject* object = hits->GetItem(k);
      if (object && object->IsKindOf(TKZLocalEntity::kClassId) &&
          EntityTouches(static_cast<TKZLocalEntity*>(object), probe))
        return Add(point, Mul(unit, radius));
    }
    // Tested after the entities of the same sample, so an entity wins a tie. The point returned is
    // the underside of the probe.
    if (GetTerrainHeight(point.x, point.z) > point.y - radius) return {point.x, point.y - radius, point.z};
  }
  // Reached when no probe touches anything, which can happen when a shield stopped the flight and
  // the list is empty.
  return rear;
}

bool TProjectileE::CanDamageEntity(TProjectileE* projectile, TKZEntity* entity) {
  if (!projectile || !entity || entity == projectile) return false;
  // Accepted before the life test, so these props need no life tracker.
  if (entity->IsKindOf(TSuckablePropOE::kClassId)) return true;
  TLifeTrackerE* tracker =
      entity->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(entity)->GetLifeTracker() : nullptr;
  // Dead entities and those without a tracker are refused even with friendly fire, because this
  // comes before the friendly-fire answer.
  if (!tracker || !(tracker->life > 0.0f)) return false;
  TProjectileR* res = projectile->GetProjectileResource();
  if ((projectile->targetGiven && projectile->target.entity.Get() == entity) || (res && res->friendlyFire))
    return true;
  TCharacterE* character = AsCharacter(entity);
  // Held on another's bone (the hold makes it untargetable); a rider merely
  // attached to its mount is hurt as any other.
  if (character && (character->stateFlags & TCharacterE::kStateNotTargetable)) return false;
  auto* side = projectile->side.As<TSideE>();
  // A projectile without a side spares nobody on grounds of allegiance.
  if (!side) return true;
  if (!character)
    return entity->IsKindOf(TDamageOE::kClassId) || entity->IsKindOfName("TDamageBE") ||
           entity->IsKindOf(TExplosiveIE::kClassId);
  // Hostility decides when a character fired the shot. The side relations below serve only
  // projectiles without an owning character.
  if (TCharacterE* shooter = projectile->OwnerCharacter()) return shooter->GetHostility(entity) != 1;
  TSideE* theirs = character->GetSide();
  if (!theirs) {
    TEString text("TProjectileE::CanDamageEntity: Character '");
    text.AppendCString(character->alias ? character->alias : "");
    text.AppendCString("' has no side!\n");
    DebugWrite(4, text.CStr());
    return true;
  }
  // The projectile's own side is spared, and so are sides whose relation is 1, the same value that
  // spares a character in the hostility test.
  return theirs != side && side->relations.GetRelation(theirs->id) != 1;
}

// --- The hit ----------------------------------------------------------------------------

void TProjectileE::FillDamageValues(TKZEntity*, TDamageValues* out) { *out = currentDamage; }

void TProjectileE::HitEntity(TKZEntity* victim, uint8_t flags[2]) {
  flags[0] = flags[1] = 0;
  if (!victim) return;
  // Holds the victim through the message, which may kill it or take it out of the world while it
  // is still needed below.
  TERef keep(victim);
  TProjectileR* res = GetProjectileResource();
  TProjectileHitRecord hit;
  hit.shooter = static_cast<TKZEntity*>(owner.Get());
  hit.victim = victim;
  hit.source = this;
  hit.position = worldTransform.position;
  hit.direction = flight.direction;
  NormalizeVector3(&hit.direction);
  FillDamageValues(victim, &hit.values);
  // In a match the shooter's balance factor against the victim's kind.
  if (const float balance = MatchDamageFactor(hit.shooter, victim); balance != 1.0f) hit.values.Scale(balance);
  hit.effects = res ? &res->effects : nullptr;
  hit.carryVictim = AllowsMultipleCollisions() && CanCarryVictim() ? 1 : 0;
  hit.immunityFlag = res ? res->blockedByRangedImmune : 0;
  // An entity hit cancels any ground node from before, so ImpactMaterial goes by the victim.
  impactNodeValid = 0;
  impactNode = TKZNode{-1, -1, -1};
  lastHit = victim;
  TDamageRecord record;
  record.victim = victim;
  hit.result = &record;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = kMessageHit;
  message.sender = this;
  // The hit and its result record are locals passed by address. The victim has to fill the record
  // before Notify returns and must not keep either pointer.
  message.words[0] = reinterpret_cast<intptr_t>(&hit);
  victim->Notify(&message);
  flags[0] = record.immune;
  flags[1] = record.killed;
  if (record.killed && AsCharacter(victim)) CountKill();
  if (AllowsMultipleCollisions()) {
    // A projectile that goes on pays for each victim out of its own damage: with 30 dealt it loses
    // 30, and with nothing dealt it loses all it has left.
    ChangeDamage(record.dealt > 0.0f ? -record.dealt : -DamageTotal(currentDamage), &flight);
    if (record.killed && AsCharacter(victim) && phase != kPhaseStopped && hit.carryVictim) OnVictimKilled(victim);
  }
}

// --- Resolution -------------------------------------------------------------------------

void TProjectileE::DealAreaDamageAt(const TEVector3& centre, float radius, const TDamageValues& damage,
                                    float driveBack, TDamageEvent::VictimFilter filter, void* filterData) {
  TKZWorld* world = GetEntityWorld();
  AreaDamageDealer dealer = GetAreaDamageDealer();
  if (!dealer || !world) return;
  TProjectileR* res = GetProjectileResource();
  TDamageEvent event;
  event.source = owner.Get();
  event.damage = damage;
  event.hitPoint = centre;
  event.victimFilter = filter;
  event.filterData = filterData;
  event.driveBack = driveBack;
  event.flagged = res ? res->blockedByRangedImmune : 0;
  event.sourceObject = this;
  // The attacking side is named only without friendly fire and only when a character owns the
  // projectile; otherwise the event keeps its default.
  if (!(res && res->friendlyFire)) {
    if (TCharacterE* shooter = OwnerCharacter()) event.attackingSide = shooter->GetSide();
  }
  const TRESphere sphere = {centre, radius};
  dealer(world, &sphere, &event);
}

// Answers 2 after a deflection, 3 when a projectile with multiple collisions came down on a block,
// and otherwise 1.
int32_t TProjectileE::ResolveHits(ProjectileFlightState* state, const TEVector3& hitPoint, TEObjectList* hits,
                                  bool* stoppedByTarget) {
  TProjectileR* res = GetProjectileResource();
  *stoppedByTarget = false;
  int32_t answer = 1;
  // A positive area radius replaces the direct hits, unless the projectile allows multiple
  // collisions; then it works victim by victim whatever the radius.
  if (AllowsMultipleCollisions() || !res || !(res->areaDamageRadius > 0.0f)) {
    bool deflect = false;
    bool landedOnBlock = false;
    // No victim means terrain or a shield. The old victim is released and the nearest node within
    // 1 is kept, so ImpactMaterial can go by the ground.
    if (hits->GetCount() == 0) {
      lastHit.ReleaseRef();
      impactNodeValid = 0;
      impactNode = TKZNode{-1, -1, -1};
      if (TKZWorld* world = GetEntityWorld()) {
        TKZNode found;
        if (FindNodeNear(world, hitPoint, 1.0f, &found)) {
          impactNode = found;
          impactNodeValid = 1;
        }
      }
    } else {
      ProcessHits(state, hitPoint, hits, &deflect, &landedOnBlock, stoppedByTarget);
    }
    bool decided = false;
    // A rolling projectile loses its vertical motion and does not bounce, even if ProcessHits
    // asked for it.
    if (rolling) {
      state->velocity.y = 0.0f;
      state->direction.y = 0.0f;
    } else if (deflect && Deflect(state, hitPoint, hits)) {
      answer = 2;
      decided = true;
    }
    if (!decided) {
      bool character = false;
      for (int32_t i = 0; i < hits->GetCount(); ++i) character = character || AsCharacter(hits->GetItem(i));
      // A character was among the hits but did not stop the projectile, for instance because it
      // was immune; the projectile starts fading without delay.
      if (!*stoppedByTarget && character) {
        StartFade(0.0f, 0.5f);
        answer = 1;
      } else {
        answer = landedOnBlock ? 3 : 1;
      }
    }
  } else {
    DealAreaDamageAt(hitPoint, res->areaDamageRadius, res->damage, 0.0f, nullptr, nullptr);
    answer = 1;
  }
  // Only for answer 1: a projectile that bounced or landed on a block does not turn into its item
  // here.
  if (answer == 1 && !AllowsMultipleCollisions()) SpawnTransformItem(hitPoint);
  if (answer == 2 && res) multimedia.FireByConditionValue(&res->deflection.media, ImpactMaterial(), -1);
  return answer;
}

void TProjectileE::ProcessHits(ProjectileFlightState* state, const TEVector3& hitPoint, TEObjectList* hits,
                               bool* deflect, bool* landedOnBlock, bool* stoppedByTarget) {
  (void)state;
  TProjectileR* res = GetProjectileResource();
  TEVector3 direction = flight.direction;
  NormalizeVector3(&direction);
  const float length = 2.0f * (std::sqrt(Dot(bodyCapsule.halfAxis, bodyCapsule.halfAxis)) + bodyCapsule.radius);
  // Nearness is measured from three body lengths behind, so the entity met first wins even if the
  // projectile is already past its centre. With length 1, at z 0 and flying towards +z, the
  // reference is z -3: an entity at -0.3 is 2.7 away and beats one at 0.2, which is 3.2 away.
  const TEVector3 reference = Sub(worldTransform.position, Mul(direction, 3.0f * length));
  TKZEntity* nearest = nullptr;
  float best = kInfinity;
  for (int32_t i = 0; i < hits->GetCount(); ++i) {
    auto* entity = static_cast<TKZEntity*>(hits->GetItem(i));
    if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) continue;
    const float d = DistanceSquared3(static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position, reference);
    if (!nearest || d < best) {
      nearest = entity;
      best = d;
    }
  }
  // ResolveHits calls this only with a list that is not empty, so item 0 exists.
  if (!nearest) nearest = static_cast<TKZEntity*>(hits->GetItem(0));
  TERef keep(nearest);
  const bool alwaysFromBlocks = IsBlock(nearest) && res && res->deflection.alwaysDeflectFromBlocks;
  if (nearest && nearest->IsKindOf(TLocalEntity::kClassId) && CanDamageEntity(this, nearest)) {
    uint8_t flags[2];
    HitEntity(nearest, flags);
    *stoppedByTarget = true;
    // An immune victim does not stop the projectile and any other does; each case has its own
    // filter to decide on a bounce.
    if (flags[0]) {
      *deflect = alwaysFromBlocks || (res && res->deflection.immuneFilter.Accepts(nearest));
      *stoppedByTarget = false;
    } else {
      *deflect = alwaysFromBlocks || (res && res->deflection.damagedFilter.Accepts(nearest));
    }
  } else {
    *stoppedByTarget = false;
    *deflect = alwaysFromBlocks || (res && res->deflection.immuneFilter.Accepts(nearest));
    if (AllowsMultipleCollisions() && IsBlock(nearest)) {
      *deflect = false;
      *landedOnBlock = true;
    }
  }
  if (AllowsMultipleCollisions()) {
    // The nearest entity has been dealt with above and is only noted here. The others are hit in
    // list order until the projectile stops.
    for (int32_t i = 0; i < hits->GetCount() && phase != kPhaseStopped; ++i) {
      auto* entity = static_cast<TKZEntity*>(hits->GetItem(i));
      NotePassedEntity(entity);
      if (entity == nearest) continue;
      if (entity && entity->IsKindOf(TLocalEntity::kClassId) && CanDamageEntity(this, entity)) {
        uint8_t flags[2];
        HitEntity(entity, flags);
        if (phase == kPhaseStopped) *stoppedByTarget = true;
      } else {
        // An entity that cannot be damaged uses up all the damage that is left.
        ChangeDamage(-DamageTotal(currentDamage), &flight);
      }
    }
  }
  if (*stoppedByTarget && res && res->SticksToTarget()) {
    StickTo(nearest, hitPoint);
    *deflect = false;
  }
}

bool TProjectileE::Deflect(ProjectileFlightState* state, const TEVector3& hitPoint, TEObjectList* hits) {
  // False, with nothing spent, when no deflections are left or no local entity is among the hits;
  // ResolveHits then treats it as an ordinary hit.
  if (deflectionsLeft <= 0) return false;
  // The surface: the hit entity nearest the point gives the normal from its
  // centre (the model ray test of later builds gives the surface's own).
  TKZLocalEntity* surface = nullptr;
  float best = kInfinity;
  for (int32_t i = 0; i < hits->GetCount(); ++i) {
    TEObject* object = hits->GetItem(i);
    if (!object || !object->IsKindOf(TKZLocalEntity::kClassId)) continue;
    auto* entity = static_cast<TKZLocalEntity*>(object);
    const float d = DistanceSquared3(entity->GetEntityBoundingSphere().centre, hitPoint);
    if (!surface || d < best) {
      surface = entity;
      best = d;
    }
  }
  if (!surface) return false;
  TEVector3 normal = Sub(hitPoint, surface->GetEntityBoundingSphere().centre);
  // A hit point exactly at the centre gives no direction, so straight up is used.
  if (NormalizeVector3(&normal) <= 0.0f) normal = {0.0f, 1.0f, 0.0f};
  if (AllowsMultipleCollisions() && IsBlock(surface)) normal = {0.0f, 1.0f, 0.0f};
  --deflectionsLeft;
  TEVector3 direction = state->direction;
  NormalizeVector3(&direction);
  // The course changes only when the projectile moves towards the surface; one already moving away
  // keeps its course, but the deflection is spent.
  if (Dot(direction, normal) < 0.0f) {
    const float speed = std::sqrt(Dot(state->velocity, state->velocity));
    TProjectileR* res = GetProjectileResource();
    const float loss = res ? res->deflection.velocityLoss : 0.0f;
    // Adding twice the normal makes the result point away from the surface with a length of at
    // least 1, so it can be normalised. Direction (0.8, -0.6, 0) on a level surface gives (0.8,
    // 1.4, 0), about (0.50, 0.87, 0) as a unit vector.
    TEVector3 reflected = Add(direction, Mul(normal, 2.0f));
    NormalizeVector3(&reflected);
    state->direction = reflected;
    // The loss is a percentage: speed 20 with a loss of 25 leaves 15.
    state->velocity = Mul(reflected, speed * (1.0f - loss * 0.01f));
  }
  // TestEntity ignores this entity from now on.
  lastDeflecting = surface;
  if (deflectionsLeft == 0) {
    TProjectileR* res = GetProjectileResource();
    if (res) StartFade(res->deflection.fadeDelay, res->deflection.fadeDuration);
  }
  return true;
}

bool TProjectileE::BoneWorldMatrix(TCharacterE* character, int32_t bone, TEMatrix4x4* out) {
  TEMatrix4x4 local;
  if (!character || character->mixer.CopyBoneMatrixScaled(bone, character->GetScale(), &local, true) < 0)
    return false;
  const TKZTransform& at = character->GetWorldTransform();
  TEMatrix4x4 world;
  MatrixFromQuaternionTranslation(at.rotation, at.position, &world);
  // The bone's matrix comes first and the character's second; StickTo multiplies in the same
  // order. The output is written only on success.
  MatrixMultiply(local, world, out);
  return true;
}

void TProjectileE::StickTo(TKZEntity* entity, const TEVector3& hitPoint) {
  TCharacterE* character = AsCharacter(entity);
  if (!character) return;
  int32_t nearest = -1;
  float best = kInfinity;
  // Every bone of the character's table; a slot its model lacks is skipped.
  for (int32_t bone = 0; bone < character->mixer.boneTable.GetCount(); ++bone) {
    TEVector3 position;
    if (character->GetBonePosition(bone, &position) < 0) continue;
    const float d = DistanceSquared3(position, hitPoint);
    if (nearest < 0 || d < best) {
      nearest = bone;
      best = d;
    }
  }
  TEMatrix4x4 bone;
  // Leaves before stuckTo is set, so the projectile is not marked as stuck without a bone to
  // follow.
  if (nearest < 0 || !BoneWorldMatrix(character, nearest, &bone)) return;
  stuckTo = entity;
  boneIndex = nearest;
  // The projectile's world transform in the bone's frame.
  TEMatrix4x4 own;
  MatrixFromQuaternionTranslation(worldTransform.rotation, worldTransform.position, &own);
  TEMatrix4x4 inverse;
  MatrixInverseRigid(bone, &inverse);
  MatrixMultiply(own, inverse, &boneRelative);
}

// --- The end of the flight --------------------------------------------------------------

bool TProjectileE::SpawnTransformItem(const TEVector3& hitPoint) {
  TProjectileR* res = GetProjectileResource();
  TKZWorld* world = GetEntityWorld();
  // No manager means nowhere to add the item. A false answer is also the normal result for a
  // projectile without an item to turn into.
  if (!res || !world || !manager) return false;
  TEResource* target = res->transformToItem.GetTarget();
  if (!target || !target->IsKindOf(TItemR::kClassId)) return false;
  TERef made;
  if (static_cast<TItemR*>(target)->SpawnEntity(made) < 0) return false;
  auto* item = made.As<TKZLocalEntity>();
  if (!item) return false;
  TEVector3 point = res->transformUsesImpactPose ? hitPoint : worldTransform.position;
  // A hit point that is not finite must not reach the item's transform, so the projectile's own
  // position is used.
  if (Vector3IsNotFinite(point)) point = worldTransform.position;
  TKZNode node{-1, -1, -1};
  bool found = false;
  if (res->transformSnapToNode) {
    const TEVector3 start = point;
    // Searches straight down in steps of 0.5, 201 probes at most, and stops at the first one with
    // a node within 1.
    for (float lowered = 0.0f; lowered <= 100.0f && !found; lowered += 0.5f) {
      const TEVector3 probe = {start.x, start.y - lowered, start.z};
      found = FindNodeNear(world, probe, 1.0f, &node);
    }
    float height = point.y;
    if (found && world->GetNodeManagerObject().GetNodeHeight(node, &height) >= 0)
      point.y = height;
    else
      point = start;
  }
  // Added after the snap, so the offset counts from the node's height when one was found.
  point.y += res->transformSpawnYOffset;
  // Starts from the item's own transform, so what is not replaced here, such as its rotation
  // without the impact pose, stays as it was spawned.
  TKZTransform transform = item->GetWorldTransform();
  transform.position = point;
  if (res->transformUsesImpactPose) transform.rotation = worldTransform.rotation;
  item->SetWorldTransform(transform, true);
  if (!found) {
    // The offset has moved the point away from the ground, so the radius grows with it: an offset
    // of 2 searches within 3.
    const float radius = std::fabs(res->transformSpawnYOffset) + 1.0f;
    found = FindNodeNear(world, point, radius, &node);
  }
  if (found) item->SetNode(node);
  return manager->GetRoot().AddEntity(item) >= 0;
}

int32_t TProjectileE::ImpactMaterial() {
  // A ground node goes before the last victim. HitEntity and ResolveHits keep the two apart, since
  // each clears the other's mark.
  if (impactNodeValid) {
    TKZWorld* world = GetEntityWorld();
    auto* terrain = world ? static_cast<TKZTerrain*>(world->GetTerrain()) : nullptr;
    TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
    if (!data) return 0;
    TEVector3 position = {0.0f, 0.0f, 0.0f};
    if (world->GetNodeManagerObject().GetNodePosition(impactNode, &position) < 0) return 0;
    if (data->GetHeight(position.x, position.z) < data->waterLevel) return 5;
    // The terrain set's soil materials are not part of this build: soil 0.
    return 0;
  }
  TEObject* hit = lastHit.Get();
  if (!hit || !hit->IsKindOf(TKZEntity::kClassId)) return 0;
  TKZEntityResource* bound = static_cast<TKZEntity*>(hit)->resource;
  if (!bound || !bound->IsKindOf(TLocalEntityResource::kClassId)) return 0;
  // Translates the resource's material number into the number that selects the deflection media,
  // so 3 becomes 15. A value not listed gives 0, the same as no material.
  switch (static_cast<TLocalEntityResource*>(bound)->impactMaterial) {
    case 1: return 3;
    case 2: return 8;
    case 3: return 15;
    case 4: return 6;
    case 5: return 16;
    case 6: return 17;
    case 7: return 18;
    default: return 0;
  }
}
