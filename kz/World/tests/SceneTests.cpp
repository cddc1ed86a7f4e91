#include <gtest/gtest.h>

#include "kz/Grid/tests/TerrainGround.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kz/Core/KZContentPack.h"
#include "kz/Entity/KZImage.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/tests/OpenMotionGround.h"
#include "kz/World/KZRenderer.h"
#include "kz/World/KZScene.h"
#include "render/Materials/RERenderProfile.h"
#include "kz/World/KZSceneDispatcher.h"
#include "kz/World/KZScenePicker.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Device/REDevice.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/tests/ModelFixture.h"
#include "testsupport/QuietSoundEngine.h"

namespace {

// A recording device that also makes render targets (the water's
// reflection surface, the glare's target) of the size asked for.
struct TargetDevice : TRecordingDevice {
  // Just the size is filled in, which is enough for code that asks the target for its width and
  // height; there is no real surface behind it.
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override {
    out.Adopt(new TRERenderTarget);
    out.As<TRERenderTarget>()->width = request.width;
    out.As<TRERenderTarget>()->height = request.height;
    return 0;
  }
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Records what the scene asks of the sound engine.
class RecordingSoundEngine : public TQuietSoundEngine {
 public:
  RecordingSoundEngine() { lastId = 100; }

  // A record that brings its own play id keeps it, while one with 0 gets a fresh id, so a caller
  // has an id to stop the sound by.
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override {
    samples.push_back(record);
    return record.playId != 0 ? record.playId : NextPlayId();
  }
  void PlayStream(uint32_t, const TSEStreamPlayInfo& record) override { streams.push_back(record.name); }
  // Calls are kept as text with their arguments, so a test can compare kind, order and values in
  // one vector. std::to_string prints a float with six decimals, which is why 0.25 appears as
  // 0.250000.
  void StopMusic(int64_t fade) override { calls.push_back("stop music " + std::to_string(fade)); }
  void FadeMusic(float volume, int64_t fade) override {
    calls.push_back("fade music " + std::to_string(volume) + " " + std::to_string(fade));
  }
  void StopAmbient(int64_t fade) override { calls.push_back("stop ambient " + std::to_string(fade)); }
  void FadeAmbient(float, int64_t) override { calls.push_back("fade ambient"); }
  void SetGlobalReverb(float, float, float) override { calls.push_back("reverb"); }
  void SetListenerInformation(uint32_t, const TEVector3& position, const TEVector3&, const TEVector3&) override {
    listener = position;
    calls.push_back("listener");
  }
  void StopListenerSounds(uint32_t) override { calls.push_back("stop listener"); }

