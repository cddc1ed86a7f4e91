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

class TMeshDecalOE : public TObjectE {
  TE_CLASS_INFO(TMeshDecalOE, TObjectE, 0x46bc68)

 public:
  int64_t timeToLive = 5000000;
  int64_t fadeTime = 1000000;
  int32_t fadeMode = 0;
  float sinkDistance = 1.0f;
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

// Registers the two classes.
void RegisterMeshDecalClasses();
