// Timer entities over hostile bytes: whatever a reader takes in writes again
// and reads back the same settings and script links; the timer keeps its one
// "OnTick" trigger whatever the archive holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZTimer.h"

namespace {

bool TimerRegistered() {
  RegisterScriptControlClasses();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = TimerRegistered();
  (void)registered;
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
  if (timer.scripts.GetTriggers().GetCount() != 1 || timer.scripts.GetTriggers().GetItem(0) != &timer.scripts.onTick)
    abort();
  const TKZScriptTriggerLinkList& links = timer.scripts.onTick.links;
  if (copy.scripts.onTick.links.GetCount() != links.GetCount()) abort();
  for (int32_t i = 0; i < links.GetCount(); ++i) {
    const TEObject* link = links.GetItem(i);
    if (link && !link->IsKindOf(TKZScriptTriggerLink::kClassId)) abort();
  }
  return 0;
}
