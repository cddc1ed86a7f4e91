/*
 * Assigns small indices to class ids and looks them up in either direction. Indices start at 0 and
 * follow the order of first registration; none is removed or reused. The free functions at the end
 * forward to a single table created on first use.
 */
#include "kz/Network/KZNetCommandClassTable.h"

#include "base/Memory/EHeap.h"

int32_t TKZNetCommandClassTable::Register(uint32_t classId) {
  TECriticalSectionGuard guard(lock_);
  const auto found = indexByClassId_.find(classId);
  if (found != indexByClassId_.end()) return found->second;
  // The entries come from the general heap, never from a thread's heap.
  TEHeapScopeGuard generalHeap(nullptr);
  const int32_t index = count_;
  indexByClassId_[classId] = index;
  // Both maps and the count change under one hold of the lock, so a lookup cannot see an index in
  // one map that the other lacks.
  classIdByIndex_[index] = classId;
  ++count_;
  return index;
}

int32_t TKZNetCommandClassTable::GetIndex(uint32_t classId) const {
  TECriticalSectionGuard guard(lock_);
  const auto found = indexByClassId_.find(classId);
  return found == indexByClassId_.end() ? -1 : found->second;
}

uint32_t TKZNetCommandClassTable::GetClassId(int32_t index) const {
  TECriticalSectionGuard guard(lock_);
  const auto found = classIdByIndex_.find(index);
  // The maps may be changed by a registration on another thread, so even a plain lookup takes the
  // lock.
  return found == classIdByIndex_.end() ? 0 : found->second;
}

int32_t TKZNetCommandClassTable::GetCount() const {
  TECriticalSectionGuard guard(lock_);
  return count_;
}

TKZNetCommandClassTable& TKZNetCommandClassTable::Get() {
  static TKZNetCommandClassTable table;
  return table;
}

int32_t RegisterNetCommandClass(uint32_t classId) { return TKZNetCommandClassTable::Get().Register(classId); }
int32_t GetNetCommandClassIndex(uint32_t classId) { return TKZNetCommandClassTable::Get().GetIndex(classId); }
uint32_t GetNetCommandClassId(int32_t index) { return TKZNetCommandClassTable::Get().GetClassId(index); }
int32_t GetNetCommandClassCount() { return TKZNetCommandClassTable::Get().GetCount(); }
