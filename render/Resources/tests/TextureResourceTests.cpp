/*
 * Runs texture resources from registration to drawing and storage against textures and a device
 * that live in plain memory. The fixture builds resources whose surfaces form a mip chain and
 * leaves them in its resource manager; attaching the device makes the manager's resources ask it
 * for textures, and detaching gives those up again. The fake device keeps the last request, a
 * request count and the drawn rectangles, so a test can check what was asked for as well as what
 * came back. Settings that reach beyond one test, the texture detail and the overlay device, are
 * put back before the next test runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/REImmediate.h"
#include "render/Device/RERenderTarget.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceLink.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"
#include "testsupport/ArchiveIO.h"

namespace {

// A texture whose levels live in memory at 4 bytes a texel.
class MemoryTexture : public TRETexture {
  TE_CLASS_INFO(MemoryTexture, TRETexture, 0x7F3601)

 public:
  // Storage for a level is made when it is first locked. The outer vector has its full size from
  // the first lock on, so locking one level does not move the bytes of another. Sizes are not held
  // at 1 as in MakeResource, which suits chains that end at 1x1 or earlier: width 16 with 5 levels
  // ends at 16 >> 4 = 1.
  HRESULT Lock(TRESurfaceRecord* record, int32_t level) override {
    if (level < 0 || level >= levelCount) return -1;
    levels.resize(static_cast<size_t>(levelCount));
    const int32_t w = width >> level, h = height >> level;
    levels[static_cast<size_t>(level)].resize(static_cast<size_t>(w * h * 4));
    *record = {w, h, 5, levels[static_cast<size_t>(level)].data(), w * 4};
    return 0;
  }
  // Nothing to write back: the caller wrote straight into `levels`, where the tests read the
  // texels afterwards.
  HRESULT Unlock(TRESurfaceRecord*, int32_t) override { return 0; }
  std::vector<std::vector<uint8_t>> levels;
};

// A device that makes memory textures and counts the requests.
class TextureDevice : public TREDevice {
 public:
  // The request is counted and kept before its size is checked, so a refused request can still be
  // examined.
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override {
    ++creates;
    last = request;
    if (request.width < 1 || request.height < 1) return kDeviceFailed;  // as the Direct3D 9 device
    out.Adopt(new MemoryTexture);
    static_cast<TRETexture*>(out.Get())->InitFromRequest(request);
    return 0;
  }
  // Hands the format back unchanged, so surfaces of format 5 meet the 4 bytes a texel that Lock
  // lays out.
  HRESULT AdjustTextureFormat(int32_t* out, int32_t format) override {
    *out = format;
    return 0;
  }
  HRESULT DrawRectangle(const TRERectangleRecord& record) override {
    rectangles.push_back(record);
    // View and stage 0 are noted during the call because the caller puts its view back after
    // drawing; a later look would not show what the rectangle was drawn with.
    viewAtDraw = view.Get();
    stage0AtDraw = stages[0].texture;
    return 0;
  }
  int32_t creates = 0;
  TRETextureRequest last;
  std::vector<TRERectangleRecord> rectangles;
  TEMatrix4x4 viewAtDraw{};
  TRETexture* stage0AtDraw = nullptr;
};

class TextureResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override {
    // The detail outlives the fixture, so a test that lowered it would otherwise shrink the
    // textures of the next one.
    SetTextureDetail(2);
    ShutdownRenderEngineModule();
  }

  // A resource named `name` with a full chain from `width` (format 5).
  TRETextureResource* MakeResource(const char* name, int32_t width, int32_t levels) {
    // The returned pointer is borrowed: the manager's reference keeps the resource alive after the
    // Release below, until it is unregistered. Surfaces are likewise kept by the resource's list
    // alone. With `levels` 0 the resource has no surfaces.
    auto* resource = new TRETextureResource;
    for (int32_t i = 0; i < levels; ++i) {
      auto* surface = new TRECustomSurface;
      const int32_t w = width >> i;
      surface->SetSize(5, w > 0 ? w : 1, w > 0 ? w : 1);
      resource->surfaces.Add(surface);
      surface->Release();
    }
    EXPECT_EQ(manager.RegisterResource(resource, name, -1), S_OK);
    resource->Release();
    return resource;
  }

  // Members are destroyed in reverse order, the device before the manager, so tests that attach
  // the device detach it themselves before they end.
  TREResourceManager manager;
  TextureDevice device;
};

TEST_F(TextureResources, TextureDetailDropsTopLevels) {
  // Detail 2 keeps the chain, 1 drops one level and 0 drops two: 1024 wide with 11 levels becomes
  // 1024 >> 2 = 256 with 9. The 2048 wide chain and the names with these bracketed prefixes stay
  // whole even at 0, and the last level is never dropped.
  struct Case {
    const char* name;
    int32_t width, levels, detail;
    int32_t wantWidth, wantLevels;
  } cases[] = {
      {"A", 1024, 11, 2, 1024, 11},
      {"B", 1024, 11, 1, 512, 10},
      {"C", 1024, 11, 0, 256, 9},
      {"D", 2048, 12, 0, 2048, 12},
      {"[PARTICLES]TX", 64, 7, 0, 64, 7},
      {"[Level_MINIMAP]TX\\1", 64, 7, 0, 64, 7},
      {"[terrain]Grass", 64, 7, 0, 64, 7},
      {"E", 8, 2, 0, 4, 1},  // one level left: no second drop
      {"F", 64, 1, 0, 64, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRETextureResource* resource = MakeResource(c.name, c.width, c.levels);
    // Must come before the attach, which is when the texture is made and the detail takes effect.
    SetTextureDetail(c.detail);
    ASSERT_EQ(manager.AttachDevice(&device), S_OK);
    TRETexture* texture = resource->GetDeviceTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, c.wantWidth);
    EXPECT_EQ(texture->levelCount, c.wantLevels);
    EXPECT_EQ(texture->ownerResource, resource);
    manager.DetachDevice();
    EXPECT_EQ(resource->GetDeviceTexture(), nullptr);
    // The released texture left the made list.
    EXPECT_EQ(resource->GetMadeTextures().GetCount(), 0);
    // Leaves the manager empty, so the next attach makes only the next case's texture; `resource`
    // must not be used after this.
    manager.UnregisterResource(resource);
  }
}

TEST_F(TextureResources, SecondRequestHandsOutTheFirstTexture) {
  TRETextureResource* resource = MakeResource("Stone", 16, 5);
  // Marked before the attach, since the surface is copied when the texture is made.
  static_cast<TRECustomSurface*>(resource->surfaces.GetItem(0))->GetPixels()[0] = 0x42;
  ASSERT_EQ(manager.AttachDevice(&device), S_OK);
  auto* texture = static_cast<MemoryTexture*>(resource->GetDeviceTexture());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->levels[0][0], 0x42);  // level 0 copied from surface 0
  TERef again;
  EXPECT_EQ(resource->GetTexture(again), S_OK);
  EXPECT_EQ(again.Get(), texture);
  EXPECT_EQ(device.creates, 1);
  EXPECT_EQ(resource->flags & 2, 2);
  // Without surfaces there is nothing to make.
  TRETextureResource* empty = MakeResource("Empty", 16, 0);
  TERef none;
  EXPECT_EQ(empty->GetTexture(none), -1);
  EXPECT_EQ(none.Get(), nullptr);
  // Gives up the test's own reference first, so that it does not keep the texture alive past the
  // detach.
  again.ReleaseRef();
  manager.DetachDevice();
}

TEST_F(TextureResources, ConsoleDataAsksTheDeviceForATextureOfNoSize) {
  TRETextureResource* resource = MakeResource("Console", 16, 0);
  // A bare object is enough to make the resource ask the device although it has no surfaces.
  resource->consoleTexture.Adopt(new TEObject);
  ASSERT_EQ(manager.AttachDevice(&device), S_OK);
  // The device saw the request and refused it: no texture, its failure.
  EXPECT_EQ(device.creates, 2);  // attaching asks twice
  EXPECT_EQ(device.last.width, -1);
  EXPECT_EQ(device.last.height, -1);
  EXPECT_EQ(device.last.format, 0);
  EXPECT_EQ(device.last.levels, 1);
  EXPECT_EQ(resource->GetDeviceTexture(), nullptr);
  TERef none;
  // The device's own failure code comes through, not the -1 of a resource with nothing to make.
  EXPECT_EQ(resource->GetTexture(none), kDeviceFailed);
  EXPECT_EQ(resource->GetUseCount(), 0);
  manager.DetachDevice();
}

TEST_F(TextureResources, TexturesDrawToTheScreenThroughTheOverlayDevice) {
  TRETextureResource* resource = MakeResource("Icon", 64, 1);
  ASSERT_EQ(manager.AttachDevice(&device), S_OK);
  TRETexture* texture = resource->GetDeviceTexture();
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(GetOverlayDevice(), nullptr);
  // Having no overlay device is not an error: the call returns 0 and draws nothing.
  EXPECT_EQ(texture->DrawToScreen(10, 20, 800, 600), 0);
  EXPECT_TRUE(device.rectangles.empty());

  SetOverlayDevice(&device);
  TEMatrix4x4 view = IdentityMatrix();
  view.m[3][0] = 100;
  view.m[3][1] = 5;
  device.SetViewTransform(view);
  EXPECT_EQ(texture->DrawToScreen(10, 20, 800, 600), 0);
  // A texture that would pass the screen is cut there.
  EXPECT_EQ(texture->DrawToScreenRect({650, 0, 778, 32}, 800, 600), 0);
  // Cleared ahead of the assertions, because a failing ASSERT leaves the test at once and would
  // leave the overlay pointing at a destroyed device.
  SetOverlayDevice(nullptr);
  ASSERT_EQ(device.rectangles.size(), 2u);
  const TRERectangleRecord& whole = device.rectangles[0];
  // The view's translation and one more pixel are added: 10 + 100 + 1 = 111 across and 20 + 5 + 1
  // = 26 down.
  EXPECT_EQ(whole.left, 111);
  EXPECT_EQ(whole.top, 26);
  EXPECT_EQ(whole.right, 111 + 64);
  EXPECT_EQ(whole.bottom, 26 + 64);
  const TRERectangleRecord& cut = device.rectangles[1];
  // 650 + 101 = 751. The right edge, 778, lies within 800 by itself but passes it once shifted, so
  // it is cut to 800 + 1 = 801.
  EXPECT_EQ(cut.left, 751);
  EXPECT_EQ(cut.right, 801);
  EXPECT_EQ(cut.bottom, 38);
  // Drawn with an identity view; the view is back afterwards.
  EXPECT_EQ(device.viewAtDraw.m[3][0], 0.0f);
  EXPECT_EQ(device.stage0AtDraw, texture);
  EXPECT_EQ(device.view.Get().m[3][0], 100.0f);
  EXPECT_EQ(device.viewStack.GetCount(), 0);
  // Empties the stage so that the device does not refer to the texture once the detach gives it
  // up.
  device.SetTexture(0, nullptr);
  manager.DetachDevice();
}

TEST_F(TextureResources, TextureLinksOfferTheTextureList) {
  MakeResource("One", 4, 1);
  auto* cube = new TRECubeTextureResource;
  ASSERT_EQ(manager.RegisterResource(cube, "Cube", -1), S_OK);
  cube->Release();
  TRETextureLink link;
  EXPECT_EQ(link.CollectCandidates(nullptr), 0);  // not attached
  link.Attach(nullptr, &manager, nullptr);
  TEResourceList candidates;
  // Both the plain and the cube texture resource are in the list the link offers.
  EXPECT_EQ(link.CollectCandidates(&candidates), 2);
  EXPECT_EQ(candidates.GetCount(), 2);
  EXPECT_TRUE(link.AcceptsResource(cube));
  TREResource other;
  EXPECT_FALSE(link.AcceptsResource(&other));
  link.Detach();
}

TEST_F(TextureResources, MemorySizeAndQualityLevels) {
  TRETexture texture;
  TRETextureRequest request;
  request.width = request.height = 256;
  request.format = 7;
  request.levels = 9;
  texture.InitFromRequest(request);
  // 65536 texels at half a byte are 32768 bytes; nine levels, each a quarter of the one before,
  // add up to 43690.5, and the fraction is dropped. The smallest levels are not rounded up to
  // whole blocks.
  EXPECT_EQ(texture.ComputeMemorySize(), 43690u);

  // Data saved without quality levels: legacy flag 0 gives 1, 1, 1, any
  // other flag 0, 0, 0.
  for (int32_t legacy : {0, 3}) {
    TRETextureResource saved;
    saved.legacyQuality = legacy;
    TEMemoryStream stream;
    {
      TEWriteStorageStream writer(&stream);
      // The data block without property 24.
      writer.SerializeEnum(&saved.legacyQuality, 4, 21);
      ASSERT_EQ(writer.Complete(), S_OK);
    }
    stream.Seek(0, 0);
    TRETextureResource read;
    // 7 is neither expected result, so the check passes only if reading really sets the levels.
    read.quality.SetAll(7);
    TEReadStorageStream reader(&stream);
    read.SerializeData(&reader);
    const int32_t want = legacy == 0 ? 1 : 0;
    EXPECT_EQ(read.quality.pc, want);
    EXPECT_EQ(read.quality.x360, want);
    EXPECT_EQ(read.quality.ps3, want);
  }
  EXPECT_STREQ(TRETextureResource().GetTypeTag(), "TX");
}

TEST_F(TextureResources, UsageTypeAndRoundTrip) {
  TRETextureResource* dxt = MakeResource("Rock", 4, 1);
  static_cast<TRECustomSurface*>(dxt->surfaces.GetItem(0))->SetSize(11, 4, 4);
  ASSERT_EQ(manager.Activate(), S_OK);
  EXPECT_EQ(dxt->usageType, 1);
  TRETextureResource* atlas = MakeResource("[particles]tx", 4, 1);
  static_cast<TRECustomSurface*>(atlas->surfaces.GetItem(0))->SetSize(11, 4, 4);
  EXPECT_EQ(atlas->usageType, 0);

  dxt->quality.pc = 2;
  dxt->legacyQuality = 1;
  TRETextureResource read;
  ASSERT_TRUE(testsupport::RoundTripData(*dxt, read));
  EXPECT_EQ(read.surfaces.GetCount(), 1);
  EXPECT_EQ(read.quality.pc, 2);
  // Stored levels win over the legacy flag: a flag of 1 alone would have read back as 0 here.
  EXPECT_EQ(read.quality.x360, 1);
  EXPECT_EQ(read.usageType, 1);
  EXPECT_EQ(read.GetDataSize(), read.GetSurfacesSize() + 4);
}

}  // namespace
