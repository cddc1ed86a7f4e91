#include "base/Object/EList.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/Math/ERandom.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

namespace {

// Reallocates `items` to exactly n elements of `size` bytes (0 frees it).
// Returns false, leaving the array as it was, when the allocation fails.
bool Reallocate(void** items, int32_t n, size_t size) {
  if (n == 0) {
    ThreadHeapRealloc(*items, 0);
    *items = nullptr;
    return true;
  }
  void* grown = ThreadHeapRealloc(*items, size * static_cast<size_t>(n));
  if (!grown) return false;
  *items = grown;
  return true;
}

// Resizes a plain array to exactly n elements, cutting the count when it is
// larger. False, nothing changed, when the allocation fails.
template <class T>
bool Resize(T*& items, int32_t& capacity, int32_t& count, int32_t n) {
  if (n < 0) return false;
  if (n == capacity) return true;
  void* block = items;
  if (!Reallocate(&block, n, sizeof(T))) return false;
  items = static_cast<T*>(block);
  capacity = n;
  if (count > n) count = n;
  return true;
}

template <class T>
bool GrowArray(T*& items, int32_t& capacity, int32_t& count) {
  return Resize(items, capacity, count, TEGrowCapacity(capacity));
}

// Sets the count to n, raising the capacity to exactly n when smaller;
// entries added are zero.
template <class T>
void SetArrayCount(T*& items, int32_t& capacity, int32_t& count, int32_t n) {
  if (n < 0) return;
  if (n > capacity && !Resize(items, capacity, count, n)) return;
  if (n > count)
    std::memset(static_cast<void*>(items + count), 0, sizeof(T) * static_cast<size_t>(n - count));
  count = n;
}

// Appends `value`; the new index, or -1 when the array could not grow.
template <class T>
int32_t Append(T*& items, int32_t& capacity, int32_t& count, const T& value) {
  if (count == capacity && !GrowArray(items, capacity, count)) return -1;
  items[count] = value;
  return count++;
}

// Appends the first n elements of `other` (which may be `items` itself).
template <class T>
void AppendAll(T*& items, int32_t& capacity, int32_t& count, const T* other, int32_t n) {
  if (n <= 0) return;
  if (capacity < count + n) {
    const T* before = items;
    if (!Resize(items, capacity, count, count + n)) return;
    if (other == before) other = items;  // appending a list to itself
  }
  std::memmove(static_cast<void*>(items + count), other, sizeof(T) * static_cast<size_t>(n));
  count += n;
}

// Removes the entry at index, moving later entries down.
template <class T>
void RemoveEntry(T* items, int32_t& count, int32_t index) {
  --count;
  std::memmove(static_cast<void*>(items + index), items + index + 1,
               sizeof(T) * static_cast<size_t>(count - index));
}

}  // namespace

// ---------------------------------------------------------------------------
// Archiving
//
// The arrays are filed as raw bytes, which are the little-endian encoding on
// the hosts this program supports.
static_assert(std::endian::native == std::endian::little, "archived arrays are filed in host byte order");
static_assert(sizeof(TEVector2) == 8 && sizeof(TEVector3) == 12 && sizeof(TEMatrix4x4) == 64);
static_assert(sizeof(TECompressedQuat) == 8);

