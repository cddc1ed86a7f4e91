/*
 * Takes the render module through a whole life in one test: the first start, a nested start and
 * shut-down, the last shut-down and one more than needed. Between the steps it reads the counters,
 * the reader list and the class registry to see what changed and what stayed. The module must not
 * be running when the test begins, and its count is back at 0 when it ends.
 */
#include <gtest/gtest.h>

#include "base/Object/EObject.h"
#include "base/System/EBaseLibrary.h"
#include "platform/FloatControl.h"
#include "render/Device/REShaderProgram.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REImageReader.h"

namespace {

TEST(RenderEngineModule, CountedStartupRegistersReadersClassesAndNames) {
  ASSERT_EQ(GetRenderEngineModuleCount(), 0);
  // The base library may already have been started elsewhere, so only the difference from this
  // count is checked.
  const int32_t base = GetBaseLibraryStartupCount();
  ASSERT_GE(InitRenderEngineModule(), 0);
  EXPECT_EQ(GetBaseLibraryStartupCount(), base + 1);

  // Exactly the four readers, in the order BMP, DDS, TGA, TIFF.
  ASSERT_EQ(GetImageReaderCount(), 4);
  EXPECT_EQ(GetImageReaderCreator(0), &TECreateObject<TBMPReader>);
  EXPECT_EQ(GetImageReaderCreator(1), &TECreateObject<TDDSReader>);
  EXPECT_EQ(GetImageReaderCreator(2), &TECreateObject<TTGAReader>);
  EXPECT_EQ(GetImageReaderCreator(3), &TECreateObject<TTIFFReader>);
  // A creator already in the list is refused with -1 and not added twice.
  EXPECT_EQ(RegisterImageReader(&TECreateObject<TTGAReader>), -1);
  TERef reader;
  // The file ending is matched without regard to case.
  ASSERT_EQ(FindImageReader("C:\\Art\\Logo.Tga", reader), 0);
  EXPECT_EQ(reader->GetClassId(), TTGAReader::kClassId);
  // Without an ending the search fails and also clears the reference, which still held the TGA
  // reader from the call above.
  EXPECT_EQ(FindImageReader("C:\\Art\\Logo", reader), -1);
  EXPECT_EQ(reader.Get(), nullptr);

  // Single precision with infinity control, kept as the saved word.
  const uint16_t word = plat::GetFloatControlWord();
  EXPECT_EQ(word & plat::kFloatPrecisionMask, plat::kFloatPrecision24);
  EXPECT_NE(word & plat::kFloatInfinityControl, 0);
  // The thread's word still equals the saved one, so no later step of the start changed it.
  EXPECT_EQ(GetSavedFloatControlWord(), word);

  // The table's classes with their bases, the model module's among them.
  const struct {
    uint32_t id, base;
  } classes[] = {{0x410001, 0x400009}, {0x410026, 0x41010B}, {0x410072, 0x410025}, {0x411500, 0x41003D},
                 {0x411502, 0x400009}, {0x410205, 0x410025}, {0x410407, 0x400009}, {0x410408, 0x400009},
                 {0x41130E, 0x400009}, {0x410655, 0x40000A}};
  for (const auto& c : classes) {
    uint32_t found = 0;
    EXPECT_GE(GetBaseClassId(c.id, &found), 0) << std::hex << c.id;
    EXPECT_EQ(found, c.base) << std::hex << c.id;
  }
  const TRETrailShaderIds ids = GetTrailShaderIds();
  // Registering a known name again returns its existing id, so these calls serve as lookups.
  EXPECT_EQ(ids.lightningPixel, RegisterPixelShaderName("Lightning"));
  EXPECT_EQ(ids.lightningVertex, RegisterVertexShaderName("LightningT"));
  EXPECT_EQ(ids.swordTrailPixel, RegisterPixelShaderName("SwordTrail"));
  EXPECT_EQ(ids.swordTrailVertex, RegisterVertexShaderName("SwordTrailT"));
  // The ids are -1 before start-up, so 0 or more shows that the start filled them in.
  EXPECT_GE(ids.swordTrailVertex, 0);

  // A second start-up only counts.
  EXPECT_EQ(InitRenderEngineModule(), 0);
  EXPECT_EQ(GetRenderEngineModuleCount(), 2);
  EXPECT_EQ(GetImageReaderCount(), 4);
  EXPECT_EQ(GetBaseLibraryStartupCount(), base + 1);
  EXPECT_EQ(ShutdownRenderEngineModule(), 0);
  EXPECT_EQ(GetImageReaderCount(), 4);
  EXPECT_EQ(GetBaseLibraryStartupCount(), base + 1);

  // The last shut-down removes the readers and stops the base library; the
  // classes stay.
  EXPECT_GE(ShutdownRenderEngineModule(), 0);
  EXPECT_EQ(GetRenderEngineModuleCount(), 0);
  EXPECT_EQ(GetImageReaderCount(), 0);
  EXPECT_EQ(GetBaseLibraryStartupCount(), base);
  uint32_t found = 0;
  EXPECT_GE(GetBaseClassId(0x410205, &found), 0);
  // One shut-down too many must return 0 and leave the count at 0 instead of -1.
  EXPECT_EQ(ShutdownRenderEngineModule(), 0);
  EXPECT_EQ(GetRenderEngineModuleCount(), 0);
}

}  // namespace
