/*
 * Builds, resets, archives and copies the record of a running campaign, and keeps the map list and
 * the match record that go with it. Both InitNewGame forms lead to InitNewGameFrom, which clears
 * the record, picks the first location, fills the tower and last gives the avatar the tower's
 * maxima. Minions come in as records that the world fills, for the tower or for the travelling
 * list. The map list has to be filled before a new game without a world can find its location
 * there.
 */
#include "game/Settings/Campaign/Game.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "base/Memory/EHeap.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "platform/File.h"

// ---------------------------------------------------------------------------
// Tower, avatar data, game record.

void RegisterCampaignStateClasses() {
  RegisterObjectClass<TMinionData>();
  RegisterObjectClass<TMinionDataList>();
  RegisterObjectClass<TItemData>();
  RegisterObjectClass<TItemDataList>();
  RegisterObjectClass<TBonusData>();
  RegisterObjectClass<TBonusDataList>();
  RegisterObjectClass<TQuestData>();
  RegisterObjectClass<TQuestDataList>();
  RegisterObjectClass<TTaskData>();
  RegisterObjectClass<TTaskDataList>();
  RegisterObjectClass<TBuyableData>();
  RegisterObjectClass<TBuyableDataList>();
  RegisterObjectClass<TForgePlan>();
  RegisterObjectClass<TForgePlanList>();
  RegisterObjectClass<TDungeonEnemyData>();
  RegisterObjectClass<TDungeonEnemyDataList>();
  RegisterObjectClass<TMapStatus>();
  RegisterObjectClass<TMapStatusList>();
  RegisterObjectClass<TEnabledSkill>();
  RegisterObjectClass<TEnabledSkillList>();
  RegisterObjectClass<TLocationData>();
  RegisterObjectClass<TGameTransitionInfo>();
  RegisterObjectClass<TKillRecord>();
  RegisterObjectClass<TKillTracker>();
  RegisterObjectClass<TGameStatistics>();
  RegisterObjectClass<TTower>();
  RegisterObjectClass<TAvatarData>();
  RegisterObjectClass<TMinimapData>();
  RegisterObjectClass<TMinimapDataList>();
  RegisterObjectClass<TGame>();
  RegisterObjectClass<TKZPropertyList>();
}


// The avatar's state before anything is stored: InitNewGameFrom then writes hit points and mana
// over the -1.0, and StorePlayerIntoGame writes the rest.
void TAvatarData::Reset() {
  shield = weapon = armour = helmet = -1;
  hitPoints = -1.0f;
  mana = -1.0f;
  armourSet = 1;
  std::memset(itemValues, 0, sizeof itemValues);
  items.SetCount(0);
}

void TAvatarData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // An absent id means no item (-1), never resource id 0; so a resource id
  // 0 is written too (older writers left it out), and reads back as 0.
  int32_t* const ids[4] = {&shield, &weapon, &armour, &helmet};
  // Writing 7 or -1 passes the default 0 and writing 0 passes -1, so the value never equals its
  // default and all four ids reach the archive.
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t id = 21 + i;
    if (IsReadingStorage(stream) && !stream->HasValue(id))
      *ids[i] = -1;
    else
      stream->SerializeIntDefault(*ids[i], *ids[i] == 0 ? -1 : 0, id);
  }
  stream->SerializeEmbedded(&items, this, 25);
  stream->SerializeFloatDefault(hitPoints, -1.0f, 26);
  stream->SerializeFloatDefault(mana, -1.0f, 27);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeBytes(itemValues[i], sizeof itemValues[i], 28 + i, "4i");
  stream->SerializeEnum(&armourSet, 4, 32);
  if (IsReadingStorage(stream) && armourSet == 0) armourSet = 1;
}

