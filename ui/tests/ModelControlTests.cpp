// The 3D model control: its editor properties and stored fields, and its
// draws as the widget manager makes them (lists, depth orders, anchor,
// scale, lights, pose, unresolved links).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/System/EThread.h"
#include "kz/World/KZRenderer.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/ModelControl.h"
#include "ui/Widgets/Panel.h"

namespace model_control_tests {

// A manager that keeps the model draws handed to the renderer.
// With `submit` set the draws also go to the renderer, and the renderer's
// camera at the time is noted.
class Recorder : public TintManager {
 public:
  void SubmitModel(const TintModelDraw& draw, TKZRenderer* renderer) override {
    draws.push_back(draw);
    depthTests.push_back(GetBatcher()->GetDevice()->depthEnable);
    frames.emplace_back(draw.frames, draw.frames + draw.frameCount);
    if (!submit) return;
    camerasSeen.push_back(renderer ? renderer->camera : nullptr);
    stageThree.push_back(GetBatcher()->GetDevice()->stages[3].texture);
    TintManager::SubmitModel(draw, renderer);
  }
  std::vector<TintModelDraw> draws;
  std::vector<std::vector<TEMatrix4x4>> frames;
  std::vector<const TRECamera*> camerasSeen;
  std::vector<const TRETexture*> stageThree;  // the device's stage 3 at each submission
  std::vector<uint8_t> depthTests;  // the device's depth test at each draw
  bool submit = false;
};

float GetFloat(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}
int32_t GetInt(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return IntFromPropertyWord(word);
}

// A manager on a 1920 x 1080 screen with a device, and a two-frame model
// "[UI]BODY" and an animation "[UI]IDLE" in its resource source.
class ModelControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    names.AddRef();
    manager.Adopt(new Recorder);
    M()->SetScreenSize(1920, 1080);
    M()->Activate();
    SetViewport(1080);
    device.aspect = 1920.0f / 1080.0f;
    M()->SetRenderContext(&device, nullptr);
    M()->GetBatcher()->SetDevice(&device);
    M()->GetBatcher()->Initialize(nullptr);
    M()->SetScreenSize(1920, 1080);

    model.Adopt(new TREModelResource);
    TREModelFrameSet& frames = model.As<TREModelResource>()->frameSet;
    TEMatrix4x4 local;
    MatrixIdentity(&local);
    frames.AssignMatrixIndex(frames.AddFrame(local, "ROOT", -1));
    MatrixFromTranslation(&local, TEVector3{0.0f, 2.0f, 0.0f});
    frames.AssignMatrixIndex(frames.AddFrame(local, "ARM", 0));
    ASSERT_EQ(names.RegisterResource(model.As<TEResource>(), "[UI]BODY", -1), 0);
    animation.Adopt(new TREAnimationResource);
    auto* track = new TREAnimation;
    track->SetName("ARM");
    track->duration = 1000000;
    track->rotation.AddKey(0, TEQuaternion{0.0f, 0.0f, 0.0f, 1.0f});
    track->rotation.AddKey(1000000, TEQuaternion{0.0f, 0.0f, 0.7071068f, 0.7071068f});
    track->translation.AddKey(0, TEVector3{0.0f, 2.0f, 0.0f});
    track->translation.AddKey(1000000, TEVector3{0.0f, 2.0f, 0.0f});
    animation.As<TREAnimationResource>()->animations.Add(track);
    track->Release();
    animation.As<TREAnimationResource>()->duration = 1000000;
    ASSERT_EQ(names.RegisterResource(animation.As<TEResource>(), "[UI]IDLE", -1), 0);
  }
  void TearDown() override {
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    M()->GetBatcher()->SetDevice(nullptr);
    manager = nullptr;
    model = nullptr;
    animation = nullptr;
    ShutdownWidgetClasses();
  }
  Recorder* M() { return manager.As<Recorder>(); }
  void SetViewport(int32_t height) {
    device.viewport.left = 0;
    device.viewport.top = 0;
    device.viewport.right = height * 16 / 9;
    device.viewport.bottom = height;
  }

  template <class T>
  T* Make(const char* name, int32_t left, int32_t top, int32_t width, int32_t height, TintComponent* parent = nullptr) {
    auto* control = new T;
    control->SetName(name);
    control->SetLeft(left);
    control->SetTop(top);
    control->SetWidth(width);
    control->SetHeight(height);
    control->SetVisible(true);
    if (parent) {
      control->SetOwner(parent);
      control->Release();
    } else {
      TERef ref;
      ref.Adopt(control);
      roots.push_back(ref);
    }
    return control;
  }
  Tint3DModelControl* MakeModel(TintComponent* parent, const char* animationName = "[UI]IDLE") {
    auto* control = Make<Tint3DModelControl>("Model", 100, 200, 300, 300, parent);
    control->modelLink.SetTargetByName("[UI]BODY");
    if (animationName) control->animationLink.SetTargetByName(animationName);
    return control;
  }
  void Bind() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    M()->Bind(&list, &names);
    for (TERef& ref : roots) ref.As<TintComponent>()->SetVisible(true);
    Frame();
  }
  void Frame(int64_t elapsed = 33000) {
    now += elapsed;
    M()->Update(now, elapsed);
  }
  // The draws of one interface drawing.
  std::vector<TintModelDraw> Draw(bool withScene) {
    M()->draws.clear();
    M()->depthTests.clear();
    M()->frames.clear();
    M()->Render(nullptr, withScene);
    return M()->draws;
  }

  TREDevice device;
  TREResourceManager names;
  TERef manager, model, animation;
  std::vector<TERef> roots;
  int64_t now = 0;
};

