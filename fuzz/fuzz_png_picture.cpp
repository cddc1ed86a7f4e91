// Reads arbitrary bytes as a display test's PNG picture. A file that reads
// must hold exactly its declared pixels, and written again it must read back
// to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "testsupport/PngPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  testsupport::PngPixels pixels;
  if (!testsupport::DecodePng(data, size, &pixels).empty()) {
    if (!pixels.pixels.empty()) abort();
    return 0;
  }
  if (pixels.pixels.size() != static_cast<size_t>(pixels.width) * pixels.height) abort();
  std::vector<uint8_t> file;
  if (!testsupport::EncodePng(pixels, &file)) abort();
  testsupport::PngPixels again;
  if (!testsupport::DecodePng(file.data(), file.size(), &again).empty() || again.pixels != pixels.pixels) abort();
  return 0;
}
