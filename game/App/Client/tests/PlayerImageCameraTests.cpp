// The player image's view messages as the client acts on them: each message
// is handed to the local player's image, as the image-command queue does,
// and takes effect in the client's next frame.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/App/Client/Client.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/GamepadInputControl.h"
#include "game/App/Client/tests/InputControlFixture.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ManualCameras.h"
#include "base/Text/EDictionary.h"
#include "effects/MultimediaFeedback.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerImage.h"
#include "testsupport/QuietSoundEngine.h"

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

namespace {

Payload TrailOn(int32_t entityId, float distance) {
  Payload payload;
  payload.Add(entityId);
  const float block[8] = {distance, 4.0f, 0.5f, 2.0f, 1.0f, 30.0f, 25.0f, 6.0f};
  payload.Add(block);
  TMultimediaShakeRecord shake;
  shake.iterations = 2;
  shake.minAmplitude = shake.maxAmplitude = 0.2f;
  return payload.Add(shake);
}

Payload FixedAt(const TEVector3& at, float fieldOfView) {
  const TEQuaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
  return Payload().Add(at).Add(identity).Add(fieldOfView);
}

}  // namespace

// A launched object's trail: the HUD hides, the trail camera takes over
// from the follow or the fixed camera with the message's block (its own
// without one), the chase of that entity alone ends with the block's shake.
TEST_F(PlayerImageCommands, TheTrailCameraChasesTheEntityAndEndsItsChase) {
  TKZLocalImage* rock = AddImage(30, {2.0f, 1.0f, 2.0f});
  TTrailCamera* trail = cameras.GetTrailCamera();
  Post(0x2069, TrailOn(77, 8.0f));
  EXPECT_EQ(cameras.GetActiveCamera(), cameras.GetFollowCamera()) << "no image of entity 77";

  client.hud.shown = true;
  Post(0x206C, FixedAt({0.0f, 5.0f, 0.0f}, 1.0f));
  Post(0x2069, TrailOn(30, 8.0f));
  EXPECT_EQ(cameras.GetActiveCamera(), trail);
  EXPECT_EQ(trail->image.Get(), rock);
  EXPECT_FLOAT_EQ(trail->parameters.distance, 8.0f);
  EXPECT_FLOAT_EQ(trail->parameters.lagFactor, 6.0f);
  EXPECT_FALSE(client.hud.shown) << "the HUD hides at once";

  Post(0x206A, Payload().Add(int32_t{31}));
  EXPECT_EQ(trail->state, TTrailCamera::kChasing) << "another entity's chase";
  Post(0x206A, Payload().Add(int32_t{30}));
  EXPECT_EQ(trail->state, TTrailCamera::kOvershooting);
  EXPECT_EQ(cameras.GetShakeManager().GetSlot(1).active, 1) << "the block's two shakes";

  Post(0x206B, Payload());
  Post(0x2069, Payload().Add(int32_t{30}));
  EXPECT_EQ(cameras.GetActiveCamera(), trail);
  EXPECT_FLOAT_EQ(trail->parameters.distance, TCameraTrailParameters().distance) << "the id alone";
}

// The fixed camera takes the message's pose and field of view; the update
// moves it without a switch; short data does nothing.
TEST_F(PlayerImageCommands, TheFixedCameraHoldsThePoseItIsGiven) {
  TFixedCamera* fixed = cameras.GetFixedCamera();
  Payload shortData = FixedAt({1.0f, 2.0f, 3.0f}, 0.9f);
  image->HandleCommand(0x206C, shortData.Data(), shortData.Size() - 1);
  client.Update(TKZClientFrameRecord());
  EXPECT_EQ(cameras.GetActiveCamera(), cameras.GetFollowCamera());

  Post(0x206C, FixedAt({1.0f, 2.0f, 3.0f}, 0.9f));
  EXPECT_EQ(cameras.GetActiveCamera(), fixed);
  EXPECT_FLOAT_EQ(cameras.GetBaseFieldOfView(), 0.9f);
  EXPECT_FLOAT_EQ(fixed->GetPosition().z, 3.0f);
  Post(0x206E, FixedAt({4.0f, 5.0f, 6.0f}, 0.0f));
  EXPECT_EQ(cameras.GetActiveCamera(), fixed);
  EXPECT_FLOAT_EQ(fixed->GetPosition().z, 6.0f);
  EXPECT_FLOAT_EQ(cameras.GetBaseFieldOfView(), TFixedCameraSetup().fieldOfView) << "no field of view given";
  Post(0x206D, Payload());
  EXPECT_EQ(cameras.GetActiveCamera(), cameras.GetFollowCamera());
}

