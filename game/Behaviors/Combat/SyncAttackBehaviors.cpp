/*
 * Runs a paired attack as two cooperating state machines, one behaviour on the attacker and one on
 * the victim. CanStart claims a victim by writing the attacker into the victim's
 * syncAttackVictims.attacker, and that claim is what makes the victim's behaviour applicable.
 * After the jump the attacker looks for that behaviour in its waiting state, engages it, links the
 * pair and orders the strike. Both sides track one action id, with -1 for none, and move on when
 * its success or failure event arrives. The claim and the interaction counters live on the
 * characters, so they outlast a behaviour unless it hands them back.
 */
#include "game/Behaviors/Combat/SyncAttackBehaviors.h"

#include <algorithm>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// Tested only by the victim's IsApplicable, whereas kStateNoSyncAttack bars a character from
// either role.
constexpr uint32_t kStateNoSyncVictim = 0x10000;

TCharacterE* AsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

// The resource's action made and queued with priority 1 and flags 0; -1
// when none could start.
int32_t StartActionOf(TCharacterE* character, TEObject* resource) {
  if (!character || !resource || !resource->IsKindOf(TCActionR::kClassId)) return -1;
  TERef made;
  if (static_cast<TCActionR*>(resource)->CreateAction(made) < 0) return -1;
  auto* action = made.As<TActionEntity>();
  if (!action) return -1;
  const int32_t id = character->actionControl.QueueAction(action, 1, 0);
  // Every negative id becomes -1, because the exit code treats anything other than -1 as an action
  // to interrupt.
  return id < 0 ? -1 : id;
}

}  // namespace

bool IsHeldByWeb(TCharacterE* character) {
  if (!character) return false;
  const auto* web = static_cast<const TCWebbedDE*>(character->effects.FindExact(TCWebbedDE::kClassId));
  return web && web->holding;
}

bool AcceptsSyncAttack(TCharacterE* character, int32_t key) {
  return character && character->syncAttackVictims.enabled && character->syncAttackVictims.FindByKey(key);
}

void TSyncAttackBR::CreateBehavior(TERef& out) { TECreateObject<TSyncAttackB>(out); }
void TSyncAttackVictimBR::CreateBehavior(TERef& out) { TECreateObject<TSyncAttackVictimB>(out); }

// ---------------------------------------------------------------------------
// The attacker.

TSyncAttackB::~TSyncAttackB() { Unlink(); }

TCharacterE* TSyncAttackB::Victim() const { return AsCharacter(victim.Get()); }

TSyncAttackVictimB* TSyncAttackB::VictimBehavior() const { return victimBehavior.As<TSyncAttackVictimB>(); }

// A missing character counts as dead, so a caller that aborts on true may use character afterwards
// without a null check.
bool TSyncAttackB::DeadOrWebbed() const { return !character || character->IsDead() || IsHeldByWeb(character); }

bool TSyncAttackB::IsApplicable() {
  return character && !character->syncAttackVictims.candidates.empty() && !character->IsDead() &&
         !IsHeldByWeb(character) && !(character->stateFlags & kStateNoSyncAttack) &&
         !character->syncAttackVictims.attacker;
}

// Picks the nearest candidate and claims it at once, before Start runs. Since claimed characters
// are skipped as candidates and refused as attackers, two characters cannot claim each other: once
// A holds B, B's own CanStart fails.
bool TSyncAttackB::CanStart() {
  if (character && !character->syncAttackVictims.attacker) {
    const TEVector3 here = character->GetWorldTransform().position;
    TCharacterE* best = nullptr;
    float bestSquared = 0.0f;
    for (const TERef& held : character->syncAttackVictims.candidates) {
      TCharacterE* candidate = AsCharacter(held.Get());
      // The key is checked here as well, so a chosen victim has an entry for the same attackKey
      // that is later passed to Strike.
      if (!candidate || candidate == character || (candidate->stateFlags & kStateNoSyncAttack) ||
          !(candidate->stateFlags & TCharacterE::kStateActive) || candidate->parkedCount > 0 ||
          candidate->syncAttackVictims.attacker || !AcceptsSyncAttack(candidate, attackKey))
        continue;
      const TEVector3 there = candidate->GetWorldTransform().position;
      const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
      const float squared = dx * dx + dy * dy + dz * dz;
      // Squared distances order the same way as real ones, so no root is needed: offsets (3, 0, 4)
      // and (0, 0, 4) give 25 and 16, and the second wins. On a tie the earlier candidate stays.
      if (!best || squared < bestSquared) {
        best = candidate;
        bestSquared = squared;
      }
    }
    if (best) {
      victim = best;
      best->syncAttackVictims.attacker = character;
      return true;
    }
  }
  Abort();
  delay = kRefusedDelay;
  return false;
}

