// The networking kit's messages between stations as they come off the
// transport: any bytes are either refused or parsed with every view inside
// the bytes, a description and object bytes within their limits and step
// data whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Network/NetworkKitLoopback.h"

namespace {

bool Inside(const uint8_t* view, size_t size, const uint8_t* data, size_t count) {
  return view >= data && size <= count && view - data <= static_cast<std::ptrdiff_t>(count - size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::NetKitMessage message;
  if (!plat::ParseNetKitMessage(data, size, &message)) return 0;
  if (message.text && !Inside(message.text, message.textSize, data, size)) std::abort();
  switch (message.type) {
    case plat::NetKitMessageType::kAccept:
    case plat::NetKitMessageType::kAnswer:
      if (message.textSize > plat::kNetMaxDescription) std::abort();
      break;
    case plat::NetKitMessageType::kSimSteps: {
      const plat::NetStepDatagram& steps = message.steps;
      if (steps.objectCount > plat::kNetMaxStepObjects) std::abort();
      for (uint32_t i = 0; i < steps.objectCount; ++i)
        if (!Inside(steps.data[i], steps.sizes[i], message.text, message.textSize)) std::abort();
      // The embedded block parses alone the same way.
      plat::NetStepDatagram again;
      if (!plat::ParseNetStepDatagram(message.text, message.textSize, &again) || again.last != steps.last)
        std::abort();
      break;
    }
    case plat::NetKitMessageType::kObject:
    case plat::NetKitMessageType::kObjectUpdate:
    case plat::NetKitMessageType::kObjectCall:
      if (message.textSize > plat::kNetMaxObjectBytes) std::abort();
      break;
    default:
      if (message.text) std::abort();
      break;
  }
  return 0;
}
