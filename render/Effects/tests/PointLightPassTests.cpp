// The deferred point-light pass on a recording device, set up by the
// renderer from a resource manager holding the sphere mesh: set-up and the
// falloff texture, spheres against full-screen lights, the light constants,
// the stencil series and the debug wireframe.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/Device/REShaderProgram.h"
#include "render/Effects/REPointLights.h"
#include "render/Effects/tests/EffectDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderResource.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REScenePointLight.h"

namespace {

// A one-byte-a-texel texture in memory with padded rows.
class PointLightPassTMemoryTexture : public TRETexture {
 public:
  // Wider than the 256 texels of the falloff texture, so a writer that steps rows by the width
  // instead of the pitch puts row 1 in the wrong place. Row 1 starts at byte 300, and bytes 256 to
  // 299 of a row are padding.
  static constexpr int32_t kPitch = 300;
  // Hands out a pointer straight into bytes, so the vector must not change size while the lock is
  // held. A second lock before the unlock fails, as does a level other than 0, which lets a test
  // notice unbalanced calls.
  HRESULT Lock(TRESurfaceRecord* record, int32_t level) override {
    if (level != 0 || locked) return -1;
    locked = true;
    *record = {width, height, format, bytes.data(), kPitch};
    return 0;
  }
  HRESULT Unlock(TRESurfaceRecord*, int32_t) override {
    if (!locked) return -1;
    locked = false;
    return 0;
  }
  uint8_t At(int32_t x, int32_t y) const { return bytes[static_cast<size_t>(y * kPitch + x)]; }
  std::vector<uint8_t> bytes;
  bool locked = false;
};

// Notes for every indexed draw the states it was drawn with.
class TPointLightDevice : public TEffectDevice {
 public:
  struct SphereDraw {
    std::string pixel;
    uint8_t stencilEnable;
    TREStencilFunction function;
    TREStencilOperations operations;
    uint8_t colourWrite;
    int32_t fill;
    int32_t primitives;
    TRETexture* falloff;
  };

  // Notes the request before the failure check, so a refused texture is still listed. The 0xEE
  // fill makes bytes that were not written stand out. The out reference is assigned before the
  // creation reference is released; the other way round the texture would be gone before it was
  // handed over.
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override {
    textureRequests.push_back(request);
    if (failCall == "CreateTexture") return -7;
    auto* texture = new PointLightPassTMemoryTexture;
    texture->width = request.width;
    texture->height = request.height;
    texture->format = request.format;
    texture->levelCount = request.levels;
    texture->bytes.assign(static_cast<size_t>(PointLightPassTMemoryTexture::kPitch * request.height), 0xEE);
    out = texture;
    texture->Release();
    return 0;
  }
  using TEffectDevice::Clear;
  // This overload would hide the base's Clear() without arguments, which Start() needs to reset
  // the records, hence the using line above. The second and third arguments are left out of the
  // trace entry.
  HRESULT Clear(int32_t flags, uint32_t, float, int32_t value) override {
    trace.push_back("clear " + std::to_string(flags) + " " + std::to_string(value));
    return 0;
  }
  HRESULT SetFillMode(int32_t mode) override {
    trace.push_back("fill " + std::to_string(mode));
    return TREDevice::SetFillMode(mode);
  }
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    const char* name = id >= 0 ? GetPixelShaderName(id) : nullptr;
    pixel = name ? name : "none";
    return TEffectDevice::SelectPixelShader(id, variant);
  }
  HRESULT DrawIndexedPrimitives(int32_t type, int32_t first, int32_t end, int32_t start, int32_t count) override {
    spheres.push_back({pixel, stencilEnable, stencilFunction, stencilOperations, colorWriteEnable, fillMode, count,
                       stages[1].texture});
    return TEffectDevice::DrawIndexedPrimitives(type, first, end, start, count);
  }

  std::vector<TRETextureRequest> textureRequests;
  std::vector<SphereDraw> spheres;
  std::string pixel = "none";
};

