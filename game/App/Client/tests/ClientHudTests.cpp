// The client's interface side: the HUD group, tower objects, the player
// image's events and the quest message states.
#include <gtest/gtest.h>

#include <vector>

#include "base/System/EDebug.h"
#include "game/App/Client/Client.h"
#include "game/App/Client/tests/InputControlFixture.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"
#include "game/Menus/Core/WindowClient.h"
#include "game/Player/PlayerControl.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "testsupport/DebugCapture.h"

namespace {

// The player's record as a test hands it out: the image itself; each
// release counted.
int32_t unlocks = 0;
int32_t Lockable(TPlayerI* image, TEObject** out, TEObject**) {
  *out = image;
  return 0;
}
int32_t Unlockable(TPlayerI*, TEObject**, TEObject**) { return -1; }
void Unlock(TPlayerI*, TEObject*) { ++unlocks; }

class ClientHud : public InputControlFixture {
 protected:
  void TearDown() override {
    TPlayerI::InstallDataLock(nullptr, nullptr);
    InputControlFixture::TearDown();
  }
};

}  // namespace

TEST_F(ClientHud, ShowFadesInOutsideTowerKindsAndAHoldNeedsAForcedShow) {
  client.locationKind = 3;
  client.hud.Show(client.locationKind, 0.0f, false);
  EXPECT_EQ(client.hud.minion.fadeIns, 0);
  EXPECT_FALSE(client.hud.shown);
  EXPECT_TRUE(client.hud.chatOutput.IsShown());

  client.locationKind = 2;
  client.ShowHud(0.5f);
  EXPECT_TRUE(client.hud.shown);
  EXPECT_TRUE(client.hud.info.IsShown());
  EXPECT_EQ(client.hud.minion.fadeSeconds, 0.5f);
  EXPECT_FALSE(client.hud.timer.IsShown()) << "no game mode: no timer";

  client.HideHud(1, 0.25f);
  EXPECT_FALSE(client.hud.shown);
  EXPECT_FALSE(client.hud.minion.IsShown());
  EXPECT_FALSE(client.hud.chatOutput.IsShown());
  client.ShowHud(0.0f);
  EXPECT_FALSE(client.hud.shown);
  client.ShowHud(0.0f, true);
  EXPECT_TRUE(client.hud.shown);
  EXPECT_EQ(client.hud.hold, 0);

  // Core message 65537 shows the HUD, not while the interface is hidden.
  client.HideHud(0, 0.0f);
  client.HideInterface();
  TKZCoreMessage show(TClient::kCoreMessageShowHud);
  client.HandleCoreMessage(&show);
  EXPECT_FALSE(client.hud.shown);
  client.RestoreInterface();
  EXPECT_TRUE(client.hud.shown);
  client.HideHud(0, 0.0f);
  client.HandleCoreMessage(&show);
  EXPECT_TRUE(client.hud.shown);

  // A game mode brings the timer (modes 1 and 4), the score and the end game.
  client.hud.gameMode = 4;
  client.hud.FadeIn(0.0f);
  EXPECT_TRUE(client.hud.timer.IsShown());
  EXPECT_EQ(client.hud.score.gameMode, 4);
  EXPECT_TRUE(client.hud.endGame.IsShown());
}

