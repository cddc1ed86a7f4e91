// Expansions under "EXPANSION\": the scan, the map-pack descriptor's maps and
// names, and the hand-over to the content-pack manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Math/EHash.h"
#include "base/Text/EDictionary.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "kz/Core/KZContentPack.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/MapHeaderFile.h"
#include "testsupport/TempGameFolder.h"

using testsupport::TempGameFolder;

namespace {

// Gives the bytes of a map file in mode 1. The name must not be empty, since a header without a
// display name adds no map.
std::string MapFile(const char* name) {
  TMapHeader header;
  header.displayName = name;
  header.gameMode = 1;
  return testsupport::MapHeaderFileBytes(&header);
}

// The expansion list, pack notes, map list, content-pack manager and dictionary are reached
// through process-wide accessors. Each test therefore clears or creates them first and undoes that
// at the end, or its packs and texts would show up in the next test.
class Expansions : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterObjectClass<TMapHeader>();
    ClearExpansions(GetExpansionList());
    ClearMapPackNotes();
    CreateMultiplayerMapList(nullptr);
    CreateContentPackManager();
    dictionary_ = TEDictionaryManager::GetInstance();
    language_ = dictionary_->GetLanguage();
  }
  void TearDown() override {
    dictionary_->SetLanguage(language_);
    // Runtime texts outlive a test, and an existing key keeps its text, so a leftover key would
    // hide the name a later test adds.
    if (TEDictionary* runtime = dictionary_->GetRuntimeDictionary())
      for (const std::string& key : addedKeys_) runtime->RemoveItem(key.c_str());
    DestroyContentPackManager();
    DestroyMultiplayerMapList();
    ClearExpansions(GetExpansionList());
    ClearMapPackNotes();
  }

  void Pack(const std::string& folder, const std::string& descriptor) {
    folder_.MakeFile("EXPANSION/" + folder + "/packdata.ini", descriptor);
  }
  std::vector<std::string> Scanned() {
    std::vector<std::string> names;
    for (auto& record : GetExpansionList()) names.push_back(record->folderName.CStr());
    std::sort(names.begin(), names.end());
    return names;
  }
  const std::vector<std::unique_ptr<MapListEntry>>& Maps() { return GetMultiplayerMapList()->entries; }
  // Notes the key for removal in TearDown even when it is not found, then passes the native wide
  // text through a TELocalizedString to compare it as a narrow string.
  std::string RuntimeText(const std::string& key) {
    addedKeys_.push_back(key);
    TEDictionary* runtime = dictionary_->GetRuntimeDictionary();
    TEDictionaryItem* item = runtime ? runtime->FindItem(key.c_str()) : nullptr;
    if (!item) return "<none>";
    TELocalizedString text;
    text.SetWideText(item->native.GetWideText());
    return text.GetText().CStr();
  }
  // Each call overwrites the same file and reloads the same member, so references from two calls
  // name one object. Finish with one descriptor before asking for the next.
  const TEKeyValueFile& Descriptor(const char* text) {
    folder_.MakeFile("descriptor.ini", text);
    EXPECT_GE(descriptor_.Load("descriptor.ini"), 0);
    return descriptor_;
  }

  TempGameFolder folder_;
  TEKeyValueFile descriptor_;
  TEDictionaryManager* dictionary_ = nullptr;
  TEString language_;
  std::vector<std::string> addedKeys_;
};

TEST_F(Expansions, TheScanSkipsMarkedFoldersAndFoldersWithoutDescriptor) {
  EXPECT_EQ(ScanExpansions(GetExpansionList()), -1) << "no EXPANSION folder";
  folder_.MakeFolder("EXPANSION");
  EXPECT_EQ(ScanExpansions(GetExpansionList()), -1) << "no sub-folder";

  Pack("Alpha", "Type=SinglePlayer\n");
  // The mark is ".svn" anywhere in the name: "old.svn" and "x.svnish" are skipped, while plain
  // "svn" has no dot and stays.
  Pack("old.svn", "Type=SinglePlayer\n");
  Pack("x.svnish", "Type=SinglePlayer\n");
  Pack("svn", "Type=SinglePlayer\n");
  folder_.MakeFolder("EXPANSION/Empty");
  EXPECT_EQ(ScanExpansions(GetExpansionList()), 0);
  EXPECT_EQ(Scanned(), (std::vector<std::string>{"ALPHA", "SVN"}));
  const ExpansionRecord* alpha = nullptr;
  for (auto& record : GetExpansionList())
    if (record->folderName == "ALPHA") alpha = record.get();
  ASSERT_NE(alpha, nullptr);
  EXPECT_STREQ(alpha->folderPath.CStr(), "EXPANSION\\ALPHA\\");
  // The checksum is taken over the upper-cased folder name, so a lookup has to use "ALPHA" and not
  // "Alpha" as the folder was created.
  EXPECT_EQ(alpha->nameChecksum, static_cast<int32_t>(Crc32OfString(0xFFFFFFFFu, "ALPHA")));
  EXPECT_EQ(FindExpansion(GetExpansionList(), alpha->nameChecksum), alpha);
  EXPECT_EQ(FindExpansion(GetExpansionList(), 1), nullptr);

  // A second scan replaces the list.
  Pack("Beta", "Type=SinglePlayer\n");
  EXPECT_EQ(ScanExpansions(GetExpansionList()), 0);
  EXPECT_EQ(Scanned(), (std::vector<std::string>{"ALPHA", "BETA", "SVN"}));
}

