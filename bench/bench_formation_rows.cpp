// The inverse wedge's layout of 10 to 300 troops (rows counted, places laid
// with their bounds) against a plain loop laying the same rows, counted
// beforehand, into a reserved array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Minions/Formation.h"

namespace {

// Times two ways of laying an inverted wedge for the same troop counts: a TInverseWedgeFormation
// rebuilt on one object, and a loop over rows counted once before the timing. The loop lays the
// slots row by row, then widens a box around them. The radius is half the diagonal of that box.
constexpr int32_t kRowMaximum = 9;
constexpr float kSpacing = 1.0f;

void BM_WedgeLayout(benchmark::State& state) {
  const auto troops = static_cast<int32_t>(state.range(0));
  TInverseWedgeFormation wedge;
  for (auto _ : state) {
    wedge.BuildWedge({troops, kSpacing, 0, 0.0f, kRowMaximum});
    benchmark::DoNotOptimize(wedge.slots.data());
    benchmark::DoNotOptimize(wedge.radius);
  }
}
BENCHMARK(BM_WedgeLayout)->Arg(10)->Arg(30)->Arg(100)->Arg(300);

struct Box {
  float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
};

void BM_WedgeLayoutPlainLoop(benchmark::State& state) {
  const auto troops = static_cast<int32_t>(state.range(0));
  std::vector<int32_t> rows;
  // One place more than the troops is counted because row 0 gives one up below, which leaves a
  // place for each troop.
  TInverseWedgeFormation::CountRows(troops + 1, kRowMaximum, &rows);
  std::vector<TFormationSlot> slots;
  slots.reserve(static_cast<size_t>(troops));
  for (auto _ : state) {
    slots.clear();
    // The box starts inverted so that the first slot sets all four bounds.
    Box box{1e30f, -1e30f, 1e30f, -1e30f};
    float z = -0.5f;
    for (size_t j = 0; j < rows.size(); ++j) {
      int32_t count = rows[j];
      // Row 0 starts half a metre out on each side, so its slots fall at -1.5, 1.5, -2.5, 2.5;
      // later rows use -1, 1, -2, 2, with 0 taken first when the count is odd.
      float left = j == 0 ? -0.5f : 0.0f;
      float right = j == 0 ? 0.5f : 0.0f;
      if (j == 0) {
        --count;
      } else if (count % 2 != 0) {
        slots.push_back({0.0f, z});
        --count;
      }
      for (int32_t i = 0; i < count; ++i) {
        if (i % 2 == 0) {
          left -= kSpacing;
          slots.push_back({left, z});
        } else {
          right += kSpacing;
          slots.push_back({right, z});
        }
      }
      z -= kSpacing;
    }
    for (const TFormationSlot& s : slots) {
      box.minX = std::min(box.minX, s.lateral - kSpacing / 2.0f);
      box.maxX = std::max(box.maxX, s.lateral + kSpacing / 2.0f);
      box.minZ = std::min(box.minZ, s.forward - kSpacing / 2.0f);
      box.maxZ = std::max(box.maxZ, s.forward + kSpacing / 2.0f);
    }
    float radius = std::sqrt((box.maxX - box.minX) * (box.maxX - box.minX) / 4.0f +
                             (box.maxZ - box.minZ) * (box.maxZ - box.minZ) / 4.0f);
    benchmark::DoNotOptimize(slots.data());
    benchmark::DoNotOptimize(radius);
  }
}
BENCHMARK(BM_WedgeLayoutPlainLoop)->Arg(10)->Arg(30)->Arg(100)->Arg(300);

}  // namespace