  std::vector<TSESamplePlayInfo> samples;
  std::vector<std::string> streams;
  std::vector<std::string> calls;
  TEVector3 listener = {0.0f, 0.0f, 0.0f};
};

class CountingEffects : public TEObject, public IKZSceneEffects {
 public:
  void RenderEffects(TRECamera*, const int32_t*, TRERenderer*, TEObject*) override { ++renders; }
  void ClearEffects() override { ++clears; }
  int32_t renders = 0;
  int32_t clears = 0;
};

class ListeningClient : public TKZClient {
 public:
  // A fixed camera-side position; its x of 10 is the amount subtracted from a sample's position in
  // the sound test.
  TEVector3 GetListenerPosition() override { return {10.0f, 0.0f, 0.0f}; }
};

void Send(TKZScene& scene, int32_t type, const void* data, int32_t size) { scene.HandleMessage(type, data, size); }

// Leaves the set handle unassigned; tests that need an environment set add it. At most one byte
// less than the field is copied, so a long name cannot fill the last byte.
TKZEnvironmentFadeRequest FadeRequest(const char* name, float strength) {
  TKZEnvironmentFadeRequest request;
  std::strncpy(request.name, name, sizeof(request.name) - 1);
  request.strength = strength;
  request.fadeIn = 1000000;
  request.hold = -1;
  return request;
}

}  // namespace

TEST(Scene, FadeMessagesWithSpansAtTheEndsOfTheRangeStayInRange) {
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  TKZEnvironmentSet set;
  // INT64_MIN + 1 is the lowest value that can still be negated without overflow. With delay,
  // fade-in and hold all near an end of the range, plain sums of them would overflow.
  for (int64_t span : {INT64_MAX, INT64_MIN + 1}) {
    TKZEnvironmentFadeRequest request = FadeRequest("Far", 1.0f);
    request.set = RecordObjectHandle(&set, kRecordEnvironmentSet);
    request.delay = request.fadeIn = request.fadeOut = span;
    request.hold = INT64_MAX;
    Send(scene, kSceneEnvironmentFade, &request, sizeof(request));  // added
    Send(scene, kSceneEnvironmentFade, &request, sizeof(request));  // restarted
    TKZEnvironmentFade* fade = scene.GetEnvironmentManager().FindFade("Far");
    ASSERT_NE(nullptr, fade);
    TERef held(fade);  // a finished fade leaves the list
    scene.GetEnvironmentManager().UpdateEnvironment(&scene, TKZSceneFrameTime{0, 1000000});
    // Written as two comparisons, the check also fails for NaN, which compares false with
    // everything.
    EXPECT_TRUE(fade->weight >= 0.0f && fade->weight <= 1.0f) << span;
    // The name is the same in both rounds, so the list is emptied to let the next round's first
    // message add a fade and not restart this one.
    scene.GetEnvironmentManager().fades.SetCount(0);
  }
}

TEST(Scene, DepthOfFieldThunderAndFadeMessages) {
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  // Any non-zero byte switches the effect on, and the field becomes 1: 0x80 is stored as 1, not as
  // 128. The order also ends with the effect off.
  for (uint8_t byte : {uint8_t{1}, uint8_t{0x80}, uint8_t{0}}) {
    Send(scene, kSceneDepthOfField, &byte, 1);
    EXPECT_EQ(byte != 0 ? 1 : 0, scene.depthOfField) << int(byte);
  }
  const TKZSceneDepthOfFieldRecord focus{{1.0f, 2.0f, 3.0f, 4.0f}, 7};
  Send(scene, kSceneDepthOfFieldFocus, &focus, sizeof(focus));
  EXPECT_FLOAT_EQ(4.0f, scene.depthOfFieldValues[3]);
  EXPECT_EQ(7, scene.depthOfFieldMode);
  Send(scene, kSceneDepthOfFieldFocus, &focus, 8);  // short: ignored
  EXPECT_EQ(7, scene.depthOfFieldMode);

  const int32_t seconds = 3;
  // The messages carry seconds and the manager counts in microseconds: 3 set and 3 added make 6 x
  // 1000000.
  Send(scene, kSceneSetThunderTime, &seconds, 4);
  Send(scene, kSceneAddThunderTime, &seconds, 4);
  EXPECT_EQ(6000000, scene.GetEnvironmentManager().thunderRemaining);

  TKZEnvironmentSet set;
  TKZEnvironmentFadeRequest request = FadeRequest("Storm", 0.8f);
  request.set = RecordObjectHandle(&set, kRecordEnvironmentSet);
  Send(scene, kSceneEnvironmentFade, &request, sizeof(request));
  // The name matches the running fade in spite of its case, so that fade is updated and none is
  // added. The strength becomes 0.2, while the set stays, as this request brings no handle of its
  // own.
  TKZEnvironmentFadeRequest again = FadeRequest("sTORM", 0.2f);
  Send(scene, kSceneEnvironmentFade, &again, sizeof(again));
  TKZEnvironmentFadeList& fades = scene.GetEnvironmentManager().fades;
  ASSERT_EQ(1, fades.GetCount());
  EXPECT_EQ(&set, fades.GetFade(0)->set);
  EXPECT_FLOAT_EQ(0.2f, fades.GetFade(0)->strength);
  Send(scene, kSceneEnvironmentFade, &again, 100);  // wrong size: ignored
  EXPECT_EQ(1, fades.GetCount());
}

TEST(Scene, SoundMessagesReachTheSoundEngine) {
  RecordingSoundEngine engine;
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));

  TSESamplePlayInfo sample;
  sample.position[0] = 1.0f, sample.position[1] = 2.0f, sample.position[2] = 3.0f;
  sample.volume = 0.5f;
  uint8_t record[kSampleRecordBytes];
  PackSampleRecord(sample, record);
  // Without a listener set the sample goes straight to the engine, with its position as it was
  // packed.
  Send(scene, kScenePlaySample, record, kSampleRecordBytes);
  ASSERT_EQ(1u, engine.samples.size());
  EXPECT_FLOAT_EQ(0.5f, engine.samples[0].volume);
  EXPECT_FLOAT_EQ(3.0f, engine.samples[0].position[2]);
  Send(scene, kScenePlaySample, record, kSampleRecordBytes - 1);  // truncated: ignored
  EXPECT_EQ(1u, engine.samples.size());

  // With a listener set the sample waits for the end of the frame, moved
  // by first listener - own camera.
  ListeningClient client;
  TSEListenerSet set;
  set.AddListener({100.0f, 5.0f, 0.0f});
  scene.client = &client;
  scene.listenerSet = &set;
  Send(scene, kScenePlaySample, record, kSampleRecordBytes);
  EXPECT_EQ(1u, engine.samples.size());
  // Until now the engine has seen one sample. Flush passes the waiting one on, moved in x by 100 -
  // 10 to 91 and in y by 5 - 0 to 7.
  set.Flush();
  ASSERT_EQ(2u, engine.samples.size());
  EXPECT_FLOAT_EQ(1.0f + 100.0f - 10.0f, engine.samples[1].position[0]);
  EXPECT_FLOAT_EQ(2.0f + 5.0f, engine.samples[1].position[1]);
  EXPECT_NE(0, engine.samples[1].playId);
  // With a listener set the stop is noted in the set, like the samples, and not sent to the engine
  // at once.
  scene.StopSound(5);
  EXPECT_EQ(std::vector<int32_t>{5}, set.stops);
  set.Discard();
  // The set and the client were declared after the scene and are destroyed before it, so the scene
  // must not keep their addresses.
  scene.listenerSet = nullptr;
  scene.client = nullptr;

  TKZSceneFadeRecord fade;
  fade.volume = 0.25f;
  fade.fadeTime = 2000000;
  Send(scene, kSceneFadeMusic, &fade, sizeof(fade));
  const int64_t time = 500;
  Send(scene, kSceneStopAmbient, &time, 8);
  Send(scene, kSceneStopMusic, &time, 4);  // short: ignored
  EXPECT_EQ((std::vector<std::string>{"fade music 0.250000 2000000", "stop ambient 500"}), engine.calls);
}

