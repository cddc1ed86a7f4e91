// The character's drive-back: the running behaviour is asked first; the
// behaviour is made by its class through the behaviour services (it lives
// with the behaviours) and handed the push.
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"

bool TCharacterE::StartDriveBack(const TDriveBackInfo& request) {
  if (behaviorManager.HasBehaviorOfClass(kDriveBackBehaviorClassId) ||
      behaviorManager.FindLastBehavior(kDriveBackBehaviorClassId))
    return false;
  if (TCBehavior* running = behaviorManager.GetRunning()) {
    TERef keep(running);
    const int32_t answer = running->GetDriveBackResponse(request);
    if (answer == TCBehavior::kDriveBackHandled) return true;
    if (answer != TCBehavior::kDriveBackAllowed) return false;
  }
  // Made by its class and handed the push through the behaviour services
  // (the behaviour lives with the behaviours).
  TERef made;
  MakeBehaviorById(kDriveBackBehaviorClassId, made);
  auto* behavior = made.As<TCBehavior>();
  const auto bind = GetBehaviorServices().setDriveBack;
  if (!behavior || !behavior->IsKindOf(kDriveBackBehaviorClassId) || !bind) return false;
  behavior->character = this;
  bind(behavior, request);
  return behaviorManager.QueueBehavior(behavior) >= 0;
}
