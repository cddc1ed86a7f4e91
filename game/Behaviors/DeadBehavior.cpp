/*
 * Carries a dead character from the moment of death to its removal from the world. Start copies
 * the bound setup, clears what the character was doing and picks a first deadState from the kind
 * of death. HandleEvent and Update then lead to EnterCorpse, which tells the group and either
 * revives the character or sets corpseEnd; a later pass of Update ends in kDone. The states are
 * compared by order, so those before the corpse must stay numerically below kCorpse. The setup has
 * to be bound before Start, which copies its fields.
 */
#include "game/Behaviors/DeadBehavior.h"

#include "game/Behaviors/BehaviorPlayerServices.h"
#include "game/Behaviors/BehaviorWorldServices.h"
#include "game/Behaviors/KnockBackBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Minions/Minion.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// Both numbers share the range of deathKind but travel in opposite directions: 32 comes in through
// the setup, while 128 is only sent out in the report of a dead minion and never stored.
constexpr int32_t kKindReturnHome = 32;
constexpr int32_t kQuietAvatarKill = 128;

}  // namespace

// A null behaviour or one of another class is ignored without notice.
void BindDeathSetup(TEObject* behavior, TEObject* setup) {
  if (behavior && behavior->IsKindOf(TDeadB::kClassId)) static_cast<TDeadB*>(behavior)->setup = setup;
}

// Only a dead behaviour can refuse; null and other classes answer true.
bool AnswerCorpseUse(const TEObject* behavior) {
  return !behavior || !behavior->IsKindOf(TDeadB::kClassId) || static_cast<const TDeadB*>(behavior)->AllowsCorpseUse();
}

// Either sign of death is enough, the state bit or IsDead, but a single hold on the corpse
// (corpseHoldCount of 1) rules it out.
bool TDeadB::CanRunOn(TCharacterE* owner) {
  return owner && ((owner->stateFlags & TCharacterE::kStateDead) || owner->IsDead()) && owner->corpseHoldCount <= 0;
}

// Reads the kind of death from setup, because deathKind is filled only in Start. While the
// character is dead, the removed and burst kinds apply even with kStateCorpseDone set; otherwise
// that bit ends it.
bool TDeadB::IsApplicable() {
  if (!character) return true;
  if (character->riddenCharacter) return false;
  if (character->IsDead()) {
    const auto* own = setup.As<TDeadBSetupInfo>();
    if (own && (own->deathKind == kDeathRemoved || own->deathKind == kDeathBurst)) return true;
  }
  return !(character->stateFlags & kStateCorpseDone);
}

int32_t TDeadB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  if (!character) return -1;
  if (const auto* own = setup.As<TDeadBSetupInfo>()) {
    deathKind = own->deathKind;
    quiet = own->gibbed;
    revive = own->extraFlag;
    killer = own->killer;
  }
  if (character->IsMovementIdle()) {
    character->QueueInterruptAction();
  } else {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  // What was forced or queued before the death is dropped first, so none of it can follow the dead
  // behaviour.
  character->behaviorManager.ClearForcedAndQueue();
  character->behaviorManager.RebuildCandidates();
  StopCharacterSpeaking(character);
  bool wantsAction = true;
  // The state chosen here decides what moves the body on: kWaiting the end of the death action,
  // kFalling the loss of kStateAttached, kDying the checks in Update. A removed character plays no
  // action.
  switch (deathKind) {
    case kDeathRemoved:
      wantsAction = false;
      deadState = kDying;
      break;
    case kDeathBurst:
    case kKindReturnHome:
      deadState = kWaiting;
      break;
    case kDeathShatter:
      deadState = kFalling;
      break;
    default:
      deadState = kDying;
      break;
  }
  const int64_t now = GetCurrentTime();
  // The character kinds keep no corpse or death animation times yet: the
  // body waits for its death action alone.
  corpseEnd = now;
  character->interactionManager.Clear();
  if (wantsAction && !quiet) {
    actionId = character->PlayDeadAction(deathKind, GetActionSelection());
    // The group hears of the death only if an action was really obtained, and once at most thanks
    // to memberDiedTold.
    if (actionId >= 0 && !memberDiedTold) {
      memberDiedTold = 1;
      if (TGroupE* group = character->GetGroup())
        if (const auto told = GetBehaviorFormationServices().memberDied) told(group, character);
    }
  }
  UpdatePriority(now, 0);
  return 0;
}

void TDeadB::Stop() {
  if (character) character->behaviorManager.RebuildCandidates();
  TCBehavior::Stop();
}

// Also run from Start, so the priority is right before the first Update. It falls to kLowPriority
// once the character is held or no longer dead.
void TDeadB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  runningPriority = character && character->corpseHoldCount <= 0 && character->IsDead() ? kPriority : kLowPriority;
}

// Requests are dropped unless they come from the resurrection behaviour during kDying. A
// kStopRequest event passes null and therefore never stops a dead character.
void TDeadB::RequestStop(TCBehavior* next) {
  if (next && next->IsKindOf(kMinionResurrectedClassId) && deadState == kDying) TCBehavior::RequestStop(next);
}

