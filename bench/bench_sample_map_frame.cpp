// The sample map's frames at 1280 x 720, started as the program starts them
// (the PC display's initialisation with the start map, past the boot flow
// until the map plays), on the GL executor in a real window against the same
// frames on the recording executor: the difference is the executor's own
// cost. Counters give frames per second (of real time: Mesa's software
// renderer draws on threads of its own). Each run writes the sample game
// folder with the pack tool and boots it. In that window, frames of 2,000
// material draws against the same geometry drawn with the "Texture" program
// alone (--benchmark_filter=Draws1280x720). 5,000 wind-grass draws and the
// furred creature in their own materials against the same meshes through
// "DefaultVL" (--benchmark_filter=Swaying). The sample map's frames with the
// terrain, sky and water drawn against the same frames with the terrain
// scene disabled (--benchmark_filter=TerrainScene). The GL side needs a display and runs only with
// VT_DISPLAY_TESTS set, e.g. under Mesa's software renderer:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env VT_DISPLAY_TESTS=1
//     LIBGL_ALWAYS_SOFTWARE=1 build/rel/bench/vt_bench
//     --benchmark_filter=SampleMap
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "game/App/Display/RenderDisplay.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "game/PC/WinMain.h"
#include "kz/Core/KZPropertyList.h"
#include "platform/Desktop.h"
#include "platform/File.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "game/App/Engine/Core.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZRenderer.h"
#include "kz/World/KZResourceManager.h"
#include "render/D3D9/DXDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/RERenderList.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Models/REModelDraw.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleSurfaces.h"
#include "testsupport/SampleSwaying.h"
#include "game/Objects/CustomObject.h"
#include "render/Materials/REFurMaterial.h"
#include "render/Materials/REWindMaterials.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "bench/SampleGame.h"

namespace {

namespace gfx = plat::gfx;
using benchsample::SampleFrame;
using benchsample::SampleFramesUntil;
using benchsample::SampleGame;

// Whether the frames the device draws are of that size: the game window's
// client area and the viewport of the device's last draw.
bool SampleFramesAre(TPCRenderDisplay& display, uint32_t width, uint32_t height) {
  auto* dx = static_cast<TDXDevice*>(display.GetDevice());
  plat::Rect client{};
  if (dx == nullptr || dx->direct3DDevice == nullptr || !plat::GetClientRect(display.GetGameWindow(), &client) ||
      dx->direct3DDevice->DrawRecords().empty())
    return false;
  const gfx::Viewport& last = dx->direct3DDevice->DrawRecords().back().viewport;
  return client.right == static_cast<int32_t>(width) && client.bottom == static_cast<int32_t>(height) &&
         last.width == width && last.height == height;
}

// Boots the sample game on the executor, plays the sample map at 1280 x 720
// and runs `frames` for the measured loop.
template <class Frames>
void WithSampleMap(benchmark::State& state, uint32_t executor, Frames frames) {
  const bool gl = executor == gfx::kExecutorGl;
  if (gl && (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent())) {
    state.SkipWithError("needs a display and VT_DISPLAY_TESTS");
    return;
  }
  SampleGame game;
  if (!game.Ready()) {
    state.SkipWithError("cannot write the sample game");
    return;
  }
  plat::ResetWindowing();
  if (gl && !plat::StartDesktop()) {
    state.SkipWithError("the desktop does not start");
    return;
  }
  gfx::AdapterConfig config = gfx::GetAdapterConfig();
  config.executor = executor;
  gfx::SetAdapterConfig(config);
  {
    TPCRenderDisplay display;
    display.SetStartMapText("Sample.vmp");
    if (display.Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr) != 0) {
      state.SkipWithError("the display does not start");
    } else {
      plat::MoveWindow(display.GetGameWindow(), 0, 0, 1280, 720, false);
      const auto* dx = static_cast<TDXDevice*>(display.GetDevice());
      if (!SampleFramesUntil(display, [&] { return display.GetCurrentPlay() != nullptr; }))
        state.SkipWithError("the sample map does not play");
      else if (!SampleFramesAre(display, 1280, 720))
        state.SkipWithError("the frames are not 1280 x 720");
      else if (std::string(dx->direct3DDevice->ExecutorName()) != (gl ? "gl" : "recording"))
        state.SkipWithError("the device is not on that executor");
      else
        frames(display);
      state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
      benchsample::CloseSampleGame(display);
    }
    display.TRenderDisplay::Shutdown();
  }
  gfx::ResetAdapterConfig();
  plat::ResetWindowing();
  if (gl) plat::StopDesktop();
}

