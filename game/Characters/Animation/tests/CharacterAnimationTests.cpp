// State animations, the action lookup's sources, the death action, the
// appearance's model and the pose input handed to the mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace {

using namespace startertest;

// A resource with actions and its default set, a character bound to it.
class AnimationRig {
 public:
  // Class registration comes before the character is created, and a random slot is taken only when
  // the thread has none, so several rigs in one run don't take one each. FillAnswer hands out a
  // reference to shared state, so it goes back to 0 here; otherwise a value set by an earlier test
  // would leak into this one.
  AnimationRig() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    InstallFakeMakers(true);
    RecordingAction::FillAnswer() = 0;
    characterHeld.Adopt(new TCharacterE());
    character = static_cast<TCharacterE*>(characterHeld.Get());
  }
  // Takes things down from the user to the used: behaviours, queued actions and the cached action
  // go while the resource is still bound, then the character lets go of the resource, and only
  // then does the resource release its links. The fake makers stay installed until the character
  // is gone.
  ~AnimationRig() {
    character->behaviorManager.Clear();
    character->behaviorManager.character = character;  // Clear forgets its character
    character->actionControl.Reset();
    character->cachedAction.ReleaseRef();
    character->BindResource(nullptr);
    resource.ReleaseLinks();
    characterHeld.ReleaseRef();
    InstallFakeMakers(false);
  }
  // The result is borrowed. The local reference ends with the call, so the action lives on through
  // the reference the resource's list holds. The tests add their actions before Bind, which
  // resolves the links over the finished list.
  template <class T>
  T* AddAction() {
    TERef held;
    held.Adopt(new T());
    resource.actionList.Add(held.Get());
    return held.As<T>();
  }
  // A failed ASSERT leaves just this helper, not the calling test, so a test goes on after a
  // failed Bind and its later failures may only be consequences of this one.
  void Bind() {
    ASSERT_EQ(resource.ResolveLinks(), 0);
    ASSERT_EQ(character->BindResource(&resource), 0);
  }
  // The item stores the action's id, not a pointer, so the set has to resolve its items again
  // after each addition before a lookup can find the action. The default set is used without a
  // null check; the tests call this after Bind.
  void AddToDefaultSet(const TCActionR* action) {
    TERef held;
    held.Adopt(new TCActionSetItem());
    held.As<TCActionSetItem>()->actionId = action->actionId;
    resource.actionManager.defaultSet->items.Add(held.Get());
    resource.actionManager.defaultSet->ResolveItems();
  }
  // A selection naming one action of the resource.
  void Name(TCActionSelection* selection, const TCActionR* action) {
    // A null action becomes id -1, which gives a selection that names nothing.
    selection->actionLink.actionId = action ? action->actionId : -1;
    selection->Resolve(&resource.actionManager);
  }

  // Declared before the character's reference and therefore destroyed after it, since members go
  // in reverse order.
  TCharacterR resource;
  TERef characterHeld;
  // Borrowed from characterHeld, and valid as long as that holds its reference.
  TCharacterE* character = nullptr;
};

