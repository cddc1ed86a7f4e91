// The game's map over a hostile archive: whatever its fields, lists, map
// states and map resources hold, the map fills a header within the list's
// ranges, takes a new map state, and writes and reads back the same match
// values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Settings/Maps/Map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool registered = [] {
    StartupBaseLibrary();
    return RegisterGameClasses() >= 0;
  }();
  (void)registered;
  TMap map;
  if (Failed(ReadObjectFromMemory(&map, data, static_cast<int32_t>(size)))) return 0;
  TMapHeader header;
  map.FillHeader(&header);
  if (header.timeLimit != -1 && (header.timeLimit < 5 || header.timeLimit % 5)) abort();
  if (header.minPlayers < 1 || header.minPlayers > 4 || header.maxPlayers < 1 || header.maxPlayers > 4) abort();
  if (!map.AddNewMapState()) abort();
  map.GetMapStates().FindDefaultMapState();
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&map, &stream))) abort();
  TMap copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (copy.timeLimit != map.timeLimit || copy.gameKind != map.gameKind || copy.minionCap != map.minionCap ||
      copy.value104 != map.value104 || copy.characterSets.GetCount() != map.characterSets.GetCount())
    abort();
  return 0;
}
