// The game's packs: the fourteen further libraries, the system pack's
// members and archive, its texts, minion-name counts and particle map, and
// the game resource manager's system-pack operations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "base/Text/EDictionary.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/tests/TableClasses.h"
#include "kz/Core/KZLanguageLoad.h"
#include "render/Effects/REParticles.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/LanguageSheet.h"
#include "testsupport/TempGameFolder.h"

using testsupport::Sheet;
using testsupport::TempGameFolder;

namespace {

// Carries no data of its own: it writes nothing and reports size 0, so the tests below judge it by
// how many resources a library holds, not by contents.
class TPackTestResource : public TEResource {
  TE_CLASS_INFO(TPackTestResource, TEResource, 0x46fff8)

 public:
  void SerializeData(TEStorageStream*) override {}
  int32_t GetDataSize() override { return 0; }
};

// An old system pack: library 25 empty under id 39 and kept under id 79.
class TOldSystemPack : public TResourcePack {
  // The number has to differ from the one given to TPackTestResource, as both classes live in the
  // same program.
  TE_CLASS_INFO(TOldSystemPack, TResourcePack, 0x46fff9)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    // The normal fields go first, so a reader meets library 25's own id 39 before the old id 79
    // that follows it here.
    TResourcePack::SerializeFields(stream);
    stream->SerializeEmbedded(&old, this, TSystemResourcePack::kOldLibrary25Id);
  }
  // Not registered with the pack as a built-in library. It is reached only through SerializeFields
  // above, so what a test adds to it ends up under id 79 alone.
  TKZResourcePackLibrary old;
};

// The local reference ends with this function, while the callers count the resource in the library
// afterwards, so the library must hold it on its own by then.
void AddTestResource(TELibrary* library, const char* name) {
  TERef ref;
  ref.Adopt(new TPackTestResource);
  library->AddResource(static_cast<TEResource*>(ref.Get()), name);
}

// The pending particle map and the core dictionary manager are shared by the whole process, not
// owned by a pack. A test that leaves something in either can change what the next one sees.
class SystemPack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test of the fixture, so registering the same classes again has to be
    // harmless.
    RegisterObjectClass<TPackTestResource>();
    RegisterObjectClass<TKZResourcePackLibrary>();
    RegisterResourceManagerClasses();
    settingstest::RegisterSettingsTableClasses();
    // Freed here and again in TearDown: a map left pending would be swapped into the first pack a
    // test reads, and the exchange checks would see foreign bytes.
    PendingParticleMapData().Free();
  }
  void TearDown() override { PendingParticleMapData().Free(); }

  static std::string Pending() {
    // The string is built from pointer and size, so zero bytes inside the map are kept and
    // compared too.
    TEDataBuffer& data = PendingParticleMapData();
    return std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize()));
  }
  static void SetPending(const std::string& bytes) {
    TEDataBuffer& data = PendingParticleMapData();
    // Allocates exactly the bytes given; an empty string skips the copy, so no pointer is used for
    // a block of size 0.
    data.Allocate(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(data.GetData(), bytes.data(), bytes.size());
  }
  static std::string Block(TEDataBuffer& data) {
    return std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize()));
  }
  // A text is loaded when its first key answers.
  static bool Knows(const char* key) {
    // A new probe for each call, so the answer reflects what the manager holds now and not an
    // earlier translation. Keys are asked in lower case as sheet@scene@key: the sheet
    // System_Quests answers to "system_quests@scene@key".
    TELocalizedString probe;
    probe.SetManager(GetCoreDictionaryManager());
    probe.SetKey(key);
    probe.Translate();
    return probe.IsFound();
  }
};

