/*
 * Writes and reads archives in which values are filed under integer ids. A chunk is a directory of
 * id and offset pairs followed by its data, with offsets counted from the first data byte; nested
 * objects, lists and explicit chunks lie as chunks inside their parent's data. The writer gathers
 * each open depth in a buffer of its own and folds a child into its parent on leaving, so the
 * target stream is written only by Complete. The reader loads a chunk's directory on entering and
 * looks ids up there. Both keep the entries of open chunks in one directory object that works as a
 * stack.
 */
#include "base/Storage/EStorageStream.h"

#include <cstring>
#include <typeinfo>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EEmbeddedClasses.h"
#include "base/System/EDebug.h"
#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "base/Text/ETextFile.h"

namespace {

constexpr int32_t kMaxNarrowEntries = 127;
constexpr int32_t kMaxInt32 = 0x7FFFFFFF;

// Bytes a reader may fetch per byte of its source (on top of a fixed
// allowance): generous for readers that look values up more than once, small
// enough that archives whose offsets point back at shared values cannot make
// reading explode.
constexpr int64_t kReadBudgetFactor = 16;
constexpr int64_t kReadBudgetAllowance = 1 << 16;

// Takes the bit pattern, not the numeric value: 1.0f gives 0x3F800000. Copying through memcpy
// avoids the undefined behaviour of reading a float through an integer pointer.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}
float BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Narrow entries take two bytes, one for the id and one for the offset. Id 5 at offset 255 is
// narrow; the same id at offset 256 needs the wide form.
bool IsNarrow(const TEStorageChunkEntry& e) { return e.id >= 0 && e.id <= 127 && e.offset >= 0 && e.offset <= 255; }

// Splits the entries into narrow and wide forms. A head byte names at most 127
// narrow entries; entries past that are written wide, which readers accept.
void CountForms(const TEStorageChunkEntry* entries, int32_t n, int32_t* narrow, int32_t* wide) {
  int32_t narrowCount = 0;
  for (int32_t i = 0; i < n; ++i)
    if (narrowCount < kMaxNarrowEntries && IsNarrow(entries[i])) ++narrowCount;
  *narrow = narrowCount;
  *wide = n - narrowCount;
}

int64_t DirectorySize(int32_t narrow, int32_t wide) {
  // Head byte, the wide count when there is one, two bytes per narrow entry and eight per wide
  // one. Three narrow entries and one wide give 1 + 4 + 6 + 8 = 19 bytes. The 64-bit result lets
  // callers compare it with the 32-bit limit.
  return 1 + (wide ? 4 : 0) + 2 * static_cast<int64_t>(narrow) + 8 * static_cast<int64_t>(wide);
}

// Encodes the directory of n entries (narrow ones first, both in filing order).
void EncodeDirectory(const TEStorageChunkEntry* entries, int32_t n, int32_t narrow, int32_t wide, uint8_t* out) {
  *out++ = static_cast<uint8_t>(narrow | (wide ? 0x80 : 0));
  if (wide) {
    StoreLE32(out, static_cast<uint32_t>(wide));
    out += 4;
  }
  // Both forms are filled in one pass, so the wide part starts where the narrow ones will end.
  uint8_t* wideOut = out + 2 * narrow;
  // Counts down the narrow places so that the choice per entry matches CountForms: the first
  // entries that fit become narrow, up to the counted number. A different choice here would
  // overrun the space sized by DirectorySize.
  int32_t narrowLeft = narrow;
  for (int32_t i = 0; i < n; ++i) {
    const TEStorageChunkEntry& e = entries[i];
    if (narrowLeft > 0 && IsNarrow(e)) {
      --narrowLeft;
      *out++ = static_cast<uint8_t>(e.id);
      *out++ = static_cast<uint8_t>(e.offset);
    } else {
      StoreLE32(wideOut, static_cast<uint32_t>(e.id));
      StoreLE32(wideOut + 4, static_cast<uint32_t>(e.offset));
      wideOut += 8;
    }
  }
}

// The enumeration field zero-extended to 32 bits; 0 for an unknown width.
uint32_t LoadEnum(const void* field, int32_t width) {
  switch (width) {
    case 1: {
      uint8_t v;
      std::memcpy(&v, field, 1);
      return v;
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, field, 2);
      return v;
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, field, 4);
      return v;
    }
    default:
      return 0;
  }
}

// Keeps the low bytes of the value for the narrower widths. An unknown width leaves the field
// untouched.
void StoreEnum(void* field, int32_t width, uint32_t value) {
  switch (width) {
    case 1: {
      const uint8_t v = static_cast<uint8_t>(value);
      std::memcpy(field, &v, 1);
      break;
    }
    case 2: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(field, &v, 2);
      break;
    }
    case 4:
      std::memcpy(field, &value, 4);
      break;
    default:
      break;
  }
}

void ReportNegativeProperty(int32_t id) { DebugPrintf("Invalid Property ID (ID:%d)", kDebugError, id); }

