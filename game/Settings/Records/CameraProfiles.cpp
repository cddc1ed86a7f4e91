/*
 * Stores, edits and evaluates camera parameters. CopyValues and OverlayValues build views up from
 * layers, Blend mixes two profiles view by view, and the sampling methods interpolate one value
 * across a profile's three views. In the view settings -1 is a placeholder that OverlayValues
 * skips; sampling and blending take it as an ordinary number, so placeholders have to be replaced
 * before either. PathLength and ViewPositionAtLength convert between view position and travelled
 * length, so that a caller can move through the views by distance. Shake links become plain
 * request structs through MakeShakeRequest.
 */
#include "game/Settings/Records/CameraProfiles.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {

constexpr float kTiltLimit = 1.5707964f;

// A float property whose set clamps to low..high.
void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field, float low,
                  float high) {
  // Nothing is read or written unless Declare accepts the property; Answered closes the exchange
  // after a get as well as a set.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsSet()) {
    const float v = FloatFromPropertyWord(answer.Word());
    *field = v < low ? low : (v > high ? high : v);
  } else {
    answer.SetWord(PropertyWordFromFloat(*field));
  }
  answer.Answered();
}

}  // namespace

// The numbers are storage tags, so they must stay with their fields whatever the order of the
// calls. The defaults repeat the member initialisers; change both together.
void TCameraViewSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(distanceVert, -1.0f, 22);
  stream->SerializeFloatDefault(distanceHorizMin, -1.0f, 20);
  stream->SerializeFloatDefault(distanceHorizMax, -1.0f, 21);
  stream->SerializeBoolDefault(overrideCameraOffset, false, 23);
  stream->SerializeVector3(cameraOffset, 24);
  stream->SerializeFloatDefault(fov, -1.0f, 25);
  stream->SerializeFloatDefault(lookAtOffsetY, -1.0f, 28);
  stream->SerializeFloatDefault(rotationSpeed, -1.0f, 26);
  stream->SerializeFloatDefault(rotationPointOffset, -1.0f, 27);
  stream->SerializeBoolDefault(overrideTiltingAngles, false, 29);
  stream->SerializeFloatDefault(tiltingUpAngle, 0.7853982f, 31);
  stream->SerializeFloatDefault(tiltingDownAngle, 0.7853982f, 30);
  // This has to follow the reads above. A stored -0.5 becomes 0.5, in line with the property set
  // below, which admits no negative angle either; writing leaves the value alone.
  if (stream->HasMode(kStorageModeRead)) tiltingDownAngle = std::fabs(tiltingDownAngle);
}

void TCameraViewSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("DistanceHorizMin", "Min distance to look at point (-1=default)", &distanceHorizMin);
  answer.Float("DistanceHorizMax", "Max distance to look at point (-1=default)", &distanceHorizMax);
  answer.Float("DistanceVert", "Height from look at point to camera (-1=default)", &distanceVert);
  answer.Bool("Override CameraOffset", "Determines if camera offset is used", &overrideCameraOffset);
  answer.Vector3("CameraOffset", "Offset of look-at and camera in camera space (left=x/top=y/depth=+z)",
                 &cameraOffset);
  answer.Float("FOV", "Field of View  (-1=default)", &fov);
  answer.Float("LookAtOffsetY", "Height offset added to lookat (vorthane) (-1=default)", &lookAtOffsetY);
  answer.Float("Rotation Speed", "Rotation speed (-1=default)", &rotationSpeed);
  answer.Float("Rotation Point Offset",
               "Turning point position pf the camera on the Camera - LookAt line  [Camera=0..LookAt=1] "
               "(-1=default)",
               &rotationPointOffset);
  answer.Bool("Override Tilting Angles", "When true the min and max angle settings are used.",
              &overrideTiltingAngles);
  // The two tilting angles go through ClampedFloat because, unlike the distances, they have no -1
  // placeholder: a set of -1 would end as 0.
  ClampedFloat(answer, "Tilting Down Angle",
               "Tilting angle correction when surface goes down (camera goes up) [0..0.5*PI]", &tiltingDownAngle, 0.0f,
               kTiltLimit);
  ClampedFloat(answer, "Tilting Up Angle", "Titing angle correction when surface goes up (camera goes down) [0..0.5*PI]",
               &tiltingUpAngle, 0.0f, kTiltLimit);
}

void TCameraShakeLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(iterations, 2, 20);
  stream->SerializeFloatDefault(minFrequency, 40.0f, 21);
  stream->SerializeFloatDefault(maxFrequency, 60.0f, 22);
  stream->SerializeFloatDefault(minAmplitude, 0.15f, 23);
  stream->SerializeFloatDefault(maxAmplitude, 0.3f, 24);
  stream->SerializeFloatDefault(relaxation, 0.5f, 25);
  stream->SerializeFloatDefault(duration, 0.0f, 27);
  // The direction goes out as one block, which relies on its three floats lying next to each other
  // with no padding.
  stream->SerializeBytes(&direction, 12, 26, "3f");
}

void TCameraShakeLink::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Iterations (1-5)", "", kPropertyTypeInt)) {
    if (answer.IsSet()) {
      // Only the low byte is looked at.
      const uint8_t low = static_cast<uint8_t>(IntFromPropertyWord(answer.Word()));
      // Zero is raised to 1 and anything above 5 lowered to 5. Since the higher bytes are cut off
      // first, 256 gives 1, 300 (low byte 44) gives 5 and -1 (low byte 255) also gives 5.
      iterations = low == 0 ? 1 : (low > 5 ? 5 : low);
    } else {
      answer.SetWord(PropertyWordFromInt(iterations));
    }
    answer.Answered();
  }
  ClampedFloat(answer, "Min Frequency (0.1-1000.0)", "", &minFrequency, 0.1f, 1000.0f);
  ClampedFloat(answer, "Max Frequency (0.1-1000.0)", "", &maxFrequency, 0.1f, 1000.0f);
  ClampedFloat(answer, "Min Amplitude (0.01-10.0)", "", &minAmplitude, 0.01f, 10.0f);
  ClampedFloat(answer, "Max Amplitude (0.01-10.0)", "", &maxAmplitude, 0.01f, 10.0f);
  ClampedFloat(answer, "Relaxation (0.1-10.0)", "", &relaxation, 0.01f, 10.0f);
  answer.Float("Duration (sec)", "", &duration);
  answer.Float("Direction X", "", &direction.x);
  answer.Float("Direction Y", "", &direction.y);
  answer.Float("Direction Z", "", &direction.z);
}

// Copies the values as they stand. The ranges named in the property list are applied by property
// sets, not here or in SerializeFields.
TCameraShakeRequest MakeShakeRequest(const TCameraShakeLink& link) {
  TCameraShakeRequest request;
  request.minFrequency = link.minFrequency;
  request.maxFrequency = link.maxFrequency;
  request.minAmplitude = link.minAmplitude;
  request.maxAmplitude = link.maxAmplitude;
  request.relaxation = link.relaxation;
  request.duration = link.duration;
  request.iterations = link.iterations;
  request.direction = link.direction;
  return request;
}

void RegisterCameraProfileClasses() {
  RegisterObjectClass<TCameraViewSettings>();
  RegisterObjectClass<TCameraShakeLink>();
}

// The views are members held by value, so they are stored in place and live exactly as long as the
// profile.
void TCameraProfile::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&closeUpView, this, 21);
  stream->SerializeEmbedded(&lowView, this, 22);
  stream->SerializeEmbedded(&highView, this, 23);
}

void TCameraProfile::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("CloseUp View", "", &closeUpView);
  answer.Object("Low View", "", &lowView);
  answer.Object("High View", "", &highView);
}

// --- Sampling ------------------------------------------------------------------------

namespace {

// The value at t of three per-view values.
float AtT(float t, float closeUp, float low, float high) {
  // Each branch includes its lower bound, and neighbouring branches agree there, so the value does
  // not jump at a view. With 4, 8 and 20, t = 0.25 gives 0.75 x 4 + 0.25 x 8 = 5 and t = 1.5 gives
  // 14. A NaN t fails all three tests and gives the high view's value.
  if (t < 0.0f) return closeUp;
  if (t < 1.0f) return (1.0f - t) * closeUp + t * low;
  if (t < 2.0f) {
    const float f = t - 1.0f;
    return (1.0f - f) * low + f * high;
  }
  return high;
}

// The getter runs on all three views whatever t is, so it should be cheap and free of side
// effects.
template <class Get>
float Sample(const TCameraProfile& profile, float t, Get get) {
  return AtT(t, get(profile.closeUpView), get(profile.lowView), get(profile.highView));
}

// s is not clamped: 0 gives the minimum, 1 the maximum, and values outside extrapolate. With 4 and
// 10, s = 0.5 gives 7.
float Spread(const TCameraViewSettings& v, float s) {
  return v.distanceHorizMin + s * (v.distanceHorizMax - v.distanceHorizMin);
}

// The weighted form gives exactly a at 0 and exactly b at 1 for finite values; fractions outside
// that range extrapolate.
float Mix(float a, float b, float f) { return (1.0f - f) * a + f * b; }

}  // namespace

