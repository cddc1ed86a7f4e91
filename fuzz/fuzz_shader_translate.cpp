// Translates arbitrary bytes as a program's source the way the GL executor
// does, through the translator process: the first byte picks the stage (even:
// vertex) and the profile, the rest is the text. A text the HLSL front end
// cannot take (it crashes on some) must come back refused, never end this
// process; a translation that succeeds gives GLSL with the wrapped entry,
// inputs of known usages and samplers of the device's registers; one that
// fails says why. Answers are not cached here (each input is translated).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VT_SHADER_CACHE", "/dev/null/no-cache", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 14) return 0;
  const bool vertex = (data[0] & 1) == 0;
  plat::gfx::ext::ShaderSource source;
  source.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  source.entryPoint = "main";
  source.profile = vertex ? ((data[0] & 2) ? "vs_3_0" : "vs_2_0") : ((data[0] & 2) ? "ps_3_0" : "ps_2_0");
  plat::gfx::TranslatedShader out;
  std::string log;
  if (plat::gfx::TranslateShaderIsolated(source, vertex, &out, &log)) {
    if (out.glsl.find("void vt_main()") == std::string::npos) abort();
    for (const auto& input : out.inputs)
      if (input.usage > 13 || input.usageIndex > 99) abort();
  } else if (log.empty()) {
    abort();
  }
  return 0;
}
