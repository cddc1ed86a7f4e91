#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REShaderProgram.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

void RegisterTerrainSetClasses() {
  RegisterTerrainModule();
  RegisterObjectClass<TREMeshLink>();
  RegisterObjectClass<TRETextureLink>();
}

// A soil cover laid out from its field table: mesh link "Grass", name,
// weight, fades, colour and sizes.
testsupport::ArchiveChunk StoredCover() {
  testsupport::ArchiveChunk cover;
  cover.Chunk(30, testsupport::ArchiveChunk().String(20, "Grass"))
      .String(31, "Tuft")
      .Float(32, 2.5f)
      .Float(33, 8.0f)
      .UInt(35, 0xFF8040C0u)
      .Float(36, 20.0f)
      .Float(37, 0.5f)
      .Float(38, 1.5f);
  return cover;
}

// A terrain type holding one soil cover, its list written under 21 and again
// under 24.
testsupport::ArchiveChunk StoredType() {
  using testsupport::ArchiveChunk;
  const ArchiveChunk list =
      ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TKZSoilCover::kClassId, StoredCover()));
  ArchiveChunk type;
  type.String(20, "Meadow").Chunk(21, list).Byte(22, 12).Byte(23, 40).Chunk(24, list).Byte(25, 5).Int(26, 3);
  return type;
}

}  // namespace

// A terrain type's stored form follows its table: the soil covers written
// twice (21, 24) and read into one list, whose covers keep every field.
TEST(TerrainSet, TerrainTypeStoredFormWritesTheSoilCoversTwice) {
  RegisterTerrainSetClasses();
  const std::vector<uint8_t> stored = StoredType().Bytes();
  TKZTerrainType type;
  ASSERT_TRUE(testsupport::ReadArchive(type, stored));
  EXPECT_EQ("Meadow", std::string(type.name.CStr()));
  ASSERT_EQ(1, type.soilCovers.GetCount()) << "the second list replaces the first";
  const TKZSoilCover* cover = type.soilCovers.GetCover(0);
  ASSERT_NE(nullptr, cover);
  EXPECT_EQ("Tuft", std::string(cover->name.CStr()));
  EXPECT_EQ("Grass", std::string(cover->mesh.GetReference().CStr()));
  EXPECT_EQ(2.5f, cover->weight);
  EXPECT_EQ(0xFF8040C0u, cover->colorVariation);
  EXPECT_EQ(1.5f, cover->sizeMax);
  EXPECT_EQ(-1, cover->meshIndex);
  EXPECT_EQ(12, type.soilCoverPerSquareMetre);
  EXPECT_EQ(40, type.soilCoverProbability);
  EXPECT_EQ(5, type.textureIndex);
  EXPECT_EQ(3, type.footstepType);
  EXPECT_EQ(stored, testsupport::WriteArchive(type));
  // Footstep type 0 is the default: what an absent 26 reads, left out.
  TKZTerrainType bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, testsupport::ArchiveChunk().String(20, "Bare").Bytes()));
  EXPECT_EQ(0, bare.footstepType);
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(bare), 26, 26).empty());
}

