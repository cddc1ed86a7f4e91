// The player control's moves on the acting character: running, walking,
// turning on the spot and stepping while locked; stopping or turning toward
// the pending turn when the stick lets go; strikes cutting moves short until
// their queue time; aim mode's view messages and the aim command's turn; and
// the per-tick upkeep: idle times, send facing, falls, scripted movement
// and the minimap reveal; and the campaign commands the tower carries out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Behaviors/Core/ScriptedMovementBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/tests/ImageCapture.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/World/KZWorld.h"

namespace {

using startertest::FakeAction;
using startertest::RecordingAction;
using campaigntest::RecordingWorld;

constexpr uint32_t kStrikeAE = 0x464416;

class PlayerMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterClientCommandClasses();
    startertest::InstallFakeMakers(true);
    SetDirectActionMaker(startertest::kTurnOldAE, &TECreateObject<FakeAction<startertest::kTurnOldAE>>);
    TECreateObject<TCharacterE>(avatarHeld);
    avatar()->lifeTracker.life = 10.0f;
    control().SetAvatar(avatar());
    player.GetTower().world = &world;
  }
  void TearDown() override {
    SetDirectActionMaker(startertest::kTurnOldAE, nullptr);
    startertest::InstallFakeMakers(false);
  }

  TPlayerControl& control() { return player.control; }
  // The control on the world, the avatar its own again (the player here
  // has no leader to give it).
  void Attach(TKZWorld* on) {
    control().Attach(on);
    control().SetAvatar(avatar());
  }
  TCharacterE* avatar() { return avatarHeld.As<TCharacterE>(); }
  // The one action the avatar queued, or null.
  RecordingAction* Only() {
    return avatar()->actionControl.queue.GetCount() == 1 ? startertest::Queued(*avatar(), 0) : nullptr;
  }

  // What the player posts to its own image, word by word.
  playertest::ImageCapture images;
  RecordingWorld world;
  TERef avatarHeld;  // outlives the player's control
  TPlayerE player;
};

// By the control's state and the stick's strength: beyond both zones a run,
// beyond the turn zone a walk, a slow push while standing a turn on the
// spot, while moving a walk; locked on a target a step facing its centre.
TEST_F(PlayerMoveTest, AMoveRunsWalksTurnsOrStepsFacingTheLockedTarget) {
  TERef target;
  target.Adopt(new TKZLocalEntity);
  target.As<TKZLocalEntity>()->SetBoundingSphere(TRESphere{{4.0f, 1.0f, 5.0f}, 1.0f});
  const struct {
    float strength;
    bool moving, locked;
    uint32_t action;
    int32_t moveKind;  // of a direction move
  } cases[] = {
      {1.0f, false, false, startertest::kDirectionMoveAE, 2}, {0.6f, false, false, startertest::kDirectionMoveAE, 1},
      {0.3f, false, false, startertest::kTurnOldAE, 0},       {0.3f, true, false, startertest::kDirectionMoveAE, 1},
      {0.3f, false, true, startertest::kStepAE, 0},
  };
  for (const auto& c : cases) {
    avatar()->actionControl.Reset();
    avatar()->motion.currentSpeed = c.moving ? 1.0f : 0.0f;
    control().focusLocked = c.locked ? 1 : 0;
    control().focusTarget = c.locked ? target.Get() : nullptr;
    control().turnInput = {0.0f, 0.0f};
    control().ExecuteMove(0.0f, 1.0f, c.strength);
    RecordingAction* queued = Only();
    ASSERT_NE(queued, nullptr) << c.strength << " " << c.moving << " " << c.locked;
    EXPECT_TRUE(queued->IsKindOf(c.action)) << c.strength << " " << c.moving << " " << c.locked;
    EXPECT_EQ(control().lastActionId, queued->sequenceNumber);
    if (c.action == startertest::kDirectionMoveAE) {
      const auto move = queued->Last<TCDirectionMoveDescription>();
      EXPECT_EQ(move.moveKind, c.moveKind) << c.strength;
      EXPECT_EQ(move.distance, 3.0f);
    }
    if (c.action == startertest::kStepAE) {
      const auto step = queued->Last<TCStepDescription>();
      EXPECT_EQ(step.facePoint.x, 4.0f);
      EXPECT_EQ(step.facePoint.z, 5.0f);
      EXPECT_EQ(step.direction.z, 1.0f);
      EXPECT_EQ(control().turnInput.y, 0.0f) << "a step leaves no pending turn";
    }
  }
  control().focusTarget = nullptr;
}

