// The effects and sound events of the pack tool's sample (tools/SampleEffects.cpp
// writes them), as the program's tests name them.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kEffectPackFile = "SampleEffects.rpk";
constexpr const char* kEffectPackPath = "Resources\\SampleEffects.rpk";
constexpr int32_t kEffectPackNumber = 16;

// The effect resource "[library]EFFECTS": a brazier fire (endless, its
// flames emitting sparks), a splash (ending by itself), a dust burst with a
// light, a lightning beam and a sword trail, at these indices.
constexpr const char* kEffectsName = "EFFECTS";
constexpr int32_t kFireIndex = 0;
constexpr int32_t kSplashIndex = 1;
constexpr int32_t kDustIndex = 2;
// Beyond the particle records: a lightning beam and a sword trail.
constexpr int32_t kBeamIndex = 8;
constexpr int32_t kTrailIndex = 9;
// Its resource id: the first of the pack's counter (links find it by id).
constexpr int32_t kEffectsId = (kEffectPackNumber << 22) + 20480;

// Sound-event lists (sound-only effect resources) over the sample sounds.
constexpr const char* kSoundEventNames[8] = {"FOOTSTEPS",   "THUNDER",     "IMPACTS",    "HIT",
                                             "BURNING",     "STEPS_GRASS", "STEPS_STONE", "STEPS_WATER"};
constexpr int32_t kThunderEventsIndex = 1;
constexpr int32_t kImpactEventsIndex = 2;
constexpr int32_t kBurningEventsIndex = 4;
// The characters' multimedia: the impact list on their impact event (when
// struck), the burning loop on the burning condition.
constexpr int32_t kBurningCondition = 1;
// The walks' footsteps by the ground's surface type (the sample terrain's
// grass, its rock and gravel, water, and its path sounding as stone), each
// a list of one step; a step
// starts this far into the walk's cycle and ends here.
struct FootstepSurface {
  int32_t surface;
  int32_t events;
};
constexpr FootstepSurface kFootstepSurfaces[4] = {{1, 5}, {2, 6}, {5, 7}, {6, 6}};
constexpr float kFootstepProgress[2] = {0.1f, 0.9f};
// Their resource ids: the pack's counter starts at 20480 with the effect
// resource, the lists follow in order (links elsewhere find them by id).
constexpr int32_t SoundEventListId(int32_t index) { return (kEffectPackNumber << 22) + 20481 + index; }

}  // namespace sample
