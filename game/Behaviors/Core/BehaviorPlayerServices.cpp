/*
 * Holds two shared records of function pointers, about players and the characters they control.
 * Setting one replaces the whole record, and entries start out null, so callers must test an entry
 * before they call it.
 */
#include "game/Behaviors/Core/BehaviorPlayerServices.h"

#include "base/System/EHooks.h"

namespace {

TBehaviorPlayerServices g_playerServices;
TBehaviorPlayerCharacters g_playerCharacters;

}  // namespace

void SetBehaviorPlayerServices(const TBehaviorPlayerServices& services) { g_playerServices = services; }
VT_HOOK("SetBehaviorPlayerServices", IsSetRecord(g_playerServices))

const TBehaviorPlayerServices& GetBehaviorPlayerServices() { return g_playerServices; }

void SetBehaviorPlayerCharacters(const TBehaviorPlayerCharacters& services) { g_playerCharacters = services; }
VT_HOOK("SetBehaviorPlayerCharacters", IsSetRecord(g_playerCharacters))

const TBehaviorPlayerCharacters& GetBehaviorPlayerCharacters() { return g_playerCharacters; }
