// The player control's executor: continuous commands kept as input state,
// commands swallowed while the avatar is dead, the stored frustum and its
// updates, and commands with values outside their lists refused alike on
// every station.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace {

class PlayerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterClientCommandClasses();
  }

  // Runs one tick's list of the given commands.
  template <class... T>
  void Tick(T*... commands) {
    TKZClientCommandList list;
    (list.Add(commands), ...);
    control().ExecuteCommands(&list);
  }

  TPlayerControl& control() { return player.control; }

  void KillAvatar() {
    TERef avatar;
    TECreateObject<TCharacterE>(avatar);
    avatar.As<TCharacterE>()->dead = 1;
    player.mainCharacter = avatar;
  }

  static TREFrustumRecord GoodFrustum() {
    TREFrustumRecord record;
    record.position = {1.0f, 2.0f, 3.0f};
    record.forward = {0.0f, 0.0f, 1.0f};
    record.up = {0.0f, 1.0f, 0.0f};
    record.right = {1.0f, 0.0f, 0.0f};
    record.fieldOfView = 1.0f;
    record.aspect = 1.5f;
    record.nearDistance = 0.5f;
    record.farDistance = 100.0f;
    record.valid = true;
    return record;
  }

  TPlayerE player;
};

TEST_F(PlayerControlTest, AnUnchangedMoveKeepsOneInputStateAndAChangedOneReplacesIt) {
  TERef first, second, third;
  NewClientCommand<TMoveCommand>(first)->direction = {0.6f, 0.8f};
  NewClientCommand<TMoveCommand>(second)->direction = {0.6f, 0.8f};
  NewClientCommand<TMoveCommand>(third)->direction = {1.0f, 0.0f};
  Tick(first.Get());
  ASSERT_EQ(control().GetInputStateCount(), 1);
  TKZClientCommand* kept = control().GetInputState(1);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, first.Get()) << "the state is a copy";
  Tick(second.Get());
  EXPECT_EQ(control().GetInputState(1), kept) << "an unchanged move leaves the kept state alone";
  EXPECT_TRUE(control().GetExecuted().empty()) << "continuous commands are not executed as events";
  Tick(third.Get());
  EXPECT_EQ(control().GetInputStateCount(), 1);
  const auto* now = static_cast<TMoveCommand*>(control().GetInputState(1));
  EXPECT_EQ(now->direction.x, 1.0f);
  EXPECT_EQ(now->strength, 1.0f);

  TERef sweep;
  NewClientCommand<TSweepCommand>(sweep)->x = 0.5f;
  Tick(sweep.Get());
  EXPECT_EQ(control().GetInputStateCount(), 2) << "one state per command id";
}

TEST_F(PlayerControlTest, WhileTheAvatarIsDeadOnlyCommandsThatRunWhileDeadAreExecuted) {
  KillAvatar();
  TERef skill, cut, move;
  NewClientCommand<TSkillCommand>(skill);
  NewClientCommand<TCutSceneCommand>(cut)->values[1] = 3;
  NewClientCommand<TMoveCommand>(move);
  Tick(skill.Get(), cut.Get());
  ASSERT_EQ(control().GetExecuted().size(), 1u);
  EXPECT_EQ(control().GetExecuted()[0].typeId, 26);
  EXPECT_EQ(control().GetExecuted()[0].values[1], 3);
  EXPECT_TRUE(control().ExecuteCommand(static_cast<TKZClientCommand*>(move.Get())));
  EXPECT_EQ(control().GetExecuted().size(), 1u) << "the move is swallowed";

  TCharacterE* avatar = player.mainCharacter.As<TCharacterE>();
  avatar->dead = 0;
  avatar->lifeTracker.life = 10.0f;
  Tick(skill.Get());
  ASSERT_EQ(control().GetExecuted().size(), 1u);
  EXPECT_EQ(control().GetExecuted()[0].typeId, 3) << "alive, the skill runs";
}

