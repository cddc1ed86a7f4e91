/*
 * Tests the conversions between byte text and UTF-16 for UTF-8, Windows-1252 and Latin-1, along
 * with the UTF-16 detector. ToWide and ToBytes wrap the two-call pattern, first asking for the
 * length and then converting, and check that both calls agree. Failing calls return 0 and leave
 * their reason in GetLastTextError, which has to be read before the next conversion replaces it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace {

using std::u16string;

// Converts with the length query first, as the engine's callers do.
u16string ToWide(uint32_t codePage, const std::string& bytes, uint32_t flags = 0) {
  // A null target of size 0 asks for the needed length. With an explicit source length no
  // terminator is counted, so the result fits the string exactly.
  const int32_t n = plat::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
  // The marker text lets a failed conversion show up as a plain mismatch in the caller's
  // comparison.
  if (n <= 0) return u"<failed>";
  u16string out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(plat::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), n), n);
  return out;
}

std::string ToBytes(uint32_t codePage, const u16string& wide, const char* defaultChar = nullptr,
                    bool* usedDefault = nullptr, uint32_t flags = 0) {
  const int32_t length = static_cast<int32_t>(wide.size());
  const int32_t n = plat::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, defaultChar, usedDefault);
  if (n <= 0) return "<failed>";
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(plat::WideCharToMultiByte(codePage, flags, wide.data(), length, out.data(), n, defaultChar, usedDefault), n);
  return out;
}

// Independent UTF-8 encoder for the round trip below.
std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For U+20AC the three bytes are 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which gives E2 82 AC.
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(TextUtf8, EveryCodePointRoundTrips) {
  std::string bytes;
  u16string expected;
  // Each code point below 0x30000 is covered, and the sparse rest is sampled. The step 0x101
  // changes both low bytes each time, so different trail bytes are still tried.
  for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x30000 ? 1 : 0x101)) {
    // Surrogates are not characters and have no valid UTF-8 form; a single one would make the
    // strict conversion below fail.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    bytes += EncodeUtf8(c);
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200
      // give DE00.
      expected += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      expected += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      expected += static_cast<char16_t>(c);
    }
  }
  const u16string wide = ToWide(plat::kCodePageUtf8, bytes, plat::kMbErrInvalidChars);
  // The strings are compared inside EXPECT_TRUE so that a mismatch does not print the whole text.
  EXPECT_TRUE(wide == expected);
  EXPECT_EQ(ToBytes(plat::kCodePageUtf8, wide, nullptr, nullptr, plat::kWcErrInvalidChars), bytes);
}

TEST(TextUtf8, ZeroTerminatedSourceCountsTheTerminator) {
  char16_t wide[8];
  // Length -1 means zero-terminated, and the terminator is converted and counted: two characters
  // plus the zero make 3. The euro sign below takes three bytes plus the zero, so 4.
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, "a\xC3\xA9", -1, wide, 8), 3);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[1], u'\u00E9');
  EXPECT_EQ(wide[2], 0);
  char bytes[8];
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, u"\u20AC", -1, bytes, 8), 4);
  EXPECT_EQ(std::string(bytes), "\xE2\x82\xAC");
  // An embedded zero with an explicit length is an ordinary character.
  EXPECT_TRUE(ToWide(plat::kCodePageUtf8, std::string("a\0b", 3)) == u16string(u"a\0b", 3));
}

TEST(TextUtf8, IllFormedSequencesBecomeOneReplacementPerMaximalPart) {
  struct Case {
    const char* bytes;
    u16string wide;
  };
  // Bytes that could still begin a valid character are replaced together: E2 82 before z gives one
  // U+FFFD. A byte that cannot follow its lead starts a new part: E0 allows no 80 next, so E0 80
  // 80 gives three.
  const Case cases[] = {
      {"\xC0\x80", u"\uFFFD\uFFFD"},                  // overlong lead
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},        // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"a\xE2\x82z", u"a\uFFFDz"},                     // cut short inside the text
      {"a\xF0\x9F\x98", u"a\uFFFD"},                   // cut short by the end
      {"\x80z", u"\uFFFDz"},                           // stray continuation
      {"\xF5z\xFF", u"\uFFFDz\uFFFD"},                 // bytes that never start a character
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ToWide(plat::kCodePageUtf8, c.bytes) == c.wide) << c.bytes;
    // In strict mode the length query alone already fails, so callers learn of bad input before
    // they allocate.
    EXPECT_EQ(plat::MultiByteToWideChar(plat::kCodePageUtf8, plat::kMbErrInvalidChars, c.bytes, -1, nullptr, 0), 0);
    EXPECT_EQ(plat::GetLastTextError(), plat::kTextErrorNoUnicodeTranslation);
  }
}

TEST(TextUtf8, LoneSurrogatesBecomeReplacementOrFail) {
  EXPECT_EQ(ToBytes(plat::kCodePageUtf8, u16string(1, u'\xD800') + u"a"), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(ToBytes(plat::kCodePageUtf8, u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
  // A low surrogate before a high one is no pair.
  EXPECT_EQ(ToBytes(plat::kCodePageUtf8, u16string{u'\xDC00', u'\xD800'}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  const char16_t lone[] = {u'a', 0xD83D, 0};
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCodePageUtf8, plat::kWcErrInvalidChars, lone, -1, nullptr, 0), 0);
  EXPECT_EQ(plat::GetLastTextError(), plat::kTextErrorNoUnicodeTranslation);
}

TEST(TextUtf8, TargetTooSmallFailsWithoutSplittingACharacter) {
  char16_t wide[2];
  // U+1F600 needs a pair: one unit of room is not enough.
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, "\xF0\x9F\x98\x80", 4, wide, 1), 0);
  EXPECT_EQ(plat::GetLastTextError(), plat::kTextErrorInsufficientBuffer);
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, "\xF0\x9F\x98\x80", 4, wide, 2), 2);
  // A successful call clears the error left by the failed one before it.
  EXPECT_EQ(plat::GetLastTextError(), plat::kTextErrorNone);
  char bytes[3];
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, u"\u20AC", 1, bytes, 2), 0);
  EXPECT_EQ(plat::GetLastTextError(), plat::kTextErrorInsufficientBuffer);
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, u"\u20AC", 1, bytes, 3), 3);
}

TEST(TextWindows1252, EveryByteConvertsAndComesBack) {
  std::string all;
  // Zero is left out, so byte b ends up at index b - 1, which is why the checks below subtract
  // one.
  for (int32_t b = 1; b < 256; ++b) all += static_cast<char>(b);
  const u16string wide = ToWide(plat::kCodePageAnsi, all);
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide[0x41 - 1], u'A');
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
  EXPECT_EQ(wide[0x81 - 1], u'\u0081');  // unassigned: the C1 control
  EXPECT_EQ(wide[0x85 - 1], u'\u2026');
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  EXPECT_EQ(wide[0xE9 - 1], u'\u00E9');
  // Starts as true so that the check below proves the call itself wrote false.
  bool usedDefault = true;
  EXPECT_EQ(ToBytes(plat::kCodePageWindows1252, wide, nullptr, &usedDefault), all);
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(plat::GetAnsiCodePage(), plat::kCodePageWindows1252);
  EXPECT_TRUE(ToWide(plat::kCodePageThreadAnsi, all) == wide);
}

TEST(TextWindows1252, MissingCharactersBecomeTheDefault) {
  bool usedDefault = false;
  // U+0100 must not turn into a plain A: without an exact match the default character is used, and
  // that is '?' when the caller names none.
  EXPECT_EQ(ToBytes(plat::kCodePageAnsi, u"a\u0100b", nullptr, &usedDefault), "a?b");
  EXPECT_TRUE(usedDefault);
  const char hash = '#';
  // A pair is one character; a C1 control with an assigned byte is missing.
  EXPECT_EQ(ToBytes(plat::kCodePageAnsi, u"\U0001F600\u0080\u0081", &hash, &usedDefault), "##\x81");
  EXPECT_EQ(ToBytes(plat::kCodePageAnsi, u16string(1, u'\xD800'), &hash), "#");
}

TEST(TextLatin1, MapsTheFirst256CharactersOnly) {
  // Unlike in Windows-1252, byte 0x80 stays U+0080 here, so the euro sign has no byte in this
  // page.
  EXPECT_TRUE(ToWide(plat::kCodePageLatin1, "\x80\xFF") == u"\u0080\u00FF");
  bool usedDefault = false;
  EXPECT_EQ(ToBytes(plat::kCodePageLatin1, u"\u00FF\u20AC", nullptr, &usedDefault), "\xFF?");
  EXPECT_TRUE(usedDefault);
}

TEST(TextConversion, RefusesBadArguments) {
  char16_t wide[4];
  char bytes[4];
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    uint32_t error;
  };
  // Each call is wrapped in a function so that it runs in the loop, right before its own error
  // code is read; calls made while filling the table would leave just the last code. A null target
  // is refused here because its size is 4; with size 0 it would be a length query.
  const Case cases[] = {
      {"unknown code page", [&] { return plat::MultiByteToWideChar(1251, 0, "a", 1, wide, 4); },
       plat::kTextErrorInvalidParameter},
      {"unknown code page out", [&] { return plat::WideCharToMultiByte(932, 0, u"a", 1, bytes, 4); },
       plat::kTextErrorInvalidParameter},
      {"empty source", [&] { return plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, "a", 0, wide, 4); },
       plat::kTextErrorInvalidParameter},
      {"length below -1", [&] { return plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, "a", -2, wide, 4); },
       plat::kTextErrorInvalidParameter},
      {"null source", [&] { return plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, nullptr, 1, bytes, 4); },
       plat::kTextErrorInvalidParameter},
      {"null target", [&] { return plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, "a", 1, nullptr, 4); },
       plat::kTextErrorInvalidParameter},
      {"default char with UTF-8",
       [&] { return plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, u"a", 1, bytes, 4, "?"); },
       plat::kTextErrorInvalidParameter},
      {"precomposed with UTF-8",
       [&] { return plat::MultiByteToWideChar(plat::kCodePageUtf8, plat::kMbPrecomposed, "a", 1, wide, 4); },
       plat::kTextErrorInvalidFlags},
      {"UTF-8 flag on 1252",
       [&] { return plat::WideCharToMultiByte(plat::kCodePageAnsi, plat::kWcErrInvalidChars, u"a", 1, bytes, 4); },
       plat::kTextErrorInvalidFlags},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(plat::GetLastTextError(), c.error) << c.what;
  }
  // Flags that have no effect on single-byte pages are accepted there.
  EXPECT_EQ(plat::MultiByteToWideChar(plat::kCodePageAnsi, plat::kMbPrecomposed, "a", 1, wide, 4), 1);
  EXPECT_EQ(plat::WideCharToMultiByte(plat::kCodePageAnsi, plat::kWcNoBestFitChars, u"a", 1, bytes, 4), 1);
}

TEST(TextIsTextUnicode, TellsUtf16FromByteText) {
  struct Case {
    std::string bytes;
    bool unicode;
  };
  // Without a mark, zero bytes decide. Little-endian Latin characters and spaces have them at odd
  // offsets, as in 3C 04 30 04 20 00, where only offset 5 is zero. Big-endian text has them at
  // even offsets and zero padding has them at both, so neither counts. Lengths are given
  // explicitly because a literal would otherwise end at its first zero.
  const Case cases[] = {
      {std::string("\xFF\xFE", 2), true},                       // byte-order mark alone
      {std::string("\xFF\xFE" "a", 3), true},                   // mark wins over the odd length
      {std::string("<\0?\0x\0m\0l\0", 10), true},               // Latin UTF-16
      {std::string("\x3C\x04\x30\x04 \0", 6), true},            // Cyrillic with one space
      {"<?xml version=\"1.0\"?>", false},                       // byte text has no zero bytes
      {std::string("\xFE\xFF\0<", 4), false},                   // big-endian mark
      {std::string("\0<\0?\0x", 6), false},                     // big-endian without a mark
      {std::string("<\0?\0x", 5), false},                       // odd length
      {std::string("abcd\0\0\0\0", 8), false},                  // byte text padded with zeros
      {std::string("\x10\x4E\x11\x4E\x12\x4E\x13\x4E\x14\x4E", 10), false},  // CJK without mark or Latin
      {"a", false},
  };
  for (const Case& c : cases) {
    // PrintToString is used for the failure message because many of the samples hold zero or
    // unprintable bytes.
    EXPECT_EQ(plat::IsTextUnicode(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.unicode)
        << testing::PrintToString(c.bytes);
  }
  // A null pointer is answered with false even though the length claims four bytes.
  EXPECT_FALSE(plat::IsTextUnicode(nullptr, 4));
}

}  // namespace
