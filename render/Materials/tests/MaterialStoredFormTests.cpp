// Stored forms of the material resources, laid out by hand from their field
// tables: each is read into its class, gives the values it holds and is
// written back byte for byte; cut or damaged forms report their damage and
// never half-fill a value; stored values outside the editor's range keep
// their meaning through the draw.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "render/Materials/tests/MaterialFixture.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace materialtest {
namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// A texture link's form: its reference text under 20 (the role is not saved).
ArchiveChunk LinkForm(const std::string& text) {
  ArchiveChunk chunk;
  if (!text.empty()) chunk.String(20, text);
  return chunk;
}

// The values a resource of the custom ground holds.
struct Held {
  std::string diffuse;
  int32_t depth = 0;
  std::string glow;
  float strength = 0.0f;
  uint8_t self = 0, early = 0;
  uint8_t mode = 0;
  float value = 1.0f;
  std::string normal;
  float fill[3] = {1.0f, 1.0f, 1.0f};
};

// 30 diffuse link, 31 depth write mode (4 bytes, also when 0), 32 glow link,
// 33 glow strength (left out at 0), 34 and 35 the switches (left out when
// clear); the custom-default part: 40 blend mode (a 1-byte block), 41 blend
// value (left out at 1); the fill: 42-44 its colour (each left out at 1);
// the per-pixel part: 50 normal map link.
ArchiveChunk CustomForm(const Held& h) {
  ArchiveChunk c;
  c.Chunk(30, LinkForm(h.diffuse)).Int(31, h.depth).Chunk(32, LinkForm(h.glow));
  if (h.strength != 0.0f) c.Float(33, h.strength);
  if (h.self) c.Byte(34, h.self);
  if (h.early) c.Byte(35, h.early);
  return c;
}
ArchiveChunk& BlendForm(ArchiveChunk& c, const Held& h) {
  c.Raw(40, ByteFixture().U8(h.mode));
  if (h.value != 1.0f) c.Float(41, h.value);
  return c;
}

enum class Part { kCustom, kCustomDefault, kPerPixel, kFill };

ArchiveChunk FormOf(Part part, const Held& h) {
  ArchiveChunk c = CustomForm(h);
  if (part == Part::kCustom) return c;
  BlendForm(c, h);
  if (part == Part::kPerPixel) c.Chunk(50, LinkForm(h.normal));
  if (part == Part::kFill)
    for (int32_t i = 0; i < 3; ++i)
      if (h.fill[i] != 1.0f) c.Float(42 + i, h.fill[i]);
  return c;
}

// What a read resource holds, in the same terms.
Held HeldBy(TREMaterialResource& resource) {
  Held h;
  auto& custom = static_cast<TRECustomMR&>(resource);
  h.diffuse = custom.diffuse.GetReference().CStr();
  h.depth = custom.depthWriteMode;
  h.glow = custom.glow.GetReference().CStr();
  h.strength = custom.glowStrength;
  h.self = custom.glowSelfIllumination;
  h.early = custom.earlyTransparent;
  if (resource.IsKindOf(TRECustomDefaultMR::kClassId)) {
    h.mode = static_cast<TRECustomDefaultMR&>(resource).blendMode;
    h.value = static_cast<TRECustomDefaultMR&>(resource).blendValue;
  }
  if (resource.IsKindOf(TREDefaultPPLMR::kClassId))
    h.normal = static_cast<TREDefaultPPLMR&>(resource).normalMap.GetReference().CStr();
  if (resource.IsKindOf(TREFillMR::kClassId)) {
    auto& fill = static_cast<TREFillMR&>(resource);
    h.mode = fill.blendMode;
    h.value = fill.blendValue;
    for (int32_t i = 0; i < 3; ++i) h.fill[i] = fill.fillColour[i];
  }
  return h;
}

void ExpectHeld(const Held& got, const Held& want) {
  EXPECT_EQ(got.diffuse, want.diffuse);
  EXPECT_EQ(got.depth, want.depth);
  EXPECT_EQ(got.glow, want.glow);
  EXPECT_EQ(got.strength, want.strength);
  EXPECT_EQ(got.self, want.self);
  EXPECT_EQ(got.early, want.early);
  EXPECT_EQ(got.mode, want.mode);
  EXPECT_EQ(got.value, want.value);
  EXPECT_EQ(got.normal, want.normal);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(got.fill[i], want.fill[i]) << i;
}

