/*
 * Holds the persistence, editing and preparation of one particle description. SerializeFields
 * moves the stored fields, and PrepareLinks then converts older values, resolves the events and
 * derives the rates and colour deltas, which are not stored. AccessProperty exposes the same
 * fields by name and derives those values again after an edit of a colour or of the image, colour
 * or fade time. IsEndless and EffectiveLife work from the stored fields alone and use none of the
 * derived ones.
 */
#include "effects/FXParticleSettings.h"

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {

constexpr uint32_t kTypeFloat = 0x400201;
constexpr uint32_t kTypeColor = 0x400207;
constexpr uint32_t kTypeFadeMode = 0x73000d;
constexpr uint32_t kTypeMoveMode = 0x73000e;
constexpr uint32_t kTypeAnimationMode = 0x73000f;
constexpr uint32_t kTypeBlendMode = 0x730019;
constexpr uint32_t kTypeParticleType = 0x73001a;

// A time of 0 gives a rate of 0 instead of an infinite one; 0.1 seconds gives 10 per second.
float Reciprocal(float time) { return time != 0.0f ? 1.0f / time : 0.0f; }

// Signed, so that the difference of two channels can be negative.
int32_t Channel(uint32_t colour, int32_t shift) { return static_cast<int32_t>((colour >> shift) & 0xFFu); }

}  // namespace

TFXParticleSettings::TFXParticleSettings() = default;

void TFXParticleSettings::SerializeFields(TEStorageStream* stream) {
  TFXAbstractSettings::SerializeFields(stream);
  stream->SerializeUIntDefault(colorMin, 0xffffff, 58);
  stream->SerializeUIntDefault(colorMax, 0xffffff, 69);
  stream->SerializeFloatDefault(colorTime, 0.0f, 67);
  stream->SerializeEnumDefault(&colorMode, 4, 0, 68);
  stream->SerializeFloatDefault(fadeMin, 1.0f, 56);
  stream->SerializeFloatDefault(fadeMax, 1.0f, 57);
  stream->SerializeFloatDefault(fadeTime, 0.0f, 53);
  stream->SerializeEnumDefault(&fadeMode, 4, kFadeRandom, 55);
  // Both image indices default to -1, and IsEndless does not count a particle with a negative
  // imageMin as endless by its own time.
  stream->SerializeIntDefault(imageMin, -1, 52);
  stream->SerializeIntDefault(imageMax, -1, 59);
  stream->SerializeFloatDefault(imageTime, 0.1f, 62);
  stream->SerializeEnumDefault(&imageMode, 4, 0, 60);
  stream->SerializeFloatDefault(sizeTime, 0.0f, 61);
  stream->SerializeEmbedded(&events, this, 50);
  stream->SerializeBytes(&spare1, 12, 65, "fff");
  stream->SerializeBytes(&spare2, 12, 66, "fff");
  stream->SerializeEnumDefault(&blendMode, 4, 0, 71);
  stream->SerializeEnumDefault(&particleType, 4, kFlat, 72);
  stream->SerializeFloatDefault(maxCullDistance, 100.0f, 70);
  stream->SerializeFloatDefault(farCullDistance, 40.0f, 64);
  stream->SerializeFloatDefault(nearCullDistance, 20.0f, 63);
}

void TFXParticleSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFXAbstractSettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // A float whose set runs `after` with the value before it.
  auto floatThen = [&](const char* name, const char* description, float* field, auto after) {
    // When Declare refuses, the field stays untouched and Answered is not called, so the remaining
    // properties can still be tried.
    if (!answer.Declare(name, description, kTypeFloat)) return;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(*field));
    } else {
      // Kept before the write because the SizeX callbacks compare it with SizeY.
      const float before = *field;
      *field = FloatFromPropertyWord(answer.Word());
      // Runs on a set only; reading a property changes nothing.
      after(before);
    }
    answer.Answered();
  };
  auto colourThen = [&](const char* name, const char* description, uint32_t* field) {
    if (!answer.Declare(name, description, kTypeColor)) return;
    if (answer.IsGet()) {
      answer.SetWord(*field);
    } else {
      *field = static_cast<uint32_t>(answer.Word()) & 0xFFFFFFu;
      // The deltas depend on both colours, so a change to either end needs them derived again. The
      // mask above has already dropped everything over the low 24 bits.
      PrepareRates();
    }
    answer.Answered();
  };
  const auto rates = [this](float) { PrepareRates(); };
  answer.Enum("Move Mode", "Position=XYZ in 3D space, Angle = 2D Angle+Radius+Height, 3D Angle=3D Angles+Radius",
              kTypeMoveMode, &moveMode);
  // One axis of a vector property group: six names with their descriptions, and the vector
  // component they all address.
  struct Axis {
    const char* names[6];
    const char* descriptions[6];
    float TEVector3::*component;
  };
  static const Axis kAxes[3] = {
      {{"X/Ax", "X (+-)", "vX", "vX (+-)", "aX", "aX (+-)"},
       {"X position when in XYZ MoveMode, AngleY when in Angle or 3D Angle mode", "", "X velocity", "",
        "X acceleration", ""},
       &TEVector3::x},
      {{"Y/Az", "Y (+-)", "vY", "vY (+-)", "aY", "aY (+-)"},
       {"Y position when in XYZ or Angle MoveModes, AngleZ when in 3D Angle mode", "", "Y velocity", "",
        "Y acceleration", ""},
       &TEVector3::y},
      {{"Z/R", "Z (+-)", "vZ", "vZ (+-)", "aZ", "aZ (+-)"},
       {"Z position when in XYZ MoveMode, Radius when in Angle or 3D Angle mode", "", "Z velocity", "",
        "Z acceleration", ""},
       &TEVector3::z},
  };
  // The order must match the names in kAxes, because the index alone pairs them: value, spread,
  // velocity, its spread, acceleration, its spread. For example, the second axis with i = 2 ties
  // "vY" to velocity.y.
  TEVector3* const motion[6] = {&position, &positionDelta, &velocity, &velocityDelta, &acceleration, &accelerationDelta};
  for (const Axis& axis : kAxes)
    for (int32_t i = 0; i < 6; ++i) answer.Float(axis.names[i], axis.descriptions[i], &(motion[i]->*axis.component));
  static const Axis kAngles[3] = {
      {{"AngleX/Angle", "AngleX (+-)", "vAngleX", "vAngleX (+-)", "aAngleX", "aAngleX (+-)"},
       {"X angle of rotation for the particle image or the only Angle when ParticleType is Flat", "",
        "X angle velocity", "", "X angle acceleration", ""},
       &TEVector3::x},
      {{"AngleY", "AngleY (+-)", "vAngleY", "vAngleY (+-)", "aAngleY", "aAngleY (+-)"},
       {"Y angle of rotation for the particle image, used only if ParticleType is not Flat", "", "Y angle velocity",
        "", "Y angle acceleration", ""},
       &TEVector3::y},
      {{"AngleZ", "AngleZ (+-)", "vAngleZ", "vAngleZ (+-)", "aAngleZ", "aAngleZ (+-)"},
       {"Z angle of rotation for the particle image, used only if ParticleType is not Flat", "", "Z angle velocity",
        "", "Z angle acceleration", ""},
       &TEVector3::z},
  };
  // Paired with kAngles by index in the same way: the third axis with i = 5 ties "aAngleZ (+-)" to
  // angleAccelerationDelta.z.
  TEVector3* const turning[6] = {&angle,         &angleDelta,        &angleVelocity,
                                 &angleVelocityDelta, &angleAcceleration, &angleAccelerationDelta};
  for (const Axis& axis : kAngles)
    for (int32_t i = 0; i < 6; ++i) answer.Float(axis.names[i], axis.descriptions[i], &(turning[i]->*axis.component));
  answer.Float("Min Detail (0-1)", "& of particles that must always be drawn (Set for Starter particle only)",
               &minDetail);
  answer.Int("MaxParticles", "Maximum particles the FX can allocate (Set for Starter particle only, 0=system default)",
             &maxParticles);
  answer.Enum("Size Mode", "Sets how the particle size animates", kTypeAnimationMode, &sizeMode);
  // SizeY follows SizeX while the two were equal.
  floatThen("SizeX Min", "Minimum particle size", &sizeXMin, [this](float before) {
    // Clamped before the copy below, so SizeY never receives a negative value from here. With both
    // at 2, setting SizeX to -1 leaves both at 0; had SizeY been 3, it would stay 3.
    if (sizeXMin < 0.0f) sizeXMin = 0.0f;
    if (sizeYMin == before) sizeYMin = sizeXMin;
  });
  floatThen("SizeX Max", "Maximum particle size", &sizeXMax, [this](float before) {
    if (sizeXMax < 0.0f) sizeXMax = 0.0f;
    // The comparison is exact and uses the old maximum, since sizeXMax already holds the new one.
    if (sizeYMax == before) sizeYMax = sizeXMax;
  });
  // An edit of SizeY does not reach back to SizeX, which is how the two are made to differ.
  floatThen("SizeY Min", "Minimum particle size", &sizeYMin, [this](float) {
    if (sizeYMin < 0.0f) sizeYMin = 0.0f;
  });
  floatThen("SizeY Max", "Maximum particle size", &sizeYMax, [this](float) {
    if (sizeYMax < 0.0f) sizeYMax = 0.0f;
  });
  answer.Float("Size Time (s)", "Time for animation", &sizeTime);
  answer.Enum("Particle Type",
              "Determines how the particle is rendered as a 3D object, Flat=billboard, Rotated=spun in 3D space, "
              "RotatedDirectional=points in the direction of movement",
              kTypeParticleType, &particleType);
  answer.Enum("Image Mode", "Sets how the particle image animates", kTypeAnimationMode, &imageMode);
  answer.Int("Image Min", "Minimum particle image index", &imageMin);
  answer.Int("Image Max", "Maximum particle image index", &imageMax);
  floatThen("Image Time (s)", "Time for animation", &imageTime, rates);
  answer.Enum("Color Mode", "Sets how the particle color tinting animates", kTypeAnimationMode, &colorMode);
  colourThen("Color Min", "Minimum particle color", &colorMin);
  colourThen("Color Max", "Maximum particle color", &colorMax);
  floatThen("Color Time (s)", "Timing for color", &colorTime, rates);
  answer.Enum("Blend Mode", "Sets which 3D blending style to use for transparent rendering", kTypeBlendMode,
              &blendMode);
  answer.Enum("Fade Mode", "Sets hor the particle fading animates", kTypeFadeMode, &fadeMode);
  answer.Float("Fade Min (0-1)", "Minimum particle fade", &fadeMin);
  answer.Float("Fade Max (0-1)", "Maximum particle fade", &fadeMax);
  floatThen("Fade Time (s)", "Timing for fade", &fadeTime, rates);
  answer.Float("Near Cull Distance",
               "Being closer to the camera than this distance causes some particles in the effect to display faded "
               "or not draw at all",
               &nearCullDistance);
  answer.Float("Far Cull Distance",
               "Being further from the camera than this distance causes some particles in the effect to display "
               "faded or not draw at all",
               &farCullDistance);
  answer.Float("Max Cull Distance", "Being further from the camera than this distance causes particles to not draw at all",
               &maxCullDistance);
}

