// Multimedia lists over hostile bytes: the first byte picks the list class
// (bit 0: character list) and the byte-swapping reader (bit 7); the rest is
// read as the list's archive with items of any registered kind. What was
// read must write and read back to the same bytes; every item with a
// trigger must play on it, and the list must resolve, name and release its
// items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "sound/Multimedia.h"

namespace {

TEObject* MakeMultimediaList(uint8_t kind) {
  if (kind & 1) return new TCMultimediaR;
  return new TMultimediaR;
}

void RegisterMultimediaKinds() {
  RegisterObjectClass<TMultimediaItemR>();
  RegisterObjectClass<TMultimediaSFXSetItem>();
  RegisterObjectClass<TMultimediaSFXFootstepItem>();
  RegisterObjectClass<TMultimediaFXItem>();
  RegisterObjectClass<TMultimediaFXItemScaled>();
  RegisterObjectClass<TMultimediaEnvironmentItem>();
  RegisterObjectClass<TMultimediaShakeItem>();
}

struct NoMenu : TMultimediaKindMenu {
  void AddKind(const char* word, uint32_t) override {
    if (!word || !word[0]) abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterMultimediaKinds(), true);
  (void)registered;
  if (size < 1) return 0;
  TERef object = fuzzarchive::ReadStable(&MakeMultimediaList, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* list = object.As<TMultimediaR>();
  if (!list) return 0;
  TEObject owner;
  list->ResolveLinks(&owner, nullptr);
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TMultimediaItemR* item = list->ItemAt(i);
    if (!item) continue;
    if (item->triggerId >= 0 && item->timingMode != TMultimediaItemR::kTimingTriggered) abort();
    if (item->GetOwnerList() != list) abort();
    if (item->GetDisplayName().Length() < 3) abort();
  }
  NoMenu menu;
  list->ListItemKinds(&menu);
  list->ReleaseLinks();
  return 0;
}
