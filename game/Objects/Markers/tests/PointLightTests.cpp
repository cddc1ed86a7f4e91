// Point lights: the settings' stored form and editor rules, the object's
// settings reaching the image's scene light (colour, falloff, offset), the
// light in the scene's octree while the object is enabled, and the pulse and
// flicker of its colour drawn from the render thread's generator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Objects/Markers/PointLights.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace pointlighttests {

// Null outside the fixture's set-up and tear-down, and commands posted meanwhile are dropped.
TKZImage* g_image = nullptr;

// Hands the command over within the call instead of queueing it, so a test can check the image on
// the line after SetEnabled.
int32_t DeliverToImage(TKZEntity*, int32_t command, const void* data, int32_t size) {
  if (g_image) g_image->HandleCommand(command, data, size);
  return 0;
}

TEST(PointLightSettings, StoredFormInStreamOrder) {
  const auto fixture = testsupport::ArchiveChunk()
                           .Int(3020, 2)
                           .Float(3021, 0.5f)
                           .Float(3022, 0.25f)
                           .Int(3023, 0)
                           .UInt(3024, 0x112233)
                           .Vec3(3025, 1.0f, 3.0f, -1.0f)
                           .Byte(3026, 1)
                           .Float(3027, 12.0f)
                           .Bytes();
  TPointLightData read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.effectType, 2);
  EXPECT_EQ(read.effectSpeed, 0.5f);
  EXPECT_EQ(read.mode, 0);
  EXPECT_EQ(read.colour, 0x112233u);
  EXPECT_EQ(read.offset.y, 3.0f);
  EXPECT_EQ(read.global, 1);
  EXPECT_EQ(read.radius, 12.0f);
  // Compares the whole output, not a range of entries, so an extra entry written by the settings
  // would fail here too.
  EXPECT_EQ(testsupport::ArchiveEntries(testsupport::WriteArchive(read)), testsupport::ArchiveEntries(fixture));
  // Cuts the stream at each length short of the whole. Values may be left half read; only
  // surviving the read matters.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TPointLightData damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
  }
  TPointLightR resource;
  EXPECT_EQ(resource.light.radius, 1.0f);
  EXPECT_EQ(resource.light.colour, 0xbbbbbbu);
  EXPECT_EQ(resource.light.offset.y, 2.0f);
  EXPECT_EQ(resource.light.mode, TPointLightData::kQuadratic);
  EXPECT_STREQ(resource.GetDisplayName(), "Point Light");
}

TEST(PointLightSettings, EditorRules) {
  TPointLightR resource;
  ASSERT_TRUE(SetObjectProperty(&resource, "Radius", PropertyWordFromFloat(50.0f)));
  // The cap works on the upper side only: 50 is stored as 31, while -2 below goes in unchanged.
  EXPECT_EQ(resource.light.radius, 31.0f);
  ASSERT_TRUE(SetObjectProperty(&resource, "Radius", PropertyWordFromFloat(-2.0f)));
  EXPECT_EQ(resource.light.radius, -2.0f) << "no lower bound";
  TEPropertyInfoList list;
  EnumerateObjectProperties(&resource, &list);
  const char* const own[] = {"Mode",    "Color",   "Radius",  "Effect Type", "Effect Value", "Effect Speed [sec]",
                             "OffsetX", "OffsetY", "OffsetZ", "Model"};
  // This stops the test on a mismatch because the loop below runs to list.count and would index
  // past the ten names in own.
  ASSERT_EQ(list.count, 10) << "only its own properties";
  for (int32_t i = 0; i < list.count; ++i) EXPECT_STREQ(list.items[i].name, own[i]);

  // The instance's edits: "Mode" and "Color" keep "Use Resource Defaults",
  // the others clear it; "Radius" caps as on the resource.
  struct Case {
    const char* name;
    uintptr_t word;
    bool keeps;
  };
  const Case cases[] = {
      {"Mode", 0, true},
      {"Color", 0x445566, true},
      {"Effect Value", PropertyWordFromFloat(0.75f), false},
      {"Effect Speed", PropertyWordFromFloat(2.0f), false},
      {"Effect Type", 1, false},
      {"Radius", PropertyWordFromFloat(40.0f), false},
      {"OffsetY", PropertyWordFromFloat(1.0f), false},
      {"Global", 1, false},
  };
  // Each case starts from a new light with the flag set; otherwise an edit that clears it would
  // hide what the next one does.
  for (const Case& c : cases) {
    TPointLightE light;
    light.useResourceDefaults = true;
    ASSERT_TRUE(SetObjectProperty(&light, c.name, c.word)) << c.name;
    EXPECT_EQ(light.useResourceDefaults, c.keeps) << c.name;
  }
  TPointLightE light;
  ASSERT_TRUE(SetObjectProperty(&light, "Radius", PropertyWordFromFloat(40.0f)));
  EXPECT_EQ(light.light.radius, 31.0f);
}

