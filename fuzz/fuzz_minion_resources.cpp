// The minion resources over hostile bytes (first byte: bit 0 byte-swapped,
// bits 1-2 the class: minion, mounted minion, mounted-minion extra, speed
// boost): whatever was read writes and reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Minions/MinionResources.h"

namespace {

TEObject* Make(uint8_t kind) {
  switch (kind & 3) {
    case 0: return new TMinionR;
    case 1: return new TMountedMinionR;
    case 2: return new TMountedMinionExtraR;
    default: return new TMSpeedBoostR;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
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
