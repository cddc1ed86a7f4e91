// The sample map's hazards (tools/SampleHazards.cpp writes them), as the
// program's tests name them: a spike trap that hurts once per step onto it,
// a windmill whose sails drive characters back and a fire pit that burns
// those inside and that planning minions take as a hazard, all placed in
// the map's far north, out of the start camera's view.
#pragma once
#include <cstdint>

#include "testsupport/SampleTerrain.h"

namespace sample {

constexpr const char* kHazardPackFile = "SampleHazards.rpk";
constexpr const char* kHazardPackPath = "Resources\\SampleHazards.rpk";
constexpr int32_t kHazardPackNumber = 25;

// The spike trap: a custom object with a per-impact damage dealer.
constexpr int32_t kSpikeTrapId = 1601;
constexpr float kSpikeTrapPosition[2] = {20.0f, 120.0f};
constexpr float kSpikeTrapDamage = 5.0f;  // Physical, once per entry
constexpr float kSpikeTrapRadius = 1.0f;
constexpr const char* kSpikeTrapComponent = "SPIKES";

// The windmill: a custom object with a continuous stumbler.
constexpr int32_t kWindmillId = 1602;
constexpr float kWindmillPosition[2] = {28.0f, 120.0f};
constexpr float kWindmillRadius = 3.0f;
constexpr float kWindmillInterval = 1.0f;
constexpr const char* kWindmillComponent = "SAILS";

// The fire pit: a custom object with a dual-area damage dealer whose inner
// zone burns (Fire damage and the burning effect) and whose footprint is
// the inner zone; the ring around it singes.
constexpr int32_t kFirePitId = 4601;
constexpr float kFirePitPosition[2] = {36.0f, 120.0f};
constexpr float kFirePitInnerRadius = 1.5f;
constexpr float kFirePitOuterRadius = 3.0f;
constexpr float kFirePitInnerFire = 20.0f;  // per second
constexpr float kFirePitOuterFire = 2.0f;   // per second
constexpr float kFirePitInterval = 0.25f;
constexpr const char* kFirePitComponent = "FLAMES";

// The embers the flight sample's bomb leaves where it went off: a custom
// object spawned with a fire dealer, removed from the world after its
// lifetime.
constexpr const char* kEmbersName = "EMBERS";
constexpr const char* kEmbersComponent = "GLOW";
constexpr float kEmbersSeconds = 3.0f;
constexpr float kEmbersRadius = 2.0f;
constexpr float kEmbersFire = 4.0f;  // per second

}  // namespace sample
