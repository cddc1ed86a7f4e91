/*
 * Runs a death as a small state machine kept in deadState. Start copies the set-up, clears the
 * character's other activity and picks the first state from the death kind. Update and the action
 * events from HandleEvent then lead to EnterCorpse, which either revives the character or arms the
 * corpse wait and tells the group's services. When that wait is over, FinishCorpse removes a body
 * that no player controls. corpseEnd is used twice, first for the dying stage and then for the
 * corpse stage, and actionId links the death action or the fall replacing it to its end event.
 */
#include "game/Behaviors/Core/DeadBehavior.h"

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "base/Math/EMatrix.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZAnnouncement.h"

namespace {

constexpr int32_t kKindReturnHome = 32;
constexpr int32_t kQuietAvatarKill = 128;
constexpr uint32_t kFallActionClassId = 0x464440;

}  // namespace

void BindDeathSetup(TEObject* behavior, TEObject* setup) {
  if (behavior && behavior->IsKindOf(TDeadB::kClassId)) static_cast<TDeadB*>(behavior)->setup = setup;
}

bool AnswerCorpseUse(const TEObject* behavior) {
  // Null and behaviours of another class answer yes; only a TDeadB past kDying refuses.
  return !behavior || !behavior->IsKindOf(TDeadB::kClassId) || static_cast<const TDeadB*>(behavior)->AllowsCorpseUse();
}

bool TDeadB::CanRunOn(TCharacterE* owner) {
  return owner && ((owner->stateFlags & TCharacterE::kStateDead) || owner->IsDead()) && owner->corpseHoldCount <= 0;
}

bool TDeadB::IsApplicable() {
  if (!character) return true;
  if (character->riddenCharacter) return false;
  if (character->IsDead()) {
    if (character->IsProtectedFromDying()) return true;
    // The set-up is read directly because deathKind is copied from it only in Start.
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
    const float words[6] = {own->impactPosition.x,  own->impactPosition.y,  own->impactPosition.z,
                            own->impactDirection.x, own->impactDirection.y, own->impactDirection.z};
    // The death fills the hit's place only for a quiet body killed by a
    // projectile or a melee hit.
    hasCorpseTransform = 0;
    for (int32_t i = 0; i < 6; ++i) {
      corpseTransform[i] = words[i];
      // Six zeros mean that no hit place is known, and FinishCorpse then sends its command without
      // a payload.
      if (words[i] != 0.0f) hasCorpseTransform = 1;
    }
  }
  if (character->IsMovementIdle()) {
    // A fall under way lands first.
    if (!character->IsActionRunning(kFallActionClassId)) character->QueueInterruptAction();
  } else {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  character->behaviorManager.ClearForcedAndQueue();
  character->behaviorManager.RebuildCandidates();
  StopCharacterSpeaking(character);
  bool wantsAction = true;
  // The first state decides what the body waits for: kDying for both the corpse time and the
  // action's end, kWaiting for the action's end event, kFalling for the attachment to end. Update
  // cuts the wait short for kDeathRemoved.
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
      if (!character->IsKindOf(TAvatarE::kClassId) &&
          (character->characterState == 1 || character->characterState == 2))
        wantsAction = false;
      break;
  }
  const int64_t now = GetCurrentTime();
  const TCharacterR* own = character->GetCharacterResource();
  // This time limits only the dying stage; EnterCorpse sets corpseEnd anew for the body.
  if (quiet) {
    deathAnimationTime = DeathAnimationMicroseconds();
    corpseEnd = AddMicrosecondsSaturated(now, deathAnimationTime);
  } else {
    corpseEnd = AddMicrosecondsSaturated(now, MicrosecondsFromSeconds(own ? own->GetCorpseTime() : 0.0f));
  }
  if (!character->IsKindOf(TMinionE::kClassId)) character->behaviorManager.picking = 0;
  character->interactionManager.Clear();
  // A shattered body stays attached, since kFalling ends as soon as the attached flag is clear.
  if (deathKind != kDeathShatter) {
    // Off whatever carries it, and its riders off it.
    character->attachChild.DetachAll();
    character->attachParent.DetachAllOfType(kRiderColour, nullptr);
  }
  character->CanCarryRiders();
  if (wantsAction && !quiet) {
    actionId = character->PlayDeadAction(deathKind, GetActionSelection());
    // A negative id leaves deathActionStarted at 0, which lets Update try FallBack; the group is
    // then not told of the death here.
    if (actionId >= 0) {
      deathActionStarted = 1;
      if (!memberDiedTold) {
        memberDiedTold = 1;
        if (TGroupE* group = character->GetGroup())
          if (const auto told = GetBehaviorFormationServices().memberDied) told(group, character);
      }
    }
  }
  UpdatePriority(now, 0);
  return 0;
}

