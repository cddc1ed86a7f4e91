// Campaign settings lookups and the progression file, each against a plain
// reference in the same run:
// - FindLocationByMapFile over eleven domains of twenty maps (the tower and
//   domains 1 to 6 searched, the name found in none) against a scan of the
//   same file names in a flat std::vector (expected within 2x);
// - reading a 500-quest progression file (read into fresh objects, then
//   adopted) against the plain archive read of the same bytes into one quest
//   list (expected within 3x).
#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/Script/KZProgressionEvent.h"

namespace {

constexpr int32_t kMapsPerDomain = 20;
constexpr int32_t kQuests = 500;

std::string MapFile(int32_t domain, int32_t map) {
  return "maps\\domain" + std::to_string(domain) + "\\map" + std::to_string(map) + ".vmp";
}

void FillDomain(TDomainSettings& domain, int32_t index) {
  for (int32_t j = 0; j < kMapsPerDomain; ++j) {
    TERef made;
    TECreateObject<TMapSettings>(made);
    made.As<TMapSettings>()->map = MapFile(index, j).c_str();
    domain.maps.AddItem(made.As<TESettings>());
  }
}

void BM_FindLocationByMapFile(benchmark::State& state) {
  TGameplayRS settings;
  FillDomain(settings.tower, 0);
  for (int32_t i = 0; i < kDomainCount; ++i) FillDomain(settings.domains[i], i + 1);
  TLocationData location;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindLocationByMapFile(&settings, "MAPS\\DOMAIN9\\MAP19.VMP", &location));
  }
}
BENCHMARK(BM_FindLocationByMapFile);

void BM_FlatVectorScanReference(benchmark::State& state) {
  std::vector<std::string> files;
  for (int32_t i = 0; i <= 6; ++i)
    for (int32_t j = 0; j < kMapsPerDomain; ++j) files.push_back(MapFile(i, j));
  for (auto _ : state) {
    int32_t found = -1;
    for (size_t k = 0; k < files.size() && found < 0; ++k)
      if (strcasecmp(files[k].c_str(), "MAPS\\DOMAIN9\\MAP19.VMP") == 0) found = static_cast<int32_t>(k);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FlatVectorScanReference);

bool Registered() {
  RegisterProgressionClasses();
  RegisterResourceScriptClasses();
  RegisterObjectClass<TAbstractQuestSettings>();
  RegisterObjectClass<TQuestSettings>();
  RegisterObjectClass<TTaskSettings>();
  return true;
}

// The bytes of a progression file of 500 quests of two tasks each.
std::vector<uint8_t> ProgressionFile() {
  static const bool registered = Registered();
  (void)registered;
  TQuestSettingsList quests;
  for (int32_t i = 0; i < kQuests; ++i) {
    TERef quest;
    quests.CreateItem(quest);
    auto* made = quest.As<TQuestSettings>();
    made->description.SetKey("QUESTS@DESCRIPTION@KEY");
    made->counterMax = i % 7;
    for (int32_t t = 0; t < 2; ++t) {
      TERef task;
      made->tasks.CreateItem(task);
      made->tasks.AddItem(task.As<TESettings>());
    }
    quests.AddItem(made);
  }
  TKZProgressionResourceData data;
  TEMemoryStream bytes;
  WriteObjectToStream(&quests, &bytes);
  WriteObjectToStream(&data, &bytes);
  return std::vector<uint8_t>(bytes.GetBuffer(), bytes.GetBuffer() + bytes.GetSize());
}

void BM_ReadProgressionBuffer(benchmark::State& state) {
  const std::vector<uint8_t> file = ProgressionFile();
  TGameplayRS settings;
  for (auto _ : state) {
    settings.progressionBuffer.Allocate(static_cast<int32_t>(file.size()));
    std::memcpy(settings.progressionBuffer.GetData(), file.data(), file.size());
    settings.ReadProgressionBuffer();
    benchmark::DoNotOptimize(settings.quests.GetCount());
  }
}
BENCHMARK(BM_ReadProgressionBuffer);

void BM_PlainArchiveReadReference(benchmark::State& state) {
  const std::vector<uint8_t> file = ProgressionFile();
  for (auto _ : state) {
    TQuestSettingsList quests;
    TKZProgressionResourceData data;
    TEDataReadStream source(file.data(), static_cast<int32_t>(file.size()));
    ReadObjectFromStream(&quests, &source);
    ReadObjectFromStream(&data, &source);
    benchmark::DoNotOptimize(quests.GetCount());
  }
}
BENCHMARK(BM_PlainArchiveReadReference);

}  // namespace
