// Material draws on a recording device (every registered program counts as
// loaded): 2,000 vertex-lit draws of one mesh queued through their live
// material (shader object, rows, sort keys) and drawn from the opaque row,
// against the same 2,000 meshes drawn directly with the renderer's
// "Texture" program and the same buffers.
#include <benchmark/benchmark.h>

#include "render/Device/REShaderProgram.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Models/REModelDraw.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"

namespace {

constexpr int32_t kDraws = 2000;

struct MaterialScene {
  MaterialScene() {
    InitRenderEngineModule();
    device.record = false;
    device.FakeVertexPrograms();
    mesh.Adopt(new TREMesh);
    mesh.As<TREMesh>()->vertexCount = 24;
    mesh.As<TREMesh>()->primitiveCount = 12;
    material.Adopt(new TREDefaultVLM);
    world = IdentityMatrix();
    info.drawFlags = 1;
    info.world = &world;
  }
  ~MaterialScene() { ShutdownRenderEngineModule(); }

  TFrameDevice device;
  TRERenderer renderer;
  TERef mesh, material;
  TEMatrix4x4 world;
  TREModelDrawInfo info;
};

void BM_MaterialDraws(benchmark::State& state) {
  MaterialScene scene;
  auto* material = scene.material.As<TREMaterial>();
  for (auto _ : state) {
    for (int32_t i = 0; i < kDraws; ++i) material->CreateShaderInstance(&scene.renderer, scene.mesh.Get(), scene.info);
    DrawRenderListBucket(1, 1, &scene.renderer.GetRenderList(), &scene.renderer, &scene.device);
    ResetRenderList(&scene.renderer.GetRenderList());
  }
  if (scene.device.hardwareCalls == 0) state.SkipWithError("nothing reached the device");
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MaterialDraws);

void BM_TextureProgramDraws(benchmark::State& state) {
  MaterialScene scene;
  TREDevice& d = scene.device;
  const auto* mesh = scene.mesh.As<TREMesh>();
  const int32_t texture = RegisterPixelShaderName("Texture");
  TEVector4 rows[4] = {};
  for (auto _ : state) {
    for (int32_t i = 0; i < kDraws; ++i) {
      d.SetVertexDeclaration(mesh->declaration.As<TREVertexDeclaration>());
      d.SetVertexBuffer(0, mesh->vertexBuffer.As<TREVertexBuffer>());
      d.SetIndexBuffer(mesh->indexBuffer.As<TREIndexBuffer>());
      d.SetVertexShaderConstants(16, rows, 4);
      d.SelectPixelShader(texture, 1);
      d.DrawIndexedPrimitives(0, 0, mesh->vertexCount, 0, mesh->primitiveCount);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_TextureProgramDraws);

}  // namespace
