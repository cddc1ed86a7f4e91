/*
 * Holds the campaign settings of the system pack and of an expansion that can stand in for them,
 * saves and loads them, and answers lookups of domains, maps, quests and locations. Field tables
 * drive the property access and are passed to the constructors' initialisation, while
 * SerializeFields repeats the archive ids by hand. Quests and progression data are written to a
 * separate progression file and read back through a buffer. Once links are resolved, the resource
 * manager holds the current expansion, and GetDomainSettings redirects to it, so the lookups built
 * on that method follow without extra code. Quest links resolve through the same path, which makes
 * the order of registration and resolving matter.
 */
#include "game/Settings/System/GameplaySettings.h"

#include <strings.h>

#include <cstring>

#include "base/Storage/EFileReplace.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Core/KZCore.h"

namespace {

constexpr uint32_t kPropertyTypeProgressionData = 0x400a011;
constexpr uint32_t kPropertyTypeVariables = 0x466010;
constexpr uint32_t kPropertyTypeCorruptionTitles = 0x466018;
constexpr uint32_t kPropertyTypeCheatScripts = 0x4600d0;
constexpr const char* kCheatScriptsName = "Script-based QA Cheats";
constexpr const char* kCheatScriptsDescription = "Script-based cheats, triggered from the QA menu.";
// Used both in the table row and in TGameplayRS::AccessProperty, which recognises the subtitles by
// this name because their row has no member bound to it.
constexpr const char* kSubtitlesName = "Save Game Sub-Titles";
// These strings are the property names of the domain rows in both classes.
// TGameplayRS::AccessProperty also compares requests with them, so entry i has to stay the name of
// domains[i].
constexpr const char* kDomainNames[kDomainCount] = {"Domain 1", "Domain 2", "Domain 3", "Domain 4", "Domain 5",
                                                   "Domain 6", "Domain 7", "Domain 8", "Domain 9", "Domain 10"};
// Archive ids of domains 1 to 10 in the gameplay settings.
constexpr int32_t kGameplayDomainIds[kDomainCount] = {52, 53, 54, 55, 56, 57, 58, 88, 89, 90};

// The row macros fill in the arguments that object and list members have no use for, such as
// default and clamp, and bind the row to the member's place in the class.
#define VT_ROW_OBJECT(Class, member, name, desc, type, id) \
  SettingRow(name, desc, type, id, TSettingsFieldKind::Object, 0, false, 0, 0, NoClamp(), VT_SETTING_AT(Class, member))
#define VT_ROW_LIST(Class, member, name, desc, type, id) \
  SettingRow(name, desc, type, id, TSettingsFieldKind::List, 0, false, 0, 0, NoClamp(), VT_SETTING_AT(Class, member))
#define VT_ROW_DOMAIN(Class, n, id) \
  VT_ROW_OBJECT(Class, domains[n], kDomainNames[n], "", kPropertyTypeObject, id)

// Lets FindDomainIndex treat a domain with an empty name as one without a name, not as one named
// "".
const char* NameOrNull(const TESettings& item) { return item.name.IsEmpty() ? nullptr : item.name.CStr(); }

}  // namespace

// --- TGameplayRS -----------------------------------------------------------------------