// With the stick let go (or moves blocked by a staged spell) a character
// standing still is left alone; a moving one turns toward the pending turn,
// which is then spent.
TEST_F(PlayerMoveTest, ALetGoStickTurnsAMovingCharacterTowardThePendingTurn) {
  control().turnInput = {1.0f, 0.0f};
  control().ExecuteMove(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Only(), nullptr) << "standing still";
  EXPECT_EQ(control().turnInput.x, 1.0f);

  avatar()->motion.mode = kMotionBlocked;
  control().ExecuteMove(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Only(), nullptr) << "standing blocked, with no heading";
  avatar()->motion.mode = kMotionHeading;
  avatar()->motion.headingZ = 1.0f;
  control().ExecuteMove(0.0f, 0.0f, 0.0f);
  ASSERT_NE(Only(), nullptr) << "standing with a heading to move along";
  EXPECT_TRUE(Only()->IsKindOf(startertest::kTurnOldAE));
  avatar()->actionControl.Reset();
  avatar()->motion.mode = kMotionNone;
  avatar()->motion.headingZ = 0.0f;

  control().turnInput = {1.0f, 0.0f};
  avatar()->motion.currentSpeed = 2.0f;
  control().moveBlockCount = 1;
  control().ExecuteMove(0.0f, 1.0f, 1.0f);
  RecordingAction* turn = Only();
  ASSERT_NE(turn, nullptr) << "a blocked move starts no move but turns a moving character";
  EXPECT_TRUE(turn->IsKindOf(startertest::kTurnOldAE));
  EXPECT_EQ(control().turnInput.x, 0.0f);
  EXPECT_EQ(control().turnInput.y, 0.0f);
}

// The sweep's input state runs every tick: only a stick away from rest
// counts as activity, so a player who stopped sweeping goes idle.
TEST_F(PlayerMoveTest, OnlyASweepAwayFromRestCountsAsActivity) {
  TERef rest, swept;
  NewClientCommand<TSweepCommand>(rest);
  NewClientCommand<TSweepCommand>(swept)->x = 0.5f;
  control().idleTime = 9;
  control().ExecuteCommand(rest.As<TKZClientCommand>());
  EXPECT_EQ(control().idleTime, 9);
  control().ExecuteCommand(swept.As<TKZClientCommand>());
  EXPECT_EQ(control().idleTime, 0);
}

// A running strike the control started holds new actions until its
// interrupt moment is within "Strike queue time" (0.2 s without settings).
TEST_F(PlayerMoveTest, AStrikeHoldsNewActionsUntilItsQueueTime) {
  TERef made;
  TECreateObject<FakeAction<kStrikeAE>>(made);
  auto* strike = made.As<TActionEntity>();
  strike->startTime = 0;
  strike->duration = 1000000;
  avatar()->actionControl.current = strike;
  EXPECT_TRUE(control().CanStartAction()) << "no action of the control's";
  control().lastActionId = 4;
  const struct {
    int64_t now;
    bool can;
  } cases[] = {{0, false}, {799999, false}, {800000, true}, {2000000, true}};
  for (const auto& c : cases) {
    avatar()->localTime = c.now;
    EXPECT_EQ(control().CanStartAction(), c.can) << c.now;
  }
  avatar()->localTime = 0;
  control().ExecuteMove(0.0f, 1.0f, 1.0f);
  EXPECT_EQ(Only(), nullptr) << "a move waits for the strike";
  avatar()->actionControl.current = nullptr;
}