// The first index in [first, count) whose id is not below `id` (count when
// none); the entries are sorted by id.
int32_t FirstEntryNotBelow(const TEStorageChunkEntry* entries, int32_t first, int32_t count, int32_t id) {
  // Halves the range until it is empty. For ids 1, 4, 4, 9 and a search for 4, the range shrinks
  // from [0, 4) to [0, 2), [0, 1) and [1, 1), giving index 1: among equal ids the one filed first
  // is found.
  int32_t low = first;
  int32_t high = count;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (entries[middle].id < id)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

// Sorts n entries by id, equal ids in their filing order. Chunks a writer
// made are nearly sorted: classes file their ids in ascending order, but a
// resource files its data-place ids (19, 1) after its fields, and entries
// written wide (ids from 128, offsets past 255) follow the narrow ones. So
// insertion first, which costs one comparison per entry plus one move per
// place an entry travels; once the moves pass a budget linear in n (other
// data), the rest merges through scratch from the thread's heap. Both keep
// equal ids in order. False, the entries partly sorted, when there is no
// scratch.
bool SortEntries(TEStorageChunkEntry* entries, int32_t n) {
  auto before = [](const TEStorageChunkEntry& a, const TEStorageChunkEntry& b) { return a.id < b.id; };
  // For 10 entries the budget is 552 moves. It is tested only between entries, so a single entry
  // may still travel its whole way after the budget is used up.
  int64_t movesLeft = 4 * static_cast<int64_t>(n) + 512;
  int32_t i = 1;
  for (; i < n && movesLeft >= 0; ++i) {
    const TEStorageChunkEntry entry = entries[i];
    int32_t j = i;
    for (; j > 0 && before(entry, entries[j - 1]); --j) entries[j] = entries[j - 1];
    entries[j] = entry;
    movesLeft -= i - j;
  }
  // Reaching the end means that the last entry was placed as well, even if that step overdrew the
  // budget.
  if (i >= n) return true;
  auto* scratch = static_cast<TEStorageChunkEntry*>(ThreadHeapAlloc(sizeof(TEStorageChunkEntry) * n));
  if (!scratch) return false;
  // Merges runs of doubling width over the whole range, starting again at width 1, although
  // insertion has already ordered the front part.
  for (int32_t width = 1; width < n; width *= 2) {
    for (int32_t left = 0; left < n; left += 2 * width) {
      const int32_t middle = left + width < n ? left + width : n;
      const int32_t right = left + 2 * width < n ? left + 2 * width : n;
      // The right run gives its entry only when its id is strictly lower, so on equal ids the left
      // one goes first and filing order survives.
      int32_t a = left, b = middle, out = left;
      while (a < middle && b < right) scratch[out++] = before(entries[b], entries[a]) ? entries[b++] : entries[a++];
      while (a < middle) scratch[out++] = entries[a++];
      while (b < right) scratch[out++] = entries[b++];
    }
    // Each pass ends with the result back in place, because the next pass reads from entries
    // again.
    std::memcpy(entries, scratch, sizeof(TEStorageChunkEntry) * n);
  }
  ThreadHeapFree(scratch);
  return true;
}

// Files a chunk's directory entries (narrow ones at p, wide ones after them)
// in the current chunk, sorted by id: appended straight from the bytes into
// the room reserved for them, then sorted there when out of order. False,
// nothing filed, when sorting finds no scratch.
bool FileEntries(TEStorageChunkDirectory* directory, const uint8_t* p, int32_t narrow, int32_t wide) {
  // The caller must have reserved narrow + wide places before, since the entries are appended
  // without growing. start marks where the current chunk's new entries begin, both for the sort
  // and for undoing.
  const int32_t start = directory->GetCount();
  bool sorted = true;
  int32_t last = INT32_MIN;
  for (int32_t i = 0; i < narrow; ++i, p += 2) {
    const int32_t id = p[0];
    // Equal ids still count as sorted; only a step down forces a sort.
    sorted &= id >= last;
    last = id;
    directory->AppendReserved(id, p[1]);
  }
  for (int32_t i = 0; i < wide; ++i, p += 8) {
    const int32_t id = static_cast<int32_t>(LoadLE32(p));
    sorted &= id >= last;
    last = id;
    directory->AppendReserved(id, static_cast<int32_t>(LoadLE32(p + 4)));
  }
  if (sorted || SortEntries(directory->GetEntriesFrom(start), narrow + wide)) return true;
  directory->TruncateTo(start);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Comparisons

bool IsIdentityQuat(const TEQuaternion& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

// Written as a negated equality so that a vector with a NaN component counts as different and is
// therefore stored.
bool Vector3Differs(const TEVector3& a, const TEVector3& b) { return !(a.x == b.x && a.y == b.y && a.z == b.z); }

bool IsZeroVector3(const TEVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

void ReportDuplicateProperty(int32_t id) { DebugPrintf("Property Double Defined (ID:%d)", kDebugError, id); }

// ---------------------------------------------------------------------------
// Chunk directory

bool TEStorageChunkDirectory::GrowEntries(int32_t n) {
  // Negative counts are refused, and so are those whose sum with count_ would overflow 32 bits.
  if (n < 0 || n > kMaxInt32 - count_) return false;
  const int32_t needed = count_ + n;
  if (needed <= capacity_) return true;
  int32_t capacity = capacity_;
  // The growth step is repeated until the request fits; if a step brings no growth, the needed
  // count itself is taken, so the loop ends.
  while (capacity < needed) {
    const int32_t grown = TEGrowCapacity(capacity);
    capacity = grown > capacity ? grown : needed;
  }
  // Keeps the byte count of the allocation from wrapping where size_t is 32 bits wide.
  if (static_cast<size_t>(capacity) > SIZE_MAX / sizeof(TEStorageChunkEntry)) return false;
  void* block = ThreadHeapRealloc(entries_, static_cast<size_t>(capacity) * sizeof(TEStorageChunkEntry));
  if (!block) return false;
  // The members change only after the allocation succeeded, so a false result leaves pointer and
  // capacity as they were.
  entries_ = static_cast<TEStorageChunkEntry*>(block);
  capacity_ = capacity;
  return true;
}

// cursor_ stands one past the entry found last, which makes the entry at the cursor the next one
// in id order. With ids 3, 7, 9 and 9 just found, cursor_ is 3; asking for 7 then hits index 1 and
// moves the cursor to 2. The shortcuts rely on the entries being sorted by id.
bool TEStorageChunkDirectory::SearchEntry(int32_t id, int32_t* offset) {
  // The entry before the last one found: values read in reverse order cost
  // one comparison more, not a search.
  if (cursor_ - 2 >= first_ && cursor_ - 2 < count_ && entries_[cursor_ - 2].id == id) {
    *offset = entries_[cursor_ - 2].offset;
    --cursor_;
    return true;
  }
  // Absent between the entries around the cursor: the common miss of a
  // value left at its default, read in filing order.
  if (cursor_ >= first_ && cursor_ <= count_ && (cursor_ == first_ || entries_[cursor_ - 1].id < id) &&
      (cursor_ == count_ || entries_[cursor_].id > id))
    return false;
  // The general case searches the current chunk only, from first_ to count_. A miss leaves the
  // cursor where it was, so the following ids still profit from it.
  const int32_t i = FirstEntryNotBelow(entries_, first_, count_, id);
  if (i == count_ || entries_[i].id != id) return false;
  cursor_ = i + 1;
  *offset = entries_[i].offset;
  return true;
}

// Looks an id up like a search does but leaves the cursor alone, so asking about a value does not
// disturb the order of the reads around it.
bool TEStorageChunkDirectory::PeekEntry(int32_t id, int32_t* offset) const {
  if (cursor_ >= first_ && cursor_ < count_ && entries_[cursor_].id == id) {
    *offset = entries_[cursor_].offset;
    return true;
  }
  // An id above the highest one filed, or an empty chunk, is answered without a search.
  if (id > highestId_ || first_ >= count_) return false;
  const int32_t i = FirstEntryNotBelow(entries_, first_, count_, id);
  if (i == count_ || entries_[i].id != id) return false;
  *offset = entries_[i].offset;
  return true;
}

// Scans linearly because the writer asks here, and its entries stand in filing order, which need
// not be ascending. A binary search would miss entries.
bool TEStorageChunkDirectory::ContainsId(int32_t id) const {
  for (int32_t i = first_; i < count_; ++i)
    if (entries_[i].id == id) return true;
  return false;
}

bool TEStorageChunkDirectory::GrowStack() {
  const int32_t capacity = TEGrowCapacity(stackCapacity_);
  // A capacity that no longer grows is treated as failure; otherwise the caller would push a state
  // past the block.
  if (capacity <= stackCapacity_) return false;
  void* block = ThreadHeapRealloc(stack_, static_cast<size_t>(capacity) * sizeof(TEStorageChunkState));
  if (!block) return false;
  stack_ = static_cast<TEStorageChunkState*>(block);
  stackCapacity_ = capacity;
  return true;
}

void TEStorageChunkDirectory::Release() {
  // Reallocating to size 0 is how blocks are released here. Pointers, counts and capacities are
  // all cleared, which makes a second Release harmless.
  ThreadHeapRealloc(entries_, 0);
  entries_ = nullptr;
  count_ = capacity_ = 0;
  ThreadHeapRealloc(stack_, 0);
  stack_ = nullptr;
  stackCount_ = stackCapacity_ = 0;
  first_ = cursor_ = highestId_ = 0;
}

// ---------------------------------------------------------------------------
// Base interface

TEStorageStream::~TEStorageStream() = default;

// The alias forms forward to the virtual method of the plain form, so a writer or reader needs to
// implement only that one.
void TEStorageStream::SerializeVector3Alias(TEVector3& field, int32_t id) { SerializeVector3(field, id); }
void TEStorageStream::SerializeVector2Alias(TEVector2& field, int32_t id) { SerializeVector2(field, id); }
void TEStorageStream::SerializeFloatAlias(float& field, int32_t id) { SerializeFloat(field, id); }
void TEStorageStream::SerializeFloatAlias2(float& field, int32_t id) { SerializeFloat(field, id); }
// The two limits are dropped here: the value is neither checked nor clamped.
void TEStorageStream::SerializeVector3InRange(TEVector3& field, float, float, int32_t id) {
  SerializeVector3(field, id);
}
// Without an override there is no limit to report, so the largest value is given; the reader
// answers with what its source still holds.
int32_t TEStorageStream::GetAvailableBytes(int32_t) { return kMaxInt32; }

void TEStorageStream::SerializeIntAlias(int32_t& field, int32_t id) { SerializeInt(field, id); }
void TEStorageStream::SerializeIntInRange(int32_t& field, int32_t, int32_t, int32_t id) { SerializeInt(field, id); }

// ---------------------------------------------------------------------------
// Chunk buffers

bool TEArchiveBuffer::Grow(int32_t n) {
  if (n < 0 || n > kMaxInt32 - size) return false;
  const int32_t needed = size + n;
  if (needed <= capacity) return true;
  // Doubling is done in 64 bits so that it cannot overflow before the cap is applied. With
  // capacity 256, size 250 and n 300, 550 bytes are needed; doubling gives 512, which is raised to
  // 550.
  int64_t grown = static_cast<int64_t>(capacity) * 2;
  if (grown < 256) grown = 256;
  if (grown < needed) grown = needed;
  if (grown > kMaxInt32) grown = kMaxInt32;
  void* block = ThreadHeapRealloc(data, static_cast<size_t>(grown));
  if (!block) return false;
  data = static_cast<uint8_t*>(block);
  capacity = static_cast<int32_t>(grown);
  return true;
}

bool TEArchiveBuffer::Append(const void* bytes, int32_t n) {
  if (!Reserve(n)) return false;
  // Skipped for 0 bytes, since bytes may then be null and memcpy must not be given a null pointer.
  if (n > 0) std::memcpy(data + size, bytes, static_cast<size_t>(n));
  size += n;
  return true;
}

void TEArchiveBuffer::Free() {
  ThreadHeapRealloc(data, 0);
  data = nullptr;
  // With the capacity back at 0, the buffer can be grown again from nothing.
  size = capacity = 0;
}

// ---------------------------------------------------------------------------
// Writer

TEWriteStorageStream::TEWriteStorageStream(TEStream* target, uint8_t byteSwapFlag) {
  mode_ = kStorageModeWrite;
  stream_ = target;
  buffers_ = static_cast<TEArchiveBuffer*>(ThreadHeapAlloc(4 * sizeof(TEArchiveBuffer)));
  if (buffers_) {
    bufferCount_ = 4;
    // The block comes as raw memory, so each buffer is set to its empty state before anything
    // reserves room in it. One buffer serves one depth, with index 0 for the root.
    for (int32_t i = 0; i < bufferCount_; ++i) buffers_[i] = TEArchiveBuffer();
  } else {
    Fail();
  }
  // Room for the entries of a typical object up front.
  directory_.ReserveMore(64);
  // Filed like any other byte value: a flag of 0 equals the default and leaves no entry, which
  // TEReadSwapStorageStream reads back as 0.
  SerializeByte(byteSwapFlag, kByteSwapFlagId);
}

TEWriteStorageStream::~TEWriteStorageStream() {
  // Emits the archive if the caller has not, so the target stream must outlive the writer. The
  // result is lost here; a caller that needs it must call Complete itself.
  Complete();
  ThreadHeapRealloc(explicit_, 0);
  directory_.Release();
}

HRESULT TEWriteStorageStream::Complete() {
  // A second call emits nothing and repeats the result of the first.
  if (completed_) return error_;
  // Closes explicit chunks still open at the top. EndChunk refuses when the innermost open chunk
  // is an object, an embedded value or a list; the loop then stops, depth_ stays above 0 and the
  // archive is reported as failed below.
  while (explicitCount_ > 0 && Succeeded(EndChunk(explicit_[explicitCount_ - 1].id))) {
  }
  completed_ = true;
  // An archive that lost a value is still emitted (a valid archive without
  // it); the result reports the loss.
  if (!stream_ || !buffers_ || depth_ != 0) {
    Fail();
  } else {
    const TEStorageChunkEntry* entries = directory_.GetEntries() + directory_.GetFirst();
    const int32_t n = directory_.GetEntryCountOfChunk();
    int32_t narrow, wide;
    CountForms(entries, n, &narrow, &wide);
    const int64_t dirSize = DirectorySize(narrow, wide);
    // 127 narrow entries take 1 + 254 = 255 bytes, so a root directory without wide entries always
    // fits on the stack.
    uint8_t small[256];
    uint8_t* dir = dirSize <= static_cast<int64_t>(sizeof(small))
                       ? small
                       : static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(dirSize)));
    if (!dir || dirSize > kMaxInt32) {
      Fail();
    } else {
      EncodeDirectory(entries, n, narrow, wide, dir);
      const int32_t size = static_cast<int32_t>(dirSize);
      const TEArchiveBuffer& root = buffers_[0];
      // The directory goes first, and the data follows unchanged: its offsets count from the first
      // data byte and so do not depend on the directory's size.
      if (stream_->Write(dir, size) != size || (root.size > 0 && stream_->Write(root.data, root.size) != root.size))
        Fail();
    }
    if (dir && dir != small) ThreadHeapFree(dir);
  }
  for (int32_t i = 0; i < bufferCount_; ++i) buffers_[i].Free();
  ThreadHeapFree(buffers_);
  // A null buffers_ makes CheckId turn away values offered after completion.
  buffers_ = nullptr;
  bufferCount_ = 0;
  return error_;
}

// Gate passed before a value is filed in the current chunk. A negative id fails the archive. A
// repeated id is reported and skipped without failing, so the value filed first stays. Since the
// serializers call this before comparing with a default, a bad id is noticed even when the value
// would not be written.
bool TEWriteStorageStream::CheckId(int32_t id) {
  if (!buffers_) return false;
  if (id < 0) {
    ReportNegativeProperty(id);
    Fail();
    return false;
  }
  // Comparing with the highest id first saves the scan when ids ascend: after 1, 2 and 5, id 7
  // passes at once, while 3 is looked up in the list.
  if (id <= directory_.GetHighestId() && directory_.ContainsId(id)) {
    // repeatedId_ permits one repetition of this id and is used up by it. It is also cleared below
    // when the id turns out not to be filed yet, so the permission never carries over to a later
    // value.
    if (id == repeatedId_) {
      repeatedId_ = -1;
      return true;
    }
    ReportDuplicateProperty(id);
    return false;
  }
  if (id == repeatedId_) repeatedId_ = -1;
  return true;
}

void TEWriteStorageStream::Put(int32_t id, const void* bytes, int32_t n) {
  TEArchiveBuffer& buffer = Current();
  // The entry records the buffer's size before the value is added, which is the value's offset. If
  // either step fails, size has not moved and the chunk's data stays as it was.
  if (!buffer.Reserve(n) || !directory_.AddEntry(id, buffer.size)) {
    Fail();
    return;
  }
  std::memcpy(buffer.data + buffer.size, bytes, static_cast<size_t>(n));
  buffer.size += n;
}

void TEWriteStorageStream::PutWord(int32_t id, uint32_t word) {
  TEArchiveBuffer& buffer = Current();
  if (!buffer.Reserve(4) || !directory_.AddEntry(id, buffer.size)) {
    Fail();
    return;
  }
  // Stored byte by byte as little-endian, whatever the byte order of the machine.
  StoreLE32(buffer.data + buffer.size, word);
  buffer.size += 4;
}

// Answers whether the id has been filed in the current chunk so far. A value that was left out
// because it equalled its default counts as absent.
bool TEWriteStorageStream::HasValue(int32_t id) {
  if (id > directory_.GetHighestId()) return false;
  return directory_.ContainsId(id);
}

void TEWriteStorageStream::SerializeEnum(void* field, int32_t width, int32_t id) {
  if (!CheckId(id)) return;
  // Written even when 0, and always as four bytes: a one-byte field holding 3 becomes 03 00 00 00.
  PutWord(id, LoadEnum(field, width));
}

void TEWriteStorageStream::SerializeEnumDefault(void* field, int32_t width, uint32_t defaultValue, int32_t id) {
  if (!CheckId(id)) return;
  const uint32_t value = LoadEnum(field, width);
  // The comparison uses the zero-extended value, so a default with bits above the field's width
  // never matches and the value is written.
  if (value != defaultValue) PutWord(id, value);
}

void TEWriteStorageStream::SerializeByte(uint8_t& field, int32_t id) {
  // Zero is left out, because the reader gives 0 for a missing byte. The same pairing of omission
  // and read default runs through the typed methods below, so both sides must be given the same
  // default.
  if (!CheckId(id) || field == 0) return;
  Put(id, &field, 1);
}

void TEWriteStorageStream::SerializeByteDefault(uint8_t& field, uint8_t defaultValue, int32_t id) {
  if (!CheckId(id) || field == defaultValue) return;
  Put(id, &field, 1);
}

void TEWriteStorageStream::Serialize8Bytes(uint64_t& field, int32_t id) { Serialize8BytesDefault(field, 0, 0, id); }

void TEWriteStorageStream::Serialize8BytesDefault(uint64_t& field, uint32_t defaultLow, uint32_t defaultHigh,
                                                  int32_t id) {
  if (!CheckId(id)) return;
  // The default comes in halves: high 1 and low 2 stand for 0x100000002. The bytes are stored low
  // word first, which makes them one 8-byte little-endian number.
  if (field == ((static_cast<uint64_t>(defaultHigh) << 32) | defaultLow)) return;
  uint8_t bytes[8];
  StoreLE32(bytes, static_cast<uint32_t>(field));
  StoreLE32(bytes + 4, static_cast<uint32_t>(field >> 32));
  Put(id, bytes, 8);
}

void TEWriteStorageStream::SerializeInt(int32_t& field, int32_t id) {
  // The qualified call goes to this class's method directly, without virtual dispatch.
  TEWriteStorageStream::SerializeIntDefault(field, 0, id);
}

void TEWriteStorageStream::SerializeIntDefault(int32_t& field, int32_t defaultValue, int32_t id) {
  if (!CheckId(id) || field == defaultValue) return;
  PutWord(id, static_cast<uint32_t>(field));
}

void TEWriteStorageStream::SerializeUInt(uint32_t& field, int32_t id) {
  TEWriteStorageStream::SerializeUIntDefault(field, 0, id);
}

void TEWriteStorageStream::SerializeUIntDefault(uint32_t& field, uint32_t defaultValue, int32_t id) {
  if (!CheckId(id) || field == defaultValue) return;
  PutWord(id, field);
}

void TEWriteStorageStream::SerializeFloat(float& field, int32_t id) {
  TEWriteStorageStream::SerializeFloatDefault(field, 0.0f, id);
}

void TEWriteStorageStream::SerializeFloatDefault(float& field, float defaultValue, int32_t id) {
  // A NaN equals nothing and is therefore written, while -0.0f equals a default of 0.0f and is
  // left out, reading back as that default.
  if (!CheckId(id) || field == defaultValue) return;
  PutWord(id, FloatBits(field));
}

void TEWriteStorageStream::SerializeVector2(TEVector2& field, int32_t id) {
  const TEVector2 zero = {0.0f, 0.0f};
  SerializeVector2Default(field, &zero, id);
}

void TEWriteStorageStream::SerializeVector2Default(TEVector2& field, const TEVector2* defaultValue, int32_t id) {
  if (!CheckId(id)) return;
  // A null default stands for the zero vector, as on the reading side.
  const TEVector2 d = defaultValue ? *defaultValue : TEVector2{0.0f, 0.0f};
  if (field.x == d.x && field.y == d.y) return;
  uint8_t bytes[8];
  StoreLE32(bytes, FloatBits(field.x));
  StoreLE32(bytes + 4, FloatBits(field.y));
  Put(id, bytes, 8);
}

void TEWriteStorageStream::SerializeVector3(TEVector3& field, int32_t id) {
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  SerializeVector3Default(field, &zero, id);
}

void TEWriteStorageStream::SerializeVector3Default(TEVector3& field, const TEVector3* defaultValue, int32_t id) {
  if (!CheckId(id)) return;
  const TEVector3 d = defaultValue ? *defaultValue : TEVector3{0.0f, 0.0f, 0.0f};
  if (!Vector3Differs(field, d)) return;
  uint8_t bytes[12];
  StoreLE32(bytes, FloatBits(field.x));
  StoreLE32(bytes + 4, FloatBits(field.y));
  StoreLE32(bytes + 8, FloatBits(field.z));
  Put(id, bytes, 12);
}

void TEWriteStorageStream::SerializeQuat(TEQuaternion& field, int32_t id) {
  // The value left out is the identity, not zero: the reader fills in 0, 0, 0, 1 when the entry is
  // missing.
  if (!CheckId(id) || IsIdentityQuat(field)) return;
  uint8_t bytes[16];
  StoreLE32(bytes, FloatBits(field.x));
  StoreLE32(bytes + 4, FloatBits(field.y));
  StoreLE32(bytes + 8, FloatBits(field.z));
  StoreLE32(bytes + 12, FloatBits(field.w));
  Put(id, bytes, 16);
}

void TEWriteStorageStream::SerializeBool(bool& field, int32_t id) { SerializeBoolDefault(field, false, id); }

void TEWriteStorageStream::SerializeChar(char& field, int32_t id) {
  if (!CheckId(id) || field == 0) return;
  Put(id, &field, 1);
}

void TEWriteStorageStream::SerializeBoolDefault(bool& field, bool defaultValue, int32_t id) {
  if (!CheckId(id) || field == defaultValue) return;
  // Stored as exactly 0 or 1 instead of copying the bool's own memory.
  const uint8_t byte = field ? 1 : 0;
  Put(id, &byte, 1);
}

void TEWriteStorageStream::SerializeBytes(void* data, int32_t length, int32_t id, const char*) {
  // Length 0 is valid and files nothing, even with null data, whereas a negative length or null
  // data fails the archive. No length is stored, so the reader has to ask for the same number of
  // bytes.
  if (!CheckId(id) || length == 0) return;
  if (length < 0 || !data) {
    Fail();
    return;
  }
  Put(id, data, length);
}

HRESULT TEWriteStorageStream::SerializeBlock(TEStream* field, int32_t id) {
  if (!CheckId(id) || !field) return 0;
  const int32_t size = field->GetSize();
  // An empty stream leaves no entry; the reader then returns -1 and does not touch its target.
  if (size == 0) return 0;
  TEArchiveBuffer& buffer = Current();
  if (size < 0 || size > kMaxInt32 - 4 || !buffer.Reserve(4 + size)) {
    Fail();
    return E_FAIL;
  }
  // The whole stream is stored whatever its position was, and reading leaves it at its end.
  field->SetPosition(0);
  // Read directly into the reserved room, four bytes in, to leave space for the length.
  // buffer.size moves only after the last check, so a short read or a failed entry leaves no trace
  // in the chunk.
  if (field->Read(buffer.data + buffer.size + 4, size) != size) {
    Fail();
    return E_FAIL;
  }
  StoreLE32(buffer.data + buffer.size, static_cast<uint32_t>(size));
  if (!directory_.AddEntry(id, buffer.size)) {
    Fail();
    return E_FAIL;
  }
  buffer.size += 4 + size;
  return 0;
}

void TEWriteStorageStream::SerializeString(TEString& field, int32_t id) {
  if (!CheckId(id)) return;
  // The text ends at its first zero byte. It is stored as a length and the characters without a
  // terminator: "abc" becomes 03 00 00 00 61 62 63.
  const char* text = field.CStr();
  const size_t length = std::strlen(text);
  if (length == 0) return;
  if (length > static_cast<size_t>(kMaxInt32 - 4)) {
    Fail();
    return;
  }
  const int32_t n = static_cast<int32_t>(length);
  TEArchiveBuffer& buffer = Current();
  if (!buffer.Reserve(4 + n) || !directory_.AddEntry(id, buffer.size)) {
    Fail();
    return;
  }
  StoreLE32(buffer.data + buffer.size, static_cast<uint32_t>(n));
  std::memcpy(buffer.data + buffer.size + 4, text, length);
  buffer.size += 4 + n;
}

void TEWriteStorageStream::SerializeStringList(TEStrings& field, int32_t id) {
  if (!CheckId(id) || field.GetCount() == 0) return;
  // Encoded into a temporary stream first, as its size is unknown until then. No length is put
  // before it; the reader learns the end from how far the list decoder moved.
  TEMemoryStream encoded;
  if (Failed(WriteStringList(field, &encoded, false))) {
    Fail();
    return;
  }
  Put(id, encoded.GetBuffer(), encoded.GetSize());
}

bool TEWriteStorageStream::EnterNested(TEObject* newContext, NestedState* saved) {
  // Nothing deeper than readers accept; this also ends objects that hold
  // themselves.
  if (!CanOpenStorageChunk(depth_)) {
    Fail();
    return false;
  }
  if (depth_ + 1 >= bufferCount_) {
    // Doubles the buffers when the next depth has none: entering from depth 3 with four buffers
    // makes eight. The reallocation may move the array, so a reference from Current() must not be
    // held across this call.
    const int32_t count = bufferCount_ * 2;
    void* block = ThreadHeapRealloc(buffers_, static_cast<size_t>(count) * sizeof(TEArchiveBuffer));
    if (!block) {
      Fail();
      return false;
    }
    buffers_ = static_cast<TEArchiveBuffer*>(block);
    for (int32_t i = bufferCount_; i < count; ++i) buffers_[i] = TEArchiveBuffer();
    bufferCount_ = count;
  }
  if (!directory_.Enter()) {
    Fail();
    return false;
  }
  ++depth_;
  // Only the size is reset; the memory stays with the depth and serves the next sibling chunk.
  buffers_[depth_].size = 0;
  *saved = {context, explicitCount_};
  // The context changes after the last step that can fail. On false the depth, directory and
  // context are unchanged, so the caller must not call LeaveNested.
  context = newContext;
  return true;
}

// Folds the finished chunk into its parent: class id if there is one, then directory, then data. A
// chunk with the single int 7 under id 1 takes 3 directory bytes and 4 data bytes; with a class id
// in front, 11 in all.
void TEWriteStorageStream::LeaveNested(uint32_t classId, const NestedState& saved, int32_t id) {
  // Explicit chunks the content left open end with it, innermost first.
  while (explicitCount_ > saved.explicitCount && Succeeded(EndChunk(explicit_[explicitCount_ - 1].id))) {
  }
  TEArchiveBuffer& child = buffers_[depth_];
  TEArchiveBuffer& parent = buffers_[depth_ - 1];
  const TEStorageChunkEntry* entries = directory_.GetEntries() + directory_.GetFirst();
  const int32_t n = directory_.GetEntryCountOfChunk();
  int32_t narrow, wide;
  CountForms(entries, n, &narrow, &wide);
  const int64_t dirSize = DirectorySize(narrow, wide);
  const int64_t total = (classId ? 4 : 0) + dirSize + child.size;
  // Offset of the chunk in the parent's data, kept both for the entry filed at the end and for
  // taking the bytes back if that fails.
  const int32_t start = parent.size;
  bool stored = false;
  if (total <= kMaxInt32 && parent.Reserve(static_cast<int32_t>(total))) {
    uint8_t* out = parent.data + parent.size;
    // Only objects that the reader has to create carry a class id. Embedded objects, lists and
    // explicit chunks pass 0 and start with their directory.
    if (classId) {
      StoreLE32(out, classId);
      out += 4;
    }
    EncodeDirectory(entries, n, narrow, wide, out);
    out += dirSize;
    if (child.size > 0) std::memcpy(out, child.data, static_cast<size_t>(child.size));
    parent.size += static_cast<int32_t>(total);
    stored = true;
  }
  child.size = 0;
  // The child's entries were encoded above and are dropped here. This has to come before AddEntry,
  // which must file the chunk in the parent's directory and not in the child's own.
  directory_.Leave();
  --depth_;
  context = saved.context;
  if (!stored || !directory_.AddEntry(id, start)) {
    // Takes the copied bytes back, so that a chunk without an entry does not stay in the parent's
    // data.
    parent.size = start;
    Fail();
  }
}

// The id is checked against the parent now, but its entry is filed only by EndChunk. After E_FAIL
// no chunk was opened, and a matching EndChunk would close an outer explicit chunk instead.
HRESULT TEWriteStorageStream::BeginChunk(TEObject* newContext, int32_t id) {
  if (!CheckId(id)) return E_FAIL;
  if (explicitCount_ == explicitCapacity_) {
    // Grows by 16 up to 80 places, then by a quarter: 80 becomes 100.
    const int32_t capacity =
        explicitCapacity_ <= 64 ? explicitCapacity_ + 16 : explicitCapacity_ + explicitCapacity_ / 4;
    void* block = ThreadHeapRealloc(explicit_, static_cast<size_t>(capacity) * sizeof(ExplicitChunk));
    if (!block) {
      Fail();
      return E_FAIL;
    }
    explicit_ = static_cast<ExplicitChunk*>(block);
    explicitCapacity_ = capacity;
  }
  NestedState saved;
  if (!EnterNested(newContext, &saved)) return E_FAIL;
  // The depth is taken after entering. EndChunk compares it with the current depth to refuse a
  // call made from inside an object nested in this chunk.
  explicit_[explicitCount_++] = {saved, id, depth_};
  return 0;
}

HRESULT TEWriteStorageStream::EndChunk(int32_t id) {
  // Only the innermost open chunk, and only when it is an explicit one.
  if (explicitCount_ == 0 || explicit_[explicitCount_ - 1].depth != depth_) return E_FAIL;
  const ExplicitChunk chunk = explicit_[--explicitCount_];
  // An id of 0 or more replaces the one given to BeginChunk; a negative one keeps it.
  LeaveNested(0, chunk.saved, id >= 0 ? id : chunk.id);
  return 0;
}

void TEWriteStorageStream::WriteObject(TERef& field, TEObject* newContext, int32_t id) {
  // A null reference, like an object with class id 0 below, files nothing, which the reader turns
  // into an empty reference.
  if (!CheckId(id) || !field) return;
  const uint32_t classId = field->GetClassId();
  if (classId == 0) return;
  // A reference of its own keeps the object alive during Serialize, even if that changes the
  // field.
  TERef hold(field.Get());
  NestedState saved;
  if (!EnterNested(newContext, &saved)) return;
  hold->Serialize(this);
  LeaveNested(classId, saved, id);
}

void TEWriteStorageStream::SerializeObject(TERef& field, TEObject* newContext, int32_t id) {
  WriteObject(field, newContext, id);
}

void TEWriteStorageStream::SerializeObjectOfKind(TERef& field, uint32_t, TEObject* newContext, int32_t id) {
  // The class limit matters only to the reader; the object is written whatever its class.
  SerializeObject(field, newContext, id);
}

void TEWriteStorageStream::SerializeObjectList(TEObjectList* list, TEObject* newContext, int32_t id) {
  if (!CheckId(id) || !list) return;
  NestedState saved;
  if (!EnterNested(newContext, &saved)) return;
  const int32_t count = list->GetCount();
  // Each object is filed under its index. A null item leaves a gap, and since the reader appends
  // only the objects it finds, gaps close up on reading.
  for (int32_t i = 0; i < count; ++i) {
    TERef item(list->GetItem(i));
    if (item) SerializeObject(item, newContext, i);
  }
  // A null at the end gets a zero word under its index; the default of -1 ensures that 0 is
  // written. In a list of three with the last one null, id 2 holds this word, which the reader
  // sees as class id 0 and skips.
  if (count > 0 && !list->GetItem(count - 1)) {
    int32_t marker = 0;
    SerializeIntDefault(marker, -1, count - 1);
  }
  LeaveNested(0, saved, id);
}

void TEWriteStorageStream::SerializeObjectListOfKind(TEObjectList* list, uint32_t, TEObject* newContext,
                                                     int32_t id) {
  SerializeObjectList(list, newContext, id);
}

void TEWriteStorageStream::SerializeEmbedded(TEObject* object, TEObject* newContext, int32_t id) {
  if (!CheckId(id) || !object) return;
  NestedState saved;
  if (!EnterNested(newContext, &saved)) return;
  // No class id is stored, so the reader must already have an object of the fitting class to fill.
  object->Serialize(this);
  LeaveNested(0, saved, id);
}

void TEWriteStorageStream::SerializeEmbeddedList(TEObjectList* list, TEObject* newContext, int32_t id) {
  if (!CheckId(id) || !list) return;
  NestedState saved;
  if (!EnterNested(newContext, &saved)) return;
  // Items are filed by index and read back into the items that stand at the same index in the
  // reader's list. That list must therefore hold its objects before it is read.
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TERef item(list->GetItem(i));
    if (item) SerializeEmbedded(item.Get(), newContext, i);
  }
  LeaveNested(0, saved, id);
}

// ---------------------------------------------------------------------------
// Readers

TEReadStorageStream::TEReadStorageStream(TEStream* source) {
  mode_ = kStorageModeRead;
  stream_ = source;
  if (!source) {
    Fail();
    return;
  }
  const int32_t size = source->GetSize();
  const int32_t position = source->GetPosition();
  // The archive starts at the stream's current position, so both size and position must be known.
  // On failure the directory stays empty and lookups find nothing.
  if (size < 0 || position < 0 || position > size) {
    Fail();
    return;
  }
  size_ = size;
  base_ = position;
  dataPosition_ = position;
  // A 1000-byte archive gets 16 * 1000 + 65536 = 81536 bytes. The budget is charged per read, so
  // values sharing the same bytes pay for them each time.
  budget_ = kReadBudgetFactor * (size_ - base_) + kReadBudgetAllowance;
  // Memory streams are read in place.
  const std::type_info& kind = typeid(*source);
  if (kind == typeid(TEMemoryStream)) {
    view_ = static_cast<const TEMemoryStream*>(source)->GetBuffer();
  } else if (kind == typeid(TEDataReadStream)) {
    view_ = static_cast<const TEDataReadStream*>(source)->GetData();
  }
  if (!ReadDirectory(base_)) Fail();
}

TEReadStorageStream::~TEReadStorageStream() {
  SyncSource();
  ThreadHeapRealloc(explicit_, 0);
  directory_.Release();
}

void TEReadStorageStream::SyncSource() {
  // Reading in place does not move the source, so its position is set behind the last value read.
  // When nothing was read, the position stays.
  if (view_ && lastEnd_ >= 0 && stream_) stream_->SetPosition(static_cast<int32_t>(lastEnd_));
}

bool TEReadStorageStream::SeekSource(int64_t position) {
  if (!stream_ || position < 0 || position > size_) return false;
  stream_->SetPosition(static_cast<int32_t>(position));
  // Asks for the position again, since only that shows whether the stream went there.
  return stream_->GetPosition() == position;
}

// Returns n bytes at an offset from the current chunk's data: a pointer into the source when it is
// read in place, otherwise scratch, which must have room for n. The 64-bit sum keeps a large
// offset from wrapping past the size check. Null means damage or a used-up budget, and the archive
// is then marked as failed.
const uint8_t* TEReadStorageStream::Peek(int32_t offset, int32_t n, uint8_t* scratch) {
  const int64_t position = static_cast<int64_t>(dataPosition_) + offset;
  if (offset < 0 || n < 0 || position + n > size_ || budget_ < n || !stream_) {
    Fail();
    return nullptr;
  }
  // Charged before the read, so that a failed read costs as well.
  budget_ -= n;
  lastEnd_ = position + n;
  if (view_) return view_ + position;
  if (!SeekSource(position) || stream_->Read(scratch, n) != n) {
    Fail();
    return nullptr;
  }
  return scratch;
}

bool TEReadStorageStream::Fetch(int32_t offset, void* out, int32_t n) {
  // The destination doubles as scratch: bytes from a stream land there directly, and only those of
  // a source read in place are copied.
  const uint8_t* bytes = Peek(offset, n, static_cast<uint8_t*>(out));
  if (!bytes) return false;
  if (bytes != out && n > 0) std::memcpy(out, bytes, static_cast<size_t>(n));
  return true;
}

const uint8_t* TEReadStorageStream::PeekValue(int32_t id, int32_t n, uint8_t* scratch) {
  int32_t offset;
  // Null has two meanings: an absent id is normal and sets no error, while an entry pointing
  // outside the source fails in Peek. Callers take their default in both cases.
  if (!directory_.FindEntry(id, &offset)) return nullptr;
  return Peek(offset, n, scratch);
}

bool TEReadStorageStream::FetchValue(int32_t id, void* out, int32_t n) {
  int32_t offset;
  if (!directory_.FindEntry(id, &offset)) return false;
  return Fetch(offset, out, n);
}

bool TEReadStorageStream::FetchWord(int32_t id, uint32_t* word) {
  // Used only when the source is not read in place; it must outlive the conversion below, as bytes
  // may point to it.
  uint8_t scratch[4];
  const uint8_t* bytes = PeekValue(id, 4, scratch);
  if (!bytes) return false;
  *word = swapping_ ? LoadBE32(bytes) : LoadLE32(bytes);
  return true;
}

bool TEReadStorageStream::ReadDirectory(int64_t position) {
  // A directory outside the source (an archive cut short, an offset past its
  // end) is damage like any other, never an absent value.
  if (position < base_ || position >= size_) {
    Fail();
    return false;
  }
  if (view_ && stream_) {
    // A source read in place: Peek's checks and budget, without its copies.
    const uint8_t* at = view_ + position;
    // The low seven bits count the narrow entries and the top bit announces a wide count.
    const int32_t narrow = at[0] & 0x7F;
    int32_t offset = 1;
    int32_t wide = 0;
    bool ok = budget_ >= 1;
    if (ok && (at[0] & 0x80)) {
      ok = position + 5 <= size_ && budget_ >= 5;
      // The count and the entries are little-endian even in a swapped archive. A count of 2^31 or
      // more turns negative and is refused below.
      if (ok) wide = static_cast<int32_t>(LoadLE32(at + 1));
      offset = 5;
    }
    // Where the data begins. For a head byte of 0x83 at position 100 and a wide count of 2, that
    // is 100 + 5 + 6 + 16 = 127. Comparing it with size_ before reserving bounds the number of
    // entries by the source and keeps narrow + wide from overflowing.
    const int64_t end = position + offset + 2 * static_cast<int64_t>(narrow) + 8 * static_cast<int64_t>(wide);
    // Most nested chunks hold nothing: their directory is the head byte alone.
    ok = ok && wide >= 0 && end <= size_ && budget_ >= end - position &&
         (narrow + wide == 0 ||
          (directory_.ReserveMore(narrow + wide) && FileEntries(&directory_, at + offset, narrow, wide)));
    if (!ok) {
      Fail();
      return false;
    }
    budget_ -= end - position;
    lastEnd_ = end;
    // Set last, so that a failure leaves the position of the enclosing chunk in force.
    dataPosition_ = static_cast<int32_t>(end);
    return true;
  }
  const int32_t oldData = dataPosition_;
  // Directory reads go through Fetch, relative to the directory's first byte.
  dataPosition_ = static_cast<int32_t>(position);
  bool ok = false;
  uint8_t head = 0;
  if (Fetch(0, &head, 1)) {
    int32_t offset = 1;
    const int32_t narrow = head & 0x7F;
    int32_t wide = 0;
    ok = true;
    if (head & 0x80) {
      uint8_t count[4];
      ok = Fetch(1, count, 4);
      wide = ok ? static_cast<int32_t>(LoadLE32(count)) : 0;
      offset = 5;
    }
    // The entries must lie inside the source before anything is allocated.
    const int64_t end = position + offset + 2 * static_cast<int64_t>(narrow) + 8 * static_cast<int64_t>(wide);
    ok = ok && wide >= 0 && end <= size_ && directory_.ReserveMore(narrow + wide);
    if (ok) {
      // Bytes of the entries alone; the head byte and the wide count were fetched and charged
      // above.
      const int32_t bytes = static_cast<int32_t>(end - position) - offset;
      uint8_t local[256];
      // A source read in place returns its own memory and never fills the scratch, so the local
      // array will do whatever the size.
      uint8_t* scratch = view_ || bytes <= static_cast<int32_t>(sizeof(local))
                             ? local
                             : static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(bytes)));
      const uint8_t* p = scratch ? Peek(offset, bytes, scratch) : nullptr;
      ok = p != nullptr;
      if (ok) {
        ok = FileEntries(&directory_, p, narrow, wide);
        if (ok) dataPosition_ = static_cast<int32_t>(end);
      }
      if (scratch && scratch != local) ThreadHeapFree(scratch);
    }
  }
  // Brings back the position that was replaced for the relative reads; the enclosing chunk would
  // otherwise look for its values at the wrong place.
  if (!ok) {
    Fail();
    dataPosition_ = oldData;
  }
  return ok;
}

