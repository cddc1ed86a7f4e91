/*
 * Checks the table that lets an expansion's copy of a file stand in for the game's own. Records
 * built in memory are inserted by priority, activated, then looked up by path, id or index; the
 * last test does the same with real files and the core. A lookup first reduces its path to a
 * lower-cased relative one, then searches the packs in the order they were activated. Inserting
 * alone makes nothing visible, so tests call ActivateAll before they expect a hit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Storage/EFileName.h"
#include "base/Memory/EHeap.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/ETextFile.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/World/KZResourceManager.h"
#include "testsupport/TempGameFolder.h"

using testsupport::TempGameFolder;

namespace {

constexpr char kGame[] = "C:\\Games\\Vorthane II\\";

// A record that lists the given files, made without touching the disk.
TKZContentPackRecord* MakeRecord(int32_t id, std::initializer_list<const char*> files, int32_t priority = 0,
                                 const char* alias = nullptr) {
  // InitRecord copies these settings into the record, so a local that dies on return is enough.
  TEKeyValueFile settings;
  if (alias) settings.ParseLine((std::string("PackAlias = ") + alias).c_str());
  TKZContentPackRecord* record = new TKZContentPackRecord;
  // Has to run before the lines below, because it resets priority to 0 and empties the file list.
  TKZSPContentPackManager::InitRecord(record, id, TELocalizedString::FromUtf8("Pack"), settings);
  record->folder = (std::string(kGame) + "EXPANSION\\Pack" + std::to_string(id) + "\\").c_str();
  for (const char* file : files) record->files.Add(file, 0);
  record->priority = priority;
  return record;
}

// gtest builds the fixture, and manager_ with it, before SetUp, and destroys it after TearDown. So
// manager_ is constructed before StartupBaseLibrary and destroyed after ShutdownBaseLibrary,
// unlike managers local to a test body.
class ContentPack : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    manager_.SetGameFolder(kGame);
  }
  void TearDown() override { ShutdownBaseLibrary(); }

  // The manager owns the record from here on, so tests don't delete it. A failed ASSERT leaves
  // only this helper, and the calling test carries on.
  void Insert(TKZContentPackRecord* record) { ASSERT_EQ(manager_.InsertRecord(record), S_OK); }
  std::string Normalised(const char* path) {
    TEString text(path);
    manager_.NormalisePath(text);
    return text.CStr();
  }
  // Ids in table order, which is by priority and can differ from the order in which packs are
  // searched.
  std::vector<int32_t> TableIds() {
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < manager_.RecordCount(); ++k) ids.push_back(manager_.GetRecord(k)->packId);
    return ids;
  }

  TKZPCSPContentPackManager manager_;
};

TEST_F(ContentPack, NormalisingStripsTheGameFolderAndTheExpansionFolder) {
  // Prefixes are matched without regard to case and only as whole folder names. For the second
  // case the game folder goes first, leaving expansion\pack7\resources\x.rpk, then the expansion
  // folder and the pack's own folder go, leaving resources\x.rpk. "Expansions" and "Vorthane IIb"
  // only begin like a prefix, so they stay.
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Games\\Vorthane II\\Resources\\X.rpk", "resources\\x.rpk"},
      {"c:\\GAMES\\vorthane ii\\EXPANSION\\Pack7\\Resources\\X.rpk", "resources\\x.rpk"},
      {"C:\\Games\\Vorthane II\\expansion\\Pack7", ""},  // the expansion folder itself
      {"C:\\Games\\Vorthane II\\Expansions\\X.rpk", "expansions\\x.rpk"},
      {"C:\\Games\\Vorthane IIb\\X.rpk", "c:\\games\\vorthane iib\\x.rpk"},
      {"D:\\Other\\Resources\\X.rpk", "d:\\other\\resources\\x.rpk"},  // outside: whole, lower-cased
      {"Resources\\X.RPK", "resources\\x.rpk"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Normalised(c.path), c.expected) << c.path;

  // Without a game folder only the expansion prefix of relative paths goes.
  manager_.SetGameFolder("");
  EXPECT_EQ(Normalised("Expansion\\Pack7\\Maps\\A.vmp"), "maps\\a.vmp");
  EXPECT_EQ(Normalised("C:\\Maps\\A.vmp"), "c:\\maps\\a.vmp");
  // A game folder given without its final separator gets one.
  manager_.SetGameFolder("C:\\Games\\Vorthane II");
  EXPECT_EQ(Normalised("C:\\Games\\Vorthane II\\Maps\\A.vmp"), "maps\\a.vmp");
}

TEST_F(ContentPack, OnlyActivePacksSupplyFiles) {
  Insert(MakeRecord(5, {"Resources\\X.rpk", "Maps\\Level1.vmp"}));
  const char* path = "C:\\Games\\Vorthane II\\Resources\\x.RPK";
  // Starts as the unresolved path, so the failed ResolvePath below can be seen to leave its
  // argument untouched, capitals included.
  TEString resolved(path);
  EXPECT_EQ(manager_.GetContentPackId(path), 0);
  EXPECT_EQ(manager_.GetContentFolder(path), nullptr);
  EXPECT_FALSE(manager_.ResolvePath(resolved));
  EXPECT_STREQ(resolved.CStr(), path);
  EXPECT_EQ(manager_.FindRecordIndex(path), -1);

  manager_.ActivateAll();
  EXPECT_TRUE(manager_.IsActive());
  EXPECT_EQ(manager_.GetContentPackId(path), 5);
  EXPECT_STREQ(manager_.GetContentFolder(path), "C:\\Games\\Vorthane II\\EXPANSION\\Pack5\\");
  EXPECT_TRUE(manager_.ResolvePath(resolved));
  // The result is the pack's folder as stored plus the normalised relative path, which is why only
  // the tail is lower-cased.
  EXPECT_STREQ(resolved.CStr(), "C:\\Games\\Vorthane II\\EXPANSION\\Pack5\\resources\\x.rpk");
  // Any expansion folder, in any case, asks for the same relative file.
  EXPECT_EQ(manager_.GetContentPackId("c:\\games\\VORTHANE II\\Expansion\\Other\\maps\\LEVEL1.vmp"), 5);
  // Not listed, or outside the game folder: nothing.
  EXPECT_EQ(manager_.GetContentPackId("C:\\Games\\Vorthane II\\Resources\\Y.rpk"), 0);
  EXPECT_EQ(manager_.GetContentPackId("D:\\Resources\\X.rpk"), 0);
  // A folder that merely contains a listed file is no match; the whole relative path has to be
  // equal.
  EXPECT_EQ(manager_.GetContentPackId("C:\\Games\\Vorthane II\\Resources"), 0);

  manager_.DeactivateAll();
  EXPECT_FALSE(manager_.IsActive());
  EXPECT_EQ(manager_.GetContentPackId(path), 0);
  // Deactivating empties the active list but keeps the record in the table, ready for another
  // ActivateAll.
  EXPECT_EQ(manager_.RecordCount(), 1);
}

TEST_F(ContentPack, TableKeepsDescendingPriorityAndTheFirstActivatedPackWins) {
  Insert(MakeRecord(1, {"Shared.txt", "One.txt"}));
  Insert(MakeRecord(2, {"shared.TXT"}));
  Insert(MakeRecord(3, {"shared.txt", "Three.txt"}, 5));
  Insert(MakeRecord(4, {"Four.txt"}, 0));
  Insert(MakeRecord(6, {"Six.txt"}, -2));
  Insert(MakeRecord(7, {"Seven.txt"}, 5));
  // Equal priorities keep insertion order. Packs 1 and 2 (0) go in as 1, 2; pack 3 (5) moves to
  // the front; 4 (0) lands after 2; 6 (-2) goes last; 7 (5) lands after 3 but ahead of 1.
  EXPECT_EQ(TableIds(), (std::vector<int32_t>{3, 7, 1, 2, 4, 6}));

  manager_.ActivateAll();
  ASSERT_EQ(manager_.ActiveCount(), 6);
  // Packs 1, 2 and 3 all list this file; 3 wins because activation follows table order.
  EXPECT_EQ(manager_.GetContentPackId("C:\\Games\\Vorthane II\\Shared.txt"), 3);
  EXPECT_EQ(manager_.GetContentPackId("C:\\Games\\Vorthane II\\One.txt"), 1);
  EXPECT_EQ(manager_.GetContentPackId("Six.txt"), 6);
  EXPECT_EQ(manager_.FindRecordIndex("Six.txt"), 5);

  EXPECT_STREQ(manager_.FolderOfId(7), "C:\\Games\\Vorthane II\\EXPANSION\\Pack7\\");
  EXPECT_EQ(manager_.FolderOfId(99), nullptr);
  // Pack 2 sits at index 3 of 3, 7, 1, 2, 4, 6.
  EXPECT_EQ(manager_.FindRecordById(2), manager_.GetRecord(3));
  EXPECT_EQ(manager_.FindRecordById(99), nullptr);
  EXPECT_EQ(manager_.GetRecord(6), nullptr);
  EXPECT_EQ(manager_.GetRecord(-1), nullptr);

  // A pack added later goes to the front of the table but is searched only
  // once activated, and then after the packs activated before it.
  Insert(MakeRecord(9, {"Shared.txt", "Nine.txt"}, 9));
  EXPECT_EQ(manager_.GetContentPackId("Nine.txt"), 0);
  // Packs already active keep their places and only 9 is appended, so the search order is now 3,
  // 7, 1, 2, 4, 6, 9 although 9 heads the table.
  manager_.ActivateAll();
  EXPECT_EQ(manager_.GetContentPackId("Nine.txt"), 9);
  EXPECT_EQ(manager_.GetContentPackId("Shared.txt"), 3);
}

// Records the hook calls in order.
class HookedManager : public TKZSPContentPackManager {
 public:
  std::vector<std::string> calls;
  void OnPackActivated(int32_t id) override { calls.push_back("+" + std::to_string(id)); }
  void OnPackDeactivated(int32_t id) override { calls.push_back("-" + std::to_string(id)); }
};

TEST_F(ContentPack, DeactivateThenActivateRestoresTheActiveIdsInOrder) {
  HookedManager manager;
  ASSERT_EQ(manager.InsertRecord(MakeRecord(8, {}, 0, "Raiders")), S_OK);
  ASSERT_EQ(manager.InsertRecord(MakeRecord(9, {}, 0)), S_OK);
  ASSERT_EQ(manager.InsertRecord(MakeRecord(4, {}, 1, "  Northmen ")), S_OK);
  manager.ActivateAll();
  auto aliases = [&manager] {
    std::vector<std::string> out;
    // Runs one step past both ends of the active list: with three packs active k goes from -1 to 3
    // and gives five results, with none active it gives two.
    for (int32_t k = -1; k <= manager.ActiveCount(); ++k) {
      // The marker text shows that a failed call leaves the output string as it was.
      TEString alias("unchanged");
      const HRESULT result = manager.GetPackAlias(k, alias);
      out.push_back(Succeeded(result) ? alias.CStr() : "E_FAIL:" + std::string(alias.CStr()));
    }
    return out;
  };
  // Priority 1 puts pack 4 first, and its alias comes back without the surrounding spaces. The
  // fourth entry is pack 9, which is active but has no alias; the first and last are indexes out
  // of range.
  const std::vector<std::string> expected = {"E_FAIL:unchanged", "Northmen", "Raiders", "E_FAIL:unchanged",
                                             "E_FAIL:unchanged"};
  EXPECT_EQ(aliases(), expected);
  manager.DeactivateAll();
  EXPECT_EQ(manager.ActiveCount(), 0);
  EXPECT_EQ(aliases(), (std::vector<std::string>{"E_FAIL:unchanged", "E_FAIL:unchanged"}));
  manager.ActivateAll();
  EXPECT_EQ(aliases(), expected);
  // Deactivation reports packs in the same order as activation, not in reverse.
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"+4", "+8", "+9", "-4", "-8", "-9", "+4", "+8", "+9"}));

  bool changed = false;
  EXPECT_TRUE(manager.CheckContentChanged(&changed));
  EXPECT_FALSE(changed);
  // Asked again with true, since a call that wrote false would have passed the first check.
  changed = true;
  EXPECT_TRUE(manager.CheckContentChanged(&changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(manager.CheckContentReady());
}

TEST_F(ContentPack, RecordsKeepTheirOwnCopiesOfNameAndSettings) {
  TEKeyValueFile settings;
  settings.ParseLine("PackAlias = Raiders of the North");
  TELocalizedString name = TELocalizedString::FromUtf8("Raiders");
  TKZContentPackRecord* record = new TKZContentPackRecord;
  // Dirty values, so that the checks below prove InitRecord resets them.
  record->priority = 3;
  record->files.Add("stale", 0);
  TKZSPContentPackManager::InitRecord(record, 12, name, settings);
  // Changing both sources after the call would show up in the record if it shared their data.
  settings.Clear();
  name.SetWideText(u"changed");
  EXPECT_EQ(record->packId, 12);
  EXPECT_EQ(record->priority, 0);
  EXPECT_EQ(record->files.GetCount(), 0);
  EXPECT_STREQ(record->displayName.GetText().CStr(), "Raiders");
  TEString alias;
  // Keys are found whatever their case, and the value keeps its inner spaces.
  ASSERT_EQ(record->settings.GetValue("packalias", alias), S_OK);
  EXPECT_STREQ(alias.CStr(), "Raiders of the North");
  // No manager took this record, so the test frees it.
  delete record;
}

TEST_F(ContentPack, TablesAreAllocatedWithTheThreadHeapSwitchedOff) {
  // Made before the test heap is installed, so the records' own memory isn't counted in it.
  TKZContentPackRecord* first = MakeRecord(1, {"a.txt"});
  TKZContentPackRecord* second = MakeRecord(2, {"b.txt"});
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(&heap);
  const int32_t before = heap.GetLiveBlockCount();
  {
    TKZSPContentPackManager manager;
    manager.SetGameFolder("C:\\Some\\Rather\\Long\\Game\\Folder");
    ASSERT_EQ(manager.InsertRecord(first), S_OK);
    ASSERT_EQ(manager.InsertRecord(second), S_OK);
    manager.ActivateAll();
    manager.DeactivateAll();
    manager.ActivateAll();
    // An unchanged count means that neither the game folder, the table nor the active list left a
    // block in the thread's heap.
    EXPECT_EQ(heap.GetLiveBlockCount(), before);
    // Put back inside the scope, so the manager's destructor and the release of its records run
    // under the heap that was current when the records were made.
    SetThreadHeap(previous);
  }
}

TEST_F(ContentPack, ProcessWideManagerIsCreatedOnceAndDestroyed) {
  // Holds only if earlier tests destroyed the process-wide manager they created.
  ASSERT_EQ(GetContentPackManager(), nullptr);
  TKZSPContentPackManager* manager = CreateContentPackManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(dynamic_cast<TKZPCSPContentPackManager*>(manager), nullptr);
  EXPECT_EQ(GetContentPackManager(), manager);
  EXPECT_EQ(CreateContentPackManager(), manager);
  ASSERT_EQ(manager->InsertRecord(MakeRecord(1, {"a.txt"})), S_OK);
  DestroyContentPackManager();  // the records go with it (checked by the leak checker)
  EXPECT_EQ(GetContentPackManager(), nullptr);
  // Destroying when there is no manager is accepted.
  DestroyContentPackManager();
}

TEST(ThreadedContentPack, LookupsRunSafelyWhilePacksAreActivatedAndAdded) {
  // There is no fixture here, so the library is started and stopped by hand; the inner scope
  // destroys the manager before the shutdown.
  StartupBaseLibrary();
  {
    TKZPCSPContentPackManager manager;
    manager.SetGameFolder(kGame);
    ASSERT_EQ(manager.InsertRecord(MakeRecord(1, {"Resources\\X.rpk"})), S_OK);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> hits{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
      readers.emplace_back([&] {
        while (!stop.load()) {
          TEString path("C:\\Games\\Vorthane II\\Resources\\X.rpk");
          if (manager.ResolvePath(path)) {
            EXPECT_STREQ(path.CStr(), "C:\\Games\\Vorthane II\\EXPANSION\\Pack1\\resources\\x.rpk");
            hits.fetch_add(1);
          }
          const int32_t id = manager.GetContentPackId("Resources\\X.rpk");
          // The other packs list only Other.txt, so the answer is pack 1, or 0 while nothing is
          // active.
          EXPECT_TRUE(id == 0 || id == 1);
          TEString alias;
          // The count may be out of date by the time the index is used, and is -1 after the
          // subtraction when no pack is active. Either result is fine, so it is ignored.
          manager.GetPackAlias(manager.ActiveCount() - 1, alias);
          manager.FolderOfId(1);
        }
      });
    }
    for (int round = 0; round < 200; ++round) {
      manager.ActivateAll();
      if (round % 10 == 0) {
        // EXPECT rather than ASSERT: returning early would destroy threads that are still
        // joinable, which ends the process.
        EXPECT_EQ(manager.InsertRecord(MakeRecord(100 + round, {"Other.txt"}, 1, "A")), S_OK);
      }
      manager.DeactivateAll();
    }
    // Leaves pack 1 active for good. Without it the wait below might never end, as readers may
    // have missed every short active spell.
    manager.ActivateAll();
    while (hits.load() == 0) std::this_thread::yield();
    stop.store(true);
    for (std::thread& reader : readers) reader.join();
    // Rounds 0, 10, ... 190 add 20 records to the first one.
    EXPECT_EQ(manager.RecordCount(), 21);
  }
  ShutdownBaseLibrary();
}

}  // namespace

using ThreadedCoreContentPacks = coretest::CoreFixture;

// The process-wide manager takes its game folder from the core, so that the
// packs the core reads resolve to the active expansion's copies.
TEST_F(ThreadedCoreContentPacks, RegisteringListsTheFolderAndResolvesToRealFiles) {
  TempGameFolder folder;
  folder.MakeFile("Game/EXPANSION/Raiders/packdata.ini", "PackAlias=Raiders\n");
  folder.MakeFile("Game/EXPANSION/Raiders/Resources/Units.rpk", "units");
  folder.MakeFile("Game/EXPANSION/Raiders/Maps/Sub/Fjord.vmp", "fjord");
  folder.MakeFile("Game/Resources/Base.rpk", "base");
  TKZSPContentPackManager* manager = CreateContentPackManager();
  ASSERT_NE(manager, nullptr);
  MakeCore();

  TEKeyValueFile settings;
  ASSERT_EQ(settings.Load("C:\\Game\\EXPANSION\\Raiders\\packdata.ini"), S_OK);
  const TELocalizedString name = TELocalizedString::FromUtf8("Raiders");
  // The folder is given without its final separator; the record stores it with one.
  ASSERT_EQ(RegisterContentPack(manager, 21, "C:\\Game\\EXPANSION\\Raiders", name, settings), S_OK);
  EXPECT_EQ(RegisterContentPack(manager, 22, "", name, settings), E_FAIL);
  EXPECT_EQ(RegisterContentPack(manager, 22, nullptr, name, settings), E_FAIL);
  EXPECT_EQ(RegisterContentPack(nullptr, 22, "C:\\", name, settings), E_FAIL);
  // The three refused calls added nothing.
  ASSERT_EQ(manager->RecordCount(), 1);

  const TKZContentPackRecord* record = manager->GetRecord(0);
  EXPECT_STREQ(record->folder.CStr(), "C:\\Game\\EXPANSION\\Raiders\\");
  std::vector<std::string> files;
  for (int32_t k = 0; k < record->files.GetCount(); ++k) files.push_back(record->files.GetItem(k)->CStr());
  // Paths are relative to the pack's folder. Its own files come before those of its subfolders,
  // which are walked to any depth shown here, and packdata.ini is listed like the rest.
  EXPECT_EQ(files, (std::vector<std::string>{"packdata.ini", "Maps\\Sub\\Fjord.vmp", "Resources\\Units.rpk"}));

  manager->ActivateAll();
  TEString alias;
  ASSERT_EQ(manager->GetPackAlias(0, alias), S_OK);
  EXPECT_STREQ(alias.CStr(), "Raiders");
  // The pack finder of the core's resource folder reads the expansion's copy.
  TEString path;
  ResolvePackPath(path, "C:\\Game\\resources\\UNITS.RPK");
  TEStringList lines;
  ASSERT_EQ(LoadTextFileLines(path.CStr(), lines), S_OK) << path.CStr();
  // The content tells which file was opened: only the expansion has a Units.rpk.
  EXPECT_STREQ(lines.GetItem(0)->CStr(), "units");
  TEString map("C:\\Game\\Expansion\\Raiders\\maps\\sub\\fjord.VMP");
  ASSERT_TRUE(manager->ResolvePath(map));
  // The resolved tail is lower-cased while the file on disk is Fjord.vmp, so this also relies on
  // file lookup ignoring case.
  EXPECT_TRUE(FileExists(map.CStr()));
  // A file of the game's own stays where it is.
  TEString own("C:\\Game\\Resources\\Base.rpk");
  EXPECT_FALSE(manager->ResolvePath(own));
  // The core goes before the manager, the reverse of the order they were made in.
  core_.reset();
  DestroyContentPackManager();
}
