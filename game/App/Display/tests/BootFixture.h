// The boot fixture of the screen-state, splash, video, song and profile
// tests: a display over a temporary game folder on drive C, whose core starts
// the engine's threads (so every suite using it is a Threaded one).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/Resource/EResource.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/States/SystemState.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZResourcePack.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "testsupport/TempGameFolder.h"

namespace bootfixture {
constexpr uint32_t kPCDevice = 0x411301;
constexpr uint32_t kPCInput = 0x728004;

// A display with the PC display's full-screen modes played by the test.
class BootDisplay : public TRenderDisplay {
 public:
  // The three option stores, as the PC display makes them, with the profiles
  // in "C:\Profiles".
  BootDisplay() {
    for (TKZOptionsStorePC*& store : optionStores_) {
      store = new TKZOptionsStorePC;
      store->SetProfilesFolder("C:\\");
    }
  }
  ~BootDisplay() override {
    for (TKZOptionsStorePC*& store : optionStores_) {
      delete store;
      store = nullptr;
    }
  }
  TEString GetSaveFolderPath() override { return TEString("C:\\"); }
  HRESULT Initialize(uint32_t deviceClassId, uint32_t inputClassId, const char* basePath,
                     const char* logName) override {
    TKZPropertyList* list = new TKZPropertyList;
    if (qaCheats >= 0) list->SetBool("QACheats", qaCheats != 0);
    SetSettings(list);
    list->Release();
    return TRenderDisplay::Initialize(deviceClassId, inputClassId, basePath, logName);
  }
  TEString GetLanguage() override { return TEString(language.c_str()); }
  HRESULT StartGame() override { return failStart ? E_FAIL : TRenderDisplay::StartGame(); }
  bool IsFullScreenDisplay() override { return fullScreen; }
  TDisplayModeRecord GetCurrentDisplayMode() override { return current; }
  TDisplayModeRecord GetLastKnownGoodDisplay() override { return good; }
  void SaveLastKnownGoodDisplayMode(const TDisplayModeRecord& mode) override {
    good = mode;
    calls.push_back("save " + std::to_string(mode.width));
  }
  void ApplyDisplayMode(int32_t refresh, int32_t width, int32_t height, bool windowed) override {
    calls.push_back("apply " + std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(refresh) +
                    (windowed ? " windowed" : ""));
    current = {width, height, refresh, windowed};
  }
  bool EnterFullScreenDisplay() override {
    calls.push_back("enter");
    fullScreen = true;
    return true;
  }
  void LeaveFullScreenDisplay() override {
    calls.push_back("leave");
    fullScreen = false;
  }
  bool SaveProfile(int32_t slot) override {
    calls.push_back("profile " + std::to_string(slot));
    return TRenderDisplay::SaveProfile(slot);
  }

  std::string language = "ENGLISH";
  int32_t qaCheats = -1;  // 0 or 1: the setting "QACheats" before the start-up
  bool failStart = false;
  bool fullScreen = false;
  TDisplayModeRecord current{1024, 768, 60, false};
  TDisplayModeRecord good;
  std::vector<std::string> calls;
};

// A pack file holding one data resource.
inline std::string PackBytes(int32_t number, const char* name) {
  TKZResourcePack pack;
  pack.SetPackNumber(number);
  pack.SetPackName(name);
  TERef resource;
  auto* data = new TEDataResource;
  resource.Adopt(data);
  data->SetName(name);
  pack.GetOwnResources().Add(data);
  TEMemoryStream image;
  EXPECT_EQ(WritePackImage(&pack, &image), S_OK);
  return std::string(reinterpret_cast<const char*>(image.GetBuffer()), static_cast<size_t>(image.GetSize()));
}

class BootFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    // A small desktop: the display's surfaces take its size, and the
    // stand-in device fills and copies every pixel of them each frame.
    plat::SetDesktopSize(320, 240);
    // The multiplayer map list, empty: without it starting the game reports
    // an unreadable installation.
    folder_.MakeFile("maps/mpmaps/mpmaps.txt", "");
  }
  void TearDown() override {
    if (display_) display_->Shutdown();
    display_.reset();
    ShutdownBaseLibrary();
    plat::SetDesktopSize(1920, 1080);
  }

  // The boot's packs: the game's system pack, written by the game's resource
  // manager, and plain packs for the others.
  void MakeSystemPacks() {
    const char* names[] = {"Interface.rpk", "TutorialMessages.rpk", "PC Pack.rpk",
                           "MinionVoiceData_ENGLISH.vpk"};
    for (int32_t i = 0; i < 4; ++i)
      folder_.MakeFile(std::string("Resources/") + names[i], PackBytes(i + 2, names[i]));
    folder_.MakeFolder("Resources");
    TERef managerRef, packRef;
    auto* manager = new TResourceManager;
    managerRef.Adopt(manager);
    ASSERT_EQ(manager->CreateSystemPack(packRef), 0);
    ASSERT_EQ(manager->SaveSystemPack("C:\\Resources\\System.spk"), 0);
  }
  BootDisplay& Boot() {
    display_ = std::make_unique<BootDisplay>();
    EXPECT_EQ(display_->Initialize(kPCDevice, kPCInput, "C:\\", nullptr), 0);
    return *display_;
  }
  TKZStateMachine* States() { return display_->GetScreenStates(); }
  template <class T>
  T* State(const char* name) {
    return static_cast<T*>(States()->FindState(KZStateNameHash(name)));
  }
  std::string Current() {
    auto* state = dynamic_cast<TSystemState*>(States()->GetCurrentState());
    return state ? state->GetName() : "";
  }
  // One frame's update (the engine's threads get a moment between frames).
  void Frame(int64_t elapsed = 33333) {
    now_ += elapsed;
    ASSERT_EQ(display_->Update(now_, elapsed), 0);
    plat::SleepMs(1);
  }
  // Whether the time given a wait (20 s from its start) is not yet up; the
  // engine's threads may be slow on a loaded machine.
  static bool InTime(std::chrono::steady_clock::time_point start) {
    return std::chrono::steady_clock::now() - start < std::chrono::seconds(20);
  }
  // Frames until the condition holds (or the time is up); whether it holds.
  template <class Condition>
  bool FramesUntil(Condition condition) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition() && InTime(start)) Frame();
    return condition();
  }
  // Frames until the state is current (or the time is up); the states that
  // were current on the way, each once.
  std::vector<std::string> RunUntil(const char* name) {
    std::vector<std::string> seen;
    const auto start = std::chrono::steady_clock::now();
    while (Current() != name && InTime(start)) {
      Frame();
      if (seen.empty() || seen.back() != Current()) seen.push_back(Current());
    }
    return seen;
  }
  // Makes the named state current.
  void Enter(const char* name) {
    States()->ChangeState(name);
    States()->Update();
    ASSERT_EQ(Current(), name);
  }

  testsupport::TempGameFolder folder_;
  std::unique_ptr<BootDisplay> display_;
  int64_t now_ = 1000000;
};

}  // namespace bootfixture
