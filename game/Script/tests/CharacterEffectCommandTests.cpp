// The effect, target priority and shared-vision commands as a level script
// calls them: which effect each type starts, when one counts as active,
// the resist bonus and its end, the priority slots and the forget delays.
#include <gtest/gtest.h>

#include <string>

#include "base/Object/ESettings.h"
#include "base/System/EDebug.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Components/InteractionResource.h"
#include "game/Entity/Values/CustomTargetPriorities.h"
#include "game/Objects/Objects.h"
#include "game/Script/CharacterEffectCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace character_effect_tests {

// Drives the effect, priority, shared-vision and interaction commands from Lua and checks the
// objects behind them: the effects on a character "ORC", the priority slots, the delays kept by a
// group and the partner of a running interaction. The tests also set state directly, such as an
// effect's activated mark or the running behaviour, to reach cases the script alone does not set
// up. Refused calls are mostly recognised by their log, so a capture has to be open before the
// script runs; the helper here counts the captured messages that carry the stack trace heading.
int32_t CountTraces(testsupport::DebugCapture& capture) {
  int32_t traces = 0;
  for (const std::string& m : capture.Messages()) traces += m.find("Script stack trace") != std::string::npos;
  return traces;
}

class CharacterEffectTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    orc = Make<TCharacterE>("ORC");
    orc->effects.owner = orc;  // as while the character is in the world
    orc->lifeTracker.life = 10.0f;
    Make<TLocalEntity>("TORCH");
  }
  void TearDown() override {
    // The effects go while their owner is still set, and the owner is cleared before the base
    // tear-down deals with the entities.
    orc->effects.RemoveAllEffects();
    orc->effects.owner = nullptr;
    ScriptCommandTest::TearDown();
  }
  // Relies on new effects being added at the end of the list; null when there are none.
  TCEffect* Newest() const {
    return orc->effects.effects.empty() ? nullptr : orc->effects.effects.back().As<TCEffect>();
  }
  TCharacterE* orc = nullptr;
};

// Each type starts its own class; 12 and numbers outside 1-13 start none.
TEST_F(CharacterEffectTest, EachEffectTypeStartsItsClass) {
  // Starts and ends one or more steps outside 1-13, so both edges of the range are tried along
  // with the gap at 12.
  for (int32_t type = -1; type <= 14; ++type) {
    // Leaves the count at 0, so that a count of 1 below can only come from this round's call.
    orc->effects.RemoveAllEffects();
    Run("TriggerCharacterEffect('ORC', " + std::to_string(type) + ", 'TORCH')");
    const uint32_t classId = ScriptEffectClass(type);
    if (type < 1 || type > 13 || type == 12) {
      EXPECT_EQ(0, orc->effects.GetCount()) << type;
      continue;
    }
    ASSERT_EQ(1, orc->effects.GetCount()) << type;
    EXPECT_EQ(classId, Newest()->GetClassId()) << type;
    EXPECT_EQ("TORCH", std::string(Newest()->source.As<TKZEntity>()->alias)) << type;
  }
  // The loop compares the command only with ScriptEffectClass(), so these lines pin three of its
  // answers to named classes. Type 12 has a class although TriggerCharacterEffect starts nothing
  // for it; RemoveCharacterEffect accepts 12 to end the resist bonuses.
  EXPECT_EQ(TCBurningDE::kClassId, ScriptEffectClass(1));
  EXPECT_EQ(TCScriptBonusEffect::kClassId, ScriptEffectClass(12));
  EXPECT_EQ(TCSubdueDE::kClassId, ScriptEffectClass(13));
}

// A source that is not found is reported and the stun starts without one,
// active at once.
TEST_F(CharacterEffectTest, AMissingSourceStillStuns) {
  testsupport::DebugCapture capture;
  Run("TriggerCharacterEffect('ORC', EFFECT_STUN, 'NOBODY')");
  ASSERT_EQ(1, orc->effects.GetCount());
  EXPECT_EQ(TCStunnedDE::kClassId, Newest()->GetClassId());
  EXPECT_EQ(nullptr, Newest()->source.Get());
  EXPECT_EQ(1, CountTraces(capture));
  // Nothing here sets the activated mark by hand: the stun has to count as active straight after
  // the call, even with no source.
  EXPECT_TRUE(Returns("return IsCharacterEffectActive('ORC', EFFECT_STUN)"));
}