namespace {

Payload Words(std::initializer_list<int32_t> words) {
  Payload payload;
  for (int32_t word : words) payload.Add(word);
  return payload;
}

Payload SpeechLine(int32_t id, const char* key) {
  TSpeechRecord record;
  record.speechId = id;
  record.positional = 0;
  std::strncpy(record.textKey, key, sizeof(record.textKey) - 1);
  uint8_t block[kSpeechRecordBytes];
  PackSpeechRecord(record, block);
  return Payload().Add(block);
}

}  // namespace

// The scene's on-screen message (its speech line) shows from the player's
// image, goes by its id or at once; the timed overlay (the scene's fade in)
// runs the message's time and colour, else the fade's default from 0.
TEST_F(PlayerImageCommands, TheScenesMessageAndOverlayFollowThePlayersImage) {
  TEDictionaryManager* manager = TEDictionaryManager::GetInstance();
  auto* dictionary = new TEDictionary;
  dictionary->SetOwner(manager);
  dictionary->SetName("PlayerImageCommands");
  auto* item = new TEDictionaryItem;
  LowerAsciiInto(item->key, "speech@image@line");
  item->native.SetWideText(u"to the tower");
  item->hasSpeech = true;
  dictionary->AddItem(item);
  item->Release();
  manager->AddDictionary(dictionary);
  dictionary->Release();
  TQuietSoundEngine sound;
  scene.client = &client;

  Post(0x2009, SpeechLine(7, "speech@image@line"));
  EXPECT_EQ(scene.speech.speechId, 7);
  EXPECT_STREQ(scene.subtitle.CStr(), "to the tower");
  Post(0x202F, Words({8}));
  EXPECT_EQ(scene.speech.speechId, 7) << "another message's id";
  Post(0x202F, Words({7}));
  EXPECT_EQ(scene.speech.speechId, -1);
  Post(0x2009, SpeechLine(9, "speech@image@line"));
  Post(0x205E, Payload());
  EXPECT_EQ(scene.speech.speechId, -1);

  Post(0x2029, Payload());
  EXPECT_TRUE(scene.cutSceneFade.active);
  EXPECT_FLOAT_EQ(scene.cutSceneFade.duration, scene.cutSceneFade.defaultDuration);
  EXPECT_EQ(scene.cutSceneFade.colour, 0u);
  Post(0x2029, Payload().Add(0.5f).Add(uint32_t{0xFF0000}));
  EXPECT_FLOAT_EQ(scene.cutSceneFade.duration, 0.5f);
  EXPECT_EQ(scene.cutSceneFade.colour, 0xFF0000u);

  scene.client = nullptr;
  manager->UnloadDictionary("PlayerImageCommands");
}

// The tower object, gate and rack messages open the client's windows on
// the objects' images; a world stone waits for the placed camera.
TEST_F(PlayerImageCommands, TowerObjectsGatesAndRacksOpenTheirWindows) {
  TKZLocalImage* rack = AddImage(50, {1.0f, 0.0f, 1.0f});
  Post(0x203E, Words({51}));
  EXPECT_EQ(client.itemRackWindow.opens, 0) << "no image of entity 51";
  Post(0x203E, Words({50}));
  EXPECT_EQ(client.itemRackWindow.opens, 1);
  EXPECT_EQ(client.itemRackWindow.object, rack);
  EXPECT_TRUE(client.announceWindow.frameShown);

  Post(0x2005, Words({5, 50}));
  EXPECT_EQ(client.buyableWindow.opens, 0) << "short data";
  Post(0x2005, Words({5, 50, 0}));
  EXPECT_EQ(client.buyableWindow.object, rack);
  EXPECT_EQ(client.buyableWindow.mode, 5);
  Post(0x2005, Words({13, -1, 4}));
  EXPECT_EQ(client.worldStoneWindow.GetStoneObject(), 4);

  Post(0x201B, Words({3}));
  EXPECT_FALSE(client.worldStoneWindow.IsShown()) << "the camera is not placed yet";
  client.placedFlags |= TClient::kFlagPlaced;
  Post(0x201B, Words({3}));
  EXPECT_TRUE(client.worldStoneWindow.IsShown());
  EXPECT_EQ(client.currentLocation.index, 3);
}
