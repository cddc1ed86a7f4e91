/*
 * Draws small models through the pose functions and checks the draws that are recorded, then casts
 * rays and shapes at the posed hit volumes and colliders. SetUp registers a chain of twelve bones,
 * a skinned body with a hit box on its chest and a rigid sword, and the tests build models from
 * these by name. A pose carries the root placement and, after BuildPose, the bone matrices; each
 * component picks its bones from the pose through its matrix map. Some tests damage those maps on
 * purpose, to check what is drawn in their place. The recorded draws are shared, so tests clear
 * them between steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/Models/tests/ModelFixture.h"
#include "testsupport/DebugCapture.h"

namespace {

using modeltest::Draws;
using modeltest::MakeRigidMesh;
using modeltest::MakeSkinnedMesh;
using modeltest::Translation;

// A query that misses reports this distance.
constexpr float kModelDrawInf = __builtin_huge_valf();

// A comparison of bits and not of values: 0 and -0 count as different. It suits matrices that come
// from the same arithmetic.
bool SameMatrix(const TEMatrix4x4& a, const TEMatrix4x4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ModelDrawing : public modeltest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("Bone" + std::to_string(i));
    auto* tall = new TREMeshResource;
    int32_t parent = -1;
    for (int i = 0; i < 12; ++i) {
      // Each frame is a child of the one before and 1 higher, so bone i stands at height i in
      // model space.
      parent = modeltest::AddMeshFrame(tall->frameSet, names[static_cast<size_t>(i)].c_str(), parent, i,
                                       Translation(0.0f, i == 0 ? 0.0f : 1.0f, 0.0f));
      // Undoes the bone's height: bone i is at y = i and its offset is -i.
      tall->frameSet.boneOffsets.Add(Translation(0.0f, -1.0f * i, 0.0f));
    }
    tall_ = Register(tall, "Tall");
    body_ = Register(MakeSkinnedMesh({"Hips", "Spine", "Chest"}), "Body");
    Register(MakeRigidMesh("Hand", Translation(0, 1, 0), {{0, 0, 0}}), "Sword");
    // A half-unit hit box on the chest.
    const TREOrientedBox box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}};
    body_->frameSet.hitBoxes.SetItems(&box, 1);
    // Frame 2 is the chest, and 0 is the index of the box just set.
    body_->frameSet.frames[2].hitBoxIndex = 0;
  }

  static TREModelMatrixMap* Map(TREModelResource* model, int32_t i) {
    return static_cast<TREModelMatrixMap*>(model->matrixMaps.GetItem(i));
  }

  TREMeshResource* tall_ = nullptr;
  TREMeshResource* body_ = nullptr;
};

TEST_F(ModelDrawing, ARootOnlyPoseIsCompletedFromTheFrames) {
  TREModelResource* model = MakeModel({"Tall"});
  ASSERT_EQ(model->frameSet.GetMatrixCount(), 12);
  const TEMatrix4x4 root = Translation(5, 0, 0);
  // Holds the placement alone; the matrices of the twelve bones have to come from the model's
  // frames.
  const TREModelPose pose = PlacedModelPose(root, 1.0f);
  ASSERT_EQ(RenderModelPoseDefault(nullptr, model, &pose), 0);
  ASSERT_EQ(Draws().size(), 1u);
  const modeltest::RecordedDraw& draw = Draws()[0];
  EXPECT_EQ(draw.meshInstance, model->components.GetComponent(0)->GetMeshInstance());
  EXPECT_NE(draw.meshInstance, nullptr);
  ASSERT_EQ(draw.info.boneCount, 12);
  for (int32_t j = 0; j < 12; ++j) {
    // Slot j of the mesh uses matrix k of the model, whose height is k by the way the chain is
    // built. The 5 in x from the root does not appear here; it is in the world matrix.
    const int32_t k = Map(model, 0)->GetAt(j);
    EXPECT_EQ(draw.bones[static_cast<size_t>(j)].m[3][1], static_cast<float>(k)) << j;  // model space
    // The draw points into the mesh's list of offsets and does not copy it, so the addresses are
    // compared.
    EXPECT_EQ(draw.offsets[static_cast<size_t>(j)], &tall_->frameSet.boneOffsets.GetMatrices()[j]);
  }
  EXPECT_TRUE(SameMatrix(draw.world, root));
  // The defaults.
  EXPECT_EQ(draw.info.drawFlags, 0x01);
  EXPECT_EQ(draw.info.shadowValue, 3);
  EXPECT_EQ(draw.info.shadowFlags, 0u);
  EXPECT_EQ(draw.info.weight, 1.0f);
  EXPECT_EQ(draw.info.opacity, 1.0f);
  EXPECT_EQ(draw.info.distanceOffset, 0.0f);
  for (float c : draw.info.tint) EXPECT_EQ(c, 1.0f);
}

TEST_F(ModelDrawing, PoseScaleOneDrawsWithTheRootAlone) {
  TREModelResource* model = MakeModel({"Body"});
  model->scale = 2.0f;
  const TEMatrix4x4 root = Translation(1, 2, 3);
  for (float scale : {1.0f, 1.5f}) {
    Draws().clear();
    const TREModelPose pose = PlacedModelPose(root, scale);
    ASSERT_EQ(RenderModelPoseDefault(nullptr, model, &pose), 0);
    ASSERT_EQ(Draws().size(), 1u);
    const TEMatrix4x4& world = Draws()[0].world;
    // A pose scale of exactly 1 leaves the model's own scale out as well. For any other the two
    // multiply: 1.5 * 2 = 3.
    const float expected = scale == 1.0f ? 1.0f : 3.0f;
    EXPECT_EQ(world.m[0][0], expected);
    EXPECT_EQ(world.m[1][1], expected);
    // The scale acts on the axes and not on the position, so z stays 3.
    EXPECT_EQ(world.m[3][2], 3.0f);
  }
}

TEST_F(ModelDrawing, ParametersAndComponentSettingsMakeEachDrawInfo) {
  TREModelResource* model = MakeModel({"Body", "Sword", "Body"});
  TREModelComponentSettings* first = model->components.GetComponent(0)->GetSettings();
  first->receiveShadow = 0;
  first->shimmer = 1;
  TREModelComponentSettings* second = model->components.GetComponent(1)->GetSettings();
  second->castShadow = 0;
  second->useShadowMask = 1;
  second->selfShadowing = 0;

  TEMatrixList4x4 list;
  TREModelPose pose;
  const TEMatrix4x4 root = Translation(0, 0, 9);
  // The list receives the bone matrices; the pose built here serves all the draws of this test.
  BuildPose(&root, model, &list, &pose);
  TREModelRenderParams params;
  params.options = 1;
  ASSERT_EQ(RenderModelPose(&pose, model, nullptr, &params), 0);
  ASSERT_EQ(Draws().size(), 3u);
  // Options bit 0: bit 4 on all, bit 5 on all after the first drawn.
  EXPECT_EQ(Draws()[0].info.drawFlags, 0x11);
  // 0x11 is bit 0, set by default, with bit 4; bit 5 makes it 0x31.
  EXPECT_EQ(Draws()[1].info.drawFlags, 0x31);
  EXPECT_EQ(Draws()[2].info.drawFlags, 0x31);
  // Shadow flags start again from 0 for every component.
  EXPECT_EQ(Draws()[0].info.shadowFlags, TREModelDrawInfo::kNoReceive);
  EXPECT_EQ(Draws()[1].info.shadowFlags, TREModelDrawInfo::kNoSelfShadow | TREModelDrawInfo::kShadowMask);
  // The third component has default settings, so 0 shows that nothing is carried over from the
  // second.
  EXPECT_EQ(Draws()[2].info.shadowFlags, 0u);
  // A component that casts no shadow gets 0 here, whatever the parameters say.
  EXPECT_EQ(Draws()[1].info.shadowValue, 0);
  EXPECT_EQ(Draws()[2].info.shadowValue, 3);
  // The rigid sword hangs from the hand: its matrix times the root, no bones.
  EXPECT_EQ(Draws()[1].info.boneCount, 0);
  TEMatrix4x4 hand;
  // The bone matrix comes first and the root second, as vectors are rows here and translations are
  // in the last row.
  MatrixMultiply(pose.matrices[model->frameSet.GetFrameMatrixIndex("Hand")], root, &hand);
  EXPECT_TRUE(SameMatrix(Draws()[1].world, hand));

  // Every parameter bit: flags bits 0 and 2, no receiving, self shadowing
  // forbidden; options bits 1 and 2 with the first component's shimmer.
  Draws().clear();
  params.flags = 0x1 | 0x4 | 0x8;
  params.options = 0x6;
  params.shadowValue = 7;
  params.opacity = 0.25f;
  params.tint[3] = 0.5f;
  ASSERT_EQ(RenderModelPose(&pose, model, nullptr, &params), 0);
  ASSERT_EQ(Draws().size(), 3u);
  EXPECT_EQ(Draws()[0].info.drawFlags, 0x0F);
  // Lacks bit 2 of the 0x0F above, because this component does not shimmer.
  EXPECT_EQ(Draws()[2].info.drawFlags, 0x0B);
  // Its own settings allow both, so these flags come from the parameters.
  EXPECT_EQ(Draws()[2].info.shadowFlags, TREModelDrawInfo::kNoReceive | TREModelDrawInfo::kNoSelfShadow);
  EXPECT_EQ(Draws()[2].info.shadowValue, 7);
  EXPECT_EQ(Draws()[2].info.opacity, 0.25f);
  EXPECT_EQ(Draws()[2].info.tint[3], 0.5f);

  // The colour forms: alpha 1; black is the defaults with a black tint.
  Draws().clear();
  EXPECT_EQ(RenderModelPoseWithColor(0x12345678u, model, nullptr, &pose, &params), 0);
  // The parameters' alpha of 0.5 gives way to 1, while their flags and options still count.
  EXPECT_EQ(Draws()[0].info.tint[3], 1.0f);
  EXPECT_EQ(Draws()[0].info.drawFlags, 0x0F);
  Draws().clear();
  EXPECT_EQ(RenderModelPoseBlack(&pose, nullptr, model), 0);
  ASSERT_EQ(Draws().size(), 3u);
  EXPECT_EQ(Draws()[0].info.tint[0], 0.0f);
  EXPECT_EQ(Draws()[0].info.tint[3], 1.0f);
  // The black form takes no parameters, so the shadow value is back from 7 to the default 3.
  EXPECT_EQ(Draws()[0].info.shadowValue, 3);
  // A missing pose is an error, unlike a model that has nothing to draw.
  EXPECT_EQ(RenderModelPoseWithColor(0, model, nullptr, nullptr, &params), -1);
}

TEST_F(ModelDrawing, ComponentsWithoutAMaterialAreNotDrawn) {
  TREModelResource* model = MakeModel({"Body", "Missing"}, false);
  const TEMatrix4x4 root = IdentityMatrix();
  const TREModelPose pose = PlacedModelPose(root, 1.0f);
  // Nothing drawn still counts as success.
  EXPECT_EQ(RenderModelPoseDefault(nullptr, model, &pose), 0);
  EXPECT_TRUE(Draws().empty());
}

// Stored maps are read as found: an entry outside the pose reads the
// identity, a component past the maps draws as with an empty one, and a map
// longer than a draw takes leaves its component out (said once).
TEST_F(ModelDrawing, StoredMapsThatNoLongerFitTheFrames) {
  TREModelResource* model = MakeModel({"Body", "Sword", "Body"});
  TEMatrixList4x4 list;
  TREModelPose pose;
  const TEMatrix4x4 root = IdentityMatrix();
  BuildPose(&root, model, &list, &pose);
  // One entry below and one above the valid range; both must be caught before the pose is read.
  Map(model, 0)->SetAt(1, -1);
  Map(model, 0)->SetAt(2, 99);
  Map(model, 1)->SetAt(0, -1);
  RenderModelPoseDefault(nullptr, model, &pose);
  ASSERT_EQ(Draws().size(), 3u);
  // A bad entry does not shorten the list: the draw still has its three bones.
  ASSERT_EQ(Draws()[0].info.boneCount, 3);
  EXPECT_TRUE(SameMatrix(Draws()[0].bones[1], IdentityMatrix()));
  EXPECT_TRUE(SameMatrix(Draws()[0].bones[2], IdentityMatrix()));
  EXPECT_TRUE(SameMatrix(Draws()[1].world, root));

  // Leaves the second and the third component without a map.
  model->matrixMaps.SetCount(1);
  Draws().clear();
  RenderModelPoseDefault(nullptr, model, &pose);
  ASSERT_EQ(Draws().size(), 3u);
  EXPECT_EQ(Draws()[2].info.boneCount, 0);
  // A rigid mesh without an entry is placed by the root alone.
  EXPECT_TRUE(SameMatrix(Draws()[1].world, root));

  // One map is made too long for a draw; the other components have to be drawn as before.
  Map(model, 0)->SetCount(61);
  testsupport::DebugCapture log;
  Draws().clear();
  RenderModelPoseDefault(nullptr, model, &pose);
  // Drawn twice to show that the message is not repeated. The ray query below meets the same map
  // and adds no message either.
  RenderModelPoseDefault(nullptr, model, &pose);
  float distance = 0.0f;
  EXPECT_FALSE(model->IntersectRayModelPose(pose, {0, 2, -10}, {0, 0, 1}, &distance));
  EXPECT_EQ(Draws().size(), 4u);  // the sword and the third component, twice
  int said = 0;
  // Adds 1 for each message that contains the text.
  for (const std::string& message : log.Messages()) said += message.find("61 bone matrices") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(ModelDrawing, PickingTestsTheHitVolumesOfThePosedBones) {
  TREModelResource* none = MakeModel({});
  const TEMatrix4x4 identity = IdentityMatrix();
  float distance = 0.0f;
  EXPECT_FALSE(none->IntersectRayModelPose(PlacedModelPose(identity, 1.0f), {0, 0, 0}, {0, 0, 1}, &distance));
  // The distance is written on a miss too.
  EXPECT_EQ(distance, kModelDrawInf);

  // Without a material the component is picked all the same.
  TREModelResource* model = MakeModel({"Sword", "Body"}, false);
  const TEMatrix4x4 root = Translation(10, 0, 0);
  EXPECT_TRUE(model->IntersectRayModelPose(PlacedModelPose(root, 1.0f), {10, 2, -10}, {0, 0, 1}, &distance));
  // The chest is at y = 2 and its box reaches 0.5 towards the ray, which starts 10 away: 10 - 0.5.
  EXPECT_FLOAT_EQ(distance, 9.5f);
  EXPECT_TRUE(model->IntersectRayModelPose(PlacedModelPose(root, 2.0f), {10, 4, -10}, {0, 0, 1}, &distance));
  // At scale 2 the chest moves up to y = 4 and the box reaches 1 towards the ray: 10 - 1.
  EXPECT_FLOAT_EQ(distance, 9.0f);
  // A ray at the height of the hips passes below the box; the 9 from the last hit must not remain.
  EXPECT_FALSE(model->IntersectRayModelPose(PlacedModelPose(root, 1.0f), {10, 0, -10}, {0, 0, 1}, &distance));
  EXPECT_EQ(distance, kModelDrawInf);
  // A chest entry of -1 places the chest's box at the identity.
  Map(model, 1)->SetAt(2, -1);
  // With the identity the box sits at the root, so the ray that missed before now hits it.
  EXPECT_TRUE(model->IntersectRayModelPose(PlacedModelPose(root, 1.0f), {10, 0, -10}, {0, 0, 1}, &distance));
  EXPECT_FLOAT_EQ(distance, 9.5f);
}

TEST_F(ModelDrawing, ColliderQueriesForwardWithThePosePlacement) {
  TREModelResource* model = MakeModel({"Body"});
  const TEMatrix4x4 root = Translation(10, 0, 0);
  const TREModelPose pose = PlacedModelPose(root, 2.0f);
  float distance = 0.0f;
  // Without a collider the queries answer with false, null or 0 and do not fail.
  EXPECT_FALSE(model->IntersectColliderRay(pose, {10, 0, -10}, {0, 0, 1}, &distance));
  EXPECT_EQ(model->GetColliderSphere(), nullptr);
  EXPECT_EQ(model->DrawColliderBoxes(pose), 0);

  const TREOrientedBox unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}};
  auto* collider = new TREColliderResource;
  collider->SetBoxes(&unit, 1);
  Register(collider, "Box");
  // The link finds the resource by the name it was registered under.
  model->collider.SetTargetByName("Box");
  ASSERT_TRUE(model->HasCollider());
  EXPECT_EQ(model->GetColliderResource(), collider);
  EXPECT_TRUE(model->IntersectColliderRay(pose, {10, 0, -10}, {0, 0, 1}, &distance));
  EXPECT_FLOAT_EQ(distance, 8.0f);  // the unit box scaled by 2
  // At scale 2 the box ends at x = 12, 0.5 from the centre of the sphere, less than its radius. At
  // scale 1 it ends at 11, and the gap of 1.5 is too wide.
  EXPECT_TRUE(model->OverlapColliderSphere(pose, {{12.5f, 0, 0}, 1.0f}));
  EXPECT_FALSE(model->OverlapColliderSphere(PlacedModelPose(root, 1.0f), {{12.5f, 0, 0}, 1.0f}));
  EXPECT_TRUE(model->OverlapColliderCapsule(pose, {{11, 0, 0}, {0, 5, 0}, 0.1f}));
  const TREOrientedBox near = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {12.5f, 0, 0}};
  // Spans 11.5 to 13.5 in x and so meets the collider, which ends at 12. The unit box stays around
  // the origin, far from the collider's start at 8.
  EXPECT_TRUE(model->OverlapColliderBox(pose, near));
  EXPECT_FALSE(model->OverlapColliderBox(pose, unit));
  EXPECT_FALSE(model->OverlapColliderBoxes(pose, unit));
  SurfacePoint surface;
  EXPECT_TRUE(model->FindColliderClosestPoint(pose, {10, 5, 0}, &surface));
  ClosestPointResult closest;
  EXPECT_TRUE(model->QueryColliderClosestPoint(pose, {10, 5, 0}, &closest));
  // The point is at y = 5 and the top of the scaled box at y = 2.
  EXPECT_FLOAT_EQ(closest.distance, 3.0f);
  EXPECT_TRUE(model->IntersectColliderPlane(pose, {{0, 1, 0}, -5}, &closest));
  // Given as a start and an extent: the segment runs from y = 5 down to y = -5, right through the
  // box.
  EXPECT_TRUE(model->IntersectColliderSegment(pose, {{10, 5, 0}, {0, -10, 0}}, &closest));
  TREAABox bounds;
  EXPECT_TRUE(model->GetColliderWorldBounds(pose, &bounds));
  // The root's 10 plus the scaled half size of 2.
  EXPECT_EQ(bounds.maximum.x, 12.0f);
  // The collider's own sphere is returned, not a placed copy, so the pose has no part in it.
  EXPECT_EQ(model->GetColliderSphere(), &collider->GetBoundingSphere());
  EXPECT_EQ(model->DrawColliderBoxes(pose), 0);
  EXPECT_EQ(model->DrawComponentBoxes(pose), 0);
  // An empty pose has nothing to place the boxes with and is refused.
  EXPECT_EQ(model->DrawComponentBoxes(TREModelPose{}), -1);
}

}  // namespace
