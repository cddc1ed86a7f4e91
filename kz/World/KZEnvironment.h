// Environment blending: every frame the scene's environment manager blends
// environment sets into one final set (the map's outdoor and indoor sets by
// an indoor/outdoor balance, the influencers near the listener, the named
// fades scripts start, an override set with a blend and a group mask), runs
// the thunder and blends the reverb zones; while the scene prepares a frame
// it applies the final set to the renderer, the shadow maps, the sun glare,
// the sky, the terrain, the global reverb and the colour curves.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZReverb.h"

class TKZCore;
class TKZScene;
class TKZSunGlare;
class TKZWaterScene;
class TKZSkydome;
class TRERenderer;

// The frame time record the scene hands on: both in microseconds.
struct TKZSceneFrameTime {
  int64_t currentTime = 0;
  int64_t elapsed = 0;
};

// An environment fade request (view message 4102), 320 bytes.
struct TKZEnvironmentFadeRequest {
  char name[256] = {};
  uint32_t set = 0;  // handle of the set to fade in (kRecordEnvironmentSet)
  uint32_t reserved0 = 0;
  int64_t delay = 0;    // microseconds
  int64_t fadeIn = 0;
  int64_t hold = 0;     // negative: for ever
  int64_t fadeOut = 0;
  float strength = 0.0f;
  float position[3];    // +infinity: none
  int32_t mask = kEnvironmentAllGroups;
  uint32_t reserved1 = 0;

  TKZEnvironmentFadeRequest();
};
static_assert(sizeof(TKZEnvironmentFadeRequest) == 320, "fade request is 320 bytes");

class TKZEnvironmentFade : public TEObject {
  TE_CLASS_INFO(TKZEnvironmentFade, TEObject, 0x40000E7)

 public:
  TKZEnvironmentFade();

  void Start(const TKZEnvironmentFadeRequest& request, TKZEnvironmentSet* fadeSet);
  // A request for a fade already running: ramps from where it stands.
  void Restart(const TKZEnvironmentFadeRequest& request);
  void UpdateWeight();
  // 0 without a position.
  float DistanceTo(const TEVector3& point) const;
  // (1 - weight) x previous strength + weight x strength.
  float EffectiveStrength() const { return (1.0f - weight) * previousStrength + weight * strength; }

  TEString name;
  TKZEnvironmentSet* set = nullptr;  // not counted
  int64_t delay = 0;
  int64_t fadeIn = 0;
  int64_t fadeOutStart = 0;  // -1: never
  int64_t fadeOut = 0;
  int64_t elapsed = 0;
  float weight = 0.0f;
  float strength = 0.0f;
  float previousStrength = 0.0f;
  uint8_t finished = 0;
  float position[3];
  int32_t mask = kEnvironmentAllGroups;
};

class TKZEnvironmentFadeList : public TEObjectList {
  TE_CLASS_INFO(TKZEnvironmentFadeList, TEObjectList, 0x40000E8)

 public:
  TKZEnvironmentFade* GetFade(int32_t index) const { return static_cast<TKZEnvironmentFade*>(GetItem(index)); }
  // Every fade, last to first, advances; those finished leave the list.
  void Advance(int64_t elapsed);
};

// One influencer slot of the container.
struct TKZEnvironmentInfluencer {
  uint8_t enabled = 0;
  TKZEnvironmentSet* set = nullptr;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
};

class TKZEnvironmentSetContainer : public TEObject {
  TE_CLASS_INFO(TKZEnvironmentSetContainer, TEObject, 0x400008D)

 public:
  ~TKZEnvironmentSetContainer() override { Clear(); }

  // The slot index; E_FAIL without a set.
  int32_t AddInfluencer(const TEVector3& position, bool enabled, TKZEnvironmentSet* set);
  // Frees every slot at exactly that position.
  void RemoveInfluencersAt(const TEVector3& position);
  // The first slot at exactly that position.
  void SetInfluencerEnabled(const TEVector3& position, bool enabled);
  void AddReverbZone(TKZReverbSettings* settings, const TEVector3& position);
  void RemoveReverbZoneAt(const TEVector3& position);
  void SetReverbZoneEnabled(const TEVector3& position, bool enabled);
  void Clear();

  int32_t GetUsedCount() const { return usedCount_; }
  int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }
  // Null for a free slot.
  const TKZEnvironmentInfluencer* GetSlot(int32_t index) const;
  TKZReverbDataList& GetReverbZones() { return reverbZones_; }

 private:
  int32_t usedCount_ = 0;
  std::vector<TKZEnvironmentInfluencer> slots_;
  std::vector<uint8_t> used_;
  TKZReverbDataList reverbZones_;
};

// The working record of a blend: per value a weighted sum.
class TKZEnvironmentAccumulator {
 public:
  static constexpr int32_t kMaxSums = 256;