// MarkInitialised copies the resource's settings only when useResourceDefaults is set, whereas
// OnSpawned copies them whatever the flag says. The values 0.125 and 0.875 are exact in binary, so
// plain equality holds.
TEST(PointLightSettings, ResourceDefaultsAtTheFirstStartAndAlwaysWhenSpawned) {
  TPointLightR resource;
  resource.light.effectValue = 0.125f;
  for (const bool useDefaults : {false, true}) {
    TPointLightE light;
    light.light.effectValue = 0.875f;
    light.useResourceDefaults = useDefaults;
    ASSERT_EQ(light.BindResource(&resource), 0);
    light.MarkInitialised();
    EXPECT_EQ(light.light.effectValue, useDefaults ? 0.125f : 0.875f);
    // Put back to the instance's own value, so that the 0.125 expected next can only have come
    // from OnSpawned.
    light.light.effectValue = 0.875f;
    light.OnSpawned();
    EXPECT_EQ(light.light.effectValue, 0.125f) << "a spawned light takes the resource's";
    light.UnbindResource();
  }
}

// Holds one enabled light that is already in the scene when a test begins. Tests change the
// object's settings, then either call Refresh to carry them through the view to the image or use
// SetEnabled, whose command reaches the image through the hook.
class PointLightScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPointLightClasses();
    RegisterPointLightSupportClasses();
    // Starts from the hooks in force and replaces one, leaving the others as they were.
    TKZWorldClockHooks hooks = GetWorldClockHooks();
    hooks.postEntityCommand = &DeliverToImage;
    SetWorldClockHooks(&hooks);
    TREOctreeSettings settings = {64, 4, {0.0f, -64.0f, 0.0f}, {256.0f, 64.0f, 256.0f}};
    // The octree is set up before the image enters the scene, since entering already inserts the
    // light.
    scene.octree.Initialize(settings);
    scene.GetImageManager().Activate(&scene);
    object.Adopt(new TPointLightE);
    Light()->light.colour = 0x00402010;  // red 16, green 32, blue 64
    Light()->light.radius = 6.0f;
    Light()->light.mode = TPointLightData::kLinear;
    Light()->light.offset = {0.0f, 2.0f, 0.0f};
    Light()->worldTransform.position = {10.0f, 0.0f, 20.0f};
    ASSERT_EQ(Light()->BindResource(&resource), 0);
    Light()->MakeView();
    auto* view = Light()->view.As<TKZView>();
    // The order matters: the view takes the object's settings first, the image is made from the
    // view and given its resource and position, and the settings are applied before the image
    // joins the scene. g_image comes last, so no command reaches a half-built image.
    view->CopyFromEntity(1, Light());
    view->CreateImage(image);
    Image()->SetResource(&resource);
    Image()->transform.position = Light()->worldTransform.position;
    view->ApplyToImage(0, Image());
    Image()->AttachToManager(&scene.GetImageManager());
    scene.GetImageManager().AddImage(Image());
    g_image = Image();
  }
  void TearDown() override {
    // A test may have taken the image out of the scene itself, and then it must not be removed a
    // second time.
    if (Image()->IsAttached()) {
      scene.GetImageManager().RemoveImage(Image());
      Image()->DetachFromManager(&scene.GetImageManager());
    }
    g_image = nullptr;
    Light()->UnbindResource();
    scene.GetImageManager().Deactivate();
    SetWorldClockHooks(nullptr);
  }
  TPointLightE* Light() { return object.As<TPointLightE>(); }
  TPointLightI* Image() { return image.As<TPointLightI>(); }
  // The light's entry points at its octree node while it is inserted and at null otherwise.
  bool InOctree() { return Image()->light.entry.node != nullptr; }
  // Leaves the image's transform alone; a moved object reaches the scene light through the view.
  void Refresh() {
    auto* view = Light()->view.As<TKZView>();
    view->CopyFromEntity(1, Light());
    view->ApplyToImage(1, Image());
  }
  // The frame's time as the scene hands it to the images.
  void Frame(int64_t time) {
    TKZImageFrameRecord frame;
    // The record holds the 64-bit time as two 32-bit halves, low half first. Times here are in
    // microseconds, so 2000000 is two seconds and leaves the high half 0.
    frame.frameTime[0] = static_cast<int32_t>(time & 0xFFFFFFFF);
    frame.frameTime[1] = static_cast<int32_t>(time >> 32);
    Image()->UpdateFrame(frame);
  }

  // Members are destroyed in reverse order, so the image and the object go before the resource and
  // the scene they refer to.
  TKZScene scene;
  TPointLightR resource;
  TERef object;
  TERef image;
};