bool TEReadStorageStream::EnterAt(int64_t position, TEObject* newContext, SavedChunk* saved) {
  if (!CanOpenStorageChunk(directory_.GetDepth()) || !directory_.Enter()) {
    Fail();
    return false;
  }
  // Remembered before ReadDirectory moves it to the new chunk's data.
  const int32_t oldData = dataPosition_;
  // The failure has already been recorded there; only the directory level opened above has to be
  // closed again.
  if (!ReadDirectory(position)) {
    directory_.Leave();
    return false;
  }
  *saved = {oldData, context, explicitCount_};
  context = newContext;
  return true;
}

// Called before the id is looked up, so the refusal also comes when the value is absent.
// nestingRefused_ carries it to ReadObject, which drops the object whose content asked for the
// chunk.
bool TEReadStorageStream::RefuseAtDepthLimit() {
  if (CanOpenStorageChunk(directory_.GetDepth())) return false;
  Fail();
  nestingRefused_ = true;
  return true;
}

void TEReadStorageStream::PopExplicit() {
  const ExplicitChunk chunk = explicit_[--explicitCount_];
  // Leaving drops the chunk's entries; the data position must go back with them, since offsets of
  // the outer chunk count from its own data.
  directory_.Leave();
  dataPosition_ = chunk.saved.dataPosition;
  context = chunk.saved.context;
}

