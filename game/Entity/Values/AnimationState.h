// The eight-state animation controller an entity embeds when it has a small,
// fixed set of looks (a state object, a gate, a door): the resource's eight
// state records, each with its own model, idle and activation animations and
// significances, and the live controller that enters and leaves a state, with
// or without its activation, and tells the owner how long the activation
// lasts. Mixing poses on an animation mixer is not done here: every state is
// shown in its model's rest pose.
//
// Simulation thread only (the view copies the chosen model).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Models/REModelLinks.h"
#include "sound/Multimedia.h"

class TEResourceManager;
class TELibrary;
class TKZEntity;
class TREColliderResource;
class TREModelResource;

// One state of the table.
class TAnimationStateData : public TEObject {
  TE_CLASS_INFO(TAnimationStateData, TEObject, 0x463040)

 public:
  // 40 idle animation, 41 activation animation, 42 model override, 44 idle
  // and 45 activation multimedia, 46-49 fade times, 50 significance override,
  // 51 state significance, 52 random idle start, 54 camera collider override.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The resolved model override, or null.
  TREModelResource* GetModelOverride() const;
  // The activation animation's length in microseconds; 0 without one.
  int64_t GetActivationLength() const;
  bool HasIdleAnimation() const;

  TREAnimationLink idleAnimation;
  TREAnimationLink activateAnimation;
  TREModelLink modelOverride;
  TMultimediaR idleMultimedia;
  TMultimediaR activationMultimedia;
  float activateFadeIn = 0.0f;
  float activateFadeOut = 0.0f;
  float idleFadeIn = 0.0f;
  float idleFadeOut = 0.0f;
  int32_t significanceOverride = 0;
  int32_t stateSignificance = 0;
  uint8_t randomIdleStart = 0;
  TREColliderResourceLink cameraColliderOverride;
};

class TAnimationStateR : public TEObject {
  TE_CLASS_INFO(TAnimationStateR, TEObject, 0x463043)

 public:
  static constexpr int32_t kStateCount = 8;

  // 40-47 the states, 60 default state index, 61 mixer mode.
  void SerializeFields(TEStorageStream* stream) override;
  // "State Links #0" .. "#7", "Default State Index" (set values clamped to
  // -1..7), "Mixer Mode".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Every state's links; the first failure is answered.
  HRESULT ResolveLinks(TEObject* owner, TEResourceManager* resources, TELibrary* library);
  void ReleaseLinks();
  // The state of the index, null outside 0..7.
  TAnimationStateData* GetState(int32_t index);
  const TAnimationStateData* GetState(int32_t index) const;

  TAnimationStateData states[kStateCount];
  int32_t defaultStateIndex = -1;
  int32_t mixerMode = 0;
};

// The live controller. The owner binds it to the resource, sets states and
// activates and deactivates it with itself; subclasses answer the defaults
// that a state without overrides shows.
class TAnimationStateE : public TEObject {
  TE_CLASS_INFO(TAnimationStateE, TEObject, 0x463044)

 public:
  static constexpr int32_t kNoStateYet = -999;
  static constexpr int32_t kPhaseNone = 0;
  static constexpr int32_t kPhaseActivation = 1;
  static constexpr int32_t kPhaseIdle = 2;

  virtual TREModelResource* GetDefaultModel() { return nullptr; }
  virtual TREModelResource* GetDefaultLowDetailModel() { return nullptr; }
  virtual TREColliderResource* GetDefaultCameraCollider() { return nullptr; }
  // Enters the stored state (when not -1).
  virtual void Activate();
  virtual void Deactivate();
  // Moves from the activation phase to the idle one when the activation has
  // run out at `time`.
  virtual void Update(int64_t time);

  // False (logged) for an index outside -1..7 and for the current index.
  // An active owner leaves the old state and enters the new one; an
  // inactive one only stores the index.
  bool SetAniState(int32_t index, int32_t argument);
  // The state's activation animation length; 0 for none or an index outside
  // 0..7.
  int64_t GetActivationLength(int32_t index) const;
  // The current state's record, or null.
  const TAnimationStateData* GetCurrentState() const;
  // Whether updates are still needed: the activation runs or the state has
  // an idle animation.
  bool StillAnimates() const;
  // Forgets the resource, the models and the phase.
  void Clear();

  TKZEntity* owner = nullptr;           // not counted
  TAnimationStateR* resource = nullptr;  // not counted
  int32_t currentIndex = kNoStateYet;
  int32_t activationArgument = 0;
  TREModelResource* model = nullptr;          // the current state's model
  TREModelResource* lowDetailModel = nullptr;  // not counted
  TREColliderResource* cameraCollider = nullptr;
  int64_t remainingActivation = 0;
  int64_t activationLength = 0;
  int64_t activationStart = 0;
  int64_t idleStart = 0;
  int32_t phase = kPhaseNone;
  uint8_t active = 0;

 private:
  void EnterState();
};

// The view's copy: the state and the model it shows.
class TAnimationStateV : public TEObject {
  TE_CLASS_INFO(TAnimationStateV, TEObject, 0x463045)

 public:
  void CopyFrom(const TAnimationStateE& state);

  int32_t currentIndex = -1;
  TREModelResource* model = nullptr;  // not counted; the resource holds it
};

// The image's part: the model the image draws in place of its resource's.
class TAnimationStateI : public TEObject {
  TE_CLASS_INFO(TAnimationStateI, TEObject, 0x463046)

 public:
  void ApplyFrom(const TAnimationStateV& view);

  int32_t currentIndex = -1;
  TREModelResource* model = nullptr;  // not counted
};

void RegisterAnimationStateClasses();
