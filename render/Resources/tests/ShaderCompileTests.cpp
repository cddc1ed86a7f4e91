// Compiling a shader resource's source in the running program on the
// device's compiler: includes from the source's folder or the one above, the
// pixel variants the keywords call for, and what refuses a compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text/EStrings.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/tests/GfxTestSupport.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Materials/REArtistShaderSource.h"
#include "render/Materials/tests/ArtistEverythingOn.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderCompile.h"
#include "render/Resources/REShaderResource.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace {

using namespace plat::gfx;

// Gives each test a device of its own, made on the window of the base fixture; the base's SetUp
// therefore has to run first.
class ShaderCompileTest : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    plat::SetDesktopSize(320, 200);
    ASSERT_GE(InitRenderEngineModule(), 0);
    dx_ = new TPCDXDevice;
    ASSERT_EQ(dx_->InitializeAdapter(), 0);
    ASSERT_EQ(dx_->CreateDevice(window_), 0);
  }
  // Compiled variants hold shaders of the device, so the resources go before the device is
  // released, and the base fixture's graphics go last.
  void TearDown() override {
    vertex_.reset();
    pixel_.reset();
    dx_->Release();
    ShutdownRenderEngineModule();
    gfxtest::GfxTest::TearDown();
  }

  // The defines the variant's code was compiled with.
  static std::vector<std::string> DefinesOf(const TREShaderCode* code) {
    ext::ShaderSource source;
    std::vector<std::string> names;
    if (code && ext::FindShaderSource(code->GetCode(0), static_cast<uint32_t>(code->GetCodeSize(0)), &source))
      for (const auto& define : source.defines) names.push_back(define.first + "=" + define.second);
    return names;
  }

  TPCDXDevice* dx_ = nullptr;
  std::unique_ptr<TREVertexShaderResource> vertex_ = std::make_unique<TREVertexShaderResource>();
  std::unique_ptr<TREPixelShaderResource> pixel_ = std::make_unique<TREPixelShaderResource>();
};

TEST_F(ShaderCompileTest, TheSourceWithItsIncludesBecomesTheVariantsOfItsKeywords) {
  testsupport::TempGameFolder folder;
  // The source's own folder comes before the one above it.
  folder.MakeFile("Shaders/Colour.fpa", "#error the folder above is read only when the own one has none\n");
  folder.MakeFile("Shaders/PS/Colour.fpa", "float4 Tint : register(c10);\n");
  // This include lies only in the folder above, so the vertex source finds it at the second place
  // of the lookup.
  folder.MakeFile("Shaders/Weight.fva", "float4 Weight : register(c16);\n");
  folder.MakeFile("Shaders/PS/Fade.psh",
                  "#include \"Colour.fpa\"\n// DITHER and GLOW variants.\nfloat4 main() : COLOR { return Tint; }\n");
  folder.MakeFile("Shaders/VS/Move.vsh",
                  "#include \"Weight.fva\"\nfloat4 main(float4 p : POSITION) : POSITION { return p * Weight; }\n");
  // Only path 2 is filled, and the same index goes to the compile call below.
  pixel_->sourcePaths[2] = "C:\\Shaders\\PS\\Fade.psh";
  ASSERT_EQ(CompilePixelShaderResource(pixel_.get(), 2, nullptr, dx_), 0);
  // Every valid key of DITHER (0x2) and GLOW (0x40, 0x80), none with both
  // glow bits, the empty set as the basic key.
  std::vector<uint32_t> keys;
  for (int32_t i = 0; i < pixel_->variants.GetCount(); ++i) {
    const TREShaderCode* code = pixel_->variants.GetCode(i);
    keys.push_back(code->key);
    EXPECT_NE(code->GetDeviceShader(), nullptr) << code->key;
  }
  // The three bits have eight subsets; the two with both glow bits drop out and six remain. They
  // are stored from the highest key down, with the basic one last.
  EXPECT_EQ(keys, (std::vector<uint32_t>{0x82, 0x80, 0x42, 0x40, 0x2, 0x1}));
  // All keys joined by OR: 0x80, 0x40, 0x2 and 0x1 make 0xC3.
  EXPECT_EQ(pixel_->variantKeys, 0xC3u);
  EXPECT_EQ(DefinesOf(pixel_->variants.Find(0x82)), (std::vector<std::string>{"DO_DITHER=", "GLOW_DISABLED="}));
  EXPECT_TRUE(DefinesOf(pixel_->variants.Find(1)).empty());
  // A second compile replaces the variants of its keys.
  ASSERT_EQ(CompilePixelShaderResource(pixel_.get(), 2, nullptr, dx_), 0);
  EXPECT_EQ(pixel_->variants.GetCount(), 6);

  vertex_->sourcePaths[0] = "C:\\Shaders\\VS\\Move.vsh";
  TEStringList defines;
  defines.Add("NUM_BONES=3", 0);
  ASSERT_EQ(CompileVertexShaderResource(&defines, 0, vertex_.get(), dx_), 0);
  ASSERT_EQ(vertex_->variants.GetCount(), 1);
  // Defines given by the caller reach the code but do not change the key: the variant stays the
  // basic one, although NUM_BONES=3 also has a key bit of its own.
  EXPECT_EQ(vertex_->variants.GetCode(0)->key, 1u);
  EXPECT_NE(vertex_->variants.GetCode(0)->GetDeviceShader(), nullptr);
  EXPECT_EQ(DefinesOf(vertex_->variants.GetCode(0)), (std::vector<std::string>{"NUM_BONES=3"}));
}

