/*
 * Chooses a focus target from a list of candidates gathered beforehand, each with its interaction
 * answer already filled in. Both pickers first discard candidates that are inactive, not eligible,
 * out of view or too far off the forward direction, then keep the best of the rest in one pass.
 * PickBestCandidate ranks by priority before score and can step sideways from the current target;
 * PickAutoFocusCandidate uses the score alone. NoteBestPick records a pick in the history, which
 * PickBestCandidate reads on the next call, so the two together cycle through the targets.
 */
#include "game/Player/PlayerFocus.h"

#include <cmath>
#include <limits>

#include "base/System/EHooks.h"
#include "kz/Entity/KZEntity.h"

namespace {

FocusInteractionQuery g_query = nullptr;

// The penalties are far larger than ordinary priorities, so they form tiers. A priority of 5
// becomes -7,999,995 for a shared description and -9,999,995 for an entry in the history: fresh
// candidates come first, then look-alikes, then those already picked.
constexpr int32_t kHistoryPenalty = 10000000;
constexpr int32_t kDescriptionPenalty = 8000000;
constexpr float kDegreesPerRadian = 57.29578f;

bool InHistory(const TFocusHateList* history, const TKZEntity* entity) {
  if (!history) return false;
  for (int32_t i = 0; i < history->GetCount(); ++i)
    if (history->GetItem(i) == entity) return true;
  return false;
}

bool SharesDescription(const std::vector<const void*>& descriptions, const void* description) {
  // A null description matches nothing, so candidates without one are not taken for look-alikes.
  if (!description) return false;
  for (const void* d : descriptions)
    if (d == description) return true;
  return false;
}

}  // namespace

void SetFocusInteractionQuery(FocusInteractionQuery query) { g_query = query; }
VT_HOOK("SetFocusInteractionQuery", g_query != nullptr)

bool QueryFocusInteraction(TKZEntity* candidate, TPlayerE* player, bool useLock, TFocusInteraction* out) {
  // These early exits leave the output as it was; past them it is reset, so nothing from an
  // earlier query remains.
  if (!candidate || !out || !g_query) return false;
  *out = TFocusInteraction{};
  return g_query(candidate, player, useLock, out) && out->kind != -1;
}

bool FrustumHoldsPoint(const TREFrustumRecord& frustum, const TEVector3& point) {
  const TEVector3 d = {point.x - frustum.position.x, point.y - frustum.position.y, point.z - frustum.position.z};
  const float depth = d.x * frustum.forward.x + d.y * frustum.forward.y + d.z * frustum.forward.z;
  // Written as negated comparisons so that a depth that is not a number also fails.
  if (!(depth >= frustum.nearDistance) || !(depth <= frustum.farDistance)) return false;
  // The field of view is the full vertical angle in radians. At pi/2 and depth 10 the half height
  // is 10, and an aspect of 1.5 makes the half width 15.
  const float halfHeight = depth * std::tan(frustum.fieldOfView * 0.5f);
  const float halfWidth = halfHeight * frustum.aspect;
  const float side = d.x * frustum.right.x + d.y * frustum.right.y + d.z * frustum.right.z;
  const float up = d.x * frustum.up.x + d.y * frustum.up.y + d.z * frustum.up.z;
  return std::fabs(side) <= halfWidth && std::fabs(up) <= halfHeight;
}

// Positive to the right, negative to the left, in radians. The forward's y holds the world z: with
// forward (0, 1), a point 3 to the side in x and 3 ahead in z gives pi/4.
float SignedFocusAngle(const TFocusFrame& frame, const TEVector3& point) {
  const float dx = point.x - frame.origin.x;
  const float dz = point.z - frame.origin.z;
  const float ahead = dx * frame.forward.x + dz * frame.forward.y;
  // The side vector: the forward turned a quarter to the right (x, z) ->
  // (z, -x).
  const float side = dx * frame.forward.y - dz * frame.forward.x;
  return std::atan2(side, ahead);
}

