// A frame device that also writes the effect draws' states and draws into a
// trace with their values ("blend 6", "pixel ParticleT", "c5 0 0 0 1",
// "indexed 0 0 8 0 4", "draw 1 0 2", ...), and helpers for particle-map
// bytes.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/Frame/tests/FrameDevice.h"

// Each state override records its entry before it forwards to the frame device, so the trace keeps
// call order even if the base call fails. The two draw overrides don't forward; they return
// drawResult, which lets a test choose their outcome.
class TEffectDevice : public TFrameDevice {
 public:
  HRESULT SetBlendMode(int32_t v) override {
    trace.push_back("blend " + std::to_string(v));
    return TFrameDevice::SetBlendMode(v);
  }
  HRESULT SetCullMode(int32_t v) override {
    trace.push_back("cull " + std::to_string(v));
    return TFrameDevice::SetCullMode(v);
  }
  HRESULT SetFogMode(int32_t v) override {
    trace.push_back("fog " + std::to_string(v));
    return TFrameDevice::SetFogMode(v);
  }
  HRESULT SetDepthWriteEnable(uint8_t v) override {
    trace.push_back("depthwrite " + std::to_string(v));
    return TFrameDevice::SetDepthWriteEnable(v);
  }
  HRESULT SetTexture(int32_t stage, TRETexture* texture) override {
    // Other stages are forwarded without an entry, and the texture itself is reduced to present or
    // absent.
    if (stage == 0) trace.push_back(texture ? "texture" : "no texture");
    return TFrameDevice::SetTexture(stage, texture);
  }
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    // A negative id is never looked up; it is traced as "pixel ?", as is an id without a name.
    const char* name = id >= 0 ? GetPixelShaderName(id) : nullptr;
    trace.push_back(std::string("pixel ") + (name ? name : "?"));
    return TFrameDevice::SelectPixelShader(id, variant);
  }
  HRESULT SetPixelShaderConstants(int32_t first, const TEVector4* data, int32_t count) override {
    // Only a write of exactly one register at 5 is traced. A longer upload that happens to cover
    // register 5 leaves no entry.
    if (first == 5 && count == 1) trace.push_back("c5 " + Text(data->x) + " " + Text(data->y) + " " +
                                                  Text(data->z) + " " + Text(data->w));
    return TFrameDevice::SetPixelShaderConstants(first, data, count);
  }
  HRESULT DrawIndexedPrimitives(int32_t type, int32_t first, int32_t end, int32_t start, int32_t count) override {
    trace.push_back("indexed " + std::to_string(type) + " " + std::to_string(first) + " " + std::to_string(end) +
                    " " + std::to_string(start) + " " + std::to_string(count));
    return drawResult;
  }
  HRESULT DrawPrimitives(int32_t type, int32_t first, int32_t count) override {
    trace.push_back("draw " + std::to_string(type) + " " + std::to_string(first) + " " + std::to_string(count));
    return drawResult;
  }

  // The index of the first entry equal to `entry` at or after `from`, or -1.
  int At(const std::string& entry, int from = 0) const {
    // A negative `from` becomes a huge unsigned index, so the loop doesn't run and the result is
    // -1.
    for (size_t i = static_cast<size_t>(from); i < trace.size(); ++i)
      if (trace[i] == entry) return static_cast<int>(i);
    return -1;
  }
  int Entries(const std::string& prefix) const {
    int n = 0;
    // rfind with position 0 matches only at the start of an entry, so "draw" doesn't count
    // "indexed ..." entries, while "pixel ParticleI" also counts longer names that begin that way.
    for (const std::string& e : trace) n += e.rfind(prefix, 0) == 0;
    return n;
  }

  std::vector<std::string> trace;
  // Returned by both draw calls after they are traced; a negative value plays a failed draw.
  HRESULT drawResult = 0;

 private:
  static std::string Text(float f) {
    char buffer[32];
    // %g drops trailing zeros, so 1.0f reads "1" and the expected strings stay short.
    std::snprintf(buffer, sizeof(buffer), "%g", f);
    return buffer;
  }
};

// "CPT", the count, then `rectangles` rectangles (frame i: i, i + 0.5,
// i + 0.25, i + 0.75).
inline std::vector<uint8_t> ParticleMapBytes(int32_t count, int32_t rectangles) {
  // The count is two bytes, low byte first: 300 gives 0x2C, 0x01. It is independent of
  // `rectangles`, so a test can build a map whose data is shorter than its count promises.
  std::vector<uint8_t> bytes = {'C', 'P', 'T', static_cast<uint8_t>(count & 0xFF),
                                static_cast<uint8_t>((count >> 8) & 0xFF)};
  for (int32_t i = 0; i < rectangles; ++i) {
    const float f = static_cast<float>(i);
    const float rect[4] = {f, f + 0.5f, f + 0.25f, f + 0.75f};
    const auto* p = reinterpret_cast<const uint8_t*>(rect);
    bytes.insert(bytes.end(), p, p + sizeof(rect));
  }
  return bytes;
}
