// The sample map's placed objects: a pack of object resources and the
// objects placed in the sample map's base layer. vtpack's "sample" command
// writes them after the map.
#pragma once
#include "testsupport/SampleObjects.h"

namespace sample {

// Registers the classes the pack and the objects are made of (the object and
// component classes); the character content's are registered first.
void RegisterObjectContentClasses();

// Writes the pack at kObjectPackPath, then adds the objects and the pack's
// record to the map file at `mapPath` (written before). 0, or 1 after a
// message on stderr.
int WriteSampleObjects(const char* mapPath);

}  // namespace sample
