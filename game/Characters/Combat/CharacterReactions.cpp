// A character's body reactions: stumbling back from a blow, the hit-hard
// reaction, falling, being sucked in by a vacuum gun, and the stealth delay
// and test. Each either refuses or hands a behaviour or an effect to the
// character; the behaviour drives the body.
#include "base/Memory/EHeap.h"
#include "game/Characters/Combat/CharacterReactions.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterSkills.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Settings/System/CombatSettings.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

// Pi/2 rounded to float. PlummetTowards treats angles strictly beyond it, either way, as straight
// up or straight down.
constexpr float kCharacterReactionsQuarterTurn = 1.5707964f;
// Stealth: who is looked for beyond the touch range, and how near blocks.
constexpr float kStealthSearchExtra = 1.1f;
constexpr float kStealthBlockDistance = 0.6f;

// Fallback source for StartHitHard when the character's own delay values are negative or it has no
// resource. The function-local static is initialised once, on the first call, and the same object
// is returned afterwards.
const TCombatRS& ReactionCombatDefaults() {
  // Made once from the C runtime's heap and never destroyed: the first caller
  // is often the simulation thread, whose own heap is gone by the time the
  // program exits.
  static const TCombatRS* defaults = [] {
    TEHeapScopeGuard crt(nullptr);
    return new TCombatRS;
  }();
  return *defaults;
}

}  // namespace

// ---------------------------------------------------------------------------
// Behaviour manager: the reactions' side.

TCBehavior* TCBehaviorManager::FindStartableBehavior(uint32_t classId) const {
  // List order decides: the first behaviour of the class that is both applicable and able to start
  // wins, so a later one of the same class serves when an earlier one refuses. Null means that
  // none can start now.
  for (int32_t i = 0; i < behaviors.GetCount(); ++i) {
    TEObject* item = behaviors.GetItem(i);
    if (!item || !item->IsKindOf(classId)) continue;
    auto* behavior = static_cast<TCBehavior*>(item);
    if (behavior->IsApplicable() && behavior->CanStart()) return behavior;
  }
  return nullptr;
}

void TCBehaviorManager::AddBehavior(TCBehavior* behavior) {
  // Being in this list does not by itself make a behaviour a candidate for automatic selection;
  // BeginFalling therefore also adds its fall to alwaysCandidates and rebuilds the candidates.
  if (behavior) behaviors.Add(behavior);
}

// ---------------------------------------------------------------------------
// Stumbles and hit-hard.

bool TCharacterE::BehaviorRefusesInterruption() {
  // With nothing running there is nothing to protect, so the answer is false and the reaction may
  // go ahead.
  TCBehavior* running = behaviorManager.GetRunning();
  return running && !running->IsInterruptibleByReaction();
}

int32_t TCharacterE::StumbleBackFrom(const TEVector3& origin, float strength) {
  if (BehaviorRefusesInterruption()) return -1;
  const TCharacterR* own = GetCharacterResource();
  const float driveback = own ? own->driveback : 0.0f;
  // Not above the resistance (a NaN strength is not above it either).
  if (!(strength > driveback)) return -1;
  auto* stumble = static_cast<TStumbleBackBE*>(behaviorManager.FindStartableBehavior(TStumbleBackBE::kClassId));
  if (!stumble) return -1;
  // The stumble found is one of the manager's own, reused from blow to blow, so its source point
  // must be renewed before it is handed over or it would still hold the earlier one.
  stumble->sourcePoint = origin;
  return behaviorManager.QueueBehavior(stumble) < 0 ? -1 : 0;
}

int32_t TCharacterE::StumbleBack(const TEVector3& source, float strength) {
  if (BehaviorRefusesInterruption()) return -1;
  const TCharacterR* own = GetCharacterResource();
  const float resistance = own ? own->driveback : 0.0f;
  if (!(strength > resistance)) return -1;
  auto* stumble = static_cast<TStumbleBackBE*>(behaviorManager.FindStartableBehavior(TStumbleBackBE::kClassId));
  if (!stumble) return -1;
  stumble->sourcePoint = source;
  // Forced rather than queued, so this path has no queue refusal to report. The test for an
  // uninterruptible behaviour at the top still applies.
  behaviorManager.ForceBehavior(stumble);
  return 0;
}

