#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "kz/Terrain/tests/FakePrograms.h"
#include "kz/Terrain/tests/TinyTextures.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"

namespace {

// A recording device that also keeps the indexed draws with the pixel
// program selected for each.
struct PassDevice : TRecordingDevice {
  // Render targets of the size asked for, named in `targets`.
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override {
    targets.push_back(request.name.CStr());
    sizes.push_back({request.width, request.height});
    out.Adopt(new TRERenderTarget);
    out.As<TRERenderTarget>()->width = request.width;
    out.As<TRERenderTarget>()->height = request.height;
    out.As<TRERenderTarget>()->colorTexture.Adopt(new TRETexture);
    return 0;
  }
  std::vector<std::pair<int32_t, int32_t>> sizes;

  HRESULT BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord&) override {
    current = target;
    return 0;
  }
  std::vector<std::string> targets;
  TRERenderTarget* current = nullptr;
  HRESULT SetTexture(int32_t stage, TRETexture* texture) override {
    if (stage >= 0 && stage < 8) boundTextures[stage] = texture;
    return TRecordingDevice::SetTexture(stage, texture);
  }
  TRETexture* boundTextures[8] = {};
  // Stages 0-2 at each soil draw.
  std::vector<std::vector<TEObject*>> soilStages;
  struct IndexedDraw {
    std::string pixel;
    int32_t start, triangles;
    TREVertexBuffer* stream1 = nullptr;
    TREIndexBuffer* indices = nullptr;
    TRERenderTarget* target = nullptr;
    int32_t blend = 0;
    int32_t stencilFunction = 0;
    TRETexture* texture0 = nullptr;
    // The vertex program (known once `programs` holds the fake ones), depth
    // testing, alpha writes and stages 2 and 3.
    std::string vertex = "none";
    int32_t depth = 0, alphaWrite = 0;
    TRETexture* texture2 = nullptr;
    TRETexture* texture3 = nullptr;
    bool operator==(const IndexedDraw& o) const {
      return pixel == o.pixel && start == o.start && triangles == o.triangles;
    }
  };
  HRESULT SetVertexBuffer(int32_t stream, TREVertexBuffer* buffer) override {
    if (stream == 1) {
      stream1 = buffer;
      return 0;
    }
    return TRecordingDevice::SetVertexBuffer(stream, buffer);
  }
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    const char* name = id >= 0 ? GetPixelShaderName(id) : nullptr;
    pixel = name ? name : "none";
    return TRecordingDevice::SelectPixelShader(id, variant);
  }
  HRESULT DrawIndexedPrimitives(int32_t, int32_t, int32_t, int32_t start, int32_t count) override {
    indexed.push_back({pixel, start, count, stream1, boundIndexBuffer, current, blendMode,
                       stencilFunction.function, boundTextures[0]});
    IndexedDraw& drawn = indexed.back();
    drawn.vertex = VertexProgramName(programs, vertexShader);
    drawn.depth = depthEnable;
    drawn.alphaWrite = alphaWriteEnable;
    drawn.texture2 = boundTextures[2];
    drawn.texture3 = boundTextures[3];
    if (pixel.rfind("PrimarySoil", 0) == 0)
      soilStages.push_back({boundTextures[0], boundTextures[1], boundTextures[2]});
    if (pixel == "DebugInfo") {
      const std::vector<TEVector4>* colour = LastUpload(true, 124);
      overlay.push_back({stream1, colour ? colour->front() : TEVector4{-1, -1, -1, -1}, blendMode,
                         extraColorOutput1 | (extraColorOutput2 << 1) | (thirdOutput << 2)});
    }
    states.push_back({stencilEnable, stencilFunction.function, stencilOperations.pass, extraColorOutput1,
                      extraColorOutput2, thirdOutput, glowPassActive, depthWriteEnable, alphaTestEnable});
    return 0;
  }
  // The device's states at each indexed draw.
  struct DrawState {
    int32_t stencil, stencilFunction, stencilPass, extra1, extra2, third, glow, depthWrite, alphaTest;
    bool operator==(const DrawState& o) const {
      return std::tie(stencil, stencilFunction, stencilPass, extra1, extra2, third, glow, depthWrite, alphaTest) ==
             std::tie(o.stencil, o.stencilFunction, o.stencilPass, o.extra1, o.extra2, o.third, o.glow,
                      o.depthWrite, o.alphaTest);
    }
  };
  std::vector<DrawState> states;
  // The last upload into the register, or null.
  const std::vector<TEVector4>* LastUpload(bool pixelRegister, int32_t first) const {
    for (auto at = uploads.rbegin(); at != uploads.rend(); ++at)
      if (at->pixel == pixelRegister && at->first == first) return &at->registers;
    return nullptr;
  }
  // The draws made with this patch stream.
  std::vector<IndexedDraw> Of(TREVertexBuffer* buffer) const {
    std::vector<IndexedDraw> out;
    for (const IndexedDraw& draw : indexed)
      if (draw.stream1 == buffer) out.push_back(draw);
    return out;
  }
  TREVertexBuffer* stream1 = nullptr;
  std::string pixel = "none";
  std::vector<IndexedDraw> indexed;
  std::map<const TREVertexShader*, std::string> programs;
  // The overlay's draws: the patch stream, pixel register 124, the blend,
  // the extra render targets written (mask bits 0-2).
  struct OverlayDraw {
    TREVertexBuffer* stream1;
    TEVector4 colour;
    int32_t blend;
    int32_t targets;
  };
  std::vector<OverlayDraw> overlay;
};

// A terrain scene over a level terrain of the size, activated with a set of
// 64 types on a device, and a camera seeing 200 m far.
struct SceneRig {
  explicit SceneRig(int32_t width, int32_t depth, TKZTerrainResources* resources = nullptr) {
    TKZTerrainCreateRecord record;
    record.width = width;
    record.depth = depth;
    record.height = 18.0f;
    EXPECT_EQ(0, data.Create(record));
    terrain.Bind(&data);
    set.ResolveLinks();
    scene.Initialize(width, depth, 15.0f, nullptr, nullptr, nullptr, nullptr);
    scene.Bind(&terrain);
    scene.SetResources(resources);
    EXPECT_EQ(0, scene.CreateDeviceObjects(&device));
    EXPECT_EQ(0, scene.Activate(&set));
    camera.SetFar(200.0f);
  }
  ~SceneRig() { set.ReleaseLinks(); }
  // One frame with the camera at (x, 30, z).
  void Frame(float x, float z) {
    camera.SetPosition({x, 30.0f, z});
    scene.ResetRenderFlags();
    scene.Update(0, 0, &camera, 1);
  }
  // Indices of the active patches.
  std::set<int32_t> Active() const {
    std::set<int32_t> out;
    for (int32_t n = 0; n < scene.GetPatchCount(); ++n)
      if (scene.GetPatch(n)->active) out.insert(n);
    return out;
  }

