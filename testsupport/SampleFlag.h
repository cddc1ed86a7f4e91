// The sample's guard flag (tools/SampleFlag.cpp writes it): a pack with the
// flag item resource the first player plants for its guard task, and the
// flag's linger and fade times in the system pack's control settings, as
// the program's tests name them.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kFlagPackFile = "SampleFlag.rpk";
constexpr const char* kFlagPackPath = "Resources\\SampleFlag.rpk";
constexpr int32_t kFlagPackNumber = 30;
// The flag item resource: a pole in the crates' marker colour.
constexpr const char* kFlagResourceName = "GUARD_FLAG";
// Seconds the flag stands once its last minion left ("Flag Remove Time"),
// then seconds it takes to fade out ("Flag Fade Time").
constexpr float kFlagRemoveSeconds = 2.0f;
constexpr float kFlagFadeSeconds = 1.0f;
// How far ahead of the avatar the guard task's spot lies ("Flag Spawn
// Distance", metres; the task holds it to 100): along the lane the avatar
// faces, past what the minions reach, so that the bearer carries the flag
// there and the task counts down only once the flag stands.
constexpr float kFlagSpawnMetres = 100.0f;
// The mode the guard task switches its minions to: the group's kinds have
// it, holding their colour's guard and flag-bearer behaviours; the kinds'
// flag pickup action (pickup variant 1) is the bearer's.
constexpr const char* kGuardModeName = "GUARD";
constexpr int32_t kGuardBehaviorId = 4;
constexpr int32_t kFlagBehaviorId = 5;
constexpr int32_t kFlagPickupActionId = 6004;

}  // namespace sample
