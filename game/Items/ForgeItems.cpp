/*
 * Stores, edits and resolves the resources of forged weapons, helmets and armour, runs the
 * amount-driven effects of a forged weapon, and looks up the resource a recipe yields. The
 * resource classes call their base's serializer or property handler first and then add their own
 * entries to the same stream or request. Entry ids are laid out per family, so the same id can
 * mean different things in a helmet and in armour. When a forge weapon is activated, its imbued
 * effects go into a separate multimedia object, whose advance step then switches them by the four
 * amounts.
 */
#include "game/Items/ForgeItems.h"

#include <algorithm>

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZLanguageLoad.h"

namespace {

constexpr uint32_t kForgeItemsPropertyTypeLocalizedString = 0x400215;
constexpr uint32_t kPropertyTypeBonusType = 0x462123;
constexpr uint32_t kPropertyTypeArmourType = 0x466005;

// Indexed like the values arrays of weapons, helmets and armour alike, so the order must match
// their index constants: entry 4 names gold in all three.
const char* const kValueNames[7] = {"ForgeBrowns", "ForgeReds",   "ForgeGreens", "ForgeBlues",
                                    "ForgeGold",   "ForgeValue2", "ForgeValue3"};

// The game's dictionary is set only when the description has no manager, so one that brought its
// own keeps it. This has to happen before the translation, which works from that manager.
void TranslateDescription(TELocalizedString& description) {
  if (!description.GetManager()) description.SetManager(GetCoreDictionaryManager());
  description.Translate();
}

void AnswerValues(TEPropertyAnswer& answer, int32_t values[7]) {
  for (int32_t i = 0; i < 7; ++i) answer.Int(kValueNames[i], "", &values[i]);
}

}  // namespace

// --- Forge weapons -----------------------------------------------------------------------

void TForgeWeaponMembers::Serialize(TEStorageStream* stream, TEObject* owner) {
  stream->SerializeInt(values[kBrowns], 91);
  stream->SerializeInt(values[kReds], 92);
  stream->SerializeInt(values[kGreens], 93);
  stream->SerializeInt(values[kBlues], 94);
  stream->SerializeEmbedded(&description, owner, 95);
  stream->SerializeEmbedded(&imbued, owner, 96);
  stream->SerializeIntDefault(values[kGold], 0, 100);
  stream->SerializeIntDefault(values[kValue2], 0, 101);
  stream->SerializeIntDefault(values[kValue3], 0, 102);
  // Ids follow the enumerator order: power is 104 and final is 109. A seventh strike setting would
  // take 110, which already belongs to the first area, and reordering the enumerators would change
  // which entry each setting is stored under.
  for (int32_t i = 0; i < kStrikeCount; ++i) stream->SerializeEmbedded(&strikes[i], owner, 104 + i);
  for (int32_t i = 0; i < kAreaCount; ++i) stream->SerializeEmbedded(&areas[i], owner, 110 + i);
}

void TForgeWeaponMembers::AccessProperties(TEPropertyRequest* request, TEPropertyValue* value) {
  // Both name tables run parallel to the settings enumerators, since the loops below pair them by
  // index.
  static const char* const kStrikeNames[kStrikeCount] = {"StrikePower",   "StrikeSide",     "StrikeFlip",
                                                         "StrikeForward", "StrikeCircular", "StrikeFinal"};
  static const char* const kAreaNames[kAreaCount] = {"AreaPowerStrike", "AreaForwardStrike"};
  TEPropertyAnswer answer(request, value);
  AnswerValues(answer, values);
  answer.Member("Description", "", kForgeItemsPropertyTypeLocalizedString, &description);
  answer.Member("Imbued Multimedia", "Multimedia effects for forge imbue value.", kPropertyTypeMultimedia, &imbued);
  for (int32_t i = 0; i < kStrikeCount; ++i) answer.Object(kStrikeNames[i], "", &strikes[i]);
  for (int32_t i = 0; i < kAreaCount; ++i) answer.Object(kAreaNames[i], "", &areas[i]);
}

// Several attack types share one setting: 12 and 13 both give the side strike. Type 16 gives the
// forward strike for any weapon, types 2 and 3 only with axe set. Other types give null, so
// callers must test the result.
TStrikeSettings* TForgeWeaponMembers::StrikeSettingsFor(int32_t attackType, bool axe) {
  switch (attackType) {
    case 2:
    case 3:
      return axe ? &strikes[kForward] : nullptr;
    case 4:
      return &strikes[kPower];
    case 5:
      return &strikes[kFinal];
    case 12:
    case 13:
      return &strikes[kSide];
    case 14:
    case 15:
      return &strikes[kFlip];
    case 16:
      return &strikes[kForward];
    case 17:
      return &strikes[kCircular];
    default:
      return nullptr;
  }
}

