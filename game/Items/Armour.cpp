/*
 * Streams and edits the modifier fields of armour, helmet and shield resources, and answers what a
 * worn item gives its wearer and does to an attacker. The armour's model travels as a bare
 * pointer: binding the entity finds it, the view copies it from the entity, the image receives it
 * from the view, and the image's frame update compares it with the previous one. None of these
 * steps takes a reference, so the resource must outlive all three holders. The worn-item functions
 * read the resource behind an entity, so entities sharing a resource give the same answers.
 */
#include "game/Items/Armour.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/WornItems.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPropertyTypeLocalizedString = 0x400215;
constexpr uint32_t kPropertyTypeEffectList = 0x46b00b;

// Null and resources of another class both come back as null, so a link lookup can be passed in
// unchecked.
TREModelResource* AsModel(TEResource* resource) {
  return resource && resource->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(resource)
                                                                    : nullptr;
}

}  // namespace

// --- Resources --------------------------------------------------------------------------

void TArmorIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&effects, this, 81);
  stream->SerializeEmbedded(&resistMod, this, 82);
  // The 0.0 defaults repeat the members' initialisers in the header; change the two together.
  stream->SerializeFloatDefault(maxHitPointsMod, 0.0f, 83);
  stream->SerializeFloatDefault(regenRateMod, 0.0f, 84);
  stream->SerializeFloatDefault(maxManaMod, 0.0f, 85);
}

void TArmorIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Resist Mod", "", &resistMod);
  answer.Member("Effects", "", kPropertyTypeEffectList, &effects);
  answer.Float("MaxHitPoints (mod)", "", &maxHitPointsMod);
  answer.Float("RegenRate (mod)", "", &regenRateMod);
  answer.Float("MaxMana (mod)", "", &maxManaMod);
}

HRESULT TArmorIR::CreateEntity(TERef& out) { return CreateItemObject<TArmorIE>(out); }

void THelmetIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  // Field numbers belong to the class: 84 is the resist mod here but the regeneration in armour,
  // so these lines cannot be moved between the classes unchanged.
  stream->SerializeEmbedded(&effects, this, 81);
  stream->SerializeEmbedded(&resistMod, this, 84);
  stream->SerializeEmbedded(&minionTitle, this, 85);
  // The byte goes straight to the member, bypassing SetChampionItem, so this line does not raise
  // the power level.
  stream->SerializeByte(championItem, 86);
  stream->SerializeFloatDefault(maxHitPointsMod, 0.0f, 87);
}

void THelmetIR::SetChampionItem(int32_t value) {
  // Any non-zero value is stored as 1, so 5 becomes 1. The level before the raise is not kept, so
  // switching the mark off cannot bring it back.
  championItem = value != 0 ? 1 : 0;
  if (championItem && powerLevel < kMaxPowerLevel) powerLevel = kMaxPowerLevel;
}

void THelmetIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Resist Mod", "", &resistMod);
  answer.Float("MaxHitPoints (mod)", "", &maxHitPointsMod);
  answer.Member("Effects", "", kPropertyTypeEffectList, &effects);
  answer.Member("Minion Title", "", kPropertyTypeLocalizedString, &minionTitle);
  // Answered by hand because a set has to pass through SetChampionItem; handing out the member's
  // address, as above, would skip the power level rule.
  if (answer.Declare("Champion Item", "Whether the item is a minion champion item", kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(championItem);
    else
      SetChampionItem(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

HRESULT THelmetIR::CreateEntity(TERef& out) { return CreateItemObject<THelmetIE>(out); }

void TShieldIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&resistMod, this, 81);
}

void TShieldIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Resist Mod", "", &resistMod);
}

HRESULT TShieldIR::CreateEntity(TERef& out) { return CreateItemObject<TShieldIE>(out); }

// --- The armour's entity, view and image --------------------------------------------------

void TArmorIE::CreateView(TERef& out) { CreateItemObject<TArmorIV>(out); }

