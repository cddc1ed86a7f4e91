// The life, damage and drop commands as a level script calls them: trackers
// read and set, damage dealt by script, what is in hand during damage and
// attach events, seconds turned into microseconds, and drops.
#include <gtest/gtest.h>
#include <lua5.1/lua.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/States/MultimediaConditions.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Values/Damage.h"
#include "game/Script/DamageCommands.h"
#include "game/Settings/System/ResourceLists.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/Terrain/KZTerrain.h"
#include "testsupport/DebugCapture.h"

namespace damage_command_tests {

TEST(ScriptSecondsToMicroseconds, TruncatesSaturatesAndNaNGivesZero) {
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
  // need an answer chosen before the cast.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Fractions of a microsecond are cut toward zero: 0.0000015 s is 1.5 us and gives 1. INT64_MAX
  // is 2^63 - 1, so 2^63 saturates, while -2^63 is INT64_MIN itself and still fits.
  const struct {
    double seconds;
    int64_t micro;
  } cases[] = {{2.5, 2500000}, {-0.25, -250000}, {0.0000015, 1}, {nan, 0},
               {1e300, INT64_MAX}, {inf, INT64_MAX}, {-inf, INT64_MIN},
               // Exactly 2^63 microseconds: one past the range, so it saturates.
               {9223372036854.775808, INT64_MAX}, {-9223372036854.775808, INT64_MIN}};
  for (const auto& c : cases) EXPECT_EQ(c.micro, ScriptSecondsToMicroseconds(c.seconds)) << c.seconds;
}

// Counts the deaths its tracker reports.
class CountingCharacter : public TCharacterE {
 public:
  using TCharacterE::UpdateMultimedia;
  void Notify(TENotifyMessage* message) override {
    // Counted before the base class acts on the message, and a null message is passed on
    // uncounted.
    if (message && message->code == TLifeTrackerE::kMessageDied) ++deaths;
    TCharacterE::Notify(message);
  }
  int32_t deaths = 0;
};

// Gives the damage tests a victim with 120 of 200 life, so that a read of the current life cannot
// be mistaken for a read of the maximum, and a second character to deal the damage.
class DamageCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    victim = Make<CountingCharacter>("VICTIM");
    victim->lifeTracker.maximumLife = 200.0f;
    victim->lifeTracker.life = 120.0f;
    attacker = Make<TCharacterE>("ATTACKER");
  }
  CountingCharacter* victim = nullptr;
  TCharacterE* attacker = nullptr;
};

TEST_F(DamageCommandTest, TrackerTypesReadLifeOrAnswerZeroWithTheirMessages) {
  // Types 0, 16 and -3 all read the life, so a number outside the known types is no error. Type 6
  // reads an effect, and the victim has none. Types 13 and 15 are refused with a warning and give
  // 0. A null message means that the log is not checked for that row, not that it must be empty.
  const struct {
    const char* script;
    const char* message;
  } cases[] = {{"return GetTrackerValue('VICTIM', 0) == 120", nullptr},
               {"return GetTrackerValue('VICTIM', 16) == 120", nullptr},
               {"return GetTrackerValue('VICTIM', -3) == 120", nullptr},
               {"return GetTrackerValueMax('VICTIM', 0) == 200", nullptr},
               {"return GetTrackerValue('VICTIM', 6) == 0", nullptr},
               {"return GetTrackerValue('VICTIM', 13) == 0", "GetTrackerValue passed an invalid damage type!"},
               {"return GetTrackerValueMax('VICTIM', 15) == 0", "GetTrackerValueMax passed an invalid damage type!"},
               {"return GetTrackerValue('NOBODY', 0) == 0", "Alias: 'NOBODY' not found!"}};
  for (const auto& c : cases) {
    testsupport::DebugCapture log;
    EXPECT_TRUE(Returns(c.script)) << c.script;
    if (c.message) {
      EXPECT_TRUE(log.Contains(kDebugWarning, c.message)) << c.script;
    }
  }
  Make<TLocalEntity>("CRATE");
  testsupport::DebugCapture log;
  EXPECT_TRUE(Returns("return GetTrackerValueMax('CRATE', 7) == 0"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "GetTrackerValueMax can't return value for CRATE, must be a character!"));
}

