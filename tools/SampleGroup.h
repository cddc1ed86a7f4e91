// The sample map's player group: the minions' pack (three level-1 minion
// kinds) and, in the map, the group "PLAYER1" (its stored leader the
// avatar) with its seven minions.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "testsupport/SampleGroup.h"

class TCharacterE;
class TKZLayer;
class TMinionR;
class TPlayerE;

namespace sample {

// Writes the minions' pack beside the map and adds the group and its
// minions to the map; 0, or 1 with a message.
int WriteSampleGroup(const char* mapPath);

// The minion behaviours of a group kind of the colour type (1 brown, 2 red,
// 4 green, 8 blue) added to its resource, with its strike and moves; false
// when one cannot be made. The kind has its guard mode.
bool AddMinionBehaviors(TMinionR* resource, int32_t type);
// A level-1 group minion kind of the colour type, named as given; empty
// when not made.
TERef NewGroupMinionKind(const char* name, int32_t type);
// The player "PLAYER1" (stored index 0) and its side in the base layer, led
// by the avatar, which joins it.
TPlayerE* AddSamplePlayerGroup(TKZLayer* base, TCharacterE* avatar);

}  // namespace sample
