// The game local entity in a world: motion curves, scripts on enable and
// disable, node snapping and teleport, moving to a world position, minimap markers, status bars,
// lock-out groups, hostility, occlusion parts and the interaction queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Entity/Values/SharedOperations.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "kz/Entity/KZView.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "sound/Multimedia.h"

using namespace worldtest;

namespace {

// A local entity the manager ticks, without a view.
class LocalEntityWorldScheduledEntity : public TLocalEntity {
 public:
  // The scheduled flag is what lets TickManager reach this entity, so tests that advance time
  // through TickTo depend on it. The placed flag goes with it.
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// Each test gets a fresh running world. Tests put entities under the manager's root and take them
// out again at the end of the body, while the reference that owns them is still alive.
class LocalEntityWorldTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The three registrations stand before Start, so the world is already running with the entity,
    // component and motion curve classes known when a test first asks for one.
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterMotionCurveClasses();
    Start();
  }
  // The caller's reference takes ownership and the returned pointer only borrows from it, so the
  // reference must stay alive for as long as the pointer is used. A refused add is reported as a
  // test failure, but the pointer is still returned.
  LocalEntityWorldScheduledEntity* AddEntity(TERef& ref) {
    ref = Adopted(new LocalEntityWorldScheduledEntity);
    auto* entity = static_cast<LocalEntityWorldScheduledEntity*>(ref.Get());
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    return entity;
  }
  // The time is absolute and in microseconds, not a step: a rise at rate 2 that starts at t0 is
  // over at t0 + 500000.
  void TickTo(int64_t time) { world.GetEntityManager().TickManager(time); }
};

TEST_F(LocalEntityWorldTest, MotionCurveMovesTheEntityAndIsDroppedAfterItsEnd) {
  TERef ref;
  LocalEntityWorldScheduledEntity* entity = AddEntity(ref);
  ASSERT_TRUE(entity->IsActive());

  // A throw of 2 m along +x without bounces: start, apex, landing 0.1 m
  // above the flat terrain (no node but the terrain's within 3 m).
  TKZDirectionalMotionInfo bounce;
  bounce.startTime = 1000;
  bounce.startPosition = {20.0f, 3.0f, 20.0f};
  bounce.height = 1.0f;
  bounce.throwDistance = 2.0f;
  // Only the direction of this vector counts. Its length is 4, yet the entity lands at x = 22,
  // which is the start at 20 plus the throw distance of 2.
  bounce.directionX = 4.0f;
  entity->StartMotion(bounce);
  ASSERT_TRUE(entity->motionCurve);
  ASSERT_EQ(3, entity->motionCurve.As<TKZMotionCurve>()->keyCount);
  // The flight lasts 700000 microseconds, so 350000 after the start is the apex and half of the
  // way along x.
  TickTo(1000 + 350000);
  // The apex lies one bounce height above the mean of the start and landing heights: (3.0 + 0.1) /
  // 2 + 1.0 = 2.55.
  EXPECT_NEAR(entity->worldTransform.position.y, (3.0f + 0.1f) * 0.5f + 1.0f, 1e-4);
  EXPECT_NEAR(entity->worldTransform.position.x, 21.0f, 1e-4);
  // The first tick past the end still has to place the entity on the last key before it lets the
  // curve go. If the curve were dropped first, the entity would stay at the apex where the
  // previous tick left it.
  TickTo(1000 + 700001);
  EXPECT_FALSE(entity->motionCurve);
  EXPECT_NEAR(entity->worldTransform.position.y, 0.1f, 1e-4);
  EXPECT_EQ(entity->worldTransform.position.x, 22.0f);

  // A direct rise of 2 m over half a second (rate 2).
  const int64_t t0 = 1000000;
  TKZMotionInfo rise;
  rise.mode = TKZMotionInfo::kModeDirect;
  rise.startTime = t0;
  rise.startPosition = {1.0f, 0.0f, 3.0f};
  // The rate divides a base duration of one second, so rate 2 gives 500000 microseconds for the
  // whole rise.
  rise.rate = 2.0f;
  rise.height = 2.0f;
  entity->StartMotion(rise);
  EXPECT_TRUE(entity->IsScheduled());
  // A quarter of a second is half of the rise, so the height is 1 of 2 metres. The x coordinate
  // must not move at all, because a direct curve changes only the height here.
  TickTo(t0 + 250000);
  EXPECT_NEAR(entity->worldTransform.position.y, 1.0f, 1e-4);
  EXPECT_EQ(entity->worldTransform.position.x, 1.0f);
  TickTo(t0 + 500000);  // at the end time: evaluated, kept
  EXPECT_EQ(entity->worldTransform.position.y, 2.0f);
  EXPECT_TRUE(entity->motionCurve);
  // The curve is dropped only when the time is strictly greater than its end, so a single
  // microsecond decides between this check and the one before it.
  TickTo(t0 + 500001);
  EXPECT_FALSE(entity->motionCurve);
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
}

