// Motion trails: the pools a device gets, ageing and fading, the upload of a
// trail's points, drawing in the game renderer's late pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Engine/Core.h"
#include "game/App/Client/GameRenderer.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Resources/REShaderResource.h"
#include "render/Resources/RETextureResource.h"
#include "testsupport/DebugCapture.h"

namespace {

// Runs the trail manager of a real scene against a recording device, so that buffers, uploads and
// draw calls can be read back. The fixture installs the two trail programs and registers the trail
// texture; a test then restores the device objects, takes trails with Live, moves time with
// UpdateTrails and draws with RenderTrails or through the renderer. Restoring has to come first,
// because it creates the pools that Live takes from. Times are in microseconds.
constexpr int64_t kSecond = 1000000;

// A trail texture resource whose device texture is made on the test device.
class TrailTexture : public TRETextureResource {
 public:
  // Fails until a device has been assigned, which is why the set-up does that before registering
  // the resource.
  HRESULT GetTexture(TERef& out) override { return device ? device->CreateTexture(out, TRETextureRequest()) : -1; }
  TREDevice* device = nullptr;
};

// Puts a program with one variant (key 1) and its device shader at the id;
// the device shader.
TEObject* InstallProgram(TREDevice& device, TEObjectList& table, int32_t id, bool pixel) {
  TREShaderResource* program = pixel ? static_cast<TREShaderResource*>(new TREPixelShaderResource)
                                     : static_cast<TREShaderResource*>(new TREVertexShaderResource);
  TREShaderCode* code = CreateShaderCode();
  code->key = 1;
  TERef shader;
  const uint8_t bytes[8] = {};
  if (pixel)
    device.CreatePixelShader(shader, bytes, sizeof(bytes));
  else
    device.CreateVertexShader(shader, bytes, sizeof(bytes));
  // The code object has to hold the shader from here on, because the local reference goes away
  // when the function returns.
  code->SetDeviceShader(shader.Get());
  program->variants.Add(code);
  // Gives up the creator's reference once the list has the object; the program is handed to the
  // table in the same way below.
  code->Release();
  // The index is rebuilt after the variant has been added, so that a lookup by key 1 can find it.
  program->variants.RebuildIndex();
  // Grows the table just far enough: an id of 5 in a table of 3 makes it 6 long. A table that is
  // long enough keeps its size.
  if (table.GetCount() <= id) table.SetCount(id + 1);
  table.SetItem(id, program);
  program->Release();
  // The caller gets a pointer it does not own. It stays valid while the device's table holds the
  // program, and the tests only compare it.
  return shader.Get();
}

class MotionTrails : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game's start-up registers the "MotionTrail" programs; the device
    // gets a variant of each.
    ASSERT_GE(RegisterGameClasses(), 0);
    // The ids serve as table positions below, so a negative one has to stop the set-up here.
    ASSERT_GE(GetMotionTrailVertexShader(), 0);
    vertexShader_ = InstallProgram(device_, device_.defaultVertexShaders, GetMotionTrailVertexShader(), false);
    pixelShader_ = InstallProgram(device_, device_.defaultPixelShaders, GetMotionTrailPixelShader(), true);
    RegisterObjectClass<TResourceManager>();
    ASSERT_EQ(GetResourceManager(TResourceManager::kClassId, manager_), 0);
    texture_ = new TrailTexture;
    texture_->device = &device_;
    ASSERT_EQ(Resources()->RegisterResource(texture_, TMotionTrailManager::kTextureName, -1), 0);
  }
  void TearDown() override {
    // The trails let go of their device objects before the texture is unregistered and the game
    // classes are shut down.
    trails.ReleaseTrailDeviceObjects();
    // The pointer is null when a test has already given the texture up itself.
    if (texture_) {
      Resources()->UnregisterResource(texture_);
      texture_->Release();
    }
    ShutdownGameClasses();
  }
  TEResourceManager* Resources() { return manager_.As<TEResourceManager>(); }
  // A live trail of the pool with `points` points, started at `start` seconds.
  TMotionTrail* Live(TMotionTrailManager::Kind kind, int32_t points, int64_t start = 0) {
    trails.enabled = 1;
    // The update runs before the trail is taken, so that the new trail begins at this time. It
    // also moves the trails that are live already, so a start earlier than the last update takes
    // them back in time as well.
    trails.UpdateTrails(start);
    TMotionTrail* trail = trails.TakeFreeTrail(kind, &owner_);
    // The count is written without a check against the capacity, which lets tests ask for far too
    // many points. The result may be null, so callers test it.
    if (trail) trail->pointCount = points;
    return trail;
  }

  TRecordingDevice device_;
  TScene scene_;
  TMotionTrailManager& trails = scene_.GetTrails();
  TERef manager_;
  TrailTexture* texture_ = nullptr;
  const TEObject* vertexShader_ = nullptr;
  const TEObject* pixelShader_ = nullptr;
  int owner_ = 0;
};

