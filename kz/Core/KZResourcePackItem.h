// Pack records: what is known of one pack file without loading it (number,
// name, file name and two flags), the selection lists made of them, and the
// results a map load hands to the main thread.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TKZResourcePackItem : public TEObject {
  TE_CLASS_INFO(TKZResourcePackItem, TEObject, 0x400001E)

 public:
  // 30 pack number, 31 pack name, 32 file name, 33 first flag, 34 second flag
  // (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  void CopyFrom(TERef& source) override;

  int32_t packNumber = -1;
  TEString packName;
  TEString fileName;  // without folder
  uint8_t firstFlag = 0;
  uint8_t secondFlag = 0;
};

// A list of pack records (the packs a map or a new game selects).
class TKZResourcePackSelection : public TEObjectList {
 public:
  TKZResourcePackItem* GetPackItem(int32_t index) const {
    TEObject* object = GetItem(index);
    return object && object->IsKindOf(TKZResourcePackItem::kClassId)
               ? static_cast<TKZResourcePackItem*>(object)
               : nullptr;
  }
};

// Appends a new record with these values; its index.
int32_t AddPackItem(TEObjectList& list, int32_t packNumber, const char* packName, const char* fileName,
                    uint8_t firstFlag, uint8_t secondFlag);
// Empties the list, then adds a new record per pack record of `source`, in
// order (other objects are skipped).
void CopyPackItems(TEObjectList& list, const TEObjectList& source);
// Index of the last record whose file name equals the name ignoring ASCII
// case (two empty names are equal); -1 when none.
int32_t FindPackItemByFileName(const char* name, const TEObjectList& list);

// Carried by the map-loaded message: the packs the loaded map needs and its
// names.
class TKZMapLoadResults : public TEObject {
  TE_CLASS_INFO(TKZMapLoadResults, TEObject, 0x40000CE)

 public:
  // 30 pack selection (embedded), 31 names.
  void SerializeFields(TEStorageStream* stream) override;

  TKZResourcePackSelection packs;
  TEStringList names;
};

// Registers the record and map-load-result classes.
void RegisterResourcePackItemClasses();
