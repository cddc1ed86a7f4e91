// The minimap image's fog and picture against a device that records the
// targets it is asked for, the draws and the textures it makes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/Menus/Play/MinimapFog.h"
#include "kz/Terrain/KZTerrain.h"
#include "render/Device/REDevice.h"
#include "render/Device/RERenderTarget.h"

namespace minimap_fog_tests {

// A texture in memory, 4 bytes a texel.
class MemoryTexture : public TRETexture {
 public:
  HRESULT Lock(TRESurfaceRecord* record, int32_t) override {
    // The buffer belongs to the texture and is sized on each lock. Locking again at the same size
    // keeps the earlier texels, and the bytes stay readable after Unlock.
    bytes.resize(static_cast<size_t>(width) * height * 4);
    record->width = width;
    record->height = height;
    record->pixels = bytes.data();
    // The pitch is in bytes with no padding between rows. Texel relies on this when it steps y *
    // width texels.
    record->pitch = width * 4;
    ++locks;
    return 0;
  }
  HRESULT Unlock(TRESurfaceRecord*, int32_t) override { return 0; }
  uint32_t Texel(int32_t x, int32_t y) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + (static_cast<size_t>(y) * width + x) * 4, 4);
    return v;
  }
  std::vector<uint8_t> bytes;
  int32_t locks = 0;
};

// Hands out real objects, so the image under test runs its normal path, and keeps a record of what
// was asked. A bind counts as the frame's when its target is mainTarget; every other non-null
// target counts as the fog's.
class FogDevice : public TREDevice {
 public:
  struct Draw {
    int32_t type, vertices, primitives;
    std::vector<TREInputVertex> data;
  };
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override {
    // Name and size go into one string, such as "Minimap 256x256", so a single comparison checks
    // both.
    targets.push_back(std::string(request.name.CStr()) + " " + std::to_string(request.width) + "x" +
                      std::to_string(request.height));
    out.Adopt(new TRERenderTarget);
    return 0;
  }
  HRESULT BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord& binding) override {
    if (target != nullptr && target == mainTarget.Get()) {
      ++mainBinds;
      mainClears += binding.clearFlags != 0 ? 1 : 0;
    } else if (target != nullptr) {
      // The flags are noted before the failure is reported, so begins grows even when the bind
      // fails. The early return also skips the base class, which leaves the device's earlier
      // target bound.
      begins.push_back(binding.clearFlags);
      if (failBegin) return -1;
    }
    return TREDevice::BeginRenderTarget(target, binding);
  }
  HRESULT DrawDynamic(int32_t type, const void* vertices, int32_t count, int32_t primitives, uint8_t) override {
    const auto* input = static_cast<const TREInputVertex*>(vertices);
    // The vertices are copied because the pointer is only the caller's: the next batch may reuse
    // the same memory.
    draws.push_back({type, count, primitives, std::vector<TREInputVertex>(input, input + count)});
    return 0;
  }
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override {
    // Every texture made here is a MemoryTexture, which is what lets the tests cast
    // GetGeneratedTexture() and read its texels.
    auto* texture = new MemoryTexture;
    texture->width = request.width;
    texture->height = request.height;
    texture->format = request.format;
    out.Adopt(texture);
    ++texturesMade;
    return 0;
  }
  std::vector<std::string> targets;
  std::vector<uint32_t> begins;
  std::vector<Draw> draws;
  int32_t texturesMade = 0;
  bool failBegin = false;
  TERef mainTarget;  // the target the frame had bound
  int32_t mainBinds = 0;
  int32_t mainClears = 0;
};

// Gives each test an image that has entered a scene and has a brush, but has taken no snapshot
// yet. TearDown lets go of the image while the device and the brush, both members, still exist.
class MinimapFog : public ::testing::Test {
 protected:
  void SetUp() override {
    image.Adopt(new TMinimapManagerI);
    fog()->EnterScene(nullptr);
    brush.width = 32;
    fog()->SetBrush(&brush);
  }
  void TearDown() override {
    fog()->LeaveScene();
    image.ReleaseRef();
  }
  TMinimapManagerI* fog() { return image.As<TMinimapManagerI>(); }
  // Sends a snapshot as a frame would. The counter decides the work: a new value redraws the whole
  // fog, while a repeated one draws only the cells passed in. The mask is not touched here, so
  // explore it before the call; it carries over to later calls.
  void Take(int32_t counter, std::vector<TMinimapCell> cells = {}, uint8_t automatic = 0) {
    snapshot.changeCounter = counter;
    snapshot.currentIndex = 0;
    snapshot.automatic = automatic;
    snapshot.maskCopied = 1;
    snapshot.newCells = std::move(cells);
    fog()->TakeMinimapSnapshot(snapshot, nullptr);
  }
  size_t VerticesDrawn(size_t from = 0) const {
    size_t n = 0;
    for (size_t i = from; i < device.draws.size(); ++i) n += static_cast<size_t>(device.draws[i].vertices);
    return n;
  }

