/*
 * Copies the descriptions of pending actors into memory the buffer owns, so they can be used apart
 * from the actors. AddActor builds each copy inside the arena and lists its pointer; Clear ends
 * the copies and starts a new arena. Pointers from GetDescriptions are valid only until then.
 */
#include "physics/NewActorCloneBuffer.h"

#include <new>

namespace {

const std::vector<NewActorDescription*> kNoDescriptions;

}  // namespace

TXNewActorCloneBuffer::TXNewActorCloneBuffer() : heap_(GetThreadHeap()) {
  ownHeap_.CreateDefault();
  ownHeap_.SetName("PhysX Actor Heap");
  arena_.push_back(std::make_unique<TEStackHeap>(&ownHeap_));
  arena_.back()->SetName("TXNewActorCloneBuffer heap");
  descriptions_ = std::make_unique<std::vector<NewActorDescription*>>();
}

TXNewActorCloneBuffer::~TXNewActorCloneBuffer() {
  Clear();
  arena_.clear();
}

void* TXNewActorCloneBuffer::ArenaAlloc(size_t size) {
  // Only the newest block is tried, so space left at the end of earlier ones stays unused until
  // Clear.
  if (void* block = arena_.back()->Alloc(size)) return block;
  arena_.push_back(std::make_unique<TEStackHeap>(&ownHeap_));
  arena_.back()->SetName("TXNewActorCloneBuffer heap");
  return arena_.back()->Alloc(size);
}

bool TXNewActorCloneBuffer::AddActor(const TPXCActor* actor) {
  const auto* x = static_cast<const TXActor*>(actor);
  if (!x || x->GetState() != TPXCActor::kPending || !x->GetDescription()) return false;
  void* block = ArenaAlloc(sizeof(NewActorDescription));
  if (!block) return false;
  auto* copy = new (block) NewActorDescription;
  CloneNewActorDescription(*x->GetDescription(), copy);
  if (!descriptions_) descriptions_ = std::make_unique<std::vector<NewActorDescription*>>();
  descriptions_->push_back(copy);
  return true;
}

void TXNewActorCloneBuffer::Clear() {
  if (descriptions_) {
    // The copies were built in place, so their destructors must be called by hand, before the
    // arena memory under them goes.
    for (NewActorDescription* description : *descriptions_) description->~NewActorDescription();
    descriptions_.reset();
  }
  arena_.resize(1);
  arena_[0] = std::make_unique<TEStackHeap>(&ownHeap_);
  arena_[0]->SetName("TXNewActorCloneBuffer heap");
}

void TXNewActorCloneBuffer::CheckArena() {
  for (auto& block : arena_) block->CheckHeap();
}

const std::vector<NewActorDescription*>& TXNewActorCloneBuffer::GetDescriptions() const {
  // After Clear there is no list until the next AddActor, so callers get a shared empty one.
  return descriptions_ ? *descriptions_ : kNoDescriptions;
}

std::unique_ptr<TPXCNewActorCloneBuffer> CreateNewActorCloneBuffer() {
  return std::make_unique<TXNewActorCloneBuffer>();
}
