// Shared reads of the ground for a motion manager that always succeed,
// handing out the given node manager (null: none) and no terrain.
#pragma once
#include <cstdint>

#include "kz/Grid/KZMotionManager.h"

namespace motiontest {

class OpenMotionGround : public TKZMotionGroundAccess {
 public:
  explicit OpenMotionGround(TEObject* nodes = nullptr) : nodes_(nodes) {}
  int32_t BeginTerrainAccess(TEObject** terrain) override {
    *terrain = nullptr;
    return 0;
  }
  int32_t EndTerrainAccess() override { return 0; }
  int32_t BeginNodeAccess(TEObject** nodes) override {
    *nodes = nodes_;
    return 0;
  }
  int32_t EndNodeAccess() override { return 0; }

 private:
  TEObject* nodes_;
};

}  // namespace motiontest
