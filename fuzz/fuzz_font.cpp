// Fonts over hostile bytes: the first byte gives a count n, the next 2n
// bytes are a UTF-16 text and the rest is a font file. The file goes
// through LoadFont and the text through MeasureText on that font (with or
// without a face) and on a system TrueType font when one is installed, with
// icons in some slots.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/Path.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"

namespace {

FT_Library g_library = nullptr;
TREFont* g_system = nullptr;
std::string g_folder;

void AddIcons(TREFont* font) {
  for (int32_t slot : {0, 3, 29}) {
    auto* icon = new TREImage;
    icon->width = 24;
    icon->height = slot == 29 ? 0 : 24;
    font->SetIcon(slot, icon);
    icon->Release();
  }
}

// The scratch folder goes with the process.
void RemoveFolder() {
  if (g_folder.empty()) return;
  std::remove((g_folder + "/font.ttf").c_str());
  rmdir(g_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  FT_Init_FreeType(&g_library);
  char pattern[] = "/tmp/vt-fuzz-font-XXXXXX";
  if (mkdtemp(pattern)) {
    g_folder = pattern;
    std::atexit(RemoveFolder);
  }
  plat::SetDriveMapping('X', g_folder.c_str());
  plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
  g_system = new TREFont;
  if (LoadFont(g_system, nullptr, g_library, "W:\\DejaVuSans.ttf") != 0) {
    g_system->Release();
    g_system = nullptr;
  } else {
    AddIcons(g_system);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 16) || g_folder.empty()) return 0;
  const size_t count = std::min<size_t>(input[0], (size - 1) / 2);
  std::vector<uint16_t> text(count + 1, 0);
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<uint16_t>(input[1 + 2 * i] | input[2 + 2 * i] << 8);
  const uint8_t* file = input + 1 + 2 * count;
  const size_t fileSize = size - 1 - 2 * count;
  const std::string host = g_folder + "/font.ttf";
  if (FILE* out = std::fopen(host.c_str(), "wb")) {
    std::fwrite(file, 1, fileSize, out);
    std::fclose(out);
  }
  auto* font = new TREFont;
  const int32_t loaded = LoadFont(font, nullptr, g_library, "X:\\font.ttf");
  if (loaded < 0 || loaded > 3 || (loaded == 0 && !font->GetFace())) __builtin_trap();
  AddIcons(font);
  for (int32_t pixels : {12, 16}) MeasureText(font, text.data(), pixels);
  font->Release();
  if (g_system)
    for (int32_t pixels : {-9, 16, 40}) MeasureText(g_system, text.data(), pixels);
  return 0;
}
