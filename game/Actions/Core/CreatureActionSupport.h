// Helpers the creature actions share: animation lengths, giving up
// the action track, the ground facing, grid steps and turning on the spot.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "kz/Grid/KZNodeManager.h"

class TAttachTrackerParentE;
class TCActionE;
class TCharacterE;
class TKZAnimationLink;

namespace creature {

// The link's animation length over its speed, in microseconds; -1 when the
// link does not resolve to an animation.
int64_t LinkLength(TKZAnimationLink& link);
// Stops the character's playing action track with the fade.
void StopActionTrack(TCActionE* action, int64_t fade);
// Fades the playing action track's weight to 0 at the mixer's time + delay.
void FadeActionTrackOut(TCActionE* action, int64_t delay);
// The character's facing on the ground (x, z), normalised; (0, 1) when it
// faces straight up or down.
void GroundFacing(const TCharacterE* character, float* fx, float* fz);
// Moves over the grid from the character's layer position by `distance`
// along (dirX, dirZ) as far as its nodes allow: the reached position and
// node. Negative when the character stands on no node of a world.
int32_t StepOnGrid(TCharacterE* character, float dirX, float dirZ, float distance, TEVector3* reached,
                   TKZNode* node);
// Turns the character about the vertical towards the ground direction by
// at most `speed` x elapsed seconds; nothing within 0.01 rad.
void TurnOnTheSpot(TCharacterE* character, float wantX, float wantZ, int64_t elapsed, float speed);

// Writes the character's description, the action's text and what is
// missing to the debug log at level 1.
void ReportMissingAnimation(TCharacterE* character, const char* text, const char* what);

// Devours the characters held at the tracker's points of the type (only the
// first `limit` points; all when negative): one with a gibbed body is
// killed, any other takes ten times its maximum life as damage of kind 5.
void DevourHeldCharacters(TCharacterE* character, TAttachTrackerParentE& tracker, int32_t pointType,
                          int32_t limit);

}  // namespace creature