namespace {

// Whether a reader may take `bytes` bytes for one list: no more than one value
// can hold (2 GiB) and no more than the whole source holds. This keeps a
// damaged count from causing a giant allocation.
bool ArchiveCanHold(TEStorageStream* stream, uint64_t bytes) {
  if (bytes > static_cast<uint64_t>(INT32_MAX)) return false;
  TEStream* source = stream->GetStream();
  const int32_t available = source ? source->GetSize() : -1;
  return available >= 0 && bytes <= static_cast<uint64_t>(available);
}

// Whether n elements of `size` bytes filed under arrayId can be read.
bool CanReadArray(TEStorageStream* stream, int32_t n, size_t size, int32_t arrayId) {
  if (n < 0) return false;
  if (n == 0) return true;
  return ArchiveCanHold(stream, static_cast<uint64_t>(n) * size) && stream->HasValue(arrayId);
}

bool IsReading(TEStorageStream* stream) { return stream->HasMode(kStorageModeRead); }

// The count under countId, then the whole array under arrayId. Reading
// replaces the contents with exactly the count read; a count the archive
// cannot hold, a missing array or a damaged read leaves the list empty.
// `arrayOnlyWhenWriting` files the array only for a plain writer (mode test
// 6/2), as the float list does.
template <class T>
void SerializeArray(TEStorageStream* stream, T*& items, int32_t& capacity, int32_t& count, int32_t countId,
                    int32_t arrayId, const char* layout, bool arrayOnlyWhenWriting = false) {
  if (IsReading(stream)) {
    int32_t n = 0;
    stream->SerializeInt(n, countId);
    if (!CanReadArray(stream, n, sizeof(T), arrayId) || !Resize(items, capacity, count, n)) {
      Resize(items, capacity, count, 0);
      count = 0;
      return;
    }
    count = n;
    if (n == 0) return;
    const int32_t bytes = static_cast<int32_t>(sizeof(T) * static_cast<size_t>(n));
    std::memset(static_cast<void*>(items), 0, static_cast<size_t>(bytes));
    stream->SerializeBytes(items, bytes, arrayId, layout);
    if (stream->HasFailed()) {
      Resize(items, capacity, count, 0);
      count = 0;
    }
    return;
  }
  const uint64_t bytes = static_cast<uint64_t>(sizeof(T)) * static_cast<uint64_t>(count > 0 ? count : 0);
  if (bytes > static_cast<uint64_t>(INT32_MAX)) return;  // cannot be filed as one value
  int32_t n = count;
  stream->SerializeInt(n, countId);
  if (!arrayOnlyWhenWriting || stream->TestMode(6, 2))
    stream->SerializeBytes(items, static_cast<int32_t>(bytes), arrayId, layout);
}

}  // namespace

// ---------------------------------------------------------------------------
// TEList

TEList::~TEList() { SetCapacity(0); }

void TEList::SetCapacity(int32_t n) {
  if (n < 0 || n == capacity_) return;
  void* items = items_;
  if (!Reallocate(&items, n, sizeof(uintptr_t))) return;
  items_ = static_cast<uintptr_t*>(items);
  capacity_ = n;
  if (count_ > n) count_ = n;
}

void TEList::Grow() { SetCapacity(TEGrowCapacity(capacity_)); }

int32_t TEList::Add(uintptr_t value) {
  if (count_ == capacity_) {
    Grow();
    if (count_ == capacity_) return -1;  // allocation failed
  }
  items_[count_] = value;
  return count_++;
}

void TEList::AddList(const TEList& other) {
  const int32_t otherCount = other.count_;  // read once: appending a list to itself doubles it
  if (capacity_ < count_ + otherCount) {
    SetCapacity(count_ + otherCount);
    if (capacity_ < count_ + otherCount) return;  // allocation failed
  }
  if (otherCount > 0)
    std::memmove(items_ + count_, other.items_, sizeof(uintptr_t) * static_cast<size_t>(otherCount));
  count_ += otherCount;
}

