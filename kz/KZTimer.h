// Timer entity: settings the world's timer manager reads to fire the timer's
// "OnTick" script trigger at intervals.
#pragma once
#include <cstdint>

#include "kz/KZEntity.h"

class TEStorageStream;
struct TEPropertyRequest;
struct TEPropertyValue;

class TKZTimer : public TKZEntity {
  TE_CLASS_INFO(TKZTimer, TKZEntity, 0x4000400)

 public:
  TKZTimer() = default;
  ~TKZTimer() override = default;

  // Entity fields, then 20 Critical, 21 Enabled, 22 whole-second interval,
  // 24 Loops (default 1), 25 Interval(sec) (absent: the whole-second interval).
  void SerializeFields(TEStorageStream* stream) override;
  // Entity properties, then "Critical", "Enabled", "Interval(sec)", "Loops".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t enabled = 1;
  uint8_t critical = 0;
  float intervalSeconds = 1.0f;
  int32_t intervalWholeSeconds = 1;
  uint8_t loops = 1;
};
