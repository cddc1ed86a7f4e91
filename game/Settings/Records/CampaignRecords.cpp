/*
 * Holds the campaign's saved records and the lists that look them up. TMinionDataList keeps
 * minions grouped by colour with a counter for each group; its ranges are worked out from the
 * counters, so items and counters must change together. The other lists find a record by id, or by
 * name and key, and create it on first request, so callers need not register records beforehand.
 * Each record stores its fields under fixed numeric tags, which tie existing data to the fields.
 * Minion titles are looked up through callbacks supplied from outside.
 */
#include "game/Settings/Records/CampaignRecords.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EByteOrder.h"
#include "base/Memory/EHeap.h"
#include "base/Object/ESettings.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Resource/EResourceManager.h"
#include "base/System/EHooks.h"
#include "base/Text/ELocalizedString.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

void TLocationData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnum(&kind, 4, 20);
  stream->SerializeInt(domain, 21);
  stream->SerializeInt(map, 22);
  stream->SerializeInt(index, 24);
  stream->SerializeString(name, 25);
}

// The second number is the default and the last the storage tag, so the two must not be mixed up
// when a field is added.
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
  // Only a single colour matches; a value combining several bits gives -1, like an unknown one.
  // The order of the cases fixes the order of the groups in the list and of the stored counters.
  switch (minionType) {
    case TMinionData::kBrown: return 0;
    case TMinionData::kRed: return 1;
    case TMinionData::kGreen: return 2;
    case TMinionData::kBlue: return 3;
    default: return -1;
  }
}

// Group of an item for regrouping: 0-3 the colours, 4 anything else.
int32_t GroupOf(TEObject* item) {
  // Null entries and objects of other classes are put in the last group, so they never lie between
  // two colours after regrouping.
  if (!item || !item->IsKindOf(TMinionData::kClassId)) return 4;
  const int32_t colour = ColourIndex(static_cast<TMinionData*>(item)->minionType);
  return colour >= 0 ? colour : 4;
}
}  // namespace

void TMinionDataList::SerializeItems(TEStorageStream* stream) {
  TEObjectList::SerializeItems(stream);
  // The counters have tags 11 to 14 in colour order. They are read as well as written, but the
  // recount below replaces what was read.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeIntDefault(counts[i], -1, 11 + i);
  if (!IsReadingStorage(stream)) return;
  // Stored counts may not match the items and the items may not be grouped;
  // the group ranges are built on both, so regroup stably and count again.
  if (count_ > 1) {
    // The scratch array only borrows the pointers. Every item falls into exactly one group, so
    // each pointer is put back once and no reference count needs to change.
    TEObject** grouped = static_cast<TEObject**>(ThreadHeapAlloc(sizeof(TEObject*) * static_cast<size_t>(count_)));
    int32_t next = 0;
    // One pass per group, each in list order, keeps the order within a group: blue, brown A, null,
    // brown B becomes brown A, brown B, blue, null. Strength is not sorted here.
    for (int32_t group = 0; group <= 4; ++group)
      for (int32_t i = 0; i < count_; ++i)
        if (GroupOf(items_[i]) == group) grouped[next++] = items_[i];
    for (int32_t i = 0; i < count_; ++i) items_[i] = grouped[i];
    ThreadHeapFree(grouped);
  }
  Recount();
}

// Counts by item wherever it stands, so it does not show whether the list is grouped; items of
// group 4 have no counter.
void TMinionDataList::Recount() {
  for (int32_t& count : counts) count = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t group = GroupOf(items_[i]);
    if (group < 4) ++counts[group];
  }
}

int32_t TMinionDataList::GetKindCount(int32_t minionType) const {
  const int32_t colour = ColourIndex(minionType);
  return colour >= 0 ? counts[colour] : 0;
}

TMinionData* TMinionDataList::GetMinion(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TMinionData::kClassId) ? static_cast<TMinionData*>(item) : nullptr;
}

// Gives the half-open range of a colour, leaving the outputs untouched when it returns -1. The
// result fits the items only while they are grouped in counter order.
int32_t TMinionDataList::GroupRange(int32_t minionType, int32_t* begin, int32_t* end) const {
  const int32_t colour = ColourIndex(minionType);
  if (colour < 0) return -1;
  // 64-bit sums: counters set by hand may be anything.
  int64_t start = 0;
  // Groups before this one are skipped by adding up their counters, negatives counting as 0. With
  // counters 3, 2, 0, 4, green gets the empty range 5 to 5 and blue gets 5 to 9.
  for (int32_t i = 0; i < colour; ++i) start += counts[i] > 0 ? counts[i] : 0;
  int64_t stop = start + (counts[colour] > 0 ? counts[colour] : 0);
  if (start > count_) start = count_;
  if (stop > count_) stop = count_;
  *begin = static_cast<int32_t>(start);
  *end = static_cast<int32_t>(stop);
  return 0;
}

// Inserts without raising the counter, which is left to Add. Until that is done, GroupRange does
// not cover the extra record.
int32_t TMinionDataList::InsertSorted(TMinionData* record) {
  if (!record) return -1;
  int32_t low = 0;
  int32_t high = 0;
  if (GroupRange(record->minionType, &low, &high) < 0) {
    // A record of no known colour goes to the very end, behind all groups, where it cannot shift
    // their ranges.
    Insert(count_, record);
    return count_ - 1;
  }
  // First position in the group whose record is not stronger.
  while (low < high) {
    // The search relies on strength falling within the group. For 90, 70, 50 and a new 70 it stops
    // at position 1, before the equal record. In an empty group low equals high already, and the
    // record goes in at the group's start.
    const int32_t middle = low + (high - low) / 2;
    const TMinionData* other = GetMinion(middle);
    if (other && other->strength > record->strength)
      low = middle + 1;
    else
      high = middle;
  }
  Insert(low, record);
  return low;
}

int32_t TMinionDataList::Add(TMinionData* record) {
  const int32_t index = InsertSorted(record);
  if (index < 0) return -1;
  const int32_t colour = ColourIndex(record->minionType);
  if (colour < 0) return index;
  if (counts[colour] < kMaxPerColour) {
    ++counts[colour];
    return index;
  }
  int32_t begin = 0;
  int32_t end = 0;
  GroupRange(record->minionType, &begin, &end);
  const int32_t dropped = begin + kMaxPerColour - 1;
  // The counter was not raised for the new record, so the base class removes the item here; this
  // class's RemoveAt would also lower the counter.
  TEObjectList::RemoveAt(dropped);
  if (index == dropped) return -1;
  return index < dropped ? index : index - 1;
}

int32_t TMinionDataList::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return -1;
  // The group has to be read before the removal, while the slot still holds this item. The test
  // for a positive counter keeps it from going below zero.
  const int32_t group = GroupOf(items_[index]);
  if (group < 4 && counts[group] > 0) --counts[group];
  TEObjectList::RemoveAt(index);
  return 0;
}

// Matching items go to the end in the source's order, without regrouping or sorting by strength,
// and the counter limit of Add is not applied.
void TMinionDataList::AppendOfType(const TEObjectList& source, int32_t minionType) {
  for (int32_t i = 0; i < source.GetCount(); ++i) {
    TEObject* item = source.GetItem(i);
    if (item && item->IsKindOf(TMinionData::kClassId) && static_cast<TMinionData*>(item)->minionType == minionType)
      TEObjectList::Add(item);
  }
  Recount();
}

void TMinionDataList::AppendAll(const TEObjectList& source) {
  AddList(source);
  Recount();
}

void TMinionDataList::RemoveWeakest(int32_t n, int32_t minionType) {
  // Each pass scans afresh because a removal shifts the indices. Passes that find no candidate
  // change nothing, so n may exceed the number of minions.
  for (int32_t pass = 0; pass < n; ++pass) {
    int32_t weakest = -1;
    for (int32_t i = 0; i < count_; ++i) {
      const TMinionData* minion = GetMinion(i);
      // Level 255 exempts a minion from removal.
      if (!minion || minion->level == 255) continue;
      if (minionType != kAnyType && minion->minionType != minionType) continue;
      // Weakest here means lowest level, not strength, and the earliest wins a tie. Levels 3, 1,
      // 255, 1 with n = 2 leave 3 and 255.
      if (weakest < 0 || minion->level < GetMinion(weakest)->level) weakest = i;
    }
    if (weakest >= 0) RemoveAt(weakest);
  }
}

namespace {
// The first item of the list of the class whose id field equals the id.
template <typename Record>
Record* FindById(const TEObjectList& list, int32_t Record::*field, int32_t id) {
  // With duplicate ids the first record wins, and entries that are null or of another class are
  // passed over.
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (item && item->IsKindOf(Record::kClassId) && static_cast<Record*>(item)->*field == id)
      return static_cast<Record*>(item);
  }
  return nullptr;
}

// The Release gives up the creating reference once the list holds the record, so the returned
// pointer belongs to the list and the caller must not release it.
template <typename Record>
Record* FindOrAddById(TEObjectList& list, int32_t Record::*field, int32_t id) {
  if (Record* found = FindById(list, field, id)) return found;
  auto* record = new Record;
  record->*field = id;
  list.Add(record);
  record->Release();
  return record;
}
}  // namespace

TTaskData* TTaskDataList::FindOrAdd(const TESettings* settings) {
  return settings ? FindOrAddById<TTaskData>(*this, &TTaskData::id, settings->id) : nullptr;
}

// Unlike FindOrAdd, a miss gives null and leaves the list unchanged.
TTaskData* TTaskDataList::Find(int32_t id) const { return FindById<TTaskData>(*this, &TTaskData::id, id); }

TQuestData* TQuestDataList::FindOrAdd(const TESettings* settings) {
  return settings ? FindOrAddById<TQuestData>(*this, &TQuestData::id, settings->id) : nullptr;
}

