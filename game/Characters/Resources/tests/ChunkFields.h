// The top-level values of an archive chunk, read by hand (not by the archive
// code): pairs of id and value bytes in data order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace chunkfields {

using Bytes = std::vector<uint8_t>;
using Fields = std::vector<std::pair<int32_t, Bytes>>;

inline uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
         static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

// The values with ids from minId on.
inline Fields TopFields(const Bytes& chunk, int32_t minId = 0) {
  std::vector<std::pair<int32_t, uint32_t>> entries;  // id, offset
  size_t at = 1;
  const uint32_t narrow = chunk.at(0) & 0x7f;
  uint32_t wide = 0;
  if (chunk[0] & 0x80) {
    wide = Le32(chunk, at);
    at += 4;
  }
  for (uint32_t i = 0; i < narrow; ++i, at += 2) entries.emplace_back(chunk.at(at), chunk.at(at + 1));
  for (uint32_t i = 0; i < wide; ++i, at += 8)
    entries.emplace_back(static_cast<int32_t>(Le32(chunk, at)), Le32(chunk, at + 4));
  const size_t data = at;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  Fields out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t begin = data + entries[i].second;
    const size_t end = i + 1 < entries.size() ? data + entries[i + 1].second : chunk.size();
    if (entries[i].first >= minId)
      out.emplace_back(entries[i].first, Bytes(chunk.begin() + begin, chunk.begin() + end));
  }
  return out;
}

// The ids alone, in data order.
inline std::vector<int32_t> Ids(const Fields& fields) {
  std::vector<int32_t> ids;
  for (const auto& f : fields) ids.push_back(f.first);
  return ids;
}

}  // namespace chunkfields
