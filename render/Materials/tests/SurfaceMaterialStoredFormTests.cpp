// Stored forms of the fur, vision, relief and waterfall resources, laid out
// by hand from their field tables: read into their classes, the values they
// hold, written back byte for byte; cut forms are damage.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/Materials/REFurMaterial.h"
#include "render/Materials/REReliefMaterial.h"
#include "render/Materials/REVisionMaterial.h"
#include "render/Materials/REWaterfallMaterial.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace surfacematerialformtest {
namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// Builds the nested chunk a resource link is stored as. An empty name leaves field 20 out, yet
// callers still store the empty chunk itself, so an unset link shows up as a field with nothing in
// it.
ArchiveChunk LinkForm(const std::string& text) {
  ArchiveChunk chunk;
  if (!text.empty()) chunk.String(20, text);
  return chunk;
}

// The custom fields 30-35 of a new resource but for the diffuse link.
ArchiveChunk CustomForm(const std::string& diffuse = "") {
  ArchiveChunk c;
  // Field 31 is stored even at 0 and the link chunk 32 even when empty, while 33 to 35 are left
  // out; the byte comparisons fail if this differs from what the writer does.
  c.Chunk(30, LinkForm(diffuse)).Int(31, 0).Chunk(32, LinkForm(""));
  return c;
}

// Keeps the entries with numbers 30 to 255, so whatever a written archive holds below 30, which
// the hand-laid forms do not contain, stays out of the comparison.
testsupport::ArchiveEntryList OwnFields(const std::vector<uint8_t>& bytes) {
  return testsupport::ArchiveEntriesBetween(bytes, 30, 255);
}

class SurfaceForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // Read, then written back: the same own fields; every cut is damage.
  void ExpectWrittenBack(TEObject& read, TEObject& fresh, const std::vector<uint8_t>& form) {
    // A failed ASSERT here returns from this helper but not from the test that called it, so the
    // caller's value checks still run and fail as well.
    ASSERT_TRUE(testsupport::ReadArchive(read, form));
    EXPECT_EQ(OwnFields(testsupport::WriteArchive(read)), testsupport::ArchiveEntries(form));
    // Cuts at lengths 0, 3, 6 and so on, short of the whole form, so an empty archive must be
    // refused too. The same object takes each cut read and may keep values from it; do not check
    // its fields afterwards.
    for (size_t cut = 0; cut < form.size(); cut += 3) EXPECT_FALSE(testsupport::ReadArchive(fresh, form.data(), cut)) << cut;
  }
};

// ---- Fur ----------------------------------------------------------------------------------

ArchiveChunk FurForm(uint8_t mode, const std::string& diffuse) {
  ArchiveChunk c = CustomForm(diffuse);
  // The blend mode is a raw block of one byte, not an Int entry. The floats in this form are exact
  // in binary, which lets the tests compare them with EXPECT_EQ.
  c.Raw(40, ByteFixture().U8(mode)).Float(41, 0.5f);
  c.UInt(51, 0xff102030u).UInt(52, 0xffa0b0c0u).Chunk(53, LinkForm("[T]FUR"));
  c.Float(54, 0.25f).Float(55, 0.75f).Float(56, 3.0f).Int(57, 24).Float(58, 2.0f);
  c.Chunk(59, LinkForm("[T]COLOUR")).Chunk(60, LinkForm("[T]MASK"));
  return c;
}

TEST_F(SurfaceForms, FurReadsEveryFieldAndAlwaysBlendsWithoutADiffuseLink) {
  TREFurMR fur, fresh;
  EXPECT_EQ(fur.blendMode, 1) << "a new fur blends";
  // Mode 0 and a named diffuse link are both values that a fur does not keep, so this read shows
  // them being replaced rather than merely absent.
  ASSERT_TRUE(testsupport::ReadArchive(fur, FurForm(0, "[T]DIFFUSE").Bytes()));
  EXPECT_EQ(fur.blendMode, 1) << "stored mode 0 reads as 1";
  EXPECT_TRUE(fur.diffuse.GetReference().IsEmpty()) << "the diffuse link emptied";
  EXPECT_EQ(fur.blendValue, 0.5f);
  EXPECT_EQ(fur.rootColour, 0xff102030u);
  EXPECT_EQ(fur.endColour, 0xffa0b0c0u);
  EXPECT_STREQ(fur.furMap.GetReference().CStr(), "[T]FUR");
  EXPECT_STREQ(fur.colourMap.GetReference().CStr(), "[T]COLOUR");
  EXPECT_STREQ(fur.maskMap.GetReference().CStr(), "[T]MASK");
  EXPECT_EQ(fur.windFactor, 0.25f);
  EXPECT_EQ(fur.windPerturbation, 0.75f);
  EXPECT_EQ(fur.hairLength, 3.0f);
  EXPECT_EQ(fur.detailLevel, 24);
  EXPECT_EQ(fur.furMapScale, 2.0f);
  // Written: mode 1 and the empty diffuse link, the rest as read.
  TREFurMR again;
  // The round trip needs a form that reading leaves unchanged, hence mode 1 and an empty diffuse
  // link. With mode 0 the bytes written back would differ from those read.
  ExpectWrittenBack(again, fresh, FurForm(1, "").Bytes());
  // The first fur read mode 0 and a diffuse name, so its output must match the form with mode 1
  // and no name, not the form it was read from.
  EXPECT_EQ(OwnFields(testsupport::WriteArchive(fur)), testsupport::ArchiveEntries(FurForm(1, "").Bytes()));
}

