// The sample map's material showcase: a pack of three custom objects whose
// models draw per-pixel lit, only into the shadows and blended as interface
// pictures, placed in the sample map's base layer. vtpack's "sample" command
// writes them after the map and its characters.
#pragma once

namespace sample {

// Writes the pack at kMaterialPackPath, then adds the objects and the pack's
// record to the map file at `mapPath` (written before). 0, or 1 after a
// message on stderr.
int WriteSampleMaterials(const char* mapPath);

}  // namespace sample