void TEReadStorageStream::LeaveTo(const SavedChunk& saved) {
  // Explicit chunks the content left open end with it.
  while (explicitCount_ > saved.explicitCount) PopExplicit();
  directory_.Leave();
  dataPosition_ = saved.dataPosition;
  context = saved.context;
}

// An upper bound rather than the value's size: everything from the value's start to the end of the
// source. With data at 40, offset 10 and size 100 the answer is 50. An absent id gives 0.
int32_t TEReadStorageStream::GetAvailableBytes(int32_t id) {
  int32_t offset;
  if (!directory_.PeekEntry(id, &offset) || offset < 0) return 0;
  const int64_t position = static_cast<int64_t>(dataPosition_) + offset;
  return position < size_ ? static_cast<int32_t>(size_ - position) : 0;
}

bool TEReadStorageStream::HasValue(int32_t id) {
  int32_t offset;
  return directory_.FindEntry(id, &offset);
}

HRESULT TEReadStorageStream::BeginChunk(TEObject* newContext, int32_t id) {
  if (RefuseAtDepthLimit()) return E_FAIL;
  int32_t offset;
  // An absent chunk returns E_FAIL without marking the archive as damaged. As on the writing side,
  // EndChunk must then not be called.
  if (!directory_.FindEntry(id, &offset)) return E_FAIL;
  if (explicitCount_ == explicitCapacity_) {
    const int32_t capacity =
        explicitCapacity_ <= 64 ? explicitCapacity_ + 16 : explicitCapacity_ + explicitCapacity_ / 4;
    void* block = ThreadHeapRealloc(explicit_, static_cast<size_t>(capacity) * sizeof(ExplicitChunk));
    if (!block) {
      Fail();
      return E_FAIL;
    }
    explicit_ = static_cast<ExplicitChunk*>(block);
    explicitCapacity_ = capacity;
  }
  SavedChunk saved;
  if (offset < 0 || !EnterAt(static_cast<int64_t>(dataPosition_) + offset, newContext, &saved)) {
    Fail();
    return E_FAIL;
  }
  explicit_[explicitCount_++] = {saved, directory_.GetDepth()};
  return 0;
}

