#include "kz/Terrain/KZSkydome.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "kz/Effects/KZSoundEvents.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Resources/RETextureResource.h"

namespace {

constexpr float kSkyPi = 3.14159265f;
// Milliseconds to microseconds as the lightnings time them.
constexpr double kLightningMilliseconds = 1000.0001;

template <class T>
T* AsSkyObject(TEObject* object) {
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

}  // namespace

void TKZSkydomeLightning::SetLightning(TKZThunderLightning* shown) {
  lightningRef_ = shown;
  lightning = shown;
}

void TKZSkydomeLightning::AdvanceFrame() {
  const int32_t frameDuration = lightning ? lightning->frameDuration : 0;
  const int32_t wide = std::max(lightning ? lightning->framesWide : 1, 1);
  const int32_t total = std::max(lightning ? lightning->totalFrames : 1, 1);
  frameTimer += static_cast<int64_t>(frameDuration * kLightningMilliseconds);
  const int32_t rows = (total + wide - 1) / wide;
  const float e = 1.0f / static_cast<float>(wide);
  const int32_t row = frameIndex / wide;
  const int32_t column = frameIndex - wide * row;
  originU = e * static_cast<float>(column);
  stepV = 1.0f / static_cast<float>(rows);
  originV = stepV * static_cast<float>(row);
  stepU = e;
  if (mirrored) {
    stepU = -e;
    originU += e;
  }
}

float TKZSkydomeLightning::GetAlpha() const {
  if (remainingLife >= fadeLength) return 1.0f;
  if (remainingLife < 0 || fadeLength <= 0) return 0.0f;
  return static_cast<float>(remainingLife) / static_cast<float>(fadeLength);
}

TKZSkydome::TKZSkydome() {
  for (uint8_t& b : bandBytes) b = 0xFF;
  for (TEVector4& c : bandColours) c = {255.0f / 256.0f, 255.0f / 256.0f, 255.0f / 256.0f, 1.0f};
}

void TKZSkydome::SetTerrainSet(TKZTerrainSet* set) {
  set_ = set;
  thunderRangeTotal = 0.0f;
  if (set)
    for (int32_t n = 0; n < set->thunderRanges.GetCount(); ++n)
      if (auto* range = AsSkyObject<TKZThunderRange>(set->thunderRanges.GetItem(n)))
        thunderRangeTotal += std::fabs(range->thunderRange);
  for (uint8_t& logged : missingLogged_) logged = 0;
  pending = 1;
}

void TKZSkydome::LoadTextures() {
  static constexpr int32_t kSetTextures[kLayerCount] = {TKZTerrainSet::kFarClouds, TKZTerrainSet::kFarLandscape,
                                                        TKZTerrainSet::kNearClouds, TKZTerrainSet::kNearLandscape,
                                                        TKZTerrainSet::kLandmark};
  static constexpr const char* kMissing[kLayerCount] = {"SkyHemisphere missing!", "SkyHorizon missing!",
                                                        "SkyClouds missing!", "SkyLandscape missing!",
                                                        "SkyLandmark missing!"};
  for (int32_t n = 0; n < kLayerCount; ++n) {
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
  for (int32_t band = 0; band < kBands; ++band)
    for (int32_t d = 0; d <= kDirections; ++d) {
      const uint8_t* c = &bandBytes[(band * kDirections + d % kDirections) * 4];
      bandColours[band * (kDirections + 1) + d] = {c[0] / 256.0f, c[1] / 256.0f, c[2] / 256.0f, 1.0f};
    }
}

void TKZSkydome::Update(int64_t frameTime) {
  const float t = static_cast<float>(frameTime) * 0.000001f;
  if (pending && HasDevice()) {
    LoadTextures();
    pending = 0;
  }
  farCloudsRotation += t * farCloudsSpeed * 3.0f;
  nearCloudsRotation += t * nearCloudsSpeed * 3.0f;
  if (flashIntensity > 0.0f) flashIntensity = std::max(flashIntensity - 5.0f * t, 0.0f);
  for (size_t n = lightnings_.size(); n-- > 0;) {
    auto* flash = lightnings_[n].As<TKZSkydomeLightning>();
    flash->remainingLife -= frameTime;
    flash->frameTimer -= frameTime;
    const int32_t total = flash->lightning ? flash->lightning->totalFrames : 0;
    if (flash->frameTimer <= 0 && flash->frameIndex < total - 1) {
      ++flash->frameIndex;
      flash->AdvanceFrame();
    }
    if (flash->remainingLife <= 0) lightnings_.erase(lightnings_.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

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
  flash->remainingLife = static_cast<int64_t>((look->fadeDelay + look->fadeDuration) * kLightningMilliseconds);
  flash->fadeLength = static_cast<int64_t>(look->fadeDuration * kLightningMilliseconds);
  flash->frameTimer = look->frameDuration;
  flash->frameIndex = 0;
  flash->AdvanceFrame();
  if (look->skyLightingIntensity > flashIntensity) {
    flashDirection = {std::sin(angle + kSkyPi / 2.0f), 0.0f, std::cos(angle + kSkyPi / 2.0f)};
    flashIntensity = look->skyLightingIntensity;
  }
  lightnings_.push_back(std::move(made));
}

uint32_t TKZSkydome::EncodeFarCloudsVertex(float x, float y, float z) {
  int32_t band = 0, bandIntensity = 0;
  if (y < 0.12f) {
    band = 0, bandIntensity = 0;
  } else if (y < 0.45f) {
    band = 1, bandIntensity = static_cast<int32_t>(255.0f * (y - 0.12f) * 3.0303032f);
  } else if (y < 0.7f) {
    band = 2, bandIntensity = static_cast<int32_t>(255.0f * (y - 0.45f) * 4.0f);
  } else if (y < 0.9f) {
    band = 3, bandIntensity = static_cast<int32_t>(255.0f * (y - 0.7f) * 5.0000005f);
  } else {
    band = 3, bandIntensity = 254;
  }
  const float d = (std::atan2(z, x) + kSkyPi) * 1.2732395f;
  const auto whole = static_cast<int32_t>(d);
  const auto fraction = static_cast<int32_t>(255.0f * (d - std::floor(d)));
  return static_cast<uint32_t>(fraction & 0xFF) | static_cast<uint32_t>(band & 0xFF) << 8 |
         static_cast<uint32_t>(whole & 0xFF) << 16 | static_cast<uint32_t>(bandIntensity & 0xFF) << 24;
}
