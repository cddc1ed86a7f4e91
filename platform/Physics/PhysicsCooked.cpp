/*
 * Turns a list of points into bytes and back: a tag, a count, then three floats per point, all
 * stored as little-endian 32-bit words. Writer and reader apply the same limits on the count and
 * both insist on finite coordinates, so what one writes the other accepts. Four points take 8 + 4
 * * 12 = 56 bytes.
 */
#include <cmath>
#include <cstring>

#include "platform/Physics/Physics.h"

namespace plat::physics {

namespace {

void StoreU32(WriteStream& out, uint32_t value) {
  // Shifting fixes the byte order whatever the host's own is: 4 is stored as 04 00 00 00.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.StoreBuffer(bytes, 4);
}

bool ReadU32(ReadStream& in, uint32_t* value) {
  uint8_t bytes[4];
  if (!in.ReadBuffer(bytes, 4)) return false;
  *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

float FloatOf(uint32_t bits) {
  float value;
  // Copies the bits, where a cast would convert the number: 0x3F800000 becomes 1.0f.
  std::memcpy(&value, &bits, 4);
  return value;
}

uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

}  // namespace

bool WriteCookedPoints(const std::vector<Vec3>& points, WriteStream& out) {
  if (points.size() < kCookedMinPoints || points.size() > kCookedMaxPoints) return false;
  // The whole list is checked before the first byte goes out, so a refusal leaves the stream
  // untouched.
  for (const Vec3& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  StoreU32(out, kCookedTag);
  StoreU32(out, static_cast<uint32_t>(points.size()));
  for (const Vec3& p : points) {
    StoreU32(out, BitsOf(p.x));
    StoreU32(out, BitsOf(p.y));
    StoreU32(out, BitsOf(p.z));
  }
  return true;
}

bool ReadCookedPoints(ReadStream& stream, std::vector<Vec3>* points) {
  points->clear();
  uint32_t tag = 0, count = 0;
  if (!ReadU32(stream, &tag) || !ReadU32(stream, &count)) return false;
  bool good = tag == kCookedTag && count >= kCookedMinPoints && count <= kCookedMaxPoints;
  // A refused mesh is still consumed, so that the next one is found; a count
  // past the stream's end runs it dry.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t bits[3];
    if (!ReadU32(stream, &bits[0]) || !ReadU32(stream, &bits[1]) || !ReadU32(stream, &bits[2])) {
      points->clear();
      return false;
    }
    // Once the mesh is refused, its words are read only to move the stream on.
    if (!good) continue;
    const Vec3 p{FloatOf(bits[0]), FloatOf(bits[1]), FloatOf(bits[2])};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) good = false;
    points->push_back(p);
  }
  if (!good) points->clear();
  return good;
}

}  // namespace plat::physics