// Only types 4 and 16, which select the power and forward strikes above, have an area as well.
TStrikeAreaSettings* TForgeWeaponMembers::AreaSettingsFor(int32_t attackType) {
  if (attackType == 4) return &areas[kAreaPower];
  if (attackType == 16) return &areas[kAreaForward];
  return nullptr;
}

void TForgeWeaponMembers::ResolveDescription() { TranslateDescription(description); }

// --- Forge multimedia ----------------------------------------------------------------------

namespace {

constexpr int32_t kAmountTypes[4] = {1, 8, 2, 4};  // of A, B, C, D
// Compared as a whole value, not as a bit mask. A requirement type that is neither this nor one of
// the four above leaves its item off.
constexpr int32_t kAllTypes = 4095;

}  // namespace

// With all amounts 0 the result is 1, not 0, because 0 is above the starting -1. A type 1 item
// whose range includes 0 can therefore play before any amount is set.
int32_t TForgeItemMME::DominantType() const {
  float largest = -1.0f;
  int32_t type = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (amounts[i] > largest) {
      largest = amounts[i];
      type = kAmountTypes[i];
    }
  }
  return type;
}

// Only whether a requirement exists matters here; the type and range fetched are dropped and read
// again on each advance.
int32_t TForgeItemMME::ClassifyTriggered(const TMultimediaLiveRecord& record) {
  int32_t type = 0;
  float minimum = 0.0f, maximum = 0.0f;
  return record.item && record.item->GetForgeRequirement(&type, &minimum, &maximum) ? 1 : 0;
}

void TForgeItemMME::AdvanceTriggered(const TMultimediaR* list, int64_t delta) {
  // The clock moves on even without an owner or image, so play times measured against it include
  // those spans.
  advanceTime += delta;
  if (!owner) return;
  if (!OwnerHasImage()) {
    // The active mark makes the reset happen once when the image goes away, not on each later
    // call. The main records are reset too, not just the triggered ones handled below.
    if (active) {
      for (TMultimediaLiveRecord& record : mainRecords) ResetRecord(record);
      for (TMultimediaLiveRecord& record : triggeredRecords) ResetRecord(record);
      active = 0;
    }
    return;
  }
  active = 1;
  const int32_t dominant = DominantType();
  for (TMultimediaLiveRecord& record : triggeredRecords) {
    TMultimediaItemR* item = record.item;
    // A null list stands for all lists. Ended records are passed over, so they are neither updated
    // nor started again here.
    if (!item || (list && record.list != list) || item->timingMode != TMultimediaItemR::kTimingTriggered ||
        (record.flags & TMultimediaLiveRecord::kEnded))
      continue;
    int32_t type = 0;
    float minimum = 0.0f, maximum = 0.0f;
    if (!item->GetForgeRequirement(&type, &minimum, &maximum)) continue;
    bool on = false;
    // Being in range is not enough: with A at 0.6 and B at 0.3, an item of type 8 with range 0.2
    // to 0.5 stays off, because the dominant type is 1.
    for (int32_t i = 0; i < 4; ++i)
      if (type == kAmountTypes[i]) on = type == dominant && amounts[i] >= minimum && amounts[i] <= maximum;
    if (type == kAllTypes) {
      // The clamp lets an overfull mix still meet a maximum of 1.0: 0.6 and 0.7 add up to 1.3 but
      // count as 1.0.
      const float sum = std::clamp(amounts[0] + amounts[1] + amounts[2] + amounts[3], 0.0f, 1.0f);
      on = sum >= minimum && sum <= maximum;
    }
    // The handled flag records that this method started the item. It changes only when a start or
    // stop succeeds, so a failed one is tried again on the next call while the conditions stay the
    // same.
    const bool running = (record.flags & TMultimediaLiveRecord::kHandled) != 0;
    // A timed item ends at its stop time; the full 64-bit times keep a long
    // play from wrapping.
    if (on && running && item->GetStartTime() < item->GetStopTime() &&
        item->GetStopTime() <= static_cast<float>(advanceTime - record.startTime) * 1e-6f)
      on = false;
    if (on) {
      if (running) {
        item->Update(this, &record);
      } else if (item->Start(this, &record, 0) != -1) {
        record.flags |= TMultimediaLiveRecord::kHandled;
        // The base for the stop time test: a clock difference of 2500000 becomes 2.5 there.
        record.startTime = advanceTime;
      }
    } else if (running && item->Stop(this, &record) >= 0) {
      record.flags &= static_cast<uint8_t>(~TMultimediaLiveRecord::kHandled);
    }
  }
}