TEST_F(MotionTrails, ADeviceGetsTwentyTrailsOfEachKindWithThreeVerticesASegment) {
  ASSERT_EQ(trails.RestoreTrailDeviceObjects(&device_, &scene_), 0);
  EXPECT_EQ(trails.GetCapacity(TMotionTrailManager::kSwing), 20);
  EXPECT_EQ(trails.GetCapacity(TMotionTrailManager::kArrow), 20);
  const struct {
    TMotionTrailManager::Kind kind;
    // At three vertices a segment this makes 40 segments for a swing and 20 for an arrow.
    int32_t vertices;
  } kinds[] = {{TMotionTrailManager::kSwing, 120}, {TMotionTrailManager::kArrow, 60}};
  for (const auto& k : kinds)
    for (int32_t i = 0; i < 20; ++i) {
      TMotionTrail* trail = trails.GetTrail(k.kind, i);
      ASSERT_NE(trail, nullptr);
      EXPECT_EQ(trail->vertexCapacity, k.vertices);
      auto* buffer = static_cast<TMemoryVertexBuffer*>(trail->GetVertexBuffer());
      ASSERT_NE(buffer, nullptr);
      EXPECT_EQ(buffer->vertexCount, k.vertices);
      EXPECT_EQ(buffer->bytes.size(), static_cast<size_t>(k.vertices) * sizeof(TTrailVertex));
    }
  // At 24 bytes a vertex, a swing trail's 120 vertices take 2880 bytes and an arrow's 60 take
  // 1440.
  EXPECT_EQ(trails.GetVertexFormat().GetVertexSize(), 24);
  EXPECT_NE(trails.stateRecord.textures[0], nullptr);
  EXPECT_EQ(trails.stateRecord.vertexShaderId, GetMotionTrailVertexShader());
  EXPECT_EQ(trails.stateRecord.pixelShaderId, GetMotionTrailPixelShader());
  EXPECT_NE(trails.stateRecord.vertexDeclaration, nullptr);

  // A second restore starts again from empty pools of the same size.
  TMotionTrail* taken = Live(TMotionTrailManager::kSwing, 5);
  ASSERT_NE(taken, nullptr);
  // The trail taken above is still live here and has to be gone afterwards. Its pointer must not
  // be used again, as the pools are rebuilt.
  ASSERT_EQ(trails.RestoreTrailDeviceObjects(&device_, &scene_), 0);
  EXPECT_EQ(trails.GetLiveCount(TMotionTrailManager::kSwing), 0);
  EXPECT_EQ(trails.GetCapacity(TMotionTrailManager::kSwing), 20);
}

TEST_F(MotionTrails, RestoringRefusesWithoutADeviceASceneOrTheTexture) {
  EXPECT_EQ(trails.RestoreTrailDeviceObjects(nullptr, &scene_), -1);
  EXPECT_EQ(trails.RestoreTrailDeviceObjects(&device_, nullptr), -1);

  device_.stateFlags |= TREDevice::kReleased;  // lost: no pool grows
  EXPECT_EQ(trails.RestoreTrailDeviceObjects(&device_, &scene_), -1);
  EXPECT_EQ(trails.GetCapacity(TMotionTrailManager::kSwing), 0);
  // The device is made usable again so that the next refusal can only come from the texture.
  device_.stateFlags &= ~TREDevice::kReleased;

  Resources()->UnregisterResource(texture_);
  testsupport::DebugCapture log;
  EXPECT_EQ(trails.RestoreTrailDeviceObjects(&device_, &scene_), -1);
  EXPECT_TRUE(log.Contains(1, "Not Found:[SYSTEM]TX\\20"));
  EXPECT_EQ(trails.stateRecord.textures[0], nullptr);
  // Drops the test's own reference and clears the pointer, so that TearDown does not unregister or
  // release the texture a second time.
  texture_->Release();
  texture_ = nullptr;
}

