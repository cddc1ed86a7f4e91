// The advanced and forced-slide walk planes: their stored fields, the slide
// settings a forced slide takes from its resource, and an advanced plane
// placed by its owner, a hook-up and a bone of the owner's pose.
#include <gtest/gtest.h>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "game/Components/WalkPlanes.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "game/Components/tests/ComponentWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ArchiveEntries;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace walkplanetest {

TEST(ForcedSlideResource, StoredFieldsClampAndTheLiveSlide) {
  TForcedSlideDWPCR r;
  EXPECT_EQ(r.slideSpeed, 5.0f);
  EXPECT_EQ(r.direction, 0);
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk().Float(50, 2.5f).Int(51, 4).Bytes()));
  EXPECT_EQ(r.slideSpeed, 2.5f);
  EXPECT_EQ(r.direction, 4);
  TForcedSlideDWPCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  EXPECT_EQ(back.direction, 4);
  // A speed below 0 is stored as 0 when set as a property. The cases below write the fields
  // directly and so pass this clamp by.
  EXPECT_TRUE(SetObjectProperty(&r, "Slide Speed", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(r.slideSpeed, 0.0f);

  // Off before binding; the resource's speed and direction once bound, the
  // resource itself left alone by later changes.
  struct Case {
    float speed;
    int32_t direction;
    // The first row is active. Each of the others changes one value of it, the direction to 6 or
    // the speed to 0, and either is enough to turn the slide off.
    bool active;
  } cases[] = {{3.0f, 2, true}, {3.0f, 6, false}, {0.0f, 2, false}};
  for (const Case& c : cases) {
    TERef made;
    ASSERT_EQ(r.CreateComponent(made), 0);
    auto* slide = made.As<TForcedSlideDWPCE>();
    ASSERT_NE(slide, nullptr);
    EXPECT_FALSE(slide->IsActive());
    // Changed after the component was made but before it is bound, which shows that the slide
    // takes its values in BindResource and not in CreateComponent.
    r.slideSpeed = c.speed;
    r.direction = c.direction;
    slide->BindResource(&r);
    EXPECT_EQ(slide->strength, c.speed);
    EXPECT_EQ(slide->mode, c.direction);
    EXPECT_EQ(slide->IsActive(), c.active) << c.speed << " " << c.direction;
    // Unbound in each round, because the next one changes the same resource again.
    slide->UnbindResource();
  }
}

// A forced slide's track runs as far as its plane reaches: its distance is
// the plane's sphere radius, so a slide on a plane of two fields side by
// side runs on over both.
TEST(ForcedSlideResource, TheLiveSlidesDistanceIsItsPlanesSphereRadius) {
  TForcedSlideDWPCR r;
  // Two fields next to each other in row 32, so the plane's sphere has to span more than one
  // field.
  for (int32_t column : {32, 33}) {
    TERef fieldHeld;
    fieldHeld.Adopt(new TKZDynamicWalkPlaneField);
    auto* field = fieldHeld.As<TKZDynamicWalkPlaneField>();
    field->column = column;
    field->row = 32;
    for (int32_t cell = 0; cell < 64; ++cell) field->cells[8 * cell + 4] = 0x03;
    ComputeBoundingSphere(field);
    // The list keeps its own reference, so the field outlives fieldHeld, which ends with this
    // round of the loop.
    r.walkPlane.fields.Add(field);
  }
  // Needs the fields to be in the list with their own spheres computed, so it comes after the
  // loop.
  r.walkPlane.ComputeResourceSphere();
  // Guards the comparison below: were the radius still 0, a distance that was never set could
  // match it.
  ASSERT_GT(r.walkPlane.radius, 4.0f);
  TERef made;
  ASSERT_EQ(r.CreateComponent(made), 0);
  auto* slide = made.As<TForcedSlideDWPCE>();
  slide->BindResource(&r);
  EXPECT_FLOAT_EQ(slide->distance, r.walkPlane.radius);
  slide->UnbindResource();
}

TEST(AdvancedWalkPlaneResource, StoredFields) {
  TDynamicWalkplaneCR r;
  // The bone is an embedded object with its own chunk, so its entry 20 is numbered apart from the
  // plane's 45 and 46.
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk().Int(45, 1).Chunk(46, ArchiveChunk().String(20, "DECK")).Bytes()));
  EXPECT_EQ(r.linkType, 1);
  EXPECT_STREQ(r.bone.GetBoneName().CStr(), "DECK");
  TDynamicWalkplaneCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  EXPECT_EQ(back.linkType, 1);
  EXPECT_STREQ(back.bone.GetBoneName().CStr(), "DECK");
  TERef made;
  ASSERT_EQ(r.CreateComponent(made), 0);
  EXPECT_NE(made.As<TDynamicWalkplaneCE>(), nullptr);
}

