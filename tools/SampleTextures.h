// The sample's pictures as the engine's textures.
#pragma once

#include "base/Object/EObject.h"
#include "tools/SampleContent.h"

namespace sample {

// A surface of the picture (the engine's format 5, A8R8G8B8), and a texture
// resource of that one surface; empty when the surface cannot be made.
TERef NewSurface(const Picture& picture);
TERef NewTexture(const Picture& picture);

}  // namespace sample
