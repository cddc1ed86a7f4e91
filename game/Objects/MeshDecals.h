// Mesh decals: the description a spawner holds (TMeshDecalOInfo: the model,
// how long the decal stays, how it fades) and the least decal object it
// spawns into the world (TMeshDecalOE). The decal's own timing (delay, fade
// or sink, removal) and its view and image come with the decal objects; the
// description's home is the level blocks, here until their folder exists.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Objects/Objects.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Models/REModelLinks.h"

class TKZWorld;

class TMeshDecalOInfo;

class TMeshDecalOE : public TObjectE {
  TE_CLASS_INFO(TMeshDecalOE, TObjectE, 0x46bc68)

 public:
  static constexpr int32_t kModeVanish = 0;
  static constexpr int32_t kModeFade = 1;
  static constexpr int32_t kModeSink = 2;

  // The settings' mesh, mode, delay, fade time and sink depth; the whole
  // fade remains. -1 when the mesh link has no target.
  int32_t Setup(const TMeshDecalOInfo& settings);
  void CreateView(TERef& out) override;
  // Waits out the delay, then vanishes (mode 0), fades (1) or sinks (2)
  // over the fade time and leaves the world.
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  // 1 except while fading in mode 1: remaining / fade time.
  float GetAlpha() const;

  TERef mesh;  // TREModelResource
  int64_t timeToLive = 5000000;  // the delay still to wait, microseconds
  int64_t remaining = 0;
  int64_t fadeTime = 1000000;
  int32_t fadeMode = 0;
  float sinkDistance = 1.0f;
};

class TMeshDecalOV : public TObjectV {
  TE_CLASS_INFO(TMeshDecalOV, TObjectV, 0x46bc6a)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TERef mesh;
  float alpha = 1.0f;
};

class TMeshDecalOI : public TObjectI {
  TE_CLASS_INFO(TMeshDecalOI, TObjectI, 0x46bc69)

 public:
  // The image flash, then the mesh at the image's transform with the alpha.
  void Render(void* argument) override;

  TERef mesh;
  float alpha = 1.0f;
};

class TMeshDecalOInfo : public TEObject {
  TE_CLASS_INFO(TMeshDecalOInfo, TEObject, 0x46bc6b)

 public:
  // 10 "Model", 11 time to live, 12 fade time (microseconds), 13 fade
  // mode, 14 sink distance.
  void SerializeFields(TEStorageStream* stream) override;
  // "Model", "Time To Live", "Fade Mode", "Fade Time", "Sink Distance"; the
  // times in seconds (above 0 as microseconds, else 0), a sink distance of 0
  // or less as 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A decal of this description at the transform and node, added to the
  // world's entity root; -1 without a model or a world (nothing spawned).
  int32_t Spawn(TKZWorld* world, const TKZTransform& transform, const TKZNode& node);

  TREModelLink model;            // "Model"
  int64_t timeToLive = 5000000;  // "Time To Live"
  int64_t fadeTime = 1000000;    // "Fade Time"
  int32_t fadeMode = 0;          // "Fade Mode"
  float sinkDistance = 1.0f;     // "Sink Distance"
};

// Registers the decal entity and the settings (the view and image are in
// the object-class table).
void RegisterMeshDecalClasses();
