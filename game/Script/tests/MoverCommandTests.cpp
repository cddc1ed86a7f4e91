// The rotating and path-moving commands as a level script calls them, with
// the world's tick carrying the movements out: angles absolute against the
// base orientation, finish scripts run once, open paths refusing endless
// circuits, links to a wheel's turn, arguments that hold no movement, and
// the level commands that give the script no result.
#include <gtest/gtest.h>
#include <lua5.1/lua.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/CutScene/ObjectMover.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Machines/WorkObjects.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace mover_command_tests {

// Keeps the codes it hears.
class Heard : public TLocalEntity {
 public:
  // Records the code before the base class gets the message. A null message is still passed on,
  // just not recorded.
  void Notify(TENotifyMessage* message) override {
    if (message) codes.push_back(message->code);
    TLocalEntity::Notify(message);
  }
  // Codes in order of arrival. The tests compare whole sequences, so a test that starts a second
  // movement clears the list first.
  std::vector<int32_t> codes;
};

// Each test gets a world with an attached map, an open script manager, one recording entity, one
// wheel and two paths. Tests start movements through Run, advance them with Tick, and read the
// result from the wing's transform, its recorded codes and the Lua globals.
class MoverCommandTest : public ::testing::Test {
 protected:
  // The classes and commands are registered before the map, the entities and the script manager
  // come into use. The ASSERTs stop the setup at the first step that fails, and gtest then skips
  // the test body.
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    campaigntest::RegisterCampaignClasses();
    RegisterObjectClass<TMap>();
    RegisterMovePathResourceClasses();
    RegisterLocalEntityClasses();
    InstallGameScriptCommands();
    ASSERT_EQ(0, map.Create(16, 16));
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    manager->Open();
    // The references in gate and axle hold the two entities; wing and wheel are plain pointers to
    // the same objects, valid as long as those references are.
    gate.Adopt(new Heard);
    wing = gate.As<Heard>();
    // The tests look movers up by this id, so the wing and the wheel need different ones.
    wing->id = 7;
    wing->flags |= TKZEntity::kFlagActive;
    SetAliasText(wing->alias, "WING");
    ASSERT_TRUE(RegisterEntityAlias(wing, &world.GetEntityManager().GetAliasTable()));
    axle.Adopt(new TWheelAxleOE);
    wheel = axle.As<TWheelAxleOE>();
    wheel->id = 8;
    wheel->flags |= TKZEntity::kFlagActive;
    SetAliasText(wheel->alias, "WHEEL");
    ASSERT_TRUE(RegisterEntityAlias(wheel, &world.GetEntityManager().GetAliasTable()));
    // Both scripts leave a trace of how often they ran: a counter that starts from nil as 0, and a
    // string that grows by one x. The tests call them as 'opened' and 'arrived' too, so the lookup
    // has to ignore case.
    AddScript("Opened", "opened = (opened or 0) + 1");
    AddScript("Arrived", "arrived = (arrived or '') .. 'x'");
    // A square of four points, 10 apart: an open one and a loop.
    for (int32_t circular = 0; circular < 2; ++circular) {
      paths.emplace_back();
      paths.back().Adopt(new TMovePath);
      auto* path = paths.back().As<TMovePath>();
      path->alias = circular ? "Loop" : "Line";
      path->circular = static_cast<uint8_t>(circular);
      const char* names[] = {"A", "B", "C", "D"};
      // Three sides of 10 make the open path 30 long from A to D. The loop adds the side from D
      // back to A, which makes 40. The expected places and circuit counts below rest on these
      // lengths.
      const TEVector3 at[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
      for (int32_t i = 0; i < 4; ++i) path->AddPoint(at[i], names[i]);
      map.movePaths.Add(path);
    }
  }
  // The movers go first, while the entities and paths they work with still exist. The map's lists
  // are emptied because the references in scripts and paths are destroyed before the map, and the
  // aliases are taken out while the entities are still held.
  void TearDown() override {
    world.movers.Clear();
    map.movePaths.SetCount(0);
    map.GetScripts().SetCount(0);
    UnregisterEntityAlias(wing, &world.GetEntityManager().GetAliasTable());
    UnregisterEntityAlias(wheel, &world.GetEntityManager().GetAliasTable());
    manager->Close();
    map.SetMapWorld(nullptr);
  }
  // A chunk that SetChunk refuses ends this helper before the script joins the map. The length
  // passed leaves out the terminating zero.
  void AddScript(const char* name, const char* chunk) {
    scripts.emplace_back();
    TECreateObject<TKZScript>(scripts.back());
    scripts.back().As<TKZScript>()->data.name = name;
    ASSERT_TRUE(scripts.back().As<TKZScript>()->data.SetChunk(chunk, static_cast<int32_t>(std::strlen(chunk))));
    map.GetScripts().Add(scripts.back().Get());
  }
  // Checks only that the text ran without an error. A command that refuses its arguments also
  // passes here, so the tests look at movers, positions or globals to see a refusal.
  void Run(const std::string& text) {
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), nullptr, nullptr)) << text;
  }
  // Lua turns nil into 0 here, so a script that never ran reads as 0 without any setup of the
  // global. The pop keeps the Lua stack level between calls.
  double Global(const char* name) {
    lua_State* state = manager->GetState();
    lua_getglobal(state, name);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  // The text is copied before the pop, because Lua may free the string once it is off the stack.
  // An unset global reads as empty.
  std::string GlobalText(const char* name) {
    lua_State* state = manager->GetState();
    lua_getglobal(state, name);
    std::string value = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    return value;
  }
  // The world's ticks of a thirtieth of a second.
  void Tick(int32_t count = 1) {
    // Time is in microseconds. Thirty ticks make 0.99999 seconds, slightly under one, so a
    // movement due exactly on a full second needs one tick more.
    for (int32_t i = 0; i < count; ++i) world.SimulateTick(world.GetCurrentTime() + 33333);
  }
  // The wing's turn about y in degrees, 0 to 360.
  double Yaw() const {
    // A turn by a about y has y = sin(a/2) and w = cos(a/2), so the arctangent gives half the
    // turn: for 90 degrees both are 0.707, the arctangent is 45 and doubling gives 90. This holds
    // only for turns purely about y. The doubled value can lie between -360 and 360, hence the
    // wrapping below.
    const TEQuaternion& q = wing->layerTransform.rotation;
    double degrees = 2.0 * std::atan2(static_cast<double>(q.y), static_cast<double>(q.w)) * 180.0 / M_PI;
    while (degrees < 0.0) degrees += 360.0;
    while (degrees >= 360.0) degrees -= 360.0;
    return degrees;
  }
  const TEVector3& Place() const { return wing->layerTransform.position; }

  // World and map are declared first and so destroyed last, after the references to entities,
  // scripts and paths.
  TWorld world;
  TMap map;
  TKZScriptManager* manager = nullptr;
  TERef gate, axle;
  Heard* wing = nullptr;
  TWheelAxleOE* wheel = nullptr;
  std::vector<TERef> scripts, paths;
};