const TSettingsField TGameplayRS::kFieldRows[] = {
    VT_ROW_OBJECT(TGameplayRS, progressionData, "Progression Data", "", kPropertyTypeProgressionData, 103),
    VT_ROW_LIST(TGameplayRS, variables, "Variables", "", kPropertyTypeVariables, 59),
    VT_ROW_LIST(TGameplayRS, quests, "Quests", "", kPropertyTypeObjectList, -1),
    VT_ROW_OBJECT(TGameplayRS, tower, "The Tower", "", kPropertyTypeObject, 95),
    VT_ROW_DOMAIN(TGameplayRS, 0, 52),
    VT_ROW_DOMAIN(TGameplayRS, 1, 53),
    VT_ROW_DOMAIN(TGameplayRS, 2, 54),
    VT_ROW_DOMAIN(TGameplayRS, 3, 55),
    VT_ROW_DOMAIN(TGameplayRS, 4, 56),
    VT_ROW_DOMAIN(TGameplayRS, 5, 57),
    VT_ROW_DOMAIN(TGameplayRS, 6, 58),
    VT_ROW_DOMAIN(TGameplayRS, 7, 88),
    VT_ROW_DOMAIN(TGameplayRS, 8, 89),
    VT_ROW_DOMAIN(TGameplayRS, 9, 90),
    VT_SETTING_INT(TGameplayRS, tyrannyMin, "TyrannyMin", "", 105, -32000, NoClamp()),
    VT_SETTING_INT(TGameplayRS, tyrannyMax, "TyrannyMax", "", 106, 32000, NoClamp()),
    VT_SETTING_INT(TGameplayRS, minionsInTower[0], "Brown Minions in Tower", "", 48, 10, NoClamp()),
    VT_SETTING_INT(TGameplayRS, minionsInTower[1], "Red Minions in Tower", "", 49, 10, NoClamp()),
    VT_SETTING_INT(TGameplayRS, minionsInTower[2], "Green Minions in Tower", "", 50, 10, NoClamp()),
    VT_SETTING_INT(TGameplayRS, minionsInTower[3], "Blue Minions in Tower", "", 51, 10, NoClamp()),
    VT_SETTING_INT(TGameplayRS, defaultGold, "Default gold", "", 62, 10000, AtLeast(0)),
    VT_SETTING_INT(TGameplayRS, defaultReputation, "Default Reputation (>=0)", "", 68, 0, AtLeast(0)),
    VT_SETTING_BOOL(TGameplayRS, redMinionsAllowed, "Red Minions Allowed", "", 64, 0),
    VT_SETTING_BOOL(TGameplayRS, greenMinionsAllowed, "Green Minions Allowed", "", 66, 0),
    VT_SETTING_BOOL(TGameplayRS, blueMinionsAllowed, "Blue Minions Allowed", "", 65, 0),
    VT_SETTING_BOOL(TGameplayRS, towerRoomsOpen, "Tower Rooms Open", "", 67, 0),
    VT_SETTING_BOOL(TGameplayRS, teleportationGateEnabled, "Teleportation Gate Enabled", "", 69, 0),
    VT_SETTING_BOOL(TGameplayRS, towerDungeonLocked, "Tower Dungeon Locked", "", 70, 1),
    VT_SETTING_BOOL(TGameplayRS, goodMistressJoined, "Good Mistress Joined", "", 71, 0),
    VT_SETTING_BOOL(TGameplayRS, darkMistressJoined, "Dark Mistress Joined", "", 72, 0),
    VT_SETTING_BYTE(TGameplayRS, magicUpgradeCounts[0], "Fire Magic Upgrade Count (0-3)", "", 73, 0, Between(0, 3)),
    VT_SETTING_BYTE(TGameplayRS, magicUpgradeCounts[1], "Mind Magic Upgrade Count (0-3)", "", 74, 0, Between(0, 3)),
    VT_SETTING_BYTE(TGameplayRS, magicUpgradeCounts[2], "Minion Magic Upgrade Count (0-3)", "", 75, 0,
                    Between(0, 3)),
    VT_SETTING_BYTE(TGameplayRS, magicUpgradeCounts[3], "Shield Magic Upgrade Count (0-3)", "", 76, 0,
                    Between(0, 3)),
    VT_SETTING_BOOL(TGameplayRS, minionUpgrades[0], "Brown Minion (Strength?) Upgrade", "", 77, 0),
    VT_SETTING_BOOL(TGameplayRS, minionUpgrades[1], "Red Minion (Strength?) Upgrade", "", 78, 0),
    VT_SETTING_BOOL(TGameplayRS, minionUpgrades[2], "Green Minion (Strength?) Upgrade", "", 79, 0),
    VT_SETTING_BOOL(TGameplayRS, minionUpgrades[3], "Blue Minion (Strength?) Upgrade", "", 80, 0),
    VT_SETTING_BOOL(TGameplayRS, armorUpgrades[0], "Elithium Armor Upgrade", "", 81, 0),
    VT_SETTING_BOOL(TGameplayRS, armorUpgrades[1], "Durium Armor Upgrade", "", 82, 0),
    VT_SETTING_BOOL(TGameplayRS, armorUpgrades[2], "Arcanium Armor Upgrade", "", 83, 0),
    VT_SETTING_STRING(TGameplayRS, transitionSong, "TransitionSong", "", kPropertyTypeSongFile, 60),
    VT_SETTING_FLOAT(TGameplayRS, messageDuration, "ShowMessage() Duration", "", 61, 3.0, NoClamp()),
    VT_SETTING_FLOAT(TGameplayRS, questPopupDuration, "QuestHUDPopup Duration",
                     "Duration Quest status messages display for", 94, 3.0, NoClamp()),
    VT_SETTING_FLOAT(TGameplayRS, healthTimerTime, "Health Timer Time (Sec, 0 for no timer)", "", 63, 0.0, NoClamp()),
    VT_ROW_LIST(TGameplayRS, corruptionTitles, "Corruption Titles", "", kPropertyTypeCorruptionTitles, 84),
    VT_SETTING_INT(TGameplayRS, minionUniqueNameCount, "MinionUniqueNameCount",
                   "How many of the first names in the Minion Names XML are to be used only for script-given names",
                   107, 0, NoClamp()),
    VT_SETTING_FLOAT(TGameplayRS, defaultHitPoints, "Default Vorthane Hit Points (>=0.0)", "", 86, 300.0, AtLeast(0)),
    VT_SETTING_FLOAT(TGameplayRS, defaultMana, "Default Vorthane Mana (>=0.0)", "", 85, 100.0, AtLeast(0)),
    VT_ROW_LIST(TGameplayRS, dungeonEnemies, "Dungeon Enemy Types", "", kPropertyTypeObjectList, 87),
    VT_ROW_LIST(TGameplayRS, buyables, "Buyables", "Buyable objects", kPropertyTypeObjectList, 92),
    VT_SETTING_INT(TGameplayRS, minionCap, "Minion Cap", "Initial number of allowed minions.", 96, 20, NoClamp()),
    VT_ROW_LIST(TGameplayRS, cheatScripts, kCheatScriptsName, kCheatScriptsDescription, kPropertyTypeCheatScripts, 98),
    SettingRow(kSubtitlesName, "Localized string tags for save game subtitles", kPropertyTypeStrings, 108,
               TSettingsFieldKind::PropertyOnly, 0, false, 0, 0, NoClamp(), nullptr),
};
VT_SETTINGS_TABLE(TGameplayRS);

