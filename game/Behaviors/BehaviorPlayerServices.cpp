/*
 * Keeps the one record that players fill for behaviours; its entry starts null, so test it before
 * calling through the getter.
 */
#include "game/Behaviors/BehaviorPlayerServices.h"

#include "base/System/EHooks.h"

namespace {

TBehaviorPlayerServices g_playerServices;

}  // namespace

void SetBehaviorPlayerServices(const TBehaviorPlayerServices& services) { g_playerServices = services; }
VT_HOOK("SetBehaviorPlayerServices", IsSetRecord(g_playerServices))

const TBehaviorPlayerServices& GetBehaviorPlayerServices() { return g_playerServices; }
