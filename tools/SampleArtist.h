// The sample map's artist materials: a pack of two custom objects whose
// models draw in artist custom materials, placed in the sample map's base
// layer. vtpack's "sample" command writes them after the map.
#pragma once

namespace sample {

// Writes the pack at kArtistPackPath, then adds the objects and the pack's
// record to the map file at `mapPath` (written before). 0, or 1 after a
// message on stderr.
int WriteSampleArtist(const char* mapPath);

}  // namespace sample