// The vertex program "PointLight" loaded on the device (the pixel programs
// of the frame device count as bound by name).
void LoadVertexProgram(TREDevice& device, const char* name) {
  const int32_t id = FindVertexShaderName(name);
  ASSERT_GE(id, 0);
  auto* program = new TREVertexShaderResource;
  TREShaderCode* code = CreateShaderCode();
  code->key = 1;
  auto* shader = new TREVertexShader;
  code->SetDeviceShader(shader);
  shader->Release();
  // The objects are released once their holder has them: the code holds the shader, the variant
  // list the code, the device's table the program. The index is rebuilt after the add so that it
  // covers the new variant.
  program->variants.Add(code);
  code->Release();
  program->variants.RebuildIndex();
  if (device.defaultVertexShaders.GetCount() <= id) device.defaultVertexShaders.SetCount(id + 1);
  device.defaultVertexShaders.SetItem(id, program);
  program->Release();
}

// Declaration order matters here, as members are destroyed in reverse: the lights first, then the
// renderer, the scene and the manager, then the index array the mesh was given, and the device
// last. The destructor's body runs before all of that, while the members are still whole.
struct PointLightPassFixture : ::testing::Test {
  PointLightPassFixture() {
    InitRenderEngineModule();
    camera = new TRECamera;
    camera->Reset();
    camera->SetPosition({100, 20, 100});
    camera->SetDirection({0, 0, 1}, {0, 1, 0});
    TRESceneSettings settings;
    settings.gridMaximum = {512, 256, 512};
    settings.camera = camera;
    scene.Initialize(settings);
  }
  ~PointLightPassFixture() override {
    renderer.Shutdown();
    manager.DetachDevice();
    camera->Release();
    ShutdownRenderEngineModule();
  }

  // The sphere mesh in the manager: 12 vertices, 20 triangles.
  void AddSphereMesh(const char* name = "[SYSTEM]MESH\\9") {
    // The pass finds its sphere by this name, so another name leaves it without a mesh. The 60
    // indices are all zero, because the tests look at draws and their counts, not at shapes; 60 /
    // 3 gives the 20 primitives seen in the draws.
    auto* mesh = new TREMeshResource;
    ASSERT_EQ(manager.RegisterResource(mesh, name, -1), 0);
    mesh->Release();
    TREVertexFormat format;
    format.AddElement(kElementPosition);
    format.ComputeStride();
    mesh->vertices.SetFormat(format);
    mesh->vertices.AddVertices(12);
    indices.assign(60, 0);
    mesh->triangles.SetExternalData(indices.data(), 60, 1);
  }
  // Renderer initialised on the device with the manager; the pass's trace
  // and the device's records cleared.
  void Start() {
    // The manager gets the device and the vertex program is loaded before Initialize(), because
    // that call also sets up the pass. The clearing comes last, so the tests see just what the
    // pass does when it renders. textureRequests is kept, as the set-up test searches it.
    ASSERT_EQ(manager.AttachDevice(&device), 0);
    LoadVertexProgram(device, "PointLight");
    ASSERT_EQ(renderer.Initialize(&manager, &device), 0);
    renderer.scene = &scene;
    device.SetViewTransform(camera->GetViewMatrix());
    device.Clear();
    device.trace.clear();
    device.spheres.clear();
  }
  // A light at `distance` from the camera along its view.
  ScenePointLight& Light(float distance, float range, float x = 0.0f) {
    // Held by pointer, so the returned reference stays good when the vector grows. Range and
    // position are set before the light enters the octree, so it is inserted at its final place.
    lights.emplace_back(new ScenePointLight);
    ScenePointLight& light = *lights.back();
    light.SetAttenuation(ScenePointLight::kLinear, range);
    light.SetPosition({100 + x, 20, 100 + distance});
    scene.octree.InsertObject(&scene, &light);
    return light;
  }
  HRESULT Render() { return renderer.pointLights.RenderPointLights(camera, &sceneTexture); }
  std::vector<const TRecordingDevice::Upload*> PixelUploads(int32_t first) const {
    std::vector<const TRecordingDevice::Upload*> found;
    for (const TRecordingDevice::Upload& u : device.uploads)
      if (u.pixel && u.first == first) found.push_back(&u);
    return found;
  }
  int32_t Draws(const std::string& pixel) const {
    int32_t n = 0;
    for (const auto& s : device.spheres) n += s.pixel == pixel;
    return n;
  }

