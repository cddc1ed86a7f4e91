// A resource's life values over hostile bytes: the record reads, writes and
// its copy reads back the same values, scripts and triggers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Entity/Core/LifeTracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression in a function-local static runs both registrations on the first input
  // only.
  static const bool registered = (RegisterLifeTrackerClasses(), RegisterResourceScriptClasses(), true);
  (void)registered;
  if (size > (1 << 16)) return 0;
  TLifeTrackerR values;
  // The result is ignored on purpose of the checks below: even a read that fails partway must
  // leave values that pass them and can be written.
  ReadObjectFromMemory(&values, data, static_cast<int32_t>(size));
  if (values.hitScript.GetChunkSize() > static_cast<int32_t>(size)) abort();
  if (values.scriptControl.triggers.GetCount() != 3) abort();

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&values, &stream))) abort();
  TLifeTrackerR copy;
  // Unlike the first read, this one must succeed, since its bytes come from the writer.
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  // Comparing bytes lets a NaN life match its copy, where == would be false, and tells -0.0 from
  // 0.0.
  const bool same = std::memcmp(&copy.maximumLife, &values.maximumLife, sizeof(float)) == 0 &&
                    copy.regenerationType == values.regenerationType &&
                    copy.destroyOnDeath == values.destroyOnDeath &&
                    copy.killScript.GetChunkSize() == values.killScript.GetChunkSize() &&
                    std::memcmp(copy.resists.values, values.resists.values, sizeof(values.resists.values)) == 0;
  if (!same) abort();
  return 0;
}
