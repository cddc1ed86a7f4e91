// A hostile "packdata.ini" through the key-value reader and the map-pack
// reader: counts of any size stop at the keys the descriptor holds, and the
// numbers agree with a checked conversion.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzFolder.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "game/Settings/Multiplayer/MapList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool prepared = [] {
    fuzzfolder::Prepare();
    CreateMultiplayerMapList(nullptr);
    return true;
  }();
  (void)prepared;
  fuzzfolder::WriteFile("packdata.ini", data, size);
  TEKeyValueFile descriptor;
  if (descriptor.Load("F:\\packdata.ini") < 0) abort();
  for (const char* key : {"UniversalMapPackID", "NumMaps", "NumStrings"}) {
    const int32_t number = ReadDescriptorNumber(descriptor, key);
    TEString text;
    if (Failed(descriptor.GetValue(key, text))) {
      if (number != 0) abort();
      continue;
    }
    char* end = nullptr;
    errno = 0;
    const long long expected = text.IsEmpty() ? 0 : std::strtoll(text.CStr(), &end, 10);
    const bool inRange = errno != ERANGE && expected >= INT32_MIN && expected <= INT32_MAX;
    if (number != (inRange ? expected : 0)) abort();
  }
  const size_t before = GetMultiplayerMapList()->entries.size();
  ReadMapPack(descriptor, 0x1234);
  if (GetMultiplayerMapList()->entries.size() != before) abort();  // no expansion holds these maps
  ReadMapPackStrings(descriptor);
  return 0;
}
