// The screen states driven by a display over a game folder: the boot with its
// packs and resolution check, the timed screens, the input that leaves them,
// and the machine's rules. The display's core starts the engine's threads.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "testsupport/SoundProbe.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/ScreenStates.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/Settings/Multiplayer/Expansions.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "kz/Core/KZContentPack.h"
#include "testsupport/MapHeaderFile.h"
#include "input/PCInputManager.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "platform/Thread.h"
#include "game/App/Display/tests/BootFixture.h"
#include "game/Player/PlayerControl.h"
#include "sound/SoundModule.h"
#include "testsupport/DebugCapture.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace {

using bootfixture::BootDisplay;
using bootfixture::kPCDevice;
using bootfixture::kPCInput;

// Adds nothing to the boot fixture; the name of its own gives these tests a separate suite. The
// helpers used below (Boot, Enter, Frame, RunUntil, FramesUntil, State) and the members folder_
// and display_ come from BootFixture.
class ThreadedScreenStates : public bootfixture::BootFixture {};

// Five known languages get a three-letter code: FRENCH gives FRE. Another plain word goes into the
// name whole, so POLISH gives POLISH and not POL. An empty word, or one with characters such as
// dots, backslashes or a percent sign, falls back to ENG.
TEST(ScreenStatePictures, LanguageWordsNameTheBootPictures) {
  const struct {
    const char* language;
    const char* legal;
    const char* loading;
  } cases[] = {
      {"FRENCH", "Vorthane_Legal_FRE.dds", "Vorthane_Loading_FRE.dds"},
      {"GERMAN", "Vorthane_Legal_GER.dds", "Vorthane_Loading_GER.dds"},
      {"ITALIAN", "Vorthane_Legal_ITA.dds", "Vorthane_Loading_ITA.dds"},
      {"SPANISH", "Vorthane_Legal_SPA.dds", "Vorthane_Loading_SPA.dds"},
      {"ENGLISH", "Vorthane_Legal_ENG.dds", "Vorthane_Loading_ENG.dds"},
      {"", "Vorthane_Legal_ENG.dds", "Vorthane_Loading_ENG.dds"},
      {"W", "Vorthane_Legal_W.dds", "Vorthane_Loading_W.dds"},
      {"POLISH", "Vorthane_Legal_POLISH.dds", "Vorthane_Loading_POLISH.dds"},
      // Not a plain word: no language.
      {"..\\..\\Secret", "Vorthane_Legal_ENG.dds", "Vorthane_Loading_ENG.dds"},
      {"A%sB", "Vorthane_Legal_ENG.dds", "Vorthane_Loading_ENG.dds"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so a name that PictureNames failed to write would show as empty
    // and not as the previous case's result.
    std::string legal, loading;
    TBootupSS::PictureNames(c.language, &legal, &loading);
    EXPECT_EQ(legal, c.legal) << c.language;
    EXPECT_EQ(loading, c.loading) << c.language;
  }
}

// The text must not reach a printf-style call as its format: there %s and %n would read arguments
// that were not passed. Only %d is replaced, so "%s %n %d" with 3 gives "%s %n 3". A text without
// %d gets a space and the number at its end.
TEST(ScreenStateCountdown, TheTextIsDataNotAFormat) {
  EXPECT_EQ(FormatCountdownText("Keep? %d s", 35), "Keep? 35 s");
  EXPECT_EQ(FormatCountdownText("%s %n %d", 3), "%s %n 3");
  EXPECT_EQ(FormatCountdownText("SYSTEM_RPK@MESSAGES@PC_RESOLUTIONCHECK", 7),
            "SYSTEM_RPK@MESSAGES@PC_RESOLUTIONCHECK 7");
}

TEST_F(ThreadedScreenStates, TheMachineHoldsTheTwelveStatesAndEntersBootup) {
  Boot();
  const char* names[] = {"ChooseProfile", "Start", "StartDebug", "Intro", "Bootup", "Legal",
                         "Attract",       "Game",  "Exit",       "ChooseMap", "DirtyDisc", "Credits"};
  // An assertion, since the loop below indexes twelve states. The order of the names counts too:
  // each state's id must equal the hash of the name at the same index.
  ASSERT_EQ(States()->GetStateCount(), 12);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(States()->GetState(i)->GetId(), KZStateNameHash(names[i])) << i;
  EXPECT_EQ(States()->GetChangePolicy(), 1);
  EXPECT_NE(States()->GetMessageRing(), nullptr);
  EXPECT_EQ(Current(), "Bootup");
  EXPECT_EQ(TRenderDisplay::GetProcessDisplay(), display_.get());
  // Two requests before one update: the second is taken.
  States()->ChangeState("Legal");
  // ChangeState only records a request; the current state changes in Update. "Legal" is therefore
  // overwritten before it is entered.
  States()->ChangeState("Credits");
  States()->Update();
  EXPECT_EQ(Current(), "Credits");
}

TEST_F(ThreadedScreenStates, BootLoadsTheSystemPacksAndReachesIntroInAWindow) {
  // The pack files have to be in the folder before the boot looks for them; without them it ends
  // in DirtyDisc, as a later test shows.
  MakeSystemPacks();
  // Set up before Boot so that the messages of the first phases are caught as well.
  testsupport::DebugCapture log;
  BootDisplay& display = Boot();
  auto* boot = State<TBootupSS>("Bootup");
  // RunUntil returns the names of the states it passed through, oldest first, so back() tells
  // where the run stopped.
  EXPECT_EQ(RunUntil("Intro").back(), "Intro");
  // Each phase the boot updated in; phase 11 (the check) found nothing to
  // check in a window and left at once.
  std::vector<std::string> phases;
  for (const std::string& message : log.Messages()) {
    const size_t at = message.find("Bootup phase ");
    // 13 is the length of "Bootup phase " with its closing space; what remains is the phase number
    // as text.
    if (at != std::string::npos) phases.push_back(message.substr(at + 13));
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"1", "2", "3", "4", "7"}));
  EXPECT_EQ(boot->GetPhase(), TBootupSS::kToIntro);
  EXPECT_EQ(Current(), "Intro");
  EXPECT_TRUE(display.IsEngineStarted());
  EXPECT_EQ(display.GetSongState(), 2);
  // Asserted before item 4, the last of five, is read. That last pack is the one whose name
  // carries the language.
  ASSERT_EQ(display.GetPackList().GetCount(), 5);
  EXPECT_STREQ(display.GetPackList().GetItem(4)->CStr(), "MinionVoiceData_ENGLISH.vpk");
  // No company videos in this folder: on to the profile choice.
  EXPECT_EQ(RunUntil("ChooseProfile").back(), "ChooseProfile");
  // The display double logs mode changes, saves and profile steps in calls. A windowed boot must
  // cause none of them.
  EXPECT_TRUE(display.calls.empty());
}

