// An OBJ collision group of 5,000 triangles (a sphere of 51 rings by 50
// segments, 2,502 vertices, too many for a hull: it falls back to its
// bounds): parsing, box recognition and cooking in one pass, weighed against
// the sample map's load (BM_SampleMapLoadRecorded, bench_sample_map_frame.cpp;
// run both with --benchmark_filter='ObjParse|SampleMapLoad'), and the
// recognition's unique-vertex pass (each corner against every one kept, 0.1
// apart) against a sort-based pass over a 0.1 grid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "physics/ObjCollision.h"
#include "physics/PhysicsWorld.h"

namespace {

const std::string& SphereText() {
  static const std::string text = [] {
    constexpr int kRings = 51, kSegments = 50;
    std::string out = "g Sphere\n";
    char line[96];
    out.reserve(200000);
    for (int r = 1; r < kRings; ++r) {
      for (int s = 0; s < kSegments; ++s) {
        const double a = M_PI * r / kRings, b = 2.0 * M_PI * s / kSegments;
        std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", 10.0 * std::sin(a) * std::cos(b), 10.0 * std::cos(a),
                      10.0 * std::sin(a) * std::sin(b));
        out += line;
      }
    }
    out += "v 0 10 0\nv 0 -10 0\n";
    const int top = (kRings - 1) * kSegments + 1, bottom = top + 1;
    auto at = [&](int ring, int s) { return (ring - 1) * kSegments + (s % kSegments) + 1; };
    for (int s = 0; s < kSegments; ++s) {
      std::snprintf(line, sizeof line, "f %d %d %d\n", top, at(1, s + 1), at(1, s));
      out += line;
      std::snprintf(line, sizeof line, "f %d %d %d\n", bottom, at(kRings - 1, s), at(kRings - 1, s + 1));
      out += line;
    }
    for (int r = 1; r < kRings - 1; ++r) {
      for (int s = 0; s < kSegments; ++s) {
        std::snprintf(line, sizeof line, "f %d/1 %d/1 %d/1 %d/1\n", at(r, s), at(r, s + 1), at(r + 1, s + 1),
                      at(r + 1, s));
        out += line;
      }
    }
    return out;
  }();
  return text;
}

struct Physics {
  Physics() { PXCSystem::InitializePXC(plat::physics::Backend::kRecording); }
  ~Physics() { PXCSystem::ShutdownPXC(); }
};

void BM_ObjParseRecognizeCook(benchmark::State& state) {
  Physics physics;
  const std::string& text = SphereText();
  for (auto _ : state) {
    ObjFile file;
    ParseObjText(text.data(), text.size(), &file);
    RecognizeObjBoxes(&file);
    CookObjGroups(&file);
    benchmark::DoNotOptimize(file.groups.back()->bounds.maximum_.y);
    PXCSystem::PurgeIfNoWorlds();
  }
  state.counters["triangles"] = static_cast<double>(5000);
}

const ObjFile& Parsed() {
  static const ObjFile* file = [] {
    auto* parsed = new ObjFile;
    ParseObjText(SphereText().data(), SphereText().size(), parsed);
    return parsed;
  }();
  return *file;
}

void BM_ObjUniqueVertices(benchmark::State& state) {
  const ObjFile& file = Parsed();
  for (auto _ : state) benchmark::DoNotOptimize(ObjUniqueVertices(file, *file.groups.back()).size());
}

// The reference: every corner's cell on a 0.1 grid, sorted, duplicates
// dropped.
void BM_SortedUniqueVertices(benchmark::State& state) {
  const ObjFile& file = Parsed();
  for (auto _ : state) {
    std::vector<std::tuple<long, long, long, int32_t>> cells;
    cells.reserve(file.groups.back()->triangles.size() * 3);
    for (const auto& t : file.groups.back()->triangles) {
      for (int32_t index : t) {
        const TEVector3& v = file.vertices[index];
        cells.emplace_back(std::lround(v.x * 10.0f), std::lround(v.y * 10.0f), std::lround(v.z * 10.0f), index);
      }
    }
    std::sort(cells.begin(), cells.end());
    const auto end = std::unique(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
      return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b) && std::get<2>(a) == std::get<2>(b);
    });
    benchmark::DoNotOptimize(end - cells.begin());
  }
}

}  // namespace

BENCHMARK(BM_ObjParseRecognizeCook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjUniqueVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedUniqueVertices)->Unit(benchmark::kMillisecond);
