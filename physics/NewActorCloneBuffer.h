// The clone buffer behind TPXCNewActorCloneBuffer: the copied descriptions
// sit in an arena of 1,024,000-byte bump blocks taken from the buffer's own
// thread-safe heap; a full block takes a further one instead of running
// past its end, and clearing rewinds to the first.
#pragma once
#include <memory>
#include <vector>

#include "base/Memory/EHeap.h"
#include "physics/PhysicsActor.h"

class TXNewActorCloneBuffer final : public TPXCNewActorCloneBuffer {
 public:
  TXNewActorCloneBuffer();
  ~TXNewActorCloneBuffer() override;
  bool AddActor(const TPXCActor* actor) override;
  void Clear() override;
  void CheckArena() override;
  const std::vector<NewActorDescription*>& GetDescriptions() const override;

  size_t GetArenaBlockCount() const { return arena_.size(); }

 private:
  void* ArenaAlloc(size_t size);

  TEHeap* heap_;  // the creating thread's
  std::unique_ptr<std::vector<NewActorDescription*>> descriptions_;
  TEThreadSafeDLHeap ownHeap_;
  std::vector<std::unique_ptr<TEStackHeap>> arena_;
};
