// The level-script commands of the areas that watch the map:
// "SetNonRenderingMarkerEnabled" (marker alias, boolean),
// "GetLivingMembersInAreaAmount" (area marker alias, group alias) and
// "StopCutsceneStream" (fade time in seconds), which hands the music back to
// the ambient markers. They run with the script, in the simulation tick.
#pragma once

struct lua_State;

void RegisterAreaScriptCommands(lua_State* state);