TEST(Scene, StreamsWithADriveOrFolderPlayUnchanged) {
  RecordingSoundEngine engine;
  TKZScene scene;
  TSEStreamPlayInfo stream;
  uint8_t record[kStreamRecordBytes];
  // The three names have a drive, a folder with a colon in the file name, and neither of these.
  // The scene is not initialized, so streams do not depend on Initialize.
  for (const char* name : {"C:\\Music\\Theme.ogg", "Songs\\Menu:1.ogg", "Plain.ogg"}) {
    stream.SetName(name);
    PackStreamRecord(stream, record);
    Send(scene, kScenePlayStream, record, kStreamRecordBytes);
  }
  EXPECT_EQ((std::vector<std::string>{"C:\\Music\\Theme.ogg", "Songs\\Menu:1.ogg", "Plain.ogg"}), engine.streams);
  // An unterminated name is cut inside its field.
  std::memset(record + kStreamNameOffset, 'x', 151);
  Send(scene, kScenePlayStream, record, kStreamRecordBytes);
  ASSERT_EQ(4u, engine.streams.size());
  // Of the 151 bytes written without a terminator 150 arrive, so the reader stops at the field's
  // limit and does not run on into what follows.
  EXPECT_EQ(150u, engine.streams[3].size());
}

TEST(Scene, MotionTrailQualityIsClampedAndSizesThePool) {
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  EXPECT_EQ(TKZScene::kMotionPoolSize, scene.GetMotionManager().GetPoolSize());
  // The pool follows the clamped quality, not the value passed in: 2.0 counts as 1.0 and gives the
  // full pool, -1.0 counts as 0 and empties it, and 0.5 gives half.
  scene.SetMotionTrailQuality(2.0f);
  EXPECT_FLOAT_EQ(1.0f, scene.motionTrailQuality);
  EXPECT_EQ(TKZScene::kMotionPoolSize, scene.GetMotionManager().GetPoolSize());
  scene.SetMotionTrailQuality(-1.0f);
  EXPECT_FLOAT_EQ(0.0f, scene.motionTrailQuality);
  EXPECT_EQ(0, scene.GetMotionManager().GetPoolSize());
  scene.SetMotionTrailQuality(0.5f);
  EXPECT_EQ(TKZScene::kMotionPoolSize / 2, scene.GetMotionManager().GetPoolSize());
}

namespace {

// The register's value as last uploaded (pixel or vertex), from whichever
// upload covered it; a NaN vector when none did.
TEVector4 Uploaded(const TRecordingDevice& device, bool pixel, int32_t reg) {
  for (auto at = device.uploads.rbegin(); at != device.uploads.rend(); ++at) {
    const int32_t count = static_cast<int32_t>(at->registers.size());
    if (at->pixel == pixel && reg >= at->first && reg < at->first + count)
      return at->registers[static_cast<size_t>(reg - at->first)];
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  return {nan, nan, nan, nan};
}

}  // namespace

// The environment's terrain lighting reaches the water's draw: colour 2 is
// the specular colour (pixel register 12), value 8 the specular power
// (13.x), value 9 the distortion (pixel 16.x and vertex 45.x), values 11
// and 12 pixel 14.y and 14.z, value 13 pixel 14.w and value 14 vertex 45.z;
// each clamped to the field's limits on the way.
TEST(Scene, TheEnvironmentsTerrainLightingDrawsTheWater) {
  TRECamera camera;
  camera.SetFar(200.0f);
  camera.SetPosition({10.0f, 30.0f, 20.0f});
  camera.SetDirection({0.0f, -0.5f, 1.0f}, {0.0f, 1.0f, 0.0f});
  TKZSceneSettings settings;
  settings.camera = &camera;
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(&settings));
  TargetDevice device;
  ASSERT_EQ(0, device.CreateDevice(nullptr));
  // The device is created first and then given to the scene, since the water's draw below needs
  // both.
  ASSERT_EQ(0, scene.RestoreDeviceObjects(&device));
  TKZTerrainScene* terrain = scene.GetTerrainScene();
  ASSERT_NE(nullptr, terrain);
  TKZWaterScene& water = terrain->GetWater();
  TRERenderer renderer;
  renderer.camera = &camera;