TEST_F(ThreadedScreenStates, BootListsExpansionsAndAddsTheirMapsOnceTheSystemPackIsActive) {
  MakeSystemPacks();
  // One header serves both maps. Its bytes are taken at each MakeFile call, so the display name
  // has to be set before the call it belongs to.
  TMapHeader header;
  header.displayName = "MP@ARENA";
  folder_.MakeFile("maps/arena.vmp", testsupport::MapHeaderFileBytes(&header));
  folder_.MakeFile("maps/mpmaps/mpmaps.txt", "arena.vmp\r\n");
  header.displayName = "DLC@CAVE";
  folder_.MakeFile("Expansion/Caves/cave.vmp", testsupport::MapHeaderFileBytes(&header));
  // The pack id 2 given here comes back as the group of the map entry checked at the end, which
  // ties the map to its expansion.
  folder_.MakeFile("Expansion/Caves/packdata.ini", "Type=Multiplayer\nUniversalMapPackID=2\nNumMaps=1\nMap1=cave.vmp\n");
  Boot();
  // The display's initialisation lists the folder; its maps wait for the
  // system pack.
  ASSERT_EQ(GetExpansionList().size(), 1u);
  // The folder was made as "Expansion/Caves"; the list keeps it in capitals, with the drive,
  // backslashes and a closing backslash.
  EXPECT_STREQ(GetExpansionList()[0]->folderPath.CStr(), "C:\\EXPANSION\\CAVES\\");
  EXPECT_EQ(RunUntil("Intro").back(), "Intro");
  MultiplayerMapList* list = GetMultiplayerMapList();
  ASSERT_NE(list, nullptr);
  // One map from mpmaps.txt and one from the expansion, in that order. The expansion map's key is
  // its header name with the system pack's name in front: "DLC@CAVE" becomes
  // "SYSTEM_RPK@DLC@CAVE".
  ASSERT_EQ(list->entries.size(), 2u);
  EXPECT_STREQ(list->entries[0]->mapFile.CStr(), "arena.vmp");
  EXPECT_STREQ(list->entries[1]->displayKey.CStr(), "SYSTEM_RPK@DLC@CAVE");
  EXPECT_EQ(list->entries[1]->group, 2);
  ASSERT_NE(GetContentPackManager(), nullptr);
  // The content pack manager and the expansion list are joined by this checksum, so both must use
  // the same value for one expansion.
  EXPECT_NE(GetContentPackManager()->FindRecordById(GetExpansionList()[0]->nameChecksum), nullptr);
}

