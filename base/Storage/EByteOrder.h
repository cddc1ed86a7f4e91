// Byte order: explicit little/big-endian words, the layout-driven converter of
// byte-swapped blocks, and the 16-byte pack data trailer that marks written
// library, map and pack files with a CRC.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/System/ETypes.h"

class TEStream;

// ---------------------------------------------------------------------------
// Words at unaligned addresses, in a fixed byte order.

inline uint16_t LoadLE16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t LoadLE32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}
inline uint32_t LoadBE32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) | (static_cast<uint32_t>(b[2]) << 8) |
         static_cast<uint32_t>(b[3]);
}
inline void StoreLE16(void* p, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreBE32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// ---------------------------------------------------------------------------
// Layout conversion.
//
// A layout is a string of items, each an optional decimal count (default 1)
// and a letter: "s" reverses count 2-byte values, "i" and "f" count 4-byte
// values, "q" count 8-byte values, "c" skips count bytes, "(" ... ")" applies
// the enclosed items count times; any other character does nothing.
//
// Converts the block from data to end: the layout is applied pass after pass
// while data is below end; repeat > 0 limits the passes to that many (groups
// are converted by a nested call with their count). The end is tested before
// each pass, and a value that would cross the end stops the conversion, so no
// byte at or after end is ever touched. A pass that converts nothing ends the
// repetition. When layoutEnd is given it receives the position in the layout
// where processing stopped (the ")" or the terminating zero). Returns the data
// pointer after the last value converted or skipped.
uint8_t* SwapByLayout(uint8_t* data, const uint8_t* end, const char* layout, int32_t repeat,
                      const char** layoutEnd);

// ---------------------------------------------------------------------------
// Pack data trailer: 0xDEADBEEF, 0xFEEDDEAF, the CRC-32 register over every
// byte before the trailer (start 0xFFFFFFFF, not complemented), a reserved
// word; all little-endian.

constexpr uint32_t kTrailerMagic1 = 0xDEADBEEFu;
constexpr uint32_t kTrailerMagic2 = 0xFEEDDEAFu;
constexpr int32_t kTrailerSize = 16;
constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

// Writes the 16 trailer bytes for `crc` (reserved word 0).
void StoreTrailer(void* out, uint32_t crc);
// The trailer over the first `length` bytes of data, written at data + length
// (the block must hold length + 16 bytes).
void AppendBufferTrailer(void* data, size_t length);
// True when the block is at least 16 bytes long and its last 16 begin with the
// two magic words; crc (may be null) then receives the stored register.
bool BufferHasTrailer(const void* data, size_t length, uint32_t* crc = nullptr);

// The CRC register over a file: the whole file, or without a present trailer
// unless wholeFile. 0, or E_FAIL when the file cannot be opened or read.
HRESULT FileCrc(const char* path, uint32_t* crc, bool wholeFile);
// S_OK when the stream ends in a trailer (crc receives the stored register),
// S_FALSE when it does not. Moves the stream's position.
HRESULT ReadStreamTrailer(TEStream* stream, uint32_t* crc);
// S_OK found, S_FALSE not found, E_FAIL when the file cannot be opened.
HRESULT ReadFileTrailer(const char* path, uint32_t* crc);
// 0 with the answer, or E_FAIL when the file (stream) cannot be read.
HRESULT HasTrailer(const char* path, bool* hasTrailer);
HRESULT HasTrailer(TEStream* stream, bool* hasTrailer);
// Appends a trailer over the whole file (a second one when it has one).
HRESULT AppendTrailer(const char* path);
// 0 and whether the stored register matches the bytes before the trailer;
// E_FAIL when there is no trailer or the file cannot be read.
HRESULT VerifyFileTrailer(const char* path, bool* matches);
// 0 and the answer; E_FAIL when the block is shorter than 16 bytes or has no
// trailer.
HRESULT VerifyBufferTrailer(int32_t length, const void* data, bool* matches);
