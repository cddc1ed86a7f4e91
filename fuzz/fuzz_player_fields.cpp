// The player entity's stored fields (the group's 60-64, then 65-68) over
// hostile bytes, read plainly or byte-swapped (first byte bit 0): a player
// index outside 0-3 is never taken; whatever was read writes and reads back
// to the same bytes, and the object read holds its only reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/System/EBaseLibrary.h"
#include "fuzz/FuzzArchive.h"
#include "game/Player/Player.h"
#include "kz/Script/KZScriptControl.h"

namespace {

TEObject* MakePlayer(uint8_t) { return new TPlayerE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The script control's triggers read their links back only with the link
  // class registered.
  static const bool registered = (StartupBaseLibrary(), RegisterScriptControlClasses(), RegisterPlayerClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef read = fuzzarchive::ReadStable(&MakePlayer, 0, data + 1, size - 1, (data[0] & 1) != 0);
  const int32_t index = read.As<TPlayerE>()->GetStoredPlayerIndex();
  if (index < 0 || index > 3) abort();
  return 0;
}
