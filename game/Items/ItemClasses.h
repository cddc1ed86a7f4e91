// The item family's classes: every item kind as a resource (IR), an entity
// (IE), a view (IV) and an image (II), each with its class id, base, type
// tag, the class each factory makes and the numbers other subsystems read
// (item type, weapon kind, forge kind, default significance). What the
// kinds store and do beyond the common item comes with their own files;
// here they are the identities and factories. Also the small classes of the
// family: the strike settings of forge weapons, the four absorbing effects
// (with life force) and the custom-object link (with explosives).
#pragma once
#include <cstdint>

#include "game/Items/Armour.h"
#include "game/Items/Explosives.h"
#include "game/Items/Flags.h"
#include "game/Items/ForgeItems.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"
#include "game/Items/LifeForce.h"
#include "game/Items/Potions.h"
#include "game/Items/Usables.h"
#include "game/Items/WeaponKinds.h"
#include "game/Items/Weapons.h"

// The registered classes of the family with their bases and creators, in
// registration order (each entity directly before its resource).
struct TItemClassRow {
  uint32_t classId;
  uint32_t baseClassId;
  TECreatorFn creator;
};
const TItemClassRow* GetItemClassRows(int32_t* count);
// Registers the rows in order and the item set link, then installs the
// weapons' and the carried items' answers to the characters.
void RegisterItemClassTable();
void RegisterCarriedItemServices();
// The item actions' answers (game/Entity/ItemActionServices.h).
void RegisterItemActionServices();
// What a campaign world asks of the item resources (lookup by id, the forge
// search, spawning with values); see CampaignItems.cpp.
void RegisterCampaignItemServices();

// The avatar's item questions (its stored items, plunder drop); the carried
// item services install them.
void RegisterAvatarItemServices();
