/*
 * Drives the graphics device through its own calls and checks what a caller can observe: result
 * codes, bytes of locked memory, pixels, reference counts, the call log and the draw records. A
 * test usually gets its device from the fixture's Make, which can take an adapter configuration,
 * and releases the resources it created itself. Refusals are tested beside accepted calls, often
 * one step either side of a limit, and a refused call is expected to leave its output pointer
 * null. The draw tests add a fixture that binds vertices, indices and a declaration and opens a
 * scene first. Some counters are compared with an earlier reading rather than with zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/Clock.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/tests/GfxTestSupport.h"

namespace gfxtest {
namespace {

// Empty classes that only give the tests below two suite names. Google Test requires every test of
// a suite to use the same fixture class, so a test that needs extra set-up needs a class of its
// own, as the draw tests have.
class GfxAdapterTest : public GfxTest {};
class GfxDeviceTest : public GfxTest {};

// --- Adapter ----------------------------------------------------------------------

TEST_F(GfxAdapterTest, ListsTheWindowLayersModesAndDesktop) {
  // The mode entries are width, height, refresh rate and a format number. The two 1024x768 entries
  // differ only in 5 against 4, so they fold into one mode of the 32-bit list; with 1600x900 that
  // makes the count of 2 below, and 1600x900 sits at index 1.
  plat::SetDesktopSize(1600, 900);
  plat::SetDisplayModes({{1024, 768, 60, 5}, {1024, 768, 60, 4}, {800, 600, 75, 1}, {640, 480, 60, 2},
                         {640, 480, 60, 6}, {1600, 900, 60, 5}});
  Adapter* adapter = CreateAdapter(kSdkVersion);
  ASSERT_NE(adapter, nullptr);
  DisplayMode desktop;
  ASSERT_EQ(adapter->GetAdapterDisplayMode(0, &desktop), kOk);
  EXPECT_EQ(desktop, (DisplayMode{1600, 900, 60, kFormatX8R8G8B8}));

  // Formats 4 and 5 are one 32-bit list; the 15-bit formats share theirs.
  ASSERT_EQ(adapter->GetAdapterModeCount(0, kFormatX8R8G8B8), 2u);
  DisplayMode mode;
  ASSERT_EQ(adapter->EnumAdapterModes(0, kFormatX8R8G8B8, 1, &mode), kOk);
  EXPECT_EQ(mode, (DisplayMode{1600, 900, 60, kFormatX8R8G8B8}));
  ASSERT_EQ(adapter->GetAdapterModeCount(0, kFormatR5G6B5), 1u);
  EXPECT_EQ(adapter->GetAdapterModeCount(0, kFormatX1R5G5B5), 1u);
  // The answer carries the format that was asked for, so the same 640x480 mode reads back as
  // A1R5G5B5 here although X1R5G5B5 was counted just above.
  ASSERT_EQ(adapter->EnumAdapterModes(0, kFormatA1R5G5B5, 0, &mode), kOk);
  EXPECT_EQ(mode, (DisplayMode{640, 480, 60, kFormatA1R5G5B5}));
  // Index 1 equals the count of this list, the first index past its end. The two counts that
  // follow show that an unsuitable format or an unknown adapter gives 0, because the count itself
  // is the return value and has no room for an error code.
  EXPECT_EQ(adapter->EnumAdapterModes(0, kFormatR5G6B5, 1, &mode), kInvalidCall);
  EXPECT_EQ(adapter->GetAdapterModeCount(0, kFormatA8R8G8B8), 0u);
  EXPECT_EQ(adapter->GetAdapterModeCount(1, kFormatX8R8G8B8), 0u);
  adapter->Release();
}

TEST_F(GfxAdapterTest, ConfigurationDecidesFormatsShadersAndQueries) {
  // Creation has two separate reasons to give null: a version other than kSdkVersion (31 against
  // 32), and a configuration that says no adapter is available.
  EXPECT_EQ(CreateAdapter(31), nullptr);
  AdapterConfig config;
  config.available = false;
  SetAdapterConfig(config);
  EXPECT_EQ(CreateAdapter(kSdkVersion), nullptr);

  // Starts again from the defaults so that `available` is true once more and only the settings
  // named below differ. Shader major 3 then shows up in the version words as 0xFFFE0000 | 3 << 8 =
  // 0xFFFE0300, and likewise with 0xFFFF for pixel shaders.
  config = AdapterConfig{};
  config.shaderMajor = 3;
  config.eventQueries = false;
  config.depthFormats = {kFormatD16, kFormatD24S8};
  config.multiSample = {{4, true}};
  Device* device = Make(config);
  ASSERT_NE(device, nullptr);
  Caps caps;
  ASSERT_EQ(device->GetDeviceCaps(&caps), kOk);
  EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0300u);
  EXPECT_EQ(caps.pixelShaderVersion, 0xFFFF0300u);
  EXPECT_EQ(device->CreateQuery(kQueryEvent, nullptr), kNotAvailable);

  const uint32_t display = kFormatX8R8G8B8;
  EXPECT_EQ(adapter_->CheckDeviceFormat(0, kDeviceHal, display, 0, kResourceTexture, kFormatDXT5), kOk);
  EXPECT_EQ(adapter_->CheckDeviceFormat(0, kDeviceHal, display, 0, kResourceTexture, kFormatR8G8B8), kNotAvailable);
  EXPECT_EQ(adapter_->CheckDeviceFormat(0, kDeviceHal, display, kUsageDepthStencil, kResourceSurface, kFormatD16),
            kOk);
  // D32 is a real depth format but is missing from the configured list of D16 and D24S8, so the
  // answer follows the configuration and not the format's kind.
  EXPECT_EQ(adapter_->CheckDeviceFormat(0, kDeviceHal, display, kUsageDepthStencil, kResourceSurface, kFormatD32),
            kNotAvailable);
  // Only the display format differs from the accepted DXT5 question above. A8R8G8B8 has no display
  // modes, so nothing can be used with it.
  EXPECT_EQ(adapter_->CheckDeviceFormat(0, kDeviceHal, kFormatA8R8G8B8, 0, kResourceTexture, kFormatDXT5),
            kNotAvailable);
  // Starts at 9 so that the 1 read back must have been written by the call. The entry {4, true}
  // grants four samples to a windowed device (the argument 1) and not to a full-screen one (0);
  // eight samples are not listed, and there the quality pointer may be null.
  uint32_t quality = 9;
  EXPECT_EQ(adapter_->CheckDeviceMultiSampleType(0, kDeviceHal, kFormatA8R8G8B8, 1, 4, &quality), kOk);
  EXPECT_EQ(quality, 1u);
  EXPECT_EQ(adapter_->CheckDeviceMultiSampleType(0, kDeviceHal, kFormatA8R8G8B8, 0, 4, &quality), kNotAvailable);
  EXPECT_EQ(adapter_->CheckDeviceMultiSampleType(0, kDeviceHal, kFormatD16, 1, 8, nullptr), kNotAvailable);
}

TEST_F(GfxAdapterTest, DeviceCreationChecksItsParameters) {
  SetAdapterConfig(AdapterConfig{});
  adapter_ = CreateAdapter(kSdkVersion);
  ASSERT_NE(adapter_, nullptr);
  Device* device = nullptr;
  PresentParameters windowed;
  // Each refusal below changes one thing: no window, no vertex processing flag, the reference
  // device type, a depth format, then a full-screen size. The result code separates a malformed
  // request (kInvalidCall) from a device type that is not offered (kNotAvailable).
  EXPECT_EQ(adapter_->CreateDevice(0, kDeviceHal, nullptr, kCreateHardwareVertexProcessing, &windowed, &device),
            kInvalidCall);
  EXPECT_EQ(adapter_->CreateDevice(0, kDeviceHal, window_, 0, &windowed, &device), kInvalidCall);
  EXPECT_EQ(adapter_->CreateDevice(0, kDeviceReference, window_, kCreateHardwareVertexProcessing, &windowed, &device),
            kNotAvailable);
  PresentParameters bad = windowed;
  bad.enableAutoDepthStencil = 1;
  bad.autoDepthStencilFormat = kFormatD15S1;
  EXPECT_EQ(adapter_->CreateDevice(0, kDeviceHal, window_, kCreateHardwareVertexProcessing, &bad, &device),
            kInvalidCall);
  PresentParameters full;
  full.windowed = 0;
  full.backBufferWidth = 1000;
  full.backBufferHeight = 700;
  full.backBufferFormat = kFormatX8R8G8B8;
  EXPECT_EQ(adapter_->CreateDevice(0, kDeviceHal, window_, kCreateHardwareVertexProcessing, &full, &device),
            kInvalidCall);
  // One pointer served all the refused calls above, so this single check shows that none of them
  // stored a device in it.
  EXPECT_EQ(device, nullptr);

  // A windowed back buffer takes the window's client size and the desktop's
  // format; a listed full-screen mode is accepted.
  ASSERT_EQ(adapter_->CreateDevice(0, kDeviceHal, window_, kCreateHardwareVertexProcessing, &windowed, &device_), kOk);
  // CreateDevice writes the values it settled on back into the caller's parameters: the zero size
  // becomes 640x480 and the unknown format the desktop's. The structure is therefore both input
  // and output, and a caller that reuses it passes on the filled-in numbers.
  EXPECT_EQ(windowed.backBufferWidth, 640u);
  EXPECT_EQ(windowed.backBufferHeight, 480u);
  EXPECT_EQ(windowed.backBufferFormat, kFormatX8R8G8B8);
  Viewport viewport;
  device_->GetViewport(&viewport);
  EXPECT_EQ(viewport, (Viewport{0, 0, 640, 480, 0.0f, 1.0f}));
  full.backBufferWidth = 1024;
  full.backBufferHeight = 768;
  EXPECT_EQ(device_->Reset(&full), kOk);

  // The configured result comes back from CreateDevice unchanged. Creating the adapter itself
  // still succeeds, so a caller has to check both steps and release the adapter even when it got
  // no device.
  AdapterConfig failing;
  failing.createDeviceResult = kOutOfMemory;
  SetAdapterConfig(failing);
  Adapter* other = CreateAdapter(kSdkVersion);
  Device* none = nullptr;
  EXPECT_EQ(other->CreateDevice(0, kDeviceHal, window_, kCreateHardwareVertexProcessing, &windowed, &none),
            kOutOfMemory);
  EXPECT_EQ(none, nullptr);
  other->Release();
}

// --- Locks -----------------------------------------------------------------------------

TEST_F(GfxDeviceTest, BufferLocksFollowTheInterfacesRules) {
  Device* device = Make();
  VertexBuffer* fixed = nullptr;
  VertexBuffer* dynamic = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, kUsageWriteOnly, 0, kPoolDefault, &fixed), kOk);
  ASSERT_EQ(device->CreateVertexBuffer(64, kUsageDynamic | kUsageWriteOnly, 0, kPoolDefault, &dynamic), kOk);
  void* data = nullptr;

  // A size of 0 means from the offset to the end, yet an offset of 64 in a 64-byte buffer is
  // refused even then. The huge size guards against wrapping: 4 + 0xFFFFFFFF is 3 in 32 bits and
  // would look as if it fitted. Discard and no-overwrite need a buffer created with kUsageDynamic.
  struct Case {
    const char* what;
    Buffer* buffer;
    uint32_t offset, size, flags;
    int32_t expected;
  } cases[] = {
      {"whole", fixed, 0, 0, 0, kOk},
      {"tail", fixed, 60, 4, kLockNoSysLock, kOk},
      {"past the end", fixed, 60, 8, 0, kInvalidCall},
      {"offset at the end", fixed, 64, 0, 0, kInvalidCall},
      {"huge size", fixed, 4, 0xFFFFFFFFu, 0, kInvalidCall},
      {"discard on a static buffer", fixed, 0, 0, kLockDiscard, kInvalidCall},
      {"no-overwrite on a static buffer", fixed, 0, 0, kLockNoOverwrite, kInvalidCall},
      {"discard on a dynamic buffer", dynamic, 0, 0, kLockDiscard | kLockNoSysLock, kOk},
      {"no-overwrite on a dynamic buffer", dynamic, 16, 16, kLockNoOverwrite, kOk},
  };
  // The cases share two buffers, so each must leave its buffer unlocked or the next one would fail
  // for the wrong reason. The extra Unlock at the end proves this: it must be refused after a
  // balanced pair as well as after a lock that never succeeded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.buffer->Lock(c.offset, c.size, &data, c.flags), c.expected);
    if (c.expected == kOk) {
      EXPECT_EQ(data, c.buffer->Bytes() + c.offset);
      EXPECT_EQ(c.buffer->Lock(0, 0, &data, 0), kInvalidCall);  // a second lock
      EXPECT_EQ(c.buffer->Unlock(), kOk);
    } else {
      EXPECT_EQ(data, nullptr);
    }
    EXPECT_EQ(c.buffer->Unlock(), kInvalidCall);  // nothing to unlock
  }
  fixed->Release();
  dynamic->Release();
}

TEST_F(GfxDeviceTest, DiscardPoisonsTheWholeBufferAndNoOverwriteKeepsIt) {
  Device* device = Make();
  IndexBuffer* buffer = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(32, kUsageDynamic, kFormatIndex16, kPoolDefault, &buffer), kOk);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), kOk);
  std::memset(data, 0x11, 32);
  buffer->Unlock();
  ASSERT_EQ(buffer->Lock(8, 8, &data, kLockNoOverwrite), kOk);
  buffer->Unlock();
  EXPECT_EQ(buffer->Bytes()[0], 0x11);
  // The range asked for is bytes 8 to 15, but a discard gives up the old contents of the whole
  // buffer, so all 32 bytes must turn to the poison value. Code that wrongly counts on old data
  // after a discard then sees it change. The no-overwrite lock before it left byte 0 at 0x11.
  ASSERT_EQ(buffer->Lock(8, 8, &data, kLockDiscard), kOk);
  buffer->Unlock();
  for (uint32_t i = 0; i < buffer->Size(); ++i) ASSERT_EQ(buffer->Bytes()[i], kPoisonByte) << i;
  buffer->Release();
}

TEST_F(GfxDeviceTest, TextureLevelsHaveTheDevicesPitchesAndLockRules) {
  Device* device = Make();
  // Worked sizes: ten 16-bit pixels take 20 bytes, already a multiple of 4; five 8-bit pixels
  // round up from 5 to 8, and 8 x 5 rows is 40. For DXT1 a 2x2 level still takes one whole 8-byte
  // block. For DXT5, 64 pixels are 16 blocks of 16 bytes, and 64 rows are 16 block rows, so 256 x
  // 16 = 4096.
  struct Case {
    uint32_t width, height, format;
    int32_t pitch;
    size_t bytes;
  } cases[] = {
      {10, 10, kFormatR5G6B5, 20, 200},  {10, 3, kFormatA8R8G8B8, 40, 120}, {2, 2, kFormatDXT1, 8, 8},
      {64, 64, kFormatDXT5, 256, 4096}, {5, 5, kFormatL8, 8, 40},
  };
  for (const Case& c : cases) {
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, 0, c.format, kPoolManaged, &texture), kOk);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    EXPECT_EQ(locked.pitch, c.pitch);
    EXPECT_EQ(texture->LevelSurface(0)->Pitch() * LevelRows(c.format, static_cast<int32_t>(c.height)),
              static_cast<int32_t>(c.bytes));
    texture->UnlockRect(0);
    texture->Release();
  }

  Texture* chain = nullptr;
  // A level count of 0 asks for the full chain. The sides halve and stop at 1: 64x16, 32x8, 16x4,
  // 8x2, 4x1, 2x1, 1x1, which is seven levels, the last with index 6.
  ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, kFormatDXT1, kPoolManaged, &chain), kOk);
  EXPECT_EQ(chain->GetLevelCount(), 7u);
  SurfaceDesc desc;
  ASSERT_EQ(chain->GetLevelDesc(6, &desc), kOk);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  LockedRect locked;
  // Rectangles on a compressed level must start on block edges; a left edge of 2 cuts through a
  // 4-pixel block. The exception is a level smaller than a block, where a 1x1 rectangle covers
  // everything there is.
  const Rect misaligned{2, 0, 8, 4}, aligned{4, 4, 8, 8}, edge{0, 0, 1, 1};
  EXPECT_EQ(chain->LockRect(0, &locked, &misaligned, 0), kInvalidCall);
  ASSERT_EQ(chain->LockRect(0, &locked, &aligned, 0), kOk);
  // The rectangle starts one block down and one block across. A row of the 64-pixel level is 16
  // blocks of 8 bytes, so the pointer lies 128 bytes for the block row plus 8 for the block beyond
  // the start of the level.
  EXPECT_EQ(static_cast<uint8_t*>(locked.bits) - chain->LevelSurface(0)->Bits(), 128 + 8);
  EXPECT_EQ(chain->LockRect(0, &locked, nullptr, 0), kInvalidCall);
  chain->UnlockRect(0);
  EXPECT_EQ(chain->LockRect(6, &locked, &edge, 0), kOk);  // a level smaller than a block
  EXPECT_EQ(chain->LockRect(7, &locked, nullptr, 0), kInvalidCall);
  // Locks are kept per level: level 6 is locked at this point, but that does not let level 5 be
  // unlocked.
  EXPECT_EQ(chain->UnlockRect(5), kInvalidCall);
  chain->UnlockRect(6);
  chain->Release();
  // A 16x16 texture has five levels at most (16, 8, 4, 2, 1), so six are refused rather than cut
  // down to five.
  EXPECT_EQ(device->CreateTexture(16, 16, 6, 0, kFormatDXT1, kPoolManaged, &chain), kInvalidCall);
  EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, kFormatR8G8B8, kPoolManaged, &chain), kInvalidCall);

  // Device memory: static textures and render targets refuse locks, dynamic
  // ones take discards.
  Texture* fixed = nullptr;
  Texture* target = nullptr;
  Texture* dynamic = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, kFormatA8R8G8B8, kPoolDefault, &fixed), kOk);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolDefault, &target), kOk);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, kUsageDynamic, kFormatA8R8G8B8, kPoolDefault, &dynamic), kOk);
  EXPECT_EQ(device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolManaged, &chain), kInvalidCall);
  EXPECT_EQ(fixed->LockRect(0, &locked, nullptr, 0), kInvalidCall);
  EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), kInvalidCall);
  // Unlike a dynamic buffer, a dynamic texture does not take the no-overwrite flag; discard is the
  // way to lock it again without keeping its contents.
  EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, kLockNoOverwrite), kInvalidCall);
  ASSERT_EQ(dynamic->LockRect(0, &locked, nullptr, kLockDiscard), kOk);
  EXPECT_EQ(static_cast<uint8_t*>(locked.bits)[0], kPoisonByte);
  dynamic->UnlockRect(0);
  fixed->Release();
  target->Release();
  dynamic->Release();
}

TEST_F(GfxDeviceTest, LevelSurfacesShareTheirTexturesCount) {
  Device* device = Make();
  CubeTexture* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(16, 0, 0, kFormatA8R8G8B8, kPoolManaged, &cube), kOk);
  EXPECT_EQ(cube->GetLevelCount(), 5u);
  Surface* face = nullptr;
  // A surface got this way has no count of its own: taking it raises the cube's count from 1 to 2,
  // and releasing the surface lowers the cube's. Level 1 of a 16-pixel cube is 8 wide.
  ASSERT_EQ(cube->GetCubeMapSurface(kFaceNegativeZ, 1, &face), kOk);
  EXPECT_EQ(cube->RefCount(), 2u);
  EXPECT_EQ(face->Width(), 8);
  // The refused call nulls `face` but drops no reference, so the one taken above is still held.
  // The next successful call makes the count 3, which is why the releases below return 2, 1 and 0.
  EXPECT_EQ(cube->GetCubeMapSurface(6, 0, &face), kInvalidCall);
  EXPECT_EQ(face, nullptr);
  ASSERT_EQ(cube->GetCubeMapSurface(kFaceNegativeZ, 1, &face), kOk);
  EXPECT_EQ(cube->Release(), 2u);
  EXPECT_EQ(face->Release(), 1u);
  EXPECT_EQ(face->Release(), 0u);  // the cube goes with its last reference
  // Taken as a starting value because the check below is for one more refused release than before,
  // not for a total of one.
  const int64_t before = OverReleaseCount();
  EXPECT_EQ(device->LiveObjects(), 0);
  Texture* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolManaged, &texture), kOk);
  // Binding a texture keeps it alive without adding to the count its owner sees, so the owner's
  // single Release returns 0 while the device can still use the texture. Unbinding it at the end
  // of the test drops that last hold.
  ASSERT_EQ(device->SetTexture(3, texture), kOk);
  EXPECT_EQ(texture->Release(), 0u);
  // Held by the binding: still usable, no longer counted, and a second
  // release is refused instead of freeing it twice.
  EXPECT_EQ(device->TextureAt(3), texture);
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(OverReleaseCount(), before + 1);
  EXPECT_EQ(device->SetTexture(3, nullptr), kOk);
}

// --- Reset and loss ---------------------------------------------------------------------------

TEST_F(GfxDeviceTest, ResetIsRefusedWhileADeviceMemoryObjectLives) {
  Device* device = Make();
  // A copy, because Reset takes a pointer to parameters it may change and the same values are
  // handed in again several times below.
  PresentParameters parameters = device->Parameters();
  VertexBuffer* managed = nullptr;
  VertexBuffer* fixed = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, kPoolManaged, &managed), kOk);
  ASSERT_EQ(device->CreateVertexBuffer(16, kUsageWriteOnly, 0, kPoolDefault, &fixed), kOk);
  void* data = nullptr;
  managed->Lock(0, 0, &data, 0);
  std::memset(data, 0x5C, 16);
  managed->Unlock();
  // Moves a state and a stream away from their starting values so that the successful reset has
  // something to undo: the cull mode must return to 3 and stream 0 to no buffer.
  device->SetRenderState(kRsCullMode, 1);
  device->SetStreamSource(0, managed, 0, 16);

  // Two buffers live but only the one in kPoolDefault counts, since managed memory survives a
  // reset. A refused reset is not harmless: it leaves the device in the not-reset state until the
  // buffer is released and a later Reset succeeds.
  EXPECT_EQ(device->LiveDeviceMemoryObjects(), 1);
  EXPECT_EQ(device->Reset(&parameters), kInvalidCall);
  EXPECT_EQ(device->TestCooperativeLevel(), kDeviceNotReset);
  fixed->Release();
  EXPECT_EQ(device->Reset(&parameters), kOk);
  EXPECT_EQ(device->TestCooperativeLevel(), kOk);

  // States and bindings start again; managed contents survive.
  EXPECT_EQ(device->RenderStateAt(kRsCullMode), 3u);
  EXPECT_EQ(device->StreamAt(0).buffer, nullptr);
  EXPECT_EQ(managed->Bytes()[15], 0x5C);
  managed->Release();

  // Held references to the device's own surfaces count too.
  Surface* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, kBackBufferMono, &backBuffer), kOk);
  Query* query = nullptr;
  ASSERT_EQ(device->CreateQuery(kQueryEvent, &query), kOk);
  // The two are the back buffer and the query. The device's own back buffer counts only while a
  // caller holds a reference to it, so forgetting to release it blocks a reset just as a forgotten
  // buffer does.
  EXPECT_EQ(device->LiveDeviceMemoryObjects(), 2);
  backBuffer->Release();
  query->Release();
  EXPECT_EQ(device->Reset(&parameters), kOk);
}

TEST_F(GfxDeviceTest, LossAndRecoveryFollowTheCooperativeLevel) {
  Device* device = Make();
  PresentParameters parameters = device->Parameters();
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  device->LoseDevice();
  EXPECT_EQ(device->TestCooperativeLevel(), kDeviceLost);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kDeviceLost);
  // A reset cannot end the lost state by itself. While the device is lost the call is refused with
  // kDeviceLost and changes nothing; the device must first move on to kDeviceNotReset.
  EXPECT_EQ(device->Reset(&parameters), kDeviceLost);
  EXPECT_EQ(device->TestCooperativeLevel(), kDeviceLost);
  // Drawing while lost does nothing and is not an error.
  EXPECT_EQ(device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kOk);
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kOk);
  EXPECT_EQ(device->DrawCount(), 0);

  // Moves the device from lost to ready for a reset. Present still answers kDeviceLost in this
  // middle state, so only TestCooperativeLevel tells a caller that it is time to call Reset.
  device->AllowReset();
  EXPECT_EQ(device->TestCooperativeLevel(), kDeviceNotReset);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kDeviceLost);
  ASSERT_EQ(device->Reset(&parameters), kOk);
  EXPECT_EQ(device->TestCooperativeLevel(), kOk);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  // The log counts calls, not successes: the refused reset made while the device was lost is one
  // of the two.
  EXPECT_EQ(device->CallCount("Reset"), 2);
}

// --- Draws -----------------------------------------------------------------------------------

class GfxDrawTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Device* device = Make();
    ASSERT_NE(device, nullptr);
    // One vertex is 16 bytes: three floats for the position, then a 4-byte colour at offset 12.
    // That is the stride bound below, and the vertex buffer holds exactly six such vertices,
    // numbered 0 to 5. The draw tests depend on these sizes for their limits.
    const VertexElement elements[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0},
                                      {0, 12, kDeclColor, 0, kUsageColor, 0},
                                      kDeclEnd};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, 3, &declaration_), kOk);
    ASSERT_EQ(device->CreateVertexBuffer(16 * 6, kUsageWriteOnly, 0, kPoolManaged, &vertices_), kOk);
    ASSERT_EQ(device->CreateIndexBuffer(2 * 6, kUsageWriteOnly, kFormatIndex16, kPoolManaged, &indices_), kOk);
    void* data = nullptr;
    indices_->Lock(0, 0, &data, 0);
    // Two triangles that between them use vertex 5, the last one in the buffer. Raising the base
    // vertex by one, or declaring one vertex fewer in a draw, is therefore enough to go out of
    // range.
    const uint16_t values[] = {0, 1, 2, 2, 1, 5};
    std::memcpy(data, values, sizeof values);
    indices_->Unlock();
    device->SetVertexDeclaration(declaration_);
    device->SetStreamSource(0, vertices_, 0, 16);
    device->SetIndices(indices_);
    device->BeginScene();
  }
  // Google Test runs this even when an ASSERT stopped SetUp half way, so each pointer is checked
  // before use. The scene is closed and the fixture's own references dropped before the base class
  // takes its turn.
  void TearDown() override {
    if (device_) device_->EndScene();
    if (declaration_) declaration_->Release();
    if (vertices_) vertices_->Release();
    if (indices_) indices_->Release();
    GfxTest::TearDown();
  }

  VertexDeclaration* declaration_ = nullptr;
  VertexBuffer* vertices_ = nullptr;
  IndexBuffer* indices_ = nullptr;
};

TEST_F(GfxDrawTest, DrawsThatBreakARuleAreRefused) {
  Device* device = device_;
  // The largest draws that fit: two triangles use six vertices, or six indices, with none to
  // spare. They show that the set-up is valid, so each refusal below comes from the one thing it
  // changes.
  ASSERT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 2), kOk);
  ASSERT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 6, 0, 2), kOk);

  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 1, 2), kInvalidCall);   // seven vertices
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleStrip, 0, 5), kInvalidCall);  // seven vertices
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 0), kInvalidCall);
  EXPECT_EQ(device->DrawPrimitive(7, 0, 1), kInvalidCall);
  // Guards the range check against wrapping: 0xFFFFFFFF + 3 is 2 in 32 bits and would seem to lie
  // inside the buffer.
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0xFFFFFFFFu, 1), kInvalidCall);
  EXPECT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 6, 3, 2), kInvalidCall);  // indices 3-8
  EXPECT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 5, 0, 2), kInvalidCall);  // index 5 outside
  EXPECT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleList, 1, 0, 6, 0, 2), kInvalidCall);  // vertex 6
  // The base vertex is signed and added to each index, so with -1 the index 0 would read the
  // vertex before the start of the buffer.
  EXPECT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleList, -1, 0, 6, 0, 1), kInvalidCall);

  // Stream offsets move the range.
  device->SetStreamSource(0, vertices_, 16, 16);
  // The 16-byte offset skips one vertex, leaving five, and two triangles need six.
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 2), kInvalidCall);
  device->SetStreamSource(0, vertices_, 0, 16);

  void* data = nullptr;
  vertices_->Lock(0, 0, &data, 0);
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kInvalidCall);
  vertices_->Unlock();
  indices_->Lock(0, 0, &data, 0);
  EXPECT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 6, 0, 1), kInvalidCall);
  indices_->Unlock();

  device->SetIndices(nullptr);
  EXPECT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 6, 0, 1), kInvalidCall);
  device->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kInvalidCall);
  device->SetStreamSource(0, vertices_, 0, 16);
  device->SetVertexDeclaration(nullptr);
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kInvalidCall);
  // A vertex format can replace a declaration. Position and diffuse colour take 12 + 4 bytes,
  // which matches the bound stride of 16. Setting a declaration again further down clears the
  // format to 0, so the one set last is in force.
  device->SetFVF(kFvfXyz | kFvfDiffuse);
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kOk);

  // A declaration reading stream 1 needs it bound.
  const VertexElement twoStreams[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0},
                                      {1, 0, kDeclFloat2, 0, kUsageTexCoord, 0},
                                      kDeclEnd};
  VertexDeclaration* both = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(twoStreams, 3, &both), kOk);
  device->SetVertexDeclaration(both);
  EXPECT_EQ(device->Fvf(), 0u);
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kInvalidCall);
  // Three vertices at a stride of 8 read 24 of the 96 bytes. One buffer may feed two streams, each
  // with its own offset and stride.
  device->SetStreamSource(1, vertices_, 0, 8);
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kOk);
  both->Release();

  device->EndScene();
  EXPECT_EQ(device->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kInvalidCall);
  device->BeginScene();
  // Only accepted draws are counted: the two at the start, the one with a vertex format and the
  // one with both streams bound.
  EXPECT_EQ(device->DrawCount(), 4);
}

TEST_F(GfxDrawTest, EachDrawLeavesARecordOfItsState) {
  Device* device = device_;
  Texture* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolManaged, &texture), kOk);
  device->SetTexture(1, texture);
  // These states are given values other than their defaults so that the text below proves the
  // record read them from the device. The blend group then begins 1,5,6 and the depth group has 0
  // in its second place.
  device->SetRenderState(kRsAlphaBlendEnable, 1);
  device->SetRenderState(kRsSrcBlend, 5);
  device->SetRenderState(kRsDestBlend, 6);
  device->SetRenderState(kRsZWriteEnable, 0);
  device->SetRenderState(kRsCullMode, 1);
  device->SetRenderState(kRsColorWriteEnable, 7);
  device->SetRenderState(kRsStencilEnable, 1);
  const Viewport viewport{10, 20, 100, 50, 0.0f, 0.5f};
  ASSERT_EQ(device->SetViewport(&viewport), kOk);
  // A strip of two triangles uses four indices; starting at index 2 it reads indices 2 to 5, the
  // last four in the buffer.
  ASSERT_EQ(device->DrawIndexedPrimitive(kPrimitiveTriangleStrip, 0, 0, 6, 2, 2), kOk);
  ASSERT_EQ(device->DrawRecords().size(), 1u);
  const DrawRecord& record = device->DrawRecords().back();
  EXPECT_EQ(record.textures[1], texture->Id());
  EXPECT_EQ(record.renderTargets[0], device->ImplicitSwapChain()->BackBuffer(0)->Id());
  auto id = [](const Object* object) { return std::to_string(object->Id()); };
  // The whole text is compared, so a change to the order or format of any field shows up here.
  // Objects appear by their ids, which are looked up at run time, and 0 stands for an empty slot.
  // The write masks read 7,15,15,15 because only target 0's mask was changed.
  EXPECT_EQ(record.ToString(),
            "draw 1: type 5 count 2 indexed base 0 start 0 vertices 6 index 2 vs 0 ps 0 decl " + id(declaration_) +
                " fvf 0x0 stream " + id(vertices_) + "+0/16 ib " + id(indices_) + " textures 0," + id(texture) +
                ",0,0,0,0,0,0,0,0,0,0,0,0,0,0 targets " + id(device->ImplicitSwapChain()->BackBuffer(0)) +
                ",0,0,0 depth " + id(device->DepthStencil()) +
                " viewport 10,20,100,50,0,0.5 blend 1,5,6,1,0,2,1,1 z 1,0,4 cull 1 write 7,15,15,15 stencil "
                "1,8,0,4294967295,4294967295,1,1,1,0,8,1,1,1");
  texture->Release();
}

TEST_F(GfxDeviceTest, ShaderCodeAndDeclarationsAreCheckedAndCopied) {
  Device* device = Make();
  const uint32_t vertexCode[] = {0xFFFE0200u, 0x0000001Fu, 0x0000FFFFu};
  const uint32_t pixelCode[] = {0xFFFF0200u, 0x0000FFFFu};
  const uint32_t model4[] = {0xFFFF0400u, 0x0000FFFFu};
  const uint32_t noEnd[] = {0xFFFE0200u, 0x0000001Fu};
  VertexShader* vs = nullptr;
  PixelShader* ps = nullptr;
  // The refused programs are, in turn: one without an end token, one whose version word belongs to
  // the other shader kind, one of 10 bytes that is not a whole number of words, and one too short
  // to hold anything after its version.
  EXPECT_EQ(device->CreateVertexShader(noEnd, sizeof noEnd, &vs), kInvalidCall);
  EXPECT_EQ(device->CreateVertexShader(pixelCode, sizeof pixelCode, &vs), kInvalidCall);
  EXPECT_EQ(device->CreateVertexShader(vertexCode, sizeof vertexCode - 2, &vs), kInvalidCall);
  EXPECT_EQ(device->CreateVertexShader(vertexCode, 4, &vs), kInvalidCall);
  EXPECT_EQ(device->CreatePixelShader(vertexCode, sizeof vertexCode, &ps), kInvalidCall);
  EXPECT_EQ(device->CreatePixelShader(model4, sizeof model4, &ps), kInvalidCall);  // above the adapter's 3.0
  ASSERT_EQ(device->CreateVertexShader(vertexCode, sizeof vertexCode, &vs), kOk);
  ASSERT_EQ(device->CreatePixelShader(pixelCode, sizeof pixelCode, &ps), kOk);
  uint32_t size = 0;
  // With no buffer given, the call only reports the size, in bytes rather than words: three words
  // are 12.
  ASSERT_EQ(vs->GetFunction(nullptr, &size), kOk);
  EXPECT_EQ(size, sizeof vertexCode);
  EXPECT_EQ(vs->Code(), std::vector<uint32_t>(vertexCode, vertexCode + 3));
  vs->Release();
  ps->Release();

  const VertexElement good[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0}, {0, 12, kDeclFloat2, 0, kUsageTexCoord, 0},
                                kDeclEnd, {0, 0, kDeclFloat1, 0, kUsageNormal, 0}};
  const VertexElement unterminated[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0}};
  const VertexElement twice[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0}, {0, 12, kDeclFloat3, 0, kUsagePosition, 0},
                                 kDeclEnd};
  // Offset 2 breaks the 4-byte alignment of elements, and stream 8 is one past the last of the
  // eight streams, 0 to 7. The array `twice` gives two elements the same usage and usage index,
  // which leaves the position ambiguous.
  const VertexElement misaligned[] = {{0, 2, kDeclFloat3, 0, kUsagePosition, 0}, kDeclEnd};
  const VertexElement badStream[] = {{8, 0, kDeclFloat3, 0, kUsagePosition, 0}, kDeclEnd};
  VertexDeclaration* declaration = nullptr;
  EXPECT_EQ(device->CreateVertexDeclaration(unterminated, 1, &declaration), kInvalidCall);
  // The array is the same one accepted below with a limit of 4. A limit of 2 stops before the end
  // element at index 2, so the declaration counts as unterminated and nothing past the limit is
  // relied on.
  EXPECT_EQ(device->CreateVertexDeclaration(good, 2, &declaration), kInvalidCall);
  EXPECT_EQ(device->CreateVertexDeclaration(twice, 3, &declaration), kInvalidCall);
  EXPECT_EQ(device->CreateVertexDeclaration(misaligned, 2, &declaration), kInvalidCall);
  EXPECT_EQ(device->CreateVertexDeclaration(badStream, 2, &declaration), kInvalidCall);
  ASSERT_EQ(device->CreateVertexDeclaration(good, 4, &declaration), kOk);  // read up to the end element
  // Room for two elements and the end element. The count that comes back includes the end element,
  // so a caller must size its array for it. The fourth element of `good` lies behind the end and
  // is not part of the declaration.
  VertexElement copy[3];
  uint32_t count = 0;
  ASSERT_EQ(declaration->GetDeclaration(copy, &count), kOk);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(copy[1], good[1]);
  EXPECT_EQ(copy[2], kDeclEnd);
  declaration->Release();
}

// --- Clears, copies, presents ------------------------------------------------------------------

uint32_t PixelAt(const Surface* surface, int32_t x, int32_t y) {
  uint32_t value = 0;
  // Works only for formats of 4 bytes per pixel, and checks no bounds, so callers pass coordinates
  // inside the surface. Rows are stepped by the pitch, not by width times 4, and memcpy avoids
  // reading a word through a byte pointer.
  std::memcpy(&value, surface->Bits() + y * surface->Pitch() + x * 4, 4);
  return value;
}

TEST_F(GfxDeviceTest, ClearWritesTheViewportOfTargetsAndDepth) {
  Device* device = Make();
  Surface* target = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(8, 8, kFormatA8R8G8B8, 0, 0, 1, &target), kOk);
  ASSERT_EQ(device->SetRenderTarget(0, target), kOk);
  const Viewport viewport{2, 2, 4, 4, 0.0f, 1.0f};
  // Must come after SetRenderTarget, because binding target 0 sets the viewport to that target's
  // full size and would overwrite this one.
  device->SetViewport(&viewport);
  const Rect rect{0, 0, 3, 8};
  // The cleared area is the overlap of rectangle and viewport: columns 0 to 2 against 2 to 5 leave
  // column 2, and rows 0 to 7 against 2 to 5 leave rows 2 to 5.
  ASSERT_EQ(device->Clear(1, &rect, kClearTarget | kClearZBuffer | kClearStencil, 0xFF336699u, 0.5f, 7), kOk);
  EXPECT_EQ(PixelAt(target, 2, 2), 0xFF336699u);
  EXPECT_EQ(PixelAt(target, 2, 5), 0xFF336699u);
  EXPECT_EQ(PixelAt(target, 3, 2), 0u);  // outside the rect
  EXPECT_EQ(PixelAt(target, 1, 2), 0u);  // outside the viewport
  const Surface* depth = device->DepthStencil();
  // Depth is in the upper 24 bits and stencil in the lower 8. The depth 0.5 scales to 8388607.5
  // and rounds to 0x800000, so the pixel is 0x80000007. The stencil-only clear that follows must
  // replace the low byte and ignore the depth it is given.
  EXPECT_EQ(PixelAt(depth, 2, 2), (static_cast<uint32_t>(0.5 * 16777215.0 + 0.5) << 8) | 7u);
  ASSERT_EQ(device->Clear(0, nullptr, kClearStencil, 0, 0.0f, 0x12), kOk);
  EXPECT_EQ(PixelAt(depth, 2, 2) & 0xFFu, 0x12u);
  EXPECT_EQ(PixelAt(depth, 2, 2) >> 8, static_cast<uint32_t>(0.5 * 16777215.0 + 0.5));

  EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), kInvalidCall);
  // A rectangle count of 1 without rectangles is refused rather than taken as the whole viewport,
  // which needs a count of 0.
  EXPECT_EQ(device->Clear(1, nullptr, kClearTarget, 0, 1.0f, 0), kInvalidCall);
  Surface* plainDepth = nullptr;
  ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, kFormatD24X8, 0, 0, 0, &plainDepth), kOk);
  device->SetDepthStencilSurface(plainDepth);
  EXPECT_EQ(device->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0), kInvalidCall);
  EXPECT_EQ(device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);
  device->SetDepthStencilSurface(nullptr);
  EXPECT_EQ(device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kInvalidCall);
  target->Release();
  plainDepth->Release();
}

// The scissor rectangle starts as the back buffer, follows render target 0
// and cuts clears while its test is on (the viewport still cuts them too).
TEST_F(GfxDeviceTest, TheScissorRectangleCutsClearsWhileItsTestIsOn) {
  Device* device = Make();
  Rect rect;
  ASSERT_EQ(device->GetScissorRect(&rect), kOk);
  EXPECT_EQ(rect, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(device->SetScissorRect(nullptr), kInvalidCall);
  EXPECT_EQ(device->GetScissorRect(nullptr), kInvalidCall);
  Surface* target = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(8, 8, kFormatA8R8G8B8, 0, 0, 1, &target), kOk);
  ASSERT_EQ(device->SetRenderTarget(0, target), kOk);
  ASSERT_EQ(device->GetScissorRect(&rect), kOk);
  EXPECT_EQ(rect, (Rect{0, 0, 8, 8}));
  const Rect scissor{1, 1, 6, 3};
  ASSERT_EQ(device->SetScissorRect(&scissor), kOk);
  ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF0000FFu, 1.0f, 0), kOk);
  EXPECT_EQ(PixelAt(target, 7, 7), 0xFF0000FFu);  // test off: the whole viewport
  device->SetRenderState(kRsScissorTestEnable, 1);
  const Viewport viewport{0, 0, 4, 8, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  // The scissor covers columns 1 to 5 and rows 1 to 2, the viewport columns 0 to 3, so only
  // columns 1 to 3 of rows 1 and 2 turn red. The earlier blue shows wherever the clear was cut.
  ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0), kOk);
  EXPECT_EQ(PixelAt(target, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(target, 3, 2), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(target, 0, 1), 0xFF0000FFu);  // left of the rectangle
  EXPECT_EQ(PixelAt(target, 1, 3), 0xFF0000FFu);  // below it
  EXPECT_EQ(PixelAt(target, 4, 1), 0xFF0000FFu);  // in it, outside the viewport
  // A rectangle with its edges swapped is accepted and acts as an empty one: the clear succeeds
  // and writes nothing, so the blue from the first clear remains.
  const Rect inverted{5, 5, 2, 2};
  ASSERT_EQ(device->SetScissorRect(&inverted), kOk);
  ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF00FF00u, 1.0f, 0), kOk);
  EXPECT_EQ(PixelAt(target, 3, 3), 0xFF0000FFu);
  target->Release();
}

TEST_F(GfxDeviceTest, StretchRectCopiesSameLayoutSurfaces) {
  Device* device = Make();
  Surface* source = nullptr;
  Surface* wide = nullptr;
  Surface* other = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(2, 2, kFormatA8R8G8B8, 0, 0, 1, &source), kOk);
  ASSERT_EQ(device->CreateRenderTarget(4, 2, kFormatA8R8G8B8, 0, 0, 1, &wide), kOk);
  ASSERT_EQ(device->CreateRenderTarget(2, 2, kFormatR5G6B5, 0, 0, 0, &other), kOk);
  const uint32_t pixels[] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  // Lays out black and blue in the upper row, green and red in the lower.
  for (int i = 0; i < 4; ++i) std::memcpy(source->Bits() + (i / 2) * source->Pitch() + (i % 2) * 4, &pixels[i], 4);

  ASSERT_EQ(device->StretchRect(source, nullptr, wide, nullptr, kFilterPoint), kOk);
  EXPECT_EQ(PixelAt(wide, 0, 0), pixels[0]);
  EXPECT_EQ(PixelAt(wide, 1, 0), pixels[0]);
  EXPECT_EQ(PixelAt(wide, 2, 1), pixels[3]);
  ASSERT_EQ(device->StretchRect(source, nullptr, wide, nullptr, kFilterLinear), kOk);
  // The centre of target column 1 maps back to (1 + 0.5) x 2 / 4 - 0.5 = 0.25 between the source
  // columns. A quarter of 255 is 63.75, which rounds to 64, or 0x40.
  EXPECT_EQ(PixelAt(wide, 1, 0) & 0xFFu, 0x40u);  // a quarter of the way to blue
  const Rect outside{0, 0, 3, 2};
  EXPECT_EQ(device->StretchRect(source, &outside, wide, nullptr, kFilterPoint), kInvalidCall);
  EXPECT_EQ(device->StretchRect(source, nullptr, other, nullptr, kFilterPoint), kInvalidCall);
  // Between the two 32-bit layouts: into A8R8G8B8 the alpha is opaque.
  Surface* xrgb = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(2, 2, kFormatX8R8G8B8, 0, 0, 1, &xrgb), kOk);
  ASSERT_EQ(device->StretchRect(source, nullptr, xrgb, nullptr, kFilterPoint), kOk);
  EXPECT_EQ(PixelAt(xrgb, 1, 0), pixels[1]);
  // Written straight into memory because the test needs an X8R8G8B8 pixel whose unused top byte is
  // 0. Copying it to a format with alpha must give 0xFF there and not carry the zero over.
  const uint32_t clearAlpha = 0x000000FFu;
  std::memcpy(xrgb->Bits(), &clearAlpha, 4);
  ASSERT_EQ(device->StretchRect(xrgb, nullptr, source, nullptr, kFilterPoint), kOk);
  EXPECT_EQ(PixelAt(source, 0, 0), 0xFF0000FFu);
  xrgb->Release();
  EXPECT_EQ(device->StretchRect(source, nullptr, source, nullptr, kFilterPoint), kInvalidCall);
  EXPECT_EQ(device->StretchRect(source, nullptr, wide, nullptr, kFilterAnisotropic), kInvalidCall);
  Texture* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, &managed), kOk);
  // Both ends of the copy must be in device memory, so a managed level is refused as the source
  // and, on the next line, as the target.
  EXPECT_EQ(device->StretchRect(managed->LevelSurface(0), nullptr, wide, nullptr, kFilterPoint), kInvalidCall);
  EXPECT_EQ(device->StretchRect(source, nullptr, managed->LevelSurface(0), nullptr, kFilterPoint), kInvalidCall);
  managed->Release();
  source->Release();
  wide->Release();
  other->Release();
}

// Clears and same-size copies of part of a surface: every pixel of the
// rectangle, nothing beside it, in 16- and 32-bit layouts.
TEST_F(GfxDeviceTest, PartialClearsAndSameSizeCopiesStayInTheirRectangles) {
  Device* device = Make();
  struct Case {
    uint32_t format;
    int32_t bytes;
    uint32_t cleared;  // the bytes 0xFF336699 packs to
  };
  // For R5G6B5 the colour reduces to red 6, green 25 and blue 19: 6 << 11 | 25 << 5 | 19 = 0x3333.
  // The 32-bit formats keep the colour as given, including the top byte of X8R8G8B8.
  const Case cases[] = {{kFormatR5G6B5, 2, 0x3333u}, {kFormatA8R8G8B8, 4, 0xFF336699u}, {kFormatX8R8G8B8, 4, 0xFF336699u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    Surface* target = nullptr;
    Surface* copy = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(7, 5, c.format, 0, 0, 1, &target), kOk);
    ASSERT_EQ(device->CreateRenderTarget(7, 5, c.format, 0, 0, 1, &copy), kOk);
    // Reads as many bytes as the format has per pixel; `value` starts at 0 so that the upper half
    // of a 16-bit pixel compares as zero. Seven 16-bit pixels are 14 bytes, not a multiple of 4,
    // so stepping rows by the pitch matters here.
    auto pixel = [&](const Surface* s, int32_t x, int32_t y) {
      uint32_t value = 0;
      std::memcpy(&value, s->Bits() + y * s->Pitch() + x * c.bytes, static_cast<size_t>(c.bytes));
      return value;
    };
    ASSERT_EQ(device->SetRenderTarget(0, target), kOk);
    const Viewport whole{0, 0, 7, 5, 0.0f, 1.0f};
    device->SetViewport(&whole);
    const Rect rect{1, 1, 6, 4};
    ASSERT_EQ(device->Clear(1, &rect, kClearTarget, 0xFF336699u, 1.0f, 0), kOk);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        const bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
        EXPECT_EQ(pixel(target, x, y), inside ? c.cleared : 0u) << x << "," << y;
      }
    // Columns 5-6 of rows 3-4 (one cleared pixel) onto columns 3-4 of rows
    // 1-2 of the copy.
    const Rect from{5, 3, 7, 5}, to{3, 1, 5, 3};
    // Of the four pixels copied, only source (5,3) lies in the cleared area, as its right and
    // bottom edges 6 and 4 are exclusive. It lands on (3,1); the other three bring zeros.
    ASSERT_EQ(device->StretchRect(target, &from, copy, &to, kFilterPoint), kOk);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x)
        EXPECT_EQ(pixel(copy, x, y), x == 3 && y == 1 ? c.cleared : 0u) << x << "," << y;
    target->Release();
    copy->Release();
  }
}

TEST_F(GfxDeviceTest, PresentKeepsTheFrameForTheFrontBufferCopy) {
  Device* device = Make();
  ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0x00102030u, 1.0f, 0), kOk);
  EXPECT_EQ(device->BeginScene(), kOk);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kInvalidCall);  // inside a scene
  EXPECT_EQ(device->EndScene(), kOk);
  EXPECT_EQ(device->EndScene(), kInvalidCall);
  const Rect some{0, 0, 1, 1};
  EXPECT_EQ(device->Present(&some, nullptr, nullptr, nullptr), kInvalidCall);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
  EXPECT_EQ(device->ImplicitSwapChain()->PresentCount(), 1);

  Texture* shot = nullptr;
  // Larger than the 640x480 frame on purpose: column 639 is the last with picture and column 640
  // must be opaque black. Alpha comes back as 0xFF although the frame was cleared with alpha 0.
  ASSERT_EQ(device->CreateTexture(800, 500, 1, 0, kFormatA8R8G8B8, kPoolScratch, &shot), kOk);
  Surface* surface = nullptr;
  shot->GetSurfaceLevel(0, &surface);
  ASSERT_EQ(device->GetFrontBufferData(0, surface), kOk);
  EXPECT_EQ(PixelAt(surface, 0, 0), 0xFF102030u);
  EXPECT_EQ(PixelAt(surface, 639, 479), 0xFF102030u);
  EXPECT_EQ(PixelAt(surface, 640, 0), 0xFF000000u);
  surface->Release();
  shot->Release();

  Texture* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, kFormatA8R8G8B8, kPoolManaged, &managed), kOk);
  EXPECT_EQ(device->GetFrontBufferData(0, managed->LevelSurface(0)), kInvalidCall);
  managed->Release();

  // Additional swap chains keep frames of their own.
  PresentParameters parameters;
  parameters.backBufferWidth = 32;
  parameters.backBufferHeight = 16;
  SwapChain* chain = nullptr;
  ASSERT_EQ(device->CreateAdditionalSwapChain(&parameters, &chain), kOk);
  Surface* backBuffer = nullptr;
  ASSERT_EQ(chain->GetBackBuffer(0, kBackBufferMono, &backBuffer), kOk);
  device->SetRenderTarget(0, backBuffer);
  device->Clear(0, nullptr, kClearTarget, 0xFFFFFFFFu, 1.0f, 0);
  ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), kOk);
  EXPECT_EQ(chain->Front().width, 32u);
  EXPECT_EQ(chain->Front().pixels[0], 0xFFFFFFFFu);
  // Presenting the second chain leaves the implicit chain's own last frame as it was, while the
  // device's front buffer copy below follows the most recent present and returns white.
  EXPECT_EQ(device->ImplicitSwapChain()->Front().pixels[0], 0xFF102030u);
  // The screen shows what was presented last, through whichever chain.
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolScratch, &shot), kOk);
  ASSERT_EQ(device->GetFrontBufferData(0, shot->LevelSurface(0)), kOk);
  EXPECT_EQ(PixelAt(shot->LevelSurface(0), 0, 0), 0xFFFFFFFFu);
  shot->Release();
  backBuffer->Release();
  EXPECT_EQ(device->LiveDeviceMemoryObjects(), 1);
  chain->Release();
}

// Lights by any index: set ones are read back, enabling one never set makes
// the default light, lighting takes the first eight enabled by index, and a
// reset forgets lights and material. Unknown types, bad ranges, null
// arguments and lights never set are refused.
TEST_F(GfxDeviceTest, LightsAndTheMaterialAreKeptAndChecked) {
  Device* device = Make();
  Light point;
  point.type = kLightPoint;
  point.range = 5.0f;
  point.position = {1, 2, 3};
  Light read;
  EXPECT_EQ(device->SetLight(1000, &point), kOk);
  ASSERT_EQ(device->GetLight(1000, &read), kOk);
  EXPECT_EQ(read.position.z, 3.0f);
  // Starts at 1 so that the 0 read back must have been written: setting a light does not enable
  // it.
  int32_t enabled = 1;
  ASSERT_EQ(device->GetLightEnable(1000, &enabled), kOk);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(device->GetLight(7, &read), kInvalidCall);
  EXPECT_EQ(device->GetLightEnable(7, &enabled), kInvalidCall);
  EXPECT_EQ(device->LightEnable(7, 1), kOk);
  ASSERT_EQ(device->GetLight(7, &read), kOk);
  EXPECT_EQ(read.type, kLightDirectional);
  EXPECT_EQ(read.diffuse.r, 1.0f);
  EXPECT_EQ(read.direction.z, 1.0f);

  Light bad = point;
  // Types outside 1 to 3 fail whatever the range. For point and spot lights the range must be
  // finite and not negative; NaN has its own case because it compares false with everything and
  // slips through a plain `range < 0` test.
  for (const auto& [type, range] : {std::pair{0u, 1.0f}, {4u, 1.0f}, {kLightPoint, -1.0f},
                                    {kLightSpot, std::numeric_limits<float>::infinity()},
                                    {kLightSpot, std::numeric_limits<float>::quiet_NaN()}}) {
    bad.type = type;
    bad.range = range;
    EXPECT_EQ(device->SetLight(3, &bad), kInvalidCall) << type << " " << range;
  }
  // The range is still the NaN left by the last round of the loop, so acceptance shows that the
  // range is not checked for this type.
  bad.type = kLightDirectional;  // a directional light has no range
  EXPECT_EQ(device->SetLight(3, &bad), kOk);
  EXPECT_EQ(device->SetLight(3, nullptr), kInvalidCall);

  // Ten enabled, from index 20 down (each with its index as range): the
  // first eight by index are lit with.
  ASSERT_EQ(device->LightEnable(7, 0), kOk);
  // Enabled from high to low, so that taking lights in order of enabling would give 20 to 13. By
  // index the eight are 11 to 18, and 19 and 20 are left out.
  for (uint32_t index = 20; index > 10; --index) {
    Light light = point;
    light.range = static_cast<float>(index);
    ASSERT_EQ(device->SetLight(index, &light), kOk);
    ASSERT_EQ(device->LightEnable(index, 1), kOk);
  }
  const std::vector<Light> active = device->ActiveLights();
  ASSERT_EQ(active.size(), kMaxActiveLights);
  EXPECT_EQ(active.front().range, 11.0f);
  EXPECT_EQ(active.back().range, 18.0f);

  Material material;
  material.power = 12.0f;
  EXPECT_EQ(device->SetMaterial(&material), kOk);
  Material readMaterial;
  ASSERT_EQ(device->GetMaterial(&readMaterial), kOk);
  EXPECT_EQ(readMaterial.power, 12.0f);
  EXPECT_EQ(device->SetMaterial(nullptr), kInvalidCall);
  EXPECT_EQ(device->GetMaterial(nullptr), kInvalidCall);

  PresentParameters parameters = device->Parameters();
  ASSERT_EQ(device->Reset(&parameters), kOk);
  EXPECT_EQ(device->GetLight(1000, &read), kInvalidCall);
  EXPECT_TRUE(device->ActiveLights().empty());
  ASSERT_EQ(device->GetMaterial(&readMaterial), kOk);
  EXPECT_EQ(readMaterial.power, 0.0f);
}

// The vertex samplers (257-260) are there with shader model 3 only; draw
// records keep listing the 16 pixel samplers.
TEST_F(GfxDeviceTest, VertexSamplersComeWithShaderModelThree) {
  for (const uint32_t model : {2u, 3u}) {
    SCOPED_TRACE(model);
    AdapterConfig config;
    config.shaderMajor = model;
    Device* device = Make(config);
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, kFormatA8R8G8B8, kPoolManaged, &texture), kOk);
    const int32_t expected = model == 3 ? kOk : kInvalidCall;
    for (uint32_t sampler : {kVertexSampler0, kVertexSampler0 + 3}) {
      EXPECT_EQ(device->SetTexture(sampler, texture), expected);
      EXPECT_EQ(device->SetSamplerState(sampler, kSampMagFilter, kFilterLinear), expected);
      uint32_t value = 0;
      EXPECT_EQ(device->GetSamplerState(sampler, kSampMagFilter, &value), expected);
      EXPECT_EQ(device->TextureAt(sampler), model == 3 ? texture : nullptr);
    }
    // The numbers just outside each valid run: 16 follows the pixel samplers 0 to 15, while 256
    // and 261 enclose 257 to 260. They are refused under both shader models.
    for (uint32_t sampler : {16u, kVertexSampler0 - 1, kVertexSampler0 + 4}) {
      EXPECT_EQ(device->SetTexture(sampler, texture), kInvalidCall);
      EXPECT_EQ(device->SetSamplerState(sampler, kSampMagFilter, kFilterLinear), kInvalidCall);
    }
    EXPECT_EQ(device->GetSamplerState(kVertexSampler0 + 1, kSampMagFilter, nullptr), kInvalidCall);
    // The pixel samplers' states are their own.
    uint32_t pixelFilter = 0;
    ASSERT_EQ(device->GetSamplerState(0, kSampMagFilter, &pixelFilter), kOk);
    EXPECT_EQ(pixelFilter, kFilterPoint);
    texture->Release();
    // The device goes before its adapter, and both must reach 0. The pointers are then nulled so
    // that the next round's Make and the fixture's clean-up do not meet released objects.
    EXPECT_EQ(device_->Release(), 0u);  // the bound texture is let go
    EXPECT_EQ(adapter_->Release(), 0u);
    device_ = nullptr;
    adapter_ = nullptr;
  }
}

TEST_F(GfxDeviceTest, StatesAreRecordedAndCheckedAgainstTheirTables) {
  Device* device = Make();
  uint32_t value = 0;
  ASSERT_EQ(device->SetRenderState(kRsZFunc, 2), kOk);
  ASSERT_EQ(device->GetRenderState(kRsZFunc, &value), kOk);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(device->SetRenderState(256, 1), kInvalidCall);
  EXPECT_EQ(device->SetSamplerState(15, kSampMaxAnisotropy, 8), kOk);
  EXPECT_EQ(device->SetSamplerState(16, kSampMaxAnisotropy, 8), kInvalidCall);
  EXPECT_EQ(device->GetTextureStageState(3, kTssTexCoordIndex, &value), kOk);
  // The coordinate index starts as the stage's own number, not 0, so stage 3 reads coordinate set
  // 3.
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(device->SetTextureStageState(8, 1, 1), kInvalidCall);

  float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The count is in registers of four floats, not in floats. Two registers from 254 fill 254 and
  // 255, the last of 256; from 255 they would reach 256. The final float of register 255 is then
  // constants[7], which is 8.
  EXPECT_EQ(device->SetVertexShaderConstantF(254, constants, 2), kOk);
  EXPECT_EQ(device->SetVertexShaderConstantF(255, constants, 2), kInvalidCall);
  EXPECT_EQ(device->SetPixelShaderConstantF(223, constants, 1), kOk);
  EXPECT_EQ(device->SetPixelShaderConstantF(224, constants, 1), kInvalidCall);
  EXPECT_EQ(device->VertexConstants()[255 * 4 + 3], 8.0f);

  Matrix view{};
  view.m[3][0] = 5.0f;
  EXPECT_EQ(device->SetTransform(kTransformView, &view), kOk);
  EXPECT_EQ(device->SetTransform(4, &view), kInvalidCall);
  Matrix read;
  device->GetTransform(kTransformProjection, &read);
  // The projection was never set, so it reads back with 1 at this diagonal place; the view matrix
  // set above does not spill into it.
  EXPECT_EQ(read.m[2][2], 1.0f);
  const float plane[4] = {0, 1, 0, -2};
  EXPECT_EQ(device->SetClipPlane(5, plane), kOk);
  EXPECT_EQ(device->SetClipPlane(6, plane), kInvalidCall);
  const Viewport tooWide{0, 0, 641, 480, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&tooWide), kInvalidCall);

  Surface* extra = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(64, 64, kFormatR32F, 0, 0, 0, &extra), kOk);
  EXPECT_EQ(device->SetRenderTarget(3, extra), kOk);
  EXPECT_EQ(device->SetRenderTarget(4, extra), kInvalidCall);
  EXPECT_EQ(device->SetRenderTarget(0, nullptr), kInvalidCall);
  EXPECT_EQ(device->SetDepthStencilSurface(extra), kInvalidCall);
  ASSERT_EQ(device->SetRenderTarget(0, extra), kOk);
  Viewport viewport;
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.width, 64u);
  extra->Release();

  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(65535 - i);
  device->SetGammaRamp(0, kGammaNoCalibration, &ramp);
  EXPECT_EQ(device->Gamma().green[255], 65280);

  // The refused call for state 256 is logged as well, which makes two. Calls are found by their
  // text, with states written as numbers: kRsZFunc appears as 23.
  EXPECT_EQ(device->CallCount("SetRenderState"), 2);
  EXPECT_EQ(device->FindCall("SetRenderState(23, 2)"), device->FindCall("SetRenderState(23, 2)", 0));
  EXPECT_GE(device->FindCall("SetSamplerState(15, 10, 8)"), 0);
  device->ClearCallLog();
  EXPECT_EQ(device->CallCount("SetRenderState"), 0);
  EXPECT_TRUE(device->CallLog().empty());
}

// The configuration takes a plain function pointer for its clock, which cannot carry state, so the
// time lives in a global. The test sets it before the device is made.
uint64_t g_now = 0;
uint64_t TestClock() { return g_now; }

TEST_F(GfxDeviceTest, EventQueriesAnswerOnceTheClockPassesTheLatency) {
  AdapterConfig config;
  config.queryLatencyMicroseconds = 500;
  config.clock = &TestClock;
  g_now = 1000;
  Device* device = Make(config);
  Query* query = nullptr;
  ASSERT_EQ(device->CreateQuery(kQueryEvent, &query), kOk);
  EXPECT_EQ(device->CreateQuery(9, nullptr), kNotAvailable);
  uint32_t done = 0;
  EXPECT_EQ(query->GetData(&done, sizeof done, kGetDataFlush), kOk);  // never issued
  EXPECT_EQ(query->Issue(kIssueBegin), kInvalidCall);
  // Issued at 1000 with a latency of 500 microseconds, the query is ready at exactly 1500 and not
  // at 1499. Before any issue it already answers as done, so a caller polling an unused query does
  // not wait for ever. Passing no data buffer just polls.
  ASSERT_EQ(query->Issue(kIssueEnd), kOk);
  EXPECT_EQ(query->GetData(&done, sizeof done, kGetDataFlush), kFalse);
  g_now = 1499;
  EXPECT_EQ(query->GetData(nullptr, 0, kGetDataFlush), kFalse);
  g_now = 1500;
  EXPECT_EQ(query->GetData(&done, sizeof done, kGetDataFlush), kOk);
  EXPECT_EQ(done, 1u);
  device->LoseDevice();
  EXPECT_EQ(query->GetData(&done, sizeof done, 0), kDeviceLost);
  query->Release();
}

TEST_F(GfxDeviceTest, TheDefaultClockIsThePlatformCounter) {
  plat::FakeClock clock;
  clock.frequency = 2000000;
  clock.count = 6000000;
  plat::InstallFakeClock(&clock);
  Device* device = Make();
  // The counter is turned into microseconds: 6000000 counts at 2000000 per second are 3 seconds,
  // or 3000000.
  EXPECT_EQ(device->Now(), 3000000u);
  // The fake clock is a local variable, so it has to be uninstalled before the test returns and
  // its storage goes away.
  plat::InstallFakeClock(nullptr);
}

TEST_F(GfxDeviceTest, ReleaseReportsWhatIsStillHeld) {
  Device* device = Make();
  VertexBuffer* kept = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(48, kUsageWriteOnly, 0, kPoolDefault, &kept), kOk);
  const int64_t live = LiveObjectCount();
  device->AddRef();
  EXPECT_EQ(device->Release(), 1u);
  EXPECT_EQ(device->Release(), 0u);
  device_ = nullptr;
  // The report is made when the count reaches 0, not by the earlier release that returned 1. It
  // lists the buffer that is still held, with its size, pool and usage; the 0x8 is
  // kUsageWriteOnly.
  const LiveObjectReport report = LastLiveObjectReport();
  EXPECT_EQ(report.liveObjects, 1);
  EXPECT_EQ(report.text, "vertex buffer #" + std::to_string(kept->Id()) + " (48 bytes, pool 0, usage 0x8)\n");
  // The buffer outlives the device's release; its device is gone for callers.
  Device* owner = nullptr;
  EXPECT_EQ(kept->GetDevice(&owner), kInvalidCall);
  EXPECT_EQ(kept->Release(), 0u);
  // The reading was taken while the device and the buffer were both alive; the two objects fewer
  // are those two.
  EXPECT_EQ(LiveObjectCount(), live - 2);
}

}  // namespace
}  // namespace gfxtest
