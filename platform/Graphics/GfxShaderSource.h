// What the stand-in compiler keeps of each program it compiled, for an
// executor that builds programs of its own from the source: the text with
// its includes expanded, the defines, the entry point and the profile, found
// by the hash the byte code carries.
#pragma once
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

// The source of byte code the compiler made; false for other byte code (or
// when the store was full at its compile: 4096 programs, 32 MiB of text).
bool FindShaderSource(const void* code, uint32_t size, ShaderSource* out);

}  // namespace plat::gfx::ext