int32_t TCharacterE::StartHitHard(const TEVector3& origin) {
  // The effect added further down doubles as the cooldown: as long as one is present, another
  // hit-hard is refused.
  if (effects.FindExact(TCHitHardEffect::kClassId) || BehaviorRefusesInterruption()) return -1;
  const TCharacterR* own = GetCharacterResource();
  // Slots 32 and 33 carry the character's own repeat delay and its spread. A negative value means
  // not set, and each is replaced by the combat default separately, so a character may override
  // just one of them.
  float delay = own ? own->effectDefenses.values[32] : -1.0f;
  float delta = own ? own->effectDefenses.values[33] : -1.0f;
  if (delay < 0.0f) delay = ReactionCombatDefaults().hitHardRepeatDelay;
  if (delta < 0.0f) delta = ReactionCombatDefaults().hitHardRepeatDelayDelta;
  // A delay of 2 with a delta of 0.5 gives a lifetime between 1.5 and 2.5 seconds.
  const float lifetime = RandomRangeFloat(delay - delta, delay + delta);
  // One tick, after the lifetime: the effect lasts that long and blocks the
  // next reaction meanwhile.
  TERef effect;
  effect.Adopt(new TCHitHardEffect);
  TCEffectSetup setup;
  setup.count = 1;
  setup.firstDelay = lifetime;
  effect.As<TCEffect>()->Setup(setup);
  effects.AddEffect(effect.As<TCEffect>());
  TERef behavior;
  // Unlike the stumbles, this behaviour is made anew for each reaction, so the character's
  // behaviour list need not contain one.
  behavior.Adopt(new THitHardBE);
  behavior.As<THitHardBE>()->sourcePoint = origin;
  behaviorManager.QueueBehavior(behavior.As<TCBehavior>());
  return 0;
}

// ---------------------------------------------------------------------------
// Falls.

float TCharacterE::BeginFalling(const TEVector3& velocity) {
  // Mounted state 2 cannot fall: nothing is changed and 0 is returned. TFallB::IsApplicable
  // refuses the same state, so the two tests must stay in step.
  if (IsMounted() == 2) return 0.0f;
  // Nothing here queues or starts the fall. It is left to the manager's automatic selection, which
  // is therefore switched on, with the falling flag below making TFallB applicable.
  behaviorManager.automaticSelection = 1;
  // An existing fall behaviour is reused, so the creation below happens at most once for as long
  // as the manager keeps it.
  auto* fall = static_cast<TFallB*>(behaviorManager.FindLastBehavior(TFallB::kClassId));
  if (!fall) {
    TERef made;
    made.Adopt(new TFallB);
    fall = made.As<TFallB>();
    behaviorManager.AddBehavior(fall);
    fall->Reset(this);
    // Always a candidate, as a kind's own "Plummet" is: without this a kind
    // that lists none would never be picked to fall.
    behaviorManager.alwaysCandidates.Add(fall);
    behaviorManager.RebuildCandidates();
  }
  // The new velocity replaces the stored one; it is not added to it. TFallB::Start is what passes
  // it to the plummet, so a call during a running fall does not alter the request already made.
  fall->velocity = velocity;
  stateFlags |= kStateFalling;
  return velocity.z;
}

bool TFallB::IsApplicable() {
  return character && (character->stateFlags & TCharacterE::kStateFalling) && !character->IsInertCorpse() &&
         character->IsMounted() != 2;
}

