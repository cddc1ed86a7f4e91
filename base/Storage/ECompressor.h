// Compressors and the compressed file forms.
//
// A compressor is a small stateless object standing for one compressed form:
// it names the form's file extension and compresses and decompresses buffers
// with zlib (always level 2). Three are registered at base-library start-up, in
// this order, which every lookup follows:
//   TERZXCompressor       ".rzx"  single stream with size prefix (as ".rzf")
//   TEMultiZipCompressor  ".rzm"  8 MiB parts behind a 128-byte header
//   TEZipCompressor       ".rzf"  single stream with size prefix
//
// Single-stream form (what CompressBuffer makes with a prefixed compressor):
//   uncompressed length n (LE32), one zlib stream, pack data trailer.
// ".rzm" form: "rzm", part count p = ceil(n / 8 MiB) (one byte), n (LE32), the
//   compressed length of each part (LE32), zeros up to byte 128; the parts back
//   to back, each one zlib stream of 8 MiB of input (the last takes the rest);
//   the pack data trailer.
// ".rzx" form (read, never written): "rzx", part count (one byte, at least 1),
//   the compressed length of each part (LE32), the rest of the 128 bytes
//   unread; the parts back to back; no trailer.
//
// Every routine treats its input as hostile: damaged data gives a failure
// result (-1 or E_FAIL), never a crash or an oversized allocation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/System/ETypes.h"

class TEString;

class TECompressor {
 public:
  TECompressor() = default;
  TECompressor(const TECompressor&) = delete;
  TECompressor& operator=(const TECompressor&) = delete;

  // Null when the heap has no room: `new` then gives null, constructing nothing.
  static void* operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
  static void operator delete(void* block) { ThreadHeapFree(block); }

  // Compresses length bytes into at most capacity bytes; the bytes produced,
  // or -1 when the input does not fit, a length is negative or zlib fails.
  virtual int32_t Compress(const void* source, int32_t length, void* destination, int32_t capacity,
                           int32_t level) = 0;
  // Inflates one zlib stream of exactly length bytes into at most capacity
  // bytes; the bytes produced, or -1 when the stream is damaged, incomplete,
  // followed by other bytes, or inflates to more than capacity.
  virtual int32_t Decompress(const void* source, int32_t length, void* destination, int32_t capacity) = 0;
  // The capacity Compress may need for n input bytes (-1 for a negative n).
  virtual int64_t GetMaxCompressedSize(int32_t n);
  virtual ~TECompressor() = default;
  // The file extension with its dot.
  virtual const char* GetExtension() = 0;
  // Whether CompressBuffer puts the uncompressed length in front.
  virtual bool HasSizePrefix() { return true; }
  virtual bool IsMultiPart() { return false; }
};

// One zlib stream.
class TEZipCompressor : public TECompressor {
 public:
  // Levels 0, 1 and 2 all become level 2; others go to zlib unchanged.
  int32_t Compress(const void* source, int32_t length, void* destination, int32_t capacity,
                   int32_t level) override;
  int32_t Decompress(const void* source, int32_t length, void* destination, int32_t capacity) override;
  // 2n + 128 + 65,536.
  int64_t GetMaxCompressedSize(int32_t n) override;
  const char* GetExtension() override { return ".rzf"; }
};

// The ".rzm" container. Decompress inflates one part (one zlib stream).
class TEMultiZipCompressor : public TEZipCompressor {
 public:
  // Writes the header and the parts; -1 for input of more than 30 parts.
  int32_t Compress(const void* source, int32_t length, void* destination, int32_t capacity,
                   int32_t level) override;
  // ceil(n / 8 MiB) x 16,842,880 + 128: the zip bound of a full part per part,
  // plus the header.
  int64_t GetMaxCompressedSize(int32_t n) override;
  const char* GetExtension() override { return ".rzm"; }
  bool HasSizePrefix() override { return false; }
  bool IsMultiPart() override { return true; }
};

// Names the ".rzx" form; compresses as TEZipCompressor.
class TERZXCompressor : public TEZipCompressor {
 public:
  const char* GetExtension() override { return ".rzx"; }
};

// ---------------------------------------------------------------------------
// The process-wide compressor list.

// Creates the three compressors from the thread's heap and appends them in the
// order ".rzx", ".rzm", ".rzf". Does nothing while the list is filled.
void RegisterCompressors();
// Deletes every registered compressor and empties the list.
void ReleaseCompressors();
int32_t GetCompressorCount();
TECompressor* GetCompressor(int32_t index);  // null outside the list

