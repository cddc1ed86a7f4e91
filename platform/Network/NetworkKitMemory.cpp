/*
 * Builds the loopback kit over an in-memory transport and passes each injection call on to that
 * transport under the kit's lock, which is needed because the transport has no lock of its own.
 */
#include "platform/Network/NetworkKitMemory.h"

#include "platform/Network/NetworkTransport.h"

namespace plat {

NetMemoryKit::NetMemoryKit(NetClockFn clock, void* clockContext)
    : NetLoopbackKit(std::make_unique<NetMemoryTransport>(clock, clockContext), clock, clockContext) {
  SetListenPort(0);
}

// The constructor hands the base kit a NetMemoryTransport, which is why this downcast holds.
NetMemoryTransport& NetMemoryKit::Memory() { return static_cast<NetMemoryTransport&>(Transport()); }

void NetMemoryKit::SetDelayUs(int64_t delayUs) {
  Lock lock(*this);
  Memory().SetDelayUs(delayUs);
}

void NetMemoryKit::DropNextDatagrams(int32_t count) {
  Lock lock(*this);
  Memory().DropNext(count);
}

int32_t NetMemoryKit::GetLostDatagrams() const {
  Lock lock(*this);
  return const_cast<NetMemoryKit*>(this)->Memory().GetDroppedCount();
}

void NetMemoryKit::TruncateNextDatagrams(int32_t count) {
  Lock lock(*this);
  Memory().TruncateNext(count);
}

void NetMemoryKit::CutLinks() {
  Lock lock(*this);
  Memory().Cut();
}

}  // namespace plat
