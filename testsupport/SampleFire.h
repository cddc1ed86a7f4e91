// The sample map's fire (tools/SampleFire.cpp writes it), as the program's
// tests name it: a haystack standing on the spike plate, whose life the
// plate's pulses use up so that it catches fire, and a pine 3 m from it
// that the haystack's fire reaches; beside them vegetation, a plain prop, a
// chest and a rock.
#pragma once
#include <cstdint>

#include "testsupport/SampleStates.h"

namespace sample {

constexpr const char* kFirePackFile = "SampleFire.rpk";
constexpr const char* kFirePackPath = "Resources\\SampleFire.rpk";
constexpr int32_t kFirePackNumber = 167;

// The haystack: a flammable object with its life tracker on (life 60, the
// plate's physical pulses reach it), flammability 100, a fire radius of
// 4 m, full spread rate, a 6 s burn and the dais as its burnt model.
// It stands at the plate's edge on one node of its own, away from the
// barrel and the minion the plate's tests keep there, so that its flames
// hurt neither.
constexpr int32_t kHaystackId = 6200;
constexpr float kHaystackPosition[2] = {kSpikePlatePosition[0] - 0.75f, kSpikePlatePosition[1] + 0.25f};
constexpr float kHaystackFootprintRadius = 0.3f;
constexpr float kHaystackLife = 60.0f;
constexpr float kHaystackFireRadius = 4.0f;
constexpr float kHaystackBurnTime = 6.0f;
constexpr float kHaystackIgnitionTime = 1.0f;  // seconds from catching fire to passing it on
// The pine: a tree 3 m from the haystack, flammability 100, burnt model too;
// its four levels of detail are cones of 12, 8, 6 and 4 faces.
constexpr int32_t kPineId = 6201;
constexpr float kPineConeRadius = 0.3f;
constexpr float kPineConeHeight = 2.0f;
constexpr float kPinePosition[2] = {kHaystackPosition[0] + 3.0f, kHaystackPosition[1]};
// Vegetation, a plain prop, a chest and a rock, out of the fire's reach.
constexpr int32_t kShrubId = 6202;
constexpr int32_t kFirePropId = 6203;
constexpr int32_t kChestId = 6204;
constexpr int32_t kRockId = 6205;
constexpr float kShrubPosition[2] = {kSpikePlatePosition[0] - 6.0f, kSpikePlatePosition[1] + 4.0f};
constexpr float kFirePropPosition[2] = {kSpikePlatePosition[0] - 4.0f, kSpikePlatePosition[1] + 4.0f};
constexpr float kChestPosition[2] = {kSpikePlatePosition[0] - 2.0f, kSpikePlatePosition[1] + 4.5f};
constexpr float kRockPosition[2] = {kSpikePlatePosition[0] + 10.0f, kSpikePlatePosition[1] + 4.0f};

// The flame pillar resource the red champion's skill will spawn.
constexpr const char* kFlamePillarName = "FIRE_PILLAR";
constexpr float kFlamePillarLeadIn = 0.5f;
constexpr float kFlamePillarSustainMinimum = 1.0f;
constexpr float kFlamePillarSustainMaximum = 3.0f;
constexpr float kFlamePillarDecay = 1.0f;

}  // namespace sample
