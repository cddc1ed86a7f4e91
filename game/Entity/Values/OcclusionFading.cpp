/*
 * Holds the editable data of occlusion fading: a fade gradient, sphere volumes, and settings that
 * combine a volume list with an override gradient. Each of these types stores itself to a stream
 * and answers property requests, with the base class handled first in both. Gradient values
 * changed through the setters stay clamped and ordered, and FillParameters copies them into a
 * parameter record. The settings can also build volumes in code and draw them as wire spheres for
 * the editor.
 */
#include "game/Entity/Values/OcclusionFading.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZImage.h"
#include "render/Device/REDebugRenderer.h"

namespace {

constexpr uint32_t kPropertyTypeVolumeType = 0x466033;
// A step is 15 degrees, and one volume costs 72 lines over its three rings.
constexpr int32_t kRingSegments = 24;

// The comparisons are arranged so that NaN falls to 0, as negative input does; 1.7 becomes 1.
float Unit(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }
float NotNegative(float value) { return value > 0.0f ? value : 0.0f; }

// Serves one clamped float: a get reads the field directly, while any other declared request
// writes through the setter, so property edits meet the same limits as code. Neither happens when
// Declare returns false.
template <class T>
void FloatProperty(TEPropertyAnswer& answer, const char* name, const char* description, float* field, T* object,
                   void (T::*set)(float)) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    (object->*set)(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

}  // namespace

// ---------------------------------------------------------------------------
// Gradient

void TOcclusionFadingGradientR::SetStrongestAlpha(float value) {
  // The setters keep strongestAlpha at or below weakestAlpha by moving the other bound instead of
  // refusing the value. With 0.2 and 0.5 stored, setting the strongest to 0.8 leaves both at 0.8.
  strongestAlpha = Unit(value);
  if (strongestAlpha > weakestAlpha) weakestAlpha = strongestAlpha;
}

void TOcclusionFadingGradientR::SetWeakestAlpha(float value) {
  weakestAlpha = Unit(value);
  if (weakestAlpha < strongestAlpha) strongestAlpha = weakestAlpha;
}

void TOcclusionFadingGradientR::SetWeakThreshold(float value) {
  weakThreshold = NotNegative(value);
  if (strongThreshold > weakThreshold) strongThreshold = weakThreshold;
}

// Setting 2.0 over a weak threshold of 1.6 pushes the weak one out to 2.0, so the fade band
// shrinks to nothing rather than turning inside out.
void TOcclusionFadingGradientR::SetStrongThreshold(float value) {
  strongThreshold = NotNegative(value);
  if (weakThreshold < strongThreshold) weakThreshold = strongThreshold;
}

// The two speeds are independent, so neither setter touches the other; a negative speed becomes 0.
void TOcclusionFadingGradientR::SetFadeInSpeed(float value) { fadeInSpeed = NotNegative(value); }
void TOcclusionFadingGradientR::SetFadeOutSpeed(float value) { fadeOutSpeed = NotNegative(value); }

// Copies the values as they stand, without clamping again; the record must not be null.
void TOcclusionFadingGradientR::FillParameters(TKZOcclusionParameters* out) const {
  out->strongestAlpha = strongestAlpha;
  out->weakestAlpha = weakestAlpha;
  out->weakThreshold = weakThreshold;
  out->strongThreshold = strongThreshold;
  out->fadeInSpeed = fadeInSpeed;
  out->fadeOutSpeed = fadeOutSpeed;
  out->forcedClamping = forcedClamping;
}

void TOcclusionFadingGradientR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Works on the fields directly, so the clamps and ordering of the setters are not applied here.
  // The last argument is the field's number in the stream; weakestAlpha has 45, apart from its
  // partner at 40, so a new field needs a number of its own.
  stream->SerializeFloatDefault(strongestAlpha, 0.0f, 40);
  stream->SerializeFloatDefault(weakThreshold, 1.6f, 41);
  stream->SerializeFloatDefault(strongThreshold, 0.1f, 42);
  stream->SerializeFloatDefault(fadeInSpeed, 10.0f, 43);
  stream->SerializeFloatDefault(fadeOutSpeed, 1.5f, 44);
  stream->SerializeFloatDefault(weakestAlpha, 1.0f, 45);
  stream->SerializeByteDefault(forcedClamping, 0, 46);
}

void TOcclusionFadingGradientR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  using G = TOcclusionFadingGradientR;
  FloatProperty(answer, "Strongest Fade Alpha [0.0 .. 1.0]",
                "The alpha value that should be used when the occlusion fade is at its 'strongest'.", &strongestAlpha,
                this, &G::SetStrongestAlpha);
  FloatProperty(answer, "Weakest Fade Alpha [0.0 .. 1.0]",
                "The alpha value that should be used when the occlusion fade is at its 'weakest'.", &weakestAlpha, this,
                &G::SetWeakestAlpha);
  FloatProperty(answer, "Weak Fade Threshold Distance (>= 0.0)",
                "The distance at which the oclcusion fade starts to set in. This distance is roughly measured as the "
                "distance from the look-at target in the screen plane.",
                &weakThreshold, this, &G::SetWeakThreshold);
  FloatProperty(answer, "Strong Fade Threshold Distance (>= 0.0)",
                "The distance at which the oclcusion fade is at its strongest. This distance is roughly measured as "
                "the distance from the look-at target in the screen plane.",
                &strongThreshold, this, &G::SetStrongThreshold);
  FloatProperty(answer, "Fade-In Smoothing Speed (>= 0.0f)",
                "How fast the smoothing should be applied when fading in (larger values will smooth faster).",
                &fadeInSpeed, this, &G::SetFadeInSpeed);
  FloatProperty(answer, "Fade-Out Smoothing Speed (>= 0.0f)",
                "How fast the smoothing should be applied when fading out (larger values will smooth faster).",
                &fadeOutSpeed, this, &G::SetFadeOutSpeed);
  answer.Bool("Forced Alpha Clamping",
              "If enabled then the alpha value will always be clamped in the range of the 'strongest' and 'weakest' "
              "value, even if smoothing would have taken it out of this range",
              &forcedClamping);
}