int64_t TDeadB::DeathAnimationMicroseconds() {
  const TCharacterR* own = character ? character->GetCharacterResource() : nullptr;
  if (!own) return 0;
  const float seconds = own->GetDeathAnimationTime();
  // A time of -1 asks for the length of the action itself; 1.5 gives 1,500,000 and -2 gives 0.
  if (seconds == -1.0f) return character->GetDeadActionLength(deathKind, GetActionSelection());
  // Not a number, or below 0 other than -1: none.
  return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0;
}

void TDeadB::Stop() {
  if (character) {
    if (!character->IsKindOf(TMinionE::kClassId)) character->behaviorManager.picking = 1;
    character->CanCarryRiders();
    character->RefreshPoseIfDue();
    character->behaviorManager.RebuildCandidates();
  }
  TCBehavior::Stop();
}

void TDeadB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  runningPriority = character && character->corpseHoldCount <= 0 && character->IsDead() ? kPriority : kLowPriority;
}

void TDeadB::RequestStop(TCBehavior* next) {
  // Other requests are dropped, including the null one that HandleEvent passes on for a stop
  // event.
  if (next && next->IsKindOf(kMinionResurrectedClassId) && deadState == kDying) TCBehavior::RequestStop(next);
}

int32_t TDeadB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
             actionId >= 0 && event.actionId == actionId) {
    // A failed action counts like a finished one, so the body does not wait on an animation that
    // broke off. In kDying the event only clears actionId, and Update still waits for corpseEnd.
    if (deadState == kWaiting) EnterCorpse();
    if (deadState == kDying) actionId = -1;
  }
  return event.kind;
}

void TDeadB::EnterCorpse() {
  if (!character || corpseEntered || deadState >= kCorpse) return;
  corpseEntered = 1;
  // The behaviour may be reached again from what this step calls (the
  // tower's store, the player's report): it holds itself and its
  // character until the step ends.
  TERef keepSelf(this);
  TERef keepCharacter(character);
  // Taken before memberLeft is told, so the tower and the player's report below use the same group
  // even if that call changes the membership.
  TGroupE* group = character->GetGroup();
  if (!memberLeftTold) {
    memberLeftTold = 1;
    if (group)
      if (const auto left = GetBehaviorFormationServices().memberLeft) left(group, character);
  }
  if (revive) {
    character->Resurrect(nullptr, character->GetNode(), 0.5f);
    TCharacterMixer* mixer = character->GetMixer();
    if (TRETrackAM* track = mixer->GetTrack(TKnockBackB::kTrackSlot))
      mixer->animationMixer.StopTrack(track, TKnockBackB::kTrackFade);
    character->characterState = 0;
    // A revived character ends the behaviour here: no corpse time, report or removal follows.
    flags |= kFlagFinished;
    deadState = kDone;
    return;
  }
  const int64_t now = GetCurrentTime();
  int64_t wait = 0;
  if (deathKind == kDeathBurst) {
    character->TriggerMultimediaEvent(kDeathMultimediaEvent, nullptr);
    wait = kBurstWait;
  } else if (deathKind != kDeathInWater && deathKind != kDeathRemoved && !quiet) {
    wait = character->GetDeadActionLength(deathKind, GetActionSelection());
  }
  character->RecordDeathTime();
  // A 2-second action gives a wait of 3 seconds, a burst 250,000 + 1,000,000 = 1.25 seconds, a
  // body in water 1 second. A quiet body gets no extra second, so unless it burst it waits 0.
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
    // A returning minion is not reported to the player, whether it was stored or not.
    return;
  }
  if (character->IsKindOf(TMinionE::kClassId) && group && group->IsPlayerGroup() && players.reportDeadMinion) {
    auto* by = killer.As<TKZEntity>();
    const bool avatarKill = by && by->IsKindOf(TAvatarE::kClassId);
    // A quiet body killed by an avatar is reported as 128 instead of its own death kind.
    players.reportDeadMinion(group, character, quiet && avatarKill ? kQuietAvatarKill : deathKind, by);
  }
}

