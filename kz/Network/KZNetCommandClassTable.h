// The command class table: the two-way map between client-command class ids
// and the small indices that stand for them in command messages. Both peers
// register the same classes in the same order at start-up (the engine's two
// first, then the game's), since the index, not the class id, travels.
#pragma once
#include <cstdint>
#include <map>

#include "base/System/EThread.h"

class TKZNetCommandClassTable {
 public:
  TKZNetCommandClassTable() = default;
  TKZNetCommandClassTable(const TKZNetCommandClassTable&) = delete;
  TKZNetCommandClassTable& operator=(const TKZNetCommandClassTable&) = delete;

  // Gives the class id the next index and returns it. A class id listed
  // before keeps its index (a second start-up registration must not shift the
  // indices the peers agree on).
  int32_t Register(uint32_t classId);
  // -1 when the class id is not listed.
  int32_t GetIndex(uint32_t classId) const;
  // 0 when no class id has the index.
  uint32_t GetClassId(int32_t index) const;
  int32_t GetCount() const;

  // The process-wide table.
  static TKZNetCommandClassTable& Get();

 private:
  mutable TECriticalSection lock_;
  std::map<uint32_t, int32_t> indexByClassId_;
  std::map<int32_t, uint32_t> classIdByIndex_;
  int32_t count_ = 0;
};

// The process-wide table's operations.
int32_t RegisterNetCommandClass(uint32_t classId);
int32_t GetNetCommandClassIndex(uint32_t classId);
uint32_t GetNetCommandClassId(int32_t index);
int32_t GetNetCommandClassCount();