class Owner : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced; }
};

// What the owner services answer during a test, together with counts of how often they were asked.
// SetUp puts it back to its defaults.
struct Pose {
  int32_t lookups = 0;
  // Serves only as an identity to compare. It points to no object and must not be dereferenced;
  // tests switch models by using 2 and 3.
  const void* model = reinterpret_cast<const void*>(1);
  bool hasBone = false;
  int32_t index = 0;  // the root's matrix
  TEVector3 boneOffset = {0.0f, 1.0f, 0.0f};
  int32_t footprints = 0;
};
Pose g_pose;

// Runs a world in which the services of the component's owner answer from g_pose. Tests set up the
// plane resource before Add() and then change g_pose to play a model change.
class AdvancedWalkPlaneWorld : public WorldFixture {
 protected:
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterWalkPlaneClasses();
    g_pose = Pose{};
    TComponentOwnerServices services;
    // Reports the model even when the bone is missing and -1 is returned, so the caller can tell
    // which model the answer belongs to.
    services.findBone = [](TKZEntity*, const char*, const void** model) {
      ++g_pose.lookups;
      *model = g_pose.model;
      return g_pose.hasBone ? g_pose.index : -1;
    };
    services.boneMatrix = [](TKZEntity*, int32_t index, TEMatrix4x4* out) {
      if (index != g_pose.index) return -1;
      MatrixIdentity(out);
      // The translation sits in the fourth row of the matrix, and the rest stays identity, so the
      // bone shifts the plane without turning it.
      out->m[3][0] = g_pose.boneOffset.x;
      out->m[3][1] = g_pose.boneOffset.y;
      out->m[3][2] = g_pose.boneOffset.z;
      return 0;
    };
    // Gives the model without counting a lookup, so the component can notice a new model while its
    // cached bone stays in use.
    services.currentModel = [](TKZEntity*) { return g_pose.model; };
    services.footprintChanged = [](TKZEntity*) { ++g_pose.footprints; };
    SetComponentOwnerServices(services);
    plane = componentworld::ListComponent<TDynamicWalkplaneCR>(resource, 1);
    Start();
  }
  void TearDown() override {
    componentworld::TakeOut(world, owner);
    // The component is out of the world before the services it calls are reset.
    SetComponentOwnerServices(TComponentOwnerServices{});
    WorldFixture::TearDown();
  }
  TDynamicWalkplaneCE* Add(const TEVector3& at) {
    owner = Adopted(new Owner);
    auto* entity = owner.As<Owner>();
    EXPECT_EQ(entity->BindResource(&resource), 0);
    entity->worldTransform.position = at;
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    return componentworld::FindComponent<TDynamicWalkplaneCE>(entity);
  }
  // A move of the plane may still be waiting to be applied. Applying it first makes the returned
  // position the one last asked for; with nothing waiting, the position is read as it stands.
  static TEVector3 Placed(TDynamicWalkplaneCE* c) {
    if (c->GetPlane().HasPendingPlacement()) c->GetPlane().ApplyPendingPlacement();
    return c->GetPlane().GetPosition();
  }
  // Goes through the entity's own setter with no rotation. The hook-up test calls no
  // UpdatePlacement after it, so the plane must learn of the move from this call.
  void Move(const TEVector3& to) {
    owner.As<Owner>()->SetWorldTransform({to, {0.0f, 0.0f, 0.0f, 1.0f}}, false);
  }

  TLocalEntityResource resource;
  TDynamicWalkplaneCR* plane = nullptr;
  TERef owner;
};

