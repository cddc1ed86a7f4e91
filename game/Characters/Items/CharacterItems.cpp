// The character's items component and what the character does with its
// items: drops, throws and the pick-ups around the player's character.
#include "game/Entity/Core/AttachTracker.h"
#include "game/Characters/Core/CharacterItems.h"

#include <cstring>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Entity/Values/SharedOperations.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Rate of a drop's motion; a throw uses 1.0 instead.
constexpr float kDropSpeedFactor = 0.7f;
constexpr int32_t kRightHandItemSlot = 2;

bool IsWeapon(const TKZEntity* item) { return item && item->IsKindOf(kWeaponItemClassId); }

// Has the plain signature the worn item lookup takes; anything that is not a character answers
// null, as an empty slot does.
TKZEntity* AnswerEquippedItem(TKZEntity* character, int32_t slot) {
  auto* owner = character && character->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(character) : nullptr;
  return owner ? owner->items.GetEquipped(slot) : nullptr;
}

// The horizontal facing (x, z) of a rotation: its forward axis.
void HorizontalFacing(const TEQuaternion& rotation, float* x, float* z) {
  TEVector3 forward;
  // The y part is dropped without normalising again, so a tilted rotation gives a shorter vector:
  // a forward axis pitched up by 60 degrees has a horizontal length of 0.5.
  QuaternionRotateVector(rotation, TEVector3{0.0f, 0.0f, 1.0f}, &forward);
  *x = forward.x;
  *z = forward.z;
}

// The pick-ups found around the collecting character; simulation thread
// only.
thread_local std::vector<TERef> g_pickUpScratch;

}  // namespace

void InstallCharacterItemLookup() { SetWornItemLookup(&AnswerEquippedItem); }

int32_t TCharacterE::GetWeaponKind() { return GetCarriedWeaponKind(items.GetEquipped(TCItems::kSlotWeapon)); }

int32_t TCharacterE::GetArmorKind() {
  TWornItemModifiers worn;
  // No armour, or an item without modifiers, counts as type 0.
  return GetWornItemModifiers(items.GetEquipped(TCItems::kSlotArmour), &worn) ? worn.armourType : 0;
}

TCItems::~TCItems() {
  // The owner is going: nothing is refreshed any more.
  owner = nullptr;
  ClearAll();
}

TKZEntity* TCItems::GetEquipped(int32_t slot) const {
  return slot >= 0 && slot < TCItemSlots::kSlotCount ? equipSlots.GetEntity(slot) : nullptr;
}

int32_t TCItems::IndexOfItem(const TKZEntity* item) const { return item ? entities.IndexOf(item) : -1; }

// The search runs in container order, so with duplicate ids the first item wins.
TKZEntity* TCItems::FindItemById(int32_t key) const {
  for (int32_t i = 0; i < GetEntityCount(); ++i)
    if (TKZEntity* item = GetEntity(i); item && item->id == key) return item;
  return nullptr;
}

void TCItems::SetEntityAt(int32_t index, TKZEntity* entity) {
  const TCarriedItemOperations& items = GetCarriedItemOperations();
  if (TKZEntity* old = GetEntity(index)) {
    // The old item is held until its carrier is cleared, because emptying the slots and the
    // container may drop the references that keep it alive.
    TERef keep(old);
    // A slot must not name an item the container no longer holds, so each slot with the old item
    // is emptied first.
    for (int32_t slot = 0; slot < TCItemSlots::kSlotCount; ++slot)
      if (equipSlots.GetEntity(slot) == old) equipSlots.SetItem(slot, nullptr);
    if (items.setCarrier) items.setCarrier(old, nullptr);
  }
  TKZEntityContainer::SetEntityAt(index, entity);
  // The new item learns its carrier only once it is stored, so a callback that looks into the
  // container finds it there.
  if (entity && items.setCarrier) items.setCarrier(entity, owner);
}

void TCItems::OnItemsChanged() {
  if (refreshDepth == 0) RefreshOwner();
}