TEST_F(DamageCommandTest, SettingLifeToZeroKillsOnce) {
  // The value comes before the tracker type here: this sets type 0, the life, to 35.
  Run("SetTrackerValue('VICTIM', 35, 0)");
  EXPECT_EQ(35.0f, victim->lifeTracker.life);
  EXPECT_EQ(0, victim->deaths);
  Run("SetTrackerValue('VICTIM', 0, 0)");
  EXPECT_EQ(0.0f, victim->lifeTracker.life);
  // The victim is already dead. Setting 0 again must not report a second death, and NaN must not
  // end up in the life, where the comparison with 0 would then fail.
  Run("SetTrackerValue('VICTIM', 0, 0) SetTrackerValue('VICTIM', 0/0, 0)");
  EXPECT_EQ(0.0f, victim->lifeTracker.life);
  EXPECT_EQ(1, victim->deaths);
}

TEST_F(DamageCommandTest, ScriptDamageIsClampedAndRefusesTheAggregateTypes) {
  // The life must be well above one million for the cap to show: 4,000,000 less the capped
  // 1,000,000 leaves 3,000,000, where the uncapped amount would leave 2,000,000.
  victim->lifeTracker.maximumLife = 5.0e6f;
  victim->lifeTracker.life = 4.0e6f;
  Run("DamageEntity('VICTIM', 2000000, true, 'ATTACKER', 0)");
  EXPECT_FLOAT_EQ(3.0e6f, victim->lifeTracker.life) << "2,000,000 deals 1,000,000";
  testsupport::DebugCapture log;
  // Two calls that must leave the life alone: type 13 is refused with the warning, and an amount
  // of NaN does nothing.
  Run("DamageEntity('VICTIM', 50, true, 'ATTACKER', 13) DamageEntity('VICTIM', 0/0, true, 'ATTACKER')");
  EXPECT_FLOAT_EQ(3.0e6f, victim->lifeTracker.life);
  EXPECT_TRUE(log.Contains(kDebugWarning, "DamageEntity can't do this damage type!"));
  Run("DamageEntity('VICTIM', 10, true, 'NOBODY', 1)");
  EXPECT_FLOAT_EQ(3.0e6f - 10.0f, victim->lifeTracker.life) << "a missing attacker still lets the damage through";
  EXPECT_TRUE(log.Contains(kDebugWarning, "Alias: 'NOBODY' not found!"));
}

TEST_F(DamageCommandTest, DamageInHandIsReadOnlyDuringTheTrackersEvents) {
  // No damage event is under way, so there is no record to read: the alias is nil and both amounts
  // are 0.
  EXPECT_TRUE(Returns("return GetDamagerAlias('VICTIM') == nil and GetDamage('VICTIM', 13) == 0 and "
                      "GetBaseDamage('VICTIM', 0) == 0"));
  TDamageRecord record;
  // Kind 1 is the source that has values of its own, which GetBaseDamage reads. The kinds tried
  // further down have none.
  record.sourceKind = 1;
  record.attacker = attacker;
  record.channels[kChannelFire] = 12.0f;
  record.channels[kChannelBurn] = 4.0f;
  record.sum = 16.0f;
  // Differs from the 12 in the fire channel, so the base damage of 30 cannot be confused with the
  // damage after resistances.
  record.sourceValues.Set(kChannelFire, 30.0f);
  // Puts the tracker in the middle of an event by hand. The record lives on this function's stack,
  // so the pointer must be cleared before the test ends.
  victim->lifeTracker.damageContext = &record;
  EXPECT_TRUE(Returns("return GetDamagerAlias('VICTIM') == 'ATTACKER'"));
  // Types 1 and 6 read their own channels, 12 and 4. Type 13 is the sum of 16, which 14 and 15
  // split into 12 and 4. Types 16 and -1 give 0 here, although GetTrackerValue takes both of them
  // as the life.
  const struct {
    const char* script;
  } cases[] = {{"return GetDamage('VICTIM', 1) == 12"}, {"return GetDamage('VICTIM', 6) == 4"},
               {"return GetDamage('VICTIM', 13) == 16"}, {"return GetDamage('VICTIM', 14) == 12"},
               {"return GetDamage('VICTIM', 15) == 4"},  {"return GetDamage('VICTIM', 16) == 0"},
               {"return GetDamage('VICTIM', -1) == 0"},  {"return GetBaseDamage('VICTIM', 1) == 30"}};
  for (const auto& c : cases) EXPECT_TRUE(Returns(c.script)) << c.script;
  // A source that keeps no values of its own: the base damage is the
  // damage after resistances.
  for (const int32_t kind : {0, 2, 3, 4, 5, 6}) {
    record.sourceKind = kind;
    // The 30 stays in the record the whole time; getting 12 shows that the source kind decides
    // which value is read, not whether a base value is present.
    EXPECT_TRUE(Returns("return GetBaseDamage('VICTIM', 1) == 12 and GetBaseDamage('VICTIM', 13) == 16"))
        << "source kind " << kind;
  }
  victim->lifeTracker.damageContext = nullptr;
}

