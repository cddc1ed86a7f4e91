#include "kz/Terrain/KZWaterRipples.h"

#include <algorithm>

void TKZWaterRipples::AddRipple(float x, float z, float size) {
  if (liveCount_ >= kCapacity) return;
  for (Ripple& slot : slots_)
    if (slot.age == 0.0f) {
      slot = {x, z, 0.1f, size};
      ++liveCount_;
      return;
    }
}

void TKZWaterRipples::Update(int64_t frameTime) {
  const float t = static_cast<float>(frameTime) * 0.000001f;
  quadCount_ = 0;
  int32_t remaining = liveCount_;
  for (Ripple& slot : slots_) {
    if (remaining == 0) break;
    if (slot.age == 0.0f) continue;
    --remaining;
    slot.age += t * 0.2f;
    if (slot.age >= 1.0f) {
      slot = {};
      --liveCount_;
      continue;
    }
    const float half = slot.age * slot.size;
    const float fade = std::min((1.0f - slot.age) * 1.2f, 0.8f);
    Vertex* quad = &quads_[quadCount_++ * 4];
    // Corners (0, 0), (0, 1), (1, 0), (1, 1) in texture space, u along x.
    for (int32_t k = 0; k < 4; ++k) {
      const float u = static_cast<float>(k >> 1), v = static_cast<float>(k & 1);
      quad[k] = {slot.x + (2.0f * u - 1.0f) * half, waterHeight, slot.z + (2.0f * v - 1.0f) * half, fade, u, v};
    }
  }
}

void TKZWaterRipples::Clear() {
  for (Ripple& slot : slots_) slot = {};
  liveCount_ = 0;
  quadCount_ = 0;
}
