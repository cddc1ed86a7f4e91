// The sample's spell tuning in the system pack: the whip's cast animation
// is the characters' generated arm gesture, its effect at the middle of it.
#pragma once

class TSystemResourcePack;

namespace sample {

// The whip's cast animation and key frame in the pack's spell library; 0,
// or 1 with a message.
int FillSampleSpellSettings(TSystemResourcePack& pack);

}  // namespace sample