// The editor's clamps: the cliff texture scale is at least 1, the texture
// index at most 27 (as a byte), the soil cover's fades and sizes in range.
TEST(TerrainSet, PropertiesClampAsTheirNamesSay) {
  RegisterTerrainSetClasses();
  TKZTerrainSet set;
  EXPECT_EQ(6.0f, set.cliffTextureScale);
  EXPECT_EQ(1, set.textureScale);
  ASSERT_TRUE(SetObjectProperty(&set, "Cliff Texture Scale (>=1.0)", PropertyWordFromFloat(0.5f)));
  EXPECT_EQ(1.0f, set.cliffTextureScale);
  ASSERT_TRUE(SetObjectProperty(&set, "Cliff Texture Scale (>=1.0)", PropertyWordFromFloat(3.5f)));
  EXPECT_EQ(3.5f, set.cliffTextureScale);

  TKZTerrainType type;
  struct Case {
    int32_t set;
    uint8_t stored;
  } cases[] = {{40, 27}, {27, 27}, {3, 3}, {-1, 27}, {256 + 4, 4}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetObjectProperty(&type, "Texture Index (0-27)", PropertyWordFromInt(c.set)));
    EXPECT_EQ(c.stored, type.textureIndex) << c.set;
  }
  ASSERT_TRUE(SetObjectProperty(&type, "SoilCover Probability (%)", PropertyWordFromInt(300)));
  EXPECT_EQ(44, type.soilCoverProbability) << "a byte, not clamped";

  TKZSoilCover cover;
  ASSERT_TRUE(SetObjectProperty(&cover, "Fade End (0.0-24.0)", PropertyWordFromFloat(30.0f)));
  EXPECT_EQ(24.0f, cover.fadeEnd);
  ASSERT_TRUE(SetObjectProperty(&cover, "Weight (>=0.0)", PropertyWordFromFloat(-2.0f)));
  EXPECT_EQ(0.0f, cover.weight);
  ASSERT_TRUE(SetObjectProperty(&cover, "Size Min (0.0-10.0)", PropertyWordFromFloat(11.0f)));
  EXPECT_EQ(10.0f, cover.sizeMin);
}

// A set read without terrain types gets 64 "noname" types when its links
// resolve; one read with 70 keeps its 70. Written and read back, a set keeps
// its links, scales, thunder and types.
TEST(TerrainSet, ResolvingGivesAnEmptySetSixtyFourTypes) {
  RegisterTerrainSetClasses();
  TKZTerrainSet empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, testsupport::ArchiveChunk().Float(71, 2.0f).Bytes()));
  EXPECT_EQ(0, empty.types.GetCount());
  EXPECT_EQ(0, empty.ResolveLinks());
  ASSERT_EQ(64, empty.types.GetCount());
  for (int32_t n = 0; n < 64; ++n) {
    const TKZTerrainType* type = empty.GetTerrainType(n);
    ASSERT_NE(nullptr, type);
    EXPECT_EQ("noname", std::string(type->name.CStr()));
    EXPECT_EQ(0, type->textureIndex);
  }
  EXPECT_EQ(nullptr, empty.GetTerrainType(64));
  EXPECT_EQ(0, empty.ReleaseLinks());

  TKZTerrainSet full;
  for (int32_t n = 0; n < 70; ++n) {
    TERef made;
    made.Adopt(new TKZTerrainType);
    made.As<TKZTerrainType>()->textureIndex = static_cast<uint8_t>(n % 28);
    full.types.Add(made.Get());
  }
  full.cliffTextureScale = 2.0f;
  full.textureScale = 2;
  full.thumbnailFileName = "thumb.png";
  TERef lightning;
  lightning.Adopt(new TKZThunderLightning);
  lightning.As<TKZThunderLightning>()->totalFrames = 16;
  full.thunderLightnings.Add(lightning.Get());
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(full);
  TKZTerrainSet back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(0, back.ResolveLinks());
  ASSERT_EQ(70, back.types.GetCount());
  EXPECT_EQ(13, back.GetTerrainType(69)->textureIndex);
  EXPECT_EQ(2.0f, back.cliffTextureScale);
  EXPECT_EQ(2, back.textureScale);
  ASSERT_EQ(1, back.thunderLightnings.GetCount());
  EXPECT_EQ(bytes, testsupport::WriteArchive(back));
  EXPECT_EQ(0, back.ReleaseLinks());
}

// Every link and list of the set is written under its own id: the sky's meshes
// 67-69, 73, 75 and 77 beside the textures, the types (54) and the thunder
// (76, 78), the ids rising.
TEST(TerrainSet, EachLinkIsWrittenUnderItsOwnId) {
  RegisterTerrainSetClasses();
  TKZTerrainSet set;
  std::vector<int32_t> ids;
  for (const auto& entry : testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(set), 40, 81))
    ids.push_back(entry.first);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end()));
  for (const int32_t id : {54, 66, 67, 68, 69, 73, 75, 76, 77, 78})
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;
}

