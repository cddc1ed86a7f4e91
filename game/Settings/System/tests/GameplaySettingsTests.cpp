// The meta-game settings: the progression file beside the system pack, the
// expansion that stands in for parts of them, and the domain, quest and
// location lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/SystemSettings.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZResourcePack.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace {

// Relative to the temporary game folder and written with forward slashes, for the helpers that
// look at the real disk. The game's own calls use paths on C: for the same folder.
constexpr const char* kProgressionHost = "Resources/System_Quests.spf";

// Creates an object, names it and adds it to the list. A null name leaves the name the object was
// created with. The local reference ends on return, so the pointer returned is good only as long
// as the list keeps the item.
template <class T>
T* Add(TESettingsList& list, const char* name) {
  TERef made;
  TECreateObject<T>(made);
  if (name) made.As<TESettings>()->name = name;
  list.AddItem(made.As<TESettings>());
  return made.As<T>();
}

// The file serves both as the name of the settings and as the path of the map. The type is what
// the lookups by map type compare.
TMapSettings* AddMap(TDomainSettings& domain, const char* file, int32_t type) {
  TMapSettings* map = Add<TMapSettings>(domain.maps, file);
  map->map = file;
  map->type = type;
  return map;
}

// A game folder on C: and a core that knows it (the core starts its
// threads), the game's resource manager with a system pack loaded from
// "Resources\System.spk".
class ThreadedGameplaySettings : public ::testing::Test {
 protected:
  // Classes are registered before the core starts and before a pack is read, because objects in a
  // pack are created by class. The core then gets C: as its base path, the drive on which the
  // tests place their packs.
  void SetUp() override {
    RegisterSystemSettingsClasses();
    RegisterResourcePackClasses();
    RegisterObjectClass<TResourcePack>();
    RegisterObjectClass<TSystemResourcePack>();
    RegisterObjectClass<TAbstractQuestSettings>();
    RegisterObjectClass<TQuestSettings>();
    RegisterObjectClass<TTaskSettings>();
    RegisterObjectClass<TMapSettings>();
    RegisterObjectClass<TGateSettings>();
    RegisterObjectClass<TBuyableSettings>();
    RegisterObjectClass<TScriptCheatData>();
    RegisterProgressionClasses();
    TKZCoreSettings settings;
    settings.basePath = "C:\\";
    settings.openNow = 0;
    core_.Initialize(settings);
  }

  // The system pack the resource manager holds, loaded from a pack file.
  TGameplayRS* LoadSystemPack() {
    // An empty pack is saved and then loaded by the manager. The local pack is only a source for
    // the file; the pointer returned belongs to the manager's copy and is valid while the manager
    // holds that pack. Failure at any step gives null, so callers check before use.
    TSystemResourcePack pack;
    folder_.MakeFolder("Resources");
    if (SavePackFile("C:\\Resources\\System.spk", &pack) < 0) return nullptr;
    if (manager_.LoadSystemPack("C:\\Resources\\System.spk", nullptr) < 0) return nullptr;
    auto* loaded = static_cast<TSystemResourcePack*>(manager_.GetSystemPack());
    return loaded ? &loaded->GetGameplaySettings() : nullptr;
  }

  // Three quests, the second with two tasks; progression data of one group.
  static void FillCampaign(TGameplayRS& settings) {
    // The order matters to the callers: Bridge is quest 1 and is the one with tasks, and Finale is
    // quest 2. The group's id of 4 is the mark by which the progression data is recognised after
    // reading.
    for (const char* name : {"Intro", "Bridge", "Finale"}) Add<TQuestSettings>(settings.quests, name);
    TQuestSettings* bridge = settings.quests.GetQuest(1);
    Add<TTaskSettings>(bridge->tasks, "Lower");
    Add<TTaskSettings>(bridge->tasks, "Cross");
    TERef group;
    TECreateObject<TKZProgressionGroupResource>(group);
    group.As<TKZProgressionGroupResource>()->id = 4;
    settings.progressionData.groups.Add(group.Get());
  }

  // Returns the archive bytes, but saving gameplay settings also writes the progression file as a
  // side effect, and several tests call this for that file alone. A negative result fails the test
  // without stopping it.
  static std::vector<uint8_t> Save(TGameplayRS& settings) {
    TEMemoryStream bytes;
    EXPECT_GE(WriteObjectToStream(&settings, &bytes), 0);
    return std::vector<uint8_t>(bytes.GetBuffer(), bytes.GetBuffer() + bytes.GetSize());
  }