TEST_F(ThreadedScreenStates, AMissingSystemPackOrAFailedStartEndInDirtyDisc) {
  // No packs were made here, so System.spk is missing and the boot cannot get past it.
  Boot();
  EXPECT_EQ(RunUntil("DirtyDisc").back(), "DirtyDisc");
  EXPECT_TRUE(State<TDirtyDiscSS>("DirtyDisc")->GetThread()->IsRunning());
  // The failure names the file; a display that is not headless stays there.
  Frame();
  EXPECT_EQ(display_->GetBootFailureCode(), kBootFailureSystemPack);
  const std::string text = display_->GetBootFailureText().CStr();
  EXPECT_NE(text.find("System.spk not found"), std::string::npos) << text;
  EXPECT_FALSE(display_->IsExitRequested());
  // The first display is shut down and destroyed before the second is built, because
  // GetProcessDisplay names a single display for the whole process.
  display_->Shutdown();
  display_.reset();

  MakeSystemPacks();
  // Built by hand in place of Boot() so that failStart is set before Initialize. It is stored in
  // display_ because the fixture's helpers work on that member.
  BootDisplay& display = *(display_ = std::make_unique<BootDisplay>());
  display.failStart = true;
  ASSERT_EQ(display.Initialize(kPCDevice, kPCInput, "C:\\", nullptr), 0);
  const std::vector<std::string> seen = RunUntil("DirtyDisc");
  // The whole list is compared, not just its end: a failed start must go straight from Bootup to
  // DirtyDisc without showing another state.
  EXPECT_EQ(seen, (std::vector<std::string>{"Bootup", "DirtyDisc"}));
  EXPECT_EQ(State<TBootupSS>("Bootup")->GetPhase(), TBootupSS::kWaitingSystemPack);
}

TEST_F(ThreadedScreenStates, APackOfAnotherKindAsTheSystemPackIsRefusedAsDamaged) {
  MakeSystemPacks();
  // Replaces the good System.spk. The file now exists, so this takes a different path from the
  // missing pack: the failure code is the same and only the text tells the two apart.
  folder_.MakeFile("Resources/System.spk", bootfixture::PackBytes(1, "Interface.rpk"));
  BootDisplay& display = Boot();
  display.SetHeadless(true);
  EXPECT_EQ(RunUntil("DirtyDisc").back(), "DirtyDisc");
  Frame();
  EXPECT_FALSE(display.IsEngineStarted());
  EXPECT_EQ(display.GetBootFailureCode(), kBootFailureSystemPack);
  EXPECT_STREQ(display.GetBootFailureText().CStr(),
               "Resource pack C:\\Resources\\System.spk is not a system pack");
  // Headless: nobody could close the dirty-disc screen, so the run ends.
  EXPECT_TRUE(display.IsExitRequested());
}

TEST_F(ThreadedScreenStates, AStartMapThatIsMissingOrOutsideTheGameFolderStopsTheBootWithItsReason) {
  MakeSystemPacks();
  // A folder with a map's name: finding something at the path is not enough, it has to be a file.
  folder_.MakeFolder("Maps/Folder.vmp");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"Missing.vmp", "no such file"},
      {"Folder.vmp", "it is a folder"},
      {"..\\..\\etc\\hostname", "it lies outside the game folder"},
      {"Z:\\Maps\\Other.vmp", "it lies outside the game folder"},
      {"\\etc\\hostname", "it lies outside the game folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh display, since a failed boot leaves its code, text and exit request
    // behind. The start map text is set after Boot but before any frame is run, in time for the
    // boot to check it.
    BootDisplay& display = Boot();
    display.SetHeadless(true);
    display.SetStartMapText(c.name);
    EXPECT_EQ(RunUntil("DirtyDisc").back(), "DirtyDisc");
    Frame();
    EXPECT_EQ(display.GetBootFailureCode(), kBootFailureStartMap);
    const std::string text = display.GetBootFailureText().CStr();
    // rfind with position 0 finds the text only at the very start, so this tests a prefix and lets
    // more words follow the reason. For the first case the prefix is: Start map "Missing.vmp" not
    // loaded: no such file.
    EXPECT_EQ(text.rfind(std::string("Start map \"") + c.name + "\" not loaded: " + c.reason, 0), 0u) << text;
    EXPECT_TRUE(display.IsExitRequested());
    EXPECT_EQ(State<TGameSS>("Game")->GetPendingMapName().Length(), 0) << "never handed to the game";
    display_->Shutdown();
    display_.reset();
  }
}

