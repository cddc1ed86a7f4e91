// The cut-scene control: input events as TCutSceneCommand codes, nothing in
// the first 2.5 seconds of a cut-scene, releases only of recorded presses.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/App/Client/ClientScene.h"
#include "game/App/Client/CutSceneInputControl.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/Client/tests/InputControlFixture.h"
#include "input/InputDevice.h"

namespace {

constexpr int32_t kCutSceneCommandId = 26;

class CutSceneControl : public InputControlFixture {
 protected:
  void SetUp() override {
    InputControlFixture::SetUp();
    client.SetScene(&scene);
    scene.client = &client;
    control = Activate<TCutSceneInputControl>(ref);
  }
  void TearDown() override {
    InputControlFixture::TearDown();
    scene.client = nullptr;
    client.SetScene(nullptr);
  }
  // A cut-scene begun at time 0, seen `micros` later.
  void Seen(int64_t micros) {
    scene.cutSceneStartTime = 0;
    scene.currentTime = micros;
  }
  // The event codes sent since the last call (every command a cut-scene one
  // from source 1).
  std::vector<int32_t> Codes() {
    std::vector<int32_t> codes;
    for (int32_t id : Sent()) EXPECT_EQ(id, kCutSceneCommandId);
    for (size_t i = 0; i < last.size(); ++i) {
      TCutSceneCommand* command = At<TCutSceneCommand>(i);
      EXPECT_EQ(command->values[0], 1);
      codes.push_back(command->values[1]);
    }
    return codes;
  }

  TScene scene;
  TERef ref;
  TCutSceneInputControl* control = nullptr;
};

}  // namespace

TEST_F(CutSceneControl, EveryInputHasItsPressAndReleaseCode) {
  struct Case {
    bool key;
    int32_t code;
    int32_t press;
    int32_t release;
  } cases[] = {
      {false, kCodePadA, 7, 6},         {true, ' ', 7, 6},         {false, kCodePadB, 9, 8},
      {false, kCodeMouseButton1 + 1, 9, 8}, {false, kCodePadX, 11, 10},  {true, 164, 11, 10},
      {false, kCodePadY, 13, 12},       {true, 'Q', 13, 12},       {false, kCodePadRightShoulder, 4, 5},
      {false, kCodePadLeftTrigger, 0, 1}, {true, 160, 0, 1},       {false, kCodePadRightTrigger, 3, 2},
      {false, kCodeMouseButton1, 3, 2}, {false, kCodePadStart, 14, 14}, {true, 'W', 14, 14},
  };
  Seen(TCutSceneInputControl::kInputGuard);
  for (const Case& c : cases) {
    if (c.key) {
      control->OnKeyDown(c.code, 0);
      control->OnKeyUp(c.code, 0);
    } else {
      control->OnButtonDown(c.code);
      control->OnButtonUp(c.code);
    }
    EXPECT_EQ(Codes(), (std::vector<int32_t>{c.press, c.release})) << c.code;
  }
  EXPECT_TRUE(control->heldCodes.empty());
}

TEST_F(CutSceneControl, TheFirstTwoAndAHalfSecondsIgnoreInput) {
  // No cut-scene: nothing.
  control->OnButtonDown(kCodePadA);
  EXPECT_TRUE(Codes().empty());
  Seen(2400000);
  control->OnButtonDown(kCodePadA);
  control->OnKeyDown(' ', 0);
  EXPECT_TRUE(Codes().empty());
  // Pressed before, released after: never recorded, so no release.
  Seen(2500000);
  control->OnButtonUp(kCodePadA);
  EXPECT_TRUE(Codes().empty());
  control->OnButtonDown(kCodePadB);
  EXPECT_EQ(Codes(), std::vector<int32_t>{9});
  // A scene time before the start (a rewound clock) takes nothing either.
  scene.cutSceneStartTime = 5000000;
  control->OnButtonDown(kCodePadX);
  EXPECT_TRUE(Codes().empty());
}

TEST_F(CutSceneControl, APressTwiceIsHeldOnceAndEnterIsNoChat) {
  Seen(3000000);
  control->OnButtonDown(kCodePadA);
  control->OnButtonDown(kCodePadA);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{7, 7}));
  EXPECT_EQ(control->heldCodes, std::vector<int32_t>{kCodePadA});
  control->OnButtonUp(kCodePadA);
  control->OnButtonUp(kCodePadA);
  EXPECT_EQ(Codes(), std::vector<int32_t>{6});

  const int32_t toggles = client.chatToggles;
  control->OnKeyDown(TInputControl::kKeyEnter, 0);
  EXPECT_EQ(Codes(), std::vector<int32_t>{14});
  EXPECT_EQ(client.chatToggles, toggles);
  // Sticks and continuous commands send nothing.
  control->SetStick(0, 1.0f, 0.0f);
  control->SendContinuousCommands();
  EXPECT_TRUE(Codes().empty());
}

TEST_F(CutSceneControl, ACutSceneTakesTheInputAndItsEndGivesItBack) {
  // The pad control is the one the shell gave; the cut-scene control waits.
  client.SetActiveControl(nullptr);
  TERef padRef;
  TGamepadInputControl* pad = Activate<TGamepadInputControl>(padRef);
  client.cutSceneControl = ref;
  pad->DisableInput();
  TCutSceneRecord record;
  scene.currentTime = 1000;
  scene.BeginCutScene(record);
  EXPECT_EQ(scene.cutSceneStartTime, 1000);
  EXPECT_EQ(client.GetActiveControl(), control);
  EXPECT_EQ(client.GetRequestedControl(), pad);
  // The cut-scene control takes over the input state.
  EXPECT_FALSE(control->IsInputEnabled());
  scene.EndCutScene();
  EXPECT_EQ(scene.cutSceneStartTime, -1);
  EXPECT_EQ(client.GetActiveControl(), pad);
}
