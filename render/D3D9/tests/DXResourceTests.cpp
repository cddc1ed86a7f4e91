// The device objects over the headless graphics device: pools, usages and
// locks as the device keeps them, texture conversion through the engine's
// installed pixel routines, unbinding on destruction, and the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/File.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/tests/GfxTestSupport.h"
#include "render/D3D9/DXDevice.h"
#include "render/D3D9/DXFormats.h"
#include "render/D3D9/DXResources.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Module/RenderModule.h"
#include "testsupport/TempGameFolder.h"

namespace {

using namespace plat::gfx;

// These are plain table lookups and need no graphics device, so the case runs outside the fixture.
TEST(DXTables, FormatsBothWaysDepthsPrimitivesAndElements) {
  // Codes that survive the trip to a device format and back. Codes 18 and 23 are kept out because
  // they convert one way: they give a device format, but that format gives -1 on the way back, so
  // either would fail the second check in the loop.
  const int32_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 24};
  for (int32_t code : codes) {
    EXPECT_NE(DeviceFormatOfCode(code), kFormatUnknown) << code;
    EXPECT_EQ(CodeOfDeviceFormat(DeviceFormatOfCode(code)), code) << code;
  }
  EXPECT_EQ(DeviceFormatOfCode(18), kFormatR32F);
  EXPECT_EQ(CodeOfDeviceFormat(kFormatR32F), -1);
  EXPECT_EQ(DeviceFormatOfCode(23), kFormatG16R16F);
  EXPECT_EQ(CodeOfDeviceFormat(kFormatG16R16F), -1);
  EXPECT_EQ(DeviceFormatOfCode(21), kFormatUnknown);
  EXPECT_EQ(CodeOfDeviceFormat(kFormatA8), -1);
  EXPECT_EQ(CodeOfDeviceFormat(kFormatUnknown), -1);

  // The position in the array is the depth code, so a format has to sit at its own code. The two
  // unknown entries pin the ends: code 0 and code 8 both mean no depth format.
  const uint32_t depths[] = {kFormatUnknown, kFormatD32,    kFormatD24S8,       kFormatD24X8,
                             kFormatD24X4S4, kFormatD16,    kFormatD16Lockable, kFormatD15S1, kFormatUnknown};
  for (int32_t code = 0; code <= 8; ++code) EXPECT_EQ(DeviceDepthFormatOfCode(code), depths[code]) << code;

  namespace gfx = plat::gfx;
  // Indexed by primitive type. Type 5 lies just past the last known one and, like -1 below, gives
  // 0 instead of a primitive.
  const uint32_t primitives[] = {gfx::kPrimitiveTriangleList, gfx::kPrimitiveTriangleStrip,
                                 gfx::kPrimitiveTriangleFan,  gfx::kPrimitiveLineList,
                                 gfx::kPrimitiveLineStrip,    0};
  for (int32_t type = 0; type <= 5; ++type) EXPECT_EQ(DevicePrimitiveOfType(type), primitives[type]);
  EXPECT_EQ(DevicePrimitiveOfType(-1), 0u);

  struct Element {
    uint32_t code;
    uint8_t type, usage;
  };
  // Type and usage are looked up separately, so an element can have a usage and still no type:
  // kElementBlendIndex gives kDeclUnused while 0x0b0b0000, with the same blend index usage, gives
  // kDeclUByte4. The raw codes stand for elements that are tested without a named constant.
  const Element elements[] = {
      {kElementPosition, kDeclFloat3, kUsagePosition},     {kElementNormal, kDeclFloat3, kUsageNormal},
      {kElementTexCoord, kDeclFloat2, kUsageTexCoord},     {kElementColor, kDeclColor, kUsageColor},
      {kElementColorRotated, kDeclUnused, kUsageColor},  {kElementTangentW, kDeclFloat4, kUsageTangent},
      {kElementBlendWeight, kDeclFloat1, kUsageBlendWeight}, {kElementBlendIndex, kDeclUnused, kUsageBlendIndices},
      {0x0b0b0000, kDeclUByte4, kUsageBlendIndices},        {0x02080000, kDeclFloat3, kUsageBinormal},
      {kElementPadding1, kDeclFloat1, kUsageSample},    {0x011b0000, kDeclFloat2, kUsageTexCoord},
  };
  for (const Element& e : elements) {
    EXPECT_EQ(DeclarationTypeOfElement(e.code), e.type) << std::hex << e.code;
    EXPECT_EQ(DeclarationUsageOfElement(e.code), e.usage) << std::hex << e.code;
  }