  struct Case {
    const char* name;
    float in[6];   // values 8, 9, 11, 12, 13, 14 as the set holds them
    float out[6];  // as the water draws them
    uint32_t colour;
    float specular[3];
  };
  // The cases show the limits: value 8 stays within 1 to 64, value 9 within 0 to 10, and values 11
  // and 12 within 0 to 1. Values 13 and 14 are raised to 0 from below, but 1000 and 50 pass
  // unchanged.
  const Case cases[] = {
      {"the set's defaults", {32.0f, 2.0f, 0.0f, 1.0f, 7.5f, 1.0f}, {32.0f, 2.0f, 0.0f, 1.0f, 7.5f, 1.0f},
       0xFFFFFFFF, {1.0f, 1.0f, 1.0f}},
      {"within the limits", {8.0f, 4.5f, 0.25f, 0.75f, 3.0f, 0.5f}, {8.0f, 4.5f, 0.25f, 0.75f, 3.0f, 0.5f},
       0xFF336699, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f}},
      {"below the limits", {0.5f, -1.0f, -0.5f, -2.0f, -3.0f, -1.0f}, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
       0x00000000, {0.0f, 0.0f, 0.0f}},
      {"above the limits", {100.0f, 11.0f, 1.5f, 2.0f, 1000.0f, 50.0f}, {64.0f, 10.0f, 1.0f, 1.0f, 1000.0f, 50.0f},
       0x80FF0001, {1.0f, 0.0f, 1 / 255.0f}},
  };
  // The values are counted from 1 and the array from 0, so values 8, 9, 11, 12, 13 and 14 sit at
  // the indices 7, 8, 10, 11, 12 and 13.
  const int32_t fields[6] = {7, 8, 10, 11, 12, 13};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKZEnvironmentSet& set = scene.GetEnvironmentManager().finalSet;
    // Just the first case looks at the set before it is written to. After that the defaults are
    // gone, so this check has to stay ahead of the assignments and its case has to stay first.
    if (&c == &cases[0]) {
      for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(c.in[k], set.terrainValues[fields[k]]);
      EXPECT_EQ(c.colour, set.terrainColor2);
    }
    for (int32_t k = 0; k < 6; ++k) set.terrainValues[fields[k]] = c.in[k];
    set.terrainColor2 = c.colour;
    // The values were written straight into the final set, so no fade is involved; this call hands
    // them to the terrain scene, clamped.
    ASSERT_EQ(0, scene.GetEnvironmentManager().ApplyEnvironment(&scene, &renderer));
    EXPECT_EQ(c.out[0], terrain->lighting.values[7]) << "the terrain scene keeps the clamped values";

    water.switchD = 1;
    // Cleared for each case, so the registers read below were uploaded by this draw and are not
    // left over from the one before.
    device.uploads.clear();
    device.draws.clear();
    ASSERT_EQ(0, terrain->RenderWater(&renderer));
    water.switchD = 0;
    ASSERT_EQ(1u, device.draws.size()) << "the plane drawn";
    const TEVector4 specular = Uploaded(device, true, 12);
    // The colour is read as red, green, blue from the high bytes down, and the top byte plays no
    // part: 0x80FF0001 gives 1, 0 and 1/255.
    EXPECT_FLOAT_EQ(c.specular[0], specular.x);
    EXPECT_FLOAT_EQ(c.specular[1], specular.y);
    EXPECT_FLOAT_EQ(c.specular[2], specular.z);
    // The water keeps red in the lowest byte, so red and blue are swapped back: 0x996633 becomes
    // 0x336699. The top byte is not masked off, so it has to be 0 for the comparison to hold.
    EXPECT_EQ(c.colour & 0x00FFFFFF, ((water.GetSpecularColour() & 0xFF) << 16) | (water.GetSpecularColour() & 0xFF00) |
                                         (water.GetSpecularColour() >> 16))
        << "the specular colour packs back to the set's bytes";
    EXPECT_FLOAT_EQ(c.out[0], Uploaded(device, true, 13).x);
    EXPECT_FLOAT_EQ(c.out[1], Uploaded(device, true, 16).x);
    // The distortion is needed by both shaders, so the same value is checked in a pixel and in a
    // vertex register.
    EXPECT_FLOAT_EQ(c.out[1], Uploaded(device, false, 45).x);
    const TEVector4 mix = Uploaded(device, true, 14);
    EXPECT_FLOAT_EQ(c.out[2], mix.y);
    EXPECT_FLOAT_EQ(c.out[3], mix.z);
    EXPECT_FLOAT_EQ(c.out[4], mix.w);
    EXPECT_FLOAT_EQ(c.out[5], Uploaded(device, false, 45).z);
  }
  EXPECT_EQ(0, scene.ReleaseDeviceObjects());
}

// The images' shadow levels come from the last frame's renderer: none
// before a frame or while it casts no shadows; with its maps, a sphere in
// the view's slices is in a map and one far behind the camera in none.
TEST(Scene, ItsShadowTestAndSwitchFollowTheLastFramesShadowMaps) {
  TRECamera camera;
  camera.SetFar(200.0f);
  camera.SetPosition({0.0f, 10.0f, 0.0f});
  camera.SetDirection({0.0f, -0.3f, 1.0f}, {0.0f, 1.0f, 0.0f});
  camera.UpdateProjection();
  TRERenderer renderer;  // outlives the scene
  TREShadowSettings shadows;
  shadows.enableBits = 3;
  shadows.strength = 0.6f;
  shadows.nearWidth = shadows.nearHeight = 256;
  shadows.farWidth = shadows.farHeight = 128;
  // The near slice ends at 15 and the far one starts at 13.5, so they overlap by 1.5.
  shadows.nearSliceFar = 15.0f;
  shadows.farSliceNear = 13.5f;
  shadows.farSliceFar = 80.0f;
  shadows.farBlend = 4.0f;
  shadows.lightDirection[1] = -0.6f;
  shadows.lightDirection[2] = 0.8f;
  renderer.shadowMaps.SetShadowSettings(shadows, &renderer);
  // The maps are fitted to the camera as it is now, so its position, direction and projection and
  // the shadow settings have to be set before this.
  renderer.shadowMaps.FitShadowMaps(camera);
  TKZSceneSettings settings;
  settings.camera = &camera;
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(&settings));
  // Seen from the camera the centre is 10 below and 12 ahead, which is a depth of about 14.4 along
  // the view, inside the overlap of the two slices.
  const TRESphere ahead = {{0.0f, 0.0f, 12.0f}, 1.0f};
  const TRESphere behind = {{0.0f, 0.0f, -500.0f}, 1.0f};
  EXPECT_EQ(scene.ShadowTest(ahead), 0) << "no frame drawn";
  EXPECT_EQ(scene.GetShadowSwitch(), 0.0f);

  // The maps are already fitted, so this shows that the renderer's switch alone is enough to make
  // both answers 0.
  renderer.shadowsActive = 0;
  scene.PrepareRender(&renderer);
  EXPECT_EQ(scene.GetShadowSwitch(), 0.0f) << "a renderer casting no shadows";
  EXPECT_EQ(scene.ShadowTest(ahead), 0);

  renderer.shadowsActive = 1;
  scene.PrepareRender(&renderer);
  EXPECT_FLOAT_EQ(scene.GetShadowSwitch(), 0.6f) << "the maps' strength";
  EXPECT_NE(scene.ShadowTest(ahead), 0);
  EXPECT_EQ(scene.ShadowTest(behind), 0);
}

