/*
 * Chooses between a high and a low detail model by camera distance and blends the two while
 * switching. Render asks UpdateTarget which model is wanted, then draws one model or, at a fade
 * strictly between 0 and 1, both. UpdateTarget only sets the direction and the next distance
 * threshold; Advance moves the fade over time and must be called separately. Ranges and speed come
 * from the fader's resource when it overrides them, else from the shared scene distances.
 */
#include "game/Settings/System/LODCrossFader.h"

#include <cstring>

#include "base/Math/EMatrix.h"
#include "kz/Entity/KZImage.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelResource.h"
#include "render/Scene/RECamera.h"

namespace {

const TLODCrossFaderDistancesR* g_sceneDistances = nullptr;

// The built-in distances serve until SetSceneDistances provides others, and again after it is
// given null.
const TLODCrossFaderDistancesR& SceneDistances() {
  static const TLODCrossFaderDistancesR builtIn;
  return g_sceneDistances ? *g_sceneDistances : builtIn;
}

}  // namespace

const TSettingsField TLODCrossFaderR::kFieldRows[] = {
    VT_SETTING_BOOL(TLODCrossFaderR, useOverrides, "Use Overrides", "If true then the override distances will be applied.",
                    40, 0),
    VT_SETTING_OBJECT(TLODCrossFaderR, overrideDistances, "Override Distances", "The override distances.",
                      kPropertyTypeObject, 41),
};
VT_SETTINGS_TABLE(TLODCrossFaderR);

// Neutral values are written before the image check, so a null image returns -1 but still leaves a
// defined, steady fader. A null resource is accepted: the ranges then read 0 and the speed 1.
int32_t TLODCrossFaderR::SetupFader(int64_t sceneTime, TLODCrossFaderI* fader, const TLODCrossFaderR* resource,
                                    TKZLocalImage* image) {
  if (!fader) return -1;
  fader->fade = 1.0f;
  fader->threshold = 0.0f;
  fader->resource = nullptr;
  fader->image = nullptr;
  fader->state = TLODCrossFaderI::kSteady;
  fader->lastTime = 0;
  if (!image) return -1;
  fader->resource = resource;
  fader->image = image;
  fader->state = TLODCrossFaderI::kUninitialised;
  fader->lastTime = sceneTime;
  return 0;
}

float TLODDrawParameters::GetFadeFactor() const {
  float f;
  std::memcpy(&f, &words[6], sizeof f);
  return f;
}

void TLODDrawParameters::SetFadeFactor(float factor) { std::memcpy(&words[6], &factor, sizeof factor); }

int32_t TLODCrossFaderI::DrawModel(TREModelResource* model, const TLODDrawParameters& parameters) {
  (void)model;
  (void)parameters;
  return 0;
}

// Keeps the pointer without copying, so the distances must outlive their use by the faders.
void TLODCrossFaderI::SetSceneDistances(const TLODCrossFaderDistancesR* distances) { g_sceneDistances = distances; }

float TLODCrossFaderI::GetHighDetailRange() const {
  if (!resource) return 0.0f;
  return resource->useOverrides ? resource->overrideDistances.highDetailRange : SceneDistances().highDetailRange;
}

float TLODCrossFaderI::GetLowDetailRange() const {
  if (!resource) return 0.0f;
  return resource->useOverrides ? resource->overrideDistances.lowDetailRange : SceneDistances().lowDetailRange;
}

float TLODCrossFaderI::GetFadeSpeed() const {
  if (!resource) return 1.0f;
  return resource->useOverrides ? resource->overrideDistances.fadeSpeed : SceneDistances().fadeSpeed;
}

