// Pictures of the display tests against references kept in the repository
// (testsupport/PictureMatch.h), as test assertions.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/Graphics/GfxTypes.h"
#include "testsupport/PictureMatch.h"

namespace testsupport {

// `picture` is a view of X8R8G8B8 or A8R8G8B8 pixels; `reference` the path
// of its PNG ("<name>.png").
inline ::testing::AssertionResult MatchesReference(const plat::gfx::SurfaceView& picture,
                                                   const std::string& reference,
                                                   const PictureTolerance& tolerance = {}) {
  const std::string failure = MatchPicture(PixelsOf(picture), reference, tolerance);
  if (failure.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failure;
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
