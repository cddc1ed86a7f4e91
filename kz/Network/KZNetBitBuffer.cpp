/*
 * Packs values into bytes bit by bit and unpacks them again. The writers all end in WriteValue and
 * the readers in ReadValue, so the bit layout is decided in those two alone. Writing continues at
 * the end of bytes_ with freeBits_ as its state, while reading moves readPosition_. Fields carry
 * no type or width, so a reader must ask for the same fields, in the same order and widths, as the
 * writer.
 */
#include "kz/Network/KZNetBitBuffer.h"

#include <cstring>

namespace {

// Bit lengths of 0-255, with 0 counted as one bit.
struct BitLengthTable {
  uint8_t lengths[256];
  constexpr BitLengthTable() : lengths() {
    lengths[0] = 1;
    for (int value = 1; value < 256; ++value) {
      int length = 0;
      for (int v = value; v != 0; v >>= 1) ++length;
      lengths[value] = static_cast<uint8_t>(length);
    }
  }
};
constexpr BitLengthTable kBitLengths;

}  // namespace

void TKZNetBitBuffer::WriteBits(const void* source, int32_t bitCount) {
  if (bitCount <= 0 || !source) return;
  const uint8_t* from = static_cast<const uint8_t*>(source);
  // Up to 64 source bits at a time, taken in little-endian order.
  for (int32_t remaining = bitCount; remaining > 0; remaining -= 64, from += 8) {
    const int32_t bits = remaining < 64 ? remaining : 64;
    uint64_t chunk = 0;
    // Rounding up to whole bytes keeps the read inside the source: for 70 bits the second round
    // has 6 left and reads one byte.
    for (int32_t i = 0; i < (bits + 7) / 8; ++i) chunk |= static_cast<uint64_t>(from[i]) << (8 * i);
    WriteValue(chunk, bits);
  }
}

void TKZNetBitBuffer::ReadBits(void* destination, int32_t bitCount) {
  if (bitCount <= 0 || !destination) return;
  uint8_t* to = static_cast<uint8_t*>(destination);
  for (int32_t remaining = bitCount; remaining > 0; remaining -= 64, to += 8) {
    const int32_t bits = remaining < 64 ? remaining : 64;
    const uint64_t chunk = ReadValue(bits);
    for (int32_t i = 0; i < (bits + 7) / 8; ++i) to[i] = static_cast<uint8_t>(chunk >> (8 * i));
  }
}

void TKZNetBitBuffer::WriteValue(uint64_t value, int32_t bitCount) {
  if (bitCount <= 0) return;
  if (bitCount > 64) bitCount = 64;
  // Stray high bits must go, or they would land in the zero padding that the next write ORs into.
  // A width of 64 is left out because shifting by 64 is undefined.
  if (bitCount < 64) value &= (1ull << bitCount) - 1;
  // The value continues the partly filled last byte, whose high bits are zero.
  const int32_t used = freeBits_ < 8 ? 8 - freeBits_ : 0;
  // A partly filled last byte is written again, so the span starts on it. With 3 bits used and 10
  // to add, the total is 13 and the span 2 bytes: 5 bits complete the old byte, 5 go into the new
  // one, and freeBits_ becomes 3.
  const size_t start = bytes_.Size() - (used > 0 ? 1 : 0);
  const int32_t total = used + bitCount;
  const int32_t span = (total + 7) / 8;  // bytes touched, at most 9
  // When the resize fails the value is dropped and the bit counters stay as they were.
  if (!bytes_.Resize(start + static_cast<size_t>(span))) return;
  uint8_t* data = bytes_.Data() + start;
  const uint8_t first = used > 0 ? data[0] : 0;
  data[0] = static_cast<uint8_t>(first | (value << used));
  value >>= 8 - used;
  for (int32_t i = 1; i < span; ++i, value >>= 8) data[i] = static_cast<uint8_t>(value);
  freeBits_ = (total & 7) ? 8 - (total & 7) : 8;
  bitsWritten_ += bitCount;
}

