// An image double for octree and collider queries: an axis-aligned box.
#pragma once
#include <algorithm>
#include <cmath>

#include "kz/Entity/KZImage.h"

namespace worldtest {

// An axis-aligned box that answers collider rays (kind 2) and sphere tests
// of mask 1.
template <class Base = TKZLocalImage>
class BoxImage : public Base {
 public:
  // Expects low to be no greater than high on each axis. The sphere sits at the middle of the box
  // with half the diagonal as its radius: a box of 2 by 2 by 1 has a diagonal of 3 and a radius of
  // 1.5.
  BoxImage(const TEVector3& low, const TEVector3& high) : low_(low), high_(high) {
    const TEVector3 c = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    const float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    this->boundingSphere = {c, std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f};
    this->transform.position = c;
  }
  bool AcceptsQuery(uint32_t filter) override { return (filter & 1) != 0; }
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override {
    if (probe.mode != 2) return;
    // Narrows the stretch of the ray that lies inside the box axis by axis. Starting at 0 makes a
    // ray from inside hit at distance 0 and rules out a box behind the origin.
    float enter = 0.0f, leave = 1e30f;
    const float o[3] = {probe.origin.x, probe.origin.y, probe.origin.z};
    const float d[3] = {probe.direction.x, probe.direction.y, probe.direction.z};
    const float lo[3] = {low_.x, low_.y, low_.z}, hi[3] = {high_.x, high_.y, high_.z};
    for (int i = 0; i < 3; ++i) {
      // A ray parallel to these two faces would divide by zero; it can hit only if its origin lies
      // between them.
      if (d[i] == 0.0f) {
        if (o[i] < lo[i] || o[i] > hi[i]) return;
        continue;
      }
      float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
      if (a > b) std::swap(a, b);
      enter = std::max(enter, a);
      leave = std::min(leave, b);
    }
    // The caller's distance acts as the limit, so it must be set beforehand, and on a tie the
    // earlier hit stays.
    if (enter <= leave && enter < result->distance) {
      result->object = this;
      result->distance = enter;
    }
  }
  bool IntersectsQuery(const TRESphere& s) override {
    // Clamping the centre gives the nearest point of the box; a sphere that just touches it counts
    // as a hit.
    const float x = std::max(low_.x, std::min(s.centre.x, high_.x));
    const float y = std::max(low_.y, std::min(s.centre.y, high_.y));
    const float z = std::max(low_.z, std::min(s.centre.z, high_.z));
    const float dx = x - s.centre.x, dy = y - s.centre.y, dz = z - s.centre.z;
    return dx * dx + dy * dy + dz * dz <= s.radius * s.radius;
  }

 private:
  TEVector3 low_, high_;
};

}  // namespace worldtest