TEST_F(SystemPack, GamePackRegistersFourteenLibrariesAndArchivesThem) {
  TResourcePack pack;
  for (int32_t i = 0; i < TResourcePack::kLibraryCount; ++i) {
    ASSERT_NE(pack.GetGameLibrary(i), nullptr);
    EXPECT_EQ(pack.GetGameLibrary(i)->GetLibraryNumber(), 16 + i);
    // Index and number name the same object: index 4 is number 20, index 13 is number 29.
    EXPECT_EQ(pack.GetBuiltInLibrary(16 + i), pack.GetGameLibrary(i));
  }
  // A second library under a taken number is refused.
  TERef extra;
  extra.Adopt(new TKZResourcePackLibrary);
  // Number 20 is already held by index 4, so the answer must be negative.
  EXPECT_LT(pack.AddBuiltInLibrary(extra.As<TKZResourcePackLibrary>(), 20), 0);

  pack.AssignPackNumber(3);
  EXPECT_STREQ(pack.GetGameLibrary(0)->GetName().CStr(), "400");  // 16 + 3 x 128
  // Index 13 is the last library; a loop that stopped one short when writing or reading would lose
  // this resource.
  AddTestResource(pack.GetGameLibrary(13), "last");
  TResourcePack back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(pack)));
  EXPECT_EQ(back.GetGameLibrary(13)->GetResources().GetCount(), 1);
  // 29 + 3 x 128 = 413. No pack number was assigned to this second pack, so the name can only have
  // come through the archive.
  EXPECT_STREQ(back.GetGameLibrary(13)->GetName().CStr(), "413");
}

TEST_F(SystemPack, MembersStartInResolveOrderWithDetailNames) {
  TSystemResourcePack pack;
  TResourceSettingsList& list = pack.GetSettingsList();
  // Position in this list is the resolve order, so moving a member changes behaviour. The four
  // detail levels take 7 to 10 and the end-game settings close the list at 23.
  ASSERT_EQ(list.GetCount(), 24);
  EXPECT_EQ(list.GetSettings(0), &pack.GetGameplaySettings());
  EXPECT_EQ(list.GetSettings(1), &pack.GetMinionSettings());
  EXPECT_EQ(list.GetSettings(7), &pack.GetDetailLevel(0));
  EXPECT_EQ(list.GetSettings(10), &pack.GetDetailLevel(3));
  EXPECT_EQ(list.GetSettings(21), &pack.GetScannerSettings());
  EXPECT_EQ(list.GetSettings(23), &pack.GetEndGameSettings());
  EXPECT_STREQ(pack.GetCharacterSettings().GetDisplayName().CStr(), "Characters");
  ASSERT_NE(pack.GetPhysicsMaterialLibrary(), nullptr);
  // The cast only lets the two addresses be compared; the library under 48 has another type and
  // must not be used through this pointer.
  EXPECT_EQ(pack.GetBuiltInLibrary(48), reinterpret_cast<TKZResourcePackLibrary*>(pack.GetPhysicsMaterialLibrary()));

  // Read from an archive without ids 60-99 (a plain game pack's).
  TResourcePack plain;
  ASSERT_TRUE(testsupport::ReadArchive(pack, testsupport::WriteArchive(plain)));
  const char* names[] = {"Detail Level Low", "Detail Level Medium", "Detail Level High", "Detail Level X360"};
  // The archive had nothing for the detail levels, yet each must still carry its own name after
  // the read.
  for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(pack.GetDetailLevel(i).GetDisplayName().CStr(), names[i]);
}

TEST_F(SystemPack, OldLibrary25IsReadOnlyWhenEmpty) {
  // Two resources kept under id 79, one under id 39.
  TOldSystemPack old;
  // These go into the extra library, so id 39 stays empty for the first read.
  AddTestResource(&old.old, "a79");
  AddTestResource(&old.old, "b79");
  {
    TSystemResourcePack pack;
    ASSERT_TRUE(testsupport::ReadArchive(pack, testsupport::WriteArchive(old)));
    // Index 9 is library 25. Id 39 gave nothing, so both resources from id 79 are taken.
    EXPECT_EQ(pack.GetGameLibrary(25 - 16)->GetResources().GetCount(), 2);
  }
  AddTestResource(old.GetGameLibrary(25 - 16), "a39");
  TSystemResourcePack pack;
  ASSERT_TRUE(testsupport::ReadArchive(pack, testsupport::WriteArchive(old)));
  // With one resource under id 39 the old id is ignored. A merge would give 3 and a replacement 2.
  EXPECT_EQ(pack.GetGameLibrary(25 - 16)->GetResources().GetCount(), 1);
}

TEST_F(SystemPack, ResolvingTwiceAnswersMinusOneAndReleasingTwiceToo) {
  TSystemResourcePack pack;
  EXPECT_EQ(pack.Lock(), 0);
  EXPECT_EQ(pack.Lock(), -1);
  // The refused second call must leave bit 0 set, so the pack still counts as locked and the first
  // Unlock succeeds.
  EXPECT_EQ(pack.GetLockBits() & 1u, 1u);
  EXPECT_EQ(pack.Unlock(), 0);
  EXPECT_EQ(pack.Unlock(), -1);
  pack.Lock();  // the destructor releases
}

