// The slide on a character standing on a forced-slide walk plane of the
// world, through the behaviour step the program runs: it slides with its
// footprint off, lands with a plummet that never settles back on the plane
// when the slide runs out, dies when the landing cannot start, and gets its
// footprint back at the end unless it is leaving the world.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Behaviors/Reactions/SlideBehavior.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Components/ForcedSlide.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneComponent.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/KZWalkPlaneResource.h"

namespace slideruntest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeAction;
using startertest::FakeResource;

constexpr uint32_t kSlideAR = 0x46445b, kSlideAE = 0x46445a;
// The two slide classes have no resource in the kind: SetUp registers a direct maker for each. The
// AR and AE pairs above and below instead go into FakeResource, which Place() puts in the kind's
// action list.
constexpr uint32_t kForcedSlideAE = 0x46bc8b, kDirectableSlideAE = 0x46c00a;
constexpr uint32_t kPlummetAR = 0x46c009, kPlummetAE = 0x46c008;
// The ids only have to differ from each other. Each is written into a fake resource and listed
// again in the default set, so both uses must agree.
constexpr int32_t kSlideActionId = 7, kPlummetActionId = 8;

class SlideRun : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterWalkPlaneComponentClasses();
    RegisterForcedSlideClasses();
    // The answer is shared by the fakes of the whole program and one test sets it to -1, so it is
    // put back to 0 both here and in TearDown.
    startertest::RecordingAction::FillAnswer() = 0;
    SetDirectActionMaker(kForcedSlideAE, &TECreateObject<FakeAction<kForcedSlideAE>>);
    SetDirectActionMaker(kDirectableSlideAE, &TECreateObject<FakeAction<kDirectableSlideAE>>);
    auto* field = new TKZDynamicWalkPlaneField;
    field->column = field->row = 32;
    // A cell takes eight bytes and the loop writes the one at offset 4, so cell 0 writes index 4
    // and cell 63 index 508. The other bytes stay as the field was constructed.
    for (int32_t cell = 0; cell < 64; ++cell) field->cells[8 * cell + 4] = 0x03;
    ComputeBoundingSphere(field);
    planeResource.walkPlane.fields.Add(field);
    // The plane's list keeps the field from here on; this gives up the reference that came with
    // new.
    field->Release();
    planeResource.walkPlane.ComputeResourceSphere();
    owner.Adopt(new TKZLocalEntity);
    auto* entity = owner.As<TKZLocalEntity>();
    entity->manager = &world.GetEntityManager();
    entity->worldTransform = {{5.0f, 0.5f, 5.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    TERef component;
    component.Adopt(new TForcedSlideDWPCE);
    slide = component.As<TForcedSlideDWPCE>();
    slide->BindResource(&planeResource);
    // Mode 2 with strength 3 is a pair for which the slide applies, so a test that changes neither
    // starts with an active slide under the character.
    slide->mode = 2;
    slide->strength = 3.0f;
    entity->AddComponent(slide);
    entity->AddToGrid(&world.GetNodeManagerObject());
    // Read only once the entity is in the grid. Place() stands the character on this layer, and
    // the landing must name the same one as its ignored layer.
    layer = slide->GetPlane().layerId;
  }
  // The characters let go of their actions and behaviours while the plane and the makers still
  // exist. The kind is a member of the fixture and gives up its links last, after the base
  // teardown.
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      // Set again after Clear(), so the manager points at its character for the rest of the
      // teardown whatever Clear() left there.
      c->behaviorManager.character = c;
    }
    owner.As<TKZLocalEntity>()->RemoveFromGrid();
    // The entity was never added to the entity manager; SetUp only lent it the pointer, so it is
    // taken back by hand before the world goes down.
    owner.As<TKZLocalEntity>()->manager = nullptr;
    SetDirectActionMaker(kForcedSlideAE, nullptr);
    SetDirectActionMaker(kDirectableSlideAE, nullptr);
    startertest::RecordingAction::FillAnswer() = 0;
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  // A kind whose one behaviour is the slide, with a slide action and (when
  // asked) a plummet, standing on the plane.
  void Place(bool withPlummet) {
    TERef own;
    own.Adopt(new TSlideBR);
    // This id ties the resource to the mode item below: the item's behaviorId is 1 as well, and
    // that is how the default mode comes to contain the slide.
    own.As<TSlideBR>()->id = 1;
    kind.behaviorResources.resources.Add(own.Get());
    TERef mode, item;
    mode.Adopt(new TCBehaviorMode);
    mode.As<TCBehaviorMode>()->name = "DEFAULT";
    mode.As<TCBehaviorMode>()->isDefault = 1;
    item.Adopt(new TCBehaviorModeItem);
    item.As<TCBehaviorModeItem>()->behaviorId = 1;
    mode.As<TCBehaviorMode>()->items.Add(item.Get());
    kind.behaviorResources.modes.Add(mode.Get());
    TERef action;
    action.Adopt(new FakeResource<kSlideAR, kSlideAE>());
    action.As<TCActionR>()->actionId = kSlideActionId;
    kind.actionList.Add(action.Get());
    if (withPlummet) {
      // The same reference is used again. The slide resource it held lives on through the kind's
      // action list.
      action.Adopt(new FakeResource<kPlummetAR, kPlummetAE>());
      action.As<TCActionR>()->actionId = kPlummetActionId;
      kind.actionList.Add(action.Get());
    }
    // Links are resolved once the behaviours, the mode and the actions are all in the kind, and
    // the default set is filled only afterwards.
    ASSERT_EQ(kind.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&kind, kSlideActionId);
    if (withPlummet) behaviorworld::ListInDefaultSet(&kind, kPlummetActionId);
    character = PlaceKind(&kind, 10, 10);
    character->flags |= TKZEntity::kFlagActive;
    // This replaces the node PlaceKind chose. On the terrain the slide does not apply, so without
    // the plane's layer no step would start it.
    character->SetNode(TKZNode{10, 10, layer});
    character->behaviorManager.CreateBehaviors(character);
    character->behaviorManager.SetDefaultMode();
  }
  // The clock moves before the call, so the first step runs at 33333 and the second at 66666
  // microseconds, about a thirtieth of a second apart.
  void Step() { character->behaviorManager.Update(now += 33333, 33333); }
  TSlideB* Slide() { return static_cast<TSlideB*>(character->behaviorManager.FindLastBehavior(TSlideB::kClassId)); }
  // The action the character runs or waits for last.
  TActionEntity* LastAction() {
    // The newest action is at the end of the queue: with two queued it is index 1. With an empty
    // queue the current action is the answer, and that may be null, so callers check it.
    const int32_t queued = character->actionControl.GetQueueCount();
    return queued > 0 ? character->actionControl.GetQueuedAction(queued - 1) : character->actionControl.GetCurrentAction();
  }

  TKZDynamicWalkPlaneCR planeResource;
  TERef owner;
  TForcedSlideDWPCE* slide = nullptr;
  int32_t layer = -1;
  TCharacterR kind;
  TCharacterE* character = nullptr;
  int64_t now = 0;
};