  // Members are destroyed in reverse order, so the manager and then the core are gone before the
  // temporary folder they work in.
  testsupport::TempGameFolder folder_;
  TKZCore core_;
  TResourceManager manager_;
};

}  // namespace

TEST_F(ThreadedGameplaySettings, QuestsAndProgressionDataTravelInTheProgressionFile) {
  TGameplayRS settings;
  FillCampaign(settings);
  settings.defaultGold = 250;
  folder_.MakeFolder("Resources");
  const std::vector<uint8_t> archive = Save(settings);
  {
    // Looks at the archive by itself, without the progression file: ids 99 and 103 must be absent
    // while 62 is present. The block closes both streams before the bytes are read again.
    TEDataReadStream source(archive.data(), static_cast<int32_t>(archive.size()));
    TEReadStorageStream reader(&source);
    EXPECT_FALSE(reader.HasValue(99));
    EXPECT_FALSE(reader.HasValue(103));
    EXPECT_TRUE(reader.HasValue(62));
  }
  // Kept in memory because the file is deleted further down, and its contents are then compared
  // with those of the failsafe file.
  const std::string file = folder_.HostBytes(kProgressionHost);
  ASSERT_FALSE(file.empty());

  TGameplayRS read;
  // One read draws on two sources: the gold comes from the archive, the quests and progression
  // groups from the file beside the pack.
  ASSERT_TRUE(testsupport::ReadArchive(read, archive));
  EXPECT_EQ(250, read.defaultGold);
  ASSERT_EQ(3, read.quests.GetCount());
  EXPECT_STREQ("Finale", read.quests.GetQuest(2)->GetName());
  ASSERT_EQ(2, read.quests.GetQuest(1)->tasks.GetCount());
  EXPECT_EQ(4, read.progressionData.groups.GetGroup(0)->id);
  EXPECT_EQ(0, read.progressionBuffer.GetSize()) << "the buffer is freed once read";

  // A folder in the file's place: the same bytes go to the failsafe file.
  std::remove(folder_.Host(kProgressionHost).c_str());
  // A folder of the same name cannot be opened as a file, which forces the write to fail without
  // touching access rights.
  folder_.MakeFolder(kProgressionHost);
  // Save still expects a result that is not negative, so ending up in the failsafe file counts as
  // a successful save.
  Save(settings);
  EXPECT_EQ(file, folder_.HostBytes(std::string(kProgressionHost) + ".failsafe"));
  EXPECT_TRUE(folder_.IsHostFolder(kProgressionHost));
}

// Only the system pack holds gameplay settings: named inside other data (a
// list in a saved game) neither is re-created, so saving that data again
// cannot overwrite the progression file.
TEST_F(ThreadedGameplaySettings, GameplaySettingsNamedInOtherDataAreSkipped) {
  RegisterGamePackClasses();
  folder_.MakeFolder("Resources");
  TEObjectList list;
  TERef settings;
  TECreateObject<TGameplayRS>(settings);
  FillCampaign(*settings.As<TGameplayRS>());
  // Both objects that lead to gameplay settings go into the list: the settings directly, and a
  // system pack that contains them.
  list.Add(settings.Get());
  TERef pack;
  TECreateObject<TSystemResourcePack>(pack);
  list.Add(pack.Get());
  const std::vector<uint8_t> archive = testsupport::WriteArchive(list);
  // Writing the list does write the progression file. This is checked first and the file then
  // deleted, so a file found at the end could only come from the second write.
  ASSERT_FALSE(folder_.HostBytes(kProgressionHost).empty());
  std::remove(folder_.Host(kProgressionHost).c_str());

  TEObjectList read;
  ASSERT_TRUE(testsupport::ReadArchive(read, archive));
  // The read succeeds although both entries are dropped. Skipping them is not an error, and other
  // data in such a list would remain usable.
  EXPECT_EQ(0, read.GetCount());
  testsupport::WriteArchive(read);
  EXPECT_TRUE(folder_.HostBytes(kProgressionHost).empty());
}