TEST_F(SystemPack, ParticleMapIsExchangedOnReadAndCopiedOnWrite) {
  TempGameFolder folder;
  folder.MakeFile("Resources/Shared/Particles.cpt", "FILE");
  TResourcePack plain;
  const std::vector<uint8_t> without86 = testsupport::WriteArchive(plain);
  {
    TSystemResourcePack pack;
    SetPending("RRRR");
    // The pack holds no map yet, so it loads "FILE" and then swaps: the pending side gets "FILE"
    // and the pack keeps the "RRRR" that was there.
    ASSERT_TRUE(testsupport::ReadArchive(pack, without86));
    EXPECT_EQ(Pending(), "FILE");
    EXPECT_EQ(Block(pack.GetParticleMapData()), "RRRR");
    // Now the pack already holds "RRRR", so the file is not loaded again and the swap simply turns
    // both sides round.
    ASSERT_TRUE(testsupport::ReadArchive(pack, without86));
    EXPECT_EQ(Pending(), "RRRR");
    EXPECT_EQ(Block(pack.GetParticleMapData()), "FILE");
  }
  {
    // With nothing pending, the second read loads the file afresh.
    PendingParticleMapData().Free();
    TSystemResourcePack pack;
    ASSERT_TRUE(testsupport::ReadArchive(pack, without86));
    // The swap handed over "FILE" and got an empty block back, which is what makes the next read
    // go to the file.
    EXPECT_EQ(pack.GetParticleMapData().GetSize(), 0);
    // Changing the file between the two reads tells a fresh load from a reused one.
    folder.MakeFile("Resources/Shared/Particles.cpt", "NEW!");
    ASSERT_TRUE(testsupport::ReadArchive(pack, without86));
    EXPECT_EQ(Pending(), "NEW!");
  }
  {
    // Saving twice writes the same bytes and leaves the render engine a copy.
    TSystemResourcePack pack;
    SetPending("RRRR");
    // Writing does not swap. The pack loads the file, and the pending "RRRR" is replaced by a copy
    // while the pack keeps its own; a swap would make the second archive differ from the first.
    const std::vector<uint8_t> first = testsupport::WriteArchive(pack);
    const std::vector<uint8_t> second = testsupport::WriteArchive(pack);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Block(pack.GetParticleMapData()), "NEW!");
    EXPECT_EQ(Pending(), "NEW!");
    TSystemResourcePack back;
    ASSERT_TRUE(testsupport::ReadArchive(back, first));
    EXPECT_EQ(Pending(), "NEW!");
  }
}

TEST_F(SystemPack, MinionNamesRunOnAcrossColours) {
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  // 5 brown names (0-4), red 5-7, a red key 0 that must never be asked, and
  // green starting past a gap.
  const std::string sheet =
      Sheet("Minion_Names", {{"Brown", "0", "a"}, {"Brown", "1", "b"}, {"Brown", "2", "c"}, {"Brown", "3", "d"},
                             {"Brown", "4", "e"}, {"Red", "0", "x"}, {"Red", "5", "f"}, {"Red", "6", "g"},
                             {"Red", "7", "h"}, {"Green", "9", "z"}});
  const TEString name =
      dictionaries->LoadDictionaryFromMemory(sheet.c_str(), static_cast<int32_t>(sheet.size()), true, "n", false);
  ASSERT_FALSE(name.IsEmpty());
  TSystemResourcePack pack;
  pack.CountMinionNames();
  // Numbering is shared by the colours and each count stops at the first missing number. Brown
  // finds 0 to 4, so red starts at 5 and finds 5, 6 and 7.
  EXPECT_EQ(pack.GetMinionNameCount(TSystemResourcePack::kBrown), 5);
  // Starting red again at 0 would find "x", miss 1 and answer 1 instead of 3.
  EXPECT_EQ(pack.GetMinionNameCount(TSystemResourcePack::kRed), 3);
  // The next number is 8, which green lacks; its 9 is never reached.
  EXPECT_EQ(pack.GetMinionNameCount(TSystemResourcePack::kGreen), 0);
  EXPECT_EQ(pack.GetMinionNameCount(TSystemResourcePack::kBlue), 0);
  dictionaries->UnloadDictionary(name.CStr());
  pack.CountMinionNames();
  // A recount starts from nothing, so with the sheet gone the earlier 5 must not linger.
  EXPECT_EQ(pack.GetMinionNameCount(TSystemResourcePack::kBrown), 0);
}

