#include "base/Object/EObjectList.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Storage/EStorageStream.h"

TEObjectList::~TEObjectList() {
  SetCount(0);
  SetCapacity(0);
}

void TEObjectList::Serialize(TEStorageStream* stream) {
  if (!stream) return;
  // Reading replaces the whole contents.
  if (stream->TestMode(5, kStorageModeRead)) SetCount(0);
  SerializeFields(stream);
  SerializeItems(stream);
}

void TEObjectList::SerializeItems(TEStorageStream* stream) { stream->SerializeObjectList(this, this, 1); }

void TEObjectList::Notify(TENotifyMessage* message) {
  const int32_t count = count_;
  // An item may remove entries while it is notified: the current count is
  // checked again, and the item is held until its call returns.
  for (int32_t i = 0; i < count && i < count_; ++i) {
    if (TEObject* item = items_[i]) {
      TERef hold(item);
      item->Notify(message);
    }
  }
}

void TEObjectList::SetItem(int32_t index, TEObject* object) {
  if (index < 0) return;
  if (index >= count_) {
    if (index >= capacity_) {
      SetCapacity(index + 1);
      if (index >= capacity_) return;  // allocation failed
    }
    count_ = index + 1;
  }
  TEObject* old = items_[index];
  if (old == object) return;
  // The new reference is taken before the old one is dropped: the old entry
  // may be the new object's only other owner.
  if (object) object->AddRef();
  items_[index] = object;
  if (old) old->Release();
}

void TEObjectList::SetCapacity(int32_t n) {
  if (n < 0 || n == capacity_) return;
  // Entries past the new end must not be lost with their references.
  if (n < count_) SetCount(n);
  if (n == 0) {
    ThreadHeapRealloc(items_, 0);
    items_ = nullptr;
    capacity_ = 0;
    return;
  }
  auto* grown =
      static_cast<TEObject**>(ThreadHeapRealloc(items_, sizeof(TEObject*) * static_cast<size_t>(n)));
  if (!grown) return;
  if (n > capacity_)
    std::memset(grown + capacity_, 0, sizeof(TEObject*) * static_cast<size_t>(n - capacity_));
  items_ = grown;
  capacity_ = n;
}

void TEObjectList::SetCount(int32_t n) {
  if (n < 0) return;
  if (n > capacity_) {
    SetCapacity(n);
    if (n > capacity_) return;  // allocation failed
  }
  for (int32_t i = n; i < count_; ++i) SetItem(i, nullptr);
  count_ = n;
}

void TEObjectList::Grow() { SetCapacity(TEGrowCapacity(capacity_)); }

int32_t TEObjectList::Add(TEObject* object) {
  if (count_ == capacity_) Grow();
  const int32_t index = count_;
  SetItem(index, object);
  return index;
}

int32_t TEObjectList::AddUnique(TEObject* object, bool* added) {
  const int32_t found = IndexOf(object);
  if (found >= 0) {
    if (added) *added = false;
    return found;
  }
  if (added) *added = true;
  return Add(object);
}

void TEObjectList::Insert(int32_t index, TEObject* object) {
  if (index < 0) return;
  if (index < count_) {
    if (count_ == capacity_) {
      Grow();
      if (count_ == capacity_) return;  // allocation failed
    }
    std::memmove(items_ + index + 1, items_ + index, sizeof(TEObject*) * static_cast<size_t>(count_ - index));
    items_[index] = nullptr;
    ++count_;
  }
  SetItem(index, object);
}

int32_t TEObjectList::IndexOf(const TEObject* object) const {
  const TEObject* const* begin = items_;
  const TEObject* const* end = begin + count_;
  const TEObject* const* found = std::find(begin, end, object);
  return found == end ? -1 : static_cast<int32_t>(found - begin);
}

int32_t TEObjectList::Remove(const TEObject* object) {
  const int32_t index = IndexOf(object);
  if (index >= 0) RemoveAt(index);
  return index;
}

void TEObjectList::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  // The entry leaves the list before it is released, so that a destructor
  // run by the release sees the list consistent.
  TEObject* old = items_[index];
  --count_;
  std::memmove(items_ + index, items_ + index + 1, sizeof(TEObject*) * static_cast<size_t>(count_ - index));
  items_[count_] = nullptr;
  if (old) old->Release();
}

