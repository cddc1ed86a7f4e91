// The multiplayer map list (entries from the list text and map headers,
// clamps, group tables), the match record and the score-screen helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Math/EHash.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/MapHeaderFile.h"
#include "testsupport/TempGameFolder.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/TabControl.h"

using testsupport::MapHeaderFileBytes;
using testsupport::TempGameFolder;

namespace {

// The defaults pass the clamps unchanged: 10 minutes, 2 to 4 players, mode 1 and no score limit. A
// test sets just the fields it is about, so a difference in the entry comes from those.
struct HeaderValues {
  const char* name = "MP@ARENA";
  int32_t timeLimit = 10;
  int32_t minPlayers = 2;
  int32_t maxPlayers = 4;
  int32_t gameMode = 1;
  int32_t scoreLimit = 0;
  int32_t value39 = 1;
  const char* secondText = "";
};

std::string HeaderFile(const HeaderValues& values) {
  TMapHeader header;
  header.displayName = values.name;
  header.timeLimit = values.timeLimit;
  header.minPlayers = static_cast<uint8_t>(values.minPlayers);
  header.maxPlayers = static_cast<uint8_t>(values.maxPlayers);
  header.gameMode = values.gameMode;
  header.scoreLimit = values.scoreLimit;
  header.value39 = values.value39;
  header.value38 = 7;
  header.secondText = values.secondText;
  return MapHeaderFileBytes(&header);
}

class MapList : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterObjectClass<TMapHeader>();
    // list_ belongs to the test, but the expansion list is process-wide, so it is cleared before
    // and after.
    ClearExpansions(GetExpansionList());
  }
  void TearDown() override { ClearExpansions(GetExpansionList()); }

  // Writes maps/<file> with the header and adds it as one of the game's maps.
  const MapListEntry* Add(const HeaderValues& values, const char* file = "a.vmp") {
    // Returns the new entry, or null if the list did not grow. Entries are held by unique_ptr, so
    // the pointer stays valid while later calls add more. Calls without a file name rewrite the
    // same a.vmp.
    folder_.MakeFile(std::string("maps/") + file, HeaderFile(values));
    const size_t before = list_.entries.size();
    AddMapEntry(0, &list_, file, 0);
    return list_.entries.size() > before ? list_.entries.back().get() : nullptr;
  }

  TempGameFolder folder_;
  MultiplayerMapList list_;
};

TEST_F(MapList, HeaderValuesAreClampedToWhatMatchesSupport) {
  struct Case {
    int32_t timeLimit, minPlayers, maxPlayers, gameMode, value39;
    int32_t wantTime, wantMin, wantMax, wantMode, want39;
  };
  // Time limits go up to the next multiple of 5 and stay within 5 to 30, so 17 gives 20; these are
  // the values MatchDurationOptions lists. Player counts are put in order and held within 2 to 4,
  // so 5 and 6 both become 4.
  const Case cases[] = {
      {17, 4, 2, 1, 5, 20, 2, 4, 1, 5},    // rounded up; players swapped
      {3, 1, 1, 3, -3, 5, 2, 2, 3, 0},     // raised to the minimum; value 39 below 1 gives 0
      {45, 5, 6, 9, 0, 30, 4, 4, 2, 0},    // cut to the maximum; an unknown mode is plunder
      {-1, 0, 255, -2, 1, 5, 2, 4, 2, 1},  // a negative mode too
      {20, 3, 3, 4, 2, 20, 3, 3, 4, 2},    // already in range
  };
  for (const Case& c : cases) {
    HeaderValues values;
    values.timeLimit = c.timeLimit;
    values.minPlayers = c.minPlayers;
    values.maxPlayers = c.maxPlayers;
    values.gameMode = c.gameMode;
    values.value39 = c.value39;
    const MapListEntry* entry = Add(values);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->timeLimit, c.wantTime) << c.timeLimit;
    EXPECT_EQ(entry->minPlayers, c.wantMin) << c.minPlayers;
    EXPECT_EQ(entry->maxPlayers, c.wantMax) << c.maxPlayers;
    EXPECT_EQ(entry->gameMode, c.wantMode) << c.gameMode;
    EXPECT_EQ(entry->value39, c.want39) << c.value39;
    EXPECT_EQ(entry->value38, 7);
  }
}