TEST_F(PlayerControlTest, FrustumUpdatesRebuildAStoredFrustumAndAreIgnoredBeforeOne) {
  TERef update;
  TFrustumFOVUpdateCommand* fov = NewClientCommand<TFrustumFOVUpdateCommand>(update);
  fov->position = {5.0f, 6.0f, 7.0f};
  fov->direction = {1.0f, 0.0f, 0.0f};
  fov->fieldOfView = 0.8f;
  Tick(fov);
  EXPECT_FALSE(control().HasFrustum()) << "no frustum stored yet";

  TERef full;
  NewClientCommand<TFrustumCommand>(full)->frustum = GoodFrustum();
  Tick(full.Get());
  ASSERT_TRUE(control().HasFrustum());
  EXPECT_EQ(control().GetFrustum().position.y, 2.0f);
  EXPECT_NE(control().GetFrustum().corners[0].z, 0.0f) << "the corners are rebuilt";

  Tick(fov);
  const TREFrustumRecord& now = control().GetFrustum();
  EXPECT_EQ(now.position.x, 5.0f);
  EXPECT_EQ(now.forward.x, 1.0f);
  EXPECT_FLOAT_EQ(now.right.z, 1.0f) << "side from the direction: (-dz, 0, dx)";
  EXPECT_FLOAT_EQ(now.fieldOfView, 0.8f);
  EXPECT_EQ(now.aspect, 1.5f) << "the rest stays as stored";

  TERef plain;
  TFrustumUpdateCommand* move = NewClientCommand<TFrustumUpdateCommand>(plain);
  move->position = {9.0f, 0.0f, 0.0f};
  move->direction = {0.0f, 0.0f, -1.0f};
  Tick(move);
  EXPECT_EQ(control().GetFrustum().position.x, 9.0f);
  EXPECT_FLOAT_EQ(control().GetFrustum().fieldOfView, 0.8f) << "a plain update keeps the field of view";
}