// Four sources are filled and then removed one at a time from the front, so each step shows which
// one answers next: the given selection, the running behaviour's actions, the mode's actions, the
// resource's default set. The selection holds a custom action, so a query for animations passes it
// by until the query's class changes.
TEST(CharacterActionLookup, SourcesFallThroughSetBehaviourModeResource) {
  AnimationRig rig;
  auto* given = rig.AddAction<TCCustomAR>();  // not an animation: no match
  auto* ofBehavior = rig.AddAction<TCAnimationAR>();
  auto* ofMode = rig.AddAction<TCAnimationAR>();
  auto* ofResource = rig.AddAction<TCAnimationAR>();
  rig.Bind();
  rig.AddToDefaultSet(ofResource);
  TCActionSelection selection;
  rig.Name(&selection, given);
  TCBehaviorResource behaviorResource;
  rig.Name(&behaviorResource.actions, ofBehavior);
  TERef running;
  running.Adopt(new TCBehavior());
  running.As<TCBehavior>()->resource = &behaviorResource;
  TCBehaviorMode mode;
  rig.Name(&mode.actions, ofMode);
  TCharacterE& c = *rig.character;
  c.behaviorManager.running = running.Get();
  c.behaviorManager.mode = &mode;

  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCAnimationAR::kClassId;
  EXPECT_EQ(c.FindActionResource(&selection, query), ofBehavior);
  TEObjectList collected;
  // No selection is passed here, so collecting starts at the behaviour. The mode and the default
  // set also hold a matching animation, yet the count is 1: collecting stops at the first source
  // that yields something instead of merging them.
  c.CollectActionResources(&collected, query);
  ASSERT_EQ(collected.GetCount(), 1);
  EXPECT_EQ(collected.GetItem(0), ofBehavior);

  // Without a running behaviour the mode is next in line. This also drops the reference to a
  // behaviour whose resource is a local of this test.
  c.behaviorManager.running.ReleaseRef();
  EXPECT_EQ(c.FindActionResource(&selection, query), ofMode);
  EXPECT_EQ(c.FindActionResource(&mode.actions, query), ofMode) << "the given set is the mode's: asked once";
  collected.SetCount(0);
  c.CollectActionResources(&collected, query);
  ASSERT_EQ(collected.GetCount(), 1);
  EXPECT_EQ(collected.GetItem(0), ofMode);

  // The mode is a local that dies before the rig does, so the manager must let go of it before the
  // rig's destructor clears the behaviours.
  c.behaviorManager.mode = nullptr;
  EXPECT_EQ(c.FindActionResource(&selection, query), ofResource);
  query.classId = TCCustomAR::kClassId;
  EXPECT_EQ(c.FindActionResource(&selection, query), given) << "the given set first when it matches";
  // No source holds a turn action, so the search runs through them all and ends with null, and
  // collecting leaves the list empty.
  query.classId = TCTurnAR::kClassId;
  EXPECT_EQ(c.FindActionResource(&selection, query), nullptr);
  collected.SetCount(0);
  c.CollectActionResources(&collected, query);
  EXPECT_EQ(collected.GetCount(), 0);
}

TEST(CharacterActionLookup, CachedLookupKeepsItsActionWhileItMatches) {
  AnimationRig rig;
  auto* animation = rig.AddAction<TCAnimationAR>();
  auto* custom = rig.AddAction<TCCustomAR>();
  rig.Bind();
  rig.AddToDefaultSet(animation);
  TCharacterE& c = *rig.character;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCCustomAR::kClassId;
  // A fresh search could not return this action, because no set names it. Getting it back
  // therefore proves that the cached action was tested against the query first and no search was
  // made.
  c.cachedAction = custom;  // not in any set, still matching
  EXPECT_EQ(c.FindActionResourceCached(nullptr, query), custom);
  query.classId = TCAnimationAR::kClassId;
  EXPECT_EQ(c.FindActionResourceCached(nullptr, query), animation);
  EXPECT_EQ(c.cachedAction.Get(), animation) << "the new answer is kept";
  query.classId = TCTurnAR::kClassId;
  EXPECT_EQ(c.FindActionResourceCached(nullptr, query), nullptr);
  EXPECT_FALSE(c.cachedAction) << "no answer replaces it too";
}

TEST(CharacterDeadAction, MissingDeathActionLogsPerRequest) {
  AnimationRig rig;
  rig.Bind();
  testsupport::DebugCapture capture;
  EXPECT_EQ(rig.character->PlayDeadAction(1, nullptr), -1);
  EXPECT_EQ(rig.character->PlayDeadAction(1, nullptr), -1);
  int32_t logged = 0;
  // The comparison binds tighter than the addition, so each exact match adds 1. The total of 2
  // shows that a failed lookup is not remembered and the second request reports again.
  for (const std::string& m : capture.Messages()) logged += m == "3:Dead Action Missing";
  EXPECT_EQ(logged, 2);
  EXPECT_EQ(rig.character->actionControl.GetQueueCount(), 0);
}

