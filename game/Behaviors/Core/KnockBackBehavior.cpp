/*
 * Takes a knocked-back character through a tumble or fall and then a stand-up, as a state machine
 * in knockState that is driven by the end events of the one action held in actionId.
 * BindKnockBackRecord fills knockInfo ahead of Start, because StartTumble and StartFall build
 * their requests from it. Death, a teleport or a reset diverts the run into kEnding, from which no
 * further action is started. Stop raises the closing script event once per run.
 */
#include "game/Behaviors/Core/KnockBackBehavior.h"

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

constexpr float kTumbleSpinRate = 18.849556f;  // 6 pi: three turns a second
constexpr float kLaunchSpeed = 12.0f;
constexpr uint32_t kRollLimit = 1u << 29;  // one 31-bit draw in four

bool IsPlayerCharacter(TCharacterE* character) { return (character->stateFlags & TCharacterE::kStateControlled) != 0; }

}  // namespace

void StopCharacterSpeaking(TCharacterE* character) {
  if (IsCharacterSpeaking(character)) StopSpeechOf(character);
}

void BindKnockBackRecord(TEObject* behavior, const TCKnockBackRecord& record) {
  auto* knock = behavior && behavior->IsKindOf(TKnockBackB::kClassId) ? static_cast<TKnockBackB*>(behavior) : nullptr;
  if (!knock) return;
  knock->knockInfo = record;
  // AnswersKnockedBack is already true in kNew, so the character counts as knocked back from the
  // binding on, before Start has run.
  knock->knockState = TKnockBackB::kNew;
}

bool AnswerKnockedBack(const TEObject* behavior) {
  return behavior && behavior->IsKindOf(TKnockBackB::kClassId) &&
         static_cast<const TKnockBackB*>(behavior)->AnswersKnockedBack();
}

int32_t TKnockBackB::StartFall() {
  TCFallRequest fall;
  fall.push = knockInfo.direction;
  fall.distance = knockInfo.distance;
  fall.speed = kLaunchSpeed + 4.0f * RandomUnit();
  fall.gravity = 9.81f;
  fall.side = 2;
  // The record's duration is dropped for a character under player control and carried into the
  // fall for the others; StartTumble does the same.
  fall.extraTime = IsPlayerCharacter(character) ? 0 : knockInfo.duration;
  return character->StartFall(fall);
}

int32_t TKnockBackB::StartTumble() {
  TCTumbleRequest tumble;
  tumble.extraTime = IsPlayerCharacter(character) ? 0 : knockInfo.duration;
  tumble.push = knockInfo.direction;
  tumble.damageFactor = knockInfo.damageFactor;
  tumble.distance = knockInfo.distance;
  tumble.spinRate = kTumbleSpinRate;
  tumble.speed = kLaunchSpeed;
  tumble.highArc = static_cast<uint32_t>(RandomRange(0, 0x7fffffff)) < kRollLimit ? 1 : 0;
  return character->StartTumble(tumble);
}

int32_t TKnockBackB::Start(TCharacterE* owner) {
  if (TCBehavior::Start(owner) < 0 || !character) return -1;
  overRaised = 0;
  StopCharacterSpeaking(character);
  character->FireScriptEvent(kEventKnockedBack, nullptr);
  // The -1 lets the second test serve two cases: a kind other than 1 goes straight to the fall,
  // and a tumble that was refused falls back to it.
  actionId = -1;
  if (knockInfo.kind == 1) {
    actionId = StartTumble();
    if (actionId >= 0) knockState = kTumbling;
  }
  if (actionId < 0) {
    actionId = StartFall();
    if (actionId >= 0) knockState = kFalling;
  }
  return actionId >= 0 ? 0 : -1;
}

void TKnockBackB::Stop() {
  if (character && !overRaised) {
    // Set before the event is raised, so a Stop reached from inside the script event does not
    // raise it again.
    overRaised = 1;
    character->FireScriptEvent(kEventKnockBackOver, nullptr);
    // The fade is for the living; a dead character keeps what plays on the track.
    if (!character->IsDead()) {
      TCharacterMixer* mixer = character->GetMixer();
      if (TRETrackAM* track = mixer->GetTrack(kTrackSlot)) mixer->animationMixer.StopTrack(track, kTrackFade);
    }
  }
  TCBehavior::Stop();
}

void TKnockBackB::EndWithInterrupt() {
  // The state changes before the interrupt is queued, so an ending it brings about finds kEnding
  // in HandleEvent and starts no stand-up or second interrupt.
  knockState = kEnding;
  if (character) character->QueueInterruptAction();
}

void TKnockBackB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  // The teleport test accepts derived classes, the reset test only the exact class id.
  if (next && knockState != kEnding &&
      (next->IsKindOf(kTeleportBehaviorClassId) || next->GetClassId() == kResetBehaviorClassId))
    EndWithInterrupt();
  if (knockState == kFalling && character && character->IsDead()) flags |= kFlagFinished;
}

void TKnockBackB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character || !character->IsDead()) return;
  if (knockState == kFalling) {
    // With the character dead and the state kFalling, RequestStop sets the finished flag itself. A
    // dead character in another state is interrupted once, since that moves it to kEnding.
    RequestStop(nullptr);
  } else if (knockState != kEnding) {
    EndWithInterrupt();
  }
}

int32_t TKnockBackB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (event.actionId != actionId || actionId < 0) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    if (knockState == kTumbling) {
      knockState = kFalling;
      // The fall's id replaces the tumble's, so a late event of the tumble no longer matches.
      actionId = StartFall();
    } else if (knockState != kEnding) {
      EndWithInterrupt();
    }
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    if (knockState != kEnding) {
      const bool alive = !character->IsDead();
      // A tumble comes in here dead or alive; the test after StartStandUp catches the dead one.
      if ((knockState == kFalling && alive) || knockState == kTumbling) {
        const int32_t standUp = character->StartStandUp();
        // A death reached from the fall's end (the dead behaviour forced
        // meanwhile) ends the knock-back here, without the stand-up.
        if (character->IsDead() || (flags & (kFlagFinished | kFlagStopRequested))) {
          EndWithInterrupt();
          flags |= kFlagFinished;
          return event.kind;
        }
        if (standUp >= 0) {
          actionId = standUp;
          knockState = kStandingUp;
          return event.kind;
        }
      } else if (knockState == kFalling) {
        // Dead while falling: no stand-up.
        EndWithInterrupt();
        return event.kind;
      }
    }
    // Reached when the stand-up has ended, when no stand-up could start, and when a success
    // arrives in kEnding.
    flags |= kFlagFinished;
  }
  return event.kind;
}
