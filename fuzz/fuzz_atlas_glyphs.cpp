// Glyph insertion over hostile bitmaps: each record of the input is a
// glyph (index, width, rows, format, no-copy flag) followed by its pixels;
// glyphs fill a small cell-mode atlas, evict, shrink, and are uploaded
// between frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/Module/RenderModule.h"
#include "render/Resources/RETextureAtlas.h"
#include "render/Resources/tests/MemoryTextureDevice.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 16)) return 0;
  TMemoryTextureDevice device;
  TRETextureAtlas atlas;
  atlas.width = 64;
  atlas.height = 48;
  atlas.InitAtlasCells();
  atlas.dynamicTexture = size & 1;
  size_t at = 0;
  while (at + 5 <= size) {
    const int32_t index = input[at];
    TREAtlasBitmap bitmap;
    bitmap.width = input[at + 1] % 80;
    bitmap.rows = input[at + 2] % 80;
    bitmap.format = (input[at + 3] & 1) ? 5 : 0;
    bitmap.noCopy = input[at + 4] == 0xFF;
    at += 5;
    const int32_t bytes = bitmap.format == 5 ? 4 : 1;
    bitmap.pitch = bitmap.width * bytes;
    std::vector<uint8_t> pixels(static_cast<size_t>(bitmap.pitch) * bitmap.rows);
    for (size_t i = 0; i < pixels.size() && at < size; ++i) pixels[i] = input[at++];
    bitmap.pixels = pixels.empty() ? nullptr : pixels.data();
    const int32_t extra[2] = {index, -index};
    atlas.InsertAtlasGlyph(index, 10 + (index & 3), bitmap, extra);
    if (index % 7 == 0) atlas.EnsureAtlasLayout(&device, index % 14 == 0);
    int32_t rectangle[4];
    uint8_t rotated;
    atlas.FindAtlasGlyph(10 + (index & 3), index, rectangle, &rotated, nullptr);
  }
  atlas.EnsureAtlasLayout(&device, true);
  for (int32_t i = 0; i < atlas.GetEntryCount(); ++i) {
    const int32_t* c = atlas.GetEntry(i)->cell;
    if (atlas.GetEntry(i) != atlas.GetPlaceholder() && c[0] == 0 && c[1] == 0) __builtin_trap();
  }
  return 0;
}
