/*
 * Draws the sky around the eye as five textured layers with lightning flashes between them. A new
 * terrain set or new device objects only mark the work as pending; the next Update that has a
 * device loads the textures and builds the meshes. SpawnLightning adds a flash, Update ages it in
 * microseconds and steps its picture, and DrawLightnings shows it in one of two passes. Render
 * draws from the far clouds to the landmark with depth writes off, so the order of the calls alone
 * decides which layer covers which.
 */
#include "kz/Terrain/KZSkydome.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "kz/Effects/KZSoundEvents.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"

namespace {

constexpr float kSkyPi = 3.14159265f;
// Milliseconds to microseconds as the lightnings time them.
constexpr double kLightningMilliseconds = 1000.0001;

// Checked cast: null for a null object or one of another class, so callers test only the result.
template <class T>
T* AsSkyObject(TEObject* object) {
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

}  // namespace

void TKZSkydomeLightning::SetLightning(TKZThunderLightning* shown) {
  lightningRef_ = shown;
  lightning = shown;
}

// Adds the current frame's duration to the timer and works out the frame's rectangle in the
// texture sheet. With 10 frames, 4 wide, there are 3 rows; frame 6 is row 1, column 2, so its
// origin is (0.5, 1/3) and its step (0.25, 1/3). The lightning and frameIndex must be set before
// the call. Without a lightning the sheet counts as one whole frame.
void TKZSkydomeLightning::AdvanceFrame() {
  const int32_t frameDuration = lightning ? lightning->frameDuration : 0;
  const int32_t wide = std::max(lightning ? lightning->framesWide : 1, 1);
  const int32_t total = std::max(lightning ? lightning->totalFrames : 1, 1);
  // Added rather than assigned, so time overrun by the last frame carries over: a timer at -6,000
  // with a 50 ms frame becomes 44,000.
  frameTimer += static_cast<int64_t>(frameDuration * kLightningMilliseconds);
  const int32_t rows = (total + wide - 1) / wide;
  const float e = 1.0f / static_cast<float>(wide);
  const int32_t row = frameIndex / wide;
  const int32_t column = frameIndex - wide * row;
  originU = e * static_cast<float>(column);
  stepV = 1.0f / static_cast<float>(rows);
  originV = stepV * static_cast<float>(row);
  stepU = e;
  // Mirroring starts at the column's right edge and steps left: column 2 of 4 runs from 0.75 back
  // to 0.5.
  if (mirrored) {
    stepU = -e;
    originU += e;
  }
}

// Full until the remaining life drops below the fade length, then linear down to 0: with a fade of
// 200,000 and 50,000 left it gives 0.25. The first two tests also keep a fade length of 0 from
// reaching the division.
float TKZSkydomeLightning::GetAlpha() const {
  if (remainingLife >= fadeLength) return 1.0f;
  if (remainingLife < 0 || fadeLength <= 0) return 0.0f;
  return static_cast<float>(remainingLife) / static_cast<float>(fadeLength);
}

TKZSkydome::TKZSkydome() {
  for (uint8_t& b : bandBytes) b = 0xFF;
  // The same value SetBandColours makes from bytes of 255, so bytes and colours agree before the
  // first call to it.
  for (TEVector4& c : bandColours) c = {255.0f / 256.0f, 255.0f / 256.0f, 255.0f / 256.0f, 1.0f};
}

// Drops the old meshes at once, so no layer is drawn until Update has rebuilt them from the new
// set. The sum takes absolute values, so a negative range still adds to the total.
void TKZSkydome::SetTerrainSet(TKZTerrainSet* set) {
  ReleaseMeshes();
  set_ = set;
  thunderRangeTotal = 0.0f;
  if (set)
    for (int32_t n = 0; n < set->thunderRanges.GetCount(); ++n)
      if (auto* range = AsSkyObject<TKZThunderRange>(set->thunderRanges.GetItem(n)))
        thunderRangeTotal += std::fabs(range->thunderRange);
  // Lets each layer's missing texture be logged once more for the new set; device reloads of the
  // same set stay quiet.
  for (uint8_t& logged : missingLogged_) logged = 0;
  pending = 1;
}

void TKZSkydome::LoadTextures() {
  // Indexed by layer, like the messages below and the mesh, block, height and angle tables further
  // down; a change to the layer order has to reach all of them.
  static constexpr int32_t kSetTextures[kLayerCount] = {TKZTerrainSet::kFarClouds, TKZTerrainSet::kFarLandscape,
                                                        TKZTerrainSet::kNearClouds, TKZTerrainSet::kNearLandscape,
                                                        TKZTerrainSet::kLandmark};
  static constexpr const char* kMissing[kLayerCount] = {"SkyHemisphere missing!", "SkyHorizon missing!",
                                                        "SkyClouds missing!", "SkyLandscape missing!",
                                                        "SkyLandmark missing!"};
  for (int32_t n = 0; n < kLayerCount; ++n) {
    // Released before the set is tested, so a sky without a set ends up holding no layer textures.
    textures_[n].ReleaseRef();
    if (!set_) continue;
    TEResource* resource = set_->textures[kSetTextures[n]].GetResource();
    if (resource && resource->IsKindOf(TRETextureResource::kClassId))
      static_cast<TRETextureResource*>(resource)->GetTexture(textures_[n]);
    if (!textures_[n].Get() && !missingLogged_[n]) {
      DebugWrite(kDebugWarning, kMissing[n]);
      missingLogged_[n] = 1;
    }
  }
}

void TKZSkydome::SetBandColours(const uint8_t bytes[kBands * kDirections * 4]) {
  std::copy(bytes, bytes + kBands * kDirections * 4, bandBytes);
  // Each band gets one column more than there are directions. The last one wraps to direction 0
  // through the remainder, so a blend from the last direction towards the next closes the circle
  // without a seam. The fourth byte of each entry is not used; alpha is always 1.
  for (int32_t band = 0; band < kBands; ++band)
    for (int32_t d = 0; d <= kDirections; ++d) {
      const uint8_t* c = &bandBytes[(band * kDirections + d % kDirections) * 4];
      bandColours[band * (kDirections + 1) + d] = {c[0] / 256.0f, c[1] / 256.0f, c[2] / 256.0f, 1.0f};
    }
}

// Takes the frame time in microseconds; t is the same in seconds.
void TKZSkydome::Update(int64_t frameTime) {
  const float t = static_cast<float>(frameTime) * 0.000001f;
  if (pending && HasDevice()) {
    LoadTextures();
    BuildMeshes();
    pending = 0;
  }
  // Radians, unlike the landscape angles, which DrawLayer converts from degrees. A speed of 0.01
  // turns the clouds by 0.03 in a second.
  farCloudsRotation += t * farCloudsSpeed * 3.0f;
  nearCloudsRotation += t * nearCloudsSpeed * 3.0f;
  // Falls by 5 a second and stops at 0, so a flash of intensity 1 stops lighting the clouds after
  // 0.2 s.
  if (flashIntensity > 0.0f) flashIntensity = std::max(flashIntensity - 5.0f * t, 0.0f);
  // Runs from the back so that erasing an entry does not shift one still to be visited.
  for (size_t n = lightnings_.size(); n-- > 0;) {
    auto* flash = lightnings_[n].As<TKZSkydomeLightning>();
    flash->remainingLife -= frameTime;
    flash->frameTimer -= frameTime;
    const int32_t total = flash->lightning ? flash->lightning->totalFrames : 0;
    // At most one frame per update, and the last frame stays up until the life runs out.
    if (flash->frameTimer <= 0 && flash->frameIndex < total - 1) {
      ++flash->frameIndex;
      flash->AdvanceFrame();
    }
    if (flash->remainingLife <= 0) lightnings_.erase(lightnings_.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// Adds one flash, or nothing when the pick fails or its lightning has no texture resource. The
// angle is in radians, with 0 pointing along +z.
void TKZSkydome::SpawnLightning(float intensity, const TEVector3& camera, TEObject* scene) {
  TKZThunderPick pick;
  if (!PickThunderLightning(set_, intensity, farCloudsRotation, &pick)) return;
  TKZThunderLightning* look = pick.lightning;
  const float angle = pick.angle, scale = pick.scale;
  const bool mirrored = pick.mirrored != 0;
  TEResource* resource = look->texture.GetResource();
  if (!resource) return;
  TERef made;
  made.Adopt(new TKZSkydomeLightning);
  auto* flash = made.As<TKZSkydomeLightning>();
  // Flashes scaled above 0.35 go in pass 1, in front of the far landscape; smaller ones go in pass
  // 0, behind it.
  flash->pass = scale > 0.35f ? 1 : 0;
  flash->angle = angle;
  flash->scale = scale;
  flash->mirrored = mirrored ? 1 : 0;
  flash->SetLightning(look);
  if (resource->IsKindOf(TRETextureResource::kClassId))
    static_cast<TRETextureResource*>(resource)->GetTexture(flash->texture);
  // The thunder sounds 30 m out on the flash's side: one entry of the
  // lightning's sound-event list.
  thunderPosition = {camera.x + 30.0f * std::sin(angle), camera.y, camera.z + 30.0f * std::cos(angle)};
  if (TEResource* sound = look->sound.settings.GetTarget(); sound && scene)
    PlaySceneSoundEvent(sound, scene, thunderPosition, false);
  // Life is the delay plus the fade, converted to microseconds: a 300 ms delay and a 200 ms fade
  // give 500,000, of which GetAlpha keeps the first 300,000 at full strength.
  flash->remainingLife = static_cast<int64_t>((look->fadeDelay + look->fadeDuration) * kLightningMilliseconds);
  flash->fadeLength = static_cast<int64_t>(look->fadeDuration * kLightningMilliseconds);
  flash->frameTimer = look->frameDuration;
  flash->frameIndex = 0;
  flash->AdvanceFrame();
  // One flash at a time lights the clouds: a new one takes over only if it is stronger than what
  // is left of the current one. Its direction is a quarter turn on from the flash's angle, so
  // angle 0 gives +x.
  if (look->skyLightingIntensity > flashIntensity) {
    flashDirection = {std::sin(angle + kSkyPi / 2.0f), 0.0f, std::cos(angle + kSkyPi / 2.0f)};
    flashIntensity = look->skyLightingIntensity;
  }
  lightnings_.push_back(std::move(made));
}

// Packs where a vertex lies in the band colour table into 32 bits: direction fraction in bits 0 to
// 7, band in 8 to 15, direction in 16 to 23, and the blend within the band in 24 to 31. The bit
// layout has to match what the far clouds' vertex program reads.
uint32_t TKZSkydome::EncodeFarCloudsVertex(float x, float y, float z) {
  int32_t band = 0, bandIntensity = 0;
  if (y < 0.12f) {
    band = 0, bandIntensity = 0;
  } else if (y < 0.45f) {
    // Each factor is the inverse of its band's height, so the blend runs from 0 towards 255 across
    // the band. A y of 0.3 gives band 1 and 255 * 0.18 / 0.33, cut to 139.
    band = 1, bandIntensity = static_cast<int32_t>(255.0f * (y - 0.12f) * 3.0303032f);
  } else if (y < 0.7f) {
    band = 2, bandIntensity = static_cast<int32_t>(255.0f * (y - 0.45f) * 4.0f);
  } else if (y < 0.9f) {
    band = 3, bandIntensity = static_cast<int32_t>(255.0f * (y - 0.7f) * 5.0000005f);
  } else {
    band = 3, bandIntensity = 254;
  }
  // Maps the angle from -pi..pi to 0..8, eight directions to the circle. An angle of pi / 8 gives
  // about 4.5: direction 4, fraction 127.
  const float d = (std::atan2(z, x) + kSkyPi) * 1.2732395f;
  const auto whole = static_cast<int32_t>(d);
  const auto fraction = static_cast<int32_t>(255.0f * (d - std::floor(d)));
  return static_cast<uint32_t>(fraction & 0xFF) | static_cast<uint32_t>(band & 0xFF) << 8 |
         static_cast<uint32_t>(whole & 0xFF) << 16 | static_cast<uint32_t>(bandIntensity & 0xFF) << 24;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// The set's mesh behind each layer.
constexpr int32_t kLayerMeshes[TKZSkydome::kLayerCount] = {
    TKZTerrainSet::kFarCloudsMesh, TKZTerrainSet::kFarLandscapeMesh, TKZTerrainSet::kNearCloudsMesh,
    TKZTerrainSet::kNearLandscapeMesh, TKZTerrainSet::kLandmarkMesh};
constexpr float kDegrees = kSkyPi / 180.0f;
// Blend modes: source alpha over inverse source alpha; source alpha onto one.
constexpr int32_t kBlendSourceAlphaOver = 1;
constexpr int32_t kBlendSourceAlphaAdd = 6;

// The world matrix, transposed, into vertex registers 16 to 18.
HRESULT WriteWorld(TREDevice* d, const TEMatrix4x4& world) {
  // Three registers are enough because an affine matrix's fourth column is constant; the
  // translation from row 3 lands in each register's w.
  TEVector4 rows[3];
  for (int32_t r = 0; r < 3; ++r) rows[r] = {world.m[0][r], world.m[1][r], world.m[2][r], world.m[3][r]};
  return d->SetVertexShaderConstants(16, rows, 3);
}

// Scale, then the turn about the Y axis, then the move; the order matters, since a move made
// earlier would be turned and scaled too.
TEMatrix4x4 Placement(float sx, float sy, float sz, float angle, const TEVector3& at) {
  TEMatrix4x4 world, rotation;
  MatrixIdentity(&world);
  MatrixScale(&world, sx, sy, sz);
  MatrixRotationY(&rotation, angle);
  MatrixMultiplyInPlace(rotation, &world);
  MatrixTranslate(&world, at.x, at.y, at.z);
  return world;
}

}  // namespace

// Fills one state record per block. The program ids are copied here, so the terrain shaders must
// have theirs before this call. Only the far clouds are opaque, lightning adds its light, and the
// other layers blend over what is behind them.
HRESULT TKZSkydome::CreateDeviceObjects(TREDevice* device) {
  TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  for (int32_t b = 0; b < kBlockCount; ++b) {
    TRERenderStateRecord& block = blocks_[b];
    InitRenderStateRecord(&block);
    const bool farClouds = b == kFarCloudsBlock;
    block.vertexShaderId = farClouds ? g_terrainShaders.skydomeVertex : g_terrainShaders.cloudsVertex;
    block.pixelShaderId = farClouds ? g_terrainShaders.skydomePixel : g_terrainShaders.cloudsPixel;
    block.blendMode = farClouds ? kBlendOff : b == kLightningBlock ? kBlendSourceAlphaAdd : kBlendSourceAlphaOver;
    // The landscapes and the landmark also drop nearly transparent pixels through the alpha test;
    // clouds and lightning keep their faint edges.
    const bool cutOut = b == kFarLandscapeBlock || b == kNearLandscapeBlock || b == kLandmarkBlock;
    block.alphaTestEnable = cutOut ? 1 : 0;
    if (cutOut) block.alphaReference = 0.05f;
    block.fogMode = kFogOff;
    block.cullMode = kCullNone;
    block.depthEnable = 1;
    block.depthWriteEnable = 0;
  }
  pending = 1;
  return 0;
}

void TKZSkydome::ReleaseDeviceObjects() {
  ReleaseMeshes();
  for (TERef& texture : textures_) texture.ReleaseRef();
  // The flashes themselves stay in the list and go on ageing; only their textures are let go.
  for (TERef& flash : lightnings_) flash.As<TKZSkydomeLightning>()->texture.ReleaseRef();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
}

void TKZSkydome::ReleaseMeshes() {
  for (LayerMesh& mesh : meshes_) mesh = LayerMesh();
  lightningPlane_ = LayerMesh();
}

// Fills a layer's mesh by sharing the resource's buffers. A missing resource, one of another class
// or one that yields no mesh returns 0 and leaves the output empty, which the draw methods skip;
// only a device failure is returned as an error.
HRESULT TKZSkydome::MakeLayerMesh(TEResource* resource, bool encodeFarClouds, LayerMesh* out) {
  if (!resource || !resource->IsKindOf(TREMeshResource::kClassId)) return 0;
  auto* source = static_cast<TREMeshResource*>(resource);
  TERef made;
  HRESULT result = source->GetMesh(made);
  auto* mesh = made.As<TREMesh>();
  if (result < 0 || !mesh) return result < 0 ? result : 0;
  out->vertexBuffer = mesh->vertexBuffer;
  out->indexBuffer = mesh->indexBuffer;
  out->declaration = mesh->declaration;
  out->vertexCount = mesh->vertexCount;
  out->primitiveCount = mesh->primitiveCount;
  out->strip = mesh->strip;
  const TREVertexFormat& format = source->vertices.GetFormat();
  const int32_t colourAt = format.OffsetOf(kElementColor), positionAt = format.OffsetOf(kElementPosition);
  TREDevice* device = source->GetReadyDevice();
  // Without a colour or position element the far clouds keep the shared buffer and are drawn with
  // the colours they came with.
  if (!encodeFarClouds || colourAt < 0 || positionAt < 0 || !device) return 0;
  // The far clouds carry their band and direction in their colours.
  TREVertexList encoded;
  // Encodes into a copy so that the resource's own vertices stay as loaded. Count, stride and
  // layout are unchanged, so the shared index buffer and declaration still fit the new vertex
  // buffer.
  encoded.CopyFrom(source->vertices);
  uint8_t* vertex = encoded.GetData();
  for (int32_t n = 0; n < encoded.GetCount(); ++n, vertex += encoded.GetStride()) {
    float p[3];
    std::memcpy(p, vertex + positionAt, sizeof p);
    const uint32_t value = EncodeFarCloudsVertex(p[0], p[1], p[2]);
    std::memcpy(vertex + colourAt, &value, sizeof value);
  }
  TERef buffer;
  result = device->CreateVertexBufferFromList(buffer, encoded, 0, 0);
  if (result < 0) return result;
  out->vertexBuffer = buffer;
  return 0;
}

// Stops at the first device failure. The lightning plane comes from the resource list instead of
// the set, so it is built even without a set.
HRESULT TKZSkydome::BuildMeshes() {
  ReleaseMeshes();
  if (!HasDevice()) return 0;
  HRESULT result = 0;
  for (int32_t layer = 0; layer < kLayerCount && result >= 0; ++layer)
    if (set_) result = MakeLayerMesh(set_->meshes[kLayerMeshes[layer]].GetResource(), layer == kFarClouds,
                                     &meshes_[layer]);
  if (result >= 0 && resources_) result = MakeLayerMesh(resources_->FindByName("LightningPlane"), false,
                                                        &lightningPlane_);
  return result;
}

// Stores plain pointers to the mesh's buffers in the block, so the mesh has to outlive its use;
// Render clears them at the end. Positive results count as success and come back as 0.
HRESULT TKZSkydome::DrawMesh(const LayerMesh& mesh, TRERenderStateRecord& block) {
  TREDevice* d = GetDevice();
  block.vertexBuffer = mesh.vertexBuffer.As<TREVertexBuffer>();
  block.indexBuffer = mesh.indexBuffer.As<TREIndexBuffer>();
  block.vertexDeclaration = mesh.declaration.As<TREVertexDeclaration>();
  // The programs after the states: the pixel program's variant follows them.
  TRERenderStateRecord states = block;
  states.vertexShaderId = states.pixelShaderId = -1;
  HRESULT result = d->ApplyStateBlock(states);
  d->SelectVertexShader(block.vertexShaderId, 1);
  d->SelectPixelShader(block.pixelShaderId, 1);
  if (result >= 0)
    result = d->DrawIndexedPrimitives(mesh.strip ? kPrimitiveTriangleStrip : kPrimitiveTriangleList, 0,
                                      mesh.vertexCount, 0, mesh.primitiveCount);
  return result < 0 ? result : 0;
}

HRESULT TKZSkydome::DrawLayer(int32_t layer, const TEVector3& eye, float farDistance) {
  static constexpr int32_t kBlocks[kLayerCount] = {kFarCloudsBlock, kFarLandscapeBlock, kNearCloudsBlock,
                                                   kNearLandscapeBlock, kLandmarkBlock};
  const LayerMesh& mesh = meshes_[layer];
  if (!mesh.indexBuffer.Get()) return 0;
  TREDevice* d = GetDevice();
  const float heights[kLayerCount] = {farCloudsHeight, farLandscapeHeight, nearCloudsHeight, nearLandscapeHeight,
                                      landmarkHeight};
  const float angles[kLayerCount] = {farCloudsRotation, farLandscapeAngle * kDegrees, nearCloudsRotation,
                                     nearLandscapeAngle * kDegrees, landmarkAngle * kDegrees};
  // The sky is scaled to 85% of the far distance and centred on the eye, so it moves with the
  // camera and is never approached.
  const float s = farDistance * 0.85f;
  // A height of 1 leaves the layer level with the eye and lower values sink it: at a far distance
  // of 1000, s is 850 and a height of 0 lowers it by 63.75.
  const TEVector3 at{eye.x, eye.y - s * (1.0f - heights[layer]) * 0.075f, eye.z};
  HRESULT result = WriteWorld(d, Placement(s, s, s, angles[layer], at));
  if (layer == kFarClouds) {
    const TEVector4 flash{flashDirection.x, 0.0f, flashDirection.z, flashIntensity};
    const TEVector4 pixel[2] = {skyValue, skyColour};
    // The table starts at register 40 and the flash sits at 86, so bands times (directions + 1)
    // may not pass 46.
    if (result >= 0) result = d->SetVertexShaderConstants(40, bandColours, kBands * (kDirections + 1));
    if (result >= 0) result = d->SetVertexShaderConstants(86, &flash, 1);
    if (result >= 0) result = d->SetPixelShaderConstants(0, pixel, 2);
  } else {
    // The same layout as a flash's frame, step then origin: here the whole texture. Register 40
    // also holds the start of the far clouds' table, so each draw has to write its own value.
    const TEVector4 whole{1.0f, 1.0f, 0.0f, 0.0f};
    if (result >= 0) result = d->SetVertexShaderConstants(40, &whole, 1);
    if (result >= 0) result = d->SetVertexShaderConstants(19, &layerColours[layer], 1);
  }
  TRERenderStateRecord& block = blocks_[kBlocks[layer]];
  block.textures[0] = textures_[layer].As<TRETexture>();
  return result < 0 ? result : DrawMesh(mesh, block);
}

HRESULT TKZSkydome::DrawLightnings(uint8_t pass, const TEVector3& eye, float farDistance) {
  if (!lightningPlane_.indexBuffer.Get()) return 0;
  TREDevice* d = GetDevice();
  const float o = farDistance * 0.85f;
  for (const TERef& held : lightnings_) {
    const auto* flash = held.As<TKZSkydomeLightning>();
    if (flash->pass != pass) continue;
    const TEVector4 colour{1.0f, 1.0f, 1.0f, flash->GetAlpha()};
    // Larger flashes sit higher so that they rise with their size: with a far landscape height of
    // 1, a scale of 0.5 puts the plane 24 above the eye.
    const TEVector3 at{eye.x, eye.y - (farLandscapeHeight - 30.0f * flash->scale - 10.0f), eye.z};
    const TEVector4 frame{flash->stepU, flash->stepV, flash->originU, flash->originV};
    HRESULT result = WriteWorld(d, Placement(o, o * flash->scale, o * flash->scale, flash->angle, at));
    if (result >= 0) result = d->SetVertexShaderConstants(40, &frame, 1);
    if (result >= 0) result = d->SetVertexShaderConstants(19, &colour, 1);
    blocks_[kLightningBlock].textures[0] = flash->texture.As<TRETexture>();
    if (result >= 0) result = DrawMesh(lightningPlane_, blocks_[kLightningBlock]);
    if (result < 0) return result;
  }
  return 0;
}

// A null eye means the camera's own position; the far distance comes from the camera either way.
// After a failure the remaining draws are skipped, but the clean-up below still runs.
HRESULT TKZSkydome::Render(const TEVector3* eye, TRERenderer* renderer) {
  TREDevice* d = GetDevice();
  if (!active || !d || !renderer || !renderer->camera) return 0;
  const TEVector3 from = eye ? *eye : renderer->camera->GetPosition();
  const float farDistance = renderer->camera->GetFar();
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  HRESULT result = DrawLayer(kFarClouds, from, farDistance);
  if (result >= 0) result = DrawLightnings(0, from, farDistance);
  if (result >= 0) result = DrawLayer(kFarLandscape, from, farDistance);
  if (result >= 0) result = DrawLightnings(1, from, farDistance);
  for (int32_t layer : {kNearClouds, kNearLandscape, kLandmark})
    if (result >= 0) result = DrawLayer(layer, from, farDistance);
  // The blocks hold no references, so their pointers are cleared before the meshes or textures
  // behind them can be released.
  for (TRERenderStateRecord& block : blocks_) {
    block.vertexBuffer = nullptr, block.indexBuffer = nullptr, block.vertexDeclaration = nullptr;
    block.textures[0] = nullptr;
  }
  const HRESULT reset = d->ResetStates();
  // A drawing failure takes precedence over one from the reset.
  return result < 0 ? result : reset < 0 ? reset : 0;
}
