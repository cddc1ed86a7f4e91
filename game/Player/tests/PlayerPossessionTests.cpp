// The player control's hand-overs: a machine taking the control from its
// OnStart to its cancel, possessing a minion and ending the possession
// (again, from a new one, and by the minion's death).
#include <gtest/gtest.h>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Commands/ClientCommands.h"
#include "game/Machines/Machine.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Values/ObeliskQuery.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PossessionSpell.h"

namespace player_possession_tests {

using behaviorworld::BehaviorWorldFixture;

class Possession : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    InstallPlayerMachineCalls();
    for (const char* name : {"DEFAULT", "POSSESSED"}) {
      TERef mode;
      mode.Adopt(new TCBehaviorMode);
      mode.As<TCBehaviorMode>()->name = name;
      kind.behaviorResources.modes.Add(mode.Get());
    }
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 940;
    avatar = PlaceKind<TAvatarE>(&kind, 20, 20);
    player->AddMember(avatar);
    player->SetLeader(avatar);
    player->control.SetAvatar(avatar);
    for (int32_t i = 0; i < 2; ++i) {
      minions[i] = PlaceKind<TMinionE>(&kind, 22 + i, 20);
      player->AddMember(minions[i]);
      minions[i]->stateFlags |= TMinionE::kStateOutOfPlayerList;
    }
  }
  void TearDown() override {
    player->control.Detach();
    player->taskManager.DetachAll();
    for (TCharacterE* member : {static_cast<TCharacterE*>(avatar), static_cast<TCharacterE*>(minions[0]),
                                static_cast<TCharacterE*>(minions[1])})
      member->group.ReleaseRef();
    player->members.members.SetCount(0);
    player->parkedMembers.SetCount(0);
    player->leader.ReleaseRef();
    kind.behaviorResources.modes.SetCount(0);
    ReleaseCharacters();
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  TPlayerControl& control() { return player->control; }
  bool InMode(TCharacterE* character, const char* name) { return character->behaviorManager.IsCurrentMode(name); }

  TCharacterR kind;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TAvatarE* avatar = nullptr;
  TMinionE* minions[2] = {};
};

// The machine's OnStart hands it the control, with its seat, clearing a
// running send; its cancel (a machine command of mode 1) hands it back.
// In normal mode a machine command reaches no machine.
TEST_F(Possession, AMachineTakesTheControlUntilItsCancel) {
  TERef machineHeld;
  machineHeld.Adopt(new TMachineOE);
  auto* machine = machineHeld.As<TMachineOE>();
  TERef cancel;
  NewClientCommand<TKZClientCommand>(cancel);
  cancel.As<TKZClientCommand>()->typeId = 42;
  EXPECT_FALSE(control().ExecuteMachineCommand(cancel.As<TKZClientCommand>())) << "no machine in normal mode";
  control().sendStart = 5;
  control().sendLastPulse = 4;
  machine->OnStart(player, 2);
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeMachine);
  EXPECT_EQ(control().machine.Get(), machine);
  EXPECT_EQ(control().machineSeat, 2);
  EXPECT_EQ(control().sendStart, 0) << "the send timers clear";
  EXPECT_EQ(control().sendLastPulse, 0);
  EXPECT_EQ(machine->GetUser(), player);
  EXPECT_TRUE(control().ExecuteMachineCommand(cancel.As<TKZClientCommand>()));
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeNormal);
  EXPECT_EQ(control().machine.Get(), nullptr);
  EXPECT_EQ(machine->GetUser(), nullptr);
}