  FogDevice device;
  TRETexture brush;
  TERef image;
  TMinimapSnapshot snapshot;
};

TEST_F(MinimapFog, TheFirstFrameMakesTheTargetAndDrawsEveryCellRowByRow) {
  snapshot.mask.Explore(3, 0);
  Take(1);
  ASSERT_EQ(fog()->RenderTextures(&device), 0);
  EXPECT_EQ(device.targets, std::vector<std::string>{"Minimap 256x256"});
  ASSERT_EQ(device.begins, std::vector<uint32_t>{1u}) << "cleared";
  // One draw per row of 128 cells. A cell is two triangles, so a row has 128 * 6 = 768 vertices
  // and 256 primitives.
  ASSERT_EQ(device.draws.size(), 128u);
  for (const auto& draw : device.draws) {
    EXPECT_EQ(draw.type, kPrimitiveTriangleList);
    EXPECT_EQ(draw.vertices, 768);
    EXPECT_EQ(draw.primitives, 256);
  }
  EXPECT_EQ(VerticesDrawn() / 6, 16384u);
  // Row 0, cell 3: explored, a square of (4 .. 8) x (-2 .. 2) with the
  // brush's coordinates; cell 2 samples the corner.
  const auto& row = device.draws[0].data;
  // Six vertices a cell put cell 3 at index 18. Its centre is 2 * 3 = 6 and it reaches 2 to each
  // side, so it overlaps its neighbours, which are only 2 apart.
  const TREInputVertex* cell = &row[3 * 6];
  EXPECT_EQ(cell[0].x, 4.0f);
  EXPECT_EQ(cell[0].y, 2.0f);
  EXPECT_EQ(cell[2].x, 8.0f);
  EXPECT_EQ(cell[2].y, -2.0f);
  EXPECT_EQ(cell[5].u, 1.0f);
  EXPECT_EQ(cell[5].v, 1.0f);
  EXPECT_EQ(row[2 * 6 + 5].u, 0.0f);
  // 2 * 127 + 2 = 256, exactly the far edge of the 256 texel target.
  EXPECT_EQ(device.draws[127].data[0].y, 2.0f * 127 + 2.0f) << "the last row";
  EXPECT_NE(fog()->GetFogTarget(), nullptr);
}

// The device holds the fog target only while the fog is drawn: the target
// bound before comes back, uncleared (a device left holding the fog target
// releases it while it is itself taken apart).
TEST_F(MinimapFog, TheTargetBoundBeforeComesBackAfterTheFog) {
  device.mainTarget.Adopt(new TRERenderTarget);
  TREBindingRecord frame;
  frame.clearFlags = 3;
  device.BeginRenderTarget(device.mainTarget.As<TRERenderTarget>(), frame);
  Take(1);
  fog()->RenderTextures(&device);
  EXPECT_EQ(device.renderTarget.Get(), device.mainTarget.Get());
  // One bind is the test's own and the other is the image putting the target back. The second must
  // carry no clear flags, or the frame drawn so far would be wiped.
  EXPECT_EQ(device.mainBinds, 2);
  EXPECT_EQ(device.mainClears, 1) << "only the frame's own bind clears";
  // A new counter is needed here: without a pending redraw the frame might never reach the failing
  // bind.
  Take(2);
  device.failBegin = true;
  fog()->RenderTextures(&device);
  EXPECT_EQ(device.renderTarget.Get(), device.mainTarget.Get());
  fog()->LeaveScene();
  device.renderTarget.ReleaseRef();
  // Enters again so that the LeaveScene in TearDown still has a scene to leave.
  fog()->EnterScene(nullptr);
}

