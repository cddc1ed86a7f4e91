// The game's save slots through the engine core's file thread: slot files,
// the index, the completion codes and the order of the steps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Client/SaveGameManager.h"
#include "game/Settings/Campaign/Game.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using namespace coretest;
using testsupport::ByteFixture;
using testsupport::TempGameFolder;

namespace {

// Completion codes in the order they arrived.
struct Codes {
  std::vector<int32_t> codes;
  // Matches the manager's callback signature; self is the Codes object passed along with the
  // callback, so one test can keep separate lists for separate requests.
  static void Record(int32_t code, void* self) { static_cast<Codes*>(self)->codes.push_back(code); }
  // Empties the list as it returns it, so each check sees just the codes since the last Take.
  std::vector<int32_t> Take() {
    std::vector<int32_t> out;
    out.swap(codes);
    return out;
  }
};

// Installs the global content pack manager with the given packs for as long as the object lives.
// Two must not overlap, since the first destructor would take away the manager the other one
// relies on; tests that change the packs use a scope for this.
class InstalledPacks {
 public:
  explicit InstalledPacks(std::initializer_list<std::pair<int32_t, const char*>> packs) {
    TKZSPContentPackManager* manager = CreateContentPackManager();
    for (const auto& pack : packs) {
      TKZContentPackRecord* record = new TKZContentPackRecord;
      TKZSPContentPackManager::InitRecord(record, pack.first, TELocalizedString::FromUtf8(pack.second), TEKeyValueFile());
      EXPECT_EQ(S_OK, manager->InsertRecord(record));
    }
  }
  ~InstalledPacks() { DestroyContentPackManager(); }
};

// Runs a save manager against a real core and a temporary folder. Requests are started on the
// manager and finish while the test pumps, when the core's messages reach the manager through
// ToManager.
class ThreadedSaveSlots : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    SetNetworkTickFeedEnabled(false);
    // Slot files and index entries name their objects by class id, so the classes are registered
    // before anything is read.
    RegisterSaveGameClasses();
    RegisterCampaignStateClasses();
    folder_.MakeFolder("Game/Saves");
    MakeCore();
    client_.Adopt(new TClient);
    manager_.Adopt(new TSaveGameManager);
    manager()->Initialize(client());
    // The manager hears of the core's messages through this handler alone. The core gets a plain
    // pointer, so the handler has to be removed before that manager is released.
    core_->AddMessageHandler(&ToManager, manager());
  }
  void TearDown() override {
    // Must come before the release below, while manager() still gives the pointer that was
    // registered. The core can be null if setup stopped early.
    if (core_) core_->RemoveMessageHandler(&ToManager, manager());
    manager_.ReleaseRef();
    client_.ReleaseRef();
    CoreFixture::TearDown();
  }
  static void ToManager(TKZCoreMessage* message, void* context) {
    static_cast<TSaveGameManager*>(context)->HandleCoreMessage(message);
  }
  // Looked up at each call, so tests that put a new manager into manager_ reach the new one from
  // then on.
  TSaveGameManager* manager() { return static_cast<TSaveGameManager*>(manager_.Get()); }
  TClient* client() { return static_cast<TClient*>(client_.Get()); }
  // Waits until the pending request has reported.
  bool WaitReported() {
    // Both conditions are needed: the manager must be idle and the callback must have been used
    // up. For a request without a callback the second holds from the start and only IsBusy counts.
    return PumpUntil([&] { return !manager()->IsBusy() && !manager()->HasCallback(); });
  }
  bool HasFile(const std::string& name) { return Exists("Game/Saves/" + name); }
  bool Exists(const std::string& relative) { return access(folder_.Host(relative).c_str(), F_OK) == 0; }
  // A new game with the play time and the value the index takes.
  static TERef Game(float playTime, int32_t value) {
    TERef ref;
    TGame* game = new TGame;
    ref.Adopt(game);
    game->playTime = playTime;
    game->value = value;
    return ref;
  }
  static TGame* AsGame(const TERef& ref) { return static_cast<TGame*>(ref.Get()); }
  // Saves a new game into the slot and waits for the end. The completion code stays in codes_, so
  // a test that checks later codes takes this one first. A failed ASSERT here leaves this helper
  // only, not the calling test.
  void Save(int32_t slot, float playTime, int32_t value) {
    manager()->SelectSlot(nullptr, slot, false, nullptr);
    TERef game = Game(playTime, value);
    // The local reference keeps the game alive until the wait below is over.
    manager()->SaveGameToSlot(AsGame(game), &Codes::Record, &codes_);
    ASSERT_TRUE(WaitReported());
  }

  TempGameFolder folder_;
  TERef client_;
  TERef manager_;
  Codes codes_;
};

}  // namespace

