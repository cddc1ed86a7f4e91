/*
 * Keeps a light's own fields and its octree entry in step. Range and position changes go through
 * SetEntryRadius and SetEntryCentre, which move a linked entry, so writing the fields directly
 * would leave the octree stale. InsertObject attaches a light and Detach undoes it, while
 * UpdateFlicker touches only the colour.
 */
#include "render/Scene/REScenePointLight.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/System/ETime.h"

namespace {

// Must agree with the default range: SetRange(1) on a fresh light returns early and does not
// recompute the radius.
constexpr float kEntryRadius = 0.95f;  // range 1 less the margin

}  // namespace

TREPointLightList& PointLightList() {
  static TREPointLightList* list = new TREPointLightList;
  return *list;
}

void TREOctree::InsertObject(TREScene* s, ScenePointLight* light) {
  light->scene = s;
  LinkEntry(&light->entry);
}

ScenePointLight::ScenePointLight() {
  entry.radius = kEntryRadius;
  entry.owner = this;
}

void ScenePointLight::Init() {
  // Has to precede the reset, which would otherwise wipe the links while the octree's chain still
  // points at the entry.
  Detach();
  entry = OctreeEntry{};
  entry.radius = kEntryRadius;
  entry.owner = this;
  effectFlag = 0;
  position = {0.0f, 0.0f, 0.0f};
  range = 1.0f;
  for (float& c : colour) c = 1.0f;
  constantAttenuation = 1.0f;
  linearAttenuation = 0.0f;
  quadraticAttenuation = 0.0f;
  attenuationMode = kLinear;
  reserved[0] = reserved[1] = 0;
  for (float& c : baseColour) c = 1.0f;
  flickerMode = kNoFlicker;
  flickerFrequency = 1.0f;
  flickerAmplitude = 0.0f;
}

void ScenePointLight::Detach() {
  if (entry.node) entry.node->octree->RemoveObject(&entry, entry.node);
  scene = nullptr;
}

void ScenePointLight::SetRange(float r) {
  if (r > kMaximumRange) r = kMaximumRange;
  if (r == range) return;
  range = r;
  SetEntryRadius(&entry, r - kRadiusMargin);
}

void ScenePointLight::SetPosition(const TEVector3& p) {
  if (p.x == position.x && p.y == position.y && p.z == position.z) return;
  position = p;
  SetEntryCentre(&entry, p);
}

void ScenePointLight::SetAttenuation(int32_t mode, float r) {
  attenuationMode = mode;
  if (r < kMinimumAttenuationRange) r = kMinimumAttenuationRange;
  if (mode == kLinear) {
    constantAttenuation = 1.0f;
    // At distance r, constant plus linear times r is 1 + 9 = 10, and the quadratic mode reaches
    // the same sum; r = 3 gives 3 here and 1 there.
    linearAttenuation = 9.0f / r;
    quadraticAttenuation = 0.0f;
  } else if (mode == kQuadratic) {
    constantAttenuation = 1.0f;
    linearAttenuation = 0.0f;
    quadraticAttenuation = 9.0f / (r * r);
  } else {
    return;
  }
  SetRange(r);
}

void ScenePointLight::UpdateFlicker(int64_t time) {
  if (flickerMode == kNoFlicker) {
    for (int i = 0; i < 4; ++i) colour[i] = baseColour[i];
    return;
  }
  const float c = MicrosecondsToSeconds(static_cast<uint64_t>(time)) * flickerFrequency;
  float w;
  if (flickerMode == kNoise) {
    // Whole cycles; a count no 32-bit seed holds (or not a number) restarts
    // the noise at 0.
    const float whole = std::floor(c);
    // The range test comes first because converting an out-of-range float to int32_t is undefined.
    const uint32_t n = std::fabs(whole) < 2147483648.0f ? static_cast<uint32_t>(static_cast<int32_t>(whole)) : 0u;
    const float a = RandomUnitFromSeed(10u * n);
    const float b = RandomUnitFromSeed(10u * n + 10u);
    const float f = c - std::trunc(c);
    // For c = 2.25 the seeds are 20 and 30 and the blend is 0.75a + 0.25b; cycle 3 starts from
    // seed 30, so the noise does not jump between them.
    w = (b * f + (1.0f - f) * a) * 2.0f - 1.0f;
  } else if (flickerMode == kSine) {
    w = std::cos(c * 6.2831855f);
  } else {
    return;
  }
  const float e = w * flickerAmplitude + 1.0f;
  // The fourth component keeps its value here.
  for (int i = 0; i < 3; ++i) colour[i] = baseColour[i] * e;
}