// The id plays no part in reading.
HRESULT TEReadStorageStream::EndChunk(int32_t) {
  // Only the innermost open chunk, and only when it is an explicit one.
  if (explicitCount_ == 0 || explicit_[explicitCount_ - 1].depth != directory_.GetDepth()) return E_FAIL;
  PopExplicit();
  return 0;
}

void TEReadStorageStream::ReadObject(TERef& field, uint32_t baseClassId, TEObject* newContext, int32_t id) {
  // Emptied first, so an absent, damaged or refused object leaves an empty reference and not the
  // old one.
  field.ReleaseRef();
  int32_t offset;
  if (!directory_.FindEntry(id, &offset)) return;
  uint8_t bytes[4];
  if (!Fetch(offset, bytes, 4)) return;
  const uint32_t classId = LoadLE32(bytes);
  if (classId == 0) return;
  SavedChunk saved;
  // The chunk proper begins after the four bytes of the class id.
  if (!EnterAt(static_cast<int64_t>(dataPosition_) + offset + 4, newContext, &saved)) return;
  uint32_t registeredBase;
  // An unknown or unwanted class costs only this value: a message is printed, the chunk is left
  // and the reference stays empty. The values around it have offsets of their own and are not
  // affected.
  if (Failed(GetBaseClassId(classId, &registeredBase))) {
    DebugPrintf("Unregistered ClassID found(CID:%06d)", kDebugWarning, static_cast<int32_t>(classId));
  } else if ((baseClassId != 0 && !IsClassDerivedFrom(classId, baseClassId)) || IsClassEmbeddedOnly(classId)) {
    DebugPrintf("Unexpected ClassID found(CID:%06d)", kDebugWarning, static_cast<int32_t>(classId));
  } else if (Failed(CreateObjectByClassId(classId, field)) || !field) {
    DebugPrintf("Unregistered ClassID found(CID:%06d)", kDebugWarning, static_cast<int32_t>(classId));
  } else {
    TERef hold(field.Get());
    // The flag is kept per object: it is cleared for this one and restored afterwards, so a
    // refusal inside a nested object does not drop the objects around it.
    const bool outerRefused = nestingRefused_;
    nestingRefused_ = false;
    hold->Serialize(this);
    // An object that asked for a chunk too deep to write again is dropped;
    // the object around it is writable without it.
    if (nestingRefused_) field.ReleaseRef();
    nestingRefused_ = outerRefused;
  }
  LeaveTo(saved);
}

