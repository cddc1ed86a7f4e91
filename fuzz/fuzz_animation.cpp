// Animation resources and model frame sets over hostile bytes, then played.
//
// Input: a flag byte, a little-endian 32-bit length n, n bytes of an
// animation resource archive, and the rest as a frame set archive. Every
// track is evaluated at awkward times by every evaluator and its lists are
// optimised and resampled; then a mixer plays the animation (bound to the
// frame set when flag bit 0 is set, with root motion when bit 1 is) and
// computes the frame set's matrices and poses. The animation must write and
// read back with the same tracks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"
#include "render/Module/RenderModule.h"

namespace {

void EvaluateTrack(const TREAnimation& track) {
  const int64_t times[] = {INT64_MIN, -1, 0, track.duration / 2, track.duration, 0x7fffffff, INT64_MAX};
  for (int64_t t : times) {
    TEVector3 v;
    TEQuaternion q;
    EvaluateVector(&track.translation, t, &v);
    EvaluateVector(&track.scale, t, &v);
    EvaluateVectorSearched(t, &track.scale, &v);
    EvaluateRotation(&q, t, &track.rotation, true);
    EvaluateRotation(&q, t, &track.rotation, false);
    EvaluateQuatSearched(t, &track.rotation, &q);
    track.compressed.Sample(&q, t);
    EvaluateRotationDelta(0, &track, &q, t);
  }
  TRERotationAKL rotation;
  TRETranslationAKL translation;
  TREScaleAKL scale;
  if (!rotation.Assign(track.rotation) || !translation.Assign(track.translation) || !scale.Assign(track.scale))
    return;
  rotation.Resample(0.5f);
  translation.Resample(0.5f);
  rotation.Optimize();
  translation.Optimize();
  scale.Optimize();
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  rotation.ApplyToMatrix(&m, track.duration / 3);
  translation.ApplyToMatrix(&m, track.duration / 3);
  scale.ApplyToMatrix(&m, track.duration / 3);
}

void Play(TREAnimationResource& animation, TREModelFrameSet& set, uint8_t flags) {
  TREAnimationMixer mixer;
  mixer.referenceFrameSet = (flags & 1) ? &set : nullptr;
  mixer.motionExtraction = (flags & 2) != 0;
  TERef slot;
  if (mixer.AddTrack(slot, &animation, (flags >> 2) % kMixerLayerCount) != 0) __builtin_trap();
  auto* track = slot.As<TRETrackAM>();
  track->motionEnabled = true;
  track->ResetMotion();
  TREPlayParams params;
  params.weight = 1.0f;
  params.fadeDuration = 1000;
  params.loopRange[0] = 0.25f;
  params.loopRange[1] = 0.75f;
  mixer.PlayTrack(track, params, nullptr);
  mixer.Update(1000, false, 255);
  mixer.Update(1000 + animation.duration / 2 + 1, false, 255);

  const int32_t count = set.GetMatrixCount();
  std::vector<TEMatrix4x4> out(static_cast<size_t>(count) + 1);
  const int32_t result = mixer.ComputeFrameMatrices(nullptr, out.data(), count, &set);
  if ((result == 0) != (count > 0)) __builtin_trap();
  TREPoseList poses;
  mixer.ComputePoseList(&poses, &set);
  TEMatrix4x4 m;
  for (int32_t f = 0; f < set.GetCount(); ++f)
    if (mixer.ComputeFrameModelMatrixAnimated(&m, &set, f) != 0) __builtin_trap();
  set.ComputeAllFrameMatrices(out.data());
  mixer.StopTrack(track, 0);
  mixer.Update(3000000, false, 255);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 5 || size > (1u << 20)) return 0;
  const uint8_t flags = input[0];
  uint32_t split;
  std::memcpy(&split, input + 1, 4);
  input += 5;
  size -= 5;
  if (split > size) split = static_cast<uint32_t>(size);

  TREAnimationResource animation;
  ReadObjectFromMemory(&animation, input, static_cast<int32_t>(split));
  TREModelFrameSet set;
  ReadObjectFromMemory(&set, input + split, static_cast<int32_t>(size - split));

  animation.ResolveLinks();
  animation.GetMemoryUsage();
  ResourceMemoryInfo info;
  animation.GetMemoryInfo(&info);
  for (int32_t i = 0; i < animation.animations.GetCount(); ++i) {
    const TREAnimation* track = animation.animations.GetAnimation(i);
    if (!track) continue;
    if (track->rotation.GetCount() > track->rotation.GetCapacity()) __builtin_trap();
    if (FindAnimation(track->GetName(), &animation.animations, 0) < i) __builtin_trap();
    EvaluateTrack(*track);
  }
  Play(animation, set, flags);

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&animation, &stream))) return 0;
  TREAnimationResource copy;
  stream.Seek(0, 0);
  ReadObjectFromStream(&copy, &stream);
  if (copy.animations.GetCount() != animation.animations.GetCount()) __builtin_trap();
  return 0;
}