void TDeadB::FallBack() {
  // Set first, so a refused fall is not tried again on the next update.
  fellBack = 1;
  TEVector3 forward;
  QuaternionRotateVector(character->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  TCFallRequest fall;
  fall.push = {-forward.x, 0.0f, -forward.z};
  fall.speed = kFallBackSpeed;
  fall.gravity = 9.81f;
  fall.side = 2;
  const int32_t id = character->StartFall(fall);
  // Taking over the fall's id lets HandleEvent treat its end as the death action's. After a
  // refused fall actionId stays negative, and in kDying only corpseEnd is left to wait for.
  if (id >= 0) actionId = id;
}

void TDeadB::DropOnNearestNode() {
  TKZWorld* world = character->GetEntityWorld();
  if (!world) return;
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = character->GetWorldTransform().position;
  query.radius = kFallNodeRadius;
  query.character = character;
  TKZNode node;
  // A node whose layer is -1 is not used; the fall below starts either way.
  if (world->GetNodeManagerObject().FindNearestNode(query, &node) >= 0 && node.layer != -1) character->SetNode(node);
  character->StartFall(TCFallRequest{});
}

void TDeadB::FinishCorpse() {
  const bool player = (character->stateFlags & TCharacterE::kStateControlled) != 0;
  const bool avatar = character->IsKindOf(TAvatarE::kClassId);
  const auto held = GetBehaviorPlayerServices().respawnHeld;
  // The hook is optional: without it, or for a character that is no avatar, the state goes
  // straight to kDone. It is written before the removal below, which has to come last.
  deadState = avatar && held && held(character) ? kWaitingForRules : kDone;
  if (quiet) {
    if (hasCorpseTransform)
      character->SendImageCommand(kCorpseCommand, corpseTransform, static_cast<int32_t>(sizeof corpseTransform));
    else
      character->SendImageCommand(kCorpseCommand, nullptr, 0);
  }
  if (!player) {
    // Last: the root defers the removal while it walks its entities;
    // nothing of the character is touched after this call.
    if (TKZEntityManager* manager = character->manager) manager->GetRoot().RemoveEntity(character);
  }
}

void TDeadB::Update(int64_t now, int64_t elapsed) {
  UpdatePriority(now, elapsed);
  if (!character) return;
  if (flags & kFlagStopRequested) {
    flags |= kFlagFinished;
    return;
  }
  if (deathKind == kDeathRemoved) {
    // Unless it revives, the body is in kCorpse after this call, and the switch below finishes it
    // in the same update without the corpse wait.
    if (deadState < kCorpse) EnterCorpse();
  } else if ((deadState == kDying || deadState == kWaiting) && !deathActionStarted && !fellBack && !quiet &&
             !(character->stateFlags & TCharacterE::kStateControlled) && character->characterState != 1 &&
             character->characterState != 2 && !character->IsActionRunning(kDeadActionClassId)) {
    FallBack();
  }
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
      // With corpseEnd at 5 seconds, an action ending at 2 seconds lets the body enter at 5, and
      // one ending at 7 lets it enter at 7. kStateCorpseDone skips both conditions.
      if ((time >= corpseEnd && actionId < 0) || (character->stateFlags & kStateCorpseDone)) EnterCorpse();
      return;
    case kFalling:
      if (!(character->stateFlags & kStateAttached)) {
        // This moves the state on from kFalling, so the drop that follows is not repeated on the
        // next update.
        EnterCorpse();
        DropOnNearestNode();
      }
      return;
    case kCorpse:
      if (time >= corpseEnd || deathKind == kDeathRemoved || (character->stateFlags & kStateCorpseDone)) FinishCorpse();
      return;
    case kWaitingForRules: {
      const auto held = GetBehaviorPlayerServices().respawnHeld;
      // The hook is asked on each update until it lets go. kDone then does nothing more here and
      // does not set kFlagFinished.
      if (!held || !held(character)) deadState = kDone;
      return;
    }
    default:
      return;
  }
}
