// The life tracker: an entity's current and maximum life, its resists, the
// bound life values of its resource and the override resists.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

// Thirteen resists, each meaningful between 0 and 1.
struct TDamageResists {
  static constexpr int32_t kCount = 13;
  float values[kCount] = {};
};

// The life values a resource holds ("Defenses (Life)").
class TLifeTrackerR : public TEObject {
  TE_CLASS_INFO(TLifeTrackerR, TEObject, 0x463030)

 public:
  TLifeTrackerR() = default;

  float maximumLife = 100.0f;
  float regenerationRate = 0.0f;
  TDamageResists resists;
};

// Maximum life and resists as the tracker's defences give them.
struct TDefenseValues {
  float maximumLife = 0.0f;
  TDamageResists resists;
};

// The live life tracker of a character.
class TLifeTrackerE : public TEObject {
  TE_CLASS_INFO(TLifeTrackerE, TEObject, 0x463032)

 public:
  TLifeTrackerE() = default;

  // The bound life values' maximum life, and their resists replaced by the
  // override resists when those are set.
  void GetDefenses(TDefenseValues& out) const;
  // Binds the life values: current life = maximum life = the defences'
  // maximum, resists from the defences.
  void Bind(const TLifeTrackerR* values);
  // A different override re-reads the defences' resists into the tracker.
  void SetOverrideResists(const TDamageResists* resists);

  const TLifeTrackerR* settings = nullptr;          // the bound life values; not counted
  const TDamageResists* overrideResists = nullptr;  // not owned
  float life = 0.0f;
  float maximumLife = 0.0f;
  float regenerationRate = 0.0f;
  TDamageResists resists;
};