TEST_F(PointLightScene, TheSettingsReachTheSceneLight) {
  ScenePointLight& light = Image()->light;
  EXPECT_TRUE(InOctree());
  EXPECT_EQ(light.scene, &scene);
  EXPECT_TRUE(scene.GetImageManager().IsInUpdateSet(Image())) << "animated every frame";
  // Red is the low byte of the packed colour: 0x00402010 gives 0x10 = 16 for index 0 and 0x40 = 64
  // for index 2.
  EXPECT_FLOAT_EQ(light.baseColour[0], 16.0f / 255.0f);
  EXPECT_FLOAT_EQ(light.baseColour[2], 64.0f / 255.0f);
  // Linear falloff is 9 / R, here 9 / 6 = 1.5, and the quadratic term stays 0.
  EXPECT_FLOAT_EQ(light.linearAttenuation, 9.0f / 6.0f);
  EXPECT_EQ(light.quadraticAttenuation, 0.0f);
  EXPECT_EQ(light.range, 6.0f);
  EXPECT_EQ(light.position.y, 2.0f) << "at the offset, world axes";
  // Moved while active, the view's next apply moves the light.
  Light()->light.mode = TPointLightData::kQuadratic;
  Light()->light.radius = 0.0f;
  Light()->worldTransform.position = {12.0f, 0.0f, 20.0f};
  Refresh();
  EXPECT_EQ(light.position.x, 12.0f);
  // Quadratic falloff is 9 / (R * R). A radius of 0 counts as 0.001, giving 9 / 0.000001, about 9
  // million, instead of a division by zero.
  EXPECT_FLOAT_EQ(light.quadraticAttenuation, 9.0f / (0.001f * 0.001f)) << "R at least 0.001";
  // Not a number neither breaks the falloff nor the octree.
  Light()->light.radius = __builtin_nanf("");
  Light()->light.offset.x = __builtin_nanf("");
  Refresh();
  EXPECT_TRUE(std::isfinite(light.quadraticAttenuation));
  EXPECT_TRUE(InOctree());
}

