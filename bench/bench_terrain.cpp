// The terrain's costs against the time they must fit in: the terrain reads
// of one tick of the sample map (every placed character's floor height and
// the grid's walkable test under it) as a share of the 33,333 us tick; the
// terrain scene's scan and build after a far camera jump on 512 x 512 as a
// share of the 33,333 us frame; the low-detail terrain's generation for the
// sample map against reading the map's terrain back from its stored form
// (the load it adds to). Each reference runs beside it in the same binary.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "kz/Terrain/KZLowTerrain.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Scene/RECamera.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/SampleTerrain.h"

namespace {

constexpr double kTickSeconds = 33333e-6;

// The sample map's relief.
void FillRelief(TKZTerrainData* data, int32_t size) {
  TKZTerrainCreateRecord record;
  record.width = record.depth = size;
  data->Create(record);
  for (int32_t z = 0; z < size; ++z)
    for (int32_t x = 0; x < size; ++x)
      data->SetSample(x, z, sample::ReliefHeight(static_cast<float>(x), static_cast<float>(z)), false);
  data->RebuildFlags();
}

// The share of a 33,333 us tick or frame one iteration takes (a ratio; the
// report prints it with a time suffix: 18u is 0.000018, 5.4 is 5.4 ticks).
benchmark::Counter ShareOfTick() {
  return benchmark::Counter(kTickSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Seven characters moving on the sample map's stage: each tick their floor
// heights and the walkable test of the node under each.
void BM_SampleTickTerrainReads(benchmark::State& state) {
  TKZTerrainData data;
  FillRelief(&data, sample::kMapSize);
  std::vector<float> xs = {7.0f, 5.0f, 5.5f, 6.0f, 9.0f, 9.5f, 11.0f}, zs = {2.5f, 1.2f, 3.6f, 5.0f, 1.2f, 4.0f, 6.0f};
  float drift = 0.0f;
  for (auto _ : state) {
    drift = drift > 20.0f ? 0.0f : drift + 0.07f;
    float sum = 0.0f;
    int32_t walkable = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      sum += data.GetHeight(xs[i] + drift, zs[i] + drift);
      walkable += data.IsSampleWalkable(static_cast<int32_t>(xs[i] + drift), static_cast<int32_t>(zs[i] + drift));
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(walkable);
  }
  state.counters["tick_share"] = ShareOfTick();
}
BENCHMARK(BM_SampleTickTerrainReads);

// A camera jumping between two far corners of a 512 x 512 terrain each
// frame: the scan releases the old patches and builds the new ones.
void BM_TerrainScanAfterCameraJump(benchmark::State& state) {
  TKZTerrainData data;
  FillRelief(&data, 512);
  TKZTerrain terrain;
  terrain.Bind(&data);
  TKZTerrainSet set;
  set.ResolveLinks();
  TRecordingDevice device;
  TRECamera camera;
  camera.SetFar(200.0f);
  TKZTerrainScene scene;
  scene.Initialize(512, 512, 15.0f, nullptr, nullptr, nullptr, nullptr);
  scene.Bind(&terrain);
  scene.CreateDeviceObjects(&device);
  scene.Activate(&set);
  bool far = false;
  for (auto _ : state) {
    far = !far;
    camera.SetPosition(far ? TEVector3{420.0f, 60.0f, 420.0f} : TEVector3{90.0f, 60.0f, 90.0f});
    scene.ResetRenderFlags();
    scene.Update(0, 0, &camera, 0);
    benchmark::DoNotOptimize(scene.patchBuilds);
  }
  state.counters["frame_share"] = ShareOfTick();
  state.counters["active"] = static_cast<double>(scene.GetActivePatchCount());
  set.ReleaseLinks();
}
BENCHMARK(BM_TerrainScanAfterCameraJump)->Unit(benchmark::kMillisecond);

// The low-detail terrain of the sample map, generated as the scene does on
// the map's first frame.
void BM_LowTerrainGenerateSampleMap(benchmark::State& state) {
  TKZTerrainData data;
  FillRelief(&data, sample::kMapSize);
  TKZLowTerrain low;
  for (auto _ : state) {
    low.Generate(data);
    benchmark::DoNotOptimize(low.GetTriangleCount());
  }
  state.counters["triangles"] = static_cast<double>(low.GetTriangleCount());
}
BENCHMARK(BM_LowTerrainGenerateSampleMap)->Unit(benchmark::kMillisecond);

// Reference: the map's terrain read back from its stored form, a part of
// the map's load.
void BM_ReadSampleTerrainStoredForm(benchmark::State& state) {
  TKZTerrainData data;
  FillRelief(&data, sample::kMapSize);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(data);
  for (auto _ : state) {
    TKZTerrainData read;
    testsupport::ReadArchive(read, bytes);
    benchmark::DoNotOptimize(read.GetCells());
  }
}
BENCHMARK(BM_ReadSampleTerrainStoredForm)->Unit(benchmark::kMillisecond);

}  // namespace
