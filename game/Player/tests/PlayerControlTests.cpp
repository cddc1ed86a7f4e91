// The player control's executor: continuous commands kept as input state,
// commands swallowed while the avatar is dead, the stored frustum and its
// updates, and commands with values outside their lists refused alike on
// every station.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "game/Behaviors/Reactions/SlideBehavior.h"
#include "game/Behaviors/Tasks/SteerShipBehavior.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/Machines/Ship.h"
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

// Drives a player's control with client commands and checks what it keeps, executes, drops or
// passes on to the avatar, the world and the spell manager. Most tests build commands with
// NewClientCommand, send them as one tick through Tick, and read the result from GetExecuted,
// GetInputState or the fields of the control. Some go through a world instead, which picks the
// control by client id. The fixture's player and avatar outlive the test body, so tests undo links
// to local worlds, machines and actions before they return. Network flags, console permission and
// slide calls are shared by the process and are put back.
class PlayerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterClientCommandClasses();
  }

  // Runs one tick's list of the given commands.
  template <class... T>
  void Tick(T*... commands) {
    // Commands go in from left to right, and their order matters to several tests. With no
    // arguments the list is empty, which plays a tick without new input. The list ends with this
    // call, so whatever the control wants later it must keep itself.
    TKZClientCommandList list;
    (list.Add(commands), ...);
    control().ExecuteCommands(&list);
  }

  TPlayerControl& control() { return player.control; }

  // Sets the dead flag before handing the character over, so the control has a dead avatar from
  // the start. The fixture's reference keeps the character alive.
  void KillAvatar() {
    TECreateObject<TCharacterE>(avatarHeld);
    avatarHeld.As<TCharacterE>()->dead = 1;
    control().SetAvatar(avatarHeld.As<TCharacterE>());
  }

  // A record that passes the checks: unit axes at right angles, a field of view between 0 and pi,
  // a positive aspect, and 0 < near < far. Tests spoil one value at a time, so a refusal can be
  // traced to that value.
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

  TERef avatarHeld;  // outlives the player's control
  // Members are destroyed in reverse order, so the player and its control go before the avatar
  // reference. Swapping the two declarations would turn that round.
  TPlayerE player;
};

TEST_F(PlayerControlTest, AnUnchangedMoveKeepsOneInputStateAndAChangedOneReplacesIt) {
  TERef first, second, third;
  NewClientCommand<TMoveCommand>(first)->direction = {0.6f, 0.8f};
  // Equal to the first command in value but a different object, so keeping the old state must come
  // from comparing values and not addresses.
  NewClientCommand<TMoveCommand>(second)->direction = {0.6f, 0.8f};
  NewClientCommand<TMoveCommand>(third)->direction = {1.0f, 0.0f};
  Tick(first.Get());
  ASSERT_EQ(control().GetInputStateCount(), 1);
  TKZClientCommand* kept = control().GetInputState(1);
  ASSERT_NE(kept, nullptr);
  // The caller may release or change its command after the tick, and a held move has to last
  // longer than that.
  EXPECT_NE(kept, first.Get()) << "the state is a copy";
  ASSERT_EQ(control().GetExecuted().size(), 1u);
  EXPECT_EQ(control().GetExecuted()[0].command.Get(), kept) << "the kept state is what runs";
  Tick(second.Get());
  EXPECT_EQ(control().GetInputState(1), kept) << "an unchanged move leaves the kept state alone";
  // An empty tick stands for a client that sent nothing because nothing changed. The kept state
  // has to run again on its own.
  Tick();
  ASSERT_EQ(control().GetExecuted().size(), 1u) << "a held move keeps acting without new input";
  EXPECT_EQ(control().GetExecuted()[0].command.Get(), kept);
  Tick(third.Get());
  EXPECT_EQ(control().GetInputStateCount(), 1);
  const auto* now = static_cast<TMoveCommand*>(control().GetInputState(1));
  EXPECT_EQ(now->direction.x, 1.0f);
  EXPECT_EQ(now->strength, 1.0f);

  TERef sweep;
  // A different command id gets its own slot beside the move instead of replacing it.
  NewClientCommand<TSweepCommand>(sweep)->x = 0.5f;
  Tick(sweep.Get());
  EXPECT_EQ(control().GetInputStateCount(), 2) << "one state per command id";
}

