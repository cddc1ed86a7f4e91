#include "render/Scene/REColorCorrection.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"

TREColorCorrectionDescriptor::TREColorCorrectionDescriptor() { ResetCurves(); }

void TREColorCorrectionDescriptor::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloat(strength, 34);
  stream->SerializeByte(enabled, 35);
  if (stream->TestMode(5, kStorageModeRead)) {
    tablesValid = 0;
    RebuildTables();
  }
}

void TREColorCorrectionDescriptor::ResetCurves() {
  strength = 1.0f;
  rebuildBlocked = 0;
  tablesBuilt = 0;
  enabled = 0;
  changed = 1;
  tablesValid = 0;
  std::memset(tables, 0, sizeof(tables));
}

void TREColorCorrectionDescriptor::SetEffectStrength(float value) {
  if (value == strength) return;
  strength = value;
  MarkChanged();
}

void TREColorCorrectionDescriptor::RebuildTables() {
  if (rebuildBlocked || tablesValid) return;
  // Entry a of table g: input channel g at value a gives a to its own output
  // channel (byte 2 red, 1 green, 0 blue) and 0 to the others.
  static constexpr int32_t kOwnByte[3] = {2, 1, 0};
  for (int32_t g = 0; g < 3; ++g)
    for (uint32_t a = 0; a < kEntries; ++a) tables[g][a] = a << (8 * kOwnByte[g]);
  changed = 1;
  tablesValid = 1;
  tablesBuilt = 1;
}
