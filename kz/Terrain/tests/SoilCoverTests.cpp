#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kz/Terrain/KZSoilCover.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "kz/Terrain/tests/FakePrograms.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// A flat 64 x 64 terrain of type 0 at 10 m and a set whose type 1 grows
// `density` plants a square metre always (probability 100).
struct SoilRig {
  explicit SoilRig(uint8_t density) {
    TKZTerrainCreateRecord record;
    record.width = 64;
    record.depth = 64;
    record.height = 10.0f;
    EXPECT_EQ(0, data.Create(record));
    set.ResolveLinks();
    type = set.GetTerrainType(1);
    type->soilCoverPerSquareMetre = density;
    type->soilCoverProbability = 100;
    manager.SetTerrainSet(&set);
  }
  ~SoilRig() { set.ReleaseLinks(); }
  uint32_t& Cell(int32_t x, int32_t z) { return data.GetCells()[z * data.GetWidth() + x]; }
  void SetType(int32_t x, int32_t z, uint8_t t) { Cell(x, z) = (Cell(x, z) & ~0x00FF0000u) | uint32_t{t} << 16; }
  // A cover of a two-triangle quad mesh.
  void AddCover() {
    TKZSoilCoverManager::Mesh quad;
    for (int32_t k = 0; k < 4; ++k)
      quad.vertices.push_back({static_cast<float>(k & 1), 0.5f * static_cast<float>(k >> 1), 0.0f, 0, 200,
                               0, 7, {static_cast<uint8_t>(k), 0, 0, 0}, 0.0f});
    quad.indices = {0, 1, 2, 2, 1, 3};
    TERef cover;
    TECreateObject<TKZSoilCover>(cover);
    cover.As<TKZSoilCover>()->meshIndex = manager.AddMesh(quad);
    cover.As<TKZSoilCover>()->sizeMax = 2.0f;
    cover.As<TKZSoilCover>()->fadeStart = 6.0f;
    type->soilCovers.SetItem(type->soilCovers.GetCount(), cover.Get());
  }

  TKZTerrainData data;
  TKZTerrainSet set;
  TKZTerrainType* type = nullptr;
  TKZSoilCoverManager manager;
};

}  // namespace

// A density of 9 over n flat neighbours of the type (the rest density 0)
// gives n attempts: 9 x 0.11111111 lies just above 1.
TEST(SoilCover, NineDensityGivesOneAttemptPerNeighbour) {
  SoilRig rig(9);
  for (int32_t n = 0; n <= 9; ++n) {
    for (int32_t k = 0; k < 9; ++k) rig.SetType(9 + k % 3, 19 + k / 3, k < n ? 1 : 0);
    TKZTerrainType* types[9];
    EXPECT_EQ(n, rig.manager.CountAttempts(rig.data, 10, 20, types)) << n;
    EXPECT_EQ(n > 0 ? rig.type : rig.set.GetTerrainType(0), types[0]) << n;
  }
  // Neighbours without the flat flag or outside the terrain give none.
  for (int32_t k = 0; k < 9; ++k) rig.SetType(9 + k % 3, 19 + k / 3, 1);
  rig.Cell(9, 19) &= ~TKZTerrainData::kCellFlat;
  TKZTerrainType* types[9];
  EXPECT_EQ(8, rig.manager.CountAttempts(rig.data, 10, 20, types));
  EXPECT_EQ(nullptr, types[0]);
  for (int32_t k = 0; k < 4; ++k) rig.SetType(k % 2, k / 2, 1);
  EXPECT_EQ(4, rig.manager.CountAttempts(rig.data, 0, 0, types)) << "the corner's five outside neighbours";
}

