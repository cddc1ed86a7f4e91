/*
 * Turns buffers into zlib-compressed blocks closed by a CRC trailer, and checks and inflates such
 * blocks again. CompressBuffer asks a compressor for its worst-case size, lets it write into one
 * block of that size and then adds the trailer; DecompressSingleStream and DecompressMultiZip go
 * the other way, checking a trailer's CRC before anything is inflated. The zip compressor does the
 * zlib work for the other two as well. Lookups by name read a process-wide list, which has to be
 * registered first and finds nothing after its release.
 */
#include "base/Storage/ECompressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/Math/EHash.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/EFileName.h"
#include "base/Text/EString.h"

namespace {

constexpr int32_t kZipLevel = 2;
// The zip bound of one full part: 2 x 8 MiB + 128 + 65,536.
constexpr int64_t kMultiZipPartBound = 2 * int64_t{kContainerPartSize} + 128 + 65536;

// zlib rejects null buffers even for zero lengths; this stands in for them.
uint8_t g_emptyByte = 0;

// Level 0, which zlib takes as storing without compression, cannot get through. A negative level
// passes unchanged: -1 is zlib's default, and a level zlib does not know makes Compress return -1.
int32_t ZipLevel(int32_t level) { return level >= 0 && level <= 2 ? kZipLevel : level; }

bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a);
    const unsigned char cb = static_cast<unsigned char>(*b);
    const unsigned char la = ca >= 'A' && ca <= 'Z' ? ca + ('a' - 'A') : ca;
    const unsigned char lb = cb >= 'A' && cb <= 'Z' ? cb + ('a' - 'A') : cb;
    // The comparison comes before the test for the end, so a shorter string ends the loop at its
    // terminating zero and neither pointer runs past it. Only ASCII letters are folded.
    if (la != lb) return false;
    if (la == 0) return true;
  }
}

// A thread-heap block (freed with ThreadHeapFree) given by heap, or by the
// thread's current heap when heap is null.
uint8_t* AllocFrom(TEHeap* heap, size_t size) {
  if (!heap) return static_cast<uint8_t*>(ThreadHeapAlloc(size));
  TEHeapScopeGuard scope(heap);
  return static_cast<uint8_t*>(ThreadHeapAlloc(size));
}

// The process-wide compressor list; filled and emptied on the main thread at
// start-up and shut-down, only read in between.
constexpr int32_t kListCapacity = 3;
TECompressor* g_compressors[kListCapacity] = {};
int32_t g_compressorCount = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Compressors

int64_t TECompressor::GetMaxCompressedSize(int32_t n) { return n; }

int32_t TEZipCompressor::Compress(const void* source, int32_t length, void* destination, int32_t capacity,
                                  int32_t level) {
  if (length < 0 || capacity < 0 || (length > 0 && !source) || (capacity > 0 && !destination)) return -1;
  uLongf produced = static_cast<uLongf>(capacity);
  const int result = compress2(capacity > 0 ? static_cast<Bytef*>(destination) : &g_emptyByte, &produced,
                               length > 0 ? static_cast<const Bytef*>(source) : &g_emptyByte,
                               static_cast<uLong>(length), ZipLevel(level));
  if (result != Z_OK || produced > static_cast<uLongf>(capacity)) return -1;
  return static_cast<int32_t>(produced);
}

int32_t TEZipCompressor::Decompress(const void* source, int32_t length, void* destination, int32_t capacity) {
  if (length <= 0 || capacity < 0 || !source || (capacity > 0 && !destination)) return -1;
  // uncompress2 inflates into its own scratch byte when the capacity is 0.
  uLongf produced = static_cast<uLongf>(capacity);
  uLong consumed = static_cast<uLong>(length);
  const int result =
      uncompress2(static_cast<Bytef*>(destination), &produced, static_cast<const Bytef*>(source), &consumed);
  // Bytes after the end of the stream are damage as well (a cut-off trailer,
  // a wrong part length).
  if (result != Z_OK || consumed != static_cast<uLong>(length) || produced > static_cast<uLongf>(capacity))
    return -1;
  return static_cast<int32_t>(produced);
}

int64_t TEZipCompressor::GetMaxCompressedSize(int32_t n) {
  if (n < 0) return -1;
  // Computed in 64 bits: from n = 1,073,708,992 on the sum no longer fits in an int32_t, and
  // CompressBuffer needs the true value to refuse it.
  return 2 * int64_t{n} + 128 + 65536;
}

