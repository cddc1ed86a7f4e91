// A full-screen colour correction: per input channel a table of 256 entries
// (bytes blue, green, red and an unused fourth, the layout of a 32-bit texel)
// that the renderer's colour curves upload. So far the descriptor keeps the
// strength, the enabled and changed flags and the tables of its default
// curves (each channel on itself as identity); the editable curves follow
// with the models and effects.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TREColorCorrectionDescriptor : public TEObject {
  TE_CLASS_INFO(TREColorCorrectionDescriptor, TEObject, 0x4100ce)

 public:
  static constexpr int32_t kEntries = 256;

  // ResetCurves.
  TREColorCorrectionDescriptor();
  ~TREColorCorrectionDescriptor() override = default;

  // 34 the strength, 35 the enabled byte; reading rebuilds the tables.
  void SerializeFields(TEStorageStream* stream) override;

  // Strength 1.0, disabled, changed, tables zeroed and out of date.
  void ResetCurves();
  // A different strength marks the descriptor changed and its tables stale.
  void SetEffectStrength(float value);
  // Nothing while blocked or valid; else the tables from the curves, and
  // changed, valid and built set.
  void RebuildTables();
  // Sets the changed flag and clears the flag kept beside it.
  void MarkChanged() {
    changed = 1;
    tablesValid = 0;
  }

  float strength = 1.0f;
  uint8_t changed = 1;
  uint8_t tablesValid = 0;
  uint8_t enabled = 0;
  uint32_t tables[3][kEntries] = {};  // red, green, blue input
  uint8_t rebuildBlocked = 0;
  uint8_t tablesBuilt = 0;
};
