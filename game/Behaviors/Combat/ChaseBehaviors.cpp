/*
 * Decides whom a pursuing character may run after, how close it comes and what it leaves behind
 * when the pursuit ends. The behaviours plug into TTargetB: IsValidTarget filters candidates, the
 * chases take their stop distance from ChaseStopRange, and the follows plan through
 * PlanFollowMove, which hands the movement controller a set of nodes around the target. The bomber
 * chase and the lurer follow clear the character's hazard-avoidance bit in Start and set it in
 * Stop, so the two calls must stay paired.
 */
#include "game/Behaviors/Combat/ChaseBehaviors.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace chasebehaviors {

constexpr float kFollowRadiusWithoutStop = 5.0f;

float ChaseDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The source entity of the character's newest effect of the class.
TKZEntity* EffectSource(TCharacterE* character, uint32_t classId) {
  // Without a character or an effect the source is null. The follows test their entity for null
  // first, so a missing lure or corruption matches nobody.
  TCEffect* effect = character ? character->effects.FindExact(classId) : nullptr;
  return effect ? effect->source.As<TKZEntity>() : nullptr;
}

}  // namespace chasebehaviors
using namespace chasebehaviors;

float ChaseStopRange(TTargetB* behavior, TKZEntity* entity) {
  // The qualified call is needed: the chases' GetStopRange override calls this function, so a
  // virtual call here would recurse without end.
  const float range = behavior->TTargetB::GetStopRange(entity);
  if (range > 0.0f) return range;
  TCharacterE* character = behavior->character;
  if (!character) return range;
  const TCharacterR* kind = character->GetCharacterResource();
  // Scale stretches the body's strike range but not the weapon's: strike range 1.5 at scale 2 with
  // a weapon range of 0.5 gives 3.5.
  return (kind ? kind->strikeRange : 0.0f) * character->GetScale() + character->GetWeaponRange();
}

#define VT_CREATES(Resource, Behavior) \
  void Resource::CreateBehavior(TERef& out) { TECreateObject<Behavior>(out); }
VT_CREATES(TChaseBR, TChaseB)
VT_CREATES(TChaseAllBR, TChaseAllB)
VT_CREATES(TChaseBomberBR, TChaseBomberB)
VT_CREATES(TChaseUnLuredBR, TChaseUnLuredB)
VT_CREATES(TFollowVorthaneBR, TFollowVorthaneB)
VT_CREATES(TFollowLurerBR, TFollowLurerB)
VT_CREATES(TFollowEnemyBR, TFollowEnemyB)
VT_CREATES(TFollowCorrupterBR, TFollowCorrupterB)
#undef VT_CREATES

void TChaseBomberBR::SerializeFields(TEStorageStream* stream) {
  TTargetBR::SerializeFields(stream);
  stream->SerializeIntDefault(goHomeDelay, 0, 40);
}

void TChaseBomberBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTargetBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("GoHomeDelay (s)", "How long to wait before returning to the original home location", &goHomeDelay);
}

// ---------------------------------------------------------------------------
// Chases.

uint32_t TChaseAllB::GetTargetClassId() { return TLocalEntity::kClassId; }

bool TChaseAllB::IsValidTarget(TKZEntity* entity) {
  if (!character || !entity || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  DamageQuery query;
  BuildSeekerQuery(character, false, &query);
  // These fields are set after BuildSeekerQuery so that they replace whatever it filled in.
  // Without a resource, immunity is ignored.
  query.askerSide = nullptr;
  query.friendlyAllowed = 1;
  const TTargetBR* own = GetTargetResource();
  query.ignoreImmunity = own ? own->attackImmuneTargets : 1;
  if (!static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query)) return false;
  if (!entity->IsCharacter()) return true;
  auto* candidate = static_cast<TCharacterE*>(entity);
  TGroupE* own_group = character->GetGroup();
  // The null test matters: two characters without a group would otherwise compare equal and count
  // as companions.
  if (own_group && candidate->GetGroup() == own_group) return false;
  return candidate->stateFlags & TCharacterE::kStateControlled ? AcceptsFlaggedTarget() : AcceptsUnflaggedTarget();
}

bool TChaseBomberB::IsValidTarget(TKZEntity* entity) {
  return entity && entity->IsCharacter() && CarriesExplosive(static_cast<TCharacterE*>(entity));
}

namespace chasebehaviors {

// The hazard avoidance is off while the chase runs; a refused start puts it
// back.
int32_t StartWithoutAvoidance(TTargetB* behavior, TCharacterE* owner) {
  // The bit is cleared ahead of the base start, so a move planned inside that call would already
  // run without avoidance.
  if (owner) owner->stateFlags &= ~TCharacterE::kStateAvoidHazards;
  const int32_t started = behavior->TTargetB::Start(owner);
  if (started < 0 && owner) owner->stateFlags |= TCharacterE::kStateAvoidHazards;
  return started;
}

}  // namespace chasebehaviors
using namespace chasebehaviors;

