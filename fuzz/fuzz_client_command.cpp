// Client commands over hostile bytes: an entity-event command read from an
// archive keeps its payload within bounds, and one that reads writes again
// and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool registered = (RegisterClientClasses(), true);
  (void)registered;

  TKZClientEntityEventCommand command;
  ReadObjectFromMemory(&command, data, static_cast<int32_t>(size));
  const int32_t payloadSize = command.GetPayloadSize();
  if (payloadSize < 0 || payloadSize > TKZClientEntityEventCommand::kMaxPayload) abort();
  if ((payloadSize == 0) != (command.GetPayload() == nullptr)) abort();

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&command, &stream))) abort();
  TKZClientEntityEventCommand copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (copy.entityId != command.entityId || copy.eventNumber != command.eventNumber) abort();
  if (copy.GetPayloadSize() != payloadSize) abort();
  if (payloadSize > 0 && std::memcmp(copy.GetPayload(), command.GetPayload(), static_cast<size_t>(payloadSize)) != 0)
    abort();
  return 0;
}