  TPointLightDevice device;
  std::vector<uint16_t> indices;  // the mesh's triangles
  TREResourceManager manager;
  TRECamera* camera = nullptr;
  TREScene scene;
  TRERenderer renderer;
  TRETexture sceneTexture;
  std::vector<std::unique_ptr<ScenePointLight>> lights;  // go before the scene
};

}  // namespace

TEST_F(PointLightPassFixture, SetUpBuildsTheFalloffTextureAndTheBlocks) {
  AddSphereMesh();
  Start();
  TREPointLightPass& pass = renderer.pointLights;
  ASSERT_TRUE(pass.IsSetUp());
  // The falloff texture is the one 256 x 2 texture the renderer's set-up asks for.
  const TRETextureRequest* found = nullptr;
  for (const TRETextureRequest& r : device.textureRequests)
    if (r.width == 256 && r.height == 2) {
      EXPECT_EQ(found, nullptr);
      found = &r;
    }
  ASSERT_NE(found, nullptr);
  const TRETextureRequest& request = *found;
  EXPECT_EQ(request.width, 256);
  EXPECT_EQ(request.height, 2);
  EXPECT_EQ(request.format, 24);
  EXPECT_EQ(request.usage, 8);
  const auto* falloff = static_cast<const PointLightPassTMemoryTexture*>(pass.GetFalloffTexture());
  ASSERT_NE(falloff, nullptr);
  EXPECT_FALSE(falloff->locked);
  struct Texel {
    int32_t x, y, value;
  };
  // The values fit 256 - x in row 0 and 256 - x * x / 256 in row 1, cut to a whole number and
  // capped at 255. At x = 0 both give 256, stored as 255; x = 128 gives 128 and 192; x = 255 gives
  // 1 and 1.996, stored as 1.
  for (const Texel& t : {Texel{0, 0, 255}, Texel{0, 1, 255}, Texel{1, 0, 255}, Texel{1, 1, 255},
                         Texel{255, 0, 1}, Texel{128, 0, 128}, Texel{128, 1, 192}, Texel{255, 1, 1}})
    EXPECT_EQ(falloff->At(t.x, t.y), t.value) << t.x << ", " << t.y;
  EXPECT_EQ(falloff->At(256, 0), 0xEE);  // the row padding is left alone

  for (const TRERenderStateRecord& block : pass.blocks) {
    EXPECT_NE(block.vertexBuffer, nullptr);
    EXPECT_NE(block.indexBuffer, nullptr);
    EXPECT_NE(block.vertexDeclaration, nullptr);
    EXPECT_EQ(block.vertexShaderId, FindVertexShaderName("PointLight"));
  }
  EXPECT_EQ(pass.blocks[TREPointLightPass::kSphereLighting].pixelShaderId, FindPixelShaderName("PointLight3D"));
  EXPECT_EQ(pass.blocks[TREPointLightPass::kDebugBlock].pixelShaderId, FindPixelShaderName("PointLightDebug"));
  EXPECT_EQ(pass.blocks[TREPointLightPass::kInsideMarking].pixelShaderId, FindPixelShaderName("Empty"));
  // No program is bound in this block, because the full-screen one depends on how many lights
  // share the pass: its variant is chosen at draw time, as in "PointLight2D 1" or "PointLight2D
  // 5".
  EXPECT_EQ(pass.blocks[TREPointLightPass::kFullScreenLighting].pixelShaderId, -1);

  // Shutting down gives the mesh back.
  renderer.Shutdown();
  EXPECT_FALSE(pass.IsSetUp());
  EXPECT_EQ(pass.GetFalloffTexture(), nullptr);
  EXPECT_EQ(pass.blocks[TREPointLightPass::kSphereLighting].vertexBuffer, nullptr);
}

TEST_F(PointLightPassFixture, WithoutTheSphereMeshNothingIsSetUpOrDrawn) {
  AddSphereMesh("[SYSTEM]MESH\\8");
  Start();
  EXPECT_FALSE(renderer.pointLights.IsSetUp());
  EXPECT_FALSE(renderer.pointLights.SetupPointLights(&manager));
  EXPECT_FALSE(renderer.pointLights.SetupPointLights(nullptr));
  Light(30, 4);
  // Rendering without a set-up reports success and does nothing, so a frame need not check first.
  EXPECT_EQ(Render(), 0);
  EXPECT_TRUE(device.spheres.empty());
  EXPECT_EQ(device.CountPrefix("DrawRectangle"), 0);
  EXPECT_TRUE(device.uploads.empty());

  // A mesh the device cannot hold, or no falloff texture: not set up either.
  AddSphereMesh();
  manager.DetachDevice();
  EXPECT_FALSE(renderer.pointLights.SetupPointLights(&manager));
  ASSERT_EQ(manager.AttachDevice(&device), 0);
  device.failCall = "CreateTexture";
  EXPECT_FALSE(renderer.pointLights.SetupPointLights(&manager));
  device.failCall.clear();
  // A failed attempt leaves nothing behind that blocks a later one: with the device attached and
  // textures allowed again, the same call succeeds.
  EXPECT_TRUE(renderer.pointLights.SetupPointLights(&manager));
}

