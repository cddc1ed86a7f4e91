// Target priority sets, their lists and task resources over hostile bytes:
// the first byte picks the class (bits 0-1) and the byte-swapping reader
// (bit 7); the rest is read as its archive. What was read must write and
// read back to the same bytes, and every set read must score entities.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/tests/TableClasses.h"
#include "kz/Entity/KZEntity.h"

namespace {

TEObject* TargetPrioritiesMake(uint8_t kind) {
  switch (kind & 3) {
    case 0: return new TTargetPrioritySet;
    case 1: return new TTargetPrioritySetList;
    default: return new TTaskResource;
  }
}

// An entity that carries every override.
class OverrideEntity : public TKZEntity {
 public:
  OverrideEntity() {
    for (int32_t i = 0; i < kPriorityOverrideCount; ++i) table[i] = {static_cast<uint8_t>(i & 1), i * 3 - 7};
  }
  const TKZPriorityOverride* GetPriorityOverrides() override { return table; }
  TKZPriorityOverride table[kPriorityOverrideCount];
};

void Score(const TTargetPrioritySet& set) {
  TKZEntity plain;
  OverrideEntity carrier;
  if (set.GetPriorityInt(nullptr) != 1 || set.GetPriorityInt(&plain) != 1) abort();
  const int32_t scored = set.GetPriorityInt(&carrier);
  int32_t found = 0;
  if (set.FindPriorityOverride(carrier.table, &found) ? scored != found : scored != 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (settingstest::RegisterSettingsTableClasses(), RegisterTargetPriorityClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const TERef object = fuzzarchive::ReadStable(&TargetPrioritiesMake, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  if (auto* set = object.As<TTargetPrioritySet>()) Score(*set);
  if (auto* list = object.As<TTargetPrioritySetList>())
    for (int32_t i = 0; i < list->GetCount(); ++i)
      if (TTargetPrioritySet* item = list->FindSet(list->GetSettings(i) ? list->GetSettings(i)->id : -1)) Score(*item);
  return 0;
}