TEST_F(MinimapFog, NewCellsDrawInBatchesOf128AndAChangeRedrawsInFullWithoutClearing) {
  Take(1);
  fog()->RenderTextures(&device);
  const size_t first = device.draws.size();
  std::vector<TMinimapCell> cells;
  // Cells 0 to 127 fill row 0 and cells 128 to 199 are the first 72 of row 1, so the batches hold
  // 128 and 72.
  for (int32_t i = 0; i < 200; ++i) cells.push_back({i % 128, i / 128});
  // The counter stays at 1, which makes these cells an addition to the fog and not a full redraw.
  Take(1, cells);
  fog()->RenderTextures(&device);
  ASSERT_EQ(device.draws.size(), first + 2);
  EXPECT_EQ(device.draws[first].vertices, 128 * 6);
  EXPECT_EQ(device.draws[first].primitives, 256);
  EXPECT_EQ(device.draws[first + 1].vertices, 72 * 6);
  EXPECT_EQ(device.draws[first + 1].primitives, 144);
  EXPECT_EQ(device.draws[first + 1].data[0].x, 2.0f * 0 - 2.0f) << "cell 128 is (0, 1)";
  EXPECT_EQ(device.draws[first + 1].data[0].y, 2.0f * 1 + 2.0f);

  Take(1);  // nothing new
  fog()->RenderTextures(&device);
  EXPECT_EQ(device.draws.size(), first + 2);

  Take(2);
  fog()->RenderTextures(&device);
  // The full redraw adds its 128 rows to the two batches above, and it goes into the target
  // already made.
  EXPECT_EQ(device.draws.size(), first + 2 + 128);
  EXPECT_EQ(device.begins.back(), 0u) << "a change of minimap does not clear";
  EXPECT_EQ(device.targets.size(), 1u);
}

// The frame whose bind fails still uses up the pending redraw. The next RenderTextures, with no
// snapshot in between, therefore has nothing to draw.
TEST_F(MinimapFog, AFailedBeginSkipsTheFrameWithoutRepeatingTheRedraw) {
  Take(1);
  fog()->RenderTextures(&device);
  Take(2);
  device.failBegin = true;
  const size_t before = device.draws.size();
  fog()->RenderTextures(&device);
  EXPECT_EQ(device.draws.size(), before);
  device.failBegin = false;
  fog()->RenderTextures(&device);
  EXPECT_EQ(device.draws.size(), before) << "the noted redraw is not repeated";
}

TEST_F(MinimapFog, ADeviceResetBringsTheSameFogAndPictureBack) {
  TKZTerrainData terrain;
  TKZTerrainCreateRecord record;
  record.width = 64;
  record.depth = 64;
  record.height = 20.0f;
  ASSERT_EQ(terrain.Create(record), 0);
  // The level is below the ground height of 20, so the blocked node takes the inaccessible terrain
  // colour and not the water one.
  terrain.waterLevel = 15.0f;
  terrain.SetNodeBlocked(10, 10, true);  // the sample (5, 5)
  TMinimapPictureColours colours;
  colours.inaccessibleTerrain = 0xFF112233;
  fog()->SetTerrainSource(&terrain, &colours);
  snapshot.mask.Explore(7, 9);
  // The automatic flag is what asks for a generated picture; with 0 no texture would be made.
  Take(4, {}, 1);
  fog()->RenderTextures(&device);
  ASSERT_EQ(device.texturesMade, 1);
  auto* picture = static_cast<MemoryTexture*>(fog()->GetGeneratedTexture());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(fog()->GetMapTexture(), picture);
  EXPECT_EQ(picture->Texel(10, 10), 0xFF112233u);
  EXPECT_EQ(picture->Texel(11, 11), 0xFF112233u) << "2 x 2 texels a sample";
  // Texel 12 belongs to sample 6, the open neighbour of the blocked sample 5.
  EXPECT_NE(picture->Texel(12, 10), 0xFF112233u);
  // Copies are taken because the release below drops the texture; picture must not be read after
  // it.
  const std::vector<uint8_t> pictureBytes = picture->bytes;
  const std::vector<FogDevice::Draw> fogDraws = device.draws;

  TKZImageSelection selection;
  selection.Add(reinterpret_cast<uintptr_t>(fog()));
  // The steps run in this order: reset drops the fog target, release drops the picture, and render
  // builds both again.
  ASSERT_EQ(ResetMinimapImages(selection), 0);
  EXPECT_EQ(fog()->GetFogTarget(), nullptr);
  ReleaseMinimapImages(selection);
  EXPECT_EQ(fog()->GetGeneratedTexture(), nullptr);
  EXPECT_EQ(fog()->GetMapTexture(), nullptr);

  device.draws.clear();
  // No snapshot or terrain source is given again, so the image must rebuild from the mask and
  // source it already holds.
  RenderMinimapImages(selection, &device);
  ASSERT_EQ(device.texturesMade, 2);
  EXPECT_EQ(static_cast<MemoryTexture*>(fog()->GetGeneratedTexture())->bytes, pictureBytes);
  ASSERT_EQ(device.draws.size(), fogDraws.size());
  for (size_t i = 0; i < fogDraws.size(); ++i)
    EXPECT_EQ(std::memcmp(device.draws[i].data.data(), fogDraws[i].data.data(),
                          fogDraws[i].data.size() * sizeof(TREInputVertex)),
              0);
  EXPECT_EQ(device.begins.back(), 1u) << "a new target is cleared";
  EXPECT_EQ(device.targets.size(), 2u);
}

