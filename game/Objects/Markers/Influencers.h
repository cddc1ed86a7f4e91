// Environment and reverb influencers: markers that change the look (an
// environment set: fog, lights, colour correction) or the reverb of the
// surroundings within a range of them. The live objects only hold their
// values and pass enable and disable on to their images as image commands;
// an image registers its copy of the values with its scene's environment set
// container, keyed by the position it had when it entered the scene, and the
// scene's environment manager blends the registered ones about the camera.
//
// Entities on the simulation thread; views apply and images run on the main
// (render) thread.
#pragma once
#include <cstdint>

#include "game/Objects/MarkerObjects.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZReverb.h"

class TKZEnvironmentSetContainer;

// Image commands of both families.
constexpr int32_t kInfluencerCommandEnable = 0x2030;
constexpr int32_t kInfluencerCommandDisable = 0x2031;

class TEnvironmentInfluencerR : public TMarkerObjectR {
  TE_CLASS_INFO(TEnvironmentInfluencerR, TMarkerObjectR, 0x462103)

 public:
  TEnvironmentInfluencerR();
  // The custom object's fields, then 50 the environment link.
  void SerializeFields(TEStorageStream* stream) override;
  // "Environment" (get only: the link).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetDisplayName() const override { return "Environment Influencer"; }
  HRESULT CreateEntity(TERef& out) override;

  TKZEnvironmentSetResourceLink environment;  // 50 "Environment"
};

class TEnvironmentInfluencerE : public TMarkerObjectE {
  TE_CLASS_INFO(TEnvironmentInfluencerE, TMarkerObjectE, 0x462100)

 public:
  static constexpr float kOwnRange = -1.0f;

  // 63 "Range Start", 64 "Range End" (both -1 by default).
  void SerializeFields(TEStorageStream* stream) override;
  // A set of either range refreshes the view.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  void Activate(TKZWorld* world) override;
  // Enable and disable reach the image as 0x2030 and 0x2031.
  void OnEnabled() override;
  void OnDisabled() override;
  bool IsHiddenMarker() override { return false; }

  float rangeStart = kOwnRange;  // metres; up to here the set applies fully
  float rangeEnd = kOwnRange;    // metres; negative: the set's own "Range End"
};

class TEnvironmentInfluencerV : public TMarkerObjectV {
  TE_CLASS_INFO(TEnvironmentInfluencerV, TMarkerObjectV, 0x462102)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  float rangeStart = TEnvironmentInfluencerE::kOwnRange;
  float rangeEnd = TEnvironmentInfluencerE::kOwnRange;
};

class TEnvironmentInfluencerI : public TMarkerObjectI {
  TE_CLASS_INFO(TEnvironmentInfluencerI, TMarkerObjectI, 0x462101)

 public:
  // Copies the linked set (the view's ranges kept where they are not
  // negative) and registers it at the image's position; an unresolved link
  // is logged and registers nothing.
  void EnterScene(TKZScene* scene) override;
  // Every entry at the registered position goes.
  void LeaveScene() override;
  // 0x2030 and 0x2031 switch the registered entry.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  // The view's ranges: the start when above 0, else 0; the end, or while a
  // set is copied and the end is negative, the set's own end.
  void ApplyRanges(float start, float end);
  void Unregister();
  bool IsRegistered() const { return registry != nullptr; }

  TKZEnvironmentSet set;
  TKZEnvironmentSetContainer* registry = nullptr;  // not counted; null while not registered
  TEVector3 registeredPosition = {0.0f, 0.0f, 0.0f};
  float ownRangeEnd = 0.0f;  // the linked set's "Range End" as copied
  uint8_t copied = 0;
};

class TReverbInfluencerR : public TMarkerObjectR {
  TE_CLASS_INFO(TReverbInfluencerR, TMarkerObjectR, 0x46211e)

 public:
  // The custom object's fields, then 50 the reverb settings.
  void SerializeFields(TEStorageStream* stream) override;
  // "Reverb Settings" (the embedded settings).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Reverb Influencer"; }
  HRESULT CreateEntity(TERef& out) override;

  TKZReverbSettings reverb;  // 50 "Reverb Settings"
};

class TReverbInfluencerE : public TMarkerObjectE {
  TE_CLASS_INFO(TReverbInfluencerE, TMarkerObjectE, 0x46211b)

 public:
  // The custom object's fields, then 60 the own reverb settings.
  void SerializeFields(TEStorageStream* stream) override;
  // "Reverb Settings" (the embedded settings).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  // 2 (with a view) when not a hidden marker, else 0: as a hidden marker
  // the influencer gets no view of its own.
  uint32_t GetPresenceFlags() override;
  // A spawned influencer takes the resource's values.
  void OnSpawned() override;
  void Activate(TKZWorld* world) override;
  void OnEnabled() override;
  void OnDisabled() override;

  TKZReverbSettings reverb;  // 60 "Reverb Settings"
};

class TReverbInfluencerV : public TMarkerObjectV {
  TE_CLASS_INFO(TReverbInfluencerV, TMarkerObjectV, 0x46211d)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TKZReverbSettings reverb;
};

class TReverbInfluencerI : public TMarkerObjectI {
  TE_CLASS_INFO(TReverbInfluencerI, TMarkerObjectI, 0x46211c)

 public:
  // Appends a zone {enabled, the image's settings, its position}.
  void EnterScene(TKZScene* scene) override;
  // The first zone at the registered position goes.
  void LeaveScene() override;
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  void Unregister();
  bool IsRegistered() const { return registry != nullptr; }

  TKZReverbSettings reverb;
  TKZEnvironmentSetContainer* registry = nullptr;  // not counted
  TEVector3 registeredPosition = {0.0f, 0.0f, 0.0f};
};

// The table's classes; then the views and images.
void RegisterInfluencerClasses();
void RegisterInfluencerSupportClasses();
