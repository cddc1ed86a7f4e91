// ControlDirectionFrame::Update for 100,000 stick inputs under cameras on
// both sides of the transition angles, against the two projections written
// inline for the same flat ground (expected within 1.5x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/Player/ControlDirectionFrame.h"
#include "game/Player/PlayerControl.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

// Measures turning stick input into a ground direction, once through the frame object with a
// player control and a ground entity, once as plain vector arithmetic. Both loops run over the
// same prepared inputs, made before timing starts. Each adds up parts of its results and hands the
// sum to DoNotOptimize, so the compiler cannot drop the work.
constexpr int kInputs = 100000;
constexpr float kDegree = 0.017453292f;

struct Input {
  TEVector2 stick;
  TEVector3 forward;
  TEVector3 up;
};

std::vector<Input> MakeInputs() {
  std::vector<Input> inputs(kInputs);
  for (int i = 0; i < kInputs; ++i) {
    const float degrees = 40.0f + static_cast<float>(i % 50);  // 40-89: both projections
    const float c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const float a = static_cast<float>(i % 360) * kDegree;
    // The stick keeps a length of 0.8 while its angle turns one degree per input, so dividing by
    // the length never meets zero. Forward and up are perpendicular unit vectors, with forward the
    // given degrees away from straight down.
    inputs[i] = {{std::cos(a) * 0.8f, std::sin(a) * 0.8f}, {0.0f, -c, s}, {0.0f, s, c}};
  }
  return inputs;
}

void BM_DirectionFrameUpdate(benchmark::State& state) {
  const std::vector<Input> inputs = MakeInputs();
  TControlRS settings;
  TERef controlRef;
  controlRef.Adopt(new TPlayerControl);
  auto* control = controlRef.As<TPlayerControl>();
  control->controlSettings = &settings;
  control->camera.valid = true;
  TERef groundRef;
  groundRef.Adopt(new TKZLocalEntity);
  groundRef.As<TKZLocalEntity>()->nodeLayer = 127;  // the terrain
  // Declared after the settings and both references, so it is destroyed before the objects it was
  // given.
  ControlDirectionFrame frame;
  frame.SetControl(control);
  frame.SetGroundEntity(groundRef.As<TKZEntity>());
  for (auto _ : state) {
    float sum = 0.0f;
    for (const Input& input : inputs) {
      control->camera.forward = input.forward;
      control->camera.up = input.up;
      frame.Update(&input.stick);
      sum += frame.GetOutputs().groundMove.x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
}
BENCHMARK(BM_DirectionFrameUpdate);

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Needs a non-zero vector, as the length is divided by unchecked.
TEVector3 Unit(const TEVector3& v) {
  const float l = std::sqrt(Dot(v, v));
  return {v.x / l, v.y / l, v.z / l};
}

// Drops the part of v along the ground normal; this holds only while t1 and t2 are perpendicular
// unit vectors.
TEVector3 Project(const TEVector3& v, const TEVector3& t1, const TEVector3& t2) {
  const float a = Dot(v, t2), c = Dot(v, t1);
  return {a * t2.x + c * t1.x, a * t2.y + c * t1.y, a * t2.z + c * t1.z};
}

// The same steps for flat ground, the ground basis and transition angles
// set up once.
void BM_InlineProjections(benchmark::State& state) {
  const std::vector<Input> inputs = MakeInputs();
  const TEVector3 n = {0.0f, 1.0f, 0.0f};
  TEVector3 copy, t1, t2;
  OrthonormalBasisFromDirection(n, &copy, &t1, &t2);
  t2 = Unit(Cross(n, t1));
  const float minAngle = 82.0f * kDegree, maxAngle = 85.0f * kDegree;
  for (auto _ : state) {
    float sum = 0.0f;
    for (const Input& input : inputs) {
      const TEVector3& f = input.forward;
      const TEVector3& u = input.up;
      const TEVector3 c = Unit(Cross(f, u));
      const float length = std::sqrt(input.stick.x * input.stick.x + input.stick.y * input.stick.y);
      const float dx = input.stick.x / length, dy = input.stick.y / length;
      const float t = Dot(f, n);
      // Rounding can push the dot product just past 1 or -1, where acos would return NaN.
      float b = (t > 1.0f || t < -1.0f) ? 0.0f : std::fabs(std::acos(t));
      // Folds the angle so that looking down or up at the ground counts alike: at 40 degrees the
      // dot product is -0.766, acos gives 140, and the fold returns 40.
      if (b > 1.5707964f) b = 3.1415927f - b;
      // Between the two limits the midpoint, 83.5 degrees, decides: inputs of 40 to 83 project the
      // camera's up vector, those of 84 to 89 its forward vector.
      const bool up = b <= minAngle || (b < maxAngle && b <= (minAngle + maxAngle) * 0.5f);
      TEVector3 a, bAxis;
      if (up) {
        a = Unit(Project(u, t1, t2));
        bAxis = Unit(Project(c, t1, t2));
        // Rebuilds the side axis from the plane's normal, so that it is exactly perpendicular to
        // a.
        const TEVector3 p = Unit(Cross(a, bAxis));
        bAxis = Unit(Cross(p, a));
        if (n.y > 0.667457f && Dot(f, n) > 0.001f && Dot(u, n) > 0.001f) a = {-a.x, -a.y, -a.z};
      } else {
        a = Unit(Project(f, t1, t2));
        bAxis = Unit(Cross(a, n));
        if (Dot(u, n) < -0.7f) bAxis = {-bAxis.x, -bAxis.y, -bAxis.z};
      }
      // Both branches arrive at a = (0, 0, 1) and bAxis = (-1, 0, 0) for these cameras, so a stick
      // of (0.8, 0) moves (-0.8, 0, 0).
      const TEVector3 move = {length * (dx * bAxis.x - dy * a.x), length * (dx * bAxis.y - dy * a.y),
                              length * (dx * bAxis.z - dy * a.z)};
      const TEVector3 axisCross = Unit(Cross(a, bAxis));
      const TEVector2 ground[3] = {{move.x, move.z}, {a.x, a.z}, {bAxis.x, bAxis.z}};
      sum += ground[0].x + ground[1].y + ground[2].x + axisCross.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
}
BENCHMARK(BM_InlineProjections);

}  // namespace