int32_t TEList::Remove(uintptr_t value) {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (items_[i] != value) continue;
    --count_;
    std::memmove(items_ + i, items_ + i + 1, sizeof(uintptr_t) * static_cast<size_t>(count_ - i));
    return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// TEIntList

TEIntList::~TEIntList() { SetCapacity(0); }

void TEIntList::SetCapacity(int32_t n) {
  if (n < 0 || n == capacity_) return;
  void* items = items_;
  if (!Reallocate(&items, n, sizeof(int32_t))) return;
  items_ = static_cast<int32_t*>(items);
  capacity_ = n;
  if (count_ > n) count_ = n;
}

void TEIntList::Grow() { SetCapacity(TEGrowCapacity(capacity_)); }

void TEIntList::SerializeFields(TEStorageStream* stream) {
  SerializeArray(stream, items_, capacity_, count_, 22, 23, "i");
}

int32_t TEIntList::Add(int32_t value) {
  if (count_ == capacity_) {
    Grow();
    if (count_ == capacity_) return -1;  // allocation failed
  }
  items_[count_] = value;
  return count_++;
}

int32_t TEIntList::AddUnique(int32_t value) {
  const int32_t found = IndexOf(value);
  return found >= 0 ? found : Add(value);
}

void TEIntList::SetCount(int32_t n) {
  if (n < 0) return;
  if (n > capacity_) {
    SetCapacity(n);
    if (n > capacity_) return;  // allocation failed
  }
  if (n > count_) std::memset(items_ + count_, 0, sizeof(int32_t) * static_cast<size_t>(n - count_));
  count_ = n;
}

void TEIntList::SetAt(int32_t index, int32_t value) {
  if (index < 0) return;
  if (index >= count_) {
    SetCount(index + 1);
    if (index >= count_) return;  // allocation failed
  }
  items_[index] = value;
}

void TEIntList::Insert(int32_t index, int32_t value) {
  if (index < 0) return;
  if (index >= count_) {
    SetAt(index, value);
    return;
  }
  if (count_ == capacity_) {
    Grow();
    if (count_ == capacity_) return;  // allocation failed
  }
  std::memmove(items_ + index + 1, items_ + index, sizeof(int32_t) * static_cast<size_t>(count_ - index));
  items_[index] = value;
  ++count_;
}

void TEIntList::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  --count_;
  std::memmove(items_ + index, items_ + index + 1, sizeof(int32_t) * static_cast<size_t>(count_ - index));
}

int32_t TEIntList::IndexOf(int32_t value) const {
  for (int32_t i = count_ - 1; i >= 0; --i)
    if (items_[i] == value) return i;
  return -1;
}

void TEIntList::Copy(const TEIntList& other) {
  if (&other == this) return;
  if (capacity_ < other.count_) {
    SetCapacity(other.count_);
    if (capacity_ < other.count_) return;  // allocation failed
  }
  if (other.count_ > 0)
    std::memcpy(items_, other.items_, sizeof(int32_t) * static_cast<size_t>(other.count_));
  count_ = other.count_;
}

namespace {

// Quicksort over lo..hi inclusive around the value at the middle position.
// Values are compared directly: a difference of two 32-bit values can
// overflow and give the wrong order. The smaller part is sorted by recursion
// and the larger one by the loop, so the stack stays shallow; the result is
// the same in either order.
void SortInts(int32_t* items, int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t i = lo;
    int32_t j = hi;
    const int32_t pivot = items[(lo + hi) >> 1];
    do {
      while (items[i] < pivot) ++i;
      while (items[j] > pivot) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) SortInts(items, lo, j);
      lo = i;
    } else {
      if (i < hi) SortInts(items, i, hi);
      hi = j;
    }
  }
}

}  // namespace

void TEIntList::Sort(int32_t first, int32_t last) {
  if (first < 0) first = 0;
  if (last >= count_) last = count_ - 1;
  if (first >= last) return;
  SortInts(items_, first, last);
}

// ---------------------------------------------------------------------------
// TEWordList

TEWordList::~TEWordList() { Resize(items_, capacity_, count_, 0); }

void TEWordList::SerializeFields(TEStorageStream* stream) {
  SerializeArray(stream, items_, capacity_, count_, 22, 23, "s");
}

void TEWordList::Grow() { GrowArray(items_, capacity_, count_); }
int32_t TEWordList::Add(uint16_t value) { return Append(items_, capacity_, count_, value); }
void TEWordList::SetCount(int32_t n) { SetArrayCount(items_, capacity_, count_, n); }

// ---------------------------------------------------------------------------
// TEFloatList

TEFloatList::~TEFloatList() { Resize(items_, capacity_, count_, 0); }

void TEFloatList::SerializeFields(TEStorageStream* stream) {
  SerializeArray(stream, items_, capacity_, count_, 22, 23, "f", true);
}

void TEFloatList::Grow() { GrowArray(items_, capacity_, count_); }
int32_t TEFloatList::Add(float value) { return Append(items_, capacity_, count_, value); }
void TEFloatList::SetCount(int32_t n) { SetArrayCount(items_, capacity_, count_, n); }
void TEFloatList::AddList(const TEFloatList& other) {
  AppendAll(items_, capacity_, count_, other.items_, other.count_);
}