TEST_F(ThreadedGameplaySettings, AProgressionFileThatCannotBeWrittenFailsTheSave) {
  // The settings must be those of the manager's own pack, because SaveSystemPack saves that pack
  // and not one passed to it.
  TGameplayRS* settings = LoadSystemPack();
  ASSERT_NE(nullptr, settings);
  FillCampaign(*settings);
  // A good save comes first. It shows that this setup can succeed, so the later failure must come
  // from the two blocked paths.
  EXPECT_EQ(0, manager_.SaveSystemPack("C:\\Resources\\System.spk"));
  std::remove(folder_.Host(kProgressionHost).c_str());
  folder_.MakeFolder(kProgressionHost);
  // With the failsafe path blocked as well, there is nowhere left to write. Blocking only the
  // first would still give a successful save.
  folder_.MakeFolder(std::string(kProgressionHost) + ".failsafe");
  // Capturing starts after the good save, so the message found can only come from the failing one.
  testsupport::DebugCapture log;
  EXPECT_LT(manager_.SaveSystemPack("C:\\Resources\\System.spk"), 0);
  // The failure shows in two places: as the result of the whole save, and as a result the settings
  // keep for later queries.
  EXPECT_LT(settings->GetProgressionWriteResult(), 0);
  EXPECT_TRUE(log.Contains(kDebugError, "could not be written"));
}

TEST_F(ThreadedGameplaySettings, ADamagedProgressionFileLeavesNoHalfCampaign) {
  TGameplayRS settings;
  FillCampaign(settings);
  folder_.MakeFolder("Resources");
  const std::vector<uint8_t> archive = Save(settings);
  const std::string whole = folder_.HostBytes(kProgressionHost);
  // Cut inside the progression data, then inside the quest list.
  for (size_t keep : {whole.size() - 4, whole.size() / 3, size_t{0}}) {
    // The pieces are the file without its last 4 bytes, its first third, and an empty file. The
    // archive stays intact in all three cases.
    folder_.MakeFile(kProgressionHost, whole.substr(0, keep));
    TGameplayRS read;
    TERef group;
    TECreateObject<TKZProgressionGroupResource>(group);
    // A group already present before the read. It must survive, so the count of 1 tells "left
    // alone" apart from "cleared".
    read.progressionData.groups.Add(group.Get());
    testsupport::DebugCapture log;
    ASSERT_TRUE(testsupport::ReadArchive(read, archive));
    // With only the last 4 bytes missing, the quest list ahead of the cut is complete, yet it is
    // dropped too. The file is taken as a whole or not at all, so quests never appear without
    // their progression data.
    EXPECT_EQ(0, read.quests.GetCount()) << keep;
    EXPECT_EQ(1, read.progressionData.groups.GetCount()) << "the archive's progression data stays";
    // Only the two cut files have to report damage. For the empty file the test makes no demand on
    // the log.
    if (keep > 0) {
      EXPECT_TRUE(log.Contains(kDebugError, "progression file is damaged")) << keep;
    }
  }
}

TEST_F(ThreadedGameplaySettings, SettersClampAsTheirNamesSay) {
  TGameplayRS settings;
  // The whole number is clamped here: 256 becomes 3, whereas a setter that looked at the low byte
  // alone would see 0. -1 becomes 0, and 2 is inside the range and stays.
  struct Case {
    const char* name;
    int32_t value;
    int32_t stored;
  } counts[] = {{"Fire Magic Upgrade Count (0-3)", 7, 3},
                {"Fire Magic Upgrade Count (0-3)", 256, 3},
                {"Shield Magic Upgrade Count (0-3)", -1, 0},
                {"Mind Magic Upgrade Count (0-3)", 2, 2}};
  for (const Case& c : counts) {
    ASSERT_TRUE(SetObjectProperty(&settings, c.name, PropertyWordFromInt(c.value)));
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&settings, c.name, &word));
    EXPECT_EQ(c.stored, IntFromPropertyWord(word)) << c.name << " " << c.value;
  }
  // A value out of range is still accepted: the set returns true and stores 0. False means that no
  // property has that name, as with the capital G below.
  EXPECT_TRUE(SetObjectProperty(&settings, "Default gold", PropertyWordFromInt(-5)));
  EXPECT_EQ(0, settings.defaultGold);
  EXPECT_TRUE(SetObjectProperty(&settings, "Default Vorthane Hit Points (>=0.0)", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(0.0f, settings.defaultHitPoints);
  EXPECT_FALSE(SetObjectProperty(&settings, "Default Gold", PropertyWordFromInt(5))) << "names match exactly";

  TEStringList subtitles;
  subtitles.Add("SAVE@SUB@ONE", 0);
  // The list is passed by address, and its entry ends up in the settings' own list.
  EXPECT_TRUE(SetObjectProperty(&settings, "Save Game Sub-Titles", PropertyWordFromPointer(&subtitles)));
  ASSERT_EQ(1, settings.saveGameSubtitles.GetCount());
  TGameplayRS read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(settings)));
  EXPECT_EQ(1, read.saveGameSubtitles.GetCount());
  EXPECT_EQ(0, read.defaultGold);
  EXPECT_EQ(10, read.minionsInTower[2]);
  EXPECT_TRUE(read.towerDungeonLocked);
}

