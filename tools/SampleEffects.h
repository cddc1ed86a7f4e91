// The sample's effects: a pack of one effect resource (fire, splash, dust
// burst) and sound-event lists over the sample sounds. vtpack's "sample"
// command writes it after the map and lists it in the map's packs.
#pragma once
#include <cstdint>
#include <vector>

#include "testsupport/SampleEffects.h"

namespace sample {

// Writes the pack at kEffectPackPath and adds its record to the map file at
// `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleEffects(const char* mapPath);

// The particle texture's frame table ("CPT", its 16-bit count, then each
// frame's texture rectangle): the 8 x 8 cells of the sample's particle
// sheet, row by row. The system pack takes it in from kParticleTablePath.
constexpr const char* kParticleTablePath = "Resources\\Shared\\Particles.cpt";
std::vector<uint8_t> ParticleFrameTable();

}  // namespace sample