TEST_F(MotionTrails, TrailsFadeOverHalfASecondAndDieAfterIt) {
  ASSERT_EQ(trails.RestoreTrailDeviceObjects(&device_, &scene_), 0);
  TMotionTrail* trail = Live(TMotionTrailManager::kSwing, 3);
  ASSERT_NE(trail, nullptr);
  // A base alpha other than 1 shows that the fade multiplies it instead of replacing it.
  trail->baseColour[3] = 0.8f;
  trails.UpdateTrails(kSecond / 4);
  // Half of the lifetime is over. Half of 255 is 127.5, which counts as 127, so the alpha is 0.8 *
  // 127 / 255, about 0.398.
  EXPECT_FLOAT_EQ(trail->colour[3], 0.8f * 127.0f / 255.0f);
  EXPECT_EQ(trail->primitiveCount, 3);
  // The age now equals the lifetime exactly, which still counts as alive; one more millisecond
  // below ends the trail.
  trails.UpdateTrails(kSecond / 2);
  EXPECT_TRUE(trail->IsLive()) << "the lifetime test is strict";
  EXPECT_FLOAT_EQ(trail->colour[3], 0.0f);
  device_.Reset();
  EXPECT_EQ(trails.RenderTrails(), 0);
  EXPECT_EQ(device_.Count("DrawPrimitives"), 1) << "still drawn, with factor 0";
  trails.UpdateTrails(kSecond / 2 + 1000);
  EXPECT_FALSE(trail->IsLive());
  // A dead trail loses its points too, so whoever takes it next does not start with old ones.
  EXPECT_EQ(trail->pointCount, 0);
  EXPECT_EQ(trails.GetLiveCount(TMotionTrailManager::kSwing), 0);
}

TEST_F(MotionTrails, TwoPointsDrawNothingAndAnOverrunUploadsAtMostTheCapacity) {
  ASSERT_EQ(trails.RestoreTrailDeviceObjects(&device_, &scene_), 0);
  TMotionTrail* pair = Live(TMotionTrailManager::kSwing, 2);
  TMotionTrail* overrun = Live(TMotionTrailManager::kArrow, 1000);
  ASSERT_TRUE(pair && overrun);
  // Each vertex carries its own index, so the last one in the buffer tells how far the upload
  // went.
  for (int32_t i = 0; i < overrun->vertexCapacity; ++i) overrun->vertices[i].uv[0] = static_cast<float>(i);
  trails.UpdateTrails(kSecond / 10);
  EXPECT_EQ(pair->primitiveCount, 0);
  // A strip of 60 vertices holds 58 triangles. Below that limit the primitive count equals the
  // point count, as with the 3 points in the fade test.
  EXPECT_EQ(overrun->primitiveCount, 60 - 2);
  auto* buffer = static_cast<TMemoryVertexBuffer*>(overrun->GetVertexBuffer());
  TTrailVertex last;
  // Reads the vertex at index 59, the last that fits. It is copied out because the buffer is plain
  // bytes.
  std::memcpy(&last, buffer->bytes.data() + 59 * sizeof(TTrailVertex), sizeof(last));
  EXPECT_FLOAT_EQ(last.uv[0], 59.0f);
  device_.Reset();
  ASSERT_EQ(trails.RenderTrails(), 0);
  // The pair is live but has no primitives, so the arrow trail is the only draw.
  ASSERT_EQ(device_.draws.size(), 1u);
  EXPECT_EQ(device_.draws[0].primitives, 58);
  EXPECT_EQ(device_.draws[0].buffer, buffer);

  // A point count at the top of its range clamps without overflowing.
  TMotionTrail* huge = Live(TMotionTrailManager::kArrow, INT32_MAX);
  // Doing arithmetic on this count before limiting it would overflow, so the limit has to be
  // applied first.
  ASSERT_NE(huge, nullptr);
  trails.UpdateTrails(kSecond / 10);
  EXPECT_EQ(huge->primitiveCount, huge->vertexCapacity - 2);

  // A lock failure leaves the trail to try again on the next update.
  TMotionTrail* later = Live(TMotionTrailManager::kSwing, 4, kSecond / 10);
  // The failure is set on this trail's buffer alone, after the trail was taken and before its
  // first upload.
  static_cast<TMemoryVertexBuffer*>(later->GetVertexBuffer())->failLocks = true;
  trails.UpdateTrails(kSecond / 5);
  EXPECT_EQ(later->uploaded, 0);
  EXPECT_EQ(later->bufferValid, 0);
  static_cast<TMemoryVertexBuffer*>(later->GetVertexBuffer())->failLocks = false;
  // The time is the same as in the failed update: the retry hangs on the trail not being uploaded,
  // not on time passing.
  trails.UpdateTrails(kSecond / 5);
  EXPECT_EQ(later->primitiveCount, 4);
}