TEST_F(ThreadedGameplaySettings, DomainsAreFoundByIndexNameAndMapType) {
  TGameplayRS settings;
  // Domain numbers are one higher than array positions: the tower is 0 and domains[2] is domain 3.
  // The maps are spread so that type 7 occurs in two domains and types 2 and 5 once each.
  settings.tower.name = "Tower";
  settings.domains[2].name = "Wasteland";
  AddMap(settings.tower, "maps\\tower.vmp", 2);
  AddMap(settings.domains[2], "maps\\a.vmp", 7);
  AddMap(settings.domains[2], "maps\\b.vmp", 5);
  AddMap(settings.domains[8], "maps\\c.vmp", 7);
  // Anything outside 1 to 10 gives the tower, never null. A caller therefore cannot tell a wrong
  // index from the tower's own 0.
  for (int32_t index : {0, 11, -1}) EXPECT_EQ(&settings.tower, settings.GetDomainSettings(index)) << index;
  EXPECT_EQ(&settings.domains[9], settings.GetDomainSettings(10));
  EXPECT_EQ(0, settings.FindDomainIndex("Tower"));
  // Names are compared without regard to case. A name that is not found gives -1 and not the
  // tower's 0, unlike the lookup by index.
  EXPECT_EQ(3, settings.FindDomainIndex("WASTELAND"));
  EXPECT_EQ(-1, settings.FindDomainIndex("Marsh"));

  TLocationData location;
  // Type 7 sits in domains 3 and 9, and the later one wins. Kind 2 marks a map in a domain; the
  // tower's type 2 map below gives kind 3.
  ASSERT_EQ(0, settings.LocateMapType(&location, 7));
  EXPECT_EQ(9, location.domain) << "the later of two maps in domain order";
  EXPECT_EQ(0, location.map);
  EXPECT_EQ(2, location.kind);
  ASSERT_EQ(0, settings.LocateMapType(&location, 2));
  EXPECT_EQ(3, location.kind);
  ASSERT_EQ(0, settings.LocateMapType(&location, 5));
  EXPECT_EQ(2, location.kind);
  EXPECT_EQ(1, location.map);
  // Set beforehand so that the failed lookup is seen to reset it: index goes to -1, while kind,
  // domain and map return to 0. Nothing of the previous hit remains.
  location.index = 4;
  EXPECT_EQ(-1, settings.LocateMapType(&location, 9));
  EXPECT_EQ(0, location.kind + location.domain + location.map);
  EXPECT_EQ(-1, location.index);
  // The opposite rule to LocateMapType for the same type: here domain 3 wins over domain 9. Code
  // using both can get two different maps.
  EXPECT_EQ(settings.domains[2].GetMap(0), settings.FindMapByType(7)) << "the first in domain order";
}

