// Timer entities over hostile bytes: whatever a reader takes in writes again
// and reads back the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/EObjectCopy.h"
#include "base/EStream.h"
#include "kz/KZTimer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  TKZTimer timer;
  ReadObjectFromMemory(&timer, data, static_cast<int32_t>(size));

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&timer, &stream))) abort();
  TKZTimer copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (copy.enabled != timer.enabled || copy.critical != timer.critical || copy.loops != timer.loops) abort();
  if (copy.intervalWholeSeconds != timer.intervalWholeSeconds) abort();
  // Equal values (0.0 and -0.0 alike) or the same bits (NaN).
  if (copy.intervalSeconds != timer.intervalSeconds &&
      std::memcmp(&copy.intervalSeconds, &timer.intervalSeconds, sizeof(float)) != 0)
    abort();
  return 0;
}