// The raised depth makes OnItemsChanged and SetEquipSlot skip their own refresh while this one
// runs; otherwise an equipment change made by the owner's handlers would recurse.
void TCItems::RefreshOwner() {
  ++refreshDepth;
  if (owner) {
    // Avatars and minions get their life and defences renewed before OnEquipmentChanged, so that
    // handler sees current values.
    if (owner->IsKindOf(TAvatarE::kClassId) || owner->IsKindOf(kMinionClassId)) owner->UpdateLifeAndDefensesSlot();
    owner->OnEquipmentChanged();
  }
  --refreshDepth;
}

int32_t TCItems::AddItem(TKZEntity* item) {
  const int32_t index = AppendEntity(item);
  SetObjectStateAndMarkDirty(item, kCarriedItemCarried);
  return index;
}

int32_t TCItems::RemoveItem(TKZEntity* item) {
  TKZEntity* weapon = GetEquipped(kSlotWeapon);
  // Letting go of the carried item gives the weapon its equipped state back. The slot is asked
  // before the removal, while it can still name the item.
  if (item && item == GetEquipped(kSlotCarried)) SetObjectStateAndMarkDirty(weapon, kCarriedItemEquipped);
  SetCarriedItemState(item, kCarriedItemDropped);
  const int32_t index = IndexOfItem(item);
  if (index < 0) return -1;
  RemoveEntityAt(index);
  return 0;
}

// The class of the item picks the slot, and an item of none of the four classes is refused with
// -1. The container index is handed on, not the item.
int32_t TCItems::EquipItem(int32_t index) {
  TKZEntity* item = GetEntity(index);
  if (index < 0 || index >= GetEntityCount() || !item) return -1;
  int32_t slot;
  if (IsWeapon(item))
    slot = kSlotWeapon;
  else if (item->IsKindOf(kShieldItemClassId))
    slot = kSlotShield;
  else if (item->IsKindOf(kArmourItemClassId))
    slot = kSlotArmour;
  else if (item->IsKindOf(kHelmetItemClassId))
    slot = kSlotHelmet;
  else
    return -1;
  return EquipItemInSlot(index, slot);
}

bool TCItems::WeaponIsTwoHanded() const {
  TKZEntity* weapon = GetEquipped(kSlotWeapon);
  if (!weapon) return false;
  const int32_t kind = GetCarriedWeaponKind(weapon);
  // Bit n of the mask stands for weapon kind n, so kind 5 tests bit 5. Kinds outside 0 to 31 count
  // as one-handed, since shifting a 32-bit value that far is undefined.
  return kind >= 0 && kind < 32 && ((kTwoHandedMask >> kind) & 1u) != 0;
}

int32_t TCItems::EquipItemInSlot(int32_t index, int32_t slot) {
  TKZEntity* item = GetEntity(index);
  if (index < 0 || index >= GetEntityCount()) return -1;
  // An item already in its slot ends here, before the exclusions.
  if (GetEquipped(slot) == item && item) return 0;
  // A refusal is answered 0 too, and the exclusions run all the same: a
  // shield asked for over a two-handed weapon takes the weapon off.
  SetEquipSlot(slot, index, false);
  if (slot == kSlotShield && WeaponIsTwoHanded()) SetEquipSlot(kSlotWeapon, -1, false);
  // The weapon is read again after the change, so the test sees the new one. Equipping a
  // two-handed weapon empties the shield slot, the mirror of the line above.
  if (slot == kSlotWeapon && WeaponIsTwoHanded()) SetEquipSlot(kSlotShield, -1, false);
  return 0;
}