TEST(SaveSlots, SlotFileNames) {
  struct Case {
    // The file number is the slot plus one. Slots outside 0 to 9 fall back to slot 0's name, so a
    // caller that did not check the range first would reach slot 0's file.
    int32_t slot;
    const char* name;
  } cases[] = {{0, "slot1.vsg"}, {4, "slot5.vsg"}, {9, "slot10.vsg"}, {10, "slot1.vsg"}, {-1, "slot1.vsg"}};
  for (const Case& c : cases) EXPECT_STREQ(TSaveGameManager::SaveSlotFileName(c.slot).CStr(), c.name) << c.slot;
}

TEST_F(ThreadedSaveSlots, StateIsZeroUntilTheIndexIsAskedThenBusyThenReady) {
  EXPECT_EQ(manager()->GetState(), 0);
  EXPECT_EQ(manager()->GetSaveMessageWindow().textKey, std::string(TSaveGameManager::kSaveMessageKey));
  EXPECT_EQ(manager()->GetSaveMessageWindow().displaySeconds, 3.0f);
  // LoadSaveIndex takes no callback of its own, so it is set beforehand.
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->LoadSaveIndex(TSaveGameManager::kIndexFileName);
  // Checked before any pumping: the state is busy as soon as the request is made.
  EXPECT_EQ(manager()->GetState(), 3);
  ASSERT_TRUE(WaitReported());
  // Ready even though the read failed: a missing index counts as an empty one.
  EXPECT_EQ(manager()->GetState(), 2);
  // No index file yet: the read fails with 1.
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{1});
}

TEST_F(ThreadedSaveSlots, SlotNineSavesToSlotTenAndTheIndexDescribesTheSave) {
  InstalledPacks packs({{21, "Dungeons"}});
  // Kind 2 makes the entry's title the current location's name.
  client()->locationKind = 2;
  client()->currentLocation.name = "SYSTEM_RPK@LEVELS@SPREE";
  Save(9, 125.5f, 77);
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});

  // The slot file: version 1 and the class id big-endian, the tag "VSG".
  const std::string slot = folder_.HostBytes("Game/Saves/slot10.vsg");
  // Twelve bytes: four for the version, three for the tag, a zero and four for the class id.
  const ByteFixture header = ByteFixture().BE32(1).Tag("VSG").U8(0).BE32(TGame::kClassId);
  ASSERT_GE(slot.size(), header.size());
  EXPECT_EQ(0, slot.compare(0, header.size(), std::string(header.data(), header.data() + header.size())));
  // Slot 9 is the last valid one; a file of this name would mean it had been treated as out of
  // range.
  EXPECT_FALSE(HasFile("slot1.vsg"));

  const std::string index = folder_.HostBytes("Game/Saves/SaveInfo.vsi");
  const ByteFixture indexHeader = ByteFixture().BE32(1).Tag("VSI").U8(0);
  ASSERT_GE(index.size(), indexHeader.size());
  EXPECT_EQ(0, index.compare(0, 8, std::string(indexHeader.data(), indexHeader.data() + 8)));
  TKZSaveGameIndexList read;
  // Parses the bytes on disk, so the checks below cover what was written and not just the
  // manager's copy in memory.
  ASSERT_EQ(0, ReadSaveIndexImage(index.data(), static_cast<int32_t>(index.size()), &read));
  ASSERT_EQ(read.GetCount(), 1);
  const TKZSaveGameIndex* entry = read.GetEntry(0);
  EXPECT_EQ(entry->slotNumber, 9);
  EXPECT_STREQ(entry->title.GetKey().CStr(), "SYSTEM_RPK@LEVELS@SPREE");
  EXPECT_EQ(entry->gameFloat, 125.5f);
  EXPECT_EQ(entry->gameNumber, 77);
  EXPECT_EQ(entry->buildStamp, 803763);
  // The save time comes from the clock, so only a lower bound can be checked.
  EXPECT_GE(entry->saveTime.year, 2020);
  ASSERT_EQ(entry->contentPackIds.GetCount(), 1);
  EXPECT_EQ(entry->contentPackIds.GetAt(0), 21);
  EXPECT_STREQ(entry->contentPackNames.GetItem(0)->CStr(), "Dungeons");

  // The whole index file from the field table (the save time and the
  // translated location taken from what was read back).
  const TEDateTime& t = entry->saveTime;
  // Fields at their default 0 are not stored (midnight, a full minute...).
  testsupport::ArchiveChunk date;
  const int32_t dateFields[] = {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
  // Year to millisecond take fields 10 to 16. A save at 12:00:00.250 leaves out 14 and 15, the
  // minute and the second.
  for (int32_t i = 0; i < 7; ++i)
    if (dateFields[i] != 0) date.Int(10 + i, dateFields[i]);
  testsupport::ArchiveChunk fields;
  // Built in ascending field order, as the comparison is byte for byte. The pack ids in field 18
  // are a count (22) followed by the raw values (23).
  fields.Int(10, 9)
      .Chunk(13, date)
      .Chunk(14, testsupport::ArchiveChunk().String(20, "SYSTEM_RPK@LEVELS@SPREE"))
      .Float(15, 125.5f)
      .Int(16, 77)
      .Int(17, 803763)
      .Chunk(18, testsupport::ArchiveChunk().Int(22, 1).Raw(23, ByteFixture().I32(21)))
      .StringList(20, {"Dungeons"});
  // The translated title follows the same rule as the date: an empty one is not stored.
  if (!entry->titleText.IsEmpty()) fields.String(22, entry->titleText.CStr());
  // The list is one chunk holding its entries as numbered objects; the single save is object 0.
  const testsupport::ArchiveChunk list =
      testsupport::ArchiveChunk().Chunk(1, testsupport::ArchiveChunk().Object(0, TKZSaveGameIndex::kClassId, fields));
  const ByteFixture file = ByteFixture().Append(indexHeader).Append(list.Fixture());
  // Comparing the whole file also catches an extra, missing or reordered field, which the checks
  // on single fields above would let through.
  EXPECT_EQ(std::vector<uint8_t>(index.begin(), index.end()), file.Vector());

  // The saved game became current and the notices ran.
  EXPECT_NE(manager()->GetCurrentGame(), nullptr);
  ASSERT_NE(manager()->GetPreparedEntry(), nullptr);
  EXPECT_EQ(manager()->GetPreparedEntry()->slotNumber, 9);
  TSaveMessageWindow& notice = manager()->GetSaveMessageWindow();
  EXPECT_EQ(notice.shows, 1);
  EXPECT_TRUE(notice.IsHideRequested()) << "the notice stays its minimum time";
  EXPECT_STREQ(client()->messageKey.CStr(), TSaveGameManager::kGameSavedKey);
  EXPECT_EQ(client()->messageLineSeconds, 6.0f);
}