TGameplayRS::TGameplayRS() {
  SetDisplayName("Meta Game");
  InitSettingsFields(this, kFields);
}

TGameplayRS::~TGameplayRS() {
  // The manager must not keep the address of progression data that is gone.
  if (resolved_) ReleaseLinks();
}

// The ids must agree with those in kFieldRows, and the defaults given here repeat the ones in the
// rows, so a changed default has to be changed in both places. The order runs by ascending id,
// which is why the domains are split over two loops.
void TGameplayRS::SerializeFields(TEStorageStream* stream) {
  TResourceSettings::SerializeFields(stream);
  // The four minion counts take ids 48 to 51, so index 2 is stored under 50, the id of its row.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeIntDefault(minionsInTower[i], 10, 48 + i);
  for (int32_t i = 0; i < 7; ++i) stream->SerializeEmbedded(&domains[i], this, kGameplayDomainIds[i]);
  stream->SerializeEmbedded(&variables, this, 59);
  stream->SerializeString(transitionSong, 60);
  stream->SerializeFloatDefault(messageDuration, 3.0f, 61);
  stream->SerializeIntDefault(defaultGold, 10000, 62);
  stream->SerializeFloatDefault(healthTimerTime, 0.0f, 63);
  stream->SerializeBoolDefault(redMinionsAllowed, false, 64);
  stream->SerializeBoolDefault(blueMinionsAllowed, false, 65);
  stream->SerializeBoolDefault(greenMinionsAllowed, false, 66);
  stream->SerializeBoolDefault(towerRoomsOpen, false, 67);
  stream->SerializeIntDefault(defaultReputation, 0, 68);
  stream->SerializeBoolDefault(teleportationGateEnabled, false, 69);
  stream->SerializeBoolDefault(towerDungeonLocked, true, 70);
  stream->SerializeBoolDefault(goodMistressJoined, false, 71);
  stream->SerializeBoolDefault(darkMistressJoined, false, 72);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeByteDefault(magicUpgradeCounts[i], 0, 73 + i);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeBoolDefault(minionUpgrades[i], false, 77 + i);
  for (int32_t i = 0; i < 3; ++i) stream->SerializeBoolDefault(armorUpgrades[i], false, 81 + i);
  stream->SerializeEmbedded(&corruptionTitles, this, 84);
  stream->SerializeFloatDefault(defaultMana, 100.0f, 85);
  stream->SerializeFloatDefault(defaultHitPoints, 300.0f, 86);
  stream->SerializeEmbedded(&dungeonEnemies, this, 87);
  // The last three domains continue at ids 88 to 90, since 59 onwards belongs to other fields: i =
  // 7 gives 88, which is "Domain 8".
  for (int32_t i = 7; i < kDomainCount; ++i) stream->SerializeEmbedded(&domains[i], this, kGameplayDomainIds[i]);
  stream->SerializeEmbedded(&buyables, this, 92);
  stream->SerializeFloatDefault(questPopupDuration, 3.0f, 94);
  stream->SerializeEmbedded(&tower, this, 95);
  stream->SerializeIntDefault(minionCap, 20, 96);
  stream->SerializeEmbedded(&cheatScripts, this, 98);

  if (stream->HasMode(kStorageModeWrite)) {
    // Quests and progression data live in the progression file. A file that
    // could not be written fails the archive, so the pack's save fails too.
    if (WriteProgressionFile() < 0) stream->SetFailed();
  } else if (stream->HasMode(kStorageModeRead)) {
    // Quests come only from the progression buffer, so the list starts empty and stays empty when
    // neither the archive nor the file supplies one.
    quests.SetCount(0);
    // An archive may carry the progression bytes itself under id 99. The write branch stores
    // neither 99 nor 103, so an archive written here leaves the buffer to be filled from the file.
    stream->SerializeEmbedded(&progressionBuffer, this, 99);
    stream->SerializeEmbedded(&progressionData, this, 103);
    // Bytes embedded in the archive take precedence; the file is consulted only when there are
    // none.
    if (progressionBuffer.GetSize() == 0) LoadProgressionFile();
    ReadProgressionBuffer();
  }

  // These fields follow the branches above, so they are handled when reading and when writing
  // alike, after the progression data in both cases.
  stream->SerializeIntDefault(tyrannyMin, -32000, 105);
  stream->SerializeIntDefault(tyrannyMax, 32000, 106);
  stream->SerializeIntDefault(minionUniqueNameCount, 0, 107);
  stream->SerializeStringList(saveGameSubtitles, 108);
}

