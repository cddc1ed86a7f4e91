// The character's attach trackers: the character answers its own two
// trackers; attaching and detaching through them keeps stateFlags 0x4000 and
// the child state record; reservations while the character takes no
// attachments; the lock hook; and the attached pose in its three modes.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kHalfTurn = 1.5707963f;

TEQuaternion TurnY(float angle) {
  TEQuaternion q;
  QuaternionFromAxisAngle(&q, {0.0f, 1.0f, 0.0f}, angle);
  return q;
}

void ExpectNear(const TEVector3& a, const TEVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Same rotation (q and -q alike).
void ExpectSameRotation(const TEQuaternion& a, const TEQuaternion& b) {
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

class CharacterAttachTrackers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  void SetUp() override {
    parentRef.Adopt(new TCharacterE);
    childRef.Adopt(new TCharacterE);
    parent = parentRef.As<TCharacterE>();
    child = childRef.As<TCharacterE>();
    for (int32_t i = 0; i < 2; ++i) {
      auto* point = new TAttachPoint;
      point->position = {static_cast<float>(i + 1), 2.0f, 0.0f};
      resource.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      resource.props.Add(prop);
      prop->Release();
    }
    ASSERT_EQ(parent->attachParent.Bind(parent, &resource, &placement), 0);
  }
  void TearDown() override { parent->attachParent.Unbind(); }

  TAttachTrackerR resource;
  TAttachPlacement placement;
  TERef parentRef;
  TERef childRef;
  TCharacterE* parent = nullptr;
  TCharacterE* child = nullptr;
};

}  // namespace

TEST_F(CharacterAttachTrackers, TheCharacterAnswersItsOwnTrackersBoundToIt) {
  TCharacterE character;
  EXPECT_EQ(GetParentTracker(&character), &character.attachParent);
  EXPECT_EQ(GetChildTracker(&character), &character.attachChild);
  EXPECT_EQ(character.attachParent.GetClassId(), 0x463052u);
  EXPECT_EQ(character.attachChild.GetClassId(), 0x463053u);
  EXPECT_EQ(character.attachParent.character, &character);
  EXPECT_EQ(character.attachChild.character, &character);
  EXPECT_EQ(character.attachChild.entity, &character) << "requests go out in the character's name";
  EXPECT_EQ(character.attachChild.childState, &character.attachChildState);
  EXPECT_EQ(character.attachChildState.index, -1);
  EXPECT_EQ(character.attachChildState.weight, 0.0f);
}

