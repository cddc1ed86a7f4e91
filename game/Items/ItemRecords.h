// Items kept outside the world as item data records (the resource id and
// four values): filled from an item or an item resource, and spawned again.
// The game's campaign code reaches these through its campaign world.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TEObjectList;
class TItemData;
class TItemE;
class TItemR;

// With an item: its resource's id and its four item data values; without:
// -1 and zeros.
void SetItemDataFromItem(TItemE* item, TItemData* record);
// With a resource: its id and its four forge values (browns, reds, greens,
// blues; 0 for items that are not forge items); without: -1 and zeros.
void SetItemDataFromResource(TItemR* resource, TItemData* record);
// The record's resource in the game's loaded entity resources (searched
// from the end) spawns a new item, which is handed out after its
// SetItemData took the four values; 0, or -1 (nothing handed out) when the
// resource is not there, is not an item resource or does not spawn.
int32_t SpawnItemFromData(const TEObjectList* resources, const TItemData& record, TERef& out);

struct TItemResourceInfo;

// The campaign world's item services over the game's loaded entity
// resources: the item resource of the id (searched from the end) described
// for the forge and the tower (its forge kind, stored kind, forge values and
// requirements, forgeable flag and name); false when there is none.
bool FindItemResourceInfo(const TEObjectList* resources, int32_t id, TItemResourceInfo* out);
// Spawns the item of the resource with its four values (SpawnItemFromData).
int32_t SpawnItemById(const TEObjectList* resources, int32_t resourceId, const int32_t values[4], TERef& out);
// The id of the forgeable item resource of the forge kind a forging with
// the four minion counts produces (FindForgeItem over the resources); -1
// when there is none.
int32_t FindForgeableItemId(const TEObjectList* resources, int32_t forgeKind, const int32_t minions[4]);