// Possessing a second minion ends the first possession: the first returns
// to "DEFAULT" and out of the player list; the second acts, "POSSESSED",
// with the control's callback, and the avatar waits.
TEST_F(Possession, PossessingWhilePossessingEndsTheOldOne) {
  control().SetPossessed(minions[0]);
  minions[0]->behaviorManager.SetModeByName("POSSESSED");
  ASSERT_EQ(control().GetActingCharacter(), minions[0]);
  EXPECT_TRUE(avatar->actionCallbacks.empty());
  EXPECT_EQ(minions[0]->actionCallbacks.size(), 1u);
  EXPECT_EQ(minions[0]->stateFlags & TMinionE::kStateOutOfPlayerList, 0u);
  EXPECT_EQ(player->GetLeader(), minions[0]);

  // A possession without a task takes the first member minion without one:
  // after the old one ended, that is the first minion again.
  control().StartPossession(nullptr);
  EXPECT_EQ(control().GetActingCharacter(), minions[0]);
  control().EndPossession();
  EXPECT_TRUE(InMode(minions[0], "DEFAULT"));
  EXPECT_NE(minions[0]->stateFlags & TMinionE::kStateOutOfPlayerList, 0u);
  EXPECT_EQ(control().GetActingCharacter(), avatar);
  EXPECT_EQ(player->GetLeader(), avatar) << "the avatar leads again";
  EXPECT_EQ(avatar->actionCallbacks.size(), 1u);
  EXPECT_TRUE(minions[0]->actionCallbacks.empty());

  control().SetPossessed(minions[1]);
  control().StartPossession(nullptr);
  EXPECT_TRUE(InMode(minions[1], "DEFAULT")) << "the old possession ended first";
  EXPECT_EQ(control().GetActingCharacter(), minions[0]);
  EXPECT_TRUE(InMode(minions[0], "POSSESSED"));
  EXPECT_EQ(avatar->actionCallbacks.size(), 0u);
  control().EndPossession();
  control().EndPossession();  // nothing possessed: nothing happens
  EXPECT_EQ(avatar->actionCallbacks.size(), 1u) << "one callback, on the avatar";
}

// When the possessed minion dies, the player's next tick hands the control
// back: the avatar acts and holds the callback.
TEST_F(Possession, ThePossessedMinionsDeathGivesTheAvatarTheControlBack) {
  control().Attach(&world);
  control().StartPossession(nullptr);
  ASSERT_EQ(control().GetActingCharacter(), minions[0]);
  minions[0]->dead = 1;
  control().Update(0, 33000);
  EXPECT_EQ(control().possessedCharacter.Get(), nullptr);
  EXPECT_EQ(control().GetActingCharacter(), avatar);
  EXPECT_EQ(avatar->actionCallbacks.size(), 1u);
  EXPECT_TRUE(minions[0]->actionCallbacks.empty());
  EXPECT_EQ(player->GetLeader(), avatar);
}

// The evil presence spell's answers: an obelisk tells its state, anything
// else -1; the claim after the spell's effect starts the possession of the
// player's obelisk task.
TEST_F(Possession, EvilPresenceReadsTheObelisksStateAndClaimsThePlayersObeliskTask) {
  InstallEvilPresenceCalls();
  TERef obeliskHeld;
  obeliskHeld.Adopt(new TPossessionObeliskOE);
  auto* obelisk = obeliskHeld.As<TPossessionObeliskOE>();
  for (int32_t state : {0, 2, 3}) {
    obelisk->obeliskState = state;
    EXPECT_EQ(GetPossessionObeliskState(obelisk), state);
  }
  EXPECT_EQ(GetPossessionObeliskState(avatar), -1);

  TMoveTarget target;
  SetMoveTargetEntity(obelisk, &target);
  ASSERT_NE(player->taskManager.FindOrCreateTask(TPlayerTaskManager::kKindPossessionObelisk, target), nullptr);
  ClearMoveTarget(&target);
  TERef spellHeld;
  spellHeld.Adopt(new TOEvilPresenceSR);
  TERef skillHeld;
  spellHeld.As<TOEvilPresenceSR>()->CreateSkill(skillHeld);
  auto* skill = skillHeld.As<TOEvilPresenceS>();
  ASSERT_NE(skill, nullptr);
  skill->resource = spellHeld;
  skill->owner = avatar;
  TERef effect;
  skill->CreateEffect(effect);
  TSkillTriggerRecord record;
  ASSERT_EQ(skill->ApplyEffect(record, effect.Get()), 0);
  EXPECT_EQ(control().possessionObject, obelisk) << "the obelisk task was handed to the possession";
  control().EndPossession();
  avatar->effects.RemoveAllEffects();
}

}  // namespace player_possession_tests
