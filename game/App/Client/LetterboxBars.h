// The cinematic bars at the top and bottom of the screen: heights as
// fractions of the viewport, each following its target (a lower target at
// once, a higher one at the rate), drawn by the client over the finished
// frame. Main thread only.
#pragma once
#include <cstdint>

class TREDevice;

struct TLetterboxBars {
  static constexpr float kDefaultRate = 1000.0f;

  // Each target clamped to 0..1; a bar above its target drops to it at once.
  void SetTargets(float topTarget, float bottomTarget);
  // Growing bars rise by elapsed x rate viewport heights a second, not past
  // their target; shrinking ones (only while above it) fall, not below 0.
  void Advance(int64_t elapsed);
  // Fills the bars' rectangles of the device's viewport; a bar of height 0
  // draws nothing.
  void Draw(TREDevice* device) const;
  // Back to no bars at the default rate and colour.
  void Reset() { *this = TLetterboxBars(); }
  // A bar shows or is on its way.
  bool IsCinematic() const { return top > 0.0f || bottom > 0.0f || topTarget > 0.0f || bottomTarget > 0.0f; }

  float top = 0.0f;
  float topTarget = 0.0f;
  float bottom = 0.0f;
  float bottomTarget = 0.0f;
  float rate = kDefaultRate;
  uint32_t colour = 0xFF000000;
};
