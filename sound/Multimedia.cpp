#include "sound/Multimedia.h"

#include <cstddef>
#include <cstring>

void TMultimediaI::EnterScene(void*, TKZScene* newScene, int32_t index) {
  scene = newScene;
  sceneIndex = index;
  calls.emplace_back("EnterScene");
}

void TMultimediaI::Start(const void*) {
  ++running;
  calls.emplace_back("Start");
}

void TMultimediaI::Stop(const void*) {
  if (running > 0) --running;
  calls.emplace_back("Stop");
}

void TMultimediaI::StopAll() {
  running = 0;
  scene = nullptr;
  sceneIndex = -1;
  calls.emplace_back("StopAll");
}

void TMultimediaI::Advance(const int32_t*) { calls.emplace_back("Advance"); }

void TMultimediaI::SetItem(int32_t key, int32_t slot, const void* record) {
  if (slot < 0 || slot >= kItemSlots || !record) return;
  ItemEntry& entry = items[key];
  std::memcpy(entry.records[slot], record, kItemRecordSize);
  entry.active[slot] = 1;
}

void TMultimediaI::ClearItem(int32_t key, int32_t slot) {
  auto it = items.find(key);
  if (it == items.end() || slot < 0 || slot >= kItemSlots) return;
  it->second.active[slot] = 0;
}

void TMultimediaI::SetArray(int32_t key, const ArrayRecord* records, int32_t count) {
  std::vector<ArrayRecord>& array = arrays[key];
  array.assign(records, records + (count > 0 ? count : 0));
}

void TMultimediaE::ResetItems() {
  for (Item& item : items) {
    item.repeatTimer = -1;
    item.repeatSeconds = -1.0f;
    item.active = 0;
  }
}

int32_t TCMultimediaE::StartItems(const TMultimediaR* items, TEObject* source, int32_t) {
  if (!items) return -1;
  ++startCount;
  if (IsPlaying(items)) return 0;
  Playing entry;
  entry.items = items;
  entry.source = source;
  playing.push_back(entry);
  return 0;
}

int32_t TCMultimediaE::StopItems(const TMultimediaR* items, int32_t) {
  for (size_t i = 0; i < playing.size(); ++i) {
    if (playing[i].items != items) continue;
    playing.erase(playing.begin() + static_cast<std::ptrdiff_t>(i));
    ++stopCount;
    return 0;
  }
  return -1;
}

int32_t TCMultimediaE::SetProgress(const TMultimediaR* items, int64_t numerator, int64_t denominator,
                                   int32_t condition) {
  for (Playing& entry : playing) {
    if (entry.items != items) continue;
    entry.numerator = numerator;
    entry.denominator = denominator;
    entry.condition = condition;
    ++entry.progressCount;
    return 0;
  }
  return -1;
}

const TCMultimediaE::Playing* TCMultimediaE::FindPlaying(const TMultimediaR* items) const {
  for (const Playing& entry : playing)
    if (entry.items == items) return &entry;
  return nullptr;
}
