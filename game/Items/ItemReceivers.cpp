/*
 * Keeps the two service tables that players and item containers install, and wraps three of the
 * player lookups in helpers that check both the argument and the installed function. Until a table
 * is set its pointers are null, so code that calls through a getter has to test the pointer first.
 */
#include "game/Items/ItemReceivers.h"

#include "base/System/EHooks.h"

namespace {

TItemPlayerServices g_playerServices;
TItemContainerServices g_containerServices;

}  // namespace

void SetItemPlayerServices(const TItemPlayerServices& services) { g_playerServices = services; }
VT_HOOK("SetItemPlayerServices", IsSetRecord(g_playerServices))
const TItemPlayerServices& GetItemPlayerServices() { return g_playerServices; }
void SetItemContainerServices(const TItemContainerServices& services) { g_containerServices = services; }
VT_HOOK("SetItemContainerServices", IsSetRecord(g_containerServices))
const TItemContainerServices& GetItemContainerServices() { return g_containerServices; }

TKZEntity* PlayerOfCharacter(TKZEntity* character) {
  return character && g_playerServices.playerOf ? g_playerServices.playerOf(character) : nullptr;
}

TPlayerTower* TowerOfPlayer(TKZEntity* player) {
  return player && g_playerServices.towerOf ? g_playerServices.towerOf(player) : nullptr;
}

// A null player or a lookup that is not installed answers 0, the same as a lookup that returns 0.
int32_t DifficultyOfPlayer(TKZEntity* player) {
  return player && g_playerServices.difficultyOf ? g_playerServices.difficultyOf(player) : 0;
}
