// What the stand-in compiler's byte code carries of each program, for an
// executor that builds programs of its own from the source: the text with
// its includes expanded, the defines, the entry point and the profile. The
// byte code travels in packs made by other processes, so it carries the
// source itself (in tagged comments), not a reference to this process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat::gfx::ext {

struct ShaderSource {
  std::string text;
  std::vector<std::pair<std::string, std::string>> defines;  // name, definition
  std::string entryPoint;
  std::string profile;
};

// The first word of the byte code's comments that carry the source ("VTSR").
constexpr uint32_t kShaderSourceTag = 0x52535456u;

// The source the byte code carries; false for byte code without one (made by
// another compiler) or damaged byte code.
bool FindShaderSource(const void* code, uint32_t size, ShaderSource* out);

// The source as bytes: the text, entry point and profile, each a 32-bit
// little-endian length and its bytes, then the number of defines and each
// define's name and definition in the same form.
std::string SerializeShaderSource(const ShaderSource& source);
// Reads that form back (up to three zero bytes of padding may follow); false
// for anything else.
bool ParseShaderSource(const void* data, size_t size, ShaderSource* out);

}  // namespace plat::gfx::ext