TEST(CharacterDeadAction, DeathActionQueuesWithPriorityTwo) {
  AnimationRig rig;
  auto* dead = rig.AddAction<FakeResource<kDeadAR, kDeadAE>>();
  rig.Bind();
  rig.AddToDefaultSet(dead);
  ASSERT_GE(rig.character->PlayDeadAction(1, nullptr), 0);
  RecordingAction* action = Queued(*rig.character, 0);
  EXPECT_EQ(action->GetClassId(), kDeadAE);
  EXPECT_EQ(action->resource, dead);
  EXPECT_EQ(action->priority, 2);
  EXPECT_EQ(action->queueFlags, 4);
  // A count of 1 means the queue is the sole owner: the reference from creation was handed over or
  // released, so removing the action from the queue frees it.
  EXPECT_EQ(action->GetRefCount(), 1);
}

TEST(CharacterAnimationStart, AnimationActionsTakeTheResourceAndTheirFlags) {
  AnimationRig rig;
  auto* animation = rig.AddAction<TCAnimationAR>();
  auto* custom = rig.AddAction<TCCustomAR>();
  rig.Bind();
  TCharacterE& c = *rig.character;
  TCAnimationStart start;
  // An arbitrary value, set to show that the caller's fields travel into the queued record, while
  // the element is filled in from the animation resource.
  start.extra = 7;
  EXPECT_EQ(c.StartAnimationAction(start, custom, false), -1) << "only animation resources";
  EXPECT_EQ(c.StartAnimationAction(start, nullptr, false), -1);
  ASSERT_GE(c.StartAnimationAction(start, animation, true), 0);
  ASSERT_GE(c.StartAnimationAction(start, animation, false), 0);
  // The last argument of the start shows up in the queue flags: 13 with true, 9 with false, a
  // difference of 4. It does not reorder the queue here; the first request is still at index 0.
  RecordingAction* urgent = Queued(c, 0);
  EXPECT_EQ(urgent->GetClassId(), kAnimationAE);
  EXPECT_EQ(urgent->queueFlags, 13);
  EXPECT_EQ(Queued(c, 1)->queueFlags, 9);
  EXPECT_EQ(urgent->resource, animation);
  const auto record = urgent->Last<TCAnimationStart>();
  EXPECT_EQ(record.element, &animation->animation);
  EXPECT_EQ(record.flag, 1);
  EXPECT_EQ(record.extra, 7);
  // The custom action exists but nothing was attached to its element, so the refusal comes from
  // the missing animation and not from a null element, which is the next case.
  EXPECT_EQ(c.StartAnimationElementAction(&custom->animation, start, nullptr), -1) << "the element has no animation";
  EXPECT_EQ(c.StartAnimationElementAction(nullptr, start, nullptr), -1);
}

// In a world that ticks: world time for the state animations, local time
// and animation lengths for the busy animation.
class CharacterStateAnimation : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Start();
  }
  void TearDown() override {
    map.Deactivate();  // the character leaves before its resource goes
    rig.reset();
    WorldFixture::TearDown();
  }
  // Ticks until at least `duration` of world time has passed.
  void Advance(int64_t duration) {
    // Time moves in whole ticks, so the result usually overshoots. With ticks of 33333, Advance(1)
    // runs one tick, and Advance(1000000) runs 31, because 30 ticks reach just 999990.
    const int64_t until = world.GetCurrentTime() + duration;
    while (world.GetCurrentTime() < until) {
      TERef data;
      TECreateObject<TKZSimulationData>(data);
      data.As<TKZSimulationData>()->tickDuration = 33333;
      // The fatal form matters inside this loop: it returns from Advance, whereas a plain EXPECT
      // would keep looping if a failing tick left the world time unchanged.
      ASSERT_EQ(world.RunWorldTick(data.As<TKZSimulationData>()), 0);
    }
  }
  // Built with the fixture object, before SetUp starts the world. It is held by pointer so that
  // TearDown can destroy it at a chosen moment, between the map's deactivation and the end of the
  // world.
  std::unique_ptr<AnimationRig> rig = std::make_unique<AnimationRig>();
};

