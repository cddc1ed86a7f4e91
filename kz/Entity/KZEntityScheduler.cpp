#include "kz/Entity/KZEntityScheduler.h"

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityManager.h"

// ---------------------------------------------------------------------------
// Component scheduler.

void TKZEComponentScheduler::AddComponent(TKZEComponentE* component) {
  if (!component) return;
  if (component->flags & TKZEComponentE::kFlagScheduled) return;
  if (component->entity && (component->entity->flags & TKZEntity::kFlagLeaving)) return;
  components_.Add(component);
  component->flags |= TKZEComponentE::kFlagScheduled;
}

void TKZEComponentScheduler::RemoveComponent(TKZEComponentE* component) {
  if (!component) return;
  if (components_.ClearEntry(component) >= 0) changed_ = 1;
}

void TKZEComponentScheduler::Tick(int64_t time) {
  // Components added during the pass wait for the next one.
  const int32_t count = components_.GetCount();
  for (int32_t i = 0; i < count && i < components_.GetCount(); ++i) {
    TEObject* entry = components_.GetItem(i);
    if (!entry) continue;
    auto* component = static_cast<TKZEComponentE*>(entry);
    if (component->flags & TKZEComponentE::kFlagPaused) continue;
    // Held for the call: a component that takes itself off the list must not
    // be destroyed inside its own tick.
    TERef hold(component);
    component->ScheduledTick(time);
  }
  if (changed_) {
    components_.RemoveNulls();
    changed_ = 0;
  }
}

// ---------------------------------------------------------------------------
// Entity scheduler.

bool TKZEScheduler::HoldsEntity(const TKZEntity* entity) const {
  return entity && (entity->schedulePrevious || entity == mainHead_ || entity == lateHead_);
}

void TKZEScheduler::LinkEntity(TKZEntity* entity) {
  if (!entity) return;
  entity->flags |= TKZEntity::kFlagLinked;
  if (HoldsEntity(entity)) return;
  TKZEntity*& head = depth_ > 0 ? lateHead_ : mainHead_;
  TKZEntity*& tail = depth_ > 0 ? lateTail_ : mainTail_;
  entity->scheduleNext = nullptr;
  entity->schedulePrevious = tail;
  if (tail)
    tail->scheduleNext = entity;
  else
    head = entity;
  tail = entity;
  ++count_;
}

void TKZEScheduler::UnlinkEntity(TKZEntity* entity) {
  if (!entity) return;
  if (entity == cursor_) cursor_ = entity->scheduleNext;
  entity->flags &= ~TKZEntity::kFlagLinked;
  if (!HoldsEntity(entity)) return;
  TKZEntity* next = entity->scheduleNext;
  TKZEntity* previous = entity->schedulePrevious;
  if (previous)
    previous->scheduleNext = next;
  else if (entity == mainHead_)
    mainHead_ = next;
  else
    lateHead_ = next;
  if (next)
    next->schedulePrevious = previous;
  else if (entity == mainTail_)
    mainTail_ = previous;
  else
    lateTail_ = previous;
  entity->scheduleNext = nullptr;
  entity->schedulePrevious = nullptr;
  --count_;
}

void TKZEScheduler::TickScheduler(int64_t time) {
  ++depth_;
  // The cursor holds the next entity to visit before each tick, so that an
  // entity unlinking itself or its successor leaves the walk intact.
  TKZEntity* entity = mainHead_;
  TKZEntity* const outerCursor = cursor_;
  while (entity) {
    cursor_ = entity->scheduleNext;
    if (!entity->memberOwner && entity->lastTickTime < time) {
      if (owner_)
        owner_->TickEntityGuarded(entity, time);
      else
        entity->Tick(time);
    }
    entity = cursor_;
  }
  cursor_ = outerCursor;
  if (--depth_ == 0 && lateHead_) {
    if (mainTail_) {
      mainTail_->scheduleNext = lateHead_;
      lateHead_->schedulePrevious = mainTail_;
    } else {
      mainHead_ = lateHead_;
    }
    mainTail_ = lateTail_;
    lateHead_ = nullptr;
    lateTail_ = nullptr;
  }
  components_.Tick(time);
}
