/*
 * Keeps records that name resource packs in object lists and archives them by numbered fields.
 * AddPackItem builds each entry, and CopyPackItems goes through it too, so a copied list gets new
 * items instead of sharing the source's. Copying and searching test the class id before casting,
 * so null entries and objects of other classes are passed over.
 */
#include "kz/Core/KZResourcePackItem.h"

#include <cctype>

#include "base/Storage/EStorageStream.h"

void TKZResourcePackItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(packNumber, 30);
  stream->SerializeString(packName, 31);
  stream->SerializeString(fileName, 32);
  stream->SerializeByte(firstFlag, 33);
  stream->SerializeByteDefault(secondFlag, 0, 34);
}

// A null source, one of another class or the item itself leaves every field unchanged.
void TKZResourcePackItem::CopyFrom(TERef& source) {
  TKZResourcePackItem* other = source.As<TKZResourcePackItem>();
  if (!other || other == this) return;
  packNumber = other->packNumber;
  packName = other->packName;
  fileName = other->fileName;
  firstFlag = other->firstFlag;
  secondFlag = other->secondFlag;
}

int32_t AddPackItem(TEObjectList& list, int32_t packNumber, const char* packName, const char* fileName,
                    uint8_t firstFlag, uint8_t secondFlag) {
  TERef ref;
  TECreateObject<TKZResourcePackItem>(ref);
  auto* item = static_cast<TKZResourcePackItem*>(ref.Get());
  item->packNumber = packNumber;
  item->packName = packName ? packName : "";
  item->fileName = fileName ? fileName : "";
  item->firstFlag = firstFlag;
  item->secondFlag = secondFlag;
  return list.Add(item);
}

void CopyPackItems(TEObjectList& list, const TEObjectList& source) {
  // Without this test, copying a list onto itself would empty it before the loop reads it.
  if (&list == &source) return;
  list.SetCount(0);
  for (int32_t i = 0; i < source.GetCount(); ++i) {
    TEObject* object = source.GetItem(i);
    // Skipped entries leave no gap, so an index in the copy can be lower than in the source.
    if (!object || !object->IsKindOf(TKZResourcePackItem::kClassId)) continue;
    auto* item = static_cast<TKZResourcePackItem*>(object);
    AddPackItem(list, item->packNumber, item->packName.CStr(), item->fileName.CStr(), item->firstFlag,
                item->secondFlag);
  }
}

namespace {
bool KZResourcePackItemEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // Equal only when both strings ended together: "a.rpk" against "a.rpk2" stops at the terminator
  // and '2', giving false.
  return *a == *b;
}
}  // namespace

// Searches from the end, so the last duplicate wins: for "a.rpk" in {"a.rpk", "b.rpk", "A.RPK"}
// the result is 2. A null name matches an item with an empty file name.
int32_t FindPackItemByFileName(const char* name, const TEObjectList& list) {
  const char* wanted = name ? name : "";
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    TEObject* object = list.GetItem(i);
    if (!object || !object->IsKindOf(TKZResourcePackItem::kClassId)) continue;
    if (KZResourcePackItemEqualNoCase(static_cast<TKZResourcePackItem*>(object)->fileName.CStr(), wanted)) return i;
  }
  return -1;
}

void TKZMapLoadResults::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&packs, this, 30);
  stream->SerializeStringList(names, 31);
}

void RegisterResourcePackItemClasses() {
  RegisterObjectClass<TKZResourcePackItem>();
  RegisterObjectClass<TKZMapLoadResults>();
}