TEST_F(PointLightPassFixture, LightsAroundTheNearPlaneGoFullScreen) {
  AddSphereMesh();
  Start();
  // The choice depends on whether the light's sphere, with a small margin, reaches the near plane.
  // For range 10 the lights lie 10.4 and 10.6 beyond that plane; the margin ends between them, so
  // the first goes full screen and the second is drawn as a sphere.
  const float nearDistance = camera->GetNear();
  Light(nearDistance + 1.04f * 10.0f, 10.0f, -5.0f);  // touches the camera: full screen
  Light(nearDistance + 1.06f * 10.0f, 10.0f, 5.0f);   // a sphere
  ASSERT_EQ(Render(), 0);
  EXPECT_EQ(PointLightList().GetCount(), 2);
  // The sphere: marked, then lit; the full-screen light: marked after the
  // stencil clear, then one rectangle.
  ASSERT_EQ(device.spheres.size(), 3u);
  EXPECT_EQ(device.spheres[0].pixel, "Empty");
  EXPECT_EQ(device.spheres[1].pixel, "PointLight3D");
  EXPECT_EQ(device.spheres[2].pixel, "Empty");
  EXPECT_EQ(device.spheres[2].operations.pass, kStencilReplace);
  EXPECT_EQ(device.spheres[0].primitives, 20);
  // At() gives positions in the trace, so these two checks are about order: the sphere is lit
  // before the stencil is cleared, and the full-screen program is selected after it. A clear
  // between marking and lighting would wipe the sphere's mark.
  EXPECT_GT(device.At("clear 4 0"), device.At("pixel PointLight3D"));
  EXPECT_GT(device.At("pixel PointLight2D 1"), device.At("clear 4 0"));
  ASSERT_EQ(device.rects.size(), 1u);
  EXPECT_EQ(device.rects[0].rect.right, 640);
  EXPECT_EQ(device.rects[0].rect.bottom, 480);
  EXPECT_EQ(device.rects[0].texture, &sceneTexture);
  EXPECT_EQ(device.stages[6].texture, renderer.MainTarget()->GetAuxiliaryTexture3());
  EXPECT_EQ(device.stencilFunction.function, kCompareNotEqual);  // lit where marked
  // The inverse camera matrix in pixel registers 0-3.
  const auto inverse = PixelUploads(0);
  ASSERT_EQ(inverse.size(), 1u);
  ASSERT_EQ(inverse[0]->registers.size(), 4u);
  EXPECT_NEAR(inverse[0]->registers[3].y, 20.0f, 1e-4f);  // the camera's position
}

TEST_F(PointLightPassFixture, AtMostFiveLightsAroundTheCameraShareTheFullScreenPass) {
  AddSphereMesh();
  Start();
  // All six lie 2 units ahead with ranges from 8 to 13, so their spheres reach the near plane and
  // all of them ask for the full-screen pass.
  for (int i = 0; i < 6; ++i) Light(2.0f, 8.0f + static_cast<float>(i), static_cast<float>(i) - 3.0f);
  ASSERT_EQ(Render(), 0);
  EXPECT_EQ(Draws("PointLight3D"), 0);
  EXPECT_EQ(Draws("Empty"), 5);  // the sixth is not marked
  EXPECT_GE(device.At("pixel PointLight2D 5"), 0);
  ASSERT_EQ(device.rects.size(), 1u);
  // The five lights' constants, in list order.
  const auto constants = PixelUploads(TREPointLightPass::kLightRegister);
  ASSERT_EQ(constants.size(), 1u);
  // Three registers a light, so five lights make 15. Light i starts at 3 * i, with its position in
  // xyz and 1 / range in w.
  ASSERT_EQ(constants[0]->registers.size(), 15u);
  for (int32_t i = 0; i < 5; ++i) {
    const ScenePointLight* light = PointLightList().GetLight(i);
    EXPECT_FLOAT_EQ(constants[0]->registers[static_cast<size_t>(3 * i)].x, light->position.x);
    EXPECT_FLOAT_EQ(constants[0]->registers[static_cast<size_t>(3 * i)].w, 1.0f / light->range);
  }
  // The limit applies to the pass; the list itself still holds all six.
  EXPECT_EQ(PointLightList().GetCount(), 6);
}

