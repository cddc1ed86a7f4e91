// Programs for the GL executor: the kept source of a program of the stand-in
// compiler (GfxShaderSource.h) through glslang's HLSL front end, in its
// Direct3D 9 mode, to SPIR-V and through SPIRV-Cross to GLSL 3.30. Constants
// are read from an array of the stage's whole register file (16 bytes a
// register) in one uniform block per stage, so they may be declared in any
// order and share registers; samplers keep their register as texture unit.
//
// The GLSL is named so that the executor can link and feed it: the entry
// function is "vt_main" (the executor adds a "main" around it); the
// constant block is "VtVertexConstants" or "VtPixelConstants"; samplers are
// "vt_sampler<register>" ("vt_vertexSampler<register>" in the vertex stage,
// which has samplers of its own); values passed from the vertex to the pixel stage
// are "vt_<SEMANTIC><index>" (so the two stages meet by name); the vertex
// stage's position, when not written as the built-in, is "vt_position"; the
// pixel stage's first colour is "vt_target0". Internal to the graphics
// stand-in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::gfx {

namespace ext {
struct ShaderSource;
}

struct TranslatedShader {
  std::string glsl;
  // Vertex stage: each input's location with its usage and usage index (the
  // device's vertex element numbering).
  struct Input {
    uint32_t location = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
  };
  std::vector<Input> inputs;
  // Sampler registers used.
  std::vector<uint32_t> samplers;
  // The vertex stage writes "vt_position" instead of the built-in position.
  bool userPosition = false;
  // A pixel program of a model before 3.0: the device's fog is applied to
  // what it writes.
  bool fixedFog = false;
};

// True with the program; false with the translators' messages in `log`.
// In this process: the HLSL front end may crash on malformed text, so the
// executor translates through TranslateShaderIsolated.
bool TranslateShader(const ext::ShaderSource& source, bool vertex, TranslatedShader* out, std::string* log);

// The same in a child process, the translator program
// "vorthane2-shader-translator" (beside the running program, else the one
// the build made), started directly with an argument list and kept for the
// next request. A request it does not answer within kTranslateTimeLimitMs
// ends it; one that ends it (a crash of the front end) is tried once more in
// a fresh child and then refused; either way this process goes on. Answers
// are cached by a hash of the request (stage and source) and the
// translation's revision in a folder of the
// machine's cache ($VT_SHADER_CACHE, else $XDG_CACHE_HOME/vorthane2/shaders,
// else $HOME/.cache/vorthane2/shaders), so each program is translated once
// per machine; refusals are cached too, but not a time-out or a translator
// that could not be started. Without a usable cache folder every call
// translates; cache files that do not read back are translated again.
constexpr uint32_t kTranslateTimeLimitMs = 60000;
bool TranslateShaderIsolated(const ext::ShaderSource& source, bool vertex, TranslatedShader* out,
                             std::string* log);

// What the translator is sent and answers (each framed by a 32-bit length on
// its pipe), and what the cache keeps: a request's stage byte (1 vertex, 0
// pixel) followed by the serialized source (GfxShaderSource.h) is the
// request; the answer names the request (its size and a 64-bit hash) and
// holds either the translated program or the refusal's messages.
// Little-endian words and counted texts throughout.
std::string ShaderTranslationRequest(const ext::ShaderSource& source, bool vertex);
struct ShaderTranslationAnswer {
  uint32_t requestSize = 0;
  uint64_t requestHash = 0;
  bool translated = false;
  TranslatedShader shader;
  std::string log;
};
uint64_t ShaderRequestHash(const std::string& request);
std::string SerializeShaderAnswer(const ShaderTranslationAnswer& answer);
// False for anything but a whole answer: cut short, trailing bytes,
// counts beyond the bytes, usages or locations no program can have.
bool ParseShaderAnswer(const void* data, size_t size, ShaderTranslationAnswer* out);

// A semantic ("TEXCOORD1", "color", "POSITION") as the device's usage and
// index; false for a name the device has no usage for.
bool ParseSemantic(const std::string& semantic, uint8_t* usage, uint8_t* usageIndex);

}  // namespace plat::gfx