// A language file carrying a sheet with one text.
void PackText(TKZResourcePackLanguageFile& file, const TempGameFolder& folder, const char* area) {
  const std::string relative = std::string("packed/") + area + ".xml";
  folder.MakeFile(relative, Sheet(area, {{"Scene", "Key", "packed"}}));
  // The load needs the real path in the temporary folder; only afterwards is the file given its
  // game path. A failed ASSERT here leaves this helper only, and the calling test goes on.
  ASSERT_TRUE(file.LoadFile(("C:\\packed\\" + std::string(area) + ".xml").c_str()));
  file.SetFileName((std::string("Language\\Resources\\") + area + ".xml").c_str());
}

TEST_F(SystemPack, MountUsesPackedTextsElseLooseFilesAndUnmountUnloadsAll) {
  TempGameFolder folder;
  TERef managerRef;
  managerRef.Adopt(new TResourceManager);
  auto* manager = managerRef.As<TResourceManager>();
  TERef packRef;
  packRef.Adopt(new TSystemResourcePack);
  auto* pack = packRef.As<TSystemResourcePack>();
  // The packed texts must be in place before AddPack, because mounting is what loads them.
  PackText(pack->GetLanguageFile(TSystemResourcePack::kSystemQuests), folder, "System_Quests");
  PackText(pack->GetLanguageFile(TSystemResourcePack::kTutorialGamepad), folder, "TutorialMessages_Gamepad");
  PackText(pack->GetLanguageFile(TSystemResourcePack::kTutorialMouse), folder, "TutorialMessages_Mouse");
  // No packed copy: the loose file is read.
  folder.MakeFile("Language/Tower_GeneralMessages.xml", Sheet("Tower_GeneralMessages", {{"Scene", "Key", "loose"}}));
  folder.MakeFile("Language/Resources/Loading_Screen_Mouse.xml",
                  Sheet("Loading_Screen_Mouse", {{"Scene", "Key", "loose"}}));

  ASSERT_EQ(manager->AddPack(pack), S_OK);
  EXPECT_EQ(manager->GetSystemPack(), pack);
  EXPECT_TRUE(Knows("system_quests@scene@key"));
  // Once its dictionary is loaded, the packed bytes of this text are let go.
  EXPECT_TRUE(pack->GetLanguageFile(TSystemResourcePack::kSystemQuests).IsReleased());
  EXPECT_TRUE(Knows("tower_generalmessages@scene@key"));
  EXPECT_FALSE(pack->GetLooseDictionaryName(TSystemResourcePack::kTowerMessages).IsEmpty());
  // Missing everywhere: nothing loaded, nothing to unload.
  EXPECT_TRUE(pack->GetLooseDictionaryName(TSystemResourcePack::kCredits).IsEmpty());
  // Gamepad scheme first.
  EXPECT_TRUE(Knows("tutorialmessages_gamepad@scene@key"));
  EXPECT_FALSE(Knows("tutorialmessages_mouse@scene@key"));
  EXPECT_FALSE(Knows("loading_screen_mouse@scene@key"));

  // Switching the scheme unloads one set and loads the other, here the tutorial text from the pack
  // and the loading-screen text from its loose file.
  manager->SetMouseControl(1);
  EXPECT_TRUE(Knows("tutorialmessages_mouse@scene@key"));
  EXPECT_FALSE(Knows("tutorialmessages_gamepad@scene@key"));
  EXPECT_TRUE(Knows("loading_screen_mouse@scene@key"));
  manager->SetMouseControl(0);
  // The gamepad text has no loose file, so its packed bytes must outlast the first load for it to
  // come back here.
  EXPECT_TRUE(Knows("tutorialmessages_gamepad@scene@key"));
  EXPECT_FALSE(Knows("tutorialmessages_mouse@scene@key"));
  EXPECT_FALSE(Knows("loading_screen_mouse@scene@key"));
  // The same scheme again touches nothing.
  GetCoreDictionaryManager()->UnloadDictionary(
      pack->GetLanguageFile(TSystemResourcePack::kTutorialGamepad).GetDictionaryName().CStr());
  manager->SetMouseControl(0);
  // The text was unloaded by hand just before, so a reload on an unchanged scheme would make the
  // key answer again.
  EXPECT_FALSE(Knows("tutorialmessages_gamepad@scene@key"));

  EXPECT_EQ(manager->UnloadSystemPack(), 0);
  EXPECT_EQ(manager->GetSystemPack(), nullptr);
  EXPECT_FALSE(Knows("system_quests@scene@key"));
  EXPECT_FALSE(Knows("tower_generalmessages@scene@key"));
  // The test's own reference keeps the pack alive after unmounting, so its cleared name can still
  // be read.
  EXPECT_TRUE(pack->GetLooseDictionaryName(TSystemResourcePack::kTowerMessages).IsEmpty());
  EXPECT_EQ(manager->UnloadSystemPack(), -1);
}