int32_t TEObjectList::ClearEntry(const TEObject* object) {
  const int32_t index = IndexOf(object);
  if (index >= 0) SetItem(index, nullptr);
  return index;
}

void TEObjectList::RemoveFirst(int32_t n) {
  if (n <= 0) return;
  for (int32_t i = 0; i < n; ++i) SetItem(i, nullptr);
  if (count_ < n) return;  // allocation failed while extending
  const int32_t rest = count_ - n;
  std::memmove(items_, items_ + n, sizeof(TEObject*) * static_cast<size_t>(rest));
  std::memset(items_ + rest, 0, sizeof(TEObject*) * static_cast<size_t>(n));
  count_ = rest;
}

void TEObjectList::RemoveNulls() {
  int32_t end = count_;
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (items_[i]) continue;
    std::memmove(items_ + i, items_ + i + 1, sizeof(TEObject*) * static_cast<size_t>(end - i - 1));
    items_[--end] = nullptr;
  }
  count_ = end;
}

void TEObjectList::CompactFromBack() {
  // Entries from `end` on are either moved away or null; the moved items keep
  // their references.
  int32_t end = count_;
  for (int32_t i = 0; i < end; ++i) {
    if (items_[i]) continue;
    int32_t last = end - 1;
    while (last > i && !items_[last]) --last;
    if (last == i) {
      end = i;
      break;
    }
    items_[i] = items_[last];
    items_[last] = nullptr;
    end = last;
  }
  count_ = end;
}

void TEObjectList::Swap(int32_t i, int32_t j) {
  if (i < 0 || j < 0 || i >= count_ || j >= count_) return;
  std::swap(items_[i], items_[j]);
}

void TEObjectList::AddList(const TEObjectList& other) {
  const int32_t otherCount = other.count_;  // read once: appending a list to itself doubles it
  const int32_t base = count_;
  if (capacity_ < base + otherCount) {
    SetCapacity(base + otherCount);
    if (capacity_ < base + otherCount) return;  // allocation failed
  }
  for (int32_t i = 0; i < otherCount; ++i) SetItem(base + i, other.items_[i]);
}

int32_t TEObjectList::AddItemsOfKind(const TEObjectList& other, uint32_t classId) {
  const int32_t otherCount = other.count_;
  int32_t added = 0;
  for (int32_t i = 0; i < otherCount; ++i) {
    TEObject* item = other.items_[i];
    if (item && item->IsKindOf(classId)) {
      Add(item);
      ++added;
    }
  }
  return added;
}

int32_t TEObjectList::FindClassId(uint32_t classId) const {
  for (int32_t i = count_ - 1; i >= 0; --i)
    if (items_[i] && items_[i]->GetClassId() == classId) return i;
  return -1;
}

TEObject* TEObjectList::FindByClassId(uint32_t classId) const {
  const int32_t index = FindClassId(classId);
  return index >= 0 ? items_[index] : nullptr;
}

int32_t TEObjectList::LastIndexOfKind(uint32_t classId) const {
  for (int32_t i = count_ - 1; i >= 0; --i)
    if (items_[i] && items_[i]->IsKindOf(classId)) return i;
  return -1;
}

namespace {

// Quicksort over lo..hi inclusive whose pivot is the entry at a tracked
// position: when a swap moves the pivot its position follows it. The scans are
// bounded by the range so that an inconsistent compare cannot leave it.
void SortRange(TEObject** items, int32_t lo, int32_t hi, TEObjectCompareFn compare) {
  for (;;) {
    int32_t i = lo;
    int32_t j = hi;
    int32_t p = (lo + hi) >> 1;
    do {
      while (i < hi && compare(items[i], items[p]) < 0) ++i;
      while (j > lo && compare(items[j], items[p]) > 0) --j;
      if (i > j) break;
      std::swap(items[i], items[j]);
      if (p == i)
        p = j;
      else if (p == j)
        p = i;
      ++i;
      --j;
    } while (i <= j);
    if (lo < j) SortRange(items, lo, j, compare);
    if (i >= hi) return;
    lo = i;
  }
}

}  // namespace

void TEObjectList::Sort(int32_t first, int32_t last, TEObjectCompareFn compare) {
  if (!compare) return;
  if (first < 0) first = 0;
  if (last >= count_) last = count_ - 1;
  if (first >= last) return;
  SortRange(items_, first, last, compare);
}