int32_t TChaseBomberB::Start(TCharacterE* owner) { return StartWithoutAvoidance(this, owner); }

void TChaseBomberB::Stop() {
  // The home is made before the base stop because it is worked out from currentTarget. A target
  // that no longer resolves leaves no home.
  if (character && IsMoveTargetSet(currentTarget)) {
    TKZMoveDestination resolved;
    InitMoveDestination(&resolved);
    if (ResolveMoveTarget(&resolved, currentTarget, character->GetEntityWorld()) >= 0) {
      TCTempHomeSetup setup;
      setup.count = 3;
      setup.firstDelay = 1.0f;
      setup.period = 1.0f;
      // The home is stored as a point and node, not as the entity, so it stays put when the target
      // moves on.
      SetMoveTargetPosition(resolved.worldPosition, TKZNode{resolved.nodeX, resolved.nodeZ, resolved.nodeLayer},
                            &setup.home);
      const auto* own = resource && resource->IsKindOf(TChaseBomberBR::kClassId)
                            ? static_cast<const TChaseBomberBR*>(resource)
                            : nullptr;
      // A goHomeDelay of 5 becomes 5,000,000 microseconds; without the bomber resource the delay
      // is 0.
      setup.returnDelay = MicrosecondsFromSeconds(static_cast<float>(own ? own->goHomeDelay : 0));
      TERef made;
      made.Adopt(new TCTempHomeEffect);
      made.As<TCTempHomeEffect>()->SetupHome(setup);
      character->effects.AddEffect(made.As<TCTempHomeEffect>());
      ClearMoveTarget(&setup.home);
    }
  }
  if (character) character->stateFlags |= TCharacterE::kStateAvoidHazards;
  TTargetB::Stop();
}

bool TChaseUnLuredB::IsValidTarget(TKZEntity* entity) {
  if (!entity || !entity->IsCharacter()) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  return candidate->IsAlive() && !candidate->effects.FindExact(TCLuredEffect::kClassId);
}

// ---------------------------------------------------------------------------
// Follows.

int32_t PlanFollowMove(TTargetB* behavior, const TMoveTarget& target, TMovementController* controller) {
  TCharacterE* character = behavior->character;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!controller || !world) return -1;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  // A target that cannot be resolved fails here, before the controller's earlier points are
  // touched.
  if (ResolveMoveTarget(&resolved, target, world) < 0) return -1;
  float stop = behavior->GetStopRange(target.entity.As<TKZEntity>());
  if (stop == 0.0f) stop = kFollowRadiusWithoutStop;
  TKZValueArray<TKZMoveTargetPoint>& points = controller->search.targets.points;
  // Points of an earlier plan are removed first, or the search could still head for ground around
  // an old position.
  points.RemoveRange(0, points.GetCount());
  TKZMoveTargetQuery query;
  query.point = resolved.worldPosition;
  query.innerRadius = 0.0f;
  query.outerRadius = stop;
  world->GetNodeManagerObject().CollectMoveTargets(query, &controller->search.targets);
  return 0;
}

bool TFollowVorthaneB::IsValidTarget(TKZEntity* entity) {
  return entity && entity->IsCharacter() &&
         (static_cast<TCharacterE*>(entity)->stateFlags & TCharacterE::kStateControlled) != 0;
}

void TFollowVorthaneB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // Far is latched: once set, it holds until Stop, so the priority does not flicker while the
  // distance hovers around the stop range.
  if (followPriority == kFar || !character) return;
  const TEVector3 here = character->GetWorldTransform().position;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!IsValidTarget(entity)) continue;
    const float d = ChaseDistance(here, static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position);
    if (d > GetStopRange(entity)) {
      // Far is provisional while the loop runs. With a stop range of 5 and partners at 20 and 3,
      // the first sets 18, then the second sets 16 and ends the search. With no valid partner the
      // priority stays as it was.
      followPriority = kFar;
      continue;
    }
    followPriority = kNear;
    break;
  }
}

void TFollowVorthaneB::Stop() {
  TTargetB::Stop();
  followPriority = kNear;
}

bool TFollowLurerB::IsValidTarget(TKZEntity* entity) {
  return entity && entity == EffectSource(character, TCLuredEffect::kClassId);
}

int32_t TFollowLurerB::Start(TCharacterE* owner) { return StartWithoutAvoidance(this, owner); }

void TFollowLurerB::Stop() {
  if (character) character->stateFlags |= TCharacterE::kStateAvoidHazards;
  TTargetB::Stop();
}

bool TFollowCorrupterB::IsValidTarget(TKZEntity* entity) {
  return entity && entity == EffectSource(character, TCCorruptedEffect::kClassId);
}
