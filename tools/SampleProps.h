// The sample map's props: a pack with a pressure plate and a fountain whose
// multimedia plays for a time, placed in the base layer away from the start
// camera. vtpack's "sample" command writes them after the objects.
#pragma once
#include <cstdint>

#include "testsupport/SampleProps.h"

namespace sample {

// Registers the component classes the pack is made of.
void RegisterPropContentClasses();
// Writes the pack at kPropPackPath, then adds the props and the pack's
// record to the map at `mapPath`. 0, or 1 after a message on stderr.
int WriteSampleProps(const char* mapPath);

}  // namespace sample