  TKZTerrainData data;
  TKZTerrain terrain;
  TKZTerrainSet set;
  PassDevice device;
  TRECamera camera;
  TKZTerrainScene scene;
  TKZWaterScene& water = scene.GetWater();
};

// The patches whose centres lie within the radius of (x, z).
std::set<int32_t> Within(const TKZTerrainScene& scene, float x, float z, float radius) {
  std::set<int32_t> out;
  for (int32_t n = 0; n < scene.GetPatchCount(); ++n) {
    const TKZTerrainPatch* patch = scene.GetPatch(n);
    if (std::hypot(patch->centre.x - x, patch->centre.z - z) < radius) out.insert(n);
  }
  return out;
}

// A map's resource table and its textures and meshes by second name.
struct MapResources : TKZTerrainResources {
  TEResource* FindByName(const char* name) override { return Find(byName, name); }
  TEResource* FindBySecondName(const char* name) override { return Find(bySecondName, name); }
  static TEResource* Find(const std::map<std::string, TERef>& table, const char* name) {
    const auto at = table.find(name);
    return at == table.end() ? nullptr : at->second.As<TEResource>();
  }
  template <typename T>
  T* Add(std::map<std::string, TERef>* table, const char* name) {
    TERef& slot = (*table)[name];
    slot.Adopt(new T);
    return slot.As<T>();
  }

  std::map<std::string, TERef> byName, bySecondName;
};

}  // namespace

// The patch grid is 16 x 16 cells a patch, row by row; a terrain whose width
// is no power of two or whose sizes are no multiples of 16 gets none.
TEST(TerrainScene, PatchGridFollowsTheTerrainSize) {
  EXPECT_EQ(1024, SceneRig(512, 512).scene.GetPatchCount());
  SceneRig rig(256, 256);
  EXPECT_EQ(256, rig.scene.GetPatchCount());
  EXPECT_EQ(8, rig.scene.rowShift);
  const TKZTerrainPatch* patch = rig.scene.GetPatch(17);
  EXPECT_EQ(16, patch->xOrigin);
  EXPECT_EQ(16, patch->zOrigin);
  SceneRig odd(100, 64);
  EXPECT_FALSE(odd.scene.IsDrawable());
  EXPECT_EQ(0, odd.scene.GetPatchCount());
  odd.Frame(50.0f, 30.0f);
  EXPECT_NEAR(odd.data.GetHeight(50.0f, 30.0f), 17.97f, 0.01f) << "its heights still serve";
}

// At a detail distance of 110 (the camera's far distance capped) the pool
// holds 289 entries and exactly the patches within 126 m are active; a far
// jump swaps the active sets in one scan.
TEST(TerrainScene, ScanActivatesThePatchesWithinTheDetailDistance) {
  SceneRig rig(512, 512);
  rig.Frame(100.0f, 120.0f);
  EXPECT_EQ(110.0f, rig.scene.detailDistance);
  EXPECT_EQ(289, rig.scene.GetPoolSize());
  const std::set<int32_t> first = Within(rig.scene, 100.0f, 120.0f, 126.0f);
  EXPECT_EQ(first, rig.Active());
  EXPECT_EQ(static_cast<int32_t>(first.size()), rig.scene.patchBuilds);
  for (const int32_t n : first) ASSERT_NE(nullptr, rig.scene.GetPatch(n)->poolEntry) << n;

  rig.Frame(420.0f, 400.0f);
  const std::set<int32_t> second = Within(rig.scene, 420.0f, 400.0f, 126.0f);
  EXPECT_EQ(second, rig.Active());
  for (const int32_t n : first)
    if (!second.count(n)) {
      EXPECT_EQ(nullptr, rig.scene.GetPatch(n)->poolEntry) << n;
    }

  // A frame without a reset of the render flags scans nothing.
  const int32_t builds = rig.scene.patchBuilds;
  rig.camera.SetPosition({100.0f, 30.0f, 120.0f});
  rig.scene.Update(0, 0, &rig.camera, 1);
  EXPECT_EQ(builds, rig.scene.patchBuilds);
}

// A water level that differs from the water scene's reaches it (never
// below 0) and the ripples (as it stands) when patches are built.
TEST(TerrainScene, BuildingPatchesHandsTheWaterLevelOn) {
  for (const float level : {4.0f, -2.0f}) {
    SceneRig rig(256, 256);
    TKZWaterRipples ripples;
    rig.scene.ripples = &ripples;
    rig.data.waterLevel = level;
    rig.Frame(100.0f, 120.0f);
    EXPECT_EQ(std::max(level, 0.0f), rig.water.GetWaterHeight()) << level;
    EXPECT_EQ(level, ripples.waterHeight) << level;
  }
}