// The curve functions are tested directly here, without a world or an entity. Evaluation reports
// through its return value whether there was anything to evaluate.
TEST(MotionCurveTest, EvaluationAtKeysAndBetween) {
  TKZMotionCurve curve;
  TEVector3 p{};
  TEQuaternion q{};
  // A curve without keys has no position to give, so evaluation fails and callers have to check
  // the result before they use the outputs.
  EXPECT_FALSE(EvaluateMotionCurve(0, curve, &p, &q));
  TKZMotionInfo info;
  info.startTime = 100;
  info.rate = 0.0f;  // counts as 1
  info.height = 4.0f;
  BuildDirectCurve(info, &curve);
  ASSERT_EQ(curve.keyCount, 2);
  // With the rate counted as 1 the rise takes the full base second, which also keeps a zero rate
  // from being used as a divisor.
  EXPECT_EQ(curve.GetEndTime(), 100 + 1000000);
  // Times outside the keys are clamped: time 0 lies before the first key at 100 and yields the
  // start height instead of an extrapolated one.
  ASSERT_TRUE(EvaluateMotionCurve(0, curve, &p, &q));  // before the first key
  EXPECT_EQ(p.y, 0.0f);
  ASSERT_TRUE(EvaluateMotionCurve(100 + 1000000, curve, &p, &q));
  EXPECT_EQ(p.y, 4.0f);
  // Break flags make the segment a plain Catmull-Rom between two keys.
  ASSERT_TRUE(EvaluateMotionCurve(100 + 500000, curve, &p, &q));
  // Halfway between heights 0 and 4 the segment gives 2. The rotation stays at identity, hence w =
  // 1.
  EXPECT_NEAR(p.y, 2.0f, 1e-5);
  EXPECT_NEAR(q.w, 1.0f, 1e-6);
  // Ten keys at most.
  for (int i = 0; i < 12; ++i) curve.AddKey(TKZMotionKey{});
  // The curve already holds two keys, so twelve more would make fourteen. The surplus keys are
  // ignored and the count stops at the limit.
  EXPECT_EQ(curve.keyCount, TKZMotionCurve::kMaxKeys);
}

// One script hangs on both triggers, and the callback notes the entity's enabled value at the
// moment the script runs. That shows on which side of the state change the trigger fires.
TEST_F(LocalEntityWorldTest, EnableAndDisableRunTheResourceTriggerBeforeTheStateChanges) {
  TERef resourceRef = Adopted(new TLocalEntityResource);
  auto* resource = static_cast<TLocalEntityResource*>(resourceRef.Get());
  TERef scriptRef = Adopted(new TKZResourceScript);
  auto* script = static_cast<TKZResourceScript*>(scriptRef.Get());
  // The id is the only connection between the script and the links made below. Both have to carry
  // 7 for Bind to match them.
  script->scriptId = 7;
  script->data.name = "enable-script";
  // The chunk length is passed explicitly: the text has 11 characters, without the terminator.
  script->data.SetChunk("return true", 11);
  resource->helper.scripts.Add(script);
  for (const char* name : {"OnEnabled", "OnDisabled"}) {
    TERef link = Adopted(new TKZResourceScriptLink);
    static_cast<TKZResourceScriptLink*>(link.Get())->scriptId = 7;
    TKZResourceScriptTrigger* trigger = resource->helper.scriptControl.triggers.FindTrigger(name);
    ASSERT_NE(trigger, nullptr) << name;
    trigger->links.Add(link.Get());
  }
  // Binding comes after both the script and the links are in place, because the links hold just an
  // id and need the script list to resolve it.
  resource->helper.scriptControl.Bind(&resource->helper.scripts);

  TERef ref;
  LocalEntityWorldScheduledEntity* entity = AddEntity(ref);
  ASSERT_EQ(entity->BindResource(resource), 0);
  std::vector<int> seen;
  // The lambda refers to local variables of this test, so it must be cleared before they go out of
  // scope.
  world.Scripts()->onRun = [&](const std::string&) { seen.push_back(entity->enabled); };
  entity->SetEnabled(true);  // unchanged: nothing runs
  EXPECT_TRUE(seen.empty());
  entity->SetEnabled(false);
  entity->SetEnabled(true);
  // Disabling runs the script while enabled is still 1, and enabling runs it while enabled is
  // still 0. A trigger that ran after the change would give 0, 1 instead.
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  EXPECT_EQ(entity->enabled, 1);
  world.Scripts()->onRun = nullptr;
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
}

