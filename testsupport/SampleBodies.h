// The sample map's driven bodies (tools/SampleBodies.cpp writes them), as
// the program's tests name them: three crates with a physics driver
// dropped a little above the ground, which fall and settle; a rock whose
// driver collides as a ball, which the sample "OnTick" kicks level towards
// a marker west of it so that it rolls and comes to rest; and a barrel with
// a floating driver above the basin's water, which falls in and bobs. The
// crates and the rock stand east of the hill, north of the movers and out
// of the other pictures' views; the barrel in the basin's north-east, behind
// the floating crate's picture. None draws from the simulation's generator.
// The pack also holds a slab with a moving presence that no map places (the
// benchmark spawns it).
// North of the crates and the transition, behind the movers' camera and
// out of the other pictures' views, stand two PX objects, a ruin with a
// static presence and an urn with a particle explosion: the PX objects are
// set down a little above the ground, asleep, until a driven weight dropped
// onto each wakes it and both fall; a third weight falls onto the ruin's
// tallest block and stays on it; the timer's sixth tick bursts the urn.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kBodyPackFile = "SampleBodies.rpk";
constexpr const char* kBodyPackPath = "Resources\\SampleBodies.rpk";
constexpr int32_t kBodyPackNumber = 191;

// The crates: the characters' 1 m crate, each dropped from its height above
// the ground (metres) at its place (x, z).
constexpr int32_t kFirstBodyCrateId = 7801;
constexpr int32_t kBodyCrateCount = 3;
constexpr float kBodyCratePositions[kBodyCrateCount][2] = {{121.0f, 57.0f}, {123.0f, 57.5f}, {125.0f, 57.0f}};
constexpr float kBodyCrateDrops[kBodyCrateCount] = {0.5f, 1.0f, 1.5f};
constexpr const char* kBodyCrateResource = "BODY_CRATE";

// The rock: a 0.6 m block of the dais's stone about its origin, colliding
// as a ball of 0.3 m radius, damped so that it rolls to a stop; kicked on
// the timer's fourth tick ("OnTick"), level, towards the marker.
constexpr int32_t kKickedRockId = 7804;
constexpr const char* kKickedRockAlias = "SAMPLE_ROCK";
constexpr float kKickedRockPosition[2] = {125.0f, 60.0f};
constexpr float kKickedRockHalfSize = 0.3f;
constexpr int32_t kKickedRockTick = 4;
constexpr float kKickedRockStrength = 12000.0f;  // newtons, for the one step it is applied over
constexpr int32_t kKickedRockTargetId = 7805;
constexpr const char* kKickedRockTargetAlias = "SAMPLE_ROCK_TARGET";
constexpr float kKickedRockTargetPosition[2] = {115.0f, 60.0f};

// The barrel: a 0.6 m by 0.9 m block with a floating driver, dropped from
// above the water (15 m) in the basin; it floats 0.4 m under the surface.
constexpr int32_t kFloatingBarrelId = 7806;
constexpr float kFloatingBarrelPosition[3] = {37.0f, 17.0f, 104.0f};
constexpr float kFloatingBarrelOffset = -0.4f;
constexpr float kWaterLevel = 15.0f;

// The slab: a 2 m square, 0.3 m thick, with a moving presence.
constexpr const char* kBodySlabResource = "BODY_SLAB";

// The weights: 0.4 m cubes of the dais's stone with a physics driver, each
// dropped from its height above what it falls on.
constexpr float kWeightHalfSize = 0.2f;
constexpr float kWeightDrop = 0.3f;

// The PX objects, each set down `kPXObjectLift` above the ground: a crate
// whose shape is the crate collision file's "Crate" group (1 m, its origin
// at its base) and a barrel boxed about its model (the floating barrel's,
// 0.6 m by 0.9 m); a weight dropped onto each.
constexpr int32_t kPXObjectCount = 2;
constexpr int32_t kFirstPXObjectId = 7807;
constexpr float kPXObjectPositions[kPXObjectCount][2] = {{119.0f, 68.0f}, {121.5f, 68.0f}};
constexpr float kPXObjectHeights[kPXObjectCount] = {1.0f, 0.9f};
constexpr float kPXObjectLift = 0.4f;
constexpr int32_t kFirstPXWeightId = 7809;

// The ruin: three wall blocks along x, 0.6 m thick, their heights falling
// from 1.2 m; one actor a block. The ruin's weight falls onto the first.
constexpr int32_t kRuinId = 7811;
constexpr float kRuinPosition[2] = {123.5f, 68.0f};
constexpr int32_t kRuinBlockCount = 3;
constexpr float kRuinBlocks[kRuinBlockCount][4] = {  // low x, high x, height, half thickness
    {0.0f, 1.0f, 1.2f, 0.3f},
    {1.1f, 2.0f, 0.8f, 0.3f},
    {2.1f, 2.8f, 0.5f, 0.3f}};
constexpr int32_t kRuinWeightId = 7812;

// The urn: a particle explosion ("BURST") of four shards, triggered by the
// timer's sixth tick ("OnTick").
constexpr int32_t kUrnId = 7813;
constexpr const char* kUrnAlias = "SAMPLE_URN";
constexpr const char* kUrnBurst = "BURST";
constexpr float kUrnPosition[2] = {126.5f, 70.0f};
constexpr int32_t kUrnTick = 6;
constexpr int32_t kUrnShardCount = 4;

}  // namespace sample
