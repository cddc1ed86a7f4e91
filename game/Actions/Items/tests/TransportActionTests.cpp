// Transports: the resource's stored form and pose blend, carriers held at
// their attach points with their leg animations, and four carriers that
// lift, carry and set down an object on a generated floor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Text/EStrings.h"
#include "game/Actions/Items/TransportActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Transportables.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// A minion that attaches itself to objects through its child tracker.
class Carrier : public TMinionE {
 public:
  // The tracker is a member and points back at its owner, so it lives exactly as long as the
  // carrier and needs no release of its own.
  Carrier() { child.entity = this; }
  TEObject* GetAttachTrackerChild() override { return &child; }
  TAttachTrackerChildE child;
};

// A resource made in code and one read from an empty archive differ: the delay is 0 in the first
// and 0.4 in the second, because reading puts the stored default in place of a missing field.
TEST(TransportResource, StoredFieldsAndDefaults) {
  TCTransportActionR fresh;
  EXPECT_EQ(fresh.significance, 1);
  EXPECT_EQ(fresh.walkChangeDelay, 0.0f) << "a new resource";
  TCTransportActionR empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.walkChangeDelay, 0.4f) << "the stored default";
  EXPECT_EQ(empty.speed, 1.0f);
  EXPECT_EQ(empty.lowestHands, 0.1f);
  EXPECT_EQ(empty.highestHands, 1.5f);
  const ArchiveChunk form = ArchiveChunk()
                                .Float(50, 2.0f).Float(57, 0.2f).Float(58, 1.2f).Float(59, 0.7f).Float(60, 0.25f)
                                .Float(64, 0.3f).Byte(65, 1);
  TCTransportActionR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.speed, 2.0f);
  EXPECT_EQ(read.lowestHands, 0.2f);
  EXPECT_EQ(read.highestHands, 1.2f);
  EXPECT_EQ(read.forwardHandOffset, 0.7f);
  EXPECT_EQ(read.walkChangeDelay, 0.25f);
  EXPECT_EQ(read.attachOffset, 0.3f);
  EXPECT_TRUE(read.fixedAnimationSpeed);
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  // Each field of the input has to turn up in the output with the same id and the same bytes.
  // Order is free and extra fields are allowed, so new stored fields do not break this test.
  for (const auto& entry : testsupport::ArchiveEntries(form.Bytes())) {
    bool same = false;
    for (const auto& mine : written) same = same || (mine.first == entry.first && mine.second == entry.second);
    EXPECT_TRUE(same) << "field " << entry.first;
  }
  const std::vector<uint8_t> bytes = form.Bytes();
  // Tries each shorter length, 0 included. What the read answers is left open; it must only cope
  // with a form that stops in the middle of a field.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCTransportActionR cutRead;
    testsupport::ReadArchive(cutRead, bytes.data(), cut);
  }
  TEStringList phases;
  read.GetPhaseNames(&phases);
  ASSERT_EQ(phases.GetCount(), 7);
  EXPECT_STREQ(phases.GetItem(6)->CStr(), "Put-down Multi-Media");
  // Negative speeds and delays store 0.
  for (const char* name : {"Speed (m/period)", "Walk Animation Change Delay (>= 0.0) (s)"}) {
    ASSERT_TRUE(SetObjectProperty(&read, name, PropertyWordFromFloat(-3.0f)));
  }
  EXPECT_EQ(read.speed, 0.0f);
  EXPECT_EQ(read.walkChangeDelay, 0.0f);
}

TEST(TransportResource, PoseBlendByGripHeight) {
  TCTransportActionR transport;  // lowest 0.1, highest 1.5
  const struct {
    float handsY, gripY, lowest, highest, blend;
  } cases[] = {
      {1.0f, 1.0f, 0.1f, 1.5f, 0.0f},   // hands at the grip: the low pose
      {2.0f, 1.0f, 0.1f, 1.5f, 0.0f},   // hands above it
      {0.0f, 0.8f, 0.1f, 1.5f, 0.5f},   // 0.8 below: halfway
      {0.0f, 3.0f, 0.1f, 1.5f, 1.0f},   // clamped
      {0.0f, 0.05f, 0.1f, 1.5f, 0.0f},  // below the lowest: clamped
      {0.0f, 0.8f, 0.5f, 0.5f, 0.0f},   // equal heights: the low pose in full
  };
  for (const auto& c : cases) {
    // The table sets both heights for each row; with equal ones the span is 0, so that row checks
    // that no division by it reaches the result.
    transport.lowestHands = c.lowest;
    transport.highestHands = c.highest;
    EXPECT_NEAR(transport.GetPoseBlend({0.0f, c.handsY, 0.0f}, {0.0f, c.gripY, 0.0f}), c.blend, 1e-6f)
        << c.handsY << " to " << c.gripY;
  }
  EXPECT_EQ(transport.GetStageMultimedia(2), &transport.pickingUpMedia);
  EXPECT_EQ(transport.GetStageMultimedia(4), &transport.loweringMedia);
  // A stage without multimedia answers null, so callers have to be ready for it.
  EXPECT_EQ(transport.GetStageMultimedia(5), nullptr);
}

