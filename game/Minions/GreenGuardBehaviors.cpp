// The green guards' stealth cycle (the stealth guard and the green flag
// bearer) and the leap-and-ride attack that starts from it.
#include "game/Minions/GreenGuardBehaviors.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "game/Actions/Creatures/EnchantmentActions.h"
#include "game/Characters/Combat/SlipperyDetachTracker.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionInternal.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Skills/Skill.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kResetBehaviorClassId = 0x469018;  // TResetMB
// Seconds, used when the minion's settings or the stealth group of its level cannot be found.
constexpr float kDefaultStealthMinDelay = 2.0f;
constexpr float kDefaultStealthMaxDelay = 2.3f;
// Selectors of the state animations: riding a character, and the recovery
// idle.
constexpr int32_t kRideAnimation = 4096;
constexpr int32_t kRecoveryAnimation = 0x800000;
constexpr int32_t kFallbackAnimationKind = 3;
// The strikes from the ride on something that is no character.
constexpr uint32_t kSneakStrikeFlags = 2048;
constexpr uint32_t kCriticalStrikeFlags = 2;
constexpr float kScoreDistance = 30.0f;

TMinionE* GreenMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

// Seconds from a pack as a span: NaN, negative and tiny values 0, huge ones
// saturated.
int64_t GreenSpan(float seconds) { return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0; }

bool GreenMoving(const TCharacterE* character) {
  return character->moveTrack.Count() > 0 || character->motion.currentSpeed != 0.0f;
}

// Having started the stealth action is not enough: it must be the current action and report itself
// ready before an attack may come out of it.
bool GreenStealthSettled(TCharacterE* character) {
  TActionEntity* current = character->actionControl.GetCurrentAction();
  return current && current->IsKindOf(TCStealthAE::kClassId) &&
         static_cast<TCStealthAE*>(current)->IsReadyForCombat();
}

TEVector3 GreenPosition(TKZEntity* entity) {
  return entity && entity->IsKindOf(TKZLocalEntity::kClassId)
             ? static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position
             : TEVector3{0.0f, 0.0f, 0.0f};
}

float GreenDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The distance from the minion to the nearest point of the entity;
// +infinity when none is found.
float GreenTargetDistance(TCharacterE* minion, TKZEntity* entity) {
  TMoveTarget location;
  SetMoveTargetEntity(entity, &location);
  float distance = 0.0f;
  minion->DistanceToLocation(location, &distance);
  ClearMoveTarget(&location);
  return std::max(distance, 0.0f);
}

// A null entity, one of another kind and one without a life tracker all read as 0, which
// IsRideable and Update treat like a dead victim.
float GreenLifeOf(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return 0.0f;
  TLifeTrackerE* life = static_cast<TLocalEntity*>(entity)->GetLifeTracker();
  return life ? life->life : 0.0f;
}

bool GreenIsDead(TKZEntity* entity) {
  return !entity || !entity->IsKindOf(TLocalEntity::kClassId) || static_cast<TLocalEntity*>(entity)->IsDead();
}

const char* GreenNameOf(TKZEntity* entity) {
  const TKZEntityResource* kind = entity ? entity->GetResource() : nullptr;
  return kind ? kind->GetName().CStr() : "";
}

// The damage bonus of the ride's strike skill (sneak attack or critical
// strike): the one of "Skill Level" when that is above 0, else the first
// of its class; null without one. Its multimedia into `media`.
const TDamageValues* GreenStrikeBonus(TCharacterE* minion, bool sneak, int32_t level, TMultimediaR** media) {
  *media = nullptr;
  const uint32_t classId = sneak ? TCSneakAttackStrikeS::kClassId : TCCriticalStrikeS::kClassId;
  const TCSkillList& skills = minion->skillManager.list;
  TCSkill* skill = nullptr;
  // When FindSkillOfClass finds nothing for the asked level, the first skill of the class is not
  // tried instead, and the strike goes out without a bonus.
  if (level > 0) {
    skill = FindSkillOfClass(skills, classId, level);
  } else {
    for (int32_t i = 0; i < skills.GetCount() && !skill; ++i)
      if (auto* one = static_cast<TCSkill*>(skills.GetItem(i)); one && one->GetClassId() == classId)
        skill = one;
  }
  TCSkillResource* kind = skill ? skill->GetResource() : nullptr;
  // The multimedia and the returned bonus both point into the skill's resource. The caller owns
  // neither and should use them at once, as AttachedTick does.
  if (kind) *media = &kind->multimedia;
  if (kind && kind->IsKindOf(TCSneakAttackStrikeSR::kClassId))
    return &static_cast<TCSneakAttackStrikeSR*>(kind)->damageBonus;
  if (kind && kind->IsKindOf(TCCriticalStrikeSR::kClassId))
    return &static_cast<TCCriticalStrikeSR*>(kind)->damageBonus;
  return nullptr;
}

}  // namespace

// Gives the local time from which the character may cloak. greenTime only decides whether a delay
// applies; its length is drawn from the settings. With the default delays, a minion at 12 s whose
// greenTime is 20 s gets a time between 14.0 and 14.3 s, while one whose greenTime is 11 s gets 12
// s and may cloak at once.
int64_t GreenCloakTime(TCharacterE* character) {
  TMinionE* minion = GreenMinion(character);
  if (!character) return 0;
  const int64_t now = character->localTime;
  if (!minion || minion->greenTime <= now) return now;
  float low = kDefaultStealthMinDelay, high = kDefaultStealthMaxDelay;
  if (const TMinionRS* settings = MinionSettingsOfResource(minion->GetCharacterResource()))
    if (const TMinionStealthRS* stealth = settings->GetStealthGroup(minion->GetMinionLevel())) {
      low = stealth->minDelay;
      high = stealth->maxDelay;
    }
  // Written with a negation so that a NaN limit is caught along with a swapped pair; the range
  // then shrinks to the lower limit.
  if (!(low <= high)) high = low;
  return AddMicrosecondsSaturated(now, GreenSpan(RandomRangeFloat(low, high)));
}

bool GreenMayStayStealthed(TCharacterE* minion) { return minion && minion->CanEnterStealth(); }

// ---- The stealth guard ----------------------------------------------------------