// Damage effects count once activated; the markers by being there.
TEST_F(CharacterEffectTest, ActiveMeansActivatedForDamageEffectsAndPresentForMarkers) {
  Run("TriggerCharacterEffect('ORC', EFFECT_BURN) TriggerCharacterEffect('ORC', 5)");
  // The search is by exact class id, which is what makes the static_cast valid.
  auto* burning = static_cast<TCBurningDE*>(orc->effects.FindExact(TCBurningDE::kClassId));
  ASSERT_NE(nullptr, burning);
  // Forces the case where the burn is in the list but not activated, so type 1 must read false.
  // Type 5 is a marker and reads true by its presence alone, and type 6 was never started.
  burning->activated = 0;
  EXPECT_TRUE(Returns("return IsCharacterEffectActive('ORC', 1) == false and IsCharacterEffectActive('ORC', 5) "
                      "and IsCharacterEffectActive('ORC', 6) == false and IsCharacterEffectActive('NOBODY', 5) == false"));
  burning->activated = 1;
  EXPECT_TRUE(Returns("return IsCharacterEffectActive('ORC', 1)"));
}

// Each resist sits alone in its bonus, capped at 1; the three "all" types
// are refused with the message; removing type 12 ends every bonus.
TEST_F(CharacterEffectTest, ResistBonusesSetOneChannelAndEndTogether) {
  // The script's damage type is not the channel number, so the rows spell out the pairs, for
  // example type 2 for knockback and 9 for stealth. Types 0, 16 and -3 all end up on the physical
  // channel. The first row asks for 2.5 and gets 1.
  const struct {
    const char* script;
    int32_t channel;
    float value;
  } cases[] = {
      {"TriggerCharacterResistEffect('ORC', 2.5, 1)", kChannelFire, 1.0f},
      {"TriggerCharacterResistEffect('ORC', 0.25, 0)", kChannelPhysical, 0.25f},
      {"TriggerCharacterResistEffect('ORC', 0.5, 16)", kChannelPhysical, 0.5f},
      {"TriggerCharacterResistEffect('ORC', 0.5, -3)", kChannelPhysical, 0.5f},
      {"TriggerCharacterResistEffect('ORC', 0.5, 2)", kChannelKnockback, 0.5f},
      {"TriggerCharacterResistEffect('ORC', 0.5, 9)", kChannelStealth, 0.5f},
      {"TriggerCharacterResistEffect('ORC', 0.5, 12)", kChannelSubdue, 0.5f},
  };
  for (const auto& c : cases) {
    orc->effects.RemoveAllEffects();
    Run(c.script);
    ASSERT_EQ(1, orc->effects.GetCount()) << c.script;
    auto* bonus = dynamic_cast<TCScriptBonusEffect*>(Newest());
    ASSERT_NE(nullptr, bonus) << c.script;
    // Checks all channels, not just the one set: for the first row the fire channel must hold 1
    // and the rest 0. Exact comparison works because 0.25, 0.5 and 1 have exact float values.
    for (int32_t k = 0; k < kDamageChannelCount; ++k)
      EXPECT_EQ(k == c.channel ? c.value : 0.0f, bonus->resistMod.values[k]) << c.script << " channel " << k;
  }
  orc->effects.RemoveAllEffects();
  for (int32_t type : {13, 14, 15}) {
    // A new capture for each type, so the warning has to come from this call and not from an
    // earlier round.
    testsupport::DebugCapture capture;
    Run("TriggerCharacterResistEffect('ORC', 0.5, " + std::to_string(type) + ")");
    EXPECT_TRUE(capture.Contains(kDebugWarning, "TriggerCharacterResistEffect given an invalid damage type!"));
    EXPECT_EQ(0, CountTraces(capture));
  }
  EXPECT_EQ(0, orc->effects.GetCount());
  // Two resist bonuses and a marker that is no bonus, so that the removal has something to end and
  // something to leave alone.
  Run("TriggerCharacterResistEffect('ORC', 0.5, 1) TriggerCharacterResistEffect('ORC', 0.5, 3) "
      "TriggerCharacterEffect('ORC', 5)");
  Run("RemoveCharacterEffect('ORC', 12)");
  int32_t bonuses = 0;
  for (const TERef& e : orc->effects.effects) {
    auto* effect = e.As<TCEffect>();
    if (effect->IsKindOf(TCScriptBonusEffect::kClassId)) {
      ++bonuses;
      // The removal marks a bonus as ended and the effect can still be in the list, hence the look
      // at the mark and not at the count.
      EXPECT_EQ(1, effect->ended);
    } else {
      EXPECT_EQ(0, effect->ended) << "the drunk marker stays";
    }
  }
  // Keeps the loop from passing on a list without bonuses. The lower bound of 1 leaves open how
  // many bonus effects the two resist calls end up as.
  EXPECT_GE(bonuses, 1);
}

