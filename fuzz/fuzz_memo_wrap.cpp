// The memo's word wrap over hostile text: the first two bytes pick the width
// (0-2000), the third the indent, the text borders and the font height, the
// rest is UTF-16 text cut into entries at every 0x000A. The wrap must end,
// keep at least one line per entry, and, on text without tags (whose
// widths can be negative), never make a line wider than the memo, indent
// included (an indent wider than the memo leaves its lines empty).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/Path.h"
#include "render/Resources/REFont.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Memo.h"

namespace fuzz_memo_wrap {

FT_Library g_library = nullptr;
TREFont* g_font = nullptr;

int32_t Width(const char16_t* text, int32_t height) {
  return text ? MeasureText(g_font, reinterpret_cast<const uint16_t*>(text), height) : 0;
}

}  // namespace fuzz_memo_wrap

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace fuzz_memo_wrap;
  using fuzz_memo_wrap::g_font;
  using fuzz_memo_wrap::g_library;
  RegisterWidgetClasses();
  FT_Init_FreeType(&g_library);
  plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
  g_font = new TREFont;
  if (LoadFont(g_font, nullptr, g_library, "W:\\DejaVuSans.ttf") != 0) {
    g_font->Release();
    g_font = nullptr;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  using namespace fuzz_memo_wrap;
  using fuzz_memo_wrap::g_font;
  using fuzz_memo_wrap::g_library;
  if (size < 3 || size > (1u << 13) || !g_font) return 0;
  const int32_t width = (input[0] | input[1] << 8) % 2001;
  const bool indent = (input[2] & 1) != 0;
  const int32_t border = (input[2] >> 1) & 3;
  static constexpr int32_t kHeights[4] = {12, 30, 48, 1};
  const int32_t height = kHeights[(input[2] >> 3) & 3];
  std::vector<std::u16string> entries(1);
  bool tags = false;
  for (size_t i = 3; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(input[i] | input[i + 1] << 8);
    if (c == 0) continue;
    if (c == u'\n') {
      entries.emplace_back();
      continue;
    }
    tags = tags || c == u'<';
    entries.back().push_back(c);
  }
  TERef ref;
  auto* memo = new TintMemo;
  ref.Adopt(memo);
  memo->SetWidth(width);
  memo->SetHeight(300);
  memo->multiLineIndent = indent ? 1 : 0;
  memo->textBorderWidth = border;
  memo->fontData.height = height;
  memo->GetImages().Add(g_font);
  for (const std::u16string& entry : entries) {
    TELocalizedString text = TELocalizedString::FromWideText(entry.c_str());
    memo->AddItem(text);
  }
  memo->WrapLines(false);
  const int32_t lines = memo->GetRowCount();
  if (lines < static_cast<int32_t>(entries.size())) abort();
  if (tags) return 0;
  const int32_t available = memo->GetWrapWidth();
  const int32_t hang = TintMemo::IndentFor(height);
  for (int32_t i = 0; i < lines; ++i) {
    const char16_t* line = memo->GetRows().GetString(i)->GetWideText();
    const int32_t drawn = Width(line, height);
    // Only the memo's own indent tag starts a line here; an indent wider
    // than the memo leaves its continuation lines empty.
    const bool hung = line && line[0] == u'<';
    if (hung && hang > available) {
      if (drawn != hang) abort();
    } else if (drawn > std::max(available, 0)) {
      abort();
    }
  }
  return 0;
}