// The terrain module registers its programs by name at start-up, and the
// passes find each by the id kept for it: the soil's tables by layer level
// among them (level 0 of the near table "SoilSimple", none in the band's).
TEST(TerrainShaderNames, TheModuleRegistersEveryProgramUnderTheIdKeptForIt) {
  RegisterTerrainModule();
  const TKZTerrainShaderIds& ids = g_terrainShaders;
  struct Program {
    int32_t id;
    const char* name;
  };
  const Program vertex[] = {
      {ids.soilVertex, "Soil"}, {ids.soilHolesVertex, "SoilHoles"}, {ids.soilHolesOnlyVertex, "SoilHolesOnly"},
      {ids.soilPrintVertex, "Soil_Print"}, {ids.cliffAPrintVertex, "CliffA_Print"},
      {ids.cliffBPrintVertex, "CliffB_Print"}, {ids.cliffSoilVertex, "CliffSoil"},
      {ids.waterRipplesVertex, "WaterRipples"}, {ids.cliffAVertex, "CliffA"}, {ids.cliffBVertex, "CliffB"},
      {ids.debugInfoVertex, "DebugInfo"}, {ids.lowTerrainVertex, "LowTerrain"},
      {ids.lowTerrainReflectedVertex, "LowTerrainReflected"}, {ids.waterVertex, "Water"},
      {ids.waterNormalMapVertex, "WaterNormalMap"}, {ids.poolVertex, "Pool"}, {ids.skydomeVertex, "Skydome"},
      {ids.cloudsVertex, "Clouds"}, {ids.sunVertex, "Sun"}, {ids.sunGlareVertex, "SunGlare"},
      {ids.sunTextureVertex, "SunTexture"}, {ids.soilCoverVertex, "SoilCover"},
      {ids.soilCoverPulse5Vertex, "SoilCover_Pulse5"}};
  const Program pixel[] = {
      {ids.soilNearPixel[0], "SoilSimple"}, {ids.soilNearPixel[1], "PrimarySoil1"},
      {ids.soilNearPixel[2], "PrimarySoil2"}, {ids.soilNearPixel[3], "PrimarySoil3"},
      {ids.soilNearPixel[4], "PrimarySoil4"}, {ids.soilBandPixel[1], "PrimarySoil1D"},
      {ids.soilBandPixel[2], "PrimarySoil2D"}, {ids.soilBandPixel[3], "PrimarySoil3D"},
      {ids.soilBandPixel[4], "PrimarySoil4D"}, {ids.emptyPixel, "Empty"}, {ids.soilPrintPixel, "Soil_Print"},
      {ids.cliffPrintPixel, "Cliff_Print"}, {ids.secondarySoilPixel, "SecondarySoil"},
      {ids.primarySoilPrintPixel, "PrimarySoil_Print"}, {ids.cliffPixel, "Cliff"},
      {ids.waterRipplesPixel, "WaterRipples"}, {ids.lowTerrainPixel, "LowTerrain"},
      {ids.lowTerrainReflectedPixel, "LowTerrainReflected"}, {ids.debugInfoPixel, "DebugInfo"},
      {ids.waterPixel, "Water"}, {ids.waterNormalMapPixel, "WaterNormalMap"}, {ids.poolPixel, "Pool"},
      {ids.skydomePixel, "Skydome"}, {ids.cloudsPixel, "Clouds"}, {ids.sunPixel, "Sun"},
      {ids.sunGlarePixel, "SunGlare"}, {ids.sunTexturePixel, "SunTexture"}, {ids.soilCoverPixel, "SoilCover"}};
  for (const Program& program : vertex) {
    ASSERT_NE(GetVertexShaderName(program.id), nullptr) << program.name;
    EXPECT_STREQ(program.name, GetVertexShaderName(program.id));
  }
  for (const Program& program : pixel) {
    ASSERT_NE(GetPixelShaderName(program.id), nullptr) << program.name;
    EXPECT_STREQ(program.name, GetPixelShaderName(program.id));
  }
  EXPECT_EQ(-1, ids.soilBandPixel[0]);
  // Registering again keeps every id.
  const int32_t soil = ids.soilVertex, cover = ids.soilCoverPixel;
  RegisterTerrainModule();
  EXPECT_EQ(soil, ids.soilVertex);
  EXPECT_EQ(cover, ids.soilCoverPixel);
}
