#include "game/Script/GameScriptCommands.h"

#include "game/Script/AreaCommands.h"
#include "game/Script/CameraCommands.h"
#include "game/Script/CharacterCommands.h"
#include "game/Script/FormationCommands.h"
#include "game/Script/MinimapCommands.h"
#include "game/Script/MountCommands.h"
#include "game/Script/MoveCommands.h"
#include "game/Script/QuestCommands.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"

void RegisterGameScriptCommands(TWorldScriptManager*, lua_State* state) {
  // The index opens with the seven meta-variable commands.
  RegisterMetaVariableScriptCommands(state);
  RegisterCharacterScriptCommands(state);
  RegisterQuestScriptCommands(state);
  RegisterMinimapScriptCommands(state);
  RegisterAreaScriptCommands(state);
  RegisterCameraScriptCommands(state);
  RegisterFormationScriptCommands(state);
  RegisterMountScriptCommands(state);
  RegisterMoveScriptCommands(state);
  int32_t count = 0;
  const char* const* names = GetUnavailableScriptCommands(&count);
  for (int32_t i = 0; i < count; ++i) RegisterUnavailableScriptCommand(state, names[i]);
}

void InstallGameScriptCommands() { SetScriptCommandRegistrar(&RegisterGameScriptCommands); }

const char* const* GetUnavailableScriptCommands(int32_t* count) {
  // Commands that wait for the view's camera profiles, rails and tutorial
  // items, the cut-scene events, and the machines' control and sailing.
  static const char* const kNames[] = {
      "SelectControlMode", "SelectCameraProfile", "ResetCameraProfile", "MoveCamera",
      "SetCameraRail", "ResetCameraRail", "StartCutScene", "FinishCutSceneEvent",
      "GotoCutSceneEvent", "DisplayTutorialMsg", "CloseTutorialMsg",
      // Machine control, models and sailing.
      "SetMountGateColor", "SetMachineAIControlled", "SetMachineAIAutomated", "SetMachineAITarget",
      "ClearMachineAITarget", "SetCatapultSettings", "MoveMachineToTarget", "MakeShipGotoTarget",
      "MakeShipPatrolToTarget", "MakeShipRamTarget", "AddWeightToSideOfShip", "ChangeMachineModel",
      "SetCanShipUndock", "SetShipDead", "ForceShipToDock", "TriggerShipCrowsnestAnnounce",
      "SetMachineWallsEnabled", "CancelPlayerMachineControl",
      // The minions' reset into a formation (game/Minions ResetMinions).
      "ResetMinions"};
  if (count) *count = static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]));
  return kNames;
}
