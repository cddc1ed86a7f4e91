// Building the multiplayer map list over 200 map files (the list file read
// line by line, each map's header read through the engine's file layer and
// archive and its values clamped) against a plain reference in the same run:
// the same 200 files opened with stdio, their 36-byte file header and header
// block read and the header object read from memory (expected within 3x).
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EObjectCopy.h"
#include "base/System/EBaseLibrary.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "kz/Core/KZMapFile.h"
#include "platform/Path.h"
#include "testsupport/MapHeaderFile.h"

namespace {

constexpr int32_t kMaps = 200;

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

// A game folder on drive B: with "maps\mpmaps\mpmaps.txt" naming 200 maps.
struct MapFolder {
  MapFolder() {
    StartupBaseLibrary();
    RegisterObjectClass<TMapHeader>();
    char pattern[] = "/tmp/vt-bench-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    root = pattern;
    mkdir((root + "/maps").c_str(), 0777);
    mkdir((root + "/maps/mpmaps").c_str(), 0777);
    std::string list;
    for (int32_t i = 0; i < kMaps; ++i) {
      TMapHeader header;
      header.displayName = ("MP@MAP" + std::to_string(i)).c_str();
      header.timeLimit = 7 + i % 30;
      header.minPlayers = 2;
      header.maxPlayers = 4;
      header.gameMode = 1 + i % 4;
      header.scoreLimit = 100 * i;
      const std::string name = "map" + std::to_string(i) + ".vmp";
      const std::string bytes = testsupport::MapHeaderFileBytes(&header);
      FILE* file = std::fopen((root + "/maps/" + name).c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
      hostFiles.push_back(root + "/maps/" + name);
      list += name + "\r\n";
    }
    FILE* file = std::fopen((root + "/maps/mpmaps/mpmaps.txt").c_str(), "wb");
    std::fwrite(list.data(), 1, list.size(), file);
    std::fclose(file);
    if (!plat::SetDriveMapping('B', root.c_str()) || !plat::SetCurrentDirectory("B:\\")) abort();
  }
  ~MapFolder() { nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

  std::string root;
  std::vector<std::string> hostFiles;
};

MapFolder& Folder() {
  static MapFolder folder;
  return folder;
}

void BM_LoadMapList(benchmark::State& state) {
  Folder();
  for (auto _ : state) {
    MultiplayerMapList list;
    LoadMapList(&list, nullptr);
    if (list.entries.size() != kMaps) state.SkipWithError("entries missing");
    benchmark::DoNotOptimize(list.entries.data());
  }
}
BENCHMARK(BM_LoadMapList);

void BM_StdioHeaderReference(benchmark::State& state) {
  MapFolder& folder = Folder();
  std::vector<uint8_t> block;
  for (auto _ : state) {
    int32_t read = 0;
    for (const std::string& path : folder.hostFiles) {
      FILE* file = std::fopen(path.c_str(), "rb");
      if (!file) continue;
      uint8_t head[kMapFileHeaderSize];
      if (std::fread(head, 1, sizeof(head), file) == sizeof(head)) {
        block.resize(LoadLE32(head + 12));
        if (std::fread(block.data(), 1, block.size(), file) == block.size()) {
          TERef object;
          TEDataReadStream stream(block.data(), static_cast<int32_t>(block.size()));
          if (Succeeded(ReadObjectWithClassFromStream(object, &stream, TKZMapHeader::kClassId))) ++read;
        }
      }
      std::fclose(file);
    }
    if (read != kMaps) state.SkipWithError("headers missing");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_StdioHeaderReference);

}  // namespace
