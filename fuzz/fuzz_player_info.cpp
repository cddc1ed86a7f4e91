// A peer's player-link dataset (IsHost, Name, Xuid). Refused bytes leave the
// dataset as it was; taken bytes give a bounded name, and the dataset written
// out again reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kz/Network/KZNetPlayerLink.h"
#include "platform/Network/NetworkKit.h"
#include "platform/Network/NetworkKitObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TKZNetPlayerInfo info;
  info.name = TEString("before");
  plat::NetByteStream stream(data, size);
  if (!info.Read(stream)) {
    if (std::strcmp(info.name.CStr(), "before") != 0) std::abort();
    return 0;
  }
  if (std::strlen(info.name.CStr()) > static_cast<size_t>(TKZNetPlayerInfo::kMaxNameLength)) std::abort();
  plat::NetByteBuffer again;
  plat::NetByteStream out(&again);
  if (!info.Write(out)) std::abort();
  TKZNetPlayerInfo second;
  plat::NetByteStream in(again.Data(), again.Size());
  if (!second.Read(in) || in.BytesLeft() != 0) std::abort();
  if (second.isHost != info.isHost || std::strcmp(second.name.CStr(), info.name.CStr()) != 0 ||
      second.GetIdentity() != info.GetIdentity() || second.xuid.Size() != info.xuid.Size())
    std::abort();
  return 0;
}