TEST_F(PointLightScene, DisablingRemovesTheLightAtOnceAndEnablingInsertsIt) {
  Light()->SetEnabled(false);
  EXPECT_FALSE(InOctree()) << "by the image command, before any view refresh";
  EXPECT_EQ(Image()->light.scene, nullptr);
  Light()->SetEnabled(true);
  EXPECT_TRUE(InOctree());
  // A refresh with the object disabled takes it out as well.
  Light()->enabled = 0;
  Refresh();
  EXPECT_FALSE(InOctree());
  // Leaving the scene takes it out; a command out of the scene inserts nothing.
  Light()->enabled = 1;
  Refresh();
  EXPECT_TRUE(InOctree());
  scene.GetImageManager().RemoveImage(Image());
  Image()->DetachFromManager(&scene.GetImageManager());
  EXPECT_FALSE(InOctree());
  // The object is still enabled, so it is only the image's being detached that keeps the light
  // out.
  Image()->HandleCommand(TPointLightE::kCommandInsert, nullptr, 0);
  EXPECT_FALSE(InOctree());
}

// The factor swings by effectValue either side of 1, from 0.75 to 1.25, and effectSpeed 0.5 means
// half a cycle a second. Green is 32 / 255, about 0.1255, so it runs between about 0.0941 and
// 0.1569.
TEST_F(PointLightScene, APulseRunsFromThreeQuartersToFiveQuartersOverTwoSeconds) {
  Light()->light.effectType = TPointLightData::kPulse;
  Light()->light.effectSpeed = 0.5f;
  Light()->light.effectValue = 0.25f;
  Refresh();
  const float base = Image()->light.baseColour[1];
  struct Case {
    int64_t time;
    float factor;
  };
  // Samples the start, a quarter, a half and the whole of the two-second period; the last must
  // match the first.
  for (const Case& c : {Case{0, 1.25f}, Case{500000, 1.0f}, Case{1000000, 0.75f}, Case{2000000, 1.25f}}) {
    Frame(c.time);
    EXPECT_NEAR(Image()->light.colour[1], base * c.factor, 1e-5f) << c.time;
  }
}

TEST_F(PointLightScene, AFlickerChangesItsTargetOnceASecondAndRepeats) {
  Light()->light.effectType = TPointLightData::kFlicker;
  Light()->light.effectSpeed = 1.0f;
  Light()->light.effectValue = 0.5f;
  Refresh();
  const float base = Image()->light.baseColour[0];
  // A fixed seed makes the run the same at each execution, so the inequality of run[0] and run[4]
  // cannot fail by chance.
  SeedRandom(77);
  std::vector<float> run;
  // Thirteen samples, a quarter second apart: run[0] to run[3] lie in the first second, run[4] is
  // at 1 s and run[6] at 1.5 s.
  for (int64_t t = 0; t <= 3000000; t += 250000) {
    Frame(t);
    // Dividing by the base leaves the bare factor. This needs a base above zero, which red has
    // with 16 / 255.
    run.push_back(Image()->light.colour[0] / base);
  }
  // Within a second the value runs straight between the second's targets.
  EXPECT_NEAR(run[2] - run[1], run[1] - run[0], 1e-4f);
  EXPECT_NEAR(run[3] - run[2], run[1] - run[0], 1e-4f);
  for (const float k : run) {
    // The factor stays within 1 plus or minus effectValue, so 0.5 to 1.5, with a little slack for
    // rounding in the division.
    EXPECT_GE(k, 0.5f - 1e-5f);
    EXPECT_LE(k, 1.5f + 1e-5f);
  }
  EXPECT_NE(run[0], run[4]) << "a new target each second";
  // The same time gives the same value whatever the generator held.
  SeedRandom(12345);
  Frame(1500000);
  EXPECT_FLOAT_EQ(Image()->light.colour[0] / base, run[6]);
}

}  // namespace pointlighttests
