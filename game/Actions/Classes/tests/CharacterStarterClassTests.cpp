// The character's starters against the action classes themselves: each makes
// or picks the class it names, and the running classes it tests for (slide,
// old-style turn, send) are the registered ones.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Characters/Core/MovementController.h"
#include "kz/Entity/KZEntity.h"

namespace {

// Gives each test one character and an empty resource. A test adds its actions first, then
// resolves the links, then binds the resource, because ids and the default set come from the
// resolution.
class CharacterStarterClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    InstallActionClasses();
    RegisterCharacterClasses();
    SetActionClassRegistrar(nullptr);
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    characterHeld.Adopt(new TCharacterE());
    character = static_cast<TCharacterE*>(characterHeld.Get());
  }
  // Taken down from the user to the used: the actions go first, then the character lets go of the
  // resource, then the resource drops its links, and the character is released last.
  void TearDown() override {
    character->actionControl.Reset();
    character->BindResource(nullptr);
    resource.ReleaseLinks();
    characterHeld.ReleaseRef();
  }
  template <class T>
  T* AddAction() {
    TERef held;
    held.Adopt(new T());
    resource.actionList.Add(held.Get());
    return held.As<T>();
  }
  // The action at the end of the queue, or null when the queue is empty. Right after a starter has
  // succeeded this is the action it made.
  TActionEntity* Last() {
    const int32_t count = character->actionControl.GetQueueCount();
    return count > 0 ? character->actionControl.GetQueuedAction(count - 1) : nullptr;
  }
  // Starts the action directly at time 0 instead of queueing it. It becomes the running action
  // while the queue count stays as it was, which the tests below rely on.
  void RunCurrent(TActionEntity* action) {
    const int64_t now = 0;
    character->actionControl.StartAction(action, &now);
  }

  TCharacterR resource;
  TERef characterHeld;
  TCharacterE* character = nullptr;
};

// Runs the starters one after another on the same character without a reset, so each check looks
// only at the newest queued action.
TEST_F(CharacterStarterClasses, EachStarterMakesItsClass) {
  auto* wake = AddAction<TCWakeUpAR>();
  auto* hibernate = AddAction<TCHibernateAR>();
  auto* erupt = AddAction<TCEruptAR>();
  auto* send = AddAction<TCSendAR>();
  auto* charge = AddAction<TCImpaleChargeMoveAR>();
  auto* dead = AddAction<TCDeadAR>();
  auto* devour = AddAction<TCDevourAR>();
  ASSERT_EQ(resource.ResolveLinks(), 0);
  ASSERT_EQ(character->BindResource(&resource), 0);
  // Dead and devour are also entered in the default set by their ids, so a lookup without a
  // selection can reach them. The other resources are only in the action list.
  for (const TCActionR* action : {static_cast<const TCActionR*>(dead), static_cast<const TCActionR*>(devour)}) {
    TERef item;
    item.Adopt(new TCActionSetItem());
    item.As<TCActionSetItem>()->actionId = action->actionId;
    resource.actionManager.defaultSet->items.Add(item.Get());
  }
  // The new items hold only ids until this call binds them to their actions.
  resource.actionManager.defaultSet->ResolveItems();
  TCSmartMoveRequest smart{};
  InitSmartMoveRequest(&smart);
  TCDirectMoveDescription direct;
  TCSendRequest sendTo{TERef(character), {1.0f, 0.0f, 2.0f}};  // a send needs an entity and a finite point
  TCAnimationAR animation;
  // One starter call, the class its action must have, and the resource the action must carry. A
  // null resource means that the action's resource is not checked.
  struct Case {
    std::function<int32_t()> start;
    uint32_t classId;
    const TCActionR* resource;
  };
  // The lambdas capture by reference, so the requests and the animation declared above must stay
  // alive until the loop has finished.
  const Case cases[] = {
      {[&] { return character->StartDirectionMove(TCDirectionMoveDescription{}); }, TCDirectionMoveAE::kClassId, nullptr},
      {[&] { return character->StartSmartMove(smart); }, TCSmartMoveAE::kClassId, nullptr},
      {[&] { return character->StartDirectMove(direct); }, TCDirectMoveAE::kClassId, nullptr},
      {[&] { return character->StartHopMove(TCHopDescription{}); }, TCHopMoveAE::kClassId, nullptr},
      {[&] { return character->StartSkid(TCSkidDescription{1.0f, 0.0f}); }, TCSkidAE::kClassId, nullptr},  // a zero skid is refused
      {[&] { return character->StartPushBack(TCPushBackDescription{}); }, TCPushBackAE::kClassId, nullptr},
      {[&] { return character->StartStep(TCStepDescription{}); }, TCStepAE::kClassId, nullptr},
      {[&] { return character->StartWakeUp(); }, TCWakeUpAE::kClassId, wake},
      {[&] { return character->StartHibernate(); }, TCHibernateAE::kClassId, hibernate},
      {[&] { return character->StartErupt(TCEruptRequest{}); }, TCEruptAE::kClassId, erupt},
      {[&] { return character->StartSend(sendTo); }, TCSendAE::kClassId, send},
      {[&] { return character->StartChargeMove(TCChargeMoveRequest{}); }, TCChargeMoveAE::kClassId, charge},
      {[&] { return character->StartDevour(); }, TCDevourAE::kClassId, devour},
      {[&] { return character->PlayDeadAction(1, nullptr); }, TCDeadAE::kClassId, dead},
      {[&] { return character->StartAnimationAction(TCAnimationStart{}, &animation, false); }, TCAnimationAE::kClassId,
       &animation},
  };
  for (const Case& test : cases) {
    // A starter answers a refusal with a negative number, and there would then be no new action to
    // look at.
    ASSERT_GE(test.start(), 0) << std::hex << test.classId;
    TActionEntity* made = Last();
    ASSERT_NE(made, nullptr);
    // IsKindOf also accepts a class derived from the one named, so this checks the family and not
    // the exact type.
    EXPECT_TRUE(made->IsKindOf(test.classId)) << std::hex << test.classId << " made " << made->GetClassName();
    if (test.resource) {
      EXPECT_EQ(made->resource, test.resource) << made->GetClassName();
    }
  }
}

