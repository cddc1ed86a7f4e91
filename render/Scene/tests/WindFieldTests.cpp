/*
 * Drives the two halves of the wind field and then the shader upload that joins them. One half is
 * a grid of 8-unit cells: AddDisturbance gives pooled records to the cells in reach, and Age
 * grows, shrinks and frees what they hold. The other is a ring of 32 gust strengths, which
 * AdvanceGusts fills from time saved in an accumulator and InterpolateCyclicSamples reads. Cells
 * need Setup first, while gusts can be drawn and sampled without it. The published wind is shared
 * by the whole program, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/Device/tests/RecordingDevice.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REWindField.h"

namespace {

constexpr int64_t kWindFieldSecond = 1000000;

// A field set up the way the scene sets it up: over the map bounds, with the
// scene's camera limiting where disturbances count.
struct WindFixture : ::testing::Test {
  // The scene takes its reference before Release gives up the one from new, so the raw camera
  // pointer stays usable while the scene holds it. The two output pointers lead to fixture
  // members, where the tests read what AdvanceGusts and SetDirection report.
  void SetUp() override {
    camera = new TRECamera;
    camera->Reset();
    camera->SetPosition({40, 40, 40});
    scene.camera = camera;
    camera->Release();
    field.sceneWindSetting = &setting;
    field.sceneWindStrength = &strength;
    field.Setup(&scene, {0, 0, 0}, {80, 80, 80});
  }
  int32_t CellOf(TEVector3 p) {
    WindGridCell cell;
    return field.GridCellFromPoint(p, &cell) == 0 ? cell.index : -1;
  }
  WindDisturbanceInput At(void* source, TEVector3 p, float radius) { return {source, p, radius, 0.0f, 0.0f}; }
  TREScene scene;
  TRECamera* camera = nullptr;
  SceneWindField field;
  int16_t setting = -1;
  float strength = 0;
};

}  // namespace

TEST_F(WindFixture, CellsFromPoints) {
  EXPECT_EQ(field.GetCellCount(0), 10);
  EXPECT_EQ(field.GetTotalCells(), 1000);
  SceneWindField partial;
  partial.Setup(nullptr, {0, 0, 0}, {65, 1, 8});
  EXPECT_EQ(partial.GetCellCount(0), 9);  // (65 + 7) / 8
  EXPECT_EQ(partial.GetCellCount(1), 1);
  EXPECT_EQ(partial.GetTotalCells(), 9);
  // (-20 + 7) / 8 is -1, and the total has to come out as 0 rather than as the product 9 * 1 * -1.
  partial.Setup(nullptr, {0, 0, 0}, {65, 1, -20});  // a negative count is no cell
  EXPECT_EQ(partial.GetTotalCells(), 0);

  // The index is x + 10 * y + 100 * z, so {79.9, 8, 16} is cell 9, 1, 2 and index 219. Points that
  // are not a number or lie far beyond the integer range must be refused, not converted.
  struct Case {
    TEVector3 p;
    int32_t index;
  } cases[] = {
      {{-7.9f, 0, 0}, 0},  // less than a cell below: cell 0
      {{-8.0f, 0, 0}, -1},
      {{79.9f, 8, 16}, 9 + 10 + 200},
      {{80.0f, 0, 0}, -1},
      {{0, NAN, 0}, -1},
      {{0, 0, 1e30f}, -1},
      {{-1e30f, 0, 0}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CellOf(c.p), c.index) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(WindFixture, CellRangeWidensByFourWithExclusiveTop) {
  WindCellRange r;
  // The reach is the radius 2 plus 4, so 6 each way. On z, 70 / 8 gives 8, and 82 / 8 + 1 gives
  // 11, which is cut to 10.
  ASSERT_EQ(field.CellRange({20, 4, 76}, &r, 2), 0);
  EXPECT_EQ(r.low[0], 1);  // (20 - 6) / 8
  EXPECT_EQ(r.high[0], 4);  // (20 + 6) / 8 + 1
  EXPECT_EQ(r.low[1], 0);
  EXPECT_EQ(r.high[1], 2);
  EXPECT_EQ(r.low[2], 8);
  EXPECT_EQ(r.high[2], 10);  // clamped to the count
  // A reach wholly beside the grid on one axis, or a NaN, is an error. A huge radius around a
  // point inside is not: it has to end at the grid's edges instead of overflowing a cell number.
  EXPECT_EQ(field.CellRange({-100, 4, 4}, &r, 2), -1);
  EXPECT_EQ(field.CellRange({4, 200, 4}, &r, 2), -1);
  EXPECT_EQ(field.CellRange({4, 4, NAN}, &r, 2), -1);
  EXPECT_EQ(field.CellRange({4, 4, 4}, &r, 1e30f), 0);  // everything
  EXPECT_EQ(r.high[2], 10);
  EXPECT_EQ(r.low[2], 0);
}

TEST_F(WindFixture, DisturbancesFillCellsUpToFive) {
  int sources[7];
  // 30 units beyond its radius from the camera: ignored.
  field.AddDisturbance(At(&sources[0], {80, 40, 40}, 10));
  EXPECT_EQ(field.GetActiveRecords(), nullptr);
  // The distance less the radius must be below 30: 40 - 10 is exactly 30 and out, 39.9 - 10 is
  // 29.9 and in.
  field.AddDisturbance(At(&sources[0], {79.9f, 40, 40}, 10));
  EXPECT_NE(field.GetActiveRecords(), nullptr);

  const int32_t cell = CellOf({44, 44, 44});
  // Even radius 0 reaches 4 units, from 40 to 48. The first source only reaches down to x = 65.9,
  // cell 8, so it takes no slot here and the five entries are sources 1 to 5.
  for (int i = 1; i < 7; ++i) field.AddDisturbance(At(&sources[i], {44, 44, 44}, 0));
  const WindCellRecord* record = field.CellRecordFor(cell);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->cell, cell);
  EXPECT_EQ(record->entryCount, 5);  // the sixth was ignored
  for (int i = 0; i < 5; ++i) EXPECT_EQ(record->entries[i].source, &sources[i + 1]);
  // A known source refreshes its entry.
  field.AddDisturbance({&sources[3], {45, 45, 45}, 1.5f, 2.0f, 0.0f});
  // Entries are matched by source pointer: source 3 already sits in slot 2, so it is updated in
  // place although the cell is full.
  EXPECT_EQ(record->entries[2].position.x, 45.0f);
  EXPECT_EQ(record->entries[2].targetRadius, 1.5f);
  EXPECT_EQ(record->entryCount, 5);

  // With every record in use new cells get none.
  SceneWindField full;
  full.Setup(&scene, {0, 0, 0}, {80, 80, 80});
  // Its radius reaches the camera and every cell.
  full.AddDisturbance(At(&sources[0], {0, 0, 0}, 500));
  // All 1000 cells are in reach but the pool has 256 records, so the rest go without.
  EXPECT_EQ(full.GetFreeRecordCount(), 0);
  int withRecord = 0;
  for (int32_t c = 0; c < full.GetTotalCells(); ++c) withRecord += full.CellRecordFor(c) != nullptr;
  EXPECT_EQ(withRecord, 256);
  full.Clear();
  EXPECT_EQ(full.GetFreeRecordCount(), 256);
  EXPECT_EQ(full.GetActiveRecords(), nullptr);
}

TEST_F(WindFixture, AgingGrowsShrinksAndExpires) {
  int follower, timed;
  // The follower has no lifetime and lasts by being added again; the timed one runs down by
  // itself.
  field.AddDisturbance(At(&follower, {44, 44, 44}, 2));
  field.AddDisturbance({&timed, {44, 44, 44}, 1, 1.0f, 1.0f});
  const int32_t cell = CellOf({44, 44, 44});
  WindCellRecord* record = field.CellRecordFor(cell);
  ASSERT_NE(record, nullptr);
  // These references point into the pooled record, which the follower keeps in use until the last
  // step. After that the record is looked up by cell again.
  WindDisturbance& f = record->entries[0];
  WindDisturbance& t = record->entries[1];
  field.Age(kWindFieldSecond / 2);  // touched: grows 3 units/s
  EXPECT_FLOAT_EQ(f.currentRadius, 1.5f);
  EXPECT_EQ(f.touched, 0);
  EXPECT_FLOAT_EQ(t.currentRadius, 1.5f);  // timed: grows past its target
  EXPECT_FLOAT_EQ(t.lifetime, 0.5f);
  // Age clears the touched mark, so the follower has to be added before each step in which it
  // should count as present. Here 1.5 + 3 * 0.5 would be 3, but the target holds it at 2.
  field.AddDisturbance(At(&follower, {44, 44, 44}, 2));
  field.Age(kWindFieldSecond / 2);
  EXPECT_FLOAT_EQ(f.currentRadius, 2.0f);  // stops at the target
  EXPECT_FLOAT_EQ(t.currentRadius, 3.0f);
  field.AddDisturbance(At(&follower, {44, 44, 44}, 1));
  field.Age(kWindFieldSecond / 4);  // touched above a lower target: 1 unit/s down
  EXPECT_FLOAT_EQ(f.currentRadius, 1.75f);
  EXPECT_EQ(t.source, nullptr);  // its life ran out
  EXPECT_EQ(record->entryCount, 1);
  field.Age(kWindFieldSecond);  // untouched: shrinks 1 unit/s
  EXPECT_FLOAT_EQ(f.currentRadius, 0.75f);
  const int32_t freeBefore = field.GetFreeRecordCount();
  // 0.75 - 1 falls below 0, so the follower goes, and a record without entries returns to the pool
  // in each cell it reached.
  field.Age(kWindFieldSecond);  // reaches 0: freed, and with it every record
  EXPECT_EQ(field.CellRecordFor(cell), nullptr);
  EXPECT_EQ(field.GetActiveRecords(), nullptr);
  EXPECT_EQ(field.GetFreeRecordCount(), 256);
  EXPECT_GT(field.GetFreeRecordCount(), freeBefore);
}

TEST_F(WindFixture, GustTableFillsAndRepeats) {
  for (float& s : field.gustTable) s = -1.0f;
  // 3.2 s is 32 samples of 0.1 s, so the position wraps round to 0 and the last slot written, 31,
  // is reported. The -1 put in above would show up in a skipped slot.
  field.AdvanceGusts(0);  // 3.2 s of backlog: the whole table
  EXPECT_EQ(field.tablePosition, 0);
  EXPECT_EQ(setting, 31);
  for (float s : field.gustTable) EXPECT_GE(s, 0.0f);
  for (int i = 1; i <= 10; ++i) {
    field.AdvanceGusts(kWindFieldSecond / 10);
    EXPECT_EQ(field.tablePosition, i);
  }

  // The generator restarts from the unspent time: two fields with the same
  // history draw the same gusts whatever their generators held before.
  SceneWindField a, b;
  a.Setup(nullptr, {0, 0, 0}, {8, 8, 8});
  b.Setup(nullptr, {0, 0, 0}, {8, 8, 8});
  b.randomState = 99;
  // A seventh and a third of a second are not whole samples, so time is left over between calls.
  // Overwriting one generator after each call shows that its state is not carried into the next.
  for (int64_t elapsed : {int64_t{0}, kWindFieldSecond / 7, kWindFieldSecond / 3, kWindFieldSecond}) {
    a.AdvanceGusts(elapsed);
    b.AdvanceGusts(elapsed);
    b.randomState = 12345;
  }
  for (int i = 0; i < kWindGustSamples; ++i) EXPECT_EQ(a.gustTable[i], b.gustTable[i]);
}

TEST(SceneWindField, NewGustBuckets) {
  SceneWindField field;
  EXPECT_EQ(field.randomState, 4660u);
  // Stronger gusts are shorter: the middle band's limits are 0.8 times the first's (0.375 becomes
  // 0.3), the strongest band's 0.6 times (0.875 becomes 0.525).
  for (int i = 0; i < 2000; ++i) {
    const float strength = field.NewGust();
    EXPECT_EQ(strength, field.gustStrength);
    const float d = field.gustDuration;
    if (strength < 0.57f) {
      EXPECT_TRUE(d >= 0.375f && d <= 0.875f) << d;
    } else if (strength < 0.86f) {
      EXPECT_TRUE(d >= 0.3f && d <= 0.7f) << d;
    } else {
      EXPECT_TRUE(d >= 0.225f && d <= 0.525f) << d;
      EXPECT_LE(strength, 1.0f);
    }
  }
}

TEST(SceneWindField, InterpolateCyclicSamples) {
  SceneWindField field;
  // Each slot holds its own index, so a result names the sample read. At u = 0 that is (position +
  // index - 3) mod 32, so index 10 gives 7.
  for (int i = 0; i < kWindGustSamples; ++i) field.gustTable[i] = static_cast<float>(i);
  field.accumulator = 0.0f;  // u = 0: the second of the four samples
  EXPECT_EQ(field.InterpolateCyclicSamples(0), 1.0f);  // 0 and 4 alike
  EXPECT_EQ(field.InterpolateCyclicSamples(4), 1.0f);
  EXPECT_EQ(field.InterpolateCyclicSamples(10), 7.0f);
  field.tablePosition = 30;
  EXPECT_EQ(field.InterpolateCyclicSamples(10), 5.0f);  // (40 - 3) mod 32
  field.accumulator = 0.1f;  // u = 1: the third
  EXPECT_NEAR(field.InterpolateCyclicSamples(10), 6.0f, 1e-4f);
  // Indices from outside data stay inside the table.
  EXPECT_TRUE(std::isfinite(field.InterpolateCyclicSamples(-5)));
  EXPECT_TRUE(std::isfinite(field.InterpolateCyclicSamples(INT32_MAX)));
}

TEST_F(WindFixture, DirectionAndRefill) {
  // This value acts as a marker: only a refill replaces it, with the 3.2 s that make the next
  // AdvanceGusts redraw the whole table.
  field.accumulator = 0.05f;
  field.SetDirection(3, 4);
  EXPECT_EQ(strength, 5.0f);
  EXPECT_EQ(field.accumulator, 0.05f);
  field.refillOnChange = 1;
  field.SetDirection(3, 4);  // unchanged: nothing
  EXPECT_EQ(field.accumulator, 0.05f);
  field.SetDirection(0, 1);
  EXPECT_EQ(strength, 1.0f);
  EXPECT_FLOAT_EQ(field.accumulator, 3.2f);
}

TEST_F(WindFixture, ShaderConstantsTwoOrSevenRegisters) {
  int source;
  field.AddDisturbance({&source, {44, 44, 44}, 2, 0, 0});
  // The radius starts at 0, and half a second at 3 units per second makes the 1.5 expected in the
  // cache and in the register.
  field.Age(kWindFieldSecond / 2);
  TREWindObject object{};
  object.position = {45, 45, 45};
  object.materialScale = 0.5f;
  object.windFactors[0] = object.windFactors[1] = object.windFactors[2] = 1.0f;
  object.windValue = 0.25f;
  object.box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 1}, {0, 3, 0}};
  TREPublishedWind& wind = PublishedWind();
  wind.directionX = 0.6f;
  wind.strength = 2.0f;
  wind.phase = 7.0f;

  TRecordingDevice device;
  // Fetching comes first because it fills the object's cache, and the cache decides how many
  // registers are uploaded.
  FetchWindDisturbances(&object, &field);
  EXPECT_EQ(object.cache.hasDisturbances, 1);
  EXPECT_EQ(object.cache.scale[0], 0.5f);
  EXPECT_EQ(object.cache.scale[1], 1.0f);
  EXPECT_FLOAT_EQ(object.cache.radii[0], 1.5f);
  ASSERT_EQ(SetWindShaderConstants(&field, object, &device), 0);
  ASSERT_EQ(device.uploads.size(), 1u);
  const auto& up = device.uploads[0];
  EXPECT_FALSE(up.pixel);
  EXPECT_EQ(up.first, 220);
  // Two registers describe the wind, and one follows for each of the five entries a cell can hold.
  // Unused entries go up with radius 0 in w.
  ASSERT_EQ(up.registers.size(), 7u);
  EXPECT_EQ(up.registers[0].x, 0.6f);
  EXPECT_FLOAT_EQ(up.registers[0].z, 0.03f);
  EXPECT_EQ(up.registers[0].w, 7.0f);
  EXPECT_EQ(up.registers[1].x, field.InterpolateCyclicSamples(1));
  EXPECT_EQ(up.registers[1].y, 0.25f);
  // Centre y 3 plus half height 2.
  EXPECT_EQ(up.registers[1].z, 5.0f);  // the box's top
  EXPECT_EQ(up.registers[2].x, 44.0f);
  EXPECT_FLOAT_EQ(up.registers[2].w, 1.5f);
  EXPECT_EQ(up.registers[3].w, 0.0f);

  // Off the grid, or without a wind field: two registers, gust 1 without.
  object.position = {-100, 0, 0};
  // The cache still holds the earlier disturbances, so a failed cell lookup has to reset the flag.
  FetchWindDisturbances(&object, &field);
  EXPECT_EQ(object.cache.hasDisturbances, 0);
  object.windFactors[0] = NAN;
  SetWindShaderConstants(&field, object, &device);
  FetchWindDisturbances(&object, nullptr);
  SetWindShaderConstants(nullptr, object, &device);
  ASSERT_EQ(device.uploads.size(), 3u);
  EXPECT_EQ(device.uploads[1].registers.size(), 2u);
  EXPECT_EQ(device.uploads[2].registers.size(), 2u);
  EXPECT_EQ(device.uploads[2].registers[1].x, 1.0f);
  // wind is a reference, so this resets the shared values for the tests that follow.
  wind = TREPublishedWind{};
}

TEST(SceneWindField, UnusableBoundsLeaveNoGrid) {
  SceneWindField field;
  // Each axis alone asks for more cells than 32 bits count. Setup still reports success, later
  // calls find no cell, and the accumulator is full because gusts need no grid.
  EXPECT_EQ(field.Setup(nullptr, {0, 0, 0}, {1e12f, 1e12f, 1e12f}), 0);
  EXPECT_EQ(field.GetTotalCells(), 0);
  WindGridCell cell;
  EXPECT_EQ(field.GridCellFromPoint({1, 1, 1}, &cell), -1);
  EXPECT_EQ(field.AddDisturbance({&field, {1, 1, 1}, 1, 0, 0}), 0);  // no camera, no grid
  EXPECT_EQ(field.GetActiveRecords(), nullptr);
  EXPECT_FLOAT_EQ(field.accumulator, 3.2f);
}
