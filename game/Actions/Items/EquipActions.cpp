/*
 * Plays the animations for equipping, drinking and eating, and changes the character's items at
 * set moments within them. Start converts the resource's moments, given as shares of the
 * animation, into absolute times, and Update compares the clock with them. Equipping walks through
 * numbered phases: it takes the held item away, spawns a fresh one from its resource and either
 * equips that or raises the minion's appearance level. Drinking and eating share one timeline and
 * differ only in how they consume and discard. Game-specific item work goes through the optional
 * hooks of GetItemActionOperations.
 */
#include "game/Actions/Items/EquipActions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Values/ItemActionServices.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"

namespace {

constexpr uint32_t kBeerItemClassId = 0x462042;  // TBeerIE
constexpr uint32_t kFoodItemClassId = 0x462116;  // TFoodIE
constexpr int32_t kBrownMinion = 1;
constexpr float kThirdOfPowerLevel = 0.33333334f;

TKZEntity* HeldItem(TCharacterE* character) {
  return character ? character->items.GetEquipped(TCItems::kSlotCarried) : nullptr;
}

bool IsHelmet(const TKZEntity* item) { return item && item->IsKindOf(kHelmetItemClassId); }

// A missing item or an unset hook gives 0, the same as an item without power, and Equip treats all
// three alike.
int32_t PowerLevelOf(TKZEntity* item) {
  const TItemActionOperations& operations = GetItemActionOperations();
  return item && operations.powerLevel ? operations.powerLevel(item) : 0;
}

bool IsChampion(TKZEntity* item) {
  const TItemActionOperations& operations = GetItemActionOperations();
  return item && operations.isChampion && operations.isChampion(item);
}

void Tint(TKZEntity* item, float alpha, float rate) {
  const TItemActionOperations& operations = GetItemActionOperations();
  if (item && operations.setTint) operations.setTint(item, alpha, rate);
}

// A fresh item of the item resource (or the one its "Minion Pickup
// Variant" names) into `out`; false when none is made.
bool SpawnItemOf(TEResource* itemResource, TERef& out) {
  const TItemActionOperations& operations = GetItemActionOperations();
  // The source is null both when the hook is unset and when it finds nothing to spawn.
  TKZEntityResource* source = operations.spawnResourceOf ? operations.spawnResourceOf(itemResource) : nullptr;
  if (!source || source->SpawnEntity(out) < 0) return false;
  return out.As<TKZEntity>() != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Equip.

void TCEquipAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(triggerMoment, 0.5f, 30);
  stream->SerializeEmbedded(&championMultimedia, this, 31);
}

void TCEquipAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!IsSettingNamed(answer, request, "MM Champion"))
    answer.Member("MM Champion", "MM used instead of default, when equipping a champion item", 0x460753,
                  &championMultimedia);
  answer.Float("Trigger Moment", "", &triggerMoment);
}

void TCEquipAR::CreateActionEntity(TERef& out) { MakeAction<TCEquipAE>(out); }

int32_t TCEquipAE::FillRequest(const TCActionRequest& request) {
  // The record is optional. Without it there is no previous item, and Equip compares against power
  // 0 and no champion.
  if (const auto* record = RequestRecord<TCEntityRequest>(request, kActionRequestEntity))
    previousItem = record->entity.Get();
  return 0;
}

int32_t TCEquipAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  auto* equip = resource && resource->IsKindOf(TCEquipAR::kClassId) ? static_cast<TCEquipAR*>(resource) : nullptr;
  if (!equip || PlayAnimation(&equip->animation, 0.0f, 0.0f) < 0) return -1;
  TKZEntity* held = HeldItem(character);
  if (IsHelmet(held) && IsChampion(held)) SetPrimaryMultimedia(&equip->championMultimedia, 0);
  // The length is read only after PlayAnimation has succeeded. With 2000000 microseconds and a
  // trigger moment of 0.5, the swap is due 1000000 after startTime, while the end is counted from
  // now.
  const int64_t length = duration;
  triggerTime = AddMicrosecondsSaturated(startTime, ShareOfTime(length, equip->triggerMoment));
  endTime = AddMicrosecondsSaturated(*now, length);
  return 0;
}

// Needs a character, which Update has checked before any path leads here. An empty weapon slot is
// fine, since Tint ignores null.
void TCEquipAE::TintHelmetAndWeapon(TKZEntity* helmet, float alpha, float rate) {
  Tint(helmet, alpha, rate);
  Tint(character->items.GetEquipped(TCItems::kSlotWeapon), alpha, rate);
}