TEST_F(MoverCommandTest, RotationIsAbsoluteAgainstTheBaseAndRunsItsScriptOnce) {
  Run("RotateObject('WING', 0, 1, 0, 90, 90, 'opened')");
  ASSERT_NE(nullptr, world.movers.Find(wing->id));
  // The progress runs at the speed over the arc between the orientations'
  // quaternions, which is half the turn: 7 ticks make 0.467 of it.
  Tick(7);
  // Seven ticks at 90 degrees a second cover 21 of the 45 degrees of arc, and 0.467 of the 90
  // degree turn is 42.
  EXPECT_NEAR(42.0, Yaw(), 1.0);
  // The whole arc takes half a second, or 15 ticks and a little. Seventeen in all carry the
  // rotation past its end, where it must stop at 90 and run the script.
  Tick(10);
  EXPECT_NEAR(90.0, Yaw(), 0.01);
  EXPECT_EQ(1.0, Global("opened"));
  EXPECT_EQ((std::vector<int32_t>{ObjectMover::kMessageStartedMoving, ObjectMover::kMessageStoppedMoving}),
            wing->codes);
  // The same angle again: already there, so the script runs at once.
  Run("RotateObject('WING', 0, 1, 0, 90, 90, 'Opened')");
  // No tick lies between the command and this check, so the script must have run inside the call
  // itself.
  EXPECT_EQ(2.0, Global("opened"));
  Tick(40);
  EXPECT_NEAR(90.0, Yaw(), 0.01) << "90 again leaves 90, not 180";
}