// Angles read in degrees and are stored in radians; the scale never goes
// below 0; the lighting set index takes the low byte, capped at 11.
TEST_F(ModelControls, PropertiesConvertAndClampAsTheEditorSetsThem) {
  Tint3DModelControl control;
  control.AddRef();
  ASSERT_TRUE(SetObjectProperty(&control, "Angle X", PropertyWordFromFloat(90.0f)));
  EXPECT_NEAR(GetFloat(&control, "Angle X"), 90.0f, 1e-4f);
  EXPECT_NEAR(control.angleX, 1.5707964f, 1e-6f);
  ASSERT_TRUE(SetObjectProperty(&control, "Angle Z", PropertyWordFromFloat(-45.0f)));
  EXPECT_NEAR(control.angleZ, -0.7853982f, 1e-6f);
  EXPECT_EQ(control.angleY, 0.0f);
  for (const auto& [set, read] : {std::pair<float, float>{-2.0f, 0.0f}, {2.5f, 2.5f}, {0.0f, 0.0f}}) {
    ASSERT_TRUE(SetObjectProperty(&control, "Scale (>=0.0)", PropertyWordFromFloat(set)));
    EXPECT_EQ(GetFloat(&control, "Scale (>=0.0)"), read) << set;
  }
  for (const auto& [set, read] : {std::pair<int32_t, int32_t>{12, 11}, {-1, 11}, {256, 0}, {5, 5}, {11, 11}, {267, 11}}) {
    ASSERT_TRUE(SetObjectProperty(&control, "Lighting Set Index (0-11)", PropertyWordFromInt(set)));
    EXPECT_EQ(GetInt(&control, "Lighting Set Index (0-11)"), read) << set;
  }
  ASSERT_TRUE(SetObjectProperty(&control, "Scale with Viewport", 7));
  EXPECT_EQ(control.scaleWithViewport, 1);
  ASSERT_TRUE(SetObjectProperty(&control, "Depth Order", 1));
  EXPECT_EQ(control.depthOrder, 1);
  EXPECT_STREQ(control.GetTypeWord(), "3DModel");
  EXPECT_TRUE(control.IsKindOf(TintControl::kClassId));
  // The pose record takes degrees too, and a negative scale is 0.
  control.SetPose(TintModelPose{nullptr, 180.0f, 0.0f, 0.0f, -1.0f});
  EXPECT_NEAR(control.angleX, 3.1415927f, 1e-5f);
  EXPECT_EQ(control.scale, 0.0f);
}

using testsupport::ArchiveChunk;