void TEReadStorageStream::SerializeObject(TERef& field, TEObject* newContext, int32_t id) {
  ReadObject(field, 0, newContext, id);
}

void TEReadStorageStream::SerializeObjectOfKind(TERef& field, uint32_t baseClassId, TEObject* newContext,
                                                int32_t id) {
  ReadObject(field, baseClassId, newContext, id);
}

void TEReadStorageStream::ReadObjectList(TEObjectList* list, uint32_t baseClassId, TEObject* newContext,
                                         int32_t id) {
  if (!list || RefuseAtDepthLimit()) return;
  int32_t offset;
  if (!directory_.FindEntry(id, &offset)) return;
  SavedChunk saved;
  if (!EnterAt(static_cast<int64_t>(dataPosition_) + offset, newContext, &saved)) return;
  const int32_t first = directory_.GetFirst();
  // Start and count are taken now, while the chunk is newly entered; the items read below push
  // entries of their own behind these.
  const int32_t n = directory_.GetEntryCountOfChunk();
  if (list->GetCount() + static_cast<int64_t>(n) > list->GetCapacity())
    list->SetCapacity(list->GetCount() + n);
  for (int32_t i = 0; i < n; ++i) {
    // Nested values append entries of their own: read the id afresh.
    const int32_t entryId = directory_.GetEntries()[first + i].id;
    TERef item;
    ReadObject(item, baseClassId, newContext, entryId);
    // Objects are appended to what the list already holds, in the order of their ids. Values
    // without an object, such as the marker of a null tail, add nothing.
    if (item) list->Add(item.Get());
  }
  LeaveTo(saved);
}

