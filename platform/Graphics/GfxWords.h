// Little-endian words and counted texts, the form of the shader sources the
// byte code carries and of the translator's requests and answers. Internal
// to the graphics stand-in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::gfx::words {

inline void PutWord(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(value >> shift & 0xFF));
}

// A 32-bit length, then the bytes.
inline void PutText(std::string* out, const std::string& text) {
  PutWord(out, static_cast<uint32_t>(text.size()));
  out->append(text);
}

// Reads from a byte range, refusing to run past its end.
struct Reader {
  const uint8_t* at;
  const uint8_t* end;
  bool Word(uint32_t* value) {
    if (end - at < 4) return false;
    *value = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
             static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    at += 4;
    return true;
  }
  bool Text(std::string* text) {
    uint32_t size = 0;
    if (!Word(&size) || static_cast<size_t>(end - at) < size) return false;
    text->assign(reinterpret_cast<const char*>(at), size);
    at += size;
    return true;
  }
};

}  // namespace plat::gfx::words