// The snap state decides how a teleport moves the entity. The test goes through state 0 (on a
// node), 2 (off the node), an unknown value and 3 (deferred move), checking both node and position
// after each step.
TEST_F(LocalEntityWorldTest, TeleportAndSnapStates) {
  TERef ref;
  LocalEntityWorldScheduledEntity* entity = AddEntity(ref);
  const TKZNode node{10, 20, TKZNodeManager::kTerrainLayer};

  // A node with a negative coordinate is refused, and a refusal leaves the current node as it was,
  // here still the default one.
  EXPECT_FALSE(entity->TeleportToNode(TKZNode{-5, 0, 127}, nullptr));
  EXPECT_EQ(entity->GetNode(), TKZNode{});
  // This entity was never added to a world, so even the valid node is refused.
  TLocalEntity outside;
  EXPECT_FALSE(outside.TeleportToNode(node, nullptr));

  ASSERT_TRUE(entity->TeleportToNode(node, nullptr));
  EXPECT_EQ(entity->GetNode(), node);
  // Nodes are half a metre apart and the entity goes to the centre of its cell: 10 * 0.5 + 0.25 =
  // 5.25 and 20 * 0.5 + 0.25 = 10.25.
  EXPECT_EQ(entity->worldTransform.position.x, 5.25f);
  EXPECT_EQ(entity->worldTransform.position.z, 10.25f);
  EXPECT_EQ(entity->snapState, 0);

  const TEVector3 given = {6.0f, 1.0f, 11.0f};
  const TKZNode next{12, 22, TKZNodeManager::kTerrainLayer};
  entity->LeaveNode();  // state 2: moved deferred and snapped onto the node
  ASSERT_TRUE(entity->TeleportToNode(next, &given));
  EXPECT_EQ(entity->GetNode(), next);
  // The node wins over the given position: 12 * 0.5 + 0.25 = 6.25, not the 6.0 that was passed in.
  // The snap also brings the state back to 0.
  EXPECT_EQ(entity->worldTransform.position.x, 6.25f);
  EXPECT_EQ(entity->snapState, 0);

  entity->snapState = 9;  // an unknown state refuses
  EXPECT_FALSE(entity->TeleportToNode(node, nullptr));
  EXPECT_EQ(entity->GetNode(), next);

  // ApplyPendingSnap settles 1 and 3 by snapping then leaving; 2 stays.
  entity->MoveToNodeDeferred(node);
  EXPECT_EQ(entity->snapState, 3);
  entity->ApplyPendingSnap();
  EXPECT_EQ(entity->snapState, 2);
  // Settling keeps the position of the node's centre but gives up the node itself, so the entity
  // stands at 5.25 without a node.
  EXPECT_EQ(entity->GetNode(), TKZNode{});
  EXPECT_EQ(entity->worldTransform.position.x, 5.25f);
  // Applying again changes nothing in state 2, so the call may be repeated.
  entity->ApplyPendingSnap();
  EXPECT_EQ(entity->snapState, 2);

  // The nearest node within 2 m of the entity.
  TKZNode found;
  // The entity has no node of its own at this point, so the search works from its position and
  // finds the node it was just snapped to.
  ASSERT_EQ(entity->FindNearestNode(&found), 0);
  EXPECT_EQ(found, node);
  EXPECT_EQ(outside.FindNearestNode(&found), -1);
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
}

// A new world position keeps the world rotation, and the place relative to
// the turned walk plane the entity stands on is worked out again from it.
TEST_F(LocalEntityWorldTest, AWorldPositionKeepsTheRotationAndRecomputesThePlaneRelativePlace) {
  TERef plane;
  TECreateObject<TKZDynamicWalkPlane>(plane);
  auto* walk = plane.As<TKZDynamicWalkPlane>();
  // This is the sine and cosine of 45 degrees, so the quaternion below turns the plane by 90
  // degrees about the y axis.
  const float half = 0.70710678f;
  walk->SetPlacement({50, 10, 50}, {0, half, 0, half});
  walk->layerId = 200;
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(walk), 0);
  TERef ref = Adopted(new LocalEntityWorldScheduledEntity);
  auto* entity = static_cast<TLocalEntity*>(ref.Get());
  TKZPlacement placement;
  placement.position = {50, 10, 50};
  // A unit quaternion (0.36 + 0.64 = 1) about the y axis of roughly 74 degrees. It differs from
  // the plane's quarter turn, so world and plane-relative rotation cannot be mixed up unnoticed.
  placement.rotation = {0, 0.6f, 0, 0.8f};
  // The third number is the plane's layer id set above. It is what makes this plane, and not the
  // terrain, the one the entity stands on.
  placement.node = {260, 260, 200};
  ASSERT_EQ(world.GetEntityManager().PlaceAndAddEntity(&world.GetEntityManager().GetRoot(), entity, placement), 0);
  // Taken by value before the move, so that it still holds the old rotation when the transform is
  // compared below.
  const TEQuaternion rotation = entity->GetWorldTransform().rotation;

  SetEntityWorldPosition(entity, {53, 11, 48});
  const TKZTransform& now = entity->GetWorldTransform();
  EXPECT_EQ(now.position.x, 53.0f);
  EXPECT_EQ(now.position.y, 11.0f);
  EXPECT_EQ(now.position.z, 48.0f);
  EXPECT_EQ(now.rotation.x, rotation.x);
  EXPECT_EQ(now.rotation.y, rotation.y);
  EXPECT_EQ(now.rotation.z, rotation.z);
  EXPECT_EQ(now.rotation.w, rotation.w);
  // The expected place and rotation come from the plane's own conversions, so the test does not
  // repeat their arithmetic.
  TEVector3 local;
  walk->WorldToLocal({53, 11, 48}, &local);
  TEQuaternion localRotation;
  walk->RotationToLocal(rotation, &localRotation);
  const TKZTransform& relative = entity->GetLayerTransform();
  // This guards the comparisons that follow. If the plane's frame matched the world's, they would
  // pass even when nothing had been converted.
  EXPECT_GT(std::fabs(local.x - 53.0f) + std::fabs(local.z - 48.0f), 1.0f) << "the plane's frame is not the world's";
  EXPECT_NEAR(relative.position.x, local.x, 1e-4f);
  EXPECT_NEAR(relative.position.y, local.y, 1e-4f);
  EXPECT_NEAR(relative.position.z, local.z, 1e-4f);
  // Both turns are about the y axis, so y and w describe the relative rotation completely.
  EXPECT_NEAR(relative.rotation.y, localRotation.y, 1e-5f);
  EXPECT_NEAR(relative.rotation.w, localRotation.w, 1e-5f);
  // A null entity is accepted and the call does nothing.
  SetEntityWorldPosition(nullptr, {1, 2, 3});

  // The entity leaves first, so it never stands on a plane that the world has already let go.
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
  world.GetDynamicWalkPlanes().RemovePlane(walk);
}

