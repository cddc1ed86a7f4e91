#include "platform/Graphics/GfxShaderTranslate.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <mutex>
#include <vector>

#include "platform/Graphics/GfxShaderSource.h"

namespace plat::gfx {

namespace {

// The defines as preprocessor lines ahead of the source, as the compiler
// applied them.
std::string Preamble(const ext::ShaderSource& source) {
  std::string preamble;
  for (const auto& [name, definition] : source.defines) preamble += "#define " + name + " " + definition + "\n";
  return preamble;
}

bool ToSpirv(const ext::ShaderSource& source, EShLanguage stage, std::vector<unsigned>* spirv, std::string* log) {
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
  glslang::TShader shader(stage);
  const char* text = source.text.c_str();
  shader.setStrings(&text, 1);
  const std::string preamble = Preamble(source);
  shader.setPreamble(preamble.c_str());
  shader.setEntryPoint(source.entryPoint.c_str());
  shader.setSourceEntryPoint(source.entryPoint.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setAutoMapLocations(true);
  const auto messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    *log = shader.getInfoLog();
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    *log = program.getInfoLog();
    return false;
  }
  glslang::GlslangToSpv(*program.getIntermediate(stage), *spirv);
  return true;
}

bool ToGlsl(const std::vector<unsigned>& spirv, std::string* glsl, std::string* log) {
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS) {
    *log = "SPIRV-Cross: no context";
    return false;
  }
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  spvc_compiler_options options = nullptr;
  const char* out = nullptr;
  const bool done =
      spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
      spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) ==
          SPVC_SUCCESS &&
      spvc_compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS &&
      spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330) == SPVC_SUCCESS &&
      spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE) == SPVC_SUCCESS &&
      spvc_compiler_install_compiler_options(compiler, options) == SPVC_SUCCESS &&
      spvc_compiler_compile(compiler, &out) == SPVC_SUCCESS;
  if (done)
    *glsl = out;
  else
    *log = std::string("SPIRV-Cross: ") + spvc_context_get_last_error_string(context);
  spvc_context_destroy(context);
  return done;
}

}  // namespace

bool TranslateShader(const ext::ShaderSource& source, bool vertex, std::string* glsl, std::string* log) {
  std::vector<unsigned> spirv;
  return ToSpirv(source, vertex ? EShLangVertex : EShLangFragment, &spirv, log) && ToGlsl(spirv, glsl, log);
}

}  // namespace plat::gfx
