// The sample map's player group: the minions' pack (three level-1 minion
// kinds) and, in the map, the group "PLAYER1" (its stored leader the
// avatar) with its seven minions.
#pragma once
#include "testsupport/SampleGroup.h"

namespace sample {

// Writes the minions' pack beside the map and adds the group and its
// minions to the map; 0, or 1 with a message.
int WriteSampleGroup(const char* mapPath);

}  // namespace sample