TEST_F(MapList, ScoreLimitsFollowTheModesRange) {
  // Each range is minimum, maximum, step. Steps count from zero and not from the minimum: in mode
  // 3, 950 drops to 900 (3 x 300), not to 700 (100 + 2 x 300). A value above the maximum becomes
  // the maximum without rounding, so 5000 gives 1000 and not 900. A limit of 0 stays 0 and is not
  // raised to the minimum.
  list_.plunderLimits = {500, 5000, 500};
  list_.deathMatchLimits = {100, 1000, 300};
  struct Case {
    int32_t mode, value, want;
  } const cases[] = {
      {2, 0, 0},       {2, 5001, 5000}, {2, 200, 500},  {2, 1234, 1000}, {3, 950, 900},
      {3, 5000, 1000}, {1, 777, 777},   {4, -5, -5},    {0, 300, 0},     {0, -3, 0},
  };
  // Modes 1 and 4 have no range and keep their value, even -5. In mode 0, 300 gives 0 where
  // plunder would give 500, so the limit follows the header's own mode and not the plunder mode
  // that replaces an unknown one.
  for (const auto& c : cases) {
    HeaderValues values;
    values.gameMode = c.mode;
    values.scoreLimit = c.value;
    const MapListEntry* entry = Add(values);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->scoreLimit, c.want) << "mode " << c.mode << " value " << c.value;
  }
  // A mode without a step keeps the clamped value.
  list_.plunderLimits = {500, 5000, 0};
  EXPECT_EQ(ClampScoreLimit(list_, 2, 1234), 1234);
  EXPECT_EQ(ClampScoreLimit(list_, 2, 9999), 5000);
}

TEST_F(MapList, DisplayKeysWithOneSeparatorJoinTheSystemArea) {
  // A key with one separator lacks its area, so SYSTEM_RPK is put in front. A key with two has an
  // area already, and a key with none is left as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"MP@ARENA", "SYSTEM_RPK@MP@ARENA"},
      {"OTHER@MP@ARENA", "OTHER@MP@ARENA"},
      {"ARENA", "ARENA"},
  };
  for (const auto& [key, want] : cases) {
    HeaderValues values;
    values.name = key;
    const MapListEntry* entry = Add(values);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->displayKey.CStr(), want);
  }
  HeaderValues second;
  second.secondText = "Notes";
  EXPECT_STREQ(Add(second)->secondText.CStr(), "Notes");
  EXPECT_TRUE(Add(HeaderValues())->secondText.IsEmpty());
  HeaderValues unnamed;
  unnamed.name = "";
  EXPECT_EQ(Add(unnamed), nullptr) << "a header without a display name adds nothing";
}

TEST_F(MapList, NamesThatLeaveTheirFolderAreRefused) {
  // x.vmp exists beside the maps folder, and so does maps/sub, so the first two names below lead
  // to a readable file and can fail by their form alone.
  folder_.MakeFile("x.vmp", HeaderFile(HeaderValues()));
  folder_.MakeFile("maps/sub/ok.vmp", HeaderFile(HeaderValues()));
  testsupport::DebugCapture log;
  for (const char* name : {"..\\x.vmp", "sub\\..\\..\\x.vmp", "\\x.vmp", "/x.vmp", "C:\\x.vmp", "C:x.vmp"}) {
    EXPECT_FALSE(AddMapEntry(0, &list_, name, 0)) << name;
    EXPECT_TRUE(log.Contains(kDebugError, name)) << name;
  }
  EXPECT_TRUE(list_.entries.empty());
  EXPECT_TRUE(AddMapEntry(0, &list_, "sub\\ok.vmp", 0));
  // Dots inside a name are accepted, but a whole ".." part is refused even where the path would
  // stay inside its folder.
  EXPECT_TRUE(IsContainedMapPath("a..b\\c.vmp"));
  EXPECT_FALSE(IsContainedMapPath("a\\..\\c.vmp"));
  EXPECT_FALSE(IsContainedMapPath(".."));
}

