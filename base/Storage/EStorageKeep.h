// Archive forms for fields without a read default: a reader that meets no
// value leaves the field as it is (a new record keeps its creation value),
// and a writer leaves out only that creation value, so that every other
// value, zero included, reads back as written.
#pragma once
#include <cstdint>

#include "base/Storage/EStorageStream.h"

inline bool IsReadingStorage(TEStorageStream* stream) { return stream->TestMode(5, kStorageModeRead); }

inline void SerializeIntKeep(TEStorageStream* stream, int32_t& field, int32_t newValue, int32_t id) {
  stream->SerializeIntDefault(field, IsReadingStorage(stream) ? field : newValue, id);
}

inline void SerializeByteKeep(TEStorageStream* stream, uint8_t& field, uint8_t newValue, int32_t id) {
  stream->SerializeByteDefault(field, IsReadingStorage(stream) ? field : newValue, id);
}

// A 4-byte enumeration: written always, as plain enumerations are.
inline void SerializeEnumKeep(TEStorageStream* stream, int32_t& field, int32_t id) {
  if (IsReadingStorage(stream))
    stream->SerializeEnumDefault(&field, 4, static_cast<uint32_t>(field), id);
  else
    stream->SerializeEnum(&field, 4, id);
}
