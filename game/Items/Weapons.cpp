/*
 * Takes a weapon from its stored settings to the results of a blow. Resources hold damage,
 * multimedia, effects and length; entities read them through class-checked casts, fire the
 * multimedia and add effects to the victim. Settings for an attack type add to the weapon's base
 * values or replace its multimedia. The swing flag travels from the strike entity through its view
 * to the image, which acts when a swing begins. Character code reaches all this through the table
 * of operations that the last function installs.
 */
#include "game/Items/Weapons.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/Armour.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kWeaponsPropertyTypeLocalizedString = 0x400215;
constexpr uint32_t kWeaponsPropertyTypeEffectList = 0x46b00b;

// An override counts only when it has entries; an empty one leaves the weapon's default multimedia
// in force.
bool HasItems(const TMultimediaR& media) { return media.GetCount() > 0; }

}  // namespace

// --- Strike settings ------------------------------------------------------------------

void TStrikeSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 20);
  stream->SerializeEmbedded(&impactOverride, this, 21);
  stream->SerializeEmbedded(&swingOverride, this, 22);
  stream->SerializeEmbedded(&effects, this, 23);
  // Zero is the neutral default, as this value is added to the weapon's speed multiplier.
  stream->SerializeFloatDefault(swingSpeedMod, 0.0f, 25);
}

void TStrikeSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Damage (mod)", "Damage added to base damage", &damage);
  answer.Member("Effects (mod)", "Effects added to base effects", kWeaponsPropertyTypeEffectList, &effects);
  answer.Member("MM Swing (override)", "Replaces default Swing MM", kPropertyTypeMultimedia, &swingOverride);
  answer.Member("MM Impact (override)", "Replaces default Impact MM", kPropertyTypeMultimedia, &impactOverride);
  answer.Float("Swing Speed (mod)", "Mod to multiplier to base swing speed", &swingSpeedMod);
}

void TStrikeAreaSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 20);
  stream->SerializeEmbedded(&impact, this, 21);
  stream->SerializeEmbedded(&effects, this, 22);
  stream->SerializeFloatDefault(radius, 0.0f, 23);
}

void TStrikeAreaSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Damage", "", &damage);
  answer.Member("Effects", "", kWeaponsPropertyTypeEffectList, &effects);
  answer.Member("MM Impact", "", kPropertyTypeMultimedia, &impact);
  answer.Float("Radius (m)", "Radius for area effect", &radius);
}

// --- TWeaponIR ------------------------------------------------------------------------

void TWeaponIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 40);
  stream->SerializeEmbedded(&impact, this, 41);
  stream->SerializeFloatDefault(speedMultiplier, 1.0f, 42);
  stream->SerializeEmbedded(&minionTitle, this, 43);
}

void TWeaponIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("DamageBase", "", &damage);
  answer.Member("MM Impact", "", kPropertyTypeMultimedia, &impact);
  answer.Float("Speed (multiplier)", "Multiplier to base attack speed", &speedMultiplier);
  answer.Member("Minion Title", "", kWeaponsPropertyTypeLocalizedString, &minionTitle);
}

HRESULT TWeaponIR::CreateEntity(TERef& out) { return CreateItemObject<TWeaponIE>(out); }

HRESULT TRangedIR::CreateEntity(TERef& out) { return CreateItemObject<TRangedIE>(out); }

// --- TStrikeIR ------------------------------------------------------------------------

void TStrikeIR::SerializeFields(TEStorageStream* stream) {
  TWeaponIR::SerializeFields(stream);
  // The default of -1 is the mark ResolveLinks looks for, so a weapon stored without a length has
  // it measured from its model.
  stream->SerializeFloatDefault(length, -1.0f, 70);
  stream->SerializeByte(canDismember, 71);
  stream->SerializeFloat(weaponRange, 74);
  stream->SerializeEmbedded(&effectsBase, this, 75);
  stream->SerializeEmbedded(&swing, this, 76);
}

void TStrikeIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TWeaponIR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Length", "", &length);
  // Answered by hand rather than by a member call, so that a new value goes through
  // SetCanDismember instead of straight into the field.
  if (answer.Declare("Can Dismember", "", kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(canDismember);
    else
      SetCanDismember(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  answer.Float("WeaponRange", "", &weaponRange);
  answer.Member("Effects Base", "", kWeaponsPropertyTypeEffectList, &effectsBase);
  answer.Member("MM Swing", "", kPropertyTypeMultimedia, &swing);
}

HRESULT TStrikeIR::CreateEntity(TERef& out) { return CreateItemObject<TStrikeIE>(out); }

// Returns false and leaves the length as it was when there is no model.
bool TStrikeIR::ComputeLengthFromModel() {
  TREModelResource* found = GetModel();
  if (!found) {
    // A model link that did not resolve leaves no box to measure.
    if (!missingModelLogged)
      DebugPrintf("Strike weapon \"%s\": no model, its length stays %.1f.\n", kDebugError, GetName().GetCharacters(),
                  static_cast<double>(length));
    // Remembers the failure, so repeated attempts report the missing model only once for each
    // resource.
    missingModelLogged = 1;
    return false;
  }
  // The model is held in use while its box is read; the release below must stay paired with this
  // call.
  found->AddUse();
  // The furthest the box reaches from the model's origin along z, on either side, with the extent
  // taken as half the box's size. A centre at -0.4 and an extent of 0.5 give 0.9.
  length = std::fabs(found->box.centre.z) + found->box.extents[2];
  found->ReleaseUse();
  return true;
}

HRESULT TStrikeIR::ResolveLinks() {
  TItemR::ResolveLinks();
  // Exact comparison works because -1 is a mark and not a computed value. An authored length is
  // kept, and a failed measurement leaves the mark, so the next resolve tries again.
  if (length == -1.0f) ComputeLengthFromModel();
  return 0;
}

bool TStrikeIR::DrawPreview(TLocalImageScene* scene, const TEVector3& position, bool withTaskIcon) {
  const bool drawn = TItemR::DrawPreview(scene, position, withTaskIcon);
  // Both markers run 1.0 along y, set off from the item down the z axis. At z 2.0, a length of 0.9
  // puts the first at z 1.1. They are refreshed whether or not the base drew anything, and the
  // base's answer is returned.
  const TEVector3 tip = {position.x, position.y, position.z - length};
  previewMarkers[0] = {tip, {tip.x, tip.y + 1.0f, tip.z}, kPreviewLengthColour};
  const TEVector3 reach = {position.x, position.y, position.z - weaponRange};
  previewMarkers[1] = {reach, {reach.x, reach.y + 1.0f, reach.z}, kPreviewRangeColour};
  return drawn;
}

// --- Views and images -------------------------------------------------------------------

// A plain item image: only strike images carry the weapon image part.
void TWeaponIV::CreateImage(TERef& out) { CreateItemObject<TItemI>(out); }
void TStrikeIV::CreateImage(TERef& out) { CreateItemObject<TStrikeII>(out); }

void TStrikeIV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TWeaponIV::CopyFromEntity(refresh, entity);
  // An entity of another class leaves the last copied flag unchanged.
  if (entity && entity->IsKindOf(TStrikeIE::kClassId)) swinging = static_cast<TStrikeIE*>(entity)->swinging;
}

void TStrikeIV::ApplyToImage(int32_t update, TKZImage* image) {
  TWeaponIV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TStrikeII::kClassId)) static_cast<TStrikeII*>(image)->ApplySwing(swinging);
}

// Acts only on the change from not swinging to swinging. The values 0, 1, 1, 0, 1 release the
// trail twice, at the first and the last 1. The flag is stored before the early return, so the end
// of a swing is remembered and the next one counts as new.
void TStrikeII::ApplySwing(uint8_t value) {
  const bool rising = value && !swinging;
  swinging = value;
  if (!rising) return;
  // A new swing starts a fresh trail.
  if (TLocalImageScene* scene = GetLocalScene()) scene->ReleaseSwingTrailOf(this);
}

// --- TWeaponIE --------------------------------------------------------------------------