TEST_F(SlideRun, ACharacterOnAnActiveSlideSlidesFootprintOffAndLandsOffThePlaneWhenItRunsOut) {
  Place(true);
  Step();
  TSlideB* own = Slide();
  ASSERT_EQ(character->behaviorManager.GetRunning(), own) << "picked as a candidate on the slide";
  EXPECT_EQ(own->slideState, TSlideB::kSliding);
  EXPECT_EQ(own->slidePlane, slide);
  EXPECT_FALSE(character->stateFlags & TCharacterE::kStateActive) << "footprint off while sliding";
  ASSERT_TRUE(LastAction() && LastAction()->IsKindOf(kForcedSlideAE)) << "a forced slide for a character nobody steers";
  // Kept because the landing overwrites actionId, and the check below needs the old value to show
  // that a new action was started.
  const int32_t slideId = own->actionId;
  own->HandleEvent({TCBehaviorEvent::kActionSucceeded, slideId, LastAction()});
  EXPECT_EQ(own->slideState, TSlideB::kLeaving);
  EXPECT_NE(own->actionId, slideId);
  // The cast comes before the kind is known, so nothing is read through it until the next line has
  // checked for null and for the plummet class.
  auto* landing = static_cast<startertest::RecordingAction*>(LastAction());
  ASSERT_TRUE(landing && landing->IsKindOf(kPlummetAE)) << "no link ahead: a plummet landing";
  const TCLaunchRecord request = landing->Last<TCLaunchRecord>();
  EXPECT_EQ(request.ignoredLayer, layer) << "never lands back on the slide";
  EXPECT_EQ(request.failOnForcedSlide, 1);
  own->HandleEvent({TCBehaviorEvent::kActionSucceeded, own->actionId, landing});
  // The event only finishes the behaviour. The manager takes it off the running place in its next
  // update, and the footprint is checked after that.
  Step();
  EXPECT_NE(character->behaviorManager.GetRunning(), own);
  EXPECT_TRUE(character->stateFlags & TCharacterE::kStateActive) << "footprint back after the slide";
  EXPECT_EQ(own->slideState, TSlideB::kIdle);
  EXPECT_FALSE(character->IsDead());
}

