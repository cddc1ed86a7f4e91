// What the player did in the campaign or match: minions gained, lost and
// transformed per colour, the gold balance, title tyranny, score, deaths and
// the creatures killed, kept in the tower and saved with it.
#pragma once
#include <cstdint>

#include "base/Object/EHashMap.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TEResource;

// The kills of one kind of creature: 1 its name, 2 its type id, 3 the count.
class TKillRecord : public TEObject {
  TE_CLASS_INFO(TKillRecord, TEObject, 0x46900a)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  int32_t typeId = -1;
  int32_t count = 0;
};

// Kill records under the case-insensitive CRC-32 of their names.
class TKillRecordMap : public TEObjectHashMap {
  TE_CLASS_INFO(TKillRecordMap, TEObjectHashMap, 0x46900b)

 public:
  TEHashKey GetKey(const TERef& reference) override;
  static TEHashKey KeyOf(const char* name);
};

// The kill records (the list owns them) and the map that finds them by name.
class TKillTracker : public TEObjectList {
  TE_CLASS_INFO(TKillTracker, TEObjectList, 0x469009)

 public:
  // The records. Reading empties the list first; afterwards items that are
  // no kill records are dropped and the map is built again.
  void SerializeItems(TEStorageStream* stream) override;
  // With a name: the count of its record (case ignored), 0 when none; without
  // one: the counts of every record summed, saturated at the 32-bit limit.
  int32_t GetKillCount(const char* name) const;
  // The record of the name, or null.
  TKillRecord* Find(const char* name) const;
  // Drops every record and map entry.
  void RemoveAllRecords();
  // Adds one kill of the named creature: creates the record when missing,
  // takes the type id, raises the count (saturated). The record, or null for
  // a null name.
  TKillRecord* AddKill(const char* name, int32_t typeId);

 private:
  void RebuildMap();
  TKillRecordMap map_;
};

// One kill of the creature resource (its name and id) in the tracker.
TKillRecord* AddKill(const TEResource* creature, TKillTracker* tracker);

// Per-colour counters are indexed brown, red, green, blue.
class TGameStatistics : public TEObject {
  TE_CLASS_INFO(TGameStatistics, TEObject, 0x460047)

 public:
  TGameStatistics() { Reset(); }
  // Fields in the order 20-27, 28-35, 36-46; absent ids keep their values.
  void SerializeFields(TEStorageStream* stream) override;
  // Every counter and the block 0, both name lists and the kills emptied.
  void Reset();

  int32_t savedCounters41[4] = {};
  int32_t minionsGained[4] = {};
  int32_t minionsLost[4] = {};
  int32_t minionsTransformed[4] = {};
  int32_t savedCounter24 = 0;
  int32_t titleTyranny = 0;
  int32_t savedCounter36 = 0;
  int32_t goldBalance = 0;
  uint8_t savedBlock27[8] = {};
  TEStringList savedNames37;
  TEStringList savedNames38;
  TKillTracker kills;
  int32_t deaths = 0;
  int32_t playerScore = 0;
  int32_t playerTowerObjectCounter = 0;
};

// Index of a minion colour bit in per-colour arrays (brown 0 ... blue 3); -1
// for anything else.
int32_t MinionColourIndex(int32_t minionType);
// a + b in 64 bits, saturated to the 32-bit range.
int32_t SaturatedAdd(int32_t a, int64_t b);
