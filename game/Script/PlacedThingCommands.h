// The level-script commands on placed things: state objects switched and
// asked, layer states, entities destroyed, enabled, disabled and made to
// shimmer, models collapsed into debris, and the map's current map state.
// State blocks, doors, animation and vision blocks, armouries and wheels
// wait for their subsystems (GetUnavailableScriptCommands).
#pragma once
#include <cstdint>


struct lua_State;
class TKZEntity;
class TKZScriptManager;

// The view message Collapse posts: the main thread breaks the model into
// physics debris at the placement.
constexpr int32_t kViewMessageCollapse = 21;

// Its 88-byte record. The model travels as its resource id, which the main
// thread resolves in the same resource manager.
struct TCollapseRecord {
  int32_t modelId = 0;
  float linearSpeed[2] = {4.0f, 10.0f};
  float spinSpeed[2] = {4.0f, 10.0f};
  float position[3] = {};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  int64_t fadeDelay = 5000000;
  int64_t fadeDuration = 800000;
  uint16_t fragmentFlags = 0;
  uint16_t unused = 0;
  float fragmentValue = 1000.0f;
  float boundsScale = 1.0f;
  float directionOffset[3] = {};
};
static_assert(sizeof(TCollapseRecord) == 88, "the collapse record is 88 bytes");

// A state object's state switched (with its flag) or asked by the running
// script's entity, through the object's messages, which a frozen entity
// takes itself.
void NotifySetObjectState(TKZScriptManager* manager, TKZEntity* target, int32_t stateNumber, bool flag);
int32_t NotifyGetObjectState(TKZScriptManager* manager, TKZEntity* target);

void RegisterPlacedThingScriptCommands(lua_State* state);
