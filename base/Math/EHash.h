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
