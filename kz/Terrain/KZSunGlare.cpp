// The sun disc and the glare around it (TKZSunGlare); its render target is
// validated beside the water's in KZTerrainScene.cpp.
#include <cmath>

#include "base/System/EDebug.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REStateRecord.h"
#include "render/Scene/RECamera.h"

namespace {

// The share of the screen one glare step takes, and the global value the
// glare's size is scaled by (the sky lightning pass shares it).
constexpr float kGlareStep = 0.083333336f;
// With a field of view of 0.7 the ratio kGlareGlobal / fieldOfView in BuildQuads is 0.5, so a
// narrower view enlarges the glare.
constexpr float kGlareGlobal = 0.35f;
// How many copies of the glare quad RenderPostPass adds over one another, each at its own scale.
constexpr int32_t kGlareDraws = 14;
// Clear the colour target and depth.
constexpr int32_t kClearColourAndDepth = 3;

// The five states the passes change, put back afterwards.
struct SavedStates {
  // The states are read at construction, so a pass has to declare this before its first Set call.
  // The destructor then runs on each later return, failures included.
  explicit SavedStates(TREDevice* d)
      : device(d), blend(d->blendMode), alphaTest(d->alphaTestEnable), depth(d->depthEnable),
        depthWrite(d->depthWriteEnable), cull(d->cullMode) {}
  ~SavedStates() {
    // Stage 0 is emptied rather than restored: after the post pass it could otherwise still hold
    // the glare target's colour texture when the next pre-pass copies into that target.
    device->SetTexture(0, nullptr);
    device->SetBlendMode(blend);
    device->SetAlphaTestEnable(alphaTest);
    device->SetDepthEnable(depth);
    device->SetDepthWriteEnable(depthWrite);
    device->SetCullMode(cull);
  }
  TREDevice* device;
  int32_t blend;
  uint8_t alphaTest, depth, depthWrite;
  int32_t cull;
};

// The corners go in strip order, so the two triangles share corners 1 and 2; BuildQuads fills both
// of its arrays to match.
HRESULT DrawQuad(TREDevice* d, const TKZSunGlare::QuadVertex* quad) {
  TREInputVertex vertices[4];
  for (int32_t n = 0; n < 4; ++n) vertices[n] = {quad[n].x, quad[n].y, quad[n].z, quad[n].u, quad[n].v};
  return d->DrawDynamic(kPrimitiveTriangleStrip, vertices, 4, 2, 0);
}

}  // namespace

// A new set's textures are not loaded here. The flag leaves that to the next Update that runs
// enabled with a device, and the old textures stay until then; a null set drops them at once.
void TKZSunGlare::SetTerrainSet(TKZTerrainSet* set) {
  set_ = set;
  if (!set) ReleaseTextures();
  texturesPending = 1;
}

void TKZSunGlare::ReleaseTextures() {
  sunTexture_.ReleaseRef();
  glareTexture_.ReleaseRef();
}

void TKZSunGlare::LoadTextures() {
  if (!set_) {
    ReleaseTextures();
    return;
  }
  LoadSetTexture(set_, TKZTerrainSet::kSun, sunTexture_);
  if (!sunTexture_.Get()) DebugWrite(kDebugWarning, "Sun missing!");
  LoadSetTexture(set_, TKZTerrainSet::kSunGlare, glareTexture_);
  if (!glareTexture_.Get()) DebugWrite(kDebugWarning, "SunGlare missing!");
}

HRESULT TKZSunGlare::CreateDeviceObjects(TREDevice* device) {
  TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  texturesPending = 1;
  BuildQuads();
  return 0;
}

void TKZSunGlare::ReleaseDeviceObjects() {
  target_.ReleaseRef();
  ReleaseTextures();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
}

// The order matters: the direction must have unit length before the sun is placed along it, and
// BuildQuads at the end reads the same vector. SetSunDirection gives only x and z together unit
// length, so this is where the whole vector becomes a unit one.
void TKZSunGlare::Update(int64_t frameTime, const int32_t viewport[2]) {
  if (!enabled) return;
  if (texturesPending && HasDevice()) {
    LoadTextures();
    texturesPending = 0;
  }
  ValidateRenderTarget(viewport[0], viewport[1]);
  const float farDistance = camera ? camera->GetFar() : 0.0f;
  distanceFactor = farDistance / 150.0f;
  const float length = NormalizeVector3(&direction);
  const TEVector3 eye = camera ? camera->GetPosition() : TEVector3{0.0f, 0.0f, 0.0f};
  sunPosition = {eye.x + direction.x * farDistance, eye.y + direction.y * farDistance,
                 eye.z + direction.z * farDistance};
  // The sun's position mirrored in the horizontal plane through the eye: an eye height of 10, a
  // direction.y of -0.5 and a far distance of 100 put the sun at -40 and this point at 60.
  mirrorPoint = {sunPosition.x, eye.y - direction.y * farDistance, sunPosition.z};
  // onScreen is what the last ProjectSun found, so both values stand still while the sun is out of
  // view. A direction.y of -0.5 gives an elevation of about 0.52 radians; the clamp stops a
  // rounding error past 1 from making asin return NaN.
  if (onScreen) {
    elevation = length > 0.0f ? std::asin(std::clamp(-direction.y, -1.0f, 1.0f)) : 0.0f;
    halfFrameTime = static_cast<float>(frameTime) * 0.000001f * 0.5f;
  }
  if (HasDevice()) BuildQuads();
}

