// Programs for the GL executor: the kept source of a program of the stand-in
// compiler (GfxShaderSource.h) through glslang's HLSL front end, in its
// Direct3D 9 mode, to SPIR-V and through SPIRV-Cross to GLSL 3.30. Constant
// registers land at their register's offset (16 bytes each) in one uniform
// block per stage; samplers keep their register as texture unit.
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
bool TranslateShader(const ext::ShaderSource& source, bool vertex, TranslatedShader* out, std::string* log);

// A semantic ("TEXCOORD1", "color", "POSITION") as the device's usage and
// index; false for a name the device has no usage for.
bool ParseSemantic(const std::string& semantic, uint8_t* usage, uint8_t* usageIndex);

}  // namespace plat::gfx
