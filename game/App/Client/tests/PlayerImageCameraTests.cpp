// The player image's view messages as the client acts on them: each message
// is handed to the local player's image, as the image-command queue does,
// and takes effect in the client's next frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/Client/tests/InputControlFixture.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ManualCameras.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerImage.h"

namespace {

// A payload built from values laid end to end.
class Payload {
 public:
  template <class T>
  Payload& Add(const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    data_.insert(data_.end(), bytes, bytes + sizeof value);
    return *this;
  }
  const uint8_t* Data() const { return data_.data(); }
  int32_t Size() const { return static_cast<int32_t>(data_.size()); }

 private:
  std::vector<uint8_t> data_;
};

class PlayerImageCommands : public InputControlFixture {
 protected:
  void SetUp() override {
    InputControlFixture::SetUp();
    client.SetScene(&scene);
    ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
    TCameraInitRecord init;
    init.scene = &scene;
    cameras.Initialize(init);
    Activate<TGamepadInputControl>(controlRef);
    client.Update(TKZClientFrameRecord());
    ASSERT_EQ(client.playerImage.Get(), image);
  }
  void TearDown() override {
    for (TERef& ref : images) scene.GetImageManager().RemoveImage(ref.As<TKZImage>());
    client.SetActiveControl(nullptr);
    cameras.Shutdown();
    client.SetScene(nullptr);
    InputControlFixture::TearDown();
  }
  // An entity's image in the client's scene, standing at the point.
  TKZLocalImage* AddImage(int32_t entityId, const TEVector3& at) {
    images.emplace_back();
    TECreateObject<TKZLocalImage>(images.back());
    auto* added = images.back().As<TKZLocalImage>();
    added->entityId = entityId;
    added->transform.position = at;
    scene.GetImageManager().AddImage(added);
    return added;
  }
  // The message reaches the player's image; the client's frame acts on it.
  void Post(int32_t command, const Payload& payload) {
    image->HandleCommand(command, payload.Data(), payload.Size());
    client.Update(TKZClientFrameRecord());
  }

  TScene scene;
  TERef controlRef;
  std::vector<TERef> images;
};

TAimCameraMessage AimAt(int32_t characterId, int32_t bone) {
  TAimCameraMessage aim;
  aim.camera.bone = bone;
  aim.camera.offset = {0.0f, 1.5f, 0.0f};
  aim.camera.transitionTime = 0.25f;
  aim.camera.tilt = {0.1f, 0.0f, 0.0f};
  aim.characterId = characterId;
  aim.boneOwnerId = bone != -1 ? characterId : -1;
  return aim;
}

}  // namespace

// Entering aim mode seats the first-person camera on the acting character
// with the aim settings (at its pivot without a bone owner); leaving puts
// the follow camera back. Short data and a character without an image here
// change nothing.
TEST_F(PlayerImageCommands, AimModeLooksThroughTheActingCharacter) {
  TKZLocalImage* character = AddImage(12, {4.0f, 0.0f, 6.0f});
  TFirstPersonCamera* firstPerson = cameras.GetFirstPersonCamera();
  const TAimCameraMessage aim = AimAt(12, 3);
  Post(0x207C, Payload().Add(aim).Add(int32_t{0}));
  image->HandleCommand(0x207C, &aim, static_cast<int32_t>(sizeof aim) - 1);
  Post(0x207C, Payload().Add(AimAt(99, 3)));
  EXPECT_EQ(cameras.GetActiveCamera(), firstPerson) << "the first, whole message only";
  EXPECT_EQ(firstPerson->image.Get(), character);
  EXPECT_EQ(firstPerson->boneIndex, 3);
  EXPECT_FLOAT_EQ(firstPerson->settings.offset.y, 1.5f);
  EXPECT_FLOAT_EQ(firstPerson->settings.transitionTime, 0.25f);
  EXPECT_FLOAT_EQ(firstPerson->settings.tilt.x, 0.1f);

  Post(0x207D, Payload().Add(int32_t{0}));
  EXPECT_EQ(cameras.GetActiveCamera(), cameras.GetFollowCamera());
  EXPECT_EQ(cameras.GetModeFlags() & TCameraManager::kModeFirstPerson, 0);
  image->HandleCommand(0x207C, &aim, static_cast<int32_t>(sizeof aim) - 1);
  Post(0x207C, Payload().Add(AimAt(99, 3)));
  EXPECT_EQ(cameras.GetActiveCamera(), cameras.GetFollowCamera()) << "short data, no image";

  // From the fixed camera too; no bone owner seats it at the pivot.
  TFixedCameraSetup fixed;
  cameras.StartFixed(fixed);
  Post(0x207C, Payload().Add(AimAt(12, -1)));
  EXPECT_EQ(cameras.GetActiveCamera(), firstPerson);
  EXPECT_EQ(firstPerson->boneIndex, -1);
}