// A camera seeing less than 110 m sets a smaller pool; when every entry is
// owned by a patch drawn last frame the first entry is reused.
TEST(TerrainScene, PoolSizeAndReuseOfTheFirstEntry) {
  SceneRig rig(512, 512);
  rig.camera.SetFar(40.0f);
  rig.Frame(256.0f, 256.0f);
  EXPECT_EQ(40.0f, rig.scene.detailDistance);
  EXPECT_EQ(81, rig.scene.GetPoolSize());
  const std::set<int32_t> near = Within(rig.scene, 256.0f, 256.0f, 56.0f);
  EXPECT_EQ(near, rig.Active());
  // One patch in range loses its entry; every entry then goes to a patch of
  // row 0, far outside the scan, drawn last frame like the others.
  TKZTerrainPatch* dropped = rig.scene.GetPatch(*near.begin());
  dropped->Reset();
  int32_t far = 0;
  for (int32_t n = 0; n < rig.scene.GetPoolSize(); ++n) {
    TKZTerrainPoolEntry* entry = rig.scene.GetPoolEntry(n);
    if (!entry->owner) {
      TKZTerrainPatch* patch = rig.scene.GetPatch(far++);
      patch->AttachVertexSlot(entry);
      patch->active = 1;
    }
    entry->owner->age = 0.05f;
  }
  TKZTerrainPatch* firstOwner = rig.scene.GetPoolEntry(0)->owner;
  rig.Frame(256.0f, 256.0f);
  EXPECT_EQ(dropped, rig.scene.GetPoolEntry(0)->owner);
  EXPECT_EQ(nullptr, firstOwner->poolEntry);
  EXPECT_EQ(1, dropped->active);
  EXPECT_EQ(0.0f, dropped->age);

  rig.scene.Deactivate();
  EXPECT_EQ(0, rig.scene.GetPatchCount());
  EXPECT_EQ(0, rig.scene.GetPoolSize());
  EXPECT_EQ(0.0f, rig.scene.detailDistance);
}

// SetColors keeps the components x 255 as bytes, the third colour first.
TEST(TerrainScene, ColoursAreStoredThirdFirst) {
  TKZTerrainScene scene;
  const float a[3] = {1.0f, 0.5f, 0.0f}, b[3] = {0.2f, 0.4f, 0.6f}, c[3] = {0.0f, 0.0f, 1.0f};
  scene.SetColors(a, b, c);
  const uint8_t expected[9] = {0, 0, 255, 51, 102, 153, 255, 127, 0};
  for (int32_t n = 0; n < 9; ++n) EXPECT_EQ(expected[n], scene.colors[n]) << n;
}

// Activation takes the map's cliff data (bound to its patches, a patch whose
// indices pass its vertices left out), the low-detail mesh's block table (a
// block past the mesh's indices emptied) and the two textures; deactivation
// lets them all go.
TEST(TerrainScene, ActivationTakesTheMapsResources) {
  RegisterTerrainModule();
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  MapResources map;
  auto* cliffs = map.Add<TKZCliffDataResource>(&map.byName, "CliffData");
  std::vector<uint16_t> indices = {0, 1, 2, 0, 1, 3};
  for (const int32_t k : {3, 4}) {
    TKZCliffPatchDataResource* cliff = cliffs->GetPatch(k);
    cliff->vertexList.SetFormat(cliffs->format);
    cliff->vertexList.AddVertices(k == 3 ? 4 : 3);
    cliff->indexLists[1].SetExternalData(indices.data(), 6, TREIndexList::kFormat16);
  }
  auto* blocks = map.Add<TKZLowTerrainBlockInfoR>(&map.byName, "LowTerrainBlocks");
  blocks->blocksAcross = blocks->blocksDown = 1;
  blocks->blocks.resize(2);
  blocks->blocks[0].triangleCount = 2;
  blocks->blocks[1] = {4, 1, {}, {}};
  std::vector<uint16_t> meshIndices(6);
  map.Add<TREMeshResource>(&map.bySecondName, "LowTerrainMesh")
      ->triangles.SetExternalData(meshIndices.data(), 6, TREIndexList::kFormat16);
  TEResource* texture = map.Add<TRETextureResource>(&map.bySecondName, "LowTerrainTexture");
  TEResource* system = map.Add<TRETextureResource>(&map.byName, "[SYSTEM]TX\\12");

  SceneRig rig(128, 128, &map);
  EXPECT_EQ(cliffs, rig.scene.GetCliffData());
  rig.Frame(64.0f, 64.0f);
  EXPECT_EQ(cliffs->GetPatch(3), rig.scene.GetPatch(3)->cliffPatch);
  EXPECT_EQ(2, rig.scene.GetPatch(3)->cliffTriangleCounts[2]);
  EXPECT_EQ(nullptr, rig.scene.GetPatch(4)->cliffPatch) << "indices past its vertices";
  EXPECT_EQ(0, rig.scene.GetPatch(0)->cliffTriangleCounts[2]) << "an empty cliff patch";
  TKZLowTerrain& low = rig.scene.GetLowTerrain();
  ASSERT_TRUE(low.IsPresent()) << "loaded from the mesh, not generated";
  EXPECT_EQ(0, low.GetTriangleCount());
  ASSERT_EQ(2u, low.GetBlocks().size());
  EXPECT_EQ(2, low.GetBlocks()[0].triangleCount);
  EXPECT_EQ(0, low.GetBlocks()[1].triangleCount) << "4 + 3 indices pass the mesh's 6";
  TERef first;
  static_cast<TRETextureResource*>(texture)->GetTexture(first);
  EXPECT_EQ(first.Get(), rig.scene.GetLowTerrainTexture()) << "the resource's first texture";
  EXPECT_EQ(system, rig.scene.GetSystemTexture());

  rig.scene.Deactivate();
  EXPECT_EQ(nullptr, rig.scene.GetCliffData());
  EXPECT_EQ(nullptr, cliffs->GetPatch(3)->boundPatch);
  EXPECT_FALSE(low.IsPresent());
  EXPECT_EQ(nullptr, rig.scene.GetLowTerrainTexture());
  EXPECT_EQ(nullptr, rig.scene.GetSystemTexture());
}

// Without a prepared mesh the update generates the low-detail terrain when
// it is wanted and releases it when not; with it present the detail
// distance is the game's terrain detail range once one is written.
TEST(TerrainScene, UpdateGeneratesAndReleasesTheLowDetailTerrain) {
  SceneRig rig(128, 128);
  rig.camera.SetPosition({64.0f, 30.0f, 64.0f});
  rig.scene.Update(0, 0, &rig.camera, 0);
  EXPECT_FALSE(rig.scene.GetLowTerrain().IsPresent());
  EXPECT_EQ(110.0f, rig.scene.detailDistance);
  rig.scene.Update(0, 0, &rig.camera, 1);
  ASSERT_TRUE(rig.scene.GetLowTerrain().IsPresent());
  EXPECT_GT(rig.scene.GetLowTerrain().GetTriangleCount(), 0);
  EXPECT_EQ(110.0f, rig.scene.detailDistance) << "no range written yet";
  rig.scene.terrainDetailRange = 40.0f;
  rig.Frame(64.0f, 64.0f);
  EXPECT_EQ(40.0f, rig.scene.detailDistance);
  EXPECT_EQ(81, rig.scene.GetPoolSize());
  EXPECT_EQ(Within(rig.scene, 64.0f, 64.0f, 56.0f), rig.Active());
  rig.scene.Update(0, 0, &rig.camera, 0);
  EXPECT_FALSE(rig.scene.GetLowTerrain().IsPresent());
  EXPECT_EQ(110.0f, rig.scene.detailDistance);
}

