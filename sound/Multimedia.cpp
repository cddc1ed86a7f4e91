/*
 * Plays the timed, progress-driven and triggered items of multimedia lists. On the simulation
 * side, Start turns items into live records, the drive calls compare those records with time,
 * progress or conditions, and a sound item's Start or Stop sends a payload through the owner to
 * its image. On the image side, AddRecord and StopRecord note what was asked, and Update moves the
 * records through their states and calls the image methods of their items, which play sounds
 * through a replaceable set of functions. A locked set of live item addresses lets the image side
 * refuse items that are gone.
 */
#include "sound/Multimedia.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/System/EHooks.h"
#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZImage.h"
#include "kz/World/KZWorld.h"

void RegisterMultimediaClasses() {
  RegisterObjectClass<TMultimediaI>();
  RegisterObjectClass<TMediaOEList>();
}

// --- Live items -----------------------------------------------------------------

namespace {

// The items that exist now: the image side checks those its ring names.
std::mutex& LiveMultimediaItemsLock() {
  // A static inside the function is built on first use, so an item constructed during program
  // start-up already finds the lock. The set below relies on the same rule.
  static std::mutex lock;
  return lock;
}
std::set<const TMultimediaItemR*>& LiveMultimediaItems() {
  static std::set<const TMultimediaItemR*> items;
  return items;
}
// Both constructors have to call this. An item that is not entered here is refused by AddRecord
// and never reaches the image side.
void EnterLiveMultimediaItem(const TMultimediaItemR* item) {
  std::lock_guard<std::mutex> guard(LiveMultimediaItemsLock());
  LiveMultimediaItems().insert(item);
}

TMultimediaSoundPlayer& MultimediaSoundPlayerSlot() {
  static TMultimediaSoundPlayer player;
  return player;
}

}  // namespace

// Compares the address and never follows it, so the pointer may belong to an item that has been
// destroyed.
bool IsLiveMultimediaItem(const TMultimediaItemR* item) {
  if (!item) return false;
  std::lock_guard<std::mutex> guard(LiveMultimediaItemsLock());
  return LiveMultimediaItems().count(item) != 0;
}

TMultimediaItemR::TMultimediaItemR() { EnterLiveMultimediaItem(this); }
// Written out because a copy has to enter the live set under its own address. A new field must be
// added to this list by hand, or copies lose its value.
TMultimediaItemR::TMultimediaItemR(const TMultimediaItemR& other)
    : TEObject(other),
      triggerId(other.triggerId),
      conditionValue(other.conditionValue),
      text(other.text),
      timingMode(other.timingMode),
      startTime(other.startTime),
      stopTime(other.stopTime),
      repeatDelay(other.repeatDelay),
      startVariation(other.startVariation),
      stopVariation(other.stopVariation),
      repeatVariation(other.repeatVariation),
      skipChance(other.skipChance),
      ownerList(other.ownerList) {
  EnterLiveMultimediaItem(this);
}
TMultimediaItemR::~TMultimediaItemR() {
  std::lock_guard<std::mutex> guard(LiveMultimediaItemsLock());
  LiveMultimediaItems().erase(this);
}

// Defaults for items that do nothing on one side. ImageStart answers -1, which makes
// TMultimediaI::Update finish the record at once; the others report success.
int32_t TMultimediaItemR::Start(TMultimediaE*, TMultimediaLiveRecord*, int32_t) { return 0; }
int32_t TMultimediaItemR::Update(TMultimediaE*, TMultimediaLiveRecord*) { return 0; }
int32_t TMultimediaItemR::Stop(TMultimediaE*, TMultimediaLiveRecord*) { return 0; }
int32_t TMultimediaItemR::ImageStart(TMultimediaI*, TMultimediaImageRecord*) { return -1; }
int32_t TMultimediaItemR::ImageUpdate(TMultimediaI*, TMultimediaImageRecord*) { return 0; }
int32_t TMultimediaItemR::ImageStop(TMultimediaI*, TMultimediaImageRecord*) { return 0; }

// Folds the list's address into 32 bits by mixing the upper half into the lower: 0x100000010 gives
// 0x10 ^ 0x1, which is 0x11. Widening to 64 bits first keeps the shift by 32 valid where pointers
// have 32 bits. Different lists can share a key.
uint32_t MultimediaListKey(const TMultimediaR* list) {
  const auto address = reinterpret_cast<uintptr_t>(list);
  return static_cast<uint32_t>(address) ^ static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
}

void SetMultimediaSoundPlayer(const TMultimediaSoundPlayer& player) { MultimediaSoundPlayerSlot() = player; }
VT_HOOK("SetMultimediaSoundPlayer", IsSetRecord(MultimediaSoundPlayerSlot()))
const TMultimediaSoundPlayer& GetMultimediaSoundPlayer() { return MultimediaSoundPlayerSlot(); }

// --- TMultimediaE ------------------------------------------------------------------

int32_t TMultimediaE::imageMessagesThisTick = 0;
// One state for all instances, so the order in which they draw decides which numbers each one
// gets.
uint32_t TMultimediaE::presentationRandomState = 4660;

float TMultimediaE::DrawPresentationUnit() { return RandomUnitFromState(&presentationRandomState); }

// Compares in whole percent. With skipChance 0.5 the limit is 50: r 0.75 gives 75 and starts, r
// 0.25 gives 25 and is skipped. The added 0.49999 rounds the draw to the nearest percent.
bool TMultimediaE::SkipChanceAllowsStart(float skipChance, float r) {
  if (skipChance <= 0.0f) return true;
  const int32_t n = static_cast<int32_t>(static_cast<double>(r) * 100.0 + 0.49999);
  return n >= static_cast<int32_t>(skipChance * 100.0f);
}

// Draws a number only for an item with a skip chance. Items without one leave the shared random
// state as it was.
bool TMultimediaE::SkipSaysStart(const TMultimediaItemR* item) {
  return !item || item->skipChance <= 0.0f || SkipChanceAllowsStart(item->skipChance, DrawPresentationUnit());
}

// The base class knows no conditions: triggered items are classed as 0, which makes Start drop
// them. TCMultimediaE supplies the handling of condition records.
int32_t TMultimediaE::ClassifyTriggered(const TMultimediaLiveRecord&) { return 0; }
void TMultimediaE::AddConditionRecord(const TMultimediaLiveRecord&) {}
void TMultimediaE::StopConditionRecords(const TMultimediaR*, int32_t) {}
int32_t TMultimediaE::GetBoneIndex(const char*) { return -1; }
bool TMultimediaE::TestCondition(int32_t, const TMultimediaLiveRecord&) { return false; }
void TMultimediaE::AdvanceTriggered(const TMultimediaR*, int64_t) {}

