// The picture tool of the scripted program runs: a screenshot the program
// saved (a BMP of "--screenshot-after-frames" and its kin) against a
// reference PNG of the repository, as the display tests compare theirs
// (testsupport/PictureMatch.h: a picture that does not match is written
// beside the reference as NAME.actual.png, with NAME.difference.png).
//
//   vtpicture SHOT.bmp REFERENCE.png
//
// Exit code 0 when it matches, 1 when it does not (said on stderr), 2 when
// the screenshot cannot be read or is not 32-bit.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Graphics/GfxImage.h"
#include "testsupport/PictureMatch.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vtpicture SHOT.bmp REFERENCE.png\n");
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
  const std::string failure =
      testsupport::MatchPicture(testsupport::PixelsOf(image.levels[0].View(image.format)), argv[2]);
  if (!failure.empty()) {
    std::fprintf(stderr, "vtpicture: %s: %s\n", argv[1], failure.c_str());
    return 1;
  }
  return 0;
}
