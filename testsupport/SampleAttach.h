// The sample map's rider and its host (tools/SampleAttach.cpp writes them),
// as the program's tests name them: on the flat ground east of the stage,
// south of the plateau's cliff, out of every stage camera's view and more
// than 25 m (a character's contact radius) from every other character. The
// host, a big strolling character, offers one attach point on its head; the
// small rider a few metres behind it, facing it, has the attach behaviour:
// it jumps onto the point and rides there without striking (both of one
// side, whose friends it may ride), carried as the host walks.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kAttachPackFile = "SampleAttach.rpk";
constexpr const char* kAttachPackPath = "Resources\\SampleAttach.rpk";
constexpr int32_t kAttachPackNumber = 44;

constexpr int32_t kRiderId = 5501;
constexpr int32_t kAttachHostId = 5502;
constexpr int32_t kAttachGroupId = 5511;
constexpr int32_t kAttachSideId = 5512;
constexpr const char* kAttachGroupName = "RIDE_PARTY";
constexpr const char* kAttachSideName = "RIDERS";
// The characters the map gains (and its one group).
constexpr int32_t kAttachCharacterCount = 2;

// Where they stand (x, z; metres), both facing +z: the host ahead of the
// rider, well inside the rider's look-at cone.
constexpr float kRiderPosition[2] = {112.0f, 60.0f};
constexpr float kAttachHostPosition[2] = {112.0f, 63.0f};
constexpr float kRiderScale = 0.6f;
constexpr float kAttachHostScale = 1.6f;

// The host's one attach point hangs from the head bone (the skeleton's
// matrix 4: 1.65 m up at scale 1), so it walks and sways with the host.
constexpr int32_t kAttachPointNode = 4;
constexpr float kAttachPointHeight = 1.65f * kAttachHostScale;

// The rider's attach behaviour and its actions: the jump it flies with and
// the animation it plays while it rides.
constexpr int32_t kAttachBehaviorId = 3;
constexpr int32_t kHostStrollBehaviorId = 3;
constexpr int32_t kRiderJumpActionId = 20;
constexpr int32_t kRiderRideActionId = 21;
constexpr int32_t kHostWalkActionId = 22;

}  // namespace sample
