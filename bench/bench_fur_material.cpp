// The fur material. Per draw, on a frame device: 100 furred draws of one
// mesh at 5 m (detail level 10: ten colour and ten depth shells each)
// queued through the fur's live material and drawn from its row, against
// 100 "DefaultVL" draws of the same mesh through the vertex-lit material.
#include <benchmark/benchmark.h>

#include "render/Device/REShaderProgram.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Materials/REFurMaterial.h"
#include "render/Models/REModelDraw.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"

namespace benchfurmaterial {
namespace {

constexpr int32_t kFurDraws = 100;

struct FurScene {
  FurScene() {
    InitRenderEngineModule();
    RegisterEngineShaderNames();
    device.record = false;
    device.FakeVertexPrograms();
    mesh.Adopt(new TREMesh);
    mesh.As<TREMesh>()->vertexCount = 24;
    mesh.As<TREMesh>()->primitiveCount = 12;
    world = IdentityMatrix();
    info.drawFlags = 1;
    info.world = &world;
    info.distanceOffset = 5.0f;  // no camera: the bias is the distance
    vertexLit.Adopt(new TREDefaultVLM);
    fur.Adopt(new TREFurM);
  }
  ~FurScene() {
    ResetRenderList(&renderer.GetRenderList());
    ShutdownRenderEngineModule();
  }

  void QueueAndDraw(TREMaterial* material, int32_t row, benchmark::State& state) {
    for (auto _ : state) {
      for (int32_t i = 0; i < kFurDraws; ++i) material->CreateShaderInstance(&renderer, mesh.Get(), info);
      DrawRenderListBucket(row, row, &renderer.GetRenderList(), &renderer, &device);
      ResetRenderList(&renderer.GetRenderList());
    }
    if (device.hardwareCalls == 0) state.SkipWithError("nothing reached the device");
    state.SetItemsProcessed(state.iterations() * kFurDraws);
  }

  TFrameDevice device;
  TRERenderer renderer;
  TERef mesh, vertexLit, fur;
  TEMatrix4x4 world;
  TREModelDrawInfo info;
};

void BM_FurDraws(benchmark::State& state) {
  FurScene scene;
  scene.QueueAndDraw(scene.fur.As<TREMaterial>(), 3, state);
}
BENCHMARK(BM_FurDraws);

void BM_FurReferenceVertexLitDraws(benchmark::State& state) {
  FurScene scene;
  scene.QueueAndDraw(scene.vertexLit.As<TREMaterial>(), 1, state);
}
BENCHMARK(BM_FurReferenceVertexLitDraws);

}  // namespace
}  // namespace benchfurmaterial