TEST_F(PointLightPassFixture, LightConstantsAndTransform) {
  AddSphereMesh();
  Start();
  ScenePointLight quadratic, linear;
  quadratic.SetAttenuation(ScenePointLight::kQuadratic, 8.0f);
  quadratic.SetPosition({1, 2, 3});
  // Gives 0.25, 0.5, 0.75 and alpha 1, so the factor 4 on the colour shows as 1, 2, 3 while alpha
  // stays at 1.
  for (int c = 0; c < 4; ++c) quadratic.colour[c] = 0.25f * static_cast<float>(c + 1);
  linear.SetAttenuation(ScenePointLight::kLinear, 2.0f);
  ScenePointLight* both[2] = {&quadratic, &linear};
  TREPointLightPass& pass = renderer.pointLights;
  ASSERT_EQ(pass.SetPointLightConstants(both, 2), 0);
  ASSERT_EQ(device.uploads.size(), 1u);
  const std::vector<TEVector4>& r = device.uploads[0].registers;
  ASSERT_EQ(r.size(), 15u);
  EXPECT_EQ(device.uploads[0].first, 4);
  EXPECT_FLOAT_EQ(r[0].x, 1.0f);
  EXPECT_FLOAT_EQ(r[0].z, 3.0f);
  EXPECT_FLOAT_EQ(r[0].w, 0.125f);
  EXPECT_FLOAT_EQ(r[1].x, 1.0f);  // colour x 4, alpha as it is
  EXPECT_FLOAT_EQ(r[1].z, 3.0f);
  EXPECT_FLOAT_EQ(r[1].w, 1.0f);
  // Half a texel of the 256-wide falloff texture, so lookups start at the centre of the first
  // texel. The y below is the centre of one of its two rows: 0.25 for row 0, 0.75 for row 1.
  EXPECT_FLOAT_EQ(r[2].x, 1.0f / 512.0f);
  EXPECT_FLOAT_EQ(r[2].y, 0.75f);  // quadratic row
  EXPECT_FLOAT_EQ(r[5].y, 0.25f);  // linear row
  // Places without a light are filled too, so values from an earlier call cannot linger in the
  // registers. Their colour is zero; their third register keeps the linear row's 0.25, which is
  // why i % 3 == 2 differs.
  for (size_t i = 6; i < 15; ++i) {
    const TEVector4& unused = r[i];
    EXPECT_EQ(unused.x, 0.0f);
    EXPECT_EQ(unused.y, i % 3 == 2 ? 0.25f : 0.0f);
    EXPECT_EQ(unused.z, 0.0f);
    EXPECT_EQ(unused.w, 0.0f);
  }

  // The transform: the unit sphere's point (1, 0, 0) lands at position +
  // (range, 0, 0) through the view-projection, which the registers hold as
  // columns.
  ASSERT_EQ(pass.SetPointLightTransform(quadratic, camera->GetViewProjectionMatrix()), 0);
  const TRecordingDevice::Upload& t = device.uploads.back();
  EXPECT_FALSE(t.pixel);
  EXPECT_EQ(t.first, 16);
  ASSERT_EQ(t.registers.size(), 4u);
  const TEMatrix4x4& vp = camera->GetViewProjectionMatrix();
  const float world[4] = {9.0f, 2.0f, 3.0f, 1.0f};
  for (int c = 0; c < 4; ++c) {
    float expected = 0.0f;
    for (int k = 0; k < 4; ++k) expected += world[k] * vp.m[k][c];
    // For the point (1, 0, 0, 1) the dot product with a column is just x + w, so y and z can be
    // left out.
    const TEVector4& column = t.registers[static_cast<size_t>(c)];
    EXPECT_NEAR(column.x + column.w, expected, 1e-3f) << c;
  }
}

