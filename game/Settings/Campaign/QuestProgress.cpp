// Quest progress: the state machine of quests and tasks with the scripts,
// notifications and sounds each change triggers, the choice of the active
// quest and the journal's lists. Records whose settings no longer exist (an
// older save) are skipped by every walk and script run.
#include <algorithm>
#include <functional>
#include <cstdio>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/SettingsRecords.h"

namespace {

constexpr int32_t kInactive = 0, kEnabled = 1, kCompleted = 2, kFailed = 3, kCompletedEvil = 4, kAudience = 5;

// Tells an outcome the player reached from one that was lost: a failed record is not done, so the
// completing methods can still turn it into a completed one.
bool IsDone(int32_t state) { return state == kCompleted || state == kCompletedEvil; }
// Completed and audience states count as live too, so GetQuestEnabled answers true for a quest
// that is already completed. Code that needs strictly enabled records compares with kEnabled
// instead.
bool IsLive(int32_t state) { return state != kInactive && state != kFailed; }

// The item as a T. Walks over every record make this check for each item, so
// an item of exactly class T is recognised from its type info alone; derived
// classes go through the virtual kind check.
template <class T>
inline T* AsKind(TEObject* item) {
  // The null test must come first, because typeid on a dereferenced null pointer throws
  // std::bad_typeid.
  if (!item) return nullptr;
  if (typeid(*item) == typeid(T)) return static_cast<T*>(item);
  return item->IsKindOf(T::kClassId) ? static_cast<T*>(item) : nullptr;
}

TQuestData* AsQuest(TEObject* item) { return AsKind<TQuestData>(item); }
TTaskData* AsTask(TEObject* item) { return AsKind<TTaskData>(item); }

// The quest settings by id, the last of equal ids. Lists number their
// records one by one, so a record mostly sits at its id's offset from the
// first; otherwise the ids are sorted once for a binary search.
class QuestIndex {
 public:
  // One pass decides which lookup Find uses. A single item that is not a quest, or a gap in the
  // ids, ends the pass and leaves the sorted lookup. A null list leaves sequential_ false, so Find
  // ends in FindSorted, which tests for it.
  explicit QuestIndex(const TQuestSettingsList* list) : list_(list) {
    if (!list) return;
    const int32_t count = list->GetCount();
    const TQuestSettings* first = AsKind<TQuestSettings>(list->GetItem(0));
    firstId_ = first ? first->id : 0;
    sequential_ = first != nullptr;
    for (int32_t i = 1; sequential_ && i < count; ++i) {
      const TQuestSettings* quest = AsKind<TQuestSettings>(list->GetItem(i));
      // Widened to 64 bits so that ids close to the int32 limit cannot overflow when i is added.
      sequential_ = quest && static_cast<int64_t>(quest->id) == static_cast<int64_t>(firstId_) + i;
    }
  }
  TQuestSettings* Find(int32_t id) const {
    if (!sequential_) return FindSorted(id);
    // With ids 100 to 104, id 103 gives offset 3 and is read directly; 99 gives -1 and 105 gives
    // 5, and both are rejected by the range test below.
    const int64_t offset = static_cast<int64_t>(id) - firstId_;
    if (offset < 0 || offset >= list_->GetCount()) return nullptr;
    // The cast needs no kind check here: sequential_ is true only after the constructor has
    // checked each item of the list.
    return static_cast<TQuestSettings*>(list_->GetItem(static_cast<int32_t>(offset)));
  }

