// The data of one simulation tick over hostile bytes (the form in which ticks
// cross threads and, in network play, arrive from peers): whatever a reader
// takes in writes again and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"

namespace {

bool SimulationDataRegistered() {
  RegisterSimulationDataClasses();
  RegisterClientClasses();
  return true;
}

bool SimulationDataSameFloat(float a, float b) { return a == b || std::memcmp(&a, &b, sizeof(float)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = SimulationDataRegistered();
  (void)registered;
  if (size > (1 << 16)) return 0;
  TKZSimulationData tick;
  ReadObjectFromMemory(&tick, data, static_cast<int32_t>(size));

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&tick, &stream))) abort();
  TKZSimulationData copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (copy.tickDuration != tick.tickDuration || copy.tickStamp != tick.tickStamp ||
      copy.randomSeed != tick.randomSeed || copy.tickNumber != tick.tickNumber || copy.clientId != tick.clientId ||
      copy.runWorldStep != tick.runWorldStep)
    abort();
  if (!SimulationDataSameFloat(copy.focus.x, tick.focus.x) || !SimulationDataSameFloat(copy.focus.y, tick.focus.y) ||
      !SimulationDataSameFloat(copy.focus.z, tick.focus.z))
    abort();
  if (copy.clientData.GetCount() != tick.clientData.GetCount()) abort();
  if (copy.serverCommands.GetCount() != tick.serverCommands.GetCount()) abort();
  tick.ResetCommands();
  tick.ClearClientData();
  return 0;
}
