// CRC-32 of the reflected polynomial 0xEDB88320: the hash that names states,
// messages, property-store keys and class names, and the file checksum.
#pragma once
#include <cstddef>
#include <cstdint>

// The standard 256-entry table; one byte b updates the register as
// register = (register >> 8) ^ kCrc32Table[(register ^ b) & 0xFF].
extern const uint32_t kCrc32Table[256];

// Register started at `start`, fed every byte up to the terminating zero, then
// complemented. With start 0xFFFFFFFF this is the standard CRC-32 of the text.
// A null text returns `start` unchanged.
uint32_t Crc32OfString(uint32_t start, const char* text);

// Crc32OfString(0xFFFFFFFF, text) with every byte lower-cased (ASCII, as the C
// locale's tolower); 0xFFFFFFFF for a null text.
uint32_t Crc32OfStringNoCase(const char* text);

// The register after `length` bytes starting from `start`, not complemented
// (the pack data trailer passes start 0xFFFFFFFF). Zero length or null data
// returns start unchanged.
uint32_t Crc32Buffer(uint32_t start, size_t length, const void* data);

// FNV-1a over little-endian value bytes: the digests entities report to the
// out-of-sync check, the same on every station.
class TSyncDigest {
 public:
  void Mix32(uint32_t word) { MixBytes(word, 4); }
  void Mix64(uint64_t word) { MixBytes(word, 8); }
  uint32_t Value() const { return value_; }

 private:
  void MixBytes(uint64_t word, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      value_ ^= static_cast<uint8_t>(word >> (i * 8));
      value_ *= 16777619u;
    }
  }
  uint32_t value_ = 2166136261u;
};
