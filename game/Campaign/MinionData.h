// The stored record of one minion and the list the game record keeps them in
// (least form: the kind the list counts by; the full record comes with the
// campaign records).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TMinionData : public TEObject {
  TE_CLASS_INFO(TMinionData, TEObject, 0x46003f)

 public:
  // 25: the minion kind (1 brown, 2 red, 4 green, 8 blue), read default 1.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t kind = 1;
};

// The minions of a game record with their counts by kind (1, 2, 4, 8), zero
// at creation. The counts are archived after the items (fields 11-14, read
// default -1); a read that leaves any of them at -1 counts the items again.
class TMinionDataList final : public TEObjectList {
  TE_CLASS_INFO(TMinionDataList, TEObjectList, 0x460040)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  // Counts the items by kind; items of other kinds are not counted.
  void Recount();

  int32_t counts[4] = {};
};
