/*
 * Checks how shader resources are read from storage, how their variant keys are named and
 * validated, and how clashing program names are reported on attaching to a manager. The storage
 * tests write to a memory stream, go back to its start and read into a fresh resource, so that
 * whatever differs afterwards was set by the reading. The key tests need no stream and call the
 * pixel and vertex resources directly.
 */
#include <gtest/gtest.h>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderResource.h"
#include "testsupport/DebugCapture.h"

namespace {

class ShaderResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // The code's bytes are not filled in, as only their number matters here. The index is rebuilt
  // after the Add so that it covers the new key. The local reference ends with the function, which
  // leaves the variant to the list.
  static void AddVariant(TREShaderResource& resource, uint32_t key, int32_t bytes) {
    TERef hold;
    hold.Adopt(CreateShaderCode());
    auto* code = static_cast<TREShaderCode*>(hold.Get());
    code->key = key;
    code->SetCodeSize(bytes, 0);
    resource.variants.Add(code);
    resource.variants.RebuildIndex();
  }

  // The stream must go back to its start between writing and reading. A failed ASSERT ends only
  // this helper, and the calling test goes on.
  template <class T>
  static void RoundTrip(T& from, T& to) {
    TEMemoryStream stream;
    ASSERT_EQ(WriteObjectToStream(&from, &stream), S_OK);
    stream.Seek(0, 0);
    ASSERT_EQ(ReadObjectFromStream(&to, &stream), S_OK);
  }
};

TEST_F(ShaderResources, ReadingSetsEntryPointOptionsAndKeys) {
  TREPixelShaderResource pixel;
  pixel.compilerOptions = "-custom";
  pixel.entryPoint = "";
  pixel.variantKeys = 0xFF;  // recomputed from the variants
  AddVariant(pixel, 1, 4);
  AddVariant(pixel, 8, 2);
  TREPixelShaderResource read;
  // Reading fills the empty entry point with "main", replaces options that were not set by hand,
  // and works out the keys from the variants: 1 and 8 make 9, whatever was stored.
  RoundTrip(pixel, read);
  EXPECT_STREQ(read.entryPoint.CStr(), "main");
  EXPECT_STREQ(read.compilerOptions.CStr(), "-nobcolor -po OutColorPrec=fp16");
  EXPECT_EQ(read.variantKeys, 9u);
  EXPECT_EQ(read.variants.GetCount(), 2);

  // With the flag set, the same "-custom" text now survives the reading.
  pixel.optionsSetByHand = 1;
  pixel.entryPoint = "PixelMain";
  pixel.sourcePaths[2] = "ps3\\glow.cg";
  pixel.defines.Add("GLOW=1", 0);
  TREPixelShaderResource byHand;
  RoundTrip(pixel, byHand);
  EXPECT_STREQ(byHand.compilerOptions.CStr(), "-custom");
  EXPECT_STREQ(byHand.entryPoint.CStr(), "PixelMain");
  EXPECT_STREQ(byHand.sourcePaths[2].CStr(), "ps3\\glow.cg");
  ASSERT_EQ(byHand.defines.GetCount(), 1);

  TREVertexShaderResource vertex;
  vertex.compilerOptions = "-x";
  TREVertexShaderResource vertexRead;
  RoundTrip(vertex, vertexRead);
  // A vertex resource has no default options, so text not set by hand comes back empty.
  EXPECT_STREQ(vertexRead.compilerOptions.CStr(), "");
}