void TKZSunGlare::BuildQuads() {
  const float farDistance = camera ? camera->GetFar() : 0.0f;
  // The billboard across the sun's direction at 100 m, its sides from the
  // world's up axis.
  const TEVector3 centre{direction.x * 100.0f, direction.y * 100.0f, direction.z * 100.0f};
  const TEVector3 up{0.0f, 1.0f, 0.0f};
  TEVector3 side, rise;
  CrossProductNormalized(up, direction, &side);
  CrossProductNormalized(direction, side, &rise);
  // With sunSize 1 the sides lie 20 m from the centre at 100 m, a slope of 0.2. Stretching the
  // corners to the far distance keeps their directions, so the disc covers the same angle whatever
  // that distance is.
  const float half = sunSize * 20.0f;
  for (int32_t k = 0; k < 4; ++k) {
    const float a = (k & 1) != 0 ? half : -half, b = (k & 2) != 0 ? half : -half;
    TEVector3 corner{centre.x + side.x * a + rise.x * b, centre.y + side.y * a + rise.y * b,
                     centre.z + side.z * a + rise.z * b};
    SetVector3Length(&corner, farDistance);
    sunQuad_[k] = {corner.x, corner.y, corner.z, (k & 1) != 0 ? 1.0f : 0.0f, (k & 2) != 0 ? 0.0f : 1.0f};
  }
  // The glare's quad in screen space, its texture coordinates the middle of
  // the glare target.
  const float fieldOfView = camera && camera->GetFieldOfView() > 0.0f ? camera->GetFieldOfView() : 1.0f;
  const float aspect = camera && camera->GetAspect() > 0.0f ? camera->GetAspect() : 1.0f;
  const float k = kGlareStep;
  // With sunSize 1 and a field of view of 0.7, a is 0.5 / 12, about 0.042, and b is 0.625, so v
  // runs from 5.375 / 12 to 6.625 / 12. Below sunSize 1 only b shrinks: the quad keeps its size
  // and shows less of the target.
  const float a = std::max(1.0f, sunSize) * (kGlareGlobal / fieldOfView) * k;
  const float b = 1.25f * sunSize * kGlareGlobal / fieldOfView;
  const float e = b / aspect;
  glareQuad_[0] = {a / aspect, -a, -0.5f, (6.0f + e) * k, (6.0f + b) * k};
  glareQuad_[1] = {-a / aspect, -a, -0.5f, (6.0f - e) * k, (6.0f + b) * k};
  glareQuad_[2] = {a / aspect, a, -0.5f, (6.0f + e) * k, (6.0f - b) * k};
  glareQuad_[3] = {-a / aspect, a, -0.5f, (6.0f - e) * k, (6.0f - b) * k};
}

// Points the horizontal part opposite to (dx, dz) at unit length: (3, 4) gives x -0.6 and z -0.8.
// With both zero, the small negative z makes the angle half a turn, so the direction runs along
// -z. direction.y is not touched.
void TKZSunGlare::SetSunDirection(float dx, float dz) {
  const float z = dx == 0.0f && dz == 0.0f ? -0.001f : -dz;
  azimuth = std::atan2(-dx, z);
  direction.x = std::sin(azimuth);
  direction.z = std::cos(azimuth);
}

void TKZSunGlare::SetGlareTint(uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t bytes[3] = {red, green, blue};
  // Each channel is capped at 20 / 256: 10 gives 0.039, while 200 gives 0.078. The tint goes into
  // kGlareDraws additive draws, and 14 times the cap is already about 1.09.
  for (int32_t c = 0; c < 3; ++c) glareTint[c] = bytes[c] < 21 ? static_cast<float>(bytes[c]) / 256.0f : 20.0f / 256.0f;
  glareOn = red != 0 || green != 0 || blue != 0 ? 1 : 0;
}

bool TKZSunGlare::ProjectSun(const TEVector3& eye, float farDistance, const TEMatrix4x4& view,
                             const TEMatrix4x4& projection) {
  const TEVector4 sun{eye.x + direction.x * farDistance, eye.y + direction.y * farDistance,
                      eye.z + direction.z * farDistance, 1.0f};
  TEVector4 viewed, clip;
  TransformVector4(view, sun, &viewed);
  TransformVector4(projection, viewed, &clip);
  onScreen = 0;
  // A w of zero or less puts the sun beside or behind the eye. projected keeps its last good value
  // on both failing paths, so onScreen has to be checked before it is used.
  if (clip.w <= 0.0f) return false;
  const float x = 0.5f * clip.x / clip.w, y = 0.5f * clip.y / clip.w;
  // Halved coordinates reach 0.5 at the screen's edge, so the sun's centre may lie a tenth of the
  // screen past it before the glare stops.
  if (std::fabs(x) > 0.6f || std::fabs(y) > 0.6f) return false;
  projected = {x, -y, 0.5f * clip.z / clip.w, 0.0f};
  onScreen = 1;
  return true;
}