// The sample map's load on the recording executor: from the display's
// initialisation (the sample folder written beforehand, outside the
// measure) until the map plays. The scale that the OBJ collision file's
// parsing and cooking (bench_obj_collision.cpp) is weighed against.
void BM_SampleMapLoadRecorded(benchmark::State& state) {
  gfx::AdapterConfig config = gfx::GetAdapterConfig();
  config.executor = gfx::kExecutorRecording;
  gfx::SetAdapterConfig(config);
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<SampleGame>();
    plat::ResetWindowing();
    if (!game->Ready()) {
      state.SkipWithError("cannot write the sample game");
      break;
    }
    state.ResumeTiming();
    auto display = std::make_unique<TPCRenderDisplay>();
    display->SetStartMapText("Sample.vmp");
    const bool started = display->Initialize(kPCDXDeviceClassId, kPCInputManagerClassId, "C:\\", nullptr) == 0;
    const bool plays = started && SampleFramesUntil(*display, [&] { return display->GetCurrentPlay() != nullptr; });
    state.PauseTiming();
    if (started) {
      benchsample::CloseSampleGame(*display);
    }
    display->TRenderDisplay::Shutdown();
    display.reset();
    game.reset();
    plat::ResetWindowing();
    state.ResumeTiming();
    if (!plays) {
      state.SkipWithError("the sample map does not play");
      break;
    }
  }
  gfx::ResetAdapterConfig();
}
BENCHMARK(BM_SampleMapLoadRecorded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void SampleMapFrames(benchmark::State& state, uint32_t executor) {
  WithSampleMap(state, executor, [&](TPCRenderDisplay& display) {
    for (auto _ : state) SampleFrame(display);
  });
}

// The played sample map's frames with the client scene's terrain scene on
// (terrain, sky and water) or disabled.
void TerrainSceneFrames(benchmark::State& state, bool terrainOn) {
  WithSampleMap(state, gfx::kExecutorGl, [&](TPCRenderDisplay& display) {
    TKZClient* client = display.GetClientCount() > 0 ? display.GetClient(0) : nullptr;
    auto* scene = client ? dynamic_cast<TKZScene*>(client->GetScene()) : nullptr;
    TKZTerrainScene* terrain = scene ? scene->GetTerrainScene() : nullptr;
    if (!terrain) {
      state.SkipWithError("no terrain scene in the played map");
      return;
    }
    terrain->terrainEnabled = terrainOn ? 1 : 0;
    for (auto _ : state) SampleFrame(display);
  });
}

void BM_SampleMapTerrainSceneOn1280x720(benchmark::State& state) { TerrainSceneFrames(state, true); }
BENCHMARK(BM_SampleMapTerrainSceneOn1280x720)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

void BM_SampleMapTerrainSceneOff1280x720(benchmark::State& state) { TerrainSceneFrames(state, false); }
BENCHMARK(BM_SampleMapTerrainSceneOff1280x720)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// 2,000 draws of the characters' chest box a frame, in a row of 50 by 40
// in front of the camera, at 1280 x 720 in the played sample map's window:
// through a vertex-lit live material (shader objects, rows, sort, the
// material's programs), or drawn directly with the same vertex program, the
// renderer's "Texture" program and the same buffers.
constexpr int32_t kMaterialDraws = 2000;

void MaterialFrames(benchmark::State& state, uint32_t executor, bool throughMaterial) {
  WithSampleMap(state, executor, [&](TPCRenderDisplay& display) {
    TDXDevice* d = static_cast<TDXDevice*>(display.GetDevice());
    TKZRenderer* renderer = display.GetRenderer();
    const std::string name = "[" +
                             std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0],
                                                                  sample::kCharacterPackNumber)) +
                             "]MESH_CHEST";
    TERef meshObject;
    {
      TECriticalSectionGuard guard(display.GetCore()->GetCoreLock());
      TEResource* found = display.GetCore()->GetResourceManager()->FindResource(name.c_str());
      if (auto* mesh = dynamic_cast<TREMeshResource*>(found)) mesh->GetMesh(meshObject);
    }
    auto* mesh = meshObject.As<TREMesh>();
    if (!mesh || !renderer) {
      state.SkipWithError("no chest mesh on the device");
      return;
    }
    std::vector<TEMatrix4x4> worlds(kMaterialDraws, IdentityMatrix());
    for (int32_t i = 0; i < kMaterialDraws; ++i) {
      worlds[static_cast<size_t>(i)].m[3][0] = -10.0f + 0.4f * static_cast<float>(i % 50);
      worlds[static_cast<size_t>(i)].m[3][1] = -8.0f + 0.4f * static_cast<float>(i / 50);
      worlds[static_cast<size_t>(i)].m[3][2] = 20.0f;
    }
    TERef material;
    material.Adopt(new TREDefaultVLM);
    TREModelDrawInfo info;
    info.drawFlags = 1;
    const int32_t vertexProgram = FindVertexShaderName("DefaultVL");
    const int32_t texture = FindPixelShaderName("Texture");
    for (auto _ : state) {
      d->BeginScene();
      d->Clear(TREDevice::kClearAll, 0xFF203040u, 1.0f, 0);
      if (throughMaterial) {
        for (const TEMatrix4x4& world : worlds) {
          info.world = &world;
          material.As<TREMaterial>()->CreateShaderInstance(renderer, mesh, info);
        }
        DrawRenderListBucket(1, 1, &renderer->GetRenderList(), renderer, d);
        ResetRenderList(&renderer->GetRenderList());
      } else {
        for (const TEMatrix4x4& world : worlds) {
          d->SetVertexDeclaration(mesh->declaration.As<TREVertexDeclaration>());
          d->SetVertexBuffer(0, mesh->vertexBuffer.As<TREVertexBuffer>());
          d->SetIndexBuffer(mesh->indexBuffer.As<TREIndexBuffer>());
          d->SetVertexShaderConstants(16, reinterpret_cast<const TEVector4*>(&world), 4);
          d->SelectVertexShader(vertexProgram, 1);
          d->SelectPixelShader(texture, 1);
          d->DrawIndexedPrimitives(0, 0, mesh->vertexCount, 0, mesh->primitiveCount);
        }
      }
      d->EndScene();
      d->Present();
    }
    if (d->GetSceneDrawCount() < kMaterialDraws) state.SkipWithError("the draws did not reach the device");
  });
}

