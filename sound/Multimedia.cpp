#include "sound/Multimedia.h"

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
