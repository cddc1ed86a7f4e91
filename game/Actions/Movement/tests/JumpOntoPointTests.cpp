// The jump onto a point of another entity's attach tracker: it flies to the
// point the character holds, takes it as it lands, and ends when the point
// goes or the entity dies.
#include <gtest/gtest.h>

#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Movement/JumpActions.h"
#include "game/Behaviors/Combat/AttachBehavior.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Entity/Core/AttachTracker.h"

namespace jumpontopoint {

using namespace locomotiontest;

// Each test starts with a rider at node (10, 10) already holding a reservation, named by key, on
// the one attach point of a host at (20, 10). Make builds a jump from the fixture's resource, and
// Run queues it and ticks the rider until the first event. Whatever a test detaches it has to
// reserve again, because the jump finds its point only through a key the rider still holds.
class JumpingOntoAPoint : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
    jumpHeld.Adopt(new TCJumpAR);
    auto* point = new TAttachPoint;
    point->position = {0.0f, 2.0f, 0.0f};
    // The list keeps the point alive from here on, so the creating reference is given back at
    // once. The prop below is handled the same way.
    trackerKind.points.Add(point);
    point->Release();
    auto* prop = new TATRAttachPointProp;
    trackerKind.props.Add(prop);
    prop->Release();
    rider = Place(10, 10);
    host = Place(20, 10);
    // Binding gives the host its tracker, so it has to come before the rider can request a point
    // there. The tracker kind and placement are passed by address from the fixture, which is why
    // TearDown unbinds before those members go.
    ASSERT_EQ(host->attachParent.Bind(host, &trackerKind, &placement), 0);
    host->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
    key = rider->attachChild.RequestAttach(0, 0, host, nullptr, nullptr, nullptr);
    ASSERT_GE(key, 0);
  }
  // The order matters: the behaviour goes while rider and host still exist, then partners and
  // reservations, then the action controls are emptied, and only after that are the test's own
  // action references dropped. The base fixture comes last because the steps above still use its
  // characters.
  void TearDown() override {
    attachHeld = nullptr;
    rider->interactionManager.partners.clear();
    rider->attachChild.DetachAll();
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    host->attachParent.Unbind();
    actions.clear();
    LocomotionFixture::TearDown();
  }
  // The attachPointIndex field carries the key from RequestAttach, not a position in the tracker's
  // point list. Equal minimum and maximum heights leave the jump no range to choose from.
  TCMoveRequest OntoPoint(uint8_t attached) {
    TCMoveRequest request;
    InitAttachTarget(&request.attachTarget);
    InitMoveRequest(&request);
    request.targetKind = kMoveTargetKindAttach;
    request.attachTarget.kind = 1;
    request.attachTarget.entity = host;
    request.attachTarget.attachPointIndex = key;
    request.attachTarget.attached = attached;
    request.arcMode = 2;
    request.minimumHeight = request.maximumHeight = 1.0f;
    request.anticipate = 0;
    return request;
  }
  // The setup code comes back through result: 0 for an accepted target, -1 for none, so check it
  // before running the action. The reference kept in actions lets a test go on reading the
  // returned pointer after the control has dropped the jump.
  TCJumpAE* Make(const TCMoveRequest& request, int32_t* result) {
    jumpHeld.As<TCJumpAR>()->ResolveLinks(&kind, &resources);
    actions.emplace_back();
    jumpHeld.As<TCJumpAR>()->CreateAction(actions.back());
    auto* action = actions.back().As<TCJumpAE>();
    *result = action->Setup(request, rider, nullptr);
    return action;
  }
  // Queued and run until it ends: the events it sent.
  std::vector<int32_t> Run(TCJumpAE* action, int32_t ticks) {
    rider->actionListener = &events;
    EXPECT_GE(rider->actionControl.QueueAction(action, 2, 0x00), 0);
    // It stops at the first event of whatever kind, so an entry left from an earlier run would
    // keep it from ticking at all. Clear events.kinds before running again.
    for (int32_t i = 0; i < ticks && events.kinds.empty(); ++i) {
      int64_t elapsed = 100000;
      rider->localTime += elapsed;
      rider->actionControl.Update(&rider->localTime, &elapsed);
    }
    return events.kinds;
  }
  // The position is returned as a copy, so it stays usable after the point is detached. A missing
  // point is recorded as a failure and gives the origin instead of a null access.
  TEVector3 PointNow() {
    const TAttachPoint* point = rider->attachChild.GetAttachPoint(key);
    EXPECT_NE(point, nullptr);
    return point ? point->position : TEVector3{0.0f, 0.0f, 0.0f};
  }
  struct Events : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } events;
  TEResourceManager resources;
  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
  TERef jumpHeld;
  TAttachBR attachKind;
  TERef attachHeld;
  std::vector<TERef> actions;
  TCharacterE* rider = nullptr;
  TCharacterE* host = nullptr;
  int32_t key = -1;
};

