/*
 * Carries out the pull that the character's suctionSource asks for. Start puts the source into a
 * request, fills in the motion and starts one action, whose id HandleEvent matches to end the
 * behaviour. A refused action and Stop both clear the suction source, so the same pull does not
 * stay applicable.
 */
#include "game/Behaviors/Core/SuckedIntoBehavior.h"

#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

void TSuckedIntoBR::CreateBehavior(TERef& out) { TECreateObject<TSuckedIntoB>(out); }

bool TSuckedIntoB::IsApplicable() { return character && !character->IsDead() && character->suctionSource; }

int32_t TSuckedIntoB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  if (!character || !character->suctionSource) return -1;
  ResetHookUpInstance(&request.motion.hookUp);
  request.puller = character->suctionSource;
  // Starts from default values, so nothing of the previous pull's motion carries over into this
  // one.
  request.motion = TCSuctionMotion{};
  TEObject* puller = request.puller.Get();
  if (puller && puller->IsKindOf(TCharacterE::kClassId)) {
    static_cast<TCharacterE*>(puller)->SetUpSuctionMotion(&request.motion);
  } else {
    // Pulled by something without a gun.
    request.motion.acceleration = 100.0f;
    request.motion.initialSpeed = 0.0f;
    request.motion.maxSpeed = 100.0f;
    request.motion.further[0] = 0.9f;
    request.motion.further[1] = 0.5f;
  }
  actionId = character->StartSuckedInto(GetActionSelection(), MakeActionRequest(kActionRequestSuckedInto, request));
  if (actionId < 0) {
    actionId = -1;
    character->ClearSuctionSource();
    return -1;
  }
  return 0;
}

void TSuckedIntoB::Stop() {
  if (character) {
    character->ClearSuctionSource();
    // HandleEvent sets the id to -1 when the action ends, so only an action not yet reported as
    // ended is interrupted.
    if (actionId != -1) character->QueueInterruptAction();
  }
  TCBehavior::Stop();
  actionId = -1;
  failed = 0;
  ResetHookUpInstance(&request.motion.hookUp);
  request.puller.ReleaseRef();
}

int32_t TSuckedIntoB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
    flags |= kFlagFinished;
    failed = 1;
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    actionId = -1;
    flags |= kFlagFinished;
    // A pull that succeeds after a stop was requested still counts as failed.
    if (flags & kFlagStopRequested) failed = 1;
  }
  return event.kind;
}