TEST_F(ClientHud, TowerObjectKinds) {
  client.UseTowerObjectKind(23, nullptr, 0);
  ASSERT_EQ(Sent(), std::vector<int32_t>{TSelectMistressCommand().typeId});
  EXPECT_EQ(At<TSelectMistressCommand>(0)->choice, 2);
  struct Case {
    int32_t kind;
    TTowerObjectWindow* window;
    int32_t mode;
  } cases[] = {{5, &client.buyableWindow, 5},       {14, &client.buyableWindow, 0},
               {19, &client.buyableWindow, 2},      {21, &client.buyableWindow, 4},
               {9, &client.spawningPitWindow, 0},   {17, &client.spellUpgradeWindow, 0}};
  for (const Case& c : cases) {
    const int32_t opens = c.window->opens;
    client.announceWindow.frameShown = false;
    client.UseTowerObjectKind(c.kind, nullptr, 0);
    EXPECT_EQ(c.window->opens, opens + 1) << c.kind;
    EXPECT_EQ(c.window->mode, c.mode) << c.kind;
    EXPECT_TRUE(client.announceWindow.frameShown) << c.kind;
  }
  EXPECT_EQ(client.spawningPitWindow.GetColourMask(), 2) << "kind 9: the red pit";
  EXPECT_FALSE(client.spawningPitWindow.IsGraveyard());
  client.UseTowerObjectKind(13, nullptr, 42);
  EXPECT_EQ(client.worldStoneWindow.GetStoneObject(), 42);
  EXPECT_FALSE(client.worldStoneWindow.IsShown());
  testsupport::DebugCapture log;
  client.UseTowerObjectKind(6, nullptr, 0);
  EXPECT_TRUE(log.Contains(kDebugWarning, "Trying to use tower object of unknown type"));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ClientHud, DungeonEventsNeedThePlacedCameraAndTheLockForTen) {
  client.OnPlayerImageEvent(9, {});
  EXPECT_FALSE(client.dungeonWindow.IsShown()) << "not placed yet";
  client.placedFlags |= TClient::kFlagPlaced;
  unlocks = 0;
  TPlayerI::InstallDataLock(&Unlockable, &Unlock);
  client.OnPlayerImageEvent(10, {});
  EXPECT_FALSE(client.dungeonWindow.IsShown());
  client.OnPlayerImageEvent(9, {});
  EXPECT_TRUE(client.dungeonWindow.IsShown());
  EXPECT_EQ(client.promptWindow, &client.dungeonWindow);
  client.dungeonWindow.Hide();
  EXPECT_EQ(unlocks, 0);
  TPlayerI::InstallDataLock(&Lockable, &Unlock);
  client.OnPlayerImageEvent(10, {});
  EXPECT_TRUE(client.dungeonWindow.IsShown());
  EXPECT_EQ(client.dungeonWindow.GetChosenKind(), -1) << "filled afresh";
  EXPECT_EQ(unlocks, 1) << "the record is released after the fill";

  client.OnPlayerImageEvent(13, {});
  client.OnPlayerImageEvent(4, {});
  EXPECT_EQ(client.TakePlayEvents(), std::vector<int32_t>{TClient::kRequestEndDemo});
  EXPECT_EQ(client.requestCountdown, 4.0f);
  for (int32_t ignored : {0, 3, 5, 6, 21}) client.OnPlayerImageEvent(ignored, {});
  EXPECT_TRUE(client.TakePlayEvents().empty());
}

TEST_F(ClientHud, QuestMessageStates) {
  // {start state, operation, state after, quest shown, tutorial shown}
  enum Op { kQuestShow, kQuestHide, kTutorialShow, kTutorialHide };
  struct Case {
    int32_t from;
    Op op;
    int32_t to;
    bool quest;
    bool tutorial;
  } cases[] = {
      {0, kQuestShow, 1, true, false},    {1, kQuestShow, 1, true, false},   {2, kQuestShow, 2, false, false},
      {3, kQuestShow, 2, true, false},    {0, kQuestHide, 0, false, false},  {1, kQuestHide, 0, false, false},
      {2, kQuestHide, 3, false, true},    {3, kQuestHide, 3, false, false},  {0, kTutorialShow, 3, false, true},
      {1, kTutorialShow, 2, false, false}, {2, kTutorialShow, 2, false, false}, {1, kTutorialHide, 1, false, false},
      {2, kTutorialHide, 1, false, false}, {3, kTutorialHide, 0, false, false}, {4, kQuestShow, 1, true, false},
  };
  for (const Case& c : cases) {
    client.questState = c.from;
    client.questMessageWindow.Hide();
    client.tutorialMessageWindow.Hide();
    switch (c.op) {
      case kQuestShow: client.QuestShow("text"); break;
      case kQuestHide: client.QuestHide(); break;
      case kTutorialShow: client.TutorialShow(); break;
      case kTutorialHide: client.TutorialHide(); break;
    }
    EXPECT_EQ(client.questState, c.to) << c.from << " op " << c.op;
    EXPECT_EQ(client.questMessageWindow.IsShown(), c.quest) << c.from << " op " << c.op;
    EXPECT_EQ(client.tutorialMessageWindow.IsShown(), c.tutorial) << c.from << " op " << c.op;
  }
  // The image's text is what the pop-up shows.
  client.QuestShow("Find the gate");
  TELocalizedString shown(client.questMessageWindow.GetShownText());
  EXPECT_STREQ(shown.GetText().CStr(), "Find the gate");
  // Event 20 without an entity: the minion information window fades out
  // and the state goes back to 0 (with a minion: GameClient's test).
  client.questState = 4;
  client.minionInfoWindow.Show();
  client.OnPlayerImageEvent(20, {});
  EXPECT_EQ(client.questState, 0);
  EXPECT_FALSE(client.minionInfoWindow.IsShown());
  EXPECT_EQ(client.minionInfoWindow.fadeSeconds, 0.5f);
  // Events 7 and 8 without a record, or naming no tutorial item, change
  // nothing.
  client.OnPlayerImageEvent(8, {});
  client.OnPlayerImageEvent(7, {});
  const uint8_t record[8] = {0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0x80, 0x3F};
  TPlayerImageEvent named;
  named.data = record;
  named.length = 8;
  named.value = 0x7F7F7F7F;
  client.OnPlayerImageEvent(7, named);
  EXPECT_TRUE(client.tutorialManager.GetEntries().empty());
}