TEST_F(SystemPack, LocateFilesReadsEveryTextAndReportsMissingOnes) {
  TempGameFolder folder;
  const char* files[] = {"Language/Resources/System_Quests.xml",          "Language/Tower_GeneralMessages.xml",
                         "Language/Resources/TutorialMessages_Mouse.xml", "Language/Resources/TutorialMessages_Gamepad.xml",
                         "Language/Resources/FE_Credits(PC).xml",         "Language/Resources/Minion_Names.xml",
                         "Language/Resources/Loading_Screen_Mouse.xml",   "Language/Resources/Loading_Screen_Gamepad.xml"};
  // Each file holds its own path as content, so the bytes read show which file they came from.
  for (const char* file : files) folder.MakeFile(file, file);
  TSystemResourcePack pack;
  pack.LocateFiles(1);  // the engine pack's own file is not there
  TKZResourcePackLanguageFile& credits = pack.GetLanguageFile(TSystemResourcePack::kCredits);
  // Flag 1 selects the "(PC)" credits, which is entry 4.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(credits.GetData())), files[4]);

  // Without the plain credits file, flag 0 still reads the seven others.
  TSystemResourcePack second;
  // One missing file makes the result false but must not stop the rest from being read.
  EXPECT_FALSE(second.LocateFiles(0));
  EXPECT_EQ(second.GetLanguageFile(TSystemResourcePack::kCredits).GetSize(), 0);
  EXPECT_GT(second.GetLanguageFile(TSystemResourcePack::kLoadingScreenGamepad).GetSize(), 0);
  EXPECT_GT(second.GetLanguageFile(TSystemResourcePack::kSystemQuests).GetSize(), 0);
}

TEST_F(SystemPack, ManagerCreatesSavesLoadsAndUnloadsTheSystemPack) {
  TempGameFolder folder;
  // Saving the settings writes the progression file into "Resources".
  folder.MakeFolder("Resources");
  TERef managerRef;
  managerRef.Adopt(new TResourceManager);
  auto* manager = managerRef.As<TResourceManager>();
  EXPECT_EQ(manager->GetBroadcastTarget(), nullptr);
  EXPECT_LT(manager->SaveSystemPack("C:\\System.spk"), 0);

  TERef created;
  ASSERT_EQ(manager->CreateSystemPack(created), 0);
  auto* first = created.As<TSystemResourcePack>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPackNumber(), 0);
  EXPECT_STREQ(first->GetGameLibrary(0)->GetName().CStr(), "16");
  TERef again;
  // A second create is refused and leaves the first pack in place as system pack and broadcast
  // target.
  EXPECT_EQ(manager->CreateSystemPack(again), -1);
  EXPECT_EQ(manager->GetSystemPack(), first);
  EXPECT_EQ(manager->GetBroadcastTarget(), first);
  AddTestResource(first->GetGameLibrary(2), "kept");
  ASSERT_EQ(manager->SaveSystemPack("C:\\System.spk"), S_OK);

  // Loading replaces the created pack with the one read.
  ASSERT_EQ(manager->LoadSystemPack("C:\\System.spk"), S_OK);
  TSystemResourcePack* loaded = manager->GetSystemPack();
  ASSERT_NE(loaded, nullptr);
  // The first pack is still held by "created", so its address cannot have been reused and the
  // comparison is meaningful.
  EXPECT_NE(loaded, first);
  EXPECT_EQ(loaded->GetGameLibrary(2)->GetResources().GetCount(), 1);
  EXPECT_GE(manager->GetLoadedPacks().IndexOf(loaded), 0);
  EXPECT_EQ(loaded->GetResourceManager(), manager);

  // A failed load leaves no system pack.
  EXPECT_LT(manager->LoadSystemPack("C:\\Missing.spk"), 0);
  EXPECT_EQ(manager->GetSystemPack(), nullptr);
  EXPECT_EQ(manager->GetLoadedPacks().GetCount(), 0);
}