TEST_F(LocalEntityWorldTest, MinimapMarkerFollowsNameResourceAndWorld) {
  TEResourceList markers;
  TERef markerRef = Adopted(new TMinimapMarkerR);
  auto* markerResource = static_cast<TMinimapMarkerR*>(markerRef.Get());
  markerResource->SetSecondName("Gate");
  markerResource->visible = 0;
  markers.Add(markerResource);
  // The list is installed for the whole process but lives on this test's stack, so it has to be
  // uninstalled again before the test returns.
  SetMinimapMarkerResources(&markers);

  TERef ref;
  LocalEntityWorldScheduledEntity* entity = AddEntity(ref);
  TKZEntityManager& manager = world.GetEntityManager();
  // The lookup ignores case: the resource is named "Gate". A marker set by name also does not take
  // over the resource's visible value of 0, as the check on 1 below shows.
  entity->SetMinimapMarker("gate");
  auto* marker = static_cast<TMinimapMarkerE*>(entity->minimapMarker.Get());
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->target, entity);
  EXPECT_EQ(marker->resource, markerResource);
  EXPECT_EQ(marker->visible, 1) << "a new marker keeps the visibility of none before it";
  // The id is kept aside because the marker is gone after the next call, and its absence can then
  // be checked only through the manager.
  const int32_t markerId = marker->id;
  EXPECT_EQ(manager.FindEntityById(markerId), marker);

  entity->SetMinimapMarker("Tower");  // unknown: only removes
  EXPECT_FALSE(entity->minimapMarker);
  EXPECT_EQ(manager.FindEntityById(markerId), nullptr);

  // Through the resource's link, with the resource's visibility.
  TERef resourceRef = Adopted(new TLocalEntityResource);
  auto* resource = static_cast<TLocalEntityResource*>(resourceRef.Get());
  resource->global.minimapMarker.SetMarker(markerResource);
  ASSERT_EQ(entity->BindResource(resource), 0);
  // Refreshing takes the marker from the bound resource's link and not from a name. On this path
  // the marker does take the resource's visible value of 0.
  entity->RefreshMinimapMarker();
  ASSERT_TRUE(entity->minimapMarker);
  EXPECT_EQ(static_cast<TMinimapMarkerE*>(entity->minimapMarker.Get())->visible, 0);
  entity->SetMinimapMarker("");
  EXPECT_FALSE(entity->minimapMarker);

  entity->SetMinimapMarker("Gate");
  ASSERT_TRUE(entity->minimapMarker);
  manager.GetRoot().RemoveEntity(entity);  // leaving the world removes it
  EXPECT_FALSE(entity->minimapMarker);
  SetMinimapMarkerResources(nullptr);
}

// The marker follows the resource: changing to one with a marker link creates it, and changing
// back to one without removes it.
TEST_F(LocalEntityWorldTest, ResourceChangeRefreshesTheMarker) {
  TERef markerRef = Adopted(new TMinimapMarkerR);
  TLocalEntityResource first, second;
  second.global.minimapMarker.SetMarker(static_cast<TEResource*>(markerRef.Get()));
  second.GetOcclusionFading().enabled = 1;
  TERef ref;
  LocalEntityWorldScheduledEntity* entity = AddEntity(ref);
  ASSERT_EQ(entity->BindResource(&first), 0);
  TKZResourceChangeRequest request;
  // Without a request the change fails with a negative result before it touches anything, so the
  // entity still has the first resource.
  EXPECT_LT(entity->ChangeResource(nullptr, &world, &second), 0);
  EXPECT_FALSE(entity->minimapMarker) << "a refused change keeps everything";
  ASSERT_EQ(entity->ChangeResource(&request, &world, &second), 0);
  ASSERT_TRUE(entity->minimapMarker);
  EXPECT_EQ(static_cast<TMinimapMarkerE*>(entity->minimapMarker.Get())->resource, markerRef.Get());
  ASSERT_EQ(entity->ChangeResource(&request, &world, &first), 0);
  EXPECT_FALSE(entity->minimapMarker) << "the new resource links no marker";
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
}

