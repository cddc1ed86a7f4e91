// Decodes the numeric character references of an arbitrary text and compares
// the result with a plain model of the rule: find the first closed candidate
// from the start, replace it, scan again from the start. Input bytes below
// 0x80 are characters; 0xFF followed by two bytes gives any 16-bit unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Text/ELocalizedString.h"

namespace {

std::u16string Units(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) {
    char16_t unit = data[i];
    if (data[i] == 0xFF && i + 2 < size) {
      unit = static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
      i += 2;
    }
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

bool ReplaceFirst(std::u16string& text, const std::u16string& pattern, const std::u16string& replacement) {
  const size_t at = text.find(pattern);
  if (at == std::u16string::npos) return false;
  text.replace(at, pattern.size(), replacement);
  return true;
}

// The model: false with the text as far as decoded when a reference is malformed.
bool Model(std::u16string& text) {
  for (;;) {
    size_t open = std::u16string::npos;
    size_t close = std::u16string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (open == std::u16string::npos) {
        if (c == u'&') open = i;
      } else if (c == u';') {
        close = i;
        break;
      } else if (!(c == u'&' || c == u'#' || (c >= u'0' && c <= u'9'))) {
        open = std::u16string::npos;
      }
    }
    if (close == std::u16string::npos) break;
    if (close - open < 2 || text[open + 1] != u'#') return false;
    const std::u16string digits = text.substr(open + 2, close - open - 2);
    int32_t value = 0;
    if (Failed(ParseWideInteger(digits.c_str(), &value)) || value <= 0) return false;
    text.replace(open, close - open + 1, 1, static_cast<char16_t>(value > 0xFFFF ? 0xFFFF : value));
  }
  bool folded = ReplaceFirst(text, u"\u2026", u"...");
  folded = ReplaceFirst(text, u"\u2018", u"'") || folded;
  folded = ReplaceFirst(text, u"\u2019", u"'") || folded;
  return folded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::u16string input = Units(data, size);
  TELocalizedString s = TELocalizedString::FromWideText(input.c_str());
  const bool result = s.DecodeCharacterReferences();
  const std::u16string decoded = s.GetWideText() ? s.GetWideText() : u"";
  if (s.GetCapacity() < static_cast<int32_t>(decoded.size())) abort();

  std::u16string expected = input;
  const bool expectedResult = Model(expected);
  if (result != expectedResult || decoded != expected) abort();
  return 0;
}