TEST_F(CharacterAttachTrackers, AttachAndDetachSetAndClearTheAttachedStateAndResetTheRecord) {
  const int32_t key = child->attachChild.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  EXPECT_EQ(child->stateFlags & TCharacterE::kStateAttached, 0u) << "a reservation attaches nothing";
  ASSERT_TRUE(child->attachChild.AttachRequest(key, false));
  EXPECT_NE(child->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(child->attachChild.parent.Get(), parent);
  EXPECT_EQ(parent->attachParent.attachedCount, 1);

  child->attachChildState = {2, 1, 0.75f, {0, 0}};
  ASSERT_TRUE(child->attachChild.Detach(key));
  EXPECT_EQ(child->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(child->attachChildState.state, 1);
  EXPECT_EQ(child->attachChildState.index, -1);
  EXPECT_EQ(child->attachChildState.weight, 0.0f);
  EXPECT_EQ(parent->attachParent.attachedCount, 0);
}

// A lock whose delayed unlock is due: the entity model's reservation would
// lift it and go on; the character refuses first while it takes no
// attachments.
TEST_F(CharacterAttachTrackers, AReservationPastADueUnlockIsRefusedOnlyWhileTheCharacterTakesNoAttachments) {
  struct Case {
    bool noAttachments;
    int32_t type;
    bool refused;
  };
  const Case cases[] = {
      {true, 0, true},
      {false, 0, false},
      {true, 3, false},  // a type the lock lets through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "noAttachments " << c.noAttachments << " type " << c.type);
    auto* prop = resource.props.GetProp(0);
    prop->type = c.type;
    parent->attachParent.Lock();
    parent->attachParent.AddDelayedUnlock(0.0f, parent);
    if (c.noAttachments)
      parent->stateFlags |= TCharacterE::kStateNoAttachPoint;
    else
      parent->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
    const int32_t key = child->attachChild.RequestAttach(c.type, 0, parent, nullptr, nullptr, nullptr);
    EXPECT_EQ(key < 0, c.refused);
    if (key >= 0) child->attachChild.Detach(key);
    parent->attachParent.ProcessDelayedUnlocks(1);
    parent->attachParent.lockCount = 0;
  }
}

TEST_F(CharacterAttachTrackers, ALockChangeReevaluatesWhetherTheCharacterTakesAttachments) {
  ASSERT_EQ(parent->stateFlags & TCharacterE::kStateNoAttachPoint, 0u);
  parent->attachParent.Lock();
  EXPECT_NE(parent->stateFlags & TCharacterE::kStateNoAttachPoint, 0u) << "not in the world, no resource";
  EXPECT_FALSE(parent->attachParent.RefreshCapacity());
}

// From which side something may attach: always from no side at all, never
// without a direction, else only while the character takes attachments,
// nothing attached or the lock lets any type through, and a volume faces
// the direction.
TEST_F(CharacterAttachTrackers, AttachingFromADirectionNeedsAVolumeFacingIt) {
  parent->attachParent.Unbind();
  auto* volume = new TAttachTrackerVolumeR;
  volume->volume.weakSpot.SetRange(60.0f);
  resource.volumes.volumes.Add(volume);
  volume->Release();
  ASSERT_EQ(parent->attachParent.Bind(parent, &resource, &placement), 0);
  ASSERT_EQ(parent->attachParent.GetVolumeInstanceCount(), 1);
  const TEVector3 facing = parent->attachParent.GetVolumeInstance(0)->direction;
  const TEVector3 behind = {-facing.x, -facing.y, -facing.z};
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  EXPECT_FALSE(parent->CanBeAttachedFrom(nullptr));
  EXPECT_TRUE(parent->CanBeAttachedFrom(&facing));
  EXPECT_FALSE(parent->CanBeAttachedFrom(&behind));

  parent->stateFlags |= TCharacterE::kStateNoAttachPoint;
  EXPECT_FALSE(parent->CanBeAttachedFrom(&facing)) << "takes no attachments";
  EXPECT_TRUE(parent->CanBeAttachedFrom(&zero)) << "no side at all";
  parent->stateFlags &= ~TCharacterE::kStateNoAttachPoint;

  const int32_t key = child->attachChild.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  ASSERT_TRUE(child->attachChild.AttachRequest(key, false));
  EXPECT_TRUE(parent->CanBeAttachedFrom(&facing)) << "attached, unlocked";
  ++parent->attachParent.lockCount;
  EXPECT_FALSE(parent->CanBeAttachedFrom(&facing)) << "attached and locked";
  --parent->attachParent.lockCount;
  ASSERT_TRUE(child->attachChild.Detach(key));
}

TEST_F(CharacterAttachTrackers, ThePoseOfEachModeAndNoneForAnUnknownMode) {
  mixertest::Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& character = rig.character;
  TAttachPoint point;
  point.position = {10.0f, 0.0f, 0.0f};
  point.rotation = TurnY(kHalfTurn);
  constexpr int32_t kHeadSlot = 19;  // 0.5 above the root in the rest pose

  TEVector3 position;
  TEQuaternion rotation;
  TCAttachPoseRequest request;
  request.point = &point;
  request.mode = 1;
  ASSERT_TRUE(character.attachChild.UpdateAttachedPose(request));
  ExpectNear(character.GetWorldTransform().position, point.position);
  ExpectSameRotation(character.GetWorldTransform().rotation, point.rotation);

  // Mode 2: the head is put on the point; the bone's offset is scaled.
  character.scale = 2.0f;
  request.mode = 2;
  request.boneSlot = kHeadSlot;
  point.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(character.attachChild.ComputeAttachedPose(request, &position, &rotation));
  ExpectNear(position, {10.0f, -1.0f, 0.0f});
  ExpectSameRotation(rotation, {0.0f, 0.0f, 0.0f, 1.0f});
  request.angle = kHalfTurn;
  ASSERT_TRUE(character.attachChild.ComputeAttachedPose(request, &position, &rotation));
  ExpectSameRotation(rotation, TurnY(kHalfTurn));

  // Mode 3: the reference's rotation (the character's own without one),
  // turned by the angle, the bone's offset times -scale.
  request.mode = 3;
  request.angle = 0.0f;
  TCharacterE reference;
  reference.worldTransform.rotation = TurnY(0.5f);
  request.reference = &reference;
  ASSERT_TRUE(character.attachChild.ComputeAttachedPose(request, &position, &rotation));
  ExpectNear(position, {10.0f, -1.0f, 0.0f});
  ExpectSameRotation(rotation, TurnY(0.5f));
  request.angle = 0.25f;
  ASSERT_TRUE(character.attachChild.ComputeAttachedPose(request, &position, &rotation));
  ExpectSameRotation(rotation, TurnY(0.75f));
  request.reference = nullptr;
  request.angle = 0.0f;
  character.worldTransform.rotation = TurnY(-0.5f);
  ASSERT_TRUE(character.attachChild.ComputeAttachedPose(request, &position, &rotation));
  ExpectSameRotation(rotation, TurnY(-0.5f));

  request.mode = 4;
  EXPECT_FALSE(character.attachChild.UpdateAttachedPose(request));
  request.mode = 0;
  EXPECT_FALSE(character.attachChild.UpdateAttachedPose(request));
  request.mode = 1;
  request.point = nullptr;
  EXPECT_FALSE(character.attachChild.UpdateAttachedPose(request)) << "attached nowhere: no point";
}

// A slot whose bone the model lacks gives no pose and leaves the character
// where it is, in both modes that read the bone.
TEST_F(CharacterAttachTrackers, ABoneTheModelLacksGivesNoPose) {
  mixertest::Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& character = rig.character;
  TAttachPoint point;
  point.position = {10.0f, 0.0f, 0.0f};
  TKZTransform before;
  before.position = {1.0f, 2.0f, 3.0f};
  before.rotation = TurnY(0.3f);
  character.SetWorldTransform(before, true);
  for (int32_t mode : {2, 3}) {
    SCOPED_TRACE(mode);
    TCAttachPoseRequest request;
    request.point = &point;
    request.mode = mode;
    request.boneSlot = 3;  // the shield: not in the plain skeleton
    EXPECT_FALSE(character.attachChild.UpdateAttachedPose(request));
    ExpectNear(character.GetWorldTransform().position, before.position);
    ExpectSameRotation(character.GetWorldTransform().rotation, before.rotation);
  }
}

namespace {

// A carrier on the plain skeleton with one attach point on its head, and a
// rider of another kind; both activate in a world.
class AttachLifecycle : public ::testing::Test {
 protected:
  static constexpr int32_t kHeadMatrix = 5;  // 0.5 above the root in the rest pose

  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  void SetUp() override {
    auto* point = new TAttachPoint;
    point->nodeIndex = kHeadMatrix;
    rig.resource.attachTracker.points.Add(point);
    point->Release();
    auto* prop = new TATRAttachPointProp;
    rig.resource.attachTracker.props.Add(prop);
    prop->Release();
    rig.resource.scaleMin = rig.resource.scaleMax = 2.0f;
    rig.resource.lifeValues.maximumLife = 10.0f;
    riderKind.lifeValues.maximumLife = 10.0f;
    ASSERT_EQ(rig.Bind(), 0);
    carrier = &rig.character;
    carrier->lifeTracker.Bind(&rig.resource.lifeValues);
    carrier->worldTransform.position = {3.0f, 0.0f, 4.0f};
    riderRef.Adopt(new TCharacterE);
    rider = riderRef.As<TCharacterE>();
    ASSERT_EQ(rider->BindResource(&riderKind), 0);
    rider->lifeTracker.Bind(&riderKind.lifeValues);
  }
  void TearDown() override {
    rider->Deactivate();
    carrier->Deactivate();
  }
  // The rider takes the carrier's head point.
  void Mount() {
    const int32_t key = rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr);
    ASSERT_GE(key, 0);
    ASSERT_TRUE(rider->attachChild.AttachRequest(key, false));
  }

  mixertest::Rig rig;
  TCharacterE* carrier = nullptr;
  TCharacterR riderKind;
  TERef riderRef;
  TCharacterE* rider = nullptr;
  TKZWorld world;
};

}  // namespace

TEST_F(AttachLifecycle, ActivationPlacesThePointsOnTheModelAndTheRiderFollowsTheCarrier) {
  EXPECT_EQ(carrier->attachParent.GetPointCount(), 0) << "nothing before activation";
  carrier->Activate(&world);
  rider->Activate(&world);
  ASSERT_EQ(carrier->attachParent.GetPointCount(), 1);
  EXPECT_EQ(carrier->attachParent.owner, carrier);
  ExpectNear(carrier->attachParent.points.GetPoint(0)->position, {3.0f, 1.0f, 4.0f});
  EXPECT_EQ(carrier->stateFlags & TCharacterE::kStateNoAttachPoint, 0u) << "a free point";
  EXPECT_EQ(carrier->attachParent.scriptControl.GetScriptManager(), world.GetScriptManager());
  EXPECT_EQ(rider->attachChildState.state, 1);
  EXPECT_EQ(rider->attachChildState.index, -1);

  // Nothing taken: nothing is placed.
  carrier->UpdateAttachedTransforms();
  EXPECT_EQ(carrier->attachStamp, -1);

  Mount();
  EXPECT_NE(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  TKZTransform moved = carrier->GetWorldTransform();
  moved.position = {10.0f, 0.0f, -2.0f};
  moved.rotation = TurnY(kHalfTurn);
  carrier->SetWorldTransform(moved, true);
  carrier->UpdateAttachedTransforms();
  ExpectNear(rider->GetWorldTransform().position, {10.0f, 1.0f, -2.0f});
  ExpectSameRotation(rider->GetWorldTransform().rotation, TurnY(kHalfTurn));
  EXPECT_EQ(carrier->attachStamp, carrier->localTime);

  // Once per value of the carrier's clock.
  moved.position = {0.0f, 0.0f, 0.0f};
  carrier->SetWorldTransform(moved, true);
  carrier->UpdateAttachedTransforms();
  ExpectNear(rider->GetWorldTransform().position, {10.0f, 1.0f, -2.0f});
  carrier->localTime += 1;
  carrier->UpdateAttachedTransforms();
  ExpectNear(rider->GetWorldTransform().position, {0.0f, 1.0f, 0.0f});

  // Seen by no player, the rider is placed all the same: its place is
  // simulation state, the same on every station.
  carrier->visibilityState = 2;
  moved.position = {-4.0f, 0.0f, 1.0f};
  carrier->SetWorldTransform(moved, true);
  carrier->localTime += 1;
  carrier->UpdateAttachedTransforms();
  ExpectNear(rider->GetWorldTransform().position, {-4.0f, 1.0f, 1.0f});
}

// Either side leaving the map undoes the attachment: nothing stays counted
// by the other (the pair would keep each other alive) and the carrier's
// triggers leave the script manager.
TEST_F(AttachLifecycle, DeactivatingEitherSideLetsGo) {
  for (const bool carrierLeaves : {true, false}) {
    SCOPED_TRACE(carrierLeaves ? "the carrier leaves" : "the rider leaves");
    carrier->Activate(&world);
    rider->Activate(&world);
    const int32_t unattached = riderRef->GetRefCount();
    Mount();
    (carrierLeaves ? carrier : rider)->Deactivate();
    EXPECT_EQ(rider->stateFlags & TCharacterE::kStateAttached, 0u);
    EXPECT_EQ(rider->attachChild.parent.Get(), nullptr);
    EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
    EXPECT_EQ(rider->attachChild.entity, rider);
    EXPECT_EQ(carrier->attachParent.takenCount, 0);
    EXPECT_EQ(carrier->attachParent.attachedCount, 0);
    for (const TAttachPointState& state : carrier->attachParent.states) EXPECT_EQ(state.child.Get(), nullptr);
    EXPECT_LE(riderRef->GetRefCount(), unattached) << "the carrier holds no reference to the rider";
    if (carrierLeaves) {
      EXPECT_EQ(carrier->attachParent.GetPointCount(), 0);
      EXPECT_EQ(carrier->attachParent.scriptControl.GetScriptManager(), nullptr);
      EXPECT_NE(carrier->stateFlags & TCharacterE::kStateNoAttachPoint, 0u) << "out of the world";
    }
    rider->Deactivate();
    carrier->Deactivate();
  }
}

// A rider leaving the world (a map restart) drops its requests without
// running their detach callbacks; one still in the world hears that its
// carrier left.
TEST_F(AttachLifecycle, ALeavingRiderDropsItsDetachCallbacksUnrun) {
  static int32_t heard = 0;
  const TAttachDetachCallback hear = [](TAttachTrackerParentE*, TAttachTrackerChildE*, int32_t,
                                        const TAttachDetachInfo*, void*) { ++heard; };
  for (const bool riderLeaves : {true, false}) {
    SCOPED_TRACE(riderLeaves ? "the rider leaves" : "the carrier leaves");
    heard = 0;
    carrier->Activate(&world);
    rider->Activate(&world);
    const int32_t key = rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr);
    ASSERT_GE(key, 0);
    ASSERT_TRUE(rider->attachChild.AttachRequest(key, false));
    rider->attachChild.SetDetachCallback(key, hear, nullptr);
    (riderLeaves ? rider : carrier)->Deactivate();
    EXPECT_EQ(heard, riderLeaves ? 0 : 1);
    EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
    EXPECT_EQ(carrier->attachParent.attachedCount, 0);
    rider->Deactivate();
    carrier->Deactivate();
  }
}

// Hanging on something itself, the carrier takes no attachments (0x1000
// with 0x4000) and its parent's position is remembered; let go, it takes
// them again and the position stays remembered.
TEST_F(AttachLifecycle, AttachingToAParentReevaluatesAttachmentsAndRemembersTheParent) {
  carrier->Activate(&world);
  TAttachTrackerR perchTracker;
  auto* point = new TAttachPoint;
  perchTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  perchTracker.props.Add(prop);
  prop->Release();
  TERef perchHeld;
  perchHeld.Adopt(new TCharacterE);
  auto* perch = perchHeld.As<TCharacterE>();
  perch->worldTransform.position = {7.0f, 2.0f, 1.0f};
  TAttachPlacement placement;
  ASSERT_EQ(perch->attachParent.Bind(perch, &perchTracker, &placement), 0);
  ASSERT_EQ(carrier->stateFlags & TCharacterE::kStateNoAttachPoint, 0u);

  const int32_t key = carrier->attachChild.RequestAttach(0, 0, perch, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  ASSERT_TRUE(carrier->attachChild.AttachRequest(key, false));
  EXPECT_NE(carrier->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_NE(carrier->stateFlags & TCharacterE::kStateNoAttachPoint, 0u) << "attached itself";
  EXPECT_EQ(carrier->parentCharacter, perch);
  ExpectNear(carrier->parentPosition, {7.0f, 2.0f, 1.0f});

  ASSERT_TRUE(carrier->attachChild.Detach(key));
  EXPECT_EQ(carrier->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(carrier->stateFlags & TCharacterE::kStateNoAttachPoint, 0u) << "free again";
  EXPECT_EQ(carrier->parentCharacter, nullptr);
  ExpectNear(carrier->parentPosition, {7.0f, 2.0f, 1.0f});
  perch->attachParent.Unbind();
}

// A delayed unlock still due when the carrier left: the new binding starts
// unlocked, and the old unlock must not take the lock count below zero (a
// later lock would then lock nothing).
TEST_F(AttachLifecycle, AnUnlockDueFromBeforeIsDroppedOnActivation) {
  carrier->Activate(&world);
  carrier->attachParent.Lock();
  carrier->attachParent.AddDelayedUnlock(1.0f, nullptr);
  EXPECT_NE(carrier->stateFlags & TCharacterE::kStateNoAttachPoint, 0u) << "locked";
  carrier->Deactivate();
  carrier->Activate(&world);
  EXPECT_EQ(carrier->attachParent.delayedUnlocks.GetCount(), 0);
  EXPECT_EQ(carrier->attachParent.lockCount, 0);
  EXPECT_EQ(carrier->stateFlags & TCharacterE::kStateNoAttachPoint, 0u);
  carrier->attachParent.ProcessDelayedUnlocks(1000000000);
  EXPECT_EQ(carrier->attachParent.lockCount, 0);
  carrier->attachParent.Lock();
  EXPECT_TRUE(carrier->attachParent.IsLockedFor(0)) << "a new lock locks";
}
