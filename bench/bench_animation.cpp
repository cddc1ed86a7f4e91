// One frame of an animated character: the mixer's Update plus
// ComputeFrameMatrices for 60 bones, three tracks on two layers (a cross-fade
// of two walks on layer 0, an upper-body action on layer 2 masked to half the
// bones), against a plain reference on the same key data (keys found by
// binary search, one slerp per track and bone, std::vector scratch each
// frame). The counters report the thread-heap requests and the global
// operator new calls per frame after the first (the mixer's should be 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "render/Models/REMixer.h"
#include "render/Module/RenderModule.h"

namespace {

// Counts every call to the replaced operators new across the binary, and times a frame of
// animation in two ways on one shared scene. The scene, built on first use, holds a frame tree and
// three clips whose tracks are matched to frames by bone name. The reference resolves those names
// once, then samples and blends the tracks for each frame and chains the matrices from parent to
// child. The mixer benchmark installs its own thread heap, runs one frame untimed, and takes its
// allocation counters as differences from that point.
std::atomic<int64_t> g_newCalls{0};

}  // namespace

// Global operator new counted, so that container growth shows too. Every
// form is replaced, since the benchmarks share one binary.
// The count so far, for the other benchmarks of the binary.
int64_t BenchGlobalNewCalls() { return g_newCalls.load(); }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Zero bytes are requested as one, because malloc(0) may return null and that would be mistaken
// for a failure. The count rises before the attempt, so failed requests are included.
void* operator new(size_t size) {
  ++g_newCalls;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++g_newCalls;
  return std::malloc(size ? size : 1);
}
// Forwards to the single-object form, which does the counting; a second increment here would count
// arrays twice.
void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Memory from the operators above comes from malloc, so each of these forms must hand it to free;
// the size and tag arguments are not needed for that.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int32_t kBones = 60;
// 31 keys bound 30 equal steps, so the first key lies at 0 and the last exactly at kDuration.
constexpr int32_t kKeys = 31;
constexpr int64_t kDuration = 1000000;
constexpr int64_t kFrame = 16667;

std::string BoneName(int32_t i) { return "Bone" + std::to_string(i); }

TEQuaternion AxisAngle(float x, float y, float z, float angle) {
  TEQuaternion q;
  QuaternionFromAxisAngle(&q, {x, y, z}, angle);
  return q;
}

// An animation of every bone, keys evenly spaced over a second.
TERef MakeAnimation(float phase) {
  TERef resource;
  resource.Adopt(new TREAnimationResource);
  auto* animation = resource.As<TREAnimationResource>();
  for (int32_t b = 0; b < kBones; ++b) {
    auto* track = new TREAnimation;
    track->SetName(BoneName(b).c_str());
    track->duration = kDuration;
    for (int32_t k = 0; k < kKeys; ++k) {
      // Phase and bone number shift the curve so that clips and bones differ. Key 15 of bone 10 at
      // phase 0.3 gives 0.5 + 0.3 + 0.1 = 0.9, hence an angle of 0.45.
      const float t = static_cast<float>(k) / (kKeys - 1) + phase + 0.01f * static_cast<float>(b);
      // kDuration is 64 bits wide, so the product is formed in 64 bits and narrowed after the
      // division. Keys fall at 0, 33333, 66666 and so on up to 1000000.
      const int32_t time = static_cast<int32_t>(kDuration * k / (kKeys - 1));
      track->rotation.AddKey(time, AxisAngle(0.6f, 0.8f, 0.0f, 0.5f * t));
      track->translation.AddKey(time, {0.1f * t, 1.0f, 0.05f * t});
    }
    // Called once all keys are in. The reference reads its keys back from these same tracks, so
    // both sides work on whatever this leaves.
    track->rotation.Optimize();
    track->translation.Optimize();
    animation->animations.Add(track);
    // Gives up the reference held since creation; this must follow Add, which puts the track in
    // the list.
    track->Release();
  }
  return resource;
}

// A tree of 60 frames: each frame's parent is (i - 1) / 2.
void MakeFrameSet(TREModelFrameSet* set) {
  for (int32_t b = 0; b < kBones; ++b) {
    TEMatrix4x4 local;
    MatrixIdentity(&local);
    local.m[3][1] = 1.0f;
    // The parent's index is always lower than the child's (frame 5 hangs from frame 2), which lets
    // ReferenceFrame finish the tree in one forward pass.
    set->AddFrame(local, BoneName(b).c_str(), b == 0 ? -1 : (b - 1) / 2);
    set->AssignMatrixIndex(b);
  }
}

