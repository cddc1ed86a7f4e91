// Frames of a view of 5,000 wind-grass draws on the frame device (every
// registered program counts as loaded): each queued through the wind
// vertex-lit material (its gust sampled from a scene's wind ring, the
// deformers of its wind cell, a character's pulse in the middle of the
// patch) and drawn from its row; against the same 5,000 meshes drawn with
// the "DefaultVL" material in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Models/REModelDraw.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

constexpr int32_t kGrassDraws = 5000;
constexpr int32_t kGrassSide = 71;  // 71 × 71 ≥ 5,000 places, 0.5 m apart

struct GrassView {
  GrassView() {
    InitRenderEngineModule();
    device.record = false;
    device.FakeVertexPrograms();
    mesh.Adopt(new TREMesh);
    mesh.As<TREMesh>()->vertexCount = 24;
    mesh.As<TREMesh>()->primitiveCount = 12;
    mesh.As<TREMesh>()->radius = 0.4f;
    wind.Adopt(new TREWindVLM);
    plain.Adopt(new TREDefaultVLM);
    scene.Adopt(new TREScene);
    auto* s = scene.As<TREScene>();
    auto* camera = new TRECamera;
    camera->Reset();
    camera->SetPosition({18, 2, 18});
    s->camera = camera;
    camera->Release();
    s->windField.Setup(s, {0, 0, 0}, {40, 8, 40});
    for (int32_t i = 0; i < kWindGustSamples; ++i) s->windField.gustTable[i] = 0.5f + 0.01f * static_cast<float>(i);
    static int character;
    s->windField.AddDisturbance({&character, {18, 0.5f, 18}, 2.0f, 0.0f, 0.0f});
    s->windField.Age(500000);
    renderer.scene = s;
    // Room for the whole view's draws.
    renderer.GetRenderList().SetCapacities(kGrassDraws * 512, 4 << 20);
    worlds.resize(kGrassDraws);
    for (int32_t i = 0; i < kGrassDraws; ++i)
      MatrixFromTranslation(&worlds[i], {1.0f + 0.5f * (i % kGrassSide), 0.5f, 1.0f + 0.5f * (i / kGrassSide)});
    info.drawFlags = 1;
  }
  ~GrassView() {
    renderer.scene = nullptr;
    ShutdownRenderEngineModule();
  }

  // One frame: every draw queued, its row drawn, the list emptied; the
  // draws queued.
  int32_t Frame(TREMaterial* material) {
    int32_t queued = 0;
    for (int32_t i = 0; i < kGrassDraws; ++i) {
      info.world = &worlds[i];
      queued += material->CreateShaderInstance(&renderer, mesh.Get(), info) == 0;
    }
    DrawRenderListBucket(1, 1, &renderer.GetRenderList(), &renderer, &device);
    ResetRenderList(&renderer.GetRenderList());
    return queued;
  }

  TFrameDevice device;
  TRERenderer renderer;
  TERef mesh, wind, plain, scene;
  std::vector<TEMatrix4x4> worlds;
  TREModelDrawInfo info;
};

void RunFrames(benchmark::State& state, bool windGrass) {
  GrassView view;
  auto* material = (windGrass ? view.wind : view.plain).As<TREMaterial>();
  int32_t queued = 0;
  for (auto _ : state) queued = view.Frame(material);
  if (view.device.hardwareCalls == 0) state.SkipWithError("nothing reached the device");
  if (queued != kGrassDraws) state.SkipWithError("the render list did not take every draw");
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * kGrassDraws);
}

void BM_WindGrassFrames(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_WindGrassFrames)->Unit(benchmark::kMillisecond);

void BM_DefaultVLGrassFrames(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_DefaultVLGrassFrames)->Unit(benchmark::kMillisecond);

}  // namespace
