/*
 * Builds timed curves of position and rotation and samples them at a given time. One builder makes
 * a straight rise of two keys, the other a throw that hops to a landing point in shrinking arcs.
 * Both clear the curve and then append keys in rising time, the order the sampler relies on to
 * find its segment. The break flags on each key tell the sampler whether the spline may look past
 * that key, which gives smooth apexes and sharp landings.
 */
#include "kz/Grid/KZMotionCurve.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"
#include "render/Materials/RECurve.h"

bool TKZMotionCurve::AddKey(const TKZMotionKey& key) {
  if (keyCount >= kMaxKeys) return false;
  keys[keyCount++] = key;
  return true;
}

namespace {

constexpr float kFullTurn = 6.2831855f;
constexpr float kLandingLift = 0.1f;
constexpr float kLandingSearchRadius = 3.0f;

// Microseconds from a duration that can be huge for tiny rates: truncated,
// and kept far enough below the 64-bit range that key times still add up.
int64_t DurationMicroseconds(double microseconds) {
  constexpr double kLongest = 1.0e15;  // about 31 years
  // Written as a negated comparison so that NaN also gives 0.
  if (!(microseconds > 0.0)) return 0;
  return static_cast<int64_t>(microseconds < kLongest ? microseconds : kLongest);
}

void SetBreaks(TKZMotionKey* key, uint8_t on) { key->breakIn = key->breakOut = on; }

// The hop table: landing fractions of hops 1 .. n-1 and their scatter widths
// in hundredths of a metre.
struct HopTable {
  float fractions[3];
  int32_t widths[3];
};
// Each hop covers a third of the distance of the one before: with four hops the steps are 0.675,
// 0.225, 0.075 and 0.025. The widths shrink by the same factor. The last hop has no entry because
// it ends exactly on the landing point.
const HopTable kHops[4] = {
    {{0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    {{0.75f, 0.0f, 0.0f}, {104, 0, 0}},
    {{0.6923077f, 0.9230769f, 0.0f}, {168, 56, 0}},
    {{0.675f, 0.9f, 0.975f}, {216, 72, 24}},
};

struct NearestNode {
  TEVector3 point;
  TKZNode node;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  // Squared distance, enough for comparing. The infinite start lets the first visited node win,
  // and a later node at an equal distance does not replace it.
  float distance = __builtin_huge_valf();
};

void KeepNearest(const TKZNode& node, const TEVector3& position, void* user) {
  auto* nearest = static_cast<NearestNode*>(user);
  const float dx = position.x - nearest->point.x;
  const float dy = position.y - nearest->point.y;
  const float dz = position.z - nearest->point.z;
  const float d = dx * dx + dy * dy + dz * dz;
  if (d < nearest->distance) {
    nearest->distance = d;
    nearest->node = node;
    nearest->position = position;
  }
}

// Where the landing keys rest: on one height (a node's) or on the terrain
// under each key.
struct Ground {
  const TKZTerrainData* terrain = nullptr;
  bool onNode = false;
  float nodeHeight = 0.0f;
  float fallback = 0.0f;
  // A node's height takes precedence over the terrain; the fallback serves when there is neither.
  float At(float x, float z) const {
    if (onNode) return nodeHeight;
    return terrain ? terrain->GetHeight(x, z) : fallback;
  }
};

TEQuaternion RotationFromAngles(float pitch, float yaw, float roll) {
  TEQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
  if (pitch != 0.0f) QuaternionRotateX(&q, pitch);
  QuaternionRotateY(&q, yaw);
  if (roll != 0.0f) QuaternionRotateZ(&q, roll);
  return q;
}

// A random integer in [0, width - 1] centred: (r - width / 2).
float Scatter(int32_t width) { return static_cast<float>(RandomIndex(width) - width / 2); }

}  // namespace

// Zero, negative, infinite and NaN rates become 1, so the builders can divide by the result.
float EffectiveMotionRate(float rate) { return std::isfinite(rate) && rate > 0.0f ? rate : 1.0f; }

bool EvaluateMotionCurve(int64_t time, const TKZMotionCurve& curve, TEVector3* position, TEQuaternion* rotation) {
  const int32_t count = curve.keyCount > TKZMotionCurve::kMaxKeys ? TKZMotionCurve::kMaxKeys : curve.keyCount;
  if (count <= 0) return false;
  const TKZMotionKey* keys = curve.keys;
  const TKZMotionKey* whole = nullptr;
  // Times outside the curve hold the first or last key. With a single key one of the two tests
  // always matches, so the segment search below never reads a second key.
  if (time < keys[0].time) whole = &keys[0];
  if (time >= keys[count - 1].time) whole = &keys[count - 1];
  int32_t i = 0;
  if (!whole) {
    while (i + 1 < count - 1 && time >= keys[i + 1].time) ++i;
    // Keys of one time (or out of order) span no time: the segment's end.
    if (keys[i + 1].time <= keys[i].time) whole = &keys[i + 1];
  }
  if (whole) {
    if (position) *position = whole->position;
    if (rotation) *rotation = whole->rotation;
    return true;
  }
  const TKZMotionKey& k1 = keys[i];
  const TKZMotionKey& k2 = keys[i + 1];
  // The times are subtracted as integers and divided as doubles, so large time stamps lose no
  // precision: 2,250,000 between keys at 2,000,000 and 3,000,000 gives 0.25.
  const float u = static_cast<float>(static_cast<double>(time - k1.time) / static_cast<double>(k2.time - k1.time));
  // At a break or an end of the curve the segment's own key stands in for the outer neighbour, so
  // the path beyond it has no influence on the tangent.
  const TKZMotionKey& k0 = (i == 0 || k1.breakOut) ? k1 : keys[i - 1];
  const TKZMotionKey& k3 = (i + 1 == count - 1 || k2.breakIn) ? k2 : keys[i + 2];
  if (position) {
    const TRECatmullRomSegment segment = {{k0.position, k1.position, k2.position, k3.position}};
    EvaluateCatmullRomSegment(segment, u, position);
  }
  if (rotation) QuaternionSlerp(k1.rotation, k2.rotation, rotation, u);
  return true;
}

void BuildDirectCurve(const TKZMotionInfo& info, TKZMotionCurve* curve) {
  if (!curve) return;
  const float rate = EffectiveMotionRate(info.rate);
  curve->Clear();
  TKZMotionKey key;
  SetBreaks(&key, 1);
  key.time = info.startTime;
  key.position = info.startPosition;
  key.rotation = info.startRotation;
  curve->AddKey(key);
  // The duration is one second divided by the rate, so a rate of 2 gives 500,000 microseconds. The
  // key is reused, which carries the rotation, x and z over to the end.
  key.time = info.startTime + DurationMicroseconds(1000000.0f / rate);
  key.position.y += info.height;
  curve->AddKey(key);
}

// Returns -1 only for a null curve, otherwise 0. The longest result has ten keys: the start, four
// pairs of apex and landing, and the roll.
int32_t BuildBounceCurve(const TKZNodeManager* nodes, TKZMotionCurve* curve, const TKZMotionInfo& info,
                         TKZWorld* world) {
  if (!curve) return -1;
  curve->Clear();
  const float rate = EffectiveMotionRate(info.rate);
  const int32_t hops = (info.bounces < 3 ? info.bounces : 3) + 1;
  const HopTable& table = kHops[hops - 1];

  // The landing point.
  const TEVector3 start = info.startPosition;
  // Stays at the start when the target node has no position or the direction cannot be normalized.
  TEVector3 landing = start;
  if (info.IsPositional()) {
    const auto& positional = static_cast<const TKZPositionalMotionInfo&>(info);
    TEVector3 at;
    if (nodes && nodes->GetNodePosition(TKZNode{positional.targetX, positional.targetZ, positional.targetLayer},
                                        &at) == 0)
      landing = at;
  } else if (const auto* directional = dynamic_cast<const TKZDirectionalMotionInfo*>(&info)) {
    TEVector3 direction = {directional->directionX, 0.0f, directional->directionZ};
    NormalizeVector3(&direction);
    if (!Vector3IsNotFinite(direction)) {
      landing.x += direction.x * directional->throwDistance;
      landing.z += direction.z * directional->throwDistance;
    }
  }
  Ground ground;
  ground.fallback = landing.y;
  const TKZTerrain* terrain = nodes ? nodes->GetTerrain() : nullptr;
  if (!terrain && world) terrain = static_cast<const TKZTerrain*>(world->GetTerrain());
  ground.terrain = terrain ? terrain->GetData() : nullptr;
  NearestNode nearest;
  nearest.point = landing;
  if (nodes) nodes->VisitNodesInRadius(landing, kLandingSearchRadius, KeepNearest, &nearest, nullptr);
  // A nearest node off the terrain layer pulls the landing onto itself, and its height then serves
  // all landing keys. Otherwise each key reads the ground under its own x and z.
  if (nearest.node.layer != -1 && nearest.node.layer != TKZNodeManager::kTerrainLayer) {
    landing = nearest.position;
    ground.onNode = true;
    ground.nodeHeight = nearest.position.y;
  }

  // The final rotation.
  float pitch = 0.0f;
  float yaw = 0.0f;
  if (info.flags & 0x2) {
    pitch = kFullTurn * 0.25f;
    yaw = (RandomUnit() - 0.5f) * kFullTurn;
  } else {
    yaw = RandomUnit() * kFullTurn;
  }
  const TEQuaternion finalRotation = RotationFromAngles(pitch, yaw, 0.0f);

  TKZMotionKey previous;
  previous.time = info.startTime;
  previous.position = start;
  previous.rotation = info.startRotation;
  SetBreaks(&previous, 1);
  curve->AddKey(previous);
  // Each hop lasts 0.7 times as long and rises 0.3 times as high as the one before. At rate 1 four
  // hops take 0.7, 0.49, 0.343 and 0.24 s, about 1.77 s together.
  float duration = 700000.0f / rate;
  float apexHeight = info.height;
  for (int32_t k = 0; k < hops; ++k) {
    TKZMotionKey land;
    SetBreaks(&land, 1);
    if (k < hops - 1) {
      const int32_t width = table.widths[k];
      const float f = table.fractions[k];
      land.position.x = start.x + (landing.x - start.x) * f + Scatter(width) * 0.01f;
      land.position.z = start.z + (landing.z - start.z) * f + Scatter(width) * 0.01f;
      // The angles are in radians: width 216 swings up to 8.64, more than a full turn, while width
      // 24 stays within 0.96.
      const float dp = pitch + Scatter(width) * 0.08f;
      const float dy = yaw + Scatter(width) * 0.08f;
      const float dr = Scatter(width) * 0.08f;
      land.rotation = RotationFromAngles(dp, dy, dr);
    } else {
      land.position.x = landing.x;
      land.position.z = landing.z;
      land.rotation = finalRotation;
    }
    land.position.y = ground.At(land.position.x, land.position.z) + kLandingLift;
    land.time = previous.time + DurationMicroseconds(duration);

    TKZMotionKey apex;
    // Without breaks the spline takes the landings on both sides into account and passes smoothly
    // over the top.
    SetBreaks(&apex, 0);
    apex.time = previous.time + (land.time - previous.time) / 2;
    apex.position.x = (previous.position.x + land.position.x) * 0.5f;
    apex.position.z = (previous.position.z + land.position.z) * 0.5f;
    // The rise is added to the mean height of the two ends, not to the higher one.
    apex.position.y = (previous.position.y + land.position.y) * 0.5f + apexHeight;
    QuaternionSlerp(previous.rotation, land.rotation, &apex.rotation, 0.5f);
    curve->AddKey(apex);
    curve->AddKey(land);
    previous = land;
    duration *= 0.7f;
    apexHeight *= 0.3f;
  }

  // The roll is an optional last key after the final landing; the random draw is made only when
  // flag 0x1 is set.
  if ((info.flags & 0x1) && RandomIndex(100) < 70) {
    TKZMotionKey roll = previous;
    roll.time = previous.time + static_cast<int64_t>(RandomRange(10, 29)) * 100000;
    // x and z draw separate shares of the throw, so the roll can veer off its line. A throw with
    // no distance across stays in place.
    roll.position.x += (landing.x - start.x) * static_cast<float>(RandomIndex(100)) * 0.01f;
    roll.position.z += (landing.z - start.z) * static_cast<float>(RandomIndex(100)) * 0.01f;
    // Taken again because the roll has moved over the ground.
    roll.position.y = ground.At(roll.position.x, roll.position.z) + kLandingLift;
    roll.rotation = finalRotation;
    SetBreaks(&roll, 1);
    curve->AddKey(roll);
  }
  return 0;
}

void RegisterMotionCurveClasses() { RegisterObjectClass<TKZMotionCurve>(); }