// Aim mode tells the player's image: the camera settings with the acting
// character (and its bone's owner), the end, the aimed character. An aim
// with no magnitude and a turn amount only turns the character, by the
// tick's share of the aim turn rate.
TEST_F(PlayerMoveTest, AimModeTellsTheImageAndAnAimWithoutMagnitudeOnlyTurns) {
  avatar()->id = 77;
  TAimCameraSettings settings;
  settings.bone = 2;
  control().EnterAimMode(settings, 4.0f);
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeAiming);
  control().SetAimTarget(avatar(), 3);
  control().SetAimTarget(nullptr, 3);
  control().LeaveAimMode();
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeNormal);
  const std::vector<std::string> expected = {"image 8316 2 0 0 0 0 0 0 0 0 77 77", "image 8318 77 3",
                                             "image 8318 -1 -1", "image 8317 0"};
  EXPECT_EQ(images.Lines(&player), expected);
  EXPECT_TRUE(world.log.empty()) << "nothing goes through the world";

  TERef made;
  made.Adopt(new TKZWorld);
  Attach(made.As<TKZWorld>());
  control().EnterAimMode(TAimCameraSettings{}, 4.0f);
  TERef aim;
  auto* command = NewClientCommand<TAimCommand>(aim);
  command->value = 0.00001f;
  control().ExecuteCommand(command);
  EXPECT_EQ(avatar()->GetLayerTransform().rotation.y, 0.0f) << "a turn at the dead zone turns nothing";
  command->value = 1.0f;
  control().ExecuteCommand(command);
  EXPECT_EQ(Only(), nullptr) << "no step without magnitude";
  const TEQuaternion q = avatar()->GetLayerTransform().rotation;
  // -(0.025 s x 4 x 1) about the vertical.
  EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), -0.1f, 1e-5f);

  // With magnitude the character steps at the aim's strength.
  command->value = 0.0f;
  command->strength = 0.5f;
  command->aim = {0.0f, 1.0f};
  control().ExecuteCommand(command);
  ASSERT_NE(Only(), nullptr);
  EXPECT_TRUE(Only()->IsKindOf(startertest::kStepAE));
  EXPECT_EQ(Only()->Last<TCStepDescription>().motionValues[0], 0.5f);
  EXPECT_EQ(Only()->Last<TCStepDescription>().motionValues[1], -1.0f);

  // An aim select while a spell runs picks the first or the second kind.
  TERef select;
  auto* choice = NewClientCommand<TAimSelectCommand>(select);
  choice->targetKind = 2;
  control().ExecuteCommand(choice);
  EXPECT_EQ(control().spellManager.Calls("AimSelect2"), 0) << "no spell runs";
  TECreateObject<TWhipSpell>(control().spellManager.spell);
  control().ExecuteCommand(choice);
  EXPECT_EQ(control().spellManager.Calls("AimSelect2"), 1) << "kind 2: the second";
  EXPECT_EQ(control().spellManager.Calls("AimSelect"), 0);
  choice->targetKind = 1;
  control().ExecuteCommand(choice);
  EXPECT_EQ(control().spellManager.Calls("AimSelect2"), 1);
  EXPECT_EQ(control().spellManager.Calls("AimSelect"), 1) << "kind 1: the first";
  control().spellManager.spell.ReleaseRef();
  control().Detach();
}