void TGame::SerializeFields(TEStorageStream* stream) {
  TKZGame::SerializeFields(stream);
  stream->SerializeEmbedded(&tower, this, 20);
  stream->SerializeEmbedded(&nextLocation, this, 21);
  stream->SerializeEmbedded(&travellingMinions, this, 22);
  stream->SerializeEmbedded(&avatarData, this, 23);
  // 24, 25 and 29 have no read default: an archive without them leaves the
  // game's values as they are.
  const bool reading = IsReadingStorage(stream);
  SerializeByteKeep(stream, newGame, 0, 24);
  // Reading passes the current play time as the default, so a missing field gives it back
  // unchanged.
  stream->SerializeFloatDefault(playTime, reading ? playTime : 0.0f, 25);
  stream->SerializeEnumDefault(&savedMode26, 4, 1, 26);
  stream->SerializeEmbedded(&minimapData, this, 27);
  stream->SerializeEmbedded(&progressionEvents, this, 28);
  if (!reading || stream->HasValue(29)) stream->SerializeString(savedText29, 29);
}

namespace {
// Points at a game owned elsewhere; setting another one frees nothing. The release store pairs
// with the acquire load, so a thread that gets the pointer also sees what was written to the game
// before.
std::atomic<TGame*> g_currentGame{nullptr};

void EmptyList(TEObjectList& list) {
  list.SetCount(0);
  list.SetCapacity(0);
}
}  // namespace

void SetCurrentCampaignGame(TGame* game) { g_currentGame.store(game, std::memory_order_release); }
TGame* GetCurrentCampaignGame() { return g_currentGame.load(std::memory_order_acquire); }

void TGame::Reset() {
  newGame = 0;
  tower.Reset();
  ClearLocationData(nextLocation);
  EmptyList(travellingMinions);
  // EmptyList works on the base list, so the counts for each kind are brought to 0 here to agree
  // with it.
  for (int32_t& count : travellingMinions.counts) count = 0;
  avatarData.Reset();
  playTime = 0.0f;
  savedMode26 = 1;
  EmptyList(progressionEvents);
  EmptyList(minimapData);
}

// A null world makes settings and tips null too. What is left then is the reset, a location from
// the map list, the difficulty and the content packs.
void TGame::InitNewGame(ICampaignWorld* world, int32_t difficulty) {
  InitNewGameFrom(world, world ? world->GetGameplaySettings() : nullptr,
                  world ? world->GetLoadingWindowSettings() : nullptr, difficulty);
}

void TGame::InitNewGame(TGameplayRS* settings, const TLoadingWindowSettings* tips, int32_t difficulty) {
  InitNewGameFrom(nullptr, settings, tips, difficulty);
}

void TGame::InitNewGameFrom(ICampaignWorld* world, TGameplayRS* settings, const TLoadingWindowSettings* tips,
                            int32_t difficulty) {
  Reset();
  TLocationData location;
  // The shell, with no world open, finds the first map in the campaign's own
  // list, whose entries carry their indices; a world asks its settings.
  if (world && settings && settings->LocateMapType(&location, 2) >= 0)
    SetNextLocation(location);
  else if (TCampaignSettings::Get().LocateMapType(2, &location))
    SetNextLocation(location);
  if (world) {
    TMinionNameCounts names;
    world->GetMinionNameCounts(&names);
    // The name indices are set up before the starting minions, each of which asks the tower for
    // its next one.
    tower.InitNameIndices(names);
  }
  if (settings) {
    // Starting minions are spawned as characters, so they need an open world, and a match gets
    // none. A failed spawn is passed over and leaves the tower one minion short.
    if (world && !world->IsMultiplayer()) {
      static constexpr int32_t kColours[4] = {TMinionData::kBrown, TMinionData::kRed, TMinionData::kGreen,
                                              TMinionData::kBlue};
      for (int32_t c = 0; c < 4; ++c)
        for (int32_t i = 0; i < settings->minionsInTower[c]; ++i) CreateStartingMinion(world, this, kColours[c]);
    }
    tower.ResetLoadingTips(tips);
    tower.SetGold(std::max(0, settings->defaultGold));
    tower.reputation = std::max(0, settings->defaultReputation);
    tower.redMinionsAllowed = settings->redMinionsAllowed;
    tower.greenMinionsAllowed = settings->greenMinionsAllowed;
    tower.blueMinionsAllowed = settings->blueMinionsAllowed;
    tower.towerRoomsOpen = settings->towerRoomsOpen;
    tower.teleportationGateEnabled = settings->teleportationGateEnabled;
    tower.dungeonLocked = settings->towerDungeonLocked;
    tower.goodMistressJoined = settings->goodMistressJoined;
    tower.darkMistressJoined = settings->darkMistressJoined;
    for (int32_t i = 0; i < 4; ++i) {
      tower.magicObjectCounts[i] = std::min<uint8_t>(settings->magicUpgradeCounts[i], 3);
      tower.minionsUpgraded[i] = settings->minionUpgrades[i];
    }
    tower.duriumUpgraded = settings->armorUpgrades[1];
    tower.arcaniumUpgraded = settings->armorUpgrades[2];
    tower.InitDungeonEnemies(settings->dungeonEnemies);
    tower.maxMinions = std::max(0, settings->minionCap);
    tower.UnlockDefaultMaps(settings);
    tower.maxHitPoints = std::max(0.0f, settings->defaultHitPoints);
    tower.maxMana = std::max(0.0f, settings->defaultMana);
  }
  tower.difficultyLevel = difficulty;
  avatarData.Reset();
  // Taken from the tower, where negative settings have already become 0. Without settings both
  // values stay at the -1.0 that Reset gives.
  if (settings) {
    avatarData.hitPoints = tower.maxHitPoints;
    avatarData.mana = tower.maxMana;
  }
  CaptureContentPacks();
}

