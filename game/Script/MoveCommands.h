// The level-script commands that send characters, or every member of a
// group, to an entity: plain moves, patrols along way-point chains and the
// nearest rally point of a kind. Each character receives a scripted move
// request that its scripted-movement behaviour carries out; the request is
// set only while the script runs. Also the puppet moves and the look-at
// perceptions scripts set.
#pragma once
#include <cstdint>

struct lua_State;
struct TCScriptedMoveRequest;
class TCharacterE;
class TKZEntity;
class TWaypointMarkerOE;

// The request's values from the script's arguments: the movement type
// (1 gives 1, 2 gives 3, 3 gives 4, 4 gives 5, 5 gives 7, others 2), the
// behaviour mode (1 or 2 kept, others 0) and the arrival distance (at
// least 0.5 m; NaN gives 0.5).
void BuildScriptMoveRequest(TKZEntity* target, int32_t movementType, int32_t behaviourMode, double arrival,
                            bool face, bool patrol, bool exact, TCScriptedMoveRequest* out);

// The way-point a patrol starting at `first` begins with for a character
// at the given place: the nearest of the chain, or the second nearest when
// the nearest leads straight to it. The marks set while walking are
// cleared again.
TWaypointMarkerOE* ChoosePatrolStart(TWaypointMarkerOE* first, const TCharacterE* character, const void* mark);

// MakeCharacterPlummetTowards's launch velocity for angle `angle` (radians)
// and speed `speed`: straight down or up beyond a quarter turn, else the
// horizontal direction from `from` to `to` at cos(angle) * speed with
// sin(angle) * |speed| upward. NaN inputs give a zero velocity.
struct TEVector3;
TEVector3 PlummetVelocity(const TEVector3& from, const TEVector3& to, float speed, float angle);

void RegisterMoveScriptCommands(lua_State* state);
