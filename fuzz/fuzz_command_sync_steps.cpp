// Step data of a peer's command sync: the first byte picks the step range
// (1 to 64 steps from a step near the wrap), the rest is the data. Any bytes
// are either refused leaving the ring untouched, or taken; taken data written
// out again and read by a second duplica gives the same ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kz/Network/KZNetCommandSync.h"
#include "platform/Network/NetworkKit.h"
#include "platform/Network/NetworkKitObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t span = data[0] % 64;
  const uint32_t first = (data[0] & 0x80) ? 0xFFFFFFF0u : 3u;
  const uint32_t last = first + span;
  TKZNetCommandSync duplica;
  plat::NetByteStream stream(data + 1, size - 1);
  if (!duplica.DeserializeSteps(stream, first, last)) {
    for (uint32_t i = 0; i < TKZNetCommandList::kRingSize; ++i)
      if (duplica.GetCommands().GetEntry(i).used) std::abort();
    return 0;
  }
  if (span >= TKZNetCommandList::kRingSize) std::abort();
  plat::NetByteBuffer again;
  plat::NetByteStream out(&again);
  duplica.SerializeSteps(out, first, last);
  TKZNetCommandSync second;
  plat::NetByteStream in(again.Data(), again.Size());
  if (!second.DeserializeSteps(in, first, last)) std::abort();
  for (uint32_t t = first;; ++t) {
    duplica.ExecuteStep(t);
    second.ExecuteStep(t);
    if (t == last) break;
  }
  if (duplica.GetCommands().ReceiveQueue() != second.GetCommands().ReceiveQueue()) std::abort();
  return 0;
}