void BM_MaterialDraws1280x720OnGl(benchmark::State& state) { MaterialFrames(state, gfx::kExecutorGl, true); }
BENCHMARK(BM_MaterialDraws1280x720OnGl)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

void BM_TextureProgramDraws1280x720OnGl(benchmark::State& state) { MaterialFrames(state, gfx::kExecutorGl, false); }
BENCHMARK(BM_TextureProgramDraws1280x720OnGl)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// 5,000 draws of the sample's wind-grass clump through its live wind
// material (the client scene's wind field) and the furred creature through
// its live fur material, a frame, at 1280 x 720 in the played sample map's
// window, in a square before the scene camera; against the same meshes
// drawn through the "DefaultVL" material.
constexpr int32_t kSwayingGrassDraws = 5000;
constexpr int32_t kSwayingGrassSide = 71;  // 71 x 71 >= 5,000 places, 0.5 m apart

// The placed custom object's model components: (mesh, material) pairs.
std::vector<std::pair<TEObject*, TEObject*>> PlacedComponents(TKZScene* scene, int32_t id) {
  std::vector<std::pair<TEObject*, TEObject*>> found;
  auto* image = dynamic_cast<TCustomOI*>(scene->GetImageManager().FindImageById(id));
  auto* custom = image ? dynamic_cast<TCustomOR*>(image->resource) : nullptr;
  TREModelResource* model = custom ? custom->GetModel() : nullptr;
  for (int32_t i = 0; model && i < model->components.GetCount(); ++i)
    if (TREModelComponent* c = model->components.GetComponent(i); c && c->GetMeshInstance() && c->GetMaterialInstance())
      found.emplace_back(c->GetMeshInstance(), c->GetMaterialInstance());
  return found;
}

