// A character with a bound model for the mixer and deformation tests: a
// skeleton of 20 frames (one matrix per frame), its resource, and helpers for
// constant-pose animations and deformation configurations.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Resources/Deformations.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"

namespace mixertest {

inline TEMatrix4x4 Translation(float x, float y, float z) {
  TEMatrix4x4 m;
  MatrixFromTranslation(&m, {x, y, z});
  return m;
}

inline bool IsIdentity(const TEMatrix4x4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(m.m[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-6f) return false;
  return true;
}

// Frames added in order under the named parent index (-1 a root), each with
// the next matrix index.
inline void BuildFrames(TREModelFrameSet* set,
                        std::initializer_list<std::pair<const char*, int32_t>> frames) {
  for (const auto& [name, parent] : frames) {
    const int32_t f = set->AddFrame(Translation(0.0f, 0.1f, 0.0f), name, parent);
    set->AssignMatrixIndex(f);
  }
  set->RebuildDerived();
}

// Frame numbers of the plain skeleton.
enum : int32_t { kRoot = 0, kMotion = 1, kBackLow = 2, kBackHigh = 3, kNeck = 4, kHead = 5 };

inline void BuildPlainSkeleton(TREModelFrameSet* set) {
  BuildFrames(set,
              {{"Root", -1},    {"MOTION", -1},  {"Back_Low", 0},   {"Back_High", 2},    {"Neck", 3},
               {"Head", 4},     {"L_Ball", 0},   {"R_Ball", 0},     {"R_Hip", 0},        {"L_Hip", 0},
               {"R_Knee", 9},   {"L_Knee", 8},   {"L_Shoulder", 3}, {"R_Shoulder", 3},   {"L_Elbow", 12},
               {"R_Elbow", 13}, {"L_Wrist", 14}, {"R_Wrist", 15},   {"R_hand_item", 17}, {"head_item", 5}});
}

struct BoneSpec {
  const char* name;
  float angle;  // about y
  TEVector3 position;
};

inline TERef MakeAnimation(std::initializer_list<BoneSpec> bones, int64_t duration) {
  TERef resource;
  resource.Adopt(new TREAnimationResource);
  auto* animation = resource.As<TREAnimationResource>();
  for (const BoneSpec& spec : bones) {
    auto* track = new TREAnimation;
    track->SetName(spec.name);
    track->duration = duration;
    TEQuaternion q;
    QuaternionFromAxisAngle(&q, {0.0f, 1.0f, 0.0f}, spec.angle);
    track->rotation.AddKey(0, q);
    track->translation.AddKey(0, spec.position);
    animation->animations.Add(track);
    track->Release();
  }
  return resource;
}

// One keyless "Root" track; the resource's duration (what the action
// lookups read as its length) set too.
inline TERef MakeTimedAnimation(int64_t duration) {
  TERef resource;
  resource.Adopt(new TREAnimationResource);
  auto* animation = resource.As<TREAnimationResource>();
  auto* track = new TREAnimation;
  track->SetName("Root");
  track->duration = duration;
  animation->animations.Add(track);
  track->Release();
  animation->duration = duration;
  return resource;
}

// Counts the forced pose updates the mixer asks of its owner.
class CountingCharacter : public TCharacterE {
 public:
  void UpdatePose(bool force) override {
    ++poseUpdates;
    TCharacterE::UpdatePose(force);
  }
  int32_t poseUpdates = 0;
};

// A resource whose body is the plain skeleton, a character bound to it.
class Rig {
 public:
  Rig() {
    modelHeld.Adopt(new TREModelResource);
    model = modelHeld.As<TREModelResource>();
    BuildPlainSkeleton(&model->frameSet);
    EXPECT_EQ(manager.RegisterResource(model, "[SYSTEM]BODY\\1", 1), S_OK);
    resource.body.SetTargetByName("[SYSTEM]BODY\\1");
    resource.body.Attach(&resource, &manager, nullptr);
    character.resource = &resource;
    character.worldTransform = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  }
  ~Rig() {
    character.mixer.Reset();
    for (TDeformationConstraints* entry : entries) entry->model.Detach();
    resource.deformationConfigs.SetCount(0);
    resource.body.Detach();
  }

  // A configuration of the class with the priority whose one entry (for the
  // body model) constrains the frames with the given yaw limits.
  template <class T>
  T* AddConfiguration(float priority, std::initializer_list<std::pair<int32_t, float>> yawLimits) {
    TERef held;
    held.Adopt(new T);
    auto* configuration = held.As<T>();
    configuration->priority = priority;
    TERef entryHeld;
    entryHeld.Adopt(new TDeformationConstraints);
    auto* entry = entryHeld.As<TDeformationConstraints>();
    entry->model.SetTargetByName("[SYSTEM]BODY\\1");
    entry->model.Attach(entry, &manager, nullptr);
    for (const auto& [bone, yaw] : yawLimits) {
      TERef limitsHeld;
      limitsHeld.Adopt(new TBoneConstraints);
      auto* limits = limitsHeld.As<TBoneConstraints>();
      limits->bone = bone;
      limits->minYaw = -yaw;
      limits->maxYaw = yaw;
      limits->minPitch = -yaw;
      limits->maxPitch = yaw;
      entry->boneConstraints.Add(limits);
    }
    configuration->constraints.Add(entry);
    entries.push_back(entry);
    resource.deformationConfigs.Add(configuration);
    return configuration;
  }

  // A deformation of the configuration, activated on the character.
  static TERef MakeDeformation(TDeformationConfiguration* configuration, TCharacterE* on) {
    TERef held;
    held.Adopt(new TDeformation);
    auto* deformation = held.As<TDeformation>();
    deformation->configuration = configuration;
    deformation->Activate(on);
    return held;
  }

  int32_t Bind() { return character.mixer.SetModel(model, &resource); }

  TEResourceManager manager;
  TERef modelHeld;
  TREModelResource* model = nullptr;
  TCharacterR resource;
  std::vector<TDeformationConstraints*> entries;
  CountingCharacter character;
};

}  // namespace mixertest