// A held move starts a move and then lets it run: a new one each tick would
// stop the last at once. Once it ended the held move starts the next; a
// forced behaviour holding the avatar takes no move.
TEST_F(PlayerControlTest, AHeldMoveLetsTheMoveItStartedRun) {
  constexpr uint32_t kDirectionMove = 0x46440c;
  SetDirectActionMaker(kDirectionMove, &TECreateObject<startertest::FakeAction<kDirectionMove>>);
  TECreateObject<TCharacterE>(avatarHeld);
  auto* avatar = avatarHeld.As<TCharacterE>();
  // A dead avatar swallows moves, so the avatar is given life before it is handed over.
  avatar->lifeTracker.life = 10.0f;
  control().SetAvatar(avatar);
  TERef move;
  NewClientCommand<TMoveCommand>(move)->direction = {0.0f, 1.0f};
  Tick(move.Get());
  const int32_t first = control().lastActionId;
  // Ids start at 0 and -1 means that nothing has been started, so this shows that the first tick
  // did start a move.
  ASSERT_GE(first, 0);
  Tick();
  Tick();
  EXPECT_EQ(control().lastActionId, first);
  // One entry after three ticks: the held move ran each time but did not queue another action.
  EXPECT_EQ(avatar->actionControl.queue.GetCount(), 1);
  // Ends the running action by hand, as if the move had finished. Action ids grow, so a larger id
  // in the next tick means a new move and not the old one.
  avatar->actionControl.Reset();
  Tick();
  EXPECT_GT(control().lastActionId, first) << "the next move once the last ended";
  avatar->actionControl.Reset();
  const int32_t second = control().lastActionId;
  TERef forced;
  TECreateObject<TEObject>(forced);
  // One entry in the forced list is enough to block the move; its kind does not matter here. The
  // action queue was reset just before, so without the block a new move would have started.
  avatar->behaviorManager.forced.Add(forced.Get());
  Tick();
  EXPECT_EQ(control().lastActionId, second) << "held by a forced behaviour";
  // The avatar lives on in the fixture while the listed object is local, so the list is emptied
  // before the test returns.
  avatar->behaviorManager.forced.SetCount(0);
}

// A sliding avatar is steered by the move, not moved (a move would end the
// slide); once the slide is over the move drives it again.
struct SlideSteerRecord {
  // The steer call is a plain function pointer without a context argument, so what it receives has
  // to go into static members.
  static inline TEObject* action = nullptr;
  static inline float x = 0.0f, z = 0.0f, strength = 0.0f;
  static void Steer(TEObject* steered, float sx, float sz, float s) {
    action = steered;
    x = sx;
    z = sz;
    strength = s;
  }
};

TEST_F(PlayerControlTest, AMoveSteersASlidingAvatarInsteadOfMovingIt) {
  constexpr uint32_t kDirectionMove = 0x46440c;
  SetDirectActionMaker(kDirectionMove, &TECreateObject<startertest::FakeAction<kDirectionMove>>);
  // The slide calls are shared by the process. The old set is saved here and put back at the end;
  // the checks in between are non-fatal, so they do not cut the test short of that line.
  const TSlideActionCalls saved = GetSlideActionCalls();
  TSlideActionCalls calls;
  calls.steer = &SlideSteerRecord::Steer;
  SetSlideActionCalls(calls);
  TECreateObject<TCharacterE>(avatarHeld);
  auto* avatar = avatarHeld.As<TCharacterE>();
  avatar->lifeTracker.life = 10.0f;
  control().SetAvatar(avatar);
  TERef sliding, slideAction;
  TECreateObject<TSlideB>(sliding);
  sliding.As<TSlideB>()->character = avatar;
  sliding.As<TSlideB>()->slideState = TSlideB::kSliding;
  // Steering needs both halves: a running slide behaviour in its sliding state, and a current
  // action, which is the object handed to the steer call.
  avatar->behaviorManager.running = sliding.Get();
  TECreateObject<startertest::RecordingAction>(slideAction);
  avatar->actionControl.current = slideAction.Get();
  TERef move;
  auto* command = NewClientCommand<TMoveCommand>(move);
  command->direction = {1.0f, 0.0f};
  command->strength = 0.5f;
  Tick(move.Get());
  EXPECT_EQ(SlideSteerRecord::action, slideAction.Get());
  EXPECT_EQ(SlideSteerRecord::x, 1.0f);
  EXPECT_EQ(SlideSteerRecord::strength, 0.5f);
  EXPECT_EQ(control().lastActionId, -1) << "no move started";
  // The slide ends by clearing both links, which also drops the pointers to objects held only by
  // this test. The same move is then sent again, so the changed outcome comes from the slide
  // alone.
  avatar->actionControl.current = nullptr;
  avatar->behaviorManager.running = nullptr;
  Tick(move.Get());
  EXPECT_GE(control().lastActionId, 0) << "the slide over, the move drives it";
  avatar->actionControl.Reset();
  SetSlideActionCalls(saved);
}