// The image's quest notification (event 11: state, counter, settings) puts
// the quest's event, with its kind and text, in the pop-up's queue and shows
// the pop-up; event 19 (the script drops the quest messages) empties the
// queue and hides it. A notification too short or without settings does
// nothing.
TEST_F(ClientHud, QuestNotificationsReachThePopUpWithTheirSettings) {
  TQuestSettings quest;
  quest.description = TELocalizedString::FromUtf8("Find the gate");
  quest.descriptionDone = TELocalizedString::FromUtf8("Gate found");
  quest.descriptionDoneEvil = TELocalizedString::FromUtf8("Gate burnt");
  quest.type = 1;
  client.questMessageWindow.SetPopupSeconds(2.0f);
  auto notify = [&](int32_t state, const TAbstractQuestSettings* settings, int32_t length) {
    const TQuestNotification block{state, 0, settings};
    TPlayerImageEvent event;
    event.data = &block;
    event.length = length;
    event.value = state;
    client.OnPlayerImageEvent(11, event);
  };
  notify(1, &quest, 8);
  notify(1, nullptr, sizeof(TQuestNotification));
  EXPECT_EQ(client.questState, 0);
  EXPECT_FALSE(client.questMessageWindow.IsShown());

  notify(1, &quest, sizeof(TQuestNotification));
  EXPECT_EQ(client.questState, 1);
  EXPECT_TRUE(client.questMessageWindow.IsShown());
  EXPECT_EQ(client.questMessageWindow.GetShownKind(), 2) << "a new typed quest";
  TELocalizedString shown(client.questMessageWindow.GetShownText());
  EXPECT_STREQ(shown.GetText().CStr(), "Find the gate");
  notify(4, &quest, sizeof(TQuestNotification));
  notify(2, &quest, sizeof(TQuestNotification));
  EXPECT_EQ(client.questMessageWindow.GetQueuedCount(), 2) << "behind the one on display";
  client.questMessageWindow.Update(0, 2000000);
  EXPECT_EQ(client.questMessageWindow.GetShownKind(), 4);
  shown = client.questMessageWindow.GetShownText();
  EXPECT_STREQ(shown.GetText().CStr(), "Gate burnt");

  client.OnPlayerImageEvent(19, {});
  EXPECT_EQ(client.questMessageWindow.GetQueuedCount(), 0);
  EXPECT_FALSE(client.questMessageWindow.IsShown());
  EXPECT_EQ(client.questState, 0);
}

