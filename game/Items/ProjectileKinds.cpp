/*
 * Moves the massive and suction projectiles through flight, hits and damage, and turns a bolt's
 * hit on a minion into an effect on the shooter. For a massive projectile, SweepForHits advances
 * the flight, LandInStep corrects ground contact, ChangeDamage turns lost damage into lower speed
 * and smaller scale, and AdvanceAndResolve moves the phase from flying through bouncing or rolling
 * to stopped. The fields phase, stop and rolling carry the outcome of one method to the next.
 * Activate binds the tracker and starts media that Deactivate undoes. A suction projectile picks
 * both damage and prop by the kind of victim.
 */
#include "game/Characters/Skills/Effects.h"
#include "game/Items/ProjectileKinds.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Items/ProjectileResources.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

// The height of the first node surface (block, terrain or walk plane)
// straight below the point within 100 m; the point's own height when none.
float GroundBelow(TKZWorld* world, const TEVector3& at) {
  if (!world) return at.y;
  TKZNodeRayQuery query;
  InitNodeRayQuery(&query, at, {0.0f, -1.0f, 0.0f}, 100.0f, nullptr);
  TKZNodeRayHit hit;
  const bool found = world->GetNodeManagerObject().RayCastNodes(query, &hit);
  ResetNodeRayQuery(&query);
  return found && std::isfinite(hit.distance) ? at.y - hit.distance : at.y;
}

TCharacterE* ProjectileKindsAsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

int32_t MinionTypeOf(TKZEntity* entity) {
  // Gives -1 for anything but a minion and 0 for a minion without a character resource, so callers
  // can tell the two apart.
  if (!entity || !entity->IsKindOf(kMinionClassId)) return -1;
  TCharacterR* bound = ProjectileKindsAsCharacter(entity) ? ProjectileKindsAsCharacter(entity)->GetCharacterResource() : nullptr;
  return bound ? bound->minionColour : 0;
}

}  // namespace

// --- TMassivePE -------------------------------------------------------------------------

namespace {
TMassivePE::PlayerTowerLookup g_towerLookup = nullptr;
}  // namespace

void TMassivePE::SetPlayerTowerLookup(PlayerTowerLookup lookup) { g_towerLookup = lookup; }
VT_HOOK("TMassivePE::SetPlayerTowerLookup", g_towerLookup != nullptr)

void TMassivePE::GrantMultiKill() {
  // Too few kills, no installed lookup, an extra owner that is not an avatar, or no player or
  // tower each end the call quietly. It needs killCount from this flight, which Deactivate sets
  // back to 0.
  if (killCount < kMultiKillCount || !g_towerLookup) return;
  TEObject* extra = ownerExtra.Get();
  if (!extra || !extra->IsKindOf(TAvatarE::kClassId)) return;
  TEObject* player = static_cast<TAvatarE*>(extra)->GetOwningPlayer();
  if (TPlayerTower* tower = player ? g_towerLookup(player) : nullptr) tower->GrantMultiKillAchievement();
}

TMassivePR* TMassivePE::GetMassiveResource() const {
  return resource && resource->IsKindOf(TMassivePR::kClassId) ? static_cast<TMassivePR*>(resource) : nullptr;
}

void TMassivePE::Activate(TKZWorld* world) {
  TProjectileE::Activate(world);
  TMassivePR* res = GetMassiveResource();
  // The counter starts with one full amount in hand, so ChangeDamage fires the first damage-loss
  // media only once more than that amount is lost.
  damageLossCounter = res ? res->damageLossAmount : 10.0f;
  if (res) {
    multimedia.Start(&res->damageLossMedia, this, 0);
    multimedia.Start(&res->stoppedMedia, this, 0);
    TEMatrix4x4 world4;
    MatrixFromQuaternionTranslation(worldTransform.rotation, worldTransform.position, &world4);
    TAttachPlacement placement;
    placement.model = res->GetModel();
    placement.world = &world4;
    tracker.Bind(this, &res->attachTracker, &placement);
  }
  tracker.delayedUnlocks.SetCount(0);
}

void TMassivePE::PlaceAttachPoints() {
  TMassivePR* res = GetMassiveResource();
  if (!res || !tracker.resource) return;
  TEMatrix4x4 world4;
  MatrixFromQuaternionTranslation(worldTransform.rotation, worldTransform.position, &world4);
  TAttachPlacement placement;
  placement.model = res->GetModel();
  placement.world = &world4;
  tracker.UpdateAttachedTransforms(&placement);
}