TEST_F(PlayerControlTest, FrustumsThatMakeNoViewAreNotStored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    void (*spoil)(TREFrustumRecord&, float);
  } cases[] = {
      {"a NaN position", [](TREFrustumRecord& r, float n) { r.position.x = n; }},
      {"an infinite up", [](TREFrustumRecord& r, float) { r.up.y = INFINITY; }},
      {"field of view 0", [](TREFrustumRecord& r, float) { r.fieldOfView = 0.0f; }},
      {"field of view pi", [](TREFrustumRecord& r, float) { r.fieldOfView = 3.1415927f; }},
      {"aspect 0", [](TREFrustumRecord& r, float) { r.aspect = 0.0f; }},
      {"near 0", [](TREFrustumRecord& r, float) { r.nearDistance = 0.0f; }},
      {"far below near", [](TREFrustumRecord& r, float) { r.farDistance = 0.25f; }},
      {"a NaN far", [](TREFrustumRecord& r, float n) { r.farDistance = n; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPlayerE fresh;
    TREFrustumRecord record = GoodFrustum();
    c.spoil(record, nan);
    TERef full;
    NewClientCommand<TFrustumCommand>(full)->frustum = record;
    TKZClientCommandList list;
    list.Add(full.Get());
    fresh.control.ExecuteCommands(&list);
    EXPECT_FALSE(fresh.control.HasFrustum());
  }

  TERef good, bad;
  NewClientCommand<TFrustumCommand>(good)->frustum = GoodFrustum();
  TFrustumFOVUpdateCommand* update = NewClientCommand<TFrustumFOVUpdateCommand>(bad);
  update->position = {3.0f, 3.0f, 3.0f};
  update->direction = {0.0f, 0.0f, 1.0f};
  update->fieldOfView = 4.0f;
  Tick(good.Get(), update);
  EXPECT_EQ(control().GetFrustum().position.x, 1.0f) << "an update that would make no view is not applied";
}

TEST_F(PlayerControlTest, ValuesOutsideTheirListsAreRefusedOrReadAsNone) {
  TERef lockBad, lockGood, kindBad, variantBad, selectGood, cutHigh, cutLow;
  NewClientCommand<TLockTargetCommand>(lockBad)->mode = 4;
  NewClientCommand<TLockTargetCommand>(lockGood)->mode = 2;
  NewClientCommand<TMinionSelectCommand>(kindBad)->values[1] = 3;
  NewClientCommand<TMinionSelectCommand>(variantBad)->values[2] = 3;
  TMinionSelectCommand* select = NewClientCommand<TMinionSelectCommand>(selectGood);
  select->values[1] = 8;
  select->values[2] = 2;
  NewClientCommand<TCutSceneCommand>(cutHigh)->values[1] = 99;
  NewClientCommand<TCutSceneCommand>(cutLow)->values[1] = -1;
  Tick(lockBad.Get(), lockGood.Get(), kindBad.Get(), variantBad.Get(), selectGood.Get(), cutHigh.Get(), cutLow.Get());
  const auto& executed = control().GetExecuted();
  ASSERT_EQ(executed.size(), 4u);
  EXPECT_EQ(executed[0].typeId, 15);
  EXPECT_EQ(executed[0].values[0], 2);
  EXPECT_EQ(executed[1].typeId, 20);
  EXPECT_EQ(executed[1].values[1], 8);
  EXPECT_EQ(executed[1].values[2], 2);
  EXPECT_EQ(executed[2].values[1], 14) << "a cut-scene code above 14 reads as none";
  EXPECT_EQ(executed[3].values[1], 14) << "and so does a negative one";
}

TEST_F(PlayerControlTest, TheWorldHandsAClientsTickToItsPlayersControl) {
  TERef world;
  world.Adopt(new TKZWorld);
  TERef binding;
  binding.Adopt(new TKZClientControlObject);
  auto* object = binding.As<TKZClientControlObject>();
  object->clientId = 3;
  object->playerControl = &control();
  world.As<TKZWorld>()->GetClientControlObjects().Add(object);

  TERef data;
  data.Adopt(new TKZClientSimulationData);
  auto* tick = data.As<TKZClientSimulationData>();
  tick->clientId = 3;
  TERef move, skill;
  NewClientCommand<TMoveCommand>(move)->direction = {0.0f, 1.0f};
  NewClientCommand<TSkillCommand>(skill);
  tick->commands.Add(move.Get());
  tick->commands.Add(skill.Get());
  world.As<TKZWorld>()->ExecuteClientCommands(tick);
  ASSERT_NE(control().GetInputState(1), nullptr);
  EXPECT_EQ(static_cast<TMoveCommand*>(control().GetInputState(1))->direction.y, 1.0f);
  ASSERT_EQ(control().GetExecuted().size(), 1u);
  EXPECT_EQ(control().GetExecuted()[0].typeId, 3);
  world.As<TKZWorld>()->GetClientControlObjects().Remove(object);
}

// The player's activation gives the world its client control object: the
// ticks of the client with the player's number reach its control (a frustum
// is stored in the tick that carries it); after deactivation they reach
// nothing.
TEST_F(PlayerControlTest, AnActivePlayersControlTakesItsClientsTicks) {
  TERef world;
  world.Adopt(new TKZWorld);
  TKZClientControlObjectList& list = world.As<TKZWorld>()->GetClientControlObjects();
  player.SetAlias("PLAYER2");  // the player's number comes from its alias
  player.Activate(world.As<TKZWorld>());
  ASSERT_EQ(player.playerNumber, 2);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindClient(2)->playerControl, &control());
  EXPECT_EQ(control().GetWorld(), world.As<TKZWorld>());

  auto tickWith = [&](int32_t clientId, float z) {
    TERef data, frustum;
    data.Adopt(new TKZClientSimulationData);
    auto* tick = data.As<TKZClientSimulationData>();
    tick->clientId = clientId;
    TREFrustumRecord record = GoodFrustum();
    record.forward = {0.0f, 0.0f, z};
    NewClientCommand<TFrustumCommand>(frustum)->frustum = record;
    tick->commands.Add(frustum.Get());
    world.As<TKZWorld>()->ExecuteClientCommands(tick);
  };
  tickWith(1, 1.0f);
  EXPECT_FALSE(control().HasFrustum()) << "another client's tick";
  tickWith(2, 1.0f);
  ASSERT_TRUE(control().HasFrustum());
  EXPECT_EQ(control().GetFrustum().forward.z, 1.0f);

  player.Deactivate();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(control().GetWorld(), nullptr);
  tickWith(2, -1.0f);
  EXPECT_EQ(control().GetFrustum().forward.z, 1.0f) << "a deactivated player's control hears nothing";
}

