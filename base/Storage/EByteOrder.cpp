/*
 * Reverses the byte order of packed values in place as a layout string directs, and writes and
 * checks a CRC trailer at the end of buffers and files. For the conversion, SwapRepeat and
 * SwapPass call each other for nested groups and share one SwapState, whose position moves forward
 * only and whose stop flag ends all levels at once. For the trailer, StoreTrailer and
 * BufferHasTrailer define the layout, and the stream and file functions build on them. The verify
 * functions compute the CRC over the bytes before the trailer and compare it with the stored one.
 */
#include "base/Storage/EByteOrder.h"

#include <algorithm>
#include <cstring>

#include "base/Math/EHash.h"
#include "base/Storage/EStream.h"

// ---------------------------------------------------------------------------
// Layout conversion

namespace {

// Deeper groups than this stop the conversion instead of recursing further.
constexpr int kMaxGroupDepth = 64;

// Shared by all nesting levels. The position never passes end, and once stopped is set no level
// goes on.
struct SwapState {
  uint8_t* data;
  const uint8_t* end;
  bool stopped;
};

// The ")" that closes the pass starting at layout, or its terminating zero.
const char* FindPassEnd(const char* layout) {
  // Counts the groups opened on the way, so that only an unmatched ")" ends the search. For
  // "s(i)c)i" the first ")" closes the inner group and the second is returned.
  int32_t open = 0;
  for (const char* p = layout;; ++p) {
    if (*p == 0) return p;
    if (*p == '(') {
      ++open;
    } else if (*p == ')') {
      if (open == 0) return p;
      --open;
    }
  }
}

void ReverseValues(SwapState& s, size_t size, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Checked before each value, so an incomplete one at the end stays untouched. With 10 bytes
    // left and three values of 4, two are reversed and the position stops at 8.
    if (static_cast<size_t>(s.end - s.data) < size) {
      s.stopped = true;
      return;
    }
    std::reverse(s.data, s.data + size);
    s.data += size;
  }
}

// Declared ahead because SwapPass and SwapRepeat call each other.
void SwapRepeat(SwapState& s, const char* layout, int64_t passes, int depth);

// One pass over the items from layout up to its ")" or end.
void SwapPass(SwapState& s, const char* layout, int depth) {
  const char* p = layout;
  while (*p && *p != ')' && !s.stopped) {
    int32_t count = 1;
    if (*p >= '0' && *p <= '9') {
      int64_t n = 0;
      while (*p >= '0' && *p <= '9') {
        // Capped at each digit, so a very long number ends at INT32_MAX and the 64-bit product
        // cannot overflow.
        n = std::min<int64_t>(n * 10 + (*p - '0'), INT32_MAX);
        ++p;
      }
      count = static_cast<int32_t>(n);
      // A number with no item behind it has no effect.
      if (*p == 0 || *p == ')') break;
    }
    const char item = *p++;
    switch (item) {
      case 's': ReverseValues(s, 2, count); break;
      case 'i':
      case 'f': ReverseValues(s, 4, count); break;
      case 'q': ReverseValues(s, 8, count); break;
      case 'c':
        if (s.end - s.data < count) {
          // Skipped bytes need no whole values, so a short rest is used up: with 3 bytes left,
          // "8c" moves to end and stops, where a short value would leave the position in place.
          s.data = const_cast<uint8_t*>(s.end);
          s.stopped = true;
        } else {
          s.data += count;
        }
        break;
      case '(':
        if (depth >= kMaxGroupDepth) {
          s.stopped = true;
          break;
        }
        // A count of 0 makes no pass at all, so "0(i)" skips the group.
        SwapRepeat(s, p, count, depth + 1);
        // SwapRepeat walks the group with its own pointer, so p still stands at the group's start
        // and has to be moved past its ")".
        p = FindPassEnd(p);
        if (*p == ')') ++p;
        break;
      // Unknown characters are passed over together with their count: in "2 i" the space takes the
      // 2, and i applies once.
      default: break;
    }
  }
}

// Passes over the layout while data is below end, at most `passes` of them
// (negative: no limit). A pass that moves nothing would repeat forever.
void SwapRepeat(SwapState& s, const char* layout, int64_t passes, int depth) {
  for (int64_t done = 0; !s.stopped && s.data < s.end && (passes < 0 || done < passes); ++done) {
    const uint8_t* before = s.data;
    SwapPass(s, layout, depth);
    if (s.data == before) break;
  }
}

}  // namespace

// Returns the position where the conversion ended; a repeat of 0 or less means until the data runs
// out. With 8 bytes and "si", the first pass converts 2 + 4 bytes and the second converts 2 more,
// then finds nothing left for i.
uint8_t* SwapByLayout(uint8_t* data, const uint8_t* end, const char* layout, int32_t repeat,
                      const char** layoutEnd) {
  if (!layout) {
    if (layoutEnd) *layoutEnd = nullptr;
    return data;
  }
  // Set before the data is checked, so a caller can step through a layout even when there is
  // nothing to convert.
  if (layoutEnd) *layoutEnd = FindPassEnd(layout);
  if (!data || !end || end <= data) return data;
  SwapState state{data, end, false};
  SwapRepeat(state, layout, repeat > 0 ? repeat : -1, 0);
  return state.data;
}

// ---------------------------------------------------------------------------
// Pack data trailer