int32_t TSyncAttackB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  // Tested again because another attacker may have claimed this character since CanStart.
  if (!character || character->syncAttackVictims.attacker) return -1;
  giveUpTime = AddMicrosecondsSaturated(GetCurrentTime(), kGiveUpTime);
  // A jump that cannot begin does not make Start fail: EnterState aborts, and Start still returns
  // 0 with the finished flag set.
  SetState(kJump);
  return 0;
}

// The linked flag lets the counters rise once per pairing, however often this is called.
void TSyncAttackB::Link() {
  TCharacterE* other = Victim();
  if (linked || !character || !other) return;
  linked = 1;
  if (TKZEntityMemberList* list = character->GetMemberList()) {
    AddEntityMember(list, other);
    character->OnMembersChanged();
  }
  ++character->interactionCount;
  ++other->interactionCount;
}

// May be called repeatedly: the failure paths, the exit from kStrike, Stop and the destructor all
// reach it, and only the first call after Link lowers the counters.
void TSyncAttackB::Unlink() {
  if (!linked) return;
  linked = 0;
  TCharacterE* other = Victim();
  if (character && other) {
    RemoveEntityMember(other, character);
    character->OnMembersChanged();
  }
  if (character) --character->interactionCount;
  if (other) --other->interactionCount;
}

void TSyncAttackB::ReleaseVictim() {
  TCharacterE* other = Victim();
  // The claim is cleared only while it still names this character, so another attacker's claim is
  // left alone.
  if (other && other->syncAttackVictims.attacker.Get() == character) other->syncAttackVictims.attacker.ReleaseRef();
  victim.ReleaseRef();
}

// Leaves the current state through ExitState but sets kDone directly, without EnterState. In kDone
// there is nothing left to exit, so a second call only sets the same flags again.
void TSyncAttackB::Abort() {
  flags |= kFlagFinished;
  aborted = 1;
  ExitState(state);
  state = kDone;
}

// The new state is stored before EnterState runs, so an Abort from inside it cleans up the new
// state and leaves kDone. Nothing may write state after EnterState, or that result would be lost.
void TSyncAttackB::SetState(int32_t newState) {
  ExitState(state);
  state = newState;
  EnterState(newState);
}

void TSyncAttackB::ExitState(int32_t oldState) {
  switch (oldState) {
    case kJump: {
      // Event handlers set actionId to -1 before changing state, so only an action that is still
      // pending is interrupted here.
      if (character && actionId != -1) character->QueueInterruptAction();
      actionId = -1;
      jump = TCMoveRequest{};
      TCharacterE* other = Victim();
      // Runs however the jump ends, success included, and is skipped when the victim has no node
      // (layer -1).
      if (character && other && other->GetNode().layer != -1) character->MoveToNodeDeferred(other->GetNode());
      return;
    }
    case kStrike: {
      TSyncAttackVictimB* struck = VictimBehavior();
      TCharacterE* other = Victim();
      // Only a partner that is running, still claimed by this attacker and still striking is
      // failed. This also applies when the attacker's own action succeeds first.
      if (struck && (struck->flags & kFlagRunning) && other &&
          other->syncAttackVictims.attacker.Get() == character && struck->state == TSyncAttackVictimB::kStrike)
        struck->EndWithFailure();
      Unlink();
      if (character && actionId != -1) character->QueueInterruptAction();
      actionId = -1;
      return;
    }
    default:
      return;
  }
}

void TSyncAttackB::EnterState(int32_t newState) {
  switch (newState) {
    case kJump: {
      TCharacterE* other = Victim();
      if (!other) {
        Abort();
        return;
      }
      jump = TCMoveRequest{};
      jump.actionSelection = GetActionSelection();
      jump.targetKind = kMoveTargetKindAttach;
      jump.targetPosition = other->GetWorldTransform().position;
      jump.targetNode = other->GetNode();
      jump.attachTarget.entity = other;
      int64_t duration = 0;
      actionId = character->StartJumpAction(jump, &duration);
      if (actionId < 0) {
        // Set to -1 before Abort, whose ExitState would otherwise queue an interrupt for a jump
        // that never started.
        actionId = -1;
        Abort();
      }
      return;
    }
    case kLand:
      // Without a node under the attacker the attack cannot go on; a node check is requested and
      // the behaviour ends.
      if (character->GetNode().layer == -1) {
        character->RequestNodeCheck();
        Abort();
      }
      return;
    case kStrike: {
      if (DeadOrWebbed()) {
        Abort();
        return;
      }
      Link();
      TCActionQuery query;
      InitActionQuery(&query);
      query.classId = kSyncAttackActionClass;
      TCActionR* strike = character->FindActionResource(GetActionSelection(), query);
      actionId = StartActionOf(character, strike);
      TSyncAttackVictimB* struck = VictimBehavior();
      if (actionId < 0 || !struck) {
        actionId = -1;
        Unlink();
        Abort();
        return;
      }
      struck->Strike(attackKey);
      // Strike reports no result. A victim that could not start its action has already moved
      // itself to kDone, so its state is read back here to end the attacker's half too.
      if (struck->state != TSyncAttackVictimB::kStrike) {
        Unlink();
        Abort();
      }
      return;
    }
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      return;
  }
}

