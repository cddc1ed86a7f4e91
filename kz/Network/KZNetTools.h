// Small tools every part of network play uses: the trace function, the
// contexts of the kit's remote calls, and the last-error text.
#pragma once
#include <cstdint>

#include "platform/Network/NetworkKit.h"

// Formats a trace line into a 1,024-byte buffer (longer texts are cut) and
// writes it to the "Network" debug channel.
void NetTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace KZNetTools {

// Size of the trace buffer.
constexpr int32_t kTraceBufferSize = 1024;

// A context for a remote call (null when the kit has none to give): the kit
// flags 0x1000, 0x2 and 0x4 set and 0x4000 clear; 0x2000 when a; 0x20 when c;
// 0x8 unless b; then the time-out. The caller deletes it
// (plat::DeleteNetCallContext).
plat::NetCallContext* MakeCallContext(bool a, bool b, bool c, uint32_t timeoutMs);
// A context addressed to one station: 0x20 and 0x8 from c and b as above, the
// time-out, then 0x2 and 0x4.
plat::NetCallContext* MakeStationCallContext(uint32_t station, bool b, bool c, uint32_t timeoutMs);
void SetTimeout(plat::NetCallContext* context, uint32_t timeoutMs);

// Stores "Game States Went Out Of Sync!" as "LastError".
void SetLastError();

}  // namespace KZNetTools