int32_t TEMultiZipCompressor::Compress(const void* source, int32_t length, void* destination,
                                       int32_t capacity, int32_t level) {
  if (length < 0 || capacity < kContainerHeaderSize || !destination || (length > 0 && !source)) return -1;
  // Rounds up: 20,000,000 bytes give (20,000,000 + 8,388,607) / 8,388,608 = 3 parts, two of
  // 8,388,608 bytes and a last one of 3,222,784.
  const int64_t parts = (int64_t{length} + kContainerPartSize - 1) / kContainerPartSize;
  if (parts > kMaxMultiZipParts) return -1;  // the header has no room for more part lengths

  uint8_t header[kContainerHeaderSize] = {};
  header[0] = 'r';
  header[1] = 'z';
  header[2] = 'm';
  header[3] = static_cast<uint8_t>(parts);
  StoreLE32(header + 4, static_cast<uint32_t>(length));

  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(destination) + kContainerHeaderSize;
  int32_t remaining = capacity - kContainerHeaderSize;
  int32_t left = length;
  for (int32_t i = 0; i < parts; ++i) {
    const int32_t chunk = std::min(left, kContainerPartSize);
    // The qualified name calls the single-stream version; a plain virtual call would come back to
    // this override. The room left shrinks with each part, so the parts together stay within
    // capacity.
    const int32_t produced = TEZipCompressor::Compress(in, chunk, out, remaining, level);
    if (produced < 0) return -1;
    StoreLE32(header + 8 + 4 * i, static_cast<uint32_t>(produced));
    out += produced;
    remaining -= produced;
    in += chunk;
    left -= chunk;
  }
  // The header is written last, since the part lengths are known only now; a failed part leaves
  // the first 128 bytes of destination untouched.
  std::memcpy(destination, header, sizeof header);
  return capacity - remaining;
}

int64_t TEMultiZipCompressor::GetMaxCompressedSize(int32_t n) {
  if (n < 0) return -1;
  const int64_t parts = (int64_t{n} + kContainerPartSize - 1) / kContainerPartSize;
  return parts * kMultiZipPartBound + kContainerHeaderSize;
}

// ---------------------------------------------------------------------------
// The compressor list

void RegisterCompressors() {
  if (g_compressorCount != 0) return;
  g_compressors[0] = new TERZXCompressor;
  g_compressors[1] = new TEMultiZipCompressor;
  g_compressors[2] = new TEZipCompressor;
  // The count is 3 even when one of the allocations gave null, so an entry within the count can be
  // null and GetCompressor can return null for a valid index.
  g_compressorCount = kListCapacity;
}

void ReleaseCompressors() {
  for (int32_t i = 0; i < g_compressorCount; ++i) {
    delete g_compressors[i];
    g_compressors[i] = nullptr;
  }
  g_compressorCount = 0;
}

int32_t GetCompressorCount() { return g_compressorCount; }

TECompressor* GetCompressor(int32_t index) {
  return index >= 0 && index < g_compressorCount ? g_compressors[index] : nullptr;
}

TECompressor* FindCompressor(const char* name) {
  if (!name) return nullptr;
  const char* dot = std::strrchr(name, '.');
  // town.old.rzm is looked up as .rzm. A name without a dot matches none of the three compressors,
  // whose extensions all begin with one.
  const char* key = dot ? dot : name;
  for (int32_t i = 0; i < g_compressorCount; ++i)
    if (g_compressors[i] && EqualsNoCase(g_compressors[i]->GetExtension(), key)) return g_compressors[i];
  return nullptr;
}

// For a.map the files tried are a.map.rzx, a.map.rzm and a.map.rzf, so the first wins when several
// exist. name must not point into out, which is cleared before name is read.
TECompressor* FindCompressedFile(TEString& out, const char* name) {
  out.Clear();
  if (!name) return nullptr;
  for (int32_t i = 0; i < g_compressorCount; ++i) {
    if (!g_compressors[i]) continue;  // could not be created
    out = name;
    out.AppendCString(g_compressors[i]->GetExtension());
    if (FileExists(out.CStr())) return g_compressors[i];
  }
  out.Clear();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Buffers

int64_t MaxInflatedSize(int64_t length) { return length > 0 ? length * 1032 : 0; }

HRESULT CompressBuffer(TECompressor* compressor, const void* source, int32_t n, uint8_t** out,
                       int32_t* outSize) {
  if (outSize) *outSize = 0;
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!compressor || n < 0 || (n > 0 && !source)) return E_FAIL;
  // Refused by the container anyway: spare the allocation of its bound.
  if (compressor->IsMultiPart() && n > kMaxMultiZipParts * kContainerPartSize) return E_FAIL;
  const int64_t capacity = compressor->GetMaxCompressedSize(n);
  const bool prefix = compressor->HasSizePrefix();
  const int64_t offset = prefix ? 4 : 0;
  // The sum covers prefix, worst case and trailer and must fit an int32_t, as must the size
  // returned. For 1,000 bytes through the zip compressor it is 67,664 + 4 + 16 = 67,684.
  if (capacity < 0 || capacity + offset + kTrailerSize > INT32_MAX) return E_FAIL;

  uint8_t* buffer =
      static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(capacity + offset + kTrailerSize)));
  if (!buffer) return E_FAIL;
  const int32_t produced =
      compressor->Compress(source, n, buffer + offset, static_cast<int32_t>(capacity), kZipLevel);
  if (produced < 0 || produced > capacity) {
    ThreadHeapFree(buffer);
    return E_FAIL;
  }
  if (prefix) StoreLE32(buffer, static_cast<uint32_t>(n));
  const int32_t length = produced + static_cast<int32_t>(offset);
  // The CRC covers the prefix as well as the stream. If 1,000 bytes compress to 300, the trailer
  // goes to offset 304 and the size returned is 320; the block itself keeps its full allocated
  // size.
  AppendBufferTrailer(buffer, static_cast<size_t>(length));
  *out = buffer;
  if (outSize) *outSize = length + kTrailerSize;
  return S_OK;
}

