// A picture against a reference PNG kept in the repository
// (testsupport/PngPicture.h), without a test framework: the display tests'
// references (ReferencePicture.h) and the picture tool of the scripted
// program runs (tools/vtpicture.cpp) compare alike. A picture matches when
// every channel of every pixel lies within the tolerance of the reference's,
// but for a small share of pixels (edges another GL rasterises differently).
// A picture that does not match is written beside the reference as
// "NAME.actual.png", with "NAME.difference.png" (each pixel's largest
// channel difference, grey, red where beyond the tolerance). With
// VT_UPDATE_REFERENCES=1 in the environment the reference is written anew
// from the picture (whole: a side file renamed over it) and the comparison
// passes.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Graphics/GfxTypes.h"
#include "testsupport/PngPicture.h"

namespace testsupport {

struct PictureTolerance {
  int channel = 8;            // largest difference of a channel
  double beyondShare = 0.01;  // share of pixels allowed beyond it
};

inline bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string side = path + ".new";
  {
    std::ofstream out(side, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out.good()) return false;
  }
  return std::rename(side.c_str(), path.c_str()) == 0;
}

// The pixel (x, y) of a 32-bit view as 0x00RRGGBB.
inline uint32_t PixelAt(const plat::gfx::SurfaceView& view, int32_t x, int32_t y) {
  uint32_t value;
  std::memcpy(&value, view.bits + static_cast<size_t>(y) * view.pitch + static_cast<size_t>(x) * 4, 4);
  return value & 0xFFFFFF;
}

// The pixels of a 32-bit view, alpha dropped.
inline PngPixels PixelsOf(const plat::gfx::SurfaceView& view) {
  PngPixels out{view.width, view.height, {}};
  out.pixels.reserve(static_cast<size_t>(view.width) * view.height);
  for (int32_t y = 0; y < view.height; ++y)
    for (int32_t x = 0; x < view.width; ++x) out.pixels.push_back(PixelAt(view, x, y));
  return out;
}

// The pixels against the reference PNG at `reference` ("<name>.png"):
// empty when they match (or the reference was written anew), else why not.
inline std::string MatchPicture(const PngPixels& pixels, const std::string& reference,
                                const PictureTolerance& tolerance = {}) {
  // Encoded only to be written: the comparison reads the pixels.
  const auto writePicture = [&](const std::string& path) {
    std::vector<uint8_t> file;
    return EncodePng(pixels, &file) && WriteWholeFile(path, file);
  };
  if (const char* update = std::getenv("VT_UPDATE_REFERENCES"); update && std::strcmp(update, "1") == 0) {
    if (!writePicture(reference)) return "cannot write " + reference;
    std::printf("reference written: %s\n", reference.c_str());
    return std::string();
  }
  const std::string stem = reference.substr(0, reference.rfind('.'));
  std::ifstream in(reference, std::ios::binary);
  const std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PngPixels want;
  const std::string unreadable = kept.empty() ? "no file" : DecodePng(kept.data(), kept.size(), &want);
  if (!unreadable.empty()) {
    writePicture(stem + ".actual.png");
    return "no readable reference " + reference + " (" + unreadable + "; the picture is in " + stem +
           ".actual.png; VT_UPDATE_REFERENCES=1 makes it the reference)";
  }
  if (want.width != pixels.width || want.height != pixels.height) {
    writePicture(stem + ".actual.png");
    return "the picture is " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height) +
           ", the reference " + std::to_string(want.width) + "x" + std::to_string(want.height);
  }
  PngPixels difference{pixels.width, pixels.height, std::vector<uint32_t>(want.pixels.size())};
  int64_t beyond = 0;
  int worst = 0;
  for (size_t at = 0; at < want.pixels.size(); ++at) {
    const uint32_t a = pixels.pixels[at], b = want.pixels[at];
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
      d = std::max(d, std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)));
    worst = std::max(worst, d);
    const bool out = d > tolerance.channel;
    beyond += out;
    const uint32_t grey = static_cast<uint32_t>(std::min(255, d * 4));
    difference.pixels[at] = out ? 0xFF0000u : (grey << 16 | grey << 8 | grey);
  }
  const int64_t allowed = static_cast<int64_t>(tolerance.beyondShare * pixels.width * pixels.height);
  if (beyond <= allowed) return std::string();
  writePicture(stem + ".actual.png");
  std::vector<uint8_t> diff;
  if (EncodePng(difference, &diff)) WriteWholeFile(stem + ".difference.png", diff);
  return std::to_string(beyond) + " pixels differ by more than " + std::to_string(tolerance.channel) +
         " (at most " + std::to_string(allowed) + " may), the largest difference " + std::to_string(worst) +
         "; see " + stem + ".actual.png and " + stem + ".difference.png";
}

}  // namespace testsupport