// Works in layers: the base class and the table handle the request first, then the subtitles are
// handled by name, and last a get may have its answer replaced by the expansion's member.
void TGameplayRS::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TResourceSettings::AccessProperty(request, value);
  OnSettingSet(AccessSettingsProperties(this, kFields, request, value));
  TEPropertyAnswer answer(request, value);
  // Enumerating is finished once the base class and the table have run, and a request without a
  // name has nothing to compare below.
  if (answer.IsEnumerate() || !request->name) return;
  if (std::strcmp(request->name, kSubtitlesName) == 0) {
    if (answer.IsGet()) {
      // A get hands out the address of the live list, not a copy, so the pointer is good only as
      // long as this object is.
      answer.SetWord(PropertyWordFromPointer(&saveGameSubtitles));
    } else if (const auto* given = reinterpret_cast<const TEStrings*>(answer.Word())) {
      AssignFrom(*given, saveGameSubtitles);
    } else {
      // Setting a null list empties the subtitles.
      saveGameSubtitles.SetCount(0);
    }
    answer.Answered();
    return;
  }
  // While an expansion is resolved its members answer in place of these.
  const TExpansionRS* expansion = answer.IsGet() ? GetResolvedExpansion() : nullptr;
  // A set also ends here, because the expansion is looked up only for a get; sets therefore never
  // reach the expansion's members through this object.
  if (!expansion) return;
  const void* member = nullptr;
  if (std::strcmp(request->name, "Quests") == 0) member = &expansion->quests;
  else if (std::strcmp(request->name, "The Tower") == 0) member = &expansion->tower;
  else if (std::strcmp(request->name, kCheatScriptsName) == 0) member = &expansion->cheatScripts;
  // The loop is skipped when one of the names above has matched, and it stops at the first domain
  // name that fits.
  for (int32_t i = 0; !member && i < kDomainCount; ++i)
    if (std::strcmp(request->name, kDomainNames[i]) == 0) member = &expansion->domains[i];
  if (member) answer.SetWord(PropertyWordFromPointer(member));
}

// manager_ has to be set before the quests are resolved: their domain links come back to
// GetDomainSettings, which asks manager_ for an expansion. With a null manager the object still
// counts as resolved, but no progression data is registered.
int32_t TGameplayRS::ResolveLinks(TResourceManager* manager) {
  manager_ = manager;
  resolved_ = true;
  quests.ResolveAll(manager);
  buyables.ResolveAll(manager);
  dungeonEnemies.ResolveAll(manager);
  progressionData.Attach(manager);
  if (manager) manager->SetProgressionData(&progressionData);
  return 0;
}