// Ids 50-56 after the control's fields; the lighting set index defaults to
// 0 when absent; a truncated archive leaves no half-read angle behind.
TEST_F(ModelControls, StoredFieldsReadByTheirIds) {
  const ArchiveChunk full = ArchiveChunk()
                                .Chunk(50, ArchiveChunk().String(20, "[UI]IDLE"))
                                .Chunk(51, ArchiveChunk().String(20, "[UI]BODY"))
                                .Int(52, 1)
                                .Byte(53, 2)
                                .Float(54, 2.5f)
                                .Vec3(55, 0.5f, 1.0f, 1.5f)
                                .Byte(56, 7);
  Tint3DModelControl control;
  control.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(control, full.Bytes()));
  EXPECT_STREQ(control.animationLink.GetReference().CStr(), "[UI]IDLE");
  EXPECT_STREQ(control.modelLink.GetReference().CStr(), "[UI]BODY");
  EXPECT_EQ(control.depthOrder, 1);
  EXPECT_EQ(control.scaleWithViewport, 2) << "the stored byte as it is";
  EXPECT_EQ(control.scale, 2.5f);
  EXPECT_EQ(control.angleX, 0.5f);
  EXPECT_EQ(control.angleY, 1.0f);
  EXPECT_EQ(control.angleZ, 1.5f);
  EXPECT_EQ(control.lightingSet, 7);
  // Written back, the same bytes read the same fields.
  Tint3DModelControl copy;
  copy.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(control)));
  EXPECT_EQ(copy.lightingSet, 7);
  EXPECT_EQ(copy.angleZ, 1.5f);
  EXPECT_STREQ(copy.modelLink.GetReference().CStr(), "[UI]BODY");

  Tint3DModelControl plain;
  plain.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(plain, ArchiveChunk().Float(54, 3.0f).Bytes()));
  EXPECT_EQ(plain.lightingSet, 0);
  EXPECT_EQ(plain.scale, 3.0f);
  EXPECT_EQ(plain.scaleWithViewport, 0);

  const std::vector<uint8_t> bytes = full.Bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    Tint3DModelControl part;
    part.AddRef();
    testsupport::ReadArchive(part, bytes.data(), cut);
    EXPECT_TRUE(part.lightingSet == 0 || part.lightingSet == 7) << cut;
    EXPECT_TRUE(std::isfinite(part.angleX) && std::isfinite(part.scale)) << cut;
  }
}

// Depth Order 0 draws only in frames without a scene, 1 only in frames with
// one; a control under a panel that ignores the fade is in the fixed list.
TEST_F(ModelControls, TheDepthOrderChoosesTheFramesThatDrawTheModel) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 800, 800);
  auto* front = MakeModel(panel);
  auto* fixedPanel = Make<TintPanel>("Fixed", 0, 0, 800, 800);
  fixedPanel->SetIgnoresFade(true);
  auto* fixed = MakeModel(fixedPanel);
  Bind();
  ASSERT_EQ(M()->GetFadingModels().GetCount(), 1);
  EXPECT_EQ(M()->GetFadingModels().At(0), front);
  ASSERT_EQ(M()->GetFixedModels().GetCount(), 1);
  EXPECT_EQ(M()->GetFixedModels().At(0), fixed);

  device.SetDepthEnable(0);
  EXPECT_EQ(Draw(false).size(), 2u);
  EXPECT_EQ(M()->depthTests, (std::vector<uint8_t>{1, 1})) << "order 0 tests depth";
  EXPECT_EQ(Draw(true).size(), 0u);
  front->depthOrder = 1;
  fixed->depthOrder = 1;
  EXPECT_EQ(Draw(false).size(), 0u);
  M()->depthTests.clear();
  device.SetDepthEnable(1);
  EXPECT_EQ(Draw(true).size(), 2u);
  EXPECT_EQ(M()->depthTests, (std::vector<uint8_t>{0, 0})) << "order 1 does not";
  // Hidden with its panel: not drawn.
  fixedPanel->SetVisible(false);
  EXPECT_EQ(Draw(true).size(), 1u);
  // The depth test follows the order drawn.
  EXPECT_EQ(device.depthEnable, 1) << "restored after the drawing";
  device.SetDepthEnable(0);
  Draw(true);
  EXPECT_EQ(device.depthEnable, 0) << "restored after the drawing";
}

// The scale keeps the model's size against a 1080-line screen unless it
// scales with the viewport; a viewport without height draws nothing.
TEST_F(ModelControls, TheScaleFollowsTheViewportHeightOnlyWhenAskedNotTo) {
  auto* control = MakeModel(Make<TintPanel>("Panel", 0, 0, 800, 800));
  control->scale = 2.0f;
  Bind();
  struct Case {
    int32_t lines;
    uint8_t withViewport;
    float scale;
  } cases[] = {{1080, 0, 2.0f}, {720, 0, 3.0f}, {720, 1, 2.0f}, {1440, 0, 1.5f}, {1440, 1, 2.0f}};
  for (const Case& c : cases) {
    SetViewport(c.lines);
    control->scaleWithViewport = c.withViewport;
    const std::vector<TintModelDraw> draws = Draw(false);
    ASSERT_EQ(draws.size(), 1u) << c.lines;
    EXPECT_FLOAT_EQ(draws[0].scale, c.scale) << c.lines << " " << int(c.withViewport);
  }
  for (uint8_t withViewport : {0, 1}) {
    SetViewport(0);
    control->scaleWithViewport = withViewport;
    EXPECT_EQ(Draw(false).size(), 0u) << int(withViewport);
  }
}