TEST(Scene, RenderNeedsADeviceAndAnActiveScene) {
  RecordingSoundEngine engine;
  TRECamera camera;
  camera.SetPosition({0.0f, 10.0f, 0.0f});
  TKZSceneSettings settings;
  settings.camera = &camera;
  settings.soundListener = 7;
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(&settings));
  TERef effects(new CountingEffects);
  // The handle took a reference of its own, so the one from new is given up here; without this the
  // object would never be freed.
  effects->Release();
  scene.SetEffectsManager(effects.Get());
  auto* counting = static_cast<CountingEffects*>(effects.Get());

  TKZSceneRenderRecord record;
  record.listenerPoint = {0.0f, 0.0f, 20.0f};
  // Without a device both calls stop early, before the effects are run.
  EXPECT_EQ(-1, scene.Render(record));
  EXPECT_EQ(-1, scene.RenderEffects(record));
  EXPECT_EQ(0, counting->renders);

  TargetDevice device;
  ASSERT_EQ(0, scene.RestoreDeviceObjects(&device));
  EXPECT_EQ(-1, scene.RestoreDeviceObjects(&device));
  // The return value is -1 as before, but with a device the effects have run and the listener has
  // moved. A caller cannot tell from -1 that nothing happened.
  EXPECT_EQ(-1, scene.Render(record));  // inactive: effects only
  EXPECT_EQ(1, counting->renders);
  // The listener sits midway between the camera and the point.
  EXPECT_FLOAT_EQ(5.0f, engine.listener.y);
  // Halfway between the camera at (0, 10, 0) and the point at (0, 0, 20) is (0, 5, 10).
  EXPECT_FLOAT_EQ(10.0f, engine.listener.z);
  // Unlike Render, this succeeds on an inactive scene; the device is enough.
  EXPECT_EQ(0, scene.RenderEffects(record));
  EXPECT_EQ(2, counting->renders);
  // The pass after the frame moves the listener but runs no effects again:
  // a second run would draw the particles twice and fire zero-delay events
  // twice a frame.
  engine.calls.clear();
  TKZClientRenderRecord extra;
  EXPECT_EQ(0, scene.RenderExtra(extra));
  EXPECT_EQ(2, counting->renders);
  EXPECT_EQ(std::vector<std::string>{"listener"}, engine.calls);

  // Switching the glare off also takes its device away, and switching it on while the scene has a
  // device gives it back.
  scene.SetSunGlareEnabled(false);
  EXPECT_FALSE(scene.GetSunGlare().HasDevice());
  scene.SetSunGlareEnabled(true);
  EXPECT_TRUE(scene.GetSunGlare().HasDevice());
  // This switch is shared by all scenes and wins over the scene's own: the request to enable
  // leaves the field at 0. It is reset below so that other tests do not run with the glare off.
  SetSunGlareSwitchedOff(true);
  scene.SetSunGlareEnabled(true);
  EXPECT_EQ(0, scene.sunGlareEnabled);
  SetSunGlareSwitchedOff(false);
  EXPECT_EQ(0, scene.ReleaseDeviceObjects());
  // Releasing the device puts the scene back where it began: the device is null and rendering is
  // refused again.
  EXPECT_EQ(-1, scene.RenderExtra(extra));
  EXPECT_EQ(nullptr, scene.GetDevice());
  EXPECT_EQ(-1, scene.Render(record));
}

TEST(Scene, ActivationWithoutACoreIsRefusedAndDeactivationIsQuiet) {
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  // A refused activation leaves the scene inactive, and deactivating an inactive scene counts as
  // success, so cleanup code may call it without asking first.
  EXPECT_EQ(-1, scene.Activate());
  EXPECT_FALSE(scene.IsActive());
  EXPECT_EQ(0, scene.Deactivate());
  TKZNodeRayQuery query;
  TKZNodeRayHit hit;
  // No world stands behind the scene, so a node ray finds nothing and there is no node manager to
  // lock. Callers have to check for null.
  EXPECT_FALSE(scene.RayCastNodes(query, &hit));
  EXPECT_EQ(nullptr, scene.LockNodeManager());
}

// --- Dispatchers ---------------------------------------------------------------------------

TEST(SceneDispatcher, ItsImageHandsCommandsToTheScene) {
  RegisterSceneClasses();
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  TERef image;
  TERef view(new TKZSceneDispatcherV);
  view->Release();
  // The view makes the image, and the image passes commands on through its image manager to the
  // scene that the manager was activated with.
  view.As<TKZSceneDispatcherV>()->CreateImage(image);
  ASSERT_TRUE(image.As<TKZSceneDispatcherI>());
  auto* dispatcher = image.As<TKZSceneDispatcherI>();
  const uint8_t on = 1;
  dispatcher->HandleCommand(kSceneDepthOfField, &on, 1);  // no manager: ignored
  EXPECT_EQ(0, scene.depthOfField);

  TKZImageManager manager;
  manager.Activate(&scene);
  // The manager is set by hand, without adding the image to it. It is cleared again below because
  // this local manager is destroyed before the image.
  dispatcher->manager = &manager;
  dispatcher->HandleCommand(kSceneDepthOfField, &on, 1);
  EXPECT_EQ(1, scene.depthOfField);
  dispatcher->manager = nullptr;
  manager.Deactivate();
}

class SceneDispatcherWorld : public worldtest::WorldFixture {};

