// Pictures of the display tests against references kept in the repository
// (PNG files, testsupport/PngPicture.h). A picture matches when every channel of every pixel
// lies within the tolerance of the reference's, but for a small share of
// pixels (edges another GL rasterises differently). A picture that does not
// match is written beside the reference as "NAME.actual.png", with
// "NAME.difference.png" (each pixel's largest channel difference, grey, red
// where beyond the tolerance). With VT_UPDATE_REFERENCES=1 in the
// environment the reference is written anew from the picture (whole: a side
// file renamed over it) and the comparison passes.
#pragma once
#include <gtest/gtest.h>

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

// `picture` is a view of X8R8G8B8 or A8R8G8B8 pixels; `reference` the path
// of its PNG ("<name>.png").
inline ::testing::AssertionResult MatchesReference(const plat::gfx::SurfaceView& picture,
                                                   const std::string& reference,
                                                   const PictureTolerance& tolerance = {}) {
  const PngPixels pixels = PixelsOf(picture);
  // Encoded only to be written: the comparison reads the pixels.
  const auto writePicture = [&](const std::string& path) {
    std::vector<uint8_t> file;
    return EncodePng(pixels, &file) && WriteWholeFile(path, file);
  };
  if (const char* update = std::getenv("VT_UPDATE_REFERENCES"); update && std::strcmp(update, "1") == 0) {
    if (!writePicture(reference))
      return ::testing::AssertionFailure() << "cannot write " << reference;
    std::printf("reference written: %s\n", reference.c_str());
    return ::testing::AssertionSuccess();
  }
  const std::string stem = reference.substr(0, reference.rfind('.'));
  std::ifstream in(reference, std::ios::binary);
  const std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PngPixels want;
  const std::string unreadable = kept.empty() ? "no file" : DecodePng(kept.data(), kept.size(), &want);
  if (!unreadable.empty()) {
    writePicture(stem + ".actual.png");
    return ::testing::AssertionFailure()
           << "no readable reference " << reference << " (" << unreadable << "; the picture is in " << stem
           << ".actual.png; VT_UPDATE_REFERENCES=1 makes it the reference)";
  }
  if (want.width != picture.width || want.height != picture.height) {
    writePicture(stem + ".actual.png");
    return ::testing::AssertionFailure() << "the picture is " << picture.width << "x" << picture.height
                                         << ", the reference " << want.width << "x" << want.height;
  }
  PngPixels difference{picture.width, picture.height, std::vector<uint32_t>(want.pixels.size())};
  int64_t beyond = 0;
  int worst = 0;
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const size_t at = static_cast<size_t>(y) * picture.width + x;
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
  }
  const int64_t allowed = static_cast<int64_t>(tolerance.beyondShare * picture.width * picture.height);
  if (beyond <= allowed) return ::testing::AssertionSuccess();
  writePicture(stem + ".actual.png");
  std::vector<uint8_t> diff;
  if (EncodePng(difference, &diff)) WriteWholeFile(stem + ".difference.png", diff);
  return ::testing::AssertionFailure() << beyond << " pixels differ by more than " << tolerance.channel
                                       << " (at most " << allowed << " may), the largest difference " << worst
                                       << "; see " << stem << ".actual.png and " << stem << ".difference.png";
}

// Whether a picture holds more than one colour.
inline bool HasMoreThanOneColour(const plat::gfx::SurfaceView& picture) {
  const uint32_t first = PixelAt(picture, 0, 0);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x)
      if (PixelAt(picture, x, y) != first) return true;
  return false;
}

}  // namespace testsupport
