// The props of the pack tool's sample map (tools/SampleProps.cpp writes
// them), as the program's tests name them: a pressure plate whose "On Down"
// script sets a global, and a fountain with timed multimedia, both away
// from the start camera; a crate with a water floater on the floor of the
// basin in the north-west, which rises to the water and bobs, and a dock on
// the basin's southern shore whose docking zone lies on the water north of it
// and whose continuous ship pusher runs from its activation;
// beside the plate a deck crate carrying a walk plane and a crate carrying a
// forced slide.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kPropPackFile = "SampleProps.rpk";
constexpr const char* kPropPackPath = "Resources\\SampleProps.rpk";
constexpr int32_t kPropPackNumber = 24;
constexpr int32_t kPlateId = 1161;
constexpr int32_t kFountainId = 1162;
constexpr float kPlatePosition[3] = {100.0f, 20.0f, 4.0f};
constexpr float kFountainPosition[3] = {104.0f, 20.0f, 4.0f};
constexpr int32_t kFloatingCrateId = 1163;
// On the basin's floor (8 m), 7 m under the water level of 15 m.
constexpr float kFloatingCratePosition[3] = {32.0f, 8.0f, 92.0f};
constexpr float kFloatingCrateOffset = -0.3f;  // floats 0.3 m under the water level
constexpr int32_t kDockId = 1164;
constexpr float kDockPosition[3] = {32.0f, 16.2f, 82.0f};  // on the shore
constexpr float kDockZoneCentre[3] = {0.0f, -1.2f, 5.0f};  // dock-local: on the water
constexpr float kDockZoneRadius = 4.0f;
constexpr int32_t kDeckId = 1165;
constexpr float kDeckPosition[3] = {108.0f, 20.0f, 4.0f};
constexpr int32_t kSlideId = 1166;
constexpr float kSlidePosition[3] = {112.0f, 20.0f, 4.0f};
constexpr float kSlideSpeed = 3.0f;
constexpr int32_t kSlideDirection = 2;  // along the plane's +z
// The plate: two living entities sink it.
constexpr int32_t kPlateEntitiesNeeded = 2;
constexpr int32_t kPlateDownScriptId = 1;
// The global its "On Down" script sets true.
constexpr const char* kPlateDownGlobal = "SamplePlateDown";

}  // namespace sample