TEST_F(DamageCommandTest, EffectTrackersReadTheWaitingEffectsCounter) {
  TERef burning;
  burning.Adopt(new TCBurningDE);
  auto* effect = burning.As<TCBurningDE>();
  effect->counter = 7.0f;
  // Put straight into the victim's list, so the counter stays at the 7 set above and the effect is
  // still waiting.
  victim->effects.effects.push_back(burning);
  EXPECT_TRUE(Returns("return GetTrackerValue('VICTIM', 6) == 7"));
  effect->activated = 1;
  EXPECT_TRUE(Returns("return GetTrackerValue('VICTIM', 6) == 0")) << "an effect in force reads 0";
  // The effect was pushed in by hand, so it is taken out by hand before the fixture tears the
  // victim down.
  victim->effects.effects.clear();
}

TEST_F(DamageCommandTest, AttachQueriesAnswerNoneOutsideTheirEvents) {
  // The index queries answer -1 and the alias query nil, so a script must test the two kinds of
  // answer differently.
  EXPECT_TRUE(Returns("return GetAttacherIndex('VICTIM') == -1 and GetDetacherIndex('VICTIM') == -1 and "
                      "GetAttacherAlias('VICTIM') == nil"));
}

// The scripted multimedia window takes the saturated microseconds.
TEST_F(DamageCommandTest, ScriptedMultimediaSecondsSaturateAndNaNGivesZero) {
  // In Lua 0/0 is NaN and -1/0 is minus infinity. Each row after the first expects another value
  // than the row before it, so a call that left the old time standing would fail.
  const struct {
    const char* script;
    int64_t micro;
  } cases[] = {{"PlayCharacterMultiMedia('VICTIM', 1, 2.5)", 2500000},
               {"PlayCharacterMultiMedia('VICTIM', 1, 0/0)", 0},
               {"PlayCharacterMultiMedia('VICTIM', 1, 1e300)", INT64_MAX},
               {"PlayCharacterMultiMedia('VICTIM', 1, -1/0)", INT64_MIN}};
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_EQ(c.micro, victim->scriptMultimediaTime) << c.script;
  }
}

// Kind 1 for 2.5 s holds condition 65 alone for 2,500,000 us of updates.
TEST_F(DamageCommandTest, ScriptedMultimediaKindHoldsItsConditionForTheWindow) {
  // The function's return value is checked apart from the answer it writes, so a condition it does
  // not answer fails the test and does not pass for false.
  auto holds = [&](int32_t id) {
    bool value = false;
    EXPECT_TRUE(CharacterStateCondition(victim, id, &value)) << id;
    return value;
  };
  Run("PlayCharacterMultiMedia('VICTIM', 1, 2.5)");
  EXPECT_TRUE(holds(65));
  EXPECT_FALSE(holds(64));
  EXPECT_FALSE(holds(66));
  // Uses up 2,499,999 of the 2,500,000 us, so one microsecond is left and the condition still
  // holds. The update after it takes that last one and closes the window.
  victim->UpdateMultimedia(0, 2499999);
  EXPECT_TRUE(holds(65));
  victim->UpdateMultimedia(2499999, 1);
  EXPECT_FALSE(holds(65));
}

TEST_F(DamageCommandTest, TheCallBackSwitchTakesOnlyTrue) {
  auto* minion = Make<TMinionE>("GRUB");
  Run("SetDisableMinionCallback('GRUB', true)");
  EXPECT_EQ(1, minion->callbackDisabled);
  EXPECT_FALSE(minion->CanBeCalledBack(false));
  // Lua treats 1 as true in a condition, but the command wants the boolean itself. Any other value
  // switches the callback on again, so the flag set above goes back to 0.
  Run("SetDisableMinionCallback('GRUB', 1)");
  EXPECT_EQ(0, minion->callbackDisabled);
}

