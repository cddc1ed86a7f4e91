/*
 * Checks a local entity first on its own and then registered in a running world. A probe subclass
 * counts the hooks it receives and can carry one box-shaped collision model, so the tests see both
 * which callbacks fire and what the geometry queries answer. The standalone tests drive node,
 * transform, component, size, collision and save behaviour directly on the object. The world tests
 * place or add entities through the manager's root, query the octree, user data, notices and walk
 * planes, and remove the entities again before the test ends. Positions and nodes go together at
 * half a unit per node, so node 80 stands for position 40.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <set>

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/KZUserData.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelResource.h"

namespace {

using worldtest::WorldFixture;
constexpr float kInf = __builtin_huge_valf();

// A local entity that counts its hooks and may carry one model whose
// collider is a box of half extent 1 around the model's origin.
class ProbeEntity : public TKZLocalEntity {
  TE_CLASS_INFO(ProbeEntity, TKZLocalEntity, 0x7F2501)

 public:
  void OnNodeChanged() override { ++nodeChanges; }
  void OnCellChanged() override { ++cellChanges; }
  // Counts the call and then hands on to the base, whose own work must still run: the tests read
  // the bounding sphere and the component calls that follow a move.
  void OnTransformChanged() override {
    ++transformChanges;
    TKZLocalEntity::OnTransformChanged();
  }
  // Records the code before the base sees the message, so notices lists the codes in order of
  // arrival.
  void Notify(TENotifyMessage* message) override {
    notices.push_back(message->code);
    TKZLocalEntity::Notify(message);
  }
  // Until GiveModel has run the count is 0, so a probe without a model behaves like an entity that
  // has nothing to collide with.
  int32_t GetCollisionModelCount() override { return model ? 1 : 0; }
  TREModelResource* GetCollisionModel(int32_t index) override { return index == 0 ? model.As<TREModelResource>() : nullptr; }

  // Builds a collider, then a model, and joins them through the model's collider link. The link is
  // attached to its owner and manager before it gets its target. The local reference ends with the
  // method, so afterwards the collider lives on through the references taken here.
  void GiveModel() {
    TERef collider;
    TECreateObject<TREColliderResource>(collider);
    // The fields are the three axes, the half extents and the centre: a box from -1 to 1 on each
    // axis in the model's own space.
    const TREOrientedBox box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}};
    collider.As<TREColliderResource>()->SetBoxes(&box, 1);
    TECreateObject<TREModelResource>(model);
    colliders.RegisterResource(collider.As<TREColliderResource>(), "Box", -1);
    TREColliderResourceLink& link = model.As<TREModelResource>()->collider;
    link.Attach(model.Get(), &colliders, nullptr);
    link.SetTarget(collider.As<TREColliderResource>());
  }
  // The caller's reference owns the entity; the returned pointer is only borrowed and is good for
  // as long as that reference holds it.
  static ProbeEntity* Make(TERef& out) {
    TECreateObject<ProbeEntity>(out);
    return out.As<ProbeEntity>();
  }

  int nodeChanges = 0;
  int cellChanges = 0;
  int transformChanges = 0;
  std::vector<int32_t> notices;
  // Members are destroyed in reverse order of declaration, so model goes first. Swapping the two
  // would destroy the manager while the link is still attached to it.
  TEResourceManager colliders;  // outlives the model's link
  TERef model;
};

// A transform at the given point with the identity rotation; the quaternion's w comes last.
TKZTransform At(float x, float y, float z) { return {{x, y, z}, {0, 0, 0, 1}}; }

// Turns a list into a set so that results compare without regard to order. Duplicates vanish too,
// so a test that cares about them must also check the list's count. The cast needs each item to be
// a local entity.
std::set<TKZLocalEntity*> Set(const TEObjectList& list) {
  std::set<TKZLocalEntity*> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.insert(static_cast<TKZLocalEntity*>(list.GetItem(i)));
  return out;
}

TEST(LocalEntity, NodeChangesTellTheNodeAndTheEightNodeCell) {
  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  entity->SetNode({7, 3, 127});
  // A new entity starts at node {-1, -1, -1}, so the first SetNode is itself a change; the
  // counters are cleared to measure only the steps below.
  entity->nodeChanges = entity->cellChanges = 0;
  // Moving x from 7 to 8 takes the cell index from 0 to 1, so one step fires both hooks. The next
  // step, 8 to 9, stays in cell 1 and fires only the node hook.
  entity->SetNode({8, 3, 127});
  EXPECT_EQ(entity->nodeChanges, 1);
  EXPECT_EQ(entity->cellChanges, 1) << "7 >> 3 differs from 8 >> 3";
  entity->SetNode({9, 3, 127});
  EXPECT_EQ(entity->nodeChanges, 2);
  EXPECT_EQ(entity->cellChanges, 1) << "same cell";
  entity->SetNode({9, 3, 127});
  EXPECT_EQ(entity->nodeChanges, 2) << "same address";
  EXPECT_EQ(entity->GetNode(), (TKZNode{9, 3, 127}));
}

TEST(LocalEntity, TransformsChangeOnlyWhenTheyDiffer) {
  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  entity->SetWorldTransform(At(1, 2, 3), true);
  EXPECT_EQ(entity->transformChanges, 1);
  EXPECT_EQ(entity->boundingSphere.centre.x, 1.0f) << "the sphere follows the position";
  // Setting an equal transform again must not reach the hook, or entities standing still would
  // cause work on each update.
  entity->SetWorldTransform(At(1, 2, 3), true);
  EXPECT_EQ(entity->transformChanges, 1);

  // On a walk-plane layer whose plane is missing the layer-relative
  // transform becomes a copy of the world one.
  entity->SetNode({10, 10, 200});
  entity->SetWorldTransform(At(4, 5, 6), true);
  EXPECT_EQ(entity->GetLayerTransform().position.x, 4.0f);
  EXPECT_EQ(entity->SetLayerTransform(At(7, 7, 7)), -1) << "the layer cannot convert it";

  // Edit-locked entities refuse node placement.
  entity->editLocked = 1;
  TKZPlacement placement;
  placement.position = {9, 9, 9};
  placement.node = {1, 1, 127};
  EXPECT_EQ(entity->PlaceOnNode(placement), -1);
  EXPECT_EQ(entity->GetNode(), (TKZNode{10, 10, 200}));
  EXPECT_EQ(entity->GetWorldTransform().position.x, 4.0f);
  // The same placement succeeds once the lock is off, which shows that the lock alone caused the
  // refusal.
  entity->editLocked = 0;
  EXPECT_EQ(entity->PlaceOnNode(placement), 0);
  EXPECT_EQ(entity->GetWorldTransform().position.x, 9.0f);
  // Node layer 127 is the terrain, where layer-relative and world coordinates are the same.
  EXPECT_EQ(entity->GetLayerTransform().position.x, 9.0f);
}

// A local entity component that counts what it hears.
class HearingComponent : public TKZLocalEntityComponentE {
  TE_CLASS_INFO(HearingComponent, TKZLocalEntityComponentE, 0x7F2502)

 public:
  void OnTransformChanged() override { ++moves; }
  // The argument is not looked at, so the tests can pass null as the notice.
  void OnLocalNotify(void*) override { ++notices; }
  int moves = 0;
  int notices = 0;
};

// The entity only skips the component walk while no local component is in
// its chain: every chained one, wherever it sits, hears each move and
// notice, and one taken out hears nothing more.
TEST(LocalEntity, EveryChainedLocalComponentHearsMovesAndNotices) {
  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  // The test keeps its own reference to each component, so the counters can still be read after a
  // component has left the chain.
  TERef plain, first, second;
  TECreateObject<TKZEComponentE>(plain);
  TECreateObject<HearingComponent>(first);
  TECreateObject<HearingComponent>(second);
  auto* a = first.As<HearingComponent>();
  auto* b = second.As<HearingComponent>();
  entity->AddComponent(plain.As<TKZEComponentE>());
  entity->SetLayerTransform(At(1, 0, 0));  // a plain component alone hears nothing
  entity->AddComponent(a);
  entity->AddComponent(b);
  // Without the check for an existing link, a could sit in the chain twice and would then hear the
  // next move twice.
  entity->AddComponent(a);  // already chained: not counted twice
  entity->SetLayerTransform(At(2, 0, 0));
  entity->NotifyLocalComponents(nullptr);
  // The move to x = 1 came before a was added, so only the one to x = 2 counts.
  EXPECT_EQ(a->moves, 1);
  EXPECT_EQ(b->moves, 1);
  EXPECT_EQ(a->notices, 1);

  entity->RemoveComponent(a);
  // Uncounting a second time would take the count from 1 to 0 while b is still chained, and b
  // would then miss the move that follows.
  entity->RemoveComponent(a);  // no longer chained: nothing to uncount
  entity->SetLayerTransform(At(3, 0, 0));
  entity->NotifyLocalComponents(nullptr);
  EXPECT_EQ(a->moves, 1) << "a removed component hears nothing";
  EXPECT_EQ(b->moves, 2) << "the one left still hears";
  EXPECT_EQ(b->notices, 2);

  entity->RemoveComponent(b);
  // With b gone no local component was left, so this takes the count from 0 back to 1 and the walk
  // has to start again.
  entity->AddComponent(a);  // back in, behind the plain component
  // World moves must reach the components just as layer moves do.
  entity->SetWorldTransform(At(4, 0, 0), false);
  EXPECT_EQ(a->moves, 2);
  EXPECT_EQ(b->moves, 2);
  // If a plain component were uncounted here, the count would fall to 0 and a would miss the last
  // move, leaving it at 2 instead of 3.
  entity->RemoveComponent(plain.As<TKZEComponentE>());  // not a local one: the count stays
  entity->SetWorldTransform(At(5, 0, 0), false);
  EXPECT_EQ(a->moves, 3);
}

TEST(LocalEntity, SizeClassComesFromTheResourceOrTheRadius) {
  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  // The limits belong to the lower class: 3.0 still gives 0 and 20.0 still gives 1, while 3.5 and
  // 20.5 are already one class up.
  const struct {
    float radius;
    int32_t sizeClass;
  } cases[] = {{20.0f, 1}, {20.5f, 2}, {3.0f, 0}, {3.5f, 1}, {0.0f, 0}};
  for (const auto& c : cases) {
    entity->boundingSphere.radius = c.radius;
    EXPECT_EQ(entity->GetSizeClass(), c.sizeClass) << c.radius;
  }
  TKZLocalEntityResource resource;
  resource.helper.viewRegionKind = 2;
  entity->resource = &resource;
  // A radius of 0 alone would give class 0, so the 2 can only come from the resource.
  entity->boundingSphere.radius = 0.0f;
  EXPECT_EQ(entity->GetSizeClass(), 2);
  // The resource is a local declared after ref, so it is destroyed before the entity is released.
  // Clearing the member keeps the entity from pointing at a resource that has gone.
  entity->resource = nullptr;
}

TEST(LocalEntity, WithoutCollisionModelsTheBoundsAnswerNothing) {
  TKZLocalEntity entity;
  TRESphere sphere;
  EXPECT_EQ(entity.GetBoundingSphere(&sphere), -1);
  // Both start at 1 so that the zeros below prove the call writes its outputs even when it returns
  // false.
  float low = 1.0f, high = 1.0f;
  EXPECT_FALSE(entity.GetVerticalExtent(&low, &high));
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 0.0f);
  // Infinity loses against any real distance, so a caller looking for the nearest entity needs no
  // special case for one without models.
  EXPECT_EQ(entity.DistanceToModels({0, 0, 0}), kInf);
  EXPECT_FALSE(entity.ModelsIntersectSphere({{0, 0, 0}, 100.0f}));
  // The result is -1 with a null callback and also with a usable one, since there is no model to
  // walk in either case.
  EXPECT_EQ(entity.ForEachCollisionPart(nullptr, 1, nullptr), -1);
  EXPECT_EQ(entity.ForEachCollisionPart([](const TKZCollisionPart&, void*) { return true; }, 2, nullptr), -1);
  EXPECT_EQ(entity.IsNotPaused(0), 1);
  entity.Pause();
  EXPECT_EQ(entity.IsNotPaused(0), 0);
}

TEST(LocalEntity, CollisionModelsAnswerOverlapsBoundsAndPicks) {
  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  entity->GiveModel();
  TKZTransform placed = At(10, 0, 10);
  // An eighth of a turn about y points a vertical edge of the box along x. The box then reaches x
  // = 10 + 1.414 = 11.414 rather than 11, and the numbers below tell the two apart.
  QuaternionFromAxisAngle(&placed.rotation, {0, 1, 0}, kPi / 4.0f);
  entity->SetWorldTransform(placed, true);

  // The sphere reaches back to 12 - 0.7 = 11.3, inside the rotated box but clear of an unrotated
  // one. The next sphere stops at 12.5 - 0.5 = 12 and misses.
  EXPECT_TRUE(entity->ModelsIntersectSphere({{12.0f, 0, 10}, 0.7f}) ) << "reaches the rotated corner";
  EXPECT_FALSE(entity->ModelsIntersectSphere({{12.5f, 0, 10}, 0.5f}));
  const TREOrientedBox touching = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, {11.5f, 0, 10}};
  EXPECT_TRUE(entity->ModelsIntersectOrientedBox(touching));
  EXPECT_FALSE(entity->ModelsIntersectBox({{13, -1, 9}, {14, 1, 11}}));
  // The capsule's axis also extends downwards from its centre: 5 - 4.5 = 0.5 is below the box's
  // top at 1. With an axis of 1 the lowest point is 5 - 1 - 0.1 = 3.9, well above it.
  EXPECT_TRUE(entity->ModelsIntersectCapsule({{10, 5, 10}, {0, 4.5f, 0}, 0.1f})) << "down through the box";
  EXPECT_FALSE(entity->ModelsIntersectCapsule({{10, 5, 10}, {0, 1, 0}, 0.1f}));
  TREViewFrustum frustum;
  // The eye stands at z = 20 and looks along -z, so the box lies about 8.6 to 11.4 units ahead,
  // between the near and far distances.
  ViewFrustumFromCamera({{10, 0, 20}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 0.5f, 1.0f, 0.1f, 50.0f}, &frustum);
  EXPECT_TRUE(entity->ModelsIntersectFrustum(frustum));
  // Turning the camera round flips the side vector along with the direction, which keeps side
  // equal to direction cross up.
  ViewFrustumFromCamera({{10, 0, 20}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 0.5f, 1.0f, 0.1f, 50.0f}, &frustum);
  EXPECT_FALSE(entity->ModelsIntersectFrustum(frustum)) << "looking away";

  TREAABox box;
  ASSERT_TRUE(entity->GetBoundingBox(&box));
  EXPECT_NEAR(box.maximum.x, 10.0f + std::sqrt(2.0f), 1e-4f);
  float low, high;
  ASSERT_TRUE(entity->GetVerticalExtent(&low, &high));
  // Turning about y leaves heights alone, so the extent stays at -1 to 1.
  EXPECT_FLOAT_EQ(low, -1.0f);
  EXPECT_FLOAT_EQ(high, 1.0f);
  TRESphere bound;
  ASSERT_EQ(entity->GetBoundingSphere(&bound), 0);
  TEVector3 corners[8];
  // Works out the placed box again from the collider's shape and the entity's world matrix. All
  // eight corners have to lie in the reported sphere.
  TREOrientedBox world = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}};
  TEMatrix4x4 matrix;
  entity->GetWorldMatrix(&matrix);
  OrientedBoxTransform(&world, matrix);
  OrientedBoxGetCorners(world, corners);
  for (const TEVector3& corner : corners) EXPECT_LE(Distance3(corner, bound.centre), bound.radius + 1e-4f);
  // The corners are 1.732 from the box's centre. The upper limit keeps an overly large sphere from
  // passing the containment check.
  EXPECT_LT(bound.radius, 2.5f);
  // The sphere's lowest point is 1.5 - 0.6 = 0.9, just under the box's top at 1.
  EXPECT_TRUE(entity->IntersectsSphere({{10, 1.5f, 10}, 0.6f}, nullptr));
  // From y = 4 straight down to the top face at y = 1 is 3.
  EXPECT_NEAR(entity->DistanceToModels({10, 4, 10}), 3.0f, 1e-4f);

  TKZPickProbe probe;
  // The ray runs along z through the box's centre and meets the turned edge first, at 10 - 1.414 =
  // 8.586.
  probe.origin = {10, 0, 0};
  probe.direction = {0, 0, 1};
  TKZPickResult result;
  probe.mode = 2;
  entity->PickTest(probe, &result);
  EXPECT_EQ(result.object, entity);
  EXPECT_NEAR(result.distance, 10.0f - std::sqrt(2.0f), 1e-4f);
  // Mode 4 answers in the second pair of result fields, so the object found by mode 2 is not
  // overwritten.
  probe.mode = 4;
  entity->PickTest(probe, &result);
  EXPECT_EQ(result.secondObject, entity);
  EXPECT_NEAR(result.secondDistance, 10.0f - std::sqrt(2.0f), 1e-4f);
  probe.mode = 1;
  // A new result is needed because the other one already names the entity from the mode 2 pick.
  TKZPickResult meshes;
  entity->PickTest(probe, &meshes);
  EXPECT_EQ(meshes.object, nullptr) << "no meshes yet";
}

TEST(LocalEntity, SavedFieldsRoundTripAndReadTheirDefaults) {
  TKZLocalEntity source;
  source.SetNode({5, 6, 127});
  TKZTransform t = At(1, 2, 3);
  QuaternionFromAxisAngle(&t.rotation, {0, 1, 0}, 0.5f);
  source.SetWorldTransform(t, true);
  source.editLocked = 1;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&source, &stream), S_OK);
  TKZLocalEntity copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.GetNode(), (TKZNode{5, 6, 127}));
  EXPECT_EQ(copy.worldTransform.position.y, 2.0f);
  // Exact equality is meant: the stored float has to come back unchanged.
  EXPECT_EQ(copy.worldTransform.rotation.y, t.rotation.y);
  EXPECT_EQ(copy.GetLayerTransform().position.z, 3.0f);
  EXPECT_EQ(copy.editLocked, 1);

  // A fresh entity writes none of them; reading it back gives the defaults.
  TKZLocalEntity fresh;
  // The stream is read into copy, which still holds the values from above. The checks therefore
  // show that reading resets a field that was not written, instead of leaving the old value.
  TEMemoryStream empty;
  ASSERT_EQ(WriteObjectToStream(&fresh, &empty), S_OK);
  ASSERT_EQ(ReadObjectFromMemory(&copy, empty.GetBuffer(), empty.GetSize()), S_OK);
  EXPECT_EQ(copy.GetNode(), (TKZNode{-1, -1, -1}));
  // An infinite position marks an entity that has not been placed yet.
  EXPECT_EQ(copy.GetLayerTransform().position.x, kInf);
  EXPECT_EQ(copy.editLocked, 0);
  EXPECT_EQ(copy.worldTransform.rotation.w, 1.0f);
}

// --- In a world -----------------------------------------------------------------

class LocalEntityWorldTest : public WorldFixture {
 protected:
  TKZEntityManager& Manager() { return world.GetEntityManager(); }
};

TEST_F(LocalEntityWorldTest, RegisteredPlacedEntitiesAreInTheEntityOctree) {
  Start();
  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  TKZPlacement placement;
  placement.position = {40, 0, 40};
  placement.node = {80, 80, 127};
  // A manager that belongs to no world refuses before it does anything: the entity is neither
  // registered nor moved.
  TKZEntityManager closed;
  EXPECT_EQ(closed.PlaceAndAddEntity(&closed.GetRoot(), entity, placement), -1);
  EXPECT_EQ(entity->registrationCount, 0) << "nothing added";
  EXPECT_EQ(entity->GetNode(), (TKZNode{-1, -1, -1})) << "nor placed";

  // One call both places the entity and registers it, after which it is active, in the world's
  // placed list and filed in the octree.
  ASSERT_EQ(Manager().PlaceAndAddEntity(&Manager().GetRoot(), entity, placement), 0);
  ASSERT_NE(entity->octreeNode, nullptr);
  EXPECT_TRUE(entity->IsActive());
  EXPECT_EQ(world.GetPlacedEntities().IndexOf(entity), 0);
  TKZLocalEntityList found;
  Manager().GetEntityOctree().CollectSphere({{40, 0, 40}, 1.0f}, &found, nullptr);
  EXPECT_EQ(found.IndexOf(entity), 0);

  ASSERT_EQ(Manager().GetRoot().RemoveEntity(entity), 0);
  EXPECT_EQ(entity->octreeNode, nullptr);
  EXPECT_EQ(world.GetPlacedEntities().GetCount(), 0);
  // The list still holds the entity from the first search, so a count of 0 also shows that
  // collecting empties the list first.
  Manager().GetEntityOctree().CollectSphere({{40, 0, 40}, 1.0f}, &found, nullptr);
  EXPECT_EQ(found.GetCount(), 0);
}

// The resource's user data lives under the entity's id while it is in the
// world: a fresh copy on each entering, none after leaving.
TEST_F(LocalEntityWorldTest, EnteringTheWorldMakesTheResourcesUserDataLiveForTheEntity) {
  Start();
  TKZLocalEntityResource resource;
  TERef made;
  ASSERT_EQ(CreateUserDataVariable(made, TKZUserDataBool::kClassId), S_OK);
  auto* opened = made.As<TKZUserDataBool>();
  opened->identifier = "OPENED";
  resource.helper.userData.Add(opened);
  resource.ResolveLinks();
  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  // The id is the key under which the live variables are filed, so it has to be set before the
  // entity enters the world.
  entity->id = 77;
  ASSERT_EQ(entity->BindResource(&resource), 0);
  TKZUserDataManager& data = world.GetUserDataManager();
  EXPECT_EQ(data.FindVariableOfKind(77, "OPENED", kUserDataKindBool), nullptr) << "not yet in the world";
  TKZPlacement placement;
  placement.position = {40, 0, 40};
  placement.node = {80, 80, 127};
  ASSERT_EQ(Manager().PlaceAndAddEntity(&Manager().GetRoot(), entity, placement), 0);
  // The cast is valid because the search asked for the bool kind.
  auto* live = static_cast<TKZUserDataBool*>(data.FindVariableOfKind(77, "OPENED", kUserDataKindBool));
  ASSERT_NE(live, nullptr);
  EXPECT_NE(live, opened) << "a copy";
  live->value = 1;
  EXPECT_EQ(opened->value, 0) << "the resource keeps its value";
  ASSERT_EQ(Manager().GetRoot().RemoveEntity(entity), 0);
  EXPECT_EQ(data.FindVariableOfKind(77, "OPENED", kUserDataKindBool), nullptr) << "gone with the entity";
  // The map itself is empty as well, so no entry for id 77 stays behind.
  EXPECT_EQ(data.GetMap().GetCount(), 0);
  ASSERT_EQ(Manager().PlaceAndAddEntity(&Manager().GetRoot(), entity, placement), 0);
  live = static_cast<TKZUserDataBool*>(data.FindVariableOfKind(77, "OPENED", kUserDataKindBool));
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->value, 0) << "entering again starts from the resource's value";
  ASSERT_EQ(Manager().GetRoot().RemoveEntity(entity), 0);
  // Taken down in the reverse order of the setup: the entity lets go of the resource before the
  // resource releases its links.
  entity->UnbindResource();
  resource.ReleaseLinks();
}

TEST_F(LocalEntityWorldTest, TheWorldNotifiesTheEntitiesItsSphereTouches) {
  Start();
  TERef refs[2];
  ProbeEntity* e[2];
  for (int i = 0; i < 2; ++i) {
    e[i] = ProbeEntity::Make(refs[i]);
    e[i]->GiveModel();
    // The transform is set before the entity is added, so it is filed in the octree at its final
    // place.
    e[i]->SetWorldTransform(At(100.0f + 20.0f * static_cast<float>(i), 0, 100), true);
    ASSERT_EQ(Manager().GetRoot().AddEntity(e[i]), 0);
  }
  world.NotifyEntitiesInSphere(nullptr);
  EXPECT_TRUE(e[0]->notices.empty()) << "no sphere, no notice";
  // The sphere covers x from 99 to 103. The first box spans 99 to 101 and is touched; the second
  // begins at 119.
  const TRESphere sphere = {{101, 0, 100}, 2.0f};
  world.NotifyEntitiesInSphere(&sphere);
  EXPECT_EQ(e[0]->notices, (std::vector<int32_t>{TKZWorld::kNotifySphere}));
  EXPECT_TRUE(e[1]->notices.empty()) << "out of the sphere";
  for (ProbeEntity* entity : e) Manager().GetRoot().RemoveEntity(entity);
}

TEST_F(LocalEntityWorldTest, SphereCollectionAndModelContactsHonourTheQuery) {
  Start();
  TERef refs[4];
  ProbeEntity* e[4];
  for (int i = 0; i < 4; ++i) {
    e[i] = ProbeEntity::Make(refs[i]);
    if (i < 3) e[i]->GiveModel();
    e[i]->SetWorldTransform(At(100.0f + static_cast<float>(i), 0, 100), true);
    ASSERT_EQ(Manager().GetRoot().AddEntity(e[i]), 0);
  }
  // Entities 0 to 2 carry models, entity 2 is paused and entity 3 has no model, so each filter has
  // one entity to act on.
  e[2]->Pause();
  TKZLocalEntityList others;
  others.Add(e[1]);
  TKZEntityQuery query;
  query.excluded = e[0];
  TKZLocalEntityList list;
  Manager().CollectEntitiesInSphere({101, 0, 100}, 3.0f, query, &list);
  EXPECT_EQ(Set(list), (std::set<TKZLocalEntity*>{e[1], e[2]})) << "e[3] has no model";
  // Each entity now falls to a different rule: 0 is the excluded one, 1 is in the list, 2 is
  // paused and 3 has no model.
  query.exclusions = &others;
  query.notPausedOnly = true;
  Manager().CollectEntitiesInSphere({101, 0, 100}, 3.0f, query, &list);
  EXPECT_EQ(list.GetCount(), 0);

  TREModelResource bare;
  TEMatrix4x4 matrix;
  // Placed at x = 100.5 the box spans 99.5 to 101.5 and meets the boxes 99 to 101, 100 to 102 and
  // 101 to 103.
  MatrixFromTranslation(&matrix, {100.5f, 0, 100});
  EXPECT_FALSE(Manager().CollectModelContacts(&bare, matrix, TKZEntityQuery(), nullptr)) << "no collider";
  const TREModelResource* model = e[0]->model.As<TREModelResource>();
  // With no list the call just answers whether there is a contact. The matrix places the model,
  // not the transform of the entity it was borrowed from.
  EXPECT_TRUE(Manager().CollectModelContacts(model, matrix, TKZEntityQuery(), nullptr));
  EXPECT_TRUE(Manager().CollectModelContacts(model, matrix, TKZEntityQuery(), &list));
  EXPECT_EQ(Set(list), (std::set<TKZLocalEntity*>{e[0], e[1], e[2]}));
  MatrixFromTranslation(&matrix, {200, 0, 200});
  EXPECT_FALSE(Manager().CollectModelContacts(model, matrix, TKZEntityQuery(), &list));
  for (ProbeEntity* entity : e) Manager().GetRoot().RemoveEntity(entity);
}

TEST_F(LocalEntityWorldTest, AnEntityOnAWalkPlaneFollowsIt) {
  Start();
  TERef plane;
  TECreateObject<TKZDynamicWalkPlane>(plane);
  auto* walk = plane.As<TKZDynamicWalkPlane>();
  walk->SetPlacement({50, 10, 50}, {0, 0, 0, 1});
  // This id has to match the third node number of the placement below; that is how the entity
  // finds its plane.
  walk->layerId = 200;
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(walk), 0);

  TERef ref;
  ProbeEntity* entity = ProbeEntity::Make(ref);
  TKZPlacement placement;
  placement.position = {50, 10, 50};
  placement.node = {260, 260, 200};
  ASSERT_EQ(Manager().PlaceAndAddEntity(&Manager().GetRoot(), entity, placement), 0);
  EXPECT_EQ(walk->GetEntities().IndexOf(entity), 0) << "joined the plane's list";
  // Layer coordinates are counted in nodes from the layer's corner: 260 * 0.5 = 130. The plane's
  // own origin therefore lies at 130 in its layer.
  EXPECT_NEAR(entity->GetLayerTransform().position.x, 130.0f, 1e-4f);

  walk->SetPlacement({60, 12, 50}, {0, 0, 0, 1});
  // The layer transform stays at 130 while the plane moves, and this call derives the world
  // transform from it: x goes from 50 to 60 and y from 10 to 12.
  entity->ApplyLayerTransform();
  EXPECT_NEAR(entity->GetWorldTransform().position.x, 60.0f, 1e-4f);
  EXPECT_NEAR(entity->boundingSphere.centre.y, 12.0f, 1e-4f);
  TREPlane ground;
  ASSERT_EQ(entity->GetLayerPlane(&ground), 0);
  // For a level plane facing up, normal dot point plus d is 0, so a height of 12 gives d = -12.
  EXPECT_NEAR(ground.d, -12.0f, 1e-4f);

  // Layer 127 takes the entity off the plane, and node 120 puts it at 120 * 0.5 = 60, now in
  // terrain coordinates.
  entity->MoveToNode({120, 100, 127});
  EXPECT_EQ(walk->GetEntities().GetCount(), 0) << "left the plane for the terrain";
  EXPECT_NEAR(entity->GetLayerTransform().position.x, 60.0f, 1e-4f);
  Manager().GetRoot().RemoveEntity(entity);
  world.GetDynamicWalkPlanes().RemovePlane(walk);
}

// The frustum collection adds, to what the list holds, every entity filed in
// the octree nodes the frustum meets, except the excluded one: entities
// behind the eye, beyond the far plane or off to the side stay out.
TEST_F(LocalEntityWorldTest, FrustumCollectionAddsTheEntitiesInViewExceptTheExcludedOne) {
  Start();
  const TEVector3 places[] = {
      {130, 0, 100},  // in view
      {120, 0, 101},  // in view, excluded
      {100, 0, 300},  // off to the side
      {20, 0, 100},   // behind the eye
      {300, 0, 100},  // beyond the far plane
      {105, 0, 120},  // in the frustum's bounding box, off to the side
  };
  TERef refs[6];
  ProbeEntity* e[6];
  for (int i = 0; i < 6; ++i) {
    e[i] = ProbeEntity::Make(refs[i]);
    e[i]->SetWorldTransform(At(places[i].x, places[i].y, places[i].z), true);
    ASSERT_EQ(Manager().GetRoot().AddEntity(e[i]), 0);
  }
  TREFrustumCameraValues camera{};
  camera.eye = {100, 0, 100};
  camera.direction = {1, 0, 0};
  camera.up = {0, 1, 0};
  camera.side = {0, 0, 1};
  // At 5 units ahead the view is about 2 units wide to each side, so the entity 20 units aside is
  // out. At the far end it is about 25 wide, which is why the frustum's bounding box still
  // contains that entity.
  camera.fieldOfView = 0.8f;
  camera.aspect = 1.0f;
  camera.nearDistance = 1.0f;
  camera.farDistance = 60.0f;
  TREViewFrustum frustum;
  ViewFrustumFromCamera(camera, &frustum);

  TKZLocalEntityList list;
  // This entity is behind the eye, so it can be in the result only because it was there before.
  list.Add(e[3]);  // kept: the collection only adds
  Manager().CollectEntitiesInFrustum(&list, e[1], frustum);
  EXPECT_EQ(Set(list), (std::set<TKZLocalEntity*>{e[0], e[3]}));
  // The set would hide a duplicate; the count does not.
  EXPECT_EQ(list.GetCount(), 2);

  // Emptied by hand, because this collection, unlike the sphere one, keeps what it finds.
  list.SetCount(0);
  Manager().CollectEntitiesInFrustum(&list, nullptr, frustum);
  EXPECT_EQ(Set(list), (std::set<TKZLocalEntity*>{e[0], e[1]}));
  Manager().CollectEntitiesInFrustum(nullptr, nullptr, frustum);  // no list: nothing to do
  for (ProbeEntity* entity : e) Manager().GetRoot().RemoveEntity(entity);
}

}  // namespace
