/*
 * Exercises the resources and links a model refers to, with no device attached. The fixture starts
 * the render module before each test and shuts it down afterwards. The tests fill resources by
 * hand: a collider is stored and read back, an animation resource has its summary recomputed by
 * ResolveLinks, and links are asked which classes they accept and which candidates they find in a
 * manager.
 */
#include <gtest/gtest.h>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Models/REModelLinks.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"

namespace {

class ModelLinks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // The holder takes over the new animation's first reference and lets go of it on return, so the
  // list has to keep one of its own.
  static void AddAnimation(TREAnimationResource& resource, int32_t keys, int64_t duration) {
    TERef animation;
    animation.Adopt(new TREAnimation);
    for (int32_t k = 0; k < keys; ++k)
      static_cast<TREAnimation*>(animation.Get())->rotation.AddKey(k * 1000, {0.0f, 0.0f, 0.0f, 1.0f});
    static_cast<TREAnimation*>(animation.Get())->duration = duration;
    resource.animations.Add(animation.Get());
  }
};

TEST_F(ModelLinks, ColliderMemoryAndSphereRoundTrip) {
  TREColliderResource collider;
  TREOrientedBox boxes[3] = {};
  for (TREOrientedBox& box : boxes) {
    box.axes[0] = {1, 0, 0};
    box.axes[1] = {0, 1, 0};
    box.axes[2] = {0, 0, 1};
    box.extents[0] = box.extents[1] = box.extents[2] = 1;
  }
  collider.SetBoxes(boxes, 3);
  // A box is 15 floats, 60 bytes, so three take 180; 8 more are counted on top.
  EXPECT_EQ(collider.GetMemoryUsage(), 188);
  EXPECT_STREQ(collider.GetTypeTag(), "COL");
  EXPECT_TRUE(collider.IsKindOf(TREResource::kClassId));
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&collider, &stream), S_OK);
  stream.Seek(0, 0);
  TREColliderResource read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  EXPECT_FLOAT_EQ(read.GetBoundingSphere().radius, collider.GetBoundingSphere().radius);
}

TEST_F(ModelLinks, AnimationKeyRateSummary) {
  TREAnimationResource resource;
  AddAnimation(resource, 0, 500000);  // no keys: rate -1
  EXPECT_EQ(resource.ResolveLinks(), S_OK);
  EXPECT_EQ(resource.sampleRate, 0.0f);
  EXPECT_EQ(resource.duration, 500000);
  // 31 keys make 30 intervals over a duration of 1000000, hence the rate of 30. The key times end
  // at 30000 and do not set it.
  AddAnimation(resource, 31, 1000000);
  EXPECT_EQ(resource.ResolveLinks(), E_FAIL);  // resolved already; the summary runs
  EXPECT_FLOAT_EQ(resource.sampleRate, 30.0f);
  EXPECT_EQ(resource.duration, 1000000);
  EXPECT_STREQ(resource.GetTypeTag(), "ANIM");
}

TEST_F(ModelLinks, LinksAcceptAndOfferTheirClass) {
  TREModelLink link;
  TREMeshResource mesh;
  TREModelResource model;
  EXPECT_FALSE(link.AcceptsResource(&mesh));
  EXPECT_TRUE(link.AcceptsResource(&model));
  TEResourceList candidates;
  EXPECT_EQ(link.CollectCandidates(&candidates), 0);  // no manager

  TREResourceManager manager;
  auto* collider = new TREColliderResource;
  ASSERT_EQ(manager.RegisterResource(collider, "Box", -1), S_OK);
  // The registration keeps the collider alive, so its pointer can still be compared below.
  collider->Release();
  TREColliderResourceLink colliders;
  colliders.Attach(nullptr, &manager, nullptr);
  EXPECT_EQ(colliders.CollectCandidates(&candidates), 1);
  EXPECT_EQ(candidates.GetItem(0), collider);
  TREAnimationLink animations;
  animations.Attach(nullptr, &manager, nullptr);
  // Only a collider is registered, so an animation link attached to the same manager finds
  // nothing.
  EXPECT_EQ(animations.CollectCandidates(&candidates), 0);
  colliders.Detach();
  animations.Detach();
}

}  // namespace
