// Runs in a process of its own
// The program's start-up, run once in a fresh process: every hook a lower
// folder declares is set by it or listed as waiting for a later subsystem,
// every class of a landed class table is created by its id, every component
// class is created by its id or waits for its issue, and no class is
// registered twice.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/Object/EClassAudit.h"
#include "base/Object/EObject.h"
#include "base/System/EBaseLibrary.h"
#include "base/System/EHooks.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/GameClasses.h"
#include "game/App/Engine/StartUpWaits.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Components/ComponentClasses.h"
#include "game/Items/ItemClasses.h"
#include "game/Menus/Core/WindowClasses.h"
#include "game/Player/PlayerClassTable.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Script/GameScriptCommands.h"
#include "kz/Core/KZModule.h"

namespace {

class StartUpCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The engine's own modules register some classes more than once; the
    // audit looks at the game's registrations.
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(StartupEngineCore(), 0);
    SetClassRegistrationAudit(true);
    ASSERT_GE(RegisterGameClasses(), 0);
    SetClassRegistrationAudit(false);
  }
  static bool Creates(uint32_t classId) {
    TERef made;
    return CreateObjectByClassId(classId, made) >= 0 && made && made->GetClassId() == classId;
  }
};

TEST_F(StartUpCheck, EveryHookIsSetOrWaitsForANamedSubsystem) {
  int32_t waitCount = 0;
  const TStartUpWait* waits = GetStartUpWaits(&waitCount);
  std::set<std::string> waiting;
  for (int32_t i = 0; i < waitCount; ++i) waiting.insert(waits[i].hook);
  std::set<std::string> declared;
  for (int32_t i = 0; i < GetHookCount(); ++i) {
    const std::string name = GetHookName(i);
    declared.insert(name);
    if (IsHookInstalled(i))
      EXPECT_EQ(waiting.count(name), 0u) << name << " is set by the start-up: take it off the waiting list";
    else
      EXPECT_EQ(waiting.count(name), 1u) << name << " is set by nothing the program starts, and waits for nothing";
  }
  for (const std::string& name : waiting) EXPECT_EQ(declared.count(name), 1u) << name << " waits, but no hook has that name";
  EXPECT_GT(GetHookCount(), 30);
}

// The level-script commands registered as not available name the
// subsystem they wait for: the mount gate's colour and the seventeen
// machine and ship commands, the three wheel commands and the machine and
// lock-out group queries, the gnome hole and the pushable markers wait for
// the machines, the door, animation, vision and armoury block commands and
// the gates' entry and exit states for the level blocks, the two cut-scene event
// steps for the cut-scene events (the drops, the character spawner commands,
// the next-behaviour pair, the item set spawn, the dungeon enemy type, the
// interaction type name and the tower-minion clones wait no more).
TEST_F(StartUpCheck, EveryScriptCommandNotAvailableWaitsForANamedSubsystem) {
  int32_t count = 0;
  const TUnavailableScriptCommand* waiting = GetUnavailableScriptCommands(&count);
  std::set<std::string> machines, cutScenes, drops, scripting, blocks, campaign, objects, behaviours, components,
      match, debris, names;
  for (int32_t i = 0; i < count; ++i) {
    const std::string waitsFor = waiting[i].waitsFor ? waiting[i].waitsFor : "";
    EXPECT_TRUE(names.insert(waiting[i].name).second) << waiting[i].name << " is listed twice";
    if (waitsFor.find("(subsystem 26)") != std::string::npos) machines.insert(waiting[i].name);
    else if (waitsFor.find("drop resources (subsystem 29)") != std::string::npos) drops.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 29)") != std::string::npos) cutScenes.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 19)") != std::string::npos) scripting.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 27)") != std::string::npos) blocks.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 8)") != std::string::npos) campaign.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 18)") != std::string::npos) objects.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 11)") != std::string::npos) behaviours.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 17)") != std::string::npos) components.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 30)") != std::string::npos) match.insert(waiting[i].name);
    else if (waitsFor.find("(subsystem 25)") != std::string::npos) debris.insert(waiting[i].name);
    else ADD_FAILURE() << waiting[i].name << " waits for no named subsystem";
  }
  EXPECT_EQ(31u, machines.size());
  for (const char* name : {"ExtractMinionFromGate", "SetMountGateColor", "SetMachineAIControlled",
                           "SetCatapultSettings", "MakeShipRamTarget", "CancelPlayerMachineControl",
                           "SetMachineWallsEnabled", "SetGnomeHoleEnabled", "SetPushableStartMarker",
                           "SetPushableAutoCommitMarker", "SetPushableCounterForcePullMarker",
                           "SetTransportableStartWayPoint", "GetTransportedObjectAlias", "ResetWheel"})
    EXPECT_EQ(1u, machines.count(name)) << name;
  EXPECT_EQ((std::set<std::string>{"FinishCutSceneEvent", "GotoCutSceneEvent"}), cutScenes);
  EXPECT_TRUE(scripting.empty()) << "the level scripts' own commands are built";
  EXPECT_EQ((std::set<std::string>{"EnablePhysicsDamageObject"}), debris);
  EXPECT_EQ((std::set<std::string>{"SetMinionKnockback"}), components);
  EXPECT_TRUE(campaign.empty()) << "the tower-minion clones and the dungeon enemy type are built";
  EXPECT_TRUE(objects.empty()) << "the character spawner commands are built";
  EXPECT_TRUE(behaviours.empty()) << "SetNextBehavior and GetNextBehavior are built";
  EXPECT_EQ((std::set<std::string>{"GetSessionDurationTime"}), match);
  EXPECT_TRUE(drops.empty()) << "Drop and DropObject are built";
  EXPECT_EQ((std::set<std::string>{"OpenDoor", "CloseDoor", "GetAnimationBlockAnimPos", "SetAnimationBlockAnimPos",
                                   "SetAnimationBlockAnimTargetPos", "SetVisionBlockSettings", "RefreshArmory",
                                   "ActivateTowerBlockInterface", "PlayGateEntryState", "PlayGateExitState",
                                   "CollapsePhysicsBlock"}),
            blocks);
}