// The check ignores case, takes both slashes and resolves dot parts. "C:\Maps\..\Sample.vmp"
// climbs back to the root and stays inside; a second ".." climbs above it and is refused, even if
// the path names the drive again afterwards. Paths without a drive are refused, and so is the
// folder itself.
TEST(GameFolderPaths, InsideOrOutside) {
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"C:\\Maps\\Sample.vmp", true},
      {"c:/maps/sample.vmp", true},
      {"C:\\Maps\\..\\Sample.vmp", true},
      {"C:\\Maps\\.\\Sample.vmp", true},
      {"C:\\Maps\\..\\..\\Sample.vmp", false},
      {"C:\\..\\C:\\Sample.vmp", false},
      {"D:\\Maps\\Sample.vmp", false},
      {"\\Maps\\Sample.vmp", false},
      {"Maps\\Sample.vmp", false},
      {"C:\\", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPathInsideFolder("C:\\", c.path), c.inside) << c.path;
  EXPECT_TRUE(IsPathInsideFolder("C:\\Game\\", "C:\\GAME\\Maps\\x.vmp"));
  // "C:\Games" begins with the letters of "C:\Game", so a plain prefix comparison that left out
  // the closing separator would accept it.
  EXPECT_FALSE(IsPathInsideFolder("C:\\Game\\", "C:\\Games\\x.vmp"));
}

TEST_F(ThreadedScreenStates, CoreEvent36LeadsEveryStateToDirtyDisc) {
  Boot();
  for (const char* name : {"Legal", "Credits", "Start"}) {
    Enter(name);
    display_->GetCore()->PostDiscReadError();
    // Stops as soon as a change is requested, before it is taken, so that the pending state can be
    // examined. The result is not used because the assertion below fails if nothing came.
    FramesUntil([&] { return States()->HasPendingChange(); });
    ASSERT_NE(States()->GetPendingState(), nullptr) << name;
    EXPECT_EQ(States()->GetPendingState()->GetId(), KZStateNameHash("DirtyDisc")) << name;
  }
}

// A state that takes messages only when told to.
class GatedState : public TSystemState {
 public:
  GatedState() : TSystemState("Gated") {}
  // While this answers false the machine must keep the messages queued rather than drop them.
  bool CanTakeMessages() override { return open; }
  bool HandleMessage(int32_t message, const void*, int32_t) override {
    // Keeps the message number only; the payload plays no part in this test.
    messages.push_back(message);
    return true;
  }
  // Closed from the start, so a message sent before the test opens the gate has to wait.
  bool open = false;
  std::vector<int32_t> messages;
};

TEST_F(ThreadedScreenStates, MessagesWaitWhileTheStateCannotTakeThem) {
  Boot();
  // The network thread says it is idle (notification 2) once it first gets
  // round to it; on a busy machine that can be late. It is awaited and taken
  // by the boot state, so the gated state hears only what the test sends.
  ASSERT_TRUE(FramesUntil([] { return GetNetworkControlThread().IsIdle(); }));
  display_->UpdateScreenStates(0);
  auto* gated = new GatedState;
  ASSERT_EQ(States()->AddState(gated), 0);
  States()->Start();
  Enter("Gated");
  // A notification of the network layer, sent from another thread, arrives
  // through the process-wide hook.
  const int32_t value = 7;
  // Joined before the next update: the notification has certainly been sent by then, so an empty
  // list below proves that the gate held it and not that the thread was late. It also keeps value
  // alive while the thread reads it.
  std::thread([&] { SendNetworkNotification(21, &value, sizeof(value)); }).join();
  display_->UpdateScreenStates(0);
  EXPECT_TRUE(gated->messages.empty());
  gated->open = true;
  display_->UpdateScreenStates(0);
  // The held message arrives once and alone, in the first update after the gate opened.
  EXPECT_EQ(gated->messages, std::vector<int32_t>{21});
}

TEST_F(ThreadedScreenStates, AHeadlessDisplaySkipsTheResolutionCheck) {
  MakeSystemPacks();
  // Built by hand because the full-screen and headless settings must be in place before
  // Initialize.
  display_ = std::make_unique<BootDisplay>();
  BootDisplay& display = *display_;
  display.fullScreen = true;  // with no last known good mode: a check is due
  display.SetHeadless(true);
  ASSERT_EQ(display.Initialize(kPCDevice, kPCInput, "C:\\", nullptr), 0);
  EXPECT_EQ(RunUntil("Intro").back(), "Intro");
  ASSERT_NE(display.GetMessageBox(), nullptr);
  // The box exists but stays hidden. With nobody there to answer, a shown check would hold up the
  // boot.
  EXPECT_FALSE(display.GetMessageBox()->IsShown());
  EXPECT_TRUE(display.calls.empty());
}

