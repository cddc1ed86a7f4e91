#include "kz/Grid/KZNodeFilter.h"

bool TKZWalkPlaneNodeFilter::RejectLayer(int32_t layer) const {
  if (!excluded_ || excluded_->GetCount() == 0) return false;
  const int32_t bit = layer - TKZNodeManager::kFirstWalkPlaneLayer;
  if (set_ && bit >= 0 && bit < kSetLayers) return (set_[bit >> 5] >> (bit & 31)) & 1;
  for (int32_t i = excluded_->GetCount() - 1; i >= 0; --i) {
    if (excluded_->GetAt(i) == layer) return true;
  }
  return false;
}

int32_t TKZWalkPlaneNodeFilter::SetExcludedLayers(const TEIntList* layers) {
  if (!layers) {
    ClearExcludedLayers();
    return 0;
  }
  if (!excluded_) excluded_.reset(new TEIntList());
  excluded_->Copy(*layers);
  set_.reset();
  if (excluded_->GetCount() == 0) return 0;
  set_.reset(new uint32_t[kSetLayers / 32]());
  for (int32_t i = 0; i < excluded_->GetCount(); ++i) {
    const int32_t layer = excluded_->GetAt(i);
    if (layer < TKZNodeManager::kFirstWalkPlaneLayer) return -1;
    const int32_t bit = layer - TKZNodeManager::kFirstWalkPlaneLayer;
    if (bit < kSetLayers) set_[bit >> 5] |= 1u << (bit & 31);
  }
  return 0;
}

void TKZWalkPlaneNodeFilter::ClearExcludedLayers() {
  excluded_.reset();
  set_.reset();
}
