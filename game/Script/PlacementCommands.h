// The level-script commands that place entities and read their positions,
// switch goal-graph links and mark them blocked, lengthen or set the
// scene's thunder, and show, hide, link and change entities' minimap
// markers.
#pragma once
#include <cstdint>

struct lua_State;

// The blocking bits of the goal links: fire, water, poison, deep water.
constexpr uint32_t kLinkFireBlocked = 0x1;
constexpr uint32_t kLinkWaterBlocked = 0x10;
constexpr uint32_t kLinkPoisonBlocked = 0x100;
constexpr uint32_t kLinkDeepWaterBlocked = 0x10000;

void RegisterPlacementScriptCommands(lua_State* state);
