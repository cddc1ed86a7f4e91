// The sample map's drunkard and bomb avoider (tools/SampleFlight.cpp writes
// them), as the program's tests name them: on the stage's east side, out
// of the start camera's view, a villager with a beer at its feet that it
// picks up and drinks (the beer makes it drunk), then pees a few steps away
// from the avatar, and a loaf at its other side that it picks up and eats; and a villager beside a bomb whose fuse is lit when the
// map starts, which it flees while the fuse burns.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kFlightPackFile = "SampleFlight.rpk";
constexpr const char* kFlightPackPath = "Resources\\SampleFlight.rpk";
constexpr int32_t kFlightPackNumber = 28;

constexpr int32_t kDrunkardId = 1831;
constexpr int32_t kBeerId = 1832;
constexpr int32_t kAvoiderId = 1833;
constexpr int32_t kBombId = 1834;
constexpr int32_t kFoodId = 4851;
constexpr int32_t kFlightCharacterCount = 2;
constexpr float kDrunkardPosition[2] = {40.0f, 24.0f};
constexpr float kBeerPosition[2] = {40.6f, 24.0f};
constexpr float kFoodPosition[2] = {39.4f, 24.0f};
constexpr float kAvoiderPosition[2] = {40.0f, 34.0f};
constexpr float kBombPosition[2] = {39.4f, 34.0f};

// The drunkard's behaviours: drink-beer, eat-food (its own eat action,
// kEatActionId), and pee "PeeDelay" 1 +- 0.5 s
// after it became drunk, with a walk of 6 cells (half of it away from the
// avatar). The beer keeps it drunk for 20 s.
constexpr float kPeeDelay = 1.0f;
constexpr float kPeeDelaySpread = 0.5f;
constexpr float kPeeWalkCells = 6.0f;
constexpr int32_t kDrunkSeconds = 20;
// The bomb: lit at the map's start, a fuse of 12 s; it deals no damage. The
// avoider flees it within "AvoidRange (m)" 10.
constexpr float kBombFuseSeconds = 12.0f;
constexpr float kBombDamageRadius = 3.0f;
constexpr float kAvoidRange = 10.0f;

// The behaviours' classes as the trace shows them.
constexpr int32_t kDrinkBeerClass = 0x46406e;
constexpr int32_t kPeeClass = 0x46404a;
constexpr int32_t kEatFoodClass = 0x46408b;
constexpr int32_t kEatActionId = 8;
constexpr int32_t kAvoidBombClass = 0x464070;

}  // namespace sample
