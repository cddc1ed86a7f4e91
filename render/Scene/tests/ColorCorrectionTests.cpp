/*
 * Checks how a colour correction descriptor turns its nine curves into three lookup tables of 256
 * packed colours. A curve is addressed by input channel, then output channel, and each table
 * belongs to one input channel. The tests change curves or properties, call RebuildTables and
 * inspect single bytes. Tables are rebuilt only while marked invalid, so the order of changes and
 * rebuilds matters throughout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Object/EProperty.h"
#include "render/Module/RenderModule.h"
#include "render/Scene/REColorCorrection.h"
#include "testsupport/ArchiveIO.h"

namespace {

// The curve through the points, to be prepared again.
void SetCurve(TRECurveGraph& curve, std::initializer_list<TEVector2> points) {
  curve.controlPoints.SetCount(0);
  for (const TEVector2& p : points) {
    TERef made;
    NewCurveControlPoint(made);
    made.As<TRECurveControlPoint>()->position = p;
    curve.controlPoints.Add(made.Get());
  }
  // Clearing this flag has the curve prepared again from the new points. It does not invalidate
  // the descriptor's tables, so tables that are already valid keep their old contents.
  curve.built = false;
}

// Reads the entry in memory order: on a little-endian machine byte 0 is blue, 1 green and 2 red.
uint8_t Byte(const TREColorCorrectionDescriptor& d, int32_t table, int32_t entry, int32_t byte) {
  uint8_t bytes[4];
  std::memcpy(bytes, &d.tables[table][entry], 4);
  return bytes[byte];
}

class ColorCorrection : public ::testing::Test {
 protected:
  // The assertion stops a test from running on a module that failed to start.
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }
};

TEST_F(ColorCorrection, AFreshDescriptorIsTheIdentity) {
  TREColorCorrectionDescriptor d;
  EXPECT_EQ(d.changed, 1);
  EXPECT_EQ(d.tablesValid, 0);
  // Curves from a channel to itself start with three points; this one, from red to green, starts
  // with two.
  EXPECT_EQ(d.Curve(0, 0).controlPoints.GetCount(), 3);
  EXPECT_EQ(d.Curve(0, 1).controlPoints.GetCount(), 2);
  EXPECT_TRUE(d.Curve(2, 1).built);
  d.RebuildTables();
  EXPECT_EQ(d.tablesValid, 1);
  EXPECT_EQ(d.tablesBuilt, 1);
  // Input 200 is 0xC8, and red output sits in bits 16 to 23, so only the third byte is set.
  const uint8_t expected[4] = {0x00, 0x00, 0xC8, 0x00};
  for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(Byte(d, 0, 200, b), expected[b]);
  for (int32_t a : {0, 1, 127, 128, 254, 255}) {
    EXPECT_EQ(d.tables[0][a], static_cast<uint32_t>(a) << 16) << a;
    EXPECT_EQ(d.tables[1][a], static_cast<uint32_t>(a) << 8) << a;
    EXPECT_EQ(d.tables[2][a], static_cast<uint32_t>(a)) << a;
  }
}

TEST_F(ColorCorrection, ValuesAreClampedThenTruncated) {
  TREColorCorrectionDescriptor d;
  SetCurve(d.Curve(0, 0), {{0.0f, 255.9f}, {255.0f, 255.9f}});
  // Without the clamp, -3 cut to a byte would read 253; in the next curve, rounding instead of
  // truncating 12.7 would give 13.
  SetCurve(d.Curve(0, 1), {{0.0f, -3.0f}, {255.0f, -3.0f}});
  SetCurve(d.Curve(0, 2), {{0.0f, 12.7f}, {255.0f, 12.7f}});
  d.RebuildTables();
  for (int32_t a : {0, 100, 255}) {
    EXPECT_EQ(Byte(d, 0, a, 2), 255);  // red
    EXPECT_EQ(Byte(d, 0, a, 1), 0);    // green
    EXPECT_EQ(Byte(d, 0, a, 0), 12);   // blue
    EXPECT_EQ(Byte(d, 0, a, 3), 0);
  }
}

TEST_F(ColorCorrection, InputsOutsideEveryPieceStoreZero) {
  TREColorCorrectionDescriptor d;
  // The range shrinks along with the points, so the curve ends at input 100 and the remaining
  // inputs have no value of their own.
  d.Curve(1, 1).xRange = 100.0f;
  SetCurve(d.Curve(1, 1), {{0.0f, 50.0f}, {100.0f, 50.0f}});
  d.RebuildTables();
  EXPECT_EQ(Byte(d, 1, 100, 1), 50);
  EXPECT_EQ(Byte(d, 1, 101, 1), 0);  // on the closing piece towards -1
  for (int32_t a = 102; a < 256; ++a) EXPECT_EQ(Byte(d, 1, a, 1), 0) << a;
}

TEST_F(ColorCorrection, PropertiesInvalidateTheTables) {
  TREColorCorrectionDescriptor d;
  d.RebuildTables();
  d.changed = 0;
  // A second rebuild with valid tables does nothing, even with new curves.
  SetCurve(d.Curve(0, 0), {{0.0f, 9.0f}, {255.0f, 9.0f}});
  d.RebuildTables();
  EXPECT_EQ(d.tables[0][200], 200u << 16);
  EXPECT_EQ(d.changed, 0);

  ASSERT_TRUE(SetObjectProperty(&d, "Enabled", 1));
  EXPECT_EQ(d.enabled, 1);
  EXPECT_EQ(d.changed, 1);
  EXPECT_EQ(d.tablesValid, 0);
  d.RebuildTables();
  // The curve replaced earlier shows up only now, because setting the property invalidated the
  // tables.
  EXPECT_EQ(d.tables[0][200], 9u << 16);

  d.changed = 0;
  ASSERT_TRUE(SetObjectProperty(&d, "Effect Strength", PropertyWordFromFloat(1.0f)));
  EXPECT_EQ(d.changed, 0);  // the same strength
  ASSERT_TRUE(SetObjectProperty(&d, "Effect Strength", PropertyWordFromFloat(0.5f)));
  EXPECT_EQ(d.strength, 0.5f);
  EXPECT_EQ(d.tablesValid, 0);
  // While blocked, a rebuild leaves even invalid tables as they are.
  d.rebuildBlocked = 1;
  d.RebuildTables();
  EXPECT_EQ(d.tablesValid, 0);

  TEPropertyInfoList list;
  EnumerateObjectProperties(&d, &list);
  // Two plain settings come first, then the nine curves from index 2 to 10.
  ASSERT_EQ(list.count, 11);
  EXPECT_STREQ(list.items[0].name, "Enabled");
  EXPECT_STREQ(list.items[0].description, "Is this thing enabled?");
  EXPECT_EQ(list.items[0].type, 0x400206u);
  EXPECT_STREQ(list.items[1].name, "Effect Strength");
  EXPECT_STREQ(list.items[2].name, "Red on Red");
  EXPECT_STREQ(list.items[10].name, "Blue on Blue");
  EXPECT_EQ(list.items[10].type, 0x400009u);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&d, "Green on Blue", &word));
  // The name gives the input channel first: green is 1 and blue is 2. The property word holds the
  // address of the curve itself.
  EXPECT_EQ(reinterpret_cast<TRECurveGraph*>(word), &d.Curve(1, 2));
}

TEST_F(ColorCorrection, ReadingRebuildsFromTheStoredCurves) {
  TREColorCorrectionDescriptor stored;
  SetCurve(stored.Curve(2, 0), {{0.0f, 0.0f}, {255.0f, 127.5f}});
  stored.enabled = 1;
  stored.strength = 0.25f;
  TREColorCorrectionDescriptor read;
  // The target starts with valid identity tables, so the checks below fail unless reading replaces
  // them without a separate rebuild call.
  read.RebuildTables();
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(stored)));
  EXPECT_EQ(read.enabled, 1);
  EXPECT_EQ(read.strength, 0.25f);
  EXPECT_EQ(read.tablesValid, 1);
  // The stored curve halves its input, so 254 becomes 127. The strength of 0.25 does not scale the
  // table.
  EXPECT_EQ(Byte(read, 2, 254, 2), 127);  // blue input on red output
  EXPECT_EQ(Byte(read, 2, 254, 0), 254);  // blue on blue still the identity
  EXPECT_EQ(read.Curve(2, 0).controlPoints.GetCount(), 2);
}

TEST_F(ColorCorrection, ResetCurvesRestoresTheDefaults) {
  TREColorCorrectionDescriptor d;
  SetCurve(d.Curve(0, 0), {{0.0f, 9.0f}});
  d.enabled = 1;
  d.strength = 3.0f;
  d.RebuildTables();
  d.ResetCurves();
  EXPECT_EQ(d.enabled, 0);
  EXPECT_EQ(d.strength, 1.0f);
  // Resetting leaves this entry at 0. The identity returns only with the next RebuildTables, which
  // would do nothing if the tables still counted as valid.
  EXPECT_EQ(d.tables[0][5], 0u);
  d.RebuildTables();
  EXPECT_EQ(d.tables[0][5], 5u << 16);
}

}  // namespace