bool TMultimediaE::OwnerHasImage() const { return owner && owner->view.Get() != nullptr; }

// Looser than OwnerHasImage: an owner without a view object also passes if its two lowest presence
// bits say it is present as a view. Stop messages and positions use this test.
bool TMultimediaE::OwnerTakesMessages() const {
  return owner && (owner->view.Get() || (owner->GetPresenceFlags() & 3) == TKZEntity::kPresenceView);
}

int32_t TMultimediaE::SendToImage(int32_t code, const void* payload, int32_t size) const {
  return owner ? owner->SendImageCommand(code, payload, size) : -1;
}

// Copies what the image needs to find and start the item. The key ties the later stop message to
// the same image record.
TMultimediaStartPayload TMultimediaE::PayloadOf(const TMultimediaLiveRecord& record, int32_t imageArgument) {
  TMultimediaStartPayload payload;
  payload.list = record.list;
  payload.item = record.item;
  payload.key = record.key;
  payload.imageArgument = imageArgument;
  payload.startWorldTime = record.startWorldTime;
  return payload;
}

// The counter wraps inside its mask and keeps the bits outside it. The two bits of keyPrefix go on
// top, so prefix 2 puts 0x80000000 into the key, and makers with different prefixes get different
// keys.
uint32_t TMultimediaE::NextKey() {
  keyCounter = (keyCounter & ~kKeyCounterMask) | ((keyCounter + 1) & kKeyCounterMask);
  lastKey = (static_cast<uint32_t>(keyPrefix & 3) << 30) | (keyCounter & kKeyCounterMask);
  return lastKey;
}

// Expects a non-null item. Points are drawn once per record, so a repeated pass uses the same
// ones: start time 2, variation 0.5 and a draw of 0.5 give 2.25.
TMultimediaLiveRecord TMultimediaE::MakeRecord(const TMultimediaR* list, TMultimediaItemR* item, int32_t persistent) {
  TMultimediaLiveRecord record;
  record.triggerId = item->triggerId;
  record.key = NextKey();
  record.list = list;
  record.item = item;
  record.flags = (persistent & 1) ? TMultimediaLiveRecord::kPersistent : 0;
  // Both draws happen even when the variations are zero, and the start comes first. Skipping or
  // swapping one would change the numbers that all later draws return.
  const float r = DrawPresentationUnit();
  const float r2 = DrawPresentationUnit();
  record.startPoint = item->GetStartTime() + r * item->GetStartVariation();
  record.stopPoint = item->GetStopTime() + r2 * item->GetStopVariation();
  return record;
}

// Puts the record back to before its first drive, with -1 as the mark for not begun. The fields
// differ because progress items are tracked by fraction and the others by time. The kEnded and
// kStartFailed flags stay.
void TMultimediaE::ResetRecord(TMultimediaLiveRecord& record) {
  if (record.item && record.item->timingMode == TMultimediaItemR::kTimingProgress)
    record.lastProgress = -1.0f;
  else
    record.startTime = -1;
  record.flags &= static_cast<uint8_t>(~TMultimediaLiveRecord::kHandled);
  record.lastElapsed = 0.0f;
}

// The owner is replaced before the list is looked at, so a null list still changes the owner and
// schedules it.
void TMultimediaE::Start(const TMultimediaR* list, TKZEntity* newOwner, int32_t persistent) {
  owner = newOwner;
  if (owner) owner->ScheduleNow();
  if (!list) return;
  // A list that already has a record here is not added twice. The first match ends the call, and
  // with persistent 0 that record is rewound so it can play again.
  for (TMultimediaLiveRecord& record : mainRecords) {
    if (record.list != list) continue;
    if (persistent == 0) {
      record.flags &= static_cast<uint8_t>(~TMultimediaLiveRecord::kHandled);
      record.lastElapsed = 0.0f;
      if (record.item && record.item->timingMode == TMultimediaItemR::kTimingProgress)
        record.lastProgress = -1.0f;
      else
        record.startTime = -1;
    }
    return;
  }
  const int32_t count = list->GetCount();
  mainRecords.reserve(mainRecords.size() + static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    TMultimediaItemR* item = list->ItemAt(i);
    if (!item) continue;
    TMultimediaLiveRecord record = MakeRecord(list, item, persistent);
    // Items with a trigger never enter mainRecords, so time and progress cannot start them. Kind 1
    // is tested record by record, kind 2 is grouped by condition, and any other kind is dropped. A
    // triggered item without an id goes on to mainRecords, where Fire can reach it.
    if (item->timingMode == TMultimediaItemR::kTimingTriggered && item->triggerId != -1) {
      const int32_t kind = ClassifyTriggered(record);
      if (kind == 1)
        triggeredRecords.push_back(record);
      else if (kind == 2)
        AddConditionRecord(record);
      continue;
    }
    mainRecords.push_back(record);
  }
}

void TMultimediaE::StopIn(std::vector<TMultimediaLiveRecord>& records, const TMultimediaR* list, int32_t force,
                          bool* erased) {
  // Walks backwards, so erasing a record does not shift one that is still to be visited.
  for (size_t i = records.size(); i-- > 0;) {
    TMultimediaLiveRecord& record = records[i];
    if (record.list != list) continue;
    // Persistent records survive unless force is exactly 1.
    if ((record.flags & TMultimediaLiveRecord::kPersistent) && force != 1) continue;
    // Stop runs before the erase, while the record still exists. An ended record has had its Stop
    // and gets no second one.
    if (!(record.flags & TMultimediaLiveRecord::kEnded) && record.item) record.item->Stop(this, &record);
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    *erased = true;
  }
}

void TMultimediaE::Stop(const TMultimediaR* list, int32_t force) {
  bool erased = false;
  StopIn(mainRecords, list, force, &erased);
  if (erased) return;
  StopIn(triggeredRecords, list, force, &erased);
  StopConditionRecords(list, force);
}

// Calls no item's Stop. One message tells the image to end everything, and without an image
// nothing needs to be sent.
void TMultimediaE::StopAll() {
  mainRecords.clear();
  triggeredRecords.clear();
  ClearConditionGroups();
  if (OwnerHasImage()) SendToImage(kImageStopAll, nullptr, 0);
}

// Keeps the records and rewinds them, so the items can play again once the owner has an image. The
// active flag is cleared whether or not the message went out.
void TMultimediaE::Deactivate() {
  if (active && owner && (owner->flags & 0x2)) {
    SendToImage(kImageStopAll, nullptr, 0);
    for (TMultimediaLiveRecord& record : mainRecords) ResetRecord(record);
    for (TMultimediaLiveRecord& record : triggeredRecords) ResetRecord(record);
  }
  active = 0;
}

