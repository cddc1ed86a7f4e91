// A character set as map data carries it, read over hostile bytes (bit 7
// of the first byte picks the byte-swapping reader): what was read writes
// and reads back to the same bytes, then activates in a world without
// resources and deactivates, leaving no script control registered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

TEObject* MakeSet(uint8_t) { return new TCharacterSet; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (RegisterEntityClasses(), RegisterCharacterClasses(), RegisterObjectClass<TCharacterSetItem>(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef set = fuzzarchive::ReadStable(&MakeSet, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  TKZScriptManager scripts;
  auto* read = static_cast<TCharacterSet*>(set.Get());
  for (int32_t i = 0; i < read->setItems.GetCount(); ++i) {
    auto* item = dynamic_cast<TCharacterSetItem*>(read->setItems.GetItem(i));
    if (!item) continue;
    TKZScriptControl::Attach(&scripts, &item->lifeTrackerScripts, nullptr);
    TKZScriptControl::Attach(&scripts, &item->characterScripts, nullptr);
    item->GetCharacterResource();
    item->FindAppearance();
    item->Deactivate();
  }
  if (scripts.GetControls().GetCount() != 0) abort();
  return 0;
}