// An object at (100, 0, 100) with four attach points and one transport resource. AddCarrier makes
// a minion with a request for one point, Lift queues its transport, and Shift moves the object
// between ticks, since nothing in these tests moves it by itself.
class Transports : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    // A second clip, registered under its own name, so that a test can tell the sideways legs from
    // the forward ones. It has to be registered before the links below are resolved.
    legs = mixertest::MakeTimedAnimation(1000000);
    ASSERT_EQ(resources.RegisterResource(legs.As<TREAnimationResource>(), "[SYSTEM]LEGS\\4", 4), S_OK);
    transport = AddAction<TCTransportActionR>(TCTransportAR::kClassId);
    ASSERT_NE(transport, nullptr);
    transport->forwardLeg.SetTargetByName("[SYSTEM]SWING\\1");
    transport->rightwardLeg.SetTargetByName("[SYSTEM]LEGS\\4");
    transport->pickUpLowest.SetTargetByName("[SYSTEM]SWING\\1");
    transport->pickUpHighest.SetTargetByName("[SYSTEM]LEGS\\4");
    transport->walkChangeDelay = 0.4f;
    EXPECT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
    // The names set above are only targets until this call looks them up among the registered
    // resources.
    EXPECT_EQ(kind()->ResolveLinks(), 0);
    InDefaultSet(transport);
    object = Place<TTransportableOE>({100.0f, 0.0f, 100.0f}, 1.0f);
    object->stage = TTransportableOE::kStageCarrying;
    // Four points a metre out, each facing the object's centre.
    const TEVector3 offsets[] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    for (const TEVector3& offset : offsets) {
      auto* point = new TAttachPoint;
      point->position = offset;
      // The direction is the offset reversed: the point at (0, 0, -1) faces (0, 0, 1), towards the
      // centre.
      point->direction = {-offset.x, 0.0f, -offset.z};
      points.points.Add(point);
      // Drops the reference from `new`; from here on the list is what keeps the point.
      point->Release();
    }
    ASSERT_EQ(object->BindAttachPoints(&points), 0);
  }
  void TearDown() override {
    map.Deactivate();
    carriers.clear();
    ActionWorld::TearDown();
  }
  // A carrier holding point `index` of the object under request key 7.
  Carrier* AddCarrier(int32_t index) {
    TERef held;
    held.Adopt(new Carrier);
    auto* c = held.As<Carrier>();
    EXPECT_EQ(c->BindResource(kind()), 0);
    c->lifeTracker.Bind(&kind()->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    // Five metres short of the object and at none of its points, so a carrier found at its point
    // afterwards was put there by the transport.
    c->SetWorldTransform({{100.0f, 0.0f, 95.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    c->child.AddRequest(object, 7, index);
    // The list keeps a reference for the rest of the test; `held` goes when this function returns.
    carriers.push_back(held);
    return c;
  }
  int32_t Lift(Carrier* c) {
    TCLocation target;
    target.entity = object;
    // The key has to match the 7 under which AddCarrier made its request, or the start finds no
    // attach point.
    return c->StartTransport(target, 7);
  }
  TCTransportAE* Running(Carrier* c) {
    TActionEntity* current = c->actionControl.GetCurrentAction();
    // Answers null for an idle carrier as well as for one running some other action, so a null
    // result says only that no transport is running.
    return current && current->IsKindOf(TCTransportAE::kClassId) ? static_cast<TCTransportAE*>(current) : nullptr;
  }
  // Moves the object in the plane and keeps its height. The carriers follow at the next tick, so a
  // shift shows up in their place and legs only after Tick.
  void Shift(float dx, float dz) {
    const TEVector3 at = object->GetWorldTransform().position;
    object->MoveTo({at.x + dx, at.y, at.z + dz});
  }

  TERef legs;
  TCTransportActionR* transport = nullptr;
  TTransportableOE* object = nullptr;
  TAttachTrackerR points;
  std::vector<TERef> carriers;
};

TEST_F(Transports, CarrierIsHeldAtItsPointFacingAlongIt) {
  transport->attachOffset = 0.5f;
  Carrier* c = AddCarrier(0);  // at (0, 0, -1) facing +z
  ASSERT_GE(Lift(c), 0);
  // The first tick starts the queued transport, the second gives it an update.
  Tick();
  Tick();
  ASSERT_NE(Running(c), nullptr);
  const TKZTransform& placed = c->GetWorldTransform();
  EXPECT_NEAR(placed.position.x, 100.0f, 1e-4f);
  // Point 0 lies at z = 100 - 1 = 99 and faces +z, so the offset of 0.5 moves the carrier to 99.5.
  EXPECT_NEAR(placed.position.z, 99.5f, 1e-4f) << "moved along the point by the offset";
  Carrier* d = AddCarrier(3);  // at (1, 0, 0) facing -x
  ASSERT_GE(Lift(d), 0);
  Tick();
  Tick();
  TEVector3 forward;
  // Turns the local forward axis by the carrier's rotation; point 3 looks along -x, so the result
  // has to be (-1, 0, 0).
  QuaternionRotateVector(d->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
  EXPECT_EQ(d->nodeLayer, -1) << "carriers stand off the node grid";
  // The grip a metre above the ground is below the 1.5 m top: the high
  // pose takes a share.
  auto* high = Running(d)->highPose.As<TRETrackAM>();
  ASSERT_NE(high, nullptr);
  EXPECT_GT(high->GetWeightAt(d->GetMixer()->animationMixer.GetCurrentTime() + 1000000), 0.0f);
}

TEST_F(Transports, WithoutItsAttachPointTheTransportFails) {
  Carrier* c = AddCarrier(0);
  TCLocation target;
  target.entity = object;
  ASSERT_GE(c->StartTransport(target, 8), 0) << "queued; the start finds no request 8";
  Tick();
  EXPECT_EQ(Running(c), nullptr);
  // A running carrier whose request goes stops at its next update.
  ASSERT_GE(Lift(c), 0);
  Tick();
  ASSERT_NE(Running(c), nullptr);
  // The attach request is what ties the carrier to the object, and the transport looks for it
  // again while it runs, not only at its start.
  c->child.RemoveRequest(7);
  Tick();
  EXPECT_EQ(Running(c), nullptr);
}

TEST_F(Transports, BackwardsPlaysTheForwardLegsReversedAndQuickChangesWait) {
  Carrier* c = AddCarrier(0);  // faces +z
  ASSERT_GE(Lift(c), 0);
  Tick();
  Tick();  // first update done
  Shift(0.0f, -0.1f);  // the object moves back towards the carrier's back
  Tick();
  TCTransportAE* running = Running(c);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->walkDirection, TCTransportAE::kWalkBackward);
  TRETrackAM* leg = c->GetMixer()->GetTrack(1);
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(leg->GetAnimation(), animation.Get()) << "the forward leg animation";
  EXPECT_LT(leg->GetSpeed(), 0.0f) << "reversed";
  // 0.1 m within one tick of 33,333 us is 3 m/s, so the leg track runs at about -3; the sign makes
  // the forward clip play backwards.
  EXPECT_NEAR(leg->GetSpeed(), -0.1f / 0.033333f, 0.01f) << "matched to the carried speed";
  Shift(0.2f, 0.0f);  // sideways within the 0.4 s delay: ignored
  Tick();
  EXPECT_EQ(running->walkDirection, TCTransportAE::kWalkBackward);
  // Fourteen ticks are about 0.47 s, more than the delay of 0.4 s, so the next change of direction
  // is accepted.
  for (int i = 0; i < 14; ++i) Tick();  // past the delay, standing still
  Shift(0.2f, 0.0f);
  Tick();
  EXPECT_EQ(running->walkDirection, TCTransportAE::kWalkRight);
  EXPECT_EQ(c->GetMixer()->GetTrack(1)->GetAnimation(), legs.Get());
}

// With the fixed speed set, a carrier that does not move still plays the forward legs at speed 1,
// where a matched speed would have nothing to match.
TEST_F(Transports, StillCarrierWithFixedSpeedWalksForwardAtSpeedOne) {
  transport->fixedAnimationSpeed = true;
  Carrier* c = AddCarrier(0);
  ASSERT_GE(Lift(c), 0);
  for (int i = 0; i < 3; ++i) Tick();
  ASSERT_NE(Running(c), nullptr);
  EXPECT_EQ(Running(c)->walkDirection, TCTransportAE::kWalkForward);
  EXPECT_EQ(c->GetMixer()->GetTrack(1)->GetSpeed(), 1.0f);
}

// Four minions on a generated floor lift the object, carry it along a
// path and set it down; each plays the stage multimedia of picking up,
// carrying and lowering in turn.
TEST_F(Transports, FourCarriersLiftCarryAndSetDownAlongAPath) {
  if (TKZMoveSystem* moves = world.GetNodeManagerObject().GetMoveSystem())
    move_grid::Floor(*moves, 0, 0, 63, 63, 0);
  object->stage = TTransportableOE::kStageWaiting;
  std::vector<Carrier*> crew;
  for (int32_t i = 0; i < 4; ++i) {
    crew.push_back(AddCarrier(i));
    ASSERT_GE(Lift(crew.back()), 0);
  }
  // For each carrier, the multimedia in the order they were first seen. An entry is added only
  // when it differs from the last one, so a stage that lasts many ticks counts once and a relapse
  // to an earlier stage would show as an extra entry.
  std::vector<std::vector<TMultimediaR*>> heard(crew.size());
  // An ASSERT inside the lambda returns from the lambda alone, so after a failure the loops below
  // go on to the next step.
  auto step = [&] {
    Tick();
    for (size_t i = 0; i < crew.size(); ++i) {
      TCTransportAE* running = Running(crew[i]);
      ASSERT_NE(running, nullptr) << "carrier " << i;
      if (heard[i].empty() || heard[i].back() != running->primaryMultimedia)
        heard[i].push_back(running->primaryMultimedia);
    }
  };
  // Records what plays while the object is still waiting; this is entry 0, and the stages checked
  // below follow as entries 1 to 3.
  step();
  object->stage = TTransportableOE::kStagePickingUp;
  // Five lifts of 0.1 m bring the object to the height of 0.5 m used by the path; the lowering
  // loop takes it down by the same amount.
  for (int i = 0; i < 5; ++i) {
    Shift(0.0f, 0.0f);
    object->MoveTo({object->GetWorldTransform().position.x, object->GetWorldTransform().position.y + 0.1f,
                    object->GetWorldTransform().position.z});
    step();
  }
  object->stage = TTransportableOE::kStageCarrying;
  const TEVector3 path[] = {{104.0f, 0.5f, 100.0f}, {104.0f, 0.5f, 106.0f}, {100.0f, 0.5f, 108.0f}};
  for (const TEVector3& corner : path) {
    // The limit only keeps a stuck object from looping for ever: the legs of 4, 6 and about 4.5 m
    // need some 40, 60 and 45 strides of 0.1 m.
    for (int i = 0; i < 200; ++i) {
      const TEVector3 at = object->GetWorldTransform().position;
      const float dx = corner.x - at.x, dz = corner.z - at.z;
      const float left = std::sqrt(dx * dx + dz * dz);
      // Leaves before the division by `left` below could meet a distance of nearly 0.
      if (left < 1e-3f) break;
      // The last stride is shortened to what is left, so the object stops on the corner and does
      // not swing around it.
      const float stride = std::min(left, 0.1f);
      Shift(dx / left * stride, dz / left * stride);
      step();
    }
  }
  object->stage = TTransportableOE::kStageLowering;
  for (int i = 0; i < 5; ++i) {
    const TEVector3 at = object->GetWorldTransform().position;
    object->MoveTo({at.x, at.y - 0.1f, at.z});
    step();
  }
  for (size_t i = 0; i < crew.size(); ++i) {
    ASSERT_EQ(heard[i].size(), 4u) << "carrier " << i;
    EXPECT_EQ(heard[i][1], &transport->pickingUpMedia);
    EXPECT_EQ(heard[i][2], &transport->carryingMedia);
    EXPECT_EQ(heard[i][3], &transport->loweringMedia);
    const TEVector3 at = crew[i]->GetWorldTransform().position;
    // The tracker's points are compared with world positions, so they have to have moved along
    // with the object and no longer hold the offsets from SetUp.
    const TAttachPoint* point = object->tracker.points.GetPoint(static_cast<int32_t>(i));
    EXPECT_NEAR(at.x, point->position.x, 1e-3f);
    EXPECT_NEAR(at.z, point->position.z, 1e-3f);
  }
  EXPECT_NEAR(object->GetWorldTransform().position.x, 100.0f, 1e-3f);
  EXPECT_NEAR(object->GetWorldTransform().position.z, 108.0f, 1e-3f);
  // Set down: the object is delivered and the task lets its carriers go
  // (the interruption marks each transport stopped).
  object->stage = TTransportableOE::kStageDelivered;
  // The call is part of the sequence and not just a check: asking marks the transport as stopped,
  // and the tick after it ends the action.
  for (Carrier* c : crew) EXPECT_TRUE(c->actionControl.GetCurrentAction()->CanBeInterruptedBy(nullptr, nullptr));
  Tick();
  for (size_t i = 0; i < crew.size(); ++i) {
    EXPECT_EQ(Running(crew[i]), nullptr);
    EXPECT_FALSE(crew[i]->multimedia.IsPlaying(&transport->loweringMedia));
  }
}

}  // namespace
