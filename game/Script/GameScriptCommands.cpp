/*
 * Fills a script state with the game's commands. InstallGameScriptCommands hands over
 * RegisterGameScriptCommands as the registrar, which later runs for a state and calls the register
 * function of each command group in a fixed order. The debug commands come after the groups, and
 * last come the names from the table of GetUnavailableScriptCommands, which are registered as not
 * available yet. That table also pairs each name with a text saying what it waits for; the
 * registrar passes on the name alone.
 */
#include "game/Script/GameScriptCommands.h"

#include "game/Script/AnnouncementTextCommands.h"
#include "game/Script/AreaCommands.h"
#include "game/Script/CameraCommands.h"
#include "game/Script/CharacterCommands.h"
#include "game/Script/CharacterEffectCommands.h"
#include "game/Script/CharacterLockCommands.h"
#include "game/Script/CharacterObjectCommands.h"
#include "game/Script/CharacterStateCommands.h"
#include "game/Script/ComponentCommands.h"
#include "game/Script/DamageCommands.h"
#include "game/Script/DebugCommands.h"
#include "game/Script/EnumeratorCommands.h"
#include "game/Script/FormationCommands.h"
#include "game/Script/GroupQueryCommands.h"
#include "game/Script/MinimapCommands.h"
#include "game/Script/MountCommands.h"
#include "game/Script/MoverCommands.h"
#include "game/Script/MoveCommands.h"
#include "game/Script/PlacedThingCommands.h"
#include "game/Script/PlacementCommands.h"
#include "game/Script/PlayerPermissionCommands.h"
#include "game/Script/PhysicsDriverCommands.h"
#include "game/Script/PlayerFocusCommands.h"
#include "game/Script/PlayerValueCommands.h"
#include "game/Script/PlayerWorldCommands.h"
#include "game/Script/QuestCommands.h"
#include "game/Script/TestCommands.h"
#include "game/Script/TowerCampaignCommands.h"
#include "game/Script/TowerCommands.h"
#include "game/Script/TowerInterfaceCommands.h"
#include "game/Script/TravelCommands.h"
#include "game/Script/VoiceCommands.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"

// The manager parameter has no name because nothing here needs it; it is there to fit the
// registrar's signature. A new group of commands needs its header above and its call in this list,
// as its names reach the state through that call alone. Where the call stands decides its place in
// the command order.
void RegisterGameScriptCommands(TWorldScriptManager*, lua_State* state) {
  // The index opens with the seven meta-variable commands.
  RegisterMetaVariableScriptCommands(state);
  RegisterPlacedThingScriptCommands(state);
  RegisterDamageScriptCommands(state);
  RegisterTravelScriptCommands(state);
  RegisterPlayerValueScriptCommands(state);
  RegisterPlayerPermissionScriptCommands(state);
  RegisterTowerInterfaceScriptCommands(state);
  RegisterGroupQueryScriptCommands(state);
  RegisterCharacterScriptCommands(state);
  RegisterQuestScriptCommands(state);
  RegisterPlacementScriptCommands(state);
  RegisterMinimapScriptCommands(state);
  RegisterTowerCampaignScriptCommands(state);
  RegisterAreaScriptCommands(state);
  RegisterCameraScriptCommands(state);
  RegisterFormationScriptCommands(state);
  RegisterMoverScriptCommands(state);
  RegisterMountScriptCommands(state);
  RegisterMoveScriptCommands(state);
  RegisterComponentScriptCommands(state);
  RegisterVoiceScriptCommands(state);
  RegisterAnnouncementTextScriptCommands(state);
  RegisterCharacterStateScriptCommands(state);
  RegisterCharacterObjectScriptCommands(state);
  RegisterCharacterEffectScriptCommands(state);
  RegisterCharacterLockScriptCommands(state);
  RegisterTowerScriptCommands(state);
  RegisterPlayerWorldScriptCommands(state);
  RegisterEnumeratorScriptCommands(state);
  RegisterPlayerFocusScriptCommands(state);
  RegisterTestScriptCommands(state);
  RegisterPhysicsDriverScriptCommands(state);
  // The debug commands follow the table.
  RegisterDebugScriptCommands(state);
  // The table is read through the same function that other code can call, so the registered names
  // and the listed ones cannot drift apart. Once a command is really built, its row must leave the
  // table: this loop runs after the groups and would register the same name a second time.
  int32_t count = 0;
  const TUnavailableScriptCommand* waiting = GetUnavailableScriptCommands(&count);
  for (int32_t i = 0; i < count; ++i) RegisterUnavailableScriptCommand(state, waiting[i].name);
}

