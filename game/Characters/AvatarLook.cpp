#include "game/Characters/AvatarLook.h"

#include <algorithm>

#include "game/Characters/AvatarResource.h"
#include "render/Models/REModelResource.h"

uint32_t PackAvatarColor(const float channels[4]) {
  uint32_t packed = 0;
  for (int32_t i = 0; i < 4; ++i) {
    // NaN and values outside [0, 1] are held to the range: the conversion
    // must stay defined.
    const float value = channels[i] >= 0.0f ? std::min(channels[i], 1.0f) : 0.0f;
    packed |= static_cast<uint32_t>(value * 255.0f) << (8 * i);
  }
  return packed;
}

void UnpackAvatarColor(uint32_t color, float channels[4]) {
  for (int32_t i = 0; i < 4; ++i) channels[i] = static_cast<float>((color >> (8 * i)) & 0xFFu) / 255.0f;
}

void AvatarLook::Reset() {
  baseModel.ReleaseRef();
  spikeModel.ReleaseRef();
  skinModel.ReleaseRef();
  armorModel.ReleaseRef();
  bannerModel.ReleaseRef();
  levelMultimedia.ReleaseRef();
  skinColor = 0;
  armorColor = 0;
  bannerColor = 0;
  itemColor = kResetItemColor;
}

void CopyAvatarLook(AvatarLook* to, const AvatarLook& from) {
  if (to && to != &from) *to = from;
}

namespace {

constexpr int32_t kColorKinds = 4;  // skin, armour, item, banner

struct ColorKey {
  float fraction;
  float channels[4];
};

float LevelFraction(const TAvatarCorruptionLevelAttr* level) { return level->corruptionPercent * 0.01f; }

const TAvatarCorruptionColor& ColorOfKind(const TAvatarCorruptionLevelAttr* level, int32_t kind) {
  switch (kind) {
    case 0:
      return level->skinColor;
    case 1:
      return level->armorColor;
    case 2:
      return level->itemColor;
    default:
      return level->bannerColor;
  }
}

void SetKey(const TAvatarCorruptionLevelAttr* level, int32_t kind, float fallback, ColorKey* key) {
  if (!level) {
    *key = ColorKey{fallback, {1.0f, 1.0f, 1.0f, 1.0f}};
    return;
  }
  key->fraction = LevelFraction(level);
  UnpackAvatarColor(ColorOfKind(level, kind).color, key->channels);
}

void Interpolate(const ColorKey& low, const ColorKey& high, float e, float out[4]) {
  const float t = low.fraction == high.fraction ? 1.0f : (e - low.fraction) / (high.fraction - low.fraction);
  for (int32_t i = 0; i < 4; ++i) {
    const float a = low.channels[i];
    const float b = high.channels[i];
    out[i] = std::clamp(a + t * (b - a), std::min(a, b), std::max(a, b));
  }
}

uint32_t PackOpaque(float channels[4]) {
  channels[3] = 1.0f;
  return PackAvatarColor(channels);
}

}  // namespace

int32_t ComputeAvatarLook(TAvatarR* resource, AvatarLook* look, float corruption, int32_t armorIndex,
                          const float bannerColor[4]) {
  if (!look) return -1;
  look->Reset();
  if (!resource) return -1;
  const TAvatarCorruptionLevelAttrList& levels = resource->corruption.levels;
  const int32_t count = levels.GetCount();
  if (count == 0) return -1;
  const float e = std::clamp(corruption, 0.0f, 1.0f);

  const bool hasArmor = armorIndex >= 1 && armorIndex <= TAvatarArmorSet::kLevels;
  TAvatarArmorSetLevelAttr* armorLevel = hasArmor ? &resource->armor.levels[armorIndex - 1] : nullptr;

  // The bracket: c the first level at or above E, n the one below (n = c on
  // an exact match or at the first level); both the last when none reaches
  // E. One walk finds it with the colour keys: for each kind the last valid
  // colour at or below n and the first at or above c.
  const TAvatarCorruptionLevelAttr* lowKeys[kColorKinds] = {};
  const TAvatarCorruptionLevelAttr* highKeys[kColorKinds] = {};
  int32_t highMissing = kColorKinds;
  int32_t upper = -1;
  TAvatarCorruptionLevelAttr* lowerLevel = nullptr;
  TAvatarCorruptionLevelAttr* previous = nullptr;
  for (int32_t i = 0; i < count && highMissing > 0; ++i) {
    TAvatarCorruptionLevelAttr* level = levels.GetLevel(i);
    if (upper < 0) {
      const bool reaches = level && LevelFraction(level) >= e;
      const bool exact = reaches && (LevelFraction(level) == e || i == 0);
      // Below the bracket, and c itself on an exact match, can be low keys.
      if (level && (!reaches || exact))
        for (int32_t kind = 0; kind < kColorKinds; ++kind)
          if (ColorOfKind(level, kind).valid) lowKeys[kind] = level;
      if (!reaches) {
        previous = level;
        continue;
      }
      upper = i;
      lowerLevel = exact ? level : previous;
    }
    if (!level) continue;
    for (int32_t kind = 0; kind < kColorKinds; ++kind)
      if (!highKeys[kind] && ColorOfKind(level, kind).valid) {
        highKeys[kind] = level;
        --highMissing;
      }
  }
  if (upper < 0) {
    // None reaches E: both ends are the last level.
    lowerLevel = levels.GetLevel(count - 1);
    for (int32_t kind = 0; lowerLevel && kind < kColorKinds; ++kind)
      if (ColorOfKind(lowerLevel, kind).valid) highKeys[kind] = lowerLevel;
  }

  // Spike and banner models; a spike index outside 0..5 (data read from
  // packs is not clamped) gives neither.
  if (armorLevel && lowerLevel && lowerLevel->spikeModelIndex >= 0 &&
      lowerLevel->spikeModelIndex < TAvatarSpikeAttrs::kSpikeLevels) {
    TAvatarSpikeModelAttrs& spikes =
        resource->corruption.spikeDependencies.armorLevels[armorIndex - 1].levels[lowerLevel->spikeModelIndex];
    look->spikeModel = ModelTarget(spikes.spikeModel);
    look->bannerModel = ModelTarget(spikes.bannerModel);
  }

  TREModelResource* body = resource->GetBodyModel();
  look->baseModel = body;
  TREModelResource* skin = armorLevel ? ModelTarget(armorLevel->skinModel) : nullptr;
  look->skinModel = skin ? skin : body;
  if (armorLevel) look->armorModel = ModelTarget(armorLevel->armorModel);

  ColorKey low[kColorKinds];
  ColorKey high[kColorKinds];
  for (int32_t kind = 0; kind < kColorKinds; ++kind) {
    SetKey(lowKeys[kind], kind, 0.0f, &low[kind]);
    SetKey(highKeys[kind], kind, 1.0f, &high[kind]);
  }
  float channels[4];
  Interpolate(low[0], high[0], e, channels);
  look->skinColor = PackOpaque(channels);
  Interpolate(low[1], high[1], e, channels);
  look->armorColor = PackOpaque(channels);
  Interpolate(low[2], high[2], e, channels);
  look->itemColor = PackOpaque(channels);
  Interpolate(low[3], high[3], e, channels);
  for (int32_t i = 0; i < 3; ++i) channels[i] *= bannerColor[i];
  channels[3] = bannerColor[3];
  look->bannerColor = PackAvatarColor(channels);

  if (lowerLevel) look->levelMultimedia = &lowerLevel->multimedia;
  return 0;
}
