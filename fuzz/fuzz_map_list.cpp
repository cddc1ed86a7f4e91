// The multiplayer map list over a hostile list file: every line names a map
// in "maps\"; whatever the text, each entry's values stay in the ranges the
// menus rely on and no name leaves the map folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "testsupport/MapHeaderFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool prepared = [] {
    fuzzfolder::Prepare();
    RegisterObjectClass<TMapHeader>();
    TMapHeader header;
    header.displayName = "MP@A";
    header.gameMode = 2;
    header.scoreLimit = 777;
    const std::string bytes = testsupport::MapHeaderFileBytes(&header);
    mkdir((fuzzfolder::Root() + "/maps").c_str(), 0777);
    mkdir((fuzzfolder::Root() + "/maps/mpmaps").c_str(), 0777);
    fuzzfolder::WriteFile("maps/a.vmp", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return plat::SetCurrentDirectory("F:\\");
  }();
  if (!prepared) abort();
  fuzzfolder::WriteFile("maps/mpmaps/mpmaps.txt", data, size);
  MultiplayerMapList list;
  LoadMapList(&list, nullptr);
  for (const auto& entry : list.entries) {
    if (entry->timeLimit < 5 || entry->timeLimit > 30 || entry->timeLimit % 5) abort();
    if (entry->minPlayers < 2 || entry->maxPlayers > 4 || entry->minPlayers > entry->maxPlayers) abort();
    if (entry->scoreLimit != 500) abort();
    if (!IsContainedMapPath(entry->mapFile.CStr())) abort();
  }
  BuildGroupTables(&list);
  return 0;
}