TEST_F(ShaderCompileTest, WhatCannotBeCompiledIsLoggedAndLeavesNoVariant) {
  testsupport::TempGameFolder folder;
  folder.MakeFile("Shaders/Base.fpa", "float4 Tint;\n");
  folder.MakeFile("Shaders/PS/Good.psh", "#include \"Base.fpa\"\nfloat4 main() : COLOR { return Tint; }\n");
  folder.MakeFile("Shaders/PS/Wrong.psh", "#error not a program\nfloat4 main() : COLOR { return 0; }\n");
  folder.MakeFile("Shaders/PS/Missing.psh", "#include \"None.fpa\"\nfloat4 main() : COLOR { return 0; }\n");
  // Base.fpa does exist one folder up and would be found by its bare name, as Good.psh shows. What
  // is refused is the path in the include, and the same holds for "PS/Good.psh" in the next file.
  folder.MakeFile("Shaders/PS/Climb.psh", "#include \"..\\Base.fpa\"\nfloat4 main() : COLOR { return 0; }\n");
  folder.MakeFile("Shaders/PS/Sub.psh", "#include \"PS/Good.psh\"\nfloat4 main() : COLOR { return 0; }\n");
  // The first four cases are calls that cannot start: an index out of range on either side, no
  // device, and an empty path. They fail without a message. The others are faults in the files,
  // which are logged at level 4 with the cause.
  struct Case {
    const char* path;
    int32_t index;
    bool device;
    const char* logged;  // null: nothing
  } cases[] = {
      {"C:\\Shaders\\PS\\Good.psh", 3, true, nullptr},
      {"C:\\Shaders\\PS\\Good.psh", -1, true, nullptr},
      {"C:\\Shaders\\PS\\Good.psh", 0, false, nullptr},
      {"", 0, true, nullptr},
      {"C:\\Shaders\\PS\\Absent.psh", 0, true, "cannot read the source"},
      {"C:\\Shaders\\PS\\Wrong.psh", 0, true, "not a program"},
      {"C:\\Shaders\\PS\\Missing.psh", 0, true, "cannot include \"None.fpa\""},
      {"C:\\Shaders\\PS\\Climb.psh", 0, true, "cannot include \"..\\Base.fpa\""},
      {"C:\\Shaders\\PS\\Sub.psh", 0, true, "cannot include \"PS/Good.psh\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.index));
    // A new capture for each case keeps the messages of one out of the checks of the next.
    testsupport::DebugCapture log;
    TREPixelShaderResource pixel;
    // Every path gets the same file, so a call with a bad index cannot fail merely because its
    // path is empty.
    for (TEString& path : pixel.sourcePaths) path = c.path;
    EXPECT_LT(CompilePixelShaderResource(&pixel, c.index, nullptr, c.device ? dx_ : nullptr), 0);
    EXPECT_EQ(pixel.variants.GetCount(), 0);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(4, c.logged));
      EXPECT_TRUE(log.Contains(4, "Shader compile error in"));
    } else {
      EXPECT_TRUE(log.Messages().empty());
    }
  }
  // The index's own path is the one read.
  TREVertexShaderResource vertex;
  // Only path 1 is filled, so index 0 has to fail and must not fall back on it.
  vertex.sourcePaths[1] = "C:\\Shaders\\PS\\Good.psh";
  EXPECT_LT(CompileVertexShaderResource(nullptr, 0, &vertex, dx_), 0);
  EXPECT_LT(CompileVertexShaderResource(nullptr, 2, &vertex, dx_), 0);
}

