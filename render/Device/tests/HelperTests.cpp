#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/System/EBaseLibrary.h"
#include "render/Device/REDisplayMode.h"
#include "render/Device/REHelpers.h"

namespace {

// A heap whose blocks start 8 bytes past a 16-byte boundary, recording the
// size of the last request (the thread heap's 16-byte block header included).
class OffsetHeap : public TEHeap {
 public:
  void* Alloc(size_t size) override {
    lastSize = size;
    return static_cast<uint8_t*>(std::malloc(size + 8)) + 8;
  }
  void Free(void* block) override { std::free(static_cast<uint8_t*>(block) - 8); }
  void* Realloc(void*, size_t) override { return nullptr; }
  void* AllocAligned(size_t, size_t) override { return nullptr; }
  void* ReallocAligned(void*, size_t, size_t) override { return nullptr; }
  void FreeAligned(void*) override {}
  size_t lastSize = 0;
};

class ConstantListTest : public testing::Test {
 protected:
  void SetUp() override { StartupBaseLibrary(); }
  void TearDown() override { ShutdownBaseLibrary(); }
};

TEST_F(ConstantListTest, RegistersLieAlignedInsideTheirBlock) {
  OffsetHeap heap;
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(&heap);
  {
    TREConstantList list;
    list.SetCapacity(4);
    // n x 16 + 15 bytes leave room for every register whatever the block's
    // alignment.
    EXPECT_EQ(heap.lastSize, 16u + 4 * 16 + 15);
    const auto block = reinterpret_cast<uintptr_t>(list.GetBlock());
    const auto first = reinterpret_cast<uintptr_t>(list.GetRegisters());
    EXPECT_EQ(block % 16, 8u);
    EXPECT_EQ(first % 16, 0u);
    EXPECT_GE(first, block);
    EXPECT_LE(first + 4 * 16, block + 4 * 16 + 15);
    EXPECT_EQ(list.GetCapacity(), 4);

    list.SetCount(4);
    for (int i = 0; i < 4; ++i) list.GetRegisters()[i] = {1.0f * i, 0.0f, 0.0f, 0.0f};
    list.SetCapacity(2);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetRegisters()[1].x, 1.0f);
    list.SetCount(3);  // grows; the new register is zero
    EXPECT_EQ(list.GetRegisters()[1].x, 1.0f);
    EXPECT_EQ(list.GetRegisters()[2].x, 0.0f);
    list.SetCapacity(-1);
    EXPECT_EQ(list.GetBlock(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
  }
  SetThreadHeap(previous);
}

TEST(Colors, PackAndUnpack) {
  uint32_t packed = 0;
  PackColor({1.0f, 0.0f, 0.0f, 1.0f}, &packed);
  EXPECT_EQ(packed, 0xFF0000FFu);
  TREColor c;
  UnpackColor(packed, &c);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c.a, 1.0f);
  // Channels are truncated, not clamped.
  PackColor({0.5f, 0.0f, 0.0f, 0.0f}, &packed);
  EXPECT_EQ(packed, 127u);
  PackColor({2.0f, 0.0f, 0.0f, 0.0f}, &packed);
  EXPECT_EQ(packed, 510u);
}

TEST(Colors, LerpStaysBetweenItsEnds) {
  const TREColor from = {0.0f, 1.0f, 0.5f, 0.0f};
  const TREColor to = {1.0f, 0.0f, 0.5f, 1.0f};
  TREColor out;
  LerpColorClamped(from, to, &out, 0.0f, 1.0f, 3.0f);
  EXPECT_EQ(out.r, 1.0f);
  EXPECT_EQ(out.g, 0.0f);
  LerpColorClamped(from, to, &out, 2.0f, 2.0f, -5.0f);  // t1 == t0: all the way
  EXPECT_EQ(out.a, 1.0f);
  LerpColorClamped(from, to, &out, 0.0f, 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(out.r, 0.25f);

  EXPECT_EQ(FadeColor(0x80402010u, 0.0f), 0x80402010u);
  EXPECT_EQ(FadeColor(0x80402010u, 5.0f), FadeColor(0x80402010u, 1.0f));
  EXPECT_EQ(FadeColor(0x80402010u, 1.0f), 0x0FFFFFFFu);
}

TEST(Projections, PerspectiveAndOrtho) {
  TEMatrix4x4 m;
  SetPerspectiveFovRH(&m, kHalfPi, 0.0f, 1.0f, 101.0f);
  const float y = FloatCos(kHalfPi / 2.0f) / FloatSin(kHalfPi / 2.0f);
  EXPECT_EQ(m.m[0][0], y / 0.01f);
  EXPECT_EQ(m.m[1][1], y);
  EXPECT_EQ(m.m[2][2], 101.0f / (1.0f - 101.0f));
  EXPECT_EQ(m.m[2][3], -1.0f);
  EXPECT_EQ(m.m[3][2], 101.0f / (1.0f - 101.0f));
  EXPECT_EQ(m.m[3][3], 0.0f);

  SetPerspectiveFovLH(&m, kHalfPi, 2.0f, 1.0f, 101.0f);
  EXPECT_EQ(m.m[0][0], y / 2.0f);
  EXPECT_EQ(m.m[2][2], 101.0f / 100.0f);
  EXPECT_EQ(m.m[2][3], 1.0f);

  SetOrthoRH(&m, 4.0f, 2.0f, 1.0f, 3.0f);
  EXPECT_EQ(m.m[0][0], 0.5f);
  EXPECT_EQ(m.m[1][1], 1.0f);
  EXPECT_EQ(m.m[2][2], -0.5f);
  EXPECT_EQ(m.m[3][2], -0.5f);
  SetOrthoLHUnitHeight(&m, 4.0f, 1.0f, 3.0f);
  EXPECT_EQ(m.m[1][1], 2.0f);
  EXPECT_EQ(m.m[2][2], 0.5f);
}

TEST(Projections, LookAtBuildsAViewMatrix) {
  TEMatrix4x4 m;
  const TEVector3 eye = {0.0f, 0.0f, 5.0f};
  SetLookAtRH({0.0f, 0.0f, 0.0f}, &m, eye, {0.0f, 1.0f, 0.0f});
  TEVector3 out;
  TransformPoint(m, eye, &out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
  TransformPoint(m, {0.0f, 0.0f, 0.0f}, &out);
  EXPECT_EQ(out.z, -5.0f);  // right-handed: the target lies down -z
  SetLookAtLH({0.0f, 0.0f, 0.0f}, &m, eye, {0.0f, 1.0f, 0.0f});
  TransformPoint(m, {0.0f, 0.0f, 0.0f}, &out);
  EXPECT_EQ(out.z, 5.0f);
  EXPECT_EQ(m.m[0][0], -1.0f);
}

TEST(Projections, TextureRectAndFrustumCorners) {
  TEMatrix4x4 m;
  SetTextureRectMatrix(&m, {64, 32, 128, 96}, 256.0f, 128.0f);
  EXPECT_EQ(m.m[0][0], 0.25f);
  EXPECT_EQ(m.m[1][1], 0.5f);
  EXPECT_EQ(m.m[3][0], 0.25f + 0.5f / 256.0f);
  EXPECT_EQ(m.m[3][1], 0.25f + 0.5f / 128.0f);
  TEMatrix4x4 f;
  SetTextureRectMatrixF(&f, {64.0f, 32.0f, 128.0f, 96.0f}, 256.0f, 128.0f);
  EXPECT_EQ(std::memcmp(&m, &f, sizeof(m)), 0);

  const TREFrustum frustum = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 2.0f, 1.0f, 10.0f, 20.0f, 10.0f};
  TEVector3 corners[8];
  FrustumCorners(frustum, corners);
  // Right is forward x up = (-1, 0, 0).
  EXPECT_EQ(corners[0].x, 2.0f);
  EXPECT_EQ(corners[0].y, -1.0f);
  EXPECT_EQ(corners[0].z, 1.0f);
  EXPECT_EQ(corners[7].x, -20.0f);
  EXPECT_EQ(corners[7].y, 10.0f);
  EXPECT_EQ(corners[7].z, 10.0f);
}

TEST(Poses, CombineTakesPositionAndTheShorterRotation) {
  TREPose rotation = {{9, 9, 9}, {0.0f, 0.0f, 0.0f, -1.0f}};
  TREPose position = {{1, 2, 3}, {0.0f, 0.0f, 0.0f, 1.0f}};
  TREPose out;
  EXPECT_EQ(CombinePoses(&out, rotation, position), &out);
  EXPECT_EQ(out.position.y, 2.0f);
  EXPECT_EQ(out.rotation.w, 1.0f);  // -q is the same rotation on the shorter arc
  TEVector3 p;
  SetPointInfinite(&p);
  EXPECT_EQ(p.z, __builtin_huge_valf());
}

TEST(PixelFormats, BitsPerPixel) {
  const int32_t expected[25] = {0,  16, 16, 24, 32, 32, 16, 4,  8, 8,  8, 8, 0,
                                16, 16, 32, 32, 16, 32, 0,  24, 0, 32, 0, 8};
  for (int32_t code = 0; code < 25; ++code) EXPECT_EQ(FormatBitsPerPixel(code), expected[code]) << code;
  EXPECT_EQ(FormatBitsPerPixel(-1), 0);
}

TEST(DisplayModes, ChooseAndFind) {
  TREDisplayModeList modes;
  auto add = [&](int32_t w, int32_t h, int32_t f, int32_t r) {
    TREDisplayMode* mode = new TREDisplayMode(w, h, f, r);
    modes.Add(mode);
    mode->Release();
  };
  add(800, 600, 5, 60);
  add(1024, 768, 5, 75);
  EXPECT_EQ(ChooseDisplayMode(modes, -1, -1, 0, -1), modes.GetMode(0));
  EXPECT_EQ(ChooseDisplayMode(modes, -1, -1, 0, 75), modes.GetMode(1));
  EXPECT_EQ(ChooseDisplayMode(modes, 640, -1, 0, -1), nullptr);

  TREDisplayModeList empty;
  modes.SetCount(0);
  add(1024, 768, 1, 60);
  add(1024, 768, 5, 60);
  add(1024, 768, 5, 75);
  add(1280, 720, 4, 60);
  EXPECT_EQ(ChooseDisplayMode(modes, 1024, 768, 0, -1), modes.GetMode(1));
  EXPECT_EQ(ChooseDisplayMode(modes, -1, -1, 0, -1), modes.GetMode(3));
  EXPECT_EQ(ChooseDisplayMode(modes, 1024, 768, 1, -1), modes.GetMode(0));

  EXPECT_EQ(FindDisplayModeIndex(modes, -1, -1, -1, -1), 3);
  EXPECT_EQ(FindDisplayModeIndex(modes, 1024, 768, 5, -1), 2);
  EXPECT_EQ(FindDisplayModeIndex(modes, 1024, -1, -1, 60), 1);
  EXPECT_EQ(FindDisplayModeIndex(modes, 640, 480, -1, -1), -1);
  EXPECT_EQ(FindDisplayModeIndex(empty, -1, -1, -1, -1), -1);
}

}  // namespace
