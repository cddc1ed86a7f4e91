/*
 * Moves the campaign's saved records to and from archives, each field under its own number. One
 * SerializeFields serves both reading and writing, and it calls its base class first, so a derived
 * record adds its fields after the inherited ones. The minion list also stores a count per colour,
 * which GetKindCount answers from without walking the items. Code that changes a list or a
 * minion's colour has to bring those counts up to date with Recount() before they are asked for or
 * written.
 */
#include "game/Settings/CampaignRecords.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/EStorageKeep.h"

// The numbers are the archive's format: giving one to another field would make existing saves load
// the wrong value into it. They jump from 28 to 33.
void TMinionData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(appearanceId, 1, 20);
  stream->SerializeIntDefault(weaponId, -1, 21);
  stream->SerializeIntDefault(armourId, -1, 22);
  stream->SerializeIntDefault(shieldId, -1, 23);
  stream->SerializeIntDefault(helmetId, -1, 24);
  stream->SerializeEnumDefault(&minionType, 4, kBrown, 25);
  stream->SerializeIntDefault(resourceId, 6, 26);
  stream->SerializeByteDefault(level, 1, 27);
  stream->SerializeIntDefault(strength, 50, 28);
  stream->SerializeIntDefault(nameIndex, -1, 33);
  stream->SerializeIntDefault(deathCauseId, -1, 34);
}

namespace {
// Index of a colour bit in the counts; -1 for anything else.
int32_t ColourIndex(int32_t minionType) {
  switch (minionType) {
    case TMinionData::kBrown: return 0;
    case TMinionData::kRed: return 1;
    case TMinionData::kGreen: return 2;
    case TMinionData::kBlue: return 3;
    // The whole value is compared, so two colour bits together, such as brown and red, also end
    // here.
    default: return -1;
  }
}
}  // namespace

// The items come first because Recount() needs them in place when counts are missing.
void TMinionDataList::SerializeItems(TEStorageStream* stream) {
  TEObjectList::SerializeItems(stream);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeIntDefault(counts[i], -1, 11 + i);
  // A missing count reads as -1, and one such count is enough to recompute all four. When all are
  // present they are taken as stored, without a check against the items.
  if (IsReadingStorage(stream) && (counts[0] == -1 || counts[1] == -1 || counts[2] == -1 || counts[3] == -1))
    Recount();
}

void TMinionDataList::Recount() {
  // Starting from zero makes repeated calls give the same result. Brown, brown, blue yields 2, 0,
  // 0, 1.
  for (int32_t& count : counts) count = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    // Null items and objects of another class are passed over; the cast below depends on this
    // check.
    if (!item || !item->IsKindOf(TMinionData::kClassId)) continue;
    const int32_t colour = ColourIndex(static_cast<TMinionData*>(item)->minionType);
    // A minion with an unknown colour is counted nowhere, so the four counts can add up to less
    // than GetCount().
    if (colour >= 0) ++counts[colour];
  }
}

int32_t TMinionDataList::GetKindCount(int32_t minionType) const {
  const int32_t colour = ColourIndex(minionType);
  // Answers from the stored counts, so it is as current as the last Recount() or load. An unknown
  // colour gives 0.
  return colour >= 0 ? counts[colour] : 0;
}

void TAbstractQuestData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeIntKeep(stream, id, -1, 20);
  SerializeEnumKeep(stream, state, 21);
  SerializeIntKeep(stream, counter, 0, 22);
  SerializeByteKeep(stream, hidden, 0, 23);
}

void TQuestData::SerializeFields(TEStorageStream* stream) {
  TAbstractQuestData::SerializeFields(stream);
  // The base class already uses 20 to 23, so the tasks sit clear of them at 40.
  stream->SerializeEmbedded(&tasks, this, 40);
}

void TBuyableData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeIntKeep(stream, id, -1, 20);
  SerializeEnumKeep(stream, state, 21);
}

void TForgePlan::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeIntKeep(stream, itemId, -1, 20);
  // The default is 1, so a plan stored without this flag counts as new.
  stream->SerializeByteDefault(isNew, 1, 21);
}

void TDungeonEnemyData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeIntKeep(stream, typeId, -1, 20);
  stream->SerializeByteDefault(enabled, 0, 21);
  stream->SerializeByteDefault(defeated, 0, 22);
}

void TMapStatus::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeIntKeep(stream, domain, -1, 10);
  stream->SerializeEmbedded(&activatedGates, this, 11);
  stream->SerializeByteDefault(unlocked, 0, 13);
  stream->SerializeIntDefault(mapIndex, -1, 14);
}

void TEnabledSkill::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 10);
  SerializeIntKeep(stream, key, -1, 11);
}

void TSideRelationItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The side id as four little-endian bytes, so that every value is written.
  uint8_t bytes[4];
  // The byte order is fixed, so the archive does not depend on the machine: 258 is stored as 02 01
  // 00 00.
  StoreLE32(bytes, static_cast<uint32_t>(sideId));
  stream->SerializeBytes(bytes, 4, 10, "i");
  // When writing, this puts back the value just stored; when reading, it takes over the one from
  // the stream.
  sideId = static_cast<int32_t>(LoadLE32(bytes));
  if (IsReadingStorage(stream))
    stream->SerializeEnumDefault(&relation, 1, 1, 11);
  else
    stream->SerializeEnum(&relation, 1, 11);
}

void TTargetPrioritySetOverrideResponses::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The number follows the slot, 30 for the first and 33 for the fourth, so reordering the slots
  // would change what saves mean.
  for (int32_t i = 0; i < kCount; ++i) stream->SerializeEnumDefault(&responses[i], 4, 0, 30 + i);
}

void TTargetPrioritySetOverrideResponses::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Both text tables run parallel to responses. If kCount grows without new texts here, the added
  // entries are null pointers.
  static const char* const kNames[kCount] = {"Custom 00", "Custom 01", "Custom 02", "Custom 03",
                                             "Custom 04", "Custom 05", "Custom 06", "Custom 07"};
  static const char* const kDescriptions[kCount] = {
      "How to respond to custom override #00", "How to respond to custom override #01",
      "How to respond to custom override #02", "How to respond to custom override #03",
      "How to respond to custom override #04", "How to respond to custom override #05",
      "How to respond to custom override #06", "How to respond to custom override #07"};
  for (int32_t i = 0; i < kCount; ++i) answer.Enum(kNames[i], kDescriptions[i], kPropertyTypeResponse, &responses[i]);
}