TEST_F(SystemPack, ExpansionPackHoldsItsSettingsUnderId60) {
  TExpansionSystemPack pack;
  ASSERT_EQ(pack.GetSettingsList().GetCount(), 1);
  EXPECT_EQ(pack.GetSettingsList().GetSettings(0), &pack.GetExpansionSettings());
  EXPECT_EQ(pack.Lock(), 0);
  EXPECT_EQ(pack.Lock(), -1);
  TExpansionSystemPack back;
  // The pack is written while still locked, and the archive must read back all the same.
  EXPECT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(pack)));
}

TEST_F(SystemPack, MalformedArchivesNeverCrash) {
  TSystemResourcePack pack;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(pack);
  TSystemResourcePack whole;
  ASSERT_TRUE(testsupport::ReadArchive(whole, bytes));
  // Starts with an empty archive and cuts at every seventh length; none reaches the full size, so
  // each read must fail.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    SCOPED_TRACE(n);
    TSystemResourcePack partial;
    EXPECT_FALSE(testsupport::ReadArchive(partial, bytes.data(), n)) << "a cut archive is no success";
    // What could be read is a pack that stores and reads back whole.
    TSystemResourcePack again;
    EXPECT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(partial)));
  }
  std::vector<uint8_t> flipped = bytes;
  for (size_t i = 0; i < flipped.size(); i += 13) {
    SCOPED_TRACE(i);
    // The damage adds up: by the third pass bytes 0, 13 and 26 are all changed.
    flipped[i] ^= 0x5a;
    TSystemResourcePack damaged;
    // The result is ignored because a changed byte may still read as a valid value; what counts is
    // that the pack can be stored and read afterwards.
    testsupport::ReadArchive(damaged, flipped);
    TSystemResourcePack again;
    EXPECT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(damaged)));
  }
}

// A loader reads system packs while pools set up and take the pending map:
// the hand-over is one exchange under the lock, so every pool that takes a
// map takes a whole one and no map is lost.
TEST(ThreadedSystemPack, PoolsTakeTheParticleMapWhileALoaderReadsPacks) {
  // This test does not use the fixture, so it registers the classes and frees the pending map
  // itself.
  RegisterObjectClass<TKZResourcePackLibrary>();
  RegisterResourceManagerClasses();
  TempGameFolder folder;
  // The length is given because the header ends in a zero byte, which a plain C string would drop.
  // With the 16 bytes added below, the file is 21 bytes long and holds one frame.
  std::string map("CPT\x01\x00", 5);
  map.append(16, '\x7f');
  folder.MakeFile("Resources/Shared/Particles.cpt", map);
  PendingParticleMapData().Free();
  TResourcePack plain;
  const std::vector<uint8_t> without86 = testsupport::WriteArchive(plain);

  constexpr int32_t kReads = 200;
  std::atomic<bool> loaded{false};
  std::thread loader([&] {
    TSystemResourcePack pack;
    // One pack is reused for all reads, so maps keep passing back and forth between it and the
    // pending side while the pools take them.
    for (int32_t i = 0; i < kReads; ++i) testsupport::ReadArchive(pack, without86);
    loaded = true;
  });
  int32_t taken = 0;
  bool whole = true;
  // If the loader ends before a pool has taken a map, the loop goes on: the last read leaves one
  // pending, so the next try can succeed.
  while (!loaded.load() || taken == 0) {
    TREParticles pool;
    // Any answer but 0 means this pool took no map; that is normal here and only leads to another
    // try.
    if (pool.LoadParticleMap(nullptr) == 0) {
      ++taken;
      // Stays false once a single pool has seen a wrong frame count or wrong bytes; the comparison
      // skips the 5 header bytes.
      whole = whole && pool.pool.frameCount == 1 && std::memcmp(pool.FrameTable().GetFrames(), map.data() + 5, 16) == 0;
    }
  }
  loader.join();
  EXPECT_GT(taken, 0);
  EXPECT_TRUE(whole);
  PendingParticleMapData().Free();
}

}  // namespace