TEST_F(ThreadedScreenStates, FullScreenCheckCountsDownRevertsAndAsksAgain) {
  MakeSystemPacks();
  display_ = std::make_unique<BootDisplay>();
  BootDisplay& display = *display_;
  display.fullScreen = true;
  // Width, height, refresh rate and the windowed flag of the last known good mode; it reappears
  // below as "apply 800x600@75".
  display.good = {800, 600, 75, false};
  ASSERT_EQ(display.Initialize(kPCDevice, kPCInput, "C:\\", nullptr), 0);
  auto* boot = State<TBootupSS>("Bootup");
  FramesUntil([&] { return boot->GetPhase() == TBootupSS::kResolutionCheck; });
  ASSERT_EQ(boot->GetPhase(), TBootupSS::kResolutionCheck);
  TMessageBoxWindow* box = display.GetMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(boot->GetCountdown(), TBootupSS::kCheckCountdown);

  // Whole seconds, half away from zero: 34.5 shows 35, 34.4999 shows 34.
  display_->UpdateScreenStates(500000);
  EXPECT_STREQ(box->GetText().GetKey().CStr(), "SYSTEM_RPK@MESSAGES@PC_RESOLUTIONCHECK 35");
  display_->UpdateScreenStates(100);
  EXPECT_STREQ(box->GetText().GetKey().CStr(), "SYSTEM_RPK@MESSAGES@PC_RESOLUTIONCHECK 34");
  // At 0 the last known good mode comes back and the check starts again.
  display_->UpdateScreenStates(34499900);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"apply 800x600@75", "enter", "save -1"}));
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(boot->GetCountdown(), TBootupSS::kCheckCountdown);
  EXPECT_EQ(Current(), "Bootup");
  // Kept this time: the mode becomes the last known good one.
  display.calls.clear();
  // Answer 1 accepts and 2 declines. The box only holds the answer; the boot state acts on it in
  // the update that follows.
  box->Answer(1);
  display_->UpdateScreenStates(1000);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"save 800", "profile 0"}));
  EXPECT_FALSE(display.good.windowed);
  // The update above only requested the change to Intro; this one takes it.
  States()->Update();
  EXPECT_EQ(Current(), "Intro");
}

TEST_F(ThreadedScreenStates, TimingOutWithoutAGoodModeFallsBackToAWindow) {
  MakeSystemPacks();
  display_ = std::make_unique<BootDisplay>();
  BootDisplay& display = *display_;
  display.fullScreen = true;
  ASSERT_EQ(display.Initialize(kPCDevice, kPCInput, "C:\\", nullptr), 0);
  auto* boot = State<TBootupSS>("Bootup");
  FramesUntil([&] { return boot->GetPhase() == TBootupSS::kResolutionCheck; });
  ASSERT_EQ(boot->GetPhase(), TBootupSS::kResolutionCheck);
  // The whole countdown in a single step. With no good mode to apply, the log starts with "leave"
  // where the previous test had "apply" and "enter".
  display_->UpdateScreenStates(35000000);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"leave", "save -1", "profile 0"}));
  // The default is false, so this passes only if the fallback really stored the setting.
  EXPECT_TRUE(display.GetSettings()->GetBool("DisplayWindowed", false));
  States()->Update();
  EXPECT_EQ(Current(), "Intro");
}

// The console's script text may run only with the setting "QACheats" on;
// the start-up reads the setting without adding it.
TEST_F(ThreadedScreenStates, TheStartUpAllowsConsoleScriptsOnlyWithQACheatsOn) {
  // A negative value stands for a setting that is absent. The case with 1 runs first on purpose to
  // the result: the permission is asked of the process and not of a display, so the later
  // start-ups must turn it off again.
  for (int32_t setting : {1, -1, 0}) {
    display_ = std::make_unique<BootDisplay>();
    display_->qaCheats = setting;
    ASSERT_EQ(display_->Initialize(kPCDevice, kPCInput, "C:\\", nullptr), 0);
    EXPECT_EQ(setting == 1, AreConsoleScriptsAllowed()) << setting;
    // A negative type means the setting does not exist. It must still be missing after the
    // start-up in the -1 case and present in the other two.
    EXPECT_EQ(setting < 0, display_->GetSettings()->GetType("QACheats") < 0) << setting;
    display_->Shutdown();
    display_.reset();
  }
}

TEST_F(ThreadedScreenStates, LegalCountsFiveSecondsAndIgnoresLongStalls) {
  Boot();
  Enter("Legal");
  auto* legal = State<TLegalSS>("Legal");
  EXPECT_TRUE(legal->GetWindow().IsShown());
  // A step of a full second is treated as a stall and leaves the countdown at 5,000,000. Steps of
  // 999,999 do count: five of them take 4,999,995 and leave 5, which the step of 10 uses up.
  legal->Update(1000000, 0);
  EXPECT_EQ(legal->GetCountdown(), 5000000);
  for (int i = 0; i < 5; ++i) legal->Update(999999, 0);
  EXPECT_FALSE(States()->HasPendingChange());
  legal->Update(10, 0);
  ASSERT_TRUE(States()->HasPendingChange());
  States()->Update();
  EXPECT_EQ(Current(), "Intro");
  EXPECT_FALSE(legal->GetWindow().IsShown());
}