TWeaponIR* TWeaponIE::GetWeaponResource() const {
  return resource && resource->IsKindOf(TWeaponIR::kClassId) ? static_cast<TWeaponIR*>(resource) : nullptr;
}

void TWeaponIE::CreateView(TERef& out) { CreateItemObject<TWeaponIV>(out); }

void TWeaponIE::Activate(TKZWorld* world) {
  TItemE::Activate(world);
  // Started here and stopped in Deactivate with the same impact multimedia; the two calls must
  // keep naming the same member.
  if (TWeaponIR* res = GetWeaponResource()) multimediaObject.Start(&res->impact, this, 0);
}

void TWeaponIE::Deactivate() {
  TItemE::Deactivate();
  if (TWeaponIR* res = GetWeaponResource()) multimediaObject.Stop(&res->impact, 0);
}

TDamageValues* TWeaponIE::GetDamageValues() {
  TWeaponIR* res = GetWeaponResource();
  return res ? res->GetDamageValues() : nullptr;
}

TStrikeSettings* TWeaponIE::GetStrikeSettings(int32_t attackType) {
  TWeaponIR* res = GetWeaponResource();
  return res ? res->GetStrikeSettings(attackType) : nullptr;
}

TStrikeAreaSettings* TWeaponIE::GetStrikeAreaSettings(int32_t attackType) {
  TWeaponIR* res = GetWeaponResource();
  return res ? res->GetStrikeAreaSettings(attackType) : nullptr;
}

// The plain weapon's answer to a hit: the impact fires whatever the victim, attack type or damage.
// TStrikeIE replaces this entirely and does not call it.
int32_t TWeaponIE::OnStrikeHit(TKZEntity* victim, int32_t attackType, float damage) {
  (void)victim;
  (void)attackType;
  (void)damage;
  if (TWeaponIR* res = GetWeaponResource()) multimediaObject.Fire(&res->impact);
  return 0;
}

int32_t TWeaponIE::OnAreaStrike(int32_t attackType) {
  (void)attackType;
  return 0;
}

// --- TStrikeIE --------------------------------------------------------------------------

void TStrikeIE::CreateView(TERef& out) { CreateItemObject<TStrikeIV>(out); }

void TStrikeIE::SetSwinging(bool value) {
  const uint8_t flag = value ? 1 : 0;
  // The view is queued only on a real change, so callers may repeat the same state freely.
  if (swinging == flag) return;
  swinging = flag;
  QueueEntityView();
}

// The impact is fired for every hit, even one without a victim or damage. Effects are added only
// when a character took damage above zero.
int32_t TStrikeIE::OnStrikeHit(TKZEntity* victim, int32_t attackType, float damage) {
  auto* res = resource && resource->IsKindOf(TStrikeIR::kClassId) ? static_cast<TStrikeIR*>(resource) : nullptr;
  if (!res) return 0;
  TStrikeSettings* settings = GetStrikeSettings(attackType);
  const TMultimediaR* impact = settings && HasItems(settings->impactOverride) ? &settings->impactOverride : &res->impact;
  int32_t material = 0;
  // The victim's material selects the impact entry; it stays 0 when there is no victim or its
  // resource has no material.
  if (victim && victim->resource && victim->resource->IsKindOf(TLocalEntityResource::kClassId))
    material = static_cast<TLocalEntityResource*>(victim->resource)->impactMaterial;
  multimediaObject.FireByConditionValue(impact, material, 0);
  // Written as a negated comparison so that a damage that is not a number is turned away along
  // with zero and negative values.
  if (!(damage > 0.0f) || !victim || !victim->IsKindOf(TCharacterE::kClassId)) return 0;
  auto* character = static_cast<TCharacterE*>(victim);
  // The weapon's own effects come first, then those of the attack type on top of them. Both name
  // the carrier as their source.
  character->effects.AddEffectsFromResources(&res->effectsBase, carrier);
  if (settings) character->effects.AddEffectsFromResources(&settings->effects, carrier);
  return 0;
}

