/*
 * Gives network code bounded trace lines, ready-made contexts for the kit's remote calls and one
 * shared object. The context makers start from the flags the kit hands out and change only chosen
 * bits, so its other defaults survive. Trace lines go to the debug channel that the network
 * thread's SetUp registers, and the error text goes to the engine's property store.
 */
#include "kz/Network/KZNetTools.h"

#include <cstdarg>
#include <cstdio>

#include "base/System/EDebug.h"
#include "kz/Network/KZNetSharedObject.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

// The kit's context flags used by the program's remote calls.
constexpr uint32_t kFlag2 = 0x2;
constexpr uint32_t kFlag4 = 0x4;
constexpr uint32_t kFlag8 = 0x8;
constexpr uint32_t kFlag20 = 0x20;
constexpr uint32_t kFlag1000 = 0x1000;
constexpr uint32_t kFlag2000 = 0x2000;
constexpr uint32_t kFlag4000 = 0x4000;

uint32_t Apply(uint32_t flags, uint32_t bits, bool set) { return set ? (flags | bits) : (flags & ~bits); }

}  // namespace

void NetTrace(const char* format, ...) {
  if (!format) return;
  char text[KZNetTools::kTraceBufferSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // The debug queue refuses texts of its maximum length or more with their
  // zero: a cut line must stay one shorter to arrive at all.
  static_assert(KZNetTools::kTraceBufferSize <= kDebugMaxLength);
  text[kDebugMaxLength - 2] = '\0';
  DebugChannelWrite("Network", text);
}

namespace KZNetTools {

// Starting from flags 0, a true with b and c false gives 0x1006, then 0x3006, and finally 0x300E,
// because 0x8 is set when b is false.
plat::NetCallContext* MakeCallContext(bool a, bool b, bool c, uint32_t timeoutMs) {
  plat::NetCallContext* context = plat::CreateNetCallContext();
  if (!context) return nullptr;
  uint32_t flags = context->flags | kFlag1000 | kFlag2 | kFlag4;
  flags &= ~kFlag4000;
  flags = Apply(flags, kFlag2000, a);
  flags = Apply(flags, kFlag20, c);
  flags = Apply(flags, kFlag8, !b);
  context->flags = flags;
  SetTimeout(context, timeoutMs);
  return context;
}

// Unlike MakeCallContext, this leaves 0x1000, 0x2000 and 0x4000 as the kit set them.
plat::NetCallContext* MakeStationCallContext(uint32_t station, bool b, bool c, uint32_t timeoutMs) {
  plat::NetCallContext* context = plat::CreateNetCallContext();
  if (!context) return nullptr;
  context->station = station;
  uint32_t flags = Apply(context->flags, kFlag20, c);
  flags = Apply(flags, kFlag8, !b);
  context->flags = flags;
  SetTimeout(context, timeoutMs);
  context->flags |= kFlag2 | kFlag4;
  return context;
}

void SetTimeout(plat::NetCallContext* context, uint32_t timeoutMs) {
  if (context) context->timeoutMs = timeoutMs;
}

// Writes to the store of whichever network thread is installed at the time of the call.
void SetLastError() {
  GetEnginePropertyStore()->SetStringByName("LastError", "Game States Went Out Of Sync!");
}

}  // namespace KZNetTools

// Built on the first call; the language makes that happen once even when threads race.
TKZNetSharedObject& GetNetSharedObject() {
  static TKZNetSharedObject shared;
  return shared;
}