// Looks for the waiting victim before testing the time limit. The limit counts from Start, so a
// 1.5 s jump leaves 0.5 s to wait, and even a jump longer than 2 s gets one try.
void TSyncAttackB::TryEngage(int64_t now) {
  if (DeadOrWebbed()) {
    Abort();
    return;
  }
  TCharacterE* other = Victim();
  TCBehavior* active = other ? other->behaviorManager.GetRunning() : nullptr;
  if (active && active->IsKindOf(TSyncAttackVictimB::kClassId) &&
      static_cast<TSyncAttackVictimB*>(active)->state == TSyncAttackVictimB::kWait) {
    auto* waiting = static_cast<TSyncAttackVictimB*>(active);
    if (!victimBehavior && waiting->character && waiting->character->syncAttackVictims.attacker.Get() == character) {
      // Stored before SetState(kStrike), which reads it through VictimBehavior(). kEngaged takes
      // the victim out of kWait, so its own time limit no longer applies.
      victimBehavior = waiting;
      waiting->SetState(TSyncAttackVictimB::kEngaged);
      SetState(kStrike);
    } else {
      Abort();
    }
    return;
  }
  if (now >= giveUpTime) Abort();
}

void TSyncAttackB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  // Latched: once a reset has been seen the behaviour keeps aborting, even if the reset leaves
  // again, until ResetFields clears the flag.
  if (!resetSeen && character && character->HasBehavior(kResetBehaviorClass)) resetSeen = 1;
  if (resetSeen) {
    if (character && actionId != -1) character->QueueInterruptAction();
    actionId = -1;
    Abort();
    return;
  }
  switch (state) {
    case kJump:
      // Only the position follows a moving victim; targetNode stays the one read when the jump
      // began.
      if (TCharacterE* other = Victim()) jump.targetPosition = other->GetWorldTransform().position;
      return;
    case kLand:
      TryEngage(now);
      return;
    case kStrike:
      if (DeadOrWebbed()) Abort();
      return;
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      Abort();
      return;
  }
}

void TSyncAttackB::RequestStop(TCBehavior* next) {
  if (flags & kFlagStopRequested) return;
  // A jump under way is not cut off here. HandleEvent tests kFlagStopRequested when the jump
  // succeeds and aborts instead of landing.
  if (state == kLand || state == kStrike || state == kNone) Abort();
  TCBehavior::RequestStop(next);
}

void TSyncAttackB::OnDequeued(int32_t reason) {
  // CanStart has already claimed the victim, so a behaviour that leaves the queue without starting
  // must give the claim back, or other attackers would keep skipping that character.
  if (reason != kDequeuedStarted) ReleaseVictim();
}

int32_t TSyncAttackB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded && event.kind != TCBehaviorEvent::kActionFailed) return event.kind;
  // Events of other actions are ignored. The -1 test keeps an event that itself carries -1 from
  // matching a behaviour with no action.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  actionId = -1;
  if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    if (flags & kFlagStopRequested) {
      Abort();
    } else if (state == kJump) {
      SetState(kLand);
    } else if (state == kStrike) {
      SetState(kDone);
    } else if (state == kDone) {
      flags |= kFlagFinished;
    } else {
      Abort();
    }
  } else {
    if (state == kJump) {
      if (character) character->RequestNodeCheck();
      Abort();
    } else if (state == kDone) {
      flags |= kFlagFinished;
    } else {
      Abort();
    }
  }
  return event.kind;
}

void TSyncAttackB::ResetFields() {
  state = kNone;
  actionId = -1;
  aborted = resetSeen = 0;
  giveUpTime = -1;
  jump = TCMoveRequest{};
  linked = 0;
  victimBehavior.ReleaseRef();
  attackKey = 0;
}

