// The ambient-effects record of a skill's end from names of any bytes: the
// record is either refused and zero or holds one terminated path under the
// effects folder that ends "_end.xml".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/Actions/Strikes/SkillEffects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 12)) return 0;
  // [0] the length of the base path, then the base, then the name.
  const size_t baseLength = size ? data[0] % 64 : 0;
  const size_t at = size ? 1 : 0;
  const size_t take = baseLength < size - at ? baseLength : size - at;
  const std::string base(reinterpret_cast<const char*>(data + at), take);
  const std::string name(reinterpret_cast<const char*>(data + at + take), size - at - take);
  uint8_t record[kAmbientEffectRecordSize];
  const bool sent = BuildSkillEndEffectRecord(base.c_str(), name.c_str(), record);
  if (!sent) {
    for (uint8_t byte : record)
      if (byte) abort();
    return 0;
  }
  const char* path = reinterpret_cast<const char*>(record);
  const size_t length = strnlen(path, kAmbientEffectPathSize);
  if (length >= static_cast<size_t>(kAmbientEffectPathSize)) abort();
  const std::string text(path, length);
  if (text.size() < 8 || text.compare(text.size() - 8, 8, "_end.xml") != 0) abort();
  const std::string tail = text.substr(std::strlen(base.c_str()));
  if (tail.find("..") != std::string::npos || tail.find('/') != std::string::npos) abort();
  return 0;
}