TEST_F(SlideRun, OnlyAnActiveForcedSlideUnderTheCharacterApplies) {
  Place(true);
  TSlideB* own = Slide();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->IsApplicable());
  // Mode 6 refuses at the same strength 3 at which mode 2 applies, so there the mode decides. Mode
  // 0 applies at 0.5, so a small strength is enough, while the row with strength 0 is refused.
  struct Case {
    int32_t mode;
    float strength;
    bool applies;
  } const cases[] = {{2, 3.0f, true}, {6, 3.0f, false}, {1, 0.0f, false}, {0, 0.5f, true}};
  // The same behaviour object is asked each time, so the answer has to come from the component as
  // it is now and not from an earlier one.
  for (const Case& c : cases) {
    slide->mode = c.mode;
    slide->strength = c.strength;
    EXPECT_EQ(own->IsApplicable(), c.applies) << c.mode << " " << c.strength;
  }
  // Back to the pair that applies, so the refusals below can only come from the node.
  slide->mode = 2;
  slide->strength = 3.0f;
  character->SetNode(TKZNode{10, 10, 127});
  EXPECT_FALSE(own->IsApplicable()) << "on the terrain";
  EXPECT_FALSE(own->CanStart());
  character->SetNode(TKZNode{10, 10, layer + 1});
  EXPECT_FALSE(own->IsApplicable()) << "a layer without a plane";
}

TEST_F(SlideRun, ALandingThatCannotStartKillsAndAFailedSlideStops) {
  Place(false);
  Step();
  TSlideB* own = Slide();
  ASSERT_EQ(character->behaviorManager.GetRunning(), own);
  own->HandleEvent({TCBehaviorEvent::kActionFailed, own->actionId, nullptr});
  EXPECT_TRUE(own->flags & TCBehavior::kFlagFinished) << "a failed slide asks to stop and finishes at once";
  EXPECT_FALSE(character->IsDead());
  // The steps let the manager drop the finished slide and pick it again, since the character has
  // not left the plane.
  Step();
  Step();
  ASSERT_EQ(character->behaviorManager.GetRunning(), own) << "still on the slide: it slides again";
  // The restarted slide has its own action, so the id is read anew. The event carries no action
  // entity; the id alone identifies it.
  own->HandleEvent({TCBehaviorEvent::kActionSucceeded, own->actionId, nullptr});
  EXPECT_TRUE(character->IsDead()) << "no plummet to land with";
  EXPECT_TRUE(character->IsInertCorpse()) << "death kind 16";
  EXPECT_TRUE(own->flags & TCBehavior::kFlagFinished);
}

TEST_F(SlideRun, TheFootprintComesBackOnlyForACharacterStayingInTheWorld) {
  Place(true);
  struct Case {
    uint32_t entityFlags;
    bool footprint;
  } const cases[] = {{TKZEntity::kFlagActive, true},
                     {TKZEntity::kFlagActive | TKZEntity::kFlagLeaving, false},
                     {0, false}};
  TSlideB* own = Slide();
  for (const Case& c : cases) {
    // Both bits are cleared before the row's are set, so nothing carries over from the row before.
    // The last row leaves neither bit on.
    character->flags = (character->flags & ~(TKZEntity::kFlagActive | TKZEntity::kFlagLeaving)) | c.entityFlags;
    ASSERT_EQ(own->Start(character), 0);
    EXPECT_FALSE(character->stateFlags & TCharacterE::kStateActive);
    own->Stop();
    EXPECT_EQ((character->stateFlags & TCharacterE::kStateActive) != 0, c.footprint) << c.entityFlags;
    // Start() is called directly and leaves an action behind; without the reset the next row would
    // begin with it still in the control.
    character->actionControl.Reset();
  }
  character->flags |= TKZEntity::kFlagActive;
}

TEST_F(SlideRun, ASlideThatCannotStartAnswersFailedAndGivesTheFootprintBack) {
  Place(true);
  // The fakes now answer -1 when they are filled, so the action fails although CanStart() still
  // agrees.
  startertest::RecordingAction::FillAnswer() = -1;
  TSlideB* own = Slide();
  ASSERT_TRUE(own->CanStart());
  EXPECT_LT(own->Start(character), 0);
  // Stop() is called after the failed start too; the footprint and the idle state are only
  // promised after it.
  own->Stop();
  EXPECT_TRUE(character->stateFlags & TCharacterE::kStateActive);
  EXPECT_EQ(own->slideState, TSlideB::kIdle);
}

}  // namespace slideruntest