TEST_F(MapList, TheListFileGivesOneEntryPerNonBlankLine) {
  folder_.MakeFile("maps/one.vmp", HeaderFile(HeaderValues()));
  HeaderValues other;
  other.name = "MP@OTHER";
  folder_.MakeFile("maps/sub/two.vmp", HeaderFile(other));
  // A line longer than any piece it is gathered in.
  const std::string part(200, 'l');
  const std::string longName = part + "\\" + part + "\\" + part + ".vmp";
  folder_.MakeFile("maps/" + part + "/" + part + "/" + part + ".vmp", HeaderFile(HeaderValues()));
  // The text has an empty line, a line of spaces and a tab, and a last line without a line end. A
  // name listed twice gives two entries, so four remain.
  folder_.MakeFile("maps/mpmaps/mpmaps.txt",
                   "one.vmp\r\n\r\n   \t\r\nsub\\two.vmp\r\n" + longName + "\r\none.vmp");
  LoadMapList(&list_, nullptr);
  ASSERT_EQ(list_.entries.size(), 4u);
  EXPECT_STREQ(list_.entries[0]->mapFile.CStr(), "one.vmp");
  EXPECT_STREQ(list_.entries[1]->displayKey.CStr(), "SYSTEM_RPK@MP@OTHER");
  EXPECT_EQ(list_.entries[2]->mapFile.Length(), 606);
  // Equal texts share their checksum; the first entry answers.
  const int32_t checksum = static_cast<int32_t>(Crc32OfString(0xFFFFFFFFu, "one.vmp"));
  EXPECT_EQ(list_.entries[0]->nameChecksum, checksum);
  EXPECT_EQ(list_.entries[3]->nameChecksum, checksum);
  EXPECT_EQ(FindMapEntry(&list_, checksum), list_.entries[0].get());
  EXPECT_EQ(FindMapEntry(&list_, 12345), nullptr);
  EXPECT_EQ(list_.entries[0]->expansion, 0);
  EXPECT_EQ(list_.entries[0]->group, 0);
}

TEST_F(MapList, GroupTablesAreSortedAndHoldTenMaps) {
  testsupport::DebugCapture log;
  std::vector<int32_t> group1;
  for (int32_t i = 0; i < 12; ++i) {
    auto entry = std::make_unique<MapListEntry>();
    // The signs alternate, so the sort has to compare signed values: the table runs from -109 to
    // -101, then from 100 to 108.
    entry->nameChecksum = (i % 2 ? -1 : 1) * (100 + i);
    entry->group = 1;
    entry->mapFile = ("map" + std::to_string(i)).c_str();
    // The ten places go to the first ten entries in list order, and sorting follows. Sorting first
    // would let map11 with -111 push one of them out.
    if (i < 10) group1.push_back(entry->nameChecksum);
    list_.entries.push_back(std::move(entry));
  }
  auto other = std::make_unique<MapListEntry>();
  other->nameChecksum = 5;
  other->group = 7;  // outside the six tables
  list_.entries.push_back(std::move(other));
  // A leftover value that BuildGroupTables must wipe, as no entry has group 3.
  list_.groupTables[3][0] = 99;
  BuildGroupTables(&list_);
  std::sort(group1.begin(), group1.end());
  EXPECT_EQ(std::vector<int32_t>(list_.groupTables[1], list_.groupTables[1] + 10), group1);
  EXPECT_EQ(list_.groupTables[3][0], 0);
  EXPECT_TRUE(log.Contains(kDebugError, "map10"));
  EXPECT_TRUE(log.Contains(kDebugError, "map11"));
  EXPECT_TRUE(HasMapGroup(&list_, 1));
  // HasMapGroup goes by the entries and not the tables, so group 7 is found although no table
  // holds it.
  EXPECT_TRUE(HasMapGroup(&list_, 7));
  EXPECT_FALSE(HasMapGroup(&list_, 0));
}