// Out-of-range indices fall to the nearest end: -3 is the close-up view, 7 the high view.
const TCameraViewSettings& TCameraProfile::View(int32_t index) const {
  return index <= 0 ? closeUpView : (index == 1 ? lowView : highView);
}

// The reference is to the member itself, so writing through it changes the profile; Blend fills
// its result this way.
TCameraViewSettings& TCameraProfile::View(int32_t index) {
  return index <= 0 ? closeUpView : (index == 1 ? lowView : highView);
}

// The fraction s is applied inside each view first, and the three resulting distances are then
// mixed by t.
float TCameraProfile::HorizontalDistance(float s, float t) const {
  return Sample(*this, t, [s](const TCameraViewSettings& v) { return Spread(v, s); });
}
float TCameraProfile::HorizontalMin(float t) const {
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.distanceHorizMin; });
}
float TCameraProfile::HorizontalMax(float t) const {
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.distanceHorizMax; });
}
float TCameraProfile::VerticalDistance(float t) const {
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.distanceVert; });
}
float TCameraProfile::LookAtHeight(float t) const {
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.lookAtOffsetY; });
}
float TCameraProfile::RotationPointOffset(float t) const {
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.rotationPointOffset; });
}
// The tilting angles are sampled whether or not a view's override flag is set; the flag matters to
// OverlayValues, not here.
float TCameraProfile::TiltUp(float t) const {
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.tiltingUpAngle; });
}
float TCameraProfile::TiltDown(float t) const {
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.tiltingDownAngle; });
}
float TCameraProfile::FieldOfView(float t) const {
  // Mixing happens in degrees and the result is converted once: 60 comes out as about 1.047. A
  // leftover -1 would come out as about -0.017 and no longer be recognisable as a placeholder.
  return Sample(*this, t, [](const TCameraViewSettings& v) { return v.fov; }) * 0.017453292f;
}
TEVector3 TCameraProfile::CameraOffset(float t) const {
  return {Sample(*this, t, [](const TCameraViewSettings& v) { return v.cameraOffset.x; }),
          Sample(*this, t, [](const TCameraViewSettings& v) { return v.cameraOffset.y; }),
          Sample(*this, t, [](const TCameraViewSettings& v) { return v.cameraOffset.z; })};
}

namespace {

// The two segment lengths of the path close-up -> low -> high at s.
void PathSegments(const TCameraProfile& p, float s, float* first, float* second) {
  // Each view is a point made of its horizontal distance at s and its vertical distance. Points
  // (3, 1), (6, 5) and (6, 15) give segments of 5 and 10.
  const float h0 = Spread(p.closeUpView, s), h1 = Spread(p.lowView, s), h2 = Spread(p.highView, s);
  const float v0 = p.closeUpView.distanceVert, v1 = p.lowView.distanceVert, v2 = p.highView.distanceVert;
  *first = std::sqrt((h1 - h0) * (h1 - h0) + (v1 - v0) * (v1 - v0));
  *second = std::sqrt((h2 - h1) * (h2 - h1) + (v2 - v1) * (v2 - v1));
}

}  // namespace

// Within a segment the length grows linearly with t. With segments of 5 and 10, t = 1.5 gives 5 +
// 10 x 0.5 = 10, and the ends are held at 0 and 15.
float TCameraProfile::PathLength(float s, float t) const {
  float l1, l2;
  PathSegments(*this, s, &l1, &l2);
  if (t < 0.0f) return 0.0f;
  if (t < 1.0f) return l1 * t;
  if (t < 2.0f) return l1 + l2 * (t - 1.0f);
  return l1 + l2;
}

// Undoes PathLength when given the same s: with segments of 5 and 10, length 10 gives 1 + 5 / 10 =
// 1.5.
float TCameraProfile::ViewPositionAtLength(float s, float length) const {
  float l1, l2;
  PathSegments(*this, s, &l1, &l2);
  if (length <= 0.0f) return 0.0f;
  // The tests above and here leave l1 above zero for the division, and the next line does the same
  // for l2. When the first two views coincide, a positive length goes straight to the second
  // segment; when all three do, it gives 2.
  if (length < l1) return length / l1;
  if (length < l1 + l2) return 1.0f + (length - l1) / l2;
  return 2.0f;
}