void SwayingFrames(benchmark::State& state, bool ownMaterials) {
  WithSampleMap(state, gfx::kExecutorGl, [&](TPCRenderDisplay& display) {
    TDXDevice* d = static_cast<TDXDevice*>(display.GetDevice());
    TKZRenderer* renderer = display.GetRenderer();
    TKZClient* client = display.GetClientCount() > 0 ? display.GetClient(0) : nullptr;
    auto* scene = client ? dynamic_cast<TKZScene*>(client->GetScene()) : nullptr;
    const auto grass = scene ? PlacedComponents(scene, sample::kFirstGrassId) : decltype(PlacedComponents(scene, 0)){};
    const auto fur = scene ? PlacedComponents(scene, sample::kFurCreatureId) : decltype(grass){};
    if (!renderer || grass.size() != 1 || fur.empty() || !scene->GetCamera()) {
      state.SkipWithError("no grass clump or furred creature in the played map");
      return;
    }
    if (ownMaterials && (!dynamic_cast<TREWindVLM*>(grass[0].second) || !dynamic_cast<TREFurM*>(fur[0].second))) {
      state.SkipWithError("the grass or the creature is not in its own material");
      return;
    }
    // The square 6 m to 41 m before the camera at its height less 1.5 m;
    // the creature 4 m before it.
    const TEVector3 eye = scene->GetCamera()->GetPosition();
    TEVector3 ahead = scene->GetCamera()->GetDirection();
    ahead.y = 0.0f;
    const float length = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    ahead = length > 0.0f ? TEVector3{ahead.x / length, 0.0f, ahead.z / length} : TEVector3{0.0f, 0.0f, 1.0f};
    const TEVector3 side = {ahead.z, 0.0f, -ahead.x};
    std::vector<TEMatrix4x4> worlds(kSwayingGrassDraws);
    for (int32_t i = 0; i < kSwayingGrassDraws; ++i) {
      const float across = 0.5f * static_cast<float>(i % kSwayingGrassSide - kSwayingGrassSide / 2);
      const float along = 6.0f + 0.5f * static_cast<float>(i / kSwayingGrassSide);
      MatrixFromTranslation(&worlds[static_cast<size_t>(i)],
                            {eye.x + ahead.x * along + side.x * across, eye.y - 1.5f,
                             eye.z + ahead.z * along + side.z * across});
    }
    TEMatrix4x4 creature;
    MatrixFromTranslation(&creature, {eye.x + ahead.x * 4.0f, eye.y - 1.5f, eye.z + ahead.z * 4.0f});
    TERef plain;
    plain.Adopt(new TREDefaultVLM);
    auto* vertexLit = plain.As<TREMaterial>();
    renderer->GetRenderList().SetCapacities(kSwayingGrassDraws * 512, 4 << 20);
    TREScene* held = renderer->scene;
    renderer->scene = scene;
    TREModelDrawInfo info;
    info.drawFlags = 1;
    int32_t queued = 0;
    for (auto _ : state) {
      d->BeginScene();
      d->Clear(TREDevice::kClearAll, 0xFF203040u, 1.0f, 0);
      queued = 0;
      auto* grassMaterial = ownMaterials ? static_cast<TREMaterial*>(grass[0].second) : vertexLit;
      for (const TEMatrix4x4& world : worlds) {
        info.world = &world;
        queued += grassMaterial->CreateShaderInstance(renderer, grass[0].first, info) == 0;
      }
      info.world = &creature;
      for (const auto& [mesh, material] : fur)
        queued += (ownMaterials ? static_cast<TREMaterial*>(material) : vertexLit)
                      ->CreateShaderInstance(renderer, mesh, info) == 0;
      for (int32_t bucket = 0; bucket < kRenderBucketCount; ++bucket)
        DrawRenderListBucket(bucket, bucket, &renderer->GetRenderList(), renderer, d);
      ResetRenderList(&renderer->GetRenderList());
      d->EndScene();
      d->Present();
    }
    renderer->scene = held;
    if (queued != kSwayingGrassDraws + static_cast<int32_t>(fur.size()))
      state.SkipWithError("the render list did not take every draw");
  });
}

void BM_SwayingGrassAndFur1280x720OnGl(benchmark::State& state) { SwayingFrames(state, true); }
BENCHMARK(BM_SwayingGrassAndFur1280x720OnGl)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

void BM_SwayingMeshesDefaultVL1280x720OnGl(benchmark::State& state) { SwayingFrames(state, false); }
BENCHMARK(BM_SwayingMeshesDefaultVL1280x720OnGl)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

void BM_SampleMap1280x720OnGl(benchmark::State& state) { SampleMapFrames(state, gfx::kExecutorGl); }
BENCHMARK(BM_SampleMap1280x720OnGl)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_SampleMap1280x720Recorded(benchmark::State& state) { SampleMapFrames(state, gfx::kExecutorRecording); }
BENCHMARK(BM_SampleMap1280x720Recorded)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace
