// The placed-thing commands as a level script calls them: state objects
// switched and asked, layer states, destroying, enabling and shimmer,
// collapse records and the map's current state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Objects/States/StateObject.h"
#include "game/Script/PlacedThingCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Core/KZCore.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REResource.h"
#include "testsupport/DebugCapture.h"

namespace placed_thing_command_tests {

// Keeps every message it is sent, then answers as its class does.
template <class Base>
class Recording : public Base {
 public:
  // The message is copied before the base class handles it, so a test sees the words as they were
  // sent whatever the handler does with them. A null message is not recorded but is still passed
  // on.
  void Notify(TENotifyMessage* message) override {
    if (message) received.push_back(*message);
    Base::Notify(message);
  }
  std::vector<TENotifyMessage> received;
};

// Keeps the order in which members leave.
class RecordingGroup : public TGroupE {
 public:
  // Notes the id before the base class takes the member out, so the record does not depend on what
  // removal does to the member. A null member leaves no entry.
  void RemoveMember(TCharacterE* member) override {
    if (member) removed.push_back(member->id);
    TGroupE::RemoveMember(member);
  }
  std::vector<int32_t> removed;
};

class PlacedThingCommandTest : public script_command_fixture::ScriptCommandTest {};

TEST_F(PlacedThingCommandTest, SetStateSendsTheStateAndAFlagThatOnlyFalseClears) {
  auto* gate = Make<Recording<TStateOE>>("GATE");
  // Words 2 and 3 of the message carry the state and the flag. A fraction is cut off, so 4.9 sends
  // 4, and -1e300 saturates at INT32_MIN. The flag stays 1 when it is missing, nil or 0, since 0
  // is true in Lua; the literal false is what gives 0.
  const struct {
    const char* script;
    intptr_t state, flag;
  } cases[] = {{"SetState('Gate', 2)", 2, 1},           {"SetState('GATE', 2, 0)", 2, 1},
               {"SetState('GATE', 5, nil)", 5, 1},      {"SetState('GATE', 3, false)", 3, 0},
               {"SetState('GATE', 4.9, true)", 4, 1},   {"SetState('GATE', -1e300, 1)", INT32_MIN, 1}};
  for (const auto& c : cases) {
    // Emptied for each case, so that the count of one below belongs to this script alone.
    gate->received.clear();
    Run(c.script);
    ASSERT_EQ(1u, gate->received.size()) << c.script;
    EXPECT_EQ(TStateOE::kMessageSetState, gate->received[0].code);
    EXPECT_EQ(c.state, gate->received[0].words[2]) << c.script;
    EXPECT_EQ(c.flag, gate->received[0].words[3]) << c.script;
  }
}

TEST_F(PlacedThingCommandTest, GetStateAnswersTheCurrentStateAndSilentlyZeroForAMissingAlias) {
  auto* gate = Make<TStateOE>("GATE");
  // Written straight into the animation state, so the getter is tested without relying on
  // SetState.
  gate->animationState.currentIndex = 6;
  Run("g_state = GetState('GATE')");
  // The capture starts here so that an empty log speaks for the two asks below, one with a known
  // alias and one without.
  testsupport::DebugCapture log;
  EXPECT_TRUE(Returns("return GetState('GATE') == 6"));
  EXPECT_TRUE(Returns("return GetState('NOBODY') == 0"));
  EXPECT_TRUE(log.Messages().empty());
}

// State blocks and doors belong to the level blocks, which are not built:
// the script keeps running and the block hears nothing.
TEST_F(PlacedThingCommandTest, StateBlocksAndDoorsAnswerNotAvailableAndChangeNothing) {
  auto* block = Make<Recording<TStateBE>>("BLOCK");
  testsupport::DebugCapture log;
  // All three calls share one chunk, so reaching the return shows that an unavailable command does
  // not stop the script.
  EXPECT_TRUE(Returns("SetState('BLOCK', 1) OpenDoor('BLOCK') return GetState('BLOCK') == 0"));
  EXPECT_TRUE(block->received.empty());
  EXPECT_TRUE(log.Contains(kDebugProgress, "Script command not available: SetState"));
  EXPECT_TRUE(log.Contains(kDebugProgress, "Script command not available: OpenDoor"));
}

TEST_F(PlacedThingCommandTest, LayerStatesAreStoredAndANewNameReadsMinusOneTwice) {
  // The second ask shows that reading an unknown name does not turn its answer into something
  // else, such as a stored 0.
  EXPECT_TRUE(Returns("return GetLayerState('Bridge') == -1 and GetLayerState('Bridge') == -1"));
  // Lua turns the number 12 into the name "12", while the text 'x' has no numeric value.
  Run("SetLayerState('Bridge', 3) SetLayerState(12, 'x')");
  EXPECT_EQ(3, world.GetLayerStateManager().GetLayerState("Bridge"));
  EXPECT_EQ(0, world.GetLayerStateManager().GetLayerState("12")) << "a number names the state; a text value reads 0";
}

TEST_F(PlacedThingCommandTest, DestroyingAGroupTakesItsMembersLastFirstAndKeepsTheGroup) {
  auto* group = Make<RecordingGroup>("BAND");
  // The ids follow the joining order, 1 to 3, so a list of 3, 2, 1 means the last to join left
  // first. The members have no alias, so the script can name only the group.
  for (int32_t i = 0; i < 3; ++i) {
    auto* member = Make<TCharacterE>(nullptr);
    member->id = i + 1;
    group->AddMember(member);
  }
  Run("Destroy('BAND')");
  EXPECT_EQ((std::vector<int32_t>{3, 2, 1}), group->removed);
  EXPECT_EQ(0, group->GetMemberCount());
  EXPECT_TRUE(Returns("return IsAliasValid('BAND')"));
}

TEST_F(PlacedThingCommandTest, DestroyTakesAPlacedEntityOutOfTheWorld) {
  auto* crate = Make<TLocalEntity>("CRATE");
  TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
  // Counted after the crate is made but before it is added, so the rise by one is AddEntity's work
  // and entities already in the world do not matter.
  const int32_t before = root.GetBucketEntityCount();
  ASSERT_EQ(0, root.AddEntity(crate));
  ASSERT_EQ(before + 1, root.GetBucketEntityCount());
  Run("Destroy('CRATE')");
  EXPECT_EQ(before, root.GetBucketEntityCount());
}

TEST_F(PlacedThingCommandTest, EnableDisableAndShimmerReachTheEntity) {
  auto* crate = Make<TLocalEntity>("CRATE");
  crate->enabled = 1;
  Run("Disable('CRATE')");
  EXPECT_EQ(0, crate->enabled);
  Run("Enable('CRATE')");
  EXPECT_EQ(1, crate->enabled);
  // Bit 0 is set beforehand to prove that shimmer sets and clears bit 1 alone and leaves its
  // neighbour as it was.
  crate->display = TKZLocalEntity::kDisplayBit0;
  Run("EnableShimmer('CRATE')");
  EXPECT_EQ(TKZLocalEntity::kDisplayBit0 | TKZLocalEntity::kDisplayBit1, crate->display);
  Run("DisableShimmer('CRATE')");
  EXPECT_EQ(TKZLocalEntity::kDisplayBit0, crate->display);
  auto* state = Make<TStateOE>("GATE");
  state->enabled = 1;
  // The crate's own flag is 1 at this point, yet the answer for it is 0: IsEnabled reports the
  // flag of the state object but not that of a plain local entity.
  EXPECT_TRUE(Returns("return IsEnabled('GATE') == 1 and IsEnabled('CRATE') == 0"));
}

// Owns a copy of the payload, so it can be checked after the ring has finished with the message.
struct Posted {
  int32_t type = 0;
  std::vector<uint8_t> payload;
};
// The context must be a vector of Posted, as handed to ProcessViewMessages. The length counts
// bytes, and a length of 0 leaves an empty payload.
void KeepPosted(void* context, int32_t type, const void* payload, int32_t length) {
  auto* out = static_cast<std::vector<Posted>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(payload);
  out->push_back({type, std::vector<uint8_t>(bytes, bytes + length)});
}

TEST_F(PlacedThingCommandTest, CollapsePostsTheDebrisRecordOnlyForAPlacedEntityAndAKnownModel) {
  TKZCore core;
  // The view ring has to exist before the script runs, because the collapse record travels through
  // it.
  ASSERT_EQ(S_OK, core.GetRings().SetUpViewRing());
  world.SetCore(&core);
  TREModelResourceList models;
  TERef model;
  model.Adopt(new TREModelResource);
  // Stored in capitals while the first script call asks for 'wall_broken', so the model lookup has
  // to ignore case.
  model.As<TEResource>()->SetName("WALL_BROKEN");
  models.Add(model.Get());
  resources.GetSelectionSet().Add(&models);
  auto* wall = Make<TLocalEntity>("WALL", 4.0f, -2.0f);
  // A unit quaternion, as 0.36 + 0.64 = 1; its y part is expected back as rotation[1].
  wall->worldTransform.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
  Make<TGroupE>("BAND");
  testsupport::DebugCapture log;
  // One call succeeds and two fail for different reasons: the group has a known model but no
  // placement, and the last call has a placed wall but no such model.
  Run("Collapse('WALL', 'wall_broken') Collapse('BAND', 'WALL_BROKEN') Collapse('WALL', 'NO_SUCH_MODEL')");
  std::vector<Posted> posted;
  // The record waits in the ring until this call hands it to KeepPosted.
  core.GetRings().ProcessViewMessages(&KeepPosted, &posted);
  // The model list and the core are locals, so both are detached before the next ASSERT, which
  // could leave the test early with the fixture still pointing at them.
  resources.GetSelectionSet().Remove(&models);
  world.SetCore(nullptr);
  ASSERT_EQ(1u, posted.size()) << ::testing::PrintToString(log.Messages());
  EXPECT_EQ(kViewMessageCollapse, posted[0].type);
  // The size is settled first because the copy below reads sizeof record bytes out of this buffer.
  ASSERT_EQ(88u, posted[0].payload.size());
  TCollapseRecord record;
  std::memcpy(&record, posted[0].payload.data(), sizeof record);
  EXPECT_EQ(model.As<TEResource>()->GetId(), record.modelId);
  EXPECT_EQ(4.0f, record.position[0]);
  EXPECT_EQ(-2.0f, record.position[2]);
  EXPECT_EQ(0.6f, record.rotation[1]);
  EXPECT_EQ(5000000, record.fadeDelay);
  EXPECT_EQ(800000, record.fadeDuration);
  EXPECT_EQ(1000.0f, record.fragmentValue);
  EXPECT_TRUE(log.Contains(kDebugWarning, "Script stack trace")) << "the group has no placement";
  EXPECT_TRUE(log.Contains(kDebugWarning, "NO_SUCH_MODEL"));
}

TEST_F(PlacedThingCommandTest, SetMapStateSelectsTheFirstMatchAndUntitledNamesAnUnnamedState) {
  TERef made[3];
  // The first and third names differ only in case, so 'NIGHT' fits both and the earlier one has to
  // win.
  const char* names[3] = {"Night", "", "night"};
  for (int32_t i = 0; i < 3; ++i) {
    made[i].Adopt(new TKZMapState);
    made[i].As<TKZMapState>()->name = names[i];
    map.GetMapStates().AddState(made[i].As<TKZMapState>());
  }
  Run("SetMapState('NIGHT')");
  EXPECT_EQ(made[0].Get(), map.GetCurrentMapState());
  // The middle state has an empty name, and 'untitled' is the word a script uses to reach it.
  Run("SetMapState('untitled')");
  EXPECT_EQ(made[1].Get(), map.GetCurrentMapState());
  Run("SetMapState('') SetMapState('Dawn')");
  EXPECT_EQ(made[1].Get(), map.GetCurrentMapState()) << "names that match nothing keep the state";
  // The state selected first does not stay enabled once another has taken its place.
  EXPECT_FALSE(made[0].As<TKZMapState>()->IsEnabled());
  // The map belongs to the fixture and outlives the references in made, so it lets go of its
  // current state first.
  map.SetCurrentMapState(nullptr);
}

}  // namespace placed_thing_command_tests
