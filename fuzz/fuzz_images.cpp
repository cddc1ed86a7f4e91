// Images over hostile bytes: the first byte picks the kind (base image,
// 16-bit picture, 32-bit picture, sprite, alpha mask), the rest is its
// archive with the pixel block inline. What reads is blitted onto both
// surface formats at clipped places, stretched, asked for pixel colours and
// offered to a row-mode atlas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REImage.h"
#include "render/Resources/RETextureAtlas.h"
#include "render/Resources/tests/MemoryTextureDevice.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TERef made;
  switch (input[0] % 5) {
    case 0: made.Adopt(new TREImage); break;
    case 1: made.Adopt(new TREPicture16); break;
    case 2: made.Adopt(new TREPicture32); break;
    case 3: made.Adopt(new TRESprite16); break;
    default: made.Adopt(new TREAlphaMask); break;
  }
  auto* image = made.As<TREImage>();
  ReadObjectFromMemory(image, input + 1, static_cast<int32_t>(size - 1));
  if (image->HasPixels()) {
    const TRESurfaceRecord block = image->GetPixelRecord();
    if (block.pitch % 8 != 0 || block.pitch < block.width) __builtin_trap();
  }
  std::vector<uint8_t> wide(32 * 24 * 4), narrow(32 * 24 * 2);
  const TRESurfaceRecord surfaces[2] = {{32, 24, 5, wide.data(), 32 * 4}, {32, 24, 1, narrow.data(), 32 * 2}};
  for (const TRESurfaceRecord& surface : surfaces)
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-7, 5}, std::pair{30, -3}, std::pair{100, 100}}) {
      image->Blit(x, y, surface);
      image->BlitTinted(x, y, surface, 0x80FF40);
      image->BlitStretched(x, y, 40, 9, surface);
    }
  float rgba[4];
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-1, 2}, std::pair{5, 5}, std::pair{1 << 30, 0}})
    image->GetPixelColour(x, y, rgba);
  image->GetMemoryUsage();
  if (image->width <= 64 && image->height <= 64) {
    TMemoryTextureDevice device;
    TRETextureAtlas atlas;
    atlas.width = atlas.height = 64;
    if (atlas.AddAtlasImage(image)) atlas.EnsureAtlasLayout(&device, true);
  }
  return 0;
}