// The display flag that the view carries into the image decides whether the
// image is drawn at all; the resource's occlusion fading switch, which the
// image reads from the resource, leaves it alone both ways.
TEST_F(LocalEntityWorldTest, AnEntityWhoseResourceDoesNotFadeIsStillDrawn) {
  TLocalEntityResource still, fading;
  fading.GetOcclusionFading().enabled = 1;
  TERef ref = Adopted(new LocalEntityWorldScheduledEntity);
  auto* entity = static_cast<LocalEntityWorldScheduledEntity*>(ref.Get());
  // The resource is bound before the entity is added, so that it is already in place when
  // activation happens.
  ASSERT_EQ(entity->BindResource(&still), 0);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
  ASSERT_TRUE(entity->IsActive());
  TKZLocalView view;
  TKZLocalImage image;
  auto displayed = [&] {
    // The flag is cleared before each pass, so a 1 can only come from the view's copy in that same
    // pass and not from an earlier one.
    image.displayFlag = 0;
    view.CopyFromEntity(1, entity);
    view.ApplyToImage(1, &image);
    return image.displayFlag;
  };
  EXPECT_EQ(displayed(), 1) << "activated with a resource that does not fade";
  TKZResourceChangeRequest request;
  ASSERT_EQ(entity->ChangeResource(&request, &world, &fading), 0);
  EXPECT_EQ(displayed(), 1) << "changed to one that fades";
  ASSERT_EQ(entity->ChangeResource(&request, &world, &still), 0);
  EXPECT_EQ(displayed(), 1) << "and back";
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
  image.resource = nullptr;
}

// The second argument of the report is the priority and the third the value shown. The list keeps
// one record per entity, and a later report replaces it only with a higher priority.
TEST(LocalEntityStatusTest, StatusBarRecordsAndPriorities) {
  TLocalEntity entity;
  entity.id = 77;
  TPlayerStatusList player;
  entity.ReportStatusToPlayer(&player, 1, 5);
  EXPECT_TRUE(player.entries.empty()) << "no resource: no bar";

  TLocalEntityResource resource;
  TStatusBarSettings settings;
  settings.offset = {0.0f, 2.0f, 0.0f};
  settings.style = 3;
  settings.settingsWord = 9;
  resource.statusBar = &settings;
  ASSERT_EQ(entity.BindResource(&resource), 0);
  TERef component = Adopted(new TLifeTrackerCE());
  auto* ce = static_cast<TLifeTrackerCE*>(component.Get());
  // The bar shows life as a fraction of the maximum: 25 / 100 = 0.25.
  ce->tracker->life = 25.0f;
  ce->tracker->maximumLife = 100.0f;
  entity.AddComponent(ce);

  entity.ReportStatusToPlayer(&player, 1, 5);
  ASSERT_EQ(player.entries.size(), 1u);
  // The reference points into the list's entry, so the later checks index the list again instead
  // of reusing it after a replacement.
  const StatusBarRecord& record = player.entries[0].record;
  EXPECT_EQ(record.entityId, 77);
  EXPECT_EQ(record.minusOne, -1);
  EXPECT_EQ(record.value, 5);
  EXPECT_EQ(record.style, 3);
  EXPECT_EQ(record.settingsWord[1], 9);
  EXPECT_FLOAT_EQ(record.lifeFraction, 0.25f);
  EXPECT_EQ(record.barOffset.y, 2.0f);

  ce->tracker->life = 50.0f;
  // The whole record is kept, not just its priority, so the value stays 5. The first report with a
  // higher priority then overwrites the entry in place and the count remains 1.
  entity.ReportStatusToPlayer(&player, 1, 6);  // same priority: kept
  EXPECT_EQ(player.entries[0].record.value, 5);
  entity.ReportStatusToPlayer(&player, 2, 6);  // higher: replaced
  EXPECT_EQ(player.entries[0].record.value, 6);
  EXPECT_EQ(player.entries.size(), 1u);
  entity.RemoveComponent(ce);
}

