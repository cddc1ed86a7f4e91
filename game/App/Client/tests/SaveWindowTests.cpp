// The save windows run on their client's save-game manager through the
// engine core's file thread: the storage check, the slot the kind picks or
// the list, the questions in the client's message box, the operation and the
// end state the owner reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/Text/EDictionary.h"
#include "game/App/Client/Client.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/Menus/Play/GameWindows.h"
#include "game/App/Client/SaveGameManager.h"
#include "game/Settings/Campaign/Game.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "testsupport/TempGameFolder.h"

using namespace coretest;

namespace {

class ThreadedSaveWindows : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    SetNetworkTickFeedEnabled(false);
    RegisterSaveGameClasses();
    RegisterCampaignStateClasses();
    InstallSaveSlotHost();
    folder_.MakeFolder("Game/Saves");
    MakeCore();
    client_.Adopt(new TClient);
    ASSERT_EQ(S_OK, client()->Attach(core_.get(), TKZClientSettings()));
    ASSERT_NE(manager(), nullptr);
  }
  void TearDown() override {
    client()->Attach(nullptr, TKZClientSettings());
    client_.ReleaseRef();
    CoreFixture::TearDown();
  }
  TClient* client() { return static_cast<TClient*>(client_.Get()); }
  TSaveGameManager* manager() { return client()->GetSaveGames(); }
  bool Idle() {
    return PumpUntil([&] { return !manager()->IsBusy() && !manager()->HasCallback(); });
  }
  void ReadIndex() {
    manager()->LoadSaveIndex(TSaveGameManager::kIndexFileName);
    ASSERT_TRUE(Idle());
  }
  // A save of the value in the slot, made as the game saves.
  void SaveInto(int32_t slot, int32_t value) {
    manager()->SelectSlot(nullptr, slot, false, nullptr);
    TERef game;
    game.Adopt(new TGame);
    static_cast<TGame*>(game.Get())->value = value;
    manager()->SaveGameToSlot(static_cast<TGame*>(game.Get()), nullptr, nullptr);
    ASSERT_TRUE(Idle());
  }
  // Frames (the window's updates among them) until the window waits for the
  // player or has finished.
  bool Run(TSaveWindow& window) {
    return PumpUntil([&] {
      window.Update(0, 0);
      return window.IsFinished() || window.state == TSaveWindow::kChoosing ||
             (client()->messageBox.IsShown() && client()->HasPendingCallback());
    });
  }
  bool HasFile(const std::string& name) { return access(folder_.Host("Game/Saves/" + name).c_str(), F_OK) == 0; }
  // The player answers the box; the window hears it on its next update.
  void Answer(TSaveWindow& window, int32_t word) {
    ASSERT_TRUE(client()->messageBox.IsShown());
    client()->messageBox.Answer(word);
    window.Update(0, 0);
  }

  testsupport::TempGameFolder folder_;
  TERef client_;
};

}  // namespace

TEST_F(ThreadedSaveWindows, TheAutosaveWritesTheLastSlotWithoutTheListAndIsTakenByItsOwner) {
  ReadIndex();
  manager()->SelectSlot(nullptr, 2, false, nullptr);
  TAutoSaveSaveGameWindow window;
  TERef game;
  game.Adopt(new TGame);
  static_cast<TGame*>(game.Get())->value = 31;
  window.game = game;
  window.Open(client());
  EXPECT_TRUE(TSaveWindow::IsAnyOpen());
  ASSERT_TRUE(Run(window));
  ASSERT_TRUE(window.IsFinished());
  EXPECT_EQ(window.answer, TSaveWindow::kResultDone);
  EXPECT_EQ(window.listShows, 0);
  EXPECT_TRUE(HasFile("slot3.vsg"));
  EXPECT_TRUE(HasFile("SaveInfo.vsi"));
  ASSERT_NE(manager()->GetSlotEntry(2), nullptr);
  EXPECT_EQ(manager()->GetSlotEntry(2)->gameNumber, 31);
  window.CloseSaveWindow();
  EXPECT_FALSE(window.IsOpen());
  EXPECT_FALSE(TSaveWindow::IsAnyOpen());
  EXPECT_EQ(window.game.Get(), nullptr) << "the copy of the game goes with the window";
  EXPECT_EQ(manager()->GetCurrentSlot(), 2);
}

TEST_F(ThreadedSaveWindows, WithoutAnIndexNoSlotCanBeUsedAndNothingIsWritten) {
  TAutoSaveSaveGameWindow window;
  window.game.Adopt(new TGame);
  window.Open(client());
  ASSERT_TRUE(window.IsFinished());
  EXPECT_EQ(window.answer, TSaveWindow::kResultNoSlot);
  EXPECT_TRUE(window.refused);
  EXPECT_FALSE(HasFile("slot1.vsg"));
  // Opened without a client the window is a record its owner ends.
  TLoadGameSaveWindow record;
  record.Open();
  EXPECT_TRUE(record.IsShown());
  EXPECT_EQ(record.state, TSaveWindow::kPreparing);
}

