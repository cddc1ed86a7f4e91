// Lists of plain values in one contiguous array.
#pragma once
#include <cstdint>

#include "base/EObject.h"

// List of pointer-sized words stored as given: nothing is counted or freed,
// freeing what the words point to is the owner's business.
class TEList : public TEObject {
  TE_CLASS_INFO(TEList, TEObject, 0x40000D)

 public:
  TEList() = default;
  TEList(const TEList&) = delete;
  TEList& operator=(const TEList&) = delete;
  ~TEList() override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // The entry at `index`, or 0 outside 0..count-1.
  uintptr_t GetAt(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : 0; }
  const uintptr_t* GetItems() const { return items_; }

  // Enlarges the capacity by the growth rule.
  void Grow();
  // Appends and returns the new index.
  int32_t Add(uintptr_t value);
  int32_t Add(const void* pointer) { return Add(reinterpret_cast<uintptr_t>(pointer)); }
  // Appends every value of `other`.
  void AddList(const TEList& other);
  // Removes the last entry equal to `value`; returns its former index or -1.
  int32_t Remove(uintptr_t value);
  int32_t Remove(const void* pointer) { return Remove(reinterpret_cast<uintptr_t>(pointer)); }

 private:
  void SetCapacity(int32_t n);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  uintptr_t* items_ = nullptr;
};

// List of signed 32-bit integers. It reports the class id of TEList (archives
// know both by that id) but has its own name.
class TEIntList : public TEObject {
  TE_CLASS_INFO_WITH_BASE_ID(TEIntList, TEObject, 0x40000D, 0x400009)

 public:
  TEIntList() = default;
  TEIntList(const TEIntList&) = delete;
  TEIntList& operator=(const TEIntList&) = delete;
  ~TEIntList() override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // The entry at `index`, or 0 outside 0..count-1.
  int32_t GetAt(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : 0; }
  const int32_t* GetItems() const { return items_; }

  // Enlarges the capacity by the growth rule.
  void Grow();
  // Appends and returns the new index.
  int32_t Add(int32_t value);
  // Index of the last entry equal to `value`; appends it when absent.
  int32_t AddUnique(int32_t value);
  // Stores `value` at `index`, extending the list with zeros when the index is
  // at or past the count. A negative index does nothing.
  void SetAt(int32_t index, int32_t value);
  // Inserts before `index`, moving later entries up; an index at or past the
  // count extends the list as SetAt does. A negative index does nothing.
  void Insert(int32_t index, int32_t value);
  // Removes the entry, moving later entries down. Out of range: nothing.
  void RemoveAt(int32_t index);
  // Index of the last entry equal to `value`, or -1.
  int32_t IndexOf(int32_t value) const;
  // Makes this list a copy of `other`.
  void Copy(const TEIntList& other);
  // Raises the capacity to exactly n when smaller; entries added are 0.
  void SetCount(int32_t n);
  // Sorts the entries first..last (inclusive) ascending; equal values may
  // change order.
  void Sort(int32_t first, int32_t last);

 private:
  void SetCapacity(int32_t n);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t* items_ = nullptr;
};

// Timing list built empty at base-library start-up; nothing records into it.
class TEPerformanceTimerList : public TEList {
  TE_CLASS_INFO(TEPerformanceTimerList, TEList, 0x400025)

 public:
  int64_t reportIntervalMicroseconds = 500000;
};
