// A player-link call as it arrives: the first byte picks the method (any
// value, also unknown ones), the rest are its arguments. Reading never runs
// past the bytes; a byte-buffer argument never exceeds what was there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kz/Network/KZNetPlayerLink.h"
#include "platform/Network/NetworkKit.h"
#include "platform/Network/NetworkKitObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t method = static_cast<int32_t>(data[0] % (TKZNetPlayerLink::kMethodCount + 2)) - 1;
  plat::NetByteStream stream(data + 1, size - 1);
  TKZNetPlayerLink::Arguments arguments;
  const bool read = TKZNetPlayerLink::ReadArguments(method, stream, &arguments);
  if (read && (method < 0 || method >= TKZNetPlayerLink::kMethodCount)) std::abort();
  if (arguments.buffer.Size() + 2 > size && arguments.buffer.Size() > 0) std::abort();
  // A link without a station refuses every entitled call and reads the rest.
  TKZNetPlayerLink link;
  plat::NetByteStream again(data + 1, size - 1);
  link.HandleCall(method, again, 0);
  return 0;
}
