// The level-script commands on the player, the world and the match:
// possession, environment fades, render profiles, loading tips, the map
// transition's lock, subdued carrying, cancelling a player's task, the
// mistress, cocoons, the running quest and task, content packs, the end of
// a multiplayer match and the build questions.
//
// Possession, tower and match changes happen in the script's run; render
// profiles, environment fades and the match end reach other threads through
// the player's image, the scene dispatcher and the network thread, so what
// one station shows never feeds back into the simulation.
#pragma once
#include <cstdint>

struct lua_State;
struct TKZEnvironmentFadeRequest;
class TEObject;

// The fade record FadeEnvironmentSet posts (scene message 4102): a mask of
// 0 stands for every group (2147483647); the position stays unset; the
// seconds saturate (ScriptSecondsToMicroseconds).
void BuildEnvironmentFadeRequest(const char* name, uint32_t setHandle, double target, double delay, double fadeIn,
                                 double hold, double fadeOut, int32_t mask, TKZEnvironmentFadeRequest* out);

// The origin of a quest's script names its quest and task: kind "game",
// name kQuestScriptOriginName, words the quest's id and the task's id (-1
// for none).
constexpr const char* kQuestScriptOriginName = "PlayerTower";

// Registers the commands in the order of the command index
// ("RevealMinimapAround" is the minimap's).
void RegisterPlayerWorldScriptCommands(lua_State* state);