TEST_F(ThreadedSaveSlots, LocationKindsNameTheLocationAndEveryOtherFieldIsAlwaysFilled) {
  struct Case {
    int32_t kind;
    const char* key;
  } cases[] = {{2, "SYSTEM_RPK@LEVELS@SPREE"}, {1, "SYSTEM_RPK@GENERIC_STRINGS@TOWER"},
               {5, "SYSTEM_RPK@GENERIC_STRINGS@TOWER"}, {0, ""}, {7, ""}};
  // Set for all cases, so the empty titles of kinds 0 and 7 show that the kind decides and not
  // whether a name is there.
  client()->currentLocation.name = "SYSTEM_RPK@LEVELS@SPREE";
  int32_t value = 1;
  for (const Case& c : cases) {
    client()->locationKind = c.kind;
    // The same slot is written each time with a new value (play time 10, then 20, up to 50), so
    // anything left over from the save before would show.
    Save(3, 10.0f * value, value);
    EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0}) << c.kind;
    const TKZSaveGameIndex* entry = manager()->GetSlotEntry(3);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->title.GetKey().CStr(), c.key) << c.kind;
    // The entry describes this save, not an earlier one.
    EXPECT_EQ(entry->gameNumber, value) << c.kind;
    EXPECT_EQ(entry->gameFloat, 10.0f * value) << c.kind;
    ++value;
  }
}