void TEFloatList::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  RemoveEntry(items_, count_, index);
}

// ---------------------------------------------------------------------------
// Pair lists

namespace {

// Index of the first pair holding `value`, or -1.
template <class Pair>
int32_t FirstWithValue(const Pair* items, int32_t count, uintptr_t value) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].value == value) return i;
  return -1;
}

// Quicksort of pairs lo..hi inclusive by key, largest first, around the key
// at the middle position; pairs move whole. `before(a, b)` is true when key a
// belongs before key b. As for the integer sort, the smaller part is sorted
// by recursion.
template <class Pair, class Before>
void SortPairs(Pair* items, int32_t lo, int32_t hi, Before before) {
  while (lo < hi) {
    int32_t i = lo;
    int32_t j = hi;
    const auto pivot = items[(lo + hi) >> 1].key;
    do {
      while (before(items[i].key, pivot)) ++i;
      while (before(pivot, items[j].key)) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) SortPairs(items, lo, j, before);
      lo = i;
    } else {
      if (i < hi) SortPairs(items, i, hi, before);
      hi = j;
    }
  }
}

// Clamps an inclusive range to the entries; false when nothing is to sort.
bool ClampRange(int32_t count, int32_t* first, int32_t* last) {
  if (*first < 0) *first = 0;
  if (*last >= count) *last = count - 1;
  return *first < *last;
}

}  // namespace

TEChanceList::~TEChanceList() { Resize(items_, capacity_, count_, 0); }
void TEChanceList::Grow() { GrowArray(items_, capacity_, count_); }
int32_t TEChanceList::Add(uintptr_t value, int32_t weight) {
  return Append(items_, capacity_, count_, TEChancePair{value, weight});
}

void TEChanceList::Remove(uintptr_t value) {
  const int32_t i = FirstWithValue(items_, count_, value);
  if (i >= 0) RemoveEntry(items_, count_, i);
}

int64_t TEChanceList::GetWeightSum() const {
  int64_t sum = 0;  // 64 bits: many large weights must not wrap
  for (int32_t i = 0; i < count_; ++i)
    if (items_[i].weight >= 0) sum += items_[i].weight;
  return sum;
}

int32_t TEChanceList::PickIndex(int64_t r) const {
  if (r < 0) return -1;
  int64_t start = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t w = items_[i].weight;
    if (w < 0) continue;
    if (r < start + w) return i;  // start <= r holds: earlier pairs were passed
    start += w;
  }
  return -1;
}

int32_t TEChanceList::PickRandom() const {
  if (count_ == 0) return -1;
  const int64_t sum = GetWeightSum();
  if (sum <= 0) return -1;
  // The generator draws below 2^31; a larger total is drawn over its first
  // 2^31 - 1 units.
  const int32_t range = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  return PickIndex(RandomIndex(range));
}

TESortList::~TESortList() { Resize(items_, capacity_, count_, 0); }
void TESortList::Grow() { GrowArray(items_, capacity_, count_); }
int32_t TESortList::Add(uintptr_t value, int32_t key) {
  return Append(items_, capacity_, count_, TESortPair{value, key});
}

void TESortList::Remove(uintptr_t value) {
  const int32_t i = FirstWithValue(items_, count_, value);
  if (i >= 0) RemoveEntry(items_, count_, i);
}

void TESortList::Sort(int32_t first, int32_t last) {
  if (!ClampRange(count_, &first, &last)) return;
  // Keys are compared directly: their difference could overflow.
  SortPairs(items_, first, last, [](int32_t a, int32_t b) { return a > b; });
}

TEFloatSortList::~TEFloatSortList() { Resize(items_, capacity_, count_, 0); }
void TEFloatSortList::Grow() { GrowArray(items_, capacity_, count_); }
int32_t TEFloatSortList::Add(uintptr_t value, float key) {
  return Append(items_, capacity_, count_, TEFloatSortPair{value, key});
}

