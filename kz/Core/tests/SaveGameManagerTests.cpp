/*
 * Checks saved-game storage in two layers. The first tests call the index, title, content-pack and
 * image functions directly, on objects and memory streams built by the small helpers below. The
 * later ones run a RecordingManager inside a live core: a request starts an operation, pumping the
 * core carries its result back through HandleCoreMessage, and the overridden callbacks log the
 * outcome. Those tests therefore issue a request, wait until the manager is idle, and only then
 * compare the log, the files on disk and the current game.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EFileReplace.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/ETextFile.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using namespace coretest;
using testsupport::ByteFixture;
using testsupport::TempGameFolder;

namespace {

// The game's saved root object as far as these tests need it.
class SaveTestGame : public TKZGame {
  TE_CLASS_INFO(SaveTestGame, TKZGame, 0x7F0711)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZGame::SerializeFields(stream);
    // The score is filed behind the base class fields, under id 20. Without this call a game read
    // back would keep the default score 0, and the round-trip checks could not tell one save from
    // another.
    stream->SerializeInt(score, 20);
  }
  int32_t score = 0;
};

// A registered root that is no game.
class SaveTestOther : public TEObject {
  TE_CLASS_INFO(SaveTestOther, TEObject, 0x7F0712)
};

void SaveGameManagerRegisterTestClasses() {
  // Readers create objects from the class ids in an image, so a test that parses an image needs
  // this first. Several tests call it in one process, so registering the same class again has to
  // be harmless.
  RegisterSaveGameClasses();
  RegisterObjectClass<SaveTestGame>();
  // This class is registered as well, so that its rejection in the tests below comes from the
  // check on the kind of class and not from an unknown class id.
  RegisterObjectClass<SaveTestOther>();
}

TERef MakeGame(int32_t score) {
  TERef ref;
  SaveTestGame* game = new SaveTestGame;
  // The reference takes over the new object before anything else happens to it, so callers hold it
  // through the returned TERef and never delete it.
  ref.Adopt(game);
  game->score = score;
  return ref;
}

int32_t ScoreOf(TEObject* object) {
  // The class id is checked before the cast. A null object and an object of another class both
  // give -1, a value no test uses as a real score.
  SaveTestGame* game = object && object->IsKindOf(SaveTestGame::kClassId) ? static_cast<SaveTestGame*>(object) : nullptr;
  return game ? game->score : -1;
}

// Month and day are fixed, so two entries of the same year differ in time only by their minute. A
// year of 0 makes an entry whose save time counts as unset.
TERef MakeEntry(int32_t slot, int32_t year = 2009, int32_t stamp = kSaveBuildStamp, int32_t minute = 0) {
  TERef ref;
  TKZSaveGameIndex* entry = new TKZSaveGameIndex;
  ref.Adopt(entry);
  entry->slotNumber = slot;
  entry->saveTime.year = year;
  entry->saveTime.month = 6;
  entry->saveTime.day = 8;
  entry->saveTime.minute = minute;
  entry->buildStamp = stamp;
  return ref;
}

// Installs content packs {id, name} for the test's length.
class InstalledPacks {
 public:
  explicit InstalledPacks(std::initializer_list<std::pair<int32_t, const char*>> packs) {
    // The manager is created here and destroyed in the destructor, while FillIndexEntry,
    // HasAllContentPacks and CaptureContentPacks take no manager argument. The set of installed
    // packs is thus shared state, and two InstalledPacks objects must not be alive at the same
    // time.
    manager_ = CreateContentPackManager();
    for (const auto& pack : packs) {
      TKZContentPackRecord* record = new TKZContentPackRecord;
      TKZSPContentPackManager::InitRecord(record, pack.first, TELocalizedString::FromUtf8(pack.second), TEKeyValueFile());
      // The record is handed over on insertion; nothing in this class frees it.
      EXPECT_EQ(S_OK, manager_->InsertRecord(record));
    }
  }
  ~InstalledPacks() { DestroyContentPackManager(); }

 private:
  TKZSPContentPackManager* manager_ = nullptr;
};

ByteFixture IndexImage(TKZSaveGameIndexList& list) {
  TEMemoryStream stream;
  EXPECT_EQ(0, BuildSaveIndexImage(&list, &stream));
  // The bytes go into a fixture because the stream and its buffer end with this function.
  return ByteFixture().Bytes(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
}

}  // namespace

TEST(SaveIndex, BuildStampReadsAsDayMonthYear) {
  struct Case {
    int32_t stamp;
    // A stamp is year * 400 + (month - 1) * 31 + day. For 803763 the year is 803763 / 400 = 2009,
    // leaving 163; 163 / 31 = 5 gives month 6, and the remaining 8 is the day. The month is stored
    // from zero but the day is not, so stamps 0 and 400 show day 00 of month 01.
    const char* text;
  } cases[] = {{803763, "08/06/2009"}, {0, "00/01/0000"}, {804000 + 11 * 31 + 30, "30/12/2010"}, {400, "00/01/0001"}};
  for (const Case& c : cases) EXPECT_STREQ(FormatBuildStamp(c.stamp).CStr(), c.text) << c.stamp;
}

TEST(SaveIndex, EntryArchiveKeepsEveryField) {
  SaveGameManagerRegisterTestClasses();
  TKZSaveGameIndex entry;
  entry.slotNumber = 4;
  entry.title.SetKey("system_rpk@levels@dark_tower");
  entry.titleText = "Dark Tower";
  entry.saveTime.year = 2009;
  entry.saveTime.second = 59;
  entry.gameFloat = 2.5f;
  entry.gameNumber = 12;
  entry.buildStamp = kSaveBuildStamp;
  entry.contentPackIds.Add(7);
  entry.contentPackNames.Add("Expansion", 0);
  TEMemoryStream stream;
  // Writing and reading back must agree on every field, so the entry is filled with values that
  // differ from one another where possible, and a mixed-up field shows.
  ASSERT_EQ(S_OK, WriteObjectToStream(&entry, &stream));
  TKZSaveGameIndex read;
  ASSERT_EQ(S_OK, ReadObjectFromMemory(&read, stream.GetBuffer(), stream.GetSize()));
  EXPECT_EQ(read.slotNumber, 4);
  EXPECT_STREQ(read.title.GetKey().CStr(), "system_rpk@levels@dark_tower");
  EXPECT_STREQ(read.titleText.CStr(), "Dark Tower");
  EXPECT_EQ(read.saveTime.year, 2009);
  EXPECT_EQ(read.saveTime.second, 59);
  EXPECT_EQ(read.gameFloat, 2.5f);
  EXPECT_EQ(read.gameNumber, 12);
  EXPECT_EQ(read.buildStamp, kSaveBuildStamp);
  ASSERT_EQ(read.contentPackIds.GetCount(), 1);
  EXPECT_EQ(read.contentPackIds.GetAt(0), 7);
  ASSERT_EQ(read.contentPackNames.GetCount(), 1);
  EXPECT_STREQ(read.contentPackNames.GetItem(0)->CStr(), "Expansion");
}

TEST(SaveIndex, RemoveDuplicateSlotsKeepsTheFirstEntryOfEachSlot) {
  TKZSaveGameIndexList list;
  // Slots run 1, 2, 1, 3, 2, 1, so the entries at positions 0, 1 and 3 stay, in their old order.
  TERef entries[] = {MakeEntry(1), MakeEntry(2), MakeEntry(1), MakeEntry(3), MakeEntry(2), MakeEntry(1)};
  for (TERef& e : entries) list.Add(e.Get());
  RemoveDuplicateSlots(&list);
  ASSERT_EQ(list.GetCount(), 3);
  // Pointers are compared, not slot numbers: a later entry with the same slot would pass a
  // comparison by number.
  EXPECT_EQ(list.GetItem(0), entries[0].Get());
  EXPECT_EQ(list.GetItem(1), entries[1].Get());
  EXPECT_EQ(list.GetItem(2), entries[3].Get());
  EXPECT_EQ(FindIndexEntry(&list, 1), entries[0].Get());
  EXPECT_EQ(FindIndexEntry(&list, 9), nullptr);
  EXPECT_STREQ(GetSlotText(list.GetEntry(2)).CStr(), "3");
}

TEST(SaveIndex, NewestEntrySkipsUnsetTimesAndNewerBuilds) {
  TKZSaveGameIndexList list;
  // This entry has the latest year of all but a stamp one above the running build, so it must not
  // win.
  TERef newerBuild = MakeEntry(1, 2012, kSaveBuildStamp + 1);
  TERef noTime = MakeEntry(2, 0);
  TERef older = MakeEntry(3, 2009, kSaveBuildStamp, 5);
  // A stamp of 100 is older than the running build and stays eligible; only newer builds are
  // skipped.
  TERef latest = MakeEntry(4, 2009, 100, 30);
  TERef sameTime = MakeEntry(5, 2009, kSaveBuildStamp, 30);
  EXPECT_EQ(FindNewestIndexEntry(&list), nullptr);
  for (TERef* e : {&newerBuild, &noTime}) list.Add(e->Get());
  // With only a newer build and an unset time in the list there is no candidate, which gives the
  // same null result as an empty list.
  EXPECT_EQ(FindNewestIndexEntry(&list), nullptr);
  for (TERef* e : {&older, &latest, &sameTime}) list.Add(e->Get());
  // Equal times: the later entry of the list.
  EXPECT_EQ(FindNewestIndexEntry(&list), sameTime.Get());
  // With the tied entry gone, minute 30 of the remaining one beats minute 5 of the older one.
  list.Remove(sameTime.Get());
  EXPECT_EQ(FindNewestIndexEntry(&list), latest.Get());
}

TEST(SaveIndex, FillEntryAndContentPackChecks) {
  TKZSaveGameIndex entry;
  {
    // The packs exist only inside this block. The checks after it show that the entry took its own
    // copy of the ids and names and does not look them up later.
    InstalledPacks packs({{11, "Dungeons"}, {12, "Heroes"}});
    FillIndexEntry(&entry, TELocalizedString::FromUtf8("Evil Keep"), 3, 1.5f, 42);
    TEStringList missing;
    EXPECT_TRUE(HasAllContentPacks(&entry, &missing));
    EXPECT_EQ(missing.GetCount(), 0);
  }
  EXPECT_EQ(entry.slotNumber, 3);
  EXPECT_EQ(entry.gameFloat, 1.5f);
  EXPECT_EQ(entry.gameNumber, 42);
  EXPECT_EQ(entry.buildStamp, kSaveBuildStamp);
  EXPECT_STREQ(entry.titleText.CStr(), "Evil Keep");
  // The save time comes from the clock, so only a lower bound can be tested.
  EXPECT_GE(entry.saveTime.year, 2020);
  // Ids and names are parallel lists: position 0 holds 11 and Dungeons, position 1 holds 12 and
  // Heroes. A missing id finds its name by position.
  ASSERT_EQ(entry.contentPackIds.GetCount(), 2);
  EXPECT_EQ(entry.contentPackIds.GetAt(0), 11);
  EXPECT_STREQ(entry.contentPackNames.GetItem(1)->CStr(), "Heroes");

  // Only pack 12 installed now: 11 is missing and named.
  InstalledPacks packs({{12, "Heroes"}});
  TEStringList missing;
  EXPECT_FALSE(HasAllContentPacks(&entry, &missing));
  ASSERT_EQ(missing.GetCount(), 1);
  EXPECT_STREQ(missing.GetItem(0)->CStr(), "Dungeons");
  // A pack id without a name is missing but adds no name.
  entry.contentPackIds.Add(99);
  // The list is emptied so that the count below belongs to the second call alone. Ids 11 and 99
  // are now both missing, but 99 sits at position 2 where there is no name, so the count is 1.
  missing.SetCount(0);
  EXPECT_FALSE(HasAllContentPacks(&entry, &missing));
  EXPECT_EQ(missing.GetCount(), 1);
}

TEST(SaveIndex, StoreIndexEntryCopiesThePreparedEntryIntoItsSlot) {
  TKZSaveGameManager manager;
  manager.StoreIndexEntry(1);  // nothing prepared
  EXPECT_EQ(manager.GetIndex().GetCount(), 0);

  // The prepared entry carries slot 0; the real slot number is set on the stored copy by
  // StoreIndexEntry.
  TERef prepared = MakeEntry(0);
  static_cast<TKZSaveGameIndex*>(prepared.Get())->gameNumber = 5;
  manager.SetPreparedEntry(static_cast<TKZSaveGameIndex*>(prepared.Get()));
  manager.StoreIndexEntry(2);
  ASSERT_EQ(manager.GetIndex().GetCount(), 1);
  TKZSaveGameIndex* stored = manager.GetIndex().GetEntry(0);
  // The index must hold a separate object, since one prepared entry can be stored into several
  // slots and changed between the calls.
  EXPECT_NE(stored, prepared.Get());
  EXPECT_EQ(stored->slotNumber, 2);
  EXPECT_EQ(stored->gameNumber, 5);

  static_cast<TKZSaveGameIndex*>(prepared.Get())->gameNumber = 6;
  manager.StoreIndexEntry(2);
  ASSERT_EQ(manager.GetIndex().GetCount(), 1);
  // Storing into an occupied slot updates the existing entry in place, so the pointer fetched
  // before the second call now shows 6 and the count stays 1.
  EXPECT_EQ(stored->gameNumber, 6);
  manager.ClearIndex();
  EXPECT_EQ(manager.GetIndex().GetCount(), 0);
}

TEST(SaveIndex, IndexTitlePrefersTheStoredText) {
  TKZSaveGameIndex entry;
  entry.title = TELocalizedString::FromUtf8("Title");
  TELocalizedString out = TELocalizedString::FromUtf8("old");
  GetIndexTitle(&entry, out);
  EXPECT_STREQ(out.GetText().CStr(), "Title");
  entry.titleText = "Gr\xC3\xBCn";
  GetIndexTitle(&entry, out);
  // The stored text is UTF-8: five bytes that decode to four characters, with the two-byte
  // sequence becoming the single character at position 2. A length of 5 would mean the bytes had
  // been widened one by one.
  ASSERT_EQ(out.Length(), 4);
  EXPECT_EQ(out.GetWideText()[2], u'\u00FC');
}

TEST(SaveIndex, IndexImageReadsWholeOrNotAtAll) {
  SaveGameManagerRegisterTestClasses();
  TKZSaveGameIndexList written;
  TERef a = MakeEntry(1), b = MakeEntry(2);
  written.Add(a.Get());
  written.Add(b.Get());
  const ByteFixture image = IndexImage(written);
  // The header is eight bytes: version 1 with its high byte first, the three tag letters and a
  // zero byte.
  EXPECT_EQ(image.String().substr(0, 8), ByteFixture().BE32(1).Tag("VSI").U8(0).String());

  TKZSaveGameIndexList list;
  ASSERT_EQ(0, ReadSaveIndexImage(image.data(), image.Size32(), &list));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetEntry(1)->slotNumber, 2);

  // A cut that fails leaves the list alone (some cuts still form a shorter
  // archive, which reads).
  for (int32_t n = 0; n < image.Size32(); ++n) {
    TKZSaveGameIndexList cut;
    // The list starts with one known entry, so a failed read that had already cleared or replaced
    // the content would be noticed.
    cut.Add(a.Get());
    if (ReadSaveIndexImage(image.data(), n, &cut) != 0) {
      EXPECT_EQ(cut.GetItem(0), a.Get()) << n;
    }
    EXPECT_LE(cut.GetCount(), 2) << n;
    // A shorter archive may read successfully, but it must not leave empty places in the list,
    // because callers use the entries without a check.
    for (int32_t i = 0; i < cut.GetCount(); ++i) EXPECT_NE(cut.GetItem(i), nullptr) << n;
  }
  // Seven bytes are one short of the header.
  EXPECT_EQ(-1, ReadSaveIndexImage(image.data(), 7, &list));
  // A wrong tag and a little-endian version leave the list alone.
  ByteFixture wrongTag = image;
  // Bytes 0 to 3 are the version and 4 to 6 the tag, so this changes the middle letter only.
  wrongTag[5] = 'X';
  EXPECT_EQ(-1, ReadSaveIndexImage(wrongTag.data(), wrongTag.Size32(), &list));
  ByteFixture littleEndian = image;
  littleEndian[0] = 1;
  littleEndian[3] = 0;
  EXPECT_EQ(-1, ReadSaveIndexImage(littleEndian.data(), littleEndian.Size32(), &list));
  EXPECT_EQ(-1, ReadSaveIndexImage(nullptr, 100, &list));
  // The same list went through each failing call since the good read, so its two entries must
  // still be there.
  EXPECT_EQ(list.GetCount(), 2);

  // Items of other classes are not created from an index.
  TKZSaveGameIndexList mixed;
  TERef other = MakeGame(3);
  mixed.Add(a.Get());
  mixed.Add(other.Get());
  const ByteFixture foreign = IndexImage(mixed);
  TKZSaveGameIndexList read;
  // Both outcomes are accepted, a refused image or a list without the foreign item. What must not
  // happen is an item of another class in the list, because GetEntry hands items out as index
  // entries.
  if (ReadSaveIndexImage(foreign.data(), foreign.Size32(), &read) == 0) {
    for (int32_t i = 0; i < read.GetCount(); ++i) EXPECT_TRUE(read.GetItem(i)->IsKindOf(TKZSaveGameIndex::kClassId));
  }
}

TEST(SaveGameRoot, GameFieldsAndContentPacks) {
  SaveGameManagerRegisterTestClasses();
  SaveTestGame game;
  EXPECT_EQ(game.version, 1);
  game.name = "Campaign";
  game.value = 3;
  game.values[1] = 9;
  game.score = 77;
  {
    InstalledPacks packs({{21, "A"}, {22, "B"}});
    // Id 5 is put in first to show that capturing replaces the list: the count afterwards is 2,
    // not 3.
    game.contentPacks.Add(5);
    game.CaptureContentPacks();
  }
  ASSERT_EQ(game.contentPacks.GetCount(), 2);
  EXPECT_EQ(game.contentPacks.GetAt(1), 22);

  TERef copy;
  ASSERT_EQ(S_OK, CloneObject(&game, copy));
  SaveTestGame* read = static_cast<SaveTestGame*>(copy.Get());
  EXPECT_STREQ(read->name.CStr(), "Campaign");
  EXPECT_EQ(read->value, 3);
  EXPECT_EQ(read->values[1], 9);
  EXPECT_EQ(read->version, 1);
  EXPECT_EQ(read->score, 77);
  EXPECT_EQ(read->contentPacks.GetAt(0), 21);
}

TEST(SaveGameRoot, SaveFilesCreateOnlyGameClasses) {
  SaveGameManagerRegisterTestClasses();
  TERef game = MakeGame(8);
  TEMemoryStream image;
  ASSERT_EQ(0, BuildSaveGameImage(game.Get(), &image));
  TERef root;
  ASSERT_EQ(0, ParseSaveGameImage(image.GetBuffer(), image.GetSize(), root));
  EXPECT_EQ(ScoreOf(root.Get()), 8);

  // A registered class that is no game is not created from a save file.
  SaveTestOther other;
  TEMemoryStream foreign;
  // The writer accepts any object; the restriction to game classes sits in the reader, so this
  // image is well formed and fails only on parsing.
  ASSERT_EQ(0, BuildSaveGameImage(&other, &foreign));
  EXPECT_EQ(-1, ParseSaveGameImage(foreign.GetBuffer(), foreign.GetSize(), root));
  // The reference still held the game from the first parse, so a failed parse has to clear it and
  // not leave the old root behind.
  EXPECT_FALSE(root);
}

// ---------------------------------------------------------------------------
// The manager against a running core.

namespace {

using CallList = std::vector<std::string>;

class RecordingManager : public TKZSaveGameManager {
 public:
  // Each override logs first and then calls the base handler. The base call is needed because the
  // manager's own handling of the result must still run, or it could stay busy.
  void OnGameLoaded() override { Note("loaded"), TKZSaveGameManager::OnGameLoaded(); }
  void OnGameLoadFailed(int32_t code) override { Note("loadFailed", code), TKZSaveGameManager::OnGameLoadFailed(code); }
  void OnGameSaved() override { Note("saved"), TKZSaveGameManager::OnGameSaved(); }
  void OnGameSaveFailed(int32_t code) override { Note("saveFailed", code), TKZSaveGameManager::OnGameSaveFailed(code); }
  void OnSaveDeleted() override { Note("deleted"), TKZSaveGameManager::OnSaveDeleted(); }
  void OnSaveDeleteFailed(int32_t code) override {
    Note("deleteFailed", code), TKZSaveGameManager::OnSaveDeleteFailed(code);
  }
  void OnSecondSaveWritten() override { Note("second"), TKZSaveGameManager::OnSecondSaveWritten(); }
  void OnSecondSaveFailed(int32_t code) override {
    Note("secondFailed", code), TKZSaveGameManager::OnSecondSaveFailed(code);
  }
  void OnIndexLoaded() override { Note("indexLoaded"), TKZSaveGameManager::OnIndexLoaded(); }
  void OnIndexLoadFailed(int32_t code) override {
    Note("indexLoadFailed", code), TKZSaveGameManager::OnIndexLoadFailed(code);
  }
  void OnIndexSaved() override { Note("indexSaved"), TKZSaveGameManager::OnIndexSaved(); }
  void OnIndexSaveFailed(int32_t code) override {
    Note("indexSaveFailed", code), TKZSaveGameManager::OnIndexSaveFailed(code);
  }

  std::vector<std::string> calls;

 private:
  int Note(const char* what, int32_t code = -1) {
    // A call without a code is logged by name alone, and one with a code as name, space and
    // number, such as "loadFailed 3". The default of -1 marks that no code was given.
    calls.push_back(code < 0 ? std::string(what) : std::string(what) + " " + std::to_string(code));
    return 0;
  }
};

class ThreadedSaveGameManager : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    SetNetworkTickFeedEnabled(false);
    SaveGameManagerRegisterTestClasses();
    folder_.MakeFolder("Game/Saves");
    MakeCore();
    manager_.Adopt(new RecordingManager);
    manager()->Initialize(nullptr);
    // Results reach the manager only through this handler, so without it WaitIdle would never see
    // an operation finish. The context is a bare pointer, which is why TearDown removes the
    // handler before it releases the manager.
    core_->AddMessageHandler(&ToManager, manager());
  }
  void TearDown() override {
    // One test destroys the core itself, after removing the handler, so the core may already be
    // gone here.
    if (core_) core_->RemoveMessageHandler(&ToManager, manager());
    manager_.ReleaseRef();
    CoreFixture::TearDown();
  }
  static void ToManager(TKZCoreMessage* message, void* context) {
    static_cast<RecordingManager*>(context)->HandleCoreMessage(message);
  }
  RecordingManager* manager() { return static_cast<RecordingManager*>(manager_.Get()); }
  bool WaitIdle() {
    // Results are handled while the core is pumped. Between a request and this call the manager's
    // state does not move on, which lets tests look at a running operation.
    return PumpUntil([&] { return !manager()->IsBusy(); });
  }
  CallList Calls() {
    CallList calls;
    // Taking the log also empties it, so each call returns only what happened since the last one.
    // A bare call just drops earlier entries.
    calls.swap(manager()->calls);
    return calls;
  }

  TempGameFolder folder_;
  TERef manager_;
};

}  // namespace

TEST_F(ThreadedSaveGameManager, SaveFolderFollowsTheCoreBasePath) {
  EXPECT_STREQ(manager()->GetSaveFolder().CStr(), "C:\\Game\\Saves\\");
  EXPECT_FALSE(manager()->IsBusy());
}

TEST_F(ThreadedSaveGameManager, RequestsWhileBusyAreRefusedWithCode3AndLeaveTheRunningSaveAlone) {
  TERef game = MakeGame(31);
  const char* path = "C:\\Game\\Saves\\slot1.vsg";
  EXPECT_EQ(0, manager()->SaveGame(path, game.Get()));
  EXPECT_EQ(manager()->GetOperation(), TKZSaveGameManager::kSaveGame);
  TEObject* copy = manager()->GetSavedCopy();
  ASSERT_NE(copy, nullptr);
  // The manager saves a clone, so later changes to the caller's game cannot reach the file being
  // written.
  EXPECT_NE(copy, game.Get());

  manager()->LoadGame(path);
  // A refused save also returns 0. The refusal is reported through the callback, during the call
  // itself, as the log below is checked before any pumping.
  EXPECT_EQ(0, manager()->SaveGame("C:\\Game\\Saves\\slot2.vsg", game.Get()));
  manager()->DeleteSave(path);
  manager()->LoadSaveIndex("SaveInfo.vsi");
  manager()->SaveSaveIndex("SaveInfo.vsi");
  manager()->SaveSecondKind("C:\\Game\\Saves\\auto.vsg");
  EXPECT_EQ(Calls(), (CallList{"loadFailed 3", "saveFailed 3", "deleteFailed 3", "indexLoadFailed 3", "indexSaveFailed 3",
                            "secondFailed 3"}));
  // The refusals left the running save and its copy in place.
  EXPECT_EQ(manager()->GetOperation(), TKZSaveGameManager::kSaveGame);
  EXPECT_EQ(manager()->GetSavedCopy(), copy);

  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), CallList{"saved"});
  // On success the clone becomes the current game and the saved copy slot is emptied; ownership
  // moves, and no second clone is made.
  EXPECT_EQ(manager()->GetCurrentGame(), copy);
  EXPECT_EQ(manager()->GetSavedCopy(), nullptr);
  EXPECT_FALSE(folder_.HostBytes("Game/Saves/slot1.vsg").empty());
  EXPECT_TRUE(folder_.HostBytes("Game/Saves/slot2.vsg").empty());  // the refused save wrote nothing
  EXPECT_TRUE(folder_.HostBytes("Game/Saves/slot1.vsg.new").empty());

  // And it loads back.
  manager()->LoadGame(path);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), CallList{"loaded"});
  EXPECT_EQ(ScoreOf(manager()->GetCurrentGame()), 31);
  // Loading builds a new object and replaces the current game, so pointers to the earlier one must
  // not be kept.
  EXPECT_NE(manager()->GetCurrentGame(), copy);
}

TEST_F(ThreadedSaveGameManager, SecondKindNeedsACurrentGame) {
  manager()->SaveSecondKind("C:\\Game\\Saves\\auto.vsg");
  // This failure is reported at once with its own code 5, and the manager never becomes busy.
  EXPECT_EQ(Calls(), CallList{"secondFailed 5"});
  EXPECT_FALSE(manager()->IsBusy());

  TERef game = MakeGame(4);
  manager()->SaveGame("C:\\Game\\Saves\\slot3.vsg", game.Get());
  ASSERT_TRUE(WaitIdle());
  // The request passes no game: it writes the current game, which exists here because the save
  // before it succeeded.
  manager()->SaveSecondKind("C:\\Game\\Saves\\auto.vsg");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), (CallList{"saved", "second"}));
  const std::string bytes = folder_.HostBytes("Game/Saves/auto.vsg");
  ASSERT_GE(bytes.size(), 12u);
  // The length 8 is given explicitly because the text starts with zero bytes and would otherwise
  // count as empty.
  EXPECT_EQ(0, bytes.compare(0, 8, std::string("\0\0\0\1VSG\0", 8)));
}

TEST_F(ThreadedSaveGameManager, FailedSaveKeepsTheCurrentGameAndDropsTheCopy) {
  TERef first = MakeGame(1);
  manager()->SaveGame("C:\\Game\\Saves\\slot1.vsg", first.Get());
  ASSERT_TRUE(WaitIdle());
  TEObject* current = manager()->GetCurrentGame();
  ASSERT_EQ(ScoreOf(current), 1);

  TERef second = MakeGame(2);
  // The folder does not exist, so the file cannot be created and the save fails on the way to
  // disk.
  manager()->SaveGame("C:\\NoFolder\\slot1.vsg", second.Get());
  ASSERT_TRUE(WaitIdle());
  // Nothing to save at all fails the same way, before anything is written.
  manager()->SaveGame("C:\\Game\\Saves\\slot2.vsg", nullptr);
  // A write that cannot complete leaves the previous save as it was.
  const std::string before = folder_.HostBytes("Game/Saves/slot1.vsg");
  // A folder now takes the name of the side file that a save writes first, so the write fails
  // before the real file is touched. The save with no game above must have left the manager idle,
  // or this one would be refused with code 3 in place of 1.
  folder_.MakeFolder("Game/Saves/slot1.vsg.new");
  manager()->SaveGame("C:\\Game\\Saves\\slot1.vsg", second.Get());
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(folder_.HostBytes("Game/Saves/slot1.vsg"), before);
  EXPECT_EQ(Calls(), (CallList{"saved", "saveFailed 1", "saveFailed 1", "saveFailed 1"}));
  EXPECT_EQ(manager()->GetCurrentGame(), current);
  EXPECT_EQ(manager()->GetSavedCopy(), nullptr);
  EXPECT_FALSE(manager()->IsBusy());
}

// The score of the save file's game, or -1 when the file does not read whole.
int32_t SavedScore(const std::string& bytes) {
  TERef root;
  // An image that fails to parse gives -1, so a torn file cannot be mistaken for an old or a new
  // save.
  if (ParseSaveGameImage(bytes.data(), static_cast<int32_t>(bytes.size()), root) != 0) return -1;
  return ScoreOf(root.Get());
}

// The hook is a plain function without a context argument, so the step to fail is kept in a
// global. It is changed only while no save is running.
int32_t g_failingStep = -1;
bool FailStep(int32_t step, const char*) { return step == g_failingStep; }

// A crash at any step of a save, stood in for by failing the call there: the
// slot holds the old save or the new one, whole, and no side file is left.
TEST_F(ThreadedSaveGameManager, ASaveFailingAtAnyStepLeavesTheOldOrTheNewSaveWhole) {
  const char* path = "C:\\Game\\Saves\\slot1.vsg";
  TERef first = MakeGame(100);
  manager()->SaveGame(path, first.Get());
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(SavedScore(folder_.HostBytes("Game/Saves/slot1.vsg")), 100);
  // Drops the entry of the first save so that each round below sees its own result alone.
  Calls();
  SetFileReplaceFaultHook(&FailStep);
  const struct {
    int32_t step;
    bool replaced;
  } cases[] = {{kReplaceCreate, false}, {kReplaceWrite, false},  {kReplaceFlush, false},
               {kReplaceClose, false},  {kReplaceRename, false}, {kReplaceFlushFolder, true}};
  int32_t expected = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    g_failingStep = c.step;
    // The score equals the step number, so the file's score tells which round wrote it.
    TERef game = MakeGame(c.step);
    manager()->SaveGame(path, game.Get());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Calls(), CallList{"saveFailed 1"});
    // The folder flush comes after the rename, so the new save is already in place although the
    // save is reported as failed. The five earlier steps leave the score at 100.
    if (c.replaced) expected = c.step;
    EXPECT_EQ(SavedScore(folder_.HostBytes("Game/Saves/slot1.vsg")), expected);
    EXPECT_FALSE(std::ifstream(folder_.Host("Game/Saves/slot1.vsg.new")).good());
  }
  g_failingStep = -1;
  // The hook is global as well and has to be taken out, or it would reach into later saves and
  // tests.
  SetFileReplaceFaultHook(nullptr);
  TERef last = MakeGame(7);
  manager()->SaveGame(path, last.Get());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), CallList{"saved"});
  EXPECT_EQ(SavedScore(folder_.HostBytes("Game/Saves/slot1.vsg")), 7);
}

// A save queued just before the core goes (a save at quit) is written, not
// dropped with the file thread's queue.
TEST_F(ThreadedSaveGameManager, ASaveQueuedAtShutDownIsWritten) {
  TERef game = MakeGame(77);
  ASSERT_EQ(0, manager()->SaveGame("C:\\Game\\Saves\\slot9.vsg", game.Get()));
  core_->RemoveMessageHandler(&ToManager, manager());
  // Nothing is pumped between the request and this line, so the write must be finished by the time
  // the core is destroyed. The manager gets no result for it.
  core_.reset();
  EXPECT_EQ(SavedScore(folder_.HostBytes("Game/Saves/slot9.vsg")), 77);
}

TEST_F(ThreadedSaveGameManager, DeleteReportsExistingAndMissingFiles) {
  folder_.MakeFile("Game/Saves/slot4.vsg", "old");
  manager()->DeleteSave("C:\\Game\\Saves\\slot4.vsg");
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(folder_.HostBytes("Game/Saves/slot4.vsg").empty());
  // The second delete finds no file and must report a failure, not a silent success.
  manager()->DeleteSave("C:\\Game\\Saves\\slot4.vsg");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), (CallList{"deleted", "deleteFailed 1"}));
}

TEST_F(ThreadedSaveGameManager, CompressedFormsNeverShadowASaveOrOutliveADelete) {
  // Reads prefer "<name>.rzf": a stale one would shadow every later save.
  folder_.MakeFile("Game/Saves/slot5.vsg.rzf", "stale");
  TERef game = MakeGame(55);
  ASSERT_EQ(0, manager()->SaveGame("C:\\Game\\Saves\\slot5.vsg", game.Get()));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(folder_.HostBytes("Game/Saves/slot5.vsg.rzf").empty());
  manager()->LoadGame("C:\\Game\\Saves\\slot5.vsg");
  ASSERT_TRUE(WaitIdle());
  // Reading back 55 shows that the load used the new file and not the stale compressed one.
  EXPECT_EQ(ScoreOf(manager()->GetCurrentGame()), 55);

  folder_.MakeFile("Game/Saves/slot6.vsg.rzf", "old");
  // Only the compressed form exists for this slot. Removing it counts as a successful delete, so
  // the log has "deleted" and not a failure.
  manager()->DeleteSave("C:\\Game\\Saves\\slot6.vsg");
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(folder_.HostBytes("Game/Saves/slot6.vsg.rzf").empty());
  EXPECT_EQ(Calls(), (CallList{"saved", "loaded", "deleted"}));
}

TEST_F(ThreadedSaveGameManager, StatusesOfOtherOperationsAreIgnored) {
  TERef game = MakeGame(5);
  manager()->SaveGame("C:\\Game\\Saves\\slot1.vsg", game.Get());
  ASSERT_TRUE(WaitIdle());
  TEObject* current = manager()->GetCurrentGame();
  Calls();
  // Statuses meant for another client's manager.
  for (int32_t code : {12, 13, 14, 15, 19, 20, 21, 22, 24, 25, 34, 35}) core_->PostStatus(code);
  Drain();
  Drain();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(manager()->GetCurrentGame(), current);
}

TEST_F(ThreadedSaveGameManager, RequestsThatCannotBeQueuedStillComplete) {
  manager()->LoadGame(nullptr);
  // A request that never reaches the queue gets no later result, so the manager has to report the
  // failure and return to idle by itself; otherwise each following request would be refused as
  // busy.
  ASSERT_TRUE(WaitIdle());
  manager()->DeleteSave("");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), (CallList{"loadFailed 1", "deleteFailed 1"}));
}

TEST_F(ThreadedSaveGameManager, LoadFailuresReportCode1) {
  // The version bytes are in reverse order here, so the header check rejects the file.
  folder_.MakeFile("Game/Saves/bad.vsg", std::string("\1\0\0\0VSG\0", 8));
  manager()->LoadGame("C:\\Game\\Saves\\bad.vsg");
  ASSERT_TRUE(WaitIdle());
  manager()->LoadGame("C:\\Game\\Saves\\missing.vsg");
  ASSERT_TRUE(WaitIdle());
  // A registered class that is no game.
  SaveTestOther other;
  ASSERT_EQ(0, WriteSaveGameFile(&other, "C:\\Game\\Saves\\other.vsg"));
  manager()->LoadGame("C:\\Game\\Saves\\other.vsg");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), (CallList{"loadFailed 1", "loadFailed 1", "loadFailed 1"}));
  // No load succeeded, so there is still no current game: a failed load does not leave a partly
  // read one behind.
  EXPECT_EQ(manager()->GetCurrentGame(), nullptr);
}

TEST_F(ThreadedSaveGameManager, IndexWrittenAndReadIntoTheCoreList) {
  TERef prepared = MakeEntry(0);
  static_cast<TKZSaveGameIndex*>(prepared.Get())->gameNumber = 17;
  manager()->SetPreparedEntry(static_cast<TKZSaveGameIndex*>(prepared.Get()));
  manager()->StoreIndexEntry(1);
  manager()->StoreIndexEntry(2);
  // The index is requested by bare file name and lands in the manager's save folder, unlike saves,
  // which are given full paths.
  manager()->SaveSaveIndex("SaveInfo.vsi");
  ASSERT_TRUE(WaitIdle());
  const std::string bytes = folder_.HostBytes("Game/Saves/SaveInfo.vsi");
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(0, bytes.compare(0, 8, std::string("\0\0\0\1VSI\0", 8)));

  manager()->LoadSaveIndex("SaveInfo.vsi");
  ASSERT_TRUE(WaitIdle());
  // Stored entries go into the manager's own index, while a loaded index arrives in the core's
  // list, so the read result has to be fetched from there.
  TKZSaveGameIndexList* read = core_->GetSaveIndex();
  ASSERT_EQ(read->GetCount(), 2);
  EXPECT_EQ(read->GetEntry(1)->slotNumber, 2);
  EXPECT_EQ(read->GetEntry(1)->gameNumber, 17);

  // A damaged index fails and leaves the core's list as it was.
  folder_.MakeFile("Game/Saves/SaveInfo.vsi", bytes.substr(0, bytes.size() / 2));
  manager()->LoadSaveIndex("SaveInfo.vsi");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Calls(), (CallList{"indexSaved", "indexLoaded", "indexLoadFailed 1"}));
  EXPECT_EQ(read->GetCount(), 2);
}