// With the attached flag the rider lands on the point and takes it; without
// it, it lands there holding only its reservation.
TEST_F(JumpingOntoAPoint, ItLandsOnTheHeldPointAndTakesItWithTheAttachedFlag) {
  for (const uint8_t attached : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(attached));
    int32_t result = -1;
    TCJumpAE* action = Make(OntoPoint(attached), &result);
    ASSERT_EQ(result, 0);
    // Read before the run, while the key is sure to name the reserved point.
    const TEVector3 point = PointNow();
    // The facing is the plain difference between the two positions, not a vector scaled to length
    // one.
    EXPECT_EQ(action->facing.x, point.x - rider->GetLayerTransform().position.x) << "it faces the point";
    EXPECT_EQ(Run(action, 40), (std::vector<int32_t>{TCActionEvent::kSucceeded}));
    const TEVector3 at = rider->GetLayerTransform().position;
    // Exact comparison on purpose: landing must put the rider on the point itself, with no
    // remainder from the last flight step.
    EXPECT_EQ(at.x, point.x);
    EXPECT_EQ(at.y, point.y);
    EXPECT_EQ(at.z, point.z);
    EXPECT_EQ((rider->stateFlags & TCharacterE::kStateAttached) != 0, attached != 0);
    EXPECT_EQ(host->attachParent.IsAttached(rider), attached != 0);
    ASSERT_NE(host->attachParent.GetState(0), nullptr);
    EXPECT_EQ(host->attachParent.GetState(0)->state,
              attached ? TAttachTrackerParentE::kStateAttached : TAttachTrackerParentE::kStateReserved);
    // Again from the start, the point reserved anew.
    rider->attachChild.DetachAll();
    MoveTo(rider, 10, 10);
    events.kinds.clear();
    // DetachAll ended the old request, so the second pass needs a new key before OntoPoint copies
    // it into the next request.
    key = rider->attachChild.RequestAttach(0, 0, host, nullptr, nullptr, nullptr);
    ASSERT_GE(key, 0);
  }
}