// A set without soil covers builds an empty block; so do cells whose
// neighbourhood holds no flat cell, however dense its type.
TEST(SoilCover, NoCoversOrNoFlatCellsGrowNothing) {
  SoilRig rig(255);
  for (int32_t z = 0; z < 64; ++z)
    for (int32_t x = 0; x < 64; ++x) rig.SetType(x, z, 1);
  TKZSoilCoverManager::Block block;
  rig.manager.BuildBlock(block, 1, 1, rig.data);
  EXPECT_TRUE(block.vertices.empty());
  EXPECT_TRUE(block.indices.empty());
  EXPECT_EQ(1, block.inRange);
  rig.AddCover();
  for (int32_t z = 7; z <= 16; ++z)
    for (int32_t x = 7; x <= 16; ++x) rig.Cell(x, z) &= ~TKZTerrainData::kCellFlat;
  rig.manager.BuildBlock(block, 1, 1, rig.data);
  EXPECT_TRUE(block.vertices.empty());
  rig.manager.BuildBlock(block, 2, 2, rig.data);
  EXPECT_FALSE(block.vertices.empty()) << "the flat block beside it grows";
}

// The same block twice: identical vertices, and the generator as it was.
TEST(SoilCover, BlocksRepeatAndLeaveTheGeneratorAlone) {
  SoilRig rig(9);
  rig.AddCover();
  for (int32_t z = 8; z < 16; ++z)
    for (int32_t x = 16; x < 24; ++x) rig.SetType(x, z, 1);
  rig.manager.randomState = 4242;
  TKZSoilCoverManager::Block first, second;
  rig.manager.BuildBlock(first, 2, 1, rig.data);
  EXPECT_EQ(4242u, rig.manager.randomState);
  rig.manager.NextRandom();
  rig.manager.BuildBlock(second, 2, 1, rig.data);
  ASSERT_FALSE(first.vertices.empty());
  ASSERT_EQ(first.vertices.size(), second.vertices.size());
  EXPECT_EQ(0, std::memcmp(first.vertices.data(), second.vertices.data(),
                           first.vertices.size() * sizeof(TKZSoilCoverManager::Vertex)));
  EXPECT_EQ(first.indices, second.indices);
  EXPECT_EQ(first.vertices.size() / 4 * 6, first.indices.size());
  EXPECT_EQ(4u, first.indices[6]) << "the second plant's indices follow its vertices";
  for (const TKZSoilCoverManager::Vertex& v : first.vertices) {
    EXPECT_GE(v.x, 16.0f);
    EXPECT_LT(v.x, 24.0f + 2.0f);
    EXPECT_NEAR(10.0f, v.y, 0.05f) << "the ground under the plant";
    EXPECT_EQ(12, v.fadeStart) << "6 / 24 x 24 x 2";
    EXPECT_EQ(36, v.fadeLength) << "(24 - 6) x 2";
    EXPECT_EQ(7, v.shade) << "the source's byte 15";
    EXPECT_NEAR(200, v.colour, 1) << "a white variation keeps the source's byte 13 (truncated)";
  }
  EXPECT_EQ(0.5f * first.vertices[2].height, 0.5f * first.vertices[3].height);
}

// The generator: next = (12345 - state x 1043968403) & 0x7FFFFFFF.
TEST(SoilCover, OwnGeneratorRecurrence) {
  TKZSoilCoverManager manager;
  manager.randomState = 1;
  const float r = manager.NextRandom();
  EXPECT_EQ((12345u - 1043968403u) & 0x7FFFFFFFu, manager.randomState);
  EXPECT_EQ(static_cast<float>(manager.randomState / 2147483648.0), r);
}

namespace {

// Counts the indexed draws.
struct DrawCountingDevice : TRecordingDevice {
  HRESULT DrawIndexedPrimitives(int32_t, int32_t, int32_t, int32_t, int32_t) override {
    ++indexedDraws;
    for (int32_t stage = 1; stage <= 3; ++stage) otherStagesBound |= stages[stage].texture != nullptr;
    return 0;
  }
  int32_t indexedDraws = 0;
  bool otherStagesBound = false;
};

// The rig's terrain bound, a device, and a camera 2 m over (36, 36)
// looking along +z and down.
struct SoilPoolRig : SoilRig {
  SoilPoolRig() : SoilRig(9) {
    RegisterTerrainModule();
    terrain.Bind(&data);
    manager.Bind(&terrain);
    EXPECT_EQ(0, manager.CreateDeviceObjects(&device));
    camera.SetFar(100.0f);
    camera.SetPosition({36.0f, 12.0f, 36.0f});
    camera.SetDirection({0.0f, -0.4f, 1.0f}, {0.0f, 1.0f, 0.0f});
    renderer.camera = &camera;
  }
  ~SoilPoolRig() { manager.ReleaseDeviceObjects(); }
  void EveryCell(uint8_t t) {
    for (int32_t z = 0; z < 64; ++z)
      for (int32_t x = 0; x < 64; ++x) SetType(x, z, t);
  }
  TKZTerrain terrain;
  DrawCountingDevice device;
  TRECamera camera;
  TRERenderer renderer;
};

}  // namespace

