// Custom objects: the scale between the resource's bounds, the resource's
// setters and old-data upgrades, the turn messages, the multimedia that runs
// while enabled, the footprint's nodes in a world and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/MultimediaFX.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "game/Objects/CustomObject.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Script/KZScriptControl.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

namespace {

// A resource with a model of its own (no files behind it).
struct CustomResource {
  CustomResource() { resource.model = &model; }
  // This body runs before either member is destroyed, so the resource's own destructor finds a
  // null model and not a pointer to a sibling it does not own.
  ~CustomResource() { resource.model = nullptr; }
  TREModelResource model;
  TCustomOR resource;
};

TEST(CustomObjects, ScaleByteRunsBetweenTheBounds) {
  CustomResource r;
  r.resource.scaleMin = 0.5f;
  r.resource.scaleMax = 1.5f;
  TCustomOE object;
  ASSERT_EQ(object.BindResource(&r.resource), 0);
  // The byte is a fraction of 255 between the two bounds: 0.5 + 128 / 255 * (1.5 - 0.5) = 1.00196,
  // with 0 and 255 giving the bounds themselves.
  struct {
    uint8_t byte;
    float scale;
  } const reads[] = {{0, 0.5f}, {128, 1.00196f}, {255, 1.5f}};
  for (const auto& c : reads) {
    object.scaleByte = c.byte;
    EXPECT_NEAR(object.GetScale(), c.scale, 1e-4f) << int(c.byte);
  }
  // Setting is the inverse and drops the fraction: (1.0 - 0.5) / 1.0 * 255 = 127.5 is stored as
  // 127. Values outside the bounds go to the nearer end and NaN goes to 0, so no out-of-range
  // float is ever converted to a byte here.
  struct {
    float set;
    uint8_t byte;
  } const sets[] = {{2.0f, 255},
                    {0.1f, 0},
                    {1.0f, 127},
                    {std::numeric_limits<float>::quiet_NaN(), 0},
                    {1e30f, 255},
                    {-1e30f, 0}};
  for (const auto& c : sets) {
    // 77 is none of the expected bytes, so a call that left the field alone would show up.
    object.scaleByte = 77;
    object.SetScale(c.set);
    EXPECT_EQ(object.scaleByte, c.byte) << c.set;
  }
  // The named property takes the same conversion as SetScale: 1.5 is the upper bound here, hence
  // byte 255.
  ASSERT_TRUE(SetObjectProperty(&object, "Scale", PropertyWordFromFloat(1.5f)));
  EXPECT_EQ(object.scaleByte, 255);

  // Equal bounds: byte 0 for every placement, setting does nothing.
  r.resource.scaleMax = 0.5f;
  // With both bounds at 0.5 the range has no width to divide by. SetScale leaves the 9 standing,
  // while the random pick does write, and writes 0.
  object.scaleByte = 9;
  object.SetScale(2.0f);
  EXPECT_EQ(object.scaleByte, 9);
  object.PickRandomScale();
  EXPECT_EQ(object.scaleByte, 0);
  // Restored bounds outside the setters' range size things within it.
  r.resource.scaleMin = std::numeric_limits<float>::quiet_NaN();
  // The limit is applied when the scale is read: the top byte gives 99 in place of 500, and the
  // NaN in the lower bound does not reach the result.
  r.resource.scaleMax = 500.0f;
  object.scaleByte = 255;
  EXPECT_EQ(object.GetScale(), 99.0f);
  EXPECT_EQ(r.resource.scaleMax, 500.0f) << "the stored value stays";
  object.UnbindResource();
}

// Byte 255 is the one that reads back as exactly scaleMax. SetScale can store it, but a random
// pick stays below it, so the scales drawn here stay under 1.2.
TEST(CustomObjects, RandomScalesStayBelowTheTopByte) {
  CustomResource r;
  r.resource.scaleMin = 0.8f;
  r.resource.scaleMax = 1.2f;
  TCustomOE object;
  ASSERT_EQ(object.BindResource(&r.resource), 0);
  for (int i = 0; i < 200; ++i) {
    object.PickRandomScale();
    EXPECT_LT(object.scaleByte, 255);
  }
  object.UnbindResource();
}

// A resource whose model is null is refused with -1, which is why the other tests bind through
// CustomResource. Unbinding after the refused bind is part of the case too.
TEST(CustomObjects, BindingWithoutAModelFails) {
  TCustomOR bare;
  TCustomOE object;
  EXPECT_EQ(object.BindResource(&bare), -1);
  object.UnbindResource();
}

// Each bound is held to 0.01..99 and also against the other, so the order of the calls matters.
// Max goes to 99 first, which leaves room for Min to reach 99 when asked for 120; after that Max
// cannot come down to 2, because Min is already 99.
TEST(CustomObjects, ResourceSettersClamp) {
  TCustomOR r;
  ASSERT_TRUE(SetObjectProperty(&r, "Scale Max", PropertyWordFromFloat(150.0f)));
  EXPECT_EQ(r.scaleMax, 99.0f);
  ASSERT_TRUE(SetObjectProperty(&r, "Scale Min", PropertyWordFromFloat(0.001f)));
  EXPECT_EQ(r.scaleMin, 0.01f);
  ASSERT_TRUE(SetObjectProperty(&r, "Scale Min", PropertyWordFromFloat(120.0f)));
  EXPECT_EQ(r.scaleMin, 99.0f) << "at most Scale Max";
  ASSERT_TRUE(SetObjectProperty(&r, "Scale Max", PropertyWordFromFloat(2.0f)));
  EXPECT_EQ(r.scaleMax, 99.0f) << "at least Scale Min";

  testsupport::DebugCapture log;
  ASSERT_TRUE(SetObjectProperty(&r, "Camera Collide", 1));
  EXPECT_EQ(r.cameraCollide, 1);
  r.GetOcclusionFading().enabled = 1;
  // The setter still reports success when it refuses. It does not merely ignore the request
  // either: the 1 stored by the earlier call is cleared to 0, so camera collision and occlusion
  // fading are not both on afterwards.
  ASSERT_TRUE(SetObjectProperty(&r, "Camera Collide", 1));
  EXPECT_EQ(r.cameraCollide, 0);
  EXPECT_TRUE(log.Contains(4, "Cannot enable camera collision because occlusion fading is enabled!"));
}

TEST(CustomObjects, OldDataUpgradesOnReading) {
  struct {
    float legacy;
    float radius;
  } const cases[] = {{3.5f, 3.5f}, {250.0f, 100.0f}, {-2.0f, 0.0f}};
  for (const auto& c : cases) {
    TCustomOR r;
    // Tag 32 holds a bare radius from before the footprint had a mode. Reading it limits the value
    // to 0..100 (250 becomes 100, -2 becomes 0) and selects the circle, even when the radius ends
    // up as 0.
    ASSERT_TRUE(testsupport::ReadArchive(r, ArchiveChunk().Float(32, c.legacy).Bytes()));
    EXPECT_EQ(r.footprint.radius, c.radius) << c.legacy;
    EXPECT_EQ(r.footprint.mode, TOFootprintR::kModeCircle);
  }
  // Version below 2: the old occlusion-fade byte moves into the global
  // record, and camera collide goes.
  TCustomOR old;
  // Tag 46 carries the data version, and leaving it out makes this an old chunk. The upgrade also
  // raises dataVersion to 2, so that data saved from here on is not upgraded a second time.
  ASSERT_TRUE(testsupport::ReadArchive(old, ArchiveChunk().Byte(38, 1).Byte(44, 1).Bytes()));
  EXPECT_EQ(old.GetOcclusionFading().enabled, 1);
  EXPECT_EQ(old.cameraCollide, 0);
  EXPECT_EQ(old.dataVersion, 2);
  TCustomOR current;
  // The same two bytes with version 2 stated are taken as they are: camera collide survives and
  // the global fading record is left alone.
  ASSERT_TRUE(testsupport::ReadArchive(current, ArchiveChunk().Byte(38, 1).Byte(44, 1).Int(46, 2).Bytes()));
  EXPECT_EQ(current.GetOcclusionFading().enabled, 0) << "version 2 keeps its own switch";
  EXPECT_EQ(current.cameraCollide, 1);
  // The scale bounds under 36 and 37, left out at their default 1.0.
  TCustomOR scaled;
  // Both values must differ from 1.0, or the writer would leave their tags out and the count below
  // would fall short of 2.
  scaled.scaleMin = 0.5f;
  scaled.scaleMax = 1.5f;
  const auto scaledEntries = testsupport::ArchiveEntries(testsupport::WriteArchive(scaled));
  int32_t boundTags = 0;
  for (const auto& entry : scaledEntries) boundTags += entry.first == 36 || entry.first == 37;
  EXPECT_EQ(boundTags, 2);
  TCustomOR reread;
  ASSERT_TRUE(testsupport::ReadArchive(reread, testsupport::WriteArchive(scaled)));
  EXPECT_EQ(reread.scaleMin, 0.5f);
  EXPECT_EQ(reread.scaleMax, 1.5f);
  // Tag 32 is never written.
  TCustomOR written;
  // Reading tag 32 forces circle mode, so writing it back would run the old-data upgrade on new
  // data. The radius is non-zero here so that there is a value to store.
  written.footprint.radius = 3.0f;
  const auto entries = testsupport::ArchiveEntries(testsupport::WriteArchive(written));
  for (const auto& entry : entries) EXPECT_NE(entry.first, 32);
}

TEST(CustomObjects, PlacementStoredForm) {
  const auto fixture = ArchiveChunk()
                           .Byte(28, 0)
                           .Float(29, 0.5f)
                           .Int(3000, 2)
                           .Byte(40, 5)
                           .Byte(41, 200)
                           .Byte(42, 1)
                           .Bytes();
  TCustomOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.renderSwitches, 5);
  EXPECT_EQ(read.scaleByte, 200);
  EXPECT_EQ(read.enabled, 1);
  EXPECT_EQ(read.heightOffset, 0.5f);
  const auto written = testsupport::WriteArchive(read);
  // The placement writes other entries as well, so just the tags present in the fixture are picked
  // out: 28 to 42, and 3000 on its own.
  auto own = testsupport::ArchiveEntriesBetween(written, 28, 42);
  auto more = testsupport::ArchiveEntriesBetween(written, 3000, 3000);
  own.insert(own.end(), more.begin(), more.end());
  auto expected = testsupport::ArchiveEntries(fixture);
  // Both lists are sorted because the comparison is about which entries exist and what they hold,
  // not the order in which they are written.
  std::sort(own.begin(), own.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(own, expected);
  // The script control follows under 43; the three bytes have no default:
  // zero is not written and a missing byte reads as 0 (disabled).
  TCustomOE fresh;
  bool control = false;
  int32_t bytes = 0;
  // A fresh object has enabled at 1 and the other two bytes at 0, so a single entry is expected in
  // 40..42.
  for (const auto& entry : testsupport::ArchiveEntries(testsupport::WriteArchive(fresh))) {
    control = control || entry.first == 43;
    if (entry.first >= 40 && entry.first <= 42) ++bytes;
  }
  EXPECT_TRUE(control);
  EXPECT_EQ(bytes, 1) << "enabled only";
  TCustomOE bare;
  // The chunk holds the scale byte and nothing else. Although a new object starts enabled, reading
  // overwrites that with 0 when tag 42 is absent.
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Byte(41, 3).Bytes()));
  EXPECT_EQ(bare.enabled, 0);

  // Under 43 the control's own chunk (its form is its own): a trigger
  // linked to script 7 is read in place and written back alike.
  RegisterScriptControlClasses();  // the trigger's links are read by class id
  TOnEventESC script;
  TERef link;
  TECreateObject<TKZScriptTriggerLink>(link);
  link.As<TKZScriptTriggerLink>()->scriptId = 7;
  script.onEvent.links.Add(link.Get());
  // Writing the control on its own yields the exact bytes to nest under 43, so the test does not
  // depend on the control's layout.
  const auto controlChunk = testsupport::WriteArchive(script);
  const auto withControl =
      ArchiveChunk().Byte(42, 1).Raw(43, ByteFixture().Bytes(controlChunk.data(), controlChunk.size())).Bytes();
  TCustomOE linked;
  ASSERT_TRUE(testsupport::ReadArchive(linked, withControl));
  ASSERT_EQ(linked.scriptControl.onEvent.links.GetCount(), 1);
  EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(linked.scriptControl.onEvent.links.GetItem(0))->scriptId, 7);
  // Render switches and scale byte are 0 and therefore not written, which leaves tags 42 and 43,
  // the same two entries the input had.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(linked), 40, 43),
            testsupport::ArchiveEntries(withControl));
}