TEST_F(ThreadedGameplaySettings, QuestsResolveTheirPlaceThroughTheSystemPack) {
  TGameplayRS* settings = LoadSystemPack();
  ASSERT_NE(nullptr, settings);
  // Domain 2 gets maps 0 to 2, and only the last has a gate, so a gate is found only if domain and
  // map were resolved correctly first.
  for (const char* file : {"a", "b", "c"}) AddMap(settings->domains[1], file, 3);
  Add<TGateSettings>(settings->domains[1].GetMap(2)->gates, "Gate");
  TQuestSettings* lost = Add<TQuestSettings>(settings->quests, "Lost");
  lost->domain.index = 2;
  // Map 5 does not exist among three. The gate index of 0 looks valid, but a gate can only be
  // sought in a map, so both are reset to -1.
  lost->map.index = 5;
  lost->gate.index = 0;
  TQuestSettings* home = Add<TQuestSettings>(settings->quests, "Home");
  // Domain 12 is out of range and follows the rule of the lookup by index, so the quest ends up in
  // the tower.
  home->domain.index = 12;
  TQuestSettings* found = Add<TQuestSettings>(settings->quests, "Found");
  found->domain.index = 2;
  found->map.index = 2;
  found->gate.index = 0;
  // Comes after the domains and quests are filled in, since indexes are turned into pointers at
  // this moment.
  settings->ResolveLinks(&manager_);
  EXPECT_EQ(-1, lost->map.index);
  EXPECT_EQ(nullptr, lost->map.target);
  EXPECT_EQ(-1, lost->gate.index);
  EXPECT_EQ(&settings->tower, home->domain.target);
  EXPECT_EQ(settings->domains[1].GetMap(2)->gates.GetItem(0), found->gate.target);
  // The world reads the data through the engine's manager.
  EXPECT_EQ(&settings->progressionData, static_cast<TKZResourceManager&>(manager_).GetProgressionData());
  EXPECT_TRUE(settings->progressionData.IsAttached());

  // Once resolved, new quests and tasks are resolved as they are made.
  TERef made;
  // The new quest already has its source although it was never added to the list, so the link is
  // made in CreateItem and needs no further resolve.
  settings->quests.CreateItem(made);
  EXPECT_EQ(settings, made.As<TQuestSettings>()->domain.source);
  // Takes the progression data back out of the manager and detaches it, so the manager is not left
  // with a pointer to settings that are no longer in use.
  settings->ReleaseLinks();
  EXPECT_EQ(nullptr, static_cast<TKZResourceManager&>(manager_).GetProgressionData());
  EXPECT_FALSE(settings->progressionData.IsAttached());
}

TEST_F(ThreadedGameplaySettings, AResolvedExpansionStandsInForQuestsDomainsAndCheats) {
  TGameplayRS settings;
  // The settings learn here which manager to ask for an expansion. Resolving them before the
  // expansion exists shows that it is looked up on use and not remembered.
  settings.ResolveLinks(&manager_);
  Add<TQuestSettings>(settings.quests, "Own");
  TExpansionRS expansion;
  Add<TQuestSettings>(expansion.quests, "Extra");
  TERef cheat;
  TECreateObject<TScriptCheatData>(cheat);
  expansion.cheatScripts.Add(cheat.Get());
  expansion.domains[2].name = "Isle";
  expansion.ResolveLinks(&manager_);
  EXPECT_EQ(&expansion, manager_.GetExpansionSettings());

  // Returns the property's word as an address, so the comparisons show which object is handed out
  // and not merely whether the contents agree.
  auto get = [&](const char* name) {
    uintptr_t word = 0;
    EXPECT_TRUE(GetObjectProperty(&settings, name, &word)) << name;
    return reinterpret_cast<const void*>(word);
  };
  EXPECT_EQ(&expansion.quests, get("Quests"));
  EXPECT_EQ(&expansion.tower, get("The Tower"));
  EXPECT_EQ(&expansion.domains[2], get("Domain 3"));
  EXPECT_EQ(&expansion.cheatScripts, get("Script-based QA Cheats"));
  // Buyables and variables stay with the settings' own data; the expansion replaces only some of
  // the properties.
  EXPECT_EQ(&settings.buyables, get("Buyables"));
  EXPECT_EQ(&settings.variables, get("Variables"));
  EXPECT_EQ(&expansion.domains[2], settings.GetDomainSettings(3));
  EXPECT_EQ(3, settings.FindDomainIndex("isle"));
  EXPECT_EQ(&expansion.cheatScripts, settings.GetCheatScripts());
  EXPECT_EQ(settings.quests.GetQuest(0), settings.FindQuestById(1)) << "by id: never the expansion";
  EXPECT_EQ(expansion.quests.GetQuest(0), settings.FindQuestByName("Extra"));
  // The expansion's quests replace the list for lookups by name and are not added to it: while the
  // expansion is resolved, the settings' own quest cannot be found by name.
  EXPECT_EQ(nullptr, settings.FindQuestByName("Own"));

  // A second expansion replaces the first; releasing either clears it.
  TExpansionRS second;
  second.ResolveLinks(&manager_);
  EXPECT_EQ(&second, manager_.GetExpansionSettings());
  // The first expansion is no longer the current one, yet releasing it empties the place the
  // second had taken. From here on the settings use their own data again, although the second has
  // not been released.
  expansion.ReleaseLinks();
  EXPECT_EQ(nullptr, manager_.GetExpansionSettings());
  EXPECT_EQ(&settings.quests, get("Quests"));
  EXPECT_EQ(&settings.domains[2], get("Domain 3"));
  EXPECT_EQ(&settings.cheatScripts, settings.GetCheatScripts());
  EXPECT_EQ(settings.quests.GetQuest(0), settings.FindQuestByName("Own"));
  // By now the manager holds no expansion, so this also covers a release that finds nothing to
  // clear.
  second.ReleaseLinks();
  settings.ReleaseLinks();
}