// The program's path: an artist material rebuilding its variants compiles
// each generated file on its manager's device, with the headers of the
// game folder's "Shaders" folder.
TEST_F(ShaderCompileTest, EveryVariantOfAnArtistMaterialCompilesOnItsManagersDevice) {
  testsupport::TempGameFolder folder;
  folder.MakeFolder("Game/Shaders/PS");
  folder.MakeFolder("Game/Shaders/VS");
  // The headers lie in Shaders, one level above the PS and VS folders, which is the second place
  // where an include is looked up.
  for (const TREArtistShaderHeader& header : ArtistShaderHeaders())
    folder.MakeFile(std::string("Game/Shaders/") + header.name, header.text);
  TREResourceManager manager;
  manager.SetBasePath("C:\\Game\\");
  // The device has to be attached before the material is created, because the variants are
  // compiled on the manager's device.
  ASSERT_EQ(manager.AttachDevice(dx_), 0);
  auto* resource = new TREArtistCustomMR;
  materialtest::SetEverythingOn(resource, "Prop");
  ASSERT_EQ(manager.RegisterResource(resource, "Prop", -1), S_OK);
  testsupport::DebugCapture log;
  TERef holder;
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  // Vertex variants are told apart by flags and bits, each from 0 to 3, which makes 16; pixel
  // variants have only the bits, which makes 4.
  ASSERT_EQ(resource->vertexVariants.GetCount(), 16);
  ASSERT_EQ(resource->pixelVariants.GetCount(), 4);
  for (int32_t i = 0; i < 16; ++i) {
    auto* item = static_cast<TREACVSListItem*>(resource->vertexVariants.GetItem(i));
    ASSERT_EQ(item->shader.variants.GetCount(), 1) << i;
    EXPECT_NE(item->shader.variants.GetCode(0)->GetDeviceShader(), nullptr) << i;
    // The lookup has to return the very shader that this item holds, not just one that is not
    // null.
    EXPECT_EQ(resource->FindVertexShaderVariant(item->flags, item->bits),
              item->shader.variants.GetCode(0)->GetDeviceShader());
  }
  for (int32_t i = 0; i < 4; ++i) {
    auto* item = static_cast<TREACPSListItem*>(resource->pixelVariants.GetItem(i));
    ASSERT_EQ(item->shader.variants.GetCount(), 1) << i;
    EXPECT_NE(resource->FindPixelShaderVariant(item->bits), nullptr) << i;
  }
  // Turns each logged message into a failure that shows its text, so a compile complaint cannot
  // pass unseen.
  for (const std::string& message : log.Messages()) ADD_FAILURE() << message;

  // Saved variants (their code, no device shaders, as a pack reads them)
  // are kept and made on the device.
  for (int32_t i = 0; i < 16; ++i)
    static_cast<TREACVSListItem*>(resource->vertexVariants.GetItem(i))->shader.variants.GetCode(0)->SetDeviceShader(
        nullptr);
  for (int32_t i = 0; i < 4; ++i)
    static_cast<TREACPSListItem*>(resource->pixelVariants.GetItem(i))->shader.variants.GetCode(0)->SetDeviceShader(
        nullptr);
  // The item's address is kept to tell reuse from rebuilding: if CreateMaterial made a new list of
  // variants, index 0 would be another object.
  TEObject* first = resource->vertexVariants.GetItem(0);
  // Confirms that the device shaders are really gone, as otherwise the lookups below would prove
  // nothing.
  ASSERT_EQ(resource->FindVertexShaderVariant(0, 0), nullptr);
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  EXPECT_EQ(resource->vertexVariants.GetItem(0), first);
  for (int32_t flags = 0; flags < 4; ++flags)
    for (int32_t bits = 0; bits < 4; ++bits) EXPECT_NE(resource->FindVertexShaderVariant(flags, bits), nullptr);
  for (int32_t bits = 0; bits < 4; ++bits) EXPECT_NE(resource->FindPixelShaderVariant(bits), nullptr);
  // Saved code the device refuses is logged at level 4 and leaves that
  // variant without a program.
  TREShaderCode* damaged = static_cast<TREACVSListItem*>(resource->vertexVariants.GetItem(0))->shader.variants.GetCode(0);
  // The shader is cleared first so that the device has to make it again from the code, which is
  // now 8 bytes that are no shader.
  damaged->SetDeviceShader(nullptr);
  ASSERT_TRUE(damaged->SetCodeSize(8, 0));
  std::fill(damaged->GetCode(0), damaged->GetCode(0) + 8, 0);
  testsupport::DebugCapture refused;
  // One refused variant does not fail the whole material: the call still returns S_OK and only the
  // lookup for that variant comes back null.
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  EXPECT_TRUE(refused.Contains(4, "cannot be made on the device"));
  EXPECT_EQ(resource->FindVertexShaderVariant(0, 0), nullptr);
  // The resource leaves the manager before its last reference here is given up, and the manager
  // lets go of the device before the fixture releases it.
  manager.UnregisterResource(resource);
  resource->Release();
  manager.DetachDevice();
}

// Keywords are matched with their case and also inside longer words, so "DO_DITHER" counts as
// DITHER while "dither" does not. The bits of several keywords are joined: 0x2, 0xC0 and 0x20 make
// 0xE2.
TEST(ShaderCompileKeywords, EachKeywordCallsForItsBits) {
  struct Case {
    const char* text;
    uint32_t bits;
  } cases[] = {{"", 0},
               {"dither Dither", 0},
               {"DITHER", 0x2},
               {"ALPHA_TEST", 0x8},
               {"NORMAL_MAP", 0x10},
               {"SHADOW_RECEIVE", 0x10},
               {"SPECULAR", 0x20},
               {"REFLECTION", 0x20},
               {"VELOCITY", 0x20},
               {"GLOW", 0xC0},
               {"// DO_DITHER with GLOW_ENABLED and SPECULAR", 0xE2}};
  for (const Case& c : cases) EXPECT_EQ(PixelShaderKeywordBits(c.text), c.bits) << c.text;
  // Null text counts as text without keywords.
  EXPECT_EQ(PixelShaderKeywordBits(nullptr), 0u);
}

}  // namespace
