// Multimedia lists over hostile bytes: the first byte picks the list class
// (bit 0: character list) and the byte-swapping reader (bit 7); the rest is
// read as the list's archive with items of any registered kind. What was
// read must write and read back to the same bytes; every item with a
// trigger must play on it, and the list must resolve, name and release its
// items. The list is then started on an owner with an image and driven for
// 100 ticks by time, progress and triggers, the image messages handed to an
// image that runs every frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <cstring>

#include "effects/MultimediaFX.h"
#include "effects/MultimediaFeedback.h"
#include "fuzz/FuzzArchive.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorldClock.h"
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

TMultimediaI* g_fuzzImage = nullptr;

// The command ring's stand-in: each message reaches the image at once.
int32_t DeliverToFuzzImage(TKZEntity*, int32_t command, const void* data, int32_t size) {
  if (!g_fuzzImage) return -1;
  if ((command == TMultimediaE::kImageStart || command == TMultimediaE::kImageStop) &&
      size >= static_cast<int32_t>(sizeof(TMultimediaStartPayload))) {
    TMultimediaStartPayload payload;
    std::memcpy(&payload, data, sizeof(payload));
    if (command == TMultimediaE::kImageStart)
      g_fuzzImage->AddRecord(payload);
    else
      g_fuzzImage->StopRecord(payload);
  } else if (command == TMultimediaE::kImagePosition && size >= TMultimediaI::kPositionRecordSize) {
    TMultimediaPositionRecord record;
    std::memcpy(&record, data, sizeof(record));
    g_fuzzImage->StorePosition(record);
  } else if (command == TMultimediaE::kImageStopAll) {
    g_fuzzImage->StopAll();
  }
  return 0;
}

void DriveFuzzList(TMultimediaR* list, uint8_t seed) {
  TKZWorldClockHooks hooks;
  hooks.postEntityCommand = &DeliverToFuzzImage;
  SetWorldClockHooks(&hooks);
  TMultimediaI image;
  g_fuzzImage = &image;
  TKZEntity owner;
  owner.view.Adopt(new TEObject);  // any object stands in for the view
  owner.flags |= TKZEntity::kFlagActive;
  TMultimediaE media;
  media.Start(list, &owner, seed & 1);
  const int64_t kTick = 33333;
  for (int32_t tick = 0; tick < 100; ++tick) {
    TMultimediaE::BeginTickBudget();
    media.AddTime(kTick);
    media.DriveByTime(list);
    media.DriveByProgress(list, (tick * (seed | 1)) % 120, 100, (seed >> 1) & 1);
    if (tick % 10 == seed % 10) media.Fire(list);
    media.FireByConditionValue(list, static_cast<float>(tick % 3), 0.0f);
    TMultimediaE::PostItemPosition(list, &media, 1.0f, 2.0f, static_cast<float>(tick));
    if (tick == 50) media.Start(list, &owner, 0);
    image.Update(tick * kTick);
  }
  media.Stop(list, seed & 2 ? 1 : 0);
  image.Update(100 * kTick);
  media.StopAll();
  image.Update(101 * kTick);
  if (!image.records.empty()) abort();
  g_fuzzImage = nullptr;
  owner.view.ReleaseRef();
  SetWorldClockHooks(nullptr);
}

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
  DriveFuzzList(list, data[0]);
  list->ReleaseLinks();
  return 0;
}