TEST_F(ThreadedGameplaySettings, LocationsFindTheirMapFileAndAutosave) {
  TGameplayRS settings;
  AddMap(settings.tower, "maps\\first.vmp", 2);
  AddMap(settings.tower, "maps\\second.vmp", 2)->autosaveOnLoad = true;
  // Domain 4 gets five maps, and only the one at position 1 has the Marsh file and autosave. A
  // lookup that is off by one would find neither.
  for (int32_t i = 0; i < 5; ++i) AddMap(settings.domains[3], i == 1 ? "maps\\Marsh.vmp" : "maps\\x.vmp", 3);
  settings.domains[3].GetMap(1)->autosaveOnLoad = true;
  AddMap(settings.domains[5], "maps\\six.vmp", 3);
  AddMap(settings.domains[6], "maps\\seven.vmp", 3);

  TEString error, file;
  TLocationData location;
  // Kind 3 needs no domain or map. It takes the first tower map of its type, which has no
  // autosave, although the second has.
  location.kind = 3;
  EXPECT_EQ(0, GetLocationMapFile(&error, &settings, location, &file));
  EXPECT_STREQ("maps\\first.vmp", file.CStr());
  EXPECT_FALSE(GetLocationAutosave(&settings, location)) << "the first map of the type";

  location.kind = 2;
  location.domain = 4;
  location.map = 7;
  file = "kept";
  // The result is 0 even though map 7 is not among the five. The failure shows only in the error
  // text, and the file keeps its old value, so a caller has to look at the error.
  EXPECT_EQ(0, GetLocationMapFile(&error, &settings, location, &file));
  EXPECT_STREQ("Subdomain with ID 7 not found", error.CStr());
  EXPECT_STREQ("kept", file.CStr());
  EXPECT_FALSE(GetLocationAutosave(&settings, location));

  location.map = 1;
  // A successful call empties the error text left by the previous one, so the same string can be
  // reused.
  EXPECT_EQ(0, GetLocationMapFile(&error, &settings, location, &file));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_STREQ("maps\\Marsh.vmp", file.CStr());
  EXPECT_TRUE(GetLocationAutosave(&settings, location));
  // Kind 0 finds its file through domain and map just as kind 2 does; only the autosave answer
  // differs.
  location.kind = 0;
  EXPECT_EQ(0, GetLocationMapFile(&error, &settings, location, &file));
  EXPECT_STREQ("maps\\Marsh.vmp", file.CStr());
  EXPECT_FALSE(GetLocationAutosave(&settings, location)) << "kind 0 never autosaves";
  location.domain = -1;
  // Reset because the previous call stored the Marsh path. A domain of -1 then leaves the text
  // untouched and still returns 0.
  file = "kept";
  EXPECT_EQ(0, GetLocationMapFile(&error, &settings, location, &file));
  EXPECT_STREQ("kept", file.CStr());

  TLocationData found;
  // Paths are compared without regard to case. The domain found counts from 1, so domains[3] is 4,
  // while the map counts from 0.
  ASSERT_EQ(0, FindLocationByMapFile(&settings, "MAPS\\marsh.VMP", &found));
  EXPECT_EQ(2, found.kind);
  EXPECT_EQ(4, found.domain);
  EXPECT_EQ(1, found.map);
  // Domain 6 is the last one searched, so this hit and the miss on domain 7 fix the limit from
  // both sides.
  ASSERT_EQ(0, FindLocationByMapFile(&settings, "maps\\six.vmp", &found));
  EXPECT_EQ(6, found.domain);
  EXPECT_EQ(-1, FindLocationByMapFile(&settings, "maps\\seven.vmp", &found)) << "domains 7 to 10 are not searched";
  // The previous hit is wiped on a miss. The domain becomes -1 here, whereas a miss in
  // LocateMapType sets it to 0.
  EXPECT_EQ(-1, found.domain);
  EXPECT_EQ(0, found.kind);
}
