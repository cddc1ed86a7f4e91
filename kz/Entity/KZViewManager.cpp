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

bool TKZSharedViewManager::SetViewCentre(int32_t ownerId, const TEVector3& centre) {
  if (!IsShowing()) return false;
  TECriticalSectionGuard guard(lock_);
  for (int32_t i = 0; i < centreCount_; ++i) {
    if (centres_[i].ownerId == ownerId) {
      centres_[i].centre = centre;
      return true;
    }
  }
  if (centreCount_ >= kMaxViewOwners) return false;
  centres_[centreCount_++] = ViewCentre{ownerId, centre};
  return true;
}

bool TKZSharedViewManager::GetViewCentre(int32_t ownerId, TEVector3* centre) {
  TECriticalSectionGuard guard(lock_);
  for (int32_t i = 0; i < centreCount_; ++i) {
    if (centres_[i].ownerId == ownerId) {
      if (centre) *centre = centres_[i].centre;
      return true;
    }
  }
  return false;
}