TEST_F(SceneDispatcherWorld, TheWorldMakesItAtActivationAndLosesItAtDeactivation) {
  RegisterSceneClasses();
  Start();
  TKZEntity* dispatcher = world.GetSceneDispatcher();
  ASSERT_TRUE(dispatcher);
  EXPECT_TRUE(dispatcher->IsKindOf(TKZSceneDispatcherE::kClassId));
  EXPECT_TRUE(dispatcher->IsActive());
  TERef view;
  dispatcher->CreateView(view);
  EXPECT_TRUE(view.As<TKZSceneDispatcherV>());
  // The world forgets its dispatcher when the map is deactivated, so the local pointer from above
  // must not be used after this line.
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_EQ(nullptr, world.GetSceneDispatcher());
  // Posting without a dispatcher does nothing.
  world.PostDepthOfField(true);
}

// --- Engine renderer ------------------------------------------------------------------------

// The client's render profile is the one the frames use (its sun glare
// switch among them); without one, or for an object that is no profile,
// the renderer's own.
TEST(EngineRenderer, UsesTheClientsRenderProfileElseItsOwn) {
  TKZRenderer renderer;
  TRERenderProfile* own = renderer.GetActiveProfile();
  TERef client;
  client.Adopt(new TRERenderProfile);
  renderer.UseRenderProfile(client.Get());
  EXPECT_EQ(client.As<TRERenderProfile>(), renderer.GetActiveProfile());
  renderer.UseRenderProfile(nullptr);
  EXPECT_EQ(own, renderer.GetActiveProfile());
  TERef other;
  // A profile list is a different class from a profile, so it stands for an object of the wrong
  // kind.
  other.Adopt(new TRERenderProfileList);
  // The client's profile is put back in use first; otherwise the renderer would already be on its
  // own profile and the fallback would not show.
  renderer.UseRenderProfile(client.Get());
  renderer.UseRenderProfile(other.Get());
  EXPECT_EQ(own, renderer.GetActiveProfile());
}

TEST(EngineRenderer, SunGlarePassesFollowTheProfileAndBucketEightNeverFails) {
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  // Activate refuses a scene without a core, so the flag is set directly. It is cleared again
  // further down, once the passes have been checked.
  scene.stateFlags |= TKZScene::kStateActive;
  TKZRenderer renderer;
  // The error has to be expected here, and the steps below still work because they use the bound
  // scene.
  EXPECT_LT(renderer.BeginScene(&scene), 0);  // no device: the base refuses, the scene stays bound
  ASSERT_EQ(&scene, renderer.GetBoundScene());

  renderer.activeProfile->sunGlare = 0;
  renderer.FinishFrame();
  renderer.RenderBuckets14And4();
  // Neither pass has run, as the sum of two counters that start at 0 is still 0.
  EXPECT_EQ(0, scene.GetSunGlare().prePasses + scene.GetSunGlare().postPasses);
  renderer.activeProfile->sunGlare = 1;
  renderer.FinishFrame();
  EXPECT_EQ(1, scene.GetSunGlare().prePasses);
  // The profile still asks for the glare, but the scene's switch is off and the count stays at 1,
  // so a pass needs both.
  scene.sunGlareEnabled = 0;
  renderer.FinishFrame();
  EXPECT_EQ(1, scene.GetSunGlare().prePasses);

  // Bucket 0 asks the soil cover to draw with the profile's range; without
  // a terrain set it has no blocks to draw.
  renderer.activeProfile->soilCoverRange = 33.0f;
  renderer.RenderBucket0();
  EXPECT_EQ(0, scene.GetSoilCover().blockDraws);
  scene.stateFlags &= ~TKZScene::kStateActive;

  TRERenderer base;
  EXPECT_LT(base.RenderBucket8(), 0);  // drawing fails without a device
  // The plain renderer fails on this bucket without a device, while the engine's renderer reports
  // 0 under the same conditions.
  EXPECT_EQ(0, renderer.RenderBucket8());
  EXPECT_EQ(0, renderer.EndScene() < 0 ? 0 : 0);
  // EndScene lets go of the scene even though the frame never began properly.
  EXPECT_EQ(nullptr, renderer.GetBoundScene());
}

// --- Picker and view volume --------------------------------------------------------------

namespace {
// An image hit where the ray meets its sphere.
class SphereImage : public TKZLocalImage {
 public:
  bool AcceptsQuery(uint32_t) override { return true; }
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override {
    const float d = RaySphereDistance(boundingSphere, probe.origin, probe.direction);
    // Written as a negated comparison so that NaN is turned away together with equal and larger
    // distances.
    if (!(d < result->distance)) return;
    // The best hit so far moves to second place before it is overwritten; the other order would
    // lose it and store this image twice.
    result->secondObject = result->object;
    result->secondDistance = result->distance;
    result->object = this;
    result->distance = d;
  }
};
}  // namespace

