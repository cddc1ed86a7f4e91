#include "platform/Text.h"

#include <cstring>

namespace plat {

namespace {

thread_local uint32_t lastTextError = kTextErrorNone;

int32_t TextFail(uint32_t error) {
  lastTextError = error;
  return 0;
}

// Windows-1252 bytes 0x80-0x9F; the unassigned ones map to themselves.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

enum class Page { Unsupported, Windows1252, Latin1, Utf8 };

Page ResolvePage(uint32_t codePage) {
  switch (codePage) {
    case kCodePageAnsi:
    case kCodePageThreadAnsi:
    case kCodePageWindows1252:
      return Page::Windows1252;
    case kCodePageLatin1:
      return Page::Latin1;
    case kCodePageUtf8:
      return Page::Utf8;
    default:
      return Page::Unsupported;
  }
}

// Collects output units, or only counts them when there is no target.
template <typename Unit>
class Output {
 public:
  Output(Unit* target, int32_t count) : target_(count > 0 ? target : nullptr), capacity_(count) {}
  // False when the n units do not fit.
  bool Put(const Unit* units, int32_t n) {
    if (target_) {
      if (capacity_ - written_ < n) return false;
      for (int32_t i = 0; i < n; ++i) target_[written_ + i] = units[i];
    } else if (written_ > INT32_MAX - n) {
      return false;
    }
    written_ += n;
    return true;
  }
  int32_t Written() const { return written_; }

 private:
  Unit* target_;
  int32_t capacity_;
  int32_t written_ = 0;
};

// Decodes one UTF-8 character at s[0..length). Returns the bytes consumed
// (at least 1) and the code point in *cp, or -1 in *cp for an ill-formed
// sequence, of which the consumed bytes are the maximal part.
int32_t DecodeUtf8(const uint8_t* s, int32_t length, int32_t* cp) {
  const uint8_t lead = s[0];
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  }
  int32_t need;
  uint8_t low = 0x80, high = 0xBF;
  int32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;  // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no encoded surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    *cp = -1;
    return 1;
  }
  int32_t at = 1;
  for (int32_t k = 0; k < need; ++k, ++at) {
    if (at >= length || s[at] < low || s[at] > high) {
      *cp = -1;
      return at;
    }
    value = (value << 6) | (s[at] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  *cp = value;
  return at;
}

// The Windows-1252 byte for a character; -1 when the page lacks it. Of the C1
// controls only the five unassigned bytes come back.
int32_t EncodeWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int32_t>(c);
  for (int32_t i = 0; i < 32; ++i) {
    if (kWindows1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

}  // namespace

uint32_t GetLastTextError() { return lastTextError; }

uint32_t GetAnsiCodePage() { return kCodePageWindows1252; }

int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int32_t sourceLength,
                            char16_t* target, int32_t targetCount) {
  const Page page = ResolvePage(codePage);
  if (!source || sourceLength == 0 || sourceLength < -1 || targetCount < 0 || (targetCount > 0 && !target) ||
      page == Page::Unsupported) {
    return TextFail(kTextErrorInvalidParameter);
  }
  const uint32_t allowed = page == Page::Utf8 ? kMbErrInvalidChars : (kMbErrInvalidChars | kMbPrecomposed);
  if (flags & ~allowed) return TextFail(kTextErrorInvalidFlags);

  int32_t length = sourceLength;
  if (length == -1) {
    const size_t n = std::strlen(source);
    if (n >= INT32_MAX) return TextFail(kTextErrorInvalidParameter);
    length = static_cast<int32_t>(n) + 1;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(source);
  Output<char16_t> out(target, targetCount);
  int32_t i = 0;
  while (i < length) {
    char16_t units[2];
    int32_t n = 1;
    if (page == Page::Utf8) {
      int32_t cp;
      i += DecodeUtf8(s + i, length - i, &cp);
      if (cp < 0) {
        if (flags & kMbErrInvalidChars) return TextFail(kTextErrorNoUnicodeTranslation);
        cp = 0xFFFD;
      }
      if (cp >= 0x10000) {
        cp -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        n = 2;
      } else {
        units[0] = static_cast<char16_t>(cp);
      }
    } else {
      const uint8_t b = s[i++];
      units[0] = (page == Page::Windows1252 && b >= 0x80 && b <= 0x9F) ? kWindows1252High[b - 0x80] : b;
    }
    if (!out.Put(units, n)) return TextFail(kTextErrorInsufficientBuffer);
  }
  lastTextError = kTextErrorNone;
  return out.Written();
}

int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source, int32_t sourceLength,
                            char* target, int32_t targetCount, const char* defaultChar, bool* usedDefaultChar) {
  const Page page = ResolvePage(codePage);
  if (!source || sourceLength == 0 || sourceLength < -1 || targetCount < 0 || (targetCount > 0 && !target) ||
      page == Page::Unsupported || (page == Page::Utf8 && (defaultChar || usedDefaultChar))) {
    return TextFail(kTextErrorInvalidParameter);
  }
  const uint32_t allowed = page == Page::Utf8 ? kWcErrInvalidChars : kWcNoBestFitChars;
  if (flags & ~allowed) return TextFail(kTextErrorInvalidFlags);

  int32_t length = sourceLength;
  if (length == -1) {
    length = 0;
    while (source[length]) {
      if (length == INT32_MAX - 1) return TextFail(kTextErrorInvalidParameter);
      ++length;
    }
    ++length;
  }
  if (usedDefaultChar) *usedDefaultChar = false;
  const char replacement = defaultChar ? *defaultChar : '?';
  Output<char> out(target, targetCount);
  int32_t i = 0;
  while (i < length) {
    char32_t c = source[i++];
    bool lone = false;
    if (c >= 0xD800 && c <= 0xDBFF && i < length && source[i] >= 0xDC00 && source[i] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (source[i++] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      lone = true;
    }
    char bytes[4];
    int32_t n = 1;
    if (page == Page::Utf8) {
      if (lone) {
        if (flags & kWcErrInvalidChars) return TextFail(kTextErrorNoUnicodeTranslation);
        c = 0xFFFD;
      }
      if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
      } else if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
      } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
      } else {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
      }
    } else {
      int32_t b = -1;
      if (!lone) {
        if (page == Page::Latin1) {
          b = c <= 0xFF ? static_cast<int32_t>(c) : -1;
        } else {
          b = EncodeWindows1252(c);
        }
      }
      if (b < 0) {
        bytes[0] = replacement;
        if (usedDefaultChar) *usedDefaultChar = true;
      } else {
        bytes[0] = static_cast<char>(b);
      }
    }
    if (!out.Put(bytes, n)) return TextFail(kTextErrorInsufficientBuffer);
  }
  lastTextError = kTextErrorNone;
  return out.Written();
}

bool IsTextUnicode(const void* bytes, int32_t size) {
  if (!bytes || size < 2) return false;
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (b[0] == 0xFF && b[1] == 0xFE) return true;
  if (b[0] == 0xFE && b[1] == 0xFF) return false;
  if (size & 1) return false;
  const int32_t units = size / 2;
  int32_t zeroHigh = 0;
  int32_t zeroLow = 0;
  for (int32_t i = 0; i < units; ++i) {
    const uint8_t low = b[2 * i];
    const uint8_t high = b[2 * i + 1];
    if (high == 0 && low != 0) ++zeroHigh;
    if (low == 0 && high != 0) ++zeroLow;
  }
  return zeroHigh > zeroLow && static_cast<int64_t>(zeroHigh) * 4 >= units;
}

}  // namespace plat
