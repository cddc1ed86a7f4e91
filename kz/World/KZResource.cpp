/*
 * Stores a resource's kind number behind its base's fields.
 */
#include "kz/World/KZResource.h"

#include "base/Storage/EStorageStream.h"

void TKZResource::SerializeFields(TEStorageStream* stream) {
  TEDataResource::SerializeFields(stream);
  stream->SerializeIntDefault(kind, 0, 5);
}