void TEFloatSortList::Sort(int32_t first, int32_t last) {
  if (!ClampRange(count_, &first, &last)) return;
  // By the sign of the difference; a NaN key compares as neither side and
  // stops both scans, which keeps them inside the range.
  SortPairs(items_, first, last, [](float a, float b) { return a - b > 0.0f; });
}

// ---------------------------------------------------------------------------
// Vector lists

TEVectorList2::~TEVectorList2() { Resize(items_, capacity_, count_, 0); }

void TEVectorList2::SerializeFields(TEStorageStream* stream) {
  SerializeArray(stream, items_, capacity_, count_, 22, 23, "ff");
}

void TEVectorList2::Grow() { GrowArray(items_, capacity_, count_); }
int32_t TEVectorList2::Add(const TEVector2& v) { return Append(items_, capacity_, count_, v); }
void TEVectorList2::SetCount(int32_t n) { SetArrayCount(items_, capacity_, count_, n); }

TEVectorList3::~TEVectorList3() { Resize(items_, capacity_, count_, 0); }

void TEVectorList3::SerializeFields(TEStorageStream* stream) {
  SerializeArray(stream, items_, capacity_, count_, 22, 23, "fff");
}

void TEVectorList3::Grow() { GrowArray(items_, capacity_, count_); }
int32_t TEVectorList3::Add(const TEVector3& v) { return Append(items_, capacity_, count_, v); }
void TEVectorList3::SetCount(int32_t n) { SetArrayCount(items_, capacity_, count_, n); }

void TEVectorList3::SetAt(int32_t index, const TEVector3& v) {
  if (index < 0) return;
  if (index >= count_) {
    if (index == INT32_MAX) return;
    SetArrayCount(items_, capacity_, count_, index + 1);
    if (index >= count_) return;  // allocation failed
  }
  items_[index] = v;
}

void TEVectorList3::Copy(const TEVectorList3& other) {
  if (&other == this) return;
  if (capacity_ < other.count_ && !Resize(items_, capacity_, count_, other.count_)) return;
  if (other.count_ > 0)
    std::memcpy(static_cast<void*>(items_), other.items_,
                sizeof(TEVector3) * static_cast<size_t>(other.count_));
  count_ = other.count_;
}

void TEVectorList3::AddList(const TEVectorList3& other) {
  AppendAll(items_, capacity_, count_, other.items_, other.count_);
}

void TEVectorList3::Clear() {
  Resize(items_, capacity_, count_, 0);
  count_ = 0;
}

void TEVectorList3::TransformPoints(const TEMatrix4x4& m) {
  for (int32_t i = 0; i < count_; ++i) TransformPoint(m, items_[i], &items_[i]);
}

// ---------------------------------------------------------------------------
// Aligned lists

namespace {

// A block for n elements of `size` bytes with room to start them on a 16-byte
// boundary, which `aligned` receives. Null when the allocation fails.
void* AllocAlignedBlock(int32_t n, size_t size, void** aligned) {
  void* block = ThreadHeapAlloc(static_cast<size_t>(n) * size + 15);
  if (block) *aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t{15});
  return block;
}

}  // namespace

bool ResizeAlignedBlock(void*& block, void*& aligned, int32_t& capacity, int32_t& count, int32_t n, size_t size) {
  if (n < 0) return false;
  if (n == capacity) return true;
  if (n == 0) {
    ThreadHeapFree(block);
    block = nullptr;
    aligned = nullptr;
    capacity = 0;
    count = 0;
    return true;
  }
  void* start = nullptr;
  void* fresh = AllocAlignedBlock(n, size, &start);
  if (!fresh) return false;
  const int32_t kept = count < n ? count : n;
  if (kept > 0) std::memcpy(start, aligned, size * static_cast<size_t>(kept));
  ThreadHeapFree(block);
  block = fresh;
  aligned = start;
  capacity = n;
  count = kept;
  return true;
}

