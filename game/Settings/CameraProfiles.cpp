/*
 * Moves the camera records between memory and two outside forms: numbered fields of a storage
 * stream and named properties of a request. SerializeFields and AccessProperty both run the
 * TEObject version first, so base data is handled before the class's own. The limits of
 * ClampedFloat act on property sets alone; a stream read does not pass through them.
 * TCameraProfile has no plain values of its own and hands on its three embedded views instead.
 */
#include "game/Settings/CameraProfiles.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {

// Pi/2 in radians, the upper bound of both tilting angles.
constexpr float kTiltLimit = 1.5707964f;

// A float property whose set clamps to low..high.
void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field, float low,
                  float high) {
  // A false Declare ends the call with the field untouched and Answered not reached.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsSet()) {
    // A value outside the range is pulled to the nearer bound, not refused: with 0..1.5707964,
    // setting 2.0 stores 1.5707964 and setting -0.3 stores 0. A get reports the field as it
    // stands, unclamped.
    const float v = FloatFromPropertyWord(answer.Word());
    *field = v < low ? low : (v > high ? high : v);
  } else {
    answer.SetWord(PropertyWordFromFloat(*field));
  }
  answer.Answered();
}

}  // namespace

// The last argument of each call is the field number, which ties the value to stored data, so a
// number must not be reused or swapped. The calls do not run in numeric order. The defaults repeat
// the member initialisers in the header; change both together.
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
  // Has to follow the call for field 30, which loads the angle: a stored -0.5 becomes 0.5. Outside
  // read mode the member is left alone.
  if (stream->HasMode(kStorageModeRead)) tiltingDownAngle = std::fabs(tiltingDownAngle);
}

void TCameraViewSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The distances and the other -1 settings use the unclamped Float, because a lower bound of 0
  // would turn the -1 that asks for the default into 0.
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
  ClampedFloat(answer, "Tilting Down Angle",
               "Tilting angle correction when surface goes down (camera goes up) [0..0.5*PI]", &tiltingDownAngle, 0.0f,
               kTiltLimit);
  ClampedFloat(answer, "Tilting Up Angle", "Titing angle correction when surface goes up (camera goes down) [0..0.5*PI]",
               &tiltingUpAngle, 0.0f, kTiltLimit);
}

// Here too the defaults match the member initialisers, and the field numbers, not the order of the
// calls, identify the values.
void TCameraShakeLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(iterations, 2, 20);
  stream->SerializeFloatDefault(minFrequency, 40.0f, 21);
  stream->SerializeFloatDefault(maxFrequency, 60.0f, 22);
  stream->SerializeFloatDefault(minAmplitude, 0.15f, 23);
  stream->SerializeFloatDefault(maxAmplitude, 0.3f, 24);
  stream->SerializeFloatDefault(relaxation, 0.5f, 25);
  stream->SerializeFloatDefault(duration, 0.0f, 27);
  // One block of three 4-byte floats, as "3f" says, so direction must stay exactly x, y, z without
  // padding.
  stream->SerializeBytes(&direction, 12, 26, "3f");
}

void TCameraShakeLink::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Iterations (1-5)", "", kPropertyTypeInt)) {
    if (answer.IsSet()) {
      // Only the low byte is looked at.
      const uint8_t low = static_cast<uint8_t>(IntFromPropertyWord(answer.Word()));
      // Brings the byte into 1..5: 0 gives 1, and 256 does too since its low byte is 0; 300 has
      // the low byte 44 and gives 5, as does -1 with 255.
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
  // Duration and direction are taken as given, without limits. The direction is stored as one
  // block but offered here by component.
  answer.Float("Duration (sec)", "", &duration);
  answer.Float("Direction X", "", &direction.x);
  answer.Float("Direction Y", "", &direction.y);
  answer.Float("Direction Z", "", &direction.z);
}

void RegisterCameraProfileClasses() {
  RegisterObjectClass<TCameraViewSettings>();
  RegisterObjectClass<TCameraShakeLink>();
}

void TCameraProfile::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The views are members held by value, so they live exactly as long as the profile.
  stream->SerializeEmbedded(&closeUpView, this, 21);
  stream->SerializeEmbedded(&lowView, this, 22);
  stream->SerializeEmbedded(&highView, this, 23);
}

void TCameraProfile::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Passes the address of the profile's own view, not of a copy.
  answer.Object("CloseUp View", "", &closeUpView);
  answer.Object("Low View", "", &lowView);
  answer.Object("High View", "", &highView);
}
