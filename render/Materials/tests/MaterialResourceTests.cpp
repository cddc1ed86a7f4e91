// Material resources: their stored fields, properties, texture links and the
// live materials they create.
#include <gtest/gtest.h>

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace materialtest {
namespace {

using testsupport::ArchiveChunk;
using testsupport::ArchiveEntriesBetween;

// The chunk of a link naming `text` (its reference as field 20).
ArchiveChunk Link(const std::string& text) {
  ArchiveChunk chunk;
  // With no text the chunk stays empty, but CustomFields still writes it under 30 or 32, so an
  // unset link is stored as an empty chunk and not left out.
  if (!text.empty()) chunk.String(20, text);
  return chunk;
}

// Builds the expected fields 30 to 35. The first three are present even for empty links and a
// depth of 0, while a glow strength of 0 is left out; callers append their class's fields from 40
// on to the returned chunk.
ArchiveChunk CustomFields(const std::string& diffuse, int32_t depth, const std::string& glow, float strength,
                          uint8_t self, uint8_t early) {
  ArchiveChunk c;
  c.Chunk(30, Link(diffuse)).Int(31, depth).Chunk(32, Link(glow));
  if (strength != 0.0f) c.Float(33, strength);
  // The switches are written only when set.
  if (self) c.Byte(34, self);
  if (early) c.Byte(35, early);
  return c;
}

// The resource's fields from 30 on as written, and read back into a fresh
// object of the class that writes the same bytes.
template <class R>
void ExpectStoredForm(R& resource, const ArchiveChunk& expected) {
  const std::vector<uint8_t> written = testsupport::WriteArchive(resource);
  // The range keeps the resource base's own fields out of the comparison, so `expected` lists only
  // what the material classes add.
  EXPECT_EQ(ArchiveEntriesBetween(written, 30, 59), testsupport::ArchiveEntries(expected.Bytes()));
  R back;
  // A failed read leaves this helper only; the calling test goes on to its next resource.
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  // This compares the whole archive, base fields included, so a value lost in reading shows up
  // even outside 30 to 59.
  EXPECT_EQ(testsupport::WriteArchive(back), written);
}

TEST_F(MaterialTest, CustomResourcesStoreTheirFieldsFromThirtyOn) {
  TRECustomMR custom;
  custom.diffuse.SetTargetByName("[T]TX\\1");
  custom.depthWriteMode = 2;
  custom.glowStrength = 1.5f;
  custom.glowSelfIllumination = 1;
  ExpectStoredForm(custom, CustomFields("[T]TX\\1", 2, "", 1.5f, 1, 0));

  TRECustomDefaultMR plain;  // defaults: no glow strength, blend value left out
  // Blend mode 0 is still written, as a one-byte block under 40, whereas the blend value at its
  // default of 1 has no field 41.
  ExpectStoredForm(plain, CustomFields("", 0, "", 0.0f, 0, 0).Raw(40, testsupport::ByteFixture().U8(0)));

  TREDefaultPPLMR perPixel;
  perPixel.earlyTransparent = 1;
  perPixel.blendMode = 127;
  perPixel.blendValue = 0.25f;
  perPixel.normalMap.SetTargetByName("[T]TX\\2");
  ExpectStoredForm(perPixel, CustomFields("", 0, "", 0.0f, 0, 1)
                                 .Raw(40, testsupport::ByteFixture().U8(127))
                                 .Float(41, 0.25f)
                                 .Chunk(50, Link("[T]TX\\2")));

  TREFillMR fill;  // the colour's three channels each in a field of its own
  fill.blendMode = 6;
  fill.fillColour[0] = 0.25f;
  fill.fillColour[1] = 0.5f;
  fill.fillColour[2] = 0.75f;
  ExpectStoredForm(fill, CustomFields("", 0, "", 0.0f, 0, 0)
                             .Raw(40, testsupport::ByteFixture().U8(6))
                             .Float(42, 0.25f)
                             .Float(43, 0.5f)
                             .Float(44, 0.75f));
}

TEST_F(MaterialTest, PropertiesKeepTheirMeanings) {
  TREFillMR fill;
  // A switch set through its property is normalised: any non-zero value such as 5 is held as 1.
  EXPECT_TRUE(SetObjectProperty(&fill, "Glow Self-Illumination", 5));
  EXPECT_EQ(fill.glowSelfIllumination, 1);
  // The mode is held in one byte, so 0x17F (383) keeps its low byte 0x7F, which is 127.
  EXPECT_TRUE(SetObjectProperty(&fill, "Blend Mode", 0x17F));
  EXPECT_EQ(fill.blendMode, 127);
  uintptr_t mask = 0;
  EXPECT_TRUE(GetObjectProperty(&fill, "Alpha Mask", &mask));
  // A link property yields the address of the member itself as an integer, and the fill shows its
  // diffuse link under the name "Alpha Mask".
  EXPECT_EQ(reinterpret_cast<TEObject*>(mask), &fill.diffuse);
  TRECustomMR custom;
  EXPECT_FALSE(SetObjectProperty(&custom, "Blend Mode", 1)) << "the custom part has five properties";
  TREDefaultPPLMR perPixel;
  uintptr_t normal = 0;
  EXPECT_TRUE(GetObjectProperty(&perPixel, "NormalMap", &normal));
  EXPECT_EQ(reinterpret_cast<TEObject*>(normal), &perPixel.normalMap);
}

TEST_F(MaterialTest, TextureLinksAreCopiedAndMatchedByRole) {
  TREDefaultPPLMR source;
  source.diffuse.SetTargetByName("A");
  source.normalMap.SetTargetByName("N");
  EXPECT_EQ(source.diffuse.role, kTextureRoleDiffuse);
  EXPECT_EQ(source.glow.role, kTextureRoleGlow);
  EXPECT_EQ(source.normalMap.role, kTextureRoleNormalMap);
  TEObjectList links;
  source.GetTextureLinks(&links);
  ASSERT_EQ(links.GetCount(), 3);  // diffuse, glow, normal map: register order
  EXPECT_STREQ(static_cast<TREMaterialTextureLink*>(links.GetItem(2))->GetReference().CStr(), "N");

  // Two diffuse items: the later one wins; the glow link has no match.
  auto* later = new TREMaterialTextureLink;
  later->role = kTextureRoleDiffuse;
  later->SetTargetByName("B");
  links.Add(later);
  // The list holds a reference of its own, so the link outlives this release and is still there
  // for SetTextureLinks.
  later->Release();
  TRECustomDefaultMR target;
  target.glow.SetTargetByName("G");
  // The list now runs diffuse "A", mask, normal map "N", diffuse "B". With no glow item left, the
  // target's glow link must keep "G", and the items whose role the target lacks are passed over.
  static_cast<TREMaterialTextureLink*>(links.GetItem(1))->role = kTextureRoleMask;
  target.SetTextureLinks(&links);
  EXPECT_STREQ(target.diffuse.GetReference().CStr(), "B");
  EXPECT_STREQ(target.glow.GetReference().CStr(), "G");

  TREMaterialResource bare;
  TEObjectList none;
  // The base material resource has no texture links and adds nothing to the list.
  bare.GetTextureLinks(&none);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(MaterialTest, EachResourceMakesTheLiveMaterialOfItsFamily) {
  struct {
    TERef resource;
    uint32_t material;
    const char* name;
  } cases[] = {{new TRECustomMR, TRECustomM::kClassId, ""},
               {new TRECustomDefaultMR, TRECustomDefaultM::kClassId, ""},
               {new TREDefaultMR, TREDefaultM::kClassId, "Default"},
               {new TREDefaultVLMR, TREDefaultVLM::kClassId, "Default Vertex Lighting"},
               {new TREDefaultPPLMR, TREDefaultPPLM::kClassId, "Default Per Pixel Lighting"},
               {new TRECustomBlendMR, TRECustomBlendM::kClassId, "Interface Custom Blend"},
               {new TREFillMR, TREFillM::kClassId, "Fill"},
               {new TREShadowMR, TREShadowM::kClassId, "Shadow"}};
  for (auto& c : cases) {
    // The TERef built from the raw pointer took its own reference; this drops the one from `new`,
    // leaving the holder as sole owner.
    c.resource->Release();
    auto* resource = c.resource.As<TREMaterialResource>();
    EXPECT_STREQ(resource->GetDisplayName(), c.name);
    TERef holder;
    ASSERT_EQ(resource->CreateMaterial(holder), 0) << c.name;
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder->GetClassId(), c.material) << c.name;
    // Unset links are no failure: creation returns 0 and the textures stay null.
    EXPECT_EQ(holder.As<TRECustomM>()->diffuse.Get(), nullptr);
  }
  // A bare custom resource's material draws nothing.
  TERef holder;
  TRECustomDefaultMR bare;
  bare.CreateMaterial(holder);
  // The refusal is reported as -1 and leaves the render list untouched, so no row holds a
  // half-queued object.
  EXPECT_EQ(holder.As<TREMaterial>()->CreateShaderInstance(&renderer_, Mesh(), info_), -1);
  EXPECT_TRUE(Rows().empty());
}

// Resolved through a resource manager: the linked textures.
class MaterialLinks : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    for (const char* name : {"Diffuse", "Glow", "Normal"}) {
      auto* texture = new TTestTextureResource;
      ASSERT_EQ(manager_.RegisterResource(texture, name, -1), S_OK);
      // The pointer carries the reference from `new` until TearDown. Tests rely on the order: 0 is
      // Diffuse, 1 Glow, 2 Normal.
      textures_.push_back(texture);
    }
  }
  void TearDown() override {
    // Links are let go while the textures they lead to are still held, then the textures, and the
    // base shuts the module down last.
    for (TEResource* resource : resolved_) manager_.ReleaseResourceLinks(resource);
    for (TTestTextureResource* texture : textures_) texture->Release();
    MaterialTest::TearDown();
  }
  // Link names must be set before this call, since it resolves them. It also gives up the caller's
  // reference, so the returned pointer is for use only and must not be released again.
  template <class R>
  R* Resolved(R* resource, const char* name) {
    EXPECT_EQ(manager_.RegisterResource(resource, name, -1), S_OK);
    EXPECT_EQ(manager_.ResolveResourceLinks(resource), S_OK);
    resolved_.push_back(resource);
    resource->Release();
    return resource;
  }

  TREResourceManager manager_;
  std::vector<TTestTextureResource*> textures_;
  // Plain pointers without references, kept so that TearDown can undo each resolve.
  std::vector<TEResource*> resolved_;
};

