// The player's minimap manager over hostile bytes (read plainly or
// byte-swapped: first byte bit 0): the form read must write and read back to
// itself and hold only minimaps with 2048-byte masks. Then it binds to a map
// of two minimaps: the list ends with at most the map's names, the current
// index is valid, and a reveal marks only cells inside the mask.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include "fuzz/FuzzArchive.h"
#include "game/Entity/Scene/Minimap.h"

namespace {

TEObject* MakeManager(uint8_t) { return new TMinimapManagerE; }

TMinimapRList& TheMap() {
  static TMinimapRList* list = [] {
    RegisterEntityClasses();
    RegisterMinimapClasses();
    auto* made = new TMinimapRList;
    for (const char* name : {"Fields", "Caves"}) {
      TERef item;
      item.Adopt(new TMinimapR);
      item.As<TMinimapR>()->name = name;
      made->Add(item.Get());
    }
    made->AdoptItems();
    return made;
  }();
  return *list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  TMinimapRList& map = TheMap();
  TERef read = fuzzarchive::ReadStable(&MakeManager, 0, data + 1, size - 1, (data[0] & 1) != 0);
  auto* manager = read.As<TMinimapManagerE>();
  for (int32_t i = 0; i < manager->minimaps.GetCount(); ++i)
    if (!manager->minimaps.GetMinimap(i) || manager->minimaps.GetMinimap(i)->owner != manager) abort();
  manager->BindToMap(0, nullptr, &map);
  if (manager->minimaps.GetCount() != 2) abort();
  for (int32_t i = 0; i < manager->minimaps.GetCount(); ++i)
    if (strcasecmp(manager->minimaps.GetMinimap(i)->name.CStr(), map.GetMinimap(i)->name.CStr()) != 0) abort();
  if (manager->currentIndex < -1 || manager->currentIndex >= manager->minimaps.GetCount()) abort();
  manager->SelectMinimap("caves");
  TMinimap* current = manager->GetCurrent();
  if (!current) abort();
  const int32_t before = current->mask.CountExplored();
  current->newCells.clear();
  manager->RevealAround(static_cast<float>(data[0]) * 2.0f, 500.0f, 40.0f);
  for (const TMinimapCell& cell : current->newCells)
    if (cell.x < 0 || cell.z < 0 || cell.x > 127 || cell.z > 127) abort();
  if (current->mask.CountExplored() != before + static_cast<int32_t>(current->newCells.size())) abort();
  manager->ReleaseMinimaps();
  return 0;
}
