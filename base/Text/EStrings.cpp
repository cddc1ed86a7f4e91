#include "base/Text/EStrings.h"

#include <cstring>
#include <utility>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"

// The item array is moved with memmove/realloc: an item is a text pointer, a
// capacity and a value, none of which refers back into the array, so moving
// its bytes moves the item. Slots no item occupies are kept zeroed, which is
// an empty text with value 0.
namespace {

void ZeroItems(TEStringItem* items, int32_t n) {
  if (n > 0) std::memset(static_cast<void*>(items), 0, sizeof(TEStringItem) * static_cast<size_t>(n));
}

void ClearItem(TEStringItem& item) {
  item.text.Clear();
  item.value = 0;
}

}  // namespace

TEStringList::~TEStringList() { SetCapacity(0); }

void TEStringList::SetCapacity(int32_t n) {
  if (n < 0 || n == capacity_) return;
  for (int32_t i = n; i < count_; ++i) ClearItem(items_[i]);
  if (n < count_) count_ = n;
  if (n == 0) {
    ThreadHeapRealloc(items_, 0);
    items_ = nullptr;
    capacity_ = 0;
    return;
  }
  auto* grown =
      static_cast<TEStringItem*>(ThreadHeapRealloc(items_, sizeof(TEStringItem) * static_cast<size_t>(n)));
  if (!grown) return;  // the cut-off texts are freed already; the array stays as it was
  if (n > capacity_) ZeroItems(grown + capacity_, n - capacity_);
  items_ = grown;
  capacity_ = n;
}

bool TEStringList::Grow() {
  const int32_t wanted = TEGrowCapacity(capacity_);
  SetCapacity(wanted);
  return capacity_ == wanted;
}

int32_t TEStringList::Add(const char* text, int32_t value) {
  if (count_ == capacity_ && !Grow()) return -1;
  TEStringItem& item = items_[count_];
  item.text.Assign(text);
  item.value = value;
  return count_++;
}

TEString* TEStringList::GetItem(int32_t index) const {
  return index >= 0 && index < count_ ? &items_[index].text : nullptr;
}

int32_t TEStringList::GetValue(int32_t index) const {
  return index >= 0 && index < count_ ? items_[index].value : 0;
}

void TEStringList::SetText(int32_t index, const char* text) {
  if (index >= 0 && index < count_) items_[index].text.Assign(text);
}

void TEStringList::Set(int32_t index, const char* text, int32_t value) {
  if (index < 0 || index >= count_) return;
  items_[index].text.Assign(text);
  items_[index].value = value;
}

void TEStringList::SetValue(int32_t index, int32_t value) {
  if (index >= 0 && index < count_) items_[index].value = value;
}

void TEStringList::Insert(int32_t index, const char* text, int32_t value) {
  if (index < 0 || index > count_) return;
  if (count_ == capacity_ && !Grow()) return;
  // The text is assigned before the slot is opened: it may come from an item.
  TEStringItem added(text, value);
  std::memmove(static_cast<void*>(items_ + index + 1), items_ + index,
               sizeof(TEStringItem) * static_cast<size_t>(count_ - index));
  ZeroItems(items_ + index, 1);
  std::swap(items_[index].text, added.text);
  items_[index].value = value;
  ++count_;
}

void TEStringList::Swap(int32_t a, int32_t b) {
  if (a < 0 || a >= count_ || b < 0 || b >= count_ || a == b) return;
  std::swap(items_[a].text, items_[b].text);
  std::swap(items_[a].value, items_[b].value);
}

int32_t TEStringList::IndexOf(const char* text) const {
  if (!text) return -1;
  for (int32_t i = count_ - 1; i >= 0; --i) {
    const char* characters = items_[i].text.GetCharacters();
    if (characters && std::strcmp(characters, text) == 0) return i;
  }
  return -1;
}

int32_t TEStringList::IndexOfValue(int32_t value) const {
  for (int32_t i = count_ - 1; i >= 0; --i)
    if (items_[i].value == value) return i;
  return -1;
}

