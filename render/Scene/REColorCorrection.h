// A full-screen colour correction as a channel-mixing matrix of curves: for
// each input channel g (red, green, blue) three curves over 0..255 give what
// it adds to each output channel ("Red on Red" ... "Blue on Blue"). From
// them the descriptor derives per input channel a table of 256 entries in
// the byte layout of a 32-bit texel (blue, green, red, 0) that the renderer
// uploads. Environment settings embed one; the scene rebuilds and hands over
// the tables whenever the changed flag is set.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Materials/RECurve.h"

class TREColorCorrectionDescriptor : public TEObject {
  TE_CLASS_INFO(TREColorCorrectionDescriptor, TEObject, 0x4100ce)

 public:
  static constexpr int32_t kEntries = 256;

  // ResetCurves.
  TREColorCorrectionDescriptor();
  ~TREColorCorrectionDescriptor() override = default;

  // 25-33 the nine curves (embedded), 34 the strength, 35 the enabled byte;
  // reading rebuilds the tables from the curves read.
  void SerializeFields(TEStorageStream* stream) override;
  // "Enabled", "Effect Strength", then the nine curves (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Strength 1.0, disabled, changed, tables zeroed and out of date; every
  // curve back to identity (its own channel) or zero, prepared.
  void ResetCurves();
  // A different strength marks the descriptor changed and its tables stale.
  void SetEffectStrength(float value);
  // Nothing while blocked or valid; else the tables from the curves (a value
  // clamped to 0..255 and truncated; 0 where no curve piece holds the input),
  // and changed, valid and built set.
  void RebuildTables();
  // Sets the changed flag and clears the flag kept beside it.
  void MarkChanged() {
    changed = 1;
    tablesValid = 0;
  }
  // Curve of input channel `group` on output channel `output` (0 red, 1
  // green, 2 blue).
  TRECurveGraph& Curve(int32_t group, int32_t output) { return curves[group][output]; }

  TRECurveGraph curves[3][3];
  float strength = 1.0f;
  uint8_t changed = 1;
  uint8_t tablesValid = 0;
  uint8_t enabled = 0;
  uint32_t tables[3][kEntries] = {};  // red, green, blue input; blue in the low byte
  uint8_t rebuildBlocked = 0;
  uint8_t tablesBuilt = 0;
};

// Rebuilds a piecewise-linear graph's segments unless built, and marks it
// built.
void PrepareCurve(TRECurveGraph* graph);
