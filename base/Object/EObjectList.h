// Owning list of counted object references.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

// Orders two items of a list: negative puts `a` first, positive puts `b` first.
using TEObjectCompareFn = int32_t (*)(TEObject* a, TEObject* b);

// Every entry below the count holds one counted reference to an object, or
// null; entries from the count up to the capacity are always null. Storing an
// object adds a reference, dropping it releases one. Typed lists derive from it.
class TEObjectList : public TEObject {
  TE_CLASS_INFO(TEObjectList, TEObject, 0x40000A)

 public:
  TEObjectList() = default;
  TEObjectList(const TEObjectList&) = delete;
  TEObjectList& operator=(const TEObjectList&) = delete;
  // Releases every item and frees the array.
  ~TEObjectList() override;

  void Serialize(TEStorageStream* stream) override;
  // Forwards the message to every non-null item, in index order. Items added
  // while forwarding are not notified.
  void Notify(TENotifyMessage* message) override;

  // Archives the items as one object list.
  virtual void SerializeItems(TEStorageStream* stream);
  // Stores `object` (may be null) at `index`, extending the list with null
  // entries when the index is at or past the count. Does nothing for a
  // negative index.
  virtual void SetItem(int32_t index, TEObject* object);

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // The entry at `index`, or null outside 0..count-1.
  TEObject* GetItem(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : nullptr; }
  TEObject* const* GetItems() const { return items_; }

  // Reallocates the array to exactly n entries (0 frees it); new entries are
  // null. Entries cut off by a capacity below the count are released first.
  void SetCapacity(int32_t n);
  // Raises the capacity to exactly n when smaller, releases the entries from
  // n on and sets the count; a larger count exposes null entries.
  void SetCount(int32_t n);
  // Enlarges the capacity by the growth rule.
  void Grow();

  // Appends and returns the new index.
  int32_t Add(TEObject* object);
  // Index of the first entry holding `object`; appends it when absent.
  // `added` (optional) tells whether it was appended.
  int32_t AddUnique(TEObject* object, bool* added = nullptr);
  // Inserts before `index`, moving later entries up; an index at or past the
  // count extends the list.
  void Insert(int32_t index, TEObject* object);
  // First index holding `object`, or -1.
  int32_t IndexOf(const TEObject* object) const;
  // Removes the first entry holding `object`; returns its former index or -1.
  int32_t Remove(const TEObject* object);
  // Removes the entry, moving later entries down. Out of range: nothing.
  void RemoveAt(int32_t index);
  // Sets the first entry holding `object` to null without shrinking the list;
  // returns its index or -1.
  int32_t ClearEntry(const TEObject* object);
  // Drops the first n entries (a shorter list ends empty).
  void RemoveFirst(int32_t n);
  // Removes every null entry, keeping the order of the others.
  void RemoveNulls();
  // Removes every null entry by filling each hole with the last item; faster
  // than RemoveNulls, but the order is not kept.
  void CompactFromBack();
  // Exchanges two entries below the count. Out of range: nothing.
  void Swap(int32_t i, int32_t j);
  // Appends every entry of `other`, null entries included.
  void AddList(const TEObjectList& other);
  // Appends every non-null item of `other` that is of the given kind; returns
  // how many were added.
  int32_t AddItemsOfKind(const TEObjectList& other, uint32_t classId);
  // Last index of an item whose class id is exactly `classId`, or -1.
  int32_t FindClassId(uint32_t classId) const;
  TEObject* FindByClassId(uint32_t classId) const;
  // Last index of an item of the given kind, or -1.
  int32_t LastIndexOfKind(uint32_t classId) const;
  // Sorts the entries first..last (inclusive) with `compare`; equal items may
  // change order. A whole list is sorted with (0, count - 1).
  void Sort(int32_t first, int32_t last, TEObjectCompareFn compare);

 protected:
  TEObject** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
