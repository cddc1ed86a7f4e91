// One draw of each family on the recording device: the rows it enters, the
// programs and variants it selects, its constants and texture stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/Device/REDeclaration.h"
#include "render/Materials/tests/MaterialFixture.h"

namespace materialtest {
namespace {

// Adopt takes over the reference that new starts with, so no Release follows, unlike the TERef(new
// ...) form used for textures in these tests. The returned pointer is borrowed and valid while
// holder keeps the object.
template <class M>
M* Make(TERef& holder) {
  holder.Adopt(new M);
  return holder.As<M>();
}

// ---- Rows ------------------------------------------------------------------------------

struct RowCase {
  const char* what;
  int family;  // 0 vertex-lit, 1 interface blend, 2 fill, 3 shadow
  uint8_t mode;
  // alpha becomes the draw's tint alpha and value the material's blendValue; their product decides
  // between opaque and transparent. The shadow family is given no value.
  float alpha, value;
  // The value 1 asks for the colour rows, 2 for the reflection row 10, and 4 for the shimmer row
  // 12, which is entered only together with 1. So 5 gives colour and shimmer, while 4 alone gives
  // nothing.
  uint8_t passFlags;
  // The value 1 files the draw in row 6 and 2 in row 7, whatever the pass flags say.
  int32_t shadowBits;
  // Moves a transparent draw from row 4 to row 14; an opaque one stays in row 1.
  bool early;
  std::vector<int32_t> rows;
  // The mode on the queued object, which can differ from the material's: modes 0 and 127 become 1
  // once the draw is transparent, and the interface blend family carries 11.
  uint8_t objectMode;
  // The first row's draw: alpha testing (-1 not looked at) and its reference.
  int alphaTest;
  float reference;
};

// Over blend mode, alpha times blend value, pass and shadow bits and the
// early switch. No object of these families answers WritesSecondExtraOutput,
// so every opaque draw lands in row 1, never 0 or 2.
TEST_F(MaterialTest, EachDrawEntersTheRowsItsBlendAlphaPassAndShadowBitsCallFor) {
  constexpr float kMasked = 0.7f, kBlend = 1.0f / 254.0f;
  const RowCase cases[] = {
      {"opaque", 0, 0, 1.0f, 1.0f, 1, 0, false, {1}, 0, 0, 0.0f},
      {"value 0.5 makes mode 0 transparent, as mode 1", 0, 0, 1.0f, 0.5f, 1, 0, false, {4}, 1, 1, kBlend},
      {"early transparent", 0, 0, 1.0f, 0.5f, 1, 0, true, {14}, 1, 1, kBlend},
      {"alpha 0.5 times value 2 is exactly 1: opaque", 0, 0, 0.5f, 2.0f, 1, 0, false, {1}, 0, 0, 0.0f},
      {"alpha 0.5 times value 1.5 is not", 0, 0, 0.5f, 1.5f, 1, 0, false, {4}, 1, 1, kBlend},
      {"mode 127 at alpha 1 stays opaque, tested at 0.7", 0, 127, 1.0f, 1.0f, 1, 0, false, {1}, 127, 1, kMasked},
      {"mode 127 at alpha 0.5 is transparent, as mode 1", 0, 127, 0.5f, 1.0f, 1, 0, false, {4}, 1, 1, kBlend},
      {"mode 6 is transparent", 0, 6, 1.0f, 1.0f, 1, 0, false, {4}, 6, 1, kBlend},
      {"early switch leaves opaque draws in row 1", 0, 0, 1.0f, 1.0f, 1, 0, true, {1}, 0, 0, 0.0f},
      {"reflection, shimmer and both shadow maps", 0, 0, 1.0f, 1.0f, 7, 3, false, {1, 6, 7, 10, 12}, 0, -1, 0.0f},
      {"reflection alone", 0, 0, 1.0f, 1.0f, 2, 0, false, {10}, 0, -1, 0.0f},
      {"first shadow map alone", 0, 0, 1.0f, 1.0f, 0, 1, false, {6}, 0, -1, 0.0f},
      {"transparent with the shimmer bit", 0, 0, 0.5f, 1.0f, 5, 0, false, {4, 12}, 1, 1, kBlend},
      {"no colour pass: shimmer bit alone does nothing", 0, 0, 1.0f, 1.0f, 4, 0, false, {}, 0, -1, 0.0f},
      {"interface blend at alpha 1 is transparent", 1, 0, 1.0f, 1.0f, 1, 0, false, {4}, 11, -1, 0.0f},
      {"fill mode 6, alpha test off", 2, 6, 1.0f, 1.0f, 1, 0, false, {4}, 6, 0, 0.0f},
      {"fill mode 0 at value 0.5: the row's mode 1, the device's own 0", 2, 0, 1.0f, 0.5f, 1, 0, false, {4}, 1, 1, kMasked},
      {"shadow material: shadow rows only", 3, 0, 0.5f, 1.0f, 7, 3, false, {6, 7}, 0, -1, 0.0f},
      {"shadow material without shadow bits", 3, 0, 1.0f, 1.0f, 7, 0, false, {}, 0, -1, 0.0f},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    TERef holder;
    TRECustomM* material = nullptr;
    if (c.family == 0) {
      auto* m = Make<TREDefaultVLM>(holder);
      m->blendMode = c.mode;
      m->blendValue = c.value;
      material = m;
    } else if (c.family == 1) {
      auto* m = Make<TRECustomBlendM>(holder);
      m->blendMode = c.mode;
      m->blendValue = c.value;
      material = m;
    } else if (c.family == 2) {
      auto* m = Make<TREFillM>(holder);
      m->blendMode = c.mode;
      m->blendValue = c.value;
      material = m;
    } else {
      material = Make<TREShadowM>(holder);
    }
    material->earlyTransparent = c.early;
    // info_ is shared by the cases, so each of these fields is written on each pass; a value left
    // from the case before would change the rows.
    info_.tint[3] = c.alpha;
    info_.drawFlags = c.passFlags;
    info_.shadowValue = c.shadowBits;
    device_.Reset();
    device_.drawn.clear();
    EXPECT_EQ(Queue(*material), 0);
    EXPECT_EQ(Rows(), c.rows);
    if (!c.rows.empty()) {
      EXPECT_EQ(Object(c.rows[0])->blendMode, c.objectMode);
      EXPECT_FALSE(Object(c.rows[0])->WritesSecondExtraOutput());
    }
    // The block reads c.rows[0] without a check, so a case that expects no rows has to keep
    // alphaTest at -1.
    if (c.alphaTest >= 0) {
      EXPECT_EQ(DrawRow(c.rows[0]), 0);
      ASSERT_EQ(device_.drawn.size(), 1u);
      EXPECT_EQ(device_.drawn[0].alphaTest, c.alphaTest);
      if (c.alphaTest) {
        EXPECT_FLOAT_EQ(device_.drawn[0].alphaReference, c.reference);
      }
    }
    ResetRenderList(&renderer_.GetRenderList());
    EXPECT_EQ(renderer_.GetRenderList().objectCount, 0) << "every object left with the list";
  }
}

// Two ways of queueing nothing, told apart by the result: a fade of 0 is a success with nothing to
// show (0), a palette above kModelMaxBones is a failure (-1). In both the list ends with no
// object.
TEST_F(MaterialTest, AFadeOfZeroOrAPaletteWithoutRoomQueuesNothing) {
  TERef holder;
  auto* material = Make<TREDefaultVLM>(holder);
  info_.opacity = 0.0f;
  // Both shadow bits are on, so the empty rows show that a zero fade also holds back the shadow
  // entries.
  info_.shadowValue = 3;
  EXPECT_EQ(Queue(*material), 0);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(renderer_.GetRenderList().objectCount, 0);

  info_.opacity = 1.0f;
  std::vector<const TEMatrix4x4*> bones(kModelMaxBones + 1, &IdentityMatrix());
  info_.boneCount = kModelMaxBones + 1;
  info_.boneMatrices = bones.data();
  EXPECT_EQ(Queue(*material), -1);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(renderer_.GetRenderList().objectCount, 0);
}

TEST_F(MaterialTest, AFullRenderListOrNoMeshQueuesNothing) {
  TERef holder;
  auto* material = Make<TREDefaultM>(holder);
  EXPECT_EQ(material->CreateShaderInstance(&renderer_, nullptr, info_), -1);
  TERef litHolder;
  auto* lit = Make<TREDefaultPPLM>(litHolder);
  EXPECT_EQ(lit->CreateVertexLitInstance(&renderer_, nullptr, info_, 0.0f, 1.0f, 0, nullptr), -1);
  // With kLitMaterials cleared the per-pixel material goes through its vertex-lit path, and the
  // missing mesh has to come back as -1 from there too. The cast is needed because ~ widens its
  // operand to int.
  renderer_.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kLitMaterials);
  EXPECT_EQ(lit->CreateShaderInstance(&renderer_, nullptr, info_), -1) << "the per-pixel fallback";
  EXPECT_TRUE(Rows().empty());
  // These capacities leave no room for even one draw of the plain material. The failed call has to
  // leave the rows empty, so that nothing half made is drawn later.
  ASSERT_EQ(renderer_.GetRenderList().SetCapacities(16, 1 << 20), 0);
  EXPECT_EQ(Queue(*material), -1);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(MaterialTest, WithTheImmediateFlagTheDrawRunsAtOnce) {
  TERef holder;
  auto* material = Make<TREDefaultM>(holder);
  renderer_.drawAtOnce = 1;
  info_.shadowValue = 1;
  // Without a device the immediate path still reports 0. FileShader, called directly further down
  // in the same state, passes on -1 instead.
  EXPECT_EQ(Queue(*material), 0);
  EXPECT_TRUE(device_.drawn.empty()) << "no device: nothing drawn";
  renderer_.device = &device_;
  EXPECT_EQ(Queue(*material), 0);
  renderer_.device = nullptr;
  EXPECT_TRUE(Rows().empty());
  ASSERT_EQ(device_.drawn.size(), 2u) << "the colour entry and the shadow entry each draw";
  EXPECT_EQ(device_.drawn[0].vertexShader, "Default/1");
  EXPECT_EQ(renderer_.GetRenderList().objectCount, 0);

  // Filing a queued object at once: the draw's result, -1 without a device.
  renderer_.drawAtOnce = 0;
  // Queued with the switch off, so that row 1 holds an object that can be filed by hand once the
  // switch is on.
  ASSERT_EQ(Queue(*material), 0);
  renderer_.drawAtOnce = 1;
  EXPECT_EQ(renderer_.FileShader(Object(1), 1), -1);
  renderer_.device = &device_;
  EXPECT_EQ(renderer_.FileShader(Object(1), 1), 0);
  renderer_.device = nullptr;
  renderer_.drawAtOnce = 0;
}

// ---- Device calls of the default families ------------------------------------------------

TEST_F(MaterialTest, VertexLitDrawUploadsItsObjectRegistersPaletteAndStages) {
  TERef holder;
  auto* material = Make<TREDefaultVLM>(holder);
  // The TERef constructor adds a reference to the one new starts with; each Release below gives
  // that first one back, leaving the TERef as the owner.
  TERef diffuse(new TRETexture), glow(new TRETexture);
  diffuse->Release();
  glow->Release();
  material->diffuse = diffuse;
  material->glow = glow;
  material->glowStrength = 2.0f;
  material->glowSelfIllumination = 1;
  Mesh()->weightCount = 2;
  TEMatrix4x4 bone, offset;
  MatrixFromTranslation(&bone, {0.0f, 5.0f, 0.0f});
  MatrixFromTranslation(&offset, {1.0f, 0.0f, 0.0f});
  const TEMatrix4x4* bones[2] = {&bone, &bone};
  // A null entry is allowed and means the bone is used as it is. For bone 0, offset (1, 0, 0)
  // followed by bone (0, 5, 0) gives the translation (1, 5, 0), read back from the w of its first
  // two registers.
  const TEMatrix4x4* offsets[2] = {&offset, nullptr};
  info_.boneCount = 2;
  info_.boneMatrices = bones;
  info_.boneOffsets = offsets;
  info_.tint[0] = 0.25f;
  info_.shadowFlags = TREModelDrawInfo::kNoReceive;
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  // Set before the row is drawn, because the pixel variant is picked at that time: 64 with a glow
  // texture bound, 1 outside a glow pass.
  device_.glowPassActive = 1;
  EXPECT_EQ(DrawRow(1), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  const TMaterialDevice::Drawn& d = device_.drawn[0];
  EXPECT_EQ(d.vertexShader, "DefaultVL_W2/1");
  EXPECT_EQ(d.pixelShader, "DefaultVL/64") << "the glow pass's variant with a glow bound";
  EXPECT_EQ(d.stages[0], diffuse.Get());
  EXPECT_EQ(d.stages[6], glow.Get());
  EXPECT_TRUE(d.depthWrite);

  // The first argument picks the register file, false for vertex and true for pixel. From vertex
  // register 16 come three world rows, then the colour in 19 and the screen origin in 20.
  const std::vector<TEVector4> object = device_.Registers(false, 16);
  ASSERT_EQ(object.size(), 5u);
  EXPECT_EQ(object[0].w, 1.0f);  // the world rows, transposed: translation in w
  EXPECT_EQ(object[1].w, 2.0f);
  EXPECT_EQ(object[2].w, 3.0f);
  EXPECT_EQ(object[3].x, 0.25f);
  EXPECT_EQ(object[4].x, 0.0f);
  const std::vector<TEVector4> palette = device_.Registers(false, 40);
  ASSERT_EQ(palette.size(), 6u) << "three registers a bone";
  EXPECT_EQ(palette[0].w, 1.0f) << "offset, then bone";
  EXPECT_EQ(palette[1].w, 5.0f);
  EXPECT_EQ(palette[3].w, 0.0f) << "no offset: the bone alone";
  const std::vector<TEVector4> glowConstant = device_.Registers(true, 30);
  ASSERT_EQ(glowConstant.size(), 1u);
  EXPECT_EQ(glowConstant[0].x, 1.0f);
  EXPECT_EQ(glowConstant[0].y, 0.0f);
  EXPECT_FLOAT_EQ(glowConstant[0].z, 0.501f);
  EXPECT_FLOAT_EQ(glowConstant[0].w, 0.2f);
}

TEST_F(MaterialTest, FadedVertexLitDrawSelectsTheFadedVariantsAndBindsNoMask) {
  TERef holder;
  auto* material = Make<TREDefaultVLM>(holder);
  TERef mask(new TRETexture);
  mask->Release();
  info_.opacity = 0.5f;
  ASSERT_EQ(material->CreateVertexLitInstance(&renderer_, Mesh(), info_, 0.0f, 1.0f, 0, nullptr), 0);
  // The mask goes straight onto the queued object; the cast holds because the call above filed a
  // vertex-lit object in row 1.
  static_cast<TREDefaultVLS*>(Object(1))->mask = mask.As<TRETexture>();  // a mask given to a faded draw
  Object(1)->fade = 0.5f;
  EXPECT_EQ(DrawRow(1), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "DefaultVL/8");
  EXPECT_EQ(device_.drawn[0].pixelShader, "DefaultVL/2");
  // Fading wins over the mask: the draw takes the faded variant and leaves stage 1 empty even
  // though the object has a mask.
  EXPECT_EQ(device_.drawn[0].stages[1], nullptr);
  const std::vector<TEVector4> fade = device_.Registers(true, 10);
  ASSERT_EQ(fade.size(), 1u);
  EXPECT_EQ(fade[0].x, 0.5f);
  EXPECT_EQ(fade[0].y, 1.0f);
  EXPECT_FLOAT_EQ(fade[0].z, -0.01f);

  // Unfaded with its mask: the masked program with the mask on stage 1.
  device_.drawn.clear();
  // The draw reads the fade from the queued object, so changing it here switches the program
  // without queueing again.
  Object(1)->fade = 1.0f;
  EXPECT_EQ(DrawRow(1), 0);
  EXPECT_EQ(device_.drawn[0].pixelShader, "DefaultVL_Masked/1");
  EXPECT_EQ(device_.drawn[0].stages[1], mask.Get());
}

TEST_F(MaterialTest, FadeVariantsOfThePlainAndPerPixelDraws) {
  TERef plainHolder, pixelHolder;
  auto* plain = Make<TREDefaultM>(plainHolder);
  auto* perPixel = Make<TREDefaultPPLM>(pixelHolder);
  TERef normal(new TRETexture);
  normal->Release();
  perPixel->normalMap = normal;

  // The plain family keeps variant 1 of both programs while fading, where the vertex-lit one moves
  // to 8 and 2. What marks the fade here is the alpha test, on despite mode 0.
  info_.opacity = 0.5f;
  ASSERT_EQ(Queue(*plain), 0);
  EXPECT_EQ(DrawRow(1), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "Default/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Default/1");
  EXPECT_TRUE(device_.drawn[0].alphaTest) << "mode 0 while fading tests alpha";
  const std::vector<TEVector4> object = device_.Registers(false, 16);
  ASSERT_EQ(object.size(), 5u);
  EXPECT_EQ(object[4].x, 0.0f) << "the plain family snaps nothing to the pixel centre";
  EXPECT_EQ(object[4].y, 0.0f);

  ResetRenderList(&renderer_.GetRenderList());
  device_.Reset();
  device_.drawn.clear();
  // Above 1 the draw is still queued and stays in row 1. It takes pixel variant 2 but keeps vertex
  // variant 1, and the fade constant isn't uploaded.
  info_.opacity = 1.5f;
  ASSERT_EQ(Queue(*perPixel), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  EXPECT_EQ(DrawRow(1), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "DefaultPPL/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "DefaultPPL/2");
  EXPECT_EQ(device_.drawn[0].stages[1], normal.Get());
  EXPECT_TRUE(device_.Registers(true, 10).empty()) << "no fade constant above 1";
}

TEST_F(MaterialTest, PerPixelDrawWithTheSwitchOffBecomesAVertexLitOne) {
  TERef holder;
  auto* material = Make<TREDefaultPPLM>(holder);
  TERef normal(new TRETexture);
  normal->Release();
  material->normalMap = normal;
  TRECamera camera;
  renderer_.camera = &camera;
  // The draw's world matrix moves the mesh to (1, 2, 3), so the camera is 10 away along z; with
  // the bias of 0.5 the distance is 10.5 and the row key its square, 110.25.
  camera.SetPosition({1.0f, 2.0f, 13.0f});
  renderer_.effectFlags[1] &= static_cast<uint8_t>(~TRERenderer::kLitMaterials);
  info_.distanceOffset = 0.5f;
  info_.tint[3] = 0.5f;  // transparent: the distance is the row's key
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{4});
  EXPECT_FLOAT_EQ(Object(4)->cameraDistance, 10.5f);
  EXPECT_EQ(DrawRow(4), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "DefaultVL/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "DefaultVL/1");
  EXPECT_EQ(device_.drawn[0].stages[1], nullptr);
  EXPECT_FLOAT_EQ(Object(4)->sortDepth, 10.5f * 10.5f);
  // camera is a local of the test and the renderer belongs to the fixture, so the pointer is
  // cleared before camera goes out of scope.
  renderer_.camera = nullptr;
}

// The lit families upload the pixel frame constants before they draw, the
// plain one does not; unfaded, each selects its first variants.
TEST_F(MaterialTest, LitDrawsUploadThePixelFrameConstantsAndUnfadedSelectTheFirstVariants) {
  TERef plainHolder, vertexHolder, pixelHolder;
  const struct {
    TREMaterial* material;
    const char *vertexShader, *pixelShader;
    bool pixelFrameConstants;
  } cases[] = {
      {Make<TREDefaultM>(plainHolder), "Default/1", "Default/1", false},
      {Make<TREDefaultVLM>(vertexHolder), "DefaultVL/1", "DefaultVL/1", true},
      {Make<TREDefaultPPLM>(pixelHolder), "DefaultPPL/1", "DefaultPPL/1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertexShader);
    ResetRenderList(&renderer_.GetRenderList());
    device_.Reset();
    device_.drawn.clear();
    device_.uploads.clear();
    // Marks the pixel frame constants as not yet sent. Without it the second lit family could find
    // them already uploaded, send nothing and fail the check.
    device_.pixelConstants.uploaded = 0;
    ASSERT_EQ(Queue(*c.material), 0);
    EXPECT_EQ(DrawRow(1), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    EXPECT_EQ(device_.drawn[0].vertexShader, c.vertexShader);
    EXPECT_EQ(device_.drawn[0].pixelShader, c.pixelShader);
    // The frame constants are recognised as a pixel upload that begins at register 0. That works
    // for these three families; the fill family puts its own colour there.
    const bool flushed = std::any_of(device_.uploads.begin(), device_.uploads.end(),
                                     [](const auto& upload) { return upload.pixel && upload.first == 0; });
    EXPECT_EQ(flushed, c.pixelFrameConstants);
  }
}

// Without colour writes (a depth or glow-mask pass) the lit families and the
// fill draw through the renderer's "Texture" program.
TEST_F(MaterialTest, WithoutColourWritesTheDrawsUseTheTextureProgram) {
  TERef vertexHolder, pixelHolder, fillHolder;
  TREMaterial* materials[] = {Make<TREDefaultVLM>(vertexHolder), Make<TREDefaultPPLM>(pixelHolder),
                              Make<TREFillM>(fillHolder)};
  for (TREMaterial* material : materials) {
    ResetRenderList(&renderer_.GetRenderList());
    device_.Reset();
    device_.drawn.clear();
    device_.colorWriteEnable = 0;
    ASSERT_EQ(Queue(*material), 0);
    EXPECT_EQ(DrawRow(1), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    EXPECT_EQ(device_.drawn[0].pixelShader, "Texture/1") << material->GetClassName();
  }
}

// A transparent draw's row key is the camera's distance to the centre of the
// mesh's bounding sphere, placed by the draw's world matrix, plus the draw's
// bias.
TEST_F(MaterialTest, TheCameraDistanceIsToTheMeshsCentreInTheWorld) {
  TERef holder;
  auto* material = Make<TREDefaultVLM>(holder);
  TRECamera camera;
  renderer_.camera = &camera;
  // World matrix and centre both matter: (0.5, -1, 2) moved by (1, 2, 3) gives (1.5, 1, 5). If the
  // centre were left out, the distance would come to about 12.05 instead of 10.
  Mesh()->centre[0] = 0.5f;
  Mesh()->centre[1] = -1.0f;
  Mesh()->centre[2] = 2.0f;
  camera.SetPosition({1.5f, 1.0f, 15.0f});  // 10 along z from (1.5, 1, 5)
  info_.tint[3] = 0.5f;
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{4});
  EXPECT_FLOAT_EQ(Object(4)->cameraDistance, 10.0f);
  // The draw's bias is added.
  ResetRenderList(&renderer_.GetRenderList());
  info_.distanceOffset = 0.5f;
  ASSERT_EQ(Queue(*material), 0);
  EXPECT_FLOAT_EQ(Object(4)->cameraDistance, 10.5f);
  renderer_.camera = nullptr;
}

// The shimmer row: the reflection texture, the view's three registers from
// pixel 10, and from 123 the rotation by five times the scene time in
// seconds with the time itself in the fifth.
TEST_F(MaterialTest, TheShimmerPassUploadsTheViewAndTheTimedRotation) {
  TERef holder;
  auto* material = Make<TREDefaultVLM>(holder);
  // 1 + 4: the shimmer bit needs the colour bit beside it, or nothing is queued.
  info_.drawFlags = 5;
  // Scene time counts in microseconds, so this is 2 seconds and the rotation angle is 5 * 2 = 10
  // radians.
  renderer_.sceneTime = 2000000;
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), (std::vector<int32_t>{1, 12}));
  EXPECT_EQ(DrawRow(12), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexShader, "Shimmer/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Shimmer/1");
  // Pixel register 10 is shared between passes: here it starts the three view registers, while in
  // the colour rows it holds the fade constant or the draw's colour.
  EXPECT_EQ(device_.Registers(true, 10).size(), 3u);
  const std::vector<TEVector4> rotation = device_.Registers(true, 123);
  ASSERT_EQ(rotation.size(), 5u);
  // cos at [0].x, -sin at [0].z and sin at [2].x form a rotation that mixes x and z, about the y
  // axis.
  EXPECT_FLOAT_EQ(rotation[0].x, std::cos(10.0f));
  EXPECT_FLOAT_EQ(rotation[0].z, -std::sin(10.0f));
  EXPECT_FLOAT_EQ(rotation[2].x, std::sin(10.0f));
  EXPECT_EQ(rotation[4].x, 2.0f);
  EXPECT_EQ(rotation[4].w, 2.0f);
}

// ---- Sort keys and the reflection pass ---------------------------------------------------

// The second key's four bytes: vertex program id, declaration id, pixel
// program id, 0; the first key the signed square of the camera distance in
// the transparent rows.
uint32_t Key(const char* vertex, const char* pixel, uint32_t declaration) {
  // Names are looked up at run time, so the expected keys don't depend on particular ids. With ids
  // 3 and 4 and declaration 5, say, the key is 0x03050400. The declaration isn't masked and has to
  // fit in one byte, or it would spill into the vertex id.
  return (static_cast<uint32_t>(FindVertexShaderName(vertex) & 0xFF) << 24) | (declaration << 16) |
         (static_cast<uint32_t>(FindPixelShaderName(pixel) & 0xFF) << 8);
}

TEST_F(MaterialTest, EachFamilysSortKeysNameItsProgramsAndTheDeclarationWhereTheTableSays) {
  TERef declaration(new TREVertexDeclaration);
  declaration->Release();
  declaration.As<TREVertexDeclaration>()->number = 5;
  Mesh()->declaration = declaration;
  struct {
    const char* what;
    int family;  // 0 plain, 1 vertex-lit, 2 per-pixel, 3 blend, 4 fill, 5 shadow
    // Counts of 1, 2 and 3 all pick the skinned program, so having weights is what matters and not
    // how many there are.
    int32_t weights;
    uint8_t passFlags;
    int32_t shadowBits;
    bool masked;
    int32_t row;
    uint32_t key;
  } cases[] = {
      {"plain", 0, 0, 1, 0, false, 1, Key("Default", "Default", 5)},
      {"plain skinned", 0, 2, 1, 0, false, 1, Key("Default_W2", "Default", 5)},
      {"plain skinned, one weight: vertex kind 2", 0, 1, 1, 0, false, 1, Key("Default_W2", "Default", 5)},
      {"plain in the reflection row", 0, 0, 2, 0, false, 10, Key("Default", "Default", 5)},
      {"vertex-lit", 1, 0, 1, 0, false, 1, Key("DefaultVL", "DefaultVL", 0)},
      {"vertex-lit skinned", 1, 1, 1, 0, false, 1, Key("DefaultVL_W2", "DefaultVL", 0)},
      {"per-pixel: the vertex-lit pixel id", 2, 0, 1, 0, false, 1, Key("DefaultPPL", "DefaultVL", 0)},
      {"per-pixel skinned", 2, 3, 1, 0, false, 1, Key("DefaultPPL_W2", "DefaultVL", 0)},
      {"per-pixel skinned, one weight", 2, 1, 1, 0, false, 1, Key("DefaultPPL_W2", "DefaultVL", 0)},
      {"interface blend in the reflection row", 3, 2, 2, 0, false, 10,
       Key("InterfaceCustomBlend", "InterfaceCustomBlend", 0)},
      {"fill: no colour-row keys", 4, 0, 1, 0, false, 1, 0},
      {"shadow map", 5, 0, 0, 1, false, 6, Key("ShadowMap", "ShadowMap", 5)},
      {"second shadow map, skinned and masked", 5, 2, 0, 2, true, 7, Key("ShadowMapW2", "ShadowMapMasked", 5)},
      {"vertex-lit in a shadow row", 1, 0, 0, 1, false, 6, Key("ShadowMap", "ShadowMap", 5)},
      {"vertex-lit in the shimmer row: none", 1, 0, 5, 0, false, 12, 0},
  };
  TERef mask(new TRETexture);
  mask->Release();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRenderList(&renderer_.GetRenderList());
    TERef holder;
    TRECustomM* material = nullptr;
    switch (c.family) {
      case 0: material = Make<TREDefaultM>(holder); break;
      case 1: material = Make<TREDefaultVLM>(holder); break;
      case 2: material = Make<TREDefaultPPLM>(holder); break;
      case 3: material = Make<TRECustomBlendM>(holder); break;
      case 4: material = Make<TREFillM>(holder); break;
      default: material = Make<TREShadowM>(holder); break;
    }
    if (c.masked) material->diffuse = mask;
    Mesh()->weightCount = c.weights;
    info_.drawFlags = c.passFlags;
    info_.shadowValue = c.shadowBits;
    ASSERT_EQ(Queue(*material), 0);
    ASSERT_GT(Row(c.row).count, 0);
    // Both keys start at values no case expects, so a key of 0 proves that PrepareForBucket wrote
    // it rather than left it alone.
    Object(c.row)->sortState = 0xFFFFFFFFu;
    Object(c.row)->sortDepth = 7.0f;
    Object(c.row)->PrepareForBucket(&renderer_, c.row);
    // The key does not choose the program: a per-pixel draw carries the DefaultVL pixel id here,
    // yet is drawn with DefaultPPL.
    EXPECT_EQ(Object(c.row)->sortState, c.key);
    EXPECT_EQ(Object(c.row)->sortDepth, 0.0f);
  }
  Mesh()->weightCount = 0;

  // The transparent rows: the signed square of the camera distance, no
  // state key.
  TERef holder;
  auto* material = Make<TREDefaultVLM>(holder);
  ResetRenderList(&renderer_.GetRenderList());
  info_.drawFlags = 1;
  info_.shadowValue = 0;
  info_.tint[3] = 0.5f;
  info_.distanceOffset = -3.0f;  // no camera: a distance of 0, then the bias
  ASSERT_EQ(Queue(*material), 0);
  Object(4)->sortState = 0xFFFFFFFFu;
  Object(4)->PrepareForBucket(&renderer_, 4);
  // Distance 0 plus the bias of -3 gives -3, and its signed square is -9. A plain square would
  // give 9, the same key as a distance of +3.
  EXPECT_EQ(Object(4)->sortDepth, -9.0f);
  EXPECT_EQ(Object(4)->sortState, 0u);
}

// Row 10: diffuse on stage 0, the renderer's dither map on 7, the vertex-lit
// programs and "WaterReflective", faded variants with the fade constant.
TEST_F(MaterialTest, TheReflectionPassDrawsTheVertexLitProgramsWithWaterReflective) {
  TERef holder;
  auto* material = Make<TREDefaultM>(holder);
  TERef diffuse(new TRETexture), dither(new TRETexture);
  diffuse->Release();
  dither->Release();
  material->diffuse = diffuse;
  renderer_.systemTextures[kDitherMap] = dither;
  info_.drawFlags = 2;
  const struct {
    const char* what;
    float fade;
    int32_t weights;
    uint8_t colourWrites;
    const char *vertexShader, *pixelShader;
    bool fadeConstant;
  } cases[] = {
      {"whole", 1.0f, 0, 1, "DefaultVL/1", "WaterReflective/1", false},
      {"faded", 0.5f, 0, 1, "DefaultVL/8", "WaterReflective/2", true},
      {"faded, skinned", 0.5f, 2, 1, "DefaultVL_W2/8", "WaterReflective/2", true},
      {"without colour writes", 1.0f, 0, 0, "DefaultVL/1", "Texture/1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRenderList(&renderer_.GetRenderList());
    device_.Reset();
    device_.drawn.clear();
    device_.uploads.clear();
    device_.colorWriteEnable = c.colourWrites;
    Mesh()->weightCount = c.weights;
    info_.opacity = c.fade;
    ASSERT_EQ(Queue(*material), 0);
    ASSERT_EQ(Rows(), std::vector<int32_t>{10});
    EXPECT_EQ(DrawRow(10), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    const TMaterialDevice::Drawn& d = device_.drawn[0];
    // Fade picks the variant and skinning the program name, each on its own: faded and skinned
    // gives DefaultVL_W2/8. These are not the names in the sort key, which for a plain material in
    // this row is made from Default.
    EXPECT_EQ(d.vertexShader, c.vertexShader);
    EXPECT_EQ(d.pixelShader, c.pixelShader);
    EXPECT_EQ(d.stages[0], diffuse.Get());
    EXPECT_EQ(d.stages[7], dither.Get());
    EXPECT_TRUE(d.depthWrite);
    const std::vector<TEVector4> fade = device_.Registers(true, 10);
    EXPECT_EQ(fade.size(), c.fadeConstant ? 1u : 0u);
    if (!fade.empty()) {
      EXPECT_EQ(fade[0].x, 0.5f);
      EXPECT_EQ(fade[0].y, 1.0f);
    }
  }
  Mesh()->weightCount = 0;
  renderer_.systemTextures[kDitherMap] = nullptr;
}

// Plain and interface blend: the colour in pixel register 10 (mode 0 forces
// its alpha to 1, the blend family's mode 11 changes nothing), the screen
// origin (0, 0) in vertex register 20.
TEST_F(MaterialTest, PlainAndBlendDrawsPutTheirColourInPixelRegisterTen) {
  TERef plainHolder, blendHolder;
  auto* plain = Make<TREDefaultM>(plainHolder);
  auto* blend = Make<TRECustomBlendM>(blendHolder);
  blend->blendValue = 0.5f;
  TERef diffuse(new TRETexture);
  diffuse->Release();
  plain->diffuse = diffuse;
  blend->diffuse = diffuse;
  info_.tint[0] = 0.5f;
  info_.tint[1] = 0.25f;
  info_.tint[3] = 1.0f;
  const struct {
    TREMaterial* material;
    int32_t row;
    // The plain draw's mode 0 forces 1. The blend draw multiplies tint alpha 1 by its blendValue
    // 0.5 and gets 0.5; the opacity of 0.5 enters neither.
    float alpha;
  } cases[] = {{plain, 1, 1.0f}, {blend, 4, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ResetRenderList(&renderer_.GetRenderList());
    device_.Reset();
    device_.drawn.clear();
    device_.uploads.clear();
    info_.opacity = 0.5f;  // neither snaps its origin while fading
    ASSERT_EQ(Queue(*c.material), 0);
    EXPECT_EQ(DrawRow(c.row), 0);
    ASSERT_EQ(device_.drawn.size(), 1u);
    EXPECT_EQ(device_.drawn[0].stages[0], diffuse.Get());
    const std::vector<TEVector4> colour = device_.Registers(true, 10);
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_EQ(colour[0].x, 0.5f);
    EXPECT_EQ(colour[0].y, 0.25f);
    EXPECT_EQ(colour[0].z, 1.0f);
    EXPECT_EQ(colour[0].w, c.alpha);
    const std::vector<TEVector4> object = device_.Registers(false, 16);
    ASSERT_EQ(object.size(), 5u);
    EXPECT_EQ(object[3].w, c.alpha) << "the colour register";
    EXPECT_EQ(object[4].x, 0.0f);
    EXPECT_EQ(object[4].y, 0.0f);
  }
}

// ---- Glow, depth, blend ------------------------------------------------------------------

TEST_F(MaterialTest, GlowBindsOnlyInAGlowPassAboveTheThreshold) {
  TERef holder;
  auto* material = Make<TREDefaultM>(holder);
  TERef glow(new TRETexture);
  glow->Release();
  material->glow = glow;
  // 0.001 sits exactly on the threshold and must not bind, since the comparison is strictly
  // greater; 0.0011 is just above it.
  for (const float strength : {0.001f, 0.0011f}) {
    for (const uint8_t pass : {0, 1}) {
      material->glowStrength = strength;
      ResetRenderList(&renderer_.GetRenderList());
      ASSERT_EQ(Queue(*material), 0);
      // Stage 6 is emptied first, or the texture bound by an earlier round would look like one
      // bound by this draw.
      device_.SetTexture(6, nullptr);
      device_.glowPassActive = pass;
      device_.glowEnabledOnce = 0;
      device_.drawn.clear();
      EXPECT_EQ(DrawRow(1), 0);
      const bool bound = pass && strength > 0.001f;
      ASSERT_EQ(device_.drawn.size(), 1u);
      EXPECT_EQ(device_.drawn[0].stages[6], bound ? glow.Get() : nullptr) << strength << " " << int(pass);
      // Variant 1 outside a glow pass, 64 in one with a glow bound, 128 in one without, so the
      // strength matters only while the pass is active.
      EXPECT_EQ(device_.drawn[0].pixelShader, !pass ? "Default/1" : bound ? "Default/64" : "Default/128");
    }
  }
}

TEST_F(MaterialTest, AnyNonZeroDepthModeDrawsWithoutWritingDepth) {
  // 2 is tried beside 1 to show that the mode is tested for being non-zero and not read as one
  // particular value.
  for (const int32_t mode : {0, 1, 2}) {
    TERef holder;
    auto* material = Make<TREDefaultM>(holder);
    material->depthWriteMode = mode;
    ResetRenderList(&renderer_.GetRenderList());
    device_.drawn.clear();
    ASSERT_EQ(Queue(*material), 0);
    EXPECT_EQ(DrawRow(1), 0);
    EXPECT_EQ(device_.drawn[0].depthWrite, mode == 0 ? 1 : 0) << mode;
  }
}

TEST_F(MaterialTest, InterfaceBlendDrawsWithDeviceModeTwelve) {
  TERef holder;
  auto* material = Make<TRECustomBlendM>(holder);
  // The material's own mode has no say in this family: with 0 and alpha 1 the draw still goes to
  // the transparent row 4, its object carries mode 11, and the device is given 12.
  material->blendMode = 0;
  ASSERT_EQ(Queue(*material), 0);
  EXPECT_EQ(DrawRow(4), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].blendMode, 12);
  EXPECT_EQ(device_.drawn[0].vertexShader, "InterfaceCustomBlend/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "InterfaceCustomBlend/1");
}

TEST_F(MaterialTest, FillColourTimesTheDrawColourWithTheBlendValueAsAlpha) {
  TERef holder;
  auto* material = Make<TREFillM>(holder);
  material->fillColour[0] = 1.0f;
  material->fillColour[1] = 0.0f;
  material->fillColour[2] = 0.0f;
  material->blendMode = 6;
  material->blendValue = 0.75f;
  info_.opacity = 0.5f;  // the fill family has no screen-door fade
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{4});
  EXPECT_EQ(DrawRow(4), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].blendMode, 6);
  EXPECT_FALSE(device_.drawn[0].alphaTest);
  EXPECT_EQ(device_.drawn[0].vertexShader, "DefaultVL/1");
  EXPECT_EQ(device_.drawn[0].pixelShader, "Fill/1");
  const std::vector<TEVector4> colour = device_.Registers(true, 0);
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_EQ(colour[0].x, 1.0f);
  EXPECT_EQ(colour[0].y, 0.0f);
  EXPECT_EQ(colour[0].z, 0.0f);
  // Alpha is the tint alpha, 1 here, times the blendValue: 0.75. The fade of 0.5 doesn't enter.
  EXPECT_EQ(colour[0].w, 0.75f);

  // Each channel of the fill colour times the draw's own.
  ResetRenderList(&renderer_.GetRenderList());
  material->fillColour[1] = 0.5f;
  material->fillColour[2] = 0.2f;
  info_.tint[0] = 0.5f;
  info_.tint[1] = 0.25f;
  ASSERT_EQ(Queue(*material), 0);
  EXPECT_EQ(DrawRow(4), 0);
  // The uploads were not cleared between the two draws, so Registers has to report the newer
  // values: 1 * 0.5 = 0.5, 0.5 * 0.25 = 0.125 and 0.2 * 1 = 0.2.
  const std::vector<TEVector4> tinted = device_.Registers(true, 0);
  ASSERT_EQ(tinted.size(), 1u);
  EXPECT_FLOAT_EQ(tinted[0].x, 0.5f);
  EXPECT_FLOAT_EQ(tinted[0].y, 0.125f);
  EXPECT_FLOAT_EQ(tinted[0].z, 0.2f);
}

TEST_F(MaterialTest, AFillOfMode127IsRefusedByTheDeviceAndDrawsNothing) {
  TERef holder;
  auto* material = Make<TREFillM>(holder);
  material->blendMode = 127;
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{1});
  TRECustomS* object = Object(1);
  // Queueing succeeds, because mode 127 at alpha 1 counts as opaque; the refusal shows up only
  // here. Draw is called directly to see the device's code itself.
  EXPECT_EQ(object->Draw(&renderer_, &device_), kDeviceNotSupported);
  EXPECT_TRUE(device_.drawn.empty());
}

TEST_F(MaterialTest, ShadowPassesCarryTheDrawsFadeAndMaskedSwitch) {
  TERef holder;
  auto* material = Make<TREShadowM>(holder);
  TERef mask(new TRETexture);
  mask->Release();
  material->diffuse = mask;
  info_.shadowValue = 1;
  info_.opacity = 0.5f;
  // The fade and this switch act together: the masked, dithered program is chosen and the object
  // takes mode 127.
  info_.shadowFlags = TREModelDrawInfo::kShadowMask;
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{6});
  EXPECT_EQ(Object(6)->blendMode, 127);
  EXPECT_EQ(Object(6)->fade, 0.5f);
  EXPECT_EQ(DrawRow(6), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].pixelShader, "ShadowMapMaskedD/1");
  EXPECT_EQ(device_.drawn[0].vertexShader, "ShadowMapTex0/1");
  EXPECT_EQ(device_.drawn[0].stages[0], mask.Get());
  // Draw is the colour path and answers 0 without drawing, so the count stays at 1; DrawRow(6)
  // reached the shadow path.
  EXPECT_EQ(Object(6)->Draw(&renderer_, &device_), 0) << "never drawn in colour";
  EXPECT_EQ(device_.drawn.size(), 1u);

  // At a fade of exactly 1 the draw is whole: the undithered program.
  Object(6)->fade = 1.0f;
  EXPECT_EQ(DrawRow(6), 0);
  ASSERT_EQ(device_.drawn.size(), 2u);
  EXPECT_EQ(device_.drawn[1].pixelShader, "ShadowMapMasked/1");
}

TEST_F(MaterialTest, AShadowDrawOfAMeshWithASubstituteDrawsItWithTheRemappedPalette) {
  TERef holder, ownerHolder, substitute;
  auto* material = Make<TREShadowM>(holder);
  auto* owner = Make<TREMeshResource>(ownerHolder);
  // Entry 0 of the map holds 1: bone 0 of the substitute takes its matrix from bone 1 of the draw.
  owner->shadowBoneMap.Add(1);
  owner->shadowBoneMapValid = 1;
  substitute.Adopt(new TREMesh);
  substitute.As<TREMesh>()->vertexCount = 7;
  substitute.As<TREMesh>()->primitiveCount = 3;
  Mesh()->owner = owner;
  Mesh()->shadow = substitute;
  Mesh()->weightCount = 2;
  TEMatrix4x4 first, second;
  MatrixFromTranslation(&first, {0.0f, 5.0f, 0.0f});
  MatrixFromTranslation(&second, {0.0f, 9.0f, 0.0f});
  const TEMatrix4x4* bones[2] = {&first, &second};
  info_.boneCount = 2;
  info_.boneMatrices = bones;
  info_.shadowValue = 2;
  ASSERT_EQ(Queue(*material), 0);
  ASSERT_EQ(Rows(), std::vector<int32_t>{7});
  EXPECT_EQ(DrawRow(7), 0);
  ASSERT_EQ(device_.drawn.size(), 1u);
  EXPECT_EQ(device_.drawn[0].vertexCount, 7);
  EXPECT_EQ(device_.drawn[0].primitives, 3);
  const std::vector<TEVector4> palette = device_.Registers(false, 40);
  // One map entry gives three registers although the draw has two bones. Index 1 is the y row, so
  // its w is the second bone's 9 and not the first one's 5.
  ASSERT_EQ(palette.size(), 3u) << "the substitute's one bone";
  EXPECT_EQ(palette[1].w, 9.0f) << "its bone is the draw's second";

  // An index beyond the draw's palette: nothing drawn, no failure.
  owner->shadowBoneMap.Add(2);
  device_.drawn.clear();
  EXPECT_EQ(DrawRow(7), 0);
  EXPECT_TRUE(device_.drawn.empty());
  // owner is kept alive by ownerHolder, which ends with the test, while the mesh belongs to the
  // fixture; clearing the pointer stops it outliving the resource.
  Mesh()->owner = nullptr;
}

}  // namespace
}  // namespace materialtest
