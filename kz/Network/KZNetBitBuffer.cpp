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

  // The partly filled last byte goes back into the accumulator.
  uint32_t accumulator = 0;
  int32_t used = 0;
  if (freeBits_ < 8) {
    accumulator = bytes_.Last();
    bytes_.RemoveLast();
    used = 8 - freeBits_;
  }
  int32_t remaining = bitCount;
  for (; remaining >= 8; remaining -= 8) {
    accumulator |= static_cast<uint32_t>(*from++) << used;
    bytes_.Append(static_cast<uint8_t>(accumulator));
    accumulator >>= 8;
  }
  if (remaining > 0) {
    accumulator |= (static_cast<uint32_t>(*from) & ((1u << remaining) - 1)) << used;
    used += remaining;
    if (used >= 8) {
      bytes_.Append(static_cast<uint8_t>(accumulator));
      accumulator >>= 8;
      used -= 8;
    }
  }
  if (used > 0) {
    bytes_.Append(static_cast<uint8_t>(accumulator));
    freeBits_ = 8 - used;
  } else {
    freeBits_ = 8;
  }
  bitsWritten_ += bitCount;
}

void TKZNetBitBuffer::ReadBits(void* destination, int32_t bitCount) {
  if (bitCount <= 0 || !destination) return;
  uint8_t* to = static_cast<uint8_t*>(destination);
  const int64_t size = static_cast<int64_t>(bytes_.Size());
  const uint8_t* data = bytes_.Data();
  if (readPosition_ + bitCount > size * 8) overrun_ = true;

  int64_t position = readPosition_;
  int32_t remaining = bitCount;
  while (remaining > 0) {
    const int32_t take = remaining < 8 ? remaining : 8;
    const int64_t index = position >> 3;
    const int32_t shift = static_cast<int32_t>(position & 7);
    uint32_t window = 0;
    if (index < size) window = data[index];
    if (shift + take > 8 && index + 1 < size) window |= static_cast<uint32_t>(data[index + 1]) << 8;
    *to++ = static_cast<uint8_t>((window >> shift) & ((1u << take) - 1));
    position += take;
    remaining -= take;
  }
  readPosition_ = position;
}

void TKZNetBitBuffer::WriteValue(uint64_t value, int32_t bitCount) {
  if (bitCount > 64) bitCount = 64;
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  WriteBits(bytes, bitCount);
}

uint64_t TKZNetBitBuffer::ReadValue(int32_t bitCount) {
  if (bitCount > 64) bitCount = 64;
  uint8_t bytes[8] = {};
  ReadBits(bytes, bitCount);
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

int32_t TKZNetBitBuffer::BitsForRange(int32_t maximum, int32_t minimum) {
  const uint32_t d = static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum);
  if (d >> 24) return 24 + kBitLengths.lengths[d >> 24];
  if (d >> 16) return 16 + kBitLengths.lengths[d >> 16];
  if (d >> 8) return 8 + kBitLengths.lengths[d >> 8];
  return kBitLengths.lengths[d];
}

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
  bitsWritten_ = static_cast<int64_t>(bytes_.Size()) * 8;
  overrun_ = false;
}
