/*
 * Archives the base class's fields first, then kind with default 0.
 */
#include "kz/KZResource.h"

#include "base/EStorageStream.h"

void TKZResource::SerializeFields(TEStorageStream* stream) {
  TEDataResource::SerializeFields(stream);
  stream->SerializeIntDefault(kind, 0, 5);
}
