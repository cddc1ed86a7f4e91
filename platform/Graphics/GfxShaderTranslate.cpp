/*
 * Translates HLSL source to GLSL in two steps: ToSpirv runs glslang, and ToGlsl runs SPIRV-Cross
 * on the result. Between parsing and compiling the SPIR-V, NameInterface renames the inputs,
 * outputs, constants and samplers and records what the executor must know about them.
 * TranslateShader first asks for constants flattened to register arrays, which RegistersAsBlocks
 * then rewrites in the GLSL text, and falls back to plain blocks if that fails. ParseSemantic
 * links semantics to device usages throughout. The steps share no state but the one-time start of
 * glslang.
 */
#include "platform/Graphics/GfxShaderTranslate.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxTypes.h"

namespace plat::gfx {

namespace {

// The defines as preprocessor lines ahead of the source, as the compiler
// applied them.
// Every program is compiled with row-major packing (as the compiler's
// /Zpr asks): a matrix constant takes a register per row, as the draws
// upload it.
std::string Preamble(const ext::ShaderSource& source) {
  std::string preamble = "#pragma pack_matrix(row_major)\n";
  // A define ("FOG", "1") becomes "#define FOG 1"; an empty definition leaves a macro that expands
  // to nothing.
  for (const auto& [name, definition] : source.defines) preamble += "#define " + name + " " + definition + "\n";
  return preamble;
}

// On success the words are in "spirv"; on failure "log" has the messages of the step that refused
// the program.
bool ToSpirv(const ext::ShaderSource& source, EShLanguage stage, std::vector<unsigned>* spirv, std::string* log) {
  static std::once_flag once;
  // glslang needs its process-wide setup before the first shader object; call_once keeps that true
  // when several threads translate at once.
  std::call_once(once, [] { glslang::InitializeProcess(); });
  glslang::TShader shader(stage);
  const char* text = source.text.c_str();
  shader.setStrings(&text, 1);
  // Kept in a named local because glslang holds only the pointer: the preamble, like the source
  // text, must live until parse has run.
  const std::string preamble = Preamble(source);
  shader.setPreamble(preamble.c_str());
  shader.setEntryPoint(source.entryPoint.c_str());
  // setSourceEntryPoint names the function to look for in the HLSL, setEntryPoint the entry in the
  // SPIR-V. They are given the same name.
  shader.setSourceEntryPoint(source.entryPoint.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // The semantics stay on the inputs and outputs, for naming them.
  shader.setEnvTargetHlslFunctionality1();
  // HLSL semantics carry no location numbers, so glslang assigns them. NameInterface reads the
  // vertex inputs' locations back.
  shader.setAutoMapLocations(true);
  const auto messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    *log = shader.getInfoLog();
    return false;
  }
  // Declared after the shader and so destroyed before it, as glslang requires of a program and the
  // shaders linked into it.
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    *log = program.getInfoLog();
    return false;
  }
  // glslang only warns when the entry is missing, and makes an empty
  // program: the program is refused, as a compiler refuses it.
  if (const std::string linkLog = program.getInfoLog(); linkLog.find("Entry point not found") != std::string::npos) {
    *log = linkLog;
    return false;
  }
  glslang::GlslangToSpv(*program.getIntermediate(stage), *spirv);
  return true;
}

// A null text gives an empty string. The cast to unsigned char is needed since toupper is
// undefined for negative values.
std::string Upper(const char* text) {
  std::string upper = text ? text : "";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Both stages build their names here, so spellings of one semantic must end in one name: "COLOR"
// and "COLOR0" both give "vt_COLOR0". A semantic without a device usage keeps its own letters,
// with an underscore for whatever GLSL would not take: "MY.THING" gives "vt_MY_THING".
std::string VaryingName(const std::string& semantic) {
  uint8_t usage, index;
  // Indexed by the usage number, so the order must follow the device's numbering and the table
  // must reach the highest usage ParseSemantic can return.
  static const char* const kNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                       "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                       "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
  if (ParseSemantic(semantic, &usage, &index)) return std::string("vt_") + kNames[usage] + std::to_string(index);
  std::string name = "vt_";
  for (char c : semantic) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

using ResourceList = std::pair<const spvc_reflected_resource*, size_t>;

// A failed query looks like an empty list, so the callers' loops simply do not run.
ResourceList List(spvc_resources resources, spvc_resource_type type) {
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  if (spvc_resources_get_resource_list_for_type(resources, type, &list, &count) != SPVC_SUCCESS) return {nullptr, 0};
  return {list, count};
}

// Names the program's inputs, outputs, constants and samplers as the
// executor expects them (see the header). `flatten` makes each constant
// block an array of registers.
void NameInterface(spvc_compiler compiler, bool vertex, bool flatten, TranslatedShader* out) {
  spvc_resources resources = nullptr;
  if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) return;
  const auto semanticOf = [&](SpvId id) {
    // Upper case, because HLSL semantics ignore case: "TexCoord0" in one stage must meet
    // "TEXCOORD0" in the other. The decoration is there only because ToSpirv asked glslang to keep
    // semantics.
    return Upper(spvc_compiler_get_decoration_string(compiler, id, SpvDecorationUserSemantic));
  };
  auto [inputs, inputCount] = List(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT);
  for (size_t i = 0; i < inputCount; ++i) {
    const SpvId id = inputs[i].id;
    const std::string semantic = semanticOf(id);
    if (vertex) {
      TranslatedShader::Input input;
      input.location = spvc_compiler_get_decoration(compiler, id, SpvDecorationLocation);
      // An input whose semantic has no device usage is still renamed, but it is not listed for the
      // executor.
      if (ParseSemantic(semantic, &input.usage, &input.usageIndex)) out->inputs.push_back(input);
      spvc_compiler_set_name(compiler, id, ("vt_in" + std::to_string(input.location)).c_str());
    } else {
      // The two stages meet by name, not by the locations each was given.
      spvc_compiler_set_name(compiler, id, VaryingName(semantic).c_str());
      spvc_compiler_unset_decoration(compiler, id, SpvDecorationLocation);
    }
  }
  auto [outputs, outputCount] = List(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT);
  for (size_t i = 0; i < outputCount; ++i) {
    const SpvId id = outputs[i].id;
    const std::string semantic = semanticOf(id);
    uint8_t usage = 0, index = 0;
    const bool known = ParseSemantic(semantic, &usage, &index);
    if (vertex) {
      // Only index 0 is the position. POSITION1 goes on to the other branch and is passed as the
      // ordinary value "vt_POSITION1".
      if (known && usage == kUsagePosition && index == 0) {
        spvc_compiler_set_name(compiler, id, "vt_position");
        out->userPosition = true;
      } else {
        spvc_compiler_set_name(compiler, id, VaryingName(semantic).c_str());
      }
      spvc_compiler_unset_decoration(compiler, id, SpvDecorationLocation);
    } else if (known && usage == kUsageColor) {
      // COLOR1 and SV_TARGET1 both become "vt_target1". Outputs of other usages, such as depth,
      // keep the name they had.
      spvc_compiler_set_name(compiler, id, ("vt_target" + std::to_string(index)).c_str());
    }
  }
  auto [blocks, blockCount] = List(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER);
  for (size_t i = 0; i < blockCount; ++i) {
    // The first block has the plain name and later ones a number, as in "VtPixelConstants1", so
    // that names do not clash.
    const std::string suffix = i == 0 ? "" : std::to_string(i);
    const std::string instance = (vertex ? "vt_vertexConstants" : "vt_pixelConstants") + suffix;
    // Flattened, the block is an array of registers named after its type;
    // ToGlsl makes it a block again.
    spvc_compiler_set_name(compiler, blocks[i].base_type_id,
                           flatten ? instance.c_str() : ((vertex ? "VtVertexConstants" : "VtPixelConstants") + suffix).c_str());
    spvc_compiler_set_name(compiler, blocks[i].id, instance.c_str());
    spvc_compiler_unset_decoration(compiler, blocks[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(compiler, blocks[i].id, SpvDecorationDescriptorSet);
    if (flatten) spvc_compiler_flatten_buffer_block(compiler, blocks[i].id);
  }
  auto [samplers, samplerCount] = List(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE);
  for (size_t i = 0; i < samplerCount; ++i) {
    // The register must be read before the decoration is removed below; afterwards only the name
    // and the list in "samplers" carry it.
    const uint32_t binding = spvc_compiler_get_decoration(compiler, samplers[i].id, SpvDecorationBinding);
    out->samplers.push_back(binding);
    spvc_compiler_set_name(compiler, samplers[i].id,
                           ((vertex ? "vt_vertexSampler" : "vt_sampler") + std::to_string(binding)).c_str());
    spvc_compiler_unset_decoration(compiler, samplers[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(compiler, samplers[i].id, SpvDecorationDescriptorSet);
  }
}

// The arrays of registers of a flattened program as blocks of the whole
// register file the executor feeds: "uniform vec4 vt_vertexConstants[N];"
// becomes a block "VtVertexConstants" holding it.
void RegistersAsBlocks(bool vertex, std::string* glsl) {
  const std::string array = vertex ? "vt_vertexConstants" : "vt_pixelConstants";
  const std::string block = vertex ? "VtVertexConstants" : "VtPixelConstants";
  const uint32_t registers = vertex ? kVertexConstantCount : kPixelConstantCount;
  // The replacement holds "uniform" followed by the block's name, never by "vec4", so searching on
  // from the next character cannot match it again.
  for (size_t at = glsl->find("uniform vec4 " + array); at != std::string::npos;
       at = glsl->find("uniform vec4 " + array, at + 1)) {
    // 13 is the length of "uniform vec4 ", so nameAt is the first letter of the array's name.
    const size_t nameAt = at + 13, open = glsl->find('[', nameAt), end = glsl->find("];", nameAt);
    if (open == std::string::npos || end == std::string::npos || end < open) return;
    const std::string name = glsl->substr(nameAt, open - nameAt);
    // For "uniform vec4 vt_pixelConstants1[7];" the suffix "1" moves to the block's name as well,
    // and 7 gives way to the size of the whole register file. The block has no instance name, so
    // the array stays visible globally and the expressions that index it need no change.
    const std::string replacement = "layout(std140) uniform " + block + name.substr(array.size()) + " { vec4 " + name +
                                    "[" + std::to_string(registers) + "]; }";
    // The replaced range ends with the bracket; the old semicolon stays and closes the block.
    glsl->replace(at, end + 1 - at, replacement);
  }
}

// Can be called again with the same SPIR-V, as each call has its own context. NameInterface adds
// to the lists in "out", so they must be empty on entry.
bool ToGlsl(const std::vector<unsigned>& spirv, bool vertex, bool flatten, TranslatedShader* out, std::string* log) {
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS) {
    *log = "SPIRV-Cross: no context";
    return false;
  }
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  spvc_compiler_options options = nullptr;
  const char* text = nullptr;
  // The chain stops at the first call that fails, and the context keeps that call's error for the
  // log.
  bool done = spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
              spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                           &compiler) == SPVC_SUCCESS &&
              spvc_compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS &&
              spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330) == SPVC_SUCCESS &&
              spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE) == SPVC_SUCCESS &&
              spvc_compiler_install_compiler_options(compiler, options) == SPVC_SUCCESS;
  if (done) {
    // Must come before the compile, which writes the names and decorations as they stand at that
    // moment.
    NameInterface(compiler, vertex, flatten, out);
    done = spvc_compiler_compile(compiler, &text) == SPVC_SUCCESS;
  }
  if (done) {
    // SPIRV-Cross always names the entry "main"; the executor wraps it.
    out->glsl = text;
    // 11 is the length of "void main()". The name has to be freed because the executor adds a main
    // of its own.
    const size_t at = out->glsl.find("void main()");
    if (at != std::string::npos) out->glsl.replace(at, 11, "void vt_main()");
    if (flatten) RegistersAsBlocks(vertex, &out->glsl);
  } else {
    *log = std::string("SPIRV-Cross: ") + spvc_context_get_last_error_string(context);
  }
  // The context owns the compiler, the GLSL text and the error string, so it goes only after both
  // texts have been copied.
  spvc_context_destroy(context);
  return done;
}

}  // namespace

// Splits off the trailing digits and compares the rest as a whole name: "TEXCOORD12" gives the
// texture coordinate usage with index 12, "color" the colour usage with index 0. The outputs are
// written only on a match.
bool ParseSemantic(const std::string& semantic, uint8_t* usage, uint8_t* usageIndex) {
  static const struct {
    const char* name;
    uint8_t usage;
  } kUsages[] = {{"POSITIONT", kUsagePositionT}, {"POSITION", kUsagePosition},     {"BLENDWEIGHT", kUsageBlendWeight},
                 {"BLENDINDICES", kUsageBlendIndices}, {"NORMAL", kUsageNormal},   {"PSIZE", kUsagePointSize},
                 {"TEXCOORD", kUsageTexCoord},    {"TANGENT", kUsageTangent},      {"BINORMAL", kUsageBinormal},
                 {"TESSFACTOR", kUsageTessFactor}, {"COLOR", kUsageColor},         {"FOG", kUsageFog},
                 {"DEPTH", kUsageDepth},          {"SAMPLE", kUsageSample},        {"SV_POSITION", kUsagePosition},
                 {"SV_TARGET", kUsageColor}};
  const std::string upper = Upper(semantic.c_str());
  size_t letters = upper.size();
  while (letters > 0 && std::isdigit(static_cast<unsigned char>(upper[letters - 1]))) --letters;
  const std::string name = upper.substr(0, letters);
  const std::string digits = upper.substr(letters);
  // Two digits at most keep the index within 99, the limit ParseShaderAnswer also sets, and within
  // what stoi and a byte can hold. "TEXCOORD100" is refused.
  if (digits.size() > 2) return false;
  for (const auto& entry : kUsages) {
    if (name != entry.name) continue;
    *usage = entry.usage;
    *usageIndex = static_cast<uint8_t>(digits.empty() ? 0 : std::stoi(digits));
    return true;
  }
  return false;
}

bool TranslateShader(const ext::ShaderSource& source, bool vertex, TranslatedShader* out, std::string* log) {
  std::vector<unsigned> spirv;
  *out = {};
  if (!ToSpirv(source, vertex ? EShLangVertex : EShLangFragment, &spirv, log)) return false;
  // Constants are read by register, not as the block's members: members
  // out of register order, or sharing a register (a common file's constant
  // and a program's own), are a block GL refuses to link. A block that does
  // not flatten (constants of mixed kinds) stays a block.
  if (!ToGlsl(spirv, vertex, true, out, log)) {
    *out = {};
    if (!ToGlsl(spirv, vertex, false, out, log)) return false;
    // Drops the message of the flattened attempt, since the program was translated after all.
    log->clear();
  }
  // rfind from position 0 tests only the start of the profile: "ps_2_0" gives true, "ps_3_0"
  // false, and a vertex program is false whatever its profile. Set last because the resets above
  // would clear it.
  out->fixedFog = !vertex && source.profile.rfind("ps_3", 0) != 0;
  return true;
}

}  // namespace plat::gfx