TEST(CustomObjects, TurnMessagesKeepThePosition) {
  TCustomOE object;
  TKZTransform at;
  at.position = {1.0f, 2.0f, 3.0f};
  at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  object.SetWorldTransform(at, true);
  TENotifyMessage turn;
  turn.code = TCustomOE::kMessageTurnAxis;
  // Floats travel in the message words as their bit patterns. Word 2 is the angle in radians and
  // word 6 the y component of the axis; the axis words are still zero for the first send.
  turn.words[2] = static_cast<intptr_t>(PropertyWordFromFloat(1.0f));
  object.Notify(&turn);
  EXPECT_EQ(object.GetWorldTransform().rotation.w, 1.0f) << "a zero axis changes nothing";
  turn.words[6] = static_cast<intptr_t>(PropertyWordFromFloat(2.0f));
  object.Notify(&turn);
  // A turn of 1 radian about y gives a quaternion y of sin(1 / 2). The axis sent has length 2, so
  // this value also shows that it is normalised; used raw it would give twice as much.
  EXPECT_NEAR(object.GetWorldTransform().rotation.y, std::sin(0.5f), 1e-5f);
  TENotifyMessage reset;
  reset.code = TCustomOE::kMessageResetRotation;
  // Going back to no rotation lets the next turn be measured alone; otherwise it would add to the
  // one before.
  object.Notify(&reset);
  EXPECT_EQ(object.GetWorldTransform().rotation.y, 0.0f);
  TENotifyMessage aboutY;
  aboutY.code = TCustomOE::kMessageTurnY;
  aboutY.words[2] = static_cast<intptr_t>(PropertyWordFromFloat(1.0f));
  object.Notify(&aboutY);
  // The magnitude is compared because this check leaves the direction of the turn open.
  EXPECT_NEAR(std::fabs(object.GetWorldTransform().rotation.y), std::sin(0.5f), 1e-5f);
  EXPECT_EQ(object.GetWorldTransform().position.z, 3.0f);
}

