// The game core's map-header reader over hostile files: it answers 0 for any
// file it can open and copies only a map header, which then writes and reads
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "fuzz/FuzzFolder.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  fuzzfolder::Prepare();
  static const bool registered = (RegisterGameClasses() >= 0);
  (void)registered;
  fuzzfolder::WriteFile("map.vmp", data, size);
  TMapHeader header;
  header.scoreLimit = 12345;
  if (TCore::ReadMapHeader("F:\\map.vmp", &header) != 0) abort();
  if (header.GetRefCount() != 1) abort();
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&header, &stream))) abort();
  TMapHeader copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (copy.width != header.width || copy.scoreLimit != header.scoreLimit || copy.minPlayers != header.minPlayers) abort();
  return 0;
}