uint64_t TKZNetBitBuffer::ReadValue(int32_t bitCount) {
  if (bitCount <= 0) return 0;
  if (bitCount > 64) bitCount = 64;
  const int64_t size = static_cast<int64_t>(bytes_.Size());
  // The read goes on after an overrun: missing bytes count as zero and the position still
  // advances, so callers test the flag once after reading several fields.
  if (readPosition_ + bitCount > size * 8) overrun_ = true;
  const uint8_t* data = bytes_.Data();
  const int64_t index = readPosition_ >> 3;
  const int32_t shift = static_cast<int32_t>(readPosition_ & 7);
  const int32_t span = (shift + bitCount + 7) / 8;  // bytes touched, at most 9
  uint64_t value = 0;
  for (int32_t i = 0; i < span && i < 8; ++i)
    if (index + i < size) value |= static_cast<uint64_t>(data[index + i]) << (8 * i);
  value >>= shift;
  // A ninth byte is needed only when shift plus width exceeds 64, so shift is at least 1 and the
  // shift count stays below 64. For 64 bits at shift 3, eight bytes give 61 bits and this byte the
  // top 3.
  if (span == 9 && index + 8 < size) value |= static_cast<uint64_t>(data[index + 8]) << (64 - shift);
  if (bitCount < 64) value &= (1ull << bitCount) - 1;
  readPosition_ += bitCount;
  return value;
}

int32_t TKZNetBitBuffer::BitsForRange(int32_t maximum, int32_t minimum) {
  // Unsigned subtraction avoids signed overflow on wide ranges. The highest non-zero byte then
  // decides: for 1000 to 0, 1000 >> 8 is 3, which has 2 bits, giving 8 + 2 = 10.
  const uint32_t d = static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum);
  if (d >> 24) return 24 + kBitLengths.lengths[d >> 24];
  if (d >> 16) return 16 + kBitLengths.lengths[d >> 16];
  if (d >> 8) return 8 + kBitLengths.lengths[d >> 8];
  return kBitLengths.lengths[d];
}

// The width is not sent, so both sides must pass the same maximum; 5 gives a 3-bit field.
void TKZNetBitBuffer::WriteRanged(uint32_t value, int32_t maximum) { WriteValue(value, BitsForRange(maximum, 0)); }

uint32_t TKZNetBitBuffer::ReadRanged(int32_t maximum) {
  return static_cast<uint32_t>(ReadValue(BitsForRange(maximum, 0)));
}

void TKZNetBitBuffer::WriteString(const char* text, int32_t maxLength) {
  uint32_t length = 0;
  if (text) {
    const size_t full = std::strlen(text);
    const size_t limit = maxLength > 0 ? static_cast<size_t>(maxLength) : 0;
    length = static_cast<uint32_t>(full < limit ? full : limit);
  }
  WriteValue(length, 32);
  WriteBits(text, static_cast<int32_t>(length * 8));
}

void TKZNetBitBuffer::ReadString(char* destination) {
  destination[0] = '\0';
  const uint32_t length = static_cast<uint32_t>(ReadValue(32));
  // A length beyond the bytes is damaged data: nothing is read for it.
  if (static_cast<int64_t>(length) * 8 > GetBitsLeft()) {
    overrun_ = true;
    readPosition_ = static_cast<int64_t>(bytes_.Size()) * 8;
    return;
  }
  int32_t stored = 0;
  bool ended = false;
  for (uint32_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(ReadValue(8));
    // Reading continues after the text has ended or the destination is full, so that the position
    // lands behind the whole field and the next field starts at the right bit.
    if (ended || stored >= kMaxStringLength) continue;
    if (c == '\0') {
      ended = true;
      continue;
    }
    destination[stored++] = c;
  }
  destination[stored] = '\0';
}

void TKZNetBitBuffer::LoadFromBuffer(const plat::NetByteBuffer& buffer) {
  LoadFromBytes(buffer.Data(), static_cast<int32_t>(buffer.Size()));
}

void TKZNetBitBuffer::LoadFromBytes(const void* bytes, int32_t count) {
  if (count < 0 || !bytes) count = 0;
  bytes_.Assign(bytes, static_cast<size_t>(count));
  readPosition_ = 0;
  freeBits_ = 8;
  // Loaded bytes count in full, since padding bits cannot be told from data.
  bitsWritten_ = static_cast<int64_t>(bytes_.Size()) * 8;
  overrun_ = false;
}