TEST_F(ThreadedSaveSlots, SavingTwiceKeepsOneEntryWithTheSecondSave) {
  Save(2, 1.0f, 1);
  Save(2, 2.0f, 2);
  EXPECT_EQ(codes_.Take(), (std::vector<int32_t>{0, 0}));
  // The second save replaces the slot's entry instead of adding another.
  ASSERT_EQ(manager()->GetIndex().GetCount(), 1);
  EXPECT_EQ(manager()->GetSlotEntry(2)->gameNumber, 2);

  // After a restart the index lists the slot and the slot loads.
  TERef fresh;
  fresh.Adopt(new TSaveGameManager);
  // Done before manager_ changes: afterwards manager() would give the new object, and the old
  // pointer would stay registered with the core.
  core_->RemoveMessageHandler(&ToManager, manager());
  manager_ = fresh;
  manager()->Initialize(client());
  core_->AddMessageHandler(&ToManager, manager());
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->LoadSaveIndex(TSaveGameManager::kIndexFileName);
  ASSERT_TRUE(WaitReported());
  ASSERT_TRUE(manager()->HasSlotEntry(2));
  // LoadSlot takes no slot number; it loads the one selected here.
  manager()->SelectSlot(nullptr, 2, false, nullptr);
  // Set again because finishing the index request used up the first callback.
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->LoadSlot();
  ASSERT_TRUE(WaitReported());
  // One code for reading the index and one for loading the slot.
  EXPECT_EQ(codes_.Take(), (std::vector<int32_t>{0, 0}));
  TEObject* loaded = manager()->GetCurrentGame();
  ASSERT_TRUE(loaded && loaded->IsKindOf(TGame::kClassId));
  EXPECT_EQ(static_cast<TGame*>(loaded)->value, 2);
  EXPECT_EQ(manager()->GetPreparedEntry()->gameNumber, 2);
}

TEST_F(ThreadedSaveSlots, SlotsOutsideZeroToNineEndWithOneAndTouchNoFile) {
  TERef game = Game(1.0f, 1);
  // The nearest values outside the range on either side.
  for (int32_t slot : {10, -1}) {
    manager()->SelectSlot(nullptr, slot, false, nullptr);
    manager()->SaveGameToSlot(AsGame(game), &Codes::Record, &codes_);
    // The save before has already ended and cleared the callback, so the load needs it again.
    manager()->SetCallback(&Codes::Record, &codes_);
    manager()->LoadSlot();
    manager()->DeleteSlot(&Codes::Record, slot, &codes_);
    // No pumping happens before this check: the range is tested before any work goes to the file
    // thread.
    EXPECT_EQ(codes_.Take(), (std::vector<int32_t>{1, 1, 1})) << slot;
    EXPECT_FALSE(manager()->IsBusy());
  }
  // Keeping the current game in such a slot ends the same way.
  Save(0, 1.0f, 1);
  codes_.Take();
  manager()->SelectSlot(&Codes::Record, 10, true, &codes_);
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{1});
  // The refused selection leaves the current slot as it was.
  EXPECT_EQ(manager()->GetCurrentSlot(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !manager()->IsBusy(); }));
  EXPECT_TRUE(HasFile("slot1.vsg"));
  // slot11 and slot0 are the names that adding one to 10 and -1 would give.
  EXPECT_FALSE(HasFile("slot11.vsg"));
  EXPECT_FALSE(HasFile("slot0.vsg"));
  EXPECT_EQ(manager()->GetIndex().GetCount(), 1);
}

TEST_F(ThreadedSaveSlots, KeepingTheCurrentGameWritesItToTheNewSlotAndCopiesItsEntry) {
  Save(0, 4.0f, 40);
  codes_.Take();
  // With keep set, selecting a slot is also a save: the current game is written to slot 5, so the
  // code arrives only after pumping.
  manager()->SelectSlot(&Codes::Record, 5, true, &codes_);
  EXPECT_EQ(manager()->GetPreviousSlot(), 0);
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  EXPECT_TRUE(HasFile("slot6.vsg"));
  ASSERT_NE(manager()->GetSlotEntry(5), nullptr);
  // The value comes from the entry of slot 0, whose own entry remains, hence the count of two
  // below.
  EXPECT_EQ(manager()->GetSlotEntry(5)->gameNumber, 40);
  EXPECT_EQ(manager()->GetIndex().GetCount(), 2);

  // Without keeping, a callback ends the request at once and the next game
  // starts without a current one.
  manager()->SelectSlot(&Codes::Record, 6, false, &codes_);
  // Nothing is written in this case, so the code is there without pumping.
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  EXPECT_EQ(manager()->GetCurrentGame(), nullptr);
  EXPECT_EQ(manager()->GetPreparedEntry(), nullptr);
  // Keeping with no current game is the same as not keeping.
  manager()->SelectSlot(&Codes::Record, 7, true, &codes_);
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  // The current game kind without a current game reports 5.
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->SaveCurrentGameToSlot(7);
  // Unlike the range check, this failure is reported through the pumped path, so the test has to
  // wait for it.
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{5});
}

