/*
 * Decides whether a cheat command may run, testing the setting before the two network checks, so a
 * call refused on both grounds logs only the first reason.
 */
#include "game/Script/ScriptCheats.h"

#include "base/System/EDebug.h"
#include "game/Player/PlayerControl.h"
#include "kz/Core/KZClient.h"
#include "kz/Network/KZNetworkThread.h"

bool ScriptCheatAllowed(const char* command) {
  if (!AreConsoleScriptsAllowed()) {
    DebugPrintf("%s refused: the setting \"QACheats\" is off.", kDebugWarning, command);
    return false;
  }
  if (IsNetworkGame() || IsNetworkedOrSetUp()) {
    DebugPrintf("%s refused: cheats are off in a network match.", kDebugWarning, command);
    return false;
  }
  return true;
}
