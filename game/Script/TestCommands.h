// The level scripts' test and fun commands: a probe that reads its own
// arguments, the world's test hook, the perception-debug alias check and
// the bunny switch (a cheat: "QACheats" only, never online).
#pragma once
#include <cstdint>

struct lua_State;

// The character state bit that makes a bunny of it; never cleared by the
// scripts.
constexpr uint32_t kCharacterStateBunny = 0x800000;

// Registers the four commands in the order of the command index.
void RegisterTestScriptCommands(lua_State* state);
