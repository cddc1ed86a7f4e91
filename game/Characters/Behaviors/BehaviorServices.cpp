#include "game/Characters/Behaviors/BehaviorServices.h"

#include "base/System/EHooks.h"

namespace {

TBehaviorServices g_behaviorServices;

}  // namespace

void SetBehaviorServices(const TBehaviorServices& services) { g_behaviorServices = services; }
VT_HOOK("SetBehaviorServices", IsSetRecord(g_behaviorServices))

const TBehaviorServices& GetBehaviorServices() { return g_behaviorServices; }

void MakeBehaviorById(uint32_t classId, TERef& out) {
  if (g_behaviorServices.makeBehavior) g_behaviorServices.makeBehavior(classId, out);
}

bool IsBehaviorInFormationPosition(TEObject* behavior) {
  return g_behaviorServices.isInFormationPosition && behavior && g_behaviorServices.isInFormationPosition(behavior);
}