TEST_F(MotionTrails, OneFrameDrawsSwingTrailsThenArrowTrailsWithTheMotionTrailShaders) {
  ASSERT_EQ(trails.RestoreTrailDeviceObjects(&device_, &scene_), 0);
  // The three trails get different point counts, so each draw below can be matched to its trail by
  // count as well as by buffer.
  TMotionTrail* swingA = Live(TMotionTrailManager::kSwing, 3);
  TMotionTrail* swingB = Live(TMotionTrailManager::kSwing, 4);
  TMotionTrail* arrow = Live(TMotionTrailManager::kArrow, 5);
  trails.UpdateTrails(kSecond / 4);

  TRenderer renderer;
  scene_.stateFlags |= TKZScene::kStateActive;
  renderer.BeginScene(&scene_);  // no device yet: the scene is bound all the same
  renderer.device = &device_;
  // Clears the record, so that calls made while the trails were prepared do not mix with those of
  // the pass.
  device_.Reset();
  ASSERT_EQ(renderer.RenderBuckets14And4(), 0);
  // The engine's late pass first; the trails close it: the state record with
  // the shaders, then each trail's buffer, colour and strip.
  const std::vector<std::string> tail = {
      "SetVertexShader",  "SetPixelShader",          "SetVertexBuffer", "SetPixelShaderConstants",
      "DrawPrimitives",   "SetVertexBuffer",         "SetPixelShaderConstants", "DrawPrimitives",
      "SetVertexBuffer",  "SetPixelShaderConstants", "DrawPrimitives"};
  std::vector<std::string> trace;
  // Keeps just the five calls of interest, in their order. Other state calls in between are not
  // compared.
  for (const std::string& call : device_.calls)
    for (const char* name : {"SetVertexShader", "SetPixelShader", "SetVertexBuffer", "SetPixelShaderConstants",
                             "DrawPrimitives"})
      if (call == name) trace.push_back(call);
  ASSERT_GE(trace.size(), tail.size());
  // Only the last eleven calls are compared, because the engine's part in front of them may have
  // any length.
  EXPECT_EQ(std::vector<std::string>(trace.end() - static_cast<long>(tail.size()), trace.end()), tail);
  const size_t n = device_.draws.size();
  ASSERT_GE(n, 3u);
  const TMotionTrail* order[3] = {swingA, swingB, arrow};
  for (size_t i = 0; i < 3; ++i) {
    // Counts from the end: with n draws the trails are n - 3, n - 2 and n - 1, swings before the
    // arrow.
    const auto& draw = device_.draws[n - 3 + i];
    EXPECT_EQ(draw.buffer, order[i]->GetVertexBuffer()) << i;
    EXPECT_EQ(draw.primitives, order[i]->pointCount) << i;
    EXPECT_EQ(draw.type, kPrimitiveTriangleStrip);
    EXPECT_EQ(draw.vertexShader, vertexShader_);
    EXPECT_EQ(draw.pixelShader, pixelShader_);
  }
  // The last upload belongs to the arrow, which is drawn last. Its base colour was left alone, so
  // the alpha is the bare fade factor at a quarter of a second.
  const auto& colour = device_.uploads.back();
  EXPECT_TRUE(colour.pixel);
  EXPECT_EQ(colour.first, TMotionTrailManager::kColourRegister);
  EXPECT_FLOAT_EQ(colour.registers[0].w, 127.0f / 255.0f);
  const size_t withTrails = n;

  // With the trail option off the pass is the engine's alone, and so it is
  // for a hidden scene.
  TKZRenderer engine;
  engine.BeginScene(&scene_);
  engine.device = &device_;
  device_.Reset();
  ASSERT_EQ(engine.RenderBuckets14And4(), 0);
  const std::vector<std::string> engineCalls = device_.calls;
  // The engine draws everything but the three trails, so the trail pass adds draws and takes none
  // away.
  EXPECT_EQ(device_.draws.size(), withTrails - 3);
  renderer.trailOption = 0;
  device_.Reset();
  ASSERT_EQ(renderer.RenderBuckets14And4(), 0);
  EXPECT_EQ(device_.calls, engineCalls);
  // The option is switched on again, so the hidden flag is the only thing that can hold the trails
  // back.
  renderer.trailOption = 1;
  scene_.flags |= TScene::kFlagHidden;
  device_.Reset();
  ASSERT_EQ(renderer.RenderBuckets14And4(), 0);
  EXPECT_EQ(device_.calls, engineCalls);

  // Takes back by hand what was set by hand above, so both renderers end with no device and the
  // scene no longer counts as active.
  renderer.device = nullptr;
  engine.device = nullptr;
  scene_.stateFlags &= ~TKZScene::kStateActive;
}

}  // namespace