TEST_F(CharacterStateAnimation, OnePerSecondOfWorldTimeUnlessForced) {
  auto* idle = rig->AddAction<TCAnimationAR>();
  // Usage type 1 is what PlayStateAnimation(1, ...) looks for below; a request for situation 2
  // finds nothing, even when forced.
  idle->usageType = 1;
  idle->weaponMask = 1;
  rig->Bind();
  TCharacterE& c = *rig->character;
  c.lifeTracker.Bind(&rig->resource.lifeValues);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(&c), 0);
  // Life above zero is a precondition of a state animation. With 0 even a forced request is
  // refused, as the end of the test shows.
  c.lifeTracker.life = 10.0f;
  EXPECT_EQ(c.PlayStateAnimation(1, false), -1) << "within the first second of the world";
  Advance(1000000);
  // Read before the call with no tick in between, so the time the character stores can be compared
  // exactly.
  const int64_t start = world.GetCurrentTime();
  const int32_t first = c.PlayStateAnimation(1, false);
  EXPECT_GE(first, 0);
  EXPECT_EQ(c.lastStateAnimationTime, start);
  Advance(1);
  const TActionEntity* running = c.actionControl.GetCurrentAction();
  ASSERT_NE(running, nullptr) << "the character's tick starts the queued animation";
  // The value returned by PlayStateAnimation is the sequence number of the queued action, which is
  // how the running action is recognised as the one requested.
  EXPECT_EQ(running->sequenceNumber, first);
  EXPECT_EQ(running->GetClassId(), kAnimationAE);
  EXPECT_EQ(running->resource, idle);
  // One tick of 33333 has already passed since the start. 866667 more takes 27 ticks, or 899991,
  // which makes 933324 in total and stays below the full second that the next assertion requires.
  Advance(900000 - 33333);
  ASSERT_LT(world.GetCurrentTime() - start, 1000000);
  EXPECT_EQ(c.PlayStateAnimation(1, false), -1) << "0.9 s later";
  // A refused request leaves the stored time alone, so asking repeatedly does not push the next
  // permitted start further away.
  EXPECT_EQ(c.lastStateAnimationTime, start);
  EXPECT_GE(c.PlayStateAnimation(1, true), 0) << "forced";
  // A forced start ignores the waiting time but still stamps it, so the next unforced request has
  // to wait a full second from here.
  EXPECT_EQ(c.lastStateAnimationTime, world.GetCurrentTime());
  EXPECT_GE(c.PlayStateAnimation(1, true), 0) << "forced again at once";
  EXPECT_EQ(c.PlayStateAnimation(2, true), -1) << "nothing for the situation";
  c.lifeTracker.life = 0.0f;
  EXPECT_EQ(c.PlayStateAnimation(1, true), -1) << "dead";
  c.lifeTracker.life = 10.0f;
  Advance(1000000);
  EXPECT_GE(c.PlayStateAnimation(1, false), 0) << "a second after the forced one";
}