void ActivateForgeWeapon(TStrikeIE* entity, TMultimediaE* forgeMultimedia, TKZWorld* world) {
  // Calls the item's activation by name, so an override in a class between it and the forge weapon
  // is not run.
  entity->TItemE::Activate(world);
  TWeaponIR* res = entity->GetWeaponResource();
  if (!res) return;
  TMultimediaE& media = entity->multimediaObject;
  media.Start(&res->impact, entity, 0);
  // Kept out of the entity's own multimedia object, so the amounts steer only the imbued effects
  // and deactivation can stop them on their own.
  if (TMultimediaR* imbued = res->GetImbuedMultimedia()) forgeMultimedia->Start(imbued, entity, 0);
  // The per-attack impacts, in the order of the settings.
  static const int32_t kTypes[TForgeWeaponMembers::kStrikeCount] = {4, 12, 14, 16, 17, 5};
  // One type stands for each group: 12 also covers 13, and 14 covers 15. Listing both of a pair
  // would start the same impact twice.
  for (int32_t type : kTypes)
    if (TStrikeSettings* settings = res->GetStrikeSettings(type)) media.Start(&settings->impactOverride, entity, 0);
  for (int32_t type : {4, 16})
    if (TStrikeAreaSettings* area = res->GetStrikeAreaSettings(type)) media.Start(&area->impact, entity, 0);
}

// --- Forge helmets --------------------------------------------------------------------------

void TForgeHelmetIR::SerializeFields(TEStorageStream* stream) {
  // Gold and the two further values sit at 97 to 99 here, but at 100 to 102 in weapons and 98 to
  // 100 in armour, so these blocks cannot be swapped between families.
  THelmetIR::SerializeFields(stream);
  stream->SerializeInt(values[kForgeBrowns], 91);
  stream->SerializeInt(values[kForgeReds], 92);
  stream->SerializeInt(values[kForgeGreens], 93);
  stream->SerializeInt(values[kForgeBlues], 94);
  stream->SerializeEmbedded(&description, this, 95);
  stream->SerializeFloat(bonusLifeForceChance, 96);
  stream->SerializeIntDefault(values[kForgeGold], 0, 97);
  stream->SerializeIntDefault(values[kForgeValue2], 0, 98);
  stream->SerializeIntDefault(values[kForgeValue3], 0, 99);
  // Virtual, so the legendary helmet can change how id 100 is written. It must stay the last entry
  // here, ahead of the brown bonus type the legendary helmet adds under the same id.
  SerializeMaxMinions(stream);
}

void TForgeHelmetIR::SerializeMaxMinions(TEStorageStream* stream) { stream->SerializeIntDefault(maxMinions, 0, 100); }

// If a minion bonus of 0 were left out while the brown bonus type was 3, the only entry 100 would
// hold 3 and be read back as the minion bonus.
void TForgeLegendaryHelmetIR::SerializeMaxMinions(TEStorageStream* stream) {
  if (stream->HasMode(kStorageModeWrite))
    stream->SerializeEnum(&maxMinions, 4, 100);  // also when 0
  else
    TForgeHelmetIR::SerializeMaxMinions(stream);
}