int32_t DecompressBuffer(TEHeap* heap, uint8_t** destination, TECompressor* compressor, const void* source,
                         int32_t length, int32_t* size, bool hasPrefix) {
  // A failure leaves *destination as the caller set it but overwrites *size with -1, so a capacity
  // has to be set again before another call.
  const auto fail = [size] {
    if (size) *size = -1;
    return -1;
  };
  if (!destination || !compressor || !source || length < 0) return fail();
  const uint8_t* in = static_cast<const uint8_t*>(source);
  int64_t expected = 0;
  if (hasPrefix) {
    if (length < 4) return fail();
    expected = LoadLE32(in);
    in += 4;
    length -= 4;
    // A size no stream of this length could fill is damage; refusing it here
    // keeps a bad word from allocating up to 4 GiB.
    if (expected > INT32_MAX || expected > MaxInflatedSize(length)) return fail();
  } else {
    if (!size || *size < 0) return fail();
    expected = *size;
  }

  uint8_t* target = *destination;
  const bool allocated = target == nullptr;
  if (allocated) {
    // Without a prefix the size is a capacity: more than the stream could
    // produce is never needed.
    expected = std::min(expected, MaxInflatedSize(length));
    target = AllocFrom(heap, static_cast<size_t>(expected));
    if (!target) return fail();
  }
  const int32_t produced = compressor->Decompress(in, length, target, static_cast<int32_t>(expected));
  // Without a prefix a shorter result is fine, since the size was only a capacity. Only a block
  // allocated here is freed; a caller's own block may hold partly inflated bytes after a failure.
  if (produced < 0 || (hasPrefix && produced != expected)) {
    if (allocated) ThreadHeapFree(target);
    return fail();
  }
  *destination = target;
  if (size) *size = produced;
  return produced;
}

int32_t DecompressSingleStream(TEHeap* heap, const void* data, int32_t length, TECompressor* compressor,
                               uint8_t** out) {
  if (!out) return -1;
  *out = nullptr;
  if (!data || !compressor || length < 0) return -1;
  uint32_t stored = 0;
  // A block without a trailer is accepted and inflated whole. If damage hides the magic words, the
  // 16 trailer bytes stay behind the stream and Decompress refuses them as extra input.
  if (BufferHasTrailer(data, static_cast<size_t>(length), &stored)) {
    length -= kTrailerSize;
    if (Crc32Buffer(kCrcStart, static_cast<size_t>(length), data) != stored) return -1;
  }
  uint8_t* inflated = nullptr;
  // A size prefix is assumed whatever HasSizePrefix says, so a .rzm block belongs in
  // DecompressMultiZip.
  const int32_t produced = DecompressBuffer(heap, &inflated, compressor, data, length, nullptr, true);
  if (produced < 0) return -1;
  *out = inflated;
  return produced;
}

// ---------------------------------------------------------------------------
// Containers

int64_t TEContainerHeader::PartOffset(int32_t i) const {
  int64_t offset = kContainerHeaderSize;
  // With part sizes 100 and 250, part 1 starts at 228 and index 2 gives 478, the end of the parts;
  // a larger index gives the same end.
  for (int32_t k = 0; k < i && k < partCount; ++k) offset += partSizes[k];
  return offset;
}