// Refusal takes multiplayer and two non-zero groups that differ. A zero group on either side, a
// null group or a missing resource allows the interaction.
TEST(LocalEntityLockoutTest, GroupsOnlyMatterInMultiplayer) {
  TLocalEntityResource resource;
  resource.global.multiplayer.lockoutGroup = 2;
  TLocalEntity entity;
  ASSERT_EQ(entity.BindResource(&resource), 0);
  const int32_t none = 0, same = 2, other = 3;
  EXPECT_TRUE(TLocalEntity::IsLockoutGroupAllowed(&other, &entity)) << "single player";
  // These flags are global to the process. They are switched back at the end so that other tests
  // run as single player.
  SetNetworkGameFlags(false, true);
  struct Case {
    const int32_t* group;
    int32_t entityGroup;
    bool allowed;
  } cases[] = {{&other, 2, false}, {&same, 2, true}, {&none, 2, true}, {nullptr, 2, true}, {&other, 0, true}};
  for (const Case& c : cases) {
    // The entity is bound to this resource, so writing the group here changes what the next check
    // sees without binding again.
    resource.global.multiplayer.lockoutGroup = c.entityGroup;
    EXPECT_EQ(TLocalEntity::IsLockoutGroupAllowed(c.group, &entity), c.allowed);
  }
  TLocalEntity bare;
  EXPECT_TRUE(TLocalEntity::IsLockoutGroupAllowed(&other, &bare)) << "no resource";

  // An asking entity of another side's group is refused every interaction.
  class SidedEntity : public TLocalEntity {
   public:
    // The override supplies group 3 as the asking side, which clashes with the group 2 that the
    // resource is given below.
    bool GetLockoutSideGroup(int32_t* out) override {
      *out = 3;
      return true;
    }
  };
  SidedEntity asking;
  // The last case of the loop left the group at 0, which would allow everything, so it is set back
  // to 2.
  resource.global.multiplayer.lockoutGroup = 2;
  TInteractionQuery query;
  query.asking = &asking;
  InteractionMatch match;
  EXPECT_FALSE(TLocalEntity::IsLockoutAllowedForWorld(&asking, &entity));
  EXPECT_TRUE(TLocalEntity::IsLockoutAllowedForWorld(nullptr, &entity));
  EXPECT_EQ(entity.QueryComponentInteraction(&query, &match), -1);
  SetNetworkGameFlags(false, false);
}

// Handing out its own tracker is all this entity does. Activation makes the entity the tracker's
// owner, the entity's updates tick it, and leaving the world resets it.
class HostileEntity : public LocalEntityWorldScheduledEntity {
 public:
  THostilityTrackerE* GetHostilityTracker() override { return &tracker; }
  THostilityTrackerE tracker;
};

TEST_F(LocalEntityWorldTest, HostilityTrackerIsResetOwnedAndTicked) {
  TERef ref = Adopted(new HostileEntity);
  auto* entity = static_cast<HostileEntity*>(ref.Get());
  TERef attackerRef = Adopted(new LocalEntityWorldScheduledEntity);
  auto* attacker = static_cast<TKZEntity*>(attackerRef.Get());
  EXPECT_FALSE(entity->tracker.Register(attacker)) << "no owner before activation";
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
  EXPECT_EQ(entity->tracker.owner.Get(), entity);
  ASSERT_TRUE(entity->tracker.Register(attacker));
  // Unregistering does not erase the record at once. It is still found at 0.5 s and gone by the
  // tick at 1.6 s.
  entity->tracker.Unregister(attacker);
  TickTo(500000);
  EXPECT_EQ(entity->tracker.FindRecord(attacker), 0) << "lingers";
  TickTo(1600000);
  EXPECT_EQ(entity->tracker.FindRecord(attacker), -1) << "the entity's updates tick it";
  // A fresh record is registered so that the removal below has something to clear.
  ASSERT_TRUE(entity->tracker.Register(attacker));
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
  EXPECT_TRUE(entity->tracker.records.empty());
  EXPECT_FALSE(entity->tracker.owner);
}

// The visitor gets its vector through the untyped user pointer and returns true so that the walk
// goes on to the next part.
bool CountPart(const TKZCollisionPart& part, void* user) {
  auto* radii = static_cast<std::vector<float>*>(user);
  radii->push_back(part.GetSphere().radius);
  return true;
}

TEST(LocalEntityPartsTest, SecondaryPartsAreTheSphereVolumesScaled) {
  TLocalEntity entity;
  std::vector<float> radii;
  // Without a resource this walk succeeds and visits nothing, whereas the collision walk on the
  // next line fails.
  EXPECT_EQ(entity.ForEachSecondaryPart(&CountPart, 1, &radii), 0);
  EXPECT_EQ(entity.ForEachCollisionPart(&CountPart, 1, &radii), -1) << "no models, no resource";
  TLocalEntityResource resource;
  resource.GetOcclusionFading().AddVolume(0, {0.0f, 1.0f, 0.0f}, 2.0f);
  // Kind 1 is not a sphere volume here, so its 5 must not show up among the radii.
  resource.GetOcclusionFading().AddVolume(1, {0.0f, 0.0f, 0.0f}, 5.0f);
  resource.GetOcclusionFading().AddVolume(0, {0.0f, 0.0f, 0.0f}, 0.5f);
  ASSERT_EQ(entity.BindResource(&resource), 0);
  entity.worldTransform.position = {10.0f, 0.0f, 0.0f};
  EXPECT_EQ(entity.ForEachCollisionPart(&CountPart, 1, &radii), 0);
  // Only mode 1 is served by this walk; with mode 2 it fails.
  EXPECT_EQ(entity.ForEachSecondaryPart(&CountPart, 2, &radii), -1);
  ASSERT_EQ(entity.ForEachSecondaryPart(&CountPart, 1, &radii), 0);
  // All calls share this vector, so the exact match also shows that the earlier ones added no
  // radius. The spheres arrive in the order they were added.
  EXPECT_EQ(radii, (std::vector<float>{2.0f, 0.5f}));
}