// A set binds a pool of 36 blocks; each update makes the blocks whose
// centres lie within 24 m candidates and builds the visible ones into
// free blocks, their plants on the device; a block already held is not
// built again. The drawing takes one call per visible block with plants,
// only with the renderer's option, and leaves the generator one draw on.
TEST(SoilCoverPool, VisibleCandidatesAreBuiltOnceAndDrawn) {
  SoilPoolRig rig;
  rig.EveryCell(1);
  rig.AddCover();
  EXPECT_EQ(36, rig.manager.GetPoolSize());
  EXPECT_EQ(1, rig.manager.enabled);
  rig.manager.Update(&rig.camera);
  ASSERT_GT(rig.manager.GetCandidateCount(), 0);
  const int32_t built = rig.manager.builds;
  ASSERT_GT(built, 0);
  int32_t visible = 0;
  for (int32_t n = 0; n < rig.manager.GetPoolSize(); ++n) {
    const TKZSoilCoverManager::Block& block = rig.manager.GetBlock(n);
    if (block.column < 0) continue;
    const float dx = 8.0f * block.column + 4.0f - 36.0f, dz = 8.0f * block.row + 4.0f - 36.0f;
    EXPECT_LT(dx * dx + dz * dz + 4.0f, 24.0f * 24.0f) << block.column << ", " << block.row;
    auto* buffer = block.vertexBuffer.As<TMemoryVertexBuffer>();
    ASSERT_NE(nullptr, buffer);
    ASSERT_FALSE(block.vertices.empty());
    EXPECT_EQ(0, std::memcmp(buffer->bytes.data(), block.vertices.data(),
                             block.vertices.size() * sizeof(TKZSoilCoverManager::Vertex)));
    visible += block.visible;
  }
  ASSERT_GT(visible, 0);
  rig.manager.Update(&rig.camera);
  EXPECT_LE(rig.manager.builds, built + 1) << "held blocks stay; one out of view at most";

  rig.manager.randomState = 77;
  ASSERT_EQ(0, rig.manager.Render(&rig.renderer, 0.0f));
  EXPECT_EQ(0, rig.device.indexedDraws) << "the option is off";
  const float reference = rig.device.alphaReference;
  TERef left;
  left.Adopt(new TRETexture);
  for (int32_t stage = 1; stage <= 3; ++stage) rig.device.SetTexture(stage, left.As<TRETexture>());
  ASSERT_EQ(0, rig.manager.Render(&rig.renderer, 24.0f));
  EXPECT_EQ(visible, rig.device.indexedDraws);
  EXPECT_FALSE(rig.device.otherStagesBound) << "stages 1 to 3 cleared";
  EXPECT_EQ((12345u - 77u * 1043968403u) & 0x7FFFFFFFu, rig.manager.randomState)
      << "one draw on, whatever the corners' seeds did";
  EXPECT_EQ(reference, rig.device.alphaReference);
}

// Without covers the candidates' blocks stay empty and nothing is drawn;
// deactivated, the pool is free and nothing updates.
TEST(SoilCoverPool, ASetWithoutCoversDrawsNothing) {
  SoilPoolRig rig;
  rig.EveryCell(1);
  rig.manager.Update(&rig.camera);
  ASSERT_GT(rig.manager.GetCandidateCount(), 0);
  ASSERT_EQ(0, rig.manager.Render(&rig.renderer, 24.0f));
  EXPECT_EQ(0, rig.device.indexedDraws);
  rig.manager.SetTerrainSet(nullptr);
  EXPECT_EQ(0, rig.manager.enabled);
  rig.manager.Update(&rig.camera);
  EXPECT_EQ(0, rig.manager.GetCandidateCount());
  for (int32_t n = 0; n < rig.manager.GetPoolSize(); ++n) EXPECT_EQ(-1, rig.manager.GetBlock(n).column);
}