// Three running actions change what a starter does: a slide refuses a new skid, an old-style turn
// lets a send be queued behind it, and a running send of the same resource takes the request
// itself.
TEST_F(CharacterStarterClasses, RunningSlideTurnAndSendAreRecognised) {
  auto* send = AddAction<TCSendAR>();
  ASSERT_EQ(resource.ResolveLinks(), 0);
  ASSERT_EQ(character->BindResource(&resource), 0);
  TERef slide;
  slide.Adopt(new TCSlideForcedAE());
  // The forced slide is current but was never queued, so a count of 0 after the refusal shows that
  // the skid added nothing.
  RunCurrent(slide.As<TActionEntity>());
  EXPECT_EQ(character->StartSkid(TCSkidDescription{1.0f, 0.0f}), -1) << "a forced slide is a slide";
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);

  TERef turn;
  turn.Adopt(new TCTurnOldAE());
  RunCurrent(turn.As<TActionEntity>());
  const TCSendRequest sendTo{TERef(character), {1.0f, 0.0f, 2.0f}};
  ASSERT_GE(character->StartSend(sendTo), 0);
  EXPECT_EQ(Last()->queueFlags, 8);
  // Drops the queued send, so that the counts and results below belong to the next part alone.
  character->actionControl.Reset();

  // A running gesture of the same resource (its animation is not needed
  // here: the start is the base's).
  struct PlainSendAE : TCSendAE {
    // TCActionE::Start records the start time and starts any multimedia lists, and then reports
    // success without touching an animation track.
    int32_t Start(const int64_t* now) override { return TCActionE::Start(now); }
  };
  TERef running;
  running.Adopt(new PlainSendAE());
  // The running action must carry the same resource the starter picks for a new send. Its number
  // is set by hand because it did not pass through the queue.
  running.As<TActionEntity>()->resource = send;
  running.As<TActionEntity>()->sequenceNumber = 42;
  RunCurrent(running.As<TActionEntity>());
  const int32_t id = 42;
  // The result is the number of the running action, 42, and no second send is queued.
  EXPECT_EQ(character->StartSend(sendTo), id) << "the running send takes the request";
  EXPECT_EQ(character->StartSend(TCSendRequest{}), -1) << "a record without an entity is refused";
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
}