TEST_F(ThreadedSaveSlots, ASlotMissingAPackIsNotLoaded) {
  {
    // The inner scope ends this set of packs before the next one is installed.
    InstalledPacks packs({{21, "Dungeons"}, {22, "Heroes"}});
    Save(1, 1.0f, 1);
  }
  InstalledPacks packs({{22, "Heroes"}});
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->LoadSlot();
  // The 0 is left from the save. The 7 comes at once, since the packs are checked against the
  // index entry before the slot file is read.
  EXPECT_EQ(codes_.Take(), (std::vector<int32_t>{0, 7}));
  ASSERT_EQ(manager()->GetMissingPacks().GetCount(), 1);
  // Pack 21 is no longer installed, so its name can only come from the list stored with the save.
  EXPECT_STREQ(manager()->GetMissingPacks().GetItem(0)->CStr(), "Dungeons");
  // A slot without an entry: 7 as well.
  manager()->SelectSlot(nullptr, 8, false, nullptr);
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->LoadSlot();
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{7});
  // The new attempt clears the list, so the code 7 of a slot without an entry can be told from
  // that of a missing pack.
  EXPECT_EQ(manager()->GetMissingPacks().GetCount(), 0);
}

TEST_F(ThreadedSaveSlots, DeletingDropsTheEntryOnlyOnceTheFileIsGone) {
  // Slots 3 and 4 are the files slot4.vsg and slot5.vsg.
  Save(3, 1.0f, 1);
  Save(4, 1.0f, 2);
  codes_.Take();
  // The file is deleted: the entry goes and the index is written.
  manager()->DeleteSlot(&Codes::Record, 3, &codes_);
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  EXPECT_FALSE(HasFile("slot4.vsg"));
  EXPECT_FALSE(manager()->HasSlotEntry(3));

  // The file already gone: the delete fails, the entry still goes.
  ASSERT_EQ(0, ::remove(folder_.Host("Game/Saves/slot5.vsg").c_str()));
  manager()->DeleteSlot(&Codes::Record, 4, &codes_);
  ASSERT_TRUE(WaitReported());
  // What counts is that the file is gone, not that this request removed it.
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  EXPECT_FALSE(manager()->HasSlotEntry(4));
  TKZSaveGameIndexList read;
  const std::string index = folder_.HostBytes("Game/Saves/SaveInfo.vsi");
  // Read from disk to show that the index was written again after the entries went.
  ASSERT_EQ(0, ReadSaveIndexImage(index.data(), static_cast<int32_t>(index.size()), &read));
  EXPECT_EQ(read.GetCount(), 0);

  // No entry and no file: the request ends with 0 all the same.
  manager()->DeleteSlot(&Codes::Record, 6, &codes_);
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
}

TEST_F(ThreadedSaveSlots, AFailedDeleteOfAFileStillThereKeepsTheEntry) {
  Save(2, 1.0f, 1);
  codes_.Take();
  // The slot's name is taken by a folder that cannot be deleted as a file.
  ASSERT_EQ(0, ::remove(folder_.Host("Game/Saves/slot3.vsg").c_str()));
  // Making a file inside turns slot3.vsg, the name of slot 2's file, into a folder, so the delete
  // fails while the path still exists.
  folder_.MakeFile("Game/Saves/slot3.vsg/inner");
  manager()->DeleteSlot(&Codes::Record, 2, &codes_);
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{1});
  // Dropping the entry here would hide something that still occupies the slot's name.
  EXPECT_TRUE(manager()->HasSlotEntry(2));
}

TEST_F(ThreadedSaveSlots, ASecondSaveWhileTheFirstIsWrittenGetsThreeAndTheFirstCompletes) {
  // A separate list for the refused requests, so their codes cannot be mistaken for the first
  // save's.
  Codes second;
  manager()->SelectSlot(nullptr, 0, false, nullptr);
  TERef first = Game(1.0f, 11);
  TERef other = Game(2.0f, 22);
  manager()->SaveGameToSlot(AsGame(first), &Codes::Record, &codes_);
  // Still 0 because the index was never asked for: a slot being written does not show as state 3.
  EXPECT_EQ(manager()->GetState(), 0);
  manager()->SaveGameToSlot(AsGame(other), &Codes::Record, &second);
  manager()->SelectSlot(&Codes::Record, 4, true, &second);
  manager()->DeleteSlot(&Codes::Record, 4, &second);
  // Each refused request answers its own callback at once and leaves that of the running save in
  // place.
  EXPECT_EQ(second.Take(), (std::vector<int32_t>{3, 3, 3}));
  // The refused selection must not move the slot while a save into it is under way.
  EXPECT_EQ(manager()->GetCurrentSlot(), 0);
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  // 11 is the first game's value; 22 would mean the refused save had taken its place.
  EXPECT_EQ(manager()->GetSlotEntry(0)->gameNumber, 11);
  EXPECT_EQ(manager()->GetIndex().GetCount(), 1);
}

