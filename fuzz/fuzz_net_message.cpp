// Command messages from a peer: any bytes either decode into a message whose
// commands are all networked client commands, or are refused leaving the
// message untouched; a decoded message encodes again and decodes to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Math/EMath.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZClient.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetStorageStream.h"

namespace {

// Every kind of compact field.
class FuzzCommand : public TKZClientCommand {
  TE_CLASS_INFO(FuzzCommand, TKZClientCommand, 0x7F0F01)

 public:
  FuzzCommand() { flags = 0x1; }
  // The same method serves decoding and encoding, so both directions share one field order and one
  // set of tags.
  void SerializeFields(TEStorageStream* s) override {
    s->SerializeBool(flag, 1);
    s->SerializeVector3Alias(direction, 2);
    s->SerializeVector2Alias(planar, 3);
    s->SerializeFloatAlias(unit, 4);
    s->SerializeVector3InRange(position, 0.0f, 512.0f, 5);
    // The range starts below zero and spans 64 values, as many as six bits can tell apart.
    s->SerializeIntInRange(slot, -4, 59, 6);
    s->SerializeString(text, 7);
    s->SerializeInt(number, 8);
  }
  bool flag = false;
  TEVector3 direction{0, 0, 1};
  TEVector2 planar{0, 1};
  float unit = 0;
  TEVector3 position{0, 0, 0};
  int32_t slot = 0;
  TEString text;
  int32_t number = 0;
};

// Stands in the class table beside FuzzCommand with flags 0x4 instead of 0x1, so an input can name
// a class whose flags differ.
class LocalFuzzCommand : public TKZClientCommand {
  TE_CLASS_INFO(LocalFuzzCommand, TKZClientCommand, 0x7F0F02)

 public:
  LocalFuzzCommand() { flags = 0x4; }
};

// Table: entity event 0, game ends 1, FuzzCommand 2, LocalFuzzCommand 3, an
// unregistered id 4 (indices travel in 3 bits).
void NetMessageRegister() {
  RegisterClientClasses();
  RegisterObjectClass<FuzzCommand>();
  RegisterObjectClass<LocalFuzzCommand>();
  RegisterNetCommandClass(FuzzCommand::kClassId);
  RegisterNetCommandClass(LocalFuzzCommand::kClassId);
  // This id has no RegisterObjectClass call here, so a message can carry an index inside the table
  // that leads to no class registered above.
  RegisterNetCommandClass(0x7F0F03);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  // The static initialiser runs the registration once per process, before the first decode;
  // repeating it for each input would add to the table again.
  static const bool registered = (NetMessageRegister(), true);
  (void)registered;

  TKZNetBitBuffer buffer;
  buffer.LoadFromBytes(data, static_cast<int32_t>(size));
  TKZNetCommandMessage message;
  // A marker value: if a refused read leaves anything but -7 here, the message was changed before
  // the refusal.
  message.tickNumber = -7;
  if (Failed(message.ReadFromBitBuffer(&buffer))) {
    if (message.tickNumber != -7 || message.commands.GetCount() != 0) abort();
    return 0;
  }
  // An empty input that reads successfully ends here and skips the round trip.
  if (size == 0) return 0;
  if (message.commands.GetCount() > kMaxNetCommandListCount) abort();
  for (int32_t i = 0; i < message.commands.GetCount(); ++i) {
    auto* command = static_cast<TKZClientCommand*>(message.commands.GetItem(i));
    if (!command || !command->IsKindOf(TKZClientCommand::kClassId)) abort();
    if ((command->flags & kNetCommandFlagNetworked) == 0) abort();
  }

  TKZNetBitBuffer again;
  if (Failed(message.WriteToBitBuffer(&again))) abort();
  // The buffer is loaded with its own written bytes so that the copy is read from their start.
  again.LoadFromBuffer(again.GetBytes());
  TKZNetCommandMessage copy;
  if (Failed(copy.ReadFromBitBuffer(&again))) abort();
  // Two fields may differ after the round trip: flags keep their low eight bits, so 0x1FF comes
  // back as 0xFF, and a duration estimate above 1000000 comes back as 1000000.
  if (copy.flags != (message.flags & 0xFF) || copy.tickNumber != message.tickNumber || copy.seed != message.seed ||
      copy.stateChecksum != message.stateChecksum ||
      copy.durationEstimate != (message.durationEstimate > 1000000 ? 1000000 : message.durationEstimate) ||
      copy.commands.GetCount() != message.commands.GetCount())
    abort();
  // Only class ids are compared, not the commands' field values. The equal counts checked above
  // keep both indices in range.
  for (int32_t i = 0; i < copy.commands.GetCount(); ++i)
    if (copy.commands.GetItem(i)->GetClassId() != message.commands.GetItem(i)->GetClassId()) abort();
  return 0;
}
