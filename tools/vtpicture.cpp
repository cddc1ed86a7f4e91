// The picture tool of the scripted program runs: a screenshot the program
// saved (a BMP of "--screenshot-after-frames" and its kin) against a
// reference PNG of the repository, as the display tests compare theirs
// (testsupport/PictureMatch.h: a picture that does not match is written
// beside the reference as NAME.actual.png, with NAME.difference.png).
//
//   vtpicture SHOT.bmp REFERENCE.png [LEFT TOP RIGHT BOTTOM [CHANNEL]]
//
// With a box [LEFT, RIGHT) x [TOP, BOTTOM) only the box is compared (its
// share of pixels allowed beyond the tolerance counted in the box): the
// pixels around it are painted over in one grey first (in the reference
// too, which is kept so), for a screenshot whose surroundings follow what a
// run cannot fix, such as the ticks a match's station drew by then.
// CHANNEL (default 8) is the largest difference of a channel that is
// allowed: above a translucent panel's changing background, a larger one
// lets only the panel's own marks count.
//
// Exit code 0 when it matches, 1 when it does not (said on stderr), 2 when
// the screenshot cannot be read or is not 32-bit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Graphics/GfxImage.h"
#include "testsupport/PictureMatch.h"

int main(int argc, char** argv) {
  int32_t box[4] = {0, 0, 0, 0};
  const bool boxed = argc == 7 || argc == 8;
  testsupport::PictureTolerance tolerance;
  if (argc == 8) tolerance.channel = std::atoi(argv[7]);
  for (int32_t i = 0; boxed && i < 4; ++i) box[i] = std::atoi(argv[3 + i]);
  if ((argc != 3 && !boxed) || (boxed && (box[0] < 0 || box[1] < 0 || box[2] <= box[0] || box[3] <= box[1] ||
                                          tolerance.channel < 0 || tolerance.channel > 255))) {
    std::fprintf(stderr, "usage: vtpicture SHOT.bmp REFERENCE.png [LEFT TOP RIGHT BOTTOM [CHANNEL]]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::gfx::Image image;
  if (bytes.empty() || plat::gfx::DecodeImage(bytes.data(), bytes.size(), &image) != plat::gfx::kOk ||
      image.levels.empty() ||
      (image.format != plat::gfx::kFormatX8R8G8B8 && image.format != plat::gfx::kFormatA8R8G8B8)) {
    std::fprintf(stderr, "vtpicture: %s is not a 24- or 32-bit BMP\n", argv[1]);
    return 2;
  }
  testsupport::PngPixels pixels = testsupport::PixelsOf(image.levels[0].View(image.format));
  if (boxed)
    for (int32_t y = 0; y < pixels.height; ++y)
      for (int32_t x = 0; x < pixels.width; ++x)
        if (x < box[0] || x >= box[2] || y < box[1] || y >= box[3])
          pixels.pixels[static_cast<size_t>(y) * pixels.width + x] = 0x303030;
  // The share of pixels allowed beyond the tolerance is the box's own.
  if (boxed && pixels.width > 0 && pixels.height > 0) {
    const double inside =
        static_cast<double>(std::min(box[2], pixels.width) - std::min(box[0], pixels.width)) *
        (std::min(box[3], pixels.height) - std::min(box[1], pixels.height));
    tolerance.beyondShare *= inside / (static_cast<double>(pixels.width) * pixels.height);
  }
  const std::string failure = testsupport::MatchPicture(pixels, argv[2], tolerance);
  if (!failure.empty()) {
    std::fprintf(stderr, "vtpicture: %s: %s\n", argv[1], failure.c_str());
    return 1;
  }
  return 0;
}