// The anchor from the alignment: AlignWidth 4 under a 400-pixel parent at
// screen left 100 is canvas x 300; the canvas maps to x from A/2 to -A/2
// and y from 0.5 to -0.5, 5 units deep.
TEST_F(ModelControls, TheAlignmentAnchorsTheModelOnTheCanvas) {
  auto* panel = Make<TintPanel>("Panel", 100, 0, 400, 600);
  auto* control = MakeModel(panel);
  control->SetLeft(0);
  control->SetTop(0);
  Bind();
  const float a = device.aspect;
  const float width = static_cast<float>(M()->GetCanvasWidth()), height = 1080.0f;
  struct Case {
    int32_t alignWidth, alignHeight;
    float x, y;
  } cases[] = {
      {4, 4, 300.0f, 300.0f},
      {0, 0, 100.0f, 0.0f},
      {1, 1, 100.0f + 10.0f + 40.0f, 20.0f + 60.0f},
      {2, 2, 100.0f + 400.0f - 30.0f - 80.0f, 600.0f - 5.0f - 120.0f},
      {3, 3, (150.0f + 390.0f) * 0.5f, (80.0f + 475.0f) * 0.5f},
  };
  control->alLeftOffset = 10;
  control->alLeftPct = 10.0f;
  control->alRightOffset = 30;
  control->alRightPct = 20.0f;
  control->alTopOffset = 20;
  control->alTopPct = 10.0f;
  control->alBottomOffset = 5;
  control->alBottomPct = 20.0f;
  for (const Case& c : cases) {
    control->alignWidth = c.alignWidth;
    control->alignHeight = c.alignHeight;
    const std::vector<TintModelDraw> draws = Draw(false);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NEAR(draws[0].world.m[3][0], a * 0.5f - a * c.x / width, 1e-5f) << c.alignWidth;
    EXPECT_NEAR(draws[0].world.m[3][1], 0.5f - c.y / height, 1e-5f) << c.alignHeight;
    EXPECT_EQ(draws[0].world.m[3][2], 5.0f);
  }
  // The manager's camera shows that point of the canvas: its origin looks
  // along +z, orthographic, with the device's aspect.
  control->alignWidth = control->alignHeight = 4;
  const TintModelDraw centred = Draw(false).at(0);
  const TRECamera& camera = M()->GetCamera();
  EXPECT_EQ(camera.GetProjectionKind(), TRECamera::kOrthographic);
  EXPECT_FLOAT_EQ(camera.GetAspect(), a);
  TEVector4 clip{};
  TransformVector4(camera.GetViewProjectionMatrix(),
                   TEVector4{centred.world.m[3][0], centred.world.m[3][1], centred.world.m[3][2], 1.0f}, &clip);
  EXPECT_NEAR(clip.x / clip.w, 2.0f * 300.0f / width - 1.0f, 1e-4f);
  EXPECT_NEAR(clip.y / clip.w, 1.0f - 2.0f * 300.0f / height, 1e-4f);
  EXPECT_GT(clip.z / clip.w, 0.0f) << "in front of the camera";
  EXPECT_LT(clip.z / clip.w, 1.0f);
  // The angles turn the model about X, then Y, then Z.
  control->alignWidth = control->alignHeight = 0;
  control->angleY = 1.5707964f;
  const TintModelDraw turned = Draw(false).at(0);
  EXPECT_NEAR(turned.world.m[0][2], -1.0f, 1e-5f);
  EXPECT_NEAR(turned.world.m[2][0], 1.0f, 1e-5f);
}

