// Another station's player image in this client's scene: every view
// message it receives leaves this client's cameras, HUD and input control
// alone, while the image's own listeners hear every interface event.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/Client/tests/InputControlFixture.h"
#include "game/Camera/FollowCamera.h"
#include "game/Player/PlayerImage.h"

namespace {

class OtherPlayerImage : public InputControlFixture {
 protected:
  void SetUp() override {
    InputControlFixture::SetUp();
    client.SetScene(&scene);
    TCameraInitRecord init;
    init.scene = &scene;
    cameras.Initialize(init);
    control = Activate<TGamepadInputControl>(controlRef);
  }
  void TearDown() override {
    client.SetActiveControl(nullptr);
    cameras.Shutdown();
    client.SetScene(nullptr);
    InputControlFixture::TearDown();
  }
  static void Hear(void* user, int32_t event, const TPlayerImageEvent&) {
    static_cast<std::vector<int32_t>*>(user)->push_back(event);
  }

  TScene scene;
  TERef controlRef;
  TGamepadInputControl* control = nullptr;
};

// Both players' images stand in the scene, the other's last; the client
// binds its own player's by id.
TEST_F(OtherPlayerImage, ChangesNoCameraHudOrInputButItsListenersHearEveryEvent) {
  TERef otherRef;
  TECreateObject<TPlayerI>(otherRef);
  auto* other = otherRef.As<TPlayerI>();
  other->playerId = 1;
  image->entityId = 40;
  other->entityId = 41;
  client.playerImage.ReleaseRef();
  scene.client = &client;
  ASSERT_EQ(scene.GetImageManager().Activate(&scene), 0);
  for (TPlayerI* each : {image, other}) {
    each->AttachToManager(&scene.GetImageManager());
    scene.GetImageManager().AddImage(each);
  }
  client.Update(TKZClientFrameRecord());
  ASSERT_EQ(client.playerImage.Get(), image);
  std::vector<int32_t> heard;
  other->AddListener(&Hear, &heard);
  client.HideHud(0, 0.0f);
  ASSERT_FALSE(client.hudShown);
  cameras.GetFollowCamera()->PlaceBehind({1.0f, 0.0f, 1.0f}, {0.0f, 1.0f});
  const TEVector3 before = cameras.GetFollowCamera()->GetPosition();

  // Every number of the table, with data enough for any of them: a facing
  // of (0, 1) for the entry camera, input off for 0x2045.
  uint8_t data[TClient::kEntryCameraBytes] = {};
  const float facing = 1.0f;
  std::memcpy(data + 40, &facing, 4);
  for (int32_t message = TPlayerI::kFirstViewMessage; message <= TPlayerI::kLastViewMessage; ++message)
    if (message != 0x2037) other->HandleCommand(message, data, sizeof data);
  client.Update(TKZClientFrameRecord());

  EXPECT_FALSE(client.hudShown) << "0x206B shows the HUD only for this client's player";
  EXPECT_EQ(control->inputEnabled, 1) << "0x2045 turns input off only for this client's player";
  EXPECT_EQ(client.placedFlags & TClient::kFlagPlaced, 0);
  EXPECT_EQ(cameras.GetModeFlags(), 0);
  EXPECT_EQ(cameras.GetFollowCamera()->GetPosition().x, before.x);
  EXPECT_EQ(cameras.GetFollowCamera()->GetPosition().z, before.z);
  const std::set<int32_t> events(heard.begin(), heard.end());
  EXPECT_EQ(events, (std::set<int32_t>{1, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(heard.size(), 18u) << "0x201D and 0x2023 both raise event 7";

  // The same messages on this client's player's image do reach it.
  image->HandleCommand(0x206B, nullptr, 0);
  image->HandleCommand(0x2045, data, 1);
  image->HandleCommand(0x2025, data, sizeof data);
  client.Update(TKZClientFrameRecord());
  EXPECT_TRUE(client.hudShown);
  EXPECT_EQ(control->inputEnabled, 0);
  EXPECT_NE(client.placedFlags & TClient::kFlagPlaced, 0);
  scene.GetImageManager().RemoveImage(other);
  scene.GetImageManager().RemoveImage(image);
  scene.GetImageManager().Deactivate();
  scene.client = nullptr;
}

}  // namespace