int32_t TDeadB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    // A failed death action counts like a finished one, so it cannot hold the body back. In kDying
    // the id is only cleared to -1, which Update takes as leave to go on.
    RequestStop(nullptr);
  } else if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
             actionId >= 0 && event.actionId == actionId) {
    if (deadState == kWaiting) EnterCorpse();
    if (deadState == kDying) actionId = -1;
  }
  return event.kind;
}

void TDeadB::EnterCorpse() {
  if (!character || corpseEntered || deadState >= kCorpse) return;
  // Set before the calls to the group and the player services, so a nested call returns at the
  // guard above.
  corpseEntered = 1;
  // The behaviour may be reached again from what this step calls (the
  // tower's store, the player's report): it holds itself and its
  // character until the step ends.
  TERef keepSelf(this);
  TERef keepCharacter(character);
  // Fetched before memberLeft is called, since the later steps still need the group the character
  // died in.
  TGroupE* group = character->GetGroup();
  if (!memberLeftTold) {
    memberLeftTold = 1;
    if (group)
      if (const auto left = GetBehaviorFormationServices().memberLeft) left(group, character);
  }
  // A revived character leaves here, before the death is recorded or a corpse time is set.
  if (revive) {
    character->Resurrect(nullptr, character->GetNode(), 0.5f);
    flags |= kFlagFinished;
    deadState = kDone;
    return;
  }
  const int64_t now = GetCurrentTime();
  // The waits add up: a burst that is not quiet waits kBurstWait plus kBodyWait, a quiet burst
  // kBurstWait alone, and any other quiet death 0, so its corpseEnd is now.
  int64_t wait = 0;
  if (deathKind == kDeathBurst) wait = kBurstWait;
  character->stateFlags |= kStateDeathRecorded;
  if (!quiet) wait = AddMicrosecondsSaturated(wait, kBodyWait);
  corpseEnd = AddMicrosecondsSaturated(now, wait);
  deadState = kCorpse;
  const TBehaviorPlayerServices& players = GetBehaviorPlayerServices();
  if (deathKind == kKindReturnHome) {
    // Into the tower when the minion's type is unlocked there; a refused
    // store leaves the minion dead in the world.
    auto* minion = dynamic_cast<TMinionE*>(character);
    if (minion && group && players.minionTypeUnlocked && players.minionTypeUnlocked(group, minion->GetMinionKind()) &&
        players.storeMinion)
      players.storeMinion(group, minion);
    return;
  }
  // Minions that return home have already left above and are not reported here. A quiet kill by an
  // avatar is sent as 128 in place of deathKind; with another killer, or none, deathKind goes out
  // unchanged.
  if (character->IsKindOf(TMinionE::kClassId) && group && group->IsPlayerGroup() && players.reportDeadMinion) {
    auto* by = killer.As<TKZEntity>();
    const bool avatarKill = by && by->IsKindOf(TAvatarE::kClassId);
    players.reportDeadMinion(group, character, quiet && avatarKill ? kQuietAvatarKill : deathKind, by);
  }
}

void TDeadB::Update(int64_t now, int64_t elapsed) {
  UpdatePriority(now, elapsed);
  if (!character) return;
  if (flags & kFlagStopRequested) {
    flags |= kFlagFinished;
    return;
  }
  // A removed character that is not revived passes through kCorpse to kDone within this one
  // Update, since the corpse case below does not wait for that kind.
  if (deathKind == kDeathRemoved && deadState < kCorpse) EnterCorpse();
  // Read after EnterCorpse and from the same clock that set corpseEnd, rather than taken from the
  // now parameter.
  const int64_t time = GetCurrentTime();
  switch (deadState) {
    case kDying:
      if (!character->IsDead()) {
        flags |= kFlagFinished;
        return;
      }
      if (character->corpseHoldCount > 0) {
        runningPriority = kLowPriority;
        return;
      }
      // corpseEnd is still the start time here, so in practice the wait is for actionId to turn
      // negative; kStateCorpseDone cuts it short.
      if ((time >= corpseEnd && actionId < 0) || (character->stateFlags & kStateCorpseDone)) EnterCorpse();
      return;
    case kFalling:
      if (!(character->stateFlags & kStateAttached)) EnterCorpse();
      return;
    case kCorpse: {
      if (!(time >= corpseEnd || deathKind == kDeathRemoved || (character->stateFlags & kStateCorpseDone))) return;
      const bool player = (character->stateFlags & TCharacterE::kStateControlled) != 0;
      // Set before the command and the removal, so a nested Update finds nothing left to do. A
      // controlled character reaches kDone too but stays in the world.
      deadState = kDone;
      if (quiet) character->SendImageCommand(kCorpseCommand, nullptr, 0);
      if (!player) {
        // Last: the root defers the removal while it walks its entities;
        // nothing of the character is touched after this call.
        if (TKZEntityManager* manager = character->manager) manager->GetRoot().RemoveEntity(character);
      }
      return;
    }
    default:
      return;
  }
}