TEST_F(ThreadedScreenStates, StartGoesToAttractAfterThirtyIdleSeconds) {
  Boot();
  Enter("Start");
  auto* start = State<TStartSS>("Start");
  // No title video: the window shows, the title song loads, the loop video
  // is tried, then the idle countdown runs.
  FramesUntil([&] { return start->GetPhase() == TStartSS::kWaiting; });
  ASSERT_EQ(start->GetPhase(), TStartSS::kWaiting);
  EXPECT_TRUE(start->GetWindow().IsShown());
  // Leaves one microsecond of the thirty seconds, and the next step of 2 passes the end. The
  // numbers work only if the countdown is still full on reaching kWaiting. Unlike the legal
  // screen, this state counts a long step in full.
  start->Update(29999999, 0);
  EXPECT_FALSE(States()->HasPendingChange());
  start->Update(2, 0);
  States()->Update();
  EXPECT_EQ(Current(), "Attract");
}

TEST_F(ThreadedScreenStates, AttractLeavesOnKeysPointersAndThreePadButtons) {
  Boot();
  TInputManager* input = display_->GetInputManager();
  auto* attract = State<TAttractSS>("Attract");
  auto pad = [&](int32_t code) {
    TCustomDIGamepad device(0);  // a pad of mask 0x01
    static_cast<TPCInputManager*>(input)->DirectInput().SetControlState(&device, device.Button(code), true);
  };
  // Codes that must leave the screen running. Attract is entered anew for each code, here and in
  // the next loop; otherwise the change left pending by 256 would let 262 and 263 pass whatever
  // they did.
  for (int32_t code : {257, 258, 259, 252, 268}) {
    Enter("Attract");
    pad(code);
    EXPECT_FALSE(States()->HasPendingChange()) << code;
  }
  for (int32_t code : {256, 262, 263}) {
    Enter("Attract");
    pad(code);
    EXPECT_TRUE(States()->HasPendingChange()) << code;
  }
  TInputEvent released;
  // A release is enough to leave. The same event goes to the key handler and then to the pointer
  // handler, with Attract entered again in between.
  released.kind = kInputReleased;
  released.code = 'Q';
  Enter("Attract");
  attract->OnKeyEvent(released, nullptr);
  EXPECT_TRUE(States()->HasPendingChange());
  Enter("Attract");
  attract->OnPointerEvent(released, nullptr);
  EXPECT_TRUE(States()->HasPendingChange());
  // Leaving gives the actions back.
  Enter("Legal");
  const auto& listeners = static_cast<TPCInputManager*>(input)->DirectInput().Listeners();
  // Three press listeners remain once Attract is left. It was entered ten times by then, so a
  // listener not taken back on leaving would push the count up.
  EXPECT_EQ(std::count_if(listeners.begin(), listeners.end(),
                          [](const TInputListener& l) { return l.mode == kListenPresses; }),
            3);
}

TEST_F(ThreadedScreenStates, AStartMapTextSkipsTheVideosAndFromSixCharactersTheProfiles) {
  // The content is no real map. It can be anything, because the test ends once the game state
  // holds the map's path, but the file has to exist.
  folder_.MakeFile("Maps/Tower.vmp", "map");
  Boot();
  // Five characters, one short of the limit: the videos are skipped, so the intro is at step 4 on
  // entry, yet the profile choice waits for the player.
  display_->SetStartMapText("Abcde");
  Enter("Intro");
  EXPECT_EQ(State<TIntroSS>("Intro")->GetStep(), 4);
  States()->Update();
  EXPECT_EQ(Current(), "ChooseProfile");
  EXPECT_FALSE(States()->HasPendingChange());

  display_->SetStartMapText("Tower.vmp");
  Enter("Intro");
  States()->Update();
  EXPECT_EQ(Current(), "ChooseProfile");
  // With nine characters the profile choice requests the game as soon as it is entered, without a
  // profile being picked.
  ASSERT_TRUE(States()->HasPendingChange());
  States()->Update();
  EXPECT_EQ(Current(), "Game");
  // The bare file name has been completed with the game folder's Maps folder.
  EXPECT_STREQ(State<TGameSS>("Game")->GetPendingMapName().CStr(), "C:\\Maps\\Tower.vmp");
}

// The developer's start follows the videos with the start-debug screen; a
// start map text still goes to the profile choice, which starts it.
TEST_F(ThreadedScreenStates, TheDeveloperStartOpensTheStartDebugScreenUnlessAStartMapIsNamed) {
  Boot();
  display_->SetDeveloperStart(true);
  Enter("Intro");
  States()->Update();
  EXPECT_EQ(Current(), "StartDebug");
  // The developer start is still on, so this shows that a start map text takes precedence over it.
  display_->SetStartMapText("Abcde");
  Enter("Intro");
  States()->Update();
  EXPECT_EQ(Current(), "ChooseProfile");
  display_->SetStartMapText("");
}