  // Flag 1 selects the managed pool and flag 2 the default pool. The usage for flag 2, 0x208, is
  // 0x200 and 0x8 together, and the 0x200 part is what sets a dynamic buffer apart from the plain
  // 0x8 one.
  EXPECT_EQ(BufferPlacementOfFlags(1).pool, kPoolManaged);
  EXPECT_EQ(BufferPlacementOfFlags(3).usage, 0x10u);
  EXPECT_EQ(BufferPlacementOfFlags(2).pool, kPoolDefault);
  EXPECT_EQ(BufferPlacementOfFlags(2).usage, 0x208u);
  EXPECT_EQ(BufferPlacementOfFlags(8).usage, 0x8u);
}

// Adds the engine module to the headless graphics setup, since ConvertFormat works through pixel
// routines that the module installs. Buffer sizes in the tests follow from format_: 4 vertices of
// 24 bytes make 96.
class DXResources : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    ASSERT_GE(InitRenderEngineModule(), 0);  // installs the pixel conversion
    format_.SetKind(TREVertexFormat::kKindTransformedTexture);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp, so the module goes while the graphics fixture
    // beneath it still stands.
    ShutdownRenderEngineModule();
    gfxtest::GfxTest::TearDown();
  }

  TREVertexFormat format_;  // 24 bytes a vertex
};

TEST_F(DXResources, BuffersOfNoElementsMakeNothing) {
  Device* device = Make();
  // The baseline for the check further down: refused creations must not leave a graphics object
  // alive on the device.
  const int32_t live = device->LiveObjects();
  VertexBuffer* vertices = nullptr;
  EXPECT_EQ(CreateDirect3DVertexBuffer(format_, device, 0, &vertices, 0), E_FAIL);
  EXPECT_EQ(CreateDirect3DVertexBuffer(format_, device, -3, &vertices, 2), E_FAIL);
  EXPECT_EQ(vertices, nullptr);

  TDXIndexBuffer* indices = new TDXIndexBuffer;
  // Unlike the vertex call, this one takes the engine's buffer and fills it in itself. With a
  // count of 0 it fails and the recorded count and size stay zero.
  EXPECT_EQ(CreateDirect3DIndexBuffer(0, 0, indices, device, 1), E_FAIL);
  EXPECT_EQ(indices->indexCount, 0);
  EXPECT_EQ(indices->byteSize, 0u);
  // An unknown size code is recorded and refused.
  EXPECT_EQ(CreateDirect3DIndexBuffer(6, 0, indices, device, 3), -2);
  EXPECT_EQ(indices->GetDirect3DBuffer(), nullptr);
  EXPECT_EQ(device->LiveObjects(), live);
  TREIndexBufferLock lock;
  // With no graphics buffer attached there is nothing to lock, and both calls report -1.
  EXPECT_EQ(indices->Lock(&lock), -1);
  EXPECT_EQ(indices->Unlock(), -1);
  indices->Release();
}