TEST_F(ShaderResources, OlderLayoutBecomesAKeyZeroVariant) {
  TEMemoryStream stream;
  {
    TEWriteStorageStream writer(&stream);
    int32_t size = 3;
    uint8_t code[3] = {7, 8, 9};
    // The older layout is a size under 60 followed by the bytes under 61, with no list of
    // variants. Reading turns it into one variant that has its code in slot 0.
    writer.SerializeInt(size, 60);
    writer.SerializeBytes(code, 3, 61);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  stream.Seek(0, 0);
  TREVertexShaderResource read;
  {
    TEReadStorageStream reader(&stream);
    read.SerializeData(&reader);
    EXPECT_EQ(reader.GetError(), S_OK);
  }
  ASSERT_EQ(read.variants.GetCount(), 1);
  EXPECT_EQ(read.variants.GetCode(0)->key, 0u);
  ASSERT_EQ(read.variants.GetCode(0)->GetCodeSize(0), 3);
  EXPECT_EQ(read.variants.GetCode(0)->GetCode(0)[2], 9);
  // The three code bytes count: 187 is 3 more than the 184 that an empty pixel resource reports.
  EXPECT_EQ(read.GetMemoryUsage(), 187);
  EXPECT_EQ(TREPixelShaderResource().GetMemoryUsage(), 184);

  // A size beyond the data is refused.
  TEMemoryStream bad;
  {
    TEWriteStorageStream writer(&bad);
    // The size claims 1000 bytes where 3 follow. The reader must end in an error and leave no
    // half-filled variant.
    int32_t size = 1000;
    uint8_t code[3] = {7, 8, 9};
    writer.SerializeInt(size, 65);
    writer.SerializeBytes(code, 3, 66);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  bad.Seek(0, 0);
  TREVertexShaderResource refused;
  TEReadStorageStream reader(&bad);
  refused.SerializeData(&reader);
  EXPECT_NE(reader.GetError(), S_OK);
  EXPECT_EQ(refused.variants.GetCount(), 0);
}

TEST_F(ShaderResources, VariantKeyScheme) {
  TREPixelShaderResource pixel;
  TREVertexShaderResource vertex;
  // A name joins the parts of the set bits from the lowest up, each with a blank before it: 0x14
  // is 0x4 and 0x10, hence " LD G1".
  EXPECT_STREQ(pixel.GetVariantName(0x14).CStr(), " LD G1");
  EXPECT_STREQ(pixel.GetVariantName(1).CStr(), "Basic");
  EXPECT_STREQ(vertex.GetVariantName(0xA).CStr(), " 1B DI");
  // Bit 0x20 needs 0x10 beside it, and the two glow bits 0x40 and 0x80 exclude each other.
  EXPECT_FALSE(pixel.IsValidVariantKey(0x20));
  EXPECT_TRUE(pixel.IsValidVariantKey(0x30));
  EXPECT_FALSE(pixel.IsValidVariantKey(0xC0));
  // Key 6 joins two different NUM_BONES bits and key 3 joins the basic bit with another; 0xA has
  // one bone bit and 0x8, which go together.
  EXPECT_FALSE(vertex.IsValidVariantKey(6));
  EXPECT_FALSE(vertex.IsValidVariantKey(3));
  EXPECT_TRUE(vertex.IsValidVariantKey(0xA));
  EXPECT_STREQ(pixel.GetVariantDefine(0x80), "GLOW_DISABLED");
  EXPECT_STREQ(vertex.GetVariantDefine(0x4), "NUM_BONES=3");
  // A define belongs to a single bit, so a joined key gives an empty string.
  EXPECT_STREQ(vertex.GetVariantDefine(0x6), "");
  EXPECT_STREQ(vertex.GetTypeTag(), "VS");
  EXPECT_STREQ(pixel.GetTypeTag(), "PS");
  EXPECT_STREQ(TREIncludeShaderResource().GetTypeTag(), "IS");
}

TEST_F(ShaderResources, DuplicateProgramNamesAreReported) {
  testsupport::DebugCapture capture;
  TREResourceManager manager;
  auto* first = new TREVertexShaderResource;
  ASSERT_EQ(manager.RegisterResource(first, "Bloom", -1), S_OK);
  first->Release();

  TERef second;
  second.Adopt(new TREVertexShaderResource);
  auto* vertex = static_cast<TREVertexShaderResource*>(second.Get());
  // The name differs from the registered "Bloom" only in case and still counts as the same.
  vertex->SetSecondName("bloom");
  EXPECT_EQ(vertex->AttachOwner(&manager), -1);
  // The -1 reports the clash but does not undo the attaching, so the owner has to be detached
  // below.
  EXPECT_TRUE(vertex->IsAttached());
  EXPECT_TRUE(capture.Contains(4, "Default vertex shader named 'bloom' registered more than once!"));
  EXPECT_EQ(vertex->AttachOwner(&manager), -1);  // a second attach does not fail as such
  vertex->DetachOwner(&manager);

  TERef third;
  third.Adopt(new TREPixelShaderResource);
  auto* pixel = static_cast<TREPixelShaderResource*>(third.Get());
  pixel->SetSecondName("bloom");
  // Names have to differ only within one kind of shader, so a pixel shader may share the vertex
  // shader's name.
  EXPECT_EQ(pixel->AttachOwner(&manager), S_OK);
  pixel->DetachOwner(&manager);
}

}  // namespace