// Starts the list's items whatever their timing mode, with forced set to 1; the skip chance still
// applies. Condition groups are not searched.
void TMultimediaE::Fire(const TMultimediaR* list) {
  ++fireRequests;
  if (owner) owner->ScheduleNow();
  for (std::vector<TMultimediaLiveRecord>* records : {&mainRecords, &triggeredRecords}) {
    for (size_t i = 0; i < records->size(); ++i) {
      TMultimediaLiveRecord& record = (*records)[i];
      if (record.list != list || !record.item) continue;
      if (!SkipSaysStart(record.item)) continue;
      ++firedCount;
      // Takes the record's address from the vector again for each call and loops by index, so no
      // iterator is kept across an item's Start.
      record.item->Start(this, &(*records)[i], 1);
    }
  }
}

void TMultimediaE::FireByConditionValue(const TMultimediaR* list, float a, float b) {
  ++fireRequests;
  // Whether this station shows the owner decides what plays, so it must not
  // decide when the owner updates: no scheduling here.
  if (!OwnerHasImage()) return;
  for (size_t i = 0; i < mainRecords.size(); ++i) {
    TMultimediaLiveRecord& record = mainRecords[i];
    if (record.list != list || !record.item) continue;
    // Exact comparison with either value, without a draw for the skip chance.
    if (record.item->conditionValue == b || record.item->conditionValue == a) record.item->Start(this, &record, 1);
  }
}

// Time stands still without an owner. The active state follows the image: losing it deactivates,
// getting it back activates, both at the next time step.
void TMultimediaE::AddTime(int64_t delta) {
  if (!owner) return;
  totalTime += delta;
  if (!OwnerHasImage())
    Deactivate();
  else if (!active)
    Activate();
}

void TMultimediaE::DriveByTime(const TMultimediaR* list) {
  if (!list) return;
  const bool driven = owner && active;
  for (size_t i = 0; i < mainRecords.size(); ++i) {
    TMultimediaLiveRecord& record = mainRecords[i];
    if (record.list != list || !record.item) continue;
    // Counts the drive even when there is no owner or the player is inactive, before any test of
    // timing.
    ++record.drives;
    if (!driven) continue;
    if (record.item->timingMode != TMultimediaItemR::kTimingTimed || (record.flags & TMultimediaLiveRecord::kEnded))
      continue;
    // The first drive sets the zero point. Setting lastElapsed to -1 makes a start point of 0 lie
    // ahead of it, so such an item starts in this same call.
    if (record.startTime < 0) {
      record.startTime = totalTime;
      record.lastElapsed = -1.0f;
    }
    // The difference is taken on the low 32 bits in microseconds, which stays right when those
    // bits wrap. It counts up to about 4294 seconds.
    const uint32_t since = static_cast<uint32_t>(totalTime) - static_cast<uint32_t>(record.startTime);
    const float t = static_cast<float>(static_cast<double>(since) * 0.000001);
    const float s = record.startPoint;
    const float e = record.stopPoint;
    const float l = record.lastElapsed;
    // With start 1 and stop 3, a drive at 1.1 starts the item and sets lastElapsed to 1.1. A drive
    // at 2 updates it here, and one at 3.1 stops it. With the stop point before the start point, s
    // > e keeps this branch open and the updates go on.
    if (t > s && (t < e || s > e) && s <= l) {
      record.item->Update(this, &record);
      record.flags |= TMultimediaLiveRecord::kHandled;
      record.lastElapsed = t;
    } else if (t >= s && s > l) {
      // A refused draw leaves lastElapsed alone, so the next drive draws again.
      if (!SkipSaysStart(record.item)) continue;
      // How far behind its start point the item begins, in microseconds: start 1 met at 1.5 gives
      // 500000.
      record.lateOffset = static_cast<int64_t>((t - s) * 1000000.0f);
      const int32_t forced = (record.flags & TMultimediaLiveRecord::kStartFailed) ? 1 : 0;
      // A failed start also leaves lastElapsed alone. The next drive tries again and passes 1,
      // because kStartFailed is now set.
      if (record.item->Start(this, &record, forced) < 0) {
        record.flags |= TMultimediaLiveRecord::kStartFailed;
        continue;
      }
      if (owner) owner->QueueEntityView();
      record.flags |= TMultimediaLiveRecord::kHandled;
      record.lastElapsed = t;
    } else if (t >= e && l < e && s <= e) {
      // A stop point before the start point never stops by time.
      record.flags |= TMultimediaLiveRecord::kEnded;
      // kEnded is set before this call, so StopIn can later remove the record without stopping the
      // item twice.
      record.item->Stop(this, &record);
      record.flags |= TMultimediaLiveRecord::kHandled;
      record.lastElapsed = t;
    }
  }
}

void TMultimediaE::DriveByProgress(const TMultimediaR* list, int64_t position, int64_t duration, int32_t condition) {
  if (!list) return;
  lastProgressUs[0] = position;
  lastProgressUs[1] = duration;
  const bool driven = owner && active && duration != 0;
  // Fraction of the duration played. A negative duration gives -1, and zero never divides and
  // drives nothing.
  const float p = duration > 0 ? static_cast<float>(static_cast<double>(position) / static_cast<double>(duration)) : -1.0f;
  for (size_t i = 0; i < mainRecords.size(); ++i) {
    TMultimediaLiveRecord& record = mainRecords[i];
    if (record.list != list || !record.item) continue;
    ++record.drives;
    if (!driven) continue;
    if (record.item->timingMode != TMultimediaItemR::kTimingProgress || record.triggerId != -1 ||
        (record.flags & TMultimediaLiveRecord::kEnded))
      continue;
    const float l = record.lastProgress;
    const float s = record.startPoint;
    const float e = record.stopPoint;
    // Past the end in both the last drive and this one, so nothing is left to do until the
    // position comes back.
    if (p > 1.0f && l > 1.0f) continue;
    // The position went backwards, as when the driving source loops. From 0.9 to 0.1 the item is
    // stopped and rewound, and a start point of 0 begins with the next drive, not with this one.
    if (p < l && l < 1.0f) {
      record.lastProgress = -1.0f;
      record.item->Stop(this, &record);
      continue;
    }
    if (condition > 0 && !TestCondition(condition, record)) {
      // -1 means that no progress has been noted since the rewind, so there is nothing to stop.
      if (l != -1.0f) record.item->Stop(this, &record);
      continue;
    }
    if (p > s && p < e && s < l) {
      if (record.item->Update(this, &record) != -1) record.flags |= TMultimediaLiveRecord::kHandled;
    } else if (p >= s && s > l) {
      // Dates the start back to the moment the start point was passed. At 0.75 with start 0.5 and
      // a duration of 1000000 that is 250000 before now.
      record.startWorldTime =
          owner->GetEntityWorldTime() - static_cast<int64_t>((p - s) * static_cast<float>(duration));
      // The draw is settled for this pass: storing p puts lastProgress beyond the start point, so
      // it is not repeated until the position goes back.
      if (!SkipSaysStart(record.item)) {
        record.flags |= TMultimediaLiveRecord::kHandled;
        record.lastProgress = p;
        continue;
      }
      const TKZWorld* world = owner->GetEntityWorld();
      const int64_t tick = world ? world->GetTickDuration() : 0;
      // Share of the tick that has gone by since the start point. With tick 40000, last 0.25,
      // start 0.5 and now 0.75, half the step lies behind it, which gives 20000.
      record.lateOffset = p != l ? -static_cast<int64_t>(static_cast<float>(tick) * (s - p) / (p - l)) : 0;
      const int32_t forced = (record.flags & TMultimediaLiveRecord::kStartFailed) ? 1 : 0;
      // Either result goes on to store p, so unlike in DriveByTime a failed start is not tried
      // again at the next drive. It waits for a rewind and is then forced.
      if (record.item->Start(this, &record, forced) == -1)
        record.flags |= TMultimediaLiveRecord::kStartFailed;
      else
        record.flags |= TMultimediaLiveRecord::kHandled;
    } else if (p >= e && e >= l && s <= e) {
      if (record.item->Stop(this, &record) != -1) record.flags |= TMultimediaLiveRecord::kHandled;
    }
    record.lastProgress = p;
  }
}