TEST(CustomObjects, AHitOnAnObjectWithoutLifeCountsOne) {
  TCustomOE object;
  TDamageRecord record;
  record.amount = 40.0f;
  TENotifyMessage hit;
  hit.code = TCustomOE::kMessageCharacterHit;
  hit.words[3] = reinterpret_cast<intptr_t>(&record);
  // The record is passed by address and changed in place: the 40 that came in is replaced by a
  // single count, in both amount and sum, whatever the size of the hit.
  object.Notify(&hit);
  EXPECT_EQ(record.amount, 1.0f);
  EXPECT_EQ(record.sum, 1.0f);
}

class CustomObjectWorldTest : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    // Enabling needs at least one item to run, so the shared resource gets one before any object
    // is bound to it.
    r.resource.multimedia.Add(Adopted(new TMultimediaFXItem).Get());
  }
  TCustomOE* AddObject(TERef& ref, float x, float z) { return AddBound<TCustomOE>(ref, &r.resource, x, z); }
  // Counts what the world's node manager holds for the object, so the tests check the real
  // occupancy and not the footprint's own record of it.
  int32_t Taken(TCustomOE* object) {
    TKZNodeList nodes;
    world.GetNodeManagerObject().GetEntityNodes(object, &nodes);
    return nodes.GetCount();
  }
  TEResourceManager colliders;  // outlives the model's collider link
  CustomResource r;
};