TEST_F(DXResources, BuffersArePlacedByTheirFlagsAndLockAsTheyAreUsed) {
  Device* device = Make();
  TDXVertexBuffer* buffers[3] = {new TDXVertexBuffer, new TDXVertexBuffer, new TDXVertexBuffer};
  // The index doubles as the buffer's role below: 0 is the static buffer, 1 the managed one and 2
  // the dynamic one.
  const int32_t flags[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    VertexBuffer* made = nullptr;
    ASSERT_EQ(CreateDirect3DVertexBuffer(format_, device, 4, &made, flags[i]), kOk);
    EXPECT_EQ(made->Size(), 96u);
    // Creation hands back just the graphics buffer, so the engine's object is completed by hand.
    // Lock later reports this vertexCount and points at this format. The attached buffer now
    // belongs to the wrapper: nothing here releases it separately, and the reset below succeeds
    // once the wrappers are released.
    buffers[i]->AttachDirect3DBuffer(made);
    buffers[i]->vertexCount = 4;
    buffers[i]->format = format_;
  }
  EXPECT_EQ(buffers[0]->GetDirect3DBuffer()->GetUsage(), 0x8u);
  EXPECT_EQ(buffers[1]->GetDirect3DBuffer()->GetPool(), kPoolManaged);
  EXPECT_EQ(buffers[2]->GetDirect3DBuffer()->GetUsage(), 0x208u);
  EXPECT_FALSE(buffers[1]->IsDynamic());
  EXPECT_TRUE(buffers[2]->IsDynamic());

  // A dynamic buffer: a plain lock discards (the device poisons it), an
  // appending one keeps what is there.
  TDXVertexBuffer* dynamic = buffers[2];
  TREBufferLock lock;
  ASSERT_EQ(dynamic->Lock(&lock), kOk);
  EXPECT_EQ(lock.vertexCount, 4);
  EXPECT_EQ(lock.format, &dynamic->format);
  // Byte 95 is the last of the 96, so finding poison there shows that the discard covered the
  // whole buffer.
  EXPECT_EQ(lock.data[95], kPoisonByte);
  std::memset(lock.data, 0x11, 96);
  TREBufferLock second;
  // The refused second lock leaves the first one intact, and the first still unlocks normally.
  EXPECT_LT(dynamic->Lock(&second), 0);  // one lock at a time
  ASSERT_EQ(dynamic->Unlock(&lock), kOk);
  EXPECT_EQ(lock.data, nullptr);
  // Offset 48 is the start of the third vertex (2 * 24) and size 24 covers that one vertex. Unlock
  // cleared the data pointer, so the same record can serve for the next lock.
  lock.append = 1;
  lock.offset = 48;
  lock.size = 24;
  ASSERT_EQ(dynamic->Lock(&lock), kOk);
  EXPECT_EQ(lock.data, dynamic->GetDirect3DBuffer()->Bytes() + 48);
  // The 0x11 written under the first lock is still there. A discarding lock would have replaced it
  // with the poison byte.
  EXPECT_EQ(lock.data[0], 0x11);
  dynamic->Unlock(&lock);
  // The size is still 24 from the append above, so the range would end at 114 in a buffer of 96
  // bytes.
  lock.offset = 90;
  EXPECT_LT(dynamic->Lock(&lock), 0);  // past the end
  // The lock flags: discard and no system lock, then no-overwrite.
  const std::string id = "#" + std::to_string(dynamic->GetDirect3DBuffer()->Id());
  // FindCall gives a negative result when no such call was logged. An offset and size of 0 ask for
  // the whole buffer, and 0x2800 is 0x2000 (discard) with 0x800 (no system lock).
  EXPECT_GE(device->FindCall("Lock(" + id + ", 0, 0, 0x2800)"), 0);
  EXPECT_GE(device->FindCall("Lock(" + id + ", 48, 24, 0x1000)"), 0);

  // Static buffers lock plainly: their contents stay.
  TDXVertexBuffer* fixed = buffers[0];
  TREBufferLock whole;
  ASSERT_EQ(fixed->Lock(&whole), kOk);
  whole.data[0] = 0x42;
  fixed->Unlock(&whole);
  ASSERT_EQ(fixed->Lock(&whole), kOk);
  EXPECT_EQ(whole.data[0], 0x42);
  fixed->Unlock(&whole);
  // 0x800 alone, without the discard or the no-overwrite bit, which is why the 0x42 outlived the
  // unlock.
  EXPECT_GE(device->FindCall("Lock(#" + std::to_string(fixed->GetDirect3DBuffer()->Id()) + ", 0, 0, 0x800)"), 0);

  // A reset is refused while a default-pool buffer lives; managed ones
  // survive it.
  PresentParameters parameters = device->Parameters();
  EXPECT_EQ(device->Reset(&parameters), kInvalidCall);
  // The static and the dynamic buffer both go before the second attempt; the managed one stays and
  // must still lock after the reset.
  buffers[0]->Release();
  buffers[2]->Release();
  EXPECT_EQ(device->Reset(&parameters), kOk);
  ASSERT_EQ(buffers[1]->Lock(&whole), kOk);
  buffers[1]->Unlock(&whole);
  buffers[1]->Release();

  // Never given a graphics buffer, so both calls fail with -1, and Unlock does so even when the
  // lock record is null.
  TDXVertexBuffer empty;
  EXPECT_EQ(empty.Lock(&whole), -1);
  EXPECT_EQ(empty.Unlock(&whole), -1);
  EXPECT_EQ(empty.Unlock(nullptr), -1);
}

