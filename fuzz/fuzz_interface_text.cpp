// Interface text over hostile input: the first byte picks a pixel size, the
// rest is a UTF-16 text with width and icon tags. The text is measured on a
// TrueType font (twice, alike), then every character's glyph is made and
// queued on the interface batcher, which draws them on a memory device and
// must take every call back into its pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/Path.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/tests/MemoryTextureDevice.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"

namespace {

FT_Library g_library = nullptr;
TREFont* g_font = nullptr;
TMemoryTextureDevice* g_device = nullptr;
TintResourceManager* g_batcher = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterWidgetClasses();
  FT_Init_FreeType(&g_library);
  plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
  g_font = new TREFont;
  if (LoadFont(g_font, nullptr, g_library, "W:\\DejaVuSans.ttf") != 0) {
    g_font->Release();
    g_font = nullptr;
  } else {
    for (int32_t slot : {0, 7, 29}) {
      auto* icon = new TREImage;
      icon->width = 24;
      icon->height = 24;
      g_font->SetIcon(slot, icon);
      icon->Release();
    }
  }
  g_device = new TMemoryTextureDevice;
  g_device->viewport = {0, 1440, 0, 1080, 0.0f, 1.0f};
  g_batcher = new TintResourceManager;
  g_batcher->Initialize(nullptr);
  g_batcher->SetDevice(g_device);
  g_batcher->CreateDeviceObjects();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 14) || !g_font) return 0;
  static constexpr int32_t kSizes[4] = {12, 16, 30, 64};
  const int32_t pixels = kSizes[input[0] & 3];
  const size_t count = (size - 1) / 2;
  std::vector<uint16_t> text(count + 1, 0);
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<uint16_t>(input[1 + 2 * i] | input[2 + 2 * i] << 8);
  const int32_t width = MeasureText(g_font, text.data(), pixels);
  if (MeasureText(g_font, text.data(), pixels) != width) abort();

  const int32_t freeBefore = g_batcher->GetFreeGlyphCalls();
  int32_t queued = 0;
  for (size_t i = 0; i < count && text[i] != 0; ++i) {
    void* face = nullptr;
    const uint32_t glyph = GetGlyph(&face, text[i], g_font);
    if (g_batcher->QueueGlyph(g_font->GetAtlas(), static_cast<int32_t>(glyph), pixels,
                              static_cast<int32_t>(i) * pixels / 2, 100, 0xFFFFFFFFu, 1.0f, 1.0f))
      ++queued;
  }
  if (g_batcher->GetQueuedCount() != queued) abort();
  g_batcher->Flush(true);
  if (g_batcher->GetQueuedCount() != 0 || g_batcher->GetFreeGlyphCalls() != freeBefore) abort();
  return 0;
}