// A mesh in the block format: positions kept, the colour's brightness as
// the shade to scale, the first texture coordinates as bytes (u third, v
// second), its 16-bit indices.
TEST(SoilCoverPool, MeshesConvertIntoTheBlockFormat) {
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  TERef held;
  held.Adopt(new TREMeshResource);
  auto* mesh = held.As<TREMeshResource>();
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  format.AddElement(kElementColor);
  format.AddElement(kElementTexCoord);
  mesh->vertices.SetFormat(format);
  uint8_t* at = mesh->vertices.AddVertices(2);
  const float first[3] = {0.25f, 0.5f, -0.25f}, uv[2] = {1.0f, 0.5f};
  std::memcpy(at, first, sizeof first);
  at[12] = 10, at[13] = 120, at[14] = 30, at[15] = 255;
  std::memcpy(at + 16, uv, sizeof uv);
  std::vector<uint16_t> indices = {0, 1, 1};
  mesh->triangles.SetExternalData(indices.data(), 3, TREIndexList::kFormat16);
  const TKZSoilCoverManager::Mesh out = TKZSoilCoverManager::ConvertMesh(*mesh);
  ASSERT_EQ(2u, out.vertices.size());
  EXPECT_EQ(0.5f, out.vertices[0].y);
  EXPECT_EQ(-0.25f, out.vertices[0].z);
  EXPECT_EQ(120, out.vertices[0].shade);
  EXPECT_EQ(255, out.vertices[0].texture[2]);
  EXPECT_EQ(127, out.vertices[0].texture[1]);
  EXPECT_EQ(indices, out.indices);
}

// A camera by the terrain's corner: the free blocks (column -1) are no
// candidates' blocks in range, so the visible candidates there are built.
TEST(SoilCoverPool, BlocksAreBuiltByTheTerrainsCorner) {
  SoilPoolRig rig;
  rig.EveryCell(1);
  rig.AddCover();
  rig.camera.SetPosition({4.0f, 12.0f, 4.0f});
  rig.camera.SetDirection({1.0f, -0.4f, 1.0f}, {0.0f, 1.0f, 0.0f});
  rig.manager.Update(&rig.camera);
  ASSERT_GT(rig.manager.GetCandidateCount(), 0);
  EXPECT_GT(rig.manager.builds, 0);
  ASSERT_EQ(0, rig.manager.Render(&rig.renderer, 24.0f));
  EXPECT_GT(rig.device.indexedDraws, 0);
}

// A cover whose mesh does not resolve takes no entry in the mesh table.
TEST(SoilCoverPool, CoversWithoutAMeshAreLeftOut) {
  SoilRig rig(9);
  TERef cover;
  TECreateObject<TKZSoilCover>(cover);
  rig.type->soilCovers.SetItem(0, cover.Get());
  rig.manager.PrepareMeshes();
  EXPECT_EQ(0, rig.manager.GetMeshCount());
  EXPECT_EQ(-1, cover.As<TKZSoilCover>()->meshIndex);
}