void TEReadStorageStream::SerializeObjectList(TEObjectList* list, TEObject* newContext, int32_t id) {
  ReadObjectList(list, 0, newContext, id);
}

void TEReadStorageStream::SerializeObjectListOfKind(TEObjectList* list, uint32_t baseClassId, TEObject* newContext,
                                                    int32_t id) {
  ReadObjectList(list, baseClassId, newContext, id);
}

void TEReadStorageStream::SerializeEmbedded(TEObject* object, TEObject* newContext, int32_t id) {
  if (!object || RefuseAtDepthLimit()) return;
  int32_t offset;
  // An absent value leaves the object as it is; Serialize is not called, so its fields do not fall
  // back to their defaults.
  if (!directory_.FindEntry(id, &offset)) return;
  SavedChunk saved;
  if (!EnterAt(static_cast<int64_t>(dataPosition_) + offset, newContext, &saved)) return;
  object->Serialize(this);
  LeaveTo(saved);
}

void TEReadStorageStream::SerializeEmbeddedList(TEObjectList* list, TEObject* newContext, int32_t id) {
  if (!list || RefuseAtDepthLimit()) return;
  int32_t offset;
  if (!directory_.FindEntry(id, &offset)) return;
  SavedChunk saved;
  if (!EnterAt(static_cast<int64_t>(dataPosition_) + offset, newContext, &saved)) return;
  // Walks the existing items, not the entries of the archive: items without an entry stay
  // unchanged, and entries beyond the list's end are ignored.
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TERef item(list->GetItem(i));
    if (item) SerializeEmbedded(item.Get(), newContext, i);
  }
  LeaveTo(saved);
}

void TEReadStorageStream::SerializeEnum(void* field, int32_t width, int32_t id) {
  // In a swapped archive a one-byte enumeration is taken as a single byte at the value's offset.
  // Otherwise it comes from the low byte of a little-endian word.
  if (swapping_ && width == 1) {
    uint8_t byte = 0;
    FetchValue(id, &byte, 1);
    StoreEnum(field, 1, byte);
    return;
  }
  // An unknown width returns before anything is read and leaves the field untouched.
  if (width != 1 && width != 2 && width != 4) return;
  // Swapped archives hold the 4-byte form big-endian; width 2 takes its low
  // half like the plain reader does.
  uint32_t word = 0;
  if (!FetchWord(id, &word)) word = 0;
  StoreEnum(field, width, word);
}

void TEReadStorageStream::SerializeEnumDefault(void* field, int32_t width, uint32_t defaultValue, int32_t id) {
  if (swapping_ && width == 1) {
    // Preset with the default, which remains when the id is absent.
    uint8_t byte = static_cast<uint8_t>(defaultValue);
    FetchValue(id, &byte, 1);
    StoreEnum(field, 1, byte);
    return;
  }
  if (width != 1 && width != 2 && width != 4) return;
  uint32_t word;
  if (!FetchWord(id, &word)) word = defaultValue;
  StoreEnum(field, width, word);
}

void TEReadStorageStream::SerializeByte(uint8_t& field, int32_t id) {
  if (!FetchValue(id, &field, 1)) field = 0;
}

void TEReadStorageStream::SerializeByteDefault(uint8_t& field, uint8_t defaultValue, int32_t id) {
  if (!FetchValue(id, &field, 1)) field = defaultValue;
}

void TEReadStorageStream::Serialize8Bytes(uint64_t& field, int32_t id) { Serialize8BytesDefault(field, 0, 0, id); }

void TEReadStorageStream::Serialize8BytesDefault(uint64_t& field, uint32_t defaultLow, uint32_t defaultHigh,
                                                 int32_t id) {
  uint8_t scratch[8];
  const uint8_t* bytes = PeekValue(id, 8, scratch);
  if (!bytes) {
    field = (static_cast<uint64_t>(defaultHigh) << 32) | defaultLow;
  } else if (swapping_) {
    // Big-endian order has the high word first: 00 00 00 01 00 00 00 02 gives 0x100000002.
    field = (static_cast<uint64_t>(LoadBE32(bytes)) << 32) | LoadBE32(bytes + 4);
  } else {
    field = (static_cast<uint64_t>(LoadLE32(bytes + 4)) << 32) | LoadLE32(bytes);
  }
}