// Appends with the base list's Add, past the minion list's own, so the records stay in the order
// of the calls; Recount then brings the counts in step. If the fill fails, its result is returned
// and the list is unchanged.
int32_t TGame::AddTravellingMinion(ICampaignWorld* world, TEObject* minion) {
  if (!minion || !world) return -1;
  TERef record;
  record.Adopt(new TMinionData);
  const int32_t result = world->FillMinionData(minion, record.As<TMinionData>());
  if (result < 0) return result;
  travellingMinions.TEObjectList::Add(record.Get());
  travellingMinions.Recount();
  return result;
}

// Walks from the end, since a removal moves the later entries down and a forward walk would skip
// one. The counts are rebuilt once, after the last removal.
void TGame::PruneTravellingMinions() {
  for (int32_t i = travellingMinions.GetCount() - 1; i >= 0; --i) {
    const TMinionData* record = travellingMinions.GetMinion(i);
    if (!record || !tower.IsMinionTypeUnlocked(record->minionType)) travellingMinions.TEObjectList::RemoveAt(i);
  }
  travellingMinions.Recount();
}

// Matching old entries are removed first, walking backwards, and the new one goes in as a clone,
// so later changes to the source do not reach the record. Items of another class are passed over.
void TGame::StoreMinimapData(const TEObjectList& source) {
  for (int32_t i = 0; i < source.GetCount(); ++i) {
    TEObject* item = source.GetItem(i);
    if (!item || !item->IsKindOf(TMinimapData::kClassId)) continue;
    const auto* entry = static_cast<TMinimapData*>(item);
    for (int32_t j = minimapData.GetCount() - 1; j >= 0; --j) {
      TEObject* stored = minimapData.GetItem(j);
      if (!stored || !stored->IsKindOf(TMinimapData::kClassId)) continue;
      const auto* old = static_cast<TMinimapData*>(stored);
      if (old->domain == entry->domain && old->map == entry->map && SameNameNoCase(old->name.CStr(), entry->name.CStr()))
        minimapData.RemoveAt(j);
    }
    TERef copy;
    if (CloneObject(item, copy) >= 0 && copy.Get()) minimapData.Add(copy.Get());
  }
}

// Appends the stored entries themselves, not copies, and does not clear the target first. Names
// are not compared, so a map with two named entries gives both.
void TGame::CollectMinimapData(const TLocationData& location, TEObjectList* out) const {
  if (!out) return;
  for (int32_t i = 0; i < minimapData.GetCount(); ++i) {
    TEObject* item = minimapData.GetItem(i);
    if (!item || !item->IsKindOf(TMinimapData::kClassId)) continue;
    const auto* entry = static_cast<TMinimapData*>(item);
    if (entry->domain == location.domain && entry->map == location.map) out->Add(item);
  }
}

