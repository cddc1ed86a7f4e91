/*
 * Runs one matrix product and four point transforms with the own-maths setting off and then on,
 * and expects both passes to agree within float tolerance.
 */
#include <gtest/gtest.h>

#include "base/Math/EMatrix.h"

namespace {

// Ground-model transforms give the same results through the engine's own
// maths and through the graphics extension library's.
TEST(GroundTransforms, BothMathsSettingsAgree) {
  // The setting outlives this test, so the value found here is put back before the results are
  // compared.
  const int32_t saved = GetUseOwnMaths();
  TEMatrix4x4 a;
  TEMatrix4x4 b;
  MatrixIdentity(&a);
  MatrixIdentity(&b);
  a.m[0][0] = 0.0f, a.m[0][2] = -1.0f, a.m[2][0] = 1.0f, a.m[2][2] = 0.0f;  // quarter turn
  a.m[3][0] = 12.5f, a.m[3][1] = -3.0f, a.m[3][2] = 40.25f;
  b.m[0][0] = 2.0f, b.m[1][1] = 0.5f, b.m[3][1] = 7.0f;
  const TEVector3 points[] = {{0, 0, 0}, {0.25f, 3.0f, 0.75f}, {-1024.0f, 2.5f, 511.75f}, {1e-3f, -64.0f, 1e3f}};
  TEMatrix4x4 products[2];
  TEVector3 results[2][4];
  // The loop index is both the setting and the result slot: 0 for the extension library, 1 for the
  // engine's own maths.
  for (int32_t own = 0; own < 2; ++own) {
    SetUseOwnMaths(own);
    MatrixMultiply(a, b, &products[own]);
    for (int32_t i = 0; i < 4; ++i) TransformPoint(products[own], points[i], &results[own][i]);
  }
  SetUseOwnMaths(saved);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(products[0].m[r][c], products[1].m[r][c]);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(results[0][i].x, results[1][i].x);
    EXPECT_FLOAT_EQ(results[0][i].y, results[1][i].y);
    EXPECT_FLOAT_EQ(results[0][i].z, results[1][i].z);
  }
}

}  // namespace