// Copies placeholders and cleared flags as well, so nothing of the target's earlier values
// survives. A field added to the view settings needs a line here and a place in OverlayValues and
// Blend.
void TCameraProfile::CopyValues(const TCameraViewSettings& source, TCameraViewSettings* target) {
  target->distanceVert = source.distanceVert;
  target->distanceHorizMin = source.distanceHorizMin;
  target->distanceHorizMax = source.distanceHorizMax;
  target->overrideCameraOffset = source.overrideCameraOffset;
  target->cameraOffset = source.cameraOffset;
  target->fov = source.fov;
  target->lookAtOffsetY = source.lookAtOffsetY;
  target->rotationSpeed = source.rotationSpeed;
  target->rotationPointOffset = source.rotationPointOffset;
  target->overrideTiltingAngles = source.overrideTiltingAngles;
  target->tiltingUpAngle = source.tiltingUpAngle;
  target->tiltingDownAngle = source.tiltingDownAngle;
}

void TCameraProfile::OverlayValues(const TCameraViewSettings& source, TCameraViewSettings* target) {
  // The two arrays are paired by position, so a field must stand at the same place in both.
  const float* from[] = {&source.distanceVert, &source.distanceHorizMin, &source.distanceHorizMax, &source.fov,
                         &source.lookAtOffsetY, &source.rotationSpeed, &source.rotationPointOffset};
  float* to[] = {&target->distanceVert, &target->distanceHorizMin, &target->distanceHorizMax, &target->fov,
                 &target->lookAtOffsetY, &target->rotationSpeed, &target->rotationPointOffset};
  // The exact comparison works because -1 is assigned as a literal and is exactly representable. A
  // source with field of view 60 and vertical distance -1 laid over 45 and 3 gives 60 and 3.
  for (size_t i = 0; i < sizeof(from) / sizeof(from[0]); ++i)
    if (*from[i] != -1.0f) *to[i] = *from[i];
  // A zero offset is a real value, so a flag decides instead of a placeholder. A cleared flag in
  // the source leaves the target's flag and values as they were, which lets several layers be
  // applied in turn.
  if (source.overrideCameraOffset) {
    target->overrideCameraOffset = true;
    target->cameraOffset = source.cameraOffset;
  }
  if (source.overrideTiltingAngles) {
    target->overrideTiltingAngles = true;
    target->tiltingUpAngle = source.tiltingUpAngle;
    target->tiltingDownAngle = source.tiltingDownAngle;
  }
}

void TCameraProfile::Blend(TCameraProfile* result, const TCameraProfile& from, const TCameraProfile& to,
                           float fraction) {
  // The result may be the same object as either input: each field is read from both before it is
  // written, and no later step reads it again. A fraction of 0.25 between fields of view 40 and 60
  // gives 45.
  for (int32_t i = 0; i < 3; ++i) {
    const TCameraViewSettings& a = from.View(i);
    const TCameraViewSettings& b = to.View(i);
    TCameraViewSettings& r = result->View(i);
    r.distanceVert = Mix(a.distanceVert, b.distanceVert, fraction);
    r.distanceHorizMin = Mix(a.distanceHorizMin, b.distanceHorizMin, fraction);
    r.distanceHorizMax = Mix(a.distanceHorizMax, b.distanceHorizMax, fraction);
    r.cameraOffset = {Mix(a.cameraOffset.x, b.cameraOffset.x, fraction), Mix(a.cameraOffset.y, b.cameraOffset.y, fraction),
                      Mix(a.cameraOffset.z, b.cameraOffset.z, fraction)};
    r.fov = Mix(a.fov, b.fov, fraction);
    r.lookAtOffsetY = Mix(a.lookAtOffsetY, b.lookAtOffsetY, fraction);
    r.rotationSpeed = Mix(a.rotationSpeed, b.rotationSpeed, fraction);
    r.rotationPointOffset = Mix(a.rotationPointOffset, b.rotationPointOffset, fraction);
    r.tiltingUpAngle = Mix(a.tiltingUpAngle, b.tiltingUpAngle, fraction);
    r.tiltingDownAngle = Mix(a.tiltingDownAngle, b.tiltingDownAngle, fraction);
  }
}