TEST_F(CustomObjectWorldTest, EnablingTwiceStartsTheMultimediaOnce) {
  TERef ref;
  TCustomOE* object = AddObject(ref, 20.0f, 20.0f);
  ASSERT_TRUE(object->IsActive());
  // A new object is enabled by default, so being added to the world has already started the
  // multimedia. The direct OnEnabled call is therefore the second start, and it must not add the
  // resource's items again.
  EXPECT_EQ(object->multimediaRunning, 1);
  EXPECT_EQ(object->multimedia.CountItemsOf(&r.resource.multimedia), 1);
  object->OnEnabled();
  EXPECT_EQ(object->multimedia.CountItemsOf(&r.resource.multimedia), 1);
  ASSERT_TRUE(SetObjectProperty(object, "Enabled", 0));
  EXPECT_EQ(object->multimediaRunning, 0);
  EXPECT_EQ(object->multimedia.CountItemsOf(&r.resource.multimedia), 0);
  // Sampled before Update, so the later check shows that disabling itself emptied the records.
  const int32_t before = object->multimedia.mainRecords.empty() ? 0 : 1;
  object->Update(0, 1000);
  EXPECT_EQ(object->multimedia.totalTime, 0) << "a disabled object does not advance its multimedia";
  EXPECT_EQ(before, 0);
  object->Deactivate();
}