int32_t TFallB::Start(TCharacterE* owner) {
  if (TCBehavior::Start(owner) < 0 || !character) return -1;
  // The flag is tested again because Start can be reached without IsApplicable having been asked
  // just before; without it a character that is not falling would plummet.
  if (!(character->stateFlags & TCharacterE::kStateFalling)) return -1;
  bool offersSlide = character->IsKindOf(TAvatarE::kClassId);
  const TCBehaviorPickSelection& picks = character->behaviorManager.selection;
  // Avatars skip the search, since they count as offering a slide anyway. For others the loop ends
  // at the first slide behaviour in the current selection.
  for (int32_t i = 0; i < picks.GetCount() && !offersSlide; ++i) {
    const TCBehavior* candidate = picks.GetEntry(i).behavior;
    offersSlide = candidate && candidate->IsKindOf(kSlideBehaviorClassId);
  }
  TCLaunchRecord request;
  request.velocity = velocity;
  request.ignoredLayer = -1;
  request.failOnForcedSlide = offersSlide ? 1 : 0;
  // The returned id is kept because HandleEvent uses it to tell this plummet's events from those
  // of other actions.
  actionId = character->StartPlummet(GetActionSelection(), request);
  if (actionId >= 0) {
    fallState = kFalling;
    return 0;
  }
  actionId = -1;
  // A plummet that cannot start is treated like one that failed: the character dies of the fall at
  // once, and the behaviour is marked finished although Start reports -1.
  character->Die(nullptr, kDeathKindFall, false, false, nullptr);
  flags |= kFlagFinished;
  fallState = kDied;
  return -1;
}

void TFallB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // A stop asked for in mid-fall has to wait: the behaviour ends only when the plummet action
  // reports success or failure. In the other states the request finishes it on the next update.
  if ((flags & kFlagStopRequested) && fallState != kFalling) flags |= kFlagFinished;
}

int32_t TFallB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Events of other actions pass through untouched, as do all action events once actionId has been
  // set to -1.
  if (actionId < 0 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    // Cleared before Die, so that a further event for the same action, even one raised while
    // dying, is ignored and the death is not repeated.
    actionId = -1;
    if (character) character->Die(nullptr, kDeathKindFall, false, false, nullptr);
    flags |= kFlagFinished;
    fallState = kDied;
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    actionId = -1;
    flags |= kFlagFinished;
    fallState = kLanded;
  }
  return event.kind;
}

void TFallB::Stop() {
  TCBehavior::Stop();
  // Leaves the object ready for reuse by the next BeginFalling. Clearing the falling flag as well
  // keeps IsApplicable false until then; otherwise the fall could be selected again straight after
  // landing.
  velocity = {0.0f, 0.0f, 0.0f};
  actionId = -1;
  fallState = kNotFalling;
  if (character) character->stateFlags &= ~TCharacterE::kStateFalling;
}

// The angle is in radians above the horizontal. With angle 0.5236 (30 degrees), speed 10 and a
// target 3 away in x and 4 in z, the horizontal part is 8.66, giving x 5.2, z 6.93 and y 5.
float TCharacterE::PlummetTowards(const TEVector3& target, float angle, float speed) {
  const float magnitude = std::fabs(speed);
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  if (angle < -kCharacterReactionsQuarterTurn) {
    velocity.y = -magnitude;
  } else if (angle > kCharacterReactionsQuarterTurn) {
    velocity.y = magnitude;
  } else {
    // A NaN angle lands here and gives a NaN velocity: the fall takes it as
    // given, as it takes any caller's.
    const TEVector3& from = worldTransform.position;
    // The target's height is left out: it supplies only the compass direction, while the angle
    // alone sets the climb.
    TEVector3 direction = {target.x - from.x, 0.0f, target.z - from.z};
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // Keeps the sign of the speed, so a negative speed throws the character away from the target,
    // while the vertical part uses the magnitude.
    const float horizontal = std::cos(angle) * speed;
    // A target directly above or below has no horizontal direction. Skipping it avoids a division
    // by zero and leaves a purely vertical velocity.
    if (length > 0.0f && std::isfinite(length)) {
      velocity.x = direction.x / length * horizontal;
      velocity.z = direction.z / length * horizontal;
    }
    velocity.y = std::sin(angle) * magnitude;
  }
  return BeginFalling(velocity);
}

