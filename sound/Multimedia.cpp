#include "sound/Multimedia.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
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
  int32_t count = 0;
  for (int32_t i = 0; i < resource->GetCount(); ++i) {
    const TMultimediaItemR* item = resource->ItemAt(i);
    if (item && item->skipChance > 0.0f && !SkipChanceAllowsStart(item->skipChance, DrawPresentationUnit())) continue;
    ++count;
  }
  firedCount += count;
  return count;
}

int32_t TMultimediaE::imageMessagesThisTick = 0;
uint32_t TMultimediaE::presentationRandomState = 4660;

float TMultimediaE::DrawPresentationUnit() { return RandomUnitFromState(&presentationRandomState); }

bool TMultimediaE::SkipChanceAllowsStart(float skipChance, float r) {
  if (skipChance <= 0.0f) return true;
  const int32_t n = static_cast<int32_t>(static_cast<double>(r) * 100.0 + 0.49999);
  return n >= static_cast<int32_t>(skipChance * 100.0f);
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

// --- Multimedia resources ---------------------------------------------------

void TMultimediaItemR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(startTime, 0.0f, 20);
  stream->SerializeFloatDefault(stopTime, 0.0f, 21);
  stream->SerializeString(text, 22);
  stream->SerializeEnum(&timingMode, 4, 25);
  stream->SerializeFloatDefault(repeatDelay, 0.0f, 26);
  stream->SerializeIntDefault(triggerId, -1, 28);
  stream->SerializeFloat(skipChance, 29);
  stream->SerializeFloatDefault(startVariation, 0.0f, 30);
  stream->SerializeFloatDefault(stopVariation, 0.0f, 31);
  stream->SerializeFloatDefault(repeatVariation, 0.0f, 32);
  stream->SerializeFloatDefault(conditionValue, 0.0f, 33);
  // An item with a trigger plays on it, whatever timing was stored.
  if (stream->HasMode(kStorageModeRead) && triggerId >= 0) timingMode = kTimingTriggered;
}

namespace {

// A float property read and written through an item's accessors.
void MultimediaAccessorProperty(TEPropertyAnswer& answer, const char* name, TMultimediaItemR* item,
                                float (TMultimediaItemR::*get)() const, void (TMultimediaItemR::*set)(float)) {
  if (!answer.Declare(name, "", kPropertyTypeFloat)) return;
  if (answer.IsGet()) answer.SetWord(PropertyWordFromFloat((item->*get)()));
  if (answer.IsSet()) (item->*set)(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

}  // namespace

void TMultimediaItemR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  const bool timing = !ownerList || (ownerList->flags & TMultimediaR::kFlagTimingSettings) != 0;
  if (timing) {
    answer.Enum("Timing Mode", "", kPropertyTypeTimingMode, &timingMode);
    MultimediaAccessorProperty(answer, "Start Time", this, &TMultimediaItemR::GetStartTime,
                               &TMultimediaItemR::SetStartTime);
    MultimediaAccessorProperty(answer, "Stop Time", this, &TMultimediaItemR::GetStopTime,
                               &TMultimediaItemR::SetStopTime);
    answer.Float("RepeatDelay(s)", "", &repeatDelay);
    MultimediaAccessorProperty(answer, "Start Time (+-)", this, &TMultimediaItemR::GetStartVariation,
                               &TMultimediaItemR::SetStartVariation);
    MultimediaAccessorProperty(answer, "Stop Time (+-)", this, &TMultimediaItemR::GetStopVariation,
                               &TMultimediaItemR::SetStopVariation);
    answer.Float("RepeatDelay (+-)", "", &repeatVariation);
  } else {
    answer.Declare("Timing Mode", "This multimedia only fires once. Use states for timing support.",
                   kPropertyTypeInformation);
  }
  answer.Float("Skip Chance", "Chance that this multimedia is not started when elligeble to do so [0..1]",
               &skipChance);
  if (answer.IsSetOf("Skip Chance")) skipChance = skipChance < 0.0f ? 0.0f : (skipChance > 1.0f ? 1.0f : skipChance);
  answer.Float("Condition Value", "Value used with some conditional media types", &conditionValue);
}

void TMultimediaItemR::SetOwner(TEObject*, TMultimediaR* list) { ownerList = list; }

TEString TMultimediaItemR::GetDisplayName() const {
  TEString name;
  name = (std::string(GetKindName()) + " : " + GetItemName()).c_str();
  return name;
}

TMultimediaItemR* TMultimediaR::ItemAt(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TMultimediaItemR::kClassId) ? static_cast<TMultimediaItemR*>(item) : nullptr;
}