int32_t TStrikeIE::OnAreaStrike(int32_t attackType) {
  // Without area settings for this attack type nothing is fired, and the answer is still 0.
  TStrikeAreaSettings* area = GetStrikeAreaSettings(attackType);
  if (!area) return 0;
  multimediaObject.Fire(&area->impact);
  return 0;
}

// --- Services -----------------------------------------------------------------------------

namespace {

TWeaponIE* AsWeapon(TKZEntity* entity) {
  return entity && entity->IsKindOf(TWeaponIE::kClassId) ? static_cast<TWeaponIE*>(entity) : nullptr;
}

int32_t WeaponHit(TKZEntity* weapon, TKZEntity* victim, int32_t attackType, float damage) {
  TWeaponIE* item = AsWeapon(weapon);
  // An entity that is no weapon gives -1, which sets it apart from the 0 of a weapon that handled
  // the hit.
  return item ? item->OnStrikeHit(victim, attackType, damage) : -1;
}

int32_t WeaponArea(TKZEntity* weapon, int32_t attackType) {
  TWeaponIE* item = AsWeapon(weapon);
  return item ? item->OnAreaStrike(attackType) : -1;
}

// Returns false with the record untouched when there is no weapon resource. The two has flags are
// only ever raised here, never cleared, so the caller must pass a freshly initialised record.
bool WeaponModifiers(TKZEntity* weapon, int32_t attackType, TWeaponStrikeModifiers* out) {
  TWeaponIE* item = AsWeapon(weapon);
  TWeaponIR* res = item ? item->GetWeaponResource() : nullptr;
  if (!res) return false;
  out->speedFactor = res->speedMultiplier;
  out->swingMultimedia = res->GetSwingMultimedia();
  if (TStrikeSettings* settings = item->GetStrikeSettings(attackType)) {
    out->hasSettings = true;
    out->damageMod = settings->damage;
    // The attack's modifier is added, not multiplied: a weapon at 1.2 with a modifier of -0.2
    // swings at 1.0. Without settings the multiplier set above stands.
    out->speedFactor = res->speedMultiplier + settings->swingSpeedMod;
    // The record borrows a pointer into the settings, so it must not be used after they are gone.
    if (HasItems(settings->swingOverride)) out->swingMultimedia = &settings->swingOverride;
  }
  // Looked up apart from the strike settings, so an attack type may have either, both or neither.
  if (TStrikeAreaSettings* area = item->GetStrikeAreaSettings(attackType)) {
    out->hasAreaSettings = true;
    out->areaDamage = area->damage;
    out->areaRadius = area->radius;
  }
  return true;
}

void WeaponSwinging(TKZEntity* weapon, bool swinging) {
  // Anything but a strike weapon is ignored without a report, so callers need not check the kind
  // first.
  if (weapon && weapon->IsKindOf(TStrikeIE::kClassId)) static_cast<TStrikeIE*>(weapon)->SetSwinging(swinging);
}

// Writes the length only when it returns true. The value can still be -1 if no model was found to
// measure.
bool StrikeWeaponLength(TKZEntity* weapon, float* out) {
  if (!weapon || !weapon->IsKindOf(TStrikeIE::kClassId)) return false;
  TWeaponIR* res = static_cast<TStrikeIE*>(weapon)->GetWeaponResource();
  if (!res || !res->IsKindOf(TStrikeIR::kClassId)) return false;
  *out = static_cast<TStrikeIR*>(res)->length;
  return true;
}

}  // namespace

void RegisterWeaponServices() {
  // The armour functions go into the same record as the weapon ones, because the whole table is
  // installed with a single call.
  TWornItemOperations operations;
  operations.modifiers = &ArmourModifiersOf;
  operations.onStrikeHit = &WeaponHit;
  operations.onAreaStrike = &WeaponArea;
  operations.strikeModifiers = &WeaponModifiers;
  operations.setSwinging = &WeaponSwinging;
  operations.giveArmourEffects = &GiveArmourEffects;
  operations.strikeWeaponLength = &StrikeWeaponLength;
  SetWornItemOperations(operations);
}