void TGreenGuardStealthMB::ResetStealth() {
  // Clears stealthCounted without touching character->stealthCount. A share still counted must be
  // given back first, as Stop does, or the character's count stays one too high.
  stealthState = kStealthNone;
  stealthActionId = -1;
  cloakActionId = -1;
  cloakAt = 0;
  stealthCounted = 0;
  resetRequested = 0;
}

void TGreenGuardStealthMB::ResetGuardState() {
  TGuardMB::ResetGuardState();
  ResetStealth();
}

void TGreenGuardStealthMB::Cloak() {
  // The flag holds this behavior's single share in the character's counter, so repeated calls
  // cannot raise it twice and Uncloak lowers it exactly once.
  if (!stealthCounted) {
    ++character->stealthCount;
    stealthCounted = 1;
  }
  mayEngage = 0;
  const int32_t id = character->StartStealth();
  if (id < 0) {
    // SetStealthState has already stored kCloaked when it calls Cloak, so this nested change runs
    // Uncloak, which returns the share just taken, and then draws a new cloak time for the next
    // attempt.
    SetStealthState(kWaiting);
    return;
  }
  // Two copies of the id: HandleEvent clears stealthActionId when the action ends, while
  // cloakActionId remembers which action was the cloak. Uncloak interrupts only while both agree,
  // that is, while the cloak is still running.
  stealthActionId = cloakActionId = id;
}

void TGreenGuardStealthMB::Uncloak() {
  if (stealthCounted) {
    --character->stealthCount;
    stealthCounted = 0;
  }
  // stealthActionId is kept here, so that the end event of the interrupted action is still
  // recognised in HandleEvent. A stop asked for while cloaked relies on that event to finish the
  // cycle.
  if (cloakActionId >= 0 && stealthActionId == cloakActionId) character->QueueInterruptAction();
  cloakActionId = -1;
}

// Undoes what the old state set up, stores the new state, then runs its entry step. The store must
// come before the entry step because Cloak can change the state again from within. Without a
// character nothing changes.
void TGreenGuardStealthMB::SetStealthState(int32_t next) {
  if (!character) return;
  switch (stealthState) {
    case kVisible:
    case kWaiting:
      mayEngage = 0;
      break;
    case kCloaked:
      Uncloak();
      break;
    default:
      break;
  }
  stealthState = next;
  switch (next) {
    case kVisible:
      mayEngage = 1;
      break;
    case kWaiting:
      mayEngage = 1;
      cloakAt = GreenCloakTime(character);
      break;
    case kCloaked:
      Cloak();
      break;
    default:
      break;
  }
}

void TGreenGuardStealthMB::EndCycle() {
  // The finished flag is set here whatever the state; moving to kEnded then uncloaks if needed.
  // UncloakToVisible refuses to leave kEnded, so late idle callbacks cannot restart the cycle.
  flags |= kFlagFinished;
  SetStealthState(kEnded);
}

void TGreenGuardStealthMB::UncloakToVisible() {
  if (stealthState == kEnded) return;
  SetStealthState(kVisible);
  mayEngage = 1;
}

int32_t TGreenGuardStealthMB::Start(TCharacterE* owner) {
  const int32_t started = TGuardMB::Start(owner);
  if (started < 0) return started;
  SetStealthState(kVisible);
  return 0;
}

int32_t TGreenGuardStealthMB::BeginGuardIdle() {
  if (stealthState == kVisible) SetStealthState(kWaiting);
  return 0;
}

// One step of the cycle: visible goes to waiting, waiting to cloaked once cloakAt is reached, and
// cloaked back to waiting when stealth is no longer allowed. While stealth is refused, waiting
// drops to visible and the next tick enters waiting again with a new cloakAt, so the delay starts
// afresh once permission returns.
void TGreenGuardStealthMB::StepStealth() {
  const bool deadOrStopping = character->IsDead() || (flags & kFlagStopRequested);
  switch (stealthState) {
    case kVisible:
      if (!deadOrStopping) SetStealthState(kWaiting);
      break;
    case kWaiting:
      if (deadOrStopping)
        SetStealthState(kVisible);
      else if (!GreenMayStayStealthed(character))
        SetStealthState(kVisible);
      else if (character->localTime >= cloakAt)
        SetStealthState(kCloaked);
      break;
    case kCloaked:
      if (!GreenMayStayStealthed(character)) SetStealthState(kWaiting);
      break;
    default:
      break;
  }
}

void TGreenGuardStealthMB::UpdateGuardIdle(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  // A dead body that is dissolving ends the cycle at once. A dead body without that flag still
  // goes through StepStealth, which brings it back to visible.
  const bool dissolving = character->IsDead() && (character->stateFlags & TGreenGuardMB::kDissolveFlag);
  if (!dissolving) {
    // Once seen, the reset is remembered in resetRequested, so the cycle still ends if that
    // behavior is gone by the next tick.
    if (!resetRequested && character->HasBehavior(kResetBehaviorClassId)) resetRequested = 1;
    if (!resetRequested) {
      StepStealth();
      return;
    }
    character->LeaveAttachedPlacement();
  }
  if (stealthActionId >= 0) {
    character->QueueInterruptAction();
    // Cleared before EndCycle, so that the Uncloak it may run finds the two ids different and does
    // not queue a second interrupt for the same action.
    stealthActionId = -1;
  }
  EndCycle();
}

void TGreenGuardStealthMB::EndGuardIdle() { UncloakToVisible(); }

void TGreenGuardStealthMB::LeaveGuardIdle() {
  idleLeft = 1;
  UncloakToVisible();
}

void TGreenGuardStealthMB::OnAttacked(TEObject* attacker) {
  (void)attacker;
  // The range test depends on kVisible, kWaiting and kCloaked being consecutive values, so a state
  // inserted into the enum between them would be included.
  if (stealthState >= kVisible && stealthState <= kCloaked) UncloakToVisible();
}

// Reacts only to the end of the action in stealthActionId; the base sees every event first and its
// answer is returned unchanged. A cloak that ends by itself goes back to waiting and is tried
// again after the delay. In a dead or stopping minion the same event finishes the cycle instead.
int32_t TGreenGuardStealthMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t result = TGuardMB::HandleEvent(event);
  const bool ended =
      event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded;
  if (!ended || stealthActionId < 0 || event.actionId != stealthActionId || !character) return result;
  // The action is over, so its id is dropped before any state change; otherwise Uncloak would
  // queue an interrupt that could hit whatever runs next.
  stealthActionId = -1;
  const bool deadOrStopping = character->IsDead() || (flags & kFlagStopRequested);
  if (stealthState == kWaiting) {
    if (deadOrStopping) EndCycle();
  } else if (stealthState == kCloaked) {
    if (deadOrStopping)
      EndCycle();
    else
      SetStealthState(kWaiting);
  } else if (stealthState == kStealthNone) {
    SetStealthState(kVisible);
  }
  return result;
}