TEST(LocalEntityPartsTest, BoundingSphereHitTest) {
  TLocalEntity entity;
  // The sphere spans z = 8 to z = 12, and the probes below run along +z. From the origin the entry
  // is at 10 - 2 = 8, and a length of 7 ends before it.
  entity.boundingSphere = {{0.0f, 0.0f, 10.0f}, 2.0f};
  struct Case {
    TEVector3 origin;
    float length;
    int32_t result;
    float enter;
  } cases[] = {
      {{0.0f, 0.0f, 0.0f}, 100.0f, 0, 8.0f},
      {{0.0f, 2.0f, 0.0f}, 100.0f, 0, 10.0f},  // grazing
      {{0.0f, 3.0f, 0.0f}, 100.0f, -1, 0.0f},
      {{0.0f, 0.0f, 0.0f}, 7.0f, -1, 0.0f},    // too short
      {{0.0f, 0.0f, 20.0f}, 100.0f, -1, 0.0f},  // behind
      {{0.0f, 0.0f, 10.0f}, 100.0f, 0, 0.0f},   // inside
  };
  for (const Case& c : cases) {
    TKZPickProbe probe;
    probe.origin = c.origin;
    probe.length = c.length;
    // The first value is the entry distance. It is 0 when the probe starts inside the sphere, and
    // it is checked only after a hit.
    float out[2] = {-1.0f, -1.0f};
    EXPECT_EQ(entity.HitTestBoundingSphere(probe, out), c.result) << c.origin.y << " " << c.origin.z;
    if (c.result == 0) {
      EXPECT_NEAR(out[0], c.enter, 1e-4);
    }
  }
}

// The order ranks a component against others, and the flag says whether it takes part at all.
class OfferingComponent : public TCharacterInteractionCE {
 public:
  OfferingComponent(int32_t order, bool offers) {
    interaction.order = order;
    hasInteraction = offers ? 1 : 0;
  }
};

TEST(LocalEntityInteractionTest, LowestOrderWinsAndListsCode42) {
  TLocalEntity entity, asking;
  TERef a = Adopted(new OfferingComponent(5, true));
  TERef b = Adopted(new OfferingComponent(2, true));
  TERef c = Adopted(new OfferingComponent(2, true));
  // This one has the lowest order but offers nothing, so it must neither win the search nor appear
  // in the list.
  TERef d = Adopted(new OfferingComponent(1, false));
  for (TERef* r : {&a, &b, &c, &d}) entity.AddComponent(static_cast<TKZEComponentE*>(r->Get()));
  TInteractionQuery query;
  query.asking = &asking;
  InteractionMatch match;
  EXPECT_EQ(entity.FindCharacterInteraction(nullptr, &match), -1);
  ASSERT_EQ(entity.FindCharacterInteraction(&query, &match), 0);
  EXPECT_EQ(match.component.Get(), b.Get()) << "first of the lowest order";
  // The match points at the component's own record and not at a copy, so it is usable only while
  // that component lives.
  EXPECT_EQ(match.record, &static_cast<OfferingComponent*>(b.Get())->interaction);
  TEIntList codes;
  EXPECT_EQ(entity.ListCharacterInteractions(&asking, &codes), 0);
  // One code for each offering component: a, b and c, but not d.
  EXPECT_EQ(codes.GetCount(), 3);
  EXPECT_EQ(codes.GetAt(0), 42);

  TLocalEntity empty;
  // The match still holds b from the search above, which makes the clearing on failure visible.
  EXPECT_EQ(empty.FindCharacterInteraction(&query, &match), -1);
  EXPECT_FALSE(match.component) << "a failure leaves the output cleared";
  for (TERef* r : {&a, &b, &c, &d}) entity.RemoveComponent(static_cast<TKZEComponentE*>(r->Get()));
}

TEST(LocalEntityResourceTest, ResourceQueriesAndNeutralValues) {
  TLocalEntity entity;
  EXPECT_EQ(entity.GetScreenName(), nullptr);
  EXPECT_EQ(entity.GetModel(), nullptr);
  TERef projectile = Adopted(new TLocalEntity);
  // Without a resource the entity blocks nothing. Once one is bound it stops ordinary projectiles,
  // even with occlusion fading switched off.
  EXPECT_FALSE(entity.BlocksProjectile(projectile.Get()));

  TLocalEntityResource resource;
  resource.screenName = "Gate";
  resource.GetOcclusionFading().enabled = 0;
  ASSERT_EQ(entity.BindResource(&resource), 0);
  EXPECT_STREQ(entity.GetScreenName(), "Gate");
  EXPECT_TRUE(entity.BlocksProjectile(projectile.Get()));
  EXPECT_FALSE(entity.BlocksProjectile(nullptr));
  // Massive projectiles are recognised by class name, so a probe that answers to the name is
  // enough. It passes other names on to the base and remains a local entity.
  class TMassivePEProbe : public TLocalEntity {
   public:
    bool IsKindOfName(const char* n) const override {
      return TEClassNameMatches(n, "TMassivePE") || TLocalEntity::IsKindOfName(n);
    }
  };
  TERef massive = Adopted(new TMassivePEProbe);
  EXPECT_TRUE(entity.BlocksProjectile(massive.Get()));  // "Block Massive Projectiles" defaults to true
  resource.global.blockMassiveProjectiles = 0;
  EXPECT_FALSE(entity.BlocksProjectile(massive.Get()));

  LocationRecord location;
  entity.nodeX = 4;
  entity.worldTransform.position = {1.0f, 2.0f, 3.0f};
  // The location is filled from the entity's own node and world position, so no world is needed.
  ASSERT_EQ(entity.GetCenterLocation(&location), 0);
  EXPECT_EQ(location.entity, &entity);
  EXPECT_EQ(location.nodeX, 4);
  EXPECT_EQ(location.worldPosition.y, 2.0f);
}