namespace {

template <class T>
bool ResizeAligned(void*& block, T*& elements, int32_t& capacity, int32_t& count, int32_t n) {
  void* aligned = elements;
  const bool done = ResizeAlignedBlock(block, aligned, capacity, count, n, sizeof(T));
  elements = static_cast<T*>(aligned);
  return done;
}

// Reading form of the aligned lists: the count under countId, storage for
// exactly that count, then the elements under arrayId; refused reads leave
// the list empty.
template <class T>
void ReadAlignedArray(TEStorageStream* stream, void*& block, T*& elements, int32_t& capacity, int32_t& count,
                      int32_t countId, int32_t arrayId, const char* layout) {
  int32_t n = 0;
  stream->SerializeInt(n, countId);
  ResizeAligned(block, elements, capacity, count, 0);
  if (!CanReadArray(stream, n, sizeof(T), arrayId) || !ResizeAligned(block, elements, capacity, count, n))
    return;
  if (n == 0) return;
  const int32_t bytes = static_cast<int32_t>(sizeof(T) * static_cast<size_t>(n));
  std::memset(static_cast<void*>(elements), 0, static_cast<size_t>(bytes));
  count = n;
  stream->SerializeBytes(elements, bytes, arrayId, layout);
  if (stream->HasFailed()) ResizeAligned(block, elements, capacity, count, 0);
}

template <class T>
void WriteAlignedArray(TEStorageStream* stream, T* elements, int32_t count, int32_t countId, int32_t arrayId,
                       const char* layout) {
  const uint64_t bytes = static_cast<uint64_t>(sizeof(T)) * static_cast<uint64_t>(count > 0 ? count : 0);
  if (bytes > static_cast<uint64_t>(INT32_MAX)) return;  // cannot be filed as one value
  int32_t n = count;
  stream->SerializeInt(n, countId);
  stream->SerializeBytes(elements, static_cast<int32_t>(bytes), arrayId, layout);
}

}  // namespace

TEMatrixList4x4::~TEMatrixList4x4() { ResizeAligned(block_, matrices_, capacity_, count_, 0); }

void TEMatrixList4x4::SerializeFields(TEStorageStream* stream) {
  if (IsReading(stream))
    ReadAlignedArray(stream, block_, matrices_, capacity_, count_, 21, 22, "16f");
  else
    WriteAlignedArray(stream, matrices_, count_, 21, 22, "16f");
}

void TEMatrixList4x4::SetCapacity(int32_t n) { ResizeAligned(block_, matrices_, capacity_, count_, n); }

void TEMatrixList4x4::SetCount(int32_t n) {
  if (n < 0 || n == count_) return;
  if (n > capacity_) {
    SetCapacity(n);
    if (n > capacity_) return;  // allocation failed
  }
  if (n > count_)
    std::memset(static_cast<void*>(matrices_ + count_), 0,
                sizeof(TEMatrix4x4) * static_cast<size_t>(n - count_));
  count_ = n;
}

int32_t TEMatrixList4x4::Add(const TEMatrix4x4& m) {
  if (count_ == capacity_) {
    const TEMatrix4x4 copy = m;  // m may be one of the list's own matrices
    SetCapacity(capacity_ <= 8 ? capacity_ + 4 : capacity_ + 16);
    if (count_ == capacity_) return -1;  // allocation failed
    matrices_[count_] = copy;
    return count_++;
  }
  matrices_[count_] = m;
  return count_++;
}

// ---------------------------------------------------------------------------
// TECompressedQuatList

static_assert(TECompressedQuatList::kComponentScale == 1.0f / 32767.0f);

TECompressedQuatList::~TECompressedQuatList() { ResizeAligned(block_, rotations_, capacity_, count_, 0); }

void TECompressedQuatList::SetCapacity(int32_t n) { ResizeAligned(block_, rotations_, capacity_, count_, n); }

void TECompressedQuatList::SetCount(int32_t n) {
  if (n < 0 || n == count_) return;
  if (n > capacity_) {
    SetCapacity(n);
    if (n > capacity_) return;  // allocation failed
  }
  if (n > count_)
    std::memset(static_cast<void*>(rotations_ + count_), 0,
                sizeof(TECompressedQuat) * static_cast<size_t>(n - count_));
  count_ = n;
}