// Strikes, their turns and grasps hand their records to the real classes:
// what the action keeps is what the starter was asked for.
TEST_F(CharacterStarterClasses, StrikeTurnAndGraspRecordsReachTheirActions) {
  AddAction<TCStrikeActionR>();
  AddAction<TCGraspAR>();
  // The resource's physical base damage of 10 is expected again in the strike's request below,
  // although the caller never passes it.
  resource.baseDamage.channels[kChannelPhysical] = 10.0f;
  ASSERT_EQ(resource.ResolveLinks(), 0);
  ASSERT_EQ(character->BindResource(&resource), 0);
  character->worldTransform.position = {5.0f, 0.0f, 5.0f};
  character->motion.worldFacing = {0.0f, 0.0f, 1.0f};

  // A target 90 degrees to the side: two turns (the attack's and the
  // strike's), then the strike after them.
  TMoveTarget side;
  // From (5, 0, 5) to (8, 0, 5) the offset is (3, 0, 0), which normalises to (1, 0) in x and z.
  // The character faces (0, 1), so the target lies at a right angle.
  SetMoveTargetPosition({8.0f, 0.0f, 5.0f}, &side);
  // A zero vector stands for no direction and has to arrive in the strike as zero.
  const float toward[2] = {0.0f, 0.0f};
  const float eventTime = 0.25f;
  ASSERT_GE(character->AttackTarget(side, toward, &eventTime, 77), 0);
  ASSERT_EQ(character->actionControl.GetQueueCount(), 3);
  // Entries 0 and 1 are the turns; the strike is entry 2, the last. A target point handed on
  // unchanged would show 8 and 5 here instead of 1 and 0.
  for (int32_t i = 0; i < 2; ++i) {
    TActionEntity* queued = character->actionControl.GetQueuedAction(i);
    ASSERT_TRUE(queued->IsKindOf(TCTurnOldAE::kClassId)) << queued->GetClassName();
    const TCTurnRequest& turn = static_cast<TCTurnOldAE*>(queued)->request;
    EXPECT_FLOAT_EQ(turn.directionX, 1.0f) << "the world direction, not a point";
    EXPECT_FLOAT_EQ(turn.directionZ, 0.0f);
    EXPECT_EQ(turn.speedFactor, 1.0f);
    EXPECT_EQ(queued->queueFlags, 9);
  }
  TActionEntity* queued = Last();
  ASSERT_TRUE(queued->IsKindOf(TCStrikeAE::kClassId)) << queued->GetClassName();
  auto* strike = static_cast<TCStrikeAE*>(queued);
  // Behind its turns the strike is queued with 8, while the turns have 9. The strike queued alone
  // further down has 9 as well.
  EXPECT_EQ(strike->queueFlags, 8);
  EXPECT_EQ(strike->request.targetPosition.x, 8.0f);
  // The target was given as a position, so the strike keeps the point and no entity.
  EXPECT_EQ(strike->request.target.Get(), nullptr);
  EXPECT_EQ(strike->request.direction.x, 0.0f) << "no direction: zero";
  EXPECT_EQ(strike->request.kind, TCStrikeAE::kAutomatic);
  EXPECT_EQ(strike->request.approach, 1);
  EXPECT_EQ(strike->request.directional, 1);
  EXPECT_EQ(strike->request.damage.channels[kChannelPhysical], 10.0f);
  EXPECT_EQ(strike->callerValue, 77u);
  EXPECT_EQ(strike->eventTime, 0.25f);
  EXPECT_FALSE(strike->explicitKind);
  character->actionControl.Reset();

  // A strike at an entity with the carried values.
  TERef victim;
  victim.Adopt(new TCharacterE());
  TStrikeRequest request;
  // Fills the request with its defaults before single fields are changed. DestroyStrikeInfo ends
  // its use once the action has taken its values.
  InitStrikeRequest(&request);
  SetMoveTargetEntity(victim.Get(), &request.target);
  request.direction = {0.0f, 0.0f, 1.0f};
  // This second damage is expected in the action's additionalDamage.
  request.secondDamage.channels[kChannelFire] = 3.0f;
  // The cleared first flag arrives as approach 0, where the attack above had 1.
  request.flags[0] = 0;
  // lastWord becomes the action's request.kind and kind becomes its startKind. The values 2 and 4
  // differ, so an exchange of the two would show.
  request.lastWord = 2;
  request.kind = 4;
  ASSERT_GE(character->Strike(request, nullptr), 0);
  ASSERT_EQ(character->actionControl.GetQueueCount(), 1);
  strike = static_cast<TCStrikeAE*>(Last());
  EXPECT_EQ(strike->queueFlags, 9);
  EXPECT_EQ(strike->request.target.Get(), victim.Get());
  EXPECT_EQ(strike->request.direction.z, 1.0f);
  EXPECT_EQ(strike->request.additionalDamage.channels[kChannelFire], 3.0f);
  EXPECT_EQ(strike->request.approach, 0);
  EXPECT_EQ(strike->request.kind, 2);
  EXPECT_EQ(strike->startKind, 4);
  // Null was passed for the event time; the action marks that with a negative value.
  EXPECT_LT(strike->eventTime, 0.0f) << "no event time: the strike's own";
  DestroyStrikeInfo(&request);
  character->actionControl.Reset();

  // Grasps: an entity, a position, nothing.
  TMoveTarget at;
  SetMoveTargetEntity(victim.Get(), &at);
  // The flag 1 and the limit 3 must arrive as targetingFlag and seizeLimit.
  ASSERT_GE(character->StartGrasp(at, 1, nullptr, 3), 0);
  queued = Last();
  ASSERT_TRUE(queued->IsKindOf(TCGraspAE::kClassId)) << queued->GetClassName();
  auto* grasp = static_cast<TCGraspAE*>(queued);
  EXPECT_EQ(grasp->target.Get(), victim.Get());
  EXPECT_EQ(grasp->seizeLimit, 3);
  EXPECT_EQ(grasp->targetingFlag, 1);
  EXPECT_EQ(grasp->queueFlags, 9);
  // Uses the position target from the first part again: the action keeps the point, has no entity,
  // and takes the limit -1 unchanged.
  ASSERT_GE(character->StartGrasp(side, 0, nullptr, -1), 0);
  grasp = static_cast<TCGraspAE*>(Last());
  EXPECT_EQ(grasp->target.Get(), nullptr);
  EXPECT_EQ(grasp->targetPoint.x, 8.0f);
  EXPECT_EQ(grasp->seizeLimit, -1);
  ClearMoveTarget(&at);
  EXPECT_EQ(character->StartGrasp(at, 0, nullptr, 1), -1) << "a grasp at nothing";
  // The two accepted grasps are still queued; the refused one added nothing.
  EXPECT_EQ(character->actionControl.GetQueueCount(), 2);
  character->actionControl.Reset();
}

}  // namespace
