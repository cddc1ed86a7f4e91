// Client commands for the wire tests: one that uses every kind of field, one
// that is local only, plus class ids listed in the command class table that no
// client command answers.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetCommandClassTable.h"

namespace nettest {

class WireCommand : public TKZClientCommand {
  TE_CLASS_INFO(WireCommand, TKZClientCommand, 0x7F0E01)

 public:
  WireCommand() { flags = 0x5; }
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(number, 10);
    stream->SerializeBool(flag, 11);
    stream->SerializeVector3Alias(direction, 12);
    stream->SerializeFloatAlias(magnitude, 13);
    stream->SerializeIntInRange(slot, 0, 63, 14);
    stream->SerializeString(text, 15);
  }

  int32_t number = 0;
  bool flag = false;
  TEVector3 direction{0.0f, 0.0f, 1.0f};
  float magnitude = 0.0f;
  int32_t slot = 0;
  TEString text;
};

// Flags 0x4: queued, never sent.
class LocalCommand : public TKZClientCommand {
  TE_CLASS_INFO(LocalCommand, TKZClientCommand, 0x7F0E02)

 public:
  LocalCommand() { flags = 0x4; }
  void SerializeFields(TEStorageStream* stream) override { stream->SerializeInt(value, 10); }
  int32_t value = 0;
};

// Registered with the class registry, but not a client command.
class NotACommand : public TEObject {
  TE_CLASS_INFO(NotACommand, TEObject, 0x7F0E04)
};

// Listed in the command class table, registered nowhere.
constexpr uint32_t kUnregisteredClassId = 0x7F0E03;

// The engine's two commands first, then the test classes; returns the table's
// count. Repeated calls change nothing.
inline int32_t RegisterWireClasses() {
  RegisterClientClasses();
  RegisterObjectClass<WireCommand>();
  RegisterObjectClass<LocalCommand>();
  RegisterObjectClass<NotACommand>();
  RegisterNetCommandClass(WireCommand::kClassId);
  RegisterNetCommandClass(LocalCommand::kClassId);
  RegisterNetCommandClass(kUnregisteredClassId);
  RegisterNetCommandClass(NotACommand::kClassId);
  return GetNetCommandClassCount();
}

}  // namespace nettest