int32_t TGame::SpawnCharacterByName(const char* resource, const char* appearance, ICampaignWorld* world, TERef& out) {
  if (!resource || !appearance || !world) return -1;
  return world->SpawnCharacterByName(resource, appearance, out);
}

// The colour index picks the row of names, so the rows must stay in the order brown, red, green,
// blue. The spawned minion gets its name index before the record is filled from it. Success is
// reported as 0, whatever the fill returned.
int32_t TGame::CreateStartingMinion(ICampaignWorld* world, TGame* game, int32_t type) {
  static const char* const kNames[4][2] = {{"Brown Minion", "Brown Minion - Lvl1"},
                                           {"Red Minion", "Red Minion - Lvl1"},
                                           {"Green Minion", "Green Minion - Lvl1"},
                                           {"Blue Minion", "Blue Minion - Lvl1"}};
  const int32_t colour = MinionColourIndex(type);
  if (colour < 0 || !game || !world) return -1;
  TERef minion;
  if (SpawnCharacterByName(kNames[colour][0], kNames[colour][1], world, minion) < 0 || !minion.Get()) return -1;
  TMinionNameCounts names;
  world->GetMinionNameCounts(&names);
  world->SetMinionNameIndex(minion.Get(), game->tower.NextNameIndex(type, names));
  TERef record;
  record.Adopt(new TMinionData);
  const int32_t result = world->FillMinionData(minion.Get(), record.As<TMinionData>());
  if (result < 0) return result;
  game->tower.minions.Add(record.As<TMinionData>());
  return 0;
}

void TGame::SetNextLocation(const TLocationData& location) {
  nextLocation.kind = location.kind;
  nextLocation.domain = location.domain;
  nextLocation.map = location.map;
  nextLocation.name = location.name;
  nextLocation.index = location.index;
}

// CopyObject brings over what is archived. The run-time values are not, so they are set by hand; a
// new one needs its own line here, or the copy keeps its old value.
void TGame::CopyGame(const TGame& other) {
  CopyObject(this, const_cast<TGame*>(&other));
  armourLevel = other.armourLevel;
  mountKind = other.mountKind;
  cameraSetting = other.cameraSetting;
}

// ---------------------------------------------------------------------------
// Campaign settings.

TCampaignSettings& TCampaignSettings::Get() {
  static TCampaignSettings settings;
  return settings;
}

// Entries live in raw heap memory, so their destructors are called by hand before the block is
// freed. With the count back at 0, FillFromMapsFolder can fill the list anew.
void TCampaignSettings::Clear() {
  for (int32_t i = 0; i < count_; ++i) entries_[i].~Entry();
  ThreadHeapFree(entries_);
  entries_ = nullptr;
  count_ = capacity_ = 0;
}

int32_t TCampaignSettings::GetCount() const { return count_; }

void TCampaignSettings::AddMap(const char* fileName, int32_t type, int32_t domain, int32_t map, bool starting) {
  if (count_ == capacity_) {
    // Room grows as 8, 16, 32. Entries hold strings, so they are copy-constructed into the new
    // block and destroyed in the old one. If the memory cannot be had, the map is not added and
    // the list stays as it was.
    const int32_t capacity = capacity_ ? capacity_ * 2 : 8;
    auto* grown = static_cast<Entry*>(ThreadHeapAlloc(sizeof(Entry) * static_cast<size_t>(capacity)));
    if (!grown) return;
    for (int32_t i = 0; i < count_; ++i) {
      new (&grown[i]) Entry(entries_[i]);
      entries_[i].~Entry();
    }
    ThreadHeapFree(entries_);
    entries_ = grown;
    capacity_ = capacity;
  }
  Entry* entry = new (&entries_[count_++]) Entry;
  entry->fileName = fileName ? fileName : "";
  entry->type = type;
  entry->domain = domain;
  entry->map = map;
  entry->starting = starting;
}