void TMassivePE::OnTransformChanged() {
  TProjectileE::OnTransformChanged();
  PlaceAttachPoints();
}

void TMassivePE::RemoveFromWorld() {
  // Detaching victims or leaving the world may drop other references, so this one keeps the object
  // alive until the method ends.
  TERef keep(this);
  if (tracker.resource) tracker.DetachAllOfType(254, nullptr);
  TProjectileE::RemoveFromWorld();
}

bool TMassivePE::CanCarryVictim() {
  // One pending unlock blocks new victims even when a point is free. Otherwise 3 used of 4 points
  // accepts one more and 4 of 4 does not.
  if (tracker.delayedUnlocks.GetCount() > 0) return false;
  int32_t used = 0;
  for (const TAttachPointState& state : tracker.states)
    if (state.state != TAttachTrackerParentE::kStateFree) ++used;
  return used < tracker.GetPointCount();
}

void TMassivePE::OnVictimKilled(TKZEntity* victim) {
  TAttachTrackerChildE* child = victim ? GetChildTracker(victim) : nullptr;
  if (!child) return;
  // A negative key means the request was refused, and nothing is attached.
  const int32_t key = child->RequestAttach(254, 0, this, nullptr, nullptr, nullptr);
  if (key < 0) return;
  child->AttachRequest(key, true);
}

void TMassivePE::Deactivate() {
  // Passed entities and kills are cleared so that they do not count in a later flight. The base
  // call comes after the last use of the resource.
  tracker.Unbind();
  if (TMassivePR* res = GetMassiveResource()) {
    multimedia.Stop(&res->damageLossMedia, 0);
    multimedia.Stop(&res->stoppedMedia, 0);
    if (rollingMediaOn) multimedia.Stop(&res->rollingMedia, 0);
  }
  rollingMediaOn = 0;
  passed.SetCount(0);
  killCount = 0;
  TProjectileE::Deactivate();
}

bool TMassivePE::AllowsMultipleCollisions() {
  TMassivePR* res = GetMassiveResource();
  return res && res->allowMultipleCollisions;
}

float TMassivePE::GetFrictionDamageReduction() {
  TMassivePR* res = GetMassiveResource();
  return res ? res->frictionDamageReduction : 0.0f;
}

float TMassivePE::GetElasticity() {
  TMassivePR* res = GetMassiveResource();
  return res ? res->elasticity : 0.0f;
}

void TMassivePE::NotePassedEntity(TKZEntity* entity) {
  if (entity && passed.IndexOf(entity) < 0) passed.Add(entity);
}

bool TMassivePE::WasPassed(TKZEntity* entity) {
  // Without multiple collisions no entity counts as passed. While rolling, a TCustomBE is reported
  // as not passed even when it is in the list.
  if (!AllowsMultipleCollisions()) return false;
  if (rolling && entity && entity->IsKindOfName("TCustomBE")) return false;
  return passed.IndexOf(entity) >= 0;
}

void TMassivePE::OnLanded() {
  // The phase is set on each call, but rollingMediaOn blocks a second start of the media until
  // PlayImpactEffects or Deactivate clears it.
  phase = kPhaseRolling;
  rolling = 1;
  if (rollingMediaOn) return;
  if (TMassivePR* res = GetMassiveResource()) multimedia.Start(&res->rollingMedia, this, 0);
  rollingMediaOn = 1;
}