TEST_F(ClientHud, PromptsWorldStoneRackBuyableAndTransitionText) {
  client.AcceptPrompt();  // no prompt window: nothing
  client.placedFlags |= TClient::kFlagPlaced;
  TPlayerI::InstallDataLock(&Lockable, &Unlock);
  client.OnPlayerImageEvent(9, {});
  client.AcceptPrompt();
  client.CancelPrompt();
  EXPECT_TRUE(Sent().empty()) << "no kind listed: nothing to accept";
  EXPECT_TRUE(client.dungeonWindow.IsCancelRequested()) << "the modal window's request flag is set too";
  client.dungeonWindow.Hide();
  client.AcceptPrompt();
  EXPECT_EQ(client.promptWindow, nullptr) << "hidden, it is no longer the client's prompt";

  for (int32_t kind : {1, 5, 6}) {
    client.locationKind = kind;
    client.OpenWorldStone(3);
    EXPECT_FALSE(client.worldStoneWindow.IsShown()) << kind;
  }
  client.locationKind = 2;
  client.promptShown = true;
  client.OpenWorldStone(3);
  EXPECT_FALSE(client.worldStoneWindow.IsShown());
  client.promptShown = false;
  client.currentLocation.name = "somewhere";
  client.OpenWorldStone(3);
  EXPECT_TRUE(client.worldStoneWindow.IsShown());
  EXPECT_EQ(client.currentLocation.index, 3);
  EXPECT_TRUE(client.currentLocation.name.IsEmpty());
  EXPECT_EQ(client.worldStoneWindow.GetStoneObject(), -1);
  // The world stone window keeps the HUD away.
  client.ShowHud(0.0f, true);
  EXPECT_FALSE(client.hud.shown);
  // It is the client's modal window: the client's cancel closes it on its
  // next update and hands the input back.
  EXPECT_EQ(client.promptWindow, &client.worldStoneWindow);
  client.CancelPrompt();
  client.worldStoneWindow.Update(0, 0);
  EXPECT_FALSE(client.worldStoneWindow.IsShown());
  EXPECT_EQ(client.promptWindow, nullptr);

  client.AcceptBuyable();
  EXPECT_EQ(client.buyableWindow.accepts, 0);
  client.UseTowerObjectKind(5, nullptr, 0);
  client.AcceptBuyable();
  EXPECT_EQ(client.buyableWindow.accepts, 1);
  client.OpenItemRack(nullptr);
  EXPECT_EQ(client.itemRackWindow.opens, 1);
  EXPECT_FALSE(client.itemRackWindow.IsShown()) << "a rack with nothing of any kind does not open";

  client.transitionWindow.opacity = 0.25f;
  client.ShowTransitionText("Onwards");
  EXPECT_EQ(client.transitionWindow.text, "Onwards");
  EXPECT_FLOAT_EQ(client.transitionWindow.fadeSeconds, 0.75f);
  client.ShowTransitionText("Again");
  EXPECT_EQ(client.transitionWindow.text, "Again");
  EXPECT_EQ(client.transitionWindow.fadeIns, 1);
}

// The QA key opens the QA menu only with cheats allowed and never in a
// network game.
TEST_F(ClientHud, TheQAWindowOpensOnlyWithCheatsOnAndOffline) {
  SetConsoleScriptsAllowed(false);
  client.OpenQAWindow();
  EXPECT_FALSE(client.qaWindow.IsShown()) << "the setting is off";
  SetConsoleScriptsAllowed(true);
  SetNetworkGameFlags(true, false);
  client.OpenQAWindow();
  EXPECT_FALSE(client.qaWindow.IsShown()) << "a network match";
  SetNetworkGameFlags(false, false);
  client.OpenQAWindow();
  EXPECT_TRUE(client.qaWindow.IsShown());
  EXPECT_EQ(client.qaWindow.qaState, &client.qaState);
  client.qaWindow.Hide();
  // Shown over the HUD: the HUD hides, and the client's cancel closes the
  // menu and brings the HUD back.
  client.hud.Show(0, 0.0f, true);
  ASSERT_TRUE(client.hud.shown);
  client.OpenQAWindow();
  EXPECT_FALSE(client.hud.shown);
  EXPECT_FALSE(client.hud.info.IsShown());
  client.CancelPrompt();
  EXPECT_FALSE(client.qaWindow.IsShown());
  EXPECT_TRUE(client.hud.shown);
  EXPECT_EQ(client.promptWindow, nullptr);
  SetConsoleScriptsAllowed(false);
}

