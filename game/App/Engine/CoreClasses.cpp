/*
 * Serialises a level block's walk plane record with one routine that serves both saving and
 * loading.
 */
#include "game/App/Engine/CoreClasses.h"

#include "game/App/Client/InputControl.h"
#include "game/App/Client/SaveGameManager.h"

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZCoreMessage.h"
#include "game/Commands/ClientCommands.h"
#include "kz/Entity/KZEntityAlias.h"
#include "base/Text/EDictionary.h"

void TBlockWalkPlane::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  uint8_t address[12];
  StoreLE32(address, static_cast<uint32_t>(node.x));
  StoreLE32(address + 4, static_cast<uint32_t>(node.z));
  StoreLE32(address + 8, static_cast<uint32_t>(node.layer));
  stream->SerializeBytes(address, 12, 20, "3i");
  // After a load the buffer holds the stream's bytes; after a save these lines put back the values
  // stored above, so no test of the direction is needed.
  node.x = static_cast<int32_t>(LoadLE32(address));
  node.z = static_cast<int32_t>(LoadLE32(address + 4));
  node.layer = static_cast<int32_t>(LoadLE32(address + 8));
  stream->SerializeBytes(block, kBlockSize, 21);
}

