// The minion resources over hostile bytes (first byte: bit 0 byte-swapped,
// the rest the class: minion, mounted minion, mounted-minion extra, speed
// boost, mount, a mount's rider kinds): whatever was read writes and reads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/MinionResources.h"

namespace {

TEObject* Make(uint8_t kind) {
  switch (kind % 6) {
    case 0: return new TMinionR;
    case 1: return new TMountedMinionR;
    case 2: return new TMountedMinionExtraR;
    case 3: return new TMSpeedBoostR;
    case 4: return new TMountableCharacterR;
    default: return new TMCBeingMountedR;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  static const bool registered = [] {
    RegisterObjectClass<TMCBeingMountedAttr>();
    return true;
  }();
  (void)registered;
  const uint8_t kind = static_cast<uint8_t>(data[0] >> 1);
  TERef held;
  held.Adopt(Make(kind));
  fuzzarchive::Read(held.Get(), data + 1, size - 1, (data[0] & 1) != 0);
  const std::vector<uint8_t> first = fuzzarchive::Write(held.Get());
  TERef again;
  again.Adopt(Make(kind));
  fuzzarchive::Read(again.Get(), first.data(), first.size(), false);
  if (fuzzarchive::Write(again.Get()) != first) abort();
  if (auto* minion = held.As<TMinionR>()) {
    const auto* back = again.As<TMinionR>();
    if (back->GetMinionType() != minion->GetMinionType() || back->colourFactor != minion->colourFactor) abort();
  }
  return 0;
}
