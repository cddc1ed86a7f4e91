// Archives of the game's client commands over hostile bytes: the first byte
// picks the class, the rest is read as its archive; whatever is read writes
// and reads back to the same archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/Commands/ClientCommands.h"
#include "game/App/Engine/Core.h"

namespace {
constexpr uint32_t kGameCommandsClasses[] = {
    0x460800, 0x460801, 0x460802, 0x460803, 0x460809, 0x46080a, 0x46080b, 0x46080e, 0x46080f, 0x460810, 0x460812,
    0x46080c, 0x460813, 0x460814, 0x460815, 0x460816, 0x460818, 0x460819, 0x46081a, 0x460821, 0x46081c, 0x46081d,
    0x46081e, 0x46081f, 0x460820, 0x460822, 0x460823, 0x460824, 0x460825, 0x460826, 0x460828, 0x460829, 0x46082b,
    0x460830, 0x46082f, 0x460832, 0x460831, 0x460833, 0x460834, 0x460835, 0x460836, 0x460837, 0x46bccf, 0x460838,
    0x460839, 0x46083a, 0x46083c, 0x46083d, 0x46083e, 0x460811, 0x460841, 0x46be1c, 0x46083f, 0x460840,
    0x460808, 0x460672, 0x46066b};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  static const bool started = (StartupBaseLibrary(), RegisterGameClasses() >= 0);
  (void)started;
  const uint32_t classId = kGameCommandsClasses[data[0] % (sizeof(kGameCommandsClasses) / sizeof(kGameCommandsClasses[0]))];
  TERef command;
  if (Failed(CreateObjectByClassId(classId, command))) abort();
  ReadObjectFromMemory(command.Get(), data + 1, static_cast<int32_t>(size - 1));
  TEMemoryStream first;
  if (Failed(WriteObjectToStream(command.Get(), &first))) abort();
  TERef copy;
  if (Failed(CreateObjectByClassId(classId, copy))) abort();
  if (Failed(ReadObjectFromMemory(copy.Get(), first.GetBuffer(), first.GetSize()))) abort();
  TEMemoryStream second;
  if (Failed(WriteObjectToStream(copy.Get(), &second))) abort();
  // A frustum rebuilds derived values from what it read; its archive holds
  // only the base values, which must survive.
  if (first.GetSize() != second.GetSize() || std::memcmp(first.GetBuffer(), second.GetBuffer(), first.GetSize()) != 0)
    abort();
  return 0;
}
