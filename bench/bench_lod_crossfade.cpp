// Level-of-detail cross-fading: TLODCrossFaderI::Render's decisions for
// 10,000 images as the camera sweeps past them (each image's bounding sphere
// placed by its transform, the hysteresis, the fade, the draws), against a
// plain distance compare with the same hysteresis, fade and draws over the
// same images in the same run (expected within 2x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/Settings/System/LODCrossFader.h"
#include "kz/Entity/KZImage.h"
#include "render/Models/REModelResource.h"
#include "render/Scene/RECamera.h"

namespace {

constexpr int32_t kImages = 10000;
constexpr int32_t kSweepSteps = 64;

class TCountingFader : public TLODCrossFaderI {
 public:
  int32_t DrawModel(TREModelResource* model, const TLODDrawParameters& parameters) override {
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(parameters.words[6]);
    return 0;
  }
};

TEVector3 Position(int32_t i) {
  return {static_cast<float>(i % 100) * 3.0f, 0.0f, static_cast<float>(i / 100) * 3.0f};
}

TEVector3 CameraAt(int32_t step) { return {static_cast<float>(step % kSweepSteps) * 5.0f, 2.0f, 150.0f}; }

void BM_CrossFaderRender(benchmark::State& state) {
  TREModelResource high, low;
  for (TREModelResource* m : {&high, &low}) m->box.extents[0] = m->box.extents[1] = m->box.extents[2] = 0.5f;
  TLODCrossFaderR resource;
  std::vector<TERef> images(kImages);
  std::vector<TCountingFader> faders(kImages);
  for (int32_t i = 0; i < kImages; ++i) {
    images[i].Adopt(new TKZLocalImage);
    auto* image = static_cast<TKZLocalImage*>(images[i].Get());
    image->transform = {Position(i), {0.0f, 0.0f, 0.0f, 1.0f}};
    TLODCrossFaderR::SetupFader(0, &faders[i], &resource, image);
  }
  TRECamera camera;
  TLODDrawRequest request;
  request.highDetail = &high;
  request.lowDetail = &low;
  request.camera = &camera;
  int32_t step = 0;
  int64_t now = 0;
  for (auto _ : state) {
    camera.SetPosition(CameraAt(step++));
    now += 16000;
    for (TCountingFader& fader : faders) {
      fader.Advance(now);
      benchmark::DoNotOptimize(fader.Render(request));
    }
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_CrossFaderRender);

// The same decisions as a plain loop over the same images: each sphere placed
// by the image's rotation and position, its distance compared with a threshold that
// switches between the two ranges, the fade moved on, and one draw through
// the same kind of call.
struct TPlainDrawer {
  virtual ~TPlainDrawer() = default;
  virtual int32_t Draw(const void* model, float factor) {
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(factor);
    return 0;
  }
};

void BM_PlainDistanceHysteresisReference(benchmark::State& state) {
  struct Plain {
    const TKZLocalImage* image;
    float threshold;
    float fade;
    int32_t state;
    int64_t last;
  };
  std::vector<TERef> images(kImages);
  std::vector<Plain> objects(kImages);
  for (int32_t i = 0; i < kImages; ++i) {
    images[i].Adopt(new TKZLocalImage);
    auto* image = static_cast<TKZLocalImage*>(images[i].Get());
    image->transform = {Position(i), {0.0f, 0.0f, 0.0f, 1.0f}};
    objects[i] = {image, 0.0f, 0.0f, 0, 0};
  }
  TREModelResource model;
  model.box.extents[0] = model.box.extents[1] = model.box.extents[2] = 0.5f;
  benchmark::DoNotOptimize(&model);
  TEVector3 centre;
  float radius = 0.0f;
  model.GetBoundingSphere(&centre, &radius);
  const int high = 0, low = 0;
  auto owned = std::make_unique<TPlainDrawer>();
  // Read back through a volatile, so the calls stay virtual as the fader's.
  TPlainDrawer* volatile opaque = owned.get();
  TPlainDrawer* drawer = opaque;
  int32_t step = 0;
  int64_t now = 0;
  for (auto _ : state) {
    const TEVector3 camera = CameraAt(step++);
    now += 16000;
    for (Plain& o : objects) {
      if (o.state >= 2) {
        const float move = static_cast<float>(now - o.last) * 0.000001f;
        o.fade += o.state == 2 ? move : -move;
        if (o.fade >= 1.0f || o.fade <= 0.0f) {
          o.fade = o.fade >= 1.0f ? 1.0f : 0.0f;
          o.state = 1;
        }
      }
      o.last = now;
      const TEQuaternion& q = o.image->transform.rotation;
      const TEVector3& at = o.image->transform.position;
      const TEVector3 c1{q.y * centre.z - q.z * centre.y, q.z * centre.x - q.x * centre.z,
                         q.x * centre.y - q.y * centre.x};
      const TEVector3 c2{q.y * c1.z - q.z * c1.y, q.z * c1.x - q.x * c1.z, q.x * c1.y - q.y * c1.x};
      const float cx = centre.x + 2.0f * (q.w * c1.x + c2.x) + at.x;
      const float cy = centre.y + 2.0f * (q.w * c1.y + c2.y) + at.y;
      const float cz = centre.z + 2.0f * (q.w * c1.z + c2.z) + at.z;
      const float dx = camera.x - cx, dy = camera.y - cy, dz = camera.z - cz;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz) - radius;
      const float t = (d < 0.0f ? 0.0f : d) <= o.threshold ? 1.0f : 0.0f;
      if (o.state == 0) {
        o.fade = t;
        o.threshold = t <= 0.5f ? 18.0f : 20.0f;
        o.state = 1;
      } else if (t < o.fade && o.state != 3) {
        o.state = 3;
        o.threshold = 18.0f;
      } else if (t > o.fade && o.state != 2) {
        o.state = 2;
        o.threshold = 20.0f;
      }
      if (o.fade >= 1.0f) {
        benchmark::DoNotOptimize(drawer->Draw(&high, 1.0f));
      } else if (o.fade <= 0.0f) {
        benchmark::DoNotOptimize(drawer->Draw(&low, 1.0f));
      } else {
        drawer->Draw(&high, o.fade);
        drawer->Draw(&low, o.fade - 1.0f);
        benchmark::DoNotOptimize(drawer->Draw(&low, 1.0f));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_PlainDistanceHysteresisReference);

}  // namespace