// ---------------------------------------------------------------------------
// Volumes

void TOcclusionFadingVolumeR::SetRadius(float value) { radius = NotNegative(value); }

void TOcclusionFadingVolumeR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 40);
  stream->SerializeEnumDefault(&type, 4, 0, 41);
  stream->SerializeVector3(centre, 42);
  stream->SerializeFloatDefault(radius, 1.0f, 43);
}

void TOcclusionFadingVolumeR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name (optional)", "An optional name.", &name);
  answer.Enum("Type", "The volume type.", kPropertyTypeVolumeType, &type);
  answer.Vector3("Sphere Center", "The center position of the sphere volume.", &centre);
  // The radius alone goes through a setter; name, type and centre are handed over as plain fields.
  FloatProperty(answer, "Sphere Radius (>= 0.0) (m)", "The radius of the sphere.", &radius, this,
                &TOcclusionFadingVolumeR::SetRadius);
}

// ---------------------------------------------------------------------------
// Settings

void TOcclusionFadingR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeObjectListOfKind(&volumes, TOcclusionFadingVolumeR::kClassId, this, 40);
  stream->SerializeByteDefault(useHitVolumes, 1, 41);
  stream->SerializeByteDefault(overrideGradientEnabled, 0, 42);
  // Stored whether or not the override is enabled, so its values outlast switching the flag off.
  stream->SerializeEmbedded(&overrideGradient, this, 43);
  stream->SerializeByteDefault(enabled, 0, 44);
  stream->SerializeFloatDefault(maxScanDistance, -1.0f, 45);
}

void TOcclusionFadingR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Enabled", "Set to true if occlusion fading should be enabled.", &enabled);
  answer.Bool("Use Hit Volumes", "Use the entity's hit volumes for occlusion fading.", &useHitVolumes);
  answer.Bool("Override Fade Gradient Enabled", "If set to true then the local fade gradient properties are used.",
              &overrideGradientEnabled);
  answer.Object("Override Fade Gradient", "The override occlusion fade gradient properties.", &overrideGradient);
  // Uses the plain Float rather than FloatProperty with a NotNegative setter, which would turn the
  // -1.0 for no limit into 0.
  answer.Float("Max. Scan Distance From Camera (>= 0.0) (-1.0 = no limit)",
               "With this you can control how we should scan from the camera for this specific entity. By limiting "
               "this distance you can make the entity fade-out only when it is very near to the camera.",
               &maxScanDistance);
}

TOcclusionFadingVolumeR* TOcclusionFadingR::AddVolume(int32_t type, const TEVector3& centre, float radius) {
  TERef made;
  TECreateObject<TOcclusionFadingVolumeR>(made);
  auto* volume = made.As<TOcclusionFadingVolumeR>();
  // A failed creation returns before the list is touched.
  if (!volume) return nullptr;
  volume->type = type;
  volume->centre = centre;
  // Goes through the setter, so a negative radius becomes 0; type and centre are taken as given.
  volume->SetRadius(radius);
  volumes.Add(volume);
  return volume;
}

void TOcclusionFadingR::DrawEditorPreview(const TOcclusionPreviewContext& context) {
  if (!context.renderer) return;
  for (int32_t i = 0; i < volumes.GetCount(); ++i) {
    const TOcclusionFadingVolumeR* volume = volumes.GetVolume(i);
    if (!volume) continue;
    // The index counts positions in the list, skipped null entries included, so the selected value
    // has to be a list position too.
    const uint32_t colour = i == context.selected ? kSelectedColour : kVolumeColour;
    // Scaling comes before the optional transform, which therefore acts on scaled coordinates. The
    // type is not consulted: a volume is drawn as a sphere whatever it says.
    const TEVector3 c = {volume->centre.x * context.scale, volume->centre.y * context.scale,
                         volume->centre.z * context.scale};
    const float r = volume->radius * context.scale;
    // Three rings, one in each axis plane.
    for (int32_t ring = 0; ring < 3; ++ring) {
      TEVector3 previous{};
      // Runs to 24 inclusive: 25 points make 24 lines, and the last point comes back to the first
      // angle to close the ring. The pass with k = 0 only sets the start point.
      for (int32_t k = 0; k <= kRingSegments; ++k) {
        const float angle = 6.2831853f * static_cast<float>(k) / kRingSegments;
        const float a = r * std::cos(angle), b = r * std::sin(angle);
        TEVector3 p = ring == 0 ? TEVector3{c.x + a, c.y + b, c.z}
                                : (ring == 1 ? TEVector3{c.x + a, c.y, c.z + b} : TEVector3{c.x, c.y + a, c.z + b});
        // The points themselves are transformed, not just the centre, so a rotation or stretch
        // shows in the rings.
        if (context.transform) {
          TEVector3 moved;
          TransformPoint(*context.transform, p, &moved);
          p = moved;
        }
        if (k > 0) context.renderer->DrawLine(previous, p, colour, 0);
        previous = p;
      }
    }
  }
}

void RegisterOcclusionFadingClasses() {
  RegisterObjectClass<TOcclusionFadingVolumeR>();
  RegisterObjectClass<TOcclusionFadingVolumeListR>();
  RegisterObjectClass<TOcclusionFadingR>();
}
