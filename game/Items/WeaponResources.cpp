/*
 * Answers an item resource's weapon kind, or 0 for anything else.
 */
#include "game/Items/WeaponResources.h"

int32_t WeaponKindOf(const TEObject* itemResource) {
  if (!itemResource || !itemResource->IsKindOf(TItemR::kClassId)) return 0;
  return static_cast<const TItemR*>(itemResource)->GetWeaponKind();
}