// Resets the state without going through ExitState, so the interrupt and the unlinking are done by
// hand here.
void TSyncAttackB::Stop() {
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
  TCharacterE* other = Victim();
  TSyncAttackVictimB* struck = VictimBehavior();
  if (struck && other && other->syncAttackVictims.attacker.Get() == character) {
    // An engaged victim has no time limit and ignores stop requests, so this is what ends it when
    // the attacker quits between engaging and striking.
    struck->flags |= kFlagFinished;
    struck->SetState(TSyncAttackVictimB::kDone);
  }
  Unlink();
  if (character && other) {
    auto& candidates = character->syncAttackVictims.candidates;
    // Removes every entry for this victim, so it cannot be chosen again unless it is added to the
    // candidates anew.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [other](const TERef& held) { return held.Get() == other; }),
                     candidates.end());
  }
  ReleaseVictim();
  TCBehavior::Stop();
  ResetFields();
}

// ---------------------------------------------------------------------------
// The victim.

bool TSyncAttackVictimB::IsApplicable() {
  // The claim is made before the jump, so the victim can already be waiting while the attacker is
  // in the air. An interaction count of 1 or more, as Link leaves behind, rules it out.
  return character && character->syncAttackVictims.attacker && !IsHeldByWeb(character) &&
         !(character->stateFlags & (TSyncAttackB::kStateNoSyncAttack | kStateNoSyncVictim)) &&
         character->parkedCount < 1 && character->interactionCount < 1;
}

int32_t TSyncAttackVictimB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  SetState(kWait);
  return 0;
}

void TSyncAttackVictimB::SetState(int32_t newState) {
  ExitState(state);
  state = newState;
  switch (newState) {
    case kWait:
      giveUpTime = AddMicrosecondsSaturated(GetCurrentTime(), kGiveUpTime);
      return;
    case kStrike: {
      const TCSyncAttackVictims::Entry* pair = character ? character->syncAttackVictims.FindByKey(attackKey) : nullptr;
      // Without an entry for the key, or when its action cannot start, the victim goes straight on
      // to kDone, which the attacker checks for right after calling Strike.
      actionId = pair ? StartActionOf(character, pair->action) : -1;
      if (actionId < 0) {
        actionId = -1;
        EndWithFailure();
      }
      return;
    }
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      return;
  }
}

void TSyncAttackVictimB::ExitState(int32_t oldState) {
  if (oldState != kWait && oldState != kStrike) return;
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
  // Requested on every exit from a strike, whether it succeeded, failed or was cut short.
  if (oldState == kStrike && character) character->RequestNodeCheck();
}

void TSyncAttackVictimB::EndWithFailure() {
  flags |= kFlagFinished;
  aborted = 1;
  if (state != kDone) SetState(kDone);
}

void TSyncAttackVictimB::Strike(int32_t key) {
  attackKey = key;
  SetState(kStrike);
}

void TSyncAttackVictimB::Stop() {
  if (character && actionId != -1) character->QueueInterruptAction();
  TCBehavior::Stop();
  state = kNone;
  actionId = -1;
  aborted = resetSeen = 0;
  giveUpTime = -1;
  attackKey = 0;
}

// While engaged or striking the request is dropped without reaching the base class, so the victim
// stays until its action or the attacker ends it.
void TSyncAttackVictimB::RequestStop(TCBehavior* next) {
  if (state == kNone || state == kWait) {
    EndWithFailure();
    TCBehavior::RequestStop(next);
  } else if (state == kDone) {
    TCBehavior::RequestStop(next);
  }
}

void TSyncAttackVictimB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  switch (state) {
    case kWait:
      if (now >= giveUpTime || (flags & kFlagStopRequested)) EndWithFailure();
      return;
    case kEngaged:
      // Waits for the attacker with no time limit: either Strike or the attacker's Stop moves it
      // on.
      return;
    case kStrike:
      // The reset is looked for only during the strike; a waiting victim ends by its time limit or
      // a stop request.
      if (!resetSeen && character && character->HasBehavior(TSyncAttackB::kResetBehaviorClass)) resetSeen = 1;
      if (resetSeen) EndWithFailure();
      return;
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      EndWithFailure();
      return;
  }
}

int32_t TSyncAttackVictimB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded && event.kind != TCBehaviorEvent::kActionFailed) return event.kind;
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  actionId = -1;
  if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    if ((flags & kFlagStopRequested) || state == kNone) {
      aborted = 1;
      flags |= kFlagFinished;
      SetState(kDone);
    } else if (state == kWait || state == kEngaged) {
      EndWithFailure();
    } else {
      flags |= kFlagFinished;
      // The one path on which a strike ends without the aborted flag being set by this behaviour's
      // own event handling.
      if (state != kDone) SetState(kDone);
    }
  } else if (state == kDone) {
    flags |= kFlagFinished;
  } else {
    EndWithFailure();
  }
  return event.kind;
}