void TMultimediaE::PostItemPosition(uint32_t key, TMultimediaE* multimedia, float x, float y, float z) {
  PostItemPositionFiltered(key, multimedia, x, y, z, TMultimediaPositionRecord::kAnyTrigger,
                           TMultimediaPositionRecord::kAnyCondition);
}

void TMultimediaE::PostItemPositionFiltered(uint32_t key, TMultimediaE* multimedia, float x, float y, float z,
                                            int32_t triggerFilter, int32_t conditionFilter) {
  if (!multimedia) return;
  // The last position and the counter are kept even when the owner takes no messages and nothing
  // is sent.
  multimedia->lastPosition[0] = x;
  multimedia->lastPosition[1] = y;
  multimedia->lastPosition[2] = z;
  ++multimedia->positionCount;
  if (!multimedia->OwnerTakesMessages()) return;
  TMultimediaPositionRecord record;
  record.key = key;
  record.x = x;
  record.y = y;
  record.z = z;
  record.slot = 1;
  record.triggerFilter = triggerFilter;
  record.conditionFilter = conditionFilter;
  multimedia->SendToImage(kImagePosition, &record, static_cast<int32_t>(sizeof(record)));
}

int32_t TMultimediaE::CountItemsOf(const TMultimediaR* list) const {
  int32_t count = 0;
  for (const TMultimediaLiveRecord& record : mainRecords)
    if (record.list == list) ++count;
  return count;
}

// True while a record of the list is held in mainRecords or triggeredRecords, even if its item has
// not started yet. Condition groups are not looked at.
bool TMultimediaE::IsPlaying(const TMultimediaR* list) const {
  for (const std::vector<TMultimediaLiveRecord>* records : {&mainRecords, &triggeredRecords})
    for (const TMultimediaLiveRecord& record : *records)
      if (record.list == list) return true;
  return false;
}

// --- TCMultimediaE -----------------------------------------------------------------

void TCMultimediaE::Start(const TMultimediaR* list, TKZEntity* newOwner, int32_t persistent) {
  TMultimediaE::Start(list, newOwner, persistent);
  if (!list) return;
  // Counts repeated starts too, while the playing list below holds one entry per list.
  ++startCount;
  if (FindPlaying(list)) return;
  Playing entry;
  entry.items = list;
  entry.source = newOwner;
  playing.push_back(entry);
}

void TCMultimediaE::StartMultimedia(TMultimediaR* list, TEObject* source, int32_t argument) {
  Note("Start");
  TKZEntity* entity = dynamic_cast<TKZEntity*>(source);
  // Start replaces the owner with what it is given. A source that is null or no entity therefore
  // passes the present owner, which would otherwise be lost.
  Start(list, entity ? entity : owner, argument);
}

void TCMultimediaE::Stop(const TMultimediaR* list, int32_t force) {
  TMultimediaE::Stop(list, force);
  // Start keeps at most one entry per list, so the first match is the whole job. The counter moves
  // only when an entry was really there.
  for (size_t i = 0; i < playing.size(); ++i) {
    if (playing[i].items != list) continue;
    playing.erase(playing.begin() + static_cast<std::ptrdiff_t>(i));
    ++stopCount;
    return;
  }
}

void TCMultimediaE::StopAll() {
  TMultimediaE::StopAll();
  playing.clear();
}

void TCMultimediaE::AddTime(int64_t delta) {
  TMultimediaE::AddTime(delta);
  // This clock also runs without an owner, unlike totalTime. Conditions are read after the base
  // call, so the active state is already up to date.
  clock += delta;
  RefreshConditions();
}

void TCMultimediaE::DriveByProgress(const TMultimediaR* list, int64_t position, int64_t duration, int32_t condition) {
  TMultimediaE::DriveByProgress(list, position, duration, condition);
  for (Playing& entry : playing) {
    if (entry.items != list) continue;
    entry.numerator = position;
    entry.denominator = duration;
    entry.condition = condition;
    ++entry.progressCount;
    return;
  }
}

// Both functions return whether they know the condition and hand back its value through the last
// argument. They are null until set, and the callers test for that.
bool (*TCMultimediaE::stateConditionOf)(TKZEntity*, int32_t, bool*) = nullptr;
bool (*TCMultimediaE::valueConditionOf)(TKZEntity*, int32_t, float, bool*) = nullptr;
VT_HOOK("TCMultimediaE::stateConditionOf", TCMultimediaE::stateConditionOf != nullptr)
VT_HOOK("TCMultimediaE::valueConditionOf", TCMultimediaE::valueConditionOf != nullptr)
int32_t (*TCMultimediaE::boneIndexOf)(TKZEntity*, const char*) = nullptr;
VT_HOOK("TCMultimediaE::boneIndexOf", TCMultimediaE::boneIndexOf != nullptr)

int32_t TCMultimediaE::GetBoneIndex(const char* boneName) {
  if (!boneName || !owner || !boneIndexOf) return -1;
  return boneIndexOf(owner, boneName);
}

// Sorts the ids 0 to 94 into set 1 or set 2 without gaps: the first case list names set 1, and the
// second list and the ranges make up set 2. Anything outside answers 0.
int32_t TCMultimediaE::ConditionSetOf(int32_t id) {
  switch (id) {
    case 44: case 48: case 49: case 67: case 81: case 84: case 85: case 87: case 88: case 89: case 90: case 91:
      return 1;
    case 82: case 83: case 86: case 92: case 93: case 94:
      return 2;
    default:
      break;
  }
  if ((id >= 0 && id <= 43) || (id >= 45 && id <= 47) || (id >= 50 && id <= 66) || (id >= 68 && id <= 80)) return 2;
  return 0;
}

