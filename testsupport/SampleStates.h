// The sample map's state objects (tools/SampleStates.cpp writes them), as
// the program's tests name them: a gate with two looks, a lever that the
// map's timer pulls, and a spike plate that breaks the barrel on it.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kStatePackFile = "SampleStates.rpk";
constexpr const char* kStatePackPath = "Resources\\SampleStates.rpk";
constexpr int32_t kStatePackNumber = 23;

// The gate: state 0 the crate's box, state 1 the dais with a 1 s activation
// animation; it starts in state 1. In view of the start camera, beyond the
// blocker.
constexpr int32_t kStateGateId = 1651;
constexpr float kStateGatePosition[2] = {12.0f, -2.5f};  // x, z
constexpr int32_t kStateGateDefaultState = 1;
constexpr int64_t kStateGateActivation = 1000000;  // microseconds
// The lever: a trigger whose global script counts its pulls in the map's
// global "SampleLeverPulls"; the timer's second tick fires it by alias.
constexpr int32_t kStateLeverId = 1652;
constexpr const char* kStateLeverAlias = "SAMPLE_LEVER";
constexpr float kStateLeverPosition[2] = {4.0f, -2.2f};
constexpr const char* kStateLeverCounter = "SampleLeverPulls";

// The spike plate: a damage-dealer object, idle 2 s (state 0, flat) then
// dealing physical 30 every 0.5 s for 2 s (state 1, spikes up), on a
// footprint circle of 1 m; the barrel stands on it.
constexpr int32_t kSpikePlateId = 1653;
constexpr float kSpikePlatePosition[2] = {14.0f, 7.0f};  // on the move grid (z >= 0)
constexpr float kSpikePlatePhase = 2.0f;   // seconds, each phase
constexpr float kSpikePlatePulse = 0.5f;   // seconds
constexpr float kSpikePlateDamage = 30.0f;
constexpr float kSpikePlateRadius = 1.0f;
// The barrel: a damage object of life 100 that stays as a wreck (state 1,
// the dais) when destroyed; the plate's pulses break it within its second
// damage phase.
constexpr int32_t kBarrelId = 1654;
constexpr float kBarrelLife = 100.0f;
constexpr float kBarrelRadius = 0.5f;

}  // namespace sample
