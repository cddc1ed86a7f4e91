// A hostile map file behind a multiplayer map list line: the header reader
// takes whatever the file holds, and an entry, when one is added, carries
// values in the ranges the menus rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzFolder.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Multiplayer/MapList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool prepared = [] {
    fuzzfolder::Prepare();
    RegisterObjectClass<TMapHeader>();
    mkdir((fuzzfolder::Root() + "/maps").c_str(), 0777);
    return plat::SetCurrentDirectory("F:\\");
  }();
  if (!prepared) abort();
  fuzzfolder::WriteFile("maps/f.vmp", data, size);
  MultiplayerMapList list;
  if (!AddMapEntry(0, &list, "f.vmp", 0)) return 0;
  const MapListEntry& entry = *list.entries.at(0);
  if (entry.timeLimit < 5 || entry.timeLimit > 30 || entry.timeLimit % 5) abort();
  if (entry.minPlayers < 2 || entry.maxPlayers > 4 || entry.minPlayers > entry.maxPlayers) abort();
  if (entry.gameMode < 0 || entry.gameMode > 4 || entry.value39 < 0 || entry.displayKey.IsEmpty()) abort();
  if (entry.gameMode == 0 && entry.scoreLimit != 0) abort();
  if ((entry.gameMode == 2 || entry.gameMode == 3) && (entry.scoreLimit > 5000 || entry.scoreLimit % 500)) abort();
  return 0;
}