HRESULT TArmorIE::BindResource(TKZEntityResource* newResource) {
  // Cleared first, so that a base binding that fails leaves no model from the previous resource.
  armourModel = nullptr;
  const HRESULT result = TItemE::BindResource(newResource);
  if (result < 0) return result;
  TItemR* res = GetItemResource();
  // The qualified call runs TItemR's own GetModel even if a subclass overrides it.
  TREModelResource* found = res ? res->TItemR::GetModel() : nullptr;
  if (!found && res && !res->modelLink.GetReference().IsEmpty())
    found = AsModel(res->modelLink.GetCachedTarget() ? res->modelLink.GetResource() : res->modelLink.FindResource());
  armourModel = found;
  // The -1 comes after the base binding has succeeded, and nothing here undoes that binding. A
  // positive success code from the base is turned into 0.
  return found ? 0 : -1;
}

void TArmorIE::Deactivate() {
  TItemE::Deactivate();
  armourModel = nullptr;
}

void TArmorIV::CreateImage(TERef& out) { CreateItemObject<TArmorII>(out); }

void TArmorIV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TItemV::CopyFromEntity(refresh, entity);
  // A null or non-armour entity resets the pointer, so the view does not go on showing an earlier
  // model.
  model = entity && entity->IsKindOf(TArmorIE::kClassId) ? static_cast<TArmorIE*>(entity)->armourModel : nullptr;
}

void TArmorIV::ApplyToImage(int32_t update, TKZImage* image) {
  TItemV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TArmorII::kClassId)) static_cast<TArmorII*>(image)->model = model;
}

void TArmorII::UpdateFrame(const TKZImageFrameRecord& frame) {
  TItemI::UpdateFrame(frame);
  // The comparison must come before the assignment below, or no change would ever be seen. The
  // previous model starts as null, so the first model counts as a change, and so does going back
  // to null.
  if (model != previousModel) UpdateBoundingSphere();
  previousModel = model;
}

// --- Worn-item answers ----------------------------------------------------------------------

bool ArmourModifiersOf(TKZEntity* item, TWornItemModifiers* out) {
  // Each kind writes just the fields it has and leaves the others as the caller set them: a shield
  // touches the resist pointer alone. The caller therefore has to initialise the record.
  if (!item || !out || !item->resource) return false;
  TKZEntityResource* res = item->resource;
  if (res->IsKindOf(TShieldIR::kClassId)) {
    // This points into the resource instead of copying the resists, so it is valid only while the
    // resource lives.
    out->resistMod = &static_cast<TShieldIR*>(res)->resistMod;
    return true;
  }
  if (res->IsKindOf(TArmorIR::kClassId)) {
    auto* armour = static_cast<TArmorIR*>(res);
    out->resistMod = &armour->resistMod;
    out->maxHitPointsMod = armour->maxHitPointsMod;
    out->regenRateMod = armour->regenRateMod;
    out->maxManaMod = armour->maxManaMod;
    out->armourType = armour->GetArmourType();
    return true;
  }
  if (res->IsKindOf(THelmetIR::kClassId)) {
    auto* helmet = static_cast<THelmetIR*>(res);
    out->resistMod = &helmet->resistMod;
    out->maxHitPointsMod = helmet->maxHitPointsMod;
    out->maxMinionsBonus = helmet->GetMaxMinionsBonus();
    out->kind = helmet->GetForgeKind();
    return true;
  }
  return false;
}

int32_t GiveArmourEffects(TKZEntity* armour, TKZEntity* wearer, TKZEntity* attacker) {
  if (!armour || !armour->resource || !armour->resource->IsKindOf(TArmorIR::kClassId)) return 0;
  if (!attacker || !attacker->IsKindOf(TCharacterE::kClassId)) return 0;
  auto* res = static_cast<TArmorIR*>(armour->resource);
  TCEffectList& list = static_cast<TCharacterE*>(attacker)->effects;
  // The result is the growth of the attacker's list: 3 effects before and 5 after give 2. A wrong
  // kind of armour or attacker also gives 0, while the wearer is passed on unchecked.
  const int32_t before = list.GetCount();
  list.AddEffectsFromResources(&res->effects, wearer);
  return list.GetCount() - before;
}
