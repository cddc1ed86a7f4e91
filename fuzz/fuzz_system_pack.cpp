// The system pack's reader over hostile archives (its settings, libraries,
// language files and data blocks under ids 60-99, truncated or damaged):
// reading never fails badly, and what was read writes and reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/App/Engine/Core.h"
#include "game/Settings/System/ResourcePacks.h"
#include "render/Effects/REParticles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool registered = (RegisterGameClasses() >= 0);
  (void)registered;
  TERef ref;
  ref.Adopt(new TSystemResourcePack);
  auto* pack = ref.As<TSystemResourcePack>();
  {
    TEDataReadStream source(data, static_cast<int32_t>(size));
    TEReadStorageStream reader(&source);
    pack->Serialize(&reader);
  }
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    pack->Serialize(&writer);
  }
  TSystemResourcePack again;
  TEDataReadStream source(target.GetBuffer(), target.GetSize());
  TEReadStorageStream reader(&source);
  again.Serialize(&reader);
  if (reader.HasFailed()) abort();
  if (pack->GetRefCount() != 1) abort();
  PendingParticleMapData().Free();
  return 0;
}