TEResource* NewResource(uint32_t classId) {
  switch (classId) {
    case TRECustomMR::kClassId: return new TRECustomMR;
    case TRECustomDefaultMR::kClassId: return new TRECustomDefaultMR;
    case TREDefaultMR::kClassId: return new TREDefaultMR;
    case TREDefaultVLMR::kClassId: return new TREDefaultVLMR;
    case TREDefaultPPLMR::kClassId: return new TREDefaultPPLMR;
    case TRECustomBlendMR::kClassId: return new TRECustomBlendMR;
    case TREFillMR::kClassId: return new TREFillMR;
    case TREShadowMR::kClassId: return new TREShadowMR;
    default: return nullptr;
  }
}

Held Everything() {
  Held h;
  h.diffuse = "[T]TX\\1";
  h.depth = 1;
  h.glow = "[T]TX\\3";
  h.strength = 2.5f;
  h.self = 1;
  h.early = 1;
  h.mode = 6;
  h.value = 0.5f;
  h.normal = "[T]TX\\2";
  h.fill[0] = 0.25f;
  h.fill[1] = 0.0f;
  h.fill[2] = 0.75f;
  return h;
}

struct FormCase {
  const char* what;
  uint32_t classId;
  Part part;
  Held held;
};

std::vector<FormCase> FormCases() {
  Held everything = Everything();
  Held custom = everything;  // the custom part has no blend, normal or fill fields
  custom.mode = 0;
  custom.value = 1.0f;
  custom.normal.clear();
  custom.fill[0] = custom.fill[1] = custom.fill[2] = 1.0f;
  Held blend = custom;
  blend.mode = everything.mode;
  blend.value = everything.value;
  Held perPixel = blend;
  perPixel.normal = everything.normal;
  Held fill = blend;
  for (int32_t i = 0; i < 3; ++i) fill.fill[i] = everything.fill[i];
  Held alphaTested;  // mode 127, a value of 0, depth mode 2, only the glow link
  alphaTested.mode = 127;
  alphaTested.value = 0.0f;
  alphaTested.depth = 2;
  alphaTested.glow = "G";
  return {
      {"custom, new", TRECustomMR::kClassId, Part::kCustom, Held{}},
      {"custom, every field", TRECustomMR::kClassId, Part::kCustom, custom},
      {"custom-default, new", TRECustomDefaultMR::kClassId, Part::kCustomDefault, Held{}},
      {"custom-default, every field", TRECustomDefaultMR::kClassId, Part::kCustomDefault, blend},
      {"custom-default, mode 127 and value 0", TRECustomDefaultMR::kClassId, Part::kCustomDefault, alphaTested},
      {"plain default", TREDefaultMR::kClassId, Part::kCustomDefault, blend},
      {"vertex-lit", TREDefaultVLMR::kClassId, Part::kCustomDefault, blend},
      {"vertex-lit, mode 127 and value 0", TREDefaultVLMR::kClassId, Part::kCustomDefault, alphaTested},
      {"per-pixel, new", TREDefaultPPLMR::kClassId, Part::kPerPixel, Held{}},
      {"per-pixel, every field", TREDefaultPPLMR::kClassId, Part::kPerPixel, perPixel},
      {"per-pixel, normal map alone", TREDefaultPPLMR::kClassId, Part::kPerPixel,
       [] {
         Held h;
         h.normal = "N";
         return h;
       }()},
      {"interface blend", TRECustomBlendMR::kClassId, Part::kCustomDefault, blend},
      {"fill, new", TREFillMR::kClassId, Part::kFill, Held{}},
      {"fill, every field", TREFillMR::kClassId, Part::kFill, fill},
      {"shadow, new", TREShadowMR::kClassId, Part::kCustom, Held{}},
      {"shadow, every field", TREShadowMR::kClassId, Part::kCustom, custom},
  };
}

// The fields from 30 on of a written archive; the resource base's own are
// pinned with the resources.
testsupport::ArchiveEntryList OwnFields(const std::vector<uint8_t>& bytes) {
  return testsupport::ArchiveEntriesBetween(bytes, 30, 255);
}