bool TCMultimediaE::TestStateCondition(int32_t id) {
  bool value = false;
  // The hook's answer counts only if it knows the id. Otherwise condition 3 holds and all others
  // fail.
  if (owner && stateConditionOf && stateConditionOf(owner, id, &value)) return value;
  return id == 3;  // always true
}

bool TCMultimediaE::TestValueCondition(int32_t id, const TMultimediaLiveRecord& record) {
  bool result = false;
  const float value = record.item ? record.item->conditionValue : 0.0f;
  // Needs an owner, a hook that knows the id and a true result. Without any one of them the
  // condition counts as false.
  return owner && valueConditionOf && valueConditionOf(owner, id, value, &result) && result;
}

void TCMultimediaE::AddConditionRecord(const TMultimediaLiveRecord& record) {
  // One group per condition id, so a condition shared by many items is asked once per group and
  // not once per record.
  for (ConditionGroup& group : groups)
    if (group.conditionId == record.triggerId) {
      group.records.push_back(record);
      return;
    }
  ConditionGroup group;
  group.conditionId = record.triggerId;
  // Stores the present answer, so that RefreshConditions reports later changes and not the first
  // look.
  group.lastValue = TestStateCondition(record.triggerId) ? 1 : 0;
  group.records.push_back(record);
  groups.push_back(std::move(group));
}

void TCMultimediaE::ClearConditionGroups() { groups.clear(); }

void TCMultimediaE::StopConditionRecords(const TMultimediaR* list, int32_t force) {
  bool erased = false;
  for (ConditionGroup& group : groups) StopIn(group.records, list, force, &erased);
}

void TCMultimediaE::Deactivate() {
  // Must run before the base call, which clears active. Marking the group as changed makes the
  // first drive after activation visit it, and the count goes to zero because the items are no
  // longer treated as running.
  if (active)
    for (ConditionGroup& group : groups) {
      for (TMultimediaLiveRecord& record : group.records)
        record.flags &= static_cast<uint8_t>(~TMultimediaLiveRecord::kHandled);
      group.changed = 1;
      group.startedCount = 0;
    }
  TMultimediaE::Deactivate();
}

void TCMultimediaE::Activate() {
  // A condition that is already true would show no change, and its items would stay silent. The
  // mark makes the next AdvanceTriggered look at the groups once.
  if (!active)
    for (ConditionGroup& group : groups) group.changed = 1;
  active = 1;
}

void TCMultimediaE::RefreshConditions() {
  for (ConditionGroup& group : groups) {
    const uint8_t value = TestStateCondition(group.conditionId) ? 1 : 0;
    if (value != group.lastValue) {
      group.changed = 1;
      group.lastValue = value;
    }
  }
}

// Brings one record in line with its condition: waits out the start delay, starts, updates or
// stops. kHandled means running. The group is null for triggeredRecords, which are driven on each
// call and need no counting.
void TCMultimediaE::DriveConditional(TMultimediaLiveRecord& record, bool value, ConditionGroup* group) {
  TMultimediaItemR* item = record.item;
  if (!item) return;
  const bool running = (record.flags & TMultimediaLiveRecord::kHandled) != 0;
  const float r = item->GetStartTime();
  const float p = item->GetStopTime();
  // A stop time above the start time limits how long the item runs, counted from the planned
  // start. With start 1 and stop 3 and no variation it begins one second after the condition holds
  // and is stopped three seconds later.
  if (value && r < p && running) {
    const uint32_t since = static_cast<uint32_t>(conditionTime) - static_cast<uint32_t>(record.startTime);
    if (p <= static_cast<float>(static_cast<double>(since) * 0.000001)) value = false;
  }
  if (value) {
    if (running) {
      if (item->Update(this, &record) < 0 && item->Stop(this, &record) >= 0)
        record.flags &= static_cast<uint8_t>(~TMultimediaLiveRecord::kHandled);
      return;
    }
    // Keeps the group in the round while a delay is running or a start fails. With no started
    // items and no change, AdvanceTriggered would pass it over.
    if (group) group->changed = 1;
    // Set once per wait: at time 2000000 with a start point of 0.5 the start is planned for
    // 2500000.
    if (record.startTime < 0) record.startTime = conditionTime + static_cast<int64_t>(record.startPoint * 1000000.0f);
    if (conditionTime >= record.startTime && item->Start(this, &record, 0) != -1) {
      if (group) ++group->startedCount;
      record.flags |= TMultimediaLiveRecord::kHandled;
    }
    return;
  }
  if (running) {
    // A negative answer means the item could not stop. It then stays marked as running and is
    // asked again at the next drive.
    if (item->Stop(this, &record) >= 0) {
      record.flags &= static_cast<uint8_t>(~TMultimediaLiveRecord::kHandled);
      if (group) --group->startedCount;
    }
  } else {
    // Forgets the planned start. If the condition drops during the delay, the next time it holds
    // the full delay is counted again.
    record.startTime = -1;
  }
}

void TCMultimediaE::AdvanceTriggered(const TMultimediaR*, int64_t delta) {
  // Advances even when nothing is driven, so planned starts are measured against a clock that does
  // not pause with the image.
  conditionTime += delta;
  Note("Conditional");
  if (!owner || !active) return;
  for (ConditionGroup& group : groups) {
    if (!group.changed && group.startedCount <= 0) continue;
    // Cleared before the records are driven, because DriveConditional may set it again for a start
    // that is still waiting.
    group.changed = 0;
    const bool value = TestStateCondition(group.conditionId);
    for (TMultimediaLiveRecord& record : group.records) DriveConditional(record, value, &group);
  }
  for (TMultimediaLiveRecord& record : triggeredRecords)
    DriveConditional(record, TestValueCondition(record.triggerId, record), nullptr);
}

// Restarts the item if the event is its trigger. A null source matches the records of any list.
void TCMultimediaE::FireOnEvent(TMultimediaLiveRecord& record, const TMultimediaR* source, int32_t eventId) {
  TMultimediaItemR* item = record.item;
  if (!item || (source && source != record.list)) return;
  if (item->timingMode != TMultimediaItemR::kTimingTriggered || item->triggerId < 0 || item->triggerId != eventId)
    return;
  if (record.flags & TMultimediaLiveRecord::kHandled) {
    item->Stop(this, &record);
    record.flags &= static_cast<uint8_t>(~TMultimediaLiveRecord::kHandled);
  }
  // The draw comes after the stop, so a refused one leaves a running item stopped and not playing
  // on.
  if (!SkipSaysStart(item)) return;
  item->Start(this, &record, 1);
  record.flags |= TMultimediaLiveRecord::kHandled;
}