TEST_F(Expansions, FoldersDifferingInCaseShareNameAndChecksum) {
  Pack("pack", "Type=SinglePlayer\nA=1\n");
  Pack("PACK", "Type=SinglePlayer\nA=2\n");
  ASSERT_EQ(ScanExpansions(GetExpansionList()), 0);
  ASSERT_EQ(GetExpansionList().size(), 2u);
  EXPECT_EQ(GetExpansionList()[0]->folderName, GetExpansionList()[1]->folderName);
  EXPECT_EQ(GetExpansionList()[0]->nameChecksum, GetExpansionList()[1]->nameChecksum);
  // Both records stay in the list, but a lookup by the shared checksum stops at the first, so
  // FindExpansion cannot reach the second.
  EXPECT_EQ(FindExpansion(GetExpansionList(), GetExpansionList()[1]->nameChecksum), GetExpansionList()[0].get());
}

TEST_F(Expansions, MultiplayerPacksAddTheirMapsTextsAndFiles) {
  // Key names match regardless of case, but the type's value is compared exactly: "Multiplayer"
  // adds maps and "multiplayer" below does not. Map3 leads to the x.vmp written in the game
  // folder. Because that file exists, its absence from the list shows a refusal and not a failed
  // read.
  Pack("MapPack", "type = Multiplayer\nuniversalmappackid=1\nnummaps= 3\nMap1=arena.vmp\nMap2=maps\\cave.vmp\n"
                  "Map3=..\\..\\x.vmp\nNumStrings=1\nStringID1=DLC@MAPS@ARENA\nNameEnglish1=Arena\n");
  folder_.MakeFile("EXPANSION/MapPack/arena.vmp", MapFile("DLC@ARENA"));
  folder_.MakeFile("EXPANSION/MapPack/maps/cave.vmp", MapFile("DLC@CAVE"));
  folder_.MakeFile("x.vmp", MapFile("DLC@ESCAPE"));
  Pack("Lower", "Type=multiplayer\nUniversalMapPackID=2\nNumMaps=1\nMap1=arena.vmp\n"
                "NumStrings=1\nStringID1=DLC@MAPS@LOWER\nNameEnglish1=Lower\n");
  folder_.MakeFile("EXPANSION/Lower/arena.vmp", MapFile("DLC@LOWER"));
  Pack("Untyped", "NumStrings=1\nStringID1=DLC@MAPS@UNTYPED\nNameEnglish1=Untyped\n");
  // The language decides which name is taken from a descriptor, so it is set before
  // ProcessExpansions runs.
  dictionary_->SetLanguage("ENGLISH");

  testsupport::DebugCapture log;
  ASSERT_EQ(ScanExpansions(GetExpansionList()), 0);
  ProcessExpansions(GetExpansionList());

  const int32_t mapPack = static_cast<int32_t>(Crc32OfString(0xFFFFFFFFu, "MAPPACK"));
  ASSERT_EQ(Maps().size(), 2u) << "the lower-case type adds no maps; \"..\" is refused";
  EXPECT_STREQ(Maps()[0]->displayKey.CStr(), "SYSTEM_RPK@DLC@ARENA");
  EXPECT_STREQ(Maps()[1]->mapFile.CStr(), "maps\\cave.vmp");
  // An entry carries the checksum of its pack's folder name as expansion and UniversalMapPackID as
  // group. The same checksum is the record id in the content-pack manager.
  EXPECT_EQ(Maps()[0]->expansion, mapPack);
  EXPECT_EQ(Maps()[0]->group, 1);
  EXPECT_TRUE(HasMapGroup(GetMultiplayerMapList(), 1));
  EXPECT_TRUE(log.Contains(kDebugError, "..\\..\\x.vmp"));
  EXPECT_TRUE(IsMapPack1Present());
  EXPECT_STREQ(GetMapPack1Name().CStr(), "MAPPACK");

  // Texts do not depend on the type: the pack with the lower-case type and the one without a type
  // add theirs too.
  EXPECT_EQ(RuntimeText("DLC@MAPS@ARENA"), "Arena");
  EXPECT_EQ(RuntimeText("DLC@MAPS@LOWER"), "Lower");
  EXPECT_EQ(RuntimeText("DLC@MAPS@UNTYPED"), "Untyped");

  // Every pack is registered, with its folder and files.
  TKZSPContentPackManager* packs = GetContentPackManager();
  ASSERT_EQ(packs->RecordCount(), 3);
  TKZContentPackRecord* record = packs->FindRecordById(mapPack);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->folder.CStr(), "EXPANSION\\MAPPACK\\");
  EXPECT_GE(record->files.IndexOf("maps\\cave.vmp"), 0);
  EXPECT_STREQ(record->displayName.GetWideText() ? TELocalizedString(record->displayName).GetText().CStr() : "",
               "MAPPACK");
}