TEST_F(PlayerControlTest, WhileTheAvatarIsDeadOnlyCommandsThatRunWhileDeadAreExecuted) {
  KillAvatar();
  TERef skill, cut, move;
  NewClientCommand<TSkillCommand>(skill);
  NewClientCommand<TCutSceneCommand>(cut)->values[1] = 3;
  NewClientCommand<TMoveCommand>(move);
  // The skill comes first and is dropped, and the cut-scene command behind it still runs, so one
  // swallowed command does not end the tick.
  Tick(skill.Get(), cut.Get());
  ASSERT_EQ(control().GetExecuted().size(), 1u);
  EXPECT_EQ(control().GetExecuted()[0].typeId, 26);
  EXPECT_EQ(control().GetExecuted()[0].values[1], 3);
  // True means that the command was taken, not that it did anything: the executed list does not
  // grow. A refusal, as in machine control, gives false.
  EXPECT_TRUE(control().ExecuteCommand(static_cast<TKZClientCommand*>(move.Get())));
  EXPECT_EQ(control().GetExecuted().size(), 1u) << "the move is swallowed";

  TCharacterE* avatar = control().GetAvatar();
  // Reviving takes both steps, clearing the dead flag and giving life above 0.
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
  // An update carries just some of the values, and with no stored frustum there is nothing to
  // supply aspect and distances.
  EXPECT_FALSE(control().HasFrustum()) << "no frustum stored yet";

  TERef full;
  NewClientCommand<TFrustumCommand>(full)->frustum = GoodFrustum();
  Tick(full.Get());
  ASSERT_TRUE(control().HasFrustum());
  EXPECT_EQ(control().GetFrustum().position.y, 2.0f);
  // GoodFrustum leaves the corners alone, so a value here has to come from the control's own
  // calculation.
  EXPECT_NE(control().GetFrustum().corners[0].z, 0.0f) << "the corners are rebuilt";

  Tick(fov);
  const TREFrustumRecord& now = control().GetFrustum();
  EXPECT_EQ(now.position.x, 5.0f);
  EXPECT_EQ(now.forward.x, 1.0f);
  // For the direction (1, 0, 0) the side is (-0, 0, 1), hence z = 1. The stored right axis was (1,
  // 0, 0), so an axis that was not rebuilt would show.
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
  // Each case changes one value of a good record. The lambdas become plain function pointers and
  // so cannot capture, which is why the NaN is passed in as an argument.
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
    // A new player for each case, so a frustum stored by mistake in one case cannot affect the
    // next.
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
  // 4.0 is above pi, so the update is refused as a whole. The position must stay at 1 from the
  // good frustum stored earlier in the same tick and not become 3.
  update->fieldOfView = 4.0f;
  Tick(good.Get(), update);
  EXPECT_EQ(control().GetFrustum().position.x, 1.0f) << "an update that would make no view is not applied";
}

TEST_F(PlayerControlTest, ValuesOutsideTheirListsAreRefusedOrReadAsNone) {
  // Two treatments are mixed here: lock modes and minion selections outside their lists are
  // dropped, while cut-scene codes are replaced by 14 and still run. Seven commands therefore
  // leave four entries: one lock, one selection and two cut scenes.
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
  // The world finds the control by this id, so it has to equal the id in the tick data below.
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
  // Commands that arrive through the world take the same path as in Tick: the move is kept as
  // input state and also listed as executed.
  ASSERT_EQ(control().GetExecuted().size(), 2u);
  EXPECT_EQ(control().GetExecuted()[0].typeId, 1) << "the held move first";
  EXPECT_EQ(control().GetExecuted()[1].typeId, 3);
  // The binding is a local that is released before the world, so it is taken off the world's list
  // first.
  world.As<TKZWorld>()->GetClientControlObjects().Remove(object);
}