const TCMultimediaE::Playing* TCMultimediaE::FindPlaying(const TMultimediaR* items) const {
  for (const Playing& entry : playing)
    if (entry.items == items) return &entry;
  return nullptr;
}

int32_t TCMultimediaE::TriggerEvent(const TMultimediaR* items, int32_t eventId, const float* at) {
  // Items react only where the owner has an image, but the event is noted below in either case.
  // The position goes out ahead of the starts, so the image has it when the items begin.
  if (OwnerHasImage()) {
    if (eventId == 40 && at && items)
      PostItemPositionFiltered(MultimediaListKey(items), this, at[0], at[1], at[2], 40,
                               TMultimediaPositionRecord::kAnyCondition);
    for (TMultimediaLiveRecord& record : triggeredRecords) FireOnEvent(record, items, eventId);
    for (ConditionGroup& group : groups)
      for (TMultimediaLiveRecord& record : group.records) FireOnEvent(record, items, eventId);
  }
  // Without a list the records above may still have fired; only the note of the event is left out.
  if (!items) return -1;
  Event event;
  event.id = eventId;
  event.items = items;
  if (at) {
    event.placed = 1;
    for (int32_t i = 0; i < 3; ++i) event.at[i] = at[i];
  }
  // The last events only: nothing drains the record until the playback
  // arrives.
  if (events.size() >= kKeptEvents) events.erase(events.begin());
  events.push_back(event);
  return 0;
}

// --- TMultimediaI ------------------------------------------------------------------

void TMultimediaI::SetOwner(TKZImage* ownerImage, TKZScene* ownerScene, int32_t groupKey) {
  image = ownerImage;
  scene = ownerScene;
  effectGroupKey = groupKey;
}

void TMultimediaI::AddRecord(const TMultimediaStartPayload& payload) {
  // Items cross from the simulation by pointer: only one that exists now
  // is taken.
  if (!IsLiveMultimediaItem(payload.item)) return;
  TMultimediaImageRecord record;
  record.key = payload.key;
  record.imageArgument = payload.imageArgument;
  record.list = payload.list;
  record.item = payload.item;
  records.push_back(record);
}

// A record that has not started goes straight to finished, since ImageStart never ran and there is
// nothing to stop. A started one gets its last update and its stop in Update.
void TMultimediaI::StopRecord(const TMultimediaStartPayload& payload) {
  for (TMultimediaImageRecord& record : records) {
    if (record.key != payload.key) continue;
    if (record.state == TMultimediaImageRecord::kNew)
      record.state = TMultimediaImageRecord::kFinished;
    else if (record.state != TMultimediaImageRecord::kFinished)
      record.state = TMultimediaImageRecord::kStopRequested;
  }
}

void TMultimediaI::StopAll() {
  for (size_t i = records.size(); i-- > 0;) {
    TMultimediaImageRecord& record = records[i];
    // New and finished records are dropped without ImageStop: the first never began and the second
    // is already over.
    if (record.item && (record.state == TMultimediaImageRecord::kStopRequested ||
                        record.state == TMultimediaImageRecord::kRunning))
      record.item->ImageStop(this, &record);
  }
  records.clear();
}