void TGreenGuardStealthMB::RequestStop(TCBehavior* next) {
  if (next && next->IsKindOf(kResetBehaviorClassId)) resetRequested = 1;
  // Looked at before the base handles the request, so a repeated request changes no stealth state.
  // A cloaked guard only goes to waiting here: that interrupts the stealth action, whose end event
  // then closes the cycle in HandleEvent.
  if (!(flags & (kFlagStopRequested | kFlagFinished))) {
    if (stealthState == kStealthNone)
      EndCycle();
    else if (stealthState == kCloaked)
      SetStealthState(kWaiting);
  }
  TGuardMB::RequestStop(next);
}

void TGreenGuardStealthMB::Stop() {
  // Returned before ResetGuardState clears stealthCounted, since afterwards nothing would show
  // that a share is still held.
  if (stealthCounted && character) {
    --character->stealthCount;
    stealthCounted = 0;
  }
  TGuardMB::Stop();
  ResetGuardState();
}

// Asked by TGreenGuardMB::IsApplicable. An engaging guard may attack without being hidden;
// otherwise the cloak must be on, its action settled and the cloak time reached.
bool TGreenGuardStealthMB::AllowsAttackFromStealth() {
  if (!(flags & kFlagRunning) || !character) return false;
  if (state == kEngaging) return true;
  return character->localTime >= cloakAt && stealthState == kCloaked && GreenStealthSettled(character);
}

// ---- The green flag bearer --------------------------------------------------------

void TGreenFlagMB::ResetStealth() {
  stealthState = kStealthNone;
  stealthActionId = -1;
  cloakAt = 0;
  stealthCounted = 0;
  nextFlagAnimationAt = 0;
}

void TGreenFlagMB::Cloak() {
  if (!stealthCounted) {
    ++character->stealthCount;
    stealthCounted = 1;
  }
  const int32_t id = character->StartStealth();
  if (id < 0) {
    // As in the guard, the state is already kCloaked, so this nested change gives the counter
    // share back and sets a new cloak time.
    SetStealthState(kWaiting);
    return;
  }
  stealthActionId = id;
}

void TGreenFlagMB::Uncloak() {
  if (stealthCounted) {
    --character->stealthCount;
    stealthCounted = 0;
  }
  if (stealthActionId >= 0) character->QueueInterruptAction();
  // Unlike the guard's version this forgets the id at once, so HandleEvent ignores the end of the
  // action interrupted here.
  stealthActionId = -1;
}

// Plays the flag animation at most once per kFlagAnimationInterval. The next time is kept across
// state changes, so switching quickly between visible and waiting does not replay it early.
void TGreenFlagMB::FlagAnimationStep() {
  const int64_t now = character->localTime;
  if (now < nextFlagAnimationAt) return;
  if (stealthActionId >= 0) character->QueueInterruptAction();
  nextFlagAnimationAt = AddMicrosecondsSaturated(now, kFlagAnimationInterval);
  // The one field holds the flag animation while waiting and the stealth action while cloaked,
  // which is why each state must interrupt and clear it on leaving.
  stealthActionId = PlayFlagAnimation();
}

void TGreenFlagMB::SetStealthState(int32_t next) {
  if (!character) return;
  switch (stealthState) {
    case kWaiting:
      if (stealthActionId >= 0) character->QueueInterruptAction();
      stealthActionId = -1;
      break;
    case kCloaked:
      Uncloak();
      break;
    default:
      break;
  }
  stealthState = next;
  switch (next) {
    case kWaiting:
      cloakAt = GreenCloakTime(character);
      FlagAnimationStep();
      break;
    case kCloaked:
      Cloak();
      break;
    default:
      break;
  }
}

bool TGreenFlagMB::StanceAllowsStealth() {
  switch (state) {
    case kPickingUp:
      return carrying != 0;
    case kSteered: {
      if (GreenMoving(character)) return false;
      TActionEntity* current = character->actionControl.GetCurrentAction();
      // The stealth action has to be accepted here: if it counted as a busy action, cloaking would
      // itself forbid the cloak on the next tick.
      return !current || current->IsKindOf(TCStealthAE::kClassId);
    }
    case kAtFlag:
    case kEngaging:
      return true;
    default:
      return false;
  }
}

int32_t TGreenFlagMB::Start(TCharacterE* owner) {
  ResetStealth();
  const int32_t started = TFlagMB::Start(owner);
  // A failed base start returns before the cycle is set to visible, and its code is passed on to
  // the caller.
  if (started < 0) return started;
  SetStealthState(kVisible);
  return 0;
}

void TGreenFlagMB::BeginFlagIdle() {
  actionId = -1;
  if (stealthState == kVisible) SetStealthState(kWaiting);
}

void TGreenFlagMB::EndFlagIdle() { SetStealthState(kVisible); }

void TGreenFlagMB::UpdateFlagIdle(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  const bool deadOrStopping = character->IsDead() || (flags & kFlagStopRequested);
  switch (stealthState) {
    case kVisible:
      if (!deadOrStopping && StanceAllowsStealth()) SetStealthState(kWaiting);
      break;
    case kWaiting:
      if (deadOrStopping || !StanceAllowsStealth()) {
        // Only stance, death or a stop drops the bearer back to visible. Mere refusal by
        // GreenMayStayStealthed keeps it waiting with the same cloakAt, so it can cloak on the
        // first tick stealth is allowed again, where the guard would begin a new delay.
        SetStealthState(kVisible);
      } else if (character->localTime < cloakAt || !GreenMayStayStealthed(character)) {
        // A new animation is tried only when none is tracked, and FlagAnimationStep still holds it
        // back until the interval has passed.
        if (stealthActionId < 0) FlagAnimationStep();
      } else {
        SetStealthState(kCloaked);
      }
      break;
    case kCloaked:
      if (deadOrStopping || !StanceAllowsStealth())
        SetStealthState(kVisible);
      else if (!GreenMayStayStealthed(character))
        SetStealthState(kWaiting);
      break;
    default:
      break;
  }
}