TEST(MaterialStoredForms, EachFormReadsItsValuesAndWritesBackTheSameBytes) {
  for (const FormCase& c : FormCases()) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> form = FormOf(c.part, c.held).Bytes();
    TERef holder;
    holder.Adopt(NewResource(c.classId));
    auto& resource = *holder.As<TREMaterialResource>();
    ASSERT_TRUE(testsupport::ReadArchive(resource, form));
    ExpectHeld(HeldBy(resource), c.held);
    const std::vector<uint8_t> written = testsupport::WriteArchive(resource);
    EXPECT_EQ(OwnFields(written), testsupport::ArchiveEntries(form));
    EXPECT_TRUE(testsupport::ArchiveEntriesBetween(written, 60, 255).empty()) << "nothing after the own fields";

    // The written archive, base fields and all, reads into a fresh object
    // that writes it again unchanged.
    TERef again;
    again.Adopt(NewResource(c.classId));
    ASSERT_TRUE(testsupport::ReadArchive(*again.As<TREMaterialResource>(), written));
    EXPECT_EQ(testsupport::WriteArchive(*again.As<TREMaterialResource>()), written);
  }
}

// A texture link's role is the constructor's, never the archive's.
TEST(MaterialStoredForms, ALinksRoleIsNotStored) {
  TREMaterialTextureLink link;
  link.role = kTextureRoleGlow;
  link.SetTargetByName("[T]TX\\9");
  const std::vector<uint8_t> written = testsupport::WriteArchive(link);
  EXPECT_EQ(testsupport::ArchiveEntries(written), testsupport::ArchiveEntries(LinkForm("[T]TX\\9").Bytes()));
  TREDefaultPPLMR perPixel;
  ASSERT_TRUE(testsupport::ReadArchive(perPixel, ArchiveChunk().Chunk(50, LinkForm("N")).Bytes()));
  EXPECT_EQ(perPixel.normalMap.role, kTextureRoleNormalMap);
  EXPECT_EQ(perPixel.diffuse.role, kTextureRoleDiffuse);
  EXPECT_EQ(perPixel.glow.role, kTextureRoleGlow);
}

// Every cut of a whole form is damage, and every value is the stored one or
// its default: nothing is half-read.
TEST(MaterialStoredForms, ACutFormIsDamageAndLeavesNoValueHalfRead) {
  const Held full = [] {
    Held h = Everything();
    h.fill[0] = h.fill[1] = h.fill[2] = 1.0f;
    return h;
  }();
  const std::vector<uint8_t> form = FormOf(Part::kPerPixel, full).Bytes();
  const Held defaults;
  auto either = [](const auto& got, const auto& stored, const auto& fallback) {
    return got == stored || got == fallback;
  };
  for (size_t cut = 0; cut < form.size(); ++cut) {
    SCOPED_TRACE(cut);
    TREDefaultPPLMR resource;
    EXPECT_FALSE(testsupport::ReadArchive(resource, form.data(), cut));
    const Held got = HeldBy(resource);
    EXPECT_TRUE(either(got.diffuse, full.diffuse, defaults.diffuse)) << got.diffuse;
    EXPECT_TRUE(either(got.glow, full.glow, defaults.glow)) << got.glow;
    EXPECT_TRUE(either(got.normal, full.normal, defaults.normal)) << got.normal;
    EXPECT_TRUE(either(got.depth, full.depth, defaults.depth)) << got.depth;
    EXPECT_TRUE(either(got.strength, full.strength, defaults.strength)) << got.strength;
    EXPECT_TRUE(either(got.value, full.value, defaults.value)) << got.value;
    EXPECT_TRUE(either(got.mode, full.mode, defaults.mode)) << int(got.mode);
    // A resource read from damage still makes its live material.
    TERef live;
    EXPECT_EQ(resource.CreateMaterial(live), 0);
    EXPECT_NE(live.As<TREDefaultPPLM>(), nullptr);
  }
}

// A link whose reference text runs past its data: the damage is reported,
// the link stays empty, the fields before it keep their values.
TEST(MaterialStoredForms, ALinkTextRunningPastItsDataIsDamage) {
  ByteFixture longText;
  longText.U8(1).U8(20).U8(0).LE32(1000).Bytes("[T]", 3);  // a directory of one narrow entry, then the text
  ArchiveChunk form;
  form.Int(31, 1).Float(33, 2.0f).Raw(50, longText);
  TREDefaultPPLMR resource;
  EXPECT_FALSE(testsupport::ReadArchive(resource, form.Bytes()));
  EXPECT_EQ(resource.depthWriteMode, 1);
  EXPECT_EQ(resource.glowStrength, 2.0f);
  EXPECT_TRUE(resource.normalMap.GetReference().IsEmpty());
}

