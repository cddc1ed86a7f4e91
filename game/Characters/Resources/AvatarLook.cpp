#include "game/Characters/Resources/AvatarLook.h"

#include <algorithm>
#include <typeinfo>

#include "game/Characters/Resources/AvatarResource.h"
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

namespace {

// The 256 byte values over 255, divided once when compiling: the same
// correctly rounded quotients as dividing on each call.
struct ChannelTable {
  float values[256];
  constexpr ChannelTable() : values{} {
    for (int32_t i = 0; i < 256; ++i) values[i] = static_cast<float>(i) / 255.0f;
  }
};
constexpr ChannelTable kChannelValues;

}  // namespace

void UnpackAvatarColor(uint32_t color, float channels[4]) {
  for (int32_t i = 0; i < 4; ++i) channels[i] = kChannelValues.values[(color >> (8 * i)) & 0xFFu];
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

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A key of the interpolation: its fraction and its channels, read where they
// lie (copying them through a stack record costs more than the rest).
struct ColorKey {
  float fraction;
  const float* channels;
};

// The entry as a level. Every look walks the levels, so an entry of exactly
// the level class is recognised from its type info alone; derived classes go
// through the virtual kind check.
TAvatarCorruptionLevelAttr* LevelAt(const TAvatarCorruptionLevelAttrList& levels, int32_t index) {
  TEObject* item = levels.GetItem(index);
  if (!item) return nullptr;
  if (typeid(*item) == typeid(TAvatarCorruptionLevelAttr)) return static_cast<TAvatarCorruptionLevelAttr*>(item);
  return item->IsKindOf(TAvatarCorruptionLevelAttr::kClassId) ? static_cast<TAvatarCorruptionLevelAttr*>(item)
                                                               : nullptr;
}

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

// Bit k set when the level's colour of kind k is valid.
uint32_t ValidKinds(const TAvatarCorruptionLevelAttr* level) {
  return static_cast<uint32_t>(level->skinColor.valid != 0) | static_cast<uint32_t>(level->armorColor.valid != 0) << 1 |
         static_cast<uint32_t>(level->itemColor.valid != 0) << 2 | static_cast<uint32_t>(level->bannerColor.valid != 0) << 3;
}

// Each kind whose colour is valid in the level takes it as its key.
void TakeKeys(const TAvatarCorruptionLevelAttr* level, uint32_t kinds, const TAvatarCorruptionLevelAttr* keys[kColorKinds]) {
  for (int32_t kind = 0; kind < kColorKinds; ++kind)
    if (kinds >> kind & 1u) keys[kind] = level;
}

// From the level at `first` onwards, each kind takes the first level whose
// colour of that kind is valid.
void FindHighKeys(const TAvatarCorruptionLevelAttrList& levels, int32_t first, const TAvatarCorruptionLevelAttr* level,
                  const TAvatarCorruptionLevelAttr* keys[kColorKinds]) {
  uint32_t missing = (1u << kColorKinds) - 1;
  for (int32_t i = first;;) {
    if (level) {
      const uint32_t found = ValidKinds(level) & missing;
      TakeKeys(level, found, keys);
      missing &= ~found;
    }
    if (missing == 0 || ++i >= levels.GetCount()) return;
    level = LevelAt(levels, i);
  }
}

// `storage` receives the unpacked colour the key then points at.
void SetKey(const TAvatarCorruptionLevelAttr* level, int32_t kind, float fallback, float storage[4], ColorKey* key) {
  if (!level) {
    *key = ColorKey{fallback, kWhite};
    return;
  }
  UnpackAvatarColor(ColorOfKind(level, kind).color, storage);
  *key = ColorKey{LevelFraction(level), storage};
}

void SetRowKey(const TAvatarCorruptionResource::LookRow* rows, int32_t index, int32_t kind, float fallback,
               ColorKey* key) {
  *key = index < 0 ? ColorKey{fallback, kWhite} : ColorKey{rows[index].fraction, rows[index].channels[kind]};
}

void Interpolate(const ColorKey& low, const ColorKey& high, float e, float out[4]) {
  const float t = low.fraction == high.fraction ? 1.0f : (e - low.fraction) / (high.fraction - low.fraction);
  for (int32_t i = 0; i < 4; ++i) {
    const float a = low.channels[i];
    const float b = high.channels[i];
    out[i] = std::clamp(a + t * (b - a), std::min(a, b), std::max(a, b));
  }
}


}  // namespace