bool TCEquipAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character) return false;
  // At most one phase is handled per call, so a long frame cannot skip a step; the remaining
  // phases follow in later updates. Phase 4 is the finished swap and 5 the failed one, which never
  // gets the success bit.
  switch (phase) {
    case 0:
      if (*now > AddMicrosecondsSaturated(triggerTime, -kTintLead)) {
        if (TKZEntity* held = HeldItem(character); IsHelmet(held)) Tint(held, 0.0f, 1.0f);
        phase = 1;
      }
      break;
    case 1:
      if (*now > triggerTime) phase = Equip() ? 2 : 5;
      break;
    case 2:
      // Lets one update pass between equipping the new item with alpha 0 and tinting it back to 1.
      phase = 3;
      break;
    case 3:
      // The index is set only where an item was really equipped. When the pickup just vanished or
      // raised no level, there is nothing to tint back.
      if (itemIndex >= 0)
        if (TKZEntity* item = character->items.GetEntity(itemIndex); IsHelmet(item))
          TintHelmetAndWeapon(item, 1.0f, 1.0f);
      runningFlags |= kActionSucceeded;
      phase = 4;
      break;
    default:
      break;
  }
  // Until the swap is settled the action keeps running, even past endTime, so a late update cannot
  // cut it off. Phases 4 and 5 only wait for the animation's end.
  if (phase != 4 && phase != 5) return true;
  return *now < endTime;
}

// Returns false only when nothing is held. Once the held item has been taken away the result is
// true, even if no new item gets equipped.
bool TCEquipAE::Equip() {
  // This reference holds on to the item while it is dropped and removed from its manager, because
  // its resource is still needed for the spawn below.
  TERef held(HeldItem(character));
  auto* item = held.As<TKZEntity>();
  if (!item) return false;
  character->DropItem(item->id);
  if (item->manager) item->manager->GetRoot().RemoveEntity(item);
  TERef fresh;
  if (!SpawnItemOf(item->resource, fresh)) return true;
  auto* made = fresh.As<TKZEntity>();
  const int32_t power = PowerLevelOf(made);
  if (power == 0 || !character->IsKindOf(TMinionE::kClassId)) return true;
  auto* minion = static_cast<TMinionE*>(character);
  const bool champion = IsChampion(made);
  const bool brown = minion->GetMinionKind() == kBrownMinion;
  if (brown && (made->IsKindOf(kWeaponItemClassId) || IsHelmet(made))) {
    TKZEntity* previous = previousItem.As<TKZEntity>();
    const bool noPrevious = !previous || previous == made;
    const int32_t previousPower = noPrevious ? 0 : PowerLevelOf(previous);
    const bool previousChampion = noPrevious ? false : IsChampion(previous);
    // Equal power is not enough: 3 over 3 changes nothing. A champion item does replace an
    // ordinary one whatever their powers, so a champion of 2 wins over an ordinary 3.
    if (power > previousPower || (champion && !previousChampion)) {
      character->items.AddItem(made);
      itemIndex = character->items.IndexOfItem(made);
      character->items.EquipItem(itemIndex);
      if (IsHelmet(made)) TintHelmetAndWeapon(made, 0.0f, 0.0f);
    }
    return true;
  }
  // Reached by minions of other kinds with any powered item, and by brown ones when the item is
  // neither weapon nor helmet.
  LevelUp(made, brown);
  return true;
}