// While waiting, the ending action is the flag animation, and clearing the id is enough for
// UpdateFlagIdle to play the next one. While cloaked, a stealth action that succeeds leads to a
// new wait, and one that fails leads to visible.
int32_t TGreenFlagMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t result = TFlagMB::HandleEvent(event);
  if (stealthActionId < 0 || event.actionId != stealthActionId || !character) return result;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    stealthActionId = -1;
    if (stealthState != kVisible && stealthState != kWaiting) SetStealthState(kVisible);
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    stealthActionId = -1;
    if (stealthState == kCloaked)
      SetStealthState(kWaiting);
    else if (stealthState != kVisible && stealthState != kWaiting)
      SetStealthState(kVisible);
  }
  return result;
}

void TGreenFlagMB::RequestStop(TCBehavior* next) {
  if (!(flags & (kFlagStopRequested | kFlagFinished))) SetStealthState(kVisible);
  TFlagMB::RequestStop(next);
}

void TGreenFlagMB::Stop() {
  if (character) {
    // Interrupt and counter need the character and the old field values, so both are dealt with
    // before the base stops and ResetStealth clears the fields.
    if (stealthActionId >= 0) character->QueueInterruptAction();
    stealthActionId = -1;
    if (stealthCounted) --character->stealthCount;
    stealthCounted = 0;
  }
  TFlagMB::Stop();
  ResetStealth();
}

bool TGreenFlagMB::AllowsAttackFromStealth() {
  if (!(flags & kFlagRunning) || !character) return false;
  if (state == kEngaging) return true;
  return character->localTime >= cloakAt && stealthState == kCloaked && GreenStealthSettled(character);
}

// ---- The green guard attack's targeting --------------------------------------------

TCharacterE* TGreenGuardMBTargeting::GetSeeker() { return owner ? owner->character : nullptr; }

const TTargetPrioritySet* TGreenGuardMBTargeting::GetTargetPriorities() {
  const TGreenGuardMBR* own = owner ? owner->GetGreenResource() : nullptr;
  return own ? own->targetPriorities.GetSet() : nullptr;
}

// Distance divided by 30 and held between 0 and 1: 12 away scores 0.4, and 45 away scores 1, the
// same as 30. A distance that is not finite scores 0.
float TGreenGuardMBTargeting::GetTargetScore(TKZEntity* entity) {
  TCharacterE* minion = GetSeeker();
  if (!entity || !minion) return 0.0f;
  const float score =
      GreenDistance(GreenPosition(entity), minion->GetWorldTransform().position) / kScoreDistance;
  return std::isfinite(score) ? std::clamp(score, 0.0f, 1.0f) : 0.0f;
}