// The device objects: the shared position stream and index list filled as
// the patches share them, a device buffer of the 12-byte patch stream per
// pool entry holding what was built into the entry; a device that cannot
// make a buffer fails the restore with its result, and a release drops them.
TEST(TerrainScene, DeviceBuffersHoldTheSharedStreamsAndThePool) {
  SceneRig rig(128, 128);
  rig.Frame(40.0f, 40.0f);
  auto* positions = dynamic_cast<TMemoryVertexBuffer*>(rig.scene.GetPositionStream());
  auto* indices = dynamic_cast<TMemoryIndexBuffer*>(rig.scene.GetIndexList());
  ASSERT_NE(nullptr, positions);
  ASSERT_NE(nullptr, indices);
  std::vector<float> expectedPositions(kPatchVertices * 3);
  BuildPatchPositions(expectedPositions.data());
  ASSERT_EQ(expectedPositions.size() * 4, positions->bytes.size());
  EXPECT_EQ(0, std::memcmp(expectedPositions.data(), positions->bytes.data(), positions->bytes.size()));
  std::vector<uint16_t> expectedIndices(kPatchIndices);
  BuildPatchIndices(expectedIndices.data());
  ASSERT_EQ(expectedIndices.size() * 2, indices->bytes.size());
  EXPECT_EQ(0, std::memcmp(expectedIndices.data(), indices->bytes.data(), indices->bytes.size()));
  EXPECT_EQ(12, rig.scene.GetPatchFormat().GetVertexSize());

  ASSERT_GT(rig.scene.patchBuilds, 0);
  int32_t uploaded = 0;
  for (int32_t n = 0; n < rig.scene.GetPoolSize(); ++n) {
    TKZTerrainPoolEntry* entry = rig.scene.GetPoolEntry(n);
    auto* buffer = entry->buffer.As<TMemoryVertexBuffer>();
    ASSERT_NE(nullptr, buffer) << n;
    ASSERT_EQ(static_cast<size_t>(kPatchVertices * kPatchVertexSize), buffer->bytes.size());
    if (!entry->owner) continue;
    EXPECT_EQ(entry->vertices, buffer->bytes) << "entry " << n;
    ++uploaded;
  }
  EXPECT_EQ(rig.scene.GetActivePatchCount(), uploaded);

  // A device loss drops the vertex data; after the restore the next scan
  // builds the same patches again.
  const std::set<int32_t> before = rig.Active();
  rig.scene.ReleaseDeviceObjects();
  EXPECT_EQ(nullptr, rig.scene.GetPositionStream());
  EXPECT_EQ(0, rig.scene.GetPoolSize());
  EXPECT_EQ(0, rig.scene.GetActivePatchCount());
  ASSERT_EQ(0, rig.scene.CreateDeviceObjects(&rig.device));
  rig.Frame(40.0f, 40.0f);
  EXPECT_EQ(before, rig.Active());
  for (const int32_t n : before) EXPECT_NE(nullptr, rig.scene.GetPatch(n)->poolEntry) << n;

  rig.scene.ReleaseDeviceObjects();
  PassDevice failing;
  failing.failOn = "CreateVertexBuffer";
  EXPECT_EQ(-7, rig.scene.CreateDeviceObjects(&failing));
  failing.failOn = "CreateIndexBuffer";
  rig.scene.ReleaseDeviceObjects();
  EXPECT_EQ(-7, rig.scene.CreateDeviceObjects(&failing));
}

// The terrain's programs registered, a scene looking straight down on
// patch 9 and a renderer on its camera.
struct PassRig : SceneRig {
  PassRig() : SceneRig(128, 128) {
    RegisterTerrainModule();
    camera.SetDirection({0.0f, -1.0f, 0.001f}, {0.0f, 0.0f, 1.0f});
    Frame(24.0f, 24.0f);
    renderer.camera = &camera;
  }
  TRERenderer renderer;
};

// The soil of the near patches: one call per run of sub-blocks sharing
// layer level, holes and band, the level's program from the near table; a
// sub-block outside the view splits the run; one layer in display mode 2.
TEST(TerrainPasses, SoilIsDrawnInRunsOfSubBlocksSharingTheirPrograms) {
  PassRig rig;
  TRERenderer& renderer = rig.renderer;
  // A patch the view does not reach ages by 0.05 a pass; a drawn one is
  // at 0.05.
  TKZTerrainPatch* unseen = rig.scene.GetPatch(7 * 8 + 5);
  ASSERT_NE(nullptr, unseen->poolEntry);
  const float unseenAge = unseen->age;
  ASSERT_EQ(0, rig.scene.RenderTerrain(&renderer));
  EXPECT_FLOAT_EQ(unseenAge + 0.05f, unseen->age);
  EXPECT_EQ(0.05f, rig.scene.GetPatch(1 * 8 + 1)->age);
  using Draw = PassDevice::IndexedDraw;
  ASSERT_FALSE(rig.device.indexed.empty());
  for (const Draw& draw : rig.device.indexed) {
    if (draw.pixel.rfind("PrimarySoil", 0) != 0) continue;
    EXPECT_EQ((Draw{"PrimarySoil1", 0, 512}), draw);
  }

  // The patch under the camera: its sub-blocks' layer counts and views.
  TKZTerrainPatch* patch = rig.scene.GetPatch(1 * 8 + 1);
  ASSERT_TRUE(patch->active);
  const struct {
    int32_t layers[4];
    bool subBlock1Hidden;
    int32_t mode;
    std::vector<Draw> draws;
  } cases[] = {
      {{1, 2, 2, 2}, false, 0, {{"PrimarySoil1", 0, 128}, {"PrimarySoil2", 384, 384}}},
      {{3, 3, 7, 4}, false, 0, {{"PrimarySoil3", 0, 256}, {"PrimarySoil4", 768, 256}}},
      {{2, 2, 2, 2}, true, 0, {{"PrimarySoil2", 0, 128}, {"PrimarySoil2", 768, 256}}},
      {{3, 4, 2, 0}, false, 2, {{"PrimarySoil1", 0, 512}}},
  };
  for (const auto& test : cases) {
    std::copy(test.layers, test.layers + 4, patch->layerCounts);
    const TREAABBox kept = patch->subBoxes[1];
    if (test.subBlock1Hidden) patch->subBoxes[1].minimum_.y = patch->subBoxes[1].maximum_.y = 5000.0f;
    rig.scene.displayMode = test.mode;
    rig.device.indexed.clear();
    ASSERT_EQ(0, rig.scene.RenderTerrain(&renderer));
    patch->subBoxes[1] = kept;
    EXPECT_EQ(test.draws, rig.device.Of(patch->poolEntry->buffer.As<TREVertexBuffer>()))
        << test.layers[0] << test.layers[1] << test.layers[2] << test.layers[3];
  }
}