// Keeps the last object it spawns so the test can look at it after the
// command let it go.
class DropResourceDouble : public TLocalEntityResource {
 public:
  HRESULT CreateEntity(TERef& out) override {
    TECreateObject<TLocalEntity>(out);
    return out ? S_OK : E_FAIL;
  }
  HRESULT SpawnEntity(TERef& out) override {
    // The base class does the spawning; afterwards its result is kept. The count goes up whether
    // or not that worked, so 0 means that the command never asked for a spawn.
    const HRESULT result = TLocalEntityResource::SpawnEntity(out);
    last = out;
    ++spawned;
    return result;
  }
  TERef last;
  int32_t spawned = 0;
};

// Adds one object resource, CRATE, and one drop resource, GOBLIN_LOOT, to the lists that the drop
// commands search by name, and a dropper to stand between them and the world. The ground is left
// out, because one test needs to see a drop without any nodes first.
class DropCommandTest : public DamageCommandTest {
 protected:
  void SetUp() override {
    DamageCommandTest::SetUp();
    crate.Adopt(new DropResourceDouble);
    crate.As<TEResource>()->SetName("CRATE");
    objects.Add(crate.Get());
    resources.GetSelectionSet().Add(&objects);
    loot.Adopt(new TKZResource);
    loot.As<TEResource>()->SetName("GOBLIN_LOOT");
    drops.Add(loot.Get());
    resources.GetSelectionSet().Add(&drops);
    dropper = Make<TLocalEntity>("DROPPER", 8.0f, 8.0f);
  }
  void TearDown() override {
    // Null if the test spawned nothing, in which case there is nothing to remove.
    if (TKZLocalEntity* made = Crate()->last.As<TKZLocalEntity>()) world.GetEntityManager().GetRoot().RemoveEntity(made);
    // The lists and the terrain are members of this fixture and are destroyed before those of its
    // base classes. They are unhooked here while they still exist, so that nothing is left
    // pointing at them.
    resources.GetSelectionSet().Remove(&objects);
    resources.GetSelectionSet().Remove(&drops);
    world.ClearFlags(TKZWorld::kFlagActive);
    world.GetNodeManagerObject().SetTerrain(nullptr);
    DamageCommandTest::TearDown();
  }
  // A flat walkable terrain of 32 m under the dropper, every node open.
  TKZNodeManager& Ground() {
    // The order matters: the samples are written before the terrain is bound, the nodes get their
    // terrain and size before Init, and the links are updated last, when all of that is in place.
    TKZTerrainCreateRecord size;
    size.width = size.depth = 32;
    ground.Create(size);
    for (int32_t z = 0; z < 32; ++z)
      for (int32_t x = 0; x < 32; ++x) ground.SetSample(x, z, 0.0f, true);
    terrain.Bind(&ground);
    TKZNodeManager& nodes = world.GetNodeManagerObject();
    nodes.SetTerrain(&terrain);
    nodes.SetNodeSize(64, 64);
    nodes.Init(8, 8);
    nodes.UpdateAllTerrainLinks();
    return nodes;
  }
  DropResourceDouble* Crate() { return crate.As<DropResourceDouble>(); }
  std::string Text(const std::string& expression) {
    // The value travels through a Lua global, because Run hands nothing back.
    Run("DROP_TEST_RESULT = " + expression);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "DROP_TEST_RESULT");
    // Copied into a std::string before the pop, as Lua's own text is only sure to last while the
    // value is on the stack. Numbers come back as text; a boolean or a table gives "?".
    std::string text = lua_isnil(state, -1) ? "nil" : lua_tostring(state, -1) ? lua_tostring(state, -1) : "?";
    lua_pop(state, 1);
    return text;
  }

  TObjectListR objects;
  TDropListR drops;
  TKZTerrainData ground;
  TKZTerrain terrain;
  TERef crate, loot;
  TLocalEntity* dropper = nullptr;
};

// The dropper's alias comes back whether or not a drop resource has the
// name (case ignored); a missing dropper gives nil.
TEST_F(DropCommandTest, DropAnswersTheDroppersAlias) {
  // The last row passes arguments of the wrong kind, nil and NaN, which end like a missing
  // dropper.
  const struct {
    const char* call;
    const char* result;
  } cases[] = {{"Drop('DROPPER', 'goblin_loot')", "DROPPER"}, {"Drop('DROPPER', 'NO_SUCH_DROP')", "DROPPER"},
               {"Drop('DROPPER', '')", "DROPPER"}, {"Drop('NOBODY', 'GOBLIN_LOOT')", "nil"},
               {"Drop(nil, 0/0)", "nil"}};
  for (const auto& c : cases) EXPECT_EQ(c.result, Text(c.call)) << c.call;
}