TEST_F(ThreadedScreenStates, ExitStopsEverythingUnloadsThePacksAndSetsTheExitBit) {
  Boot();
  Enter("Exit");
  // Entering the state is not enough: the exit bit is set only after further frames, when the
  // shutdown steps are done.
  EXPECT_FALSE(display_->IsExitRequested());
  FramesUntil([&] { return display_->IsExitRequested(); });
  EXPECT_TRUE(display_->IsExitRequested());
  EXPECT_EQ(State<TExitSS>("Exit")->GetPhase(), TExitSS::kDone);
  EXPECT_EQ(display_->GetPackList().GetCount(), 0);
}

TEST_F(ThreadedScreenStates, ExitInsideASessionEndsOnceTheNetworkReportsTheSessionEnded) {
  Boot();
  SetNetworkGameFlags(true, false);
  // Makes sure the flag took effect; without it the test would just repeat the ordinary exit.
  ASSERT_TRUE(GetNetworkedFlag());
  Enter("Exit");
  // The end-session command went to the network thread; its notification
  // (message 2) ends the sign-out, and the exit bit follows.
  EXPECT_TRUE(FramesUntil([&] { return display_->IsExitRequested(); }));
  EXPECT_EQ(State<TExitSS>("Exit")->GetPhase(), TExitSS::kDone);
  // The network flags belong to the process and outlive this display, so they are cleared for the
  // tests that follow.
  SetNetworkGameFlags(false, false);
}

}  // namespace

namespace {

class ThreadedProfileChoice : public bootfixture::BootFixture {
 protected:
  // Both helpers look up their object at each call and need a booted display.
  TChooseProfileSS* Choice() { return State<TChooseProfileSS>("ChooseProfile"); }
  TMessageBoxWindow& Box() { return *display_->GetMessageBox(); }
};

TEST_F(ThreadedProfileChoice, ACreatedProfileIsChosenAndTheGameFollows) {
  TRenderDisplay& display = Boot();
  // This test enters the profile choice without running through the boot's phases, so it starts
  // the game itself first.
  ASSERT_EQ(display.StartGame(), 0);
  Enter("ChooseProfile");
  TChooseProfileSS* choice = Choice();
  // No title video: the window shows at the next update.
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kTitleVideo);
  Frame();
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kChoosing);
  EXPECT_TRUE(choice->GetWindow().IsShown());
  EXPECT_TRUE(choice->GetWindow().GetProfileNames().empty());

  // Creating a profile also makes it the current one and gives it a folder on disk, named "Save -
  // " and the profile's name.
  choice->CreateProfile("Hero");
  EXPECT_STREQ(display.GetProfileStore()->GetCurrentProfileName().CStr(), "Hero");
  EXPECT_TRUE(folder_.IsHostFolder("Save - Hero"));
  EXPECT_EQ(RunUntil("Game").back(), "Game");
  EXPECT_FALSE(display.GetDisplayFade().active);
  EXPECT_FALSE(choice->GetWindow().IsShown());

  // A second profile of the same name is refused with a message.
  Enter("ChooseProfile");
  Frame();
  ASSERT_EQ(choice->GetPhase(), TChooseProfileSS::kChoosing) << "no title video the second time";
  EXPECT_EQ(choice->GetWindow().GetProfileNames(), std::vector<std::string>{"Hero"});
  choice->CreateProfile("Hero");
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kErrorShown);
  EXPECT_STREQ(Box().GetText().GetKey().CStr(), "SYSTEM_RPK@PROFILE_WINDOW@NAME_EXISTS");
  // Button set 1 goes with a plain notice; the yes-or-no questions in the next test use set 2.
  EXPECT_EQ(Box().GetButtonSet(), 1);
  Box().Answer(1);
  Frame();
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kChoosing);
}

TEST_F(ThreadedProfileChoice, ProfilesAreDeletedAndTheExitIsConfirmed) {
  TRenderDisplay& display = Boot();
  ASSERT_EQ(display.StartGame(), 0);
  int32_t index = -1;
  // Put straight into the store before the state is entered, so the list already holds it. The
  // index is what the window would pass on for a chosen row.
  ASSERT_EQ(display.GetProfileStore()->CreateProfile("Old", &index), 0);
  Enter("ChooseProfile");
  Frame();
  TChooseProfileSS* choice = Choice();
  ASSERT_EQ(choice->GetPhase(), TChooseProfileSS::kChoosing);

  // Delete: asked first; "no" keeps it.
  choice->EnterDeleteMode();
  // In delete mode a selection asks about the profile instead of starting the game with it.
  choice->SelectProfile(index);
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kAskingDelete);
  EXPECT_STREQ(Box().GetText().GetKey().CStr(), "SYSTEM_RPK@PROFILE_WINDOW@REALLY_DELETE");
  EXPECT_EQ(Box().GetButtonSet(), 2);
  Box().Answer(2);
  Frame();
  EXPECT_EQ(display.GetProfileStore()->GetProfileCount(), 1);
  // Delete mode is entered again after the refusal. The index is still valid because nothing was
  // removed.
  choice->EnterDeleteMode();
  choice->SelectProfile(index);
  Box().Answer(1);
  Frame();
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kChoosing);
  EXPECT_EQ(display.GetProfileStore()->GetProfileCount(), 0);
  EXPECT_TRUE(choice->GetWindow().GetProfileNames().empty());

  // Exit in delete mode returns to the list without a question.
  choice->EnterDeleteMode();
  choice->GetWindow().ShowDeleteMode();
  choice->Exit();
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kChoosing);
  EXPECT_TRUE(choice->GetWindow().IsListShown());
  EXPECT_FALSE(Box().IsShown());

  // Exit: "no" returns to the list, "yes" leaves for "Exit".
  choice->Exit();
  EXPECT_STREQ(Box().GetText().GetKey().CStr(), "SYSTEM_RPK@MAINMENU@CONFIRM_EXIT_WINDOWS");
  EXPECT_EQ(Box().GetButtonSet(), 2);
  Box().Answer(2);
  Frame();
  EXPECT_EQ(choice->GetPhase(), TChooseProfileSS::kChoosing);
  EXPECT_TRUE(choice->GetWindow().IsListShown());
  choice->Exit();
  Box().Answer(1);
  EXPECT_EQ(RunUntil("Exit").back(), "Exit");
}