void TMassivePE::ChangeDamage(float delta, ProjectileFlightState* state) {
  TMassivePR* res = GetMassiveResource();
  const float total = DamageTotal(currentDamage);
  if (delta < -total) delta = -total;
  currentDamage.RaiseCarried(delta);
  const float newTotal = DamageTotal(currentDamage);
  // A launch without damage has no ratio to lose: speed and scale stay.
  const float launchTotal = DamageTotal(launchDamage);
  // The ratio compares with the launch damage and scales initialVelocity, so repeated calls do not
  // compound. With 100 at launch and 30 now, horizontal speed is 0.3 of the initial one; the
  // vertical part is left alone.
  const float ratio = launchTotal > 0.0f ? newTotal / launchTotal : 1.0f;
  if (state) {
    state->velocity.x = ratio * initialVelocity.x;
    state->velocity.z = ratio * initialVelocity.z;
  }
  // With no damage left, a flying projectile deals its major impact, which has damage values of
  // its own. A rolling one only sets stop, which AdvanceAndResolve turns into the stopped phase.
  if (newTotal == 0.0f) {
    if (phase == kPhaseFlying)
      DealMajorImpact();
    else if (phase == kPhaseRolling)
      stop = 1;
  }
  damageLossCounter += delta;
  const float amount = res ? res->damageLossAmount : 10.0f;
  // Each pass pays for one amount lost. With an amount of 10 and the counter at 10, a delta of -25
  // gives -15, then -5, then 5: two notifications. Exactly 10 lost leaves 0 and fires none. The
  // cap of 100 passes ends the loop when the amount is 0 or negative.
  for (int32_t i = 0; i < 100 && damageLossCounter < 0.0f; ++i) {
    TEVector3 direction = {2.0f * RandomUnit() - 1.0f, 2.0f * RandomUnit() - 1.0f, 2.0f * RandomUnit() - 1.0f};
    NormalizeVector3(&direction);
    if (res) multimedia.Fire(&res->damageLossMedia);
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = kMessageDamageLoss;
    message.sender = this;
    Notify(&message);
    damageLossCounter += amount;
  }
  if (res) {
    // With minScale 0.2, scale 1 and ratio 0.3 the result is 0.44. A ratio above 1 is held at the
    // full scale.
    const float scaled = res->minScale + (res->scale - res->minScale) * ratio;
    currentScale = scaled > res->scale ? res->scale : scaled;
  }
}

void TMassivePE::DealMajorImpact() {
  TMassivePR* res = GetMassiveResource();
  if (!res) return;
  DealAreaDamageAt(
      worldTransform.position, res->areaDamageRadius, res->majorImpactDamage, res->majorImpactDriveBack,
      [](TKZEntity*, void*) -> int32_t { return 0; }, this);
}

// Code 1 stops a flying or bouncing projectile unless a target stopped it, and returns false.
// Codes 3 and 4 take over the end state, correct it against the ground and return true. Other
// codes change nothing.
bool TMassivePE::LandInStep(int32_t code, const ProjectileFlightState& end, float remaining,
                            ProjectileFlightState* state, bool stoppedByTarget) {
  TMassivePR* res = GetMassiveResource();
  if (code == 1) {
    if ((phase == kPhaseFlying || phase == kPhaseBouncing) && !stoppedByTarget) {
      *state = end;
      stop = 1;
    }
    return false;
  }
  if (code != 3 && code != 4) return false;
  *state = end;
  if (code == 4) {
    rolling = 1;
    stop = 1;
  }
  state->velocity.y = 0.0f;
  if (rolling) state->direction.y = 0.0f;
  const float radius = (res ? res->UsableColliderRadius() : 0.0f) * currentScale;
  // The sticking kinds have no friction amount: k stays 0.
  float k = 0.0f;
  if (!(res && res->SticksToTarget())) {
    float ground = GroundBelow(GetEntityWorld(), state->position) + radius;
    const float speed = std::sqrt(state->velocity.x * state->velocity.x + state->velocity.z * state->velocity.z);
    // On level ground with speed 2, remaining 0.1 and a reduction of 10, k is -0.2 and the damage
    // falls by 2. A position above the resting height makes the first term positive, so rolling
    // down can win damage back.
    k = (state->position.y - ground) * 10.0f - speed * remaining;
    state->position.y = ground;
    // OnLanded has to run before the phase test below, so that code 4 takes the rolling branch and
    // does not bounce.
    if (code == 4) OnLanded();
    if (phase == kPhaseRolling) {
      ChangeDamage(GetFrictionDamageReduction() * k, state);
    } else {
      const float bounce = -GetElasticity() * end.velocity.y;
      // A fall at -8 with elasticity 0.5 gives a bounce of 4, taken only if it exceeds the radius.
      // The overshoot is mirrored at the resting height: ground 1.0 and end 0.8 give 1.2.
      // Otherwise the vertical velocity stays 0.
      if (GetElasticity() > 0.0f && bounce > 0.0f && bounce > radius) {
        state->position.y = 2.0f * ground - end.position.y;
        state->velocity.y = bounce;
      }
    }
  } else if (phase == kPhaseRolling) {
    ChangeDamage(GetFrictionDamageReduction() * k, state);
  }
  return true;
}

void TMassivePE::RollWithoutHit(float remaining) {
  ChangeDamage(-GetFrictionDamageReduction() * remaining * 0.01f, &flight);
}

