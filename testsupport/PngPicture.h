// PNG files of the display tests' pictures: the references kept in the
// repository and the pictures written beside them when they differ. Written
// as 8-bit RGB, each row with the filter that leaves the smallest sum of
// differences, deflated at the best level; read back from 8-bit RGB or RGBA
// without interlacing (what this writer and common tools make). Every chunk's
// length and check sum is checked before it is used, and the image data must
// inflate to exactly the rows the header declares.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// Pixels as 0x00RRGGBB, rows top first.
struct PngPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

namespace png_detail {

inline constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Larger than any screen the tests take, small enough that width * height * 4
// cannot overflow.
inline constexpr uint32_t kMaxEdge = 16384;

inline void PutBig32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}
inline uint32_t Big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline void PutChunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
  PutBig32(out, static_cast<uint32_t>(size));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size) out->insert(out->end(), data, data + size);
  PutBig32(out, static_cast<uint32_t>(crc32(0, out->data() + start, static_cast<uInt>(size + 4))));
}

inline int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The byte a filter predicts from the left (a), upper (b) and upper-left (c)
// bytes.
inline int Predict(int filter, int a, int b, int c) {
  switch (filter) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: return Paeth(a, b, c);
    default: return 0;
  }
}

}  // namespace png_detail

// The PNG file of the pixels; false for an empty or oversized picture, or
// when deflating fails.
inline bool EncodePng(const PngPixels& picture, std::vector<uint8_t>* out) {
  using namespace png_detail;
  out->clear();
  if (picture.width <= 0 || picture.height <= 0 || static_cast<uint32_t>(picture.width) > kMaxEdge ||
      static_cast<uint32_t>(picture.height) > kMaxEdge ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
    return false;
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  std::vector<uint8_t> raw((rowBytes + 1) * picture.height);
  std::vector<uint8_t> previous(rowBytes, 0), row(rowBytes), candidate(rowBytes), best(rowBytes);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
      row[x * 3] = static_cast<uint8_t>(p >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(p);
    }
    uint64_t bestCost = UINT64_MAX;
    int bestFilter = 0;
    for (int filter = 0; filter <= 4; ++filter) {
      uint64_t cost = 0;
      for (size_t i = 0; i < rowBytes; ++i) {
        const int a = i >= 3 ? row[i - 3] : 0, b = previous[i], c = i >= 3 ? previous[i - 3] : 0;
        candidate[i] = static_cast<uint8_t>(row[i] - Predict(filter, a, b, c));
        cost += candidate[i] < 128 ? candidate[i] : 256 - candidate[i];
      }
      if (cost < bestCost) {
        bestCost = cost;
        bestFilter = filter;
        best.swap(candidate);
      }
    }
    uint8_t* line = raw.data() + static_cast<size_t>(y) * (rowBytes + 1);
    line[0] = static_cast<uint8_t>(bestFilter);
    std::memcpy(line + 1, best.data(), rowBytes);
    previous.swap(row);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;

  out->assign(kSignature.begin(), kSignature.end());
  std::vector<uint8_t> header;
  PutBig32(&header, static_cast<uint32_t>(picture.width));
  PutBig32(&header, static_cast<uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  PutChunk(out, "IHDR", header.data(), header.size());
  PutChunk(out, "IDAT", packed.data(), packedSize);
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

// Reads a PNG file; an empty string, or what is wrong with it.
inline std::string DecodePng(const uint8_t* data, size_t size, PngPixels* out) {
  using namespace png_detail;
  *out = {};
  if (size < kSignature.size() || std::memcmp(data, kSignature.data(), kSignature.size()) != 0)
    return "not a PNG file";
  size_t at = kSignature.size();
  uint32_t width = 0, height = 0;
  int channels = 0;
  bool seenHeader = false, seenEnd = false;
  std::vector<uint8_t> packed;
  while (!seenEnd) {
    if (size - at < 12) return "truncated chunk";
    const uint32_t length = Big32(data + at);
    if (length > size - at - 12) return "truncated chunk";
    const uint8_t* type = data + at + 4;
    const uint8_t* body = type + 4;
    if (static_cast<uint32_t>(crc32(0, type, length + 4)) != Big32(body + length)) return "chunk check sum";
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!seenHeader && name != "IHDR") return "first chunk is not the header";
    if (name == "IHDR") {
      if (seenHeader || length != 13) return "bad header";
      width = Big32(body);
      height = Big32(body + 4);
      if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge) return "bad size";
      if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return "only 8-bit RGB or RGBA without interlacing";
      channels = body[9] == 2 ? 3 : 4;
      seenHeader = true;
    } else if (name == "IDAT") {
      packed.insert(packed.end(), body, body + length);
    } else if (name == "IEND") {
      seenEnd = true;
    } else if (!(type[0] & 0x20)) {
      return "unknown critical chunk " + name;
    }
    at += size_t{length} + 12;
  }
  const size_t rowBytes = size_t{width} * channels;
  const size_t rawSize = (rowBytes + 1) * height;
  // Inflated a piece at a time, so that a small file declaring a large
  // picture takes no more memory than its data inflates to.
  std::vector<uint8_t> raw;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "inflate";
  stream.next_in = packed.data();
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  while (result == Z_OK && raw.size() <= rawSize) {
    const size_t piece = std::min<size_t>(rawSize + 1 - raw.size(), size_t{1} << 20);
    const size_t had = raw.size();
    raw.resize(had + piece);
    stream.next_out = raw.data() + had;
    stream.avail_out = static_cast<uInt>(piece);
    result = inflate(&stream, Z_NO_FLUSH);
    raw.resize(had + piece - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // the data ends early
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END || raw.size() != rawSize) return "image data does not hold the declared rows";

  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  out->pixels.resize(size_t{width} * height);
  std::vector<uint8_t> previous(rowBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* line = raw.data() + y * (rowBytes + 1);
    const int filter = line[0];
    if (filter > 4) {
      *out = {};
      return "bad row filter";
    }
    uint8_t* row = line + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
      const int c = i >= static_cast<size_t>(channels) ? previous[i - channels] : 0;
      row[i] = static_cast<uint8_t>(row[i] + Predict(filter, a, previous[i], c));
    }
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + size_t{x} * channels;
      out->pixels[size_t{y} * width + x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    previous.assign(row, row + rowBytes);
  }
  return {};
}

}  // namespace testsupport