// Over the message area's pop-up that the quest message state names, the QA
// menu hides it while it shows and brings it back on closing, unless the
// state moved on meanwhile.
TEST_F(ClientHud, TheQAWindowHidesTheMessageAreasPopUpWhileItShows) {
  SetConsoleScriptsAllowed(true);
  struct Case {
    int32_t questState;
    TWindow* popup;
    int32_t stateMeanwhile;
    bool back;
  };
  const Case cases[] = {
      {1, &client.questMessageWindow, 1, true},    {2, &client.questMessageWindow, 2, true},
      {3, &client.tutorialMessageWindow, 3, true}, {4, &client.minionInfoWindow, 4, true},
      {4, &client.minionInfoWindow, 0, false},     {3, &client.tutorialMessageWindow, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.questState << " then " << c.stateMeanwhile);
    client.questState = c.questState;
    c.popup->Show();
    client.OpenQAWindow();
    ASSERT_TRUE(client.qaWindow.IsShown());
    EXPECT_FALSE(c.popup->IsShown());
    client.questState = c.stateMeanwhile;
    client.CancelPrompt();
    EXPECT_FALSE(client.qaWindow.IsShown());
    EXPECT_EQ(c.popup->IsShown(), c.back);
    c.popup->Hide();
  }
  // A pop-up the state does not name stays as it is.
  client.questState = 0;
  client.minionInfoWindow.Show();
  client.OpenQAWindow();
  EXPECT_TRUE(client.minionInfoWindow.IsShown());
  client.CancelPrompt();
  client.minionInfoWindow.Hide();
  SetConsoleScriptsAllowed(false);
}

// The chat input opens only in a network game; open, the next toggle sends a
// text that is not empty to the network chat and closes it. (Without a
// running network thread the chat command is logged as lost instead of
// queued.)
TEST_F(ClientHud, TheChatInputOpensInNetworkGamesOnlyAndSendsItsText) {
  testsupport::DebugCapture log;
  TKZNetworkControlThread& network = GetNetworkControlThread();
  const int32_t queued = network.GetQueuedCommandCount();
  const char* const chatLost = "Network command 9 (2 bytes) lost";
  auto chatsSent = [&] {
    return network.GetQueuedCommandCount() - queued + (log.Contains(kDebugError, chatLost) ? 1 : 0);
  };
  client.ToggleChatInput();
  EXPECT_FALSE(client.hud.chatInput.IsShown()) << "offline";
  SetNetworkGameFlags(true, false);
  client.ToggleChatInput();
  EXPECT_TRUE(client.hud.chatInput.IsShown());
  EXPECT_TRUE(client.chatShown);
  client.ToggleChatInput();
  EXPECT_FALSE(client.hud.chatInput.IsShown());
  EXPECT_EQ(chatsSent(), 0) << "an empty text is not sent";
  client.ToggleChatInput();
  client.hud.chatInput.text = "gg";
  client.ToggleChatInput();
  EXPECT_FALSE(client.chatShown);
  EXPECT_EQ(chatsSent(), 1);
  SetNetworkGameFlags(false, false);
}

// The in-game menu hides the interface windows and the HUD; its end shows
// the window the quest message state names, the HUD and the announce window
// when its flag is set. Tower windows hide the HUD and show the announce
// frame while they are open.
TEST_F(ClientHud, TheMenuHidesTheInterfaceAndRestoresTheQuestStatesWindow) {
  const struct {
    int32_t questState;
    bool quest, tutorial, minionInfo;
  } cases[] = {{0, false, false, false},
               {1, true, false, false},
               {2, true, false, false},
               {3, false, true, false},
               {4, false, false, true}};
  TGameWindow* const hidden[] = {&client.questMessageWindow, &client.tutorialMessageWindow,
                                 &client.minionInfoWindow, &client.transitionWindow, &client.announceWindow};
  for (const auto& c : cases) {
    for (TGameWindow* window : hidden) window->Show();
    client.ShowMessageBox("question", 1);
    client.questState = c.questState;
    client.announceFlag = 1;
    client.HideInterface();
    EXPECT_TRUE(client.hudHidden);
    EXPECT_FALSE(client.hud.shown);
    EXPECT_FALSE(client.hud.chatOutput.IsShown());
    for (const TGameWindow* window : hidden) EXPECT_FALSE(window->IsShown()) << c.questState;
    EXPECT_FALSE(client.messageBox.IsShown());
    client.RestoreInterface();
    EXPECT_FALSE(client.hudHidden);
    EXPECT_EQ(client.questMessageWindow.IsShown(), c.quest) << c.questState;
    EXPECT_EQ(client.tutorialMessageWindow.IsShown(), c.tutorial) << c.questState;
    EXPECT_EQ(client.minionInfoWindow.IsShown(), c.minionInfo) << c.questState;
    EXPECT_TRUE(client.announceWindow.IsShown());
    EXPECT_TRUE(client.hud.shown);
  }

  client.EnterTowerWindow();
  EXPECT_TRUE(client.announceWindow.frameShown);
  EXPECT_FALSE(client.hud.shown);
  EXPECT_FALSE(client.hud.chatOutput.IsShown());
  client.LeaveTowerWindow();
  EXPECT_FALSE(client.announceWindow.frameShown);
  EXPECT_TRUE(client.hud.shown);
  EXPECT_TRUE(client.hud.chatOutput.IsShown());
}

