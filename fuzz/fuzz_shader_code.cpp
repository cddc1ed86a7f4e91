// Reads arbitrary bytes as what the packs and the cache hand the graphics
// stand-in: shader byte code whose comments carry a program's source (a
// shader resource's variant), and a translator answer (a file of the shader
// cache). Either reads back whole or is refused; what reads back writes out
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  plat::gfx::ext::ShaderSource source;
  if (plat::gfx::ext::FindShaderSource(data, static_cast<uint32_t>(size), &source)) {
    const std::string again = plat::gfx::ext::SerializeShaderSource(source);
    plat::gfx::ext::ShaderSource reread;
    if (!plat::gfx::ext::ParseShaderSource(again.data(), again.size(), &reread) || reread.text != source.text)
      abort();
  }
  plat::gfx::ShaderTranslationAnswer answer;
  if (plat::gfx::ParseShaderAnswer(data, size, &answer)) {
    const std::string again = plat::gfx::SerializeShaderAnswer(answer);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) abort();
  }
  return 0;
}
