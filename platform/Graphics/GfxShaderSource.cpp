/*
 * Turns a program's source into bytes and back, and digs those bytes out of byte code.
 * FindShaderSource walks the comments of the byte code, joins the tagged pieces and hands them to
 * ParseShaderSource, which reads the fields in the order SerializeShaderSource wrote them. The
 * readers fill the caller's source only when the whole input has proved well formed.
 */
#include "platform/Graphics/GfxShaderSource.h"

#include <cstring>
#include <vector>

#include "platform/Graphics/GfxTypes.h"
#include "platform/Graphics/GfxWords.h"

namespace plat::gfx::ext {

namespace {

using words::PutText;
using words::PutWord;
using words::Reader;

}  // namespace

std::string SerializeShaderSource(const ShaderSource& source) {
  std::string out;
  PutText(&out, source.text);
  PutText(&out, source.entryPoint);
  PutText(&out, source.profile);
  PutWord(&out, static_cast<uint32_t>(source.defines.size()));
  for (const auto& [name, definition] : source.defines) {
    PutText(&out, name);
    PutText(&out, definition);
  }
  return out;
}

bool ParseShaderSource(const void* data, size_t size, ShaderSource* out) {
  if (!data || !out) return false;
  Reader reader{static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size};
  ShaderSource parsed;
  uint32_t defines = 0;
  if (!reader.Text(&parsed.text) || !reader.Text(&parsed.entryPoint) || !reader.Text(&parsed.profile) ||
      !reader.Word(&defines))
    return false;
  // Each define takes at least eight bytes: a count beyond what is left is damage.
  if (defines > static_cast<size_t>(reader.end - reader.at) / 8) return false;
  for (uint32_t i = 0; i < defines; ++i) {
    std::string name, definition;
    if (!reader.Text(&name) || !reader.Text(&definition)) return false;
    parsed.defines.emplace_back(std::move(name), std::move(definition));
  }
  // Only padding to the next whole word may follow.
  if (reader.end - reader.at > 3) return false;
  // Comments hold whole words, so a source of 13 bytes arrives as 16, the last three of them zero.
  // Other values there are taken as damage.
  for (const uint8_t* p = reader.at; p < reader.end; ++p)
    if (*p != 0) return false;
  *out = std::move(parsed);
  return true;
}

bool FindShaderSource(const void* code, uint32_t size, ShaderSource* out) {
  // The smallest input let through is two words: the version and the end token.
  if (!code || !out || size < 8 || size % 4 != 0) return false;
  std::vector<uint32_t> tokens(size / 4);
  // Copied into words first, since the caller's pointer need not be aligned for 32-bit reads.
  std::memcpy(tokens.data(), code, size);
  // After the version: comments, then the end token as the last word.
  std::string carried;
  bool found = false;
  size_t at = 1;
  while (at < tokens.size() && tokens[at] != kShaderEndToken) {
    // A comment token has 0xFFFE in its low half. Any other token before the end token makes the
    // byte code refused.
    if ((tokens[at] & 0xFFFFu) != 0xFFFEu) return false;
    // Bits 16 to 30 hold the comment's length in words, without the token itself: 0x0003FFFE has
    // three words after it.
    const size_t words = tokens[at] >> 16 & 0x7FFFu;
    if (words > tokens.size() - at - 1) return false;
    if (words > 0 && tokens[at + 1] == kShaderSourceTag) {
      found = true;
      // The tag counts as one of the words, so a length of 3 carries 8 bytes. Pieces are joined in
      // order, which lets a source run over several comments.
      carried.append(reinterpret_cast<const char*>(&tokens[at + 2]), (words - 1) * 4);
    }
    at += words + 1;
  }
  // The loop also stops when the words run out; then "at" is past the last word and this test
  // refuses the code.
  if (!found || at != tokens.size() - 1) return false;
  return ParseShaderSource(carried.data(), carried.size(), out);
}

}  // namespace plat::gfx::ext