TEST_F(StartUpCheck, EveryClassOfTheLandedTablesIsCreatedByItsId) {
  const TGameClassRow* game = GetGameClassRows();
  for (int32_t i = 0; i < kGameClassRowCount; ++i)
    if (game[i].creator) {
      EXPECT_TRUE(Creates(game[i].classId)) << "game table: 0x" << std::hex << game[i].classId;
    }
  int32_t count = 0;
  const TItemClassRow* items = GetItemClassRows(&count);
  for (int32_t i = 0; i < count; ++i)
    if (items[i].creator) {
      EXPECT_TRUE(Creates(items[i].classId)) << "item table: 0x" << std::hex << items[i].classId;
    }
  const TCharacterClassRow* characters = CharacterClassRows(&count);
  for (int32_t i = 0; i < count; ++i) {
    const TCharacterClassRow& row = characters[i];
    const bool registered = row.number > 0 || row.registrar != 0;
    if (registered && row.creator) {
      EXPECT_TRUE(Creates(row.classId)) << "character table: " << row.name;
    }
  }
  const TPlayerClassRow* player = GetPlayerClassRows(&count);
  for (int32_t i = 0; i < count; ++i)
    if (player[i].creator) {
      EXPECT_TRUE(Creates(player[i].classId)) << "player table: " << player[i].name;
    }
  // The player rows the behaviour table holds.
  for (uint32_t id : {0x4640d3u, 0x469007u}) EXPECT_TRUE(Creates(id)) << "player table: 0x" << std::hex << id;
  // The player unit's factories of classes other units list.
  for (uint32_t id : {0x46a024u, 0x46b017u, 0x464125u, 0x46a022u, 0x46a029u, 0x4644c4u, 0x40000bbu,
                      0x460075u, 0x460043u, 0x460676u, 0x46bc48u})
    EXPECT_TRUE(Creates(id)) << "player factory: 0x" << std::hex << id;
  const TBehaviorClassRow* behaviors = GetBehaviorClassRows();
  for (int32_t i = 0; i < kBehaviorClassRowCount; ++i)
    EXPECT_TRUE(Creates(behaviors[i].classId)) << "behaviour table: 0x" << std::hex << behaviors[i].classId;
  // The behaviour classes their users make directly: never by id.
  const uint32_t unregistered[] = {0x464083, 0x464084, 0x464095, 0x46406d, 0x464082, 0x46c025, 0x4640ab,
                                   0x4640b7, 0x4640b8, 0x4640dc, 0x4640c1, 0x46412f, 0x464034, 0x464035,
                                   0x464033, 0x464321, 0x464323, 0x464329, 0x46405a, 0x46405b};
  for (uint32_t id : unregistered) EXPECT_FALSE(Creates(id)) << "never registered: 0x" << std::hex << id;
  for (int32_t i = 0; i < ActionClassCount(); ++i) {
    uint32_t base = 0;
    EXPECT_GE(GetBaseClassId(ActionClassIdAt(i), &base), 0) << "action table: 0x" << std::hex << ActionClassIdAt(i);
  }
}

// Every component class: created by its id and of its name, or waiting for
// the issue that brings it and not registered yet.
TEST_F(StartUpCheck, EveryComponentClassIsCreatedByItsIdOrWaitsForItsIssue) {
  int32_t count = 0;
  const TComponentClassRow* rows = GetComponentClassRows(&count);
  std::set<uint32_t> ids;
  for (int32_t i = 0; i < count; ++i) {
    const TComponentClassRow& row = rows[i];
    EXPECT_TRUE(ids.insert(row.classId).second) << row.name << " is listed twice";
    if (row.waitsFor) {
      EXPECT_FALSE(Creates(row.classId)) << row.name << " is registered: take it off the waiting rows";
      continue;
    }
    EXPECT_TRUE(Creates(row.classId)) << row.name << " is not created by its id";
    TEString name;
    GetClassNameById(row.classId, name);
    EXPECT_STREQ(name.CStr(), row.name);
  }
  EXPECT_EQ(count, 72);
}