// The lights of the chosen set, the directions normalised (a zero one stays
// zero).
TEST_F(ModelControls, TheChosenLightingSetLightsTheModel) {
  auto* control = MakeModel(Make<TintPanel>("Panel", 0, 0, 800, 800));
  control->lightingSet = 3;
  TintLightingSet& set = M()->GetLightingSet(3);
  set.ambient = 0x102030;
  set.lights[0].direction[0] = 0.0f;
  set.lights[0].direction[1] = 3.0f;
  set.lights[0].direction[2] = 4.0f;
  set.lights[0].colour = 0xFF0000;
  set.lights[1].direction[0] = set.lights[1].direction[1] = set.lights[1].direction[2] = 0.0f;
  set.lights[1].colour = 0x00FF00;
  Bind();
  const TintModelDraw draw = Draw(false).at(0);
  EXPECT_EQ(draw.ambient, 0x102030u);
  EXPECT_FLOAT_EQ(draw.directions[0][1], 0.6f);
  EXPECT_FLOAT_EQ(draw.directions[0][2], 0.8f);
  EXPECT_EQ(draw.directions[1][0], 0.0f);
  EXPECT_EQ(draw.directions[1][1], 0.0f);
  EXPECT_EQ(draw.colours[0], 0xFF0000u);
  EXPECT_EQ(draw.colours[1], 0x00FF00u);
}

// With an animation the draw carries the mixer's frames, which move as the
// frames run; without one the model is drawn in its rest pose.
TEST_F(ModelControls, TheAnimationPosesTheFramesItDrawsWith) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 800, 800);
  auto* animated = MakeModel(panel);
  auto* still = MakeModel(panel, nullptr);
  Bind();
  EXPECT_EQ(animated->GetModel(), model.Get());
  EXPECT_EQ(animated->GetCurrentAnimation(), animation.Get());
  ASSERT_NE(animated->GetTrack(), nullptr);
  EXPECT_EQ(still->GetCurrentAnimation(), nullptr);
  ASSERT_EQ(still->GetFrameMatrices().GetCount(), 2);
  EXPECT_EQ(still->GetFrameMatrices().GetAt(1)->m[3][1], 2.0f) << "the rest pose";

  ASSERT_EQ(Draw(false).size(), 2u);
  EXPECT_EQ(M()->frames[0].size(), 2u);
  EXPECT_TRUE(M()->frames[1].empty());
  const TEMatrix4x4 before = M()->frames[0][1];
  for (int32_t i = 0; i < 8; ++i) Frame(50000);
  Draw(false);
  const TEMatrix4x4 after = M()->frames[0][1];
  EXPECT_GT(std::fabs(after.m[0][0] - before.m[0][0]) + std::fabs(after.m[0][1] - before.m[0][1]), 0.01f);
  // Hidden, the control's animation does not advance (its parent still
  // runs its update).
  animated->SetVisible(false);
  const TEMatrix4x4 held = *animated->GetFrameMatrices().GetAt(1);
  for (int32_t i = 0; i < 4; ++i) Frame(50000);
  EXPECT_EQ(std::memcmp(&held, animated->GetFrameMatrices().GetAt(1), sizeof held), 0);
  animated->SetVisible(true);
  // Playing none stops the track at once.
  animated->PlayAnimation(nullptr);
  EXPECT_EQ(animated->GetTrack(), nullptr);
  EXPECT_EQ(animated->GetCurrentAnimation(), nullptr);
  animated->PlayAnimation(animation.As<TREAnimationResource>());
  EXPECT_NE(animated->GetTrack(), nullptr);
  EXPECT_EQ(animated->GetCurrentAnimation(), animation.Get());
}

// A model or animation link that does not resolve leaves the control
// undrawn, with one warning however many frames try.
TEST_F(ModelControls, AnUnresolvedLinkLeavesTheControlUndrawnWithOneWarning) {
  testsupport::DebugCapture log;
  auto* panel = Make<TintPanel>("Panel", 0, 0, 800, 800);
  auto* noModel = Make<Tint3DModelControl>("NoModel", 0, 0, 10, 10, panel);
  noModel->modelLink.SetTargetByName("[UI]NOBODY");
  auto* noAnimation = MakeModel(panel, "[UI]NOIDLE");
  auto* empty = Make<Tint3DModelControl>("Empty", 0, 0, 10, 10, panel);
  Bind();
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Draw(false).size(), 0u);
    Frame();
  }
  EXPECT_TRUE(noModel->HasWarned());
  EXPECT_TRUE(noAnimation->HasWarned());
  EXPECT_FALSE(empty->HasWarned()) << "an empty link names nothing to warn about";
  int32_t warnings = 0;
  for (const std::string& m : log.Messages()) warnings += m.find("Interface model") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 2);
  // Once the animation link names one that resolves, the control draws.
  noAnimation->animationLink.SetTargetByName("[UI]IDLE");
  EXPECT_EQ(Draw(false).size(), 1u);
}

