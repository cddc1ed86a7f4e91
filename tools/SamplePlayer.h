// The sample's first player's opponent: the priority set that lets the
// player lock on it (in the system pack) and the enemy creature of its own
// pack placed ahead of the avatar.
#pragma once
#include "testsupport/SamplePlayer.h"

class TSystemResourcePack;

namespace sample {

// Adds the enemy's priority set to the system pack's minion settings; 0,
// or 1 with a message.
int FillSamplePlayerSettings(TSystemResourcePack& pack);
// Writes the enemy's pack beside the map and places the enemy creature in
// the map; 0, or 1 with a message.
int WriteSamplePlayer(const char* mapPath);

}  // namespace sample