// Display mode 1 draws each visible sub-block of the near patches once more
// with the "DebugInfo" programs, blended, into the main target only, in its
// layer count's colour (none black, one blue ... five magenta, more white);
// mode 3 draws no overlay.
TEST(TerrainPasses, DisplayModeOneColoursSubBlocksByLayerCount) {
  PassRig rig;
  TKZTerrainPatch* patch = rig.scene.GetPatch(1 * 8 + 1);
  const int32_t layers[4] = {0, 3, 5, 9};
  std::copy(layers, layers + 4, patch->layerCounts);
  auto* buffer = patch->poolEntry->buffer.As<TREVertexBuffer>();
  rig.scene.displayMode = 3;
  ASSERT_EQ(0, rig.scene.RenderTerrain(&rig.renderer));
  EXPECT_TRUE(rig.device.overlay.empty());
  rig.scene.displayMode = 1;
  rig.device.indexed.clear();
  ASSERT_EQ(0, rig.scene.RenderTerrain(&rig.renderer));
  using Draw = PassDevice::IndexedDraw;
  std::vector<Draw> drawn;
  for (const Draw& draw : rig.device.Of(buffer))
    if (draw.pixel == "DebugInfo") drawn.push_back(draw);
  EXPECT_EQ((std::vector<Draw>{{"DebugInfo", 0, 128}, {"DebugInfo", 384, 128}, {"DebugInfo", 768, 128},
                               {"DebugInfo", 1152, 128}}),
            drawn);
  const TEVector4 expected[4] = {{0, 0, 0, 0.5f}, {0.7f, 0.7f, 0, 0.5f}, {1, 0, 1, 0.5f}, {1, 1, 1, 0.5f}};
  int32_t k = 0;
  for (const Draw& draw : drawn) EXPECT_EQ(1, draw.alphaWrite) << "alpha writes back on after the cliffs";
  for (const PassDevice::OverlayDraw& draw : rig.device.overlay) {
    EXPECT_EQ(1, draw.blend);
    EXPECT_EQ(0, draw.targets);
    if (draw.stream1 != buffer) continue;
    ASSERT_LT(k, 4);
    EXPECT_EQ(std::make_tuple(expected[k].x, expected[k].y, expected[k].z, expected[k].w),
              std::make_tuple(draw.colour.x, draw.colour.y, draw.colour.z, draw.colour.w))
        << k;
    ++k;
  }
  EXPECT_EQ(4, k);
}