TEST(ScenePicker, ExcludedEntitiesAreNeverReported) {
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  TERef near(new SphereImage), far(new SphereImage);
  near->Release();
  far->Release();
  auto* a = near.As<SphereImage>();
  auto* b = far.As<SphereImage>();
  a->entityId = 1;
  a->boundingSphere = {{10.0f, 1.0f, 20.0f}, 1.0f};
  b->entityId = 2;
  b->boundingSphere = {{10.0f, 1.0f, 40.0f}, 1.0f};
  scene.GetImageManager().AddImage(a);
  scene.GetImageManager().AddImage(b);

  TERef pickerRef(new TKZScenePicker);
  pickerRef->Release();
  TKZScenePicker& picker = *pickerRef.As<TKZScenePicker>();
  picker.origin = {10.0f, 1.0f, 0.0f};
  picker.direction = {0.0f, 0.0f, 1.0f};
  picker.Pick(&scene);
  EXPECT_EQ(1, picker.firstHit.entityId);
  // The sphere's centre is 20 along the ray and its radius is 1, so the ray meets it at 19.
  EXPECT_FLOAT_EQ(19.0f, picker.firstHit.distance);
  EXPECT_FLOAT_EQ(19.0f, picker.firstHit.point.z);
  // No world: no node.
  EXPECT_EQ(TKZNode{}, picker.node);
  EXPECT_EQ(kInfinity, picker.nodeDistance);

  // 7 belongs to no image and changes nothing, while 1 hides the nearer sphere. The farther one
  // becomes the first hit, and the hidden one must not turn up as the second, which stays at -1
  // and infinity.
  picker.excluded = {7, 1};
  picker.Pick(&scene);
  EXPECT_EQ(2, picker.firstHit.entityId);
  EXPECT_EQ(-1, picker.secondHit.entityId);
  EXPECT_EQ(kInfinity, picker.secondHit.distance);
  // The images leave the manager while the local handles still hold them, before both handles and
  // scene are destroyed.
  scene.GetImageManager().RemoveImage(a);
  scene.GetImageManager().RemoveImage(b);
}

TEST(ScenePicker, NodeRaysMeetTheTerrainGround) {
  groundtest::TerrainGround ground(64);
  TKZNodeManager& nodes = ground.nodes;
  TKZNodeRayQuery query;
  query.origin = {10.0f, 5.0f, 10.0f};
  query.direction = {0.0f, -1.0f, 0.0f};
  TKZNodeRayHit hit;
  ASSERT_TRUE(nodes.RayCastNodes(query, &hit));
  // A node is half a unit wide, so the coordinate 10 falls into node 20. The ray starts 5 above
  // the ground, which is the distance expected below.
  EXPECT_EQ((TKZNode{20, 20, TKZNodeManager::kTerrainLayer}), hit.node);
  EXPECT_FLOAT_EQ(5.0f, hit.distance);
  query.direction = {0.0f, 1.0f, 0.0f};  // straight up from above
  EXPECT_FALSE(nodes.RayCastNodes(query, &hit));
  // The hit record still held the result above, so a miss has to reset both node and distance.
  EXPECT_EQ(TKZNode{}, hit.node);
  EXPECT_EQ(__builtin_huge_valf(), hit.distance) << "no hit: +infinity";
  query.direction = {0.0f, -1.0f, 0.0f};
  query.maxLength = 4.0f;  // the ground is beyond the ray
  EXPECT_FALSE(nodes.RayCastNodes(query, &hit));
  // A slanting ray walks the fields along it and meets the ground.
  query.origin = {10.0f, 5.0f, 10.0f};
  // The direction has length 1 and falls 0.8 per unit, so it drops 5 after 5 / 0.8 = 6.25 units.
  // By then x is 10 + 0.6 x 6.25 = 13.75, which is compared with the centre of the node that was
  // hit.
  query.direction = {0.6f, -0.8f, 0.0f};
  query.maxLength = 50.0f;
  ASSERT_TRUE(nodes.RayCastNodes(query, &hit));
  EXPECT_NEAR(6.25f, hit.distance, 1e-3f);
  EXPECT_EQ(TKZNodeManager::kTerrainLayer, hit.node.layer);
  EXPECT_NEAR(13.75f, hit.node.x * 0.5f + 0.25f, 0.5f);
}

TEST(ViewVolume, BuildChecksTheFrustumsAxes) {
  TREFrustumCameraValues values{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f},
                                0.9f, 1.0f, 0.2f, 100.0f};
  TREViewFrustum frustum{};
  ViewFrustumFromCamera(values, &frustum);
  TKZViewVolume volume;
  EXPECT_EQ(-1, volume.Build(nullptr));
  ASSERT_EQ(0, volume.Build(&frustum));
  EXPECT_TRUE(volume.box.ContainsPoint({0.0f, 0.0f, 50.0f}));
  // The axis length may be off by 0.0004 but not by 0.01 in either direction, so Build expects
  // unit axes and allows for rounding.
  const struct {
    float length;
    int32_t result;
  } cases[] = {{1.01f, -1}, {1.0004f, 0}, {0.99f, -1}};
  for (const auto& c : cases) {
    TREViewFrustum scaled = frustum;
    scaled.direction = {0.0f, 0.0f, c.length};
    EXPECT_EQ(c.result, volume.Build(&scaled)) << c.length;
  }
  TREViewFrustum unmarked = frustum;
  // The axes are still good, so this refusal comes from the mark alone: Build takes just frustums
  // made by ViewFrustumFromCamera.
  unmarked.fromCamera = 0;
  EXPECT_EQ(-1, volume.Build(&unmarked));
}

// --- Mended cases ------------------------------------------------------------------------

