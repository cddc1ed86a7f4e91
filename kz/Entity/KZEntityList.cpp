/*
 * Offers entity lookups by list, by selection and by ID. A selection list follows entities as they
 * register and unregister, adding them where a selection accepts them and purging them afterwards.
 * The hash map uses open addressing with linear probing: Insert grows the table, and Remove closes
 * gaps so that probes can stop at the first empty slot.
 */
#include "kz/Entity/KZEntityList.h"

#include <cstring>

#include "base/Memory/EHeap.h"

bool ListContainsEntity(const TEObjectList* list, const TKZEntity* entity) {
  if (!list || !entity) return false;
  return list->IndexOf(reinterpret_cast<const TEObject*>(entity)) >= 0;
}

// Accepts nothing by default, so OnEntityRegistered adds entities only to selections that override
// this.
bool TKZEntitySelection::Accepts(TKZEntity*) { return false; }

// Compares addresses only; the entity is not dereferenced.
bool TKZEntitySelection::Contains(const TKZEntity* entity) const {
  const uintptr_t value = reinterpret_cast<uintptr_t>(entity);
  const uintptr_t* items = GetItems();
  for (int32_t i = 0; i < GetCount(); ++i)
    if (items[i] == value) return true;
  return false;
}

void TKZEntitySelectionList::OnEntityRegistered(TKZEntity* entity) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZEntitySelection* selection = GetSelection(i);
    if (selection && selection->Accepts(entity)) selection->Add(entity);
  }
}

void TKZEntitySelectionList::OnEntityUnregistered(TKZEntity* entity) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZEntitySelection* selection = GetSelection(i);
    // Whatever the test answers now: the entity may have changed since it
    // was added, and a selection must never keep an entity that goes.
    if (!selection) continue;
    // Repeats until Remove reports a negative result, so duplicate entries go too.
    while (selection->Remove(entity) >= 0) {
    }
  }
}

// ---------------------------------------------------------------------------

TKZEntityHashMap::~TKZEntityHashMap() { Clear(); }

void TKZEntityHashMap::Clear() {
  ThreadHeapFree(slots_);
  slots_ = nullptr;
  mask_ = 0;
  shift_ = 32;
  count_ = 0;
}

// Starts at 16 slots and doubles from there. For 16, mask_ is 15 and shift_ is 28. If the
// allocation fails, the old table is still in place and usable.
bool TKZEntityHashMap::Grow() {
  const uint32_t oldCapacity = slots_ ? mask_ + 1 : 0;
  const uint32_t capacity = oldCapacity ? oldCapacity * 2 : 16;
  if (capacity == 0 || capacity > (1u << 30)) return false;
  auto* slots = static_cast<Slot*>(ThreadHeapAlloc(sizeof(Slot) * capacity));
  if (!slots) return false;
  std::memset(static_cast<void*>(slots), 0, sizeof(Slot) * capacity);
  Slot* old = slots_;
  slots_ = slots;
  mask_ = capacity - 1;
  uint32_t bits = 0;
  while ((1u << bits) < capacity) ++bits;
  shift_ = 32 - bits;
  // Homes change with the table size, so each entry is probed in anew. No ID comparison is needed
  // because Insert keeps IDs unique.
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (!old[i].entity) continue;
    uint32_t j = Home(old[i].id);
    while (slots_[j].entity) j = (j + 1) & mask_;
    slots_[j] = old[i];
  }
  ThreadHeapFree(old);
  return true;
}

bool TKZEntityHashMap::Insert(int32_t id, TKZEntity* entity) {
  if (!entity) return Remove(id);
  // Keep the load below three quarters so probes stay short.
  if (!slots_ || static_cast<uint32_t>(count_ + 1) * 4 > (mask_ + 1) * 3) {
    if (!Grow()) return false;
  }
  uint32_t i = Home(id);
  for (; slots_[i].entity; i = (i + 1) & mask_) {
    // An ID already present gets the new entity, and count_ stays the same.
    if (slots_[i].id == id) {
      slots_[i].entity = entity;
      return true;
    }
  }
  slots_[i].id = id;
  slots_[i].entity = entity;
  ++count_;
  return true;
}

bool TKZEntityHashMap::Remove(int32_t id) {
  if (!slots_) return false;
  uint32_t i = Home(id);
  while (slots_[i].entity && slots_[i].id != id) i = (i + 1) & mask_;
  if (!slots_[i].entity) return false;
  // Backward-shift deletion: move later members of the run into the hole
  // when their home lies at or before it.
  uint32_t hole = i;
  for (uint32_t j = (i + 1) & mask_; slots_[j].entity; j = (j + 1) & mask_) {
    const uint32_t home = Home(slots_[j].id);
    // An entry may move only if the hole lies between its home and its slot, also across the
    // table's end. With hole 3 and j 5, home 3 moves but home 4 stays, since a probe from 4 would
    // never look at 3. With hole 14 and j 1 in 16 slots, home 14 moves and home 15 stays.
    const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole].entity = nullptr;
  slots_[hole].id = 0;
  --count_;
  return true;
}
