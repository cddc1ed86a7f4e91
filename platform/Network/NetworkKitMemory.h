// The loopback kit (platform/NetworkKitLoopback.h) over the in-memory
// transport: several stations (each its own kit instance) share one process
// and one NetMemoryKit; the link between them carries whole messages with an
// injectable delay, can lose the next ones or be cut.
#pragma once
#include <cstdint>

#include "platform/Network/NetworkKitLoopback.h"

namespace plat {

class NetMemoryTransport;

class NetMemoryKit : public NetLoopbackKit {
 public:
  NetMemoryKit(NetClockFn clock, void* clockContext);

  // --- Injection ---
  // Microseconds every message takes from one station to another.
  void SetDelayUs(int64_t delayUs);
  // The next `count` messages any station sends are lost on the way.
  void DropNextDatagrams(int32_t count);
  // Messages lost by DropNextDatagrams so far.
  int32_t GetLostDatagrams() const;
  // The next `count` messages any station sends arrive one byte short (and
  // cannot be parsed).
  void TruncateNextDatagrams(int32_t count);
  // Cuts every station's link: their steps answer 4 from then on and their
  // connection status reads 4004.
  void CutLinks();

 private:
  NetMemoryTransport& Memory();
};

}  // namespace plat
