// Measuring a line of interface text: MeasureText with every glyph already
// in the font's atlas, against the same line measured by loading each glyph
// with FreeType (FT_Get_Char_Index and FT_Load_Glyph, no cache). Items are
// characters measured. Needs a system TrueType font.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>

#include "platform/Path.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REFont.h"

namespace {

const char kFontFolder[] = "/usr/share/fonts/truetype/dejavu";
const char16_t kFontsLine[] = u"The quick brown fox jumps over the lazy dog, <I=3> 0123456789!";
constexpr int32_t kFontsSize = 16;

int32_t LineLength() { return static_cast<int32_t>(std::char_traits<char16_t>::length(kFontsLine)); }

void BM_MeasureTextCached(benchmark::State& state) {
  InitRenderEngineModule();
  plat::SetDriveMapping('Y', kFontFolder);
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  auto* font = new TREFont;
  if (LoadFont(font, nullptr, library, "Y:\\DejaVuSans.ttf") != 0) {
    state.SkipWithError("no system TrueType font");
  } else {
    const auto* text = reinterpret_cast<const uint16_t*>(kFontsLine);
    MeasureText(font, text, kFontsSize);  // fills the atlas
    for (auto _ : state) benchmark::DoNotOptimize(MeasureText(font, text, kFontsSize));
    state.SetItemsProcessed(state.iterations() * LineLength());
  }
  font->Release();
  FT_Done_FreeType(library);
  plat::SetDriveMapping('Y', nullptr);
  ShutdownRenderEngineModule();
}
BENCHMARK(BM_MeasureTextCached);

void BM_FreeTypeLoadGlyphUncached(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, (std::string(kFontFolder) + "/DejaVuSans.ttf").c_str(), 0, &face) != 0) {
    state.SkipWithError("no system TrueType font");
  } else {
    FT_Set_Pixel_Sizes(face, 0, kFontsSize);
    for (auto _ : state) {
      int64_t width = 0;
      for (const char16_t* c = kFontsLine; *c; ++c) {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, *c), 0x9002);
        width += face->glyph->metrics.horiAdvance >> 6;
      }
      benchmark::DoNotOptimize(width);
    }
    state.SetItemsProcessed(state.iterations() * LineLength());
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadGlyphUncached);

}  // namespace
