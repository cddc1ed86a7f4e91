// The character's starters against the action classes themselves: each makes
// or picks the class it names, and the running classes it tests for (slide,
// old-style turn, send) are the registered ones.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Actions/ActionClasses.h"
#include "game/Actions/ActionRegistry.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterStarters.h"
#include "game/Characters/MovementController.h"
#include "kz/Entity/KZEntity.h"

namespace {

// Each test gets a fresh character and an empty character resource. A test first fills the
// resource through AddAction, then resolves its links, then binds it to the character, because the
// starters look up their actions in what is bound. Nothing here ticks the action control, so a
// started action stays in the queue where Last can inspect it.
class CharacterStarterClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    InstallActionClasses();
    RegisterCharacterClasses();
    SetActionClassRegistrar(nullptr);
    // Allocates a random slot just when none is held yet, so repeated set-ups do not take a new
    // one for each test.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    characterHeld.Adopt(new TCharacterE());
    character = static_cast<TCharacterE*>(characterHeld.Get());
  }
  void TearDown() override {
    // Tear-down runs from user to used: actions go first because they point at action resources,
    // then the character lets go of the resource, and after that the links and the character
    // itself are released.
    character->actionControl.Reset();
    character->BindResource(nullptr);
    resource.ReleaseLinks();
    characterHeld.ReleaseRef();
  }
  template <class T>
  T* AddAction() {
    // The local reference ends on return, so the raw pointer handed back relies on the resource's
    // action list to keep the object alive.
    TERef held;
    held.Adopt(new T());
    resource.actionList.Add(held.Get());
    return held.As<T>();
  }
  // The newest queued action, or null for an empty queue; it does not look at the running action.
  TActionEntity* Last() {
    const int32_t count = character->actionControl.GetQueueCount();
    return count > 0 ? character->actionControl.GetQueuedAction(count - 1) : nullptr;
  }
  // Makes the action current at time 0 without going through the queue, so that a starter called
  // next finds it running.
  void RunCurrent(TActionEntity* action) {
    const int64_t now = 0;
    character->actionControl.StartAction(action, &now);
  }

  TCharacterR resource;
  TERef characterHeld;
  TCharacterE* character = nullptr;
};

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
  // Dead and devour are also entered by action id in the default action set, and ResolveItems has
  // to follow once both items are in. The casts give the two pointers the one type the braced list
  // needs.
  for (const TCActionR* action : {static_cast<const TCActionR*>(dead), static_cast<const TCActionR*>(devour)}) {
    TERef item;
    item.Adopt(new TCActionSetItem());
    item.As<TCActionSetItem>()->actionId = action->actionId;
    resource.actionManager.defaultSet->items.Add(item.Get());
  }
  resource.actionManager.defaultSet->ResolveItems();
  TCSmartMoveRequest smart{};
  InitSmartMoveRequest(&smart);
  TCDirectMoveDescription direct;
  TCSendRequest sendTo;
  // Belongs to no resource list: the starter is given its address, and the last case expects the
  // made action to point back at this very object.
  TCAnimationAR animation;
  struct Case {
    std::function<int32_t()> start;
    uint32_t classId;
    // Null means the made action's resource is not checked, as for the plain moves that have no
    // action added above.
    const TCActionR* resource;
  };
  // The lambdas capture by reference and run later in the loop, so the requests above must outlive
  // it. The cases share one character with no reset between them, which is why each is judged by
  // the tail of the queue.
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
    ASSERT_GE(test.start(), 0) << std::hex << test.classId;
    TActionEntity* made = Last();
    ASSERT_NE(made, nullptr);
    // IsKindOf also accepts derived classes, so a starter may make a more specific action than the
    // one named.
    EXPECT_TRUE(made->IsKindOf(test.classId)) << std::hex << test.classId << " made " << made->GetClassName();
    if (test.resource) {
      EXPECT_EQ(made->resource, test.resource) << made->GetClassName();
    }
  }
}

TEST_F(CharacterStarterClasses, RunningSlideTurnAndSendAreRecognised) {
  auto* send = AddAction<TCSendAR>();
  ASSERT_EQ(resource.ResolveLinks(), 0);
  ASSERT_EQ(character->BindResource(&resource), 0);
  TERef slide;
  // The forced slide stands in for a plain one: the skid must be refused with -1 and leave the
  // queue empty, which shows the test for a running slide goes by kind and not by exact class.
  slide.Adopt(new TCSlideForcedAE());
  RunCurrent(slide.As<TActionEntity>());
  EXPECT_EQ(character->StartSkid(TCSkidDescription{1.0f, 0.0f}), -1) << "a forced slide is a slide";
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);

  TERef turn;
  turn.Adopt(new TCTurnOldAE());
  RunCurrent(turn.As<TActionEntity>());
  ASSERT_GE(character->StartSend(TCSendRequest{}), 0);
  EXPECT_EQ(Last()->queueFlags, 8);
  // Clears the turn and the send queued behind it; otherwise the empty-queue check at the end
  // would count that earlier send.
  character->actionControl.Reset();

  TERef running;
  ASSERT_EQ(send->CreateAction(running), 0);
  // A recognisable number, set before the action runs. StartSend returning 42 with nothing queued
  // shows that the request went to the running send, while a newly made send would have raised the
  // count to 1.
  running.As<TActionEntity>()->sequenceNumber = 42;
  RunCurrent(running.As<TActionEntity>());
  const int32_t id = 42;
  EXPECT_EQ(character->StartSend(TCSendRequest{}), id) << "the running send takes the request";
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
}

}  // namespace
