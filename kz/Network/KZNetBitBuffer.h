// TKZNetBitBuffer: the bit stream every network message travels in.
//
// Bits are packed least significant first: stream bit k is bit (k mod 8) of
// byte (k div 8). A field of width w carries the low w bits of its value,
// taken from the value's bytes in little-endian order. The high bits of the
// last byte that no field fills are zero. A buffer is either written from
// empty, or loaded and then read.
//
// Reading past the written bytes delivers zero bits; the buffer remembers
// that it happened (HasOverrun), so that message readers can refuse the
// message instead of using the zeros.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "platform/Network/NetworkKit.h"

class TKZNetBitBuffer : public TEObject {
  TE_CLASS_INFO(TKZNetBitBuffer, TEObject, 0x400A050)

 public:
  // Longest text a string field carries, and the reader's destination size.
  static constexpr int32_t kMaxStringLength = 255;
  static constexpr int32_t kStringBufferSize = 256;

  TKZNetBitBuffer() = default;

  // Appends the low n bits of the source bytes (little-endian order).
  void WriteBits(const void* source, int32_t bitCount);
  // Copies the next n bits into the destination in the same order and moves
  // the read position on by n. Each destination byte it starts filling is
  // zeroed first; bits beyond the written bytes read as zero.
  void ReadBits(void* destination, int32_t bitCount);

  // The low `bitCount` bits (at most 64) of a value; reads zero-extend.
  void WriteValue(uint64_t value, int32_t bitCount);
  uint64_t ReadValue(int32_t bitCount);

  // Bits needed for (maximum - minimum) taken as unsigned 32-bit: its bit
  // length, 1 for 0.
  static int32_t BitsForRange(int32_t maximum, int32_t minimum);
  // An unsigned value in BitsForRange(maximum, 0) bits.
  void WriteRanged(uint32_t value, int32_t maximum);
  uint32_t ReadRanged(int32_t maximum);

  // A 32-bit length n (the text's length, at most maxLength), then n 8-bit
  // characters without terminator. Null writes an empty text.
  void WriteString(const char* text, int32_t maxLength);
  // Reads a string field into a destination of kStringBufferSize characters:
  // the first 255 characters at most, ending early at a zero character,
  // zero-terminated; the rest of the field is skipped. A length that passes
  // the end of the bytes leaves the destination empty, moves the read
  // position to the end and counts as an overrun.
  void ReadString(char* destination);
  uint64_t Read64() { return ReadValue(64); }

  // Empties the buffer, copies the bytes in and rewinds: read position 0,
  // free bits 8, bits written 8 x the byte count, no overrun.
  void LoadFromBuffer(const plat::NetByteBuffer& buffer);
  void LoadFromBytes(const void* bytes, int32_t count);

  const plat::NetByteBuffer& GetBytes() const { return bytes_; }
  const uint8_t* GetData() const { return bytes_.Data(); }
  int32_t GetByteCount() const { return static_cast<int32_t>(bytes_.Size()); }
  // 8 when the last byte is complete or the buffer is empty, else 1-7.
  int32_t GetFreeBits() const { return freeBits_; }
  int64_t GetReadPosition() const { return readPosition_; }
  int64_t GetBitsWritten() const { return bitsWritten_; }
  // Bits between the read position and the end of the bytes (0 past it).
  int64_t GetBitsLeft() const {
    const int64_t left = static_cast<int64_t>(bytes_.Size()) * 8 - readPosition_;
    return left > 0 ? left : 0;
  }
  // A read went past the end of the bytes since the last load.
  bool HasOverrun() const { return overrun_; }

 private:
  plat::NetByteBuffer bytes_;
  int32_t freeBits_ = 8;
  int64_t readPosition_ = 0;
  int64_t bitsWritten_ = 0;
  bool overrun_ = false;
};
