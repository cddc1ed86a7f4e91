// Matrix product, point transform, quaternion interpolation and sampling of
// compressed rotation lists against straightforward scalar references built
// with the same flags.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"

namespace {

// Times the library's matrix, point, quaternion and compressed key routines beside plain loops
// over the same generated inputs. Both benchmarks of a pair build their inputs with the same maker
// before the timed loop and walk the whole array in each iteration, so their item rates compare
// directly. Routines that need two neighbours pair element i with i + 1 and so make 1,023 calls
// per pass, while the point transforms make 1,024. Each result goes to DoNotOptimize, which keeps
// the calls from being dropped as unused.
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

// Row-major product: element (1, 2), out[6], is a[4] * b[2] + a[5] * b[6] + a[6] * b[10] + a[7] *
// b[14]. The output must not overlap an input, as it is written while both are still being read.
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
    // The point is a row vector with an implied fourth component of 1, so each sum starts from the
    // translation in m[12] to m[14]. The fourth column is ignored and nothing is divided by w.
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
      // Passes the first element and indexes all sixteen, so the matrix must be one contiguous
      // block of floats.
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

std::vector<TEQuaternion> MakeQuaternions() {
  std::vector<TEQuaternion> out(kCount);
  for (int i = 0; i < kCount; ++i) {
    // The constant 0.5 keeps the axis from ever being zero. The axis is not of unit length, so the
    // result is normalised below: the slerp reads a dot product as a cosine, and the keys need
    // components within -1 to 1.
    const TEVector3 axis = {std::sin(0.7f * i), std::cos(0.3f * i), 0.5f};
    QuaternionFromAxisAngle(&out[i], axis, 0.05f * i);
    NormalizeQuaternion(out[i], &out[i]);
  }
  return out;
}

// Textbook shortest-arc slerp on plain floats.
void NaiveSlerp(const float* a, const float* b, float* out, float t) {
  float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  float sign = 1.0f;
  // q and -q are the same rotation, so a negative dot product is flipped to take the shorter arc.
  // Only b's weight carries the sign: d = -0.5 becomes 0.5, the angle 60 degrees, and at t = 0.5
  // the weights are about 0.577 and -0.577.
  if (d < 0.0f) {
    d = -d;
    sign = -1.0f;
  }
  float k0 = 1.0f - t;
  float k1 = t;
  // For nearly equal rotations the sine approaches zero and the division breaks down, so the
  // linear weights 1 - t and t stay. This also keeps a dot product rounded above 1 away from acos.
  if (d < 0.999999f) {
    const float angle = std::acos(d);
    const float s = std::sin(angle);
    k0 = std::sin((1.0f - t) * angle) / s;
    k1 = std::sin(t * angle) / s;
  }
  k1 *= sign;
  for (int i = 0; i < 4; ++i) out[i] = k0 * a[i] + k1 * b[i];
}

// Samples rotations stored as four 16-bit numbers per key.
bool NaiveSample(const int16_t* keys, int n, float t, float* out) {
  if (n <= 0) return false;
  auto decode = [](const int16_t* k, float* q) {
    for (int i = 0; i < 4; ++i) q[i] = k[i] / 32767.0f;
  };
  if (t < 0.0f) {
    decode(keys, out);
    return true;
  }
  // Clamps to the last key, and thereby guarantees that key i + 1 exists below. With a single key,
  // every t from 0 up ends here.
  if (t >= static_cast<float>(n - 1)) {
    decode(keys + 4 * (n - 1), out);
    return true;
  }
  // t is not negative here, so truncation rounds down: t = 5.3 blends the keys at offsets 20 and
  // 24 by about 0.3.
  const int i = static_cast<int>(t);
  float a[4];
  float b[4];
  decode(keys + 4 * i, a);
  decode(keys + 4 * (i + 1), b);
  NaiveSlerp(a, b, out, t - static_cast<float>(i));
  return true;
}

void BM_QuaternionSlerp(benchmark::State& state) {
  const auto q = MakeQuaternions();
  TEQuaternion out;
  for (auto _ : state) {
    for (int i = 0; i + 1 < kCount; ++i) {
      QuaternionSlerp(q[i], q[i + 1], &out, 0.3f);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_QuaternionSlerp);

void BM_QuaternionSlerpNaive(benchmark::State& state) {
  const auto q = MakeQuaternions();
  TEQuaternion out;
  for (auto _ : state) {
    for (int i = 0; i + 1 < kCount; ++i) {
      NaiveSlerp(&q[i].x, &q[i + 1].x, &out.x, 0.3f);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_QuaternionSlerpNaive);

// Compressed keys of the quaternions above.
std::vector<int16_t> MakeKeys() {
  const auto q = MakeQuaternions();
  std::vector<int16_t> keys;
  // The cast truncates toward zero, so 0.5 becomes 16383 and a component rounded slightly above 1
  // still fits as 32767.
  for (const TEQuaternion& r : q)
    for (float c : {r.x, r.y, r.z, r.w}) keys.push_back(static_cast<int16_t>(c * 32767.0f));
  return keys;
}

void BM_CompressedQuatSample(benchmark::State& state) {
  const auto keys = MakeKeys();
  TECompressedQuatList list;
  for (int i = 0; i < kCount; ++i) list.Add({keys[4 * i], keys[4 * i + 1], keys[4 * i + 2], keys[4 * i + 3]});
  TEQuaternion out;
  for (auto _ : state) {
    for (int i = 0; i + 1 < kCount; ++i) {
      list.Sample(&out, static_cast<float>(i) + 0.3f);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_CompressedQuatSample);

void BM_CompressedQuatSampleNaive(benchmark::State& state) {
  const auto keys = MakeKeys();
  float out[4];
  for (auto _ : state) {
    for (int i = 0; i + 1 < kCount; ++i) {
      // The largest position is 1022.3, below the last key at 1023, so every sample interpolates
      // and the clamping branches are not taken.
      NaiveSample(keys.data(), kCount, static_cast<float>(i) + 0.3f, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(BM_CompressedQuatSampleNaive);

}  // namespace
