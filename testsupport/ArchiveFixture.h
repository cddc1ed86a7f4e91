// Builds tagged-archive chunks by hand for stored-form fixtures: each value is
// appended under its id in the order given, and Bytes() lays out the directory
// (narrow entries {id, offset} for id <= 127 and offset <= 255, then the wide
// ones with a count) followed by the data. Nothing here calls the archive code,
// so a fixture sees a wrong id, order or default in the class's writer.
//
//   ArchiveChunk c;
//   c.Int(3, 7).String(20, "abc").Object(1, kClassId, ArchiveChunk().Float(2, 1.5f));
//   EXPECT_EQ(testsupport::WriteArchive(object), c.Bytes());
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/ByteFixture.h"

namespace testsupport {

class ArchiveChunk {
 public:
  ArchiveChunk& Byte(int32_t id, uint8_t v) { return Value(id, ByteFixture().U8(v)); }
  ArchiveChunk& Int(int32_t id, int32_t v) { return Value(id, ByteFixture().I32(v)); }
  ArchiveChunk& UInt(int32_t id, uint32_t v) { return Value(id, ByteFixture().LE32(v)); }
  ArchiveChunk& Eight(int32_t id, uint64_t v) { return Value(id, ByteFixture().LE64(v)); }
  ArchiveChunk& Float(int32_t id, float v) { return Value(id, ByteFixture().F32(v)); }
  ArchiveChunk& Vec2(int32_t id, float x, float y) { return Value(id, ByteFixture().F32(x).F32(y)); }
  ArchiveChunk& Vec3(int32_t id, float x, float y, float z) { return Value(id, ByteFixture().F32(x).F32(y).F32(z)); }
  ArchiveChunk& Quat(int32_t id, float x, float y, float z, float w) {
    return Value(id, ByteFixture().F32(x).F32(y).F32(z).F32(w));
  }
  // Length, then the characters without a terminating zero.
  ArchiveChunk& String(int32_t id, const std::string& text) {
    return Value(id, ByteFixture().LE32(static_cast<uint32_t>(text.size())).Bytes(text.data(), text.size()));
  }
  ArchiveChunk& Block(int32_t id, const ByteFixture& contents) {
    return Value(id, ByteFixture().LE32(static_cast<uint32_t>(contents.size())).Append(contents));
  }
  // Item count, then per item its length and characters.
  ArchiveChunk& StringList(int32_t id, const std::vector<std::string>& items) {
    ByteFixture f;
    f.LE32(static_cast<uint32_t>(items.size()));
    for (const std::string& item : items) f.LE32(static_cast<uint32_t>(item.size())).Bytes(item.data(), item.size());
    return Value(id, f);
  }
  // Raw bytes of the caller's length (a byte run).
  ArchiveChunk& Raw(int32_t id, const ByteFixture& bytes) { return Value(id, bytes); }
  // An object value: class id, then the object's own chunk.
  ArchiveChunk& Object(int32_t id, uint32_t classId, const ArchiveChunk& chunk) {
    return Value(id, ByteFixture().LE32(classId).Append(chunk.Fixture()));
  }
  // An embedded object, an object list's or embedded list's chunk, or an
  // explicit chunk: the nested chunk alone.
  ArchiveChunk& Chunk(int32_t id, const ArchiveChunk& chunk) { return Value(id, chunk.Fixture()); }

  ByteFixture Fixture() const {
    ByteFixture out;
    std::vector<std::pair<int32_t, int32_t>> narrow, wide;
    for (const auto& entry : entries_)
      (entry.first >= 0 && entry.first <= 127 && entry.second <= 255 ? narrow : wide).push_back(entry);
    out.U8(static_cast<uint8_t>(narrow.size() | (wide.empty() ? 0u : 0x80u)));
    if (!wide.empty()) out.LE32(static_cast<uint32_t>(wide.size()));
    for (const auto& entry : narrow) out.U8(static_cast<uint8_t>(entry.first)).U8(static_cast<uint8_t>(entry.second));
    for (const auto& entry : wide) out.I32(entry.first).I32(entry.second);
    return out.Append(data_);
  }
  std::vector<uint8_t> Bytes() const { return Fixture().Vector(); }

 private:
  ArchiveChunk& Value(int32_t id, const ByteFixture& bytes) {
    entries_.emplace_back(id, data_.Size32());
    data_.Append(bytes);
    return *this;
  }

  std::vector<std::pair<int32_t, int32_t>> entries_;
  ByteFixture data_;
};

// The entries of one chunk (a written object's archive) in the order their
// values lie in the data: {id, value bytes}. Lets a test compare the fields
// a class adds with a hand-laid form while its base class's own fields,
// pinned elsewhere, are left out. An empty list for a damaged chunk.
using ArchiveEntryList = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;
inline ArchiveEntryList ArchiveEntries(const std::vector<uint8_t>& chunk) {
  ArchiveEntryList out;
  if (chunk.empty()) return out;
  size_t at = 1;
  const uint32_t head = chunk[0];
  std::vector<std::pair<int32_t, uint32_t>> directory;  // id, offset
  uint32_t wide = 0;
  auto word = [&](size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(chunk[offset + i]) << (8 * i);
    return v;
  };
  if (head & 0x80u) {
    if (chunk.size() < at + 4) return {};
    wide = word(at);
    at += 4;
  }
  for (uint32_t i = 0; i < (head & 0x7Fu); ++i, at += 2) {
    if (chunk.size() < at + 2) return {};
    directory.emplace_back(chunk[at], chunk[at + 1]);
  }
  for (uint32_t i = 0; i < wide; ++i, at += 8) {
    if (chunk.size() < at + 8) return {};
    directory.emplace_back(static_cast<int32_t>(word(at)), word(at + 4));
  }
  std::sort(directory.begin(), directory.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const size_t dataSize = chunk.size() - at;
  for (size_t i = 0; i < directory.size(); ++i) {
    const size_t begin = directory[i].second;
    const size_t end = i + 1 < directory.size() ? directory[i + 1].second : dataSize;
    if (begin > end || end > dataSize) return {};
    out.emplace_back(directory[i].first,
                     std::vector<uint8_t>(chunk.begin() + static_cast<std::ptrdiff_t>(at + begin),
                                          chunk.begin() + static_cast<std::ptrdiff_t>(at + end)));
  }
  return out;
}

// The entries whose ids lie in [low, high].
inline ArchiveEntryList ArchiveEntriesBetween(const std::vector<uint8_t>& chunk, int32_t low, int32_t high) {
  ArchiveEntryList out;
  for (auto& entry : ArchiveEntries(chunk))
    if (entry.first >= low && entry.first <= high) out.push_back(std::move(entry));
  return out;
}

}  // namespace testsupport
