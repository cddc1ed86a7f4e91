// The translator's requests and answers (GfxShaderTranslate.h): the form
// both the translator program and the cache use.
#include <cstring>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"
#include "platform/Graphics/GfxWords.h"

namespace plat::gfx {

namespace {

constexpr uint32_t kAnswerMagic = 0x41535456u;  // "VTSA"
constexpr uint32_t kAnswerVersion = 1;
// More than any program has: sixteen attribute slots, twenty samplers.
constexpr uint32_t kMaxInputs = 16;
// Bounds both the number of sampler entries and each register in them, so the highest register an
// answer may hold is 31.
constexpr uint32_t kMaxSamplers = 32;

using words::PutText;
using words::PutWord;
using words::Reader;

}  // namespace

std::string ShaderTranslationRequest(const ext::ShaderSource& source, bool vertex) {
  // The stage byte is part of the request, so the same source asked for as a vertex and as a pixel
  // program gives two different requests. The count-and-character constructor is needed for it: a
  // literal "\0" would be read as an empty string and the byte lost.
  return std::string(1, vertex ? '\1' : '\0') + ext::SerializeShaderSource(source);
}

// 64-bit FNV-1a: each byte is mixed in before the multiplication, which wraps modulo 2^64. An
// empty request gives the starting value.
uint64_t ShaderRequestHash(const std::string& request) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : request) {
    // Without the cast a byte such as 0x80 would be sign-extended where char is signed, flip the
    // upper bits too, and hash differently from one platform to another.
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::string SerializeShaderAnswer(const ShaderTranslationAnswer& answer) {
  std::string out;
  PutWord(&out, kAnswerMagic);
  PutWord(&out, kAnswerVersion);
  PutWord(&out, answer.requestSize);
  // The 64-bit hash goes out as two words, low half first; ParseShaderAnswer joins them in that
  // order.
  PutWord(&out, static_cast<uint32_t>(answer.requestHash));
  PutWord(&out, static_cast<uint32_t>(answer.requestHash >> 32));
  PutWord(&out, answer.translated ? 1 : 0);
  // A refusal ends after its messages. The reader branches on the flag just written, so both sides
  // must keep the same two layouts.
  if (!answer.translated) {
    PutText(&out, answer.log);
    return out;
  }
  const TranslatedShader& shader = answer.shader;
  PutText(&out, shader.glsl);
  PutWord(&out, static_cast<uint32_t>(shader.inputs.size()));
  for (const TranslatedShader::Input& input : shader.inputs) {
    PutWord(&out, input.location);
    PutWord(&out, input.usage);
    PutWord(&out, input.usageIndex);
  }
  PutWord(&out, static_cast<uint32_t>(shader.samplers.size()));
  for (uint32_t sampler : shader.samplers) PutWord(&out, sampler);
  PutWord(&out, shader.userPosition ? 1 : 0);
  PutWord(&out, shader.fixedFog ? 1 : 0);
  return out;
}

bool ParseShaderAnswer(const void* data, size_t size, ShaderTranslationAnswer* out) {
  if (!data || !out) return false;
  Reader reader{static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size};
  // Filled locally and moved out only at the end, so a failed read leaves the caller's answer as
  // it was.
  ShaderTranslationAnswer answer;
  uint32_t magic = 0, version = 0, low = 0, high = 0, translated = 0;
  if (!reader.Word(&magic) || magic != kAnswerMagic || !reader.Word(&version) || version != kAnswerVersion ||
      !reader.Word(&answer.requestSize) || !reader.Word(&low) || !reader.Word(&high) ||
      !reader.Word(&translated) || translated > 1)
    return false;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 2 give 0x100000002.
  answer.requestHash = low | static_cast<uint64_t>(high) << 32;
  answer.translated = translated == 1;
  if (!answer.translated) {
    if (!reader.Text(&answer.log)) return false;
  } else {
    TranslatedShader& shader = answer.shader;
    uint32_t inputs = 0, samplers = 0, userPosition = 0, fixedFog = 0;
    if (!reader.Text(&shader.glsl) || !reader.Word(&inputs) || inputs > kMaxInputs) return false;
    for (uint32_t i = 0; i < inputs; ++i) {
      uint32_t location = 0, usage = 0, index = 0;
      // Usages of the device (up to "sample", 13), indices of a semantic's
      // two digits.
      if (!reader.Word(&location) || !reader.Word(&usage) || !reader.Word(&index) || usage > 13 || index > 99)
        return false;
      // The narrowing loses nothing because the ranges were checked on the full words: unchecked,
      // a usage of 261 would become 5 here.
      shader.inputs.push_back({location, static_cast<uint8_t>(usage), static_cast<uint8_t>(index)});
    }
    if (!reader.Word(&samplers) || samplers > kMaxSamplers) return false;
    for (uint32_t i = 0; i < samplers; ++i) {
      uint32_t sampler = 0;
      if (!reader.Word(&sampler) || sampler >= kMaxSamplers) return false;
      shader.samplers.push_back(sampler);
    }
    if (!reader.Word(&userPosition) || !reader.Word(&fixedFog) || userPosition > 1 || fixedFog > 1)
      return false;
    shader.userPosition = userPosition == 1;
    shader.fixedFog = fixedFog == 1;
  }
  // Every byte must be used; unlike a serialized source, an answer has no padding.
  if (reader.at != reader.end) return false;
  *out = std::move(answer);
  return true;
}

}  // namespace plat::gfx