TEST_F(ThreadedSaveWindows, ANewGameTakesSlotOneWhileNoSaveExistsElseTheListAndTheOverwriteQuestion) {
  ReadIndex();
  TNewGameSaveWindow window;
  manager()->SelectSlot(nullptr, 6, false, nullptr);
  window.Open(client());
  ASSERT_TRUE(Run(window));
  EXPECT_EQ(window.answer, TSaveWindow::kResultDone);
  EXPECT_EQ(window.listShows, 0);
  EXPECT_EQ(manager()->GetCurrentSlot(), 0);
  window.CloseSaveWindow();

  SaveInto(4, 1);
  manager()->SelectSlot(nullptr, 1, false, nullptr);
  window.Open(client());
  ASSERT_TRUE(Run(window));
  ASSERT_EQ(window.state, TSaveWindow::kChoosing);
  EXPECT_TRUE(window.IsShown());
  EXPECT_EQ(window.selectedSlot, 1) << "the manager's current slot";
  window.ChooseSlot(4);
  EXPECT_EQ(window.state, TSaveWindow::kOverwriteQuestion);
  EXPECT_STREQ(client()->messageBox.GetText().GetKey().CStr(), "SYSTEM_RPK@SAVE_WINDOW@OVERWRITE");
  // No: the list again, at the slot chosen.
  Answer(window, 2);
  EXPECT_EQ(window.state, TSaveWindow::kChoosing);
  EXPECT_EQ(window.selectedSlot, 4);
  window.ChooseSlot(7);
  ASSERT_TRUE(window.IsFinished());
  EXPECT_EQ(window.answer, TSaveWindow::kResultDone);
  EXPECT_EQ(manager()->GetCurrentSlot(), 7);
  window.CloseSaveWindow();
  // Backing out ends with 5 and gives the manager back the slot it had when
  // the window opened.
  window.Open(client());
  ASSERT_TRUE(Run(window));
  manager()->SelectSlot(nullptr, 8, false, nullptr);
  window.Back();
  ASSERT_TRUE(window.IsFinished());
  EXPECT_EQ(window.answer, TSaveWindow::kResultBack);
  window.CloseSaveWindow();
  EXPECT_EQ(manager()->GetCurrentSlot(), 7);
}

TEST_F(ThreadedSaveWindows, TheLoadListOffersUsedSlotsAndRefusesSavesOfALaterVersion) {
  ReadIndex();
  SaveInto(3, 5);
  SaveInto(5, 6);
  manager()->GetSlotEntry(5)->buildStamp = 803764;
  TLoadGameSaveWindow window;
  window.Open(client());
  ASSERT_TRUE(Run(window));
  ASSERT_EQ(window.state, TSaveWindow::kChoosing);
  for (int32_t i = 0; i < TSaveWindow::kSlotCount; ++i) EXPECT_EQ(window.slotEnabled[i], i == 3 || i == 5) << i;
  window.ChooseSlot(0);  // empty: not offered
  EXPECT_EQ(window.state, TSaveWindow::kChoosing);
  window.ChooseSlot(5);
  EXPECT_EQ(window.state, TSaveWindow::kWrongVersion);
  EXPECT_STREQ(client()->messageBox.GetText().GetKey().CStr(), "SYSTEM_RPK@SAVE_MESSAGE_BOX@INVALID_VERSION");
  Answer(window, 1);
  EXPECT_EQ(window.state, TSaveWindow::kChoosing);
  // A used slot is never an overwrite question here; without the load byte
  // the owner loads.
  window.ChooseSlot(3);
  ASSERT_TRUE(window.IsFinished());
  EXPECT_EQ(window.answer, TSaveWindow::kResultDone);
  EXPECT_EQ(manager()->GetCurrentSlot(), 3);
  window.CloseSaveWindow();
}