// A negative index empties the slot, any other puts that container entry into it. The item stays
// in the container either way; only its slot and state change. With force set the type check is
// skipped.
int32_t TCItems::SetEquipSlot(int32_t slot, int32_t index, bool force) {
  if (slot < 0 || slot >= TCItemSlots::kSlotCount) return -1;
  TKZEntity* current = GetEquipped(slot);
  if (index < 0) {
    if (!current) return 0;
    TERef keep(current);
    SetCarriedItemState(current, kCarriedItemCarried);
    equipSlots.SetItem(slot, nullptr);
    if (refreshDepth == 0) RefreshOwner();
    TKZEntity* weapon = GetEquipped(kSlotWeapon);
    // Once the carried slot is empty, the weapon that was put away for it counts as equipped
    // again.
    if (slot == kSlotCarried && weapon) SetCarriedItemState(weapon, kCarriedItemEquipped);
    return 0;
  }
  TKZEntity* item = GetEntity(index);
  if (item && item == current) return 0;
  // Item types and slot numbers share one numbering, so an item fits only the slot equal to its
  // type.
  if (!force && (!item || GetCarriedItemType(item) != slot)) return -1;
  if (current) SetCarriedItemState(current, kCarriedItemCarried);
  equipSlots.SetItem(slot, item);
  if (refreshDepth == 0) RefreshOwner();
  SetCarriedItemState(item, kCarriedItemEquipped);
  TKZEntity* weapon = GetEquipped(kSlotWeapon);
  // A thing in the carried slot puts the weapon away, except for a flag, which leaves the weapon's
  // state alone.
  if (slot == kSlotCarried && weapon && !(item && item->IsKindOf(kFlagItemClassId)))
    SetCarriedItemState(weapon, kCarriedItemCarried);
  return 0;
}

void TCItems::ClearAll() {
  // The slots let go first, so none of them names an item while the container is being emptied.
  for (int32_t slot = 0; slot < TCItemSlots::kSlotCount; ++slot) equipSlots.SetItem(slot, nullptr);
  Clear();
}

// ---------------------------------------------------------------------------
// The character's drops, throws and pick-ups.

int32_t TCharacterE::DropItem(int32_t key) {
  TKZEntity* item = items.FindItemById(key);
  return item ? PutItemIntoWorld(item, key) : -1;
}

int32_t TCharacterE::PutItemIntoWorld(TKZEntity* item, int32_t key) {
  (void)key;
  TKZWorld* world = GetEntityWorld();
  // While the world shuts down nothing is moved: the item stays with the character and the call
  // still answers 0.
  if (world && (world->GetFlags() & TKZWorld::kFlagDeactivating)) return 0;
  // RemoveItem may release the last reference, and the item is still needed for its placement and
  // motion.
  TERef keep(item);
  if (items.RemoveItem(item) < 0) return -1;
  // An item that already has a manager is not added to the world a second time.
  if (world && !item->manager) world->GetEntityManager().GetRoot().AddEntity(item);
  if (const auto& operations = GetCarriedItemOperations(); operations.placeLoose) operations.placeLoose(item);
  auto* loose = item->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(item) : nullptr;
  if (!loose) return 0;
  // The item starts at the character's placement, and the motion below copies its start values
  // from there, so this has to come first.
  loose->CopyPlacementFrom(this);
  TKZDirectionalMotionInfo motion;
  motion.startTime = localTime;
  motion.startPosition = loose->layerTransform.position;
  motion.startRotation = loose->layerTransform.rotation;
  motion.secondPosition = loose->worldTransform.position;
  motion.secondRotation = loose->worldTransform.rotation;
  motion.factor = 1.0f;
  float x = 0.0f, z = 0.0f;
  HorizontalFacing(layerTransform.rotation, &x, &z);
  // The facing is negated: a character looking along +z gives the direction (0, -1). The second
  // pair repeats this for the world rotation, as the motion holds layer and world values side by
  // side.
  motion.directionX = -x;
  motion.directionZ = -z;
  HorizontalFacing(worldTransform.rotation, &x, &z);
  motion.secondOffsetX = -x;
  motion.secondOffsetZ = -z;
  motion.throwDistance = 1.0f;
  motion.rate = kDropSpeedFactor;
  loose->StartMotion(motion);
  return 0;
}

void TCharacterE::DropAllItems() {
  // Each drop shortens the list, so it is walked from the end; going forward would skip the entry
  // that moves into the freed place.
  for (int32_t i = items.GetEntityCount() - 1; i >= 0; --i)
    if (TKZEntity* item = items.GetEntity(i)) PutItemIntoWorld(item, item->id);
}

