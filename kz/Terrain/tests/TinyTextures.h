// Texture resources of 4 x 4 texels registered with a resource manager, for
// tests that link a terrain set's textures to something a device can make.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"

// One texture resource a name, in `out` in the names' order.
inline void RegisterTinyTextures(TREResourceManager& manager, std::initializer_list<const char*> names,
                                 TEResource** out) {
  for (const char* name : names) {
    auto* texture = new TRETextureResource;
    auto* surface = new TRECustomSurface;
    surface->SetSize(4, 4, 4);
    texture->surfaces.Add(surface);
    surface->Release();
    EXPECT_EQ(S_OK, manager.RegisterResource(texture, name, -1));
    *out++ = texture;
    texture->Release();
  }
}
