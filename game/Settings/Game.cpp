/*
 * Holds the saved game record, the table of campaign maps and the record of the current match. A
 * new game resets its record, asks the map table for the start location and then captures the
 * content packs, so the table has to be filled before that. The table is filled entry by entry or
 * from the maps folder, and its lookups walk it in order of entry. The table and the match record
 * each exist once and are shared by all callers of Get().
 */
#include "game/Settings/Game.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "platform/File.h"

// ---------------------------------------------------------------------------
// Tower, avatar data, game record.

void TMinimapData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(domain, 20);
  stream->SerializeInt(map, 21);
  stream->SerializeString(name, 22);
}

void TAvatarData::Reset() {
  shield = weapon = armour = helmet = -1;
  // Hit points and mana go to -1, not 0, so a reset avatar differs from one that has none left.
  hitPoints = -1.0f;
  mana = -1.0f;
  armourSet = 1;
  items.SetCount(0);
}

void TGame::SerializeFields(TEStorageStream* stream) {
  TKZGame::SerializeFields(stream);
  stream->SerializeEmbedded(&tower, this, 20);
  stream->SerializeEmbedded(&nextLocation, this, 21);
  stream->SerializeEmbedded(&travellingMinions, this, 22);
  stream->SerializeEmbedded(&avatarData, this, 23);
  stream->SerializeByte(newGame, 24);
  stream->SerializeFloat(playTime, 25);
  stream->SerializeEnumDefault(&savedMode26, 4, 1, 26);
  stream->SerializeEmbedded(&minimapData, this, 27);
  stream->SerializeEmbedded(&progressionEvents, this, 28);
  stream->SerializeString(savedText29, 29);
}

namespace {
void EmptyList(TEObjectList& list) {
  // The count drops before the capacity, so the capacity is at no point smaller than the number of
  // items.
  list.SetCount(0);
  list.SetCapacity(0);
}
}  // namespace

void TGame::Reset() {
  newGame = 0;
  tower.Reset();
  nextLocation.kind = 0;
  nextLocation.domain = 0;
  nextLocation.map = 0;
  nextLocation.name.Clear();
  nextLocation.index = -1;
  EmptyList(travellingMinions);
  // EmptyList knows the plain list alone and leaves the colour counts as they were; without this
  // GetKindCount would still report minions that are gone.
  for (int32_t& count : travellingMinions.counts) count = 0;
  avatarData.Reset();
  playTime = 0.0f;
  // The same value that SerializeFields uses as this field's default.
  savedMode26 = 1;
  EmptyList(progressionEvents);
  EmptyList(minimapData);
}

void TGame::InitNewGame(int32_t difficulty) {
  // Comes first because it clears the next location and the tower, which the lines below fill in.
  Reset();
  TLocationData location;
  // With no map of type 2 in the table, the next location stays as Reset left it: domain 0, map 0,
  // index -1.
  if (TCampaignSettings::Get().LocateMapType(2, &location)) SetNextLocation(location);
  tower.difficultyLevel = difficulty;
  avatarData.Reset();
  CaptureContentPacks();
}

void TGame::SetNextLocation(const TLocationData& location) {
  nextLocation.kind = location.kind;
  nextLocation.domain = location.domain;
  nextLocation.map = location.map;
  nextLocation.name = location.name;
  nextLocation.index = location.index;
}

void TGame::CopyGame(const TGame& other) {
  // The cast is needed because CopyObject takes a source that is not const.
  CopyObject(this, const_cast<TGame*>(&other));
  // These three are not among the fields SerializeFields writes in this class, so they are copied
  // by hand.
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

void TCampaignSettings::Clear() {
  // The entries were built by placement new in raw heap memory, so their destructors must be run
  // by hand before it is freed, or their strings would leak.
  for (int32_t i = 0; i < count_; ++i) entries_[i].~Entry();
  ThreadHeapFree(entries_);
  entries_ = nullptr;
  // With the count back at 0, FillFromMapsFolder will scan again.
  count_ = capacity_ = 0;
}

int32_t TCampaignSettings::GetCount() const { return count_; }

void TCampaignSettings::AddMap(const char* fileName, int32_t type, int32_t domain, int32_t map, bool starting) {
  if (count_ == capacity_) {
    // Room grows 8, 16, 32 and so on. Growing moves the entries, so a pointer from FindLocation
    // must not be kept across AddMap.
    const int32_t capacity = capacity_ ? capacity_ * 2 : 8;
    auto* grown = static_cast<Entry*>(ThreadHeapAlloc(sizeof(Entry) * static_cast<size_t>(capacity)));
    // If memory runs out the new map is dropped without notice and the table stays as it was.
    if (!grown) return;
    for (int32_t i = 0; i < count_; ++i) {
      // The new block is raw memory, so each entry is copy-constructed there and the old one
      // destroyed, rather than assigned.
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
  // A table that already has entries is left alone, so maps added earlier win over the folder.
  if (count_ > 0 || !basePath) return;
  const TEString folder = TEString(basePath).AppendCString("Maps\\");
  plat::FindData data;
  plat::FindHandle* find = plat::FindFirstFile(TEString(folder).AppendCString("*.vmp").CStr(), &data);
  if (!find) return;
  int32_t found = 0;
  do {
    // In a do-while loop continue goes to the condition, so the search still advances. Skipped
    // names do not raise found.
    if (data.name[0] == '.') continue;
    const TEString path = TEString(folder).AppendCString(data.name.c_str());
    // The first file is entered twice, as type 1 at map 0 and as the starting type 2 at map 1.
    // Later files are type 3 from map 2 on: for the second file found is 1, which gives map 2.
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

bool TCampaignSettings::LocateMapType(int32_t type, TLocationData* out) const {
  // Searches from the end, so the last entry of a type wins, whereas FirstMapOfType returns the
  // first. The name in out is not filled in.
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
    // Equal length and a match at position 0 together mean the whole name is equal, ignoring case.
    // Without the length test a mere beginning of a name would match.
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

// Compares domain and map and ignores the other fields. The pointer leads into the table and goes
// stale when the table grows or is cleared.
const TCampaignSettings::Entry* TCampaignSettings::FindLocation(const TLocationData& location) const {
  for (int32_t i = 0; i < count_; ++i)
    if (entries_[i].domain == location.domain && entries_[i].map == location.map) return &entries_[i];
  return nullptr;
}

bool TCampaignSettings::ResolveMapPath(const TLocationData& location, TEString* path) const {
  const Entry* entry = FindLocation(location);
  // An unknown location leaves path untouched.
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

TMatchRecord& TMatchRecord::Get() {
  static TMatchRecord record;
  return record;
}

void TMatchRecord::Reset() {
  active = false;
  hasResult = false;
  result = 0;
  playerCount = 0;
  peerLeft = false;
  endTime = 0.0f;
  // Goes to -1 rather than 0, unlike the other numbers here.
  decidingPlayer = -1;
}