TEST(CharacterAnimationAction, ThePosedAnimationKeepsItBusyForItsLength) {
  AnimationRig rig;
  TEResourceManager manager;
  // A length of 400000 played at speed 2 lasts 200000. Started at local time 5000000, the
  // character is busy until 5200000.
  TERef wave = mixertest::MakeTimedAnimation(400000);
  ASSERT_EQ(manager.RegisterResource(wave.As<TREAnimationResource>(), "[SYSTEM]WAVE\\2", 2), S_OK);
  auto* animation = rig.AddAction<TCAnimationAR>();
  auto* pose = rig.AddAction<TCCustomAR>();
  auto* other = rig.AddAction<TCCustomAR>();
  // Both actions get the same animation resource. The pose is a different action from the one the
  // lookup finds, so the match must come from the shared animation. The cast gives the braced list
  // a single element type, which a range-for over it needs.
  for (TCCustomAR* custom : {static_cast<TCCustomAR*>(animation), pose}) {
    custom->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]WAVE\\2");
    custom->animation.AttachAnimation(custom, &manager);
  }
  animation->animation.SetSpeed(2.0f);
  rig.Bind();
  rig.AddToDefaultSet(animation);
  TCharacterE& c = *rig.character;
  c.currentPose = pose;
  c.localTime = 5000000;
  EXPECT_EQ(c.PlayAnimationAction(0, nullptr), 0);
  EXPECT_EQ(c.animationBusyUntil, 5200000) << "the found action's length";
  // The empty queue is what tells the cases apart: 0 is also a value the later successful start is
  // allowed to return.
  EXPECT_EQ(c.actionControl.GetQueueCount(), 0);
  c.currentPose = other;  // even another pose waits while busy
  // One unit before the end is still busy; at exactly 5200000 the wait is over, so the end time
  // itself is excluded.
  c.localTime = 5199999;
  EXPECT_EQ(c.PlayAnimationAction(0, nullptr), 0);
  EXPECT_EQ(c.actionControl.GetQueueCount(), 0);
  c.localTime = 5200000;
  ASSERT_GE(c.PlayAnimationAction(0, nullptr), 0);
  // -1 marks that no busy time is running, and it is set again once the end has been reached.
  EXPECT_EQ(c.animationBusyUntil, -1);
  ASSERT_EQ(c.actionControl.GetQueueCount(), 1);
  const auto record = Queued(c, 0)->Last<TCAnimationStart>();
  EXPECT_EQ(record.element, &animation->animation);
  EXPECT_EQ(record.primary, wave.Get());
  EXPECT_EQ(record.flag, 1);
  EXPECT_EQ(c.PlayAnimationAction(5, nullptr), 1) << "not busy: the next one starts";
  // The manager is declared after the rig and so destroyed before it, while the actions live on in
  // the rig's resource. The elements therefore let go of their animation here, with the manager
  // still alive.
  for (TCCustomAR* custom : {static_cast<TCCustomAR*>(animation), pose}) custom->animation.DetachAnimation();
}

TEST(CharacterAppearance, AppearanceWithoutModelUsesTheDefault) {
  mixertest::Rig rig;
  TERef secondHeld;
  secondHeld.Adopt(new TREModelResource);
  auto* second = secondHeld.As<TREModelResource>();
  mixertest::BuildPlainSkeleton(&second->frameSet);
  ASSERT_EQ(rig.manager.RegisterResource(second, "[SYSTEM]BODY\\2", 2), S_OK);
  // Equal bounds leave a scale drawn between them no room, so 2 can be expected exactly.
  rig.resource.scaleMin = rig.resource.scaleMax = 2.0f;
  TCharacterE& c = rig.character;
  ASSERT_EQ(rig.Bind(), 0);

  TERef lookHeld;
  lookHeld.Adopt(new TCAppearance);
  auto* look = lookHeld.As<TCAppearance>();
  look->body.SetTargetByName("[SYSTEM]BODY\\2");
  look->body.Attach(look, &rig.manager, nullptr);
  c.appearance = look;
  c.ApplyAppearance();
  EXPECT_EQ(c.mixer.model, second) << "the appearance's own model";
  EXPECT_EQ(c.scale, 2.0f);

  look->body.Detach();
  c.ApplyAppearance();
  EXPECT_EQ(c.mixer.model, rig.model) << "no model of its own: the resource's default";
  c.appearance.ReleaseRef();
  // Empties the mixer first, so that the model found afterwards was put there by RefreshMixerModel
  // and is not left over from the appearance.
  c.mixer.Reset();
  c.RefreshMixerModel();
  EXPECT_EQ(c.mixer.model, rig.model);
  EXPECT_EQ(c.mixer.characterResource, &rig.resource);
}