TEST_F(ThreadedProfileChoice, CreditsStreamTheirSongAndFadeToWhite) {
  TRenderDisplay& display = Boot();
  Enter("Credits");
  auto* credits = State<TCreditsSS>("Credits");
  EXPECT_EQ(soundtest::Settle().musicName, "Resources\\Songs\\EndCredits.mp3");
  // The credits' panel with a rolling memo: the state waits for the roll.
  TintManager panels;
  panels.AddRef();
  TERef root;
  root.Adopt(new TintPanel);
  root.As<TintComponent>()->SetName("CreditsWin");
  auto* memo = new TintMemo;
  memo->SetName("CreditsMemo");
  memo->SetVisible(true);
  memo->autoScroll = 1;
  memo->SetOwner(root.As<TintComponent>());
  // Gives up the reference from new once the owner holds the memo. The plain pointer used further
  // down stays valid as long as root keeps its child.
  memo->Release();
  TEObjectList trees;
  trees.Add(root.Get());
  panels.Bind(&trees, nullptr);
  ASSERT_EQ(credits->GetWindow().BindComponents(&panels), 0);
  credits->GetWindow().Show();
  Frame();
  EXPECT_FALSE(States()->HasPendingChange()) << "the scroll runs";
  // Ends the roll by hand, so the test need not wait for the text to scroll through.
  memo->autoScroll = 0;  // the roll stops
  EXPECT_EQ(RunUntil("ChooseProfile").back(), "ChooseProfile");
  EXPECT_EQ(display.GetDisplayFade().targetColour, 0xFFFFFFu);
  // The credits state outlives the panels made in this test, so its window must let go of them
  // before they are destroyed at the end of the scope.
  credits->GetWindow().UnbindComponents();
  root.As<TintComponent>()->DetachAll();
}

// The developer screens hand their windows' choices to the game: the debug
// map under the game folder becomes the game state's pending map, and the
// chooser's way back resets the player input and returns to the start-debug
// screen.
TEST_F(ThreadedProfileChoice, TheDeveloperScreensStartMapsAndGoBack) {
  TRenderDisplay& display = Boot();
  Enter("StartDebug");
  auto* start = State<TStartDebugSS>("StartDebug");
  // Built from the display's base path, so the expected text follows whatever game folder the
  // fixture uses.
  const std::string debugMap = std::string(display.GetBasePath().CStr()) + "Maps\\DebugMap.vmp";
  EXPECT_STREQ(start->GetWindow().GetDebugMapPath().CStr(), debugMap.c_str());
  start->GetWindow().StartDebugMap();
  // Asserted before the pointer is used. The game is only requested here and not entered, which is
  // all this test needs.
  ASSERT_NE(States()->GetPendingState(), nullptr);
  EXPECT_EQ(States()->GetPendingState()->GetId(), KZStateNameHash("Game"));
  EXPECT_STREQ(display.GetGameScreenState()->GetPendingMapName().CStr(), debugMap.c_str());
  display.GetGameScreenState()->SetPendingMapName(nullptr);  // this fixture's game has no load state

  Enter("ChooseMap");
  // The active controller follows the screens: 0 while the chooser is open, -1 right after Cancel,
  // and 0 again once the start-debug screen has been entered.
  EXPECT_EQ(display.GetActiveController(), 0);
  State<TChooseMapSS>("ChooseMap")->GetWindow().Cancel();
  EXPECT_EQ(display.GetActiveController(), -1);
  EXPECT_EQ(RunUntil("StartDebug").back(), "StartDebug");
  EXPECT_EQ(display.GetActiveController(), 0);
}

}  // namespace