TEST_F(CustomObjectWorldTest, ASphereFootprintBlocksUnscaledNodesAndAnswersAScaledPoint) {
  r.resource.footprint.mode = TOFootprintR::kModeCircle;
  r.resource.footprint.radius = 1.0f;
  // Equal bounds make the scale 2 whatever the scale byte is, so scaled and unscaled results can
  // be told apart.
  r.resource.scaleMin = 2.0f;
  r.resource.scaleMax = 2.0f;
  TERef ref;
  TCustomOE* object = AddObject(ref, 20.0f, 20.0f);
  ASSERT_FLOAT_EQ(object->GetScale(), 2.0f);
  const int32_t taken = Taken(object);
  EXPECT_GT(taken, 4);
  TKZNodeList nodes;
  world.GetNodeManagerObject().GetEntityNodes(object, &nodes);
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TEVector3 at;
    ASSERT_EQ(world.GetNodeManagerObject().GetNodePosition(nodes[i], &at), 0);
    EXPECT_LE(std::hypot(at.x - 20.0f, at.z - 20.0f), 1.0f + 1e-4f) << "the radius is not scaled";
  }
  TEVector3 point;
  float distance = 0.0f;
  // The query point is 10 m away along x. The circle of radius 1 at scale 2 ends at x = 22, which
  // leaves 8 m; the unscaled radius would give 21 and 9.
  ASSERT_EQ(object->GetClosestPoint({30.0f, 0.0f, 20.0f}, &point, &distance), 0);
  EXPECT_NEAR(point.x, 22.0f, 1e-4f) << "the closest point is scaled";
  EXPECT_NEAR(distance, 8.0f, 1e-4f);

  // Suspended: its nodes are free; resumed: taken again.
  object->MarkSuspended();
  EXPECT_EQ(Taken(object), 0);
  object->ClearSuspended();
  EXPECT_EQ(Taken(object), taken);

  // Collider and radius changed together: one update.
  const int32_t updates = object->footprint.updates;
  r.resource.footprint.radius = 1.5f;
  object->RefreshModel();
  EXPECT_EQ(object->footprint.updates, updates + 1);
  EXPECT_GT(Taken(object), taken);

  TKZMoveTargetList approach;
  TApproachRequest request;
  EXPECT_EQ(object->CollectApproachNodes(request, &approach), 0);
  EXPECT_GT(approach.GetCount(), Taken(object)) << "grown by a ring";
  // One target for each node: the object's own (when it has one) and the
  // footprint's grown by a ring.
  TKZNodeList expected;
  if (object->GetNode().layer >= 0) expected.Add(object->GetNode());
  object->footprint.CollectNodes(&expected, request.steps + 1);
  EXPECT_EQ(approach.GetCount(), expected.GetCount());
  // A missing output list is an error, not an empty result.
  EXPECT_EQ(object->CollectApproachNodes(request, nullptr), -1);

  // Collider and radius changed together (the circle gives way to the
  // model's collider): one update as well.
  TERef box;
  TECreateObject<TREColliderResource>(box);
  const TREOrientedBox shape = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {2, 1, 2}, {0, 0, 0}};
  box.As<TREColliderResource>()->SetBoxes(&shape, 1);
  ASSERT_EQ(colliders.RegisterResource(box.As<TREColliderResource>(), "Box", -1), 0);
  // The link is attached to the manager before it gets its target, and the mode is switched in the
  // same step, so the refresh sees a new collider and the loss of the circle at once.
  r.model.collider.Attach(&r.model, &colliders, nullptr);
  r.model.collider.SetTarget(box.As<TREColliderResource>());
  r.resource.footprint.mode = TOFootprintR::kModeModelCollider;
  const int32_t beforeBoth = object->footprint.updates;
  object->RefreshModel();
  EXPECT_EQ(object->footprint.updates, beforeBoth + 1);
  EXPECT_EQ(object->footprint.shapeCollider, box.Get());
  // The radius belongs to the circle, so it has to return to 0 once the collider gives the shape.
  EXPECT_EQ(object->footprint.shapeRadius, 0.0f);
  EXPECT_GT(Taken(object), 0) << "the box's nodes";

  object->Deactivate();
  EXPECT_EQ(Taken(object), 0);
  EXPECT_FALSE(object->footprint.IsRegistered());
  // Teardown runs backwards: the object gives up its nodes, the model lets go of the collider, and
  // then the collider leaves the manager.
  r.model.collider.Detach();
  colliders.UnregisterResource(box.As<TREColliderResource>());
}

