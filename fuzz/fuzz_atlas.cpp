// Texture atlases over hostile bytes: an atlas read from an archive (its
// entries with their stored rectangles), then laid out and uploaded in row
// mode and again in cell mode, and looked up by name and key.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/RETextureAtlas.h"
#include "render/Resources/tests/MemoryTextureDevice.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  TRETextureAtlas atlas;
  ReadObjectFromMemory(&atlas, input, static_cast<int32_t>(size));
  // The device would make a texture of any size: the target keeps it small.
  if (static_cast<int64_t>(atlas.width) * atlas.height > (1 << 16)) return 0;
  TMemoryTextureDevice device;
  int32_t rectangle[4];
  uint8_t rotated;
  for (int32_t i = 0; i < atlas.GetEntryCount(); ++i) atlas.FindAtlasImage(atlas.GetEntry(i)->name.CStr(), rectangle, &rotated);
  atlas.InvalidateAtlas();
  atlas.EnsureAtlasLayout(&device, false);
  atlas.InitAtlasCells();
  atlas.InvalidateAtlas();
  atlas.EnsureAtlasLayout(&device, true);
  int32_t extra[2], full[2];
  atlas.FindAtlasGlyph(12, 3, rectangle, &rotated, extra);
  atlas.GetAtlasImageSize(12, 3, full);
  return 0;
}
