// Stored forms of the reflective, pool and Vorthane resources, laid out by
// hand from their field tables: read into their classes, the values they
// hold, written back byte for byte; cut forms are damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Materials/REPoolMaterial.h"
#include "render/Materials/REReflectiveMaterial.h"
#include "render/Materials/REVorthaneMaterial.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace reflectivematerialformtest {
namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// An unnamed link is stored as an empty chunk, not as a chunk with an empty string. An empty text
// therefore adds no entry, and a name goes in as string 20.
ArchiveChunk LinkForm(const std::string& text) {
  ArchiveChunk chunk;
  if (!text.empty()) chunk.String(20, text);
  return chunk;
}

// Fields 30 to 32, which come first in all the forms in these tests: two unnamed links around a
// zero int. Each test adds its own fields after them, in rising id order.
ArchiveChunk CustomForm() {
  ArchiveChunk c;
  c.Chunk(30, LinkForm("")).Int(31, 0).Chunk(32, LinkForm(""));
  return c;
}

// Drops ids below 30, so the hand-laid forms need not repeat what lower base classes write.
testsupport::ArchiveEntryList OwnFields(const std::vector<uint8_t>& bytes) {
  return testsupport::ArchiveEntriesBetween(bytes, 30, 255);
}

// Runs the render module around each test and holds the check that the stored forms share: read,
// write back, compare, then try shortened copies.
class ReflectiveForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // Reads the form into the first object and compares what that object writes with the form, entry
  // by entry. The shortened copies go into the second object, so the first still holds the full
  // form's values when the caller checks its fields afterwards.
  void ExpectWrittenBack(TEObject& read, TEObject& fresh, const std::vector<uint8_t>& form) {
    ASSERT_TRUE(testsupport::ReadArchive(read, form));
    EXPECT_EQ(OwnFields(testsupport::WriteArchive(read)), testsupport::ArchiveEntries(form));
    // Tries every third length below the full one, starting at nothing: a form of 10 bytes is cut
    // to 0, 3, 6 and 9. Empty input must be refused like any other cut.
    for (size_t cut = 0; cut < form.size(); cut += 3)
      EXPECT_FALSE(testsupport::ReadArchive(fresh, form.data(), cut)) << cut;
  }
};

// ---- Reflective ---------------------------------------------------------------------------

TEST_F(ReflectiveForms, PerPixelReflectiveReadsFieldsFortyToFiftyTwo) {
  ArchiveChunk c = CustomForm();
  // The blend mode is stored as a single raw byte, not as an int, so it needs Raw here.
  c.Raw(40, ByteFixture().U8(6)).Float(41, 0.5f).Chunk(42, LinkForm("[T]MAP")).Chunk(43, LinkForm("[T]MASK"));
  c.Chunk(50, LinkForm("[T]NORMAL")).Float(51, 0.25f).Float(52, 2.0f);
  TREReflectivePPLMR ppl, fresh;
  ExpectWrittenBack(ppl, fresh, c.Bytes());
  EXPECT_EQ(ppl.blendMode, 6);
  EXPECT_EQ(ppl.blendValue, 0.5f);
  EXPECT_STREQ(ppl.reflectionMap.GetReference().CStr(), "[T]MAP");
  EXPECT_STREQ(ppl.reflectionMask.GetReference().CStr(), "[T]MASK");
  EXPECT_STREQ(ppl.normalMap.GetReference().CStr(), "[T]NORMAL");
  EXPECT_EQ(ppl.firstParameter, 0.25f);
  EXPECT_EQ(ppl.secondParameter, 2.0f);
  // The register: diffuse, glow, map (role 4), mask (role 0), normal map.
  const auto& links = ppl.GetTextureLinkRegister();
  ASSERT_EQ(links.size(), 5u);
  // Compares addresses: the register must point at the resource's own member, not at a copy, so
  // that what is done through the register reaches the resource.
  EXPECT_EQ(links[2], &ppl.reflectionMap);
  EXPECT_EQ(links[2]->role, kTextureRoleReflection);
  EXPECT_EQ(links[3]->role, kTextureRoleNone);
  EXPECT_EQ(links[4]->role, kTextureRoleNormalMap);
}

TEST_F(ReflectiveForms, AbsentFieldFiftyOneReadsOneWhileANewResourceHoldsZero) {
  TREReflectivePPLMR fresh;
  EXPECT_EQ(fresh.firstParameter, 0.0f);
  // A new resource writes its 0; 52 at its default is left out.
  ArchiveChunk made = CustomForm();
  made.Raw(40, ByteFixture().U8(0)).Chunk(42, LinkForm("")).Chunk(43, LinkForm("")).Chunk(50, LinkForm(""));
  // The 0 has to be written. A missing field 51 reads as 1, so leaving it out would turn a new
  // resource's 0 into 1 after one save and load.
  made.Float(51, 0.0f);
  EXPECT_EQ(OwnFields(testsupport::WriteArchive(fresh)), testsupport::ArchiveEntries(made.Bytes()));
  // The same form without field 51, as data that never stored it would look.
  ArchiveChunk absent = CustomForm();
  absent.Raw(40, ByteFixture().U8(0)).Chunk(42, LinkForm("")).Chunk(43, LinkForm("")).Chunk(50, LinkForm(""));
  TREReflectivePPLMR read;
  // Set to 5 first, so the 1 below shows that reading puts an absent field back to its default and
  // doesn't simply leave it alone.
  read.secondParameter = 5.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, absent.Bytes()));
  EXPECT_EQ(read.firstParameter, 1.0f);
  EXPECT_EQ(read.secondParameter, 1.0f);
}

// ---- Pool ---------------------------------------------------------------------------------

