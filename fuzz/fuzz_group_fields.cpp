// The group's saved fields over hostile bytes, read plainly or byte-swapped
// (first byte bit 0): whatever was read writes and reads back to the same
// bytes and the same field values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  TERef held;
  held.Adopt(new TGroupE);
  auto* group = held.As<TGroupE>();
  fuzzarchive::Read(group, data + 1, size - 1, (data[0] & 1) != 0);
  const std::vector<uint8_t> first = fuzzarchive::Write(group);
  TERef againHeld;
  againHeld.Adopt(new TGroupE);
  auto* again = againHeld.As<TGroupE>();
  fuzzarchive::Read(again, first.data(), first.size(), false);
  if (again->sideId != group->sideId || again->leaderId != group->leaderId ||
      again->onDamageHostile != group->onDamageHostile || again->onDeathHostile != group->onDeathHostile ||
      std::strcmp(again->name.CStr(), group->name.CStr()) != 0 || again->GetMemberCount() != 0)
    abort();
  if (fuzzarchive::Write(again) != first) abort();
  return 0;
}