// A core whose resource manager is the game's, with a system pack.
class MapListCore : public TKZCore {
 public:
  MapListCore() {
    TKZCoreSettings settings;
    settings.basePath = "C:\\";
    settings.openNow = 0;
    // This runs in the constructor's body, where virtual calls already reach this class, so the
    // CreateResourceManager below is the one in force.
    Initialize(settings);
    if (TResourceManager* manager = TResourceManager::From(GetResourceManager())) {
      TERef pack;
      manager->CreateSystemPack(pack);
    }
    // The handler gets the address of statuses, so the core must not be moved or copied. Shutdown
    // runs in the destructor's body, while that vector still exists.
    GetRings().AddMessageHandler(&Record, &statuses);
  }
  ~MapListCore() override { Shutdown(); }
  HRESULT CreateResourceManager(TERef& out) override {
    TECreateObject<TResourceManager>(out);
    return S_OK;
  }
  TSystemResourcePack* Pack() {
    TResourceManager* manager = TResourceManager::From(GetResourceManager());
    return manager ? manager->GetSystemPack() : nullptr;
  }
  std::vector<int32_t> Statuses() {
    // Posted messages are handed to Record here. The swap then empties statuses, so each call
    // returns the codes gathered since the one before.
    GetRings().ProcessMainThreadMessages();
    std::vector<int32_t> out;
    out.swap(statuses);
    return out;
  }
  static void Record(TKZCoreMessage* message, void* context) {
    static_cast<std::vector<int32_t>*>(context)->push_back(message->code);
  }
  std::vector<int32_t> statuses;
};

class ThreadedMapList : public MapList {};

TEST_F(ThreadedMapList, TheSystemPackBlockComesFirstAndMissingListsPostTheDiscError) {
  MapListCore core;
  ASSERT_NE(core.Pack(), nullptr);
  folder_.MakeFile("maps/one.vmp", HeaderFile(HeaderValues()));
  folder_.MakeFile("maps/two.vmp", HeaderFile(HeaderValues()));

  // No block and no file: message 36, an empty list.
  CreateMultiplayerMapList(&core);
  ASSERT_NE(GetMultiplayerMapList(), nullptr);
  EXPECT_TRUE(GetMultiplayerMapList()->entries.empty());
  EXPECT_EQ(core.Statuses(), std::vector<int32_t>{kCoreStatusInstallFileUnreadable});

  // The file, with one map that cannot be read: the entries before it stay.
  folder_.MakeFile("maps/mpmaps/mpmaps.txt", "one.vmp\nmissing.vmp\ntwo.vmp\n");
  CreateMultiplayerMapList(&core);
  // Creating the list again replaces it, so both entries come from this file. Three lines with one
  // unreadable map give two entries and a single message.
  EXPECT_EQ(GetMultiplayerMapList()->entries.size(), 2u);
  EXPECT_EQ(core.Statuses(), std::vector<int32_t>{kCoreStatusInstallFileUnreadable});

  // The pack's block wins over the file.
  const std::string block = "two.vmp\r\n";
  TEDataBuffer& data = core.Pack()->GetMapListData();
  // The buffer has the text's 9 bytes and no terminator is written, so the list reader has to go
  // by the size.
  ASSERT_TRUE(data.Allocate(static_cast<int32_t>(block.size())));
  std::memcpy(data.GetData(), block.data(), block.size());
  CreateMultiplayerMapList(&core);
  ASSERT_EQ(GetMultiplayerMapList()->entries.size(), 1u);
  EXPECT_STREQ(GetMultiplayerMapList()->entries[0]->mapFile.CStr(), "two.vmp");
  EXPECT_TRUE(core.Statuses().empty());
  EXPECT_EQ(GetMultiplayerMapList()->core, &core);
  // The list holds a pointer to core, so it is destroyed before core goes out of scope.
  DestroyMultiplayerMapList();
  EXPECT_EQ(GetMultiplayerMapList(), nullptr);
}