TEST_F(DXResources, IndexBuffersRecordTheirSizeAndLockWhole) {
  Device* device = Make();
  TDXIndexBuffer* wide = new TDXIndexBuffer;
  // Six indices with size code 2 take 4 bytes each, 24 in all. Lock reports the size code, 2, and
  // not the 4 bytes, so a caller has to translate it before stepping through the data.
  ASSERT_EQ(CreateDirect3DIndexBuffer(6, 2, wide, device, 2), kOk);
  EXPECT_EQ(wide->byteSize, 24u);
  EXPECT_EQ(wide->GetDirect3DBuffer()->Size(), 24u);
  EXPECT_EQ(wide->GetDirect3DBuffer()->IndexSize(), 4u);
  TREIndexBufferLock lock;
  ASSERT_EQ(wide->Lock(&lock), kOk);
  EXPECT_EQ(lock.indexSize, 2);
  EXPECT_EQ(lock.count, 6);
  EXPECT_EQ(lock.data[23], kPoisonByte);  // dynamic: discarded
  EXPECT_EQ(wide->Unlock(), kOk);

  TDXIndexBuffer* narrow = new TDXIndexBuffer;
  // Size code 1 means 2 bytes an index, so 3 indices take 6 bytes.
  ASSERT_EQ(CreateDirect3DIndexBuffer(3, 1, narrow, device, 1), kOk);
  EXPECT_EQ(narrow->GetDirect3DBuffer()->Size(), 6u);
  EXPECT_EQ(narrow->GetDirect3DBuffer()->GetPool(), kPoolManaged);
  ASSERT_EQ(narrow->Lock(&lock), kOk);
  EXPECT_EQ(lock.indexSize, 1);
  narrow->Unlock();
  wide->Release();
  narrow->Release();
}

// A managed A8R8G8B8 texture of 4 x 4 and 2 levels, level 0 filled from
// `pixel` (x, y).
TDXTexture* MakeTexture(Device* device, uint32_t (*pixel)(int, int)) {
  Texture* made = nullptr;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a pointer. The caller owns the result and has to Release it.
  EXPECT_EQ(ext::CreateTexture(device, 4, 4, 2, 0, kFormatA8R8G8B8, kPoolManaged, &made), kOk);
  TDXTexture* texture = new TDXTexture;
  texture->AttachDirect3DTexture(made);
  // Attaching fills in the width and the level count but the format code is set here; 5 is the
  // engine's code for A8R8G8B8. ConvertFormat compares its target with the texture's format, and
  // Lock reports it.
  texture->format = 5;
  TRESurfaceRecord record;
  EXPECT_EQ(texture->Lock(&record, 0), kOk);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t value = pixel(x, y);
      // Rows are stepped by the pitch the lock reports, which need not equal the width times 4.
      // Level 1 is left unfilled.
      std::memcpy(record.pixels + y * record.pitch + x * 4, &value, 4);
    }
  texture->Unlock(&record, 0);
  return texture;
}

TEST_F(DXResources, TexturesLockTheirLevelsAndConvertThroughThePixelRoutines) {
  Device* device = Make();
  // Red grows with x and blue with y, while green stays 0 and alpha full. Texel (3, 2) is
  // therefore 0xFFC00080, the one read back after the conversion.
  TDXTexture* texture = MakeTexture(device, [](int x, int y) { return 0xFF000000u | (x * 0x40u) << 16 | y * 0x40u; });
  EXPECT_EQ(texture->width, 4);
  EXPECT_EQ(texture->levelCount, 2);
  EXPECT_EQ(texture->memorySize, 0u);
  TRESurfaceRecord record;
  // Level 1 of a 4 x 4 texture is 2 x 2, and 2 texels of 4 bytes give the pitch of 8. Level 2 does
  // not exist in a texture of two levels, so locking it fails.
  ASSERT_EQ(texture->Lock(&record, 1), kOk);
  EXPECT_EQ(record.width, 2);
  EXPECT_EQ(record.height, 2);
  EXPECT_EQ(record.format, 5);
  EXPECT_EQ(record.pitch, 8);
  texture->Unlock(&record, 1);
  EXPECT_LT(texture->Lock(&record, 2), 0);

  Texture* before = texture->GetDirect3DTexture();
  // Converting to the format it already has succeeds without making a new graphics texture.
  EXPECT_EQ(texture->ConvertFormat(5), 0);
  EXPECT_EQ(texture->GetDirect3DTexture(), before);

  // Into DXT the pixel routines refuse: nothing changes, nothing is left over.
  const int32_t live = device->LiveObjects();
  EXPECT_EQ(texture->ConvertFormat(7), -1);
  EXPECT_EQ(texture->GetDirect3DTexture(), before);
  EXPECT_EQ(texture->format, 5);
  EXPECT_EQ(device->LiveObjects(), live);

  // A real conversion swaps in a new graphics texture and lets the old one go, so the live count
  // is unchanged. From here on the old pointer may be compared but not used.
  ASSERT_EQ(texture->ConvertFormat(1), 0);
  EXPECT_NE(texture->GetDirect3DTexture(), before);
  EXPECT_EQ(texture->format, 1);
  EXPECT_EQ(texture->GetDirect3DTexture()->Format(), kFormatR5G6B5);
  EXPECT_EQ(device->LiveObjects(), live);
  ASSERT_EQ(texture->Lock(&record, 0), kOk);
  uint16_t value;
  std::memcpy(&value, record.pixels + 2 * record.pitch + 3 * 2, 2);
  // Texel (3, 2) again, now 2 bytes wide: red 0xC0 >> 3 is 24, shifted to 0xC000, and blue 0x80 >>
  // 3 is 16, giving 0xC010. Green adds nothing.
  EXPECT_EQ(value, (0xC0 >> 3) << 11 | (0x80 >> 3));
  texture->Unlock(&record, 0);
  texture->Release();
}