void TEStringList::Delete(int32_t index) {
  if (index < 0 || index >= count_) return;
  items_[index].text.Clear();
  std::memmove(static_cast<void*>(items_ + index), items_ + index + 1,
               sizeof(TEStringItem) * static_cast<size_t>(count_ - index - 1));
  --count_;
  ZeroItems(items_ + count_, 1);
}

void TEStringList::SetCount(int32_t n) {
  if (n < 0) return;
  if (n > capacity_) {
    SetCapacity(n);
    if (n > capacity_) return;  // allocation failed
  }
  for (int32_t i = n; i < count_; ++i) ClearItem(items_[i]);
  count_ = n;
}

namespace {

// Partition scheme of TEObjectList::Sort over item indices: the pivot is
// tracked by position as items are exchanged; recursion on the left part,
// iteration on the right.
void SortRange(TEStrings* list, int32_t lo, int32_t hi, TEStringsCompareFn compare) {
  for (;;) {
    int32_t i = lo;
    int32_t j = hi;
    int32_t p = (lo + hi) >> 1;
    do {
      while (i < hi && compare(list, i, p) < 0) ++i;
      while (j > lo && compare(list, j, p) > 0) --j;
      if (i > j) break;
      list->Swap(i, j);
      if (p == i)
        p = j;
      else if (p == j)
        p = i;
      ++i;
      --j;
    } while (i <= j);
    if (lo < j) SortRange(list, lo, j, compare);
    if (i >= hi) return;
    lo = i;
  }
}

// TEString::Compare, except that a text without a buffer counts as "" on both
// sides: Compare calls it smaller than any non-empty text whichever side it is
// on, which is no order at all and would leave empty items scattered.
int32_t CompareTexts(TEStrings* list, int32_t a, int32_t b) {
  const int order = std::strcmp(list->GetItem(a)->CStr(), list->GetItem(b)->CStr());
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

void TEStringList::Sort(TEStringsCompareFn compare) {
  if (!compare || count_ < 2) return;
  SortRange(this, 0, count_ - 1, compare);
}

void TEStringList::SortByText() { Sort(CompareTexts); }

int32_t TEStringList::AddStrings(const TEStrings& other) {
  const int32_t first = count_;
  // Counted up front: adding a list to itself must not chase its own end.
  const int32_t n = other.GetCount();
  for (int32_t i = 0; i < n; ++i) Add(other.GetItem(i)->CStr(), 0);
  return first;
}

void AssignFrom(const TEStrings& source, TEStringList& destination) {
  if (&source == &destination) return;
  destination.SetCount(0);
  const int32_t n = source.GetCount();
  for (int32_t i = 0; i < n; ++i) destination.Add(source.GetItem(i)->CStr(), source.GetValue(i));
}

int32_t AddIfAbsent(TEStrings& list, const char* text) {
  const char* wanted = text ? text : "";
  const int32_t n = list.GetCount();
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(list.GetItem(i)->CStr(), wanted) == 0) return 0;
  return list.Add(text, 0);
}

void UpperCaseAll(TEStrings& list) {
  const int32_t n = list.GetCount();
  for (int32_t i = 0; i < n; ++i) {
    char* c = list.GetItem(i)->GetCharacters();
    if (!c) continue;
    for (; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
}

void SplitLines(const char* text, TEStrings& list) {
  list.SetCount(0);
  if (!text) return;
  TEString line;
  const char* p = text;
  while (*p) {
    const char* start = p;
    while (*p && *p != '\r' && *p != '\n') ++p;
    if (p > start) {
      line.AssignN(start, static_cast<int32_t>(p - start));
      list.Add(line.CStr(), 0);
    }
    if (*p == '\n') ++p;
    if (*p == '\r') ++p;
  }
}

void JoinLines(const TEStrings& list, TEString& out) {
  const int32_t n = list.GetCount();
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += list.GetItem(i)->Length() + 2;
  out.Assign("");
  // Sized once up front: the string itself has no growth factor.
  if (total > 0 && total <= INT32_MAX && total > out.GetCapacity())
    out.SetCapacity(static_cast<int32_t>(total));
  for (int32_t i = 0; i < n; ++i) {
    out.Append(*list.GetItem(i));
    out.AppendN("\r\n", 2);
  }
}