// Slots 0-7 on characters and damage objects; a slot outside them or a
// negative priority writes the stack trace only.
TEST_F(CharacterEffectTest, TargetPrioritySlots) {
  auto* barrel = Make<TDamageOE>("BARREL");
  // Uses the last slot on the character and the first on the damage object, the two ends of the
  // valid range.
  Run("EnableCustomTargetPriority('ORC', 7, 40) EnableCustomTargetPriority('BARREL', 0, 3)");
  EXPECT_TRUE(Returns("return GetCustomTargetPriority('ORC', 7) == 40 and IsCustomTargetPriorityEnabled('ORC', 7) "
                      "and GetCustomTargetPriority('BARREL', 0) == 3 and GetCustomTargetPriority('ORC', 0) == 0"));
  for (const char* script : {"EnableCustomTargetPriority('ORC', 8, 1)", "EnableCustomTargetPriority('ORC', -1, 1)",
                             "EnableCustomTargetPriority('ORC', 1, -1)", "DisableCustomTargetPriority('ORC', 8)"}) {
    testsupport::DebugCapture capture;
    Run(script);
    EXPECT_EQ(1, CountTraces(capture)) << script;
    // Two messages in all. With an empty log the unsigned subtraction wraps to a huge number, so
    // that case fails as well.
    EXPECT_EQ(1u, capture.Messages().size() - 1) << script << ": the trace's two lines and nothing else";
  }
  int32_t priority = -5;
  // The refused call with priority -1 must not have switched slot 1 on.
  EXPECT_FALSE(orc->GetCustomTargetPriorities()->Get(1, &priority));
  Run("DisableCustomTargetPriority('ORC', 7)");
  EXPECT_TRUE(Returns("return GetCustomTargetPriority('ORC', 7) == 0 and not IsCustomTargetPriorityEnabled('ORC', 7) "
                      "and GetCustomTargetPriority('ORC', 8) == 0"));
  // Disabling a slot on the orc leaves the barrel's own slots as they were.
  EXPECT_TRUE(barrel->GetCustomTargetPriorities()->Get(0, &priority));
}