// The player's activation gives the world its client control object: the
// ticks of the client with the player's stored index reach its control (a
// frustum is stored in the tick that carries it), not those of the client
// its alias numbers ("PLAYER2" is player 1); after deactivation they reach
// nothing.
TEST_F(PlayerControlTest, AnActivePlayersControlTakesItsClientsTicks) {
  TERef world;
  world.Adopt(new TKZWorld);
  TKZClientControlObjectList& list = world.As<TKZWorld>()->GetClientControlObjects();
  player.SetAlias("PLAYER2");
  // The stored id is set before activation and deliberately disagrees with the alias, so the
  // lookups below show which of the two is used.
  player.clientControl.As<TKZClientControlObject>()->clientId = 1;
  player.Activate(world.As<TKZWorld>());
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindClient(2), nullptr);
  ASSERT_NE(list.FindClient(1), nullptr);
  EXPECT_EQ(list.FindClient(1)->playerControl, &control());
  EXPECT_EQ(control().GetWorld(), world.As<TKZWorld>());

  // The forward z value marks which tick got through: 1 before deactivation and -1 after it.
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
  tickWith(2, 1.0f);
  EXPECT_FALSE(control().HasFrustum()) << "another client's tick";
  tickWith(1, 1.0f);
  ASSERT_TRUE(control().HasFrustum());
  EXPECT_EQ(control().GetFrustum().forward.z, 1.0f);

  player.Deactivate();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(control().GetWorld(), nullptr);
  tickWith(1, -1.0f);
  // The stored frustum itself survives deactivation. Only the connection to the world is gone, so
  // z stays 1 instead of turning to -1.
  EXPECT_EQ(control().GetFrustum().forward.z, 1.0f) << "a deactivated player's control hears nothing";
}

// A client's view radius (its new view distance) reaches the player view
// whose owner is that client: all four kinds show that far. Another
// station's player has no view here and nothing changes.
TEST_F(PlayerControlTest, AViewRadiusCommandSetsTheRadiiOfItsClientsPlayerView) {
  // The other two managers point to the shared one. Declared first, it is destroyed last.
  TKZSharedViewManager shared;
  TKZSimulationViewManager simulation{&shared};
  TKZApplicationViewManager application{&shared};
  TKZScene scene;
  // The view's owner is matched with the client id, so the scene gets 2, the same id as the player
  // below.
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
  player.clientControl.As<TKZClientControlObject>()->clientId = 2;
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
  // Filled with -1 so that the 0 expected next must have been written by the call.
  float radii[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  ASSERT_EQ(shared.GetPlayerViewRadii(2, radii), 0);
  EXPECT_EQ(radii[0], 0.0f) << "a player view starts showing nothing";
  tickWith(2, 230.5f);
  ASSERT_EQ(shared.GetPlayerViewRadii(2, radii), 0);
  for (float radius : radii) EXPECT_EQ(radius, 230.5f);
  ASSERT_EQ(control().GetExecuted().size(), 1u);
  EXPECT_EQ(control().GetExecuted()[0].typeId, 50);

  TPlayerE other;
  other.clientControl.As<TKZClientControlObject>()->clientId = 1;
  other.Activate(world.As<TKZWorld>());
  tickWith(1, 10.0f);
  ASSERT_EQ(shared.GetPlayerViewRadii(2, radii), 0);
  EXPECT_EQ(radii[3], 230.5f) << "another client's radius";
  // Client 1 has no view here, so the direct call reports -1. The same radius sent as a command
  // just above left client 2's view alone.
  EXPECT_EQ(other.SetViewRadius(10.0f), -1) << "no player view of that client on this station";
  other.Deactivate();
  // The fixture's player outlives this world, its map and the view managers, so it has to leave
  // them here.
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

  // Each script that has text would write a different number to N, so a script that ran against
  // the rules would be recognised by its value.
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
  // -1 stands for a global that does not exist yet. It holds until the one permitted case sets N
  // to 4.
  int32_t expected = -1;
  for (const auto& c : cases) {
    SetConsoleScriptsAllowed(c.allowed);
    SetNetworkGameFlags(c.online, false);
    testsupport::DebugCapture capture;
    TERef command;
    NewClientCommand<TConsoleCommand>(command)->commandLine = c.text;
    Tick(command.Get());
    // The network flag is switched off straight after the tick, so neither the checks nor a later
    // case sees it.
    SetNetworkGameFlags(false, false);
    if (c.runs) expected = 4;
    TKZPropertyList& globals = map.GetGlobals();
    EXPECT_EQ(expected, globals.GetType("N") < 0 ? -1 : globals.GetInt("N", 0)) << c.text;
    if (c.refusal) {
      EXPECT_TRUE(capture.Contains(kDebugWarning, c.refusal)) << c.text;
    }
    // A refused or empty text is still listed as an executed command; what is refused is the
    // script inside it.
    ASSERT_EQ(control().GetExecuted().size(), 1u);
    EXPECT_EQ(control().GetExecuted()[0].typeId, 17);
  }
  SetConsoleScriptsAllowed(false);
  // The player leaves the world before the script manager closes and the local world ends.
  player.Deactivate();
  world.GetScriptManager()->Close();
}

}  // namespace

