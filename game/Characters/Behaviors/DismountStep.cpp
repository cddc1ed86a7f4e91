// The rider's dismount step: the behaviours it queues come from the
// behaviour families, made by class id through the behaviour services.
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"

// Mode 1 queues the pre-dismount behaviour and mode 2 what the dismount context's kind selects;
// other modes do nothing. The class is looked for before one is made, so repeated calls do not
// stack copies.
void TCharacterE::RunDismountStep() {
  if (mountMode == 1) {
    if (behaviorManager.HasBehaviorOfClass(kPreDismountBehaviorClassId)) return;
    TERef made;
    MakeBehaviorById(kPreDismountBehaviorClassId, made);
    auto* behavior = made.As<TCBehavior>();
    if (!behavior) return;
    behavior->Reset(this);
    behaviorManager.QueueBehavior(behavior);
    return;
  }
  if (mountMode != 2) return;
  auto* context = dismountContext.As<TDismountBehaviorContext>();
  int32_t kind = context ? context->kind : 1;
  // Without a context, or with a kind outside 1 to 4, kind 1 is used: 0 and 7 both become 1, while
  // 4 stays and queues nothing.
  if (kind < 1 || kind > 4) kind = 1;
  TERef made;
  // Shared by kinds 1 and 2. The context may be null here, and it is bound before Reset and
  // queueing.
  const auto queueWithContext = [&]() {
    auto* behavior = made.As<TCBehavior>();
    if (!behavior) return;
    if (const auto bind = GetBehaviorServices().bindDismountContext) bind(behavior, context);
    behavior->Reset(this);
    behaviorManager.QueueBehavior(behavior);
  };
  switch (kind) {
    case 1: {
      if (behaviorManager.HasBehaviorOfClass(kDismountBehaviorClassId)) return;
      TCharacterR* own = GetCharacterResource();
      auto* resource = own ? static_cast<TCBehaviorResource*>(own->FindBehaviorResource(kDismountBehaviorResourceClassId)) : nullptr;
      if (!resource || resource->Instantiate(made) < 0) return;
      queueWithContext();
      return;
    }
    case 2:
      if (behaviorManager.HasBehaviorOfClass(kDismountIntoGateBehaviorClassId)) return;
      MakeBehaviorById(kDismountIntoGateBehaviorClassId, made);
      queueWithContext();
      return;
    case 3:
      if (context && !behaviorManager.HasBehaviorOfClass(TBlueMinionResurrectB::kClassId))
        StartTaskAtLocation(context->to);
      return;
    default:
      return;
  }
}

// Returns 0 when parked, -1 without a parked-mount resource, and -2 when the behaviour or the
// setParking service is not to be had. Negative answers from setParking or the queue are passed
// on.
int32_t TMountableCharacterE::ParkAfterDismount(TCharacterE* leftBy, int64_t time) {
  TCharacterR* own = GetCharacterResource();
  auto* resource = own ? static_cast<TCBehaviorResource*>(own->FindBehaviorResource(kParkedMountResourceClassId)) : nullptr;
  if (!resource) return -1;
  TERef made;
  if (resource->Instantiate(made) < 0) return -2;
  auto* behavior = made.As<TCBehavior>();
  const auto setParking = GetBehaviorServices().setParking;
  if (!behavior || !setParking) return -2;
  behavior->Reset(this);
  if (const int32_t parked = setParking(behavior, leftBy, time); parked < 0) return parked;
  // Cleared only after setParking accepted, so its refusal leaves the forced behaviours alone.
  behaviorManager.ClearForced();
  // A refused park (a dead mount) goes with made, giving its count back.
  if (const int32_t queued = behaviorManager.QueueBehavior(behavior); queued < 0) return queued;
  // Set last, so the rider refers to this mount only once the behaviour is queued.
  if (leftBy) leftBy->parkedMount = this;
  return 0;
}