int32_t TCharacterE::ThrowCarriedItem(int32_t key, const float direction[2]) {
  TKZEntity* item = items.FindItemById(key);
  if (!item) return -1;
  TEMatrix4x4 hand;
  // Only the result counts here: a model without that bone refuses the throw before anything has
  // changed. The matrix itself is not used for the start position.
  if (mixer.CopyBoneMatrixScaled(kRightHandItemSlot, GetScale(), &hand, false) < 0) return -1;
  // Without a motion description (a model for the picture) the throw has
  // nothing to show: the item stays carried rather than vanishing from hand
  // and world alike.
  const auto& operations = GetCarriedItemOperations();
  TREModelResource* model = operations.getMotionModel ? operations.getMotionModel(item) : nullptr;
  if (!model) return -1;
  // After the removal the item is in neither container nor world, and this reference keeps it and
  // its model alive until the command is sent.
  TERef keep(item);
  items.RemoveItem(item);
  // The picture hops 4 m along the direction from where the character
  // stands; the image gives it the scene's renderer (this thread cannot
  // name one).
  TKZModelMotionInfo motion;
  motion.startTime = localTime;
  motion.startPosition = worldTransform.position;
  motion.startRotation = worldTransform.rotation;
  motion.scale = 1.0f;
  motion.factor = 1.0f;
  motion.throwDistance = 4.0f;
  motion.rate = 1.0f;
  // A missing direction becomes (0, 0).
  motion.directionX = direction ? direction[0] : 0.0f;
  motion.directionZ = direction ? direction[1] : 0.0f;
  motion.mode = kThrowMotionMode;
  motion.model = model;
  motion.renderObject = nullptr;
  // The hold time is in microseconds, so 2.5 seconds would become 2500000.
  motion.holdTime = static_cast<int64_t>(kThrowDisplaySeconds * 1000000.0);
  SendImageCommand(kCommandThrowMotion, &motion, static_cast<int32_t>(sizeof(motion)));
  return 0;
}

void TCharacterE::CollectPickUps() {
  if (IsDead()) return;
  TKZWorld* world = GetEntityWorld();
  if (!world) return;
  const TCarriedItemOperations& operations = GetCarriedItemOperations();
  if (!operations.receive) return;
  const TCharacterR* own = GetCharacterResource();
  TELibrary* library = own ? own->GetLibrary() : nullptr;
  // Each step of this chain passes null on, and a missing resource, library or pack ends in a
  // range of 0 instead of a failure.
  auto* resources = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
  const float range = pack ? pack->GetControlSettings().lifeForcePullRange : 0.0f;
  // Only the three pick-up classes are kept from the sphere, in the walk's
  // order; the list's storage is reused (a nested collection starts empty).
  std::vector<TERef> found = std::move(g_pickUpScratch);
  found.clear();
  TKZEOctreeHandler handler;
  handler.user = &found;
  handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
    if (entity->IsKindOf(kLifeForceItemClassId) || entity->IsKindOf(kTreasureItemClassId) ||
        entity->IsKindOf(kPotionItemClassId))
      static_cast<std::vector<TERef>*>(user)->emplace_back(entity);
  };
  // The walk only gathers references. Items are taken afterwards, because removing an entity
  // during the visit would change the tree being walked.
  world->GetEntityManager().GetEntityOctree().VisitSphere(TRESphere{worldTransform.position, range}, handler);
  // The callbacks below may make the world let go of the character while the loop still uses it.
  TERef keep(this);
  for (const TERef& held : found) {
    auto* item = held.As<TKZEntity>();
    // The state is asked at the item's turn and not during the walk, as handling an earlier item
    // may have changed it.
    if (GetCarriedItemState(item) != kCarriedItemLyingReady) continue;
    TKZEntity* player = nullptr;
    // Treasure is received together with the character's group; the other two classes pass null
    // there.
    if (item->IsKindOf(kTreasureItemClassId)) {
      player = group.As<TKZEntity>();
    } else if (item->IsKindOf(kPotionItemClassId)) {
      if (operations.canReceive && !operations.canReceive(item, this)) continue;
    }
    // Anything but 0 means the item was not received, and it stays in the world.
    if (operations.receive(item, this, player) != 0) continue;
    if (operations.takeFromWorld) operations.takeFromWorld(item);
    if (item->manager) item->manager->GetRoot().RemoveEntity(item);
  }
  // The references go before the storage is handed back, so the scratch list keeps no item alive.
  // The larger buffer is kept, because a nested collection may have returned one of its own.
  found.clear();
  if (g_pickUpScratch.capacity() < found.capacity()) g_pickUpScratch = std::move(found);
}
