// The bytes of a map file that holds only its 36-byte file header and the
// archived header object: all the multiplayer map list reads of a map.
#pragma once
#include <cstring>
#include <string>

#include "base/Object/EObject.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZMapFile.h"

namespace testsupport {

inline std::string MapHeaderFileBytes(TEObject* header) {
  TEMemoryStream block;
  TERef held = header;
  WriteObjectWithClassToStream(&block, held);
  std::string bytes(kMapFileHeaderSize, '\0');
  std::memcpy(bytes.data(), "VMP", 4);
  StoreLE32(bytes.data() + 4, kMapFileHeaderSize);
  StoreLE32(bytes.data() + 12, static_cast<uint32_t>(block.GetSize()));
  StoreLE32(bytes.data() + 16, 0x460003);  // the game's map class
  return bytes + std::string(reinterpret_cast<const char*>(block.GetBuffer()), block.GetSize());
}

}  // namespace testsupport