void TEReadStorageStream::SerializeInt(int32_t& field, int32_t id) {
  TEReadStorageStream::SerializeIntDefault(field, 0, id);
}

void TEReadStorageStream::SerializeIntDefault(int32_t& field, int32_t defaultValue, int32_t id) {
  uint32_t word;
  // An absent id and a failed read both give the default; only GetError tells them apart.
  field = FetchWord(id, &word) ? static_cast<int32_t>(word) : defaultValue;
}

void TEReadStorageStream::SerializeUInt(uint32_t& field, int32_t id) {
  TEReadStorageStream::SerializeUIntDefault(field, 0, id);
}

void TEReadStorageStream::SerializeUIntDefault(uint32_t& field, uint32_t defaultValue, int32_t id) {
  uint32_t word;
  field = FetchWord(id, &word) ? word : defaultValue;
}

void TEReadStorageStream::SerializeFloat(float& field, int32_t id) {
  TEReadStorageStream::SerializeFloatDefault(field, 0.0f, id);
}

void TEReadStorageStream::SerializeFloatDefault(float& field, float defaultValue, int32_t id) {
  uint32_t word;
  // The bits are restored exactly, NaN patterns included in the word that was stored.
  field = FetchWord(id, &word) ? BitsFloat(word) : defaultValue;
}

namespace {
// Reads n floats of a fetched value in the archive's byte order.
void LoadFloats(const uint8_t* bytes, float* out, int32_t n, bool swapped) {
  // Swapping is done per float, so the components keep their order in both kinds of archive.
  for (int32_t i = 0; i < n; ++i) out[i] = BitsFloat(swapped ? LoadBE32(bytes + 4 * i) : LoadLE32(bytes + 4 * i));
}
}  // namespace

void TEReadStorageStream::SerializeVector2(TEVector2& field, int32_t id) { SerializeVector2Default(field, nullptr, id); }

void TEReadStorageStream::SerializeVector2Default(TEVector2& field, const TEVector2* defaultValue, int32_t id) {
  uint8_t scratch[8];
  if (const uint8_t* bytes = PeekValue(id, 8, scratch)) {
    float v[2];
    LoadFloats(bytes, v, 2, swapping_);
    field = {v[0], v[1]};
  } else {
    field = defaultValue ? *defaultValue : TEVector2{0.0f, 0.0f};
  }
}

void TEReadStorageStream::SerializeVector3(TEVector3& field, int32_t id) { SerializeVector3Default(field, nullptr, id); }

void TEReadStorageStream::SerializeVector3Default(TEVector3& field, const TEVector3* defaultValue, int32_t id) {
  uint8_t scratch[12];
  if (const uint8_t* bytes = PeekValue(id, 12, scratch)) {
    float v[3];
    LoadFloats(bytes, v, 3, swapping_);
    field = {v[0], v[1], v[2]};
  } else {
    field = defaultValue ? *defaultValue : TEVector3{0.0f, 0.0f, 0.0f};
  }
}

void TEReadStorageStream::SerializeQuat(TEQuaternion& field, int32_t id) {
  uint8_t scratch[16];
  if (const uint8_t* bytes = PeekValue(id, 16, scratch)) {
    float v[4];
    LoadFloats(bytes, v, 4, swapping_);
    field = {v[0], v[1], v[2], v[3]};
  } else {
    // The identity, matching the one value that the writer leaves out.
    field = {0.0f, 0.0f, 0.0f, 1.0f};
  }
}

void TEReadStorageStream::SerializeBool(bool& field, int32_t id) { SerializeBoolDefault(field, false, id); }

void TEReadStorageStream::SerializeChar(char& field, int32_t id) {
  if (!FetchValue(id, &field, 1)) field = 0;
}

void TEReadStorageStream::SerializeBoolDefault(bool& field, bool defaultValue, int32_t id) {
  uint8_t byte = 0;
  // Any byte other than 0 reads as true.
  field = FetchValue(id, &byte, 1) ? byte != 0 : defaultValue;
}

void TEReadStorageStream::SerializeBytes(void* data, int32_t length, int32_t id, const char* layout) {
  if (length <= 0 || !data) return;
  // Fetched whole or not at all, so damaged data never half-fills the
  // destination.
  if (!FetchValue(id, data, length)) return;
  // Raw bytes carry no types, so only the caller's layout string tells how to swap them. Without
  // one they are delivered as stored.
  if (swapping_ && layout) {
    uint8_t* bytes = static_cast<uint8_t*>(data);
    SwapByLayout(bytes, bytes + length, layout, 0, nullptr);
  }
}

HRESULT TEReadStorageStream::SerializeBlock(TEStream* field, int32_t id) {
  int32_t offset;
  // An absent block is told by -1, and the reader is not marked as failed.
  if (!directory_.FindEntry(id, &offset)) return -1;
  uint8_t bytes[4];
  // The source itself is refused as target, since the block would be copied from the stream into
  // that same stream.
  if (!field || field == stream_ || !Fetch(offset, bytes, 4)) {
    Fail();
    return E_FAIL;
  }
  const int32_t n = static_cast<int32_t>(LoadLE32(bytes));
  const int64_t start = static_cast<int64_t>(dataPosition_) + offset + 4;
  // Even a source read in place has to be positioned here, because the target reads from the
  // stream object and not through Peek.
  if (n < 0 || start + n > size_ || budget_ < n || !SeekSource(start)) {
    Fail();
    return E_FAIL;
  }
  // Charged by hand, as these bytes bypass Peek; lastEnd_ is updated below for the same reason.
  budget_ -= n;
  const HRESULT result = field->ReadFromStream(stream_, n);
  lastEnd_ = start + n;
  if (Failed(result)) Fail();
  return result;
}

void TEReadStorageStream::SerializeString(TEString& field, int32_t id) {
  int32_t offset;
  if (!directory_.FindEntry(id, &offset)) {
    field.Clear();
    return;
  }
  uint8_t bytes[4];
  if (!Fetch(offset, bytes, 4)) {
    field.Clear();
    return;
  }
  const int32_t n = static_cast<int32_t>(swapping_ ? LoadBE32(bytes) : LoadLE32(bytes));
  const int64_t start = static_cast<int64_t>(dataPosition_) + offset + 4;
  // The length is checked before memory is reserved, so a damaged one cannot cause a huge
  // allocation.
  if (n < 0 || start + n > size_ || budget_ < n) {
    Fail();
    field.Clear();
    return;
  }
  if (n == 0) {
    field.Clear();
    return;
  }
  field.SetCapacity(n);
  char* characters = field.GetCharacters();
  // SetCapacity is not asked for a result, so its success is seen from the buffer and the capacity
  // it left.
  if (!characters || field.GetCapacity() < n || !Fetch(offset + 4, characters, n)) {
    Fail();
    field.Clear();
    return;
  }
  // The archive holds no terminator, so it is added here.
  characters[n] = 0;
}

void TEReadStorageStream::SerializeStringList(TEStrings& field, int32_t id) {
  int32_t offset;
  if (!directory_.FindEntry(id, &offset)) {
    field.SetCount(0);
    return;
  }
  const int64_t start = static_cast<int64_t>(dataPosition_) + offset;
  // The encoded size is not known in advance, so only an exhausted budget is refused here.
  if (offset < 0 || start >= size_ || budget_ <= 0 || !SeekSource(start)) {
    Fail();
    field.SetCount(0);
    return;
  }
  if (Failed(ReadStringList(field, stream_, swapping_))) Fail();
  const int32_t end = stream_->GetPosition();
  // Charged afterwards by the distance the stream moved. This can take the budget below 0, after
  // which Peek refuses further reads.
  if (end > start) {
    budget_ -= end - start;
    lastEnd_ = end;
  }
}

TEReadSwapStorageStream::TEReadSwapStorageStream(TEStream* source) : TEReadStorageStream(source) {
  // The base constructor has loaded the root directory by now, and swapping_ may still be unset
  // because a single byte has no byte order. Without a stored flag the result is 0, and the reader
  // behaves like the plain one.
  uint8_t flag = 0;
  SerializeByte(flag, kByteSwapFlagId);
  byteSwapFlag_ = flag;
  swapping_ = flag != 0;
}
