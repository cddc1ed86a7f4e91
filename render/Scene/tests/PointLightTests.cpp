/*
 * Checks how a point light keeps its place in the octree and how its colour changes with time. The
 * light carries an octree entry; its setters for position, range and attenuation write into that
 * entry and relink it when it belongs in another node, so the tests read the node after a setter.
 * Attenuation sets a range, the range sets the entry's radius, and the radius picks the depth.
 * Flicker needs no tree: it turns a base colour and a time in microseconds into the current
 * colour.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/ERandom.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REScenePointLight.h"

namespace {

struct PointLightFixture : ::testing::Test {
  void SetUp() override { octree.Initialize({64, 8, {0, -32, 0}, {256, 288, 256}}); }
  TREOctree octree;
  TREScene sceneObject;
  TREScene* scene = &sceneObject;
};

}  // namespace

TEST_F(PointLightFixture, ConstructedUnplacedInOutsideNode) {
  ScenePointLight light;
  EXPECT_EQ(light.entry.owner, &light);
  EXPECT_EQ(light.entry.kind, kOctreeEntryImageLight);
  EXPECT_FLOAT_EQ(light.entry.radius, 0.95f);
  octree.InsertObject(scene, &light);
  EXPECT_EQ(light.scene, scene);
  EXPECT_EQ(light.entry.node, octree.GetOutsideNode());
  // A radius of 0.95 sinks to the deepest level, which takes three pool nodes below the root.
  // Detach has to give all three back, hence the 1024 free nodes at the end.
  light.SetPosition({100, 10, 100});
  EXPECT_EQ(light.entry.node->depth, 3);
  light.Detach();
  EXPECT_EQ(light.scene, nullptr);
  EXPECT_EQ(light.entry.node, nullptr);
  EXPECT_EQ(octree.GetFreeNodeCount(), 1024);
}

TEST_F(PointLightFixture, RangeAndAttenuation) {
  ScenePointLight light;
  light.SetPosition({100, 10, 100});
  octree.InsertObject(scene, &light);
  // 40 is cut to 31.99 and the entry's radius is 0.05 less. At 16 or more, a quarter of the cell
  // size, an entry stays in a root node; y = 10 falls in cell 0 because the grid starts at -32.
  light.SetRange(40);
  EXPECT_FLOAT_EQ(light.range, 31.99f);
  EXPECT_FLOAT_EQ(light.entry.radius, 31.94f);
  EXPECT_EQ(light.entry.node, octree.GetRoot(1, 0, 1));
  // The same range again leaves the chains alone.
  ScenePointLight other;
  other.SetPosition({101, 10, 100});
  other.SetRange(40);
  octree.InsertObject(scene, &other);
  ASSERT_EQ(light.entry.node->firstEntry, &other.entry);
  // A chain lists its newest entry first, so a needless relink would move this light ahead of the
  // other one.
  light.SetRange(31.99f);
  EXPECT_EQ(light.entry.node->firstEntry, &other.entry);

  // Range 0 is raised to 0.001 and the factor is 9 / range squared: 9 / 0.000001 = 9000000. The
  // radius becomes negative and must still lead to a node.
  light.SetAttenuation(ScenePointLight::kQuadratic, 0);
  EXPECT_FLOAT_EQ(light.quadraticAttenuation, 9000000.0f);
  EXPECT_EQ(light.linearAttenuation, 0.0f);
  EXPECT_FLOAT_EQ(light.range, 0.001f);
  EXPECT_FLOAT_EQ(light.entry.radius, -0.049f);
  EXPECT_EQ(light.entry.node->depth, octree.GetMaximumDepth());

  // The linear factor is 9 / range, so 9 / 18 = 0.5, and the quadratic one from the call before is
  // reset.
  light.SetAttenuation(ScenePointLight::kLinear, 18);
  EXPECT_EQ(light.constantAttenuation, 1.0f);
  EXPECT_FLOAT_EQ(light.linearAttenuation, 0.5f);
  EXPECT_EQ(light.quadraticAttenuation, 0.0f);
  EXPECT_EQ(light.range, 18.0f);
  light.SetAttenuation(7, 3);  // unknown mode: stored, nothing else
  EXPECT_EQ(light.attenuationMode, 7);
  EXPECT_EQ(light.range, 18.0f);
}

TEST(ScenePointLight, FlickerModes) {
  ScenePointLight light;
  light.Init();
  light.baseColour[0] = 0.5f;
  light.baseColour[3] = 0.25f;
  light.UpdateFlicker(123456);
  EXPECT_EQ(light.colour[0], 0.5f);
  EXPECT_EQ(light.colour[3], 0.25f);  // mode 0 copies alpha too

  light.flickerMode = ScenePointLight::kNoise;
  light.flickerAmplitude = 1.0f;
  light.flickerFrequency = 2.0f;
  // The seed is ten times the cycle number: 2 s at 2 cycles per second is cycle 4, seed 40,
  // blending towards cycle 5, seed 50.
  const float a = RandomUnitFromSeed(40), b = RandomUnitFromSeed(50);
  light.UpdateFlicker(2000000);  // 4 whole cycles: exactly a
  EXPECT_FLOAT_EQ(light.colour[0], 0.5f * ((a * 2.0f - 1.0f) + 1.0f));
  light.UpdateFlicker(2250000);  // half-way: the mean of a and b
  EXPECT_FLOAT_EQ(light.colour[1], 1.0f * ((a + b) - 1.0f + 1.0f));
  // Only the low 32 bits of the time count.
  const float before = light.colour[1];
  light.UpdateFlicker(2250000 + (int64_t{1} << 32));
  EXPECT_EQ(light.colour[1], before);

  light.flickerMode = ScenePointLight::kSine;
  light.flickerAmplitude = 0.5f;
  // The factor is 1 + 0.5 * -1 = 0.5, on a base colour of 1.
  light.UpdateFlicker(250000);  // half a cycle: cos = -1
  EXPECT_NEAR(light.colour[2], 0.5f, 1e-5f);
  light.flickerMode = 9;
  light.colour[2] = 3.0f;
  light.UpdateFlicker(0);
  EXPECT_EQ(light.colour[2], 3.0f);
}
