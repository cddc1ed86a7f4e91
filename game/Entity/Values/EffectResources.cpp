/*
 * Archives the designer data of the effect kinds, shows it to the editor, and turns a resource
 * into its live effect by class id. Each SerializeFields and AccessProperty override first calls
 * its direct base, so the duration comes before a kind's own fields and a bonus kind also carries
 * the shared bonus fields. Target tests and the conditional mask are answered from the resource
 * and the character alone. The effect list restricts its items to these resources and finds the
 * kinds to offer by making one object of each registered class.
 */
#include "game/Entity/Values/EffectResources.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"

void TCEffectR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The kinds below archive their own fields under ids from 30 up, so 20 stays unique along each
  // chain of base calls.
  stream->SerializeInt(duration, 20);
}

void TCEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Duration (s)", "", &duration);
}

// The class id comes from a virtual call, so this one body serves every kind. On failure `out` is
// not touched: a reference that already held an effect still holds it, so pass an empty one to
// tell the cases apart.
void TCEffectR::CreateEffect(TERef& out) {
  TERef made;
  if (CreateObjectByClassId(GetEffectClassId(), made) < 0 || !made.Get()) return;
  out = made;
}

void TCDamageEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeFloat(damage, 30);
}

void TCDamageEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Damage",
               "Does no damage, but adds to the counter of how much damage the character has taken, which triggers "
               "the Effect when > Threshold",
               &damage);
}

void TCSelfDestructEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 30);
  // The archive default equals the member's initial value; change both together.
  stream->SerializeFloatDefault(radius, 5.0f, 31);
  stream->SerializeByte(canCollapse, 33);
}

void TCSelfDestructEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Damage", "", 0x400203, &damage);
  answer.Float("Radius", "", &radius);
  answer.Bool("CanCollapse", "", &canCollapse);
}

void TCHealingEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  // TCHealthPitAbsorbR inherits this, so the 0 its constructor sets is archived under the same id.
  stream->SerializeFloat(healPerTick, 30);
}

void TCHealingEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Heal/Tick", "", &healPerTick);
}

void TCLifeStolenEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeFloat(hitpoints, 30);
}

void TCLifeStolenEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Hitpoints", "", &hitpoints);
}

void TCManaStolenEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeFloat(mana, 30);
}

void TCManaStolenEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Mana", "", &mana);
}

void TCImmobilizedEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeByteDefault(affectVorthane, 0, 30);
}

void TCImmobilizedEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("AffectVorthane", "Sets whether the effect works on the Vorthane", &affectVorthane);
}

// The ids run 30, 33, 32, 34 in call order. A field added here or in a derived kind needs an id
// outside these and the base's 20, which is why the minion spell bonus uses 50.
void TCAbstractBonusEffectR::SerializeFields(TEStorageStream* stream) {
  TCEffectR::SerializeFields(stream);
  stream->SerializeFloat(damageBonus, 30);
  stream->SerializeEmbedded(&resistMod, this, 33);
  stream->SerializeFloat(hitpointsBonus, 32);
  stream->SerializeFloat(regenRateMod, 34);
}

void TCAbstractBonusEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("DamageBonus (0-1)", "Proportional bonus given to the character's Damage", &damageBonus);
  answer.Member("Resist Mod", "", 0x400203, &resistMod);
  answer.Float("HitpointsBonus (0-1)", "Proportional bonus given to the character's Hitpoints", &hitpointsBonus);
  answer.Float("RegenRateMod", "Modifier given to the character's RegenRate", &regenRateMod);
}

namespace {
constexpr uint32_t kMinionClassId = 0x464026;  // TMinionE
}  // namespace

// The NPC and minion bonuses name the same effect class, so this test is what separates them: a
// non-null character is accepted by exactly one of the two, and null by neither.
bool TCNPCBonusEffectR::AcceptsTarget(TKZEntity* character) {
  return character && !character->IsKindOf(kMinionClassId);
}

bool TCMinionBonusEffectR::AcceptsTarget(TKZEntity* character) {
  return character && character->IsKindOf(kMinionClassId);
}

void TCMinionSpellBonusEffectR::SerializeFields(TEStorageStream* stream) {
  TCAbstractBonusEffectR::SerializeFields(stream);
  stream->SerializeIntDefault(conditionalValue, 0, 50);
}

void TCMinionSpellBonusEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCAbstractBonusEffectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.IntInRange("Conditional Value",
                    "Unique identifier for this effect that can match the conditional value of a 'Minion Spell "
                    "Active' Conditional Multimedia. [0..31]",
                    &conditionalValue, 0, kMaxConditionalValue);
}

// Value 1 gives bit 0 (mask 1) and 32 gives bit 31 (0x80000000). The cap matters because 33 would
// shift a 32-bit word by 32, which is undefined; 40 therefore yields the same mask as 32.
uint32_t TCMinionSpellBonusEffectR::GetConditionalMask() const {
  if (conditionalValue <= 0) return 0;
  const int32_t value = conditionalValue > kMaxConditionalValue ? kMaxConditionalValue : conditionalValue;
  return 1u << (value - 1);
}

void TCEffectRList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TCEffectR::kClassId, this, 1);
}

// Entries are appended, so whatever the vector already holds stays in front.
void TCEffectRList::ListEffectClasses(std::vector<std::pair<TEString, uint32_t>>* out) {
  if (!out) return;
  TEClassCreatorList classes;
  ListClassesDerivedFrom(&classes, TCEffectR::kClassId);
  for (int32_t i = 0; i < classes.count; ++i) {
    // The display name is a virtual method, so an object has to exist before it can be asked; the
    // reference lets go of it at the end of each pass.
    TERef made;
    if (CreateObjectByClassId(classes.items[i].classId, made) < 0) continue;
    const auto* resource = made.As<TCEffectR>();
    // Kinds that inherit the empty name, such as TCDamageEffectR and TCAbstractBonusEffectR, drop
    // out here, while TCNPCBonusEffectR is listed as "Bonus (NPC)".
    if (!resource || !*resource->GetDisplayName()) continue;
    out->emplace_back(TEString(resource->GetDisplayName()), classes.items[i].classId);
  }
}