TEST_F(AdvancedWalkPlaneWorld, TheOwnersPlacementThroughTheHookUp) {
  plane->hookUp.offset = {0.0f, 0.0f, 2.0f};
  // The offset was written straight into the field, so the hook-up is brought up to date before
  // Add() binds the plane.
  plane->hookUp.UpdateHookUp();
  TDynamicWalkplaneCE* c = Add({4.0f, 1.0f, 4.0f});
  ASSERT_NE(c, nullptr);
  Move({10.0f, 1.0f, 4.0f});
  const TEVector3 at = Placed(c);
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  // The owner's z of 4 plus the hook-up's offset of 2. The owner is not turned, so x is just its
  // own 10.
  EXPECT_FLOAT_EQ(at.z, 6.0f);
  EXPECT_EQ(c->firstUpdate, 0);
  c->Tick(0, 0);
  EXPECT_EQ(g_pose.footprints, 0) << "only a bone-linked plane tells the footprint";
}

TEST_F(AdvancedWalkPlaneWorld, ABoneLinkedPlaneFollowsTheBoneAndLooksItUpPerModel) {
  plane->linkType = TDynamicWalkplaneCR::kLinkBone;
  plane->bone.SetBoneName("DECK");
  TDynamicWalkplaneCE* c = Add({4.0f, 1.0f, 4.0f});
  ASSERT_NE(c, nullptr);
  // A bone-linked plane starts with its first update still due, where the plain one above starts
  // at 0. The first tick uses this up.
  EXPECT_EQ(c->firstUpdate, 1);
  const TEVector3 before = Placed(c);
  Move({10.0f, 1.0f, 4.0f});
  EXPECT_FALSE(c->UpdatePlacement()) << "the model lacks the bone: never moved";
  // A failed placement leaves the plane where it was, even though the owner has moved to x = 10.
  EXPECT_EQ(Placed(c).x, before.x);
  const int32_t lookups = g_pose.lookups;
  c->UpdatePlacement();
  EXPECT_GT(g_pose.lookups, lookups) << "an unresolved bone is looked up again";
  // A model with the bone.
  g_pose.hasBone = true;
  g_pose.model = reinterpret_cast<const void*>(2);
  EXPECT_TRUE(c->UpdatePlacement());
  TEVector3 at = Placed(c);
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  // The owner's height of 1 plus the bone's offset of 1.
  EXPECT_FLOAT_EQ(at.y, 2.0f) << "the bone's offset through the owner";
  const int32_t resolved = g_pose.lookups;
  c->UpdatePlacement();
  EXPECT_EQ(g_pose.lookups, resolved) << "cached while the model stays";
  g_pose.model = reinterpret_cast<const void*>(3);
  c->UpdatePlacement();
  // Model 3 also has the bone, so exactly one new lookup is enough and the result is cached again.
  EXPECT_EQ(g_pose.lookups, resolved + 1) << "a changed model looks the bone up again";
  // The first tick tells the owner's footprint once.
  c->Tick(0, 0);
  c->Tick(0, 0);
  // The first tick clears firstUpdate, so the second one has nothing left to tell.
  EXPECT_EQ(g_pose.footprints, 1);
  // Unknown link types place nothing.
  plane->linkType = 5;
  // The type is changed on the resource after binding and still takes effect, so the component
  // reads it there at each placement. The bone itself is still found; the type alone stops it.
  EXPECT_FALSE(c->UpdatePlacement());
  // Without an owner service to tell, the first tick tells nobody.
  SetComponentOwnerServices(TComponentOwnerServices{});
  // Set back by hand so that the next tick takes the first-update path again, this time with empty
  // services. The flag is cleared all the same, and no missing callback is called.
  c->firstUpdate = 1;
  c->Tick(0, 0);
  EXPECT_EQ(c->firstUpdate, 0);
}

}  // namespace walkplanetest
