// The occlusion factor of a local image: how much an image standing between
// the camera and what it looks at fades out.
#include <cmath>

#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZScene.h"
#include "render/Scene/RECamera.h"

namespace {

// An image not asked about for more than two seconds takes the wanted factor at once instead of
// fading on from a stale one.
constexpr int64_t kForgetAfter = 2000000;  // microseconds
constexpr int32_t kMaxSamples = 4096;

TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Mul(const TEVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const TEVector3& a) { return std::sqrt(Dot(a, a)); }

TEVector3 NearestOnSphere(const TEVector3& p, const TEVector3& centre, float radius) {
  const TEVector3 d = Sub(p, centre);
  const float length = Length(d);
  if (length <= radius || length <= 0.0f) return p;
  return Add(centre, Mul(d, radius / length));
}

// The parts count as solid: a point inside one is its own nearest point.
TEVector3 NearestOnPart(const TKZCollisionPart& part, const TEVector3& p) {
  switch (part.type) {
    case TKZCollisionPart::kSphere:
      return NearestOnSphere(p, part.GetSphere().centre, part.GetSphere().radius);
    case TKZCollisionPart::kCapsule: {
      const TRECapsule& c = part.GetCapsule();
      const float axis2 = Dot(c.halfAxis, c.halfAxis);
      // t is measured in half axes from the centre, so -1 and 1 are the ends. With a half axis of
      // (0, 2, 0) and a point 3 above the centre, 6 / 4 = 1.5 clamps to 1. A zero half axis leaves
      // a plain sphere.
      float t = axis2 > 0.0f ? Dot(Sub(p, c.centre), c.halfAxis) / axis2 : 0.0f;
      t = t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
      return NearestOnSphere(p, Add(c.centre, Mul(c.halfAxis, t)), c.radius);
    }
    case TKZCollisionPart::kOrientedBox: {
      const TREOrientedBox& box = part.GetBox();
      TEVector3 out = box.centre;
      const TEVector3 d = Sub(p, box.centre);
      for (int32_t i = 0; i < 3; ++i) {
        float t = Dot(d, box.axes[i]);
        t = t < -box.extents[i] ? -box.extents[i] : (t > box.extents[i] ? box.extents[i] : t);
        out = Add(out, Mul(box.axes[i], t));
      }
      return out;
    }
    default:
      return p;
  }
}

struct OcclusionScan {
  TEVector3 camera;
  TEVector3 target;
  TEVector3 toCamera;  // unit, from the target
  TEVector3 direction;  // unit, from the camera
  float length;
  float step;
  float bestCosine;
  bool answered;
};

// Walks the sight line from the camera and keeps the largest cosine, that is the smallest angle
// seen from the target between the camera and the part's nearest point. The scan is shared by the
// image's parts, so the part closest to the line decides.
bool ScanPart(const TKZCollisionPart& part, void* user) {
  auto* scan = static_cast<OcclusionScan*>(user);
  if (part.type < TKZCollisionPart::kSphere || part.type > TKZCollisionPart::kOrientedBox) return true;
  int32_t samples = 0;
  for (float s = 0.0f; s <= scan->length && samples < kMaxSamples; s += scan->step, ++samples) {
    const TEVector3 sample = Add(scan->camera, Mul(scan->direction, s));
    const TEVector3 fromTarget = Sub(NearestOnPart(part, sample), scan->target);
    const float length = Length(fromTarget);
    // A nearest point on the target itself has no direction; the negated test skips NaN too.
    if (!(length > 0.0f)) continue;
    const float cosine = Dot(fromTarget, scan->toCamera) / length;
    if (!scan->answered || cosine > scan->bestCosine) scan->bestCosine = cosine;
    scan->answered = true;
  }
  return true;
}

}  // namespace

