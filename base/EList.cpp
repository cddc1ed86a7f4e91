/*
 * Implements two growable arrays, one of pointer-sized words and one of 32-bit integers, on a
 * shared reallocation helper. SetCapacity is the one place that changes the memory, and it reports
 * nothing: when the allocation fails, the capacity stays as it was. Methods that need room
 * therefore test the capacity again after asking for it and give up with the list unchanged.
 * Entries 0 to count_ - 1 are valid, and count_ never exceeds capacity_.
 */
#include "base/EList.h"

#include <cstring>
#include <utility>

namespace {

// Reallocates `items` to exactly n elements of `size` bytes (0 frees it).
// Returns false, leaving the array as it was, when the allocation fails.
bool Reallocate(void** items, int32_t n, size_t size) {
  // Freeing is handled apart, because further down a null result means failure.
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
  // Shrinking cuts off the entries past the new end.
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
  // other.items_ is read after the growth, so a list appended to itself copies from the moved
  // array.
  if (otherCount > 0)
    std::memmove(items_ + count_, other.items_, sizeof(uintptr_t) * static_cast<size_t>(otherCount));
  count_ += otherCount;
}

int32_t TEList::Remove(uintptr_t value) {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (items_[i] != value) continue;
    // Lowered first, so count_ - i is the number of entries behind i: removing index 1 of 5 moves
    // 3 entries.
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
  // Slots past the count may hold values from before a shrink, so they are cleared when they come
  // back into use.
  if (n > count_) std::memset(items_ + count_, 0, sizeof(int32_t) * static_cast<size_t>(n - count_));
  count_ = n;
}

void TEIntList::SetAt(int32_t index, int32_t value) {
  if (index < 0) return;
  if (index >= count_) {
    // With 2 entries, index 5 raises the count to 6 and leaves entries 2 to 4 at zero.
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
  // A larger capacity is kept, so repeated copies need not reallocate.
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
// overflow and give the wrong order.
void SortInts(int32_t* items, int32_t lo, int32_t hi) {
  for (;;) {
    int32_t i = lo;
    int32_t j = hi;
    // The pivot is copied by value, since the swaps may move the entry it came from.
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
    // Only the left part recurses; the loop carries on with the right part.
    if (lo < j) SortInts(items, lo, j);
    if (i >= hi) return;
    lo = i;
  }
}

}  // namespace

void TEIntList::Sort(int32_t first, int32_t last) {
  if (first < 0) first = 0;
  // An empty list gives last = -1 and returns below, before the null array is touched.
  if (last >= count_) last = count_ - 1;
  if (first >= last) return;
  SortInts(items_, first, last);
}