// Registers no command by itself. It belongs ahead of the opening of the first script state, since
// the registrar has to be known when a state is filled.
void InstallGameScriptCommands() { SetScriptCommandRegistrar(&RegisterGameScriptCommands); }

// Returns a pointer to a static table, valid for the whole run and not to be freed by the caller.
// The count may be null when the caller does not want it, but the table has no end marker, so
// walking it needs the count.
const TUnavailableScriptCommand* GetUnavailableScriptCommands(int32_t* count) {
  // One text for each reason, shared by the rows that wait for the same thing, so a change of
  // wording is made in one place.
  static constexpr const char* kCutSceneEvents = "cut-scene events (subsystem 29)";
  static constexpr const char* kMachines = "machine control, models and sailing (subsystem 26)";
  static constexpr const char* kDebris = "debris and breakage (subsystem 25)";
  static constexpr const char* kBlocks = "level blocks: doors, animation, vision and armoury blocks (subsystem 27)";
  static constexpr const char* kTowerBlocks = "the tower blocks and their interfaces (subsystem 27)";
  static constexpr const char* kMinionGates = "the minion gates (subsystem 26)";
  static constexpr const char* kKnockback = "the life tracker's knockback value (subsystem 17)";
  static constexpr const char* kMatchSettings = "the match settings in the simulation (subsystem 30)";
  static constexpr const char* kTaskObjects = "gnome holes, pushables, transportables and wheels (subsystem 26)";
  static constexpr const char* kGateStates = "the gates' animation states and physics blocks (subsystem 27)";
  // A row holds the command's name as scripts write it, then its reason. The order of the rows is
  // the order of registration. Names and reasons are string literals, so their pointers stay valid
  // after the call.
  static const TUnavailableScriptCommand kCommands[] = {
      {"OpenDoor", kBlocks},                         {"CloseDoor", kBlocks},
      {"GetWheelTurnRatio", kMachines},              {"GetRedWheelSpokeCount", kMachines},
      {"AdjustRedWheelSpokeCount", kMachines},       {"GetAnimationBlockAnimPos", kBlocks},
      {"SetAnimationBlockAnimPos", kBlocks},         {"SetAnimationBlockAnimTargetPos", kBlocks},
      {"SetVisionBlockSettings", kBlocks},           {"RefreshArmory", kBlocks},
      {"GetMachineGroup", kMachines},                {"GetLockOutGroup", kMachines},
      {"FinishCutSceneEvent", kCutSceneEvents},      {"GotoCutSceneEvent", kCutSceneEvents},
      {"SetMountGateColor", kMachines},              {"SetMachineAIControlled", kMachines},
      {"SetMachineAIAutomated", kMachines},          {"SetMachineAITarget", kMachines},
      {"ClearMachineAITarget", kMachines},           {"SetCatapultSettings", kMachines},
      {"MoveMachineToTarget", kMachines},            {"MakeShipGotoTarget", kMachines},
      {"MakeShipPatrolToTarget", kMachines},         {"MakeShipRamTarget", kMachines},
      {"AddWeightToSideOfShip", kMachines},          {"ChangeMachineModel", kMachines},
      {"SetCanShipUndock", kMachines},               {"SetShipDead", kMachines},
      {"ForceShipToDock", kMachines},                {"TriggerShipCrowsnestAnnounce", kMachines},
      {"SetMachineWallsEnabled", kMachines},         {"CancelPlayerMachineControl", kMachines},
      {"SetMinionKnockback", kKnockback},            {"ActivateTowerBlockInterface", kTowerBlocks},
      {"ExtractMinionFromGate", kMinionGates},       {"GetSessionDurationTime", kMatchSettings},
      {"SetGnomeHoleEnabled", kTaskObjects},         {"SetPushableStartMarker", kTaskObjects},
      {"SetPushableAutoCommitMarker", kTaskObjects}, {"SetPushableCounterForcePullMarker", kTaskObjects},
      {"PlayGateEntryState", kGateStates},           {"PlayGateExitState", kGateStates},
      {"SetTransportableStartWayPoint", kTaskObjects},
      {"GetTransportedObjectAlias", kTaskObjects},   {"ResetWheel", kTaskObjects},
      {"CollapsePhysicsBlock", kGateStates},
      {"EnablePhysicsDamageObject", kDebris}};
  // The count comes from the array's size, so adding or removing a row needs no other change. With
  // 8-byte pointers a row takes 16 bytes, and 752 bytes divided by 16 give the 47 rows.
  if (count) *count = static_cast<int32_t>(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}
