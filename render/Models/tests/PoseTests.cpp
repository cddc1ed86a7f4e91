/*
 * Checks the pose record functions and the pose list, mostly against values that can be worked out
 * by hand. The first two tests call free functions on single records: interpolation, point
 * transform, matrix conversion and plane building. The list tests share a fixture that starts the
 * render module, creates two lists, and later releases the lists before it shuts the module down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/Models/REPose.h"
#include "render/Module/RenderModule.h"

namespace {

TREPositionRotation Pose(float px, float py, float pz, float qx, float qy, float qz, float qw) {
  return {{px, py, pz}, {qx, qy, qz, qw}};
}

// A turn of angle radians about y as a unit quaternion, which takes the sine and cosine of half
// the angle: pi/2 gives y and w of about 0.7071.
TREPositionRotation RotY(float angle, float px = 0.0f, float py = 0.0f, float pz = 0.0f) {
  return Pose(px, py, pz, 0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2));
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. An eps of 0 demands equal values.
void ExpectNear(const TREPositionRotation& a, const TREPositionRotation& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.position.x, b.position.x, eps);
  EXPECT_NEAR(a.position.y, b.position.y, eps);
  EXPECT_NEAR(a.position.z, b.position.z, eps);
  EXPECT_NEAR(a.rotation.x, b.rotation.x, eps);
  EXPECT_NEAR(a.rotation.y, b.rotation.y, eps);
  EXPECT_NEAR(a.rotation.z, b.rotation.z, eps);
  EXPECT_NEAR(a.rotation.w, b.rotation.w, eps);
}

TEST(PoseRecords, InterpolationTakesTheShorterArcAndBlendsNearRotationsLinearly) {
  const TREPositionRotation a = RotY(0.4f, 0, 0, 0);
  TREPositionRotation b = RotY(2.0f, 2, 4, 6);
  // Negated, b is still the same turn, but its dot product with a becomes -cos(0.8), about -0.70,
  // so the interpolation has to flip a sign to go the short way.
  b.rotation = {-b.rotation.x, -b.rotation.y, -b.rotation.z, -b.rotation.w};  // dot < 0
  TREPositionRotation out;
  InterpolatePositionRotation(&a, &out, &b, 0.5f);
  // At weight 0.5 both inputs weigh the same, so the middle is the normalized sum of a and the
  // sign-flipped b. That is a turn of 1.2, halfway between 0.4 and 2.0.
  const TEQuaternion sum = {a.rotation.x - b.rotation.x, a.rotation.y - b.rotation.y, a.rotation.z - b.rotation.z,
                            a.rotation.w - b.rotation.w};
  TEQuaternion expected;
  NormalizeQuaternion(sum, &expected);
  ExpectNear(out, Pose(1, 2, 3, expected.x, expected.y, expected.z, expected.w));

  // Nearly equal rotations: plain weights, finite result.
  const TREPositionRotation c = RotY(1e-4f);
  TREPositionRotation d;
  // Between equal rotations the angle is 0, where spherical weights would divide by sin 0. This
  // variant takes the output first, while InterpolatePositionRotation takes it second.
  InterpolatePositionRotationInto(&d, &a, &a, 0.3f);
  ExpectNear(d, a);
  const TREPositionRotation e = RotY(3e-4f);
  InterpolateRotation(&c.rotation, &d, &e.rotation, 0.5f);
  EXPECT_TRUE(std::isfinite(d.rotation.w));
  EXPECT_FLOAT_EQ(d.rotation.y, (c.rotation.y + e.rotation.y) / 2);
  EXPECT_FLOAT_EQ(d.rotation.w, (c.rotation.w + e.rotation.w) / 2);
}

TEST(PoseRecords, MatricesPointsAndPlanes) {
  const TREPositionRotation r = RotY(static_cast<float>(M_PI) / 2, 1, 2, 3);
  TEVector3 p = {1, 0, 0};
  TransformPointByPositionRotationInPlace(&r, &p);
  // +x turned a quarter about y goes to −z, then moved.
  EXPECT_NEAR(p.x, 1.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  // The turned point is (0, 0, -1); adding the position (1, 2, 3) gives z = 2.
  EXPECT_NEAR(p.z, 2.0f, 1e-5f);

  TEMatrix4x4 m;
  MatrixFromPositionRotation(&r, &m);
  TREPositionRotation back;
  PositionRotationFromMatrix(&m, &back);
  // The round trip must also return the quaternion with its original sign, since the components
  // are compared.
  ExpectNear(back, r);

  // Record followed by a translation moves only the position.
  TEMatrix4x4 t;
  MatrixIdentity(&t);
  // Row 3 holds the translation, so x goes from 1 to 11 and the rotation stays.
  t.m[3][0] = 10;
  TREPositionRotation moved = r;
  TransformPositionRotationByMatrix(&t, &moved);
  ExpectNear(moved, RotY(static_cast<float>(M_PI) / 2, 11, 2, 3));

  TEVector4 plane;
  const TREPositionRotation up = Pose(0, 5, 0, 0, 0, 0, 1);
  EXPECT_EQ(PlaneFromPositionRotation(&plane, &up), 0);
  EXPECT_FLOAT_EQ(plane.x, 0.0f);
  EXPECT_FLOAT_EQ(plane.y, 1.0f);
  EXPECT_FLOAT_EQ(plane.z, 0.0f);
  // w is minus the position's distance along the normal: (0, 5, 0) gives 1 * 5 - 5 = 0 and so lies
  // on the plane.
  EXPECT_FLOAT_EQ(plane.w, -5.0f);
}

class PoseLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    a_.Adopt(new TREPoseList);
    b_.Adopt(new TREPoseList);
  }
  void TearDown() override {
    a_.ReleaseRef();
    b_.ReleaseRef();
    ShutdownRenderEngineModule();
  }
  TREPoseList& A() { return *static_cast<TREPoseList*>(a_.Get()); }
  TREPoseList& B() { return *static_cast<TREPoseList*>(b_.Get()); }
  // Record i turns by base + 0.1 * i and sits at x = base + i, so different bases give different
  // records.
  static void Fill(TREPoseList& list, int32_t n, float base) {
    ASSERT_TRUE(list.Resize(n));
    for (int32_t i = 0; i < n; ++i) list[i] = RotY(base + 0.1f * static_cast<float>(i), base + i, 0, 0);
  }

  TERef a_, b_;
};

TEST_F(PoseLists, BlendTowardsByWeight) {
  Fill(A(), 4, 0.0f);
  Fill(B(), 5, 1.0f);
  const TREPositionRotation first = A()[0];

  // Weights of 0 and below must change nothing, which the eps of 0 below checks exactly.
  A().BlendTowards(B(), 0.0f);
  A().BlendTowards(B(), -1.0f);
  ExpectNear(A()[0], first, 0.0f);

  A().BlendTowards(B(), 0.5f);
  TREPositionRotation half;
  InterpolatePositionRotation(&first, &half, &B()[0], 0.5f);
  ExpectNear(A()[0], half);
  EXPECT_EQ(A().GetCount(), 4);

  // A weight of exactly 1 still works record by record: the first four take B's values and the
  // count stays 4.
  A().BlendTowards(B(), 1.0f);
  ExpectNear(A()[3], B()[3]);
  EXPECT_EQ(A().GetCount(), 4);

  // Above 1 the whole list is copied instead, so A gains the fifth record and matches B byte for
  // byte.
  A().BlendTowards(B(), 1.5f);
  ASSERT_EQ(A().GetCount(), 5);
  EXPECT_EQ(std::memcmp(A().GetEntries(), B().GetEntries(), 5 * sizeof(TREPositionRotation)), 0);

  // A shorter other blends only the records it holds.
  Fill(A(), 5, 0.0f);
  B().Resize(2);
  const TREPositionRotation last = A()[4];
  A().BlendTowards(B(), 1.0f);
  ExpectNear(A()[4], last, 0.0f);
}

TEST_F(PoseLists, CapacityGrowsOnlyWhenItMust) {
  Fill(A(), 6, 0.0f);
  Fill(B(), 2, 3.0f);
  // Kept to show that the next steps reuse the same storage, as none of them needs more than the
  // six records it holds.
  const TREPositionRotation* entries = A().GetEntries();
  ASSERT_TRUE(A().Assign(B()));
  EXPECT_EQ(A().GetCount(), 2);
  EXPECT_EQ(A().GetCapacity(), 6);
  EXPECT_EQ(A().GetEntries(), entries);
  ExpectNear(A()[1], B()[1], 0.0f);

  TEMatrix4x4 m[3];
  for (int32_t i = 0; i < 3; ++i) {
    const TREPositionRotation r = RotY(0.5f * static_cast<float>(i), 1, 2, static_cast<float>(i));
    MatrixFromPositionRotation(&r, &m[i]);
  }
  ASSERT_TRUE(A().SetFromMatrices(0, m));
  // A count of 0 succeeds but leaves the two records in place.
  EXPECT_EQ(A().GetCount(), 2);
  ASSERT_TRUE(A().SetFromMatrices(3, m));
  EXPECT_EQ(A().GetCount(), 3);
  EXPECT_EQ(A().GetEntries(), entries);
  ExpectNear(A()[2], RotY(1.0f, 1, 2, 2));

  // Zeroed so that an untouched matrix can be told apart: starting at record 1 of 3, only out[0]
  // and out[1] are written.
  TEMatrix4x4 out[4] = {};
  A().BuildMatrices(1, out, 4);  // clipped to the two records left
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(out[0].m[r][c], m[1].m[r][c], 1e-5f);
      EXPECT_NEAR(out[1].m[r][c], m[2].m[r][c], 1e-5f);
      EXPECT_EQ(out[2].m[r][c], 0.0f);
    }

  // A capacity below the count cuts the list, here from three records to one, and keeps the front.
  ASSERT_TRUE(A().SetCapacity(1));
  EXPECT_EQ(A().GetCount(), 1);
  ExpectNear(A()[0], RotY(0.0f, 1, 2, 0));
  // A negative capacity is refused, while 0 is valid and gives up the storage.
  EXPECT_FALSE(A().SetCapacity(-1));
  ASSERT_TRUE(A().SetCapacity(0));
  EXPECT_EQ(A().GetEntries(), nullptr);
}

}  // namespace