// ---------------------------------------------------------------------------
// Suction.

void TCharacterE::OnVacuumProjectileHit(TKZEntity* projectile, TKZEntity* owner) {
  // A character already held by a source ignores further hits entirely: no feedback, no stealth
  // delay and no loss of buffer.
  if (!projectile || suctionSource) return;
  TKZEntityResource* bound = projectile->resource;
  if (!bound || !bound->IsKindOf(TLocalEntityResource::kClassId)) return;
  const TSuctionHitValues* values = static_cast<TLocalEntityResource*>(bound)->GetSuctionHitValues();
  if (!values) return;
  // Holds a reference to the character for the rest of the call, so that it outlives whatever the
  // calls below set off.
  TERef keep(this);
  // Feedback to the player whose own character is hit.
  if (IsKindOf(TAvatarE::kClassId) || (stateFlags & kStateControlled)) {
    TEObject* player = group.Get();
    if (player && player->IsKindOfName("TPlayerE")) {
      const float payload[3] = {values->feedbackLeft, values->feedbackRight, values->feedbackDuration};
      static_cast<TKZEntity*>(player)->SendImageCommand(kImageEventDamageFeedback, payload,
                                                        static_cast<int32_t>(sizeof(payload)));
    }
  }
  // Applied on each hit that gets this far, whether or not the buffer is used up.
  ForceStealthDelay(values->cloakingDelay);
  // The buffer stops at 0; used up, a local entity's gun takes the character.
  vacuumImpactBuffer.value = std::max(0.0f, vacuumImpactBuffer.value - values->suctionDamage);
  // With a buffer of 10 and a suction damage of 4, three hits leave 6, 2 and 0, and the third
  // takes the character. An owner that is not a local entity still drains the buffer but never
  // becomes the source.
  if (vacuumImpactBuffer.value <= 0.0f && owner && owner->IsKindOf(TLocalEntity::kClassId)) SetSuctionSource(owner);
}

void TCharacterE::RefillVacuumImpactBuffer(float seconds) {
  const TSuckIntoCharacterBufferTrackerR* settings = vacuumImpactBuffer.settings;
  if (!settings) return;
  // Capped at the maximum: value 8, rate 5 and one second give 10 when maxHitPoints is 10, not 13.
  vacuumImpactBuffer.value =
      std::min(vacuumImpactBuffer.value + seconds * settings->regenRate, settings->maxHitPoints);
}

bool TCharacterE::SetSuctionSource(TKZEntity* source) {
  if (!source || suctionSource) return false;
  // Without a sucked-into behaviour nothing could act on the source, yet it would block later
  // hits, so it is not stored.
  if (!behaviorManager.FindLastBehavior(kSuckedIntoBehaviorClassId)) return false;
  suctionSource = source;
  return true;
}

void TCharacterE::UpdateSuckedInto() {
  if (!suctionSource || !(stateFlags & kStateControlled)) return;
  TCBehavior* sucked = behaviorManager.FindLastBehavior(kSuckedIntoBehaviorClassId);
  // Makes repeated calls harmless: once the manager has a sucked-into behaviour under way, it is
  // not queued again.
  if (!sucked || behaviorManager.HasBehaviorOfClass(kSuckedIntoBehaviorClassId)) return;
  behaviorManager.QueueBehavior(sucked);
}