// Sets remove only when there is no resource or no fade to run; otherwise the caller's value stays
// and the fade plays.
void TMassivePE::Stopped(int64_t now, const TEVector3& hitPoint, bool* remove) {
  TMassivePR* res = GetMassiveResource();
  phase = kPhaseStopped;
  impactTime = now;
  if (!res) {
    *remove = true;
    return;
  }
  multimedia.Fire(&res->stoppedMedia);
  SpawnTransformItem(hitPoint);
  if (res->impactFadeDuration > 0.0f)
    StartFade(res->fadeOutDelay, res->impactFadeDuration);
  else
    *remove = true;
  GrantMultiKill();
}

void TMassivePE::SweepForHits(int64_t now, int64_t elapsed, TEVector3* hitPoint, bool* remove) {
  if (phase == kPhaseStopped) return;
  AdvanceAndResolve(now, elapsed, hitPoint, remove);
  tracker.Update(now, elapsed);
}

void TMassivePE::AdvanceAndResolve(int64_t now, int64_t elapsed, TEVector3* hitPoint, bool* remove) {
  TKZLocalEntityList hits;
  // elapsed counts microseconds and the flight takes seconds: 16000 becomes 0.016.
  const int32_t result = AdvanceFlight(static_cast<float>(elapsed) * 0.000001f, hitPoint, &hits);
  TMassivePR* res = GetMassiveResource();
  if (result == 0 || !res) return;
  if (!AllowsMultipleCollisions()) {
    phase = kPhaseStopped;
    impactTime = now;
    multimedia.FireByConditionValue(&res->impactMedia, ImpactMaterial(), 0);
    multimedia.Fire(&res->stoppedMedia);
    if (res->impactFadeDuration > 0.0f)
      StartFade(res->fadeOutDelay, res->impactFadeDuration);
    else
      *remove = true;
    return;
  }
  // Because stop is applied first, a projectile that stops in this step skips the impact media,
  // the major impact and the choice between bounce and roll.
  if (stop) phase = kPhaseStopped;
  if (result == 3 || result == 4) {
    // Only the first landing starts from the flying phase, so later bounces do not repeat the
    // major impact.
    if (phase == kPhaseFlying) {
      multimedia.FireByConditionValue(&res->impactMedia, ImpactMaterial(), 0);
      DealMajorImpact();
    }
    if (phase == kPhaseFlying || phase == kPhaseBouncing) {
      if (res->SticksToTarget())
        phase = kPhaseStopped;
      else if (flight.velocity.y != 0.0f)
        phase = kPhaseBouncing;
      else
        OnLanded();
    }
  }
  if (phase == kPhaseStopped) Stopped(now, *hitPoint, remove);
}

void TMassivePE::PlayImpactEffects(int64_t elapsed, const TEVector3& hitPoint) {
  TProjectileE::PlayImpactEffects(elapsed, hitPoint);
  if (!rollingMediaOn) return;
  TMassivePR* res = GetMassiveResource();
  if (!res) return;
  if (phase == kPhaseRolling) {
    multimedia.DriveByTime(&res->rollingMedia);
  } else {
    multimedia.Stop(&res->rollingMedia, 0);
    rollingMediaOn = 0;
  }
}

// --- TSuctionPE -------------------------------------------------------------------------

TSuctionPR* TSuctionPE::GetSuctionResource() const {
  return resource && resource->IsKindOf(TSuctionPR::kClassId) ? static_cast<TSuctionPR*>(resource) : nullptr;
}

int32_t TSuctionPE::PropKindOf(TKZEntity* victim) {
  if (!victim) return -1;
  if (victim->IsKindOf(kMinionClassId)) {
    // The colour values 1, 2, 4 and 8 become the consecutive kinds 1 to 4. Another minion gives -1
    // and does not fall through to kind 6.
    switch (MinionTypeOf(victim)) {
      case 1: return 1;
      case 2: return 2;
      case 4: return 3;
      case 8: return 4;
      default: return -1;
    }
  }
  if (victim->IsKindOf(TAvatarE::kClassId)) return 5;
  if (ProjectileKindsAsCharacter(victim)) return 6;
  return -1;
}

