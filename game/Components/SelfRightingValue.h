// A damped value that returns to its balance point: the bob of a floating
// object and the sway of a ship. Its settings are embedded in resources;
// the value copies them when its owner binds it.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TSelfRightingValueSettings : public TEObject {
  TE_CLASS_INFO(TSelfRightingValueSettings, TEObject, 0x46bce0)

 public:
  // 20 negative and 21 positive multiplier, 22 drain, 23 velocity cap, 24
  // difference cap, 25 dump (a byte).
  void SerializeFields(TEStorageStream* stream) override;
  // "Velocity Drain", "Velocity Cap", "Difference Cap", "Dump Peak Data",
  // then both multipliers when the correction is split, else the one
  // "Correction Multiplier" that writes both. Multipliers and caps below 0
  // set 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float negativeMultiplier = 1.0f;
  float positiveMultiplier = 1.0f;
  float drain = 0.1f;
  uint8_t splitCorrection = 0;  // set by the owner, not saved
  float velocityCap = 100000.0f;
  float differenceCap = 100000.0f;
  uint8_t dumpPeaks = 0;
};

class TSelfRightingValue : public TEObject {
  TE_CLASS_INFO(TSelfRightingValue, TEObject, 0x46bcdf)

 public:
  static constexpr float kRest = 0.0001f;

  // Multipliers, drain, caps and the dump switch from the settings.
  void CopySettings(const TSelfRightingValueSettings& settings);
  // Both the velocity and the distance from the balance below 0.0001.
  bool IsAtRest() const;
  // One step of `seconds`: nothing at rest; else the spring pulls the
  // velocity towards the balance (the positive multiplier above it), the
  // drain takes its share, the velocity is capped, and the value moves,
  // kept within the difference cap of the balance.
  void Update(float seconds);

  float value = 0.0f;
  float balance = 0.0f;
  float velocity = 0.0f;
  float positiveMultiplier = 1.0f;
  float negativeMultiplier = 1.0f;
  float drain = 0.1f;
  float velocityCap = 100000.0f;
  float differenceCap = 100000.0f;
  float peakDifference = 0.0f;
  float peakVelocity = 0.0f;
  uint8_t dump = 0;
};

void RegisterSelfRightingValueClasses();