TEST(MatchRecordTest, ResetKeepsTheFirstGameOverCode) {
  MatchRecord record;
  record.active = 1;
  record.timeLimit = 5;
  record.value2 = 4;
  record.scores[3][4] = 9;
  MapListEntry entry;
  record.map = &entry;
  // The first code stays until the record is reset or its codes are cleared, so 8 is dropped here
  // but a code is taken again after either call.
  AddMatchInt(&record, 3);
  AddMatchInt(&record, 8);
  ASSERT_EQ(record.gameOverCodes.GetCount(), 1);
  EXPECT_EQ(record.gameOverCodes.GetAt(0), 3);
  ResetMatchRecord(&record);
  EXPECT_EQ(record.active, 0);
  EXPECT_EQ(record.timeLimit, 0);
  // value2, value4 and value5 reset to -1, so filling the record with zeros is no substitute for
  // ResetMatchRecord.
  EXPECT_EQ(record.value2, -1);
  EXPECT_EQ(record.value4, -1);
  EXPECT_EQ(record.value5, -1);
  EXPECT_EQ(record.scores[3][4], 0);
  EXPECT_EQ(record.map, nullptr);
  EXPECT_EQ(record.gameOverCodes.GetCount(), 0);
  AddMatchInt(&record, 8);
  ClearMatchInts(&record);
  AddMatchInt(&record, 2);
  EXPECT_EQ(record.gameOverCodes.GetAt(0), 2);
  EXPECT_EQ(GetMatchRecord().value2, -1) << "the process-wide record starts reset";
}

TEST(ScoreScreenHelpers, LabelsUnitsAndWindowNames) {
  // The widgets live on the stack. A reference of the test's own keeps their count above zero, so
  // a release elsewhere does not try to delete them.
  TintTabControl selector;
  selector.AddRef();
  selector.SetSelected(1);
  TintLabel label;
  label.AddRef();
  const auto shown = [&] { return std::string(label.text.GetText().CStr()); };
  // Player indices count from 0, so index 1 is PLAYER2. Index 2 has no player and empties the
  // label.
  SetPlayerLabel(&label, 1);
  EXPECT_EQ(shown(), "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER2") << "an untranslated key shows itself";
  SetPlayerLabel(&label, 0);
  EXPECT_EQ(shown(), "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER1");
  SetPlayerLabel(&label, 2);
  EXPECT_TRUE(label.text.IsEmpty());
  // A label has no index of its own: -1 shows the empty label.
  SetPlayerLabel(&label, 0);
  // The label was filled again just before, so the empty text is the work of this call and not
  // left over from index 2.
  SetPlayerLabel(&label, -1);
  EXPECT_TRUE(label.text.IsEmpty());
  TintButton button;
  button.AddRef();
  SetPlayerLabel(&button, 1);
  EXPECT_STREQ(button.text.GetText().CStr(), "SYSTEM_RPK@MP_SCORE_SCREEN@PLAYER2");

  char names[3][32] = {"Anna", "Bert", {}};
  // No terminator fits into the 32 bytes, so FillWidgetList has to stop at the end of the field,
  // and item 2 must come out as exactly 32 characters.
  std::memset(names[2], 'x', 32);  // a name filling its whole field
  selector.AddItemUtf8("old");
  FillWidgetList(&selector, names, 3);
  ASSERT_EQ(selector.GetItemCount(), 3);
  EXPECT_STREQ(selector.GetItem(0)->GetText().CStr(), "Anna");
  // Names are stored as plain text without a key, so they are not treated as dictionary keys.
  EXPECT_TRUE(selector.GetItem(0)->GetKey().IsEmpty());
  EXPECT_EQ(std::string(selector.GetItem(2)->GetText().CStr()), std::string(32, 'x'));
  EXPECT_EQ(selector.GetSelected(), 1) << "filling keeps the selection";

  EXPECT_STREQ(ScoreUnitLabel(2).GetKey().CStr(), "SYSTEM_RPK@GENERIC_STRINGS@GOLD");
  for (int32_t mode : {0, 1, 3, 4}) EXPECT_STREQ(ScoreUnitLabel(mode).GetKey().CStr(), "SYSTEM_RPK@GENERIC_STRINGS@SCORE");
  EXPECT_TRUE(ScoreUnitLabel(5).GetKey().IsEmpty());

  // Modes 1 and 4 share a window. Mode 0 has a score unit but no window, so a caller must expect
  // null.
  EXPECT_STREQ(ResultsWindowName(1), "SurvivalResults");
  EXPECT_STREQ(ResultsWindowName(4), "SurvivalResults");
  EXPECT_STREQ(ResultsWindowName(2), "PillageResults");
  EXPECT_STREQ(ResultsWindowName(3), "DominateResults");
  EXPECT_EQ(ResultsWindowName(0), nullptr);
  EXPECT_EQ(ResultsWindowName(5), nullptr);
}

}  // namespace
