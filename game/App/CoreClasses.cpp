#include "game/App/CoreClasses.h"

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZCoreMessage.h"
#include "game/App/ClientCommands.h"
#include "kz/Entity/KZEntityAlias.h"

void TMapHeader::SerializeFields(TEStorageStream* stream) {
  TKZMapHeader::SerializeFields(stream);
  stream->SerializeString(text30, 30);
  stream->SerializeIntDefault(value31, -1, 31);
  stream->SerializeBoolDefault(flag32, true, 32);
  stream->SerializeBoolDefault(flag33, true, 33);
  stream->SerializeIntDefault(value36, 0, 36);
  stream->SerializeIntDefault(value37, 0, 37);
  stream->SerializeIntDefault(value38, -1, 38);
  stream->SerializeIntDefault(value39, -1, 39);
  stream->SerializeString(text40, 40);
}

void TMapHeader::Assign(const TKZMapHeader& other) {
  if (&other == this) return;
  width = other.width;
  depth = other.depth;
  version = other.version;
  if (!other.IsKindOf(TMapHeader::kClassId)) return;
  const auto& game = static_cast<const TMapHeader&>(other);
  text30 = game.text30;
  value31 = game.value31;
  flag32 = game.flag32;
  flag33 = game.flag33;
  value36 = game.value36;
  value37 = game.value37;
  value38 = game.value38;
  value39 = game.value39;
  text40 = game.text40;
}

void TBlockWalkPlane::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  uint8_t address[12];
  StoreLE32(address, static_cast<uint32_t>(node.x));
  StoreLE32(address + 4, static_cast<uint32_t>(node.z));
  StoreLE32(address + 8, static_cast<uint32_t>(node.layer));
  stream->SerializeBytes(address, 12, 20, "3i");
  node.x = static_cast<int32_t>(LoadLE32(address));
  node.z = static_cast<int32_t>(LoadLE32(address + 4));
  node.layer = static_cast<int32_t>(LoadLE32(address + 8));
  stream->SerializeBytes(block, kBlockSize, 21);
}

void TClient::HandleCoreMessage(TKZCoreMessage* message) {
  if (message && message->code == kCoreStatusPlayersReady) flags_ |= kFlagInPlay;
  TKZClient::HandleCoreMessage(message);
}

void TClient::Update(const TKZClientFrameRecord& record) {
  TKZClient::Update(record);
  if (screenFadeRemaining > 0.0f) screenFadeRemaining -= static_cast<float>(record.frameDuration) * 1e-6f;
}
