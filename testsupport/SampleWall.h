// The sample map's breakable wall (tools/SampleWall.cpp writes it), as the
// program's tests name it: a physics damage object whose fragment list is
// the wall's OBJ collision file's four groups, all linked, the first and
// the third becoming breakable pieces where they settle.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kWallPackFile = "SampleWall.rpk";
constexpr const char* kWallPackPath = "Resources\\SampleWall.rpk";
constexpr int32_t kWallPackNumber = 190;

// The wall stands with its left end here, running 4 m along +x, 0.3 m
// thick and 2.4 m high, in view of the start camera on the stage's flat
// ground beside the player's character's start.
constexpr int32_t kWallId = 1901;
constexpr float kWallPosition[2] = {6.0f, 6.5f};  // x, z
constexpr float kWallLength = 4.0f;
constexpr float kWallLife = 50.0f;
constexpr float kWallKickForce = 120000.0f;
constexpr int32_t kWallPieceCount = 4;
constexpr int32_t kWallBreakablePieceCount = 2;
constexpr float kWallBreakableLife = 20.0f;
// A breakable piece whose life runs out bursts into a crate's six boards
// (the wall pack's CRATE_DEBRIS_MODEL), solid for 3 s, then fading for
// 0.6 s, with the effects pack's dust burst and impact sounds.
constexpr int32_t kWallDebrisBoardCount = 6;
constexpr int64_t kWallDebrisSolidLifetime = 3000000;
constexpr int64_t kWallDebrisFadeTime = 600000;

}  // namespace sample