TEST_F(Expansions, DescriptorCountsAndNames) {
  folder_.MakeFile("EXPANSION/P/a.vmp", MapFile("M@A"));
  folder_.MakeFile("EXPANSION/P/b.vmp", MapFile("M@B"));
  Pack("P", "Type=SinglePlayer\n");
  ASSERT_EQ(ScanExpansions(GetExpansionList()), 0);
  // ReadMapPack is given this checksum and not a folder, so the scan has to run first.
  const int32_t pack = GetExpansionList()[0]->nameChecksum;

  // Id 0: no map, though three are listed.
  EXPECT_EQ(ReadMapPack(Descriptor("UniversalMapPackID=0\nNumMaps=3\nMap1=a.vmp\nMap2=a.vmp\nMap3=a.vmp\n"),
                        pack),
            0);
  EXPECT_TRUE(Maps().empty());
  EXPECT_FALSE(IsMapPack1Present());
  // Two announced, one key: one map.
  ReadMapPack(Descriptor("UniversalMapPackID=3\nNumMaps=2\nMap1=b.vmp\n"), pack);
  ASSERT_EQ(Maps().size(), 1u);
  EXPECT_EQ(Maps()[0]->group, 3);
  // Counts out of range or unreadable read 0; a huge count stops at the keys there are.
  for (const char* count : {"4000000000", "-4000000000", "many", "", "99999999999999999999"})
    ReadMapPack(Descriptor(("UniversalMapPackID=3\nNumMaps=" + std::string(count) + "\nMap1=a.vmp\n").c_str()),
                pack);
  // 4000000000 does not fit a signed 32-bit number and reads 0, just as "many" does, so a.vmp is
  // not added and the one entry is still b.vmp.
  EXPECT_EQ(Maps().size(), 1u);
  ReadMapPack(Descriptor("UniversalMapPackID=3\nNumMaps=2000000000\nMap1=a.vmp\n"), pack);
  EXPECT_EQ(Maps().size(), 2u);

  // Parsing skips a leading space, takes a sign and stops at the first character that is no digit,
  // so "-7x" is -7. D is one above INT32_MAX and reads 0, while E is exactly INT32_MIN and is
  // kept. The missing F also reads 0, so a zero does not prove that a key exists.
  const TEKeyValueFile& numbers = Descriptor("A= 42\nB=-7x\nC=+5\nD=2147483648\nE=-2147483648\n");
  EXPECT_EQ(ReadDescriptorNumber(numbers, "a"), 42);
  EXPECT_EQ(ReadDescriptorNumber(numbers, "B"), -7);
  EXPECT_EQ(ReadDescriptorNumber(numbers, "C"), 5);
  EXPECT_EQ(ReadDescriptorNumber(numbers, "D"), 0);
  EXPECT_EQ(ReadDescriptorNumber(numbers, "E"), INT32_MIN);
  EXPECT_EQ(ReadDescriptorNumber(numbers, "F"), 0);

  // Names follow the dictionary's language; an existing key keeps its text.
  dictionary_->SetLanguage("GERMAN");
  // There is no fall-back to English: text 1 has just an English name and is left out under
  // GERMAN. Text 3 has a name but no StringID3, so there is no key to store it under.
  ReadMapPackStrings(Descriptor("NumStrings=3\nStringID1=T@S@ONE\nNameEnglish1=One\nStringID2=T@S@TWO\n"
                                "NameGerman2=Zwei\nNameEnglish3=Drei\n"));
  EXPECT_EQ(RuntimeText("T@S@ONE"), "<none>");
  EXPECT_EQ(RuntimeText("T@S@TWO"), "Zwei");
  ReadMapPackStrings(Descriptor("NumStrings=1\nStringID1=T@S@TWO\nNameGerman1=Anders\n"));
  EXPECT_EQ(RuntimeText("T@S@TWO"), "Zwei");
  // The descriptor has no name for this language, and again the English one is not used instead.
  dictionary_->SetLanguage("KLINGON");
  ReadMapPackStrings(Descriptor("NumStrings=1\nStringID1=T@S@THREE\nNameEnglish1=Three\n"));
  EXPECT_EQ(RuntimeText("T@S@THREE"), "<none>");
  dictionary_->SetLanguage("FRENCH");
  // Byte E9 is é in code page 1252 and comes back as the two UTF-8 bytes C3 A9.
  ReadMapPackStrings(Descriptor("NumStrings=1\nStringID1=T@S@FOUR\nNameFrench1=Quatre \xE9t\xE9\n"));
  EXPECT_EQ(RuntimeText("T@S@FOUR"), "Quatre \xC3\xA9t\xC3\xA9") << "names are in the ANSI code page";
}

}  // namespace
