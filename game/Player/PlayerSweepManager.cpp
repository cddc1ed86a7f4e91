/*
 * Moves the swept minions as one formation that follows a leader or, without one, the acting
 * character. Each tick Update drops dead minions, then derives centre, direction, leader, anchor
 * and slots in that order, since each step reads what earlier ones left behind. GetMinionTarget
 * later turns the stored anchor, direction and slot number into a destination, so it depends on
 * the last update. AddMinion and RemoveMinion change the list between ticks and mark the slots
 * dirty; AssignSlots renumbers them on the next Update. Headings are 2D vectors whose y component
 * is world z.
 */
#include "game/Player/PlayerSweepManager.h"

#include <algorithm>
#include <cmath>

#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/World/KZWorld.h"

namespace {

bool IsMountedMinion(const TMinionE* minion) { return minion->riddenCharacter.Get() != nullptr; }

// Layer -1 marks a character that stands on no grid node.
bool OnNode(const TCharacterE* character) { return character->GetNode().layer != -1; }

// The cast is needed because GetWorldTransform is called on a non-const character.
TEVector3 PositionOf(const TCharacterE* character) {
  return const_cast<TCharacterE*>(character)->GetWorldTransform().position;
}

float Dot3(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEVector3 Sub3(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

TPlayerSweepManager::TPlayerSweepManager() { Reset(); }

// World time, or 0 while there is no owner or no world.
int64_t TPlayerSweepManager::Now() const {
  TKZWorld* world = owner ? owner->control.GetWorld() : nullptr;
  return world ? world->GetCurrentTime() : 0;
}

TCharacterE* TPlayerSweepManager::ActingCharacter() const {
  return owner ? owner->control.GetActingCharacter() : nullptr;
}

// Unit vector of the camera heading. A zero, NaN or infinite length falls back to (0, 1), so
// callers can use the result without checking it; the negated comparison is what catches NaN.
TEVector2 TPlayerSweepManager::CameraHeading() const {
  TEVector2 heading = owner ? owner->control.cameraHeading : TEVector2{0.0f, 0.0f};
  const float length = std::sqrt(heading.x * heading.x + heading.y * heading.y);
  if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 1.0f};
  return {heading.x / length, heading.y / length};
}

// Null for an index out of range, and also for an entry whose reference no longer yields a minion.
TMinionE* TPlayerSweepManager::GetSwept(int32_t index) const {
  if (index < 0 || index >= GetSweptCount()) return nullptr;
  return sweptMinions[static_cast<size_t>(index)].As<TMinionE>();
}

bool TPlayerSweepManager::Contains(const TMinionE* minion) const {
  for (const TERef& ref : sweptMinions)
    if (ref.Get() == minion) return true;
  return false;
}

TMinionE* TPlayerSweepManager::GetLeader() const { return leader.As<TMinionE>(); }

void TPlayerSweepManager::Reset() {
  // The minions carry their own sweep marks, so these are cleared through the references before
  // the list is emptied.
  for (TERef& ref : sweptMinions) {
    if (auto* minion = ref.As<TMinionE>()) {
      minion->inSweep = 0;
      minion->sweepStamp = TMinionE::kNever;
    }
  }
  sweptMinions.clear();
  formation.BuildSweepCircle(SweepLayoutInfo());
  slotsDirty = 0;
  leader.ReleaseRef();
  lastRemovedLeader = nullptr;
  centre = {0.0f, 0.0f, 0.0f};
  radius = 0.0f;
  coasting = 0;
  direction = {0.0f, 1.0f};
  direction3 = {0.0f, 0.0f, 1.0f};
  // An unset anchor is not finite; AssignSlots, GetMinionTarget and GetAnchorWorldPosition test
  // for exactly that.
  anchorPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  anchorNode = TKZNode();
  strength = 0.0f;
  freeRadius = kMoveTargetUnset;
  input = {0.0f, 0.0f};
  ClearMoveTarget(&sweepMoveTarget);
  mover.ReleaseRef();
  desiredDirection = {0.0f, 0.0f};
  desiredDirection3 = {0.0f, 0.0f, 0.0f};
  leaderSpeed = 0.0f;
  boostSpeed = 0.0f;
}

// Forgets the wished direction and its move target, while the swept minions, leader, current
// direction and anchor stay as they are.
void TPlayerSweepManager::BeginSweep() {
  desiredDirection = {0.0f, 0.0f};
  desiredDirection3 = {0.0f, 0.0f, 0.0f};
  ClearMoveTarget(&sweepMoveTarget);
}

void TPlayerSweepManager::AddMinion(TMinionE* minion) {
  if (!minion || Contains(minion)) return;
  minion->inSweep = 1;
  sweptMinions.emplace_back(minion);
  minion->sweepStamp = Now();
  minion->stateFlags &= ~TMinionE::kStateOutOfPlayerList;
  // The minion is already in the list, so count - 1 is its own index: the third to join gets slot
  // 2. The number is provisional until AssignSlots runs, and is capped to fit a byte.
  minion->formationSlot = static_cast<uint8_t>(std::min<int32_t>(GetSweptCount() - 1, 255));
  slotsDirty = 1;
  if (!leader.Get()) {
    if (minion == lastRemovedLeader) {
      leader = minion;
      lastRemovedLeader = nullptr;
    }
    // UpdateAnchor comes last because without a leader it replaces the direction that
    // UpdateDirection has just set.
    UpdateDirection();
    UpdateCentre();
    UpdateAnchor();
  }
  RefreshGroupSizes();
}

void TPlayerSweepManager::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  auto it = std::find_if(sweptMinions.begin(), sweptMinions.end(), [&](const TERef& r) { return r.Get() == minion; });
  if (it == sweptMinions.end()) return;
  // Keeps a reference across the erase, because the minion is still written to after the list's
  // own reference is gone.
  TERef keep(minion);
  minion->inSweep = 0;
  sweptMinions.erase(it);
  minion->stateFlags |= TMinionE::kStateOutOfPlayerList;
  minion->sweepStamp = TMinionE::kNever;
  if (owner) owner->SetMinionListRefresh();
  slotsDirty = 1;
  if (leader.Get() == minion) {
    leader.ReleaseRef();
    // Lets AddMinion give the lead back if this minion rejoins before the end of the next Update,
    // which forgets it.
    lastRemovedLeader = minion;
  }
}

void TPlayerSweepManager::SetStrength(float s) {
  // clamp would let NaN through, so non-finite strengths become 0 first.
  strength = std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
  float cap = 1.0f;
  TMinionE* leading = GetLeader();
  TCharacterE* avatar = owner ? owner->GetAvatar() : nullptr;
  if (leading && avatar) {
    const TEVector2 heading = CameraHeading();
    const TEVector3 offset = Sub3(PositionOf(leading), PositionOf(avatar));
    const float ahead = offset.x * heading.x + offset.z * heading.y;
    // The cap falls as the leader drops back: 3 or more units ahead gives at least 1, 1 unit ahead
    // gives b = 0.25 and a cap of 0.75, and 1 unit behind or worse gives 0.5. At full strength
    // with the leader 1 unit ahead, the default speed is 0.75 * 30 = 22.5.
    const float b = (3.0f - ahead) * 0.125f;
    cap = b > 0.5f ? 0.5f : 1.0f - b;
  }
  const float factor = std::min(0.8f * strength + 0.2f, cap);
  const TControlRS* settings = owner ? owner->control.controlSettings : nullptr;
  leaderSpeed = factor * (settings ? settings->sweepSpeed : 30.0f);
  boostSpeed = factor * (settings ? settings->sweepBoosting.boostSweepSpeed : 15.0f);
}

void TPlayerSweepManager::Update(int64_t elapsed) {
  (void)elapsed;
  // 1. Dead and invalid minions lose their sweep state; their leaving may
  // come back here through RemoveMinion, so the list is walked by index.
  for (int32_t i = GetSweptCount() - 1; i >= 0; --i) {
    // Clearing one minion's command state can remove others too, so the index may now lie past the
    // end.
    if (i >= GetSweptCount()) continue;
    TMinionE* minion = GetSwept(i);
    if (!minion || !minion->IsActive() || minion->IsDead()) {
      if (minion) minion->ClearCommandState();
      RemoveMinion(minion);
      // RemoveMinion ignores null, so an entry that no longer resolves has to be erased by index.
      if (!minion && i < GetSweptCount()) sweptMinions.erase(sweptMinions.begin() + i);
    }
  }
  UpdateCentre();
  UpdateDirection();
  UpdateLeader();
  UpdateAnchor();
  if (slotsDirty) AssignSlots();
  lastRemovedLeader = nullptr;
}

// With a leader, the circle is the formation's bounds placed at the leader, plus a margin of 1; if
// the bounds fail, the previous circle stays. Without one, it is the mean position of the living
// minions with the free radius.
void TPlayerSweepManager::UpdateCentre() {
  TMinionE* leading = GetLeader();
  if (leading) {
    const TEVector3 at = PositionOf(leading);
    TFormationFrame frame{at.x, at.z, direction.x, direction.y};
    float x = 0.0f, z = 0.0f, r = 0.0f;
    if (formation.GetBounds(frame, &x, &z, &r) >= 0) {
      centre = {x, at.y, z};
      radius = r + 1.0f;
    }
  } else {
    TEVector3 sum = {0.0f, 0.0f, 0.0f};
    int32_t living = 0;
    for (const TERef& ref : sweptMinions) {
      auto* minion = ref.As<TMinionE>();
      if (!minion || minion->IsDead()) continue;
      const TEVector3 p = PositionOf(minion);
      sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
      ++living;
    }
    if (living > 0) {
      centre = {sum.x / living, sum.y / living, sum.z / living};
      radius = freeRadius;
    }
  }
  TCharacterE* avatar = owner ? owner->GetAvatar() : nullptr;
  if (!avatar) return;
  const TEVector3 from = PositionOf(avatar);
  const TEVector2 heading = CameraHeading();
  // A centre behind the avatar, as seen along the camera heading, is discarded; the zero radius
  // then makes the next test recentre the circle on the avatar.
  if ((centre.x - from.x) * heading.x + (centre.z - from.z) * heading.y < 0.0f) {
    centre = {0.0f, 0.0f, 0.0f};
    radius = 0.0f;
  }
  if (radius == 0.0f) {
    centre = from;
    radius = freeRadius;
  }
}

// Separates the wished direction, which follows the stick, from the current direction, which takes
// it over only while strength is above 0 and someone is there to move. A centred stick zeroes the
// current direction and leaves the wished one alone.
void TPlayerSweepManager::UpdateDirection() {
  if (input.x == 0.0f && input.y == 0.0f) {
    direction = {0.0f, 0.0f};
    direction3 = {0.0f, 0.0f, 0.0f};
    return;
  }
  TCharacterE* moving = GetLeader();
  if (!moving) moving = ActingCharacter();
  mover = moving;
  // The stick turned into the ground by the camera heading: up (negative
  // y) is along the heading, right is to its right.
  const TEVector2 heading = CameraHeading();
  const float forward = -input.y;
  // With heading (0, 1), stick (0, -1) gives (0, 1) and stick (1, 0) gives (1, 0).
  TEVector2 wanted = {heading.x * forward + heading.y * input.x, heading.y * forward - heading.x * input.x};
  const float length = std::sqrt(wanted.x * wanted.x + wanted.y * wanted.y);
  if (!(length > 0.0f) || !std::isfinite(length)) {
    desiredDirection = {0.0f, 0.0f};
    desiredDirection3 = {0.0f, 0.0f, 0.0f};
    return;
  }
  desiredDirection = {wanted.x / length, wanted.y / length};
  desiredDirection3 = {desiredDirection.x, 0.0f, desiredDirection.y};
  // The target lies one unit ahead, on the mover's own node. A mover off the grid leaves the
  // previous target in place.
  if (moving && OnNode(moving)) {
    const TEVector3 from = PositionOf(moving);
    sweepMoveTarget.node = moving->GetNode();
    sweepMoveTarget.x = from.x + desiredDirection.x;
    sweepMoveTarget.y = from.y;
    sweepMoveTarget.z = from.z + desiredDirection.y;
  }
  if (strength > 0.0f && moving) {
    direction = desiredDirection;
    direction3 = desiredDirection3;
  }
}

// Compares squared distances, height included. An infinite radius accepts every finite position.
bool TPlayerSweepManager::InsideCircle(const TEVector3& p) const {
  const TEVector3 d = Sub3(p, centre);
  return Dot3(d, d) <= radius * radius;
}

void TPlayerSweepManager::UpdateLeader() {
  bool anyMounted = false;
  for (const TERef& ref : sweptMinions)
    if (auto* minion = ref.As<TMinionE>(); minion && IsMountedMinion(minion)) anyMounted = true;
  // Once any swept minion is mounted, only mounted ones can take the lead.
  auto candidate = [&](TMinionE* minion) {
    return minion && !minion->IsDead() && OnNode(minion) && (!anyMounted || IsMountedMinion(minion));
  };
  TMinionE* leading = GetLeader();
  if (leading) {
    if (sweptMinions.empty()) {
      leader.ReleaseRef();
      slotsDirty = 1;
      return;
    }
    if (strength > 0.0f) {
      TMinionE* best = leading;
      // The extra 1 stops the lead from flickering between neighbours: if the leader scores 2
      // along the direction, a challenger must score above 3.
      float bestScore = Dot3(Sub3(PositionOf(leading), centre), direction3) + 1.0f;
      for (const TERef& ref : sweptMinions) {
        auto* minion = ref.As<TMinionE>();
        if (minion == leading || !candidate(minion) || !InsideCircle(PositionOf(minion))) continue;
        const float score = Dot3(Sub3(PositionOf(minion), centre), direction3);
        if (score > bestScore) {
          best = minion;
          bestScore = score;
        }
      }
      if (best != leading) {
        leader = best;
        slotsDirty = 1;
      }
    } else if (!OnNode(leading) || !InsideCircle(PositionOf(leading))) {
      // The lead stays empty for the rest of this tick; the search below runs on the next Update.
      leader.ReleaseRef();
      slotsDirty = 1;
    }
    return;
  }
  TCharacterE* acting = ActingCharacter();
  if (!acting) return;
  const TEVector2 heading = CameraHeading();
  const TEVector3 from = PositionOf(acting);
  // The view cone starts 0.75 units ahead of the acting character, so minions right beside it fall
  // outside.
  const TEVector3 eye = {from.x + 0.75f * heading.x, from.y, from.z + 0.75f * heading.y};
  TMinionE* best = nullptr;
  float bestAlong = 0.0f;
  for (const TERef& ref : sweptMinions) {
    auto* minion = ref.As<TMinionE>();
    if (!candidate(minion)) continue;
    const TEVector3 p = PositionOf(minion);
    const float dx = p.x - eye.x, dz = p.z - eye.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Rejects a minion exactly at the eye before dividing. With heading (0, 1), an offset of (3,
    // 4) gives 0.8 and passes, while (4, 3) gives 0.6 and fails.
    if (!(length > 0.0f) || (dx * heading.x + dz * heading.y) / length <= kLeaderAheadCosine) continue;
    const float along = (p.x - centre.x) * heading.x + (p.z - centre.z) * heading.y;
    // The strict comparison leaves ties with the minion that joined first.
    if (!best || along > bestAlong) {
      best = minion;
      bestAlong = along;
    }
  }
  if (best) {
    leader = best;
    slotsDirty = 1;
  }
}

// The anchor is the leader's position or, without a leader, a point one unit ahead of the acting
// character, or behind it when the stick is pulled back. In the latter case the direction is
// overwritten to match. An acting character off the grid leaves the old anchor.
void TPlayerSweepManager::UpdateAnchor() {
  if (TMinionE* leading = GetLeader()) {
    anchorPosition = PositionOf(leading);
    anchorNode = leading->GetNode();
    return;
  }
  TCharacterE* acting = ActingCharacter();
  if (!acting || !OnNode(acting)) return;
  TEVector2 heading = CameraHeading();
  if (input.y > 0.0f) heading = {-heading.x, -heading.y};
  const TEVector3 from = PositionOf(acting);
  anchorPosition = {from.x + heading.x, from.y, from.z + heading.y};
  anchorNode = acting->GetNode();
  direction = heading;
  direction3 = {heading.x, 0.0f, heading.y};
}

TFormationFrame TPlayerSweepManager::AnchorFrame(float ahead) const {
  TEVector2 facing = direction;
  // A centred stick leaves a zero direction, which could not orient the formation, so the camera
  // heading stands in.
  if (facing.x == 0.0f && facing.y == 0.0f) facing = CameraHeading();
  return {anchorPosition.x + facing.x * ahead, anchorPosition.z + facing.y * ahead, facing.x, facing.y};
}

// Mounted minions form the formation's first group and the others its second, each with its own
// spacing.
void TPlayerSweepManager::RefreshGroupSizes() {
  int32_t mounted = 0;
  for (const TERef& ref : sweptMinions)
    if (auto* minion = ref.As<TMinionE>(); minion && IsMountedMinion(minion)) ++mounted;
  const TControlRS* settings = owner ? owner->control.controlSettings : nullptr;
  SweepLayoutInfo info;
  info.firstCount = mounted;
  info.firstSpacing = settings ? settings->sweepFormation.primarySpacingRadius : 1.0f;
  info.secondCount = GetSweptCount() - mounted;
  info.secondSpacing = settings ? settings->sweepFormation.secondarySpacingRadius : 0.5f;
  formation.BuildSweepCircle(info);
}

// Gives the leader slot 0, then fills the slots in rising order, each with the best remaining
// minion. This greedy pass keeps walks short without seeking the smallest total distance.
void TPlayerSweepManager::AssignSlots() {
  RefreshGroupSizes();
  TMinionE* leading = GetLeader();
  int32_t slot = 0;
  std::vector<TMinionE*> pool;
  for (const TERef& ref : sweptMinions) {
    auto* minion = ref.As<TMinionE>();
    if (!minion) continue;
    if (minion == leading)
      minion->formationSlot = 0;
    else
      pool.push_back(minion);
  }
  if (leading) slot = 1;
  const bool anchored = std::isfinite(anchorPosition.x);
  while (!pool.empty()) {
    TFormationPlacement place;
    const bool placed = anchored && formation.GetSlotPlacement(AnchorFrame(0.0f), slot, &place) >= 0;
    size_t best = 0;
    float bestScore = 0.0f;
    for (size_t i = 0; i < pool.size(); ++i) {
      const TEVector3 p = PositionOf(pool[i]);
      const float dx = placed ? p.x - place.x : 0.0f, dz = placed ? p.z - place.z : 0.0f;
      // The bonus outweighs distance: a mounted minion 50 units away scores 10000 - 2500 = 7500,
      // against -1 for one on foot 1 unit away. If the slot cannot be placed, distances count as 0
      // and joining order decides among equals.
      const float score = (IsMountedMinion(pool[i]) ? kMountedSlotBonus : 0.0f) - (dx * dx + dz * dz);
      if (i == 0 || score > bestScore) {
        best = i;
        bestScore = score;
      }
    }
    // Slots past 255 share the last number, since the field is a byte.
    pool[best]->formationSlot = static_cast<uint8_t>(std::min(slot, 255));
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(best));
    ++slot;
  }
  slotsDirty = 0;
}

int32_t TPlayerSweepManager::GetMinionTarget(TMinionE* minion, TKZNode* node, TEVector3* position,
                                             TEVector3* worldPosition, bool withFootprint) {
  (void)withFootprint;
  if (!minion || !std::isfinite(anchorPosition.x)) return -1;
  float ahead = coasting ? 0.0f : kLookAhead;
  const TEVector3 at = PositionOf(minion);
  if (minion != GetLeader() && !InsideCircle(at)) {
    const TEVector3 front = {centre.x + radius * direction3.x, centre.y + radius * direction3.y,
                             centre.z + radius * direction3.z};
    // A minion past the circle's front edge gets no look-ahead, so the group can catch up. With
    // centre z 0, radius 4 and direction +z, a minion at z 5 is 1 unit past the edge.
    if (Dot3(Sub3(at, front), direction3) > 0.0f) ahead = 0.0f;
  }
  TFormationPlacement place;
  const int32_t result = formation.GetSlotPlacement(AnchorFrame(ahead), minion->formationSlot, &place);
  if (result < 0) return result;
  // The formation works in the ground plane, so height and node come from the anchor.
  const TEVector3 point = {place.x, anchorPosition.y, place.z};
  if (node) *node = anchorNode;
  if (position) *position = point;
  if (worldPosition) *worldPosition = point;
  return result;
}

int32_t TPlayerSweepManager::GetAnchorWorldPosition(TEVector3* out) const {
  if (!out) return -1;
  if (anchorNode.layer == -1 || !std::isfinite(anchorPosition.x)) {
    *out = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
    return -1;
  }
  *out = anchorPosition;
  return 0;
}

void RegisterPlayerSweepClasses() {
  uint32_t base = 0;
  // The class lookup serves as a test for earlier registration, so calling this again does not
  // register the class twice.
  if (Failed(GetBaseClassId(TPlayerSweepManager::kClassId, &base))) RegisterObjectClass<TPlayerSweepManager>();
}