bool TGreenGuardMBTargeting::CanAttachFromHere(TKZEntity* entity) {
  // GetSeeker answers null when there is no owner, so a minion found here also proves that owner
  // can be used below.
  TCharacterE* minion = GetSeeker();
  if (!minion || !entity || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  if (TMinionE* own = GreenMinion(minion)) {
    const int64_t recovery = own->greenTimers[1];
    // The time was written on entering kAttachedRecovery. Until it is reached no entity passes,
    // which keeps a guard that has just ridden from leaping again; kNever means no recovery is
    // pending.
    if (recovery != TMinionE::kNever && minion->localTime < recovery) return false;
  }
  TAttachTrackerChildE* child = GetChildTracker(minion);
  if (!child) return false;
  if (entity->IsCharacter()) {
    auto* candidate = static_cast<TCharacterE*>(entity);
    if (!candidate->IsActive() || (candidate->stateFlags & TCharacterE::kStateAttached) ||
        (candidate->stateFlags & TCharacterE::kStateNoAttachPoint) || !candidate->IsInAttachableState())
      return false;
    if (candidate->IsDead()) return false;
    if ((candidate->stateFlags & TCharacterE::kStateControlled) && !owner->AcceptsFlaggedTarget())
      return false;
  } else if (static_cast<TLocalEntity*>(entity)->IsDead()) {
    return false;
  }
  if (!owner->AcceptsUnflaggedTarget()) return false;
  auto* target = static_cast<TLocalEntity*>(entity);
  TAttachTrackerParentE* parent = GetParentTracker(entity);
  const uint8_t outside = 1;
  if (!parent || !parent->HasFreeAttachPoint(minion, 0, &outside)) return false;
  // When another guard of the same task already rides this target, a spot beyond normal attach
  // reach is also accepted, as long as the target is within the resource's deviation, 3 without a
  // resource. A target 2.5 away then passes and one 4 away does not.
  if (owner->IsAssisted(entity)) {
    if (child->CanAttachTo(target, nullptr)) return true;
    if (!child->CanAttachTo(target, &outside)) return false;
    const TGreenGuardMBR* own = owner->GetGreenResource();
    const float deviation = own ? own->assistAttachRangeDeviation : 3.0f;
    return GreenTargetDistance(minion, entity) <= deviation;
  }
  return child->CanAttachTo(target, nullptr);
}

bool TGreenGuardMBTargeting::PassesQuery(TKZEntity* entity) {
  TCharacterE* minion = GetSeeker();
  if (!minion || !entity || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  const TGreenGuardMBR* own = owner->GetGreenResource();
  DamageQuery query;
  InitDamageQuery(&query);
  query.asker = minion;
  query.askerSide = minion->GetSide();
  // A token amount of 1 physical damage: the query only asks whether the entity may be targeted,
  // and nothing is dealt here.
  query.damage.SetPhysical(1.0f);
  query.friendlyAllowed = own ? own->attackFriendlyTargets : 0;
  query.ignoreImmunity = own ? own->attackImmuneTargets : 1;
  if (!entity->IsCharacter()) {
    // Only the objects the map marks for guarding greens.
    if (!entity->IsKindOf(TDamageOE::kClassId) ||
        !static_cast<TDamageOE*>(entity)->IsTargetableByGuardingGreens())
      return false;
    return static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query);
  }
  auto* candidate = static_cast<TCharacterE*>(entity);
  if (!candidate->CanBeTargetedBy(&query)) return false;
  // Members of the minion's own group are refused, but two characters without any group do not
  // count as sharing one.
  if (candidate->group.Get() && candidate->group.Get() == minion->group.Get()) return false;
  return (candidate->stateFlags & TCharacterE::kStateControlled) ? owner->AcceptsFlaggedTarget()
                                                                 : owner->AcceptsUnflaggedTarget();
}

bool TGreenGuardMBTargeting::IsValidTarget(TKZEntity* entity) {
  return owner && CanAttachFromHere(entity) && PassesQuery(entity);
}

// ---- The green guard attack ---------------------------------------------------------

TGreenGuardMB::TGreenGuardMB() {
  targeting.owner = this;
  // The link must be initialised here because the destructor destroys it even if the behavior was
  // never started.
  InitHostilityLink(&hostilityLink);
  ResetState();
}

TGreenGuardMB::~TGreenGuardMB() {
  // Also removes the detach callback, which carries this object's address and must not outlive it.
  ReleaseAttachPoint();
  DestroyHostilityLink(&hostilityLink);
}

const TGreenGuardMBR* TGreenGuardMB::GetGreenResource() const {
  return resource && resource->IsKindOf(TGreenGuardMBR::kClassId)
             ? static_cast<const TGreenGuardMBR*>(resource)
             : nullptr;
}

// Only forgets values: it neither detaches nor clears the hostility link. An attach point has to
// be released beforehand, because once attachPointId is -1 ReleaseAttachPoint can no longer find
// it.
void TGreenGuardMB::ResetState() {
  guardState = kNone;
  actionId = -1;
  priority = kPriority;
  attachPointId = -1;
  jumpOffKind = 0;
  victimLastPosition = {0.0f, 0.0f, 0.0f};
  victimLastTouchRange = 0.0f;
  slipTracker = nullptr;
  jumpOffForced = 0;
  victim = nullptr;
  resetRequested = 0;
  wasAttached = 0;
  sneakAttack = 0;
  recoveryEnd = 0;
}

// The guard task is reached through a table of functions whose entries may be null, so each one is
// tested before it is called. Null is returned when the minion has no task or the task is not a
// guard task.
TEObject* TGreenGuardMB::GuardTask() const {
  TMinionE* minion = GreenMinion(character);
  TEObject* task = minion ? minion->task.Get() : nullptr;
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  return task && calls.isGuard && calls.isGuard(task) ? task : nullptr;
}

bool TGreenGuardMB::IsAssisted(TKZEntity* entity) const {
  TEObject* task = GuardTask();
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  if (!task || !entity || !calls.minionCount || !calls.minionAt) return false;
  const int32_t count = calls.minionCount(task);
  for (int32_t i = 0; i < count; ++i) {
    TCharacterE* other = calls.minionAt(task, i);
    if (!other || other == character) continue;
    // Only a behavior that is running counts; a guard that merely holds the same victim while
    // queued does not make it assisted.
    TCBehavior* running = other->behaviorManager.GetRunning();
    if (running && running->IsKindOf(kClassId) &&
        static_cast<TGreenGuardMB*>(running)->victim.Get() == entity)
      return true;
  }
  return false;
}

bool TGreenGuardMB::IsRideable() {
  auto* host = victim.As<TKZEntity>();
  // The negated comparison rejects a life of 0 or less and also a NaN.
  if (!host || !character || !(GreenLifeOf(host) > 0.0f) || character->IsDead()) return false;
  if (host->IsCharacter()) {
    auto* ridden = static_cast<TCharacterE*>(host);
    if ((ridden->stateFlags & TCharacterE::kStateNoAttachPoint) || !ridden->IsInAttachableState())
      return false;
    if (ridden->stateFlags & TCharacterE::kStateAttached) return false;
  } else if (!GetParentTracker(host)) {
    return false;
  }
  // The minion must not be carrying anyone itself; having no parent tracker counts as carrying
  // nobody.
  TAttachTrackerParentE* own = GetParentTracker(character);
  return !own || own->attachedCount == 0;
}

// The attack can only grow out of one of the two stealth behaviors, and it is that running
// behavior which decides whether the minion is hidden well enough.
bool TGreenGuardMB::IsApplicable() {
  TCBehavior* running = character ? character->behaviorManager.GetRunning() : nullptr;
  if (!running) return false;
  if (running->IsKindOf(TGreenFlagMB::kClassId))
    return static_cast<TGreenFlagMB*>(running)->AllowsAttackFromStealth();
  if (running->IsKindOf(TGreenGuardStealthMB::kClassId))
    return static_cast<TGreenGuardStealthMB*>(running)->AllowsAttackFromStealth();
  return false;
}

void TGreenGuardMB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  TEObject* task = GuardTask();
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  priority = task && calls.state && calls.state(task) == 1 ? kSettledPriority : kPriority;
}

bool TGreenGuardMB::CanStart() {
  if (!TestCondition()) {
    delay = kNotReadyDelay;
    return false;
  }
  if (!character) return false;
  // The task's bearer waits while any other of its minions still hides.
  TEObject* task = GuardTask();
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  if (task && calls.bearer && calls.bearer(task) == character && calls.minionCount && calls.minionAt) {
    const int32_t count = calls.minionCount(task);
    for (int32_t i = 0; i < count; ++i) {
      TCharacterE* other = calls.minionAt(task, i);
      TCBehavior* running = other && other != character ? other->behaviorManager.GetRunning() : nullptr;
      if (running && running->IsKindOf(TGreenGuardStealthMB::kClassId)) return false;
    }
  }
  // Has to come before a new victim is chosen: ReserveAttachPoint returns early while an id is
  // held, so an old reservation would be taken for a place on the new victim.
  ReleaseAttachPoint();
  TMoveTarget found;
  (void)FindAttackTarget(&targeting, &found);
  auto* entity = found.entity.As<TKZEntity>();
  // Stored before ClearMoveTarget empties the record the entity was read from.
  victim = entity;
  ClearMoveTarget(&found);
  if (!victim.Get()) return false;
  SetHostilityLinkTarget(victim.As<TKZEntity>(), &hostilityLink);
  if (IsRideable()) return true;
  // The hostility link already points at the entity, so a victim that cannot be ridden is dropped
  // through DropVictim, which clears the link as well.
  DropVictim();
  return false;
}