int32_t TGameplayRS::ReleaseLinks() {
  resolved_ = false;
  // Clears the manager's pointer only while it still refers to this object's data, so that
  // progression data registered since by other settings stays in place.
  if (manager_ && manager_->GetProgressionData() == &progressionData) manager_->SetProgressionData(nullptr);
  progressionData.Detach();
  buyables.ReleaseAll();
  return 0;
}

// Replaces whatever the string held. No separator is put between base path and file name, so one
// of the two has to contain it. Without a core the path is the bare file name, relative to the
// working directory.
void TGameplayRS::BuildProgressionFilePath(TEString* out) {
  if (!out) return;
  TKZCore* core = GetCore();
  *out = core ? core->GetBasePath().CStr() : "";
  out->AppendCString(kProgressionFileName);
}

// Writes the whole stream as the new content of the path. A failure in creating or writing returns
// before Commit, and each failure is reported as E_FAIL.
HRESULT TGameplayRS::ReplaceFile(const char* path, TEStream* bytes) {
  // The cast is unchecked: the caller has to pass a TEMemoryStream, as WriteProgressionFile does,
  // because the buffer is written in one piece.
  TEMemoryStream* memory = static_cast<TEMemoryStream*>(bytes);
  TEFileReplacement file(path);
  if (file.Create() < 0) return E_FAIL;
  if (file.Write(memory->GetBuffer(), memory->GetSize()) < 0) return E_FAIL;
  return file.Commit() < 0 ? E_FAIL : 0;
}

// Both objects are serialised into memory before a file is touched, so a failure there leaves the
// disk alone. Quests come first and progression data second, the order ReadProgressionBuffer
// relies on.
HRESULT TGameplayRS::WriteProgressionFile() {
  TEMemoryStream bytes;
  HRESULT result = WriteObjectToStream(&quests, &bytes);
  if (result >= 0) result = WriteObjectToStream(&progressionData, &bytes);
  TEString path;
  BuildProgressionFilePath(&path);
  // If the normal path cannot be replaced, the same bytes go to a second file whose name is the
  // full path plus the suffix. Success there counts as success of the whole write.
  if (result >= 0 && ReplaceFile(path.CStr(), &bytes) < 0) {
    path.AppendCString(kProgressionFailsafeSuffix);
    result = ReplaceFile(path.CStr(), &bytes);
  }
  if (result < 0) {
    // The suffix may have been appended to the path above, so it is built again for the message to
    // name the main file.
    BuildProgressionFilePath(&path);
    DebugPrintf("The quests and progression data could not be written to \"%s\" nor to its \"%s\" file", kDebugError,
                path.CStr(), kProgressionFailsafeSuffix);
    result = E_FAIL;
  }
  // The outcome is also kept in the object, so it can be examined after the archive has been
  // written.
  progressionWriteResult_ = result;
  return result;
}

// A failed load frees the buffer, so ReadProgressionBuffer finds size 0 and returns without
// reporting damage. A missing file thus means no quests rather than an error.
void TGameplayRS::LoadProgressionFile() {
  TEString path;
  BuildProgressionFilePath(&path);
  if (!progressionBuffer.LoadFile(path.CStr())) progressionBuffer.Free();
}

// An empty buffer changes nothing, a damaged one leaves the quests empty and the progression data
// as it was, and a whole one replaces both.
void TGameplayRS::ReadProgressionBuffer() {
  if (progressionBuffer.GetSize() == 0) return;
  // Read into fresh objects: a truncated or damaged file must not leave half
  // a campaign behind.
  TQuestSettingsList readQuests;
  TKZProgressionResourceData readData;
  // The stream is given the buffer's own memory, so the buffer may be freed only after both reads
  // are done.
  TEDataReadStream source(progressionBuffer.GetData(), progressionBuffer.GetSize());
  // The two objects lie one after the other in the same stream, so the second read starts where
  // the first ended and is skipped if the first fails.
  const bool whole =
      ReadObjectFromStream(&readQuests, &source) >= 0 && ReadObjectFromStream(&readData, &source) >= 0;
  progressionBuffer.Free();
  quests.SetCount(0);
  if (!whole) {
    DebugWrite(kDebugError, "The progression file is damaged: the campaign's quests and progression data are not read");
    return;
  }
  quests.AddList(readQuests);
  // AddList is given the entries, while the id counter is carried over by itself, so numbering
  // goes on from the file's value.
  quests.SetNextId(readQuests.GetNextId());
  // The progression data is taken over member by member. A member added to it later needs its own
  // lines here, or its value from the file is dropped with readData.
  progressionData.groups.SetCount(0);
  progressionData.groups.AddList(readData.groups);
  progressionData.scripts.SetCount(0);
  progressionData.scripts.AddList(readData.scripts);
  progressionData.scripts.extra = readData.scripts.extra;
}

