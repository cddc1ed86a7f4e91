// One pose of a character: the character mixer's UpdatePose for 60 bones,
// six tracks on five layers and two deformations bending four bones, against
// the animation mixer's own Update and ComputeFrameMatrices for the same
// tracks and frames. The counters report the thread-heap requests and the
// global operator new calls per pose after the first (the character mixer's
// should be 0).
#include <benchmark/benchmark.h>

#include <string>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Resources/Deformations.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"

// Counted by the animation benchmark's replacement of operator new.
int64_t BenchGlobalNewCalls();

namespace {

// Two benchmarks pose the same skeleton from the same six animations, one through the bare
// animation mixer and one through a character with deformations. The model and animations live in
// one scene built on first use; bone names tie the animation tracks to the model's frames. The
// character benchmark puts its own heap on the thread so that requests can be counted, and warms
// up before counting. Its nested blocks make sure that the character goes before its resource, and
// the resource before the heap.
constexpr int32_t kCharacterMixerBones = 60;
constexpr int32_t kCharacterMixerKeys = 31;
constexpr int64_t kCharacterMixerDuration = 1000000;
constexpr int64_t kTick = 33333;
// Layer by track index; tracks 1 and 2 share layer 1, which makes five layers for six tracks.
constexpr int32_t kLayers[6] = {0, 1, 1, 2, 3, 4};

// Used for both the animation tracks and the model frames, so that the names match.
std::string CharacterMixerBoneName(int32_t i) { return "Bone" + std::to_string(i); }

// Builds one animation with a track of 31 rotation and translation keys per bone. The phase shifts
// the whole motion, so animations made with different phases give different poses to blend.
TERef CharacterMixerMakeAnimation(float phase) {
  TERef resource;
  resource.Adopt(new TREAnimationResource);
  auto* animation = resource.As<TREAnimationResource>();
  for (int32_t b = 0; b < kCharacterMixerBones; ++b) {
    auto* track = new TREAnimation;
    track->SetName(CharacterMixerBoneName(b).c_str());
    track->duration = kCharacterMixerDuration;
    for (int32_t k = 0; k < kCharacterMixerKeys; ++k) {
      // Runs over 1 across the keys, shifted per animation and bone: the last key of bone 10 with
      // phase 0.15 gives 1 + 0.15 + 0.1 = 1.25, a rotation of 0.625 radians.
      const float t = static_cast<float>(k) / (kCharacterMixerKeys - 1) + phase + 0.01f * static_cast<float>(b);
      TEQuaternion q;
      QuaternionFromAxisAngle(&q, {0.6f, 0.8f, 0.0f}, 0.5f * t);
      // Multiplies before dividing, so that the integer division does not lose the fraction: key 1
      // falls at 33333 and key 30 exactly at 1000000.
      const int64_t time = kCharacterMixerDuration * k / (kCharacterMixerKeys - 1);
      track->rotation.AddKey(time, q);
      track->translation.AddKey(time, {0.1f * t, 1.0f, 0.05f * t});
    }
    animation->animations.Add(track);
    // Gives up the creation reference, leaving the track to the animation's list.
    track->Release();
  }
  return resource;
}

struct CharacterMixerScene {
  CharacterMixerScene() {
    InitRenderEngineModule();
    RegisterEntityClasses();
    RegisterCharacterClasses();
    AllocRandomSlot();
    model.Adopt(new TREModelResource);
    auto* body = model.As<TREModelResource>();
    for (int32_t b = 0; b < kCharacterMixerBones; ++b) {
      TEMatrix4x4 local;
      MatrixIdentity(&local);
      local.m[3][1] = 1.0f;
      // The parents form a binary tree: bone 0 is the root, bones 1 and 2 hang from it, and bone
      // 59 from bone 29. A parent has a lower index than its children, so it is already there when
      // they are added.
      body->frameSet.AddFrame(local, CharacterMixerBoneName(b).c_str(), b == 0 ? -1 : (b - 1) / 2);
      body->frameSet.AssignMatrixIndex(b);
    }
    // Runs once all frames are in, since what it derives depends on the full set.
    body->frameSet.RebuildDerived();
    // The character benchmark attaches its body and constraints by this name, so the model has to
    // be registered before.
    manager.RegisterResource(body, "[SYSTEM]BODY\\1", 1);
    for (int32_t i = 0; i < 6; ++i) animations[i] = CharacterMixerMakeAnimation(0.15f * static_cast<float>(i));
  }
  TEResourceManager manager;
  TERef model;
  TERef animations[6];
};

// The scene is created on the first call and stays for the rest of the run, so both benchmarks can
// hold plain references to it.
CharacterMixerScene& CharacterMixerGetScene() {
  static CharacterMixerScene* scene = new CharacterMixerScene;
  return *scene;
}

void BM_AnimationMixerReference(benchmark::State& state) {
  CharacterMixerScene& scene = CharacterMixerGetScene();
  const TREModelFrameSet& frames = scene.model.As<TREModelResource>()->frameSet;
  TREAnimationMixer mixer;
  mixer.motionExtraction = true;
  mixer.referenceFrameSet = &frames;
  TERef tracks[6];
  for (int32_t i = 0; i < 6; ++i) {
    mixer.AddTrack(tracks[i], scene.animations[i].As<TREAnimationResource>(), kLayers[i]);
    TREPlayParams play;
    play.weight = 1.0f;
    // Starting a track must not fade out those started before it, or fewer than six would be
    // blended.
    play.fadeOthers = 0;
    mixer.PlayTrack(tracks[i].As<TRETrackAM>(), play, nullptr);
  }
  TEMatrix4x4 out[kCharacterMixerBones];
  int64_t time = 1000;
  for (auto _ : state) {
    time += kTick;
    mixer.Update(time, false, 256);
    mixer.ComputeFrameMatrices(nullptr, out, kCharacterMixerBones, &frames);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimationMixerReference);

void BM_CharacterMixerUpdatePose(benchmark::State& state) {
  CharacterMixerScene& scene = CharacterMixerGetScene();
  auto* body = scene.model.As<TREModelResource>();
  // The static makes this happen once, although the library may call the function several times
  // while it looks for an iteration count.
  static const bool slot = AllocThreadHeapSlot();
  (void)slot;
  TEDLHeap heap;
  heap.CreateDefault();
  // The earlier heap is remembered and put back at the end, because this one is local to the
  // function.
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(&heap);
  {
    TCharacterR resource;
    resource.body.SetTargetByName("[SYSTEM]BODY\\1");
    resource.body.Attach(&resource, &scene.manager, nullptr);
    // Two configurations of two bones each, one bone shared.
    TDeformationConstraints* entries[2] = {};
    for (int32_t c = 0; c < 2; ++c) {
      TERef held;
      // Both branches are cast to the base class, since two different pointer types would give the
      // conditional no common type.
      held.Adopt(c == 0 ? static_cast<TDeformationConfiguration*>(new TLookAtConfiguration)
                        : static_cast<TDeformationConfiguration*>(new TAimAtConfiguration));
      auto* configuration = held.As<TDeformationConfiguration>();
      TERef entryHeld;
      entryHeld.Adopt(new TDeformationConstraints);
      entries[c] = entryHeld.As<TDeformationConstraints>();
      entries[c]->model.SetTargetByName("[SYSTEM]BODY\\1");
      entries[c]->model.Attach(entries[c], &scene.manager, nullptr);
      // The first configuration takes bones 3 and 4, the second 4 and 5, so bone 4 is bent by
      // both.
      for (int32_t bone : {3 + c, 4 + c}) {
        TERef limitsHeld;
        limitsHeld.Adopt(new TBoneConstraints);
        auto* limits = limitsHeld.As<TBoneConstraints>();
        limits->bone = bone;
        limits->minYaw = limits->minPitch = -1.0f;
        limits->maxYaw = limits->maxPitch = 1.0f;
        entries[c]->boneConstraints.Add(limits);
      }
      configuration->constraints.Add(entries[c]);
      resource.deformationConfigs.Add(configuration);
    }
    {
      // Lives in an inner block because it points at the resource, which must outlast it.
      TCharacterE character;
      character.resource = &resource;
      character.worldTransform = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
      TCharacterMixer& mixer = character.mixer;
      mixer.SetModel(body, &resource);
      for (int32_t slot = 0; slot < 6; ++slot) {
        TCTrackBlendParams blend;
        blend.animation = scene.animations[slot].As<TREAnimationResource>();
        blend.fade = 0;
        // As in the reference, no track pushes out another, so all six stay in the blend.
        blend.fadeOthers = false;
        mixer.BlendTrackAnimation(slot, blend, nullptr);
      }
      TERef deformations[2];
      for (int32_t d = 0; d < 2; ++d) {
        deformations[d].Adopt(new TDeformation);
        auto* deformation = deformations[d].As<TDeformation>();
        deformation->configuration =
            static_cast<TDeformationConfiguration*>(resource.deformationConfigs.GetItem(d));
        deformation->Activate(&character);
        // The second target is mirrored in z, 4 for the first and -4 for the second, so the two
        // deformations pull the shared bone different ways.
        deformation->SetTarget({3.0f, 2.0f, 4.0f - 8.0f * static_cast<float>(d)});
        mixer.AddDeformation(deformation);
      }
      TCMixerUpdate update;
      update.time = 1000;
      update.elapsed = kTick;
      // Two poses run before the counters are read, so that what is allocated on first use stays
      // out of the figures.
      mixer.UpdatePose(update);
      update.time += kTick;
      mixer.UpdatePose(update);
      const int64_t heapBefore = heap.GetRequestCount();
      const int64_t newBefore = BenchGlobalNewCalls();
      for (auto _ : state) {
        // Advances by the same tick as the elapsed time set above, which stays unchanged.
        update.time += kTick;
        mixer.UpdatePose(update);
        benchmark::DoNotOptimize(mixer.poseMatrices.GetMatrices());
      }
      const double poses = static_cast<double>(state.iterations());
      // The difference to the reading taken before the loop, divided by the passes, so setup
      // requests do not count.
      state.counters["heap_requests_per_pose"] =
          static_cast<double>(heap.GetRequestCount() - heapBefore) / poses;
      state.counters["new_calls_per_pose"] = static_cast<double>(BenchGlobalNewCalls() - newBefore) / poses;
      mixer.Reset();
    }
    // These are raw pointers kept alive by the configurations, so they are detached before the
    // list is emptied.
    for (TDeformationConstraints* entry : entries) entry->model.Detach();
    resource.deformationConfigs.SetCount(0);
    resource.body.Detach();
  }
  // Comes after the block, so its objects have been destroyed with the counting heap still in
  // place.
  SetThreadHeap(previous);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CharacterMixerUpdatePose);

}  // namespace
