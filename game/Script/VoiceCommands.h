// The level-script commands that make characters speak and control what
// the players hear: forced and dynamic announcements on the speech
// managers, the switches of announcements and their sets, the current
// announcement and speech, and the songs, the ambient stream, plain
// streams, the cut-scene stream and flat sound events posted to the scene.
//
// Speech and sound are what the players hear: the commands post view
// messages and submit speech requests; the random pick of a line draws from
// the simulation's generator.
#pragma once
#include <cstdint>

#include "game/Script/ScriptNumbers.h"

struct lua_State;
class TSEStreamPlayInfo;

// How a script-given stream name joins its folder.
enum class TScriptStreamFolder : int32_t {
  kSongs,      // "Resources\Songs\" + the name, forward slashes as backslashes
  kAmbient,    // "Resources\Songs\" + the name unchanged
  kResources,  // "Resources\" + the name unchanged
};

// Fills the record's path from a script's stream name. A name that is not
// a relative path below the folder (a ":", a leading "\" or "/", a ".."
// component) or whose joined path does not fit the record's field is
// refused with a level-4 message and leaves the record's name empty.
bool SetScriptStreamPath(TSEStreamPlayInfo* record, TScriptStreamFolder folder, const char* name);


void RegisterVoiceScriptCommands(lua_State* state);
