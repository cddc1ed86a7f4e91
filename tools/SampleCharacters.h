// The sample map's characters: a pack of generated character kinds (the
// avatar, minions, enemies and a mount, on one small skeleton, with an idle
// pose that moves every bone and a gesture), and the characters placed in
// the sample map's base layer in view of the play state's first camera.
// vtpack's "sample" command writes them after the map.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {

// A surface of the picture (the engine's format 5, A8R8G8B8), and a texture
// resource of that one surface; empty when the surface cannot be made.
TERef NewSurface(const Picture& picture);
TERef NewTexture(const Picture& picture);

// Registers the classes the pack and the characters are made of (the
// character, action and model classes); the engine core is started.
void RegisterCharacterContentClasses();

// Writes the pack at kCharacterPackPath, then adds the characters and the
// pack's record to the map file at `mapPath` (written before). 0, or 1 after
// a message on stderr.
int WriteSampleCharacters(const char* mapPath);

// A kind as the characters' pack makes its kinds (the pack's body, idle pose
// and gesture, the "DEFAULT" and "ATTACK" modes), with appearances of the
// names (ids 1, 2, ... in order); empty on failure.
TERef NewSampleKind(const char* name, uint32_t classId, float scale, const std::vector<const char*>& appearances);

}  // namespace sample