 private:
  [[gnu::noinline]] TQuestSettings* FindSorted(int32_t id) const {
    if (!list_) return nullptr;
    // Sorting waits for the first lookup that needs it, so a sequential list never pays for it.
    // The entries are not rebuilt afterwards, so the list must stay unchanged while the index is
    // in use; callers build a fresh one for each walk.
    if (!sorted_) Sort();
    // upper_bound stops just past the last entry with the id, so one step back lands on the last
    // of equal ids. For ids 7, 7, 9 and key 7 it stops at position 2, and position 1, the second
    // 7, is returned.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), id,
                               [](int32_t key, const auto& entry) { return key < entry.first; });
    return it != entries_.begin() && (it - 1)->first == id ? (it - 1)->second : nullptr;
  }
  void Sort() const {
    sorted_ = true;
    entries_.reserve(static_cast<size_t>(list_->GetCount()));
    for (int32_t i = 0; i < list_->GetCount(); ++i)
      if (TQuestSettings* quest = list_->GetQuest(i)) entries_.emplace_back(quest->id, quest);
    // The sort has to be stable: equal ids must keep their list order, or FindSorted could return
    // a record other than the last one.
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  const TQuestSettingsList* list_;
  int32_t firstId_ = 0;
  bool sequential_ = false;  // every record a quest, numbered one by one from the first
  mutable bool sorted_ = false;
  mutable std::vector<std::pair<int32_t, TQuestSettings*>> entries_;
};

// A record that passed a filter: its sort key and its place in the tower's quest list. The key is
// 64 bits wide because an audience bonus may be added to a 32-bit priority.
struct PickedQuest {
  int64_t key;
  int32_t position;
};

// Orders the picked records by key, highest first, equal keys in the reverse
// of the list order (the picks arrive in list order). Quest priorities mostly
// span a few hundred values, so a range of keys no wider than a few times the
// count is sorted by counting; otherwise each entry packs the key (offset to
// be positive, below 2^33) above the position (below 2^31) into one number
// for a plain descending sort.
void OrderPicked(const std::vector<PickedQuest>& picked, int64_t low, int64_t high, std::vector<int32_t>* order) {
  const size_t n = picked.size();
  order->resize(n);
  if (n == 0) return;
  // Both ends count, so keys from 5 to 7 give a range of 3. low and high must enclose the picked
  // keys, since the counting below uses them as array bounds without a check.
  const uint64_t range = static_cast<uint64_t>(high - low) + 1;
  // With 10 records, ranges up to 296 are counted. A list mixing audiences with ordinary enabled
  // quests usually takes the packed path, because the audience bonus of 1000000 stretches the
  // range.
  if (range <= 4 * n + 256) {
    // starts[k]: where the entries of key high - k begin.
    std::vector<int32_t> starts(static_cast<size_t>(range) + 1, 0);
    // Counts go one slot further than the key's own, so that the running sum turns them into start
    // positions. Keys 5, 7, 5 with high 7 give 0, 1, 0, 2, and after summing 0, 1, 1, 3: key 7
    // starts at 0 and key 5 at 1.
    for (const PickedQuest& entry : picked) ++starts[static_cast<size_t>(high - entry.key) + 1];
    for (size_t k = 1; k <= range; ++k) starts[k] += starts[k - 1];
    // Walking backwards is what reverses equal keys. In the example above, position 2 takes slot
    // 1, position 1 takes slot 0 and position 0 takes slot 2, so the order becomes 1, 2, 0.
    for (size_t i = n; i-- > 0;)
      (*order)[static_cast<size_t>(starts[static_cast<size_t>(high - picked[i].key)]++)] = picked[i].position;
    return;
  }
  constexpr uint64_t kPositionBits = 31;
  std::vector<uint64_t> packed;
  packed.reserve(n);
  for (const PickedQuest& entry : picked)
    packed.push_back(static_cast<uint64_t>(entry.key + (int64_t{1} << 32)) << kPositionBits |
                     static_cast<uint64_t>(entry.position));
  // Equal keys compare by the position in the low bits, so the later record comes out first, the
  // same order as the counting path gives.
  std::sort(packed.begin(), packed.end(), std::greater<uint64_t>());
  for (size_t i = 0; i < n; ++i)
    (*order)[i] = static_cast<int32_t>(packed[i] & ((uint64_t{1} << kPositionBits) - 1));
}

// The records that pass the filter, ordered by the key the filter gives
// (see OrderPicked), appended to `out`.
template <class Filter>
void CollectOrdered(const TQuestDataList& quests, const TQuestSettingsList* settings, TEObjectList* out,
                    Filter&& filter) {
  if (!out) return;
  // The index lives for this one walk and spares a search of the settings for each record.
  const QuestIndex index(settings);
  std::vector<PickedQuest> picked;
  picked.reserve(static_cast<size_t>(quests.GetCount()));
  int64_t low = 0, high = 0;
  for (int32_t i = 0; i < quests.GetCount(); ++i) {
    const TQuestData* record = AsQuest(quests.GetItem(i));
    // Hidden records, such as quests completed silently, stay out of the lists whatever the filter
    // would say.
    if (!record || record->hidden) continue;
    const TQuestSettings* quest = index.Find(record->id);
    int64_t key = 0;
    // A filter may write the key before it refuses a record; the key is ignored in that case.
    if (!quest || !filter(*record, *quest, &key)) continue;
    // The test for an empty list lets the first accepted record set both limits. Without it the
    // initial zeros would widen the range, for example to 0..500 for keys that all lie near 500.
    if (picked.empty() || key < low) low = key;
    if (picked.empty() || key > high) high = key;
    picked.push_back({key, i});
  }
  std::vector<int32_t> order;
  OrderPicked(picked, low, high, &order);
  // Room is added on top of the items already in the list, since the results are appended and
  // nothing is cleared.
  out->SetCapacity(out->GetCount() + static_cast<int32_t>(order.size()));
  for (const int32_t position : order) out->Add(quests.GetItem(position));
}

TTaskSettings* FindTaskSettings(const TQuestSettings* quest, int32_t id) {
  if (!quest) return nullptr;
  TESettings* task = quest->tasks.FindById(id);
  // FindById yields a general settings object, so its kind is checked before the cast; a task id
  // that belongs to something else counts as not found.
  return task && task->IsKindOf(TTaskSettings::kClassId) ? static_cast<TTaskSettings*>(task) : nullptr;
}

// Counter arithmetic with m = "CounterMax": capped and completing at m > 0,
// free below 0, unchanged at 0.
void ApplyCounter(TAbstractQuestData& record, int32_t delta, int32_t max) {
  if (max > 0) {
    // The counter is cut to the maximum before the comparison, so overshooting still completes:
    // counter 4 plus 3 with a maximum of 5 becomes 5 and completes. A negative delta lowers the
    // counter, and there is no floor at 0.
    record.counter = std::min(SaturatedAdd(record.counter, delta), max);
    if (record.counter == max) record.state = kCompleted;
  } else if (max < 0) {
    record.counter = SaturatedAdd(record.counter, delta);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Journal queries.

TQuestData* TTower::FindQuest(int32_t id) const {
  for (int32_t i = 0; i < quests.GetCount(); ++i)
    if (TQuestData* record = AsQuest(quests.GetItem(i)); record && record->id == id) return record;
  return nullptr;
}

void TTower::CollectOpenQuests(const TQuestSettingsList* settings, TEObjectList* out, bool includeAudiences) const {
  CollectOrdered(quests, settings, out, [&](const TQuestData& record, const TQuestSettings& quest, int64_t* key) {
    const bool audience = includeAudiences && record.state == kAudience;
    // Audiences pass only on request, and they need showQuest just as enabled quests do. The bonus
    // in the key lifts an audience of priority 10 to 1000010, above ordinary quests with
    // priorities in the usual range.
    if ((record.state != kEnabled && !audience) || !quest.showQuest) return false;
    *key = static_cast<int64_t>(quest.priority) + (audience ? 1000000 : 0);
    return true;
  });
}

void TTower::CollectTownControlQuests(const TQuestSettingsList* settings, TEObjectList* out) const {
  CollectOrdered(quests, settings, out, [](const TQuestData& record, const TQuestSettings& quest, int64_t* key) {
    *key = quest.priority;
    return record.state == kEnabled && quest.townControl && quest.showQuest;
  });
}

void TTower::CollectDoneQuests(const TQuestSettingsList* settings, TEObjectList* out) const {
  CollectOrdered(quests, settings, out, [](const TQuestData& record, const TQuestSettings& quest, int64_t* key) {
    *key = quest.priority;
    // A completed quest with showQuest off is still listed when its showCorruption is set.
    return IsDone(record.state) && (quest.showQuest || quest.showCorruption);
  });
}

// Returns the id of the enabled, visible quest with the highest priority, or -1 if there is none.
// Quests of negative priority are never chosen, so they become active only when something sets
// them directly.
int32_t TTower::PickActiveQuest(const TQuestSettingsList* settings) const {
  const QuestIndex index(settings);
  int32_t best = -1;
  int32_t bestPriority = -1;
  for (int32_t i = 0; i < quests.GetCount(); ++i) {
    const TQuestData* record = AsQuest(quests.GetItem(i));
    if (!record || record->hidden || record->state != kEnabled) continue;
    const TQuestSettings* quest = index.Find(record->id);
    // The comparison is strict, so of equal priorities the earliest record wins. The journal lists
    // put equal priorities in reverse order, so the quest chosen here need not be the top one of
    // its group there.
    if (!quest || quest->priority < 0 || quest->priority <= bestPriority) continue;
    best = record->id;
    bestPriority = quest->priority;
  }
  return best;
}

TTaskData* TTower::PickCurrentTask(const TQuestData* record, const TQuestSettings* quest) const {
  if (!record || !quest) return nullptr;
  TTaskData* best = nullptr;
  int32_t bestPriority = -1;
  for (int32_t i = 0; i < record->tasks.GetCount(); ++i) {
    TTaskData* task = AsTask(record->tasks.GetItem(i));
    if (!task || !IsLive(task->state)) continue;
    const TTaskSettings* settings = FindTaskSettings(quest, task->id);
    // Priorities below 0 never beat the starting value of -1, so such tasks are passed over, and
    // ties go to the earlier record.
    if (!settings || settings->priority <= bestPriority) continue;
    best = task;
    bestPriority = settings->priority;
  }
  return best;
}

int32_t TTower::CountEnabledQuestsAt(const TLocationData& location, const TQuestSettingsList* settings) const {
  const QuestIndex index(settings);
  int32_t count = 0;
  for (int32_t i = 0; i < quests.GetCount(); ++i) {
    const TQuestData* record = AsQuest(quests.GetItem(i));
    if (!record || record->hidden || record->state != kEnabled) continue;
    const TQuestSettings* quest = index.Find(record->id);
    if (!quest || !quest->showQuest) continue;
    // At a location of kind 1 the quests bound to no domain (index -1) are counted. Elsewhere both
    // the domain and the map must match, so a quest for another map of the same domain does not
    // count.
    const bool placed = location.kind == 1 ? quest->domain.index == -1
                                           : quest->domain.index == location.domain && quest->map.index == location.map;
    if (placed) ++count;
  }
  return count;
}

void BuildQuestJournalText(const TQuestSettings* quest, const TQuestData* record, TELocalizedString* out) {
  if (!quest || !record || !out) return;
  const char* tag = "<I=15>";
  switch (record->state) {
    // Redemption is tested before the type, so a completed redemption quest gets its own tag
    // whatever its type is. Failed quests fall to the default case and share the tags of enabled
    // ones.
    case kCompleted: tag = quest->redemption ? "<I=20>" : quest->type != 0 ? "<I=19>" : "<I=17>"; break;
    case kCompletedEvil: tag = "<I=18>"; break;
    case kAudience: tag = "<I=23>"; break;
    default: tag = quest->type != 0 ? "<I=16>" : "<I=15>"; break;
  }
  TELocalizedString text = TELocalizedString::FromUtf8(tag);
  // An audience is described with the text of the inactive state, as there is no separate text
  // lookup for it.
  quest->GetDescriptionText(&text, record->state == kAudience ? kInactive : record->state);
  // Progress is shown while the quest is still open: counter 3 of 5 gives \" (3/5)\", and a
  // negative maximum, which has no goal, gives \" (3)\". The longest possible pair of numbers
  // still fits the 32 bytes.
  if (!IsDone(record->state) && record->state != kAudience && quest->counterMax != 0) {
    char counter[32];
    if (quest->counterMax > 0)
      std::snprintf(counter, sizeof(counter), " (%d/%d)", record->counter, quest->counterMax);
    else
      std::snprintf(counter, sizeof(counter), " (%d)", record->counter);
    TELocalizedString::Append(text, TELocalizedString::FromUtf8(counter));
  }
  *out = text;
}

// ---------------------------------------------------------------------------
// Player tower: helpers.

void TPlayerTower::Notify(int32_t command, int32_t state, int32_t counter, const TAbstractQuestSettings* settings) {
  // The block lives on the stack and refers to the settings by pointer, so both are passed for the
  // duration of this call.
  const TQuestNotification block{state, counter, settings};
  SendImage(command, &block, sizeof(block));
}

void TPlayerTower::Sound(TQuestSound sound) {
  if (!muted && world) world->PlaySound(sound);
}

void TPlayerTower::RunQuestScript(const TQuestScriptArgs* args, const TKZScriptData& script) {
  // args may be null: the scripts for state changes get none, while the selection scripts get the
  // quest and the task.
  if (world && script.HasScript()) world->RunScript(script, args);
}

TQuestSettings* TPlayerTower::FindQuestSettings(int32_t id) const {
  if (!world) return nullptr;
  // A map that brings its own quest list replaces the general settings entirely. An id missing
  // from that list gives null and is not looked up in the gameplay settings; the search by name
  // follows the same rule.
  if (const TQuestSettingsList* mapQuests = world->GetMapQuests()) {
    TESettings* quest = mapQuests->FindById(id);
    return quest && quest->IsKindOf(TQuestSettings::kClassId) ? static_cast<TQuestSettings*>(quest) : nullptr;
  }
  TGameplayRS* settings = Gameplay();
  return settings ? settings->FindQuestById(id) : nullptr;
}

TQuestSettings* TPlayerTower::FindQuestSettings(const char* name) const {
  if (!world || !name) return nullptr;
  if (const TQuestSettingsList* mapQuests = world->GetMapQuests()) {
    TESettings* quest = mapQuests->FindByName(name);
    return quest && quest->IsKindOf(TQuestSettings::kClassId) ? static_cast<TQuestSettings*>(quest) : nullptr;
  }
  TGameplayRS* settings = Gameplay();
  return settings ? settings->FindQuestByName(name) : nullptr;
}

// Reads the active id without opening a section, so callers do this inside their own.
bool TPlayerTower::IsActiveQuest(const TQuestSettings* quest) const { return quest && quest->id == tower.activeQuest; }

bool TPlayerTower::IsTaskOnCurrentMap(const TTaskSettings* task) const {
  TLocationData location;
  // An unknown current location counts as a different map, so the wrong-map variants of the
  // scripts run.
  if (!task || !world || !world->GetCurrentLocation(&location)) return false;
  return task->domain.index == location.domain && task->map.index == location.map;
}

void TPlayerTower::RunTaskSelection(const TQuestSettings* quest, const TTaskSettings* task, bool select) {
  // ForEachLiveTask passes on the result of its settings lookup unchecked; a task whose settings
  // are gone ends here.
  if (!task) return;
  const TQuestScriptArgs args{4, "PlayerTower", quest, task};
  const bool here = IsTaskOnCurrentMap(task);
  if (select)
    RunQuestScript(&args, here ? task->onSelected : task->onSelectedWrongMap);
  else
    RunQuestScript(&args, here ? task->onDeselected : task->onDeselectedWrongMap);
}

// ---------------------------------------------------------------------------
// Queries.

namespace {
template <class Test>
bool QuestTest(TTower& tower, const TQuestSettings* quest, Test&& test) {
  // A quest without a record fails every test, so it is neither enabled nor failed. Queries look
  // records up with FindQuest and so never add one.
  const TQuestData* record = quest ? tower.FindQuest(quest->id) : nullptr;
  return record && test(*record);
}

template <class Test>
bool TaskTest(TTower& tower, const TQuestSettings* quest, const TTaskSettings* task, Test&& test) {
  const TQuestData* record = quest && task ? tower.FindQuest(quest->id) : nullptr;
  const TTaskData* taskRecord = record ? record->tasks.Find(task->id) : nullptr;
  return taskRecord && test(*taskRecord);
}
}  // namespace

void TPlayerTower::AddQuestAsAudience(const TQuestSettings* quest) {
  WriteSection section(*this);
  TQuestData* record = tower.quests.FindOrAdd(quest);
  // Only an untouched quest becomes an audience; one that is enabled, completed or failed keeps
  // its state.
  if (record && record->state == kInactive) record->state = kAudience;
}

bool TPlayerTower::GetQuestAudience(const TQuestSettings* quest) {
  WriteSection section(*this);
  return QuestTest(tower, quest, [](const TQuestData& r) { return r.state == kAudience; });
}

bool TPlayerTower::GetQuestEnabled(const TQuestSettings* quest) {
  WriteSection section(*this);
  return QuestTest(tower, quest, [](const TQuestData& r) { return IsLive(r.state); });
}

bool TPlayerTower::GetQuestCompleted(const TQuestSettings* quest) {
  WriteSection section(*this);
  return QuestTest(tower, quest, [](const TQuestData& r) { return IsDone(r.state); });
}

bool TPlayerTower::GetQuestCompletedEvil(const TQuestSettings* quest) {
  WriteSection section(*this);
  return QuestTest(tower, quest, [](const TQuestData& r) { return r.state == kCompletedEvil; });
}

bool TPlayerTower::GetQuestFailed(const TQuestSettings* quest) {
  WriteSection section(*this);
  return QuestTest(tower, quest, [](const TQuestData& r) { return r.state == kFailed; });
}

int32_t TPlayerTower::GetQuestCounter(const TQuestSettings* quest) {
  WriteSection section(*this);
  const TQuestData* record = quest ? tower.FindQuest(quest->id) : nullptr;
  return record ? record->counter : 0;
}

bool TPlayerTower::GetQuestTaskEnabled(const TQuestSettings* quest, const TTaskSettings* task) {
  WriteSection section(*this);
  return TaskTest(tower, quest, task, [](const TTaskData& r) { return IsLive(r.state); });
}

bool TPlayerTower::GetQuestTaskCompleted(const TQuestSettings* quest, const TTaskSettings* task) {
  WriteSection section(*this);
  return TaskTest(tower, quest, task, [](const TTaskData& r) { return IsDone(r.state); });
}

bool TPlayerTower::GetQuestTaskCompletedEvil(const TQuestSettings* quest, const TTaskSettings* task) {
  WriteSection section(*this);
  return TaskTest(tower, quest, task, [](const TTaskData& r) { return r.state == kCompletedEvil; });
}

bool TPlayerTower::GetQuestTaskFailed(const TQuestSettings* quest, const TTaskSettings* task) {
  WriteSection section(*this);
  return TaskTest(tower, quest, task, [](const TTaskData& r) { return r.state == kFailed; });
}

int32_t TPlayerTower::GetQuestTaskCounter(const TQuestSettings* quest, const TTaskSettings* task) {
  WriteSection section(*this);
  const TQuestData* record = quest && task ? tower.FindQuest(quest->id) : nullptr;
  const TTaskData* taskRecord = record ? record->tasks.Find(task->id) : nullptr;
  return taskRecord ? taskRecord->counter : 0;
}

// ---------------------------------------------------------------------------
// Quest changes.

void TPlayerTower::SetQuestEnabled(const TQuestSettings* quest) {
  bool select = false;
  {
    WriteSection section(*this);
    TQuestData* record = tower.quests.FindOrAdd(quest);
    if (!record) return;
    // The old state is kept because the next line may change the record, while the test after it
    // must ask what the quest was before.
    const int32_t state = record->state;
    if (state == kInactive || state == kAudience) record->state = kEnabled;
    if (state != kInactive && state != kAudience && state != kFailed) return;
    RunQuestScript(nullptr, quest->onEnabled);
    Notify(kImageQuestState, record->state, 0, quest);
    // An active id of 0 or less counts as no active quest. The choice is noted here and acted on
    // after the section closes, since SetActiveQuest opens its own sections and runs task scripts
    // between them.
    select = tower.activeQuest <= 0;
  }
  if (select) SetActiveQuest(quest->id);
}

void TPlayerTower::SetQuestDisabled(const TQuestSettings* quest) {
  bool refresh = false;
  {
    WriteSection section(*this);
    TQuestData* record = quest ? tower.FindQuest(quest->id) : nullptr;
    if (!record) return;
    // Completed and failed quests keep their outcome. A disabled quest is no longer enabled, so
    // the refresh below cannot pick it again.
    if (record->state == kEnabled || record->state == kAudience) record->state = kInactive;
    refresh = IsActiveQuest(quest);
  }
  if (refresh) RefreshActiveQuest();
}

// The common path for both kinds of completion. FindOrAdd lets a quest be completed that was never
// enabled, and a quest already done is left alone, so its script and sound do not repeat.
void TPlayerTower::CompleteQuest(const TQuestSettings* quest, bool silent, bool evil) {
  WriteSection section(*this);
  TQuestData* record = tower.quests.FindOrAdd(quest);
  if (!record || IsDone(record->state)) return;
  // The state is set before the script runs: a script that completes the same quest again returns
  // at the check above, and the refresh below no longer finds the quest enabled.
  record->state = evil ? kCompletedEvil : kCompleted;
  RunQuestScript(nullptr, quest->onCompleted);
  if (IsActiveQuest(quest)) RefreshActiveQuest();
  // Silent completion still runs the script and moves on to another active quest; it leaves out
  // the notification and the sound and hides the record from the journal lists.
  if (silent) {
    record->hidden = 1;
    return;
  }
  Notify(kImageQuestState, record->state, 0, quest);
  if (evil)
    Sound(TQuestSound::kCompletedEvil);
  else
    Sound(quest->redemption  ? TQuestSound::kQuestCompletedRedemption
          : quest->type == 1 ? TQuestSound::kQuestCompletedType1
                             : TQuestSound::kQuestCompletedOther);
}

void TPlayerTower::SetQuestCompleted(const TQuestSettings* quest, bool silent) { CompleteQuest(quest, silent, false); }

void TPlayerTower::SetQuestCompletedEvil(const TQuestSettings* quest, bool silent) {
  CompleteQuest(quest, silent, true);
}

void TPlayerTower::SetQuestFailed(const TQuestSettings* quest) {
  bool refresh = false;
  {
    WriteSection section(*this);
    TQuestData* record = tower.quests.FindOrAdd(quest);
    if (!record) return;
    // Failing runs no quest script and sends no notification or sound; the one follow-up is
    // choosing another active quest.
    record->state = kFailed;
    refresh = IsActiveQuest(quest);
  }
  if (refresh) RefreshActiveQuest();
}

void TPlayerTower::IncreaseQuestCounter(const TQuestSettings* quest, int32_t delta) {
  WriteSection section(*this);
  TQuestData* record = quest ? tower.FindQuest(quest->id) : nullptr;
  if (!record || IsDone(record->state)) return;
  ApplyCounter(*record, delta, quest->counterMax);
  RunQuestScript(nullptr, quest->onCounterChanged);
  Notify(kImageQuestCounter, record->state, record->counter, quest);
  // ApplyCounter has already set the completed state, so CompleteQuest would return at once. The
  // completion steps are therefore carried out here, and this notification carries the final
  // counter instead of 0.
  if (!IsDone(record->state)) return;
  RunQuestScript(nullptr, quest->onCompleted);
  Notify(kImageQuestState, record->state, record->counter, quest);
  Sound(quest->type == 1 ? TQuestSound::kCounterCompletedType1 : TQuestSound::kCounterCompletedOther);
  if (IsActiveQuest(quest)) RefreshActiveQuest();
}

void TPlayerTower::SetQuestTaskEnabled(const TQuestSettings* quest, const TTaskSettings* task) {
  if (!quest || !task) return;
  bool select = false;
  {
    WriteSection section(*this);
    TQuestData* record = tower.quests.FindOrAdd(quest);
    TTaskData* taskRecord = record ? record->tasks.FindOrAdd(task) : nullptr;
    if (!taskRecord) return;
    const int32_t questState = record->state;
    // Enabling a task also opens its quest. The quest's script and notification go out before
    // those of the task, and the enabling sound plays for each of the two.
    if (questState == kInactive || questState == kAudience) record->state = kEnabled;
    if (questState == kInactive || questState == kAudience || questState == kFailed) {
      RunQuestScript(nullptr, quest->onEnabled);
      Notify(kImageQuestState, record->state, 0, quest);
      Sound(TQuestSound::kQuestEnabled);
    }
    const int32_t taskState = taskRecord->state;
    if (taskState == kInactive) taskRecord->state = kEnabled;
    if (taskState != kInactive && taskState != kFailed) return;
    RunQuestScript(nullptr, task->onEnabled);
    // If the quest is already active, the new task is selected right away. If no quest is active,
    // SetActiveQuest below selects it along with the quest's other enabled tasks.
    if (IsActiveQuest(quest)) RunTaskSelection(quest, task, true);
    Notify(kImageQuestState, taskRecord->state, 0, task);
    Sound(TQuestSound::kQuestEnabled);
    select = tower.activeQuest < 1;
  }
  if (select) SetActiveQuest(quest->id);
}

void TPlayerTower::SetQuestTaskDisabled(const TQuestSettings* quest, const TTaskSettings* task) {
  if (!quest || !task) return;
  WriteSection section(*this);
  TQuestData* record = tower.FindQuest(quest->id);
  TTaskData* taskRecord = record ? record->tasks.Find(task->id) : nullptr;
  if (!taskRecord || taskRecord->state == kInactive || taskRecord->state == kFailed) return;
  // A completed task keeps its state, but the deselection script below still runs for it when its
  // quest is active.
  if (taskRecord->state == kEnabled || taskRecord->state == kAudience) taskRecord->state = kInactive;
  if (IsActiveQuest(quest)) RunTaskSelection(quest, task, false);
}

// Completes the quest once each task in its settings is completed or failed. Called after every
// change that can finish a task, with the caller's section still open, so sections must be able to
// nest.
void TPlayerTower::CheckAllTasks(const TQuestSettings* quest) {
  TQuestData* record = tower.quests.FindOrAdd(quest);
  if (!record) return;
  for (int32_t i = 0; i < quest->tasks.GetCount(); ++i) {
    TESettings* task = quest->tasks.GetSettings(i);
    if (!task || !task->IsKindOf(TTaskSettings::kClassId)) continue;
    // The walk follows the settings, not the records, so a task that was never enabled gets an
    // inactive record and holds the quest open. With states completed, failed and inactive the
    // quest stays open; once the third is completed, it completes.
    TTaskData* taskRecord = record->tasks.FindOrAdd(task);
    if (!taskRecord || (!IsDone(taskRecord->state) && taskRecord->state != kFailed)) return;
  }
  // The quest completes the ordinary way even when some of its tasks ended as evil; CompleteQuest
  // ignores a quest that is already done.
  CompleteQuest(quest, false, false);
}

void TPlayerTower::CompleteTask(const TQuestSettings* quest, const TTaskSettings* task, bool silent, bool evil) {
  if (!quest || !task) return;
  WriteSection section(*this);
  TQuestData* record = tower.quests.FindOrAdd(quest);
  TTaskData* taskRecord = record ? record->tasks.FindOrAdd(task) : nullptr;
  // Tasks of a finished quest can no longer be completed, which also keeps CheckAllTasks from
  // being reached for it.
  if (!taskRecord || IsDone(record->state) || IsDone(taskRecord->state)) return;
  taskRecord->state = evil ? kCompletedEvil : kCompleted;
  RunQuestScript(nullptr, task->onCompleted);
  if (IsActiveQuest(quest)) RunTaskSelection(quest, task, false);
  if (silent) {
    taskRecord->hidden = 1;
  } else {
    Notify(kImageQuestState, taskRecord->state, 0, task);
    if (evil)
      Sound(TQuestSound::kCompletedEvil);
    else
      Sound(task->redemption    ? TQuestSound::kRedemptionTaskCompleted
            : quest->type == 1 ? TQuestSound::kQuestCompletedType1
                               : TQuestSound::kQuestCompletedOther);
  }
  // This comes last, so the task's own script, notification and sound precede those of the quest
  // it may complete.
  CheckAllTasks(quest);
}

void TPlayerTower::SetQuestTaskCompleted(const TQuestSettings* quest, const TTaskSettings* task, bool silent) {
  CompleteTask(quest, task, silent, false);
}

void TPlayerTower::SetQuestTaskCompletedEvil(const TQuestSettings* quest, const TTaskSettings* task, bool silent) {
  CompleteTask(quest, task, silent, true);
}

void TPlayerTower::SetQuestTaskFailed(const TQuestSettings* quest, const TTaskSettings* task) {
  if (!quest || !task) return;
  WriteSection section(*this);
  TQuestData* record = tower.quests.FindOrAdd(quest);
  TTaskData* taskRecord = record ? record->tasks.FindOrAdd(task) : nullptr;
  if (!taskRecord || taskRecord->state == kFailed) return;
  taskRecord->state = kFailed;
  if (IsActiveQuest(quest)) RunTaskSelection(quest, task, false);
  // A failed task counts as finished, so this failure may be the last thing the quest was waiting
  // for.
  CheckAllTasks(quest);
}

void TPlayerTower::ChangeQuestTaskCounter(const TQuestSettings* quest, const TTaskSettings* task, int32_t delta,
                                          bool silent) {
  if (!quest || !task) return;
  WriteSection section(*this);
  TQuestData* record = tower.FindQuest(quest->id);
  if (!record || IsDone(record->state)) return;
  // Looks the task up without adding it: counting on a task that has no record does nothing.
  TTaskData* taskRecord = record->tasks.Find(task->id);
  if (!taskRecord || IsDone(taskRecord->state)) return;
  ApplyCounter(*taskRecord, delta, task->counterMax);
  RunQuestScript(nullptr, task->onCounterChanged);
  Notify(kImageQuestCounter, taskRecord->state, taskRecord->counter, task);
  if (!IsDone(taskRecord->state)) return;
  RunQuestScript(nullptr, task->onCompleted);
  if (IsActiveQuest(quest)) RunTaskSelection(quest, task, false);
  // silent holds back only the completion message and sound. The counter notification above has
  // already been sent, and the scripts run either way.
  if (!silent) {
    Notify(kImageQuestState, taskRecord->state, taskRecord->counter, task);
    Sound(task->type == 1 ? TQuestSound::kQuestCompletedType1 : TQuestSound::kQuestCompletedOther);
  }
  CheckAllTasks(quest);
}

// ---------------------------------------------------------------------------
// The active quest.

void TPlayerTower::ForEachLiveTask(bool select, bool selectedStatesOnly) {
  if (tower.activeQuest < 0) return;
  const TQuestData* record = tower.FindQuest(tower.activeQuest);
  const TQuestSettings* quest = record ? FindQuestSettings(record->id) : nullptr;
  if (!quest) return;
  // The scripts may change the records: walk a copy of the task list.
  std::vector<TERef> tasks;
  for (int32_t i = 0; i < record->tasks.GetCount(); ++i) tasks.emplace_back(record->tasks.GetItem(i));
  for (const TERef& item : tasks) {
    const TTaskData* task = AsTask(item.Get());
    if (!task) continue;
    // Selecting takes enabled and audience tasks; deselecting takes live ones, so a completed task
    // is still deselected when its quest stops being active but is not selected again.
    const bool wanted = selectedStatesOnly ? task->state == kEnabled || task->state == kAudience : IsLive(task->state);
    if (wanted) RunTaskSelection(quest, FindTaskSettings(quest, task->id), select);
  }
}

void TPlayerTower::SelectActiveQuestTasks() { ForEachLiveTask(true, true); }

void TPlayerTower::DeselectActiveQuestTasks() { ForEachLiveTask(false, false); }

void TPlayerTower::SetActiveQuest(int32_t questId) {
  {
    WriteSection section(*this);
    // Choosing the quest that is already active does nothing, so its task scripts do not run
    // again.
    if (questId == tower.activeQuest) return;
  }
  // Must come before the new id is stored, because the walk finds its tasks through
  // tower.activeQuest; afterwards the old quest's tasks could not be reached. An id without a
  // record is accepted, and the selection then does nothing.
  DeselectActiveQuestTasks();
  {
    WriteSection section(*this);
    tower.activeQuest = questId;
  }
  SelectActiveQuestTasks();
}

int32_t TPlayerTower::GetActiveQuest() {
  WriteSection section(*this);
  return tower.activeQuest;
}

// Chooses the active quest anew after the current one ended or was disabled. Unlike SetActiveQuest
// it does not compare ids: if the same quest is picked, its tasks are deselected and selected
// again.
void TPlayerTower::RefreshActiveQuest() {
  DeselectActiveQuestTasks();
  {
    WriteSection section(*this);
    const TQuestSettingsList* list = world ? world->GetMapQuests() : nullptr;
    // The map's own list comes first, as in FindQuestSettings, so the priorities come from the
    // same settings the task scripts use. Without any list the pick is -1 and no tasks are
    // selected.
    if (!list && Gameplay()) list = &Gameplay()->quests;
    tower.activeQuest = tower.PickActiveQuest(list);
  }
  SelectActiveQuestTasks();
}

void TPlayerTower::ExecuteQuestCommand(int32_t action, int32_t questId) {
  TGameplayRS* settings = Gameplay();
  // Commands look the quest up in the gameplay settings alone, even on a map with its own quest
  // list. Without a match the section below still runs, but no script does.
  const TQuestSettings* quest = settings ? settings->FindQuestById(questId) : nullptr;
  {
    WriteSection section(*this);
    // The id is stored directly, without SetActiveQuest, so the tasks' selection scripts do not
    // run; the quest's own onSelected script runs below once the section is closed.
    if (action == 0) tower.activeQuest = questId;
    if (action >= 0 && action <= 2) {
      if (TQuestData* record = tower.FindQuest(questId); record && (record->state == kEnabled || record->state == kAudience))
        record->state = kInactive;
    }
  }
  if (action == 0 && quest) {
    const TQuestScriptArgs args{4, "PlayerTower", quest, nullptr};
    RunQuestScript(&args, quest->onSelected);
  } else if (action == 1 && quest) {
    RunQuestScript(nullptr, quest->onActivated);
  }
}