void TCEquipAE::LevelUp(TKZEntity* item, bool brown) {
  auto* minion = static_cast<TMinionE*>(character);
  const int32_t current = minion->GetAppearanceLevel();
  const int32_t power = PowerLevelOf(item);
  int32_t target = power;
  if (!brown) {
    // Other minions gain a third of the item's power, rounded down and capped at that power. Level
    // 2 with power 7 gains 2 and reaches 4; level 6 would reach 8 and is held at 7. Powers 1 and 2
    // add nothing.
    target = current + static_cast<int32_t>(static_cast<float>(power) * kThirdOfPowerLevel);
    if (target > power) target = power;
  }
  // The level never goes down, and an item that brings no gain is still used up.
  if (current >= target) return;
  minion->SetAppearanceLevel(target);
  TERef worn(character->items.GetEquipped(TCItems::kSlotHelmet));
  auto* helmet = worn.As<TKZEntity>();
  // Searches downwards from the new level for the nearest appearance that names a helmet, since
  // not every level has to have one.
  for (int32_t level = target; level >= 0; --level) {
    TCAppearance* look = minion->FindAppearanceOfLevel(level);
    TEResource* named = look ? look->helmet.GetResource() : nullptr;
    if (!named) continue;
    // A worn helmet with power of its own is kept; only one without power gives way to the
    // appearance's helmet.
    if (helmet && PowerLevelOf(helmet) != 0) return;
    if (helmet) character->items.RemoveItem(helmet);
    TERef fresh;
    if (!SpawnItemOf(named, fresh)) return;
    auto* made = fresh.As<TKZEntity>();
    character->items.AddItem(made);
    itemIndex = character->items.IndexOfItem(made);
    character->items.EquipItem(itemIndex);
    if (IsHelmet(made)) TintHelmetAndWeapon(made, 0.0f, 0.0f);
    return;
  }
}

// ---------------------------------------------------------------------------
// Drink and eat.

void TCEdibleAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(eatMoment, 0.5f, 30);
  stream->SerializeFloatDefault(discardMoment, 0.8f, 31);
}

void TCEdibleAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Eat Moment", "", &eatMoment);
  answer.Float("Discard Moment", "", &discardMoment);
}

// The edible base itself makes a plain custom action (the class table's row).
void TCEdibleAR::CreateActionEntity(TERef& out) { MakeAction<TCCustomAE>(out); }
void TCDrinkAR::CreateActionEntity(TERef& out) { MakeAction<TCDrinkAE>(out); }
void TCEatAR::CreateActionEntity(TERef& out) { MakeAction<TCEatAE>(out); }

int32_t TCEdibleAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  auto* edible = resource && resource->IsKindOf(TCEdibleAR::kClassId) ? static_cast<TCEdibleAR*>(resource) : nullptr;
  if (!edible || PlayAnimation(&edible->animation, 0.0f, 0.0f) < 0) return -1;
  TREAnimationResource* animation = AnimationOfLink(edible->animation);
  // Speeds, moments and fades come from packs: every time saturates.
  const int64_t length =
      animation ? PlayDurationAtSpeed(animation->duration, edible->animation.GetSpeed()) : 0;
  const auto at = [&](float moment) {
    return AddMicrosecondsSaturated(startTime, ShareOfTime(length, moment));
  };
  eatTime = at(edible->eatMoment);
  discardTime = at(edible->discardMoment);
  // The action ends earlier by the fade-out time, which can put endTime before discardTime.
  endTime = LessFade(AddMicrosecondsSaturated(*now, length), edible->animation.GetFadeOut());
  return 0;
}

bool TCEdibleAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // An unsuccessful attempt is repeated on each update, and the success bit follows the latest
  // attempt. Eating comes before discarding, so a frame that passes both moments still consumes
  // the item while it is in hand.
  if (*now >= eatTime && !eaten) {
    Eat();
    if (eaten)
      runningFlags |= kActionSucceeded;
    else
      runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  }
  if (*now >= discardTime && !discarded) Discard();
  // Waits for both times, so a long fade-out cannot end the action before the discard is due. With
  // a length of 2000000, a fade of 500000 and a discard moment of 0.8, the end is at 1500000 but
  // the action runs on to 1600000.
  return *now < endTime || *now < discardTime;
}

void TCDrinkAE::Eat() {
  const TItemActionOperations& operations = GetItemActionOperations();
  eaten = character && operations.drinkHeld && operations.drinkHeld(character) ? 1 : 0;
}

void TCDrinkAE::Discard() {
  TKZEntity* held = HeldItem(character);
  // Only a beer still in the carried slot is dropped; if something else is held by then, it stays.
  // A nonzero result also proves that held and character are not null.
  discarded = held && held->IsKindOf(kBeerItemClassId) ? 1 : 0;
  if (discarded) character->DropItem(held->id);
}

void TCEatAE::Eat() {
  const TItemActionOperations& operations = GetItemActionOperations();
  eaten = character && operations.eatHeld && operations.eatHeld(character) ? 1 : 0;
}

void TCEatAE::Discard() {
  TKZEntity* held = HeldItem(character);
  discarded = held && held->IsKindOf(kFoodItemClassId) ? 1 : 0;
  // Food is removed from the items, whereas the drink above is dropped.
  if (discarded) character->items.RemoveItem(held);
}