// A physics component's actors come from the character's model, else from
// its current appearance's.
TEST(CharacterAppearance, ActorsTakeTheAppearancesModelWithoutTheCharactersOwn) {
  mixertest::Rig rig;
  TERef secondHeld;
  secondHeld.Adopt(new TREModelResource);
  auto* second = secondHeld.As<TREModelResource>();
  ASSERT_EQ(rig.manager.RegisterResource(second, "[SYSTEM]BODY\\3", 3), S_OK);
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& c = rig.character;
  EXPECT_EQ(c.GetActorModel(), rig.model);

  TERef lookHeld;
  lookHeld.Adopt(new TCAppearance);
  auto* look = lookHeld.As<TCAppearance>();
  // The appearance is looked up by id in the resource's list. The character's own appearance
  // reference is not set in this test, so id 4 finds this entry and id 5 finds none.
  look->id = 4;
  look->body.SetTargetByName("[SYSTEM]BODY\\3");
  look->body.Attach(look, &rig.manager, nullptr);
  rig.resource.appearances.list.Add(look);
  c.appearanceId = 4;
  EXPECT_EQ(c.GetActorModel(), rig.model) << "its own model first";
  rig.resource.body.Detach();
  EXPECT_EQ(c.GetActorModel(), second) << "without one: the appearance's";
  c.appearanceId = 5;
  EXPECT_EQ(c.GetActorModel(), nullptr) << "no such appearance, no model";
  look->body.Detach();
}

// Feeds the function the directions where a division would give infinity or no number, along with
// ordinary ones and ones that leave the range 0 to 1.
TEST(CharacterPoseInput, ForwardShareNeverDividesByZero) {
  const TEVector3 z = {0.0f, 0.0f, 1.0f};
  const TEVector3 x = {1.0f, 0.0f, 0.0f};
  const TEVector3 none = {0.0f, 0.0f, 0.0f};
  const TEVector3 diagonal = {0.6f, 0.0f, 0.8f};
  struct Case {
    TEVector3 motion, facing, move;
    float share;
  };
  // The rows fit (motion · facing) / (motion · move), clamped to 0..1, with 0 when the divisor is
  // 0. For the diagonal row that is 0.8 / (0.36 + 0.64) = 0.8; for the shortened move it is 1 /
  // 0.5 = 2, clamped to 1.
  const Case cases[] = {
      {z, z, z, 1.0f},
      {diagonal, z, diagonal, 0.8f},
      {none, z, z, 0.0f},      // no motion direction
      {z, z, none, 0.0f},      // no move direction
      {z, z, x, 0.0f},         // perpendicular: x / 0
      {z, x, x, 0.0f},         // perpendicular: 0 / 0
      {z, z, {0.0f, 0.0f, 0.5f}, 1.0f},  // clamped from 2
      {z, {0.0f, 0.0f, -1.0f}, z, 0.0f}, // clamped from -1
  };
  for (const Case& test : cases) {
    const float share = ComputeForwardShare(test.motion, test.facing, test.move);
    EXPECT_FALSE(std::isnan(share));
    EXPECT_NEAR(share, test.share, 1e-6f);
  }
}

TEST(CharacterPoseInput, AnUnseenCharactersPoseIsEvaluatedNow) {
  mixertest::Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& c = rig.character;
  c.mixer.owner = &c;
  c.stateFlags |= TCharacterE::kStateActive;
  c.visibilityState = 2;  // no player's view sees it
  c.motion.slope = 0.25f;
  TCMixerUpdate earlier;
  earlier.time = 1000;
  // Puts the mixer into the pending state by hand, so that the cleared flag afterwards can be
  // credited to UpdateMixerPose.
  c.mixer.DeferPose(earlier);
  ASSERT_TRUE(c.mixer.posePending);
  c.UpdateMixerPose(2000, 1000, false);
  EXPECT_FALSE(c.mixer.posePending) << "never deferred for want of a viewer";
  EXPECT_FLOAT_EQ(c.mixer.leanAngle, 0.25f) << "the motion state's values reach the mixer";

  c.stateFlags &= ~TCharacterE::kStateActive;
  // The update above cleared the pending flag, so it is set again; otherwise the check below could
  // not tell a pose left alone from one evaluated.
  c.mixer.DeferPose(earlier);
  c.UpdateMixerPose(3000, 1000, true);
  EXPECT_TRUE(c.mixer.posePending) << "an inactive character's pose is left alone";
}

}  // namespace