// Takes a place on the victim once and keeps its key; later calls succeed without asking again.
// For an assisted victim the outside flag is passed as 1, in line with the wider reach
// CanAttachFromHere allows.
bool TGreenGuardMB::ReserveAttachPoint() {
  if (attachPointId >= 0) return true;
  auto* host = victim.As<TKZEntity>();
  TAttachTrackerChildE* child = character ? GetChildTracker(character) : nullptr;
  if (!host || !child || !host->IsKindOf(TLocalEntity::kClassId) || !GetParentTracker(host)) return false;
  const uint8_t outside = IsAssisted(host) ? 1 : 0;
  const int32_t key =
      child->RequestAttach(0, 0, static_cast<TLocalEntity*>(host), &outside, nullptr, nullptr);
  if (key < 0) return false;
  attachPointId = key;
  child->SetDetachCallback(key, &TGreenGuardMB::OnDetached, this);
  return true;
}

void TGreenGuardMB::ReleaseAttachPoint() {
  if (attachPointId < 0) return;
  const int32_t key = attachPointId;
  // Id and callback go before the detach, so that this voluntary release does not come back
  // through OnDetached and overwrite jumpOffKind or jumpOffForced.
  attachPointId = -1;
  if (TAttachTrackerChildE* child = character ? GetChildTracker(character) : nullptr) {
    child->ClearDetachCallback(key);
    child->Detach(key);
  }
}

void TGreenGuardMB::OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                               const TAttachDetachInfo* info, void* data) {
  (void)parent;
  (void)child;
  auto* self = static_cast<TGreenGuardMB*>(data);
  // Keys other than the one now held belong to an earlier reservation and are ignored.
  if (!self || key != self->attachPointId) return;
  // The state is not changed from inside the callback. The next Update sees the negative id in
  // kAttachJump or kAttached and leaves from there, using the reason stored below.
  self->attachPointId = -1;
  if (info) {
    self->jumpOffForced = info->firstWord;
    self->jumpOffKind = info->reason;
  }
}

void TGreenGuardMB::DropVictim() {
  victim = nullptr;
  if (hostilityLink.enabled) SetHostilityLinkTarget(nullptr, &hostilityLink);
}

// The place is reserved as soon as the attack is queued. A failure is ignored because entering
// kAttachJump tries again and aborts if it still fails.
void TGreenGuardMB::OnQueued() { (void)ReserveAttachPoint(); }

void TGreenGuardMB::OnDequeued(int32_t reason) {
  // When the behavior leaves the queue because it starts, victim and reservation must survive for
  // Start; any other reason gives both back.
  if (reason == kDequeuedStarted) return;
  ReleaseAttachPoint();
  DropVictim();
}

int32_t TGreenGuardMB::Start(TCharacterE* owner) {
  const int32_t started = TMinionBehavior::Start(owner);
  if (started < 0) return started;
  SetHostilityLinkOwner(&hostilityLink, character);
  if (auto* host = victim.As<TKZEntity>()) SetHostilityLinkTarget(host, &hostilityLink);
  EnterState(kAttachJump);
  // The first state can abort at once, for instance when the victim is no longer rideable. Abort
  // reports this only through the finished flag, so it is turned into a failed start here.
  return (flags & kFlagFinished) ? -1 : 0;
}

void TGreenGuardMB::LeaveState() {
  switch (guardState) {
    case kAttached:
    case kJumpBackIntoStealth:
    case kJumpOff:
      if (actionId >= 0 && character) character->QueueInterruptAction();
      actionId = -1;
      break;
    case kAttachedRecovery:
      if (!character) break;
      if (actionId >= 0) character->QueueInterruptAction();
      actionId = -1;
      if (TMinionE* minion = GreenMinion(character))
        minion->greenTime = AddMicrosecondsSaturated(minion->localTime, kReStealthWait);
      break;
    default:
      break;
  }
}

void TGreenGuardMB::Abort() {
  flags |= kFlagFinished;
  ReleaseAttachPoint();
  DropVictim();
  // Runs while guardState still names the state being left, because the cleanup depends on it;
  // setting kDone first would skip the interrupt and the re-stealth wait.
  LeaveState();
  guardState = kDone;
}

// Picks the way out once the ride or the leap cannot go on. An unattached minion recovers if it
// had been riding and otherwise aborts. An attached one jumps back into stealth when the task's
// centre is within reach, else it jumps off: with the default 10, a centre 8 away means back into
// stealth, and one 12 away means off. The character must be set.
void TGreenGuardMB::LeaveVictim() {
  DropVictim();
  if (!(character->stateFlags & TCharacterE::kStateAttached)) {
    if (wasAttached)
      EnterState(kAttachedRecovery);
    else
      Abort();
    return;
  }
  const TGreenGuardMBR* own = GetGreenResource();
  const float reach = own ? own->jumpBackIntoStealthDistance : 10.0f;
  TEObject* task = GuardTask();
  const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
  TEVector3 centre;
  const bool near = task && calls.centre && calls.centre(task, &centre) >= 0 &&
                    GreenDistance(character->GetWorldTransform().position, centre) <= reach;
  EnterState(near ? kJumpBackIntoStealth : kJumpOff);
}

