#include "kz/Grid/KZNodeManager.h"

void TKZNodeManager::SetNodeSize(int32_t width, int32_t depth) {
  nodeWidth_ = width;
  nodeDepth_ = depth;
}

void TKZNodeManager::SetFieldGridSize(int32_t width, int32_t depth) {
  fieldWidth_ = width;
  fieldDepth_ = depth;
}

void TKZNodeManager::SetBlockGridSize(int32_t width, int32_t depth) {
  blockWidth_ = width;
  blockDepth_ = depth;
}

void TKZNodeManager::EndChange() {
  if (changeCounter_ <= 0) return;
  if (--changeCounter_ == 0) ++nodeUpdates_;
}
