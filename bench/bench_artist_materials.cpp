// Artist custom materials. Per draw, on a recording device: 500 artist draws
// of one mesh (the variants picked by the draw's keys, the register blocks
// uploaded) queued through their live material and drawn from the opaque
// row, against 500 "DefaultVL" draws of the same mesh through the vertex-lit
// material. Once per run: the variant rebuild of an everything-on material
// (16 vertex and 4 pixel texts generated and written) and the same 20 texts
// through the device's compiler and the GL executor's translation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/Desktop.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxObjects.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/RERenderer.h"
#include "render/Frame/tests/FrameDevice.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Materials/REArtistShaderSource.h"
#include "render/Materials/tests/ArtistEverythingOn.h"
#include "render/Models/REModelDraw.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Scene/RECamera.h"

namespace {

constexpr int32_t kDraws = 500;

struct ArtistScene {
  ArtistScene() {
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
    camera.SetPosition({0.0f, 0.0f, 5.0f});
    renderer.camera = &camera;
    renderer.effectFlags[1] |= TRERenderer::kLitMaterials;
    vertexLit.Adopt(new TREDefaultVLM);
    // The artist material with a compiled program of its own per variant,
    // as a loaded material with saved variants has them.
    resource.Adopt(new TREArtistCustomMR);
    auto* r = resource.As<TREArtistCustomMR>();
    r->levelOfDetail.use = 1;
    for (int32_t flags = 0; flags < 4; ++flags)
      for (int32_t bits = 0; bits < 4; ++bits) {
        auto* item = new TREACVSListItem;
        item->flags = flags;
        item->bits = bits;
        item->compiledShader.Adopt(new TREVertexShader);
        r->vertexVariants.Add(item);
        item->Release();
      }
    for (int32_t bits = 0; bits < 4; ++bits) {
      auto* item = new TREACPSListItem;
      item->bits = bits;
      item->compiledShader.Adopt(new TREPixelShader);
      r->pixelVariants.Add(item);
      item->Release();
    }
    r->CreateMaterial(artist);
  }
  ~ArtistScene() {
    renderer.camera = nullptr;
    ResetRenderList(&renderer.GetRenderList());
    ShutdownRenderEngineModule();
  }

  void QueueAndDraw(TREMaterial* material, benchmark::State& state) {
    for (auto _ : state) {
      for (int32_t i = 0; i < kDraws; ++i) material->CreateShaderInstance(&renderer, mesh.Get(), info);
      DrawRenderListBucket(1, 1, &renderer.GetRenderList(), &renderer, &device);
      ResetRenderList(&renderer.GetRenderList());
    }
    if (device.hardwareCalls == 0) state.SkipWithError("nothing reached the device");
    state.SetItemsProcessed(state.iterations() * kDraws);
  }

  TFrameDevice device;
  TRERenderer renderer;
  TRECamera camera;
  TERef mesh, vertexLit, resource, artist;
  TEMatrix4x4 world;
  TREModelDrawInfo info;
};

void BM_ArtistDraws(benchmark::State& state) {
  ArtistScene scene;
  scene.QueueAndDraw(scene.artist.As<TREMaterial>(), state);
}
BENCHMARK(BM_ArtistDraws);

void BM_ArtistReferenceVertexLitDraws(benchmark::State& state) {
  ArtistScene scene;
  scene.QueueAndDraw(scene.vertexLit.As<TREMaterial>(), state);
}
BENCHMARK(BM_ArtistReferenceVertexLitDraws);

// The rebuild as CreateMaterial makes it on a manager without a device: 20
// texts generated and written whole below a temporary folder.
void BM_ArtistVariantRebuild(benchmark::State& state) {
  InitRenderEngineModule();
  char folder[] = "/tmp/vt-bench-artist-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = folder;
  std::system(("mkdir -p '" + root + "/Shaders/PS' '" + root + "/Shaders/VS'").c_str());
  TREResourceManager manager;
  manager.SetBasePath((root + "/").c_str());
  auto* resource = new TREArtistCustomMR;
  materialtest::SetEverythingOn(resource, "BenchArtist");
  manager.RegisterResource(resource, "BenchArtist", -1);
  TERef holder;
  for (auto _ : state) {
    resource->refresh = 1;
    resource->CreateMaterial(holder);
  }
  if (resource->vertexVariants.GetCount() != 16 || resource->pixelVariants.GetCount() != 4)
    state.SkipWithError("not 16 + 4 variants");
  state.SetItemsProcessed(state.iterations() * 20);
  manager.UnregisterResource(resource);
  resource->Release();
  holder.ReleaseRef();
  std::system(("rm -rf '" + root + "'").c_str());
  ShutdownRenderEngineModule();
}
BENCHMARK(BM_ArtistVariantRebuild)->Iterations(1)->Unit(benchmark::kMillisecond);

// The headers as the compiler finds them.
class HeaderInclude : public plat::gfx::ext::Include {
 public:
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    for (const TREArtistShaderHeader& header : ArtistShaderHeaders())
      if (std::strcmp(header.name, name) == 0) {
        *data = header.text;
        *bytes = static_cast<uint32_t>(std::strlen(header.text));
        return plat::gfx::kOk;
      }
    return plat::gfx::kFail;
  }
  int32_t Close(const void*) override { return plat::gfx::kOk; }
};

// The 20 texts of the everything-on material through the device's compiler
// and the translation the GL executor makes of each program.
void BM_ArtistVariantCompile(benchmark::State& state) {
  if (!plat::DesktopBuilt()) {
    state.SkipWithError("no translator in this build");
    return;
  }
  InitRenderEngineModule();
  TREArtistCustomMR resource;
  materialtest::SetEverythingOn(&resource, "BenchArtist");
  std::vector<std::pair<std::string, bool>> texts;
  for (int32_t flags = 0; flags < 4; ++flags)
    for (int32_t bits = 0; bits < 4; ++bits)
      texts.push_back({ArtistVertexShaderText(ArtistShaderInputs(resource, bits, flags)), true});
  for (int32_t bits = 0; bits < 4; ++bits)
    texts.push_back({ArtistPixelShaderText(ArtistShaderInputs(resource, bits, 0)), false});
  namespace gfx = plat::gfx;
  HeaderInclude include;
  int32_t failed = 0;
  for (auto _ : state) {
    for (const auto& [text, vertex] : texts) {
      gfx::Blob* code = nullptr;
      gfx::Blob* messages = nullptr;
      gfx::ext::ShaderSource source;
      gfx::TranslatedShader translated;
      std::string log;
      const bool compiled =
          gfx::ext::CompileShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, &include, "main",
                                  vertex ? "vs_2_0" : "ps_2_0", gfx::ext::kShaderPackMatrixRowMajor, &code,
                                  &messages, nullptr) == gfx::kOk &&
          code && gfx::ext::FindShaderSource(code->GetBufferPointer(), code->GetBufferSize(), &source);
      if (code) code->Release();
      if (messages) messages->Release();
      if (!compiled || !gfx::TranslateShader(source, vertex, &translated, &log)) ++failed;
    }
  }
  if (failed) state.SkipWithError("a variant did not compile");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
  ShutdownRenderEngineModule();
}
BENCHMARK(BM_ArtistVariantCompile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
