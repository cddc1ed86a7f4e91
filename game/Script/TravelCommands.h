// The level-script commands that send players on: travel to another map or
// back to the tower, the avatar's change
// and life drain, scripted movement stopped, the autosave at an entry point
// and the presentation posts (depth of field, camera reset, ending credits,
// the nexus window). Character spawners wait for their subsystem
// (GetUnavailableScriptCommands).
#pragma once
#include <cstdint>

struct lua_State;

// Messages to the main thread.
constexpr int32_t kCoreMessageAutosave = 0x10005;
constexpr int32_t kCoreMessageEndingCredits = 37;
constexpr int32_t kCoreMessageNexusWindow = 38;
// The player's image resets its camera.
constexpr int32_t kImageResetCamera = 8203;
// The fifth word of a scripted depth-of-field focus, as the play state's
// preset gives it.
constexpr int32_t kScriptDepthOfFieldMode = 2;

// The transition kind of a campaign map's type.
int32_t TransitionKindOfMapType(int32_t type);
// The avatar's regeneration for SetVorthaneHealthTimer: -100 / seconds within
// -100..100 for seconds above 0, else 0 (NaN 0).
float HealthTimerRate(double seconds);

void RegisterTravelScriptCommands(lua_State* state);
