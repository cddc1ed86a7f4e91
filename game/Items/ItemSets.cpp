#include "game/Items/ItemSets.h"

#include "base/Storage/EStorageKeep.h"

void TSetMemberRecord::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 20);
  SerializeIntKeep(stream, id, -1, 21);
}

void TItemObjectSet::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 21);
}