TEST_F(ReflectiveForms, PoolWritesItsWaterFieldsInIdOrder) {
  ArchiveChunk c = CustomForm();
  // Colours are stored as signed ints, so the cast carries the same 32 bits through and 0xff102030
  // comes back unchanged.
  c.Chunk(60, LinkForm("[T]REFLECT")).Int(61, static_cast<int32_t>(0xff102030u)).Float(62, 2.0f);
  c.Int(63, 0x00405060).Float(64, 16.0f).Float(65, 3.0f).Float(66, 0.25f).Float(67, 4.0f).Float(68, 0.75f);
  c.Float(69, 5.0f).Float(70, 6.0f).Float(71, 7.0f).Float(74, 0.125f).Float(75, 0.5f).Float(76, 9.0f);
  c.Float(77, 0.375f).Raw(80, ByteFixture().U8(1));
  TREPoolMR pool, fresh;
  ExpectWrittenBack(pool, fresh, c.Bytes());
  // The ids don't follow the order one might expect of the waves: B's speed is field 65, while A's
  // speed and scale are 69 and 70. All the floats differ, so two fields read into each other's
  // place would fail here.
  const TREPoolWater& w = pool.water;
  EXPECT_STREQ(pool.reflectionMap.GetReference().CStr(), "[T]REFLECT");
  EXPECT_EQ(w.waterColour, 0xff102030u);
  EXPECT_EQ(w.waveDistortion, 2.0f);
  EXPECT_EQ(w.specularColour, 0x00405060u);
  EXPECT_EQ(w.specularPower, 16.0f);
  EXPECT_EQ(w.waveBSpeed, 3.0f);
  EXPECT_EQ(w.waveShading, 0.25f);
  EXPECT_EQ(w.waveStrength, 4.0f);
  EXPECT_EQ(w.waveRatio, 0.75f);
  EXPECT_EQ(w.waveASpeed, 5.0f);
  EXPECT_EQ(w.waveAScale, 6.0f);
  EXPECT_EQ(w.waveBScale, 7.0f);
  EXPECT_EQ(w.minAlpha, 0.125f);
  EXPECT_EQ(w.maxAlpha, 0.5f);
  EXPECT_EQ(w.alphaDelta, 9.0f);
  EXPECT_EQ(w.reflectiveness, 0.375f);
  EXPECT_EQ(pool.useCustom, 1);
  // A new pool: the link, the colour and wave A speed (no defaults).
  TREPoolMR plain;
  ArchiveChunk p = CustomForm();
  // Everything else in a new pool is at its default and left out, including the custom switch in
  // field 80.
  p.Chunk(60, LinkForm("")).Int(61, static_cast<int32_t>(0xffc0c0c0u)).Float(69, 1.0f);
  EXPECT_EQ(OwnFields(testsupport::WriteArchive(plain)), testsupport::ArchiveEntries(p.Bytes()));
}

// ---- Vorthane -----------------------------------------------------------------------------

TEST_F(ReflectiveForms, VorthaneReadsItsLinksAndValuesAndUnpacksTheSpecularColour) {
  ArchiveChunk c = CustomForm();
  c.Raw(40, ByteFixture().U8(1)).Float(41, 0.5f).Chunk(42, LinkForm("[T]N")).Chunk(43, LinkForm("[T]R"));
  c.Chunk(44, LinkForm("[T]M")).Float(47, 12.0f).Int(48, 0x00ff8000).Float(52, 2.0f).Float(53, 0.25f);
  TREVorthaneMR vorthane, fresh;
  ExpectWrittenBack(vorthane, fresh, c.Bytes());
  EXPECT_EQ(vorthane.blendMode, 1);
  EXPECT_EQ(vorthane.blendValue, 0.5f);
  EXPECT_STREQ(vorthane.normalMap.GetReference().CStr(), "[T]N");
  EXPECT_STREQ(vorthane.reflectionMap.GetReference().CStr(), "[T]R");
  EXPECT_STREQ(vorthane.mask.GetReference().CStr(), "[T]M");
  EXPECT_EQ(vorthane.specularSize, 12.0f);
  EXPECT_EQ(vorthane.specularColour, 0x00ff8000u);
  TERef holder;
  ASSERT_EQ(vorthane.CreateMaterial(holder), 0);
  auto* m = holder.As<TREVorthaneM>();
  ASSERT_NE(m, nullptr);
  // The colour is unpacked from the low byte up. For 0x00ff8000 the bytes are 0x00, 0x80 and 0xff,
  // giving 0, 128/255 and 1, so index 0 holds the last pair of hex digits. The top byte is not
  // among the three values checked.
  EXPECT_EQ(m->specularColour[0], 0.0f);
  EXPECT_EQ(m->specularColour[1], 128.0f / 255.0f);
  EXPECT_EQ(m->specularColour[2], 1.0f);
  EXPECT_EQ(m->specularSize, 12.0f);
  EXPECT_EQ(m->specularStrength, 2.0f);
  EXPECT_EQ(m->reflectionStrength, 0.25f);
  // A new Vorthane: mode, links and the specular size (no default).
  TREVorthaneMR plain;
  ArchiveChunk p = CustomForm();
  p.Raw(40, ByteFixture().U8(0)).Chunk(42, LinkForm("")).Chunk(43, LinkForm("")).Chunk(44, LinkForm(""));
  // The size is written even though nobody set it, while the specular colour and both strengths
  // are at their defaults and left out.
  p.Float(47, 8.0f);
  EXPECT_EQ(OwnFields(testsupport::WriteArchive(plain)), testsupport::ArchiveEntries(p.Bytes()));
}

}  // namespace
}  // namespace reflectivematerialformtest