// The idle threshold and interval come from the avatar's timing with their
// spreads; activity (any command that clears the idle time) draws them
// anew once the threshold was passed, so idles never start while the
// player keeps playing. An idle that ends finishes its state, and the
// interval runs down before the next.
TEST_F(PlayerMoveTest, IdleTimesComeFromTheAvatarAndActivityDrawsThemAnew) {
  TAvatarR timing;
  timing.idleInitialTime = 2.0f;
  timing.idleInitialSpread = 1.0f;
  timing.idleRepeatDelay = 5.0f;
  timing.idleRepeatSpread = 0.0f;
  ASSERT_EQ(avatar()->BindResource(&timing), 0);
  TERef made;
  made.Adopt(new TKZWorld);
  Attach(made.As<TKZWorld>());
  control().Update(0, 0);
  EXPECT_GE(control().idleThreshold, 1500000);
  EXPECT_LE(control().idleThreshold, 2500000);
  EXPECT_EQ(control().idleInterval, 5000000);
  control().Update(0, 3000000);
  EXPECT_TRUE(control().idleThresholdPassed);
  control().idleState = 2;
  control().idleTime = 0;  // a command
  control().Update(0, 1);
  EXPECT_FALSE(control().idleThresholdPassed);
  EXPECT_GE(control().idleThreshold, 1500000) << "drawn anew";
  EXPECT_EQ(control().idleState, 0) << "activity ends the idle";
  // Reaching the threshold is not yet passing it.
  control().idleThreshold = 1000;
  control().idleTime = 0;
  control().Update(0, 1000);
  EXPECT_FALSE(control().idleThresholdPassed) << "at the threshold";
  control().Update(0, 1);
  EXPECT_TRUE(control().idleThresholdPassed) << "past it";

  control().idleThreshold = 0;
  control().idleState = 1;
  control().idleActionId = 9;
  TCActionEvent ended;
  ended.kind = TCActionEvent::kSucceeded;
  ended.sequenceNumber = 9;
  avatar()->OnActionEvent(ended);
  EXPECT_EQ(control().idleState, 2);
  control().idleInterval = 100;
  control().Update(0, 60);
  EXPECT_EQ(control().idleState, 2);
  control().Update(0, 60);
  EXPECT_EQ(control().idleState, 0) << "the interval ran out";
  control().Detach();
  avatar()->BindResource(nullptr);
}

// The upkeep: the send facing runs out; a falling character queues its
// fall, a pending scripted move its scripted movement; the minimap is
// revealed each time the character has gone 2 m on.
TEST_F(PlayerMoveTest, TheUpkeepEndsSendFacingQueuesFallsAndScriptedMovesAndReveals) {
  static std::vector<TEVector3> revealed;
  revealed.clear();
  SetPlayerMinimapReveal([](TPlayerE*, TCharacterE*, const TEVector3& at) { revealed.push_back(at); });
  TERef made;
  made.Adopt(new TKZWorld);
  Attach(made.As<TKZWorld>());
  TERef fall, scripted;
  TECreateObject<TFallB>(fall);
  TECreateObject<TScriptedMovementBE>(scripted);
  TCBehaviorManager& manager = avatar()->behaviorManager;
  manager.character = avatar();
  manager.AddBehavior(fall.As<TCBehavior>());
  manager.AddBehavior(scripted.As<TCBehavior>());

  TKZTransform placed = avatar()->GetLayerTransform();
  placed.position = {0.5f, 0.0f, 0.5f};
  avatar()->SetLayerTransform(placed);
  control().sendFacingActive = 1;
  control().sendFacingRemaining = 50;
  avatar()->stateFlags |= TCharacterE::kStateFalling;
  control().Update(0, 40);
  EXPECT_TRUE(control().sendFacingActive);
  EXPECT_EQ(control().sendFacingRemaining, 10);
  EXPECT_TRUE(manager.IsQueued(fall.As<TCBehavior>()));
  EXPECT_FALSE(manager.IsQueued(scripted.As<TCBehavior>())) << "no scripted move pending";
  EXPECT_TRUE(revealed.empty()) << "within 2 m of the start";
  control().Update(0, 40);
  EXPECT_FALSE(control().sendFacingActive);
  EXPECT_EQ(control().sendFacingRemaining, 0);
  EXPECT_EQ(manager.GetQueueCount(), 1) << "a queued fall is not queued again";

  avatar()->scriptedMove = std::make_unique<TCScriptedMoveRequest>();
  placed.position = {2.0f, 0.0f, 2.0f};
  avatar()->SetLayerTransform(placed);
  control().Update(0, 1);
  EXPECT_TRUE(manager.IsQueued(scripted.As<TCBehavior>()));
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_EQ(revealed[0].x, 2.0f);
  avatar()->SetLayerTransform(placed);
  control().Update(0, 1);
  EXPECT_EQ(revealed.size(), 1u) << "not again on the spot";

  avatar()->scriptedMove.reset();
  avatar()->stateFlags &= ~TCharacterE::kStateFalling;
  manager.Clear();
  control().Detach();
  SetPlayerMinimapReveal(nullptr);
}

}  // namespace

