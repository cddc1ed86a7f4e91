#include "sound/Multimedia.h"

#include <cstddef>
#include <cstring>

#include "kz/Entity/KZEntity.h"

void RegisterMultimediaClasses() {
  RegisterObjectClass<TMultimediaI>();
  RegisterObjectClass<TMediaOEList>();
}

void TMultimediaI::EnterScene(void* newImage, TKZScene* newScene, int32_t index) {
  image = newImage;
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
  image = nullptr;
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

// --- The item lists of an entity's multimedia resources -------------------------

int32_t TMultimediaE::AddItems(const TMultimediaR* resource, TKZEntity* owner, int32_t) {
  if (!resource) return -1;
  RemoveItems(resource, 1);
  const int32_t count = resource->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    ItemRecord record;
    record.resource = resource;
    record.index = i;
    record.key = ++lastKey;
    record.addedAt = itemClock;
    itemLists[0].push_back(record);
  }
  runningItems = static_cast<int32_t>(itemLists[0].size());
  if (owner) {
    itemOwner = owner;
    owner->ScheduleNow();
  }
  return 0;
}

int32_t TMultimediaE::RemoveItems(const TMultimediaR* resource, int32_t) {
  if (!resource) return -1;
  for (std::vector<ItemRecord>& list : itemLists)
    for (size_t i = list.size(); i-- > 0;)
      if (list[i].resource == resource) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  runningItems = static_cast<int32_t>(itemLists[0].size());
  return 0;
}

int32_t TMultimediaE::FireItems(const TMultimediaR* resource) { return FireMatchingItems(resource, 0, 0); }

int32_t TMultimediaE::FireMatchingItems(const TMultimediaR* resource, int32_t, int32_t) {
  if (!resource) return 0;
  const int32_t count = resource->GetCount();
  firedCount += count;
  return count;
}

void TMultimediaE::UpdateItems(const TMultimediaR* resource) {
  for (ItemRecord& record : itemLists[0])
    if (record.resource == resource) ++record.updates;
}

void TMultimediaE::UpdateProgressItems(const TMultimediaR* resource, int64_t elapsedMs, int64_t totalMs, int32_t) {
  ++progressCount;
  lastProgress[0] = elapsedMs;
  lastProgress[1] = totalMs;
  UpdateItems(resource);
}

void TMultimediaE::SetItemsProgress(const TMultimediaR* resource, int64_t elapsedUs, int64_t totalUs, int32_t) {
  if (!resource) return;
  ++progressCount;
  lastProgressUs[0] = elapsedUs;
  lastProgressUs[1] = totalUs;
}

void TMultimediaE::PostItemPosition(const TMultimediaR* resource, TEObject*, float x, float y, float z) {
  if (!resource) return;
  lastPosition[0] = x;
  lastPosition[1] = y;
  lastPosition[2] = z;
  ++positionCount;
}

void TMultimediaE::Clear() {
  const bool had = HasItems();
  itemLists[0].clear();
  itemLists[1].clear();
  runningItems = 0;
  if (had && itemOwner) itemOwner->SendImageCommand(kImageCommandStopAll, nullptr, 0);
}

int32_t TMultimediaE::CountItemsOf(const TMultimediaR* resource) const {
  int32_t count = 0;
  for (const ItemRecord& record : itemLists[0])
    if (record.resource == resource) ++count;
  return count;
}
