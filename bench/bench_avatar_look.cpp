// The avatar's look refresh over ten corruption levels (bracket, four colour
// keys, models and multimedia) against the same bracket and interpolation
// over plain arrays. Neither allocates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Resources/AvatarLook.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr int kLevels = 10;

// The resource's levels and the plain arrays carry the same ten sets of values, so the three
// benchmarks start from equal input. The arrays are indexed by channel first, then by level.
struct AvatarLookScene {
  TEResourceManager manager;
  TAvatarR resource;
  TAvatarE avatar;
  float fractions[kLevels];
  uint32_t colours[4][kLevels];
  bool valid[4][kLevels];
};

// Built on the first call and shared from then on. The scene is not deleted, so the registered
// resource and the avatar bound to it stay in place for each benchmark that runs later.
AvatarLookScene& TheScene() {
  static AvatarLookScene* scene = [] {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    auto* made = new AvatarLookScene;
    for (int i = 0; i < kLevels; ++i) {
      auto* level = new TAvatarCorruptionLevelAttr;
      // Levels are spread evenly with both ends included: level 3 gets 33.33 percent here and
      // 0.3333 in the plain array.
      level->corruptionPercent = static_cast<float>(i) * 100.0f / (kLevels - 1);
      made->fractions[i] = level->corruptionPercent * 0.01f;
      TAvatarCorruptionColor* colours[4] = {&level->skinColor, &level->armorColor, &level->itemColor,
                                            &level->bannerColor};
      for (int k = 0; k < 4; ++k) {
        // A channel lacks a valid key at every third level, shifted by channel: channel 0 at
        // levels 0, 3, 6 and 9, channel 1 at 2, 5 and 8. The bracket's own levels therefore can't
        // always be used, and the search has to walk outwards.
        colours[k]->valid = (i + k) % 3 != 0;
        // Only the lowest byte varies; its largest value, 9 * 25 + 3 = 228, does not spill into
        // the next one.
        colours[k]->color = 0xFF000000u | static_cast<uint32_t>(i * 25 + k);
        made->valid[k][i] = colours[k]->valid != 0;
        made->colours[k][i] = colours[k]->color;
      }
      made->resource.corruption.levels.Add(level);
      level->Release();
    }
    // Registered and resolved as a loaded resource is: the levels sorted
    // and their look rows built.
    made->manager.RegisterResource(&made->resource, "[SYSTEM]Avatar", 1);
    made->resource.ResolveLinks();
    made->avatar.BindResource(&made->resource);
    return made;
  }();
  return *scene;
}

// The lowest byte comes first: 0xFF000066 becomes {0.4, 0, 0, 1}.
void Unpack(uint32_t colour, float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu) / 255.0f;
}

// The reference: the bracket and one colour channel set over plain arrays.
uint32_t PlainInterpolate(const AvatarLookScene& s, int k, int lower, int upper, float e) {
  // A side on which no valid key is found stays white, placed at fraction 0 below or 1 above.
  float lowFraction = 0.0f, highFraction = 1.0f;
  float low[4] = {1, 1, 1, 1}, high[4] = {1, 1, 1, 1};
  for (int i = lower; i >= 0; --i)
    if (s.valid[k][i]) {
      lowFraction = s.fractions[i];
      Unpack(s.colours[k][i], low);
      break;
    }
  // For e = 0.148 the bracket is levels 1 and 2. Channel 1 has no key at level 2, so this walk
  // stops at level 3; t is then about 0.166, and the lowest byte, between 26 and 76, comes out as
  // 34.
  for (int i = upper; i < kLevels; ++i)
    if (s.valid[k][i]) {
      highFraction = s.fractions[i];
      Unpack(s.colours[k][i], high);
      break;
    }
  // Equal fractions mean that both walks stopped at the same level; t = 1 takes its colour and
  // avoids a division by zero.
  const float t = lowFraction == highFraction ? 1.0f : (e - lowFraction) / (highFraction - lowFraction);
  uint32_t packed = 0;
  for (int c = 0; c < 4; ++c) {
    // t can exceed 1, since e runs to about 1.036 before it wraps. Channel 0 then lies between
    // level 8 and the white default with t near 1.32, and the clamp holds it at white.
    const float v = std::clamp(low[c] + t * (high[c] - low[c]), std::min(low[c], high[c]), std::max(low[c], high[c]));
    packed |= static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f) << (8 * c);
  }
  return packed;
}

void BM_AvatarRefreshLook(benchmark::State& state) {
  AvatarLookScene& s = TheScene();
  // After SkipWithError the loop below runs no iterations, so no return is needed.
  if (!s.resource.corruption.CurrentLookRows()) state.SkipWithError("the levels were not resolved");
  float e = 0.0f;
  for (auto _ : state) {
    s.avatar.SetCorruptionOverride(e);
    s.avatar.RefreshLook();
    benchmark::DoNotOptimize(s.avatar.look.skinColor);
    e = e >= 1.0f ? 0.0f : e + 0.037f;
  }
}
BENCHMARK(BM_AvatarRefreshLook);

// The look's computation alone, without the entity's refresh around it (the
// player's corruption and banner, the multimedia restart): the part the
// reference below performs.
void BM_AvatarComputeLookOnly(benchmark::State& state) {
  AvatarLookScene& s = TheScene();
  if (!s.resource.corruption.CurrentLookRows()) state.SkipWithError("the levels were not resolved");
  AvatarLook look;
  const float banner[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float e = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeAvatarLook(&s.resource, &look, e, 1, banner));
    benchmark::DoNotOptimize(look.skinColor);
    e = e >= 1.0f ? 0.0f : e + 0.037f;
  }
}
BENCHMARK(BM_AvatarComputeLookOnly);

void BM_PlainLookInterpolation(benchmark::State& state) {
  AvatarLookScene& s = TheScene();
  float e = 0.0f;
  for (auto _ : state) {
    // An e above the last fraction finds no level in the loop and keeps both ends at the last one.
    int upper = kLevels - 1, lower = kLevels - 1;
    for (int i = 0; i < kLevels; ++i)
      if (s.fractions[i] >= e) {
        upper = i;
        // An exact hit uses one level for both ends, and so does level 0, which has none below it.
        lower = s.fractions[i] == e || i == 0 ? i : i - 1;
        break;
      }
    uint32_t out[4];
    for (int k = 0; k < 4; ++k) out[k] = PlainInterpolate(s, k, lower, upper, e);
    benchmark::DoNotOptimize(out);
    e = e >= 1.0f ? 0.0f : e + 0.037f;
  }
}
BENCHMARK(BM_PlainLookInterpolation);

}  // namespace