// If-more with a negative number never replaces a kept delay; if-less
// always does (to none); a character without a group writes the trace.
TEST_F(CharacterEffectTest, ForgetDelaysFollowTheirModes) {
  auto* band = Make<TGroupE>("BAND");
  auto* seen = Make<TLocalEntity>("SEEN");
  // The group keeps its delays by the id of the entity seen, so the checks below ask for 77.
  seen->id = 77;
  orc->group = band;
  orc->groupId = band->id;
  // The steps build on each other and their order matters: each starts from the delay the one
  // before left. After 2 seconds, a request for 1 is not more and changes nothing, while 3.5 gives
  // 3500000. Then 5 is not less, 1 gives 1000000, and -1 leaves none, shown as -1. The plain
  // command always replaces: 1e300 seconds saturates at INT64_MAX and NaN becomes 0.
  const struct {
    const char* script;
    int64_t delay;
  } steps[] = {
      {"SetSharedVisionForgetDelayIfMore('ORC', 'SEEN', 2)", 2000000},  // none kept: taken
      {"SetSharedVisionForgetDelayIfMore('ORC', 'SEEN', 1)", 2000000},
      {"SetSharedVisionForgetDelayIfMore('ORC', 'SEEN', -1)", 2000000},
      {"SetSharedVisionForgetDelayIfMore('ORC', 'SEEN', 3.5)", 3500000},
      {"SetSharedVisionForgetDelayIfLess('ORC', 'SEEN', 5)", 3500000},
      {"SetSharedVisionForgetDelayIfLess('ORC', 'SEEN', 1)", 1000000},
      {"SetSharedVisionForgetDelayIfLess('ORC', 'SEEN', -1)", -1},
      {"SetSharedVisionForgetDelay('ORC', 'SEEN', 9)", 9000000},
      {"SetSharedVisionForgetDelay('ORC', 'SEEN', 1e300)", INT64_MAX},
      {"SetSharedVisionForgetDelay('ORC', 'SEEN', 0/0)", 0},
  };
  for (const auto& s : steps) {
    Run(s.script);
    EXPECT_EQ(s.delay, band->GetSharedVisionForgetDelay(77)) << s.script;
  }
  // Both the reference and the id are reset, so the orc counts as having no group for the last
  // call.
  orc->group.ReleaseRef();
  orc->groupId = -1;
  testsupport::DebugCapture capture;
  Run("SetSharedVisionForgetDelay('ORC', 'SEEN', 1)");
  EXPECT_EQ(1, CountTraces(capture));
}

// While the character runs an interaction the queries name the partner,
// the component and the interaction's type.
TEST_F(CharacterEffectTest, TheInteractionQueriesNameThePartnerItsComponentAndType) {
  auto* lever = Make<TLocalEntity>("LEVER");
  TERef typeHeld, resourceHeld, componentHeld, interactionHeld;
  typeHeld.Adopt(new TESettings);
  typeHeld.As<TESettings>()->name = "Pull";
  resourceHeld.Adopt(new TCharacterInteractionCR);
  auto* resource = resourceHeld.As<TCharacterInteractionCR>();
  // The name is given in mixed case and the script reads it back as 'HANDLE', while the type's
  // name, assigned directly, comes back as 'Pull'.
  resource->SetName("Handle");
  resource->general.interactionType.target = typeHeld.As<TESettings>();
  componentHeld.Adopt(new TCharacterInteractionCE);
  auto* component = componentHeld.As<TCharacterInteractionCE>();
  component->entity = lever;
  component->resource = resource;
  interactionHeld.Adopt(new TInteractionB);
  interactionHeld.As<TInteractionB>()->engagedComponent = component;
  // The queries start from the running behaviour and go through its engaged component to the
  // partner entity and the resource.
  orc->behaviorManager.running = interactionHeld.Get();
  EXPECT_TRUE(Returns(
      "return GetInteractionAlias('ORC') == 'LEVER' and GetInteractionComponentName('ORC') == 'HANDLE' "
      "and GetInteractionTypeName('ORC') == 'Pull'"));
  resource->general.interactionType.target = nullptr;
  EXPECT_TRUE(Returns("return GetInteractionTypeName('ORC') == ''"));
  // The links are cut by hand, starting from the character, before the local references go. The
  // orc and the lever belong to the fixture and outlive this test's body.
  orc->behaviorManager.running.ReleaseRef();
  interactionHeld.As<TInteractionB>()->engagedComponent.ReleaseRef();
  component->resource = nullptr;
  component->entity = nullptr;
}

TEST_F(CharacterEffectTest, WithoutAnInteractionTheQueriesGiveEmptyTexts) {
  EXPECT_TRUE(
      Returns("return GetInteractionAlias('ORC') == '' and GetInteractionComponentName('ORC') == '' and "
              "GetInteractionTypeName('ORC') == '' and GetInteractionTypeName('NOBODY') == ''"));
  // For an existing character this command must write nothing at all to the log.
  testsupport::DebugCapture capture;
  Run("SetCharacterUseEnemySpotted('ORC', true)");
  EXPECT_TRUE(capture.Messages().empty());
}

}  // namespace character_effect_tests