// Returns 1 when the camera is within the threshold of the model's bounding sphere, else 0. With
// radius 2 and threshold 10 the reach is 12, so a camera 11 from the centre passes (121 <= 144).
float TLODCrossFaderI::TestInRange(const TREModelResource* highDetail, const TRECamera* camera, float scale) const {
  if (!highDetail || !camera) return 0.0f;
  // The image's placement first: its load then overlaps the model's sphere.
  TKZLocalImage::Transform placement{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  if (image) placement = image->transform;
  Sphere sphere{};
  highDetail->GetBoundingSphere(&sphere.centre, &sphere.radius);
  if (scale != 1.0f) SphereScale(&sphere, scale);
  // The rotation, then the position: v + 2w(q x v) + 2 q x (q x v).
  const TEQuaternion& q = placement.rotation;
  const TEVector3& v = sphere.centre;
  // c1 is q x v and c2 is q x c1; the formula holds for unit quaternions only.
  const TEVector3 c1{q.y * v.z - q.z * v.y, q.z * v.x - q.x * v.z, q.x * v.y - q.y * v.x};
  const TEVector3 c2{q.y * c1.z - q.z * c1.y, q.z * c1.x - q.x * c1.z, q.x * c1.y - q.y * c1.x};
  const TEVector3& at = placement.position;
  const TEVector3 centre{v.x + 2.0f * (q.w * c1.x + c2.x) + at.x, v.y + 2.0f * (q.w * c1.y + c2.y) + at.y,
                         v.z + 2.0f * (q.w * c1.z + c2.z) + at.z};
  // The distance to the surface (0 inside) against the threshold, squared.
  const float reach = threshold + sphere.radius;
  // Squaring would hide a negative reach, so it is rejected first.
  if (threshold < 0.0f || reach < 0.0f) return 0.0f;
  const TEVector3& eye = camera->GetPosition();
  const float dx = eye.x - centre.x, dy = eye.y - centre.y, dz = eye.z - centre.z;
  return dx * dx + dy * dy + dz * dz <= reach * reach ? 1.0f : 0.0f;
}

void TLODCrossFaderI::UpdateTarget(const TREModelResource* highDetail, const TRECamera* camera, float scale) {
  const float t = TestInRange(highDetail, camera, scale);
  // The first update takes the result directly, without a blend. The threshold is still 0 from
  // SetupFader, so only a camera inside the sphere starts at high detail.
  if (state == kUninitialised) {
    fade = t;
    threshold = t <= 0.5f ? GetHighDetailRange() : GetLowDetailRange();
    state = kSteady;
    return;
  }
  // Each switch also swaps the threshold: fading in tests against the low detail range, fading out
  // against the high detail one. With the low range the larger, a camera hovering at one distance
  // does not flip the models back and forth.
  if (t < fade && state != kFadingOut) {
    state = kFadingOut;
    threshold = GetHighDetailRange();
  } else if (t > fade && state != kFadingIn) {
    state = kFadingIn;
    threshold = GetLowDetailRange();
  }
}

// Times are in microseconds: at speed 2, 250000 elapsed moves the fade by 0.5. A negative speed
// finishes the fade at once, and a clock that runs backwards counts as no time.
void TLODCrossFaderI::Advance(int64_t time) {
  if (state == kFadingIn || state == kFadingOut) {
    const float speed = GetFadeSpeed();
    // The whole 64-bit difference: the low word alone wraps every 71 minutes.
    const int64_t elapsed = time > lastTime ? time - lastTime : 0;
    const float step = speed * static_cast<float>(static_cast<double>(elapsed) * 0.000001);
    if (state == kFadingIn) {
      fade = speed < 0.0f ? 1.0f : fade + step;
      if (fade >= 1.0f) {
        fade = 1.0f;
        state = kSteady;
      }
    } else {
      fade = speed < 0.0f ? 0.0f : fade - step;
      if (fade <= 0.0f) {
        fade = 0.0f;
        state = kSteady;
      }
    }
  }
  // Updated in the steady state too, so a later fade does not start with the idle time as one big
  // step.
  lastTime = time;
}

int32_t TLODCrossFaderI::Render(const TLODDrawRequest& request) {
  if (!request.lowDetail) return DrawSingle(request.highDetail, request);
  UpdateTarget(request.highDetail, request.camera, request.scale);
  const float f = fade;
  if (f >= 1.0f) return DrawSingle(request.highDetail, request);
  if (f <= 0.0f) return DrawSingle(request.lowDetail, request);
  return DrawCrossFaded(request, f);
}

int32_t TLODCrossFaderI::DrawSingle(TREModelResource* model, const TLODDrawRequest& request) {
  const TLODDrawParameters parameters = request.parameters;
  return DrawModel(model, parameters);
}

// With factor 0.8 and f 0.25 the high model gets 0.2 and the low one -0.6: the magnitudes add up
// to the factor, and the sign tells the passes apart. A closing low detail pass follows at factor
// 1 with bit 0 of words[0] cleared. The first negative result ends the sequence.
int32_t TLODCrossFaderI::DrawCrossFaded(const TLODDrawRequest& request, float f) {
  const float factor = request.parameters.GetFadeFactor();
  TLODDrawParameters high = request.parameters;
  high.SetFadeFactor(factor * f);
  high.words[7] = 0;
  int32_t result = DrawModel(request.highDetail, high);
  if (result < 0) return result;

  TLODDrawParameters low = request.parameters;
  low.SetFadeFactor(factor * (f - 1.0f));
  low.words[7] = 0;
  result = DrawModel(request.lowDetail, low);
  if (result < 0) return result;

  TLODDrawParameters closing = request.parameters;
  closing.SetFadeFactor(1.0f);
  closing.words[0] &= ~1u;
  closing.words[7] = 0;
  return DrawModel(request.lowDetail ? request.lowDetail : request.highDetail, closing);
}

void RegisterLODCrossFaderClasses() { RegisterObjectClass<TLODCrossFaderR>(); }