namespace {

constexpr int32_t kCrcChunk = 10000;

// Reads count bytes from the file's current position and carries the register from piece to piece;
// 25000 bytes take at least three reads. The result is written only on success.
HRESULT CrcOfOpenFile(TEFileStream& file, int32_t count, uint32_t* crc) {
  uint8_t chunk[kCrcChunk];
  uint32_t reg = kCrcStart;
  while (count > 0) {
    const int32_t want = std::min(count, kCrcChunk);
    const int32_t got = file.Read(chunk, want);
    // A failed read, or a file that became shorter while it was read.
    if (got <= 0) return E_FAIL;
    reg = Crc32Buffer(reg, static_cast<size_t>(got), chunk);
    count -= got;
  }
  *crc = reg;
  return S_OK;
}

}  // namespace

// Writes 16 bytes in little-endian order on any machine. The last word is zero, and
// BufferHasTrailer does not look at it.
void StoreTrailer(void* out, uint32_t crc) {
  uint8_t* b = static_cast<uint8_t*>(out);
  StoreLE32(b, kTrailerMagic1);
  StoreLE32(b + 4, kTrailerMagic2);
  StoreLE32(b + 8, crc);
  StoreLE32(b + 12, 0);
}

// The buffer must have room for the trailer behind length. The CRC covers just the first length
// bytes.
void AppendBufferTrailer(void* data, size_t length) {
  StoreTrailer(static_cast<uint8_t*>(data) + length, Crc32Buffer(kCrcStart, length, data));
}

// Here length includes the trailer. The size test comes first, since a shorter buffer would put t
// before its start.
bool BufferHasTrailer(const void* data, size_t length, uint32_t* crc) {
  if (!data || length < static_cast<size_t>(kTrailerSize)) return false;
  const uint8_t* t = static_cast<const uint8_t*>(data) + length - kTrailerSize;
  if (LoadLE32(t) != kTrailerMagic1 || LoadLE32(t + 4) != kTrailerMagic2) return false;
  if (crc) *crc = LoadLE32(t + 8);
  return true;
}

// S_FALSE means that no trailer was found. Failed does not catch it, so callers have to compare
// with S_OK.
HRESULT ReadStreamTrailer(TEStream* stream, uint32_t* crc) {
  if (!stream) return S_FALSE;
  const int32_t size = stream->GetSize();
  if (size < kTrailerSize) return S_FALSE;
  if (stream->Seek(-kTrailerSize, TEStream::kSeekEnd) != size - kTrailerSize) return S_FALSE;
  uint8_t trailer[kTrailerSize];
  if (stream->Read(trailer, kTrailerSize) != kTrailerSize) return S_FALSE;
  uint32_t stored = 0;
  if (!BufferHasTrailer(trailer, sizeof trailer, &stored)) return S_FALSE;
  if (crc) *crc = stored;
  return S_OK;
}

HRESULT ReadFileTrailer(const char* path, uint32_t* crc) {
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return E_FAIL;
  return ReadStreamTrailer(&file, crc);
}

HRESULT HasTrailer(TEStream* stream, bool* hasTrailer) {
  if (!stream) return E_FAIL;
  const HRESULT found = ReadStreamTrailer(stream, nullptr);
  // A missing trailer is an answer, not an error: the function still returns S_OK.
  if (hasTrailer) *hasTrailer = found == S_OK;
  return S_OK;
}

HRESULT HasTrailer(const char* path, bool* hasTrailer) {
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return E_FAIL;
  return HasTrailer(&file, hasTrailer);
}

HRESULT FileCrc(const char* path, uint32_t* crc, bool wholeFile) {
  bool trailer = false;
  if (!wholeFile && Failed(HasTrailer(path, &trailer))) return E_FAIL;
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return E_FAIL;
  int32_t count = file.GetSize();
  if (count < 0) return E_FAIL;
  // Leaves the trailer out, so that the result can equal the CRC AppendTrailer took before it
  // wrote one.
  if (trailer) count -= kTrailerSize;
  if (count < 0) return E_FAIL;  // the file became shorter since
  uint32_t reg = 0;
  if (Failed(CrcOfOpenFile(file, count, &reg))) return E_FAIL;
  if (crc) *crc = reg;
  return S_OK;
}

HRESULT AppendTrailer(const char* path) {
  uint32_t crc = 0;
  // Taken before the write and over the whole file, so a trailer already there counts as content.
  if (Failed(FileCrc(path, &crc, true))) return E_FAIL;
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeWrite, path, false))) return E_FAIL;
  if (file.Seek(0, TEStream::kSeekEnd) < 0) return E_FAIL;
  uint8_t trailer[kTrailerSize];
  StoreTrailer(trailer, crc);
  return file.Write(trailer, kTrailerSize) == kTrailerSize ? S_OK : E_FAIL;
}

HRESULT VerifyFileTrailer(const char* path, bool* matches) {
  uint32_t stored = 0;
  // Compares with S_OK because a file without a trailer gives S_FALSE, which would leave stored at
  // 0.
  if (ReadFileTrailer(path, &stored) != S_OK) return E_FAIL;
  uint32_t computed = 0;
  if (Failed(FileCrc(path, &computed, false))) return E_FAIL;
  if (matches) *matches = computed == stored;
  return S_OK;
}

// S_OK says only that the check could be made; the outcome is in matches. A negative length is
// refused before it is converted to size_t.
HRESULT VerifyBufferTrailer(int32_t length, const void* data, bool* matches) {
  uint32_t stored = 0;
  if (length < kTrailerSize || !BufferHasTrailer(data, static_cast<size_t>(length), &stored)) return E_FAIL;
  const uint32_t computed = Crc32Buffer(kCrcStart, static_cast<size_t>(length - kTrailerSize), data);
  if (matches) *matches = computed == stored;
  return S_OK;
}