namespace {

TEST(CharacterPoseAnimation, LoopsOnTheBaseTrackAtARandomisedSpeed) {
  mixertest::Rig rig;
  TERef idle = mixertest::MakeTimedAnimation(2000000);
  ASSERT_EQ(rig.manager.RegisterResource(idle.As<TREAnimationResource>(), "[SYSTEM]IDLE\\7", 7), S_OK);
  TERef poseHeld;
  poseHeld.Adopt(new TCCustomAR());
  auto* pose = poseHeld.As<TCCustomAR>();
  TCharacterE& c = rig.character;
  EXPECT_EQ(c.PlayPoseAnimation(pose), -1) << "no animation";
  EXPECT_EQ(c.PlayPoseAnimation(nullptr), -1);
  pose->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]IDLE\\7");
  pose->animation.AttachAnimation(pose, &rig.manager);
  pose->animation.SetSpeed(2.0f);
  ASSERT_EQ(rig.Bind(), 0);
  // The slot must exist before SeedRandom, which the loop uses to make the draws repeatable.
  if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  for (uint32_t seed : {1u, 77u, 4000u}) {
    // Seeded twice with the same value: the first draw computes the expected factor, the second
    // gives PlayPoseAnimation the same number. This holds only while the speed is the first random
    // number that function draws. The factor runs from 0.8 to 1.3, so a speed of 2 ends up between
    // 1.6 and 2.6.
    SeedRandom(seed);
    const float factor = 0.8f + 0.5f * RandomUnit();
    SeedRandom(seed);
    ASSERT_GE(c.PlayPoseAnimation(pose), 0);
    const TRETrackAM* track = c.mixer.GetTrack(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetAnimation(), idle.Get());
    EXPECT_FLOAT_EQ(track->GetSpeed(), 2.0f * factor) << seed;
    EXPECT_GE(track->GetSpeed(), 1.6f);
    EXPECT_LE(track->GetSpeed(), 2.6f);
  }
  // A pack's fade-in outside the range saturates.
  for (const float fade : {1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f}) {
    // Converting such a float straight to an integer time is undefined in C++, so huge, negative
    // and not-a-number values each get a run; the animation must still start.
    pose->animation.SetFadeIn(fade);
    EXPECT_GE(c.PlayPoseAnimation(pose), 0) << fade;
  }
  pose->animation.DetachAnimation();
}

TEST(CharacterAnimationAction, DefaultAnimationStartsTheFoundElement) {
  AnimationRig rig;
  TEResourceManager manager;
  TERef wave = mixertest::MakeTimedAnimation(400000);
  ASSERT_EQ(manager.RegisterResource(wave.As<TREAnimationResource>(), "[SYSTEM]WAVE\\2", 2), S_OK);
  auto* animation = rig.AddAction<TCAnimationAR>();
  rig.Bind();
  EXPECT_EQ(rig.character->PlayDefaultAnimation(nullptr), -1) << "no animation action in any source";
  rig.AddToDefaultSet(animation);
  EXPECT_EQ(rig.character->PlayDefaultAnimation(nullptr), -1) << "its element has no animation";
  animation->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]WAVE\\2");
  animation->animation.AttachAnimation(animation, &manager);
  ASSERT_GE(rig.character->PlayDefaultAnimation(nullptr), 0);
  // Index 0 is the successful start, which also shows that the two refused calls before it queued
  // nothing.
  const auto record = Queued(*rig.character, 0)->Last<TCAnimationStart>();
  EXPECT_EQ(record.element, &animation->animation);
  EXPECT_EQ(record.primary, wave.Get());
  EXPECT_EQ(Queued(*rig.character, 0)->queueFlags, 9);
  animation->animation.DetachAnimation();
}

// A strike action that keeps the last query it was asked.
class RecordingStrike : public TCStrikeAR {
 public:
  // Records the query and then leaves the answer to the real strike matching, so the spy does not
  // change which action is found. Being const, it can write its records only because they are
  // mutable.
  bool MatchesQuery(const TCActionQuery& query) const override {
    seen = query;
    ++asked;
    return TCStrikeAR::MatchesQuery(query);
  }
  // Overwritten by each call and meaningful only once asked is above 0.
  mutable TCActionQuery seen;
  mutable int32_t asked = 0;
};

