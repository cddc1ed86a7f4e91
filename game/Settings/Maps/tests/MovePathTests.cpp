// Move path geometry: lengths, stepping forward and back with a stop
// point, places at a fraction, and steps that would never end.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Settings/Maps/MapResources.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace move_path_tests {

// An open path of two segments of length 10 at a right angle, so expected places can be worked out
// by hand. The aliases mix upper case, lower case and none to exercise the lookups.
class MovePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    held.Adopt(new TMovePath);
    path = held.As<TMovePath>();
    path->alias = "Ramp";
    const TEVector3 at[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    const char* names[] = {"A", "b", nullptr};
    for (int32_t i = 0; i < 3; ++i) path->AddPoint(at[i], names[i]);
  }
  TERef held;
  TMovePath* path = nullptr;
};

TEST_F(MovePathTest, LengthAndLookups) {
  EXPECT_FLOAT_EQ(20.0f, path->length);
  path->circular = 1;
  // Setting the flag does not update the length, so it is computed again; the closing segment from
  // (10, 0, 10) to the origin adds the square root of 200.
  path->ComputeLength();
  EXPECT_FLOAT_EQ(20.0f + std::sqrt(200.0f), path->length);
  EXPECT_EQ(1, path->FindPointByAlias("B"));
  EXPECT_EQ(2, path->FindPointByAlias(nullptr)) << "null matches the point without alias";
  EXPECT_EQ(-1, path->FindPointByAlias("C"));
  TMovePathManager paths;
  paths.Add(path);
  EXPECT_EQ(path, paths.FindPath("ramp"));
  EXPECT_EQ(nullptr, paths.FindPath("Road"));
  // Null would match a path without an alias, but the one path here is named.
  EXPECT_EQ(nullptr, paths.FindPath(nullptr));
  paths.SetCount(0);
}

TEST_F(MovePathTest, StepsForwardAndBack) {
  TMovePathPosition at;
  EXPECT_FALSE(path->Advance(&at, 10.0f, -1));
  EXPECT_EQ(0, at.index) << "a whole segment stays on its first point";
  EXPECT_FLOAT_EQ(10.0f, at.distance);
  // 10 + 5 = 15 passes the first segment's end, leaving 5 on the second.
  EXPECT_FALSE(path->Advance(&at, 5.0f, -1));
  EXPECT_EQ(1, at.index);
  EXPECT_FLOAT_EQ(5.0f, at.distance);
  const TEVector3 p = path->GetPosition(at);
  EXPECT_FLOAT_EQ(10.0f, p.x);
  EXPECT_FLOAT_EQ(5.0f, p.z);
  EXPECT_TRUE(path->Advance(&at, 50.0f, -1)) << "the end of an open path";
  at = {};
  EXPECT_TRUE(path->Advance(&at, 15.0f, 1)) << "the stop point";
  EXPECT_EQ(1, at.index);
  // Stopping at point 1 left the distance at 0, so going back 4 lands at 10 - 4 = 6 on the first
  // segment. Point 0 is the stop but is not reached.
  EXPECT_FALSE(path->Retreat(&at, -4.0f, 0));
  EXPECT_EQ(0, at.index);
  EXPECT_FLOAT_EQ(6.0f, at.distance);
  EXPECT_TRUE(path->Retreat(&at, -50.0f, -1)) << "the start of an open path";
  at = {2, 0.0f};
  EXPECT_FALSE(path->Retreat(&at, -10.0f, 0));
  EXPECT_EQ(1, at.index) << "a step back that ends on a point stands on it";
  EXPECT_EQ(0.0f, at.distance);
  // Three quarters of the length 20 is 15: the first segment's 10 and then 5 on the second.
  path->PositionAtFraction(&at, 0.75f);
  EXPECT_EQ(1, at.index);
  EXPECT_FLOAT_EQ(5.0f, at.distance);
  // 0 / 0 is NaN, which passes no ordinary range comparison; it has to end at the start of the
  // path.
  path->PositionAtFraction(&at, 0.0f / 0.0f);
  EXPECT_EQ(0, at.index);
  EXPECT_FLOAT_EQ(0.0f, at.distance);
}

// Infinite, NaN and huge steps end at once instead of looping without end.
TEST_F(MovePathTest, StepsThatWouldNeverEndDoNothing) {
  path->circular = 1;
  path->ComputeLength();
  TMovePathPosition at;
  EXPECT_TRUE(path->Advance(&at, INFINITY, -1));
  EXPECT_TRUE(path->Retreat(&at, -INFINITY, -1));
  EXPECT_TRUE(path->Advance(&at, NAN, -1));
  at = {};
  // Taking a lap of about 34 from 3.0e38 leaves a float unchanged, so walking it off segment by
  // segment would never finish. The index must still name one of the three points.
  EXPECT_FALSE(path->Advance(&at, 3.0e38f, -1));
  EXPECT_GE(at.index, 0);
  EXPECT_LT(at.index, 3);
  TMovePath lone;
  lone.circular = 1;
  // Both points share one place, so neither segment can use up any of the step.
  lone.AddPoint({1, 0, 0}, "Only");
  lone.AddPoint({1, 0, 0}, "Same");
  at = {};
  EXPECT_TRUE(lone.Advance(&at, 5.0f, -1)) << "a loop of no length";
  lone.SetCount(0);
}

using testsupport::ArchiveChunk;

// The stored form of a path: 5 alias, 6 circular, its points under 1
// (each 6 position, 7 alias as written, each left out at its default of
// zero or empty); the length is computed on reading.
TEST_F(MovePathTest, StoredFormOfAPath) {
  // Reading creates the points from their stored class ids, so the classes must be registered
  // first.
  RegisterMovePathResourceClasses();
  path->circular = 1;
  const ArchiveChunk point = ArchiveChunk().Vec3(6, 10, 0, 0).String(7, "b");
  const ArchiveChunk stored = ArchiveChunk().String(5, "Ramp").Byte(6, 1).Chunk(
      1, ArchiveChunk()
             .Object(0, TMovePathPoint::kClassId, ArchiveChunk().String(7, "A"))
             .Object(1, TMovePathPoint::kClassId, point)
             .Object(2, TMovePathPoint::kClassId, ArchiveChunk().Vec3(6, 10, 0, 10)));
  EXPECT_EQ(stored.Bytes(), testsupport::WriteArchive(*path));
  TMovePath read;
  read.AddPoint({5, 5, 5}, "Old");
  ASSERT_TRUE(testsupport::ReadArchive(read, stored.Bytes()));
  ASSERT_EQ(3, read.GetCount()) << "reading replaces the points";
  EXPECT_STREQ("Ramp", read.alias.CStr());
  EXPECT_EQ(1, read.circular);
  EXPECT_STREQ("b", read.GetPoint(1)->alias.CStr()) << "kept as written";
  EXPECT_FLOAT_EQ(path->length, read.length);
  const std::vector<uint8_t> bytes = stored.Bytes();
  // Reads every shorter prefix, including none at all. The result of the read is ignored; what
  // counts is that a cut path has no surplus points and a length that is neither negative nor NaN.
  for (size_t size = 0; size < bytes.size(); ++size) {
    TMovePath partial;
    testsupport::ReadArchive(partial, bytes.data(), size);
    EXPECT_LE(partial.GetCount(), 3);
    EXPECT_GE(partial.length, 0.0f);
  }
  read.SetCount(0);
}

}  // namespace move_path_tests
