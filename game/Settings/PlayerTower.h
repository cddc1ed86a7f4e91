// The player's live campaign state: a tower behind a many-readers, one-writer
// lock. The simulation thread changes it through the operations here, each
// taking the write section itself; the main thread's tower windows read it
// between GetLock().BeginRead() and EndRead().
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "game/Settings/Game.h"

class TPlayerTower : public TEObject {
  TE_CLASS_INFO(TPlayerTower, TEObject, 0x46004e)

 public:
  TPlayerTower() = default;
  TPlayerTower(const TPlayerTower&) = delete;
  TPlayerTower& operator=(const TPlayerTower&) = delete;

  // Holds the write section for its lifetime: enters the lock's writer
  // section, then waits for the last reader to leave. Re-entrant on the
  // writing thread; a thread that holds a read must not open one.
  class WriteSection {
   public:
    explicit WriteSection(TPlayerTower& tower) : lock_(tower.lock) { lock_.BeginWrite(); }
    ~WriteSection() { lock_.EndWrite(); }
    WriteSection(const WriteSection&) = delete;
    WriteSection& operator=(const WriteSection&) = delete;

   private:
    TEShareReadLock& lock_;
  };

  // Readers open with GetLock().BeginRead() and close with EndRead().
  TEShareReadLock& GetLock() { return lock; }
  void EndRead() { lock.EndRead(); }

  // The quest whose tasks are selected.
  void SetActiveQuest(int32_t questId);
  int32_t GetActiveQuest();

  TEObject* owner = nullptr;  // the player entity; not counted
  uint8_t muted = 0;          // quest and task completions play no sound
  TTower tower;
  TEShareReadLock lock;
};
