// Particle-map ("CPT") data over hostile bytes: the table read from a
// stream, then the pending data a particle system loads its map from. A
// table that reads holds exactly the rectangles its count announces.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStream.h"
#include "render/Effects/REParticles.h"
#include "render/Module/RenderModule.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto length = static_cast<int32_t>(size);
  TREParticleMapFile table;
  TEDataReadStream stream(static_cast<const void*>(input), length);
  if (table.Read(&stream)) {
    const int64_t needed = 5 + 16 * static_cast<int64_t>(table.GetFrameCount());
    if (needed > length || (table.GetFrameCount() > 0 && table.GetFrames() == nullptr)) __builtin_trap();
    float sum = 0.0f;
    for (int32_t i = 0; i < table.GetFrameCount(); ++i) sum += table.GetFrames()[i].uA;
    (void)sum;
  } else if (table.GetFrameCount() != 0) {
    __builtin_trap();
  }

  TEDataBuffer& pending = PendingParticleMapData();
  if (length > 0 && pending.Allocate(length)) std::memcpy(pending.GetData(), input, size);
  TREParticles system;
  const HRESULT loaded = system.LoadParticleMap(nullptr);
  if (loaded == 0 && (pending.GetSize() != 0 || system.pool.frameCount != system.FrameTable().GetFrameCount()))
    __builtin_trap();
  pending.Free();
  return 0;
}
