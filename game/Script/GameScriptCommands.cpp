#include "game/Script/GameScriptCommands.h"

#include "game/Script/AreaCommands.h"
#include "game/Script/MinimapCommands.h"
#include "game/Script/QuestCommands.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"

void RegisterGameScriptCommands(TWorldScriptManager*, lua_State* state) {
  // The index opens with the seven meta-variable commands.
  RegisterMetaVariableScriptCommands(state);
  RegisterQuestScriptCommands(state);
  RegisterMinimapScriptCommands(state);
  RegisterAreaScriptCommands(state);
  int32_t count = 0;
  const char* const* names = GetUnavailableScriptCommands(&count);
  for (int32_t i = 0; i < count; ++i) RegisterUnavailableScriptCommand(state, names[i]);
}

void InstallGameScriptCommands() { SetScriptCommandRegistrar(&RegisterGameScriptCommands); }

const char* const* GetUnavailableScriptCommands(int32_t* count) {
  // None yet: the game's commands arrive with their subsystems' issues.
  static const char* const kNames[] = {nullptr};
  if (count) *count = 0;
  return kNames;
}
