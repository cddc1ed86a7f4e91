// The game's data records over hostile bytes: the first byte picks the record
// (its low seven bits index the class table below) and the byte-swapping
// reader (bit 7); the rest is read as that record's archive. Whatever was
// read must write, read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/App/Engine/Core.h"

namespace {

using fuzzarchive::Write;

const uint32_t kDataRecordsClassIds[] = {
    // Game subclasses of engine data.
    0x460027, 0x460026, 0x460009, 0x460011, 0x461036,
    // Camera map resources.
    0x46073a, 0x460731, 0x46073b, 0x460730, 0x460735, 0x460737, 0x46073c, 0x460121, 0x46073e, 0x460073, 0x460074,
    0x460733,
    // Map, gate, domain and loading settings.
    0x460060, 0x46005e, 0x46011a, 0x46012a, 0x460136, 0x46012c, 0x460085, 0x4600ba, 0x4600bb, 0x46015f, 0x4600b9,
    0x46005f, 0x46011b, 0x46012b, 0x460137, 0x46012d, 0x460086,
    // Quest, task, variable and source settings.
    0x46013d, 0x46005c, 0x46013e, 0x46005d, 0x46013f, 0x460059, 0x46005a, 0x46005b, 0x46016a, 0x46016b,
    // Dialogue and conversation data.
    0x461100, 0x461102, 0x461101, 0x461115, 0x461104, 0x461108, 0x461112, 0x461116, 0x461111, 0x461109, 0x461110,
    0x460133, 0x460134,
    // Interaction types.
    0x460147, 0x460148, 0x460149, 0x46014a, 0x46014b, 0x46014c, 0x46014d,
    // Campaign records and small editor records.
    0x46003f, 0x460040, 0x460043, 0x460044, 0x460045, 0x460046, 0x460140, 0x460142, 0x460041, 0x460141, 0x460042,
    0x4600c3, 0x4600c4, 0x4600d2, 0x4600d3, 0x4600d8, 0x460130, 0x460083, 0x460084, 0x460087, 0x460088, 0x4600a0,
    0x4600a9, 0x46009f, 0x460064, 0x460063, 0x460062, 0x460077, 0x460061, 0x46007c, 0x46065a, 0x4600d9, 0x4640df,
    0x46011f, 0x460054, 0x46105a};
constexpr size_t kDataRecordsClassCount = sizeof(kDataRecordsClassIds) / sizeof(kDataRecordsClassIds[0]);
static_assert(kDataRecordsClassCount <= 128, "the first byte's low seven bits pick the class");

TERef ReadNew(uint32_t classId, const uint8_t* data, size_t size, bool swapping) {
  TERef object;
  if (CreateObjectByClassId(classId, object) != S_OK) abort();
  fuzzarchive::Read(object.Get(), data, size, swapping);
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterGameClasses() >= 0);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const uint32_t classId = kDataRecordsClassIds[(data[0] & 0x7F) % kDataRecordsClassCount];
  TERef read = ReadNew(classId, data + 1, size - 1, (data[0] & 0x80) != 0);
  if (read->GetRefCount() != 1) abort();
  const std::vector<uint8_t> first = Write(read.Get());
  TERef again = ReadNew(classId, first.data(), first.size(), false);
  const std::vector<uint8_t> second = Write(again.Get());
  TERef third = ReadNew(classId, second.data(), second.size(), false);
  if (Write(third.Get()) != second) abort();
  return 0;
}
