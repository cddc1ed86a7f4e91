// The component and world-object commands as a level script calls them:
// components by name, the pressure plate's count, forced slides, state
// objects set without waking frozen ones, guard markers and the next-hit
// switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Components/ForcedSlide.h"
#include "game/Components/PressurePlate.h"
#include "game/Objects/States/StateObject.h"
#include "game/Script/ComponentCommands.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Entity/KZEntityComponent.h"
#include "testsupport/DebugCapture.h"

namespace component_command_tests {

// Stands in for a component that is neither a pressure plate nor a slide. The plate and slide
// tests use it as the wrong type, and the trigger test reads its count to see which components a
// command reached.
class CountingComponent : public TKZEComponentE {
 public:
  void Trigger() override { ++triggered; }
  int32_t triggered = 0;
};

class ComponentCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    crate = Make<TLocalEntity>("CRATE");
  }
  // Asks for the first component again on each pass, since a removal changes the list. The vectors
  // release their references later, when the fixture object is destroyed after TearDown, so a
  // component outlives its removal here.
  void TearDown() override {
    while (TKZEComponentE* first = crate->GetFirstComponent()) crate->RemoveComponent(first);
    ScriptCommandTest::TearDown();
  }
  // A component of the crate under the resource name (none for null).
  template <class T>
  T* Add(const char* name, bool enabled = true) {
    // The vector may move its references when it grows, but the raw pointers taken below point at
    // the objects themselves and stay good.
    resourcesKept.emplace_back();
    resourcesKept.back().Adopt(new TKZEComponentR);
    auto* resource = resourcesKept.back().As<TKZEComponentR>();
    if (name) resource->SetName(name);
    componentsKept.emplace_back();
    componentsKept.back().Adopt(new T);
    T* component = componentsKept.back().template As<T>();
    component->resource = resource;
    // Cleared before the component is added, so the crate never sees it enabled.
    if (!enabled) component->flags &= ~TKZEComponentE::kFlagEnabled;
    crate->AddComponent(component);
    return component;
  }
  TLocalEntity* crate = nullptr;
  std::vector<TERef> resourcesKept, componentsKept;
};

TEST_F(ComponentCommandTest, TriggerTakesActiveComponentsOfTheNameInAnyCase) {
  auto* lever = Add<CountingComponent>("LEVER");
  auto* idle = Add<CountingComponent>("LEVER", false);
  auto* unnamed = Add<CountingComponent>(nullptr);
  // Of the three calls one matches: 'lever' finds LEVER despite its case, while the missing name
  // and 'other' find nothing. That is why the count below is 1.
  Run("TriggerComponent('CRATE', 'lever') TriggerComponent('CRATE') TriggerComponent('CRATE', 'other')");
  EXPECT_EQ(1, lever->triggered);
  EXPECT_EQ(0, idle->triggered) << "an inactive component is not triggered";
  EXPECT_EQ(0, unnamed->triggered) << "a missing name matches none";
  // Enabling has to reach inactive components, unlike triggering, or a component once disabled
  // could not be switched on again by name.
  Run("EnableComponent('CRATE', 'Lever')");
  EXPECT_TRUE(idle->IsEnabled());
  Run("DisableComponent('CRATE', 'LEVER')");
  EXPECT_FALSE(lever->IsEnabled());
  // The idle component was enabled a moment ago, so this shows that one call disables both
  // components of the name, not just the first.
  EXPECT_FALSE(idle->IsEnabled());
  EXPECT_TRUE(unnamed->IsEnabled());
}

TEST_F(ComponentCommandTest, PressurePlateCountOrMinusOneWithTheLevelTwoMessage) {
  {
    testsupport::DebugCapture log;
    // The crate has no components yet. A missing object gives the same -1 further down, so a
    // script cannot tell the two cases apart by the number.
    EXPECT_EQ(-1, Number("GetNumEntitiesOnPressurePlate('CRATE')"));
    EXPECT_TRUE(log.Contains(
        kDebugProgress, "YOU CAN'T CALL GetNumEntitiesOnPressurePlate ON CRATE! IT'S NOT A PRESSURE PLATE!"));
    EXPECT_EQ(-1, Number("GetNumEntitiesOnPressurePlate('NOBODY')"));
  }
  Add<CountingComponent>("OTHER");
  Add<TPressurePlateCE>("PLATE", false)->count = 3;
  EXPECT_EQ(3, Number("GetNumEntitiesOnPressurePlate('CRATE')")) << "the first plate, active or not";
}

TEST_F(ComponentCommandTest, SlideSpeedAndDirectionOnActiveForcedSlidesOfTheName) {
  auto* slide = Add<TForcedSlideDWPCE>("SLIDE");
  auto* idle = Add<TForcedSlideDWPCE>("SLIDE", false);
  // A value that no row below writes, so any write to the inactive slide would show at the end.
  idle->strength = 7.0f;
  // Negative speeds become 0, 1e300 is capped at 3.0e38, which still fits a float, and 0/0 is NaN
  // in Lua and becomes 0. Each row after the first expects another value than the row before it,
  // so a call that wrote nothing would fail.
  const struct {
    const char* script;
    float strength;
  } speeds[] = {{"SetSlideSpeed('CRATE', 'slide', 2.5)", 2.5f},
                {"SetSlideSpeed('CRATE', 'SLIDE', -1)", 0.0f},
                {"SetSlideSpeed('CRATE', 'SLIDE', 1e300)", 3.0e38f},
                {"SetSlideSpeed('CRATE', 'SLIDE', 0/0)", 0.0f}};
  for (const auto& c : speeds) {
    Run(c.script);
    EXPECT_EQ(c.strength, slide->strength) << c.script;
  }
  EXPECT_EQ(7.0f, idle->strength);
  const struct {
    const char* word;
    int32_t code;
  } words[] = {{"LastJumpZone", 0}, {"USEEMBEDDED", 1}, {"z+", 2},  {"Z-", 3},
               {"x+", 4},           {"X-", 5},          {"none", 6}};
  for (const auto& c : words) {
    // No word has the code -7, so a word that is not recognized leaves it standing and fails the
    // row.
    slide->mode = -7;
    Run(std::string("SetSlideDirection('CRATE', 'SLIDE', '") + c.word + "')");
    EXPECT_EQ(c.code, slide->mode) << c.word;
  }
  // An axis letter without its sign is no direction; -1 marks both this and a null word.
  EXPECT_EQ(-1, SlideDirectionCode("X"));
  EXPECT_EQ(-1, SlideDirectionCode(nullptr));
}

