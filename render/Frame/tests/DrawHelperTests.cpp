/*
 * Draws mesh parts, applies alpha modes and snaps points to pixel centres, then compares what
 * reached a recording device with expected values. The mesh tests share a fixture that holds one
 * part and one draw record; each test changes those and calls DrawMeshPart. The mesh device adds
 * its own lists of indexed draws and pixel programs to the uploads and states its base class
 * records. The alpha tests use a plain recording device, set to known states before each case, and
 * the snapping tests need no device at all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/REDrawHelpers.h"

namespace {

// Records indexed draws and the pixel programs asked for.
class TMeshDevice : public TRecordingDevice {
 public:
  struct Indexed {
    int32_t type, minIndex, vertices, start, primitives;
  };
  // Records the draw before answering, so a draw that the device refuses still shows up in the
  // list.
  HRESULT DrawIndexedPrimitives(int32_t type, int32_t minIndex, int32_t vertices, int32_t start,
                                int32_t primitives) override {
    indexed.push_back({type, minIndex, vertices, start, primitives});
    return drawResult;
  }
  // Packs both numbers into one for easy comparison: program 7 with key 1 becomes 71. This is
  // unambiguous while keys stay below 10.
  HRESULT SelectPixelShader(int32_t id, int32_t key) override {
    pixelPrograms.push_back(id * 10 + key);
    return 0;
  }
  // Matches the exact start register, not a range that contains it, and returns the earliest
  // upload. The pointer is good until the uploads are cleared or grow.
  const Upload* Find(bool pixel, int32_t first) const {
    for (const Upload& u : uploads)
      if (u.pixel == pixel && u.first == first) return &u;
    return nullptr;
  }

  std::vector<Indexed> indexed;
  std::vector<int32_t> pixelPrograms;
  HRESULT drawResult = 0;
};

// Three rows with the translation in the last column, so the w of uploaded row 1 is the y
// translation.
TEMatrix3x4 Translation(float x, float y, float z) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}}; }

// The draw record points at the fixture's own part, so a change to the part takes effect in the
// next draw without touching the record.
struct DrawFixture : ::testing::Test {
  DrawFixture() {
    part.vertexCount = 24;
    part.primitiveType = kPrimitiveTriangleList;
    part.primitiveCount = 12;
    draw.part = &part;
    draw.world = Translation(1, 2, 3);
    draw.pixelShader = 7;
    draw.texturedAlphaPixelShader = 8;
  }
  TMeshDevice device;
  TREMeshPart part;
  TREMeshPartDraw draw;
};

TEST_F(DrawFixture, ARigidPartUploadsItsMatricesAndDraws) {
  // Leaves 15 vertex registers waiting and marked as not uploaded. The draw has to send them
  // itself, as one block from register 0.
  device.vertexConstants.registers.SetCount(15);
  device.vertexConstants.uploaded = 0;
  ASSERT_EQ(DrawMeshPart(&device, draw), 0);
  EXPECT_EQ(device.vertexConstants.uploaded, 1);
  ASSERT_NE(device.Find(false, 0), nullptr);
  EXPECT_EQ(device.Find(false, 0)->registers.size(), 15u);

  const TMeshDevice::Upload* world = device.Find(false, kWorldRegister);
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->registers.size(), 3u);
  EXPECT_EQ(world->registers[1].w, 2.0f);
  // With an identity view-projection the product is the world over (0, 0, 0, 1).
  const TMeshDevice::Upload* wvp = device.Find(false, kWorldViewProjectionRegister);
  ASSERT_NE(wvp, nullptr);
  ASSERT_EQ(wvp->registers.size(), 4u);
  EXPECT_EQ(wvp->registers[2].w, 3.0f);
  EXPECT_EQ(wvp->registers[3].w, 1.0f);
  EXPECT_EQ(device.Find(true, kAlphaRegister), nullptr);
  EXPECT_EQ(device.Find(false, kBoneRegister), nullptr);
  EXPECT_EQ(device.pixelPrograms, std::vector<int32_t>{71});

  ASSERT_EQ(device.indexed.size(), 1u);
  const TMeshDevice::Indexed& d = device.indexed[0];
  EXPECT_EQ(d.type, kPrimitiveTriangleList);
  EXPECT_EQ(d.minIndex, 0);
  EXPECT_EQ(d.vertices, 24);
  EXPECT_EQ(d.start, 0);
  EXPECT_EQ(d.primitives, 12);

  device.drawResult = -4;
  // The device's failure comes back unchanged, and the attempt is recorded as the second draw.
  EXPECT_EQ(DrawMeshPart(&device, draw), -4);
  device.failOn = "SetCullMode";
  draw.cullMode = 2;
  // The state failure ends the call before the draw, so the count below stays at 2.
  EXPECT_EQ(DrawMeshPart(&device, draw), -7);
  EXPECT_EQ(device.indexed.size(), 2u);
}

TEST_F(DrawFixture, AlphaPicksTheProgramAndItsRegister) {
  struct Case {
    float alpha;
    uint8_t textureAlpha;
    int32_t program;
    bool hasRegister;
    TEVector4 values;
  };
  TRETexture* texture = reinterpret_cast<TRETexture*>(&device);  // only compared, never used
  // A fractional alpha goes out as its size, its sign and a third value that depends on the sign:
  // -0.25 gives 0.25, -1 and 0.99. Full alpha with a texture that has alpha switches to the second
  // program, 81, and sends no register.
  const Case cases[] = {
      {0.5f, 0, 71, true, {0.5f, 1.0f, -0.01f, 0}},
      {-0.25f, 0, 71, true, {0.25f, -1.0f, 0.99f, 0}},
      {1.0f, 1, 81, false, {}},
  };
  for (const Case& c : cases) {
    // Find returns the earliest match, so an upload left from the previous case would hide a
    // missing one.
    device.uploads.clear();
    device.pixelPrograms.clear();
    draw.alpha = c.alpha;
    draw.textureAlpha = c.textureAlpha;
    draw.texture = c.textureAlpha ? texture : nullptr;
    ASSERT_EQ(DrawMeshPart(&device, draw), 0);
    EXPECT_EQ(device.pixelPrograms, std::vector<int32_t>{c.program}) << c.alpha;
    const TMeshDevice::Upload* reg = device.Find(true, kAlphaRegister);
    ASSERT_EQ(reg != nullptr, c.hasRegister) << c.alpha;
    if (reg) {
      EXPECT_EQ(reg->registers[0].x, c.values.x);
      EXPECT_EQ(reg->registers[0].y, c.values.y);
      EXPECT_EQ(reg->registers[0].z, c.values.z);
    }
    EXPECT_EQ(device.stages[0].texture, draw.texture);
  }
}

TEST_F(DrawFixture, ALinkedPartDrawsWithRemappedBones) {
  TREMeshPart skinned = part;
  skinned.kind = 2;
  part.linked = &skinned;
  // Entry i names the bone that goes into slot i. The part stores just the pointer, so the table
  // must outlive the draws.
  const int32_t remap[] = {2, 0};
  part.boneRemap = remap;
  part.boneRemapCount = 2;
  // Each bone takes 12 floats, or three registers, so bone 2 starts at float 24.
  float bones[3 * 12];
  for (int32_t i = 0; i < 36; ++i) bones[i] = static_cast<float>(i);
  draw.boneMatrices = bones;
  draw.boneCount = 3;

  ASSERT_EQ(DrawMeshPart(&device, draw), 0);
  const TMeshDevice::Upload* uploaded = device.Find(false, kBoneRegister);
  ASSERT_NE(uploaded, nullptr);
  // Two remapped bones of three registers each; the third bone is not sent.
  ASSERT_EQ(uploaded->registers.size(), 6u);
  EXPECT_EQ(uploaded->registers[0].x, 24.0f);  // bone 2
  EXPECT_EQ(uploaded->registers[3].x, 0.0f);   // bone 0
  EXPECT_EQ(device.indexed.size(), 1u);

  // An index past the draw's bones stops quietly; a table past 60 is refused.
  const int32_t outside[] = {0, 3};
  part.boneRemap = outside;
  device.indexed.clear();
  EXPECT_EQ(DrawMeshPart(&device, draw), 0);
  EXPECT_TRUE(device.indexed.empty());
  // Every entry is 0, a valid bone, so the refusal can only come from the table's length.
  std::vector<int32_t> long_(kMaxDrawBones + 1, 0);
  part.boneRemap = long_.data();
  part.boneRemapCount = kMaxDrawBones + 1;
  EXPECT_EQ(DrawMeshPart(&device, draw), -1);
  EXPECT_TRUE(device.indexed.empty());
}

TEST(AlphaMode, EachModeSetsItsStates) {
  struct Case {
    int32_t mode;
    float alpha;
    uint8_t colorWrites;
    int32_t blend;
    uint8_t alphaTest;
    float reference;
    float colourW;
  };
  // Modes 0 and 127 turn blending off and force the colour's w to 1. With colour writes on, the
  // other modes blend and keep w at 0.25. Mode 2 without colour writes falls back to an alpha test
  // at 0.7. Where 0.5 is expected, the reference is left as it was before the call.
  const Case cases[] = {
      {0, 0.5f, 1, kBlendOff, 1, 254.0f / 255.0f, 1.0f},
      {0, 1.0f, 1, kBlendOff, 0, 0.5f, 1.0f},
      {127, 1.0f, 1, kBlendOff, 1, 0.7f, 1.0f},
      {2, 1.0f, 0, kBlendOff, 1, 0.7f, 0.25f},
      {1, 1.0f, 1, 1, 1, 1.0f / 254.0f, 0.25f},
      {6, 1.0f, 1, 6, 1, 1.0f / 254.0f, 0.25f},
      {2, 1.0f, 1, kBlendAdd, 0, 0.5f, 0.25f},
  };
  for (const Case& c : cases) {
    TRecordingDevice device;
    // Known starting states, so that a state the mode leaves alone can be told from one it sets.
    device.SetBlendMode(kBlendAdd);
    device.SetAlphaTestEnable(0);
    device.SetAlphaReference(0.5f);
    device.SetColorWriteEnable(c.colorWrites);
    TEVector4 colour = {1, 1, 1, 0.25f};
    EXPECT_EQ(ApplyAlphaMode(c.mode, &device, &colour, c.alpha), 0);
    EXPECT_EQ(device.blendMode, c.blend) << c.mode;
    EXPECT_EQ(device.alphaTestEnable, c.alphaTest) << c.mode;
    EXPECT_FLOAT_EQ(device.alphaReference, c.reference) << c.mode;
    EXPECT_EQ(colour.w, c.colourW) << c.mode;
  }
  TRecordingDevice failing;
  failing.failOn = "SetBlendMode";
  // A null colour is accepted here, and a failing blend state is passed on.
  EXPECT_EQ(ApplyAlphaMode(1, &failing, nullptr, 1.0f), -7);
  failing.failOn = "SetAlphaReference";
  EXPECT_EQ(ApplyAlphaMode(6, &failing, nullptr, 1.0f), 0);  // not looked at
}

TEST(PixelSnap, PointsMoveToTheirPixelCentre) {
  TEMatrix4x4 identity;
  MatrixIdentity(&identity);
  struct Case {
    float x, y;
    int32_t width, height;
    float snappedX, snappedY;
  };
  // Clip space is 2 wide, so a pixel is 2 / width across. With 8 pixels, 0.26 falls between 0.25
  // and 0.5 and moves to 0.375. A point on an edge, such as 0 with 2 pixels, goes to the higher
  // one.
  const Case cases[] = {
      {0.0f, 0.999f, 2, 2, 0.5f, 0.5f},
      {0.7f, -0.2f, 2, 2, 0.5f, -0.5f},
      {0.26f, 0.01f, 8, 4, 0.375f, 0.25f},
  };
  for (const Case& c : cases) {
    TEMatrix4x4 place = identity;
    place.m[0][3] = c.x;
    place.m[1][3] = c.y;
    TEVector4 out;
    SnapToPixelCentre(place, &out, c.width, c.height, identity);
    EXPECT_FLOAT_EQ(out.x, c.snappedX) << c.x;
    EXPECT_FLOAT_EQ(out.y, c.snappedY) << c.y;
  }
  // x and y are divided by w first.
  TEMatrix4x4 place = identity;
  place.m[0][3] = 0.7f;
  TEMatrix4x4 doubling = identity;
  doubling.m[3][3] = 2.0f;
  TEVector4 out;
  SnapToPixelCentre(place, &out, 2, 2, doubling);
  EXPECT_FLOAT_EQ(out.x, 0.5f);
  // The w comes back undivided, although x is already the divided and snapped value.
  EXPECT_FLOAT_EQ(out.w, 2.0f);
}

}  // namespace