TEST_F(MoverCommandTest, ArgumentsWithoutAMovementDoNothing) {
  // Capturing starts before the first command, since the refusals below must also be silent.
  testsupport::DebugCapture log;
  // In Lua 0/0 is not a number and 1/0 is infinite, while 1e300 is finite as a double but too
  // large for a float. A negative speed is refused for a rotation to an angle, but an endless
  // rotation takes it as the other direction.
  const char* scripts[] = {"RotateObject('WING', 0, 0, 0, 90, 90, 'opened')",
                           "RotateObject('WING', 0, 1, 0, 90, 0, 'opened')",
                           "RotateObject('WING', 0, 1, 0, 90, -5, 'opened')",
                           "RotateObject('WING', 0/0, 1, 0, 90, 90, 'opened')",
                           "RotateObject('WING', 1/0, 1, 0, 90, 90, 'opened')",
                           "RotateObject('WING', 0, 1, 0, 90, 0/0, 'opened')",
                           "RotateObject('WING', 0, 1, 0, 90, 1/0, 'opened')",
                           "RotateObject('WING', 0, 1e300, 0, 90, 90, 'opened')",
                           "SnapRotateObject('WING', 0, 0, 0, 90)",
                           "ContinuouslyRotateObject('WING', 0, 0, 0, 90)",
                           "ContinuouslyRotateObject('WING', 0, 1, 0, 0/0)",
                           "MoveToPathPoint('WING', 'Line', 'C', 0, true, 'arrived')",
                           "MoveToPathPoint('WING', 'Line', 'C', 0/0, true, 'arrived')",
                           "MoveToPathPoint('WING', 'Line', 'C', 1/0, true, 'arrived')",
                           "ContinuouslyMoveAlongPath('WING', 'Loop', -1, true)",
                           "ContinuouslyMoveAlongPath('WING', 'Loop', 1/0, true)"};
  for (const char* script : scripts) {
    Run(script);
    EXPECT_EQ(nullptr, world.movers.Find(wing->id)) << script;
  }
  EXPECT_TRUE(log.Messages().empty());
  // A speed of 0 is refused before the lookup: no report for a missing object.
  Run("MoveToPathPoint('NOBODY', 'Line', 'C', 0, true)");
  EXPECT_TRUE(log.Messages().empty());
  Run("RotateObject('NOBODY', 0, 0, 0, 90, 90)");
  EXPECT_TRUE(log.Contains(kDebugWarning, "Alias: 'NOBODY' not found!")) << "the zero axis is tested after the lookup";
  // A tick shows that no refused command left a movement waiting to start.
  Tick();
  EXPECT_EQ(0.0, Yaw());
  EXPECT_EQ(0.0, Global("opened"));
}

TEST_F(MoverCommandTest, SnapEndsARotationWithoutItsScriptAndStopRunsIt) {
  Run("RotateObject('WING', 0, 1, 0, 90, 90, 'opened')");
  // Five ticks bring the rotation to about 30 degrees, the same angle as the snap. The 40 ticks
  // after it are what show that the rotation ended, as it would otherwise go on to 90.
  Tick(5);
  Run("SnapRotateObject('WING', 0, 1, 0, 30)");
  EXPECT_NEAR(30.0, Yaw(), 0.01);
  Tick(40);
  EXPECT_NEAR(30.0, Yaw(), 0.01);
  EXPECT_EQ(0.0, Global("opened"));
  Run("StopMovingObjectRotating('WING')");
  EXPECT_EQ(0.0, Global("opened")) << "not rotating: nothing runs";
  Run("RotateObject('WING', 0, 1, 0, 90, 90, 'opened')");
  // From 30 to 90 the arc is 30 degrees, which takes about ten ticks. After five the wing is half
  // way, so the script runs because of the stop and not because of an arrival.
  Tick(5);
  Run("StopMovingObjectRotating('WING') StopMovingObjectRotating('WING')");
  EXPECT_EQ(1.0, Global("opened")) << "the stopped rotation's script, once";
  const double stopped = Yaw();
  Tick(10);
  EXPECT_EQ(stopped, Yaw());
}

TEST_F(MoverCommandTest, EndlessRotationTurnsEitherWay) {
  Run("ContinuouslyRotateObject('WING', 0, 1, 0, 90)");
  Tick(10);
  // An endless rotation turns by its full speed: a third of a second at 90 degrees a second gives
  // 30, with no halving as in RotateObject.
  EXPECT_NEAR(30.0, Yaw(), 0.5);
  Run("ContinuouslyRotateObject('WING', 0, 1, 0, -90)");
  Tick(10);
  // Yaw may read just under 360 instead of just over 0, so the distance to the nearer of the two
  // is compared.
  EXPECT_NEAR(0.0, std::fmin(Yaw(), 360.0 - Yaw()), 0.5) << "from where it stood, the other way";
  Tick(10);
  EXPECT_NEAR(330.0, Yaw(), 0.5);
}