namespace {

// The campaign commands reach the player's tower: the item rack equips a
// stored item (made first), the dungeon enemy choice also names it to the
// world and the image, a spell is upgraded, the mistress and the quest
// chosen; an item rack operation
// other than equip or sell makes nothing.
TEST_F(PlayerMoveTest, CampaignCommandsReachThePlayersTower) {
  TERef made;
  made.Adopt(new TKZWorld);
  Attach(made.As<TKZWorld>());
  world.itemResources[5] = {};
  TERef rack, otherRack, enemy, spell, mistress;
  auto* equip = NewClientCommand<TItemRackCommand>(rack);
  equip->operation = 1;
  equip->item.resourceId = 5;
  auto* other = NewClientCommand<TItemRackCommand>(otherRack);
  other->operation = 3;
  other->item.resourceId = 5;
  NewClientCommand<TSelectDungeonEnemyTypeCommand>(enemy)->enemy = 12;
  NewClientCommand<TSpellUpgradeCommand>(spell)->spell = 1;
  NewClientCommand<TSelectMistressCommand>(mistress)->choice = 3;
  for (TERef* command : {&rack, &otherRack, &enemy, &spell, &mistress})
    EXPECT_TRUE(control().ExecuteCommand(command->As<TKZClientCommand>()));
  // The choice of kind 0 tells the player's image (8246).
  EXPECT_EQ(world.log, (std::vector<std::string>{"item 5 0", "image 8246"}));
  EXPECT_EQ(made.As<TKZWorld>()->GetPropertyList().GetInt("SelectedDungeonEnemy", -1), 12);
  const TTower& tower = player.GetTower().tower;
  EXPECT_EQ(tower.spellUpgradeLevels[1], 1) << "level 0 costs nothing";
  EXPECT_EQ(tower.selectedMistress, 3);

  // A buyable on offer bought (33) is paid for from the tower's gold.
  TGameplayRS gameplay;
  TERef buyable, buy;
  buyable.Adopt(new TBuyableSettings);
  buyable.As<TBuyableSettings>()->gold = 70;
  gameplay.buyables.AddItem(buyable.As<TBuyableSettings>());
  world.gameplay = &gameplay;
  player.GetTower().SetBuyableUnlocked(buyable.As<TBuyableSettings>(), true);
  player.GetTower().SetGold(100);
  auto* bought = NewClientCommand<TBuyableCommand>(buy);
  bought->operation = 1;
  bought->item = buyable.As<TBuyableSettings>()->id;
  EXPECT_TRUE(control().ExecuteCommand(bought));
  EXPECT_EQ(tower.gold, 30);
  world.gameplay = nullptr;

  // A quest choice ends the world's marker collection before the tower
  // takes it; a map transition goes to the world with its location.
  static std::vector<std::string> asked;
  asked.clear();
  TPlayerWorldCalls calls;
  calls.startMapTransition = [](TKZWorld*, const TGameTransitionInfo& transition) {
    asked.push_back("transition " + std::to_string(transition.location.map));
  };
  calls.stopQuestMarkers = [](TKZWorld*) { asked.push_back("markers"); };
  SetPlayerWorldCalls(calls);
  TERef quest, transition;
  NewClientCommand<TSelectQuestCommand>(quest)->quest = 4;
  NewClientCommand<TMapTransitionCommand>(transition)->transition.location.map = 6;
  EXPECT_TRUE(control().ExecuteCommand(quest.As<TKZClientCommand>()));
  EXPECT_TRUE(control().ExecuteCommand(transition.As<TKZClientCommand>()));
  EXPECT_EQ(asked, (std::vector<std::string>{"markers", "transition 6"}));
  EXPECT_EQ(tower.activeQuest, 4);
  SetPlayerWorldCalls(TPlayerWorldCalls{});
  control().Detach();
}

}  // namespace

