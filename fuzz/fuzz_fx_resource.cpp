// Effect resources over hostile bytes: the first byte picks the byte-swapping
// reader (bit 7) and the class (bit 0: a sound-event list, bit 1: a sound
// resource holding one, else an effect resource with its three settings lists
// and their records). What was read must write and read back
// to the same bytes; its links then resolve and release, and its counts stay
// sane.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/FXEvents.h"
#include "effects/FXResource.h"
#include "effects/FXSoundResource.h"
#include "fuzz/FuzzArchive.h"

namespace {

TEObject* Make(uint8_t kind) {
  if (kind & 1) return new TFXEventSettingsList;
  if (kind & 2) return new TSFXResource;
  return new TFXResource;
}

// Picks and fills play records from a list read from data: never the same
// entry twice running, never a record without a sample.
void PlayEvents(TFXEventSettingsList* list) {
  TFXEventSettings* last = nullptr;
  int32_t events = 0;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (list->GetItem(i) && list->GetItem(i)->IsKindOf(TFXEventSettings::kClassId)) ++events;
  for (int32_t i = 0; i < 8; ++i) {
    TFXEventSettings* pick = list->PickRandomEntry();
    if ((pick == nullptr) != (events == 0)) abort();
    if (pick && events > 1 && events == list->GetCount() && pick == last) abort();
    last = pick;
    TSESamplePlayInfo info;
    if (FillSamplePlayInfoFromEvent(&info, pick, list, (i & 1) != 0) != -1) abort();
    if (pick) pick->GetRandomFrequency();
  }
  list->GetRandomNextDelay();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterEffectResourceClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TERef object = fuzzarchive::ReadStable(&Make, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  if (auto* list = object.As<TFXEventSettingsList>()) {
    PlayEvents(list);
    return 0;
  }
  if (auto* sound = object.As<TSFXResource>()) {
    if (sound->ResolveLinks() != 0 || sound->ResolveLinks() != E_FAIL) abort();
    PlayEvents(&sound->events);
    if (sound->ReleaseLinks() != 0) abort();
    return 0;
  }
  auto* resource = object.As<TFXResource>();
  if (!resource) return 0;
  const int32_t effects = resource->GetEffectCount();
  if (effects < resource->particles.GetCount() || resource->GetMemoryUsage() < 4) abort();
  if (resource->ResolveLinks() != 0) abort();
  for (int32_t i = 0; i < resource->particles.GetCount(); ++i)
    if (const TESettings* item = resource->particles.GetSettings(i))
      if (item->id >= resource->particles.GetNextId() && item->id < INT32_MAX) abort();
  if (resource->ReleaseLinks() != 0) abort();
  if (resource->lightnings.GetCount() != 0 || resource->trails.GetCount() != 0) abort();
  return 0;
}