struct Scene {
  Scene() {
    InitRenderEngineModule();
    MakeFrameSet(&frames);
    // Phases 0, 0.3 and 0.6 keep the three clips apart, so a blend mixes poses that really differ.
    for (int32_t i = 0; i < 3; ++i) animations[i] = MakeAnimation(0.3f * static_cast<float>(i));
  }
  TREModelFrameSet frames;
  TERef animations[3];
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

// ---- The reference ------------------------------------------------------------------

struct ReferenceTrack {
  const TREAnimationResource* animation;
  int32_t layer;
  float weight;
  std::vector<float> boneWeights;  // per frame
  int64_t localTime;
  std::vector<const TREAnimation*> bones;  // per frame, found once by name
};

// Returns the last key at or before t, or 0 when t precedes them all. With keys at 0, 33333 and
// 66666, both t = 33333 and t = 50000 give index 1. Keys must be sorted by time, and callers read
// the result's key, so there must be at least one.
template <class Key>
size_t FindKey(const Key* keys, int32_t count, int64_t t) {
  const Key* end = keys + count;
  const Key* after = std::upper_bound(keys, end, t, [](int64_t v, const Key& k) { return v < k.time; });
  return after == keys ? 0 : static_cast<size_t>(after - keys - 1);
}

void ReferenceSample(const TREAnimation& bone, int64_t t, TEQuaternion* rotation, TEVector3* position) {
  const TREQuatKey* rk = bone.rotation.GetKeys();
  const int32_t rc = bone.rotation.GetCount();
  size_t i = FindKey(rk, rc, t);
  // Blends only strictly between two keys; an exact hit, a time before the first key or one past
  // the last takes the key's value as it is. The next key is then later than t, so the divisor
  // cannot be zero.
  if (static_cast<int32_t>(i) + 1 < rc && rk[i].time < t) {
    const float f = static_cast<float>(t - rk[i].time) / static_cast<float>(rk[i + 1].time - rk[i].time);
    QuaternionSlerp(rk[i].value, rk[i + 1].value, rotation, f);
  } else {
    *rotation = rk[i].value;
  }
  const TREVectorKey* tk = bone.translation.GetKeys();
  const int32_t tc = bone.translation.GetCount();
  // Searched afresh, because the translation keys are a separate list whose count and times need
  // not match the rotation's.
  i = FindKey(tk, tc, t);
  if (static_cast<int32_t>(i) + 1 < tc && tk[i].time < t) {
    const float f = static_cast<float>(t - tk[i].time) / static_cast<float>(tk[i + 1].time - tk[i].time);
    const TEVector3& a = tk[i].value;
    const TEVector3& b = tk[i + 1].value;
    *position = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
  } else {
    *position = tk[i].value;
  }
}

void ReferenceFrame(std::vector<ReferenceTrack>& tracks, const TREModelFrameSet& frames, int64_t delta,
                    TEMatrix4x4* out) {
  // Loops the clip: 990000 + 16667 wraps to 6667.
  for (ReferenceTrack& track : tracks) track.localTime = (track.localTime + delta) % kDuration;
  std::vector<TEMatrix4x4> model(static_cast<size_t>(frames.GetCount()));
  // Relies on parents standing before their children in the set, as the child's product below
  // reads the parent's finished matrix.
  for (int32_t f = 0; f < frames.GetCount(); ++f) {
    const TREModelFrame& frame = frames.GetFrame(f);
    // Highest layer first: each takes its weight of what remains.
    TEQuaternion rotation = {0, 0, 0, 1};
    TEVector3 position = {0, 0, 0};
    float taken = 0.0f;
    // Layer numbers are not read here, so the tracks must be stored in ascending layer order for
    // this backward walk to meet the highest first.
    for (size_t i = tracks.size(); i-- > 0;) {
      const ReferenceTrack& track = tracks[i];
      const TREAnimation* bone = track.bones[static_cast<size_t>(f)];
      // For bone 0 the upper track takes 1.0 and leaves the walks nothing. For bone 40 its mask
      // gives 0, so the second walk takes 0.4 and the first 0.6 * 0.6 = 0.36, with a slerp factor
      // of 0.36 / 0.76, about 0.47.
      const float w = track.weight * track.boneWeights[static_cast<size_t>(f)] * (1.0f - taken);
      if (!bone || w <= 0.0f) continue;
      TEQuaternion r;
      TEVector3 p;
      ReferenceSample(*bone, track.localTime, &r, &p);
      // The first contributing track sets the rotation whole; a slerp from the identity start
      // value would weaken it.
      if (taken > 0.0f)
        QuaternionSlerp(rotation, r, &rotation, w / (taken + w));
      else
        rotation = r;
      position = {position.x + p.x * w, position.y + p.y * w, position.z + p.z * w};
      taken += w;
    }
    TEMatrix4x4 local;
    MatrixFromQuaternionTranslation(rotation, position, &local);
    if (frame.parent >= 0)
      MatrixMultiply(local, model[static_cast<size_t>(frame.parent)], &model[static_cast<size_t>(f)]);
    else
      model[static_cast<size_t>(f)] = local;
  }
  // Results stay in frame order until now, since children look up parents by frame index; the
  // output is ordered by matrix index.
  for (int32_t f = 0; f < frames.GetCount(); ++f) out[frames.GetFrame(f).matrixIndex] = model[static_cast<size_t>(f)];
}

void BM_ReferenceFrame(benchmark::State& state) {
  Scene& scene = GetScene();
  std::vector<ReferenceTrack> tracks;
  for (int32_t i = 0; i < 3; ++i) {
    ReferenceTrack track{scene.animations[i].As<TREAnimationResource>(), i == 2 ? 2 : 0,
                         i == 0 ? 0.6f : (i == 1 ? 0.4f : 1.0f), std::vector<float>(kBones, 1.0f),
                         100000 * i, {}};
    const TREAnimationList& list = track.animation->animations;
    // Filled in frame order, so that bones[f] belongs to frame f, and done before the timed loop
    // to keep the name search out of the measure.
    for (int32_t f = 0; f < scene.frames.GetCount(); ++f)
      track.bones.push_back(list.GetAnimation(FindAnimation(scene.frames.GetFrame(f).name, &list, 0)));
    if (i == 2)
      for (int32_t b = kBones / 2; b < kBones; ++b) track.boneWeights[static_cast<size_t>(b)] = 0.0f;
    tracks.push_back(track);
  }
  TEMatrix4x4 out[kBones];
  for (auto _ : state) {
    ReferenceFrame(tracks, scene.frames, kFrame, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceFrame);

// ---- The mixer ----------------------------------------------------------------------

void BM_MixerFrame(benchmark::State& state) {
  Scene& scene = GetScene();
  // The library may call this function several times; the static makes the slot be allocated once
  // per process.
  static const bool slot = AllocThreadHeapSlot();
  (void)slot;
  TEDLHeap heap;
  heap.CreateDefault();
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(&heap);
  {
    // The inner scope destroys the mixer and track references while their heap is still installed
    // and alive.
    TREAnimationMixer mixer;
    mixer.referenceFrameSet = &scene.frames;
    TERef tracks[3];
    for (int32_t i = 0; i < 3; ++i) {
      mixer.AddTrack(tracks[i], scene.animations[i].As<TREAnimationResource>(), i == 2 ? 2 : 0);
      mixer.StartTrack(tracks[i].As<TRETrackAM>(), 0);
    }
    tracks[0].As<TRETrackAM>()->SetWeightKey(0.6f, 0, 0);
    tracks[1].As<TRETrackAM>()->SetWeightKey(0.4f, 0, 0);
    // Masks bones 30 to 59 out of the upper-body track, the same half that the reference sets to
    // zero.
    for (int32_t b = kBones / 2; b < kBones; ++b)
      mixer.SetBoneWeight(BoneName(b).c_str(), tracks[2].As<TRETrackAM>(), 0.0f);
    TEMatrix4x4 out[kBones];
    int64_t time = 1000;
    // One complete frame before the baselines are read, so that first-use allocations do not enter
    // the counters.
    mixer.Update(time, false, 255);
    mixer.ComputeFrameMatrices(nullptr, out, kBones, &scene.frames);
    const int64_t heapBefore = heap.GetRequestCount();
    const int64_t newBefore = g_newCalls.load();
    for (auto _ : state) {
      // The mixer is given an absolute time, 17667 for the first timed frame, where the reference
      // is given a step.
      time += kFrame;
      mixer.Update(time, false, 255);
      mixer.ComputeFrameMatrices(nullptr, out, kBones, &scene.frames);
      benchmark::DoNotOptimize(out);
    }
    // The counters are averages: a single allocation in 1000 frames would show as 0.001.
    const double frames = static_cast<double>(state.iterations());
    state.counters["heap_requests_per_frame"] = static_cast<double>(heap.GetRequestCount() - heapBefore) / frames;
    state.counters["new_calls_per_frame"] = static_cast<double>(g_newCalls.load() - newBefore) / frames;
  }
  // The local heap is destroyed when the function returns, so the thread must get its former heap
  // back before then.
  SetThreadHeap(previous);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MixerFrame);

}  // namespace
