// Sound data the audio and sound tests play: 16-bit mono PCM wave files,
// silent or a sine tone.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace soundtest {

// Lays out a 44-byte header followed by zeroed samples; Tone starts from that result and
// overwrites only the samples, so both share one header.
inline std::vector<uint8_t> Wave(int32_t rate, int32_t frames) {
  std::vector<uint8_t> bytes(44 + static_cast<size_t>(frames) * 2, 0);
  // Copies in host byte order, so the format's little-endian fields rely on a little-endian host.
  auto put32 = [&](int at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&](int at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  std::memcpy(&bytes[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 100 frames make 244 bytes and store 236.
  put32(4, static_cast<uint32_t>(bytes.size() - 8));
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, static_cast<uint32_t>(rate));
  put32(28, static_cast<uint32_t>(rate * 2));
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&bytes[36], "data", 4);
  put32(40, static_cast<uint32_t>(frames * 2));
  return bytes;
}

inline std::vector<uint8_t> Tone(int32_t rate, int32_t frames, double hz, double amplitude = 0.5) {
  std::vector<uint8_t> bytes = Wave(rate, frames);
  for (int32_t i = 0; i < frames; ++i) {
    // Keep amplitude within -1 to 1, or the value leaves the int16_t range; the default 0.5 peaks
    // at 16383.
    const auto value = static_cast<int16_t>(32767.0 * amplitude * std::sin(6.283185307179586 * hz * i / rate));
    std::memcpy(&bytes[44 + static_cast<size_t>(i) * 2], &value, 2);
  }
  return bytes;
}

}  // namespace soundtest