void TForgeHelmetIR::SetBonusLifeForceChance(float value) {
  // NaN stores 0 with the lower bound.
  bonusLifeForceChance = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void TForgeHelmetIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  THelmetIR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  AnswerValues(answer, values);
  answer.Member("Description", "", kForgeItemsPropertyTypeLocalizedString, &description);
  if (answer.Declare("BonusLifeForceChance (0-1)", "Chance of giving a bonus LifeForce on collection",
                     kPropertyTypeFloat)) {
    // Not answered through the plain float call, because a set has to pass through the clamp: 1.5
    // is stored as 1.0.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(bonusLifeForceChance));
    else
      SetBonusLifeForceChance(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  answer.Int("MaxMinions", "MaxMinions bonus", &maxMinions);
}

HRESULT TForgeHelmetIR::ResolveLinks() {
  // Goes straight to the item's version, past any in the helmet class, and does not pass its
  // result on.
  TItemR::ResolveLinks();
  TranslateDescription(description);
  return 0;
}

void TForgeLegendaryHelmetIR::SerializeFields(TEStorageStream* stream) {
  TForgeHelmetIR::SerializeFields(stream);
  // The brown bonus type shares id 100 with the minion bonus: the reader
  // matches entries in written order, so each read takes its own.
  if (stream->HasMode(kStorageModeWrite)) {
    // Must come before the second entry 100 is written; the first was written within the base call
    // above.
    stream->AllowRepeatedId(100);
    stream->SerializeEnum(&bonusTypes[0], 4, 100);  // also when 12
  } else {
    stream->SerializeEnumDefault(&bonusTypes[0], 4, kNoBonus, 100);
  }
  // Starts at 1 because brown is handled above: red is 101, blue 103. The multipliers follow from
  // 104 for brown to 107 for blue.
  for (int32_t i = 1; i < 4; ++i) stream->SerializeEnumDefault(&bonusTypes[i], 4, kNoBonus, 100 + i);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeFloatDefault(bonusMultipliers[i], 1.0f, 104 + i);
}

void TForgeLegendaryHelmetIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TForgeHelmetIR::AccessProperty(request, value);
  static const char* const kTypeNames[4] = {"Bonus - Brown ", "Bonus - Red", "Bonus - Green", "Bonus - Blue"};
  static const char* const kTypeTexts[4] = {
      "Forge bonus type for brown minions.", "Forge bonus type for red minions.",
      "Forge bonus type for green minions.", "Forge bonus type for blue minions."};
  static const char* const kMultiplierNames[4] = {"Bonus - Brown Multiplier", "Bonus - Red Multiplier",
                                                  "Bonus - Green Multiplier", "Bonus - Blue Multiplier"};
  static const char* const kMultiplierTexts[4] = {
      "Forge bonus multiplier per brown minion.", "Forge bonus multiplier per Red minion.",
      "Forge bonus multiplier per Green minion.", "Forge bonus multiplier per Blue minion."};
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < 4; ++i) answer.Enum(kTypeNames[i], kTypeTexts[i], kPropertyTypeBonusType, &bonusTypes[i]);
  for (int32_t i = 0; i < 4; ++i) answer.Float(kMultiplierNames[i], kMultiplierTexts[i], &bonusMultipliers[i]);
}

// --- Forge armour ------------------------------------------------------------------------------

void TForgeArmorIR::SerializeFields(TEStorageStream* stream) {
  TArmorIR::SerializeFields(stream);
  stream->SerializeInt(values[kForgeBrowns], 91);
  stream->SerializeInt(values[kForgeReds], 92);
  stream->SerializeInt(values[kForgeGreens], 93);
  stream->SerializeInt(values[kForgeBlues], 94);
  stream->SerializeEmbedded(&description, this, 95);
  stream->SerializeIntDefault(values[kForgeGold], 0, 98);
  stream->SerializeIntDefault(values[kForgeValue2], 0, 99);
  stream->SerializeIntDefault(values[kForgeValue3], 0, 100);
  // Armour without a stored type reads as type 1, the same value a new resource starts with.
  stream->SerializeEnumDefault(&armourType, 4, 1, 101);
}

void TForgeArmorIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TArmorIR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "", kPropertyTypeArmourType, &armourType);
  AnswerValues(answer, values);
  answer.Member("Description", "", kForgeItemsPropertyTypeLocalizedString, &description);
}

HRESULT TForgeArmorIR::ResolveLinks() {
  TItemR::ResolveLinks();
  TranslateDescription(description);
  return 0;
}

// --- The recipe look-up ----------------------------------------------------------------------------

TItemR* FindForgeItem(const TEObjectList* resources, int32_t forgeKind, int32_t browns, int32_t reds, int32_t greens,
                      int32_t blues) {
  // Only the four colour counts are compared, never gold or the further values, and there is no
  // nearest match. The result is the list's own entry; no reference is taken here.
  if (!resources) return nullptr;
  TItemR* fallback = nullptr;
  for (int32_t i = 0; i < resources->GetCount(); ++i) {
    TEObject* entry = resources->GetItem(i);
    // The class check is what makes the cast below valid, so a list may hold nulls and objects of
    // other classes.
    if (!entry || !entry->IsKindOf(TItemR::kClassId)) continue;
    auto* res = static_cast<TItemR*>(entry);
    if (!res->forgeable || res->GetForgeKind() != forgeKind) continue;
    const int32_t b = res->GetForgeBrowns(), r = res->GetForgeReds(), g = res->GetForgeGreens(),
                  u = res->GetForgeBlues();
    // Each all-zero recipe replaces the one before, while an exact match returns at once. With
    // recipes X all 0, Y 5 browns and Z all 0, in that order, asking for 5 browns gives Y, 7
    // browns gives Z, and all zeros gives X.
    if (b == 0 && r == 0 && g == 0 && u == 0) fallback = res;
    if (b == browns && r == reds && g == greens && u == blues) return res;
  }
  return fallback;
}
