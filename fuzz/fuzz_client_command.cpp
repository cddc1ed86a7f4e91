// Client commands over hostile bytes: an entity-event command read from an
// archive keeps its payload within bounds, and one that reads writes again
// and reads back the same. The same bytes, the first picking a game command
// class, are read as that command and run through a player control's
// executor, once without and once with a stored frustum: whatever it keeps
// stays a usable view.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "kz/Core/KZClient.h"

namespace {

// The input's commands, then those the in-game windows send (item rack,
// forge, buyable, dungeon enemy, map transition, graveyard, audience, spell
// upgrade), whose values a peer chooses.
constexpr uint32_t kClasses[] = {0x460801, 0x460802, 0x460803, 0x46080e, 0x460812, 0x46080c, 0x460813, 0x460816,
                                 0x460818, 0x460819, 0x46081c, 0x46081d, 0x460831, 0x460833, 0x460841, 0x46083f,
                                 0x460840, 0x46be1c, 0x460809, 0x46080a, 0x460824, 0x460821, 0x460835, 0x460836,
                                 0x460837, 0x460839};

void RunThroughExecutor(const uint8_t* data, size_t size) {
  if (size < 1) return;
  TERef command;
  if (Failed(CreateObjectByClassId(kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))], command))) abort();
  ReadObjectFromMemory(command.Get(), data + 1, static_cast<int32_t>(size - 1));
  for (int32_t withFrustum = 0; withFrustum < 2; ++withFrustum) {
    TPlayerE player;
    TKZClientCommandList list;
    TERef full;
    if (withFrustum) {
      TFrustumCommand* frustum = NewClientCommand<TFrustumCommand>(full);
      frustum->frustum.forward = {0.0f, 0.0f, 1.0f};
      frustum->frustum.up = {0.0f, 1.0f, 0.0f};
      frustum->frustum.right = {1.0f, 0.0f, 0.0f};
      frustum->frustum.fieldOfView = 1.0f;
      frustum->frustum.aspect = 1.0f;
      frustum->frustum.nearDistance = 0.5f;
      frustum->frustum.farDistance = 100.0f;
      list.Add(full.Get());
    }
    list.Add(command.Get());
    list.Add(command.Get());
    player.control.ExecuteCommands(&list);
    if (player.control.HasFrustum() && !IsUsableFrustum(player.control.GetFrustum())) abort();
    if (withFrustum && !player.control.HasFrustum()) abort();
    for (const TExecutedCommand& executed : player.control.GetExecuted()) {
      if (executed.typeId == 26 && (executed.values[1] < 0 || executed.values[1] > 14)) abort();
      if (executed.typeId == 15 && (executed.values[0] < 0 || executed.values[0] > 3)) abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool registered = (StartupBaseLibrary(), RegisterClientClasses(), RegisterClientCommandClasses(), true);
  (void)registered;

  TKZClientEntityEventCommand command;
  ReadObjectFromMemory(&command, data, static_cast<int32_t>(size));
  const int32_t payloadSize = command.GetPayloadSize();
  if (payloadSize < 0 || payloadSize > TKZClientEntityEventCommand::kMaxPayload) abort();
  if ((payloadSize == 0) != (command.GetPayload() == nullptr)) abort();

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&command, &stream))) abort();
  TKZClientEntityEventCommand copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (copy.entityId != command.entityId || copy.eventNumber != command.eventNumber) abort();
  if (copy.GetPayloadSize() != payloadSize) abort();
  if (payloadSize > 0 && std::memcmp(copy.GetPayload(), command.GetPayload(), static_cast<size_t>(payloadSize)) != 0)
    abort();
  RunThroughExecutor(data, size);
  return 0;
}
