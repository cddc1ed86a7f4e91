/*
 * Holds one process-wide copy of the operations table; installing another replaces the whole table
 * at once.
 */
#include "game/Entity/Values/ItemActionServices.h"

namespace {

TItemActionOperations g_itemActions;

}  // namespace

void SetItemActionOperations(const TItemActionOperations& operations) { g_itemActions = operations; }
const TItemActionOperations& GetItemActionOperations() { return g_itemActions; }
