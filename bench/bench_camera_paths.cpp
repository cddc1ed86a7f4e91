// The rail camera's nearest-parameter search on a 200-point rail against the
// same point-to-segment loop written inline, and a million SignedRandom
// draws against std::minstd_rand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "base/Object/EList.h"
#include "game/Camera/PathMotion.h"

namespace {

// The angle runs to 9.95 rad, more than one and a half turns, and the height repeats with each
// turn. The rail thus passes over its own start, and distant parameters can be almost equally
// near.
void MakeRail(TEVectorList3* list) {
  for (int i = 0; i < 200; ++i) {
    const float a = static_cast<float>(i) * 0.05f;
    list->Add({std::cos(a) * 40.0f + 50.0f, 3.0f + std::sin(a * 3.0f), std::sin(a) * 40.0f + 50.0f});
  }
}

// The benchmarks pick a point with n++ & 3, which relies on there being exactly four.
const TEVector3 kFocus[4] = {{20, 1, 30}, {80, 2, 60}, {50, 0, 95}, {10, 5, 50}};

void BM_PolylineNearestParameter(benchmark::State& state) {
  TEVectorList3 rail;
  MakeRail(&rail);
  int n = 0;
  for (auto _ : state) {
    float t = 0.0f;
    PolylineNearestParameter(rail, kFocus[n++ & 3], &t);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_PolylineNearestParameter);

void BM_NearestParameterInlineReference(benchmark::State& state) {
  TEVectorList3 rail;
  MakeRail(&rail);
  int n = 0;
  for (auto _ : state) {
    const TEVector3& p = kFocus[n++ & 3];
    const TEVector3* v = rail.GetItems();
    float best = 1e30f, t = 0.0f;
    // 200 points give 199 segments; the bound keeps v[i + 1] inside the list.
    for (int32_t i = 0; i + 1 < rail.GetCount(); ++i) {
      const float abx = v[i + 1].x - v[i].x, aby = v[i + 1].y - v[i].y, abz = v[i + 1].z - v[i].z;
      const float apx = p.x - v[i].x, apy = p.y - v[i].y, apz = p.z - v[i].z;
      const float l = abx * abx + aby * aby + abz * abz;
      // Two equal neighbouring points would give l = 0; the segment then counts as its first
      // point.
      float s = l > 0.0f ? (apx * abx + apy * aby + apz * abz) / l : 0.0f;
      s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
      const float dx = apx - abx * s, dy = apy - aby * s, dz = apz - abz * s;
      const float d = dx * dx + dy * dy + dz * dz;
      // On equal distances the earlier segment wins.
      if (d < best) {
        best = d;
        // The whole part is the segment and the rest the position along it: 12.25 is a quarter of
        // the way from point 12 to point 13.
        t = static_cast<float>(i) + s;
      }
    }
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_NearestParameterInlineReference);

void BM_SignedRandomMillion(benchmark::State& state) {
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < 1000000; ++i) sum += SignedRandom();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SignedRandomMillion)->Unit(benchmark::kMillisecond);

void BM_MinstdRandMillionReference(benchmark::State& state) {
  // Created outside the loop, so the sequence continues across iterations.
  std::minstd_rand generator(4660);
  for (auto _ : state) {
    float sum = 0.0f;
    // The factor is 2^-30, which maps draws of up to about 2^31 to the range -1 to 1; a draw of
    // 2^30 gives 0.
    for (int i = 0; i < 1000000; ++i) sum += static_cast<float>(generator()) * 9.3132257e-10f - 1.0f;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MinstdRandMillionReference)->Unit(benchmark::kMillisecond);

}  // namespace