// The passes' registers lie past the renderer's shared blocks and reach the
// device directly: the fade constants, each patch's origin and texture
// scale before its draw, the soil's pixel settings. The soil writes every
// extra target and stencil 0 with the plain programs; the holes only depth;
// the renderer's glow pass and alpha write come back afterwards.
TEST(TerrainPasses, RegistersAndTargetStatesReachTheDevice) {
  PassRig rig;
  TRERenderer& renderer = rig.renderer;
  TKZTerrainPatch* patch = rig.scene.GetPatch(1 * 8 + 1);
  ASSERT_TRUE(patch->active);
  patch->hasHoles = patch->subBlockHoles[2] = 1;
  rig.scene.SetDetailRange(80.0f);
  rig.device.glowPassActive = 1;
  rig.device.SetAlphaWriteEnable(1);
  ASSERT_EQ(0, rig.scene.RenderTerrain(&renderer));

  const std::vector<TEVector4>* fade = rig.device.LastUpload(false, 48);
  ASSERT_NE(nullptr, fade);
  EXPECT_EQ(80.0f, (*fade)[0].x);
  EXPECT_EQ(68.0f, (*fade)[0].y);
  const std::vector<TEVector4>* settings = rig.device.LastUpload(true, 10);
  ASSERT_NE(nullptr, settings);
  EXPECT_EQ(-0.01f, (*settings)[0].z);
  // Each draw follows the upload of its patch's origin (16, 0, 16) and
  // the set's texture scale 1.
  const auto patchOrigin = [&]() -> const TEVector4* {
    const TEVector4* last = nullptr;
    for (const auto& upload : rig.device.uploads)
      if (!upload.pixel && upload.first == 123 && upload.registers[0].x == 16.0f && upload.registers[0].z == 16.0f)
        last = &upload.registers[0];
    return last;
  };
  ASSERT_NE(nullptr, patchOrigin()) << "patch 9's origin";
  EXPECT_EQ(6.0f, patchOrigin()->w) << "the set's texture scale 1";

  // The soil's and the holes' draws; the cliffs and the low-detail terrain
  // follow them.
  using State = PassDevice::DrawState;
  const State soil{1, kCompareAlways, kStencilReplace, 1, 1, 1, 0, 1, 0};
  const State holes{1, kCompareAlways, kStencilReplace, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(rig.device.indexed.size(), rig.device.states.size());
  std::vector<size_t> soilDraws, holeDraws;
  for (size_t n = 0; n < rig.device.indexed.size(); ++n) {
    if (rig.device.indexed[n].pixel.rfind("PrimarySoil", 0) == 0) soilDraws.push_back(n);
    if (rig.device.indexed[n].pixel == "Empty") holeDraws.push_back(n);
  }
  ASSERT_FALSE(soilDraws.empty());
  ASSERT_EQ(1u, holeDraws.size());
  for (const size_t n : soilDraws) EXPECT_EQ(soil, rig.device.states[n]) << n;
  EXPECT_EQ(holes, rig.device.states[holeDraws[0]]);
  EXPECT_GT(holeDraws[0], soilDraws.back());
  EXPECT_EQ(1, rig.device.glowPassActive);
  EXPECT_EQ(1, rig.device.alphaWriteEnable);
  EXPECT_EQ(0, rig.device.stencilEnable);
  EXPECT_EQ(1, rig.device.depthWriteEnable);
  // The scale of the set's texture scale 2.
  rig.set.textureScale = 2;
  ASSERT_EQ(0, rig.scene.RenderTerrain(&renderer));
  EXPECT_EQ(8.0f, patchOrigin()->w) << "texture scale 2";
}

// Without the low-detail terrain the fade constants are (5000, 4000, 0, 0);
// with it they come from the range the game wrote: (R, T, 1 / (R - T)^2,
// (R / 2)^2), and the reflected pass's (0, 0, 1, 0).
TEST(TerrainPasses, FadeConstantsFollowTheDetailRange) {
  SceneRig rig(128, 128);
  rig.scene.SetDetailRange(80.0f);
  const TEVector4 plain = rig.scene.GetFadeConstants(false);
  EXPECT_EQ(5000.0f, plain.x);
  EXPECT_EQ(4000.0f, plain.y);
  EXPECT_EQ(0.0f, plain.z);
  EXPECT_EQ(0.0f, plain.w);
  rig.scene.Update(0, 0, &rig.camera, 1);
  ASSERT_TRUE(rig.scene.GetLowTerrain().IsPresent());
  const TEVector4 fade = rig.scene.GetFadeConstants(false), reflected = rig.scene.GetFadeConstants(true);
  EXPECT_FLOAT_EQ(80.0f, fade.x);
  EXPECT_FLOAT_EQ(68.0f, fade.y);
  EXPECT_FLOAT_EQ(1.0f / 144.0f, fade.z);
  EXPECT_FLOAT_EQ(1600.0f, fade.w);
  EXPECT_EQ(0.0f, reflected.x);
  EXPECT_EQ(1.0f, reflected.z);
}

// The cliffs of the near patches: each kind and axis from its own list of
// the cliff patch, added (blend 2) where the soil marked the stencil 0,
// after the soil and the holes; a list without triangles draws nothing.
TEST(TerrainPasses, CliffsDrawEachKindAndAxisFromItsListOverTheSoil) {
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  PassRig rig;
  TERef held;
  held.Adopt(new TKZCliffDataResource);
  auto* cliffs = held.As<TKZCliffDataResource>();
  TKZCliffPatchDataResource* cliff = cliffs->GetPatch(9);
  cliff->vertexList.SetFormat(cliffs->format);
  cliff->vertexList.AddVertices(4);
  std::vector<uint16_t> one = {0, 1, 2}, two = {0, 1, 2, 0, 2, 3};
  cliff->indexLists[0].SetExternalData(one.data(), 3, TREIndexList::kFormat16);   // kind 0, x
  cliff->indexLists[3].SetExternalData(two.data(), 6, TREIndexList::kFormat16);   // kind 1, z
  ASSERT_EQ(0, cliffs->AttachDevice(&rig.device));
  rig.scene.SetCliffData(cliffs);
  ASSERT_EQ(cliff, rig.scene.GetPatch(9)->cliffPatch);
  rig.device.uploads.clear();
  ASSERT_EQ(0, rig.scene.RenderTerrain(&rig.renderer));

  using Draw = PassDevice::IndexedDraw;
  std::vector<Draw> drawn;
  size_t lastSoil = 0, firstCliff = rig.device.indexed.size();
  for (size_t n = 0; n < rig.device.indexed.size(); ++n) {
    const Draw& draw = rig.device.indexed[n];
    if (draw.pixel.rfind("PrimarySoil", 0) == 0) lastSoil = n;
    if (draw.pixel != "Cliff") continue;
    firstCliff = std::min(firstCliff, n);
    drawn.push_back(draw);
  }
  ASSERT_EQ(2u, drawn.size());
  EXPECT_GT(firstCliff, lastSoil);
  EXPECT_EQ(cliff->indexBuffers[0].As<TREIndexBuffer>(), drawn[0].indices);
  EXPECT_EQ(1, drawn[0].triangles);
  EXPECT_EQ(cliff->indexBuffers[3].As<TREIndexBuffer>(), drawn[1].indices);
  EXPECT_EQ(2, drawn[1].triangles);
  for (const Draw& draw : drawn) {
    EXPECT_EQ(2, draw.blend);
    EXPECT_EQ(kCompareEqual, draw.stencilFunction);
  }
  // Register 124 carries the axis: x for the first list, z for the second;
  // 123 the set's cliff texture scale.
  std::vector<TEVector4> axes;
  for (const auto& upload : rig.device.uploads)
    if (!upload.pixel && upload.first == 124) axes.push_back(upload.registers[0]);
  ASSERT_EQ(4u, axes.size()) << "two kinds by two axes";
  EXPECT_EQ(1.0f, axes[0].x);
  EXPECT_EQ(1.0f, axes[1].z);
  std::vector<TEVector4> pixelAxes;
  for (const auto& upload : rig.device.uploads)
    if (upload.pixel && upload.first == 124) pixelAxes.push_back(upload.registers[0]);
  ASSERT_EQ(4u, pixelAxes.size()) << "the pixel program's axis too";
  EXPECT_EQ(1.0f, pixelAxes[2].x);
  EXPECT_EQ(1.0f, pixelAxes[3].z);
  bool scaled = false;
  for (const auto& upload : rig.device.uploads)
    scaled |= !upload.pixel && upload.first == 123 && upload.registers[0].x == 0.0f && upload.registers[0].w == 6.0f;
  EXPECT_TRUE(scaled);
  cliffs->DetachDevice();
}

// Each cliff kind draws with its own vertex program ("CliffA", "CliffB"; the
// printed ones are the bake's) and its material's diffuse, normal map and
// specular on stages 0, 2 and 3.
TEST(TerrainPasses, CliffKindsTakeTheirProgramsAndMaterials) {
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  PassRig rig;
  rig.device.programs = FakeVertexPrograms(rig.device);
  ASSERT_EQ(0, rig.device.CreateDevice(nullptr));
  TREResourceManager manager;  // after the device: it detaches from it
  TEResource* textures[6] = {};
  RegisterTinyTextures(manager, {"Diffuse1", "Normals1", "Specular1", "Diffuse2", "Normals2", "Specular2"}, textures);
  ASSERT_EQ(S_OK, manager.Activate());
  ASSERT_EQ(S_OK, manager.AttachDevice(&rig.device));
  const TKZTerrainSet::Texture slots[6] = {TKZTerrainSet::kCliffDiffuse1, TKZTerrainSet::kCliffNormalMap1,
                                           TKZTerrainSet::kCliffSpecular1, TKZTerrainSet::kCliffDiffuse2,
                                           TKZTerrainSet::kCliffNormalMap2, TKZTerrainSet::kCliffSpecular2};
  for (int32_t n = 0; n < 6; ++n) {
    rig.set.textures[slots[n]].Attach(&rig.set, &manager, nullptr);
    rig.set.textures[slots[n]].SetTarget(textures[n]);
  }
  ASSERT_EQ(0, rig.scene.Activate(&rig.set));
  rig.Frame(24.0f, 24.0f);
  TERef held;
  held.Adopt(new TKZCliffDataResource);
  auto* cliffs = held.As<TKZCliffDataResource>();
  TKZCliffPatchDataResource* cliff = cliffs->GetPatch(9);
  cliff->vertexList.SetFormat(cliffs->format);
  cliff->vertexList.AddVertices(4);
  std::vector<uint16_t> one = {0, 1, 2};
  cliff->indexLists[0].SetExternalData(one.data(), 3, TREIndexList::kFormat16);  // kind 0, x
  cliff->indexLists[3].SetExternalData(one.data(), 3, TREIndexList::kFormat16);  // kind 1, z
  ASSERT_EQ(0, cliffs->AttachDevice(&rig.device));
  rig.scene.SetCliffData(cliffs);
  rig.device.indexed.clear();
  ASSERT_EQ(0, rig.scene.RenderTerrain(&rig.renderer));
  std::vector<PassDevice::IndexedDraw> drawn;
  for (const auto& draw : rig.device.indexed)
    if (draw.pixel == "Cliff") drawn.push_back(draw);
  ASSERT_EQ(2u, drawn.size());
  for (int32_t kind = 0; kind < 2; ++kind) {
    const PassDevice::IndexedDraw& draw = drawn[static_cast<size_t>(kind)];
    EXPECT_EQ(kind == 0 ? "CliffA" : "CliffB", draw.vertex);
    const auto texture = [&](int32_t first) {
      return static_cast<TRETexture*>(rig.scene.GetTerrainTexture(first + kind));
    };
    ASSERT_NE(nullptr, texture(TKZTerrainScene::kCliffSpecularTexture)) << kind;
    EXPECT_EQ(texture(TKZTerrainScene::kCliffDiffuseTexture), draw.texture0) << kind;
    EXPECT_EQ(texture(TKZTerrainScene::kCliffNormalTexture), draw.texture2) << kind;
    EXPECT_EQ(texture(TKZTerrainScene::kCliffSpecularTexture), draw.texture3) << kind;
  }
  EXPECT_NE(drawn[0].texture3, drawn[1].texture3);
  cliffs->DetachDevice();
  rig.scene.Deactivate();
  for (TRETextureLink& link : rig.set.textures) link.Detach();
}

// The low-detail terrain, once it exists, is baked once into "Low terrain"
// (4 texels a cell) by printing every patch's soil with "PrimarySoil4", and
// drawn in the terrain pass where the soil left the stencil alone, one call
// per block in view with register 49 (1 / width, 0, 1 / depth, 0). Without
// it nothing is baked and the fade constants are (5000, 4000, 0, 0).
TEST(TerrainPasses, TheLowDetailTerrainIsBakedOnceAndDrawnBeyondTheSoil) {
  PassRig rig;
  ASSERT_TRUE(rig.scene.GetLowTerrain().IsPresent());
  ASSERT_EQ(0, rig.scene.PrepareFrame(&rig.renderer));
  ASSERT_EQ(1, rig.scene.lowTerrainBakes);
  ASSERT_EQ(1, std::count(rig.device.targets.begin(), rig.device.targets.end(), std::string("Low terrain")));
  const auto* target = dynamic_cast<TRERenderTarget*>(rig.scene.GetLowTerrainTarget());
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(512, target->width);
  EXPECT_EQ(512, target->height);
  int32_t printed = 0;
  for (const auto& draw : rig.device.indexed)
    if (draw.target == target && draw.pixel == "PrimarySoil4") {
      EXPECT_EQ(512, draw.triangles);
      EXPECT_EQ(0, draw.depth) << "printed flat, without depth testing";
      ++printed;
    }
  EXPECT_EQ(rig.scene.GetPatchCount(), printed);
  EXPECT_EQ(target->GetColorTexture(), rig.scene.GetLowTerrainTexture());
  EXPECT_EQ(0, rig.scene.GetActivePatchCount()) << "the patches come back with the next scan";
  EXPECT_EQ(nullptr, rig.device.stream1) << "the last patch's stream let go";
  ASSERT_EQ(0, rig.scene.PrepareFrame(&rig.renderer));
  EXPECT_EQ(1, rig.scene.lowTerrainBakes) << "once";

  rig.Frame(24.0f, 24.0f);
  rig.device.indexed.clear();
  rig.device.uploads.clear();
  ASSERT_EQ(0, rig.scene.RenderTerrain(&rig.renderer));
  std::vector<PassDevice::IndexedDraw> low;
  for (const auto& draw : rig.device.indexed)
    if (draw.pixel == "LowTerrain") low.push_back(draw);
  const TKZLowTerrain& terrain = rig.scene.GetLowTerrain();
  ASSERT_EQ(1u, terrain.GetBlocks().size());
  ASSERT_EQ(1u, low.size());
  EXPECT_EQ(terrain.GetBlocks()[0].triangleCount, low[0].triangles);
  // Its index buffer holds its indices.
  auto* lowIndices = dynamic_cast<TMemoryIndexBuffer*>(low[0].indices);
  ASSERT_NE(nullptr, lowIndices);
  ASSERT_EQ(terrain.GetIndices().size() * sizeof(uint16_t), lowIndices->bytes.size());
  EXPECT_EQ(0, std::memcmp(terrain.GetIndices().data(), lowIndices->bytes.data(), lowIndices->bytes.size()));
  EXPECT_EQ(kCompareNotEqual, low[0].stencilFunction);
  const std::vector<TEVector4>* scale = rig.device.LastUpload(false, 49);
  ASSERT_NE(nullptr, scale);
  EXPECT_EQ(1.0f / 128.0f, (*scale)[0].x);
  EXPECT_EQ(1.0f / 128.0f, (*scale)[0].z);
  // Looking up, the block is out of view.
  rig.camera.SetDirection({0.0f, 1.0f, 0.001f}, {0.0f, 0.0f, 1.0f});
  rig.device.indexed.clear();
  ASSERT_EQ(0, rig.scene.RenderTerrain(&rig.renderer));
  for (const auto& draw : rig.device.indexed) EXPECT_NE("LowTerrain", draw.pixel);

  // Not wanted: released with its texture, and no bake.
  rig.scene.Update(0, 0, &rig.camera, 0);
  rig.device.uploads.clear();
  ASSERT_EQ(0, rig.scene.PrepareFrame(&rig.renderer));
  EXPECT_EQ(nullptr, rig.scene.GetLowTerrainTexture());
  EXPECT_EQ(nullptr, rig.scene.GetLowTerrainTarget());
  ASSERT_EQ(0, rig.scene.PrepareFrame(&rig.renderer));
  EXPECT_EQ(1, rig.scene.lowTerrainBakes);
  const std::vector<TEVector4>* fade = rig.device.LastUpload(false, 48);
  ASSERT_NE(nullptr, fade);
  EXPECT_EQ(5000.0f, (*fade)[0].x);
  EXPECT_EQ(4000.0f, (*fade)[0].y);
}

// The soil samples the set's ground diffuse on stage 0 and its normal map
// on stage 2 (stage 1 stays empty).
TEST(TerrainPasses, SoilTakesTheGroundOnStageZeroAndItsNormalMapOnStageTwo) {
  PassRig rig;
  ASSERT_EQ(0, rig.device.CreateDevice(nullptr));
  TREResourceManager manager;  // after the device: it detaches from it
  TEResource* textures[2] = {};
  RegisterTinyTextures(manager, {"Ground", "Normals"}, textures);
  ASSERT_EQ(S_OK, manager.Activate());
  ASSERT_EQ(S_OK, manager.AttachDevice(&rig.device));
  const TKZTerrainSet::Texture slots[2] = {TKZTerrainSet::kTerrainDiffuse, TKZTerrainSet::kTerrainNormalMap};
  for (int32_t n = 0; n < 2; ++n) {
    rig.set.textures[slots[n]].Attach(&rig.set, &manager, nullptr);
    rig.set.textures[slots[n]].SetTarget(textures[n]);
  }
  ASSERT_EQ(0, rig.scene.Activate(&rig.set));
  rig.Frame(24.0f, 24.0f);
  TEObject* ground = rig.scene.GetTerrainTexture(TKZTerrainScene::kGroundDiffuseTexture);
  TEObject* normals = rig.scene.GetTerrainTexture(TKZTerrainScene::kGroundNormalTexture);
  ASSERT_NE(nullptr, ground);
  ASSERT_NE(nullptr, normals);
  rig.device.soilStages.clear();
  ASSERT_EQ(0, rig.scene.RenderTerrain(&rig.renderer));
  ASSERT_FALSE(rig.device.soilStages.empty());
  for (const auto& stages : rig.device.soilStages) {
    EXPECT_EQ(ground, stages[0]);
    EXPECT_EQ(nullptr, stages[1]);
    EXPECT_EQ(normals, stages[2]);
  }
  rig.scene.Deactivate();
  for (TRETextureLink& link : rig.set.textures) link.Detach();
}

// While the water draws, the frame's preparation mirrors the low-detail
// terrain into the water's reflection with the reflected programs and fade
// constants (0, 0, 1, 0), then lays the waves into the normal map; with the
// renderer's reflection option off neither runs.
TEST(TerrainPasses, PreparationReflectsTheLowDetailTerrainIntoTheWater) {
  PassRig rig;
  TKZWaterScene& water = rig.scene.GetWater();
  water.camera = &rig.camera;
  water.switchD = 1;
  ASSERT_TRUE(rig.scene.GetLowTerrain().IsPresent());
  ASSERT_EQ(0, rig.device.CreateDevice(nullptr));  // the ring the plane is drawn from
  rig.device.SetVertexShaderConstantCount(TRERenderer::kVertexConstantCount);
  rig.scene.reflectionOption = 0;
  ASSERT_EQ(0, rig.scene.PrepareFrame(&rig.renderer));
  EXPECT_EQ(0, water.reflectionPasses);
  rig.scene.reflectionOption = 1;
  rig.device.indexed.clear();
  rig.device.uploads.clear();
  ASSERT_EQ(0, rig.scene.PrepareFrame(&rig.renderer));
  EXPECT_EQ(1, water.reflectionPasses);
  const auto* surface = dynamic_cast<TRERenderTarget*>(water.GetReflectionSurface());
  int32_t reflected = 0;
  for (const auto& draw : rig.device.indexed)
    if (draw.pixel == "LowTerrainReflected") {
      EXPECT_EQ(surface, draw.target);
      ++reflected;
    }
  EXPECT_EQ(1, reflected) << "the one block";
  bool fade = false;
  for (const auto& upload : rig.device.uploads)
    fade |= upload.first == 48 && upload.registers[0].x == 0.0f && upload.registers[0].z == 1.0f;
  EXPECT_TRUE(fade);
  EXPECT_EQ(water.GetNormalMapTarget(), rig.device.current) << "the normal map came after";
}