TBuyableData* TBuyableDataList::FindOrAdd(const TESettings* settings) {
  return settings ? FindOrAddById<TBuyableData>(*this, &TBuyableData::id, settings->id) : nullptr;
}

TForgePlan* TForgePlanList::FindOrAdd(int32_t itemId) {
  return FindOrAddById<TForgePlan>(*this, &TForgePlan::itemId, itemId);
}

TDungeonEnemyData* TDungeonEnemyDataList::FindOrAdd(int32_t typeId) {
  return FindOrAddById<TDungeonEnemyData>(*this, &TDungeonEnemyData::typeId, typeId);
}

TEnabledSkill* TEnabledSkillList::Find(const char* name, int32_t key) const {
  for (int32_t i = 0; i < count_; ++i) {
    TEObject* item = items_[i];
    if (!item || !item->IsKindOf(TEnabledSkill::kClassId)) continue;
    auto* skill = static_cast<TEnabledSkill*>(item);
    // Name and key must both match, so one name may occur under several keys. A null name is
    // looked up as an empty one, just as Add stores it.
    if (skill->key == key && skill->name == (name ? name : "")) return skill;
  }
  return nullptr;
}

TEnabledSkill* TEnabledSkillList::Add(int32_t key, const char* name) {
  // Returning the existing entry keeps each pair of name and key from being added twice through
  // this method.
  if (TEnabledSkill* found = Find(name, key)) return found;
  auto* skill = new TEnabledSkill;
  skill->name = name ? name : "";
  skill->key = key;
  TEObjectList::Add(skill);
  skill->Release();
  return skill;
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
  // The base class has already used tags 20 to 23, so the embedded task list has a tag clear of
  // them.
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
  // The buffer starts with the current id, is written or overwritten by the stream, and is then
  // turned back into the id. When writing, that last step restores the same value; 258 is stored
  // as 2, 1, 0, 0.
  StoreLE32(bytes, static_cast<uint32_t>(sideId));
  stream->SerializeBytes(bytes, 4, 10, "i");
  sideId = static_cast<int32_t>(LoadLE32(bytes));
  if (IsReadingStorage(stream))
    stream->SerializeEnumDefault(&relation, 1, 1, 11);
  else
    stream->SerializeEnum(&relation, 1, 11);
}

void TTargetPrioritySetOverrideResponses::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The slot number fixes the storage tag here and the property name below, so reordering the
  // slots would change what stored responses apply to.
  for (int32_t i = 0; i < kCount; ++i) stream->SerializeEnumDefault(&responses[i], 4, 0, 30 + i);
}

void TTargetPrioritySetOverrideResponses::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  static const char* const kNames[kCount] = {"Custom 00", "Custom 01", "Custom 02", "Custom 03",
                                             "Custom 04", "Custom 05", "Custom 06", "Custom 07"};
  static const char* const kDescriptions[kCount] = {
      "How to respond to custom override #00", "How to respond to custom override #01",
      "How to respond to custom override #02", "How to respond to custom override #03",
      "How to respond to custom override #04", "How to respond to custom override #05",
      "How to respond to custom override #06", "How to respond to custom override #07"};
  for (int32_t i = 0; i < kCount; ++i) answer.Enum(kNames[i], kDescriptions[i], kPropertyTypeResponse, &responses[i]);
}

namespace {
// Stays null until a lookup is set; until then titles come from the character's appearance alone.
TItemMinionTitleLookup g_itemMinionTitle = nullptr;
}  // namespace

void SetItemMinionTitleLookup(TItemMinionTitleLookup lookup) { g_itemMinionTitle = lookup; }
VT_HOOK("SetItemMinionTitleLookup", g_itemMinionTitle != nullptr)

bool TMinionData::GetTitle(TKZWorld* world, TELocalizedString* out) const {
  return world && GetTitleFrom(world->GetResourceManager(), out);
}

bool TMinionData::GetTitleFrom(TEResourceManager* resources, TELocalizedString* out) const {
  if (!resources || !out) return false;
  const char* key = nullptr;
  // The helmet is asked before the weapon, and the first usable key ends the search. An id of -1
  // means no item.
  for (int32_t itemId : {helmetId, weaponId}) {
    if (key || itemId == -1 || !g_itemMinionTitle) continue;
    if (TEResource* item = resources->FindResourceById(itemId)) key = g_itemMinionTitle(item);
    // An empty key counts as none, so the weapon and then the character still get their turn.
    if (key && !key[0]) key = nullptr;
  }
  const TCharacterServices& services = GetCharacterServices();
  if (!key && services.appearanceDisplayName) {
    TEResource* character = resources->FindResourceById(resourceId);
    key = character ? services.appearanceDisplayName(character, appearanceId) : nullptr;
  }
  // Also catches an empty key from the appearance lookup. The output is untouched on every path
  // that returns false.
  if (!key || !key[0]) return false;
  out->SetKey(key);
  out->Translate();
  return true;
}