void TMultimediaI::Update(int64_t now) {
  if (now == -1) return;
  for (size_t i = records.size(); i-- > 0;) {
    // An item's image method may remove records while this loop runs, so the index is checked
    // again before use.
    if (i >= records.size()) continue;
    TMultimediaImageRecord& record = records[i];
    if (!record.item) break;
    switch (record.state) {
      case TMultimediaImageRecord::kNew: {
        record.currentTime = now;
        // The result decides the state: 0 runs, -1 finishes, and anything else leaves the record
        // new for another try at the next Update. The record is looked up again by index
        // afterwards, because the call may have changed the vector.
        const int32_t result = record.item->ImageStart(this, &records[i]);
        if (result == 0) {
          records[i].startTime = now;
          records[i].state = TMultimediaImageRecord::kRunning;
        } else if (result == -1) {
          records[i].state = TMultimediaImageRecord::kFinished;
        }
        break;
      }
      case TMultimediaImageRecord::kStopRequested:
        // One last update comes before the stop. The record is erased at the following Update,
        // through the default case.
        record.item->ImageUpdate(this, &record);
        record.item->ImageStop(this, &record);
        record.state = TMultimediaImageRecord::kFinished;
        break;
      case TMultimediaImageRecord::kRunning:
        record.currentTime = now;
        record.item->ImageUpdate(this, &record);
        break;
      default:
        // Reached by finished records. The targets stored for the item go together with the
        // record.
        itemData.erase(record.item);
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
  }
}

void TMultimediaI::StorePosition(const TMultimediaPositionRecord& record) {
  if (record.slot < 0 || record.slot >= kPositionSlots) return;
  // Entries are kept one per key. A new one starts with all its slots blank, and the pointer is
  // taken after the insertion because growing the vector moves the entries.
  PositionEntry* entry = nullptr;
  for (PositionEntry& candidate : positions)
    if (candidate.key == record.key) entry = &candidate;
  if (!entry) {
    PositionEntry made;
    made.key = record.key;
    for (TMultimediaPositionRecord& slot : made.records) {
      slot = TMultimediaPositionRecord();
      slot.slot = 0;
    }
    positions.push_back(made);
    entry = &positions.back();
  }
  entry->records[record.slot] = record;
  entry->records[record.slot].valid = 1;
}

void TMultimediaI::ClearPosition(const TMultimediaPositionRecord& record) {
  if (record.slot < 0 || record.slot >= kPositionSlots) return;
  // Marks the slot as empty but keeps the entry, so a later StorePosition with this key uses it
  // again.
  for (PositionEntry& entry : positions)
    if (entry.key == record.key) entry.records[record.slot].valid = 0;
}

std::vector<uint8_t> PackTargetRecord(const TMultimediaTargetRecord& record) {
  const int32_t count = static_cast<int32_t>(record.entries.size());
  // Room for at least one entry is kept, so a record without entries still packs to the header
  // plus one zeroed entry.
  const size_t room = static_cast<size_t>(count > 1 ? count : 1);
  std::vector<uint8_t> bytes(TMultimediaTargetRecord::kHeaderSize + TMultimediaTargetRecord::kEntrySize * room, 0);
  std::memcpy(bytes.data(), &record.item, sizeof(record.item));
  // The count is written twice, as capacity at offset 8 and as count at 12. UnpackTargetRecord
  // reads the one at 12, so the offsets in both functions must change together.
  std::memcpy(bytes.data() + 8, &count, sizeof(count));
  std::memcpy(bytes.data() + 12, &count, sizeof(count));
  for (size_t i = 0; i < record.entries.size(); ++i) {
    const TMultimediaTargetRecord::Entry& entry = record.entries[i];
    uint8_t* at = bytes.data() + TMultimediaTargetRecord::kHeaderSize + TMultimediaTargetRecord::kEntrySize * i;
    std::memcpy(at, &entry.index, 4);
    std::memcpy(at + 4, entry.point, 12);
  }
  return bytes;
}

bool UnpackTargetRecord(const void* data, int32_t length, TMultimediaTargetRecord* out) {
  if (!data || !out || length < TMultimediaTargetRecord::kHeaderSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int32_t count = 0;
  std::memcpy(&count, bytes + 12, sizeof(count));
  // Checked before the output is touched, so a refused record leaves it as it was. The sum is done
  // in 64 bits, because a large count times the entry size could overflow 32 bits and pass the
  // test.
  if (count < 0 || static_cast<int64_t>(length) < TMultimediaTargetRecord::kHeaderSize +
                                                      TMultimediaTargetRecord::kEntrySize * static_cast<int64_t>(count))
    return false;
  std::memcpy(&out->item, bytes, sizeof(out->item));
  out->capacity = out->count = count;
  out->entries.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* at = bytes + TMultimediaTargetRecord::kHeaderSize + TMultimediaTargetRecord::kEntrySize * i;
    // Copies with memcpy because the entries need not be aligned in the incoming bytes.
    std::memcpy(&out->entries[static_cast<size_t>(i)].index, at, 4);
    std::memcpy(out->entries[static_cast<size_t>(i)].point, at + 4, 12);
  }
  return true;
}

void TMultimediaI::StoreTargets(TMultimediaTargetRecord record) {
  record.capacity = record.count;
  const TMultimediaItemR* item = record.item;
  // Keeps one record per item, so a newer one replaces the old targets as a whole.
  itemData[item] = std::move(record);
}

const TMultimediaI::PositionEntry* TMultimediaI::FindPositions(uint32_t key) const {
  for (const PositionEntry& entry : positions)
    if (entry.key == key) return &entry;
  return nullptr;
}

const TMultimediaTargetRecord* TMultimediaI::FindTargets(const TMultimediaItemR* item) const {
  auto it = itemData.find(item);
  return it == itemData.end() ? nullptr : &it->second;
}

// --- Multimedia resources ---------------------------------------------------

void TMultimediaItemR::SerializeFields(TEStorageStream* stream) {
  // The last argument of each call is the field's number in the archive. Sound items go on from 40
  // and footstep items from 60, so a new field needs a number that none of them uses.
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
  // Stops here when the request is not about this property. Working through member functions lets
  // a read or write pass through the item's accessors instead of touching the field.
  if (!answer.Declare(name, "", kPropertyTypeFloat)) return;
  if (answer.IsGet()) answer.SetWord(PropertyWordFromFloat((item->*get)()));
  if (answer.IsSet()) (item->*set)(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

}  // namespace

void TMultimediaItemR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // An item without a list shows its timing settings. Inside a list the list's flag decides, and
  // without it a line of information takes their place.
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
  // Clamps after the new value has been stored, so 1.5 becomes 1 and a negative entry becomes 0.
  if (answer.IsSetOf("Skip Chance")) skipChance = skipChance < 0.0f ? 0.0f : (skipChance > 1.0f ? 1.0f : skipChance);
  answer.Float("Condition Value", "Value used with some conditional media types", &conditionValue);
}

void TMultimediaItemR::SetOwner(TEObject*, TMultimediaR* list) { ownerList = list; }

TEString TMultimediaItemR::GetDisplayName() const {
  TEString name;
  name = (std::string(GetKindName()) + " : " + GetItemName()).c_str();
  return name;
}

// Returns null for an index whose object is missing or of another kind, so callers test the result
// and do not rely on GetCount alone.
TMultimediaItemR* TMultimediaR::ItemAt(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TMultimediaItemR::kClassId) ? static_cast<TMultimediaItemR*>(item) : nullptr;
}

void TMultimediaR::ResolveLinks(TEObject* owner, TEObject* context) {
  ownerResource = owner;
  // Kept so that items made later by CreateItem get the same context as those already in the list.
  resolutionContext = context;
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (TMultimediaItemR* item = ItemAt(i)) item->SetOwner(context, this);
  }
}

void TMultimediaR::ReleaseLinks() {
  // The context is forgotten but ownerResource stays.
  resolutionContext = nullptr;
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (TMultimediaItemR* item = ItemAt(i)) item->ReleaseLinks();
  }
}

HRESULT TMultimediaR::CreateItem(uint32_t classId, TERef& out) {
  const HRESULT result = CreateObjectByClassId(classId, out);
  if (Failed(result)) return result;
  if (out.Get() && out->IsKindOf(TMultimediaItemR::kClassId)) {
    // Tells the new item about this list at once, so its properties follow the list's timing flag.
    // The item is not added to the list here.
    static_cast<TMultimediaItemR*>(out.Get())->SetOwner(resolutionContext, this);
  }
  return result;
}