TEST_F(DXResources, TexturesSaveAsDdsAndBmp) {
  testsupport::TempGameFolder folder;
  ASSERT_TRUE(plat::CreateDirectory("C:\\shots"));
  Device* device = Make();
  TDXTexture* texture = MakeTexture(device, [](int, int) { return 0xFF336699u; });
  // SaveAsDds appends the .dds extension itself, while SaveAsBmp is given the full name; the paths
  // read back below depend on this.
  ASSERT_EQ(texture->SaveAsDds("C:\\shots\\level"), kOk);
  ASSERT_EQ(texture->SaveAsBmp("C:\\shots\\level.bmp"), kOk);
  for (const char* path : {"C:\\shots\\level.dds", "C:\\shots\\level.bmp"}) {
    const plat::FileHandle file =
        plat::OpenFile(path, plat::kAccessRead, plat::kShareRead, plat::FileCreation::OpenExisting);
    ASSERT_NE(file, plat::kInvalidFile) << path;
    std::vector<uint8_t> bytes(plat::GetFileSize(file));
    uint32_t got = 0;
    plat::ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &got);
    plat::CloseFile(file);
    Image image;
    // The decoder gets the bytes without a name or a format, so both files have to be recognisable
    // from their contents.
    ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), &image), kOk) << path;
    EXPECT_EQ(image.levels[0].width, 4);
  }
  // A texture without a graphics texture can be neither saved nor converted.
  TDXTexture none;
  EXPECT_EQ(none.SaveAsDds("C:\\shots\\none"), -1);
  EXPECT_EQ(none.ConvertFormat(1), -1);
  texture->Release();
}

TEST_F(DXResources, CubeFacesOutsideTheSixLockTheFirst) {
  Device* device = Make();
  CubeTexture* made = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, kFormatA8R8G8B8, kPoolManaged, &made), kOk);
  TDXCubeTexture* cube = new TDXCubeTexture;
  cube->AttachDirect3DTexture(made);
  cube->width = cube->height = 4;
  cube->format = 5;
  // Each pass writes a different byte: 0x13 for face 3, 0x19 for face 9 and 0x0F for face -1. The
  // last two land on face 0, where the later write wins, so the order of the list matters to the
  // check below.
  for (int32_t face : {3, 9, -1}) {
    cube->currentFace = face;
    TRESurfaceRecord record;
    ASSERT_EQ(cube->Lock(&record, 0), kOk) << face;
    record.pixels[0] = static_cast<uint8_t>(0x10 + face);
    ASSERT_EQ(cube->Unlock(&record, 0), kOk);
  }
  EXPECT_EQ(made->FaceSurface(3, 0)->Bits()[0], 0x13);
  EXPECT_EQ(made->FaceSurface(0, 0)->Bits()[0], 0x10 - 1);  // 9, then -1, on face 0
  // Cube textures do not support saving or conversion, and conversion has its own code, -2, where
  // a flat texture without a graphics texture gives -1.
  EXPECT_EQ(cube->SaveAsDds("x"), -1);
  EXPECT_EQ(cube->SaveAsBmp("x"), -1);
  EXPECT_EQ(cube->ConvertFormat(1), -2);
  EXPECT_TRUE(cube->IsKindOf(TRECubeTexture::kClassId));
  EXPECT_EQ(cube->GetClassId(), 0x93049u);
  cube->Release();
}

