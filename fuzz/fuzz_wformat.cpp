// Uses arbitrary text as a wide format with a fixed set of arguments. The
// output must stay inside its buffer, be terminated, and a small buffer must
// hold exactly the start of what a large one holds. Input bytes below 0x80 are
// characters; 0xFF followed by two bytes gives any 16-bit unit; the first byte
// sizes the small buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Text/ELocalizedString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int32_t smallSize = 1 + data[0] % 64;
  std::u16string format;
  for (size_t i = 1; i < size; ++i) {
    char16_t unit = data[i];
    if (data[i] == 0xFF && i + 2 < size) {
      unit = static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
      i += 2;
    }
    if (unit == 0) break;
    format.push_back(unit);
  }
  const TEFormatArg args[] = {42, u"wide", "utf8 \xC3\xA9", 3.5, int64_t{-1}, nullptr, 7u, -2147483647 - 1};
  const int32_t argCount = static_cast<int32_t>(sizeof args / sizeof args[0]);

  constexpr int32_t kLarge = TELocalizedString::kFormatBufferSize;
  std::vector<char16_t> large(kLarge + 1, 0xBEEF);
  bool cut = false;
  const int32_t n = FormatWideText(large.data(), kLarge, format.c_str(), args, argCount, &cut);
  if (n < 0 || n > kLarge - 1 || large[static_cast<size_t>(n)] != 0 || large[kLarge] != 0xBEEF) abort();
  for (int32_t i = 0; i < n; ++i)
    if (large[static_cast<size_t>(i)] == 0) abort();

  std::vector<char16_t> small(static_cast<size_t>(smallSize) + 1, 0xBEEF);
  bool smallCut = false;
  const int32_t m = FormatWideText(small.data(), smallSize, format.c_str(), args, argCount, &smallCut);
  if (m > smallSize - 1 || small[static_cast<size_t>(m)] != 0 || small[static_cast<size_t>(smallSize)] != 0xBEEF)
    abort();
  if (!cut && m != (n < smallSize - 1 ? n : smallSize - 1)) abort();
  if (std::u16string(small.data(), static_cast<size_t>(m)) != std::u16string(large.data(), static_cast<size_t>(m)))
    abort();
  if (!cut && smallCut != (n > smallSize - 1)) abort();

  // The same through a string's Format.
  if (!format.empty()) {
    TELocalizedString s = TELocalizedString::FromWideText(format.c_str());
    s.Format(42, u"wide", "utf8 \xC3\xA9", 3.5, int64_t{-1}, nullptr, 7u, -2147483647 - 1);
    if (s.Length() != n) abort();
  }
  return 0;
}
