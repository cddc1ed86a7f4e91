// The stumbles on a character in the world, through the paths the program
// takes: a stumble request forces the kind's stumble-back behaviour, which
// the behaviour step starts (event 29, no debug line) and which ends with
// its action; a hard hit's queued stumble ends with its action too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Combat/StumbleBehaviors.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "testsupport/DebugCapture.h"

namespace stumbleruntest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;
using startertest::RecordingAction;

// The two values serve only as template arguments of the fake action resource that SetUp puts in
// the kind's action list.
constexpr uint32_t kStumbleAR = 0x464767, kStumbleAE = 0x464768;

// One kind with one action, one stumble resource and one empty mode, and a single character of it
// placed in the world. The tests send requests to the character and let the behaviour manager pick
// them up in Step, so nothing here starts a behaviour by hand except the null checks at the very
// end.
class StumbleRun : public BehaviorWorldFixture {
 protected:
  // The order matters: the kind gets its action, stumble resource and mode before ResolveLinks,
  // its default set is filled and resolved next, and only then is the character placed and given
  // its behaviours.
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // FillAnswer is shared by the recording actions rather than owned by a test, so it is set to 0
    // both here and in TearDown, and no answer carries over from one test to the next.
    RecordingAction::FillAnswer() = 0;
    // The second argument is the length of the script text: "return true" has 11 characters.
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    // Each script run appends its event number, which lets the tests compare the whole list and so
    // catch an extra or repeated event. The lambda captures this fixture, so TearDown has to clear
    // it.
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
    TERef action;
    action.Adopt(new FakeResource<kStumbleAR, kStumbleAE>());
    action.As<TCActionR>()->actionId = 7;
    kind.actionList.Add(action.Get());
    TERef stumble;
    stumble.Adopt(new TStumbleBackBR);
    stumble.As<TStumbleBackBR>()->id = 1;
    kind.behaviorResources.resources.Add(stumble.Get());
    // An empty default mode: the step picks from the forced list.
    TERef mode;
    mode.Adopt(new TCBehaviorMode);
    mode.As<TCBehaviorMode>()->name = "DEFAULT";
    mode.As<TCBehaviorMode>()->isDefault = 1;
    kind.behaviorResources.modes.Add(mode.Get());
    ASSERT_EQ(kind.ResolveLinks(), 0);
    TERef item;
    item.Adopt(new TCActionSetItem());
    // The item carries the same id, 7, as the action added to the kind's list above. ResolveItems
    // then has to run after the item is added, or the set would not link it to that action.
    item.As<TCActionSetItem>()->actionId = 7;
    kind.actionManager.defaultSet->items.Add(item.Get());
    kind.actionManager.defaultSet->ResolveItems();
    character = PlaceKind(&kind, 10, 10);
    character->flags |= TKZEntity::kFlagActive;
    // The quaternion is the identity, given to both transforms so that the character starts
    // unrotated in each.
    character->worldTransform.rotation = character->layerTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    character->behaviorManager.CreateBehaviors(character);
    character->behaviorManager.SetDefaultMode();
  }
  // The script callback goes first, then each held character drops its actions and behaviours
  // while the world still exists. The manager's character pointer is set again after Clear, so it
  // is in place for the base teardown. The kind releases its links last, after that teardown.
  void TearDown() override {
    world.Scripts()->onRun = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;
    }
    RecordingAction::FillAnswer() = 0;
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  // Moves the clock on by 33333 µs, about a thirtieth of a second, and passes both the new time
  // and the step: 33333 in the first call, 66666 in the second.
  void Step() { character->behaviorManager.Update(now += 33333, 33333); }
  // The action the running behaviour holds succeeds.
  void FinishHeldAction(int32_t id) {
    // The event goes in through the character, and the id must be the running behaviour's actionId
    // to match. The tests look for the end of the behaviour only after a further Step.
    TCActionEvent event;
    event.kind = TCActionEvent::kSucceeded;
    event.sequenceNumber = id;
    character->OnActionEvent(event);
  }

  TCharacterR kind;
  TCharacterE* character = nullptr;
  std::vector<int32_t> events;
  int64_t now = 0;
};

TEST_F(StumbleRun, AStumbleRequestRunsTheKindsStumbleUntilItsActionEnds) {
  const TEVector3 at = character->GetWorldTransform().position;
  testsupport::DebugCapture capture;
  ASSERT_EQ(character->StumbleBack({at.x, at.y, at.z - 2.0f}, 1.0f), 0);
  Step();
  // The cast gives null both when nothing runs and when another type of behaviour runs, so one
  // assertion covers the two.
  auto* running = dynamic_cast<TStumbleBackBE*>(character->behaviorManager.GetRunning());
  ASSERT_NE(running, nullptr) << "forced and started";
  ASSERT_GE(running->actionId, 0);
  EXPECT_EQ(events, (std::vector<int32_t>{TStumbleBackBE::kEventStumbledBack}));
  EXPECT_FALSE(capture.Contains(4, "failed to stumble")) << "no debug line when an action starts";
  Step();
  EXPECT_EQ(character->behaviorManager.GetRunning(), running) << "held while its action runs";
  FinishHeldAction(running->actionId);
  Step();
  // After this Step the old pointer is only compared, not followed, since the behaviour may have
  // been let go.
  EXPECT_NE(character->behaviorManager.GetRunning(), running) << "ended with its action";
  EXPECT_EQ(events, (std::vector<int32_t>{TStumbleBackBE::kEventStumbledBack})) << "29 once";
}

// Unlike the stumble request, the hard hit needs no resource of its own in this kind: SetUp adds
// only a stumble-back one.
TEST_F(StumbleRun, AHardHitsStumbleEndsWithItsAction) {
  const TEVector3 at = character->GetWorldTransform().position;
  ASSERT_EQ(character->StartHitHard({at.x + 2.0f, at.y, at.z}), 0);
  Step();
  auto* running = dynamic_cast<THitHardBE*>(character->behaviorManager.GetRunning());
  ASSERT_NE(running, nullptr) << "queued and started";
  ASSERT_GE(running->actionId, 0);
  EXPECT_TRUE(events.empty()) << "a hard hit raises no stumble event";
  FinishHeldAction(running->actionId);
  Step();
  EXPECT_NE(character->behaviorManager.GetRunning(), running) << "ended with its action";
  // This local hides the fixture's list of the same name for the rest of the test. TearDown still
  // walks the fixture's list.
  TERef held;
  held.Adopt(new THitHardBE);
  held.As<THitHardBE>()->sourcePoint = at;
  EXPECT_EQ(held.As<THitHardBE>()->Start(nullptr), -1) << "no character";
  TERef stumble;
  stumble.Adopt(new TStumbleBackBE);
  stumble.As<TStumbleBackBE>()->sourcePoint = at;
  EXPECT_EQ(stumble.As<TStumbleBackBE>()->Start(nullptr), -1) << "no character";
}

}  // namespace stumbleruntest