// Null until ResolveLinks has supplied a manager, and also while that manager has no expansion
// registered.
TExpansionRS* TGameplayRS::GetResolvedExpansion() const {
  return manager_ ? manager_->GetExpansionSettings() : nullptr;
}

// Index 0 is the tower and 1 to 10 are domains[0] to domains[9]. Any other index, such as -1 or
// 11, also gives the tower, so the result is never null and callers use it unchecked. A resolved
// expansion answers for every index, without falling back to the domains here.
TDomainSettings* TGameplayRS::GetDomainSettings(int32_t index) const {
  if (TExpansionRS* expansion = GetResolvedExpansion()) return expansion->GetDomainSettings(index);
  if (index >= 1 && index <= kDomainCount) return const_cast<TDomainSettings*>(&domains[index - 1]);
  return const_cast<TDomainSettings*>(&tower);
}

// Searches the tower and then the ten domains, hence the inclusive bound. The lowest index wins
// when names repeat; 0 means the tower and -1 no match.
int32_t TGameplayRS::FindDomainIndex(const char* name) const {
  for (int32_t i = 0; i <= kDomainCount; ++i)
    if (SameNameNoCase(NameOrNull(*GetDomainSettings(i)), name)) return i;
  return -1;
}

// Returns the first map of the type, with the tower searched before the domains.
TMapSettings* TGameplayRS::FindMapByType(int32_t type) const {
  for (int32_t i = 0; i <= kDomainCount; ++i)
    if (TMapSettings* map = GetDomainSettings(i)->FindMapByType(type)) return map;
  return nullptr;
}

// Turns a map type into the kind stored in a location. Types without a case become kind 2, a place
// given by domain and map index; TowerMapTypeOfKind maps the other kinds back, for example type 17
// to kind 5 and kind 5 to type 17.
int32_t TGameplayRS::LocationKindOfMapType(int32_t type) {
  switch (type) {
    case 1: return 1;
    case 2: return 3;
    case 4: return 4;
    case 17: return 5;
    case 18: return 6;
    default: return 2;
  }
}

// The result is reset before the search, so on -1 it holds zeros, an empty name and index -1
// rather than old values. The name and index stay that way on success too.
int32_t TGameplayRS::LocateMapType(TLocationData* out, int32_t type) const {
  if (!out) return -1;
  out->kind = 0;
  out->domain = 0;
  out->map = 0;
  out->name.Clear();
  out->index = -1;
  bool found = false;
  for (int32_t i = 0; i <= kDomainCount; ++i) {
    const TDomainSettings* domain = GetDomainSettings(i);
    for (int32_t j = 0; j < domain->maps.GetCount(); ++j) {
      const TMapSettings* map = domain->GetMap(j);
      if (!map || map->type != type) continue;
      // The search goes on after a match, so the last one wins: a type found at domain 2, map 0
      // and again at domain 5, map 3 yields 5 and 3. FindMapByType would return the first of them.
      out->domain = i;
      out->map = j;
      found = true;
    }
  }
  if (!found) return -1;
  out->kind = LocationKindOfMapType(type);
  return 0;
}

// Searches this object's own list, whether or not an expansion is resolved. The class check makes
// the cast valid, and an entry of another class is answered with null.
TQuestSettings* TGameplayRS::FindQuestById(int32_t id) const {
  TESettings* found = quests.FindById(id);
  return found && found->IsKindOf(TQuestSettings::kClassId) ? static_cast<TQuestSettings*>(found) : nullptr;
}

// With an expansion resolved only its quests are searched; a name that exists just in this
// object's list then gives null.
TQuestSettings* TGameplayRS::FindQuestByName(const char* name) const {
  const TExpansionRS* expansion = GetResolvedExpansion();
  TESettings* found = (expansion ? expansion->quests : quests).FindByName(name);
  return found && found->IsKindOf(TQuestSettings::kClassId) ? static_cast<TQuestSettings*>(found) : nullptr;
}

TBuyableSettings* TGameplayRS::FindBuyableById(int32_t id) const {
  TESettings* found = buyables.FindById(id);
  return found && found->IsKindOf(TBuyableSettings::kClassId) ? static_cast<TBuyableSettings*>(found) : nullptr;
}

