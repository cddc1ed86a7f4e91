// The direction transform, the projecting point transforms and the product
// with a rigid inverse, each run under both settings of the own-maths switch
// and compared between them.
#include <gtest/gtest.h>

#include <cstring>

#include "base/Math/EMatrix.h"

namespace transformroutinetests {

struct Results {
  TEVector3 direction{};
  TEVector3 plain{};
  TEVector3 projected{};
  TEVector2 projected2{};
  HRESULT projectedCode = S_OK;
  HRESULT projected2Code = S_OK;
  TEMatrix4x4 rigidSelf{};
  TEMatrix4x4 rigidOther{};
};

// A rigid matrix: a rotation and a translation.
TEMatrix4x4 Rigid(const TEVector3& axis, float angle, const TEVector3& at) {
  TEQuaternion q;
  TEVector3 a = axis;
  NormalizeVector3(&a);
  QuaternionFromAxisAngle(&q, a, angle);
  TEMatrix4x4 m;
  MatrixFromQuaternionTranslation(q, at, &m);
  return m;
}

// A projective matrix with a general fourth column.
TEMatrix4x4 Perspective() {
  return {{{1.5f, 0.2f, -0.1f, 0.25f}, {0.3f, 2.0f, 0.4f, -0.5f}, {-0.2f, 0.1f, 1.1f, 1.0f}, {4.0f, -3.0f, 2.0f, 2.0f}}};
}

Results RunAll(int32_t own) {
  const int32_t saved = GetUseOwnMaths();
  SetUseOwnMaths(own);
  Results r;
  TEMatrix4x4 move;
  MatrixFromTranslation(&move, {10.0f, -20.0f, 30.0f});
  TransformDirection({0.3f, -0.6f, 0.9f}, &r.direction, move);
  TEMatrix4x4 affine = Rigid({1, 2, 3}, 0.7f, {5, 6, -7});
  r.plain = {99.0f, 99.0f, 99.0f};
  ProjectPoint({1.0f, -2.0f, 3.0f}, affine, &r.plain);
  r.projectedCode = ProjectPoint({1.0f, -2.0f, 3.0f}, Perspective(), &r.projected);
  r.projected2Code = ProjectPoint2D({1.0f, -2.0f, 3.0f}, Perspective(), &r.projected2);
  const TEMatrix4x4 m = Rigid({-1, 0.5f, 2}, 2.1f, {-3, 8, 1});
  MatrixMultiplyByRigidInverse(m, m, &r.rigidSelf);
  MatrixMultiplyByRigidInverse(m, affine, &r.rigidOther);
  SetUseOwnMaths(saved);
  return r;
}

void ExpectNear(const TEVector3& a, const TEVector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const TEMatrix4x4& a, const TEMatrix4x4& b, float tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
  }
}

// A direction through a matrix that only translates comes out unchanged; a
// matrix whose fourth column is (0, 0, 0, 1) projects to the plain transform;
// a rigid matrix times its own rigid inverse is the identity, and
// (p x inverse m) x m gives p back.
TEST(TransformRoutines, EdgeCasesUnderBothSwitchSettings) {
  for (int32_t own : {0, 1}) {
    SCOPED_TRACE(own);
    const Results r = RunAll(own);
    ExpectNear(r.direction, {0.3f, -0.6f, 0.9f}, 0.0f);
    TEVector3 plain;
    TransformPoint(Rigid({1, 2, 3}, 0.7f, {5, 6, -7}), {1.0f, -2.0f, 3.0f}, &plain);
    ExpectNear(r.plain, plain, 1e-6f);
    ExpectNear(r.rigidSelf, IdentityMatrix(), 1e-5f);
    const TEMatrix4x4 m = Rigid({-1, 0.5f, 2}, 2.1f, {-3, 8, 1});
    TEMatrix4x4 back;
    MatrixMultiply(r.rigidOther, m, &back);
    ExpectNear(back, Rigid({1, 2, 3}, 0.7f, {5, 6, -7}), 1e-5f);
  }
}