void TFXParticleSettings::Detach() {
  // The events are detached before the base class does its own part; empty entries are skipped.
  for (int32_t i = 0; i < events.GetCount(); ++i)
    if (TESettings* event = events.GetSettings(i)) event->Detach();
  TFXAbstractSettings::Detach();
}

bool TFXParticleSettings::IsEndless(TEObjectList* visited) {
  if (visited) {
    // A particle already on the list answers false, which ends the walk when events lead back to
    // it; its first visit still decides the result. With a null list nothing is recorded at this
    // level.
    if (visited->IndexOf(this) >= 0) return false;
    visited->Add(this);
  }
  // A negative time counts only together with an image: time -1 and imageMin 3 is endless, while
  // time -1 and imageMin -1 leaves the answer to the events.
  if (time < 0.0f && imageMin >= 0) return true;
  for (int32_t i = 0; i < events.GetCount(); ++i) {
    // The class is checked before the cast, so null entries and items of other kinds are passed
    // over.
    TEObject* item = events.GetItem(i);
    if (item && item->IsKindOf(TFXEventSettings::kClassId) && static_cast<TFXEventSettings*>(item)->IsEndless(visited))
      return true;
  }
  return false;
}

// Looks at the direct entries only, not at what those events emit; null answers false.
bool TFXParticleSettings::HoldsEvent(const TEObject* event) const { return event && events.IndexOf(event) >= 0; }

// Settles stored values before use. The conversions and the constant-mode shortcuts change the
// fields themselves, so a later save would write the converted values.
void TFXParticleSettings::PrepareLinks(TEResourceManager* table, TFXAbstractSettingsList* list) {
  // Zero or less is replaced by the same 100 that serialization uses as its default.
  if (maxCullDistance <= 0.0f) maxCullDistance = 100.0f;
  // Older files combined fade and blend: pairs of (fade in, fade out, in
  // and out, flicker, random, pulse), each without and with blending.
  if (fadeMode >= 0 && fadeMode < kFadeRandom) {
    // Indexed by half the older value, so the six entries suffice only while kFadeRandom is at
    // most 12. An older value of 5 gives blend mode 1 and entry 2, kFadeInOut.
    static constexpr int32_t kOlderFade[6] = {kFadeIn, kFadeOut, kFadeInOut, kFadeFlicker, kFadeRandom, kFadePulse};
    // Must come before the next line, which overwrites the value both are taken from.
    blendMode = fadeMode & 1;
    fadeMode = kOlderFade[fadeMode >> 1];
  }
  events.ResolveLinks(table, list);
  // With equal ends there is nothing to animate, so the mode becomes constant.
  if (colorMin == colorMax) colorMode = kAnimateConstant;
  // Both axes must be fixed: a width of 1 to 1 with a height of 1 to 2 keeps its mode.
  if (sizeXMin == sizeXMax && sizeYMin == sizeYMax) sizeMode = kAnimateConstant;
  PrepareRates();
}

// Has to run after a change to any of the four times or two colours, or the derived values
// describe the old ones. It reads only stored fields, so repeating it is harmless.
void TFXParticleSettings::PrepareRates() {
  fadeRate = Reciprocal(fadeTime);
  colorRate = Reciprocal(colorTime);
  imageRate = Reciprocal(imageTime);
  sizeRate = Reciprocal(sizeTime);
  // Channel 0 is the lowest byte. From 0x102030 to 0x203010 the deltas are -32, 16 and 16.
  for (int32_t c = 0; c < 3; ++c) colorDelta[c] = Channel(colorMax, 8 * c) - Channel(colorMin, 8 * c);
}

float TFXParticleSettings::EffectiveLife(float life) const {
  // The two ghost modes add imageMax steps of imageTime to the life: a life of 2 with imageMax 5
  // and imageTime 0.1 gives 2.5. Other modes return it unchanged.
  if (imageMode == kImageGhosts || imageMode == kImageGhostsFixedSize)
    return life + static_cast<float>(imageMax) * imageTime;
  return life;
}