// The stencil reference doubles per sphere and starts again at 1 after 128,
// so every sphere's bit fits an 8-bit stencil buffer.
TEST_F(PointLightPassFixture, SphereStencilReferencesRepeatOneToOneHundredTwentyEight) {
  AddSphereMesh();
  Start();
  // Ten depths from 60 to 105 in four sideways rows, range 2: far enough from the near plane to be
  // drawn as spheres. Forty of them run through the eight stencil bits five times.
  for (int i = 0; i < 40; ++i) Light(60.0f + static_cast<float>(i % 10) * 5.0f, 2.0f, static_cast<float>(i / 10) * 5.0f - 8.0f);
  ASSERT_EQ(Render(), 0);
  std::vector<uint32_t> masks;
  for (const auto& s : device.spheres) {
    if (s.pixel != "PointLight3D") continue;
    EXPECT_EQ(s.stencilEnable, 1);
    // With reference 0 and a one-bit mask, not-equal passes exactly where that bit is set in the
    // stencil buffer, which is where the marking draw wrote it.
    EXPECT_EQ(s.function.function, kCompareNotEqual);
    EXPECT_EQ(s.function.reference, 0);
    EXPECT_EQ(s.falloff, renderer.pointLights.GetFalloffTexture());
    masks.push_back(s.function.mask);
  }
  ASSERT_EQ(masks.size(), 40u);
  for (size_t i = 0; i < masks.size(); ++i) EXPECT_EQ(masks[i], 1u << (i % 8)) << "sphere " << i;
  // Each sphere is marked first with its own bit, colour writes off.
  for (size_t i = 0; i + 1 < device.spheres.size(); i += 2) {
    const auto& mark = device.spheres[i];
    EXPECT_EQ(mark.pixel, "Empty");
    EXPECT_EQ(mark.colourWrite, 0);
    EXPECT_EQ(static_cast<uint32_t>(mark.function.reference), device.spheres[i + 1].function.mask);
  }
  EXPECT_EQ(device.At("clear 4 0"), -1);  // no full-screen light
}

TEST_F(PointLightPassFixture, WithoutTheStencilStepAndWithTheDebugWireframe) {
  AddSphereMesh();
  renderer.pointLights.stencil = 0;
  Start();
  renderer.pointLights.debug = 1;
  Light(40, 3);
  Light(50, 3, 4);
  ASSERT_EQ(Render(), 0);
  // One lit draw per sphere, stencil off; then both in wireframe.
  ASSERT_EQ(device.spheres.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(device.spheres[static_cast<size_t>(i)].pixel, "PointLight3D");
    EXPECT_EQ(device.spheres[static_cast<size_t>(i)].stencilEnable, 0);
    EXPECT_EQ(device.spheres[static_cast<size_t>(i)].fill, kFillSolid);
    EXPECT_EQ(device.spheres[static_cast<size_t>(i + 2)].pixel, "PointLightDebug");
    EXPECT_EQ(device.spheres[static_cast<size_t>(i + 2)].fill, kFillWireframe);
  }
  // The fill mode is put back, or whatever is drawn next would come out in wireframe.
  EXPECT_EQ(device.fillMode, kFillSolid);
  EXPECT_EQ(device.Entries("fill 1"), 2);
}

TEST_F(PointLightPassFixture, TheFrameDrawsTheSceneLightsWhileSwitchedOn) {
  AddSphereMesh();
  Start();
  Light(40, 3);
  TRERenderSettings settings;
  // The same scene is drawn twice and just this setting changes, so the draw counts show that the
  // frame obeys it.
  settings.pointLights = 0;
  renderer.SetRenderSettings(settings);
  ASSERT_EQ(renderer.BeginScene(&scene), 0);
  renderer.EndScene();
  EXPECT_TRUE(device.spheres.empty());
  settings.pointLights = 1;
  renderer.SetRenderSettings(settings);
  ASSERT_EQ(renderer.BeginScene(&scene), 0);
  renderer.EndScene();
  EXPECT_EQ(Draws("PointLight3D"), 1);
  EXPECT_EQ(renderer.effectTrace.Count("RenderPointLights"), 1);
}
