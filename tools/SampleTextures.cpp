/*
 * Copies a picture's pixels into a surface and wraps that surface in a texture resource.
 * NewTexture calls NewSurface and passes its failure on as an empty reference.
 */
#include "tools/SampleTextures.h"

#include <cstring>

#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"

namespace sample {

TERef NewSurface(const Picture& picture) {
  TERef ref;
  auto* surface = new TRECustomSurface;
  ref.Adopt(surface);
  if (surface->SetSize(5, picture.width, picture.height) < 0) return TERef();
  // Copied row by row because the surface sets its own pitch, while the picture's rows lie packed
  // at width * 4 bytes.
  for (int32_t y = 0; y < picture.height; ++y)
    std::memcpy(surface->GetPixels() + static_cast<size_t>(y) * surface->GetPitch(),
                picture.pixels.data() + static_cast<size_t>(y) * picture.width * 4,
                static_cast<size_t>(picture.width) * 4);
  return ref;
}

TERef NewTexture(const Picture& picture) {
  TERef ref;
  auto* texture = new TRETextureResource;
  ref.Adopt(texture);
  TERef surface = NewSurface(picture);
  if (!surface) return TERef();
  texture->surfaces.Add(surface.Get());
  return ref;
}

}  // namespace sample