// No point to fly to: a dead host, a key the rider holds no request for, a
// request on another entity; a point let go in flight ends the jump, the
// rider never attached.
TEST_F(JumpingOntoAPoint, NoHeldPointOrADeadHostIsNoTargetAndAPointLetGoEndsTheJump) {
  int32_t result = 0;
  TCMoveRequest request = OntoPoint(1);
  request.attachTarget.attachPointIndex = key + 1;
  Make(request, &result);
  EXPECT_EQ(result, -1) << "a key without a request";
  request = OntoPoint(1);
  request.attachTarget.entity = nullptr;
  Make(request, &result);
  EXPECT_EQ(result, -1) << "no entity";
  TCharacterE* other = Place(30, 10);
  request = OntoPoint(1);
  request.attachTarget.entity = other;
  Make(request, &result);
  EXPECT_EQ(result, -1) << "the request holds a point of another entity";
  host->dead = 1;
  Make(OntoPoint(1), &result);
  EXPECT_EQ(result, -1) << "a dead host";
  // Setup refuses a dead host, so the flag has to be cleared before the jump below can be
  // accepted.
  host->dead = 0;

  TCJumpAE* action = Make(OntoPoint(1), &result);
  ASSERT_EQ(result, 0);
  Run(action, 3);  // in flight
  ASSERT_EQ(action->phase, TCJumpAE::kFlight);
  // Letting go of the point only tests something while the jump is in the air, hence the phase
  // check just before.
  ASSERT_TRUE(rider->attachChild.Detach(key));
  events.kinds.clear();
  int64_t elapsed = 100000;
  rider->localTime += elapsed;
  // Update is called on the action itself so that its return value can be read: false means the
  // jump is over.
  EXPECT_FALSE(action->Update(&rider->localTime, &elapsed)) << "the jump ends";
  EXPECT_EQ(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_FALSE(host->attachParent.IsAttached(rider));
  // And a host that dies in flight likewise.
  key = rider->attachChild.RequestAttach(0, 0, host, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  TCJumpAE* second = Make(OntoPoint(1), &result);
  ASSERT_EQ(result, 0);
  // The control did not see the false returned above, so the first jump is cleared out before the
  // second is queued.
  rider->actionControl.Reset();
  Run(second, 2);
  ASSERT_EQ(second->phase, TCJumpAE::kFlight);
  host->dead = 1;
  rider->localTime += elapsed;
  EXPECT_FALSE(second->Update(&rider->localTime, &elapsed));
  EXPECT_EQ(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  host->dead = 0;
}

// The attach behaviour's start asks for a jump the kind's own jump takes:
// it flies to the point the start reserved and lands holding it.
TEST_F(JumpingOntoAPoint, TheAttachBehavioursStartIsAJumpThatLandsOnTheReservedPoint) {
  rider->attachChild.DetachAll();  // the fixture's own reservation goes
  auto* jump = jumpHeld.As<TCJumpAR>();
  // The set item below names the jump by this same id, 40 on both sides. ResolveItems runs last,
  // once the jump is in the kind's list and the item is in the default set.
  jump->actionId = 40;
  kind.actionList.Add(jump);
  ASSERT_EQ(kind.ResolveLinks(), 0);
  TERef item;
  item.Adopt(new TCActionSetItem());
  item.As<TCActionSetItem>()->actionId = jump->actionId;
  kind.actionManager.defaultSet->items.Add(item.Get());
  kind.actionManager.defaultSet->ResolveItems();
  attachKind.maxLookAngle = 3.1415927f;  // the host may stand anywhere around
  attachKind.CreateBehavior(attachHeld);
  auto* attach = attachHeld.As<TAttachB>();
  attach->resource = &attachKind;
  attach->Reset(rider);
  // The behaviour gets the host to attach to from the partner list, so the entry has to be there
  // before Start.
  rider->interactionManager.partners.push_back({TERef(host), 0});
  ASSERT_EQ(attach->Start(rider), 0);
  EXPECT_EQ(attach->attachState, TAttachB::kJumpingOn);
  ASSERT_NE(attach->actionId, -1);
  {
    // An update with no elapsed time makes the queued jump current without flying any of it.
    int64_t elapsed = 0;
    rider->actionControl.Update(&rider->localTime, &elapsed);
  }
  auto* flying = dynamic_cast<TCJumpAE*>(rider->actionControl.GetCurrentAction());
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->animationKind, 1) << "the forward flight";
  for (int32_t i = 0; i < 40 && !host->attachParent.IsAttached(rider); ++i) {
    int64_t elapsed = 100000;
    rider->localTime += elapsed;
    rider->actionControl.Update(&rider->localTime, &elapsed);
  }
  EXPECT_TRUE(host->attachParent.IsAttached(rider));
  const TEVector3 at = rider->GetLayerTransform().position;
  // Read from the host's own list, because the fixture's key was given up at the top of the test
  // and PointNow would find nothing.
  const TEVector3 point = host->attachParent.points.GetPoint(0)->position;
  EXPECT_EQ(at.x, point.x);
  EXPECT_EQ(at.y, point.y);
  EXPECT_EQ(at.z, point.z);
  rider->actionControl.Reset();
  attach->Stop();
}

}  // namespace jumpontopoint