TEST_F(ThreadedSaveSlots, TheCallbackIsClearedBeforeItRunsAndFullPathsKeepDrives) {
  // Calls back into the manager from inside its callback. Were the callback still set at that
  // point, each finish would start another and the calls would never end.
  struct Again {
    TSaveGameManager* manager;
    int32_t calls = 0;
    static void Run(int32_t, void* self) {
      Again* again = static_cast<Again*>(self);
      ++again->calls;
      // Reports once, even when the callback finishes again.
      again->manager->FinishWithCode(9);
    }
  } again{manager()};
  manager()->SetCallback(&Again::Run, &again);
  manager()->FinishWithCode(4);
  EXPECT_EQ(again.calls, 1);
  EXPECT_FALSE(manager()->HasCallback());
  // A bare name is put into the save folder, while a path with a drive is returned unchanged.
  EXPECT_STREQ(manager()->FullPath("slot2.vsg").CStr(), "C:\\Game\\Saves\\slot2.vsg");
  EXPECT_STREQ(manager()->FullPath("D:\\x.vsg").CStr(), "D:\\x.vsg");
}

TEST_F(ThreadedSaveSlots, ContentPacksMoveTheSavesToTheExpansionFolder) {
  // Without packs there is nothing to switch to.
  EXPECT_FALSE(manager()->UseExpansionFolder());
  // Written to the normal folder first, so there is a save to carry over.
  Save(0, 1.0f, 1);
  InstalledPacks packs({{21, "Dungeons"}});
  GetContentPackManager()->ActivateAll();
  ASSERT_TRUE(manager()->UseExpansionFolder());
  EXPECT_STREQ(manager()->GetSaveFolder().CStr(), "C:\\Game\\Saves- Expansion\\");
  // The list in memory is empty after the switch although the slot file is present in the new
  // folder.
  EXPECT_EQ(manager()->GetIndex().GetCount(), 0);
  EXPECT_TRUE(Exists("Game/Saves- Expansion/slot1.vsg"));
  // The result tells whether this call switched the folder, not which one is in use, so a second
  // call gives false.
  EXPECT_FALSE(manager()->UseExpansionFolder());
}

// A save into slot 1 (number 0) outlives its manager: a new one (the next
// start of the program) reads the index through the file thread, lists the
// slot and loads the game from "slot1.vsg".
TEST_F(ThreadedSaveSlots, ASavedSlotIsListedAndLoadsAfterARestart) {
  Save(0, 42.5f, 9);
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  EXPECT_TRUE(HasFile("slot1.vsg"));
  EXPECT_TRUE(HasFile("SaveInfo.vsi"));

  // The old manager has to be unregistered before Adopt replaces it, while manager() still points
  // to it.
  core_->RemoveMessageHandler(&ToManager, manager());
  manager_.Adopt(new TSaveGameManager);
  manager()->Initialize(client());
  core_->AddMessageHandler(&ToManager, manager());
  // A new manager knows no slots until it has read the index.
  EXPECT_FALSE(manager()->HasSlotEntry(0));
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->LoadSaveIndex(TSaveGameManager::kIndexFileName);
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  ASSERT_TRUE(manager()->HasSlotEntry(0));
  EXPECT_EQ(manager()->GetSlotEntry(0)->gameFloat, 42.5f);

  // Selects the slot for LoadSlot; without keep, no save is started.
  manager()->SelectSlot(nullptr, 0, false, nullptr);
  manager()->SetCallback(&Codes::Record, &codes_);
  manager()->LoadSlot();
  ASSERT_TRUE(WaitReported());
  EXPECT_EQ(codes_.Take(), std::vector<int32_t>{0});
  // Null if nothing was loaded or the object is of another class, so the check below covers both.
  auto* loaded = dynamic_cast<TGame*>(manager()->GetCurrentGame());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->playTime, 42.5f);
  EXPECT_EQ(loaded->value, 9);
}