TEST_F(DXResources, DestroyedObjectsUnbindThemselvesFromTheirDevice) {
  Device* graphics = Make();
  TDXDevice device;
  Texture* made = nullptr;
  ASSERT_EQ(graphics->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolManaged, &made), kOk);
  TDXTexture* texture = new TDXTexture;
  texture->AttachDirect3DTexture(made);
  // Listing a resource or binding it to a stage does not keep it alive: the single Release below
  // destroys the texture although it is listed once and bound twice.
  AddDeviceResource(&device.textures, texture, -1);
  ASSERT_EQ(device.SetTexture(0, texture), 0);
  ASSERT_EQ(device.SetTexture(3, texture), 0);

  VertexBuffer* buffer = nullptr;
  ASSERT_EQ(CreateDirect3DVertexBuffer(format_, graphics, 2, &buffer, 1), kOk);
  TDXVertexBuffer* vertices = new TDXVertexBuffer;
  vertices->AttachDirect3DBuffer(buffer);
  AddDeviceResource(&device.vertexBuffers, vertices, -1);
  // Bound by writing the slots directly. Two slots hold the same buffer to show that its
  // destruction clears both, unlike the texture stages.
  device.boundVertexBuffers[1] = vertices;
  device.boundVertexBuffers[5] = vertices;

  TDXVertexShader* shader = new TDXVertexShader;  // no graphics shader: unbound all the same
  AddDeviceResource(&device.vertexShaders, shader, -1);
  device.vertexShader = shader;
  TDXPixelShader* pixels = new TDXPixelShader;
  AddDeviceResource(&device.pixelShaders, pixels, -1);
  device.pixelShader = pixels;

  texture->Release();
  EXPECT_EQ(device.stages[0].texture, nullptr);
  EXPECT_EQ(device.stages[3].texture, texture);  // the first stage only, as the device unbinds
  // The stage still holds the address of the destroyed texture, so it is cleared by hand before
  // the device goes out of scope.
  device.stages[3].texture = nullptr;
  EXPECT_EQ(device.textures.GetCount(), 0);
  vertices->Release();
  EXPECT_EQ(device.boundVertexBuffers[1], nullptr);
  EXPECT_EQ(device.boundVertexBuffers[5], nullptr);
  shader->Release();
  EXPECT_EQ(device.vertexShader, nullptr);
  pixels->Release();
  EXPECT_EQ(device.pixelShader, nullptr);
}

TEST(DXDeviceClasses, RegisteringTwiceOnlyCounts) {
  // Other code may already hold the engine module, so the counts below are measured against this
  // value and not against zero.
  const int32_t modules = GetRenderEngineModuleCount();
  ASSERT_EQ(RegisterDirect3DDeviceClasses(), 0);
  EXPECT_EQ(GetRenderEngineModuleCount(), modules + 1);
  ASSERT_EQ(RegisterDirect3DDeviceClasses(), 0);
  // Two registrations are counted, but the engine module is taken once, by the first. The module
  // is given back when the count returns to 0, not at the first release.
  EXPECT_EQ(GetDirect3DDeviceClassesCount(), 2);
  EXPECT_EQ(GetRenderEngineModuleCount(), modules + 1);

  TERef made;
  ASSERT_EQ(CreateObjectByClassId(0x411301, made), S_OK);
  EXPECT_TRUE(made->IsKindOf(TDXDevice::kClassId));
  uint32_t base = 0;
  ASSERT_EQ(GetBaseClassId(0x411301, &base), S_OK);
  // Both class ids share the base 0x41000f.
  EXPECT_EQ(base, 0x41000fu);
  ASSERT_EQ(GetBaseClassId(0x410300, &base), S_OK);
  EXPECT_EQ(base, 0x41000fu);
  // The reference would otherwise last until the end of the test, so it is dropped here, before
  // the registrations are released.
  made.ReleaseRef();

  ReleaseDirect3DDeviceClasses();
  EXPECT_EQ(GetRenderEngineModuleCount(), modules + 1);
  ReleaseDirect3DDeviceClasses();
  EXPECT_EQ(GetRenderEngineModuleCount(), modules);
  EXPECT_EQ(GetDirect3DDeviceClassesCount(), 0);
  // A later first registration starts again, the classes still registered.
  ASSERT_EQ(RegisterDirect3DDeviceClasses(), 0);
  // Balances the registration above, so the count ends where it began.
  ReleaseDirect3DDeviceClasses();
}

}  // namespace