TEST_F(SurfaceForms, FurDefaultsOfAbsentFieldsAndANaNHairLength) {
  TREFurMR fur;
  ArchiveChunk c = CustomForm();
  // Zero colours and wind values are left out as the archive leaves zeros.
  c.Raw(40, ByteFixture().U8(1)).Chunk(53, LinkForm("")).Chunk(59, LinkForm("")).Chunk(60, LinkForm(""));
  ASSERT_TRUE(testsupport::ReadArchive(fur, c.Bytes()));
  // Fields 56, 57 and 58 are absent, so 1, 10 and 1 come from the reader's defaults. The write
  // below must leave them out again, or the entries would no longer match.
  EXPECT_EQ(fur.detailLevel, 10);
  EXPECT_EQ(fur.hairLength, 1.0f);
  EXPECT_EQ(fur.furMapScale, 1.0f);
  EXPECT_EQ(OwnFields(testsupport::WriteArchive(fur)), testsupport::ArchiveEntries(c.Bytes()))
      << "a new fur's form";
  TREFurMR nan;
  // The entry is added behind field 60, out of number order. NaN compares unequal to everything,
  // itself included, so the check below passes only if the read put 1 in its place.
  c.Float(56, std::numeric_limits<float>::quiet_NaN());
  ASSERT_TRUE(testsupport::ReadArchive(nan, c.Bytes()));
  EXPECT_EQ(nan.hairLength, 1.0f);
}

// ---- Vision -------------------------------------------------------------------------------

TEST_F(SurfaceForms, VisionReadsFieldsFiftyToSixtyFourInTheirOrder) {
  ArchiveChunk c = CustomForm();
  c.Raw(40, ByteFixture().U8(0));
  c.UInt(50, 0xff405060u).Float(51, 0.125f).Float(52, 2.0f).UInt(53, 0xff00ff00u).Float(54, 16.0f);
  c.Float(55, 3.0f).Float(56, 0.5f).Float(57, 4.0f).Float(58, 0.25f).Float(59, 5.0f).Float(60, 6.0f);
  c.Float(61, 7.0f).Chunk(62, LinkForm("[T]A")).Chunk(63, LinkForm("[T]B")).Float(64, 0.75f);
  TREVisionMR vision, fresh;
  // This call also fills the object that the checks below look at, so it has to come first. A
  // field holding its default could be dropped on writing and break the byte comparison, so such
  // values must be kept out of this form.
  ExpectWrittenBack(vision, fresh, c.Bytes());
  EXPECT_EQ(vision.waterColour, 0xff405060u);
  EXPECT_EQ(vision.imagePreviewAlpha, 0.125f);
  EXPECT_EQ(vision.waveDistortion, 2.0f);
  EXPECT_EQ(vision.specularColour, 0xff00ff00u);
  EXPECT_EQ(vision.specularPower, 16.0f);
  EXPECT_EQ(vision.waveBSpeed, 3.0f);
  EXPECT_EQ(vision.waveShading, 0.5f);
  EXPECT_EQ(vision.waveStrength, 4.0f);
  EXPECT_EQ(vision.waveRatio, 0.25f);
  EXPECT_EQ(vision.waveASpeed, 5.0f);
  EXPECT_EQ(vision.waveAScale, 6.0f);
  EXPECT_EQ(vision.waveBScale, 7.0f);
  EXPECT_STREQ(vision.waveA.GetReference().CStr(), "[T]A");
  EXPECT_STREQ(vision.waveB.GetReference().CStr(), "[T]B");
  EXPECT_EQ(vision.waterAlpha, 0.75f);

  // A new vision's form: the fields without defaults, and the links.
  TREVisionMR plain;
  ArchiveChunk p = CustomForm();
  // Fields 50, 51 and 59 are written even when the object is new, whereas 52 to 58, 60, 61 and 64
  // are missing because a new object leaves them out.
  p.Raw(40, ByteFixture().U8(0)).UInt(50, 0xffc0c0c0u).Float(51, 0.5f).Float(59, 1.0f);
  p.Chunk(62, LinkForm("")).Chunk(63, LinkForm(""));
  EXPECT_EQ(OwnFields(testsupport::WriteArchive(plain)), testsupport::ArchiveEntries(p.Bytes()));
}