namespace client_window_services_tests {

// The client's modal windows take the player's input from the play state
// while they show (request 3) and give it back when they hide (request 4),
// through the services the start-up installs.
TEST_F(ClientHud, AModalWindowHoldsTheInputWhileItShows) {
  const TWindowClientServices saved = GetWindowClientServices();
  InstallClientWindowServices();
  client.playEvents.clear();
  client.qaWindow.Show();
  client.qaWindow.Show();
  EXPECT_EQ(client.playEvents, (std::vector<int32_t>{TClient::kRequestTakeInput}));
  client.qaWindow.Hide();
  client.announceWindow.Show();  // no modal window: nothing asked
  client.announceWindow.Hide();
  EXPECT_EQ(client.playEvents, (std::vector<int32_t>{TClient::kRequestTakeInput, TClient::kRequestGiveInput}));
  EXPECT_EQ(client.worldStoneWindow.GetOwnerClient(), &client);
  SetWindowClientServices(saved);
}

}  // namespace client_window_services_tests

// The player image's counter messages reach the HUD through the client: the
// information window pops its gold panel up with the image's value.
TEST_F(ClientHud, CounterMessagesPopTheInformationWindowsPanels) {
  ASSERT_GE(RegisterWidgetClasses(), 0);
  {
    TintManager widgets;
    widgets.AddRef();
    TEObjectList trees;
    TERef main, gold, questPanel;
    main.Adopt(new TintPanel);
    main.As<TintComponent>()->SetName("MainPnl");
    gold.Adopt(new TintPanel);
    gold.As<TintComponent>()->SetName("GoldPnl");
    questPanel.Adopt(new TintPanel);
    questPanel.As<TintComponent>()->SetName("QuestCounterPnl");
    auto* questLabel = new TintLabel;
    questLabel->SetName("CounterLbl");
    questLabel->SetOwner(questPanel.As<TintComponent>());
    questLabel->Release();
    trees.Add(main.Get());
    trees.Add(gold.Get());
    trees.Add(questPanel.Get());
    widgets.Bind(&trees, nullptr);
    TVorthaneInfoWindow& info = client.hud.info;
    ASSERT_EQ(info.BindComponents(&widgets), 0);
    image->hud.gold = 50;
    client.hud.Bind(image, &client);
    info.Show();
    image->hud.gold = 80;
    client.HandlePlayerCameraCommand(TPlayerI::kGoldChanged, nullptr, 0);
    EXPECT_EQ(info.GetCounter(TVorthaneInfoWindow::kGold).start, 50);
    EXPECT_EQ(info.GetCounter(TVorthaneInfoWindow::kGold).target, 80);
    EXPECT_EQ(info.GetSlot(0).panel, gold.Get());
    image->hud.fairyGems = 3;
    client.HandlePlayerCameraCommand(TPlayerI::kFairyGemsChanged, nullptr, 0);
    EXPECT_EQ(info.GetCounter(TVorthaneInfoWindow::kFairyGems).target, 3);
    // A quest's counter (image event 15: state, counter, settings).
    TQuestSettings quest;
    quest.counterMax = 5;
    const TQuestNotification counted{1, 3, &quest};
    TPlayerImageEvent event;
    event.data = &counted;
    event.length = sizeof counted;
    client.OnPlayerImageEvent(15, event);
    EXPECT_STREQ(questLabel->text.GetText().CStr(), "3/5");
    bool stacked = false;
    for (int32_t slot = 0; slot < TVorthaneInfoWindow::kStackSlots; ++slot)
      stacked = stacked || info.GetSlot(slot).panel == questPanel.Get();
    EXPECT_TRUE(stacked) << "the quest panel pops up";
    client.hud.Bind(nullptr);
    info.UnbindComponents();
    info.SetRootComponent(nullptr);
    main.As<TintComponent>()->DetachAll();
    gold.As<TintComponent>()->DetachAll();
    questPanel.As<TintComponent>()->DetachAll();
  }
  ShutdownWidgetClasses();
}
