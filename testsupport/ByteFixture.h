// Builds byte fixtures for format tests: words in either byte order, floats,
// tags, zeros, C strings and the pack data trailer, appended in order.
//
//   ByteFixture f;
//   f.Tag("RPK").U8(0).LE32(classId).Zeros(8).CString("name").Trailer();
//
// The trailer's CRC is computed here bit by bit, independently of the code
// under test.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

class ByteFixture {
 public:
  ByteFixture() = default;
  ByteFixture(std::initializer_list<uint8_t> bytes) : bytes_(bytes) {}

  ByteFixture& U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteFixture& LE16(uint16_t v) { return Word(v, 2, false); }
  ByteFixture& LE32(uint32_t v) { return Word(v, 4, false); }
  ByteFixture& LE64(uint64_t v) { return Word(v, 8, false); }
  ByteFixture& BE16(uint16_t v) { return Word(v, 2, true); }
  ByteFixture& BE32(uint32_t v) { return Word(v, 4, true); }
  ByteFixture& BE64(uint64_t v) { return Word(v, 8, true); }
  ByteFixture& I32(int32_t v) { return LE32(static_cast<uint32_t>(v)); }
  ByteFixture& F32(float v) { return LE32(FloatBits(v)); }
  ByteFixture& BEF32(float v) { return BE32(FloatBits(v)); }
  // The characters of the tag, without a terminating zero.
  ByteFixture& Tag(const char* tag) { return Bytes(tag, std::strlen(tag)); }
  // The text and its terminating zero.
  ByteFixture& CString(const char* text) { return Bytes(text, std::strlen(text) + 1); }
  // The text padded with zeros (or cut) to exactly `width` bytes.
  ByteFixture& FixedString(const char* text, size_t width) {
    const size_t n = std::min(std::strlen(text), width);
    Bytes(text, n);
    return Zeros(width - n);
  }
  ByteFixture& Zeros(size_t count) { return Fill(0, count); }
  ByteFixture& Fill(uint8_t value, size_t count) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }
  ByteFixture& Bytes(const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    return *this;
  }
  ByteFixture& Bytes(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  ByteFixture& Append(const ByteFixture& other) { return Bytes(other.data(), other.size()); }

  // The pack data trailer over every byte so far: 0xDEADBEEF, 0xFEEDDEAF, the
  // CRC-32 register (start 0xFFFFFFFF, not complemented), reserved word 0.
  ByteFixture& Trailer() { return TrailerWithCrc(CrcRegister(bytes_.data(), bytes_.size())); }
  ByteFixture& TrailerWithCrc(uint32_t crc, uint32_t reserved = 0) {
    return LE32(0xDEADBEEFu).LE32(0xFEEDDEAFu).LE32(crc).LE32(reserved);
  }

  // Overwrites bytes already placed, e.g. a length known only at the end.
  ByteFixture& PatchLE32(size_t offset, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  ByteFixture& PatchU8(size_t offset, uint8_t v) {
    bytes_.at(offset) = v;
    return *this;
  }
  // Keeps the first `count` bytes (a truncated input).
  ByteFixture& Truncate(size_t count) {
    if (count < bytes_.size()) bytes_.resize(count);
    return *this;
  }

  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  int32_t Size32() const { return static_cast<int32_t>(bytes_.size()); }
  const std::vector<uint8_t>& Vector() const { return bytes_; }
  uint8_t& operator[](size_t offset) { return bytes_.at(offset); }
  std::string String() const { return std::string(bytes_.begin(), bytes_.end()); }

  // Writes the bytes to a host file; false when it cannot be written.
  bool SaveToHostFile(const std::string& hostPath) const {
    std::FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
    return std::fclose(file) == 0 && ok;
  }

  // CRC-32 register of the reflected polynomial 0xEDB88320 started at
  // 0xFFFFFFFF, not complemented.
  static uint32_t CrcRegister(const void* data, size_t length, uint32_t start = 0xFFFFFFFFu) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = start;
    for (size_t i = 0; i < length; ++i) {
      crc ^= p[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
  }

 private:
  ByteFixture& Word(uint64_t v, int width, bool bigEndian) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (bigEndian ? width - 1 - i : i);
      bytes_.push_back(static_cast<uint8_t>(v >> shift));
    }
    return *this;
  }
  static uint32_t FloatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace testsupport
