// A game client bound to a local player that keeps a copy of every command
// submitted (as the command collector does), with the player's image and a
// camera manager, for the input control tests.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Client/InputControl.h"
#include "game/Camera/CameraManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Core/KZClient.h"

class RecordingPlayers : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return &handle;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    TERef copy;
    if (Failed(CloneObject(command, copy))) return E_FAIL;
    submitted.push_back(copy);
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return true; }
  bool GetFirstPlayerName(TEString&) override { return false; }

  int32_t handle = 0;
  std::vector<TERef> submitted;
};

class InputControlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    // The engine's client commands before the game's, as the start-up
    // registers them: the network command table keeps, for the whole
    // process, the order it first sees.
    RegisterClientClasses();
    RegisterClientCommandClasses();
    SetLocalPlayers(&players);
    client.BindLocalPlayer(0);
    client.Activate();
    TECreateObject<TPlayerI>(imageRef);
    client.playerImage = imageRef;
    image = imageRef.As<TPlayerI>();
    image->avatarId = 7;
    image->playerId = 0;  // the client's player
    TECreateObject<TCharacterE>(character);
    client.controlledCharacter = character;
    client.cameraManager = &cameras;
    settings.smartEnhancedSelection = false;
    settings.keyboard.selectionResetDelay = 1.0f;
  }
  void TearDown() override {
    if (client.GetActiveControl()) client.SetActiveControl(nullptr);
    client.UnbindLocalPlayer();
    SetLocalPlayers(nullptr);
  }

  // Makes the control the client's active one, with the test's settings.
  template <class T>
  T* Activate(TERef& ref) {
    TECreateObject<T>(ref);
    client.SetActiveControl(ref.Get());
    T* control = ref.As<T>();
    control->controlSettings = &settings;
    return control;
  }

  // Type ids of what was submitted since the last call.
  std::vector<int32_t> Sent() {
    std::vector<int32_t> ids;
    for (const TERef& ref : players.submitted) ids.push_back(static_cast<TKZClientCommand*>(ref.Get())->typeId);
    last = players.submitted;
    players.submitted.clear();
    return ids;
  }
  // The i-th command of the last Sent() as T.
  template <class T>
  T* At(size_t i) {
    return i < last.size() ? last[i].As<T>() : nullptr;
  }

  RecordingPlayers players;
  TClient client;
  TERef imageRef;
  TPlayerI* image = nullptr;
  TERef character;
  TCameraManager cameras;
  TControlRS settings;
  std::vector<TERef> last;
};
