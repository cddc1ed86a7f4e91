// The level-script commands on the parts and fittings of placed objects:
// components triggered, enabled and disabled by name, the pressure plate's
// count, forced slides, bone links, state objects set and read without
// waking frozen ones, guard markers and the next-hit switch.
#pragma once
#include <cstdint>

struct lua_State;

// A slide direction word (any case) as the slide's mode: "LASTJUMPZONE" 0,
// "USEEMBEDDED" 1, "Z+" 2, "Z-" 3, "X+" 4, "X-" 5, "NONE" 6; -1 for any
// other text and for none.
int32_t SlideDirectionCode(const char* word);

void RegisterComponentScriptCommands(lua_State* state);