int32_t PickBestCandidate(const std::vector<TFocusCandidate>& candidates, const TPickRequest& request,
                          const TFocusFrame& frame, const TFocusSettings& settings, const TFocusHateList* history,
                          const std::vector<const void*>& historyDescriptions) {
  if (request.colourMask == 0) return -1;
  bool colours[4] = {false, false, false, false};
  // Bit i opens colourPriorities[i], so a mask of 5 opens entries 0 and 2.
  for (int32_t i = 0; i < 4; ++i) colours[i] = request.colourMask == 0xFFFF || (request.colourMask & (1 << i)) != 0;
  const float maxAngle = request.maxAngle < 0.0f ? settings.angleDegrees * (1.0f / 180.0f) * kPi : request.maxAngle;
  float currentAngle = 0.0f;
  // The current target's angle is found through the candidate list; if it is not listed, stepping
  // starts from straight ahead, angle 0.
  if (request.mode != TPickRequest::kBest && request.current)
    for (const TFocusCandidate& c : candidates)
      if (c.entity == request.current) currentAngle = SignedFocusAngle(frame, c.position);

  int32_t best = -1;
  // Lower than any priority that can arrive here, penalties included, so the first candidate to
  // pass every test is taken.
  int32_t bestPriority = std::numeric_limits<int32_t>::min() + 1;
  float bestScore = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TFocusCandidate& c = candidates[i];
    if (!c.entity || !c.entity->IsActive() || !c.interaction.targetable) continue;
    const float dx = c.position.x - frame.origin.x;
    const float dz = c.position.z - frame.origin.z;
    if (!(dx * frame.forward.x + dz * frame.forward.y > 0.0f) || !FrustumHoldsPoint(frame.frustum, c.position))
      continue;
    int32_t priority = c.interaction.basePriority;
    // The highest of the base and the opened colour priorities counts, not their sum.
    for (int32_t k = 0; k < 4; ++k)
      if (colours[k] && c.interaction.colourPriorities[k] > priority) priority = c.interaction.colourPriorities[k];
    // This must precede the penalties, which push priorities below 1: after them, targets already
    // picked could never come round again.
    if (priority < 1) continue;
    if (request.mode == TPickRequest::kBest) {
      if (InHistory(history, c.entity))
        priority -= kHistoryPenalty;
      else if (SharesDescription(historyDescriptions, c.interaction.description))
        priority -= kDescriptionPenalty;
    }
    if (priority < bestPriority) continue;
    // The bounding sphere's centre seen from the frame: distance ahead and
    // to the side.
    const float cx = c.centre.x - frame.origin.x;
    const float cz = c.centre.z - frame.origin.z;
    const float ahead = cx * frame.forward.x + cz * frame.forward.y;
    const float side = cx * frame.forward.y - cz * frame.forward.x;
    // The position is in front, but the sphere's centre may still lie level or behind; it then
    // counts as dead ahead.
    const float angle = ahead > 0.0f ? std::fabs(std::atan2(side, ahead)) : 0.0f;
    if (!(angle < maxAngle)) continue;
    float score = 0.0f;
    if (request.mode == TPickRequest::kBest) {
      // With the default settings, 10 degrees off at 4 m scores -5 - 4 = -9 and loses to straight
      // ahead at 8 m with -8. Within distancePriorityMin, being nearer brings no further gain.
      score = -(settings.anglePriority * angle * kDegreesPerRadian) -
              std::fmax(settings.distancePriority * ahead, settings.distancePriorityMin);
    } else {
      const float v = SignedFocusAngle(frame, c.position);
      // The strict comparison also excludes the current target, whose angle equals currentAngle.
      // Stepping to the positive side from 0.2, a candidate at 0.3 beats one at 0.5 of the same
      // priority, being the smaller step.
      if (request.mode == TPickRequest::kNegativeSide ? !(v < currentAngle) : !(v > currentAngle)) continue;
      score = -(settings.anglePriority * std::fabs(v - currentAngle) * kDegreesPerRadian);
    }
    if (priority > bestPriority || (priority == bestPriority && score > bestScore)) {
      best = static_cast<int32_t>(i);
      bestPriority = priority;
      bestScore = score;
    }
  }
  return best;
}

int32_t PickAutoFocusCandidate(const std::vector<TFocusCandidate>& candidates, const TFocusFrame& frame,
                               const TFocusSettings& settings) {
  // Without a direction nothing can lie ahead.
  if (frame.forward.x == 0.0f && frame.forward.y == 0.0f) return -1;
  // About 2.07 m to each side.
  const float halfWidth = kAutoFocusLength * std::tan(kPi / 8.0f);
  const float maxAngle = settings.angleDegrees * kPi / 180.0f;
  int32_t best = -1;
  float bestScore = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TFocusCandidate& c = candidates[i];
    // Priorities, colours and the history play no part here, and a candidate need not be
    // targetable.
    if (!c.entity || !c.entity->IsActive() || !c.interaction.autoFocusable) continue;
    const float cx = c.centre.x - frame.origin.x;
    const float cz = c.centre.z - frame.origin.z;
    const float ahead = cx * frame.forward.x + cz * frame.forward.y;
    const float side = cx * frame.forward.y - cz * frame.forward.x;
    if (!(ahead > 0.0f) || ahead > kAutoFocusLength || std::fabs(side) > halfWidth) continue;
    if (!FrustumHoldsPoint(frame.frustum, c.position)) continue;
    const float angle = std::fabs(std::atan2(side, ahead));
    if (!(angle < maxAngle)) continue;
    const float score = -(settings.anglePriority * angle * kDegreesPerRadian) -
                        std::fmax(settings.distancePriority * ahead, settings.distancePriorityMin);
    if (score > bestScore) {
      best = static_cast<int32_t>(i);
      bestScore = score;
    }
  }
  return best;
}

void NoteBestPick(TFocusHateList* history, int64_t* stamp, TKZEntity* picked, int64_t now) {
  if (!history || !stamp || !picked) return;
  // A repeat starts a new round: with A, B and C in the history, picking A again leaves A alone,
  // so B and C lose their history penalty.
  if (InHistory(history, picked)) {
    history->SetCount(0);
    *stamp = 0;
  }
  history->Add(picked);
  *stamp = now;
}
