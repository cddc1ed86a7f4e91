// Atlas lookups: FindAtlasImage over the 2,000 names of a laid-out row-mode
// atlas (a sorted lookup searched by bisection), against std::unordered_map
// from the same names to the same rectangles.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/Module/RenderModule.h"
#include "render/Resources/REImage.h"
#include "render/Resources/RETextureAtlas.h"
#include "render/Resources/tests/MemoryTextureDevice.h"

namespace {

// Compares two ways of finding an image rectangle by name. The shared set is built once: pictures
// are added, the atlas is laid out, and its own answers are copied into the hash map, so both
// sides hold the same data. Both loops then walk the names in the order they were added.
constexpr int32_t kNames = 2000;

struct Names {
  Names() {
    InitRenderEngineModule();
    // 64 bytes, which is four rows at the 16-byte pitch passed below.
    std::vector<uint8_t> texels(4 * 4 * 4, 0x80);
    // Room to spare: 2,000 pictures of 4 by 4 cover 32,000 of 262,144 texels.
    atlas.width = atlas.height = 512;
    for (int32_t i = 0; i < kNames; ++i) {
      // Numbers run 3, 10, 17 up to 13,996, so no name repeats.
      names.push_back("[INTERFACE]IMG\\" + std::to_string(i * 7 + 3));
      TERef made;
      made.Adopt(new TREPicture32);
      auto* picture = made.As<TREPicture32>();
      picture->SetName(names.back().c_str());
      picture->CreateFromSurface({4, 4, 5, texels.data(), 16}, {0, 0, 4, 4});
      atlas.AddAtlasImage(picture);
      pictures.push_back(made);
    }
    // Done after the last picture is added and before the loop below asks for rectangles.
    atlas.EnsureAtlasLayout(&device, false);
    for (const std::string& name : names) {
      std::array<int32_t, 4> r;
      uint8_t rotated;
      atlas.FindAtlasImage(name.c_str(), r.data(), &rotated);
      map[name] = r;
    }
  }
  TMemoryTextureDevice device;
  TRETextureAtlas atlas;
  std::vector<TERef> pictures;
  std::vector<std::string> names;
  std::unordered_map<std::string, std::array<int32_t, 4>> map;
};

Names& AtlasShared() {
  static Names names;
  return names;
}

void BM_UnorderedMapReference(benchmark::State& state) {
  Names& n = AtlasShared();
  size_t i = 0;
  for (auto _ : state) {
    const auto found = n.map.find(n.names[i]);
    // No check against end() is needed, since the map was filled from these same names.
    benchmark::DoNotOptimize(found->second[0]);
    i = i + 1 == n.names.size() ? 0 : i + 1;
  }
}

void BM_FindAtlasImage(benchmark::State& state) {
  Names& n = AtlasShared();
  size_t i = 0;
  int32_t r[4];
  uint8_t rotated;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n.atlas.FindAtlasImage(n.names[i].c_str(), r, &rotated));
    benchmark::DoNotOptimize(r[0]);
    // Wrapping by comparison keeps a division out of the timed loop.
    i = i + 1 == n.names.size() ? 0 : i + 1;
  }
}

BENCHMARK(BM_UnorderedMapReference);
BENCHMARK(BM_FindAtlasImage);

}  // namespace