// A client's view radius (its new view distance) reaches the player view
// whose owner is that client: all four kinds show that far. Another
// station's player has no view here and nothing changes.
TEST_F(PlayerControlTest, AViewRadiusCommandSetsTheRadiiOfItsClientsPlayerView) {
  TKZSharedViewManager shared;
  TKZSimulationViewManager simulation{&shared};
  TKZApplicationViewManager application{&shared};
  TKZScene scene;
  scene.ownerId = 2;
  ASSERT_EQ(application.AddPlayerView(&scene, true), 0);
  TKZMap map;
  map.Create(16, 16);
  TERef world;
  world.Adopt(new TKZWorld);
  TKZWorldAttachRecord record;
  record.map = &map;
  record.views = &simulation;
  ASSERT_EQ(world.As<TKZWorld>()->AttachMap(record), 0);
  player.SetAlias("PLAYER2");  // the player's number comes from its alias
  player.Activate(world.As<TKZWorld>());

  auto tickWith = [&](int32_t clientId, float radius) {
    TERef data, command;
    data.Adopt(new TKZClientSimulationData);
    auto* tick = data.As<TKZClientSimulationData>();
    tick->clientId = clientId;
    NewClientCommand<TChangeViewRadiusCommand>(command)->radius = radius;
    tick->commands.Add(command.Get());
    world.As<TKZWorld>()->ExecuteClientCommands(tick);
  };
  float radii[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  ASSERT_EQ(shared.GetPlayerViewRadii(2, radii), 0);
  EXPECT_EQ(radii[0], 0.0f) << "a player view starts showing nothing";
  tickWith(2, 230.5f);
  ASSERT_EQ(shared.GetPlayerViewRadii(2, radii), 0);
  for (float radius : radii) EXPECT_EQ(radius, 230.5f);
  ASSERT_EQ(control().GetExecuted().size(), 1u);
  EXPECT_EQ(control().GetExecuted()[0].typeId, 50);

  TPlayerE other;
  other.SetAlias("PLAYER1");
  other.Activate(world.As<TKZWorld>());
  tickWith(1, 10.0f);
  ASSERT_EQ(shared.GetPlayerViewRadii(2, radii), 0);
  EXPECT_EQ(radii[3], 230.5f) << "another client's radius";
  EXPECT_EQ(other.SetViewRadius(10.0f), -1) << "no player view of that client on this station";
  other.Deactivate();
  player.Deactivate();
  application.RemovePlayerViews();
}

// Console text (a local command) runs as a script with the world's manager
// only while console scripts are allowed, and never while a network match is
// played; an empty text runs nothing. Refusals are logged.
TEST_F(PlayerControlTest, ConsoleTextRunsAsAScriptOnlyWhereAllowed) {
  worldtest::RegisterWorldTestClasses();
  TKZWorld world;
  TKZMap map;
  ASSERT_EQ(0, map.Create(16, 16));
  TKZWorldAttachRecord record;
  record.map = &map;
  ASSERT_EQ(0, world.AttachMap(record));
  map.SetMapWorld(&world);
  ASSERT_NE(nullptr, world.GetScriptManager());
  world.GetScriptManager()->Open();
  player.Activate(&world);

  const struct {
    bool allowed, online;
    const char* text;
    bool runs;
    const char* refusal;
  } cases[] = {
      {false, false, "SetGlobalInt('N', 1)", false, "Console script refused: the setting \"QACheats\" is off."},
      {true, true, "SetGlobalInt('N', 2)", false, "Console script refused: not in a network match."},
      {true, false, "", false, nullptr},
      {true, false, "SetGlobalInt('N', 4)", true, nullptr},
  };
  int32_t expected = -1;
  for (const auto& c : cases) {
    SetConsoleScriptsAllowed(c.allowed);
    SetNetworkGameFlags(c.online, false);
    testsupport::DebugCapture capture;
    TERef command;
    NewClientCommand<TConsoleCommand>(command)->commandLine = c.text;
    Tick(command.Get());
    SetNetworkGameFlags(false, false);
    if (c.runs) expected = 4;
    TKZPropertyList& globals = map.GetGlobals();
    EXPECT_EQ(expected, globals.GetType("N") < 0 ? -1 : globals.GetInt("N", 0)) << c.text;
    if (c.refusal) {
      EXPECT_TRUE(capture.Contains(kDebugProgress, c.refusal)) << c.text;
    }
    ASSERT_EQ(control().GetExecuted().size(), 1u);
    EXPECT_EQ(control().GetExecuted()[0].typeId, 17);
  }
  SetConsoleScriptsAllowed(false);
  player.Deactivate();
  world.GetScriptManager()->Close();
}

}  // namespace