namespace {

// QA cheats (37), cheats (9) and console text (17) are carried out only with
// the setting "QACheats" on and outside a network match; otherwise they are
// taken and dropped with one warning.
TEST_F(PlayerControlTest, QACheatsRunOnlyWithTheSettingOnAndOffline) {
  // Networked play and split screen are tried separately, and each of them alone is enough to
  // refuse the cheat although the setting is on. Just the last case, allowed and with neither
  // flag, runs.
  const struct {
    bool allowed, networked, splitScreen;
    bool runs;
  } cases[] = {
      {false, false, false, false}, {true, true, false, false}, {true, false, true, false}, {true, false, false, true}};
  for (const auto& c : cases) {
    // The cheat is a toggle, so a player shared between cases could be switched off again by a
    // later run. On a new player one run means on.
    TPlayerE subject;
    SetConsoleScriptsAllowed(c.allowed);
    SetNetworkGameFlags(c.networked, c.splitScreen);
    testsupport::DebugCapture capture;
    TERef command;
    auto* cheat = NewClientCommand<TQACheatCommand>(command);
    cheat->cheatData.code = 17;  // "No Target", a toggled cheat
    TKZClientCommandList list;
    list.Add(command.Get());
    subject.control.ExecuteCommands(&list);
    SetNetworkGameFlags(false, false);
    SetConsoleScriptsAllowed(false);
    EXPECT_EQ(subject.cheatManager.IsCheatOn(17), c.runs) << c.allowed << c.networked << c.splitScreen;
    int32_t warnings = 0;
    // The captured text starts with its level, and rfind with position 0 tests just that start.
    // Exactly one such message is expected for a refusal and none for a cheat that ran.
    for (const std::string& message : capture.Messages()) warnings += message.rfind("4:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(warnings, c.runs ? 0 : 1) << c.allowed << c.networked << c.splitScreen;
  }
}

// A halo (49) is obeyed only after a skill (3) and until a skill cancel
// (18); in machine control a skill is not taken at all.
TEST_F(PlayerControlTest, AHaloAfterSkillCancelWaitsForTheNextSkillAndMachinesTakeNoSkill) {
  TECreateObject<TCharacterE>(avatarHeld);
  avatarHeld.As<TCharacterE>()->lifeTracker.life = 10.0f;
  control().SetAvatar(avatarHeld.As<TCharacterE>());
  TERef skill, cancel, halo;
  NewClientCommand<TSkillCommand>(skill);
  NewClientCommand<TSkillCancelCommand>(cancel);
  NewClientCommand<THaloSpellCommand>(halo);
  // The spell manager counts its calls by name, and the counts add up over the whole test. The
  // expected numbers are totals: 0, 1, 1, 1 and 2.
  const auto halos = [&] { return control().spellManager.Calls("StartHalo"); };
  Tick(halo.Get());
  EXPECT_EQ(halos(), 0) << "no skill yet";
  // Both commands share a tick, and the skill in front is enough to let the halo through at once.
  Tick(skill.Get(), halo.Get());
  EXPECT_EQ(halos(), 1);
  Tick(cancel.Get(), halo.Get());
  EXPECT_EQ(halos(), 1) << "after a skill cancel";
  EXPECT_EQ(control().spellManager.Calls("Release"), 1) << "the spell button released";
  // The block outlasts the tick that carried the cancel. A halo on its own does not lift it.
  Tick(halo.Get());
  EXPECT_EQ(halos(), 1);
  Tick(skill.Get(), halo.Get());
  EXPECT_EQ(halos(), 2);

  // No machine is passed, so it is the mode itself that refuses the skill. After leaving, the same
  // command is taken again.
  control().EnterMachineControl(nullptr);
  EXPECT_FALSE(control().ExecuteCommand(static_cast<TKZClientCommand*>(skill.Get())));
  control().LeaveMachineControl();
  EXPECT_TRUE(control().ExecuteCommand(static_cast<TKZClientCommand*>(skill.Get())));
}

// A skill casts nowhere at the tower and its special maps (location kinds
// 1, 5 and 6), yet still opens the way for the halo.
TEST_F(PlayerControlTest, ASkillCastsNothingAtTheTowerAndItsSpecialMaps) {
  // A world whose location kind can be set freely, so one object can serve the eight cases.
  class PlacedWorld : public TKZWorld {
   public:
    int32_t GetLocationKind() override { return kind; }
    int32_t kind = 0;
  };
  TERef world;
  world.Adopt(new PlacedWorld);
  // Attaches the control directly and leaves the player itself inactive; the control just needs
  // the world to ask for its location kind.
  control().Attach(world.As<TKZWorld>());
  TECreateObject<TCharacterE>(avatarHeld);
  avatarHeld.As<TCharacterE>()->lifeTracker.life = 10.0f;
  control().SetAvatar(avatarHeld.As<TCharacterE>());
  TERef skill, halo;
  NewClientCommand<TSkillCommand>(skill);
  NewClientCommand<THaloSpellCommand>(halo);
  const struct {
    int32_t kind;
    bool casts;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}, {6, false}, {7, true}};
  for (const auto& c : cases) {
    static_cast<PlacedWorld*>(world.Get())->kind = c.kind;
    // The counters are not reset between cases, so each case compares with its own starting
    // values.
    const int32_t casts = control().spellManager.Calls("Press");
    const int32_t halos = control().spellManager.Calls("StartHalo");
    // Closed again for each case. Otherwise the skill of an earlier case would let the halo
    // through and hide a skill that fails to open it.
    control().haloAllowed = 0;
    Tick(skill.Get(), halo.Get());
    EXPECT_EQ(control().spellManager.Calls("Press") - casts, c.casts ? 1 : 0) << c.kind;
    EXPECT_EQ(control().spellManager.Calls("StartHalo") - halos, 1) << c.kind;
  }
  // The world is local to this test, so the control lets go of it before it is released.
  control().Detach();
}

// Taking a machine's controls queues the acting character's steering with
// the machine; it is made once and found again while it still holds one.
TEST_F(PlayerControlTest, TakingAMachinesControlsQueuesTheAvatarsSteering) {
  TECreateObject<TCharacterE>(avatarHeld);
  auto* avatar = avatarHeld.As<TCharacterE>();
  avatar->behaviorManager.character = avatar;  // as activation binds it
  avatar->lifeTracker.life = 10.0f;
  ASSERT_FALSE(avatar->IsDead());
  control().SetAvatar(avatar);
  TERef ship;
  ship.Adopt(new TShipOE);
  // The ship is not placed in a world, so its active flag is set by hand.
  ship.As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
  control().EnterMachineControl(ship.Get());
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeMachine);
  auto* steer = static_cast<TSteerShipBE*>(avatar->behaviorManager.FindApplicableOfKind(TSteerShipBE::kClassId));
  ASSERT_TRUE(steer);
  EXPECT_EQ(steer->machine.Get(), ship.Get());
  EXPECT_EQ(avatar->behaviorManager.GetQueueCount(), 1);
  // Taken after the first entry and compared after the second, so a duplicate steering behaviour
  // would show up as a larger count.
  const int32_t made = avatar->behaviorManager.behaviors.GetCount();
  control().EnterMachineControl(ship.Get());
  EXPECT_EQ(avatar->behaviorManager.behaviors.GetCount(), made);
  control().LeaveMachineControl();
  // Drops the steering behaviour, which refers to the ship, because the avatar lives on in the
  // fixture after the local ship reference is gone.
  avatar->behaviorManager.Clear();
}

