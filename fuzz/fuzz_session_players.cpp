// The session player records of the network layer's players messages (16,
// 17, 18): whatever the bytes, only a whole number of records up to the
// capacity is read, each name ends within its 36-byte field, and a list
// that is read gives back each record's identity and byte.
//
// Input: the message's data as received.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Storage/EByteOrder.h"
#include "kz/Network/KZNetPlayerTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 1024) return 0;
  TKZSessionPlayerRecord records[4];
  int32_t count = -1;
  const bool read = ReadSessionPlayerRecords(input, static_cast<int32_t>(size), records, 4, &count);
  const bool whole = size % kSessionPlayerRecordSize == 0 && size / kSessionPlayerRecordSize <= 4;
  if (read != whole || count != (read ? static_cast<int32_t>(size / kSessionPlayerRecordSize) : 0))
    __builtin_trap();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* record = input + i * kSessionPlayerRecordSize;
    const size_t length = std::strlen(records[i].name);
    if (length > static_cast<size_t>(kSessionPlayerNameField) || std::memcmp(records[i].name, record, length) != 0)
      __builtin_trap();
    if (records[i].identity != LoadLE32(record + 36) || records[i].ready != record[40]) __builtin_trap();
  }
  return 0;
}