// A model that goes (its pack unloads) is dropped with its pose and track
// at the next frame; one registered again under the name is taken up.
TEST_F(ModelControls, AModelThatGoesIsDroppedWithItsPose) {
  auto* control = MakeModel(Make<TintPanel>("Panel", 0, 0, 800, 800));
  Bind();
  ASSERT_EQ(control->GetModel(), model.Get());
  ASSERT_NE(control->GetTrack(), nullptr);
  ASSERT_EQ(names.UnregisterResource(model.As<TEResource>()), 0);
  model = nullptr;
  Frame();
  EXPECT_EQ(control->GetModel(), nullptr);
  EXPECT_EQ(control->GetTrack(), nullptr);
  EXPECT_EQ(control->GetCurrentAnimation(), nullptr);
  EXPECT_EQ(control->GetFrameMatrices().GetCount(), 0);
  EXPECT_EQ(Draw(false).size(), 0u);

  model.Adopt(new TREModelResource);
  TEMatrix4x4 local;
  MatrixIdentity(&local);
  model.As<TREModelResource>()->frameSet.AssignMatrixIndex(
      model.As<TREModelResource>()->frameSet.AddFrame(local, "ROOT", -1));
  ASSERT_EQ(names.RegisterResource(model.As<TEResource>(), "[UI]BODY", -1), 0);
  Frame();
  EXPECT_EQ(control->GetModel(), model.Get());
  EXPECT_EQ(control->GetFrameMatrices().GetCount(), 1);
  EXPECT_NE(control->GetTrack(), nullptr);
  EXPECT_EQ(Draw(false).size(), 1u);
  EXPECT_EQ(M()->frames.at(0).size(), 1u) << "a one-frame model draws its animated frame";
}

// The draw goes to the renderer with the manager's camera, and the
// renderer's camera, lights and drawing mode are as before afterwards.
TEST_F(ModelControls, TheRendererIsLeftAsItWasAfterTheModels) {
  MakeModel(Make<TintPanel>("Panel", 0, 0, 800, 800));
  Bind();
  TKZRenderer renderer;
  TRECamera own;
  renderer.camera = &own;
  renderer.settings.colourA = 0x123456;
  renderer.settings.directionA[0] = 0.25f;
  renderer.settings.colourC = 0x654321;
  // Stage 3 carries the renderer's scene texture (only passed on here).
  alignas(TRETexture) unsigned char texture[sizeof(TRETexture)];
  renderer.sceneTexture = reinterpret_cast<TRETexture*>(texture);
  M()->submit = true;
  M()->Render(&renderer, false);
  ASSERT_EQ(M()->camerasSeen.size(), 1u);
  EXPECT_EQ(M()->camerasSeen[0], &M()->GetCamera());
  EXPECT_EQ(M()->stageThree.at(0), renderer.sceneTexture);
  renderer.sceneTexture = nullptr;
  EXPECT_EQ(renderer.camera, &own);
  EXPECT_EQ(renderer.drawAtOnce, 0);
  EXPECT_EQ(renderer.settings.colourA, 0x123456u);
  EXPECT_EQ(renderer.settings.directionA[0], 0.25f);
  EXPECT_EQ(renderer.settings.colourC, 0x654321u);
}

// Another thread registers and unloads packs under the resource lock: a
// frame that looks the model up waits while that thread holds it.
TEST_F(ModelControls, TheLookUpWaitsForTheResourceLock) {
  auto* control = MakeModel(Make<TintPanel>("Panel", 0, 0, 800, 800));
  Bind();
  ASSERT_EQ(names.UnregisterResource(model.As<TEResource>()), 0);
  model.Adopt(new TREModelResource);
  Frame();
  ASSERT_EQ(control->GetModel(), nullptr);
  TECriticalSection lock;
  M()->SetResourceLock(&lock);
  lock.Enter();
  std::atomic<bool> framed{false};
  std::thread frame([&] {
    Frame();
    framed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(framed.load()) << "the frame looked the model up while the lock was held";
  ASSERT_EQ(names.RegisterResource(model.As<TEResource>(), "[UI]BODY", -1), 0);
  lock.Leave();
  frame.join();
  EXPECT_EQ(control->GetModel(), model.Get()) << "the model registered under the lock";
  M()->SetResourceLock(nullptr);
}

}  // namespace model_control_tests