namespace {

// An action command strikes unless it is the button's release; either
// press notes the strike time. A spin attack is taken.
TEST_F(PlayerMoveTest, AnActionsReleaseStrikesNothingAndASpinAttackIsTaken) {
  TERef made;
  made.Adopt(new TKZWorld);
  Attach(made.As<TKZWorld>());
  TERef press, release, spin;
  NewClientCommand<TActionCommand>(press)->option = 0;
  NewClientCommand<TActionCommand>(release)->option = 1;
  NewClientCommand<TSpinAttackCommand>(spin);
  control().lastStrikeTime = 77;
  EXPECT_TRUE(control().ExecuteCommand(release.As<TKZClientCommand>()));
  EXPECT_EQ(control().lastStrikeTime, 77) << "a release";
  EXPECT_TRUE(control().ExecuteCommand(press.As<TKZClientCommand>()));
  EXPECT_EQ(control().lastStrikeTime, 0) << "the world's time";
  EXPECT_TRUE(control().ExecuteCommand(spin.As<TKZClientCommand>()));
  control().Detach();
}

// The reference direction: the camera heading with device type 0; else the
// character's facing while it moves, the heading again once it stands and
// the sweep is still.
TEST_F(PlayerMoveTest, TheReferenceDirectionFollowsTheCharacterWhileItMoves) {
  TERef made;
  made.Adopt(new TKZWorld);
  Attach(made.As<TKZWorld>());
  const struct {
    int32_t device;
    float speed, sweep;
    int32_t useHeading;
  } cases[] = {{1, 2.0f, 0.0f, 0}, {1, 0.0f, 0.5f, 0}, {1, 0.0f, 0.0f, 1}, {1, 2.0f, 0.0f, 0}, {0, 2.0f, 0.5f, 1}};
  for (const auto& c : cases) {
    control().inputDeviceType = c.device;
    avatar()->motion.currentSpeed = c.speed;
    control().sweepStrength = c.sweep;
    control().Update(0, 1);
    EXPECT_EQ(control().useCameraHeading, c.useHeading) << c.device << " " << c.speed << " " << c.sweep;
  }
  avatar()->motion.currentSpeed = 0.0f;
  control().Detach();
}

// A locked target whose kind shows a status bar reports it to the player's
// status list each tick, with priority 1; without the bar nothing.
TEST_F(PlayerMoveTest, ALockedTargetReportsItsStatusBarToThePlayer) {
  TLocalEntity target;
  target.id = 61;
  TLocalEntityResource kind;
  ASSERT_EQ(target.BindResource(&kind), 0);
  control().focusLocked = 1;
  control().focusTarget = &target;
  TKZClientCommandList none;
  control().ExecuteCommands(&none);
  EXPECT_TRUE(player.taskIcons.entries.empty()) << "no bar of its kind";
  TStatusBarSettings bar;
  kind.statusBar = &bar;
  control().ExecuteCommands(&none);
  ASSERT_EQ(player.taskIcons.entries.size(), 1u);
  EXPECT_EQ(player.taskIcons.entries[0].record.entityId, 61);
  EXPECT_EQ(player.taskIcons.entries[0].record.value, 0);
  EXPECT_EQ(player.taskIcons.entries[0].priority, 1);
  control().focusLocked = 0;
  control().focusTarget = nullptr;
  target.BindResource(nullptr);
}

}  // namespace