namespace {

// Per indexed draw, the vertex program and the pulses at registers 92-96.
struct PulseDevice : DrawCountingDevice {
  HRESULT DrawIndexedPrimitives(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override {
    std::vector<TEVector4> pulses;
    for (const Upload& upload : uploads)
      if (!upload.pixel && upload.first == 90 && upload.registers.size() == 7)
        pulses.assign(upload.registers.begin() + 2, upload.registers.end());
    drawn.push_back({VertexProgramName(programs, vertexShader), pulses});
    uploads.clear();
    return DrawCountingDevice::DrawIndexedPrimitives(a, b, c, d, e);
  }
  struct Drawn {
    std::string vertex;
    std::vector<TEVector4> pulses;
  };
  std::map<const TREVertexShader*, std::string> programs;
  std::vector<Drawn> drawn;
};

}  // namespace

// A pulse a passing character leaves in the scene's wind field reaches the
// plants of the blocks whose cells hold it: those draw with
// "SoilCover_Pulse5" and the pulse (position, current radius) in its slot;
// the others, and every block without a scene, with "SoilCover" and none.
TEST(SoilCoverPool, PulsesOfTheScenesWindFieldBendTheirBlocksPlants) {
  SoilRig rig(9);
  RegisterTerrainModule();
  for (int32_t z = 0; z < 64; ++z)
    for (int32_t x = 0; x < 64; ++x) rig.SetType(x, z, 1);
  rig.AddCover();
  TKZTerrain terrain;
  terrain.Bind(&rig.data);
  rig.manager.Bind(&terrain);
  PulseDevice device;
  device.programs = FakeVertexPrograms(device);
  ASSERT_EQ(0, rig.manager.CreateDeviceObjects(&device));
  TRECamera camera;
  camera.SetFar(100.0f);
  camera.SetPosition({36.0f, 12.0f, 36.0f});
  camera.SetDirection({0.0f, -0.4f, 1.0f}, {0.0f, 1.0f, 0.0f});
  TRERenderer renderer;
  renderer.camera = &camera;
  rig.manager.Update(&camera);
  ASSERT_EQ(0, rig.manager.Render(&renderer, 24.0f));
  ASSERT_FALSE(device.drawn.empty());
  for (const auto& drawn : device.drawn) EXPECT_EQ("SoilCover", drawn.vertex) << "no scene, no pulses";

  TREScene scene;
  TERef sceneCamera;
  TECreateObject<TRECamera>(sceneCamera);
  sceneCamera.As<TRECamera>()->SetPosition({36.0f, 12.0f, 36.0f});
  TRESceneSettings settings;
  settings.gridMaximum = {64.0f, 64.0f, 64.0f};
  settings.camera = sceneCamera.As<TRECamera>();
  ASSERT_EQ(0, scene.Initialize(settings));
  int32_t walker = 0;
  scene.windField.AddDisturbance({&walker, {44.0f, 10.0f, 48.0f}, 2.0f, 1.0f, 0.0f});
  scene.windField.Age(1000000);  // grown to its radius
  rig.manager.Initialize(nullptr, &scene);
  device.drawn.clear();
  ASSERT_EQ(0, rig.manager.Render(&renderer, 24.0f));
  int32_t pulsed = 0, plain = 0;
  for (int32_t n = 0, k = 0; n < rig.manager.GetPoolSize(); ++n) {
    const TKZSoilCoverManager::Block& block = rig.manager.GetBlock(n);
    if (!block.inRange || !block.visible || block.indices.empty()) continue;
    ASSERT_LT(static_cast<size_t>(k), device.drawn.size());
    const auto& drawn = device.drawn[static_cast<size_t>(k++)];
    WindGridCell cell;
    ASSERT_EQ(0, scene.windField.GridCellFromPoint({8.0f * block.column + 4.0f, block.height, 8.0f * block.row + 4.0f},
                                                   &cell));
    ASSERT_EQ(5u, drawn.pulses.size());
    if (scene.windField.CellRecordFor(cell.index)) {
      EXPECT_EQ("SoilCover_Pulse5", drawn.vertex);
      EXPECT_EQ(44.0f, drawn.pulses[0].x);
      EXPECT_EQ(48.0f, drawn.pulses[0].z);
      EXPECT_EQ(2.0f, drawn.pulses[0].w);
      for (size_t slot = 1; slot < 5; ++slot) EXPECT_EQ(0.0f, drawn.pulses[slot].w) << slot;
      ++pulsed;
    } else {
      EXPECT_EQ("SoilCover", drawn.vertex);
      for (const TEVector4& pulse : drawn.pulses) EXPECT_EQ(0.0f, pulse.w);
      ++plain;
    }
  }
  EXPECT_GT(pulsed, 0);
  EXPECT_GT(plain, 0);
  rig.manager.ReleaseDeviceObjects();
}