int32_t TECompressedQuatList::Add(const TECompressedQuat& q) {
  const TECompressedQuat copy = q;  // q may be one of the list's own rotations
  if (count_ == capacity_) {
    SetCapacity(TEGrowCapacity(capacity_));
    if (count_ == capacity_) return -1;  // allocation failed
  }
  rotations_[count_] = copy;
  return count_++;
}

void TECompressedQuatList::DecodeCompressed(const void* data, const uint8_t* signBits, int32_t n) {
  if (n <= 0 || !data || !signBits) {
    SetCapacity(0);
    return;
  }
  if (n != capacity_) {
    SetCapacity(0);  // nothing to keep: every rotation is replaced
    SetCapacity(n);
    if (capacity_ != n) return;  // allocation failed: left empty
  }
  count_ = n;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < n; ++i) {
    int16_t c[3];
    std::memcpy(c, bytes + 6 * static_cast<size_t>(i), sizeof c);
    const float x = c[0] * kComponentScale;
    const float y = c[1] * kComponentScale;
    const float z = c[2] * kComponentScale;
    const float e = 1.0f - (x * x + y * y + z * z);
    float w = e > 0.0f ? FloatSqrt(e) : 0.0f;
    if ((signBits[i >> 3] >> (i & 7)) & 1) w = -w;
    rotations_[i] = TECompressedQuat{c[0], c[1], c[2], static_cast<int16_t>(w * 32767.0f)};
  }
}

void TECompressedQuatList::SerializeFields(TEStorageStream* stream) {
  const bool reading = IsReading(stream);
  int32_t n = 0;
  stream->SerializeInt(n, 22);  // a writer files nothing for the 0
  if (n != 0) {
    if (!reading) return;
    // The compressed form: n x 6 bytes of components, then the sign bits.
    const uint64_t dataBytes = static_cast<uint64_t>(n) * 6;
    const uint64_t signBytes = (static_cast<uint64_t>(n) + 7) / 8;
    if (n < 0 || !ArchiveCanHold(stream, dataBytes + signBytes) || !stream->HasValue(23) ||
        !stream->HasValue(24)) {
      SetCapacity(0);
      return;
    }
    auto* temporary = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(dataBytes + signBytes)));
    if (!temporary) {
      SetCapacity(0);
      return;
    }
    std::memset(temporary, 0, static_cast<size_t>(dataBytes + signBytes));
    stream->SerializeBytes(temporary, static_cast<int32_t>(dataBytes), 23, "sss");
    stream->SerializeBytes(temporary + dataBytes, static_cast<int32_t>(signBytes), 24, nullptr);
    if (stream->HasFailed())
      SetCapacity(0);
    else
      DecodeCompressed(temporary, temporary + dataBytes, n);
    ThreadHeapFree(temporary);
    return;
  }
  if (reading)
    ReadAlignedArray(stream, block_, rotations_, capacity_, count_, 30, 31, "ssss");
  else
    WriteAlignedArray(stream, rotations_, count_, 30, 31, "ssss");
}

bool TECompressedQuatList::SampleWith(TEQuaternion* out, float t, bool coarse) const {
  if (count_ <= 0) return false;
  if (!(t >= 0.0f)) {  // below 0, or NaN
    Decode(rotations_[0], out);
    return true;
  }
  if (t >= static_cast<float>(count_ - 1)) {
    Decode(rotations_[count_ - 1], out);
    return true;
  }
  int32_t i = static_cast<int32_t>(t);
  if (i > count_ - 2) i = count_ - 2;
  const float f = t - static_cast<float>(i);
  TEQuaternion from;
  TEQuaternion to;
  Decode(rotations_[i], &from);
  Decode(rotations_[i + 1], &to);
  if (coarse)
    QuaternionSlerpCoarse(from, to, out, f);
  else
    QuaternionSlerp(from, to, out, f);
  return true;
}

bool TECompressedQuatList::Sample(TEQuaternion* out, float t) const { return SampleWith(out, t, false); }
bool TECompressedQuatList::SampleCoarse(TEQuaternion* out, float t) const { return SampleWith(out, t, true); }