TEST(LocalEntityResourceTest, MarkInitialisedBindsTheTrackerToTheResourceLife) {
  TLifeTrackerR life;
  life.maximumLife = 40.0f;
  TLocalEntityResource resource;
  resource.lifeTracker = &life;
  TLocalEntity entity;
  ASSERT_EQ(entity.BindResource(&resource), 0);
  TERef component = Adopted(new TLifeTrackerCE());
  auto* ce = static_cast<TLifeTrackerCE*>(component.Get());
  entity.AddComponent(ce);
  // The component has to be on the entity before this call, which copies the resource's maximum of
  // 40 into both the life and the maximum. The entity thus starts at full life.
  entity.MarkInitialised();
  EXPECT_TRUE(entity.flags & TKZEntity::kFlagInitialised);
  EXPECT_EQ(ce->tracker->life, 40.0f);
  EXPECT_EQ(ce->tracker->maximumLife, 40.0f);
  entity.RemoveComponent(ce);
}

TEST(LocalEntityResourceTest, DetachViewDeactivatesTheMultimedia) {
  class MediaEntity : public TLocalEntity {
   public:
    TEObject* GetMultimedia() override { return &media; }
    TMultimediaE media;
  };
  MediaEntity entity;
  TMultimediaR list;
  TERef item;
  item.Adopt(new TMultimediaItemR);
  static_cast<TMultimediaItemR*>(item.Get())->timingMode = TMultimediaItemR::kTimingTimed;
  list.Add(item.Get());
  entity.media.Start(&list, &entity, 0);
  // The start time and the active flag are set by hand to imitate media that is already running,
  // as no world or view is there to do it.
  entity.media.mainRecords[0].startTime = 500;
  entity.media.active = 1;
  entity.flags |= TKZEntity::kFlagActive;
  entity.DetachView();
  EXPECT_EQ(entity.media.active, 0);
  EXPECT_EQ(entity.media.mainRecords[0].startTime, -1) << "timed records start again when shown again";
}

TEST(LocalEntityResourceTest, PropertiesSetThroughTheirOperations) {
  TLocalEntity entity;
  // The property is addressed by its display name and travels as an untyped word. The size class
  // getter reads the same value that "Visibility Range" writes.
  ASSERT_TRUE(SetObjectProperty(&entity, "Visibility Range", PropertyWordFromInt(3)));
  EXPECT_EQ(entity.GetSizeClass(), 3);
  ASSERT_TRUE(SetObjectProperty(&entity, "Player Visibility Test Participation (Override)", PropertyWordFromInt(2)));
  EXPECT_EQ(entity.playerVisibilityOverride, 2);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&entity, "Visibility Range", &word));
  EXPECT_EQ(IntFromPropertyWord(word), 3);
  // A property that was never set can still be read; it succeeds and yields zero.
  EXPECT_TRUE(GetObjectProperty(&entity, "Attach Triggers", &word));
  EXPECT_EQ(word, 0u);
}

TEST(LocalEntityResourceTest, SelfDestructComponentAndDamageQuery) {
  TLocalEntity entity;
  entity.AddSelfDestructComponent(3, 4);
  auto* component = static_cast<TSelfDestructCE*>(entity.FindComponentByClass(TSelfDestructCE::kClassId));
  ASSERT_NE(component, nullptr);
  // The two arguments are the low and high halves of one 64-bit time: 4 * 4294967296 + 3 =
  // 17179869187.
  EXPECT_EQ(component->remaining, (int64_t{4} << 32) | 3);
  entity.RemoveComponent(component);

  DamageQuery query;
  query.asker = &entity;
  // Several fields are first set away from their defaults, so one that the initialisation skipped
  // would show in the checks below.
  query.damage.channels[kChannelFire] = 3.0f;
  query.neutralAllowed = 0;
  query.friendlyAllowed = query.isAttackTarget = query.ignoreImmunity = 1;
  InitDamageQuery(&query);
  EXPECT_EQ(query.asker, nullptr);
  EXPECT_EQ(query.damage.channels[kChannelFire], 0.0f);
  EXPECT_EQ(query.neutralAllowed + query.hostileAllowed, 2) << "a new query allows neutral and hostile";
  EXPECT_EQ(query.friendlyAllowed + query.isAttackTarget + query.ignoreImmunity, 0);
  EXPECT_FALSE(entity.CanBeTargetedBy(&query)) << "a plain local entity is never a target";
}

}  // namespace