  // Empty, with the base set (may be null) and the colour-correction flag.
  void Reset(TKZEnvironmentSet* base = nullptr, bool colorCorrection = false);
  void Add(float weight, int32_t mask, TKZEnvironmentSet& set);
  // The averages of the groups added into the set, clamped to their ranges.
  void Finish(TKZEnvironmentSet& set);

  uint8_t colorCorrection = 0;
  float total = 0.0f;
  int32_t mask = 0;

 private:
  void AddGroups(float weight, int32_t mask, TKZEnvironmentSet& set, bool leaveOthers);
  void AddValue(float& sum, float value, float weight, bool inMask, bool leaveAlone) const;

  float sums_[kMaxSums] = {};
  uint8_t shadowDirection_ = 0;
  float shadowSums_[3] = {};
  float tableSums_[3][256][3] = {};
  float strengthSum_ = 0.0f;
  TKZEnvironmentSet* base_ = nullptr;
};

class TKZEnvironmentManager : public TEObject {
  TE_CLASS_INFO(TKZEnvironmentManager, TEObject, 0x4000085)

 public:
  static constexpr int32_t kMaxInfluences = 24;
  static constexpr int32_t kMaxReverbZones = 24;

  TKZEnvironmentManager();
  ~TKZEnvironmentManager() override = default;

  // 0, or -3 without a water scene.
  HRESULT BindEnvironment(TKZEnvironmentSetContainer* container, TKZWaterScene* water, TKZSunGlare* glare,
                          uint32_t listener);
  // Empties the fades and the override; -1 without an active world, else
  // back to the map's copies (the defaults set for a missing one).
  HRESULT ResetForMap(TKZCore* core);
  HRESULT UpdateEnvironment(TKZScene* scene, const TKZSceneFrameTime& frame);
  HRESULT ApplyEnvironment(TKZScene* scene, TRERenderer* renderer);
  void SetOverrideSet(TKZEnvironmentSet* set);
  void SetOverrideBlend(float value);
  void MarkChanged();
  void UpdateThunderStrength();
  TKZEnvironmentFade* FindFade(const char* name);
  TKZEnvironmentFade* AddFade(const TKZEnvironmentFadeRequest& request, TKZEnvironmentSet* set);
  HRESULT RestartFadeIfListed(TKZEnvironmentFade* fade, const TKZEnvironmentFadeRequest& request);
  HRESULT SetFadePosition(TKZEnvironmentFade* fade, const TEVector3& position);
  // The map's sets: copied in and marked present; null clears the copy.
  void SetOutdoorSet(TKZEnvironmentSet* set);
  void SetIndoorSet(TKZEnvironmentSet* set);

  // The stages, in the order UpdateEnvironment runs them.
  void BlendIndoorOutdoor();
  int32_t CollectInfluences();
  void BlendAll(int32_t count);
  int32_t CollectReverbZones();
  void BlendReverb(int32_t count);

  TKZEnvironmentSet workingSet;
  TKZEnvironmentSet overrideSet;
  float overrideBlend = 0.0f;
  int32_t overrideMask = kEnvironmentAllGroups;
  TKZEnvironmentSet* outdoor = nullptr;
  TKZEnvironmentSet* indoor = nullptr;
  TKZEnvironmentSet defaultsSet;
  TKZEnvironmentSet inOutSet;
  TKZEnvironmentSet finalSet;
  TKZSunGlare* sunGlare = nullptr;
  TKZWaterScene* waterScene = nullptr;
  // Spawns the thunder's lightnings and takes the sky's band colours.
  TKZSkydome* skydome = nullptr;
  uint32_t soundListener = 0;
  TKZEnvironmentFadeList fades;
  int64_t thunderRemaining = 0;
  float thunderStrength = 0.0f;
  int64_t thunderDuration = 0;
  int64_t nextThunderTime = 0;
  TKZReverbSettings defaultReverb;
  TKZReverbSettings currentReverb;
  float fogDistanceFactor = 1.0f;
  TEVector3 listenerPosition = {0.0f, 0.0f, 0.0f};
  float balance = 0.0f;
  TKZEnvironmentSet* influenceSets[kMaxInfluences] = {};
  float influenceWeights[kMaxInfluences];
  float previousInfluenceWeights[kMaxInfluences];
  TKZReverbSettings* reverbSettings[kMaxReverbZones] = {};
  float reverbWeights[kMaxReverbZones] = {};
  float previousRestWeight = -1.0f;
  float previousInfluenceCount = -1.0f;
  float previousOverrideBlend = -1.0f;
  int32_t previousFadeCount = -1;
  TKZEnvironmentSetContainer* container = nullptr;
  TKZReverbDataList* reverbZones = nullptr;
  TKZEnvironmentSet indoorCopy;
  uint8_t indoorPresent = 0;
  TKZEnvironmentSet outdoorCopy;
  uint8_t outdoorPresent = 0;
  uint8_t overrideChanged = 0;

 private:
  TKZEnvironmentAccumulator accumulator_;
};

void RegisterEnvironmentClasses();
