// The base of the volumes that collect the entities an explosion reaches
// and apply its effect to each (the world's area-damage volume derives from
// it), and the sampling grid all explosion volumes share: one byte per cell,
// sized at start-up and freed at shut-down.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "kz/Entity/KZEntityList.h"

class TKZEntity;

class TExplosionVolume {
 public:
  static constexpr int32_t kMaxCells = 16384;
  static constexpr int32_t kSkip = 0;
  static constexpr int32_t kEntity = 1;
  static constexpr int32_t kCharacter = 2;

  // Every field 0, the entity list empty, then Reset.
  TExplosionVolume();
  virtual ~TExplosionVolume();
  TExplosionVolume(const TExplosionVolume&) = delete;
  TExplosionVolume& operator=(const TExplosionVolume&) = delete;

  // kCharacter for a character (or a class derived from one), kEntity for any
  // other entity; derived volumes answer kSkip for entities to leave alone.
  virtual int32_t Classify(TKZEntity* entity);
  virtual void Apply(TKZEntity* entity) = 0;
  virtual bool IsActive() { return false; }

  // Empties the entity list and frees its array, releases the held record
  // (its reference first), zeroes the counters and sets the factors to 0.5
  // and 0.25.
  void Reset();

  // Sizes the shared grid to edge^3 cells and zeroes them: 0; -1 (grid
  // unchanged) for an edge below 1 or kMaxCells cells or more (logged);
  // -2 when the buffer cannot be allocated (no grid then).
  static int32_t ResetSamplingGrid(int32_t edge);
  // Frees the grid; its size becomes 0.
  static void FreeSamplingGrid();
  static const uint8_t* GetSamplingGrid();
  // Size of the grid in bytes (0 without one).
  static int32_t GetSamplingGridSize();

  // Kept for the derived volumes; the base only initialises and resets them.
  float shape[6] = {};
  int32_t shapeCounts[2] = {};
  float shapeFactor = 0.0f;
  float factorA = 0.5f;
  float factorB = 0.25f;
  TKZLocalEntityList affected;
  int32_t heldCount = 0;
  int32_t counter = 0;
  float values[4] = {};
  int32_t lastValue = 0;

  // The record that holds one counted reference, or null.
  struct THeldRecord {
    TERef reference;
  };
  THeldRecord* held = nullptr;
};