void TMultimediaR::ListKindsOf(TMultimediaKindMenu* menu, bool characterFamily) {
  if (!menu) return;
  TEClassCreatorList classes;
  ListClassesDerivedFrom(&classes, characterFamily ? kCharacterMultimediaItemFamily : TMultimediaItemR::kClassId);
  // Makes one object of each class to ask for its kind name and lets it go at the end of the
  // round. Classes that cannot be created or have no name are left out.
  for (int32_t i = 0; i < classes.count; ++i) {
    TERef made;
    if (Failed(CreateObjectByClassId(classes.items[i].classId, made)) || !made.Get()) continue;
    if (!made->IsKindOf(TMultimediaItemR::kClassId)) continue;
    // The general listing leaves out the character family. TCMultimediaR lists both one after the
    // other, and without this test the family would appear twice.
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

void TMultimediaSFXSetItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  // Links can be attached only through a resource manager, so any other context leaves them as
  // they are. They are attached in the name of the list's resource, or of this item if there is
  // none.
  auto* manager = dynamic_cast<TEResourceManager*>(context);
  if (!manager) return;
  TEObject* owner = list && list->ownerResource ? list->ownerResource : this;
  for (int32_t i = 0; i < GetLinkCount(); ++i)
    if (TKZSFXLink* link = GetLinkAt(i)) link->settings.AttachById(owner, manager);
}

void TMultimediaSFXSetItem::ReleaseLinks() {
  for (int32_t i = 0; i < GetLinkCount(); ++i)
    if (TKZSFXLink* link = GetLinkAt(i)) link->settings.Detach();
}

// Adds the delay to the last play time and compares in seconds. Last played at 2000000 with a
// delay of 0.5, the repeat is due at 2600000 but not yet at 2400000.
bool TMultimediaSFXSetItem::RepeatIsDue(int64_t lastPlayUs, float repeatSeconds, int64_t nowUs) {
  return static_cast<double>(lastPlayUs) * 0.000001 + static_cast<double>(repeatSeconds) <
         static_cast<double>(nowUs) * 0.000001;
}

namespace {

// Indices 0 to 9 map to 60 to 69 and 10 to 18 map to 71 to 79, so number 70 is left free. Closing
// the gap would read stored links under the wrong index.
int32_t FootstepConditionFieldId(int32_t index) { return index < 10 ? 60 + index : 61 + index; }

// Names go by the same index as the condition links, so the order must match and the number must
// equal kConditionLinks.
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
  // An index outside the links gives null, which makes the play call answer -1 and the record
  // finish. The set item's own sound is not used instead.
  return index >= 0 && index < kConditionLinks ? &conditions[index] : nullptr;
}

int32_t SurfaceTypeOfMaterial(int32_t materialKind) {
  static constexpr int32_t kSurfaces[7] = {3, 8, 15, 6, 16, 17, 18};
  // Kind 1 gives 3 and kind 7 gives 18, while all others give 0. The results stay within the
  // nineteen footstep links.
  return materialKind >= 1 && materialKind <= 7 ? kSurfaces[materialKind - 1] : 0;
}

// --- Sound items playing ------------------------------------------------------------

bool (*TMultimediaSFXFootstepItem::surfaceTypeOf)(TKZEntity* owner, int32_t* type) = nullptr;
VT_HOOK("TMultimediaSFXFootstepItem::surfaceTypeOf", TMultimediaSFXFootstepItem::surfaceTypeOf != nullptr)

int32_t TMultimediaSFXSetItem::StartArgument(TMultimediaE*) { return 0; }

int32_t TMultimediaSFXFootstepItem::StartArgument(TMultimediaE* multimedia) {
  int32_t type = 0;
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  // If the surface cannot be told, the last one found for this item is used again.
  if (owner && surfaceTypeOf && surfaceTypeOf(owner, &type)) surfaceIndex = type;
  return surfaceIndex;
}

int32_t TMultimediaSFXSetItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t) {
  // A disabled item reports success, so callers do not mark the start as failed and try again.
  if (!enabled) return 0;
  // Over budget the start fails with -1 before it is counted. DriveByTime then tries again at its
  // next drive.
  if (TMultimediaE::IsOverBudget()) return -1;
  TMultimediaE::CountImageMessage();
  if (!multimedia || !record) return 0;
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, StartArgument(multimedia));
  multimedia->SendToImage(TMultimediaE::kImageStart, &payload, static_cast<int32_t>(sizeof(payload)));
  return 0;
}

int32_t TMultimediaSFXSetItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  if (!enabled) return 0;
  // Stops count towards the messages but are not held back by the budget, as a sound that missed
  // its stop would play on.
  TMultimediaE::CountImageMessage();
  if (!multimedia || !record || !multimedia->OwnerTakesMessages()) return 0;
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, 0);
  multimedia->SendToImage(TMultimediaE::kImageStop, &payload, static_cast<int32_t>(sizeof(payload)));
  return 0;
}

namespace {

// The image record's kind fields as a sound item uses them.
TEVector3 MultimediaSoundLastPosition(const TMultimediaImageRecord& record) {
  // A sound item uses kindFloats 0 to 2 for the last position, kindFloats 3 for the repeat delay
  // drawn last, and kindTime for the time of the last play.
  return {record.kindFloats[0], record.kindFloats[1], record.kindFloats[2]};
}

int32_t PlayMultimediaSound(TMultimediaSFXSetItem* item, TMultimediaI* image, TMultimediaImageRecord* record) {
  const TEVector3 at = image->imagePosition;
  TKZSFXLink* link = item->GetPlayLink(record->imageArgument);
  if (!link || !link->settings.GetTarget()) return -1;
  // A loop that already has a handle is still playing, so a second call must not lay another one
  // over it.
  if (record->handle != 0 && item->loopSample) return 0;
  const TMultimediaSoundPlayer& player = GetMultimediaSoundPlayer();
  const int32_t ownerId = image->image ? image->image->entityId : -1;
  // Without a play function the handle is 0, which ImageUpdate and ImageStop take to mean that
  // there is no loop to move or stop.
  record->handle = player.play ? player.play(link, image->scene, at, item->loopSample != 0, ownerId) : 0;
  record->kindFloats[0] = at.x;
  record->kindFloats[1] = at.y;
  record->kindFloats[2] = at.z;
  record->kindTime = record->currentTime;
  // Drawn once per play and kept in the record, so the delay does not change between updates.
  // Delay 2 with variation 1 and a draw of 0.5 gives 2.5 seconds.
  record->kindFloats[3] = item->repeatDelay + RandomUnitFromState(&image->randomState) * item->repeatVariation;
  return 0;
}

}  // namespace

int32_t TMultimediaSFXSetItem::ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !record) return -1;
  return PlayMultimediaSound(this, image, record);
}

int32_t TMultimediaSFXSetItem::ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !record) return 0;
  if (loopSample) {
    if (record->handle == 0) return 0;
    const TEVector3 last = MultimediaSoundLastPosition(*record);
    const TEVector3 at = image->imagePosition;
    const float dx = at.x - last.x, dy = at.y - last.y, dz = at.z - last.z;
    // The limit is the squared distance, so 0.04 stands for a move of 0.2. Smaller moves leave the
    // stored position alone and add up until the sum passes the limit.
    if (dx * dx + dy * dy + dz * dz <= 0.04f) return 0;
    const TMultimediaSoundPlayer& player = GetMultimediaSoundPlayer();
    if (player.move) player.move(image->scene, record->handle, at);
    record->kindFloats[0] = at.x;
    record->kindFloats[1] = at.y;
    record->kindFloats[2] = at.z;
    return 0;
  }
  // A repeat delay of zero means the sound plays once. The test uses the delay stored at the last
  // play, variation included.
  if (repeatDelay > 0.0f && RepeatIsDue(record->kindTime, record->kindFloats[3], record->currentTime))
    PlayMultimediaSound(this, image, record);
  return 0;
}

int32_t TMultimediaSFXSetItem::ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) {
  // Only loops are stopped; a sound that plays once is left to run out.
  if (!image || !record || !loopSample || record->handle == 0 || !image->scene) return 0;
  const TMultimediaSoundPlayer& player = GetMultimediaSoundPlayer();
  if (player.stop) player.stop(image->scene, record->handle);
  return 0;
}