class ArmedCharacter : public TCharacterE {
 public:
  // A fixed, recognisable number, so the test can see that the query's weapon kind came from the
  // striker.
  int32_t GetWeaponKind() override { return 7; }
};

// The strike of a running strike: a strike query (kind 2, option 1, every
// filter open) with the striker's weapon kind, the strike context, the
// target and the stance, asked of the strike's set first, then the
// striker's other sources down to the resource's own default set.
TEST(CharacterActionLookup, AStrikeIsSoughtInTheStrikesSetThenTheStrikersSources) {
  // Sets things up by hand instead of using the rig, because the rig creates a plain character and
  // this test needs the armed one as the striker.
  RegisterEntityClasses();
  RegisterCharacterClasses();
  if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  TCharacterR resource;
  // The list holds its own reference, so the one from creation is released at once; the returned
  // pointer is borrowed from the resource.
  auto add = [&resource](TEObject* made) {
    resource.actionList.Add(made);
    made->Release();
    return made;
  };
  add(new TCAnimationAR);
  auto* ofSet = static_cast<RecordingStrike*>(add(new RecordingStrike));
  auto* ofResource = static_cast<RecordingStrike*>(add(new RecordingStrike));
  ASSERT_EQ(resource.ResolveLinks(), 0);
  TERef itemHeld;
  itemHeld.Adopt(new TCActionSetItem());
  itemHeld.As<TCActionSetItem>()->actionId = ofResource->actionId;
  resource.actionManager.defaultSet->items.Add(itemHeld.Get());
  resource.actionManager.defaultSet->ResolveItems();
  TERef strikerHeld, targetHeld;
  strikerHeld.Adopt(new ArmedCharacter);
  targetHeld.Adopt(new TCharacterE);
  auto* striker = strikerHeld.As<TCharacterE>();
  auto* target = targetHeld.As<TCharacterE>();
  ASSERT_EQ(striker->BindResource(&resource), 0);

  TCActionSelection strikeSet;
  strikeSet.actionLink.actionId = ofSet->actionId;
  strikeSet.Resolve(&resource.actionManager);
  TCStrikeContext strike;
  strike.character = striker;
  strike.actionSet = &strikeSet;
  strike.stance = 0x21;
  EXPECT_EQ(resource.FindStrikeAction(strike, target), ofSet);
  // Fatal on purpose: without at least one call, the recorded query below would hold nothing worth
  // comparing.
  ASSERT_GT(ofSet->asked, 0);
  const TCActionQuery& query = ofSet->seen;
  EXPECT_EQ(query.classId, TCStrikeAR::kClassId);
  EXPECT_EQ(query.exact, 0);
  EXPECT_EQ(query.mode, 2);
  EXPECT_EQ(query.option, 1);
  EXPECT_EQ(query.conditions, 0xffffffffu);
  EXPECT_EQ(query.weaponKind, 7) << "the striker's weapon";
  // The query carries the address of the caller's own strike context, not a copy, so it is usable
  // only as long as that context lives.
  EXPECT_EQ(query.context, reinterpret_cast<TEObject*>(&strike));
  EXPECT_EQ(query.target, target);
  EXPECT_EQ(query.stance, 0x21u);

  // Without a set of its own the striker's sources end at the resource's
  // default set; with no target the query names none.
  strike.actionSet = nullptr;
  EXPECT_EQ(resource.FindStrikeAction(strike, nullptr), ofResource);
  EXPECT_EQ(ofResource->seen.target, nullptr);
  strike.character = nullptr;
  EXPECT_EQ(resource.FindStrikeAction(strike, target), nullptr) << "no striker";
  // The character lets go of the resource before the resource releases its links, the same order
  // the rig's destructor keeps.
  striker->BindResource(nullptr);
  resource.ReleaseLinks();
}

}  // namespace