TEST_F(ThreadedSaveWindows, ALoadMissingContentPacksNamesThemAndRetriesOrGivesUp) {
  ReadIndex();
  SaveInto(0, 9);
  TKZSaveGameIndex* entry = manager()->GetSlotEntry(0);
  entry->contentPackIds.Add(21);
  entry->contentPackNames.Add("Dungeons", 0);
  entry->contentPackIds.Add(22);
  entry->contentPackNames.Add("Spires", 0);
  TEDictionaryManager::GetInstance()->SetOverride("SYSTEM_RPK@SAVE_MESSAGE_BOX@LOAD_FAIL_DEPENDENCIES",
                                                  u"Needs %s to load");
  TLoadGameSaveWindow window;
  window.modes[1] = 1;  // the window loads
  window.modes[3] = 1;  // the last slot, without the list
  window.Open(client());
  ASSERT_TRUE(Run(window));
  ASSERT_EQ(window.state, TSaveWindow::kFailureMessage);
  EXPECT_STREQ(client()->messageBox.GetText().GetKey().CStr(), "Needs Dungeons, Spires to load");
  TEDictionaryManager::GetInstance()->RemoveOverride("SYSTEM_RPK@SAVE_MESSAGE_BOX@LOAD_FAIL_DEPENDENCIES");
  Answer(window, 2);
  ASSERT_TRUE(window.IsFinished());
  EXPECT_EQ(window.answer, TSaveWindow::kResultFailureDeclined);
  window.CloseSaveWindow();

  // With the packs gone from the entry the same window loads the slot, now
  // from the list (the failure set its show-list byte).
  entry->contentPackIds.SetCount(0);
  entry->contentPackNames.SetCount(0);
  window.Open(client());
  ASSERT_TRUE(Run(window));
  ASSERT_EQ(window.state, TSaveWindow::kChoosing);
  window.ChooseSlot(0);
  ASSERT_TRUE(Run(window));
  ASSERT_TRUE(window.IsFinished()) << window.state;
  EXPECT_EQ(window.answer, TSaveWindow::kResultDone);
  auto* loaded = dynamic_cast<TGame*>(manager()->GetCurrentGame());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->value, 9);
  window.CloseSaveWindow();
}

TEST_F(ThreadedSaveWindows, AnOwnerThatLeavesClosesTheWindowAtItsNextWait) {
  ReadIndex();
  SaveInto(2, 1);
  TSelectSlotSaveWindow window;
  window.Open(client());
  ASSERT_TRUE(Run(window));
  ASSERT_EQ(window.state, TSaveWindow::kChoosing);
  window.RequestClose();
  window.Update(0, 0);
  EXPECT_FALSE(window.IsOpen());
  EXPECT_FALSE(TSaveWindow::IsAnyOpen());
  EXPECT_FALSE(window.IsShown());
}

// The slot list takes the client's input (play-state request 3) while it
// shows and gives it back (4) when it hides; a window that never showed its
// list asks for neither.
TEST_F(ThreadedSaveWindows, TheSlotListTakesTheInputUntilItHides) {
  ReadIndex();
  SaveInto(4, 1);
  client()->TakePlayEvents();
  TNewGameSaveWindow window;
  window.Open(client());
  ASSERT_TRUE(Run(window));
  ASSERT_EQ(window.state, TSaveWindow::kChoosing);
  EXPECT_EQ(client()->TakePlayEvents(), std::vector<int32_t>{TClient::kRequestTakeInput});
  window.Back();
  ASSERT_TRUE(window.IsFinished());
  EXPECT_EQ(client()->TakePlayEvents(), std::vector<int32_t>{TClient::kRequestGiveInput});
  window.CloseSaveWindow();
  EXPECT_TRUE(client()->TakePlayEvents().empty()) << "closing a hidden window gives nothing back again";

  TAutoSaveSaveGameWindow autosave;
  autosave.game.Adopt(new TGame);
  manager()->SelectSlot(nullptr, 4, false, nullptr);
  autosave.Open(client());
  ASSERT_TRUE(Run(autosave));
  ASSERT_TRUE(autosave.IsFinished());
  autosave.CloseSaveWindow();
  EXPECT_TRUE(client()->TakePlayEvents().empty()) << "no list, no input taken";
}

// A client without a save-game manager (not attached) has no index: no slot
// can be used, and requests end at once with a failure.
TEST(ClientSaveSlots, WithoutAManagerThereIsNoIndexAndRequestsFail) {
  TERef client;
  client.Adopt(new TClient);
  TClientSaveSlots slots(static_cast<TClient*>(client.Get()));
  EXPECT_EQ(slots.IndexState(), 0);
  EXPECT_EQ(slots.CurrentSlot(), -1);
  EXPECT_EQ(slots.SlotEntry(0), nullptr);
  EXPECT_FALSE(slots.HasCurrentGame());
  int32_t code = -1;
  const auto heard = [](int32_t result, void* data) { *static_cast<int32_t*>(data) = result; };
  slots.LoadCurrentSlot(heard, &code);
  EXPECT_EQ(code, 1);
  code = -1;
  slots.SaveGame(nullptr, heard, &code);
  EXPECT_EQ(code, 1);
  TNewGameSaveWindow window;
  window.Open(&slots);
  EXPECT_EQ(window.answer, TSaveWindow::kResultNoSlot);
  window.CloseSaveWindow();
}
