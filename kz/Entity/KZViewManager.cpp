#include "kz/Entity/KZViewManager.h"

bool TKZSharedViewManager::QueueUpdate(int32_t queue, TEObject* update) {
  if (queue < 0 || queue > 1 || !update) return false;
  TECriticalSectionGuard guard(lock_);
  return queues_[queue].Add(update) >= 0;
}

void TKZSharedViewManager::DrainPendingUpdates() {
  TECriticalSectionGuard guard(lock_);
  queues_[0].SetCount(0);
  queues_[1].SetCount(0);
}

int32_t TKZSharedViewManager::GetPendingCount(int32_t queue) {
  if (queue < 0 || queue > 1) return 0;
  TECriticalSectionGuard guard(lock_);
  return queues_[queue].GetCount();
}

void TKZSimulationViewManager::GatherViews() { ++gatherCount_; }

void TKZSimulationViewManager::RefreshViews() {
  ++refreshCount_;
  shared_->SetChangesWaiting(true);
}

bool TKZApplicationViewManager::TakeChanges() {
  if (!shared_->HasChangesWaiting()) return false;
  TECriticalSectionGuard guard(shared_->GetLock());
  shared_->SetChangesWaiting(false);
  ++takeCount_;
  return true;
}