// ---- Relief -------------------------------------------------------------------------------

ArchiveChunk ReliefForm(float start50, float start51) {
  ArchiveChunk c = CustomForm("[T]D");
  c.Raw(40, ByteFixture().U8(6)).Float(41, 0.5f).Chunk(42, LinkForm("[T]N")).Chunk(43, LinkForm("[T]R"));
  c.Chunk(44, LinkForm("[T]M")).Float(45, 2.0f).Float(47, 12.0f).Chunk(49, LinkForm("[T]S"));
  // Here -1 stands for an absent field, matching a relief that has no fade start. Callers pass the
  // literal -1.0f, so the exact comparison is reliable.
  if (start50 != -1.0f) c.Float(50, start50);
  if (start51 != -1.0f) c.Float(51, start51);
  return c;
}

TEST_F(SurfaceForms, ReliefStoresTheFadeStartTwiceAndReadsTheRangeAsMinusOne) {
  TREReliefMR relief, fresh;
  relief.fadeStart = 5.0f;
  // The range of 10 appears nowhere in the expected form: fields 50 and 51 both hold the start, 5.
  relief.fadeRange = 10.0f;
  relief.diffuse.SetTargetByName("[T]D");
  relief.blendMode = 6;
  relief.blendValue = 0.5f;
  relief.normalMap.SetTargetByName("[T]N");
  relief.unusedRole4.SetTargetByName("[T]R");
  relief.mask.SetTargetByName("[T]M");
  relief.reliefStrength = 2.0f;
  relief.specularSize = 12.0f;
  relief.specularMap.SetTargetByName("[T]S");
  const std::vector<uint8_t> written = testsupport::WriteArchive(relief);
  EXPECT_EQ(OwnFields(written), testsupport::ArchiveEntries(ReliefForm(5.0f, 5.0f).Bytes()));
  TREReliefMR read;
  // Set to a value other than -1 so that the -1 found after reading must have been put there by
  // the read.
  read.fadeRange = 3.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, written));
  EXPECT_EQ(read.fadeStart, 5.0f);
  EXPECT_EQ(read.fadeRange, -1.0f);
  EXPECT_EQ(read.blendMode, 6);
  EXPECT_EQ(read.specularSize, 12.0f);
  EXPECT_EQ(read.reliefStrength, 2.0f);
  EXPECT_STREQ(read.unusedRole4.GetReference().CStr(), "[T]R");
  EXPECT_STREQ(read.specularMap.GetReference().CStr(), "[T]S");
  // The later of the two fields holds.
  TREReliefMR later;
  // Field 50 gives 3 and field 51 then gives 7, so 7 remains. Swapping the order in which they are
  // read would change the result.
  ASSERT_TRUE(testsupport::ReadArchive(later, ReliefForm(3.0f, 7.0f).Bytes()));
  EXPECT_EQ(later.fadeStart, 7.0f);
  TREReliefMR again;
  // With neither fade field stored, neither may appear on writing back.
  ExpectWrittenBack(again, fresh, ReliefForm(-1.0f, -1.0f).Bytes());
  // The role-4 link is in the register, between the normal map and the mask.
  const auto& links = again.GetTextureLinkRegister();
  ASSERT_EQ(links.size(), 6u);
  // The register holds pointers to the resource's own members, so this compares addresses, not
  // names.
  EXPECT_EQ(links[3], &again.unusedRole4);
  EXPECT_EQ(links[3]->role, 4);
}

// ---- Waterfall ----------------------------------------------------------------------------

TEST_F(SurfaceForms, WaterfallStoresItsSpeedAfterTheBlendFields) {
  ArchiveChunk c = CustomForm();
  // The speed is stored here although it is 1, so field 50 must be written at that value too.
  c.Raw(40, ByteFixture().U8(1)).Float(41, 0.25f).Float(50, 1.0f);
  TREWaterfallMR waterfall, fresh;
  ExpectWrittenBack(waterfall, fresh, c.Bytes());
  EXPECT_EQ(waterfall.speed, 1.0f);
  EXPECT_EQ(waterfall.blendMode, 1);
  ArchiveChunk fast = CustomForm();
  // The negative speed must come through unclamped, and field 41, absent here, must stay absent
  // when written.
  fast.Raw(40, ByteFixture().U8(0)).Float(50, -4.5f);
  TREWaterfallMR other;
  ASSERT_TRUE(testsupport::ReadArchive(other, fast.Bytes()));
  EXPECT_EQ(other.speed, -4.5f);
  EXPECT_EQ(OwnFields(testsupport::WriteArchive(other)), testsupport::ArchiveEntries(fast.Bytes()));
}

}  // namespace
}  // namespace surfacematerialformtest