// The projection divides every coordinate by w = p . column 3 + m33, both
// forms agree with each other, and the two switch settings agree.
TEST(TransformRoutines, ProjectionDividesByWAndBothSettingsAgree) {
  const Results own = RunAll(1);
  const Results platform = RunAll(0);
  ASSERT_EQ(own.projectedCode, S_OK);
  ASSERT_EQ(own.projected2Code, S_OK);
  const TEMatrix4x4 m = Perspective();
  const TEVector3 p = {1.0f, -2.0f, 3.0f};
  const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  TEVector4 full;
  TransformVector4(m, {p.x, p.y, p.z, 1.0f}, &full);
  ASSERT_FLOAT_EQ(full.w, w);
  ExpectNear(own.projected, {full.x / w, full.y / w, full.z / w}, 1e-5f);
  EXPECT_NEAR(own.projected2.x, full.x / w, 1e-5f);
  EXPECT_NEAR(own.projected2.y, full.y / w, 1e-5f);

  EXPECT_EQ(platform.projectedCode, S_OK);
  EXPECT_EQ(platform.projected2Code, S_OK);
  ExpectNear(own.direction, platform.direction, 1e-6f);
  ExpectNear(own.plain, platform.plain, 1e-6f);
  ExpectNear(own.projected, platform.projected, 1e-6f);
  EXPECT_NEAR(own.projected2.x, platform.projected2.x, 1e-6f);
  EXPECT_NEAR(own.projected2.y, platform.projected2.y, 1e-6f);
  ExpectNear(own.rigidSelf, platform.rigidSelf, 1e-6f);
  ExpectNear(own.rigidOther, platform.rigidOther, 1e-6f);
}

// w exactly 0 fails and writes nothing; a tiny w is still divided by.
TEST(TransformRoutines, ZeroWFailsAndLeavesTheOutput) {
  // Column 3 = (1, 0, 0, 0): w is the point's x.
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  m.m[0][3] = 1.0f;
  m.m[3][3] = 0.0f;
  for (int32_t own : {0, 1}) {
    SCOPED_TRACE(own);
    const int32_t saved = GetUseOwnMaths();
    SetUseOwnMaths(own);
    TEVector3 out = {7.0f, 8.0f, 9.0f};
    TEVector2 out2 = {5.0f, 6.0f};
    EXPECT_EQ(ProjectPoint({0.0f, 2.0f, 3.0f}, m, &out), E_FAIL);
    EXPECT_EQ(ProjectPoint2D({0.0f, 2.0f, 3.0f}, m, &out2), E_FAIL);
    ExpectNear(out, {7.0f, 8.0f, 9.0f}, 0.0f);
    EXPECT_EQ(out2.x, 5.0f);
    EXPECT_EQ(out2.y, 6.0f);

    EXPECT_EQ(ProjectPoint({1e-20f, 2.0f, 3.0f}, m, &out), S_OK);
    EXPECT_NEAR(out.y / 2e20f, 1.0f, 1e-5f);
    EXPECT_EQ(ProjectPoint2D({-1e-20f, 2.0f, 3.0f}, m, &out2), S_OK);
    EXPECT_NEAR(out2.y / -2e20f, 1.0f, 1e-5f);
    SetUseOwnMaths(saved);
  }
}

// The direction ignores the fourth row and column and reads the whole 3x3.
TEST(TransformRoutines, DirectionUsesTheUpperLeftThreeByThree) {
  const TEMatrix4x4 m = Perspective();
  TEVector3 out;
  TransformDirection({1.0f, 2.0f, 3.0f}, &out, m);
  ExpectNear(out,
             {1.5f + 0.6f - 0.6f, 0.2f + 4.0f + 0.3f, -0.1f + 0.8f + 3.3f}, 1e-5f);
}

}  // namespace transformroutinetests
