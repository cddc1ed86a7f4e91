/*
 * Counts what happened in a game and carries the counts through storage. Kill records live in a
 * list, with a map beside it keyed by a case-blind hash of the name; the two must hold the same
 * records, so reading clears both and rebuilds the map from the list. AddKill finds or creates a
 * record and raises its count, and GetKillCount reads one record or sums them. TGameStatistics
 * embeds the tracker among its own counters and empties it in Reset.
 */
#include "game/Settings/Records/Statistics.h"

#include <cstring>
#include <initializer_list>

#include "base/Math/EHash.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"

int32_t MinionColourIndex(int32_t minionType) {
  switch (minionType) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

int32_t SaturatedAdd(int32_t a, int64_t b) {
  // For example, 2147483640 plus 10 is 2147483650 here, which is answered as 2147483647.
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

void TKillRecord::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 1);
  // Plain fields: a type id of -1 is stored, one of 0 is left out and reads 0.
  stream->SerializeInt(typeId, 2);
  stream->SerializeInt(count, 3);
}

TEHashKey TKillRecordMap::KeyOf(const char* name) { return Crc32OfStringNoCase(name ? name : ""); }

TEHashKey TKillRecordMap::GetKey(const TERef& reference) {
  TEObject* object = reference.Get();
  // A null or foreign object gets the key of the empty name, so the cast below meets only kill
  // records.
  if (!object || !object->IsKindOf(TKillRecord::kClassId)) return KeyOf("");
  return KeyOf(static_cast<TKillRecord*>(object)->name.CStr());
}

void TKillTracker::SerializeItems(TEStorageStream* stream) {
  const bool reading = IsReadingStorage(stream);
  if (reading) RemoveAllRecords();
  TEObjectList::SerializeItems(stream);
  if (!reading) return;
  // Runs from the end so that a removal cannot move an item still to be checked. GetKillCount
  // casts the items without a test, so nothing but kill records may stay in the list.
  for (int32_t i = count_ - 1; i >= 0; --i)
    if (!items_[i] || !items_[i]->IsKindOf(TKillRecord::kClassId)) RemoveAt(i);
  RebuildMap();
}

void TKillTracker::RebuildMap() {
  map_.Clear();
  for (int32_t i = 0; i < count_; ++i) {
    TERef reference(items_[i]);
    map_.Insert(reference);
  }
}

void TKillTracker::RemoveAllRecords() {
  map_.Clear();
  SetCount(0);
  SetCapacity(0);
}

TKillRecord* TKillTracker::Find(const char* name) const {
  TERef found;
  if (!map_.Find(TKillRecordMap::KeyOf(name), found)) return nullptr;
  return static_cast<TKillRecord*>(found.Get());
}

int32_t TKillTracker::GetKillCount(const char* name) const {
  if (name) {
    const TKillRecord* record = Find(name);
    return record ? record->count : 0;
  }
  int32_t total = 0;
  for (int32_t i = 0; i < count_; ++i) total = SaturatedAdd(total, static_cast<TKillRecord*>(items_[i])->count);
  return total;
}

TKillRecord* TKillTracker::AddKill(const char* name, int32_t typeId) {
  if (!name) return nullptr;
  TKillRecord* record = Find(name);
  if (!record) {
    TERef created;
    created.Adopt(new TKillRecord);
    record = static_cast<TKillRecord*>(created.Get());
    // The name must be set before the map insertion, because GetKey hashes it. The first spelling
    // is kept: a later "IMP" finds the record made for "Imp".
    record->name = name;
    record->typeId = typeId;
    Add(record);
    map_.Insert(created);
  }
  // An existing record follows the latest id given for its name.
  if (record->typeId != typeId) record->typeId = typeId;
  // A new record starts at 0, so its first kill makes it 1.
  record->count = SaturatedAdd(record->count, 1);
  return record;
}

TKillRecord* AddKill(const TEResource* creature, TKillTracker* tracker) {
  if (!creature || !tracker) return nullptr;
  return tracker->AddKill(creature->GetName().CStr(), creature->GetId());
}

void TGameStatistics::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Index 0 goes to id 20 and index 3 to id 23; the loops below spread ids 28-31, 32-35 and 41-44
  // the same way.
  for (int32_t i = 0; i < 4; ++i) SerializeIntKeep(stream, minionsGained[i], 0, 20 + i);
  SerializeIntKeep(stream, savedCounter24, 0, 24);
  SerializeIntKeep(stream, titleTyranny, 0, 25);
  SerializeIntKeep(stream, goldBalance, 0, 26);
  stream->SerializeBytes(savedBlock27, 8, 27);
  for (int32_t i = 0; i < 4; ++i) SerializeIntKeep(stream, minionsLost[i], 0, 28 + i);
  for (int32_t i = 0; i < 4; ++i) SerializeIntKeep(stream, minionsTransformed[i], 0, 32 + i);
  SerializeIntKeep(stream, savedCounter36, 0, 36);
  stream->SerializeStringList(savedNames37, 37);
  stream->SerializeStringList(savedNames38, 38);
  stream->SerializeEmbedded(&kills, this, 39);
  SerializeIntKeep(stream, deaths, 0, 40);
  for (int32_t i = 0; i < 4; ++i) SerializeIntKeep(stream, savedCounters41[i], 0, 41 + i);
  SerializeIntKeep(stream, playerScore, 0, 45);
  SerializeIntKeep(stream, playerTowerObjectCounter, 0, 46);
}

void TGameStatistics::Reset() {
  for (int32_t i = 0; i < 4; ++i) {
    savedCounters41[i] = 0;
    minionsGained[i] = 0;
    minionsLost[i] = 0;
    minionsTransformed[i] = 0;
  }
  savedCounter24 = titleTyranny = savedCounter36 = goldBalance = 0;
  std::memset(savedBlock27, 0, sizeof(savedBlock27));
  for (TEStringList* names : {&savedNames37, &savedNames38}) {
    names->SetCount(0);
    names->SetCapacity(0);
  }
  // Goes through the tracker so that the map is emptied along with the list; entries left in the
  // map would still be found by name.
  kills.RemoveAllRecords();
  deaths = playerScore = playerTowerObjectCounter = 0;
}
