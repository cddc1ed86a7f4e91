// Reading the system pack's settings objects from their archive (each
// settings object under its pack id, read through its declaration table)
// against walking the same archive bytes with one plain object per chunk.
// The settings read should stay within 3x of the walk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Settings/System/ResourcePacks.h"

namespace {

// The pack's archive ids of its settings objects, in its writing order.
constexpr int32_t kSettingsIds[] = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71,
                                    72, 73, 74, 75, 78, 80, 81, 89, 91, 92, 94, 97};

// The system pack's 24 settings objects, archived as the pack archives them.
class SettingsHolder : public TEObject {
  TE_CLASS_INFO(SettingsHolder, TEObject, 0x7FA501)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TResourceSettings* byId[] = {&pack.GetMinionSettings(),       &pack.GetDetailLevel(0),
                                 &pack.GetDetailLevel(1),         &pack.GetDetailLevel(2),
                                 &pack.GetDetailLevel(3),         &pack.GetCameraSettings(),
                                 &pack.GetControlSettings(),      &pack.GetScannerSettings(),
                                 &pack.GetIconSettings(),         &pack.GetForgeInfoSettings(),
                                 &pack.GetGameplaySettings(),     &pack.GetBehaviorSettings(),
                                 &pack.GetEnvironmentSettings(),  &pack.GetCharacterSettings(),
                                 &pack.GetTaskColorSettings(),    &pack.GetCombatSettings(),
                                 &pack.GetSoundFXSettings(),      &pack.GetMultiplayerSettings(),
                                 &pack.GetInterfaceSettings(),    &pack.GetOcclusionFadeSettings(),
                                 &pack.GetPlayerCombatAssistSettings(), &pack.GetMinimapSettings(),
                                 &pack.GetFormationSettings(),    &pack.GetEndGameSettings()};
    for (int32_t i = 0; i < 24; ++i) stream->SerializeEmbedded(byId[i], this, kSettingsIds[i]);
  }
  TSystemResourcePack pack;
};

// The same chunks, each read into one plain object.
class ChunkWalker : public TEObject {
  TE_CLASS_INFO(ChunkWalker, TEObject, 0x7FA502)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    for (int32_t id : kSettingsIds) stream->SerializeEmbedded(&plain, this, id);
  }
  TEObject plain;
};

std::vector<uint8_t> SettingsArchive() {
  SettingsHolder holder;
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    holder.Serialize(&writer);
  }
  return std::vector<uint8_t>(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

void BM_ReadSettings(benchmark::State& state) {
  const std::vector<uint8_t> bytes = SettingsArchive();
  SettingsHolder holder;
  for (auto _ : state) {
    TEDataReadStream source(bytes.data(), static_cast<int32_t>(bytes.size()));
    TEReadStorageStream reader(&source);
    holder.Serialize(&reader);
    benchmark::DoNotOptimize(&holder);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadSettings);

void BM_WalkSettingsChunks(benchmark::State& state) {
  const std::vector<uint8_t> bytes = SettingsArchive();
  ChunkWalker walker;
  for (auto _ : state) {
    TEDataReadStream source(bytes.data(), static_cast<int32_t>(bytes.size()));
    TEReadStorageStream reader(&source);
    walker.Serialize(&reader);
    benchmark::DoNotOptimize(&walker);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_WalkSettingsChunks);

}  // namespace