void TCampaignSettings::FillFromMapsFolder(const char* basePath) {
  if (count_ > 0 || !basePath) return;
  const TEString folder = TEString(basePath).AppendCString("Maps\\");
  plat::FindData data;
  plat::FindHandle* find = plat::FindFirstFile(TEString(folder).AppendCString("*.vmp").CStr(), &data);
  if (!find) return;
  int32_t found = 0;
  do {
    // In a do loop, continue goes to the condition below, so a skipped file still moves the search
    // on.
    if (data.name[0] == '.') continue;
    // The developer's debug map is no campaign map.
    if (strcasecmp(data.name.c_str(), kDebugMapFileName) == 0) continue;
    const TEString path = TEString(folder).AppendCString(data.name.c_str());
    // The first file found is entered twice, as the title map 0 and as the starting map 1. With
    // files a, b and c the entries are a as map 0, a as map 1, b as map 2 and c as map 3, so entry
    // index and map number agree.
    if (found == 0) {
      AddMap(path.CStr(), 1, 1, 0, false);
      AddMap(path.CStr(), 2, 1, 1, true);
    } else {
      AddMap(path.CStr(), 3, 1, found + 1, false);
    }
    ++found;
  } while (plat::FindNextFile(find, &data));
  plat::FindClose(find);
}

bool TCampaignSettings::FirstMapOfType(int32_t type, TEString* fileName) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[i].type != type) continue;
    if (fileName) *fileName = entries_[i].fileName;
    return true;
  }
  return false;
}

// Scans from the end, so the last entry of a type wins, where FirstMapOfType takes the first. The
// out location must not be null, and its name is left as it was.
bool TCampaignSettings::LocateMapType(int32_t type, TLocationData* out) const {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (entries_[i].type != type) continue;
    out->kind = 0;
    out->domain = entries_[i].domain;
    out->map = entries_[i].map;
    out->index = i;
    return true;
  }
  return false;
}

bool TCampaignSettings::LocateFileName(const char* fileName, TLocationData* out) const {
  if (!fileName) return false;
  for (int32_t i = 0; i < count_; ++i) {
    // Equal lengths plus a match at position 0 make a whole-name comparison without case. For the
    // folder's first map, which is listed twice, the forward search gives entry 0 and not the
    // starting location.
    if (entries_[i].fileName.Length() != static_cast<int32_t>(std::strlen(fileName)) ||
        entries_[i].fileName.FindNoCase(fileName) != 0)
      continue;
    out->domain = entries_[i].domain;
    out->map = entries_[i].map;
    out->index = i;
    return true;
  }
  return false;
}

// The pointer goes into the entry block, so it holds only until AddMap grows the list or Clear
// frees it.
const TCampaignSettings::Entry* TCampaignSettings::FindLocation(const TLocationData& location) const {
  for (int32_t i = 0; i < count_; ++i)
    if (entries_[i].domain == location.domain && entries_[i].map == location.map) return &entries_[i];
  return nullptr;
}

bool TCampaignSettings::ResolveMapPath(const TLocationData& location, TEString* path) const {
  const Entry* entry = FindLocation(location);
  if (!entry) return false;
  if (path) *path = entry->fileName;
  return true;
}

bool TCampaignSettings::IsStartingLocation(const TLocationData& location) const {
  const Entry* entry = FindLocation(location);
  return entry && entry->starting;
}

// ---------------------------------------------------------------------------
// Match record.

namespace {

std::mutex& MatchRecordMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

TMatchRecord& TMatchRecord::Get() {
  static TMatchRecord record;
  return record;
}

TMatchRecord::Guard::Guard() { MatchRecordMutex().lock(); }
TMatchRecord::Guard::~Guard() { MatchRecordMutex().unlock(); }

// Takes the guard itself, so the caller must not hold one: a thread cannot lock this mutex twice.
// The mode, score limit, last result and leaving player keep their values.
void TMatchRecord::Reset() {
  const Guard guard;
  active = false;
  hasResult = false;
  result = 0;
  playerCount = 0;
  peerLeft = false;
  endTime = 0.0f;
  decidingPlayer = -1;
}