// Draws the glare texture into the cleared current target and copies the result to target_, which
// RenderPostPass samples. It therefore runs first, and before anything that must survive the clear
// is drawn.
HRESULT TKZSunGlare::RenderPrePass(TRERenderer*) {
  ++prePasses;
  TREDevice* d = GetDevice();
  if (!enabled || !active || !d) return 0;
  SavedStates saved(d);
  HRESULT result = d->Clear(kClearColourAndDepth, 0, 1.0f, 0);
  d->SetBlendMode(kBlendOff);
  d->SetAlphaTestEnable(0);
  d->SetDepthEnable(0);
  d->SetDepthWriteEnable(0);
  d->SetCullMode(kCullNone);
  d->FlushVertexShaderConstants();
  d->SelectVertexShader(g_terrainShaders.sunTextureVertex, 1);
  d->SelectPixelShader(g_terrainShaders.sunTexturePixel, 1);
  d->SetTexture(0, glareTexture_.As<TRETexture>());
  // The scale falls as the quad's sides grow with sunSize: 0.4 at size 1, 0.2 at size 2.
  const float scale = 0.4f / sunSize;
  const TEVector4 constants[2] = {{sunPosition.x, sunPosition.y, sunPosition.z, 0.0f}, {scale, scale, scale, 1.0f}};
  if (result >= 0) result = d->SetVertexShaderConstants(123, constants, 2);
  if (result >= 0) result = DrawQuad(d, sunQuad_);
  if (result >= 0 && target_.Get()) result = d->CopyCurrentTargetTo(target_.As<TRERenderTarget>(), 0, 0);
  // Nothing in this pass projects the sun anew, so this records the place found by the last
  // ProjectSun before RenderPostPass replaces it.
  prePassProjected = projected;
  return result < 0 ? result : 0;
}

HRESULT TKZSunGlare::RenderPostPass(TRERenderer*) {
  ++postPasses;
  TREDevice* d = GetDevice();
  if (!enabled || !active || !d || !camera) return 0;
  // The result is not needed here: the disc is drawn either way, and onScreen decides below
  // whether the glare follows.
  ProjectSun(camera->GetPosition(), camera->GetFar(), camera->GetViewMatrix(), camera->GetProjectionMatrix());
  SavedStates saved(d);
  d->SetAlphaTestEnable(0);
  d->SetBlendMode(kBlendAdd);
  d->SetCullMode(kCullNone);
  // The disc behind whatever the frame drew.
  d->SetDepthEnable(1);
  d->SetDepthWriteEnable(0);
  d->FlushVertexShaderConstants();
  d->SelectVertexShader(g_terrainShaders.sunVertex, 1);
  d->SelectPixelShader(g_terrainShaders.sunPixel, 1);
  d->SetTexture(0, sunTexture_.As<TRETexture>());
  const TEVector4 colour{sunColour[0], sunColour[1], sunColour[2], 1.0f};
  HRESULT result = d->SetPixelShaderConstants(10, &colour, 1);
  if (result >= 0) result = DrawQuad(d, sunQuad_);
  auto* target = target_.As<TRERenderTarget>();
  if (result < 0 || !onScreen || !glareOn || !target) return result < 0 ? result : 0;
  d->SetDepthEnable(0);
  d->SelectVertexShader(g_terrainShaders.sunGlareVertex, 1);
  d->SelectPixelShader(g_terrainShaders.sunGlarePixel, 1);
  d->SetTexture(0, target->GetColorTexture());
  const TEVector4 tint{glareTint[0], glareTint[1], glareTint[2], 1.0f};
  result = d->SetVertexShaderConstants(41, &projected, 1);
  if (result >= 0) result = d->SetPixelShaderConstants(10, &tint, 1);
  // The scales rise evenly: a glareSize of 1 with a growth of 1.1 would give a step of 0.2 and
  // draws at 1.2, 1.4 and so on up to 3.8.
  const float step = (kGlareGrowth - 1.0f) * 2.0f * glareSize;
  float s = glareSize;
  for (int32_t k = 0; k < kGlareDraws && result >= 0; ++k) {
    s += step;
    // Scales the quad about its own centre, then moves it to the projected sun; the third row
    // passes z through.
    const TEVector4 rows[3] = {{s, 0.0f, 0.0f, projected.x}, {0.0f, s, 0.0f, projected.y}, {0.0f, 0.0f, 1.0f, 0.0f}};
    result = d->SetVertexShaderConstants(16, rows, 3);
    if (result >= 0) result = DrawQuad(d, glareQuad_);
  }
  return result < 0 ? result : 0;
}
