// The game's level-script commands: registered into every state that the
// game's world script manager opens, in the order of the command index.
// Commands of subsystems that have not arrived yet are registered through
// RegisterUnavailableScriptCommand (kz/Script/KZScriptCommands.h) and listed
// by GetUnavailableScriptCommands.
#pragma once
#include <cstdint>

struct lua_State;
class TWorldScriptManager;

// The registrar the game's world script manager runs after its constants.
void RegisterGameScriptCommands(TWorldScriptManager* manager, lua_State* state);
// Installs the registrar (the program's start-up).
void InstallGameScriptCommands();
// A command registered as not available yet and the subsystem whose arrival
// builds it.
struct TUnavailableScriptCommand {
  const char* name;
  const char* waitsFor;
};
// Those commands, with the count.
const TUnavailableScriptCommand* GetUnavailableScriptCommands(int32_t* count);
