#include "game/Items/ItemSets.h"

#include "base/Storage/EStorageKeep.h"

namespace {
void SerializeSetMember(TEStorageStream* stream, TEString& name, int32_t& id) {
  stream->SerializeString(name, 20);
  SerializeIntKeep(stream, id, -1, 21);
}
}  // namespace

void TItemSetItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeSetMember(stream, name, id);
}

void TObjectSetItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeSetMember(stream, name, id);
}

void TItemObjectSet::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 21);
}