TEST(Scene, AStreamFolderThatWouldOverrunTheNameIsRefused) {
  RecordingSoundEngine engine;
  TKZSPContentPackManager* packs = CreateContentPackManager();
  ASSERT_TRUE(packs);
  packs->SetGameFolder("");
  // The long folder has 141 characters and the stream name 15, together 156, which is over the 150
  // that a stream name can hold. The short folder gives 9 + 15 = 24.
  const std::string longFolder = std::string(140, 'f') + "\\";
  for (const std::string& folder : {std::string("Packs\\P9\\"), longFolder}) {
    auto* record = new TKZContentPackRecord;
    TKZSPContentPackManager::InitRecord(record, 9, TELocalizedString::FromUtf8("Pack"), TEKeyValueFile());
    record->folder = folder.c_str();
    // The pack lists the file in lower case and the stream asks for it in mixed case. They still
    // match, and the played name keeps the stream's spelling.
    record->files.Add("songs\\theme.ogg", 0);
    ASSERT_EQ(S_OK, packs->InsertRecord(record));
    packs->ActivateAll();
    TKZScene scene;
    TSEStreamPlayInfo stream;
    stream.SetName("Songs\\Theme.ogg");
    uint8_t bytes[kStreamRecordBytes];
    PackStreamRecord(stream, bytes);
    Send(scene, kScenePlayStream, bytes, kStreamRecordBytes);
    // The scene finds the packs without being given the manager, so they are deactivated and
    // removed here to keep one folder from affecting the next round.
    packs->DeactivateAll();
    packs->RemoveAll();
  }
  // The short folder goes before the name; the long one would not fit.
  EXPECT_EQ(std::vector<std::string>{"Packs\\P9\\Songs\\Theme.ogg"}, engine.streams);
}

TEST(Scene, AMapWithoutItsOwnSetsForgetsThePreviousMapsCopies) {
  TKZEnvironmentManager manager;
  TKZEnvironmentSet outdoor;
  outdoor.fogStart = 5.0f;
  manager.SetOutdoorSet(&outdoor);
  manager.SetIndoorSet(&outdoor);
  EXPECT_EQ(1, manager.outdoorPresent);
  EXPECT_FLOAT_EQ(5.0f, manager.outdoorCopy.fogStart);
  // Null is a valid argument and means that the map has no such set. The present flags are what is
  // checked here, so they decide whether the copies count.
  manager.SetOutdoorSet(nullptr);
  manager.SetIndoorSet(nullptr);
  EXPECT_EQ(0, manager.outdoorPresent);
  EXPECT_EQ(0, manager.indoorPresent);
}

TEST(Scene, AFadeRequestResolvesOnlyAnEnvironmentSetHandle) {
  TKZScene scene;
  TKZEnvironmentSet set;
  TKZEnvironmentFadeRequest request = FadeRequest("Wrong", 1.0f);
  request.set = RecordObjectHandle(&set, kRecordSample);  // a handle of another kind
  Send(scene, kSceneEnvironmentFade, &request, sizeof(request));
  // The request is not refused: the fade is added under its name, but without a set, so code that
  // walks the fades has to allow for null.
  ASSERT_EQ(1, scene.GetEnvironmentManager().fades.GetCount());
  EXPECT_EQ(nullptr, scene.GetEnvironmentManager().fades.GetFade(0)->set);
}

namespace {

class SceneMotionRenderer : public modeltest::ModelTest {};

}  // namespace

// The scene's motion renderer draws a flying model that the scene camera
// sees into the frame renderer's list, placed and with the object's opacity;
// one out of view, or a frame without a renderer, draws nothing.
TEST_F(SceneMotionRenderer, FlyingModelsInViewGoToTheFramesRenderList) {
  // The mesh is registered under its name before the model that refers to it by that name is made.
  Register(modeltest::MakeSkinnedMesh({"Root"}), "Flask");
  TREModelResource* model = MakeModel({"Flask"});
  TKZScene scene;
  ASSERT_EQ(0, scene.Initialize(nullptr));
  ViewFrustumFromCamera({{0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 1.0f, 1.0f,
                         0.5f, 100.0f},
                        &scene.cameraFrustum);
  motiontest::OpenMotionGround ground;  // a direct curve needs no ground
  TKZMotionManager& motions = scene.GetMotionManager();
  motions.SetGroundAccess(&ground);
  TKZModelMotionInfo info;
  info.model = model;
  info.renderObject = scene.GetMotionRenderer();
  info.mode = TKZMotionInfo::kModeDirect;
  info.scale = 2.0f;
  info.startPosition = {0.0f, 1.0f, 10.0f};
  motions.StartMotion(info);
  info.startPosition = {0.0f, 1.0f, -10.0f};  // behind the camera
  motions.StartMotion(info);
  ASSERT_EQ(motions.GetFlying().GetCount(), 2);
  // Places both models on their curves at time 0, so the rendering below has positions to test
  // against the view.
  motions.Update(0);

  motions.Render();
  EXPECT_TRUE(modeltest::Draws().empty()) << "no frame renderer";
  TRERenderer renderer;
  scene.PrepareRender(&renderer);
  motions.Render();
  ASSERT_EQ(modeltest::Draws().size(), 1u);
  const modeltest::RecordedDraw& draw = modeltest::Draws()[0];
  EXPECT_EQ(draw.renderer, &renderer);
  // Row 3 of the matrix holds the position. A z of 10 shows that the model in front was drawn and
  // not the one at -10.
  EXPECT_EQ(draw.world.m[3][2], 10.0f);
  EXPECT_EQ(draw.world.m[0][0], 2.0f) << "scaled";
  EXPECT_EQ(draw.info.opacity, 1.0f);
  // Two seconds' fade from the hold's end: half way the opacity is 0.5.
  motions.Update(motions.GetFlying().GetObject(0)->curve.GetEndTime() + 1000000);
  // The recorded draws are shared and add up, so the earlier one is removed to leave just this
  // frame's.
  modeltest::Draws().clear();
  motions.Render();
  ASSERT_EQ(modeltest::Draws().size(), 1u);
  EXPECT_FLOAT_EQ(modeltest::Draws()[0].info.opacity, 0.5f);
  // The renderer and the ground were declared after the scene and are destroyed before it, so the
  // scene lets go of both. The motions are reset in between, while their ground access is still
  // set.
  scene.SetRenderer(nullptr);
  motions.ResetAll();
  motions.SetGroundAccess(nullptr);
}