TEST_F(MaterialLinks, CreateMaterialTakesTheLinkedTexturesAndReportsAFailingOne) {
  auto* resource = new TREDefaultPPLMR;
  resource->diffuse.SetTargetByName("Diffuse");
  resource->glow.SetTargetByName("Glow");
  resource->normalMap.SetTargetByName("Normal");
  resource->glowStrength = 2.0f;
  resource->blendValue = 0.5f;
  Resolved(resource, "Material");
  TERef holder;
  ASSERT_EQ(resource->CreateMaterial(holder), 0);
  auto* material = holder.As<TREDefaultPPLM>();
  // Comparing addresses shows that the material shares the resource's texture and makes no copy.
  EXPECT_EQ(material->diffuse.Get(), textures_[0]->texture.Get());
  EXPECT_EQ(material->glow.Get(), textures_[1]->texture.Get());
  EXPECT_EQ(material->normalMap.Get(), textures_[2]->texture.Get());
  EXPECT_EQ(material->blendValue, 0.5f);

  // A diffuse texture that cannot be had: its failure, the values copied,
  // the glow link not tried.
  textures_[0]->fail = true;
  TERef failed;
  // The texture's own code, -5, comes back unchanged.
  EXPECT_EQ(resource->CreateMaterial(failed), -5);
  auto* partial = failed.As<TREDefaultPPLM>();
  // The out reference is filled even on failure, so a caller has to go by the result and not by
  // whether a material arrived.
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->diffuse.Get(), nullptr);
  // The glow texture could still be had, so a null here shows that creation stopped at the first
  // failing link.
  EXPECT_EQ(partial->glow.Get(), nullptr);
  EXPECT_EQ(partial->glowStrength, 2.0f);
}

}  // namespace
}  // namespace materialtest