int32_t ComputeAvatarLook(TAvatarR* resource, AvatarLook* look, float corruption, int32_t armorIndex,
                          const float bannerColor[4]) {
  if (!look) return -1;
  const int32_t count = resource ? resource->corruption.levels.GetCount() : 0;
  if (count == 0) {
    look->Reset();
    return -1;
  }
  const TAvatarCorruptionLevelAttrList& levels = resource->corruption.levels;
  const float e = std::clamp(corruption, 0.0f, 1.0f);

  const bool hasArmor = armorIndex >= 1 && armorIndex <= TAvatarArmorSet::kLevels;
  TAvatarArmorSetLevelAttr* armorLevel = hasArmor ? &resource->armor.levels[armorIndex - 1] : nullptr;

  // The bracket: c the first level at or above E, n the entry before it (n =
  // c on an exact match or at the first level); both the last entry when
  // none reaches E. For each colour kind the low key is the last valid colour
  // at or below n, the high key the first at or above c.
  ColorKey low[kColorKinds];
  ColorKey high[kColorKinds];
  float unpacked[kColorKinds][2][4];  // the keys' colours when read from the levels
  TAvatarCorruptionLevelAttr* lowerLevel = nullptr;
  const TAvatarCorruptionResource::LookRow* lowerRow = nullptr;  // with its models, when the rows hold them
  const TAvatarCorruptionResource::LookRow* rows = resource->corruption.CurrentLookRows();
  if (rows) {
    // The rows name the keys of every entry: a search over the fractions and
    // an index per kind. A row that is not a level has fraction -infinity.
    int32_t upper = 0;
    while (upper < count && !(rows[upper].fraction >= e)) ++upper;
    const bool exact = upper == count || upper == 0 || rows[upper].fraction == e;
    if (upper == count) upper = count - 1;
    const int32_t lower = exact ? upper : upper - 1;
    lowerLevel = rows[lower].level;
    lowerRow = &rows[lower];
    for (int32_t kind = 0; kind < kColorKinds; ++kind) {
      SetRowKey(rows, rows[lower].lowUpTo[kind], kind, 0.0f, &low[kind]);
      SetRowKey(rows, rows[upper].highFrom[kind], kind, 1.0f, &high[kind]);
    }
  } else {
    // One walk of the levels: those below c hand their valid colours to the
    // low keys as it passes them, then the high keys are sought from c on.
    const TAvatarCorruptionLevelAttr* lowKeys[kColorKinds] = {};
    const TAvatarCorruptionLevelAttr* highKeys[kColorKinds] = {};
    TAvatarCorruptionLevelAttr* previous = nullptr;  // the entry before, when a level
    int32_t upper = 0;
    for (; upper < count; ++upper) {
      TAvatarCorruptionLevelAttr* level = LevelAt(levels, upper);
      if (level) {
        const float fraction = LevelFraction(level);
        if (fraction >= e) {
          const bool exact = fraction == e || upper == 0;
          if (exact) TakeKeys(level, ValidKinds(level), lowKeys);
          lowerLevel = exact ? level : previous;
          FindHighKeys(levels, upper, level, highKeys);
          break;
        }
        TakeKeys(level, ValidKinds(level), lowKeys);
      }
      previous = level;
    }
    if (upper == count) {
      // None reaches E: the last entry is both ends, the high keys its own.
      lowerLevel = previous;
      if (lowerLevel) TakeKeys(lowerLevel, ValidKinds(lowerLevel), highKeys);
    }
    for (int32_t kind = 0; kind < kColorKinds; ++kind) {
      SetKey(lowKeys[kind], kind, 0.0f, unpacked[kind][0], &low[kind]);
      SetKey(highKeys[kind], kind, 1.0f, unpacked[kind][1], &high[kind]);
    }
  }

  // Spike and banner models; a spike index outside 0..5 (data read from
  // packs is not clamped) gives neither. The rows keep the targets they
  // were built with (the index of then, the links' targets checked).
  TREModelResource* spikeModel = nullptr;
  TREModelResource* bannerModel = nullptr;
  const bool rowModels = lowerRow && resource->corruption.owner == resource;
  if (armorLevel && lowerLevel && lowerLevel->spikeModelIndex >= 0 &&
      lowerLevel->spikeModelIndex < TAvatarSpikeAttrs::kSpikeLevels) {
    if (rowModels && lowerRow->spikeIndex == lowerLevel->spikeModelIndex) {
      spikeModel = lowerRow->spikeModels[armorIndex - 1].Current();
      bannerModel = lowerRow->bannerModels[armorIndex - 1].Current();
    } else {
      TAvatarSpikeModelAttrs& spikes =
          resource->corruption.spikeDependencies.armorLevels[armorIndex - 1].levels[lowerLevel->spikeModelIndex];
      spikeModel = ModelTarget(spikes.spikeModel);
      bannerModel = ModelTarget(spikes.bannerModel);
    }
  }
  const TAvatarCorruptionResource::LookModels* models = rowModels ? &resource->corruption.lookModels : nullptr;
  TREModelResource* body = models ? models->body.Current() : resource->GetBodyModel();
  TREModelResource* skin = nullptr;
  TREModelResource* armorModel = nullptr;
  if (armorLevel) {
    skin = models ? models->skin[armorIndex - 1].Current() : ModelTarget(armorLevel->skinModel);
    armorModel = models ? models->armor[armorIndex - 1].Current() : ModelTarget(armorLevel->armorModel);
  }

  // Every field is set, so the look ends as a reset look filled in; a
  // reference already held is kept, not released and taken again.
  look->baseModel = body;
  look->spikeModel = spikeModel;
  look->skinModel = skin ? skin : body;
  look->armorModel = armorModel;
  look->bannerModel = bannerModel;
  look->levelMultimedia = lowerLevel ? &lowerLevel->multimedia : nullptr;

  // Skin, armour and item colours are opaque; the banner's is tinted by the
  // banner colour and takes its alpha.
  uint32_t packed[kColorKinds];
  for (int32_t kind = 0; kind < kColorKinds; ++kind) {
    float channels[4];
    Interpolate(low[kind], high[kind], e, channels);
    if (kind == 3) {
      for (int32_t i = 0; i < 3; ++i) channels[i] *= bannerColor[i];
      channels[3] = bannerColor[3];
    } else {
      channels[3] = 1.0f;
    }
    packed[kind] = PackAvatarColor(channels);
  }
  look->skinColor = packed[0];
  look->armorColor = packed[1];
  look->itemColor = packed[2];
  look->bannerColor = packed[3];
  return 0;
}