// The list stays the property of the expansion or of this object, so the pointer should be fetched
// again after an expansion is resolved or released.
const TResourceCheatScriptList* TGameplayRS::GetCheatScripts() const {
  const TExpansionRS* expansion = GetResolvedExpansion();
  return expansion ? &expansion->cheatScripts : &cheatScripts;
}

// --- TExpansionRS ----------------------------------------------------------------------

const TSettingsField TExpansionRS::kFieldRows[] = {
    VT_ROW_LIST(TExpansionRS, quests, "Quests", "", kPropertyTypeObjectList, 62),
    VT_ROW_OBJECT(TExpansionRS, tower, "The Tower", "", kPropertyTypeObject, 60),
    VT_ROW_DOMAIN(TExpansionRS, 0, 50),
    VT_ROW_DOMAIN(TExpansionRS, 1, 51),
    VT_ROW_DOMAIN(TExpansionRS, 2, 52),
    VT_ROW_DOMAIN(TExpansionRS, 3, 53),
    VT_ROW_DOMAIN(TExpansionRS, 4, 54),
    VT_ROW_DOMAIN(TExpansionRS, 5, 55),
    VT_ROW_DOMAIN(TExpansionRS, 6, 56),
    VT_ROW_DOMAIN(TExpansionRS, 7, 57),
    VT_ROW_DOMAIN(TExpansionRS, 8, 58),
    VT_ROW_DOMAIN(TExpansionRS, 9, 59),
    VT_ROW_LIST(TExpansionRS, cheatScripts, kCheatScriptsName, kCheatScriptsDescription, kPropertyTypeCheatScripts,
                61),
};
VT_SETTINGS_TABLE(TExpansionRS);

TExpansionRS::TExpansionRS() {
  SetDisplayName("Meta Game");
  InitSettingsFields(this, kFields);
}

// ReleaseLinks clears manager_, so an expansion that was released earlier, or never resolved,
// leaves the manager alone here.
TExpansionRS::~TExpansionRS() {
  if (manager_) ReleaseLinks();
}

// The ids are numbered separately from those of TGameplayRS: 52 is domain 3 here, as 50 + 2, but
// domain 1 there. The two sets must not be mixed.
void TExpansionRS::SerializeFields(TEStorageStream* stream) {
  TResourceSettings::SerializeFields(stream);
  for (int32_t i = 0; i < kDomainCount; ++i) stream->SerializeEmbedded(&domains[i], this, 50 + i);
  stream->SerializeEmbedded(&tower, this, 60);
  stream->SerializeEmbedded(&cheatScripts, this, 61);
  stream->SerializeEmbedded(&quests, this, 62);
}

void TExpansionRS::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TResourceSettings::AccessProperty(request, value);
  OnSettingSet(AccessSettingsProperties(this, kFields, request, value));
}

int32_t TExpansionRS::ResolveLinks(TResourceManager* manager) {
  manager_ = manager;
  // The expansion is registered before its quests are resolved, because their domain links go
  // through TGameplayRS::GetDomainSettings. In the reverse order they would be bound to the
  // gameplay settings' domains instead of these.
  if (manager) manager->SetExpansionSettings(this);
  quests.ResolveAll(manager);
  return 0;
}

int32_t TExpansionRS::ReleaseLinks() {
  // Releasing any expansion clears the manager's, even one resolved later.
  if (manager_) manager_->SetExpansionSettings(nullptr);
  manager_ = nullptr;
  return 0;
}

// Follows the same index rule as the gameplay settings, since that class passes its index on
// unchanged: 1 to 10 are domains, all else is the tower.
TDomainSettings* TExpansionRS::GetDomainSettings(int32_t index) const {
  if (index >= 1 && index <= kDomainCount) return const_cast<TDomainSettings*>(&domains[index - 1]);
  return const_cast<TDomainSettings*>(&tower);
}

// --- Links and quests that resolve against the gameplay settings ----------------------------

TGameplayRS* GetGameplaySettings(TKZResourceManager* manager) {
  // The class check guards the cast below, so a null manager, a missing system pack or a pack of
  // another class all give null. The settings returned are part of the pack and last no longer
  // than it does.
  TKZResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack && pack->IsKindOf(TSystemResourcePack::kClassId)
             ? &static_cast<TSystemResourcePack*>(pack)->GetGameplaySettings()
             : nullptr;
}

// Null settings leave the link as it was. A negative index records the source but leaves the
// target untouched; index 0 is valid and links to the tower.
void TDomainLink::Resolve(TGameplayRS* settings) {
  if (!settings) return;
  source = settings;
  if (index >= 0) target = settings->GetDomainSettings(index);
}