TEResource* TSuctionPE::ChooseSuckableProp(int32_t kind) {
  TSuctionPR* res = GetSuctionResource();
  if (!res) return nullptr;
  if (kind == 0) {
    int32_t count = 0;
    // Links without a target are left out of the draw. With targets in slots 0, 3 and 5 the count
    // is 3, and n = 1 passes slot 0 and returns slot 3.
    for (TSuckablePropOLinkR& link : res->onDestroy) count += link.GetTarget() ? 1 : 0;
    if (count == 0) return nullptr;
    int32_t n = RandomRange(0, count - 1);
    for (TSuckablePropOLinkR& link : res->onDestroy) {
      TEResource* target = link.GetTarget();
      if (!target) continue;
      if (n-- == 0) return target;
    }
    return nullptr;
  }
  if (kind >= 1 && kind <= TSuctionPR::kOnHitCount) return res->onHit[kind - 1].GetTarget();
  return nullptr;
}

TSuckablePropOE* TSuctionPE::SpawnSuckableProp(int32_t kind) {
  TKZEntity* shooter = static_cast<TKZEntity*>(owner.Get());
  if (!shooter) return nullptr;
  TEResource* prop = ChooseSuckableProp(kind);
  if (!prop || !prop->IsKindOf(TKZEntityResource::kClassId)) return nullptr;
  TERef made;
  if (static_cast<TKZEntityResource*>(prop)->SpawnEntity(made) < 0) return nullptr;
  auto* entity = made.As<TKZLocalEntity>();
  if (!entity) return nullptr;
  TCSpawnRequest request;
  request.position = worldTransform.position;
  request.node = TKZNode{-1, -1, -1};
  request.rotation = worldTransform.rotation;
  request.reserved = 0;
  if (PlaceEntityInWorld(GetEntityWorld(), &request, entity) < 0) return nullptr;
  if (entity->IsKindOf(TSuckablePropOE::kClassId)) {
    static_cast<TSuckablePropOE*>(entity)->StartSuck(shooter);
    return static_cast<TSuckablePropOE*>(entity);
  }
  return nullptr;
}

void TSuctionPE::HitEntity(TKZEntity* victim, uint8_t flags[2]) {
  TProjectileE::HitEntity(victim, flags);
  if (!victim) return;
  const int32_t kind = PropKindOf(victim);
  if (kind > 0) SpawnSuckableProp(kind);
}

void TSuctionPE::FillDamageValues(TKZEntity* victim, TDamageValues* out) {
  TSuctionPR* res = GetSuctionResource();
  TCharacterE* character = ProjectileKindsAsCharacter(victim);
  // This test comes before the choice by kind, so a character already being sucked in gets default
  // damage values whatever the resource holds.
  if (character && character->behaviorManager.behaviors.FindClassId(kSuckedIntoBehaviorClassId) >= 0) {
    *out = TDamageValues{};
    return;
  }
  if (!res) {
    *out = currentDamage;
  } else if (victim && victim->IsKindOf(kMinionClassId)) {
    *out = res->minionDamage;
  } else if (victim && victim->IsKindOf(TAvatarE::kClassId)) {
    *out = res->avatarDamage;
  } else if (character) {
    *out = res->otherCharacterDamage;
  } else if (victim && victim->IsKindOf(TDamageOE::kClassId)) {
    *out = res->damageObjectDamage;
  } else {
    *out = currentDamage;
  }
}

// --- Bolts ------------------------------------------------------------------------------

namespace {

// The shooter takes the struck minion over; blue minions are never taken.
void PlaceBoltEffect(TProjectileE* bolt, TKZEntity* victim, uint8_t flags[2],
                     void (*place)(TCharacterE*, const TLocalEntityList&)) {
  // The flags are cleared before the first test, so they are 0 even when the bolt has no effect.
  flags[0] = flags[1] = 0;
  if (!victim || !victim->IsKindOf(kMinionClassId) || MinionTypeOf(victim) == 8) return;
  TCharacterE* shooter = ProjectileKindsAsCharacter(bolt->owner.Get());
  if (!shooter) return;
  TLocalEntityList targets;
  targets.Add(victim);
  place(shooter, targets);
}

}  // namespace

// TProjectileE::HitEntity is not called, so the base handling of a hit does not run for this bolt.
void TLurePE::HitEntity(TKZEntity* victim, uint8_t flags[2]) { PlaceBoltEffect(this, victim, flags, PlaceLurer); }

void TCorruptPE::HitEntity(TKZEntity* victim, uint8_t flags[2]) {
  PlaceBoltEffect(this, victim, flags, PlaceCorrupter);
}