TEST_F(MoverCommandTest, PathMovementsPassThePointsInOrder) {
  // The lower case names must find path Line and point B. Starting from B puts A behind the wing
  // for the next command.
  Run("SnapToPathPoint('WING', 'line', 'b')");
  EXPECT_EQ(10.0f, Place().x);
  // Behind the mover on an open path: refused, no script.
  Run("MoveToPathPoint('WING', 'Line', 'A', 10, true, 'arrived')");
  Tick(30);
  EXPECT_EQ(10.0f, Place().x);
  EXPECT_EQ("", GlobalText("arrived"));
  Run("MoveToPathPoint('WING', 'Line', 'D', 10, true, 'arrived')");
  // Half a second at 10 a second is 5 units, along z because B and C share the same x.
  Tick(15);
  EXPECT_NEAR(10.0f, Place().x, 0.01f);
  EXPECT_NEAR(5.0f, Place().z, 0.1f) << "half way from B to C";
  // B to D is 20 units, or two seconds. With the 15 ticks before, 2.5 seconds have passed, so the
  // wing has arrived and must rest on D.
  Tick(60);
  EXPECT_NEAR(0.0f, Place().x, 0.01f);
  EXPECT_NEAR(10.0f, Place().z, 0.01f);
  EXPECT_EQ("x", GlobalText("arrived"));
  Run("MoveToPathPoint('WING', 'Line', 'D', 10, true, 'arrived')");
  EXPECT_EQ("xx", GlobalText("arrived")) << "already on the point: at once";
  // Endless only on a loop.
  Run("ContinuouslyMoveAlongPath('WING', 'Line', 10, true)");
  // The refusal shows in the mover's path state. The wing's mover itself is still listed, and this
  // line relies on that.
  EXPECT_EQ(ObjectMover::kPathNone, world.movers.Find(wing->id)->path);
  Run("ContinuouslyMoveAlongPath('WING', 'Loop', 30, true)");
  std::vector<int32_t> passed;
  // 120 ticks at 30 a second cover 119.9988 units, just short of three circuits of 40. The extra
  // tick carries the wing over A again, which gives the last 0 in the expected list.
  for (int32_t i = 0; i < 121; ++i) {
    Tick();
    const int32_t index = world.movers.Find(wing->id)->position.index;
    if (passed.empty() || passed.back() != index) passed.push_back(index);
  }
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0}), passed)
      << "three circuits of 40 in four seconds";
  Run("StopMovingObjectOnPath('WING')");
  const TEVector3 stopped = Place();
  Tick(5);
  EXPECT_EQ(stopped.x, Place().x);
  EXPECT_EQ(stopped.z, Place().z);
}

// The turn and the place follow the wheel's turn fraction, clamped to 0..1
// (an axle of no turns stands at 0), and move only while it changes.
TEST_F(MoverCommandTest, WheelLinksFollowTheTurnFraction) {
  // The fraction is 2 / 4 = 0.5, and half way from 10 to 90 degrees is 50. Later 8 / 4 = 2 is
  // clamped to 1, which gives 90.
  wheel->turnAmount = 4.0f;
  wheel->turnPosition = 2.0f;
  Run("LinkObjectRotationToWheel('WING', 'WHEEL', 0, 1, 0, 10, 90)");
  Tick();
  EXPECT_NEAR(50.0, Yaw(), 0.01);
  wheel->turnPosition = 8.0f;
  Tick();
  EXPECT_NEAR(90.0, Yaw(), 0.01) << "past the full turn";
  wheel->turnAmount = 0.0f;
  Tick();
  EXPECT_NEAR(10.0, Yaw(), 0.01) << "no turns";
  // The fraction is unchanged in this tick, which brings the stop notice. The three ticks before
  // it each moved the wing and share one start notice.
  Tick();
  EXPECT_EQ((std::vector<int32_t>{ObjectMover::kMessageStartedMoving, ObjectMover::kMessageStoppedMoving}),
            wing->codes);
  // The rotation link is ended and the codes cleared, so that what is heard next comes from the
  // path link alone.
  Run("StopMovingObjectRotating('WING')");
  wing->codes.clear();
  wheel->turnAmount = 4.0f;
  wheel->turnPosition = 3.0f;
  Run("LinkObjectToWheelAndMovePath('WING', 'WHEEL', 'Line')");
  Tick();
  // 0.75 of 30 is 22.5 units: 10 to B, 10 to C, and 2.5 from C towards D, which leaves x at 7.5
  // and z at 10.
  EXPECT_NEAR(7.5f, Place().x, 0.01f) << "three quarters of the 30 from A to D";
  EXPECT_NEAR(10.0f, Place().z, 0.01f);
  EXPECT_EQ(std::vector<int32_t>{ObjectMover::kMessageStartedMoving}, wing->codes);
  Tick();
  EXPECT_EQ(ObjectMover::kMessageStoppedMoving, wing->codes.back()) << "the wheel stands still";
}

