// Colour-correction descriptors over hostile bytes: the nine curves, the
// strength and the switch read from an archive (which rebuilds the tables),
// then rebuilt again after a change. Every table entry keeps its fourth
// byte zero.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "render/Module/RenderModule.h"
#include "render/Scene/REColorCorrection.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  RegisterObjectClass<TREColorCorrectionDescriptor>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  TREColorCorrectionDescriptor descriptor;
  ReadObjectFromMemory(&descriptor, input, static_cast<int32_t>(size));
  descriptor.SetEffectStrength(descriptor.strength * 0.5f + 0.25f);
  for (auto& group : descriptor.curves)
    for (TRECurveGraph& curve : group) curve.built = false;
  descriptor.RebuildTables();
  for (const auto& table : descriptor.tables)
    for (uint32_t entry : table)
      if (entry >> 24) __builtin_trap();
  return 0;
}
