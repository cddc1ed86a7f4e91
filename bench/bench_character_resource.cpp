// Reading 200 character resources from their stored forms, against walking
// the same bytes alone (each chunk's directory decoded and every byte of its
// data summed): the reading's cost over touching the data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Characters/Character.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr int kResources = 200;

std::vector<std::vector<uint8_t>> Forms() {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  std::vector<std::vector<uint8_t>> forms;
  for (int i = 0; i < kResources; ++i) {
    TCharacterR resource;
    resource.walkSpeed = 1.0f + static_cast<float>(i % 7);
    resource.mana = static_cast<float>(i);
    resource.reactionSpeed = static_cast<uint8_t>(i % 11);
    resource.faceFXFile = "Face.fxa";
    resource.bossProperties.extraCameraColliders.colliders[i % 20].bone.SetBoneName("Bone");
    TEMemoryStream target;
    {
      TEWriteStorageStream writer(&target);
      resource.Serialize(&writer);
    }
    forms.emplace_back(target.GetBuffer(), target.GetBuffer() + target.GetSize());
  }
  return forms;
}

void BM_ReadCharacterResources(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> forms = Forms();
  for (auto _ : state) {
    for (const std::vector<uint8_t>& form : forms) {
      TCharacterR resource;
      TEDataReadStream source(form.data(), static_cast<int32_t>(form.size()));
      TEReadStorageStream reader(&source);
      resource.Serialize(&reader);
      benchmark::DoNotOptimize(resource.walkSpeed);
    }
  }
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_ReadCharacterResources)->Unit(benchmark::kMicrosecond);

// Reference: the top directory of each form decoded and its data summed.
void BM_WalkCharacterResourceBytes(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> forms = Forms();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::vector<uint8_t>& form : forms) {
      size_t at = 1;
      uint32_t entries = form[0] & 0x7f;
      uint32_t wide = 0;
      if (form[0] & 0x80) {
        wide = static_cast<uint32_t>(form[1]) | static_cast<uint32_t>(form[2]) << 8 |
               static_cast<uint32_t>(form[3]) << 16 | static_cast<uint32_t>(form[4]) << 24;
        at = 5;
      }
      for (uint32_t i = 0; i < entries; ++i, at += 2) sum += form[at] + form[at + 1];
      at += static_cast<size_t>(wide) * 8;
      for (; at < form.size(); ++at) sum += form[at];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_WalkCharacterResourceBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