// Cleans up the old state, stores the new one and starts its action. An entry step that fails
// calls Abort or EnterState itself, so guardState may differ from next on return and nothing may
// be done after such a call.
void TGreenGuardMB::EnterState(int32_t next) {
  if (!character) return;
  LeaveState();
  guardState = next;
  switch (next) {
    case kAttachJump: {
      character->QueueInterruptAction();
      wasAttached = 0;
      // Checked again because time may have passed since CanStart, in which the victim can have
      // died or the reserved place been lost.
      if (!IsRideable() || !ReserveAttachPoint()) {
        Abort();
        return;
      }
      const TGreenGuardMBR* own = GetGreenResource();
      auto* host = victim.As<TKZEntity>();
      // No awareness is kept on characters yet: every character victim is
      // taken unaware.
      sneakAttack = own && own->allowSneakAttack && host->IsCharacter() ? 1 : 0;
      TCMoveRequest request;
      InitMoveRequest(&request);
      request.actionSelection = GetActionSelection();
      request.context = sneakAttack ? kSneakJump : kAttachJumpKind;
      request.targetKind = kMoveTargetKindAttach;
      request.attachTarget.kind = 1;
      request.attachTarget.entity = host;
      request.attachTarget.attachPointIndex = attachPointId;
      request.arcMode = 1;
      request.animationKind = 1;
      actionId = character->StartJumpAction(request, nullptr);
      // The record's target was filled with the victim, so it is reset whether or not the jump
      // started.
      ResetMoveRequestTarget(&request.attachTarget);
      if (actionId < 0) {
        Abort();
        return;
      }
      // The reason used if the minion later jumps off without OnDetached having delivered another
      // one.
      jumpOffKind = 1;
      return;
    }
    case kAttached: {
      CreateSlipperyDetachTracker(slipTracker);
      if (auto* tracker = slipTracker.As<TCSlipperyDetachTracker>()) {
        auto* host = victim.As<TKZEntity>();
        tracker->Bind(host && host->IsCharacter() ? static_cast<TCharacterE*>(host)->GetSlipperySurfaceInfo()
                                                  : nullptr);
      }
      // From here on the exits lead through kAttachedRecovery instead of ending at once.
      wasAttached = 1;
      return;
    }
    case kJumpBackIntoStealth: {
      ReleaseAttachPoint();
      TEObject* task = GuardTask();
      const TMinionGuardTaskCalls& calls = GetMinionGuardTaskCalls();
      TKZWorld* world = character->GetEntityWorld();
      TKZNode node{-1, -1, -1};
      TEVector3 spot, at;
      // The task gives the spot in the coordinates of the node's layer, and the jump needs it in
      // world space. If the task, the world or either conversion step is missing or fails, no jump
      // is started.
      if (task && world && calls.guardPoint && calls.guardPoint(task, character, &node, &spot) >= 0 &&
          world->GetNodeManagerObject().PlaneLocalToWorld(node.layer, &at, spot) >= 0) {
        TCMoveRequest request;
        InitMoveRequest(&request);
        request.actionSelection = GetActionSelection();
        request.context = kStealthJump;
        request.targetKind = kMoveTargetKindPosition;
        request.targetPosition = at;
        request.targetNode = node;
        request.arcMode = 1;
        request.animationKind = 1;
        actionId = character->StartJumpAction(request, nullptr);
      }
      if (actionId < 0) EnterState(kJumpOff);
      return;
    }
    case kJumpOff: {
      ReleaseAttachPoint();
      DropVictim();
      character->QueueInterruptAction();
      TCThreatRecord threat;
      const bool dead = character->IsDead();
      // A dead or forcibly detached minion sets the flag and gives no position. Otherwise the jump
      // leads away from the victim's last recorded place, which is still known although the victim
      // has been dropped.
      threat.flag = dead || jumpOffForced == 1 ? 1 : 0;
      if (!threat.flag) {
        threat.position = victimLastPosition;
        threat.radius = victimLastTouchRange;
      }
      actionId = character->JumpAwayFrom(&threat, jumpOffKind);
      if (actionId >= 0) {
        if (TAttachTrackerChildE* child = GetChildTracker(character))
          child->ExtendDeadline(static_cast<uint32_t>(kJumpOffDeadline), 0);
        return;
      }
      // Abort comes first, so the fallback animation is started after the behavior is done and is
      // not tracked in actionId.
      Abort();
      (void)character->PlayAnimationAction(kFallbackAnimationKind, GetActionSelection());
      return;
    }
    case kAttachedRecovery: {
      character->QueueInterruptAction();
      const TGreenGuardMBR* own = GetGreenResource();
      recoveryEnd = AddMicrosecondsSaturated(character->localTime,
                                             GreenSpan(own ? own->attachedStrikeRecoveryIdleDuration : 3.0f));
      // The same end time is stored in the minion, where CanAttachFromHere reads it. With the
      // default 3 s, a recovery begun at 40 s keeps new victims out until 43 s, even after this
      // behavior has ended.
      if (TMinionE* minion = GreenMinion(character)) minion->greenTimers[1] = recoveryEnd;
      return;
    }
    default:
      return;
  }
}

void TGreenGuardMB::AttachedTick(int64_t elapsed) {
  auto* tracker = slipTracker.As<TCSlipperyDetachTracker>();
  // The tracker advances on every tick of the ride, also during an action; the slip roll below
  // waits until no action is running.
  if (tracker)
    tracker->Advance(static_cast<float>(static_cast<double>(std::max<int64_t>(elapsed, 0)) * 1e-6));
  if (actionId >= 0 || character->IsDead() || (flags & kFlagStopRequested)) return;
  const TCharacterR* kind = character->GetCharacterResource();
  if (tracker && kind) {
    const float chance = tracker->GetChance();
    // The resource gives a percentage and the tracker scales it, with its share held to at most 1.
    // A slip chance of 20 and a tracker chance of 0.5 give 0.1; a tracker chance of 3 gives 0.2.
    const float c = kind->attachedSlipChance * 0.01f * std::min(chance, 1.0f);
    // Rolled between actions, so roughly once per strike or ride animation and not once per tick.
    // The test for c above 0 keeps a roll of exactly 0 from causing a slip when the chance is 0.
    if (chance > 0.0f && c > 0.0f && RandomUnit() <= std::min(c, 1.0f)) {
      DebugPrintf("%s slipped and detached!\n", 3, GreenNameOf(character));
      LeaveVictim();
      return;
    }
  }
  auto* host = victim.As<TKZEntity>();
  if (!host) return;
  if (!host->IsCharacter()) {
    TStrikeRequest request;
    InitStrikeRequest(&request);
    SetMoveTargetEntity(host, &request.target);
    request.callerValue = sneakAttack ? kSneakStrikeFlags : kCriticalStrikeFlags;
    const TGreenGuardMBR* own = GetGreenResource();
    TMultimediaR* media = nullptr;
    if (const TDamageValues* bonus =
            GreenStrikeBonus(character, sneakAttack != 0, own ? own->skillLevel : 0, &media)) {
      request.secondDamage.Add(*bonus);  // added to the strike's own damage on the hit
      request.multimedia = media;
    }
    actionId = character->Strike(request, nullptr);
    ClearMoveTarget(&request.target);
    return;
  }
  // A missing side is only reported; the ride animation is started all the same.
  if (!character->GetSide() || !static_cast<TCharacterE*>(host)->GetSide())
    DebugPrintf("Character '%s' has no side!", 4, GreenNameOf(character));
  actionId = character->PlayStateAnimation(kRideAnimation, true);
}