// Animation states hold an object without running multimedia in the
// schedule: its updates go on and a request to unschedule it is refused.
TEST_F(CustomObjectWorldTest, AnimationStatesKeepTheObjectScheduled) {
  // The fixture's item would keep the object scheduled by itself, so it is removed to leave
  // animationStates as the one reason under test.
  r.resource.multimedia.SetCount(0);
  TERef ref;
  TCustomOE* object = AddObject(ref, 20.0f, 20.0f);
  ASSERT_TRUE(object->IsScheduled());
  object->animationStates = 1;
  object->Unschedule();
  EXPECT_TRUE(object->IsScheduled());
  object->animationStates = 0;
  object->Unschedule();
  EXPECT_FALSE(object->IsScheduled());
  object->Update(0, 1000);
  EXPECT_FALSE(object->IsScheduled()) << "nothing asks for another update";
  object->animationStates = 1;
  // Update decides afresh whether more updates are needed: with a state set it puts an unscheduled
  // object back in the schedule, with none it leaves it out.
  object->Update(0, 1000);
  EXPECT_TRUE(object->IsScheduled());
  object->Deactivate();
}

// On a moving deck's layer the footprint takes the deck's nodes alone, not
// the ground just below that the same circle reaches.
TEST_F(CustomObjectWorldTest, OnADeckTheFootprintTakesOnlyTheDecksNodes) {
  r.resource.footprint.mode = TOFootprintR::kModeCircle;
  r.resource.footprint.radius = 1.0f;
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->layerId = 200;
  // A patch of 20 by 20 nodes around node 260, so the circle placed at its middle does not reach
  // the edge.
  for (int32_t z = 250; z < 270; ++z)
    for (int32_t x = 250; x < 270; ++x) plane->SetNodeHeight(x, z, 0.0f);
  const float ground = world.GetTerrainObject().GetData()->GetHeight(20.0f, 20.0f);
  // A quarter of a metre above the ground keeps both surfaces within the circle's reach, so the
  // layer alone can decide between them.
  plane->SetPlacement({20.0f, ground + 0.25f, 20.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  TEVector3 deck;
  ASSERT_EQ(world.GetNodeManagerObject().GetNodePosition({260, 260, 200}, &deck), 0);
  TERef ref;
  TCustomOE* object = AddObject(ref, deck.x, deck.z);
  TKZTransform at = object->GetWorldTransform();
  at.position = deck;
  // The object stands at the deck's height in both cases below; what changes between them is the
  // node it is said to be on.
  object->SetWorldTransform(at, true);
  const auto layers = [&] {
    TKZNodeList nodes;
    world.GetNodeManagerObject().GetEntityNodes(object, &nodes);
    std::set<int32_t> seen;
    for (int32_t i = 0; i < nodes.GetCount(); ++i) seen.insert(nodes[i].layer);
    return seen;
  };
  // Nodes are half a metre apart, so 20 m is node 40 on the terrain. The fields are set by hand,
  // and the message then makes the footprint choose its nodes again for that layer.
  object->nodeX = object->nodeZ = 40;
  object->nodeLayer = TKZNodeManager::kTerrainLayer;
  TENotifyMessage refresh;
  refresh.code = TCustomOE::kMessageRefreshFootprint;
  object->Notify(&refresh);
  EXPECT_EQ(layers(), (std::set<int32_t>{TKZNodeManager::kTerrainLayer, 200})) << "on the ground: both reached";
  object->nodeX = object->nodeZ = 260;
  object->nodeLayer = 200;
  object->Notify(&refresh);
  EXPECT_EQ(layers(), std::set<int32_t>{200});
  object->Deactivate();
  // The object is deactivated first because it still holds nodes on the plane's layer.
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

// Without a footprint the object's own node is its one approach target.
TEST_F(CustomObjectWorldTest, WithoutAFootprintItsOwnNodeIsTheOneApproachTarget) {
  TERef ref;
  TCustomOE* object = AddObject(ref, 20.0f, 20.0f);
  // On the terrain's node under it (two nodes a metre).
  object->nodeX = object->nodeZ = 40;
  object->nodeLayer = TKZNodeManager::kTerrainLayer;
  // Makes sure the default resource really gives no footprint, so the single target below can come
  // from nowhere but the object's own node.
  ASSERT_EQ(Taken(object), 0);
  TKZMoveTargetList approach;
  EXPECT_EQ(object->CollectApproachNodes(TApproachRequest{}, &approach), 0);
  EXPECT_EQ(approach.GetCount(), 1);
  object->Deactivate();
}

TEST(ObjectFootprints, RadiusSetterClamps) {
  TOFootprintR settings;
  struct {
    float set;
    float stored;
  } const cases[] = {{-3.0f, 0.0f}, {250.0f, 100.0f}, {4.0f, 4.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetObjectProperty(&settings, "Radius (Sphere)", PropertyWordFromFloat(c.set)));
    EXPECT_EQ(settings.radius, c.stored) << c.set;
  }
  // A restored radius out of range sizes the shape within it.
  settings.mode = TOFootprintR::kModeCircle;
  // Writing the field directly goes round the setter, as reading stored data can. GetShape applies
  // the same 0..100 limit to what it returns: 1e9 gives 100 and NaN gives 0.
  settings.radius = 1e9f;
  float radius = 0.0f;
  settings.GetShape(nullptr, nullptr, &radius);
  EXPECT_EQ(radius, 100.0f);
  settings.radius = std::numeric_limits<float>::quiet_NaN();
  settings.GetShape(nullptr, nullptr, &radius);
  EXPECT_EQ(radius, 0.0f);
}

}  // namespace

#include "kz/Grid/KZFootprintSession.h"

namespace customdealertest {

// A dual-area dealer as the object's link sees it: what it is asked.
class FakeDealer : public TCustomObjectDealer {
 public:
  // The answers here are fixed values that the object would not arrive at by itself, so a matching
  // result shows that the call was passed on.
  void EncloseFootprint(TRESphere* sphere) override { sphere->radius = 50.0f; }
  int32_t GetApproachNodes(int32_t rings, TKZNodeList* out) override {
    askedRings = rings;
    out->Push(7, 9, TKZNodeManager::kTerrainLayer);
    return 0;
  }
  int32_t FindApproachPoint(const TEVector3&, TEVector3* point, float* distance) override {
    *point = {1.0f, 2.0f, 3.0f};
    *distance = 4.0f;
    return 0;
  }
  int32_t AbsorbPoints(float amount, float* taken) override {
    absorbed += amount;
    *taken = amount / 2.0f;
    return 0;
  }
  void AddHazardFootprint(TKZFootPrintSessionControler*, const TKZFootprintRequest& request) override {
    hazardFor = request.entity;
    ++hazards;
  }
  int32_t askedRings = -1;
  float absorbed = 0.0f;
  int32_t hazards = 0;
  TKZLocalEntity* hazardFor = nullptr;
};

}  // namespace customdealertest

TEST_F(CustomObjectWorldTest, TheArmedDealerAnswersForTheObject) {
  TERef ref;
  TCustomOE* object = AddObject(ref, 20.0f, 20.0f);
  // Starts at -1 to show that the refused call still writes its output, as 0.
  float given = -1.0f;
  EXPECT_EQ(object->GiveTo(nullptr, 1.0f, &given), -1) << "nothing to absorb without a dealer";
  EXPECT_EQ(given, 0.0f);
  TKZFootPrintSessionControler session;
  TKZFootprintRequest request;
  request.entity = object;
  customdealertest::FakeDealer dealer;
  object->SetCustomObjectDealer(&dealer);
  object->MarkFootprint(&session, request);
  EXPECT_EQ(dealer.hazards, 1);
  EXPECT_EQ(dealer.hazardFor, object);
  EXPECT_EQ(object->GiveTo(nullptr, 3.0f, &given), 0);
  EXPECT_EQ(given, 1.5f);
  EXPECT_EQ(dealer.absorbed, 3.0f);
  TEVector3 point;
  float distance = 0.0f;
  // The same query a footprint would answer; with a dealer set, its point and distance come back
  // unchanged.
  ASSERT_EQ(object->GetClosestPoint({30.0f, 0.0f, 20.0f}, &point, &distance), 0);
  EXPECT_EQ(point.y, 2.0f);
  EXPECT_EQ(distance, 4.0f);
  TKZMoveTargetList approach;
  TApproachRequest asked;
  asked.steps = 2;
  EXPECT_EQ(object->CollectApproachNodes(asked, &approach), 0);
  // The dealer gets the steps as asked, 2, whereas the object's own footprint is grown by steps +
  // 1.
  EXPECT_EQ(dealer.askedRings, 2);
  EXPECT_EQ(approach.GetCount(), 1) << "the dealer's nodes as they are";
  // The sphere is recomputed explicitly so that the dealer is asked to enlarge it before it is
  // read.
  object->UpdateBoundingSphere();
  TRESphere bounds{};
  object->GetBoundingSphere(&bounds);
  EXPECT_GE(bounds.radius, 50.0f) << "the dealer grew it";
  // The dealer is a local that is destroyed before the object's reference, so the link is cleared
  // while it still exists. The hazard count staying at 1 shows that it is no longer called.
  object->SetCustomObjectDealer(nullptr);
  object->MarkFootprint(&session, request);
  EXPECT_EQ(dealer.hazards, 1);
  object->Deactivate();
}