void TAbstractQuestSettings::ResolveLinks(TKZResourceManager* manager) {
  // The three links form a chain, each resolved from the one before: the map is looked up through
  // the domain and the gate through the map. Changing the order would resolve a link against a
  // parent that is not yet set.
  domain.Resolve(GetGameplaySettings(manager));
  map.Resolve(&domain);
  gate.Resolve(&map);
  for (TELocalizedString* text : {&description, &descriptionDone, &descriptionDoneEvil}) text->Translate();
}

// --- Location lookups ---------------------------------------------------------------------

namespace {
// The type of the tower map a location kind stands for; 0 for kinds that name
// a domain and map.
int32_t TowerMapTypeOfKind(int32_t kind) {
  // The 0 of the default case doubles as "false" in the callers, which test the result directly to
  // choose between the tower and a domain lookup.
  switch (kind) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 17;
    case 6: return 18;
    default: return 0;
  }
}
}  // namespace

// The return value is 0 in every case, so a caller learns of a miss only from fileName being left
// unchanged and should give it a known value first. The error text is cleared at the start and
// filled only when a domain has no map at the index; a tower map that is not found leaves it
// empty.
int32_t GetLocationMapFile(TEString* error, const TGameplayRS* settings, const TLocationData& location,
                           TEString* fileName) {
  if (error) error->Clear();
  if (!settings) return 0;
  if (const int32_t type = TowerMapTypeOfKind(location.kind)) {
    // Tower kinds ignore the location's domain and map and search index 0 by type, which is the
    // expansion's tower when one is resolved.
    if (const TMapSettings* map = settings->GetDomainSettings(0)->FindMapByType(type))
      if (fileName) *fileName = map->map;
    return 0;
  }
  // A domain of -1 is what FindLocationByMapFile leaves when nothing matched. It has to be caught
  // here, as GetDomainSettings would turn it into the tower.
  if (location.domain == -1) return 0;
  const TDomainSettings* domain = settings->GetDomainSettings(location.domain);
  if (const TMapSettings* map = domain->GetMap(location.map)) {
    if (fileName) *fileName = map->map;
  } else if (error) {
    error->Format("Subdomain with ID %d not found", location.map);
  }
  return 0;
}

// Returns 0 with the first match, or -1 with domain -1 and kind 0. The map index is written only
// on a match, so it must not be read after a failure.
int32_t FindLocationByMapFile(const TGameplayRS* settings, const char* fileName, TLocationData* location) {
  if (!location) return -1;
  location->domain = -1;
  location->kind = 0;
  // Only the tower and domains 1 to 6 are searched. An empty "Map" stands
  // for none, which only a null name matches.
  for (int32_t i = 0; settings && i <= 6; ++i) {
    const TDomainSettings* domain = settings->GetDomainSettings(i);
    TEObject* const* items = domain->maps.GetItems();
    for (int32_t j = 0; j < domain->maps.GetCount(); ++j) {
      TEObject* item = items[j];
      if (!item || !item->IsKindOf(TMapSettings::kClassId)) continue;
      const TEString& map = static_cast<const TMapSettings*>(item)->map;
      // Decides whether to skip the entry: an empty map is skipped for any given name, a filled
      // one for a null name or a different name. Case does not count, so "Keep.map" matches
      // "keep.MAP".
      if (map.IsEmpty() ? fileName != nullptr : !fileName || strcasecmp(map.CStr(), fileName) != 0) continue;
      // Kind 2 is used even for a map of the tower, with domain 0. GetLocationMapFile then goes by
      // domain and map index and arrives at the same entry.
      location->kind = 2;
      location->domain = i;
      location->map = j;
      return 0;
    }
  }
  return -1;
}

// Answers false when the settings or the map are absent. The domain lookup requires kind 2 here,
// so a location of kind 0 gives false even if its domain is set.
bool GetLocationAutosave(const TGameplayRS* settings, const TLocationData& location) {
  if (!settings) return false;
  const TMapSettings* map = nullptr;
  if (const int32_t type = TowerMapTypeOfKind(location.kind))
    map = settings->GetDomainSettings(0)->FindMapByType(type);
  else if (location.kind == 2 && location.domain != -1)
    map = settings->GetDomainSettings(location.domain)->GetMap(location.map);
  return map && map->autosaveOnLoad;
}

#undef VT_ROW_OBJECT
#undef VT_ROW_LIST
#undef VT_ROW_DOMAIN
