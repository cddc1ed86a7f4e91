// Text conversion between byte code pages and UTF-16, with the Windows rules
// the engine was written against, and a test that tells UTF-16 text from byte
// text.
//
// UTF-16 is char16_t, little-endian in memory order of the host. The system's
// ANSI code page is Windows-1252. Supported code pages: kCodePageAnsi and
// kCodePageThreadAnsi (both Windows-1252), kCodePageWindows1252,
// kCodePageLatin1 (ISO 8859-1) and kCodePageUtf8. Any other code page converts
// nothing: the result is 0 with kTextErrorInvalidParameter.
//
// Lengths are in units of the source (bytes or UTF-16 units). A length of -1
// means the source is zero-terminated; the terminator is then converted too
// and counted in the result. A length of 0 or below -1 is refused. A target
// count of 0 asks only for the length the conversion needs (the target may be
// null); otherwise the result is the number of units written, or 0 with
// kTextErrorInsufficientBuffer when they do not fit (the target then holds an
// unspecified part). Every failure returns 0 and sets the per-thread error.
#pragma once
#include <cstdint>

namespace plat {

constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageThreadAnsi = 3;
constexpr uint32_t kCodePageWindows1252 = 1252;
constexpr uint32_t kCodePageLatin1 = 28591;
constexpr uint32_t kCodePageUtf8 = 65001;

// Conversion flags, valued as on Windows.
constexpr uint32_t kMbPrecomposed = 0x01;       // single-byte pages only; no effect
constexpr uint32_t kMbErrInvalidChars = 0x08;   // fail on an ill-formed UTF-8 sequence
constexpr uint32_t kWcErrInvalidChars = 0x80;   // UTF-8 only: fail on a lone surrogate
constexpr uint32_t kWcNoBestFitChars = 0x400;   // single-byte pages only; no effect

enum TextError : uint32_t {
  kTextErrorNone = 0,
  kTextErrorInvalidParameter = 87,
  kTextErrorInsufficientBuffer = 122,
  kTextErrorInvalidFlags = 1004,
  kTextErrorNoUnicodeTranslation = 1113,
};

// The error of the calling thread's last conversion (kTextErrorNone after a
// success).
uint32_t GetLastTextError();

// The system's ANSI code page: 1252.
uint32_t GetAnsiCodePage();

// Bytes of the code page to UTF-16. UTF-8 is decoded strictly (no overlong
// forms, no encoded surrogates, nothing above U+10FFFF); characters above
// U+FFFF become surrogate pairs. Each maximal ill-formed part of a sequence
// becomes one U+FFFD, or fails the conversion with kMbErrInvalidChars
// (kTextErrorNoUnicodeTranslation). Windows-1252 maps its five unassigned
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D to the C1 controls of the same value,
// as Windows does, so every byte converts.
int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int32_t sourceLength,
                            char16_t* target, int32_t targetCount);

// UTF-16 to bytes of the code page. For UTF-8 a surrogate pair becomes one
// four-byte character and a lone surrogate U+FFFD, or fails with
// kWcErrInvalidChars; defaultChar and usedDefaultChar must be null (as on
// Windows). For the single-byte pages a character the page lacks (a surrogate
// pair counting as one) becomes *defaultChar, '?' when defaultChar is null,
// and sets *usedDefaultChar; no best-fit mapping is made.
int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source, int32_t sourceLength,
                            char* target, int32_t targetCount, const char* defaultChar = nullptr,
                            bool* usedDefaultChar = nullptr);

// True when the bytes look like UTF-16 little-endian text: they start with the
// byte-order mark FF FE, or they are of even length and zero high bytes (as
// Latin characters have) make up at least a quarter of the 16-bit units and
// outnumber zero low bytes. Byte text (which has no zero bytes), a big-endian
// byte-order mark FE FF, an odd length without the mark and fewer than 2 bytes
// give false. Unmarked UTF-16 text without any Latin character is not
// recognised.
bool IsTextUnicode(const void* bytes, int32_t size);

}  // namespace plat