// Without an open node within 3 m nothing is spawned; with one the object
// stands on it and flies there from the dropper.
TEST_F(DropCommandTest, DropObjectNeedsAnOpenNodeWithinThreeMetres) {
  world.SetFlags(TKZWorld::kFlagActive);
  // Ground() has not been called yet, so there are no nodes to find.
  EXPECT_EQ("nil", Text("DropObject('DROPPER', 'CRATE')"));
  EXPECT_EQ(0, Crate()->spawned) << "no node: nothing spawned";
  TKZNodeManager& nodes = Ground();
  TKZMoveSystem& moves = *nodes.GetMoveSystem();
  TKZNodeList near;
  nodes.CollectNodesInRadius(dropper->worldTransform.position, 3.0f, &near, nullptr);
  // With a single node in reach, opening one again could not show that the command picks the open
  // node among closed ones.
  ASSERT_GT(near.GetCount(), 1);
  for (int32_t i = 0; i < near.GetCount(); ++i)
    move_grid::Write(moves, near[i].x, near[i].z, near[i].layer, true, 0x0F, 0, false);
  EXPECT_EQ("nil", Text("DropObject('DROPPER', 'CRATE')")) << "closed nodes are no drop nodes";
  EXPECT_EQ(0, Crate()->spawned);
  // One node from the middle of the list is opened again, which leaves the command a single choice
  // and makes the final node check exact.
  const TKZNode open = near[near.GetCount() / 2];
  move_grid::Floor(moves, open.x, open.z, open.x, open.z, open.layer);
  // There is an open node by now, so nil in these two calls is due to the unknown names.
  EXPECT_EQ("nil", Text("DropObject('DROPPER', 'NO_SUCH_OBJECT')"));
  EXPECT_EQ("nil", Text("DropObject('NOBODY', 'CRATE')"));
  // A new entity may be in the root's buckets or still wait among the pending adds, so both are
  // counted.
  auto added = [&] {
    return world.GetEntityManager().GetRoot().GetBucketEntityCount() +
           world.GetEntityManager().GetRoot().GetPendingAdds().GetCount();
  };
  const int32_t before = added();
  const std::string alias = Text("DropObject('DROPPER', 'crate')");
  auto* made = Crate()->last.As<TKZLocalEntity>();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(AliasOrIdText(made).CStr(), alias);
  EXPECT_EQ(before + 1, added());
  EXPECT_EQ(open, made->GetNode()) << "the only open node within 3 m";
}

// The node and the yaw come from the simulation's generator: the same seed
// drops on the same node with the same rotation, a pure yaw.
TEST_F(DropCommandTest, DropObjectDrawsItsNodeAndYawFromTheGenerator) {
  world.SetFlags(TKZWorld::kFlagActive);
  Ground();
  TKZNode nodes[2];
  TEQuaternion rotations[2];
  for (int32_t run = 0; run < 2; ++run) {
    // Seeded anew in each run, so that both runs draw the same numbers in the same order.
    SeedRandom(12345);
    ASSERT_NE("nil", Text("DropObject('DROPPER', 'CRATE')"));
    auto* made = Crate()->last.As<TKZLocalEntity>();
    nodes[run] = made->GetNode();
    rotations[run] = made->worldTransform.rotation;
    // Taken out again so that the second run finds the world as the first one did.
    world.GetEntityManager().GetRoot().RemoveEntity(made);
  }
  EXPECT_EQ(nodes[0], nodes[1]);
  // Compared exactly, since equal draws must give equal bits. A turn about the vertical axis has
  // just y and w, which is why x and z are checked against 0 below.
  EXPECT_EQ(rotations[0].y, rotations[1].y);
  EXPECT_EQ(rotations[0].w, rotations[1].w);
  EXPECT_EQ(0.0f, rotations[0].x);
  EXPECT_EQ(0.0f, rotations[0].z);
  const TEVector3& from = dropper->worldTransform.position;
  TEVector3 at;
  ASSERT_EQ(0, world.GetNodeManagerObject().GetNodePosition(nodes[0], &at));
  // Squared distance along the ground against 3 * 3 = 9, so no root is needed and height does not
  // count.
  EXPECT_LE((at.x - from.x) * (at.x - from.x) + (at.z - from.z) * (at.z - from.z), 9.0f);
}

}  // namespace damage_command_tests