void TMultimediaR::ResolveLinks(TEObject* owner, TEObject* context) {
  ownerResource = owner;
  resolutionContext = context;
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (TMultimediaItemR* item = ItemAt(i)) item->SetOwner(context, this);
  }
}

void TMultimediaR::ReleaseLinks() {
  resolutionContext = nullptr;
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (TMultimediaItemR* item = ItemAt(i)) item->ReleaseLinks();
  }
}

HRESULT TMultimediaR::CreateItem(uint32_t classId, TERef& out) {
  const HRESULT result = CreateObjectByClassId(classId, out);
  if (Failed(result)) return result;
  if (out.Get() && out->IsKindOf(TMultimediaItemR::kClassId)) {
    static_cast<TMultimediaItemR*>(out.Get())->SetOwner(resolutionContext, this);
  }
  return result;
}

void TMultimediaR::ListKindsOf(TMultimediaKindMenu* menu, bool characterFamily) {
  if (!menu) return;
  TEClassCreatorList classes;
  ListClassesDerivedFrom(&classes, characterFamily ? kCharacterMultimediaItemFamily : TMultimediaItemR::kClassId);
  for (int32_t i = 0; i < classes.count; ++i) {
    TERef made;
    if (Failed(CreateObjectByClassId(classes.items[i].classId, made)) || !made.Get()) continue;
    if (!made->IsKindOf(TMultimediaItemR::kClassId)) continue;
    if (!characterFamily && made->IsKindOf(kCharacterMultimediaItemFamily)) continue;
    const char* word = static_cast<TMultimediaItemR*>(made.Get())->GetKindName();
    if (word && word[0]) menu->AddKind(word, classes.items[i].classId);
  }
}

void TMultimediaR::ListItemKinds(TMultimediaKindMenu* menu) const { ListKindsOf(menu, false); }

void TCMultimediaR::ListItemKinds(TMultimediaKindMenu* menu) const {
  ListKindsOf(menu, false);
  ListKindsOf(menu, true);
}

// --- Sound items ---------------------------------------------------------------

void TMultimediaSFXSetItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&sound, this, 40);
  stream->SerializeByteDefault(loopSample, 0, 41);
  stream->SerializeByteDefault(enabled, 1, 42);
}

void TMultimediaSFXSetItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Sound", "", &sound);
  answer.Bool("Loop Sample", "", &loopSample);
  answer.Bool("Enabled", "", &enabled);
}

const char* TMultimediaSFXSetItem::GetItemName() const {
  const TEResource* target = sound.settings.GetCachedTarget();
  return target ? target->GetName().CStr() : "Untitled";
}

TKZSFXLink* TMultimediaSFXSetItem::GetPlayLink(int32_t) { return &sound; }

bool TMultimediaSFXSetItem::RepeatIsDue(int64_t lastPlayUs, float repeatSeconds, int64_t nowUs) {
  return static_cast<double>(lastPlayUs) * 0.000001 + static_cast<double>(repeatSeconds) <
         static_cast<double>(nowUs) * 0.000001;
}

namespace {

int32_t FootstepConditionFieldId(int32_t index) { return index < 10 ? 60 + index : 61 + index; }

const char* const kFootstepConditionNames[TMultimediaSFXFootstepItem::kConditionLinks] = {
    "SFX Condition 00", "SFX Condition 01", "SFX Condition 02", "SFX Condition 03", "SFX Condition 04",
    "SFX Condition 05", "SFX Condition 06", "SFX Condition 07", "SFX Condition 08", "SFX Condition 09",
    "SFX Condition 10", "SFX Condition 11", "SFX Condition 12", "SFX Condition 13", "SFX Condition 14",
    "SFX Condition 15", "SFX Condition 16", "SFX Condition 17", "SFX Condition 18"};

}  // namespace

void TMultimediaSFXFootstepItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaSFXSetItem::SerializeFields(stream);
  for (int32_t i = 0; i < kConditionLinks; ++i) stream->SerializeEmbedded(&conditions[i], this, FootstepConditionFieldId(i));
}

void TMultimediaSFXFootstepItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaSFXSetItem::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kConditionLinks; ++i)
    answer.Object(kFootstepConditionNames[i], "This SFX is used when the condition is met.", &conditions[i]);
}

TKZSFXLink* TMultimediaSFXFootstepItem::GetPlayLink(int32_t index) {
  return index >= 0 && index < kConditionLinks ? &conditions[index] : nullptr;
}

int32_t SurfaceTypeOfMaterial(int32_t materialKind) {
  static constexpr int32_t kSurfaces[7] = {3, 8, 15, 6, 16, 17, 18};
  return materialKind >= 1 && materialKind <= 7 ? kSurfaces[materialKind - 1] : 0;
}
