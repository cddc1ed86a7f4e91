// Programs for the GL executor: the kept source of a program of the stand-in
// compiler (GfxShaderSource.h) through glslang's HLSL front end, in its
// Direct3D 9 mode, to SPIR-V and through SPIRV-Cross to GLSL 3.30. Constant
// registers land at their register's offset (16 bytes each) in one uniform
// block per stage; samplers keep their register as texture unit. Internal to
// the graphics stand-in.
#pragma once
#include <string>

namespace plat::gfx {

namespace ext {
struct ShaderSource;
}

// True with the GLSL; false with the translators' messages in `log`.
bool TranslateShader(const ext::ShaderSource& source, bool vertex, std::string* glsl, std::string* log);

}  // namespace plat::gfx
