#include <gtest/gtest.h>

#include <limits>

#include "kz/Grid/KZHeightGrid.h"

namespace {

TKZHeightGrid Flat(float height) {
  TKZHeightGrid g;
  g.column = 2;
  g.row = 3;
  for (float& h : g.heights) h = height;
  return g;
}

TKZGridRayHit Fresh() {
  TKZGridRayHit hit;
  hit.distance = std::numeric_limits<float>::infinity();
  return hit;
}

TEST(HeightGrid, RayHitsTheNearestFreeGridPoint) {
  TKZHeightGrid g = Flat(1.0f);
  // Straight down onto node (3, 4) of the field: grid point (4, 5).
  TKZGridRay ray{TEVector3{8.0f + 1.75f, 5.0f, 12.0f + 2.25f}, TEVector3{0, -1, 0}, &g};
  TKZGridRayHit hit = Fresh();
  ASSERT_TRUE(GridRayTest(ray, &hit));
  EXPECT_FLOAT_EQ(hit.distance, 4.0f);
  EXPECT_EQ(hit.column, 4);
  EXPECT_EQ(hit.row, 5);
  // A blocked point is ignored.
  g.blocked[5 * 10 + 4] = 1;
  hit = Fresh();
  EXPECT_FALSE(GridRayTest(ray, &hit));
  // A slanted ray finds the nearest hit; one pointing away finds none.
  g = Flat(0.0f);
  ray = TKZGridRay{TEVector3{8.5f, 2.0f, 12.5f}, TEVector3{0.6f, -0.8f, 0.0f}, &g};
  hit = Fresh();
  ASSERT_TRUE(GridRayTest(ray, &hit));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);
  ray.direction = TEVector3{0.6f, 0.8f, 0.0f};
  hit = Fresh();
  EXPECT_FALSE(GridRayTest(ray, &hit));
  // Outside the field's grid: nothing.
  ray = TKZGridRay{TEVector3{0.5f, 2.0f, 0.5f}, TEVector3{0, -1, 0}, &g};
  hit = Fresh();
  EXPECT_FALSE(GridRayTest(ray, &hit));
}

TEST(HeightGrid, SphereTouchesTheSurface) {
  const TKZHeightGrid g = Flat(1.0f);
  EXPECT_TRUE(GridSphereTest(TEVector3{10.0f, 1.4f, 14.0f}, 0.5f, g));
  EXPECT_FALSE(GridSphereTest(TEVector3{10.0f, 1.6f, 14.0f}, 0.5f, g));
  EXPECT_FALSE(GridSphereTest(TEVector3{2.0f, 1.0f, 2.0f}, 0.5f, g));  // beside the field
}

// The last grid row and column (points 9) belong to the grid too: a slanted
// ray and a sphere that meet only the last cell of a row or of a column hit.
TEST(HeightGrid, TheLastRowAndColumnCount) {
  const TKZHeightGrid g = Flat(0.0f);
  // The field's corner is (8, 12); the last cells span 3.75 to 4.25 m.
  const TEVector3 lastColumn{8.0f + 4.1f, 1.0f, 12.0f + 2.0f};
  const TEVector3 lastRow{8.0f + 2.0f, 1.0f, 12.0f + 4.1f};
  for (const TEVector3& origin : {lastColumn, lastRow}) {
    TKZGridRay ray{origin, TEVector3{0.0f, -1.0f, 0.001f}, &g};
    TKZGridRayHit hit = Fresh();
    ASSERT_TRUE(GridRayTest(ray, &hit)) << origin.x << " " << origin.z;
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
  }
  EXPECT_TRUE(GridSphereTest(TEVector3{8.0f + 4.4f, 0.0f, 12.0f + 2.0f}, 0.2f, g)) << "past the last column";
  EXPECT_TRUE(GridSphereTest(TEVector3{8.0f + 2.0f, 0.0f, 12.0f + 4.4f}, 0.2f, g)) << "past the last row";
  EXPECT_FALSE(GridSphereTest(TEVector3{8.0f + 4.5f, 0.0f, 12.0f + 2.0f}, 0.2f, g));
}

}  // namespace