// Commands without a result leave nothing for the script, whatever path
// they take. Each call's last argument is not nil, so that a command
// handing back the top of its stack shows in the count.
TEST_F(MoverCommandTest, CommandsWithoutAResultGiveNone) {
  wheel->turnAmount = 4.0f;
  // The calls run in order on the same entities, so the stop commands meet movements started above
  // them. The names that match no entity or component here take the commands down their early
  // exits as well.
  const char* calls[] = {"RotateObject('WING', 0, 1, 0, 90, 90, 'opened')",
                         "SnapRotateObject('WING', 0, 1, 0, 30)",
                         "LinkObjectRotationToWheel('WING', 'WHEEL', 0, 1, 0, 10, 90)",
                         "ContinuouslyRotateObject('WING', 0, 1, 0, 90)",
                         "StopMovingObjectRotating('WING')",
                         "SnapToPathPoint('WING', 'Line', 'B')",
                         "MoveToPathPoint('WING', 'Line', 'C', 10, true, 'arrived')",
                         "ContinuouslyMoveAlongPath('WING', 'Loop', 10, true)",
                         "LinkObjectToWheelAndMovePath('WING', 'WHEEL', 'Line')",
                         "StopMovingObjectOnPath('WING')",
                         "SetOrientation('NOBODY', 0, 90, 0)",
                         "SetOrientation('WING', 0, 90, 0)",
                         "SetPosition('WING', 1, 2, 3)",
                         "SetGoalLinkActive('Bridge', true)",
                         "SetLinkFireBlocked('Bridge', true)",
                         "SetThunderDuration(5)",
                         "SetMarkerVisible('WING', true)",
                         "SetMarkerQuest('WING', 'Quest')",
                         "SetMarkerQuestTask('WING', 'Quest', 'Task')",
                         "ChangeMarker('WING', '')",
                         "RemoveMarker('WING')",
                         "TriggerComponent('WING', 'Lamp')",
                         "EnableComponent('WING', 'Lamp')",
                         "DisableComponent('WING', 'Lamp')",
                         "SetSlideSpeed('WING', 'Slide', 3)",
                         "SetSlideDirection('WING', 'Slide', 'X+')",
                         "SetInvulnerableForHit('WING')",
                         "RefreshEnumeratedEntities('WING', 'Seen')",
                         "ClearEnumeratedEntities('WING', 'Seen')",
                         "RemoveEnumeratedEntity('WING', 'Seen', 'WHEEL')",
                         "IncAttachLock('WHEEL', 0, true)",
                         "DecAttachLock('WHEEL')",
                         "IgniteExplosiveItem('WING')",
                         "TriggerSkill('WING', 'Fireball', 2)"};
  for (const char* call : calls) {
    // A call in last place in a table constructor contributes all its results, so the length of
    // the table counts what the command handed back.
    Run(std::string("count = #{") + call + "}");
    EXPECT_EQ(0.0, Global("count")) << call;
  }
}

// A mover whose entity left the world goes with the stop notice.
TEST_F(MoverCommandTest, AnInactiveEntityLosesItsMover) {
  Run("ContinuouslyRotateObject('WING', 0, 1, 0, 90)");
  Tick();
  // Only the active flag is cleared; the entity still exists and can hear the notice. The next
  // tick finds it inactive and drops its mover.
  wing->flags &= ~TKZEntity::kFlagActive;
  Tick();
  EXPECT_EQ(nullptr, world.movers.Find(wing->id));
  EXPECT_EQ(ObjectMover::kMessageStoppedMoving, wing->codes.back());
}

}  // namespace mover_command_tests
