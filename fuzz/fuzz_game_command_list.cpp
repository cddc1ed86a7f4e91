// Command lists from a peer over the full command class table (the engine's
// two entries and the game's 59): every command read is a registered,
// networked client command of the class its index names, and the list writes
// again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/System/EBaseLibrary.h"
#include "game/Commands/ClientCommands.h"
#include "game/App/Engine/Core.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetStorageStream.h"
#include "platform/Network/NetworkKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static const bool started = (StartupBaseLibrary(), RegisterGameClasses() >= 0);
  (void)started;
  if (GetNetCommandClassCount() != 61) abort();
  plat::NetByteBuffer bytes;
  if (!bytes.Assign(data, size)) return 0;
  TERef held;
  held.Adopt(new TKZNetBitBuffer);
  auto* buffer = static_cast<TKZNetBitBuffer*>(held.Get());
  buffer->LoadFromBuffer(bytes);
  TKZClientCommandList list;
  {
    TKZNetBitBufferStream stream(buffer, kStorageModeRead);
    ReadCommandList(&list, &stream);
  }
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* command = list.GetItem(i);
    if (!command || !command->IsKindOf(TKZClientCommand::kClassId)) abort();
    if (!(static_cast<TKZClientCommand*>(command)->flags & kNetCommandFlagNetworked)) abort();
    if (GetNetCommandClassIndex(command->GetClassId()) < 0) abort();
  }
  TERef out;
  out.Adopt(new TKZNetBitBuffer);
  TKZNetBitBufferStream writer(static_cast<TKZNetBitBuffer*>(out.Get()), kStorageModeWrite);
  if (list.GetCount() <= kMaxNetCommandListCount && Failed(WriteCommandList(&list, &writer))) abort();
  return 0;
}