// A map restart deactivates the player: the machine it controlled goes, and
// the control is no longer in machine control in the next world.
TEST_F(PlayerControlTest, DeactivationLeavesMachineControl) {
  TERef ship;
  ship.Adopt(new TShipOE);
  ship.As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
  control().EnterMachineControl(ship.Get());
  ASSERT_EQ(control().controlMode, TPlayerControl::kModeMachine);
  // The player was not activated before, and deactivation still has to clean up the control.
  player.Deactivate();
  EXPECT_EQ(control().machine.Get(), nullptr);
  // The test's own reference is the last one, so the control has given up the machine and does not
  // just ignore it.
  EXPECT_EQ(ship.Get()->GetRefCount(), 1);
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeNormal);
}

// The event callback sits on the acting character: the avatar, or the
// possessed character while there is one. Detach takes it off whichever
// holds it; a character of another group is refused as avatar and the old
// avatar keeps the callback.
TEST_F(PlayerControlTest, TheEventCallbackLeavesWhicheverCharacterHoldsIt) {
  TERef first, second, possessed, otherGroup;
  TECreateObject<TCharacterE>(first);
  TECreateObject<TCharacterE>(second);
  TECreateObject<TCharacterE>(possessed);
  TECreateObject<TGroupE>(otherGroup);
  auto* a = first.As<TCharacterE>();
  auto* b = second.As<TCharacterE>();
  auto* p = possessed.As<TCharacterE>();
  control().SetAvatar(a);
  EXPECT_EQ(a->actionCallbacks.size(), 1u);
  // The group has to be set before the call, since it is what makes the control refuse b. It is
  // released again below so that b can become avatar later.
  b->group = otherGroup;
  control().SetAvatar(b);
  EXPECT_EQ(control().GetAvatar(), a) << "another group's character is refused";
  EXPECT_EQ(a->actionCallbacks.size(), 1u);
  EXPECT_TRUE(b->actionCallbacks.empty());
  b->group.ReleaseRef();

  control().SetPossessed(p);
  // The player adopts it too; the control's own reference goes at Detach.
  const int32_t held = p->GetRefCount();
  // The callback moves instead of being added a second time: it leaves the avatar in the same step
  // that puts it on the possessed character.
  EXPECT_TRUE(a->actionCallbacks.empty());
  EXPECT_EQ(p->actionCallbacks.size(), 1u);
  // The possessed character still acts, so changing the avatar now must not put the callback on b.
  // Otherwise two characters would report to one control.
  control().SetAvatar(b);
  EXPECT_TRUE(b->actionCallbacks.empty()) << "while possessing, the avatar changes without the callback";
  control().Detach();
  EXPECT_TRUE(p->actionCallbacks.empty()) << "taken off the possessed character";
  EXPECT_TRUE(a->actionCallbacks.empty());
  EXPECT_TRUE(b->actionCallbacks.empty());
  EXPECT_EQ(control().GetAvatar(), nullptr);
  // The count was taken after the possession, so a drop of exactly one shows that Detach releases
  // the control's reference and not the player's as well.
  EXPECT_EQ(p->GetRefCount(), held - 1) << "the possessed character is released";
}

}  // namespace