// Stored values the editor never writes keep their meanings on the path the
// program takes: read, resolved, made live, queued and drawn.
class MaterialStoredValues : public MaterialTest {
 protected:
  // The live material of the form read as `classId`.
  TREMaterial* Live(uint32_t classId, const ArchiveChunk& form) {
    resource_.Adopt(NewResource(classId));
    EXPECT_TRUE(testsupport::ReadArchive(*resource_.As<TREMaterialResource>(), form.Bytes()));
    EXPECT_EQ(resource_.As<TREMaterialResource>()->CreateMaterial(live_), 0);
    return live_.As<TREMaterial>();
  }
  TERef resource_, live_;
};

TEST_F(MaterialStoredValues, OutOfRangeValuesKeepTheirMeaningsThroughTheDraw) {
  struct Case {
    const char* what;
    uint32_t classId;
    ArchiveChunk form;
    std::vector<int32_t> rows;
    std::function<void()> check;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"self-illumination stored as 5 reads as set",
       TREDefaultVLMR::kClassId,
       ArchiveChunk().Int(31, 0).Byte(34, 5),
       {1},
       [this] {
         const std::vector<TEVector4> glow = device_.Registers(true, 30);
         ASSERT_EQ(glow.size(), 1u);
         EXPECT_FLOAT_EQ(glow[0].z, 0.501f);
         EXPECT_TRUE(device_.drawn[0].depthWrite);
       }},
      {"depth mode -1 writes no depth", TREDefaultMR::kClassId, ArchiveChunk().Int(31, -1), {1},
       [this] { EXPECT_FALSE(device_.drawn[0].depthWrite); }},
      {"early transparent stored as 2 takes row 14", TREDefaultVLMR::kClassId,
       ArchiveChunk().Byte(35, 2).Raw(40, ByteFixture().U8(1)), {14},
       [this] { EXPECT_EQ(device_.drawn[0].blendMode, 1); }},
      {"an unknown blend mode is transparent and leaves the device's blending", TREDefaultVLMR::kClassId,
       ArchiveChunk().Raw(40, ByteFixture().U8(200)), {4},
       [this] {
         EXPECT_EQ(Object(4)->blendMode, 200);
         EXPECT_EQ(device_.drawn[0].blendMode, 3) << "the mode set before the draw";
       }},
      {"a NaN blend value is never exactly 1: transparent, as mode 1", TREDefaultPPLMR::kClassId,
       ArchiveChunk().Raw(40, ByteFixture().U8(0)).Float(41, nan), {4},
       [this] { EXPECT_EQ(device_.drawn[0].blendMode, 1); }},
      {"a fill colour read from bytes reaches pixel register 0, channel by channel", TREFillMR::kClassId,
       ArchiveChunk().Raw(40, ByteFixture().U8(6)).Float(41, 0.5f).Float(42, 0.25f).Float(43, 0.5f).Float(44, 0.75f),
       {4},
       [this] {
         const std::vector<TEVector4> colour = device_.Registers(true, 0);
         ASSERT_EQ(colour.size(), 1u);
         EXPECT_EQ(colour[0].x, 0.25f);
         EXPECT_EQ(colour[0].y, 0.5f);
         EXPECT_EQ(colour[0].z, 0.75f);
         EXPECT_EQ(colour[0].w, 0.5f);
         EXPECT_EQ(device_.drawn[0].blendMode, 6);
       }},
      {"a fill of mode 127 read from bytes draws nothing", TREFillMR::kClassId,
       ArchiveChunk().Raw(40, ByteFixture().U8(127)), {1},
       [this] { EXPECT_TRUE(device_.drawn.empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRenderList(&renderer_.GetRenderList());
    device_.Reset();
    device_.drawn.clear();
    device_.uploads.clear();
    TREMaterial* material = Live(c.classId, c.form);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(Queue(*material), 0);
    ASSERT_EQ(Rows(), c.rows);
    device_.SetBlendMode(3);
    DrawRow(c.rows[0]);
    if (c.rows[0] != 1 || c.classId != TREFillMR::kClassId) {
      ASSERT_EQ(device_.drawn.size(), 1u);
    }
    c.check();
  }
}

}  // namespace
}  // namespace materialtest