// The behaviours the player tasks force by id make nothing until their
// classes land; a landed one leaves the waiting list.
TEST_F(StartUpCheck, EveryBehaviourAPlayerTaskForcesIsCreatedOrWaits) {
  int32_t count = 0;
  const TTaskBehaviorWait* waits = GetTaskBehaviorWaits(&count);
  for (int32_t i = 0; i < count; ++i)
    EXPECT_FALSE(Creates(waits[i].classId)) << waits[i].name << " is registered: take it off the waiting rows";
  for (uint32_t task : {0x469011u, 0x46bc47u, 0x46bc4du, 0x46bdfeu, 0x469022u, 0x46900fu, 0x469010u, 0x46901du, 0x46901eu, 0x469019u, 0x46901au,
                        0x469026u, 0x469027u, 0x469013u, 0x469016u, 0x46900cu, 0x469014u, 0x46a00bu, 0x46a00au})
    EXPECT_TRUE(Creates(task)) << "task class 0x" << std::hex << task;
}

// The gate, changing-room and move-character tasks with their behaviours,
// the smelter plunge, the forge block and the mount gate, the minion gate's
// jump out and the scripted reset of the minions.
TEST_F(StartUpCheck, TheGateRoomAndSmelterClassesAreCreated) {
  for (uint32_t id : {0x46900du, 0x46900eu, 0x469024u, 0x469025u, 0x46a002u, 0x46a001u, 0x469015u, 0x465034u, 0x46be18u,
                      0x469017u, 0x469018u})
    EXPECT_TRUE(Creates(id)) << "class 0x" << std::hex << id;
}

// The PX object classes, created by id.
TEST_F(StartUpCheck, ThePXObjectClassesAreCreated) {
  for (uint32_t id : {0x46BA12u, 0x46BA10u, 0x46BA13u, 0x46BA11u})
    EXPECT_TRUE(Creates(id)) << "class 0x" << std::hex << id;
}

// Every row of the physics module's table, created by its id with its name
// and of its base.
TEST_F(StartUpCheck, EveryPhysicsClassIsCreatedByItsId) {
  int32_t count = 0;
  const TPhysicsClassRow* rows = GetPhysicsClassRows(&count);
  for (int32_t i = 0; i < count; ++i) {
    TERef made;
    ASSERT_GE(CreateObjectByClassId(rows[i].classId, made), 0) << rows[i].name;
    EXPECT_STREQ(made->GetClassName(), rows[i].name);
    EXPECT_TRUE(made->IsKindOf(rows[i].baseClassId)) << rows[i].name;
  }
  EXPECT_EQ(count, 25);
}

TEST_F(StartUpCheck, NoClassIsRegisteredTwice) {
  for (int32_t i = 0; i < RefusedClassRegistrationCount(); ++i) {
    TEString name;
    GetClassNameById(RefusedClassRegistrationAt(i), name);
    ADD_FAILURE() << "class 0x" << std::hex << RefusedClassRegistrationAt(i) << " (" << name.CStr()
                  << ") is registered twice";
  }
}

}  // namespace

namespace start_up_window_classes {

// Every window class the program creates: in the table the start-up
// registers, created by its id (of two sharing an id, the first), a window.
TEST_F(StartUpCheck, EveryWindowClassTheProgramCreatesIsListedAndCreatedByItsId) {
  int32_t count = 0;
  const TWindowClassEntry* classes = GetWindowClasses(&count);
  std::set<uint32_t> listed;
  std::set<std::string> names;
  for (int32_t i = 0; i < count; ++i) {
    names.insert(classes[i].name);
    if (!listed.insert(classes[i].classId).second) continue;
    TERef made;
    ASSERT_GE(CreateObjectByClassId(classes[i].classId, made), 0) << classes[i].name;
    EXPECT_STREQ(made->GetClassName(), classes[i].name);
    EXPECT_TRUE(made->IsKindOf(0x468001)) << classes[i].name;
  }
  // The windows the states, the client and the display make.
  for (const char* name :
       {"TTitleWindow", "TCreditsWindow", "TLoadGameSaveWindow", "TNewGameSaveWindow", "TSelectSlotSaveWindow",
        "TAutoSaveSaveGameWindow", "TLoadingWindow", "TLegalWindow", "TStartWindow", "TChooseProfileWindow",
        "TChooseMapWindow", "TStartDebugWindow", "TPauseWindow", "TDeathWindow", "TGameInfoWindow",
        "TMultiplayerMatchScoreWindow", "TCommandWindow", "TDungeonWindow", "TWorldStoneWindow", "TItemRackWindow",
        "TSpawningPitWindow", "TBuyableWindow", "TQAWindow", "TAnnounceWindow", "TTutMessageWindow",
        "TQuestMessageWindow", "TMinionInfoWindow", "TMinionWindow", "TConsoleActionsWindow", "TVorthaneInfoWindow",
        "TInGameTimerWindow", "TMultiplayerScoreWindow", "TEndGameWindow", "TGameChatInputWindow",
        "TGameChatOutputWindow", "TSaveMessageWindow", "TMultiplayerMenuBackground"})
    EXPECT_EQ(names.count(name), 1u) << name << " is not listed";
}

}  // namespace start_up_window_classes
