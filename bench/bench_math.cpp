// Matrix product and point transform against straightforward loop references.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/EMatrix.h"

namespace {

constexpr int kCount = 1024;

std::vector<TEMatrix4x4> MakeMatrices() {
  std::vector<TEMatrix4x4> out(kCount);
  for (int i = 0; i < kCount; ++i) {
    MatrixFromEuler(&out[i], 0.01f * i, -0.02f * i, 0.03f * i);
    MatrixTranslate(&out[i], static_cast<float>(i), 1.0f, -2.0f);
  }
  return out;
}

std::vector<TEVector3> MakePoints() {
  std::vector<TEVector3> out(kCount);
  for (int i = 0; i < kCount; ++i) out[i] = {std::sin(0.1f * i), std::cos(0.3f * i), 0.5f * i};
  return out;
}

void NaiveMultiply(const float* a, const float* b, float* out) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      out[4 * r + c] = sum;
    }
  }
}

void NaiveTransform(const float* m, const float* p, float* out) {
  for (int c = 0; c < 3; ++c) {
    float sum = m[12 + c];
    for (int k = 0; k < 3; ++k) sum += p[k] * m[4 * k + c];
    out[c] = sum;
  }
}

void BM_MatrixMultiply(benchmark::State& state) {
  const auto m = MakeMatrices();
  TEMatrix4x4 out;
  for (auto _ : state) {
    for (int i = 0; i + 1 < kCount; ++i) {
      MatrixMultiply(m[i], m[i + 1], &out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixMultiplyNaive(benchmark::State& state) {
  const auto m = MakeMatrices();
  TEMatrix4x4 out;
  for (auto _ : state) {
    for (int i = 0; i + 1 < kCount; ++i) {
      NaiveMultiply(&m[i].m[0][0], &m[i + 1].m[0][0], &out.m[0][0]);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_MatrixMultiplyNaive);

void BM_TransformPoint(benchmark::State& state) {
  const auto m = MakeMatrices();
  const auto p = MakePoints();
  TEVector3 out;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      TransformPoint(m[i], p[i], &out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformPoint);

void BM_TransformPointNaive(benchmark::State& state) {
  const auto m = MakeMatrices();
  const auto p = MakePoints();
  TEVector3 out;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      NaiveTransform(&m[i].m[0][0], &p[i].x, &out.x);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformPointNaive);

}  // namespace