// The first compressor whose extension equals the name's extension (from its
// last "." on, dot included; the whole name when it has no "."), ignoring
// case; null when none does.
TECompressor* FindCompressor(const char* name);
// For each compressor in list order, out = name + its extension; returns the
// first compressor whose file exists. Null, out empty, when none does.
TECompressor* FindCompressedFile(TEString& out, const char* name);

// ---------------------------------------------------------------------------
// Buffers.

// The most bytes a zlib stream of `length` bytes can inflate to: deflate codes
// at most 258 bytes in 2 bits (1032:1). Size words above it are refused before
// anything is allocated.
int64_t MaxInflatedSize(int64_t length);

// Compresses n bytes with the compressor at level 2 into a new block from the
// thread's heap (free it with ThreadHeapFree): the size prefix when the
// compressor has one, the compressed bytes, the pack data trailer. S_OK with
// the block and its size (size may be null); E_FAIL, *out null, when the
// arguments are bad, the block cannot be had or the compressor fails.
HRESULT CompressBuffer(TECompressor* compressor, const void* source, int32_t n, uint8_t** out,
                       int32_t* outSize);

// Inflates with the compressor. With a prefix the first 4 bytes give the exact
// size e and the stream follows; without, e is *size (the capacity). When
// *destination is null a block of e bytes is allocated from heap (the thread's
// heap when null) as a thread-heap block, freed with ThreadHeapFree; otherwise
// the caller's block must hold e bytes. Returns the bytes produced (also
// stored in *size when given), or -1 when the block is short, e exceeds what
// the stream could produce, the stream is damaged or, with a prefix, does not
// inflate to exactly e bytes; a block allocated here is then freed and
// *destination reset to null. A trailer must be removed first.
int32_t DecompressBuffer(TEHeap* heap, uint8_t** destination, TECompressor* compressor, const void* source,
                         int32_t length, int32_t* size, bool hasPrefix);

// Reads a block in the single-stream form: when it ends in a pack data trailer
// the trailer's CRC is checked and the 16 bytes are left out, then the rest is
// inflated by its size prefix into a new block from heap (the thread's heap
// when null). The inflated size, or -1 (*out null) when the block is damaged.
int32_t DecompressSingleStream(TEHeap* heap, const void* data, int32_t length, TECompressor* compressor,
                               uint8_t** out);

// ---------------------------------------------------------------------------
// Containers.

constexpr int32_t kContainerHeaderSize = 128;
constexpr int32_t kContainerPartSize = 8388608;  // input bytes per ".rzm" part
constexpr int32_t kMaxMultiZipParts = 30;        // part lengths a ".rzm" header holds
constexpr int32_t kMaxRzxParts = 31;             // part lengths a ".rzx" header holds

struct TEContainerHeader {
  int32_t partCount = 0;
  uint32_t inflatedSize = 0;  // ".rzm" only: the total uncompressed length
  uint32_t partSizes[kMaxRzxParts] = {};
  int64_t partsSize = 0;     // sum of the part sizes
  uint32_t largestPart = 0;  // the largest part size

  // File offset of part i (its parts come back to back after the header).
  int64_t PartOffset(int32_t i) const;
  // ".rzm": the bytes part i inflates to (8 MiB, the last part the rest).
  int32_t PartInflatedSize(int32_t i) const;
};

// Checks a ".rzm" header against the size of the whole file, trailer
// included: the tag "rzm", 1 to 30 parts, a part count that matches the
// uncompressed length, zeros after the part sizes, no part that could not
// inflate to its share, and 128 + the part sizes + 16 = fileSize. S_OK with
// *out filled, else E_FAIL.
HRESULT ParseMultiZipHeader(const void* header, int64_t fileSize, TEContainerHeader* out);
// Checks a ".rzx" header against the size of the whole file: the tag "rzx",
// 1 to 31 parts and 128 + the part sizes = fileSize. S_OK or E_FAIL.
HRESULT ParseRzxHeader(const void* header, int64_t fileSize, TEContainerHeader* out);

// Reads a whole ".rzm" file held in memory: the header, the trailer's CRC
// (checked before anything is inflated), then every part inflated to exactly
// its share into one new block from heap (the thread's heap when null). The
// uncompressed length, or -1 (*out null) when the file is damaged.
int32_t DecompressMultiZip(TEHeap* heap, const void* data, int32_t length, uint8_t** out);