TEST_F(ComponentCommandTest, SlideMessages) {
  Add<CountingComponent>("BOARD");
  testsupport::DebugCapture log;
  // Both the object and the word are unknown, yet the word alone is reported: it is checked before
  // any lookup.
  Run("SetSlideDirection('NOBODY', 'SLIDE', 'up')");
  EXPECT_TRUE(log.Contains(kDebugWarning, "direction name up, direction not recognized!"));
  EXPECT_FALSE(log.Contains(kDebugWarning, "not found!")) << "an unknown word is not looked up";
  // The one BOARD is a counting component, so the call warns twice: once for the wrong type, and
  // once because no slide was set in the end.
  Run("SetSlideSpeed('CRATE', 'BOARD', 1)");
  EXPECT_TRUE(
      log.Contains(kDebugWarning, "SetSlideSpeed failed to set a component with alias BOARD, wrong type!"));
  EXPECT_TRUE(
      log.Contains(kDebugWarning, "SetSlideSpeed failed to set a component with alias BOARD, not found!"));
  auto* slide = Add<TForcedSlideDWPCE>("BOARD");
  log.Messages();
  // A fresh capture is needed because the first one has already seen a "not found!" message, which
  // the last check must not find.
  testsupport::DebugCapture again;
  Run("SetSlideDirection('CRATE', 'BOARD', 'X-')");
  EXPECT_EQ(5, slide->mode);
  EXPECT_TRUE(again.Contains(kDebugWarning, "wrong type!"));
  EXPECT_FALSE(again.Contains(kDebugWarning, "not found!")) << "one set component is enough";
}

// Keeps every message it is sent, then answers as its class does.
class RecordingState : public TStateOE {
 public:
  void Notify(TENotifyMessage* message) override {
    // Copied before the base class handles it, so the record shows the message as it was sent. A
    // null message is passed on but not recorded.
    if (message) received.push_back(*message);
    TStateOE::Notify(message);
  }
  std::vector<TENotifyMessage> received;
};

TEST_F(ComponentCommandTest, StateNonClonedReachesTheFrozenObjectItself) {
  auto* gate = Make<RecordingState>("GATE");
  gate->flags |= TKZEntity::kFlagPaused;
  // The state is cut to a whole number, so 3.7 sends 3. The flag is 0 for the boolean false alone:
  // a 0, a text or a missing argument sends 1.
  const struct {
    const char* script;
    intptr_t state, flag;
  } cases[] = {{"SetStateNonCloned('GATE', 1, 0)", 1, 1},
               {"SetStateNonCloned('GATE', 2)", 2, 1},
               {"SetStateNonCloned('GATE', 3.7, false)", 3, 0},
               {"SetStateNonCloned('GATE', 4, 'no')", 4, 1}};
  for (const auto& c : cases) {
    // Emptied for each row, so the size check proves that one call sends exactly one message.
    gate->received.clear();
    Run(c.script);
    ASSERT_EQ(1u, gate->received.size()) << c.script;
    EXPECT_EQ(TStateOE::kMessageSetState, gate->received[0].code);
    EXPECT_EQ(c.state, gate->received[0].words[2]) << c.script;
    EXPECT_EQ(c.flag, gate->received[0].words[3]) << c.script;
  }
  // The last state sent was 4. Reading 5 shows that the answer comes from the animation state's
  // current index and not from the last message.
  gate->animationState.currentIndex = 5;
  EXPECT_EQ(5, Number("GetStateNonCloned('GATE')"));
  EXPECT_EQ(0, Number("GetStateNonCloned('NOBODY')"));
}

TEST_F(ComponentCommandTest, NextHitSwitchAndGuardMarkerLookups) {
  // The crate is no character; the call has to get through without one.
  Run("SetInvulnerableForHit('CRATE')");
  auto* orc = Make<TCharacterE>("ORC");
  Run("SetInvulnerableForHit('ORC')");
  EXPECT_EQ(1, orc->GetOwnLifeTracker()->skipNextHit);
  // Compared with false inside Lua, where nil == false does not hold, so the command must return a
  // real boolean.
  EXPECT_TRUE(Returns("return MakeMinionGuardMarker('ORC', 'CRATE') == false"));
}

// The commands whose receivers have not arrived answer "not available".
TEST_F(ComponentCommandTest, TaskObjectAndGateStateCommandsWait) {
  testsupport::DebugCapture log;
  // No GATE exists in this test, and the message comes all the same.
  Run("SetGnomeHoleEnabled('CRATE', true) PlayGateEntryState('GATE')");
  EXPECT_TRUE(log.Contains(kDebugProgress, "Script command not available: SetGnomeHoleEnabled"));
  EXPECT_TRUE(log.Contains(kDebugProgress, "Script command not available: PlayGateEntryState"));
}

}  // namespace component_command_tests