TEST_F(MinimapFog, WaterAndAccessibilityPickThePictureColours) {
  TKZTerrainData terrain;
  TKZTerrainCreateRecord record;
  record.width = 16;
  record.depth = 16;
  record.height = 10.0f;
  ASSERT_EQ(terrain.Create(record), 0);
  terrain.waterLevel = 12.0f;  // all under water
  // Node (4, 2) is sample (2, 1), which covers texels (4, 2) to (5, 3).
  terrain.SetNodeBlocked(4, 2, true);
  TMinimapPictureColours colours;
  colours.water = 0xFF0000AA;
  colours.inaccessibleWater = 0xFF0000BB;
  ASSERT_EQ(fog()->GeneratePicture(&device, terrain, colours), 0);
  auto* picture = static_cast<MemoryTexture*>(fog()->GetGeneratedTexture());
  EXPECT_EQ(picture->Texel(0, 0), 0xFF0000AAu);
  EXPECT_EQ(picture->Texel(4, 2), 0xFF0000BBu);
  EXPECT_EQ(picture->Texel(5, 3), 0xFF0000BBu);
  // Red is the low byte of the colour value, so on a little-endian machine it comes first in
  // memory.
  EXPECT_EQ(picture->bytes[0], 0xAA) << "red first";
  // 16 nodes make 8 samples and so 16 texels a side; the rest of the picture stays zero.
  EXPECT_EQ(picture->Texel(40, 40), 0u) << "outside the terrain";

  // Ground exactly at the water level is water.
  terrain.waterLevel = terrain.GetSubCellHeight(0, 0);
  terrain.SetNodeBlocked(4, 2, false);
  ASSERT_EQ(fog()->GeneratePicture(&device, terrain, colours), 0);
  // The pointer from the first call is read again, so this relies on GeneratePicture refilling the
  // same texture.
  EXPECT_EQ(picture->Texel(0, 0), 0xFF0000AAu);
  terrain.waterLevel -= 0.01f;
  ASSERT_EQ(fog()->GeneratePicture(&device, terrain, colours), 0);
  EXPECT_NE(picture->Texel(0, 0), 0xFF0000AAu) << "above it, land";
}

// The terrain source alone is not enough: Take leaves the automatic flag at 0, so no picture is
// made even though the counter changes each frame.
TEST_F(MinimapFog, AMapWithItsOwnMinimapNeverGeneratesAPicture) {
  TKZTerrainData terrain;
  TKZTerrainCreateRecord record;
  record.width = 16;
  record.depth = 16;
  ASSERT_EQ(terrain.Create(record), 0);
  fog()->SetTerrainSource(&terrain, nullptr);
  for (int32_t frame = 0; frame < 3; ++frame) {
    Take(frame);
    fog()->RenderTextures(&device);
  }
  EXPECT_EQ(device.texturesMade, 0);
  EXPECT_EQ(fog()->GetGeneratedTexture(), nullptr);
}

TEST_F(MinimapFog, TheViewHandsItsSnapshotToTheImage) {
  TMinimapRList map;
  TMinimapManagerE manager;
  manager.BindToMap(1, nullptr, &map);  // automatic
  manager.RevealAround(100.0f, 100.0f, 6.0f);
  TMinimapManagerV view;
  view.CopyFromEntity(1, &manager);
  view.ApplyToImage(1, fog());
  EXPECT_TRUE(fog()->IsAutomatic());
  EXPECT_EQ(fog()->GetCurrentIndex(), 0);
  // World position 100 falls in cell 25, which fits four units a cell.
  EXPECT_TRUE(fog()->GetMask().IsExplored(25, 25));
  const size_t before = device.draws.size();
  fog()->RenderTextures(&device);
  EXPECT_EQ(device.draws.size(), before + 128) << "the first frame draws the whole fog";
  // The minimaps are given up while map is still alive; being declared before manager, it is also
  // destroyed after it.
  manager.ReleaseMinimaps();
}

}  // namespace minimap_fog_tests