int32_t TEContainerHeader::PartInflatedSize(int32_t i) const {
  if (i < 0 || i >= partCount) return 0;
  // For an inflatedSize of 20,000,000, part 2 gets 20,000,000 - 16,777,216 = 3,222,784. After
  // ParseRzxHeader inflatedSize is still 0, so every part gives 0 here.
  const int64_t rest = int64_t{inflatedSize} - int64_t{i} * kContainerPartSize;
  return static_cast<int32_t>(std::clamp<int64_t>(rest, 0, kContainerPartSize));
}

namespace {

// Tag, part count within 1..maxParts, part sizes from offset `sizes`.
bool ParseParts(const uint8_t* b, const char* tag, int32_t maxParts, int32_t sizes, TEContainerHeader* out) {
  // The sums below start from what out already holds, so the callers pass a new header. Both slot
  // tables can reach byte 128 (8 + 4 x 30 and 4 + 4 x 31), so 128 bytes must be readable.
  if (std::memcmp(b, tag, 3) != 0) return false;
  const int32_t parts = b[3];
  if (parts < 1 || parts > maxParts) return false;
  out->partCount = parts;
  for (int32_t i = 0; i < parts; ++i) {
    const uint32_t partSize = LoadLE32(b + sizes + 4 * i);
    out->partSizes[i] = partSize;
    out->partsSize += partSize;
    out->largestPart = std::max(out->largestPart, partSize);
  }
  return true;
}

}  // namespace

HRESULT ParseMultiZipHeader(const void* header, int64_t fileSize, TEContainerHeader* out) {
  if (!out) return E_FAIL;
  *out = TEContainerHeader{};
  if (!header || fileSize <= kContainerHeaderSize) return E_FAIL;
  const uint8_t* b = static_cast<const uint8_t*>(header);
  TEContainerHeader h;
  if (!ParseParts(b, "rzm", kMaxMultiZipParts, 8, &h)) return E_FAIL;
  h.inflatedSize = LoadLE32(b + 4);
  // Ties the count to the length, so each part has at least one byte to produce and inflatedSize
  // is at most 30 x 8,388,608 = 251,658,240, which fits an int32_t.
  if ((int64_t{h.inflatedSize} + kContainerPartSize - 1) / kContainerPartSize != h.partCount) return E_FAIL;
  for (int32_t offset = 8 + 4 * h.partCount; offset < kContainerHeaderSize; ++offset)
    if (b[offset] != 0) return E_FAIL;
  for (int32_t i = 0; i < h.partCount; ++i)
    if (h.PartInflatedSize(i) > MaxInflatedSize(h.partSizes[i])) return E_FAIL;
  // The exact sum puts each part and the trailer inside the file, which lets DecompressMultiZip
  // use the offsets and sizes without further checks.
  if (kContainerHeaderSize + h.partsSize + kTrailerSize != fileSize) return E_FAIL;
  *out = h;
  return S_OK;
}

HRESULT ParseRzxHeader(const void* header, int64_t fileSize, TEContainerHeader* out) {
  if (!out) return E_FAIL;
  *out = TEContainerHeader{};
  if (!header || fileSize <= kContainerHeaderSize) return E_FAIL;
  TEContainerHeader h;
  if (!ParseParts(static_cast<const uint8_t*>(header), "rzx", kMaxRzxParts, 4, &h)) return E_FAIL;
  if (kContainerHeaderSize + h.partsSize != fileSize) return E_FAIL;
  *out = h;
  return S_OK;
}

int32_t DecompressMultiZip(TEHeap* heap, const void* data, int32_t length, uint8_t** out) {
  if (!out) return -1;
  *out = nullptr;
  if (!data || length < 0) return -1;
  TEContainerHeader h;
  if (Failed(ParseMultiZipHeader(data, length, &h))) return -1;
  uint32_t stored = 0;
  if (!BufferHasTrailer(data, static_cast<size_t>(length), &stored) ||
      Crc32Buffer(kCrcStart, static_cast<size_t>(length - kTrailerSize), data) != stored)
    return -1;

  uint8_t* inflated = AllocFrom(heap, h.inflatedSize);
  if (!inflated) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  TEZipCompressor zip;
  for (int32_t i = 0; i < h.partCount; ++i) {
    const int32_t share = h.PartInflatedSize(i);
    const int32_t produced = zip.Decompress(in + h.PartOffset(i), static_cast<int32_t>(h.partSizes[i]),
                                            inflated + int64_t{i} * kContainerPartSize, share);
    // Catches both a failed part (-1) and one that inflates to less than its share, which would
    // leave a gap of unset bytes in the block.
    if (produced != share) {
      ThreadHeapFree(inflated);
      return -1;
    }
  }
  *out = inflated;
  return static_cast<int32_t>(h.inflatedSize);
}
