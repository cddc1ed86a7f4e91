// Reverb settings and reverb zones: a zone is a position with its settings
// (time, delay, damping and the distances over which it acts), placed by a
// reverb influencer and held in the scene's environment set container. The
// environment manager blends the zones near the listener into one global
// reverb every frame.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObjectList.h"

class TKZReverbSettings : public TEObject {
  TE_CLASS_INFO(TKZReverbSettings, TEObject, 0x40000C5)

 public:
  // 30-34, floats without defaults.
  void SerializeFields(TEStorageStream* stream) override;
  // The five values, each set clamped to its range.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // time, delay and damping = sums / total (1 / 1 for a total of 0), clamped;
  // the ranges stay.
  void SetFromSums(float total, float time, float delay, float damping);

  float time = 0.0f;        // seconds, 0..8
  float delay = 0.0f;       // seconds, 0..0.25
  float damping = 0.0f;     // 0..1
  float rangeStart = 0.0f;  // metres, at least 0
  float rangeEnd = 0.0f;    // metres, at least 0
};

class TKZReverbData : public TEObject {
  TE_CLASS_INFO(TKZReverbData, TEObject, 0x40000C4)

 public:
  uint8_t enabled = 1;
  TKZReverbSettings* settings = nullptr;  // not counted
  TEVector3 position = {0.0f, 0.0f, 0.0f};
};

class TKZReverbDataList : public TEObjectList {
  TE_CLASS_INFO(TKZReverbDataList, TEObjectList, 0x40000C6)

 public:
  TKZReverbData* GetZone(int32_t index) const { return static_cast<TKZReverbData*>(GetItem(index)); }
};

void RegisterReverbClasses();