// Checks run from most to least urgent: a dissolving body, then a reset, then the current state.
// The jump states do nothing here and wait for the event that ends their action.
void TGreenGuardMB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (!character || (flags & kFlagFinished)) return;
  if (character->IsDead() && (character->stateFlags & kDissolveFlag)) {
    if (actionId >= 0) character->QueueInterruptAction();
    actionId = -1;
    Abort();
    return;
  }
  // Recorded only while the victim lives, so that a jump after its death or removal still has a
  // place to lead away from. Something that is no character counts with a touch range of 1.
  if (auto* host = victim.As<TKZEntity>(); host && GreenLifeOf(host) > 0.0f) {
    victimLastPosition = GreenPosition(host);
    victimLastTouchRange = host->IsCharacter() ? static_cast<TCharacterE*>(host)->GetTouchRange() : 1.0f;
  }
  if (!resetRequested && character->HasBehavior(kResetBehaviorClassId)) resetRequested = 1;
  if (resetRequested) {
    character->LeaveAttachedPlacement();
    if (actionId >= 0) character->QueueInterruptAction();
    // Cleared before Abort, whose LeaveState would otherwise queue a second interrupt.
    actionId = -1;
    Abort();
    return;
  }
  const bool dead = character->IsDead();
  const bool stopping = (flags & kFlagStopRequested) != 0;
  switch (guardState) {
    case kAttachJump:
      if (!dead && !stopping && attachPointId >= 0 && GreenLifeOf(victim.As<TKZEntity>()) > 0.0f &&
          IsRideable())
        return;
      if (dead || stopping)
        EnterState(kJumpOff);
      else
        LeaveVictim();
      return;
    case kAttached:
      // A dead rider is covered too, since IsRideable is false for it; it then jumps off instead
      // of choosing a way back into stealth.
      if (IsRideable() && attachPointId >= 0) {
        AttachedTick(elapsed);
        return;
      }
      if (dead)
        EnterState(kJumpOff);
      else
        LeaveVictim();
      return;
    case kAttachedRecovery:
      if (dead || character->localTime >= recoveryEnd) {
        Abort();
        return;
      }
      // The end of this idle only clears actionId, so the next tick plays it again until
      // recoveryEnd is reached.
      if (actionId < 0) actionId = character->PlayStateAnimation(kRecoveryAnimation, false);
      return;
    case kDone:
      Abort();
      return;
    default:
      return;
  }
}

void TGreenGuardMB::ActionEnded(bool failed) {
  // The action no longer exists; with its id still set, LeaveState would interrupt whatever has
  // replaced it.
  actionId = -1;
  const bool dead = character->IsDead();
  const bool stopping = (flags & kFlagStopRequested) != 0;
  const bool victimAlive = !GreenIsDead(victim.As<TKZEntity>());
  const auto recover = [&] {
    if (wasAttached)
      EnterState(kAttachedRecovery);
    else
      Abort();
  };
  switch (guardState) {
    case kAttachJump:
      // With a living victim, a leap that succeeded becomes the ride and one that failed becomes a
      // jump off. A victim that died during the leap goes through LeaveVictim, which looks at
      // whether the minion is attached. Death or a stop always leads to the jump off.
      if (dead || stopping || (failed && victimAlive))
        EnterState(kJumpOff);
      else if (!failed && victimAlive)
        EnterState(kAttached);
      else
        LeaveVictim();
      return;
    case kAttached:
      // A finished strike or ride animation keeps the state, and the next AttachedTick starts
      // another. Even a failed one is tolerated while minion and victim live and no stop is
      // pending.
      if (!failed || (!dead && !stopping && victimAlive)) return;
      if (dead)
        EnterState(kJumpOff);
      else
        LeaveVictim();
      return;
    case kJumpBackIntoStealth:
    case kJumpOff:
      if (!failed) {
        if (dead)
          Abort();
        else
          recover();
        return;
      }
      // The jump failed and the minion still hangs on, so it is tried again with the flag set and
      // no position to flee from. If that cannot start either, the behavior ends with the fallback
      // animation.
      if (character->stateFlags & TCharacterE::kStateAttached) {
        TCThreatRecord threat;
        threat.flag = 1;
        actionId = character->JumpAwayFrom(&threat, jumpOffKind);
        if (actionId < 0) {
          Abort();
          (void)character->PlayAnimationAction(kFallbackAnimationKind, GetActionSelection());
        }
        return;
      }
      recover();
      return;
    default:
      return;
  }
}

// Only the end of the action this behavior is tracking moves the state on; ends of other actions
// are ignored.
int32_t TGreenGuardMB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (actionId >= 0 && event.actionId == actionId && character &&
             (event.kind == TCBehaviorEvent::kActionFailed ||
              event.kind == TCBehaviorEvent::kActionSucceeded)) {
    ActionEnded(event.kind == TCBehaviorEvent::kActionFailed);
  }
  return event.kind;
}

void TGreenGuardMB::RequestStop(TCBehavior* next) {
  if (next && next->IsKindOf(kResetBehaviorClassId)) resetRequested = 1;
  if (!(flags & (kFlagStopRequested | kFlagFinished)) && character) {
    // A leap or ride is broken off through its normal exit. The two jumps and the recovery are
    // left to finish by themselves, and a behavior that has not entered a state yet is aborted.
    switch (guardState) {
      case kAttachJump:
        EnterState(kJumpOff);
        break;
      case kAttached:
        LeaveVictim();
        break;
      case kJumpBackIntoStealth:
      case kJumpOff:
      case kAttachedRecovery:
      case kDone:
        break;
      default:
        Abort();
        break;
    }
  }
  TMinionBehavior::RequestStop(next);
}

void TGreenGuardMB::Stop() {
  // The steps below may lead back into Stop, and this flag makes such a nested call return without
  // doing anything.
  if (stopping) return;
  // Holds a reference, so the object stays alive until the last field is written, even if the
  // steps below release the other references.
  TERef keep(this);
  stopping = 1;
  DropVictim();
  ClearHostilityLink(&hostilityLink);
  // Needs both the character and attachPointId, so it runs before the base stops and before
  // ResetState forgets the id.
  ReleaseAttachPoint();
  TMinionBehavior::Stop();
  ResetState();
  stopping = 0;
}
