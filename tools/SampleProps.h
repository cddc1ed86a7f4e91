// The sample map's props: a pack with a pressure plate and a fountain whose
// multimedia plays for a time, placed in the base layer away from the start
// camera. vtpack's "sample" command writes them after the objects.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kPropPackFile = "SampleProps.rpk";
constexpr const char* kPropPackPath = "Resources\\SampleProps.rpk";
constexpr int32_t kPropPackNumber = 23;
constexpr int32_t kPlateId = 1161;
constexpr int32_t kFountainId = 1162;
constexpr float kPlatePosition[3] = {100.0f, 20.0f, 100.0f};
constexpr float kFountainPosition[3] = {104.0f, 20.0f, 100.0f};

// Registers the component classes the pack is made of.
void RegisterPropContentClasses();
// Writes the pack at kPropPackPath, then adds the props and the pack's
// record to the map at `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleProps(const char* mapPath);

}  // namespace sample
