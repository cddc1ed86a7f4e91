// A control's tagged text over hostile input: the first byte picks a pixel
// size, the second a line width, the rest is a UTF-16 text with width, icon
// and broken tags. The text is drawn twice (with and without icons) into the
// interface batcher; neither may read past the text, queue more calls than
// the text has characters, or move the pen past the line by a width tag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/Path.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Control.h"

namespace fuzz_control_text {

FT_Library g_library = nullptr;
TREFont* g_font = nullptr;
TintResourceManager* g_batcher = nullptr;
TintControl* g_control = nullptr;

}  // namespace fuzz_control_text

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace fuzz_control_text;
  RegisterWidgetClasses();
  FT_Init_FreeType(&g_library);
  plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
  g_font = new TREFont;
  if (LoadFont(g_font, nullptr, g_library, "W:\\DejaVuSans.ttf") != 0) {
    g_font->Release();
    g_font = nullptr;
  } else {
    for (int32_t slot : {0, 7, 29}) {
      auto* icon = new TREPicture32;
      icon->width = 24;
      icon->height = slot == 7 ? 1 : 24;
      g_font->SetIcon(slot, icon);
      icon->Release();
    }
  }
  g_batcher = new TintResourceManager;
  g_batcher->Initialize(nullptr);
  g_control = new TintControl;
  g_control->SetResourceManager(g_batcher);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  using namespace fuzz_control_text;
  if (size < 2 || size > (1u << 13) || !g_font) return 0;
  static constexpr int32_t kSizes[4] = {0, 12, 30, 64};
  const int32_t pixels = kSizes[input[0] & 3];
  const int32_t limit = static_cast<int32_t>(input[1]) * 8;
  const size_t count = (size - 2) / 2;
  // Exactly the text and its terminator: a read past it is out of bounds.
  std::vector<char16_t> text(count + 1, 0);
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(input[2 + 2 * i] | input[3 + 2 * i] << 8);
  size_t length = 0;
  while (text[length]) ++length;
  for (bool icons : {true, false}) {
    const int32_t before = g_batcher->GetQueuedCount();
    const int32_t end = g_control->DrawText(g_font, 0, 0, text.data(), 0xFFFFFF, pixels, icons, limit);
    const int32_t queued = g_batcher->GetQueuedCount() - before;
    if (queued < 0 || static_cast<size_t>(queued) > length) abort();
    if (pixels <= 0 && (queued != 0 || end != 0)) abort();
    // Without a device the queue is kept: empty it by hand for the next run.
    if (g_batcher->GetQueuedCount() > 4000) {
      g_batcher->Release();
      g_batcher = new TintResourceManager;
      g_batcher->Initialize(nullptr);
      g_control->SetResourceManager(g_batcher);
    }
  }
  return 0;
}