// Each call that gets past the first checks also advances the fade, because it stores the factor
// and the time for the next one.
float TKZLocalImage::GetOcclusionFactor(TRECamera* camera, const TKZOcclusionParameters* parameters,
                                        const TEVector3* target) {
  TKZScene* scene = manager ? manager->GetScene() : nullptr;
  if (!scene || (scene->flags & TKZScene::kFlagNoOcclusion) || !camera || !parameters || !target) return 1.0f;
  const TKZOcclusionParameters& p = *parameters;

  // The raw value: 1 not in the way, 0 squarely in the way.
  float v = 1.0f;
  const TEVector3 eye = camera->GetPosition();
  const TEVector3 line = Sub(*target, eye);
  const float dist = Length(line);
  if ((visibility & kVisibilityA) && dist > 0.0f && std::isfinite(dist)) {
    const TEVector3 direction = Mul(line, 1.0f / dist);
    // Coarse test with a sphere around the sight line: at distance 10 it reaches from 1 behind the
    // camera to 3 past the target.
    const TEVector3 centre = Add(eye, Mul(direction, dist * 0.5f + 1.0f));
    const float reach = dist * 0.5f + 2.0f + boundingSphere.radius;
    if (Length(Sub(centre, boundingSphere.centre)) <= reach) {
      OcclusionScan scan{eye, *target, Mul(direction, -1.0f), direction, dist, p.scanStep, -1.0f, false};
      // A negative limit means none. Only the scan is shortened; the threshold angles below still
      // use the full distance.
      if (p.maxScanDistance >= 0.0f && scan.length > p.maxScanDistance) scan.length = p.maxScanDistance;
      if (!(scan.step > 0.0f)) scan.step = scan.length > 0.0f ? scan.length : 1.0f;
      ForEachCollisionPart(reinterpret_cast<void*>(&ScanPart), &scan);
      if (scan.answered) {
        const float a = std::acos(scan.bestCosine > 1.0f ? 1.0f : (scan.bestCosine < -1.0f ? -1.0f : scan.bestCosine));
        // The thresholds are sideways distances at the target's range, turned into angles. At
        // distance 10, thresholds of 1 and 0.5 give about 0.100 and 0.050, so an angle of 0.075
        // yields v of about 0.5. Testing the weak angle first keeps equal thresholds away from the
        // division.
        const float weakAngle = std::atan(p.weakThreshold / dist);
        const float strongAngle = std::atan(p.strongThreshold / dist);
        if (a >= weakAngle)
          v = 1.0f;
        else if (a <= strongAngle)
          v = 0.0f;
        else
          v = (a - strongAngle) / (weakAngle - strongAngle);
      }
    }
  }
  const float wanted = v == 1.0f ? 1.0f : v * p.weakestAlpha + (1.0f - v) * p.strongestAlpha;

  // Smoothing against the last factor.
  const int64_t now = GetSceneTime();
  if (lastOcclusionTime >= 0 && now - lastOcclusionTime > kForgetAfter) lastOcclusionTime = -1;
  float value = wanted;
  if (lastOcclusionTime >= 0) {
    const float f = lastOcclusionFactor;
    const float e = std::fabs(wanted - f);
    const float speed = wanted > f ? p.fadeInSpeed : p.fadeOutSpeed;
    // The step is a share of the remaining gap: a gap of 0.4 at speed 5 over 0.1 s moves 0.2. A
    // step as large as the gap lands on the wanted value.
    const float step = e * speed * static_cast<float>(now - lastOcclusionTime) * 0.000001f;
    if (!(step > 0.0f))
      value = f;
    else if (step < e)
      value = wanted > f ? f + step : f - step;
  }
  // Steps that shrink with the gap would only creep towards 1.
  if (value > 0.99f) value = 1.0f;
  if (p.forcedClamping) {
    if (value > p.weakestAlpha && v == 1.0f)
      value = 1.0f;
    else
      value = value < p.strongestAlpha ? p.strongestAlpha : (value > p.weakestAlpha ? p.weakestAlpha : value);
  }
  lastOcclusionFactor = value;
  lastOcclusionTime = now;
  return value;
}