int32_t TCharacterE::SetUpSuctionMotion(TCSuctionMotion* record) {
  if (!record) return 0;
  // The hook-up is reset while its old contents are still there; the assignment below then
  // overwrites the whole record with defaults.
  ResetHookUpInstance(&record->hookUp);
  *record = TCSuctionMotion{};
  const TCVacuumGunSR* gun = nullptr;
  for (const TERef& held : skillManager.list) {
    TEObject* skill = held.Get();
    if (!skill || !skill->IsKindOf(TCVacuumGunS::kClassId)) continue;
    gun = static_cast<TCVacuumGunS*>(skill)->GetGun();
    break;
  }
  if (gun) {
    // A failed attachment costs only the hook-up, which is reset; the force values are still
    // filled in and the call still succeeds.
    if (AttachHookUpInstance(GetModelResource(), &mixer, &record->hookUp, const_cast<TKZHookUpR*>(&gun->gunHookUp),
                             this, GetScale()) < 0)
      ResetHookUpInstance(&record->hookUp);
    const TCVGSSuctionForceR& force = gun->suctionForce;
    // Drawn afresh on each call, so two pulls by one gun may differ: the default range is 60 to
    // 80. The maximum speed is taken as it is.
    record->acceleration = RandomRangeFloat(force.minAcceleration, force.maxAcceleration);
    record->initialSpeed = RandomRangeFloat(force.minInitialSpeed, force.maxInitialSpeed);
    record->maxSpeed = force.maxSpeed;
  } else {
    // Without a vacuum gun the pull starts from rest with fixed values and has no hook-up.
    record->acceleration = 100.0f;
    record->initialSpeed = 0.0f;
    record->maxSpeed = 100.0f;
  }
  record->further[0] = 0.9f;
  record->further[1] = 0.5f;
  return 0;
}

// ---------------------------------------------------------------------------
// Stealth.

void TCharacterE::ForceStealthDelay(float seconds) {
  // Scripts and data may hand any float: a span beyond the time range
  // saturates (MicrosecondsFromSeconds) and so does the sum.
  const int64_t span = seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0;
  const int64_t until = AddMicrosecondsSaturated(localTime, span);
  // The block can be extended but never shortened: with 5 seconds left, a request for 2 changes
  // nothing and one for 8 moves the end. A zero, negative or NaN request ends at the present and
  // so has no effect on a running block.
  if (until > stealthBlockedUntil) stealthBlockedUntil = until;
}

bool TCharacterE::CanEnterStealth() {
  if (localTime < stealthBlockedUntil) return false;
  TKZWorld* world = GetEntityWorld();
  if (!world) return true;
  // The callback captures nothing, so the searching character and the result travel through the
  // handler's user pointer. The struct lives on this stack frame, which is enough because the
  // answer is read right after the visit.
  struct Search {
    TCharacterE* self;
    bool blocked;
  } search{this, false};
  TKZEOctreeHandler handler;
  handler.user = &search;
  handler.callback = [](TKZLocalEntity* entity, void* user, bool* carryOn) {
    auto* state = static_cast<Search*>(user);
    if (state->blocked || entity == state->self || !entity->IsKindOf(TCharacterE::kClassId)) return;
    auto* candidate = static_cast<TCharacterE*>(entity);
    const TCharacterR* kind = candidate->GetCharacterResource();
    // Critters and friendly characters never prevent stealth, however near they are.
    if (kind && kind->critter) return;
    if (state->self->GetHostility(candidate) == TCharacterE::kFriendly) return;
    TMoveTarget location;
    SetMoveTargetEntity(candidate, &location);
    float distance = 0.0f;
    // When no distance to the location can be had, the straight line between the two world
    // positions stands in, so the candidate is still judged.
    if (state->self->DistanceToLocation(location, &distance) < 0) {
      const TEVector3& a = state->self->worldTransform.position;
      const TEVector3& b = candidate->worldTransform.position;
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // A point inside the candidate's capsule (negative distance) is as near
    // as can be.
    if (distance <= kStealthBlockDistance) {
      state->blocked = true;
      *carryOn = false;
    }
  };
  // The sphere only gathers candidates; the distance test in the callback decides. A touch range
  // of 1 searches 2.1 around the character, yet only those within 0.6 block.
  const float radius = GetTouchRange() + kStealthSearchExtra;
  world->GetEntityManager().GetEntityOctree().VisitSphere(
      TRESphere{worldTransform.position, radius > 0.0f ? radius : 0.0f}, handler);
  return !search.blocked;
}