namespace {

// A move's values that are no numbers act as 0 on every station: the
// character stops and no turn is pending. A held push keeps its turn.
TEST_F(PlayerControlTest, AMoveWithValuesThatAreNoNumbersStops) {
  TECreateObject<TCharacterE>(avatarHeld);
  avatarHeld.As<TCharacterE>()->lifeTracker.life = 10.0f;
  control().SetAvatar(avatarHeld.As<TCharacterE>());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A plain move first: both parts arrive as the pending turn, and the idle time is 0.
  control().ExecuteMove(0.6f, 0.8f, 1.0f);
  EXPECT_EQ(control().turnInput.x, 0.6f);
  EXPECT_EQ(control().turnInput.y, 0.8f);
  EXPECT_EQ(control().idleTime, 0);
  // A bad x or z is replaced on its own: (NaN, 0.8) still moves with (0, 0.8), while (NaN,
  // -infinity) leaves (0, 0) and stops. A strength that is NaN or as small as 0.00005 stops the
  // move whatever its direction.
  const struct {
    float x, z, strength;
    float turnX, turnZ;  // the pending turn after it; (0, 0): stopped
  } cases[] = {{nan, 0.8f, 1.0f, 0.0f, 0.8f},
               {0.6f, inf, 1.0f, 0.6f, 0.0f},
               {nan, -inf, 1.0f, 0.0f, 0.0f},
               {0.6f, 0.8f, nan, 0.0f, 0.0f},
               {0.6f, 0.8f, 0.00005f, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    control().turnInput = {0.0f, 0.0f};
    // Starts at 5 so that both outcomes can be seen: a real move sets it to 0 and a stop leaves it
    // at 5.
    control().idleTime = 5;
    control().ExecuteMove(c.x, c.z, c.strength);
    EXPECT_EQ(control().turnInput.x, c.turnX) << c.x << " " << c.z << " " << c.strength;
    EXPECT_EQ(control().turnInput.y, c.turnZ) << c.x << " " << c.z << " " << c.strength;
    const bool stopped = c.turnX == 0.0f && c.turnZ == 0.0f;
    EXPECT_EQ(control().idleTime, stopped ? 5 : 0) << "a stop is no activity";
  }
}

}  // namespace

namespace {

// Seconds from packs and settings: truncated to microseconds; negative
// values give 0, huge ones the largest count, and a value that is no
// number is refused.
TEST(SecondsToMicroseconds, SaturatesOrRefuses) {
  const float inf = std::numeric_limits<float>::infinity();
  // 0.2 as a float lies slightly above 0.2, and cutting the fraction gives exactly 200000. 1e15
  // seconds would be 1e21 microseconds, more than the roughly 9.2e18 that 64 bits hold, so the
  // result is the largest count.
  const struct {
    float seconds;
    bool taken;
    int64_t micro;
  } cases[] = {{0.2f, true, 200000}, {1.5f, true, 1500000}, {-3.0f, true, 0}, {-inf, true, 0},
               {1e15f, true, INT64_MAX}, {inf, true, INT64_MAX},
               {std::numeric_limits<float>::quiet_NaN(), false, 7}};
  for (const auto& c : cases) {
    // Starts at 7, a value no other case expects, so the NaN case shows that a refusal leaves the
    // caller's variable untouched.
    int64_t out = 7;
    EXPECT_EQ(SecondsToMicroseconds(c.seconds, &out), c.taken) << c.seconds;
    EXPECT_EQ(out, c.micro) << c.seconds;
  }
}

}  // namespace

namespace {

// The camera heading follows each stored frustum: its horizontal forward,
// normalised; none while looking straight down. The view's frustums give
// the camera state its axes; the stand-in frustum before them does not.
TEST_F(PlayerControlTest, TheCameraHeadingIsTheFrustumsHorizontalForward) {
  control().SetDefaultFrustum({1.0f, 0.0f, 1.0f});
  EXPECT_FALSE(control().camera.valid);
  TERef command;
  TREFrustumRecord record = GoodFrustum();
  // The downward part is left out before normalising: (3, 4) has length 5, which gives (0.6, 0.8).
  // Dividing by the full length of about 6.4 would give smaller values. The heading's y holds the
  // world's z.
  record.forward = {3.0f, -4.0f, 4.0f};
  NewClientCommand<TFrustumCommand>(command)->frustum = record;
  Tick(command.Get());
  EXPECT_NEAR(control().cameraHeading.x, 0.6f, 1e-6f);
  EXPECT_NEAR(control().cameraHeading.y, 0.8f, 1e-6f);
  record.forward = {0.0f, -1.0f, 0.0f};
  // The old up axis would be parallel to a forward that points straight down, so up is turned to z
  // along with it.
  record.up = {0.0f, 0.0f, 1.0f};
  NewClientCommand<TFrustumCommand>(command)->frustum = record;
  Tick(command.Get());
  // Nothing horizontal is left to normalise, so the heading becomes (0, 0). It neither keeps the
  // earlier direction nor divides by zero.
  EXPECT_EQ(control().cameraHeading.x, 0.0f);
  EXPECT_EQ(control().cameraHeading.y, 0.0f);
  // The camera state still takes this frustum, so having no heading does not mean having no
  // camera.
  ASSERT_TRUE(control().camera.valid);
  EXPECT_EQ(control().camera.forward.y, -1.0f);
  EXPECT_EQ(control().camera.up.z, 1.0f);
}

}  // namespace
