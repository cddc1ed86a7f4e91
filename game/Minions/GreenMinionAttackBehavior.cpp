/*
 * Runs one minion's attack on one chosen character as a state machine: it circles the victim, runs
 * or jumps in to strike from the ground, or leaps onto it and strikes while riding. SetState does
 * the exit work of the old state and the entry work of the new one, which mostly starts an action
 * and keeps its id in actionId. From there Update polls timers, ranges and the attachment, while
 * HandleEvent passes on the end or failure of the current action. Start has to choose the victim
 * before any state runs, and Stop releases the attach point and resets the members. The timers in
 * the minion's greenTimers are not part of that reset, so they carry over from one attack to the
 * next.
 */
#include "game/Minions/GreenMinionAttackBehavior.h"

#include <cmath>
#include <string>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "game/Actions/Core/CreatureActionRequests.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Combat/SlipperyDetachTracker.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Minions/GreenMinionAttackResource.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace greenattack {

constexpr float kTwoPi = 6.2831853f;
constexpr float kInfinity = __builtin_huge_valf();
constexpr int32_t kHopMoveKind = 5;
constexpr int32_t kApproachMoveKind = 2;
constexpr int32_t kCrossJumpKind = 2;
constexpr int32_t kSneakJumpKind = 5;
constexpr int32_t kAttachJumpKind = 6;
constexpr uint32_t kGroundStrikeFlags = 16;
constexpr uint32_t kSneakStrikeFlags = 2048;
constexpr uint32_t kAttachedStrikeFlags = 2;
constexpr int32_t kRecoveryAnimation = 0x800000;
// Walk-plane layers start here; below them terrain and blocks count as one.
constexpr int32_t kFirstPlaneLayer = 128;

// A span from seconds out of a pack: NaN and negative give 0, a huge value
// the longest span the clock holds.
int64_t Span(float seconds) { return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0; }
// The sum saturates, so the longest span that Span can return does not wrap round into the past
// when the current time is added.
int64_t Later(int64_t now, int64_t span) { return AddMicrosecondsSaturated(now, span); }
// The boundary counts as passed, and so does the unset value -1, since it lies before any current
// time. A lock or timer that was not set therefore blocks nothing.
bool Passed(int64_t time, int64_t now) { return time <= now; }

// Brings an angle into one turn from 0 to 2π. fmod keeps the sign of its input, hence the added
// turn: -0.5 stays -0.5 after fmod and becomes about 5.783.
float Wrap(float angle) {
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0f) angle += kTwoPi;
  return angle;
}

// The ground direction of a ring angle (the inverse of AngleOf).
TEVector3 DirectionOf(float angle) { return {-std::sin(angle), 0.0f, std::cos(angle)}; }

// acos(z), 2π - that for x >= 0, wrapped.
float AngleOf(float x, float z) {
  // The clamp matters because rounding can leave a unit vector's z slightly above 1, for which
  // acos gives NaN. Ring angles start at +Z and grow towards -X: (-1, 0) gives π/2, (1, 0) gives
  // 3π/2, and (0, 1) gives 2π, which Wrap turns into 0.
  float angle = std::acos(z < -1.0f ? -1.0f : (z > 1.0f ? 1.0f : z));
  if (x >= 0.0f) angle = kTwoPi - angle;
  return Wrap(angle);
}

// The cast is unchecked, so the caller must pass a non-null entity that really is a
// TKZLocalEntity.
TEVector3 PositionOf(TKZEntity* entity) {
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

float GroundDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The unit ground vector from a to b; false (zero out) when they coincide.
bool GroundUnit(const TEVector3& from, const TEVector3& to, TEVector3* out) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  *out = {0.0f, 0.0f, 0.0f};
  // Written as a negated comparison so that a NaN length is refused as well as zero. The output is
  // already zero by then, so callers that ignore the result get a zero vector and not leftovers.
  if (!(length > 0.0f)) return false;
  *out = {dx / length, 0.0f, dz / length};
  return true;
}

// The distance from the character to the closest point of the target's
// entity; negative when the target has no entity or no closest point.
float TargetDistance(TCharacterE* character, const TMoveTarget& target) {
  float distance = kInfinity;
  return character->DistanceToLocation(target, &distance) < 0 ? -1.0f : distance;
}

// The node nearest to the centre within the radius that the character can
// stand on, on the layer unless it is -1.
bool FindLanding(TCharacterE* character, const TEVector3& centre, float radius, int32_t layer, TKZNode* node,
                 TEVector3* position) {
  TKZWorld* world = character->GetEntityWorld();
  // The negated test refuses a NaN radius along with a negative one.
  if (!world || !(radius >= 0.0f)) return false;
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeList found;
  nodes.CollectNodesInRadius(centre, radius, &found, nullptr);
  float best = kInfinity;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    // Here layer -1 means any layer. The callers JumpIn and JumpBack both pass -1, so height
    // influences the choice just through the 3-D distance below.
    if (layer != -1 && found[i].layer != layer) continue;
    TEVector3 at;
    if (nodes.GetNodePosition(found[i], &at) < 0 || !character->CanStandAt(found[i])) continue;
    const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
    const float d = dx * dx + dy * dy + dz * dz;
    // Distances stay squared because they are merely compared. On a tie the node found first is
    // kept, and if no node qualifies the output parameters are left untouched, so they may be read
    // after a true result only.
    if (d < best) {
      best = d;
      *node = found[i];
      *position = at;
    }
  }
  return best < kInfinity;
}

bool IsRiding(TCharacterE* c) { return (c->stateFlags & TCharacterE::kStateAttached) != 0; }

const char* NameOf(TCharacterE* c) { return c ? c->name.CStr() : ""; }

}  // namespace greenattack

// ---------------------------------------------------------------------------
// The search rules.

bool TGreenMinionAttackBTargeting::IsValidTarget(TKZEntity* entity) {
  // Filters in order: inactive characters, critters, members of the minion's own group, then the
  // candidate's own targeting rules. Two characters that both have no group do not count as being
  // in the same one, which is why the group is tested for null first.
  TCharacterE* minion = owner->character;
  if (!minion || !entity || !entity->IsCharacter()) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  if (!candidate->IsActive()) return false;
  const TCharacterR* kind = candidate->GetCharacterResource();
  if (kind && kind->critter) return false;
  if (candidate->group.Get() && candidate->group.Get() == minion->group.Get()) return false;
  const TGreenMinionAttackBR* own = owner->Own();
  DamageQuery query;
  BuildSeekerQuery(minion, true, &query);
  // Without a resource of the expected class the query falls back to refusing friendly targets and
  // ignoring immunity.
  query.friendlyAllowed = own && own->attackFriendly ? 1 : 0;
  query.ignoreImmunity = own ? own->attackImmuneTargets : 1;
  if (!candidate->CanBeTargetedBy(&query)) return false;
  // The controlled flag selects which of the two acceptance rules of the behaviour applies to the
  // candidate.
  return candidate->stateFlags & TCharacterE::kStateControlled ? owner->AcceptsFlaggedTarget()
                                                               : owner->AcceptsUnflaggedTarget();
}

bool TGreenMinionAttackBTargeting::IsReachable(const TMoveTarget& target) {
  TCharacterE* minion = owner->character;
  auto* entity = target.entity.As<TKZEntity>();
  if (!minion || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  float value = -1.0f;
  if (entity->IsCharacter()) value = greenattack::TargetDistance(minion, target);
  if (!(value >= 0.0f)) {
    const TEVector3 a = minion->GetWorldTransform().position, b = greenattack::PositionOf(entity);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    value = dx * dx + dy * dy + dz * dz;
  }
  const float radius = owner->GetEncirclementRadius(entity);
  return radius * radius > value;
}

bool TGreenMinionAttackBTargeting::AllowsInanimate() {
  const TGreenMinionAttackBR* own = owner->Own();
  return own && own->attackInanimate;
}

float TGreenMinionAttackBTargeting::GetTargetScore(TKZEntity* entity) {
  return owner->GetTargetScore(entity);
}

const TTargetPrioritySet* TGreenMinionAttackBTargeting::GetTargetPriorities() {
  const TGreenMinionAttackBR* own = owner->Own();
  return own ? own->targetPriorities.GetSet() : nullptr;
}

TCharacterE* TGreenMinionAttackBTargeting::GetSeeker() { return owner->character; }

// ---------------------------------------------------------------------------
// The behaviour.

TGreenMinionAttackB::TGreenMinionAttackB() : targeting(this) {
  // The link is set up before the members are reset, and the destructor undoes it after letting go
  // of the attach point. ResetMembers leaves the link alone, so it can also be called from Stop.
  InitHostilityLink(&hostilityLink);
  ResetMembers();
}

// The attach point has to go first: the child tracker holds this object as callback data, and
// ReleaseAttachPoint removes that callback before the object disappears.
TGreenMinionAttackB::~TGreenMinionAttackB() {
  ReleaseAttachPoint();
  DestroyHostilityLink(&hostilityLink);
}

// Puts the per-attack state back to its starting values; the constructor and Stop both use it. A
// time or id of -1 means unset, and an infinite jumpBackSpot means that no spot has been chosen,
// which JumpBack tests through its x.
void TGreenMinionAttackB::ResetMembers() {
  attackState = kDecide;
  actionId = -1;
  leftForReset = 0;
  ringAngle = 0.0f;
  victim = nullptr;
  directionLockUntil = -1;
  elapsedTime = 0;
  firstStrike = 1;
  resetRequested = 0;
  jumpOffForced = 0;
  idleUntil = -1;
  hopKind = kHopNone;
  meleeSlotFree = 0;
  ringRadius = 0.0f;
  idleTurning = 0;
  turnActionId = -1;
  cosMaxLookAngle = 1.0f;
  hopUrge = 0.0f;
  outsideBandHop = 1;
  encircleGiveUpAt = -1;
  bandReturnLockUntil = -1;
  jumpBackSpot = {greenattack::kInfinity, greenattack::kInfinity, greenattack::kInfinity};
  runInStartX = runInStartZ = 0.0f;
  attachPointId = -1;
  jumpOffKind = 1;
  victimLastPosition = {0.0f, 0.0f, 0.0f};
  victimLastTouchRange = 0.0f;
  victimLastNode = TKZNode{-1, -1, -1};
  attachedStrike = nullptr;
  recoveryIdle = 0;
  sneakAttack = 0;
  taskIdAtStart = -1;
  encircleTimedOut = 0;
  priority = kHighPriority;
  direction = 1;
}

// Gives null when the resource is missing or of another class. Callers have to cope with that, so
// most settings are read with a fallback value beside them, and some steps are simply refused.
const TGreenMinionAttackBR* TGreenMinionAttackB::Own() const {
  return resource && resource->IsKindOf(TGreenMinionAttackBR::kClassId)
             ? static_cast<const TGreenMinionAttackBR*>(resource)
             : nullptr;
}

TMinionE* TGreenMinionAttackB::Minion() const {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

int64_t TGreenMinionAttackB::Now() const { return GetCurrentTime(); }

TCharacterE* TGreenMinionAttackB::Victim() const { return victim.As<TCharacterE>(); }

TEString TGreenMinionAttackB::GetDebugStateName() {
  // Indexed directly by attackState, so the order of the names must follow the order of the state
  // values. The value -1, which Start sets for a moment, falls outside the range and prints as a
  // question mark.
  static const char* const kNames[] = {"Decide",
                                       "ApproachForAttach",
                                       "EncircleStep",
                                       "EncircleIdle",
                                       "GroundStrikeTransition",
                                       "JumpIn",
                                       "RunIn",
                                       "HomingRun",
                                       "GroundStrike",
                                       "JumpBack",
                                       "StrikeRecovery",
                                       "AttachJump",
                                       "Attached",
                                       "JumpOff",
                                       "AttachedRecovery",
                                       "CrossWalkPlane",
                                       "LeaveHost",
                                       "Done"};
  return TEString(attackState >= 0 && attackState <= kDone ? kNames[attackState] : "?");
}

// The distance from the victim's centre at which the minion circles; a null argument means the
// current victim. With a victim touch range of 4, a scale of 200 and a minimum of 6 the radius is
// 4 * 200 * 0.01 = 8, and a minion touch range of 0.5 makes it 8.5. With a victim touch range of 2
// the 4 is raised to 6, giving 6.5.
float TGreenMinionAttackB::GetEncirclementRadius(TKZEntity* entity) {
  if (!entity) entity = Victim();
  const TGreenMinionAttackBR* own = Own();
  const float scale = own ? own->encirclementRadiusScale : 200.0f;
  const float minimum = own ? own->minEncirclementRadius : 6.0f;
  float radius = kInanimateEncirclement;
  if (entity && entity->IsCharacter()) {
    auto* c = static_cast<TCharacterE*>(entity);
    const TCharacterR* kind = c->GetCharacterResource();
    if (kind && kind->attachEncirclementOverride >= 0.0f)
      radius = kind->attachEncirclementOverride;
    else
      radius = c->GetTouchRange() * scale * 0.01f;
  }
  // The minimum also applies to the override from the character resource, so an override of 0
  // still yields the minimum. NaN fails the comparison and is replaced too. The minion's own touch
  // range is added after this, so it is not swallowed by the minimum.
  if (!(radius >= minimum)) radius = minimum;
  return radius + (character ? character->GetTouchRange() : 0.0f);
}

void TGreenMinionAttackB::ReportFailedAction(const char* what) {
  std::string line = "TGreenMinionAttackB::ReportErrorFailedAction(): ";
  line += what;
  line += " failed or is missing!";
  DebugWrite(4, line.c_str());
}

// A dry run of the target search: the target found is dropped again and Start searches anew. Each
// kind of refusal sets its own delay.
bool TGreenMinionAttackB::CanStart() {
  if (!TestCondition()) {
    delay = kConditionDelay;
    return false;
  }
  TMoveTarget found;
  FindAttackTarget(&targeting, &found);
  const bool any = found.entity.Get() != nullptr;
  ClearMoveTarget(&found);
  if (!any) delay = kNoTargetDelay;
  return any;
}

int32_t TGreenMinionAttackB::Start(TCharacterE* owner) {
  const int32_t started = TMinionBehavior::Start(owner);
  if (started < 0) return -1;
  SetHostilityLinkOwner(&hostilityLink, character);
  TMinionE* minion = Minion();
  // Remembers the player task in force now. IsVictimInvalid ends the attack when it changes, and
  // Stop compares it before clearing the task; -1 switches both checks off.
  taskIdAtStart = minion ? minion->GetPlayerTaskId() : -1;
  TMoveTarget found;
  FindAttackTarget(&targeting, &found);
  auto* entity = found.entity.As<TKZEntity>();
  if (!entity || !entity->IsCharacter()) {
    ClearMoveTarget(&found);
    return -1;
  }
  victim = entity;
  ClearMoveTarget(&found);
  SetHostilityLinkTarget(entity, &hostilityLink);
  const TGreenMinionAttackBR* own = Own();
  // The pack's angle is read as radians whatever its editor name says.
  cosMaxLookAngle = std::cos(own ? own->idleMaxLookAtAngle : 25.0f);
  TCharacterE* prey = Victim();
  // These copies of the victim's place, touch range and node are refreshed in Update while the
  // victim exists. Jumps away from it use them, so they still have a reference point after the
  // entity is gone.
  victimLastPosition = greenattack::PositionOf(prey);
  victimLastTouchRange = prey->GetTouchRange();
  victimLastNode = prey->GetNode();
  firstStrike = 1;
  direction = RandomInt() < 0x3fffffff ? 1 : 0;
  // While this lock runs, PlanHop neither turns the ring angle nor changes direction, so the first
  // hops keep the present bearing.
  directionLockUntil = greenattack::Later(Now(), kDirectionLock);
  ringRadius = GetEncirclementRadius(prey);
  const TEVector3 at = character->GetWorldTransform().position;
  TEVector3 away;
  const bool apart = greenattack::GroundUnit(victimLastPosition, at, &away);
  // Moves the spot from the minion's position straight away from the victim by one ring radius.
  // When both stand on the same point away is zero and the spot is the minion's own position.
  jumpBackSpot = {at.x + ringRadius * away.x, at.y, at.z + ringRadius * away.z};
  if (apart) {
    const float spread = own ? own->firstStrikeJumpBackSpread : 2.0f;
    const float u1 = RandomUnit(), u2 = RandomUnit();
    // The sideways shift runs along (-away.z, away.x), the perpendicular of the outward direction.
    // For draws between 0 and 1 it lies between 0 and 1.5 times the spread, so a spread of 2
    // shifts by up to 3. JumpBack uses the spot for its direction alone, so the shift changes the
    // bearing of the jump and not its length.
    const float side = u1 * spread + u2 * 0.5f * spread;
    jumpBackSpot.x += -away.z * side;
    jumpBackSpot.z += away.x * side;
  }
  // With -1 as the old state LeaveState finds no matching case, so entering kDecide runs no exit
  // work. Decide runs inside this call and may already start an action or finish the behaviour, so
  // the members it reads must be set above.
  attackState = -1;
  SetState(kDecide);
  return 0;
}

// Can be called at any time, since it does nothing when no point is held. The id is cleared and
// the callback removed before the detach, so a release made by this behaviour does not come back
// through OnDetached and overwrite jumpOffForced and jumpOffKind.
void TGreenMinionAttackB::ReleaseAttachPoint() {
  if (attachPointId == -1) return;
  const int32_t key = attachPointId;
  attachPointId = -1;
  if (TAttachTrackerChildE* child = character ? GetChildTracker(character) : nullptr) {
    child->ClearDetachCallback(key);
    child->Detach(key);
  }
}

void TGreenMinionAttackB::OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                                     const TAttachDetachInfo* info, void* data) {
  (void)parent;
  (void)child;
  auto* self = static_cast<TGreenMinionAttackB*>(data);
  // A key other than the one now held belongs to an earlier attachment and is ignored. This
  // callback changes no state itself: UpdateState sees attachPointId at -1 on its next pass in
  // kAttachJump or kAttached and moves to kJumpOff with the reason stored here.
  if (!self || key != self->attachPointId) return;
  self->attachPointId = -1;
  if (info) {
    self->jumpOffForced = info->firstWord;
    self->jumpOffKind = info->reason;
  }
}

// Sets kDone directly and not through SetState, so the exit work in LeaveState is skipped.
// Anything that must happen on every way out belongs in Stop.
void TGreenMinionAttackB::Finish() {
  flags |= kFlagFinished;
  ReleaseAttachPoint();
  attackState = kDone;
}

// The mark makes Stop wipe the minion's sweep and send times, so a following attack does not take
// the old command for a fresh one.
void TGreenMinionAttackB::FinishWithResetMark() {
  leftForReset = 1;
  Finish();
}

// True means the attack should end, which covers more than the victim: the minion's death, a
// changed player task and a stop request count as well. States that may not be cut short therefore
// do not act on it at once, but run on to a state that does.
bool TGreenMinionAttackB::IsVictimInvalid() {
  TCharacterE* prey = Victim();
  if (!character || character->IsDead() || !prey || !prey->IsAlive()) return true;
  if (taskIdAtStart != -1) {
    TMinionE* minion = Minion();
    if (!minion || minion->GetPlayerTaskId() != taskIdAtStart) return true;
  }
  return (flags & (kFlagStopRequested | kFlagFinished)) != 0;
}

// Tells whether the minion was swept or sent within the last kFreshCommand. The kNever marker is
// tested first so that it is not compared as if it were a time.
bool TGreenMinionAttackB::FreshlyCommanded() {
  TMinionE* minion = Minion();
  if (!minion) return false;
  const int64_t since = Now() - kFreshCommand;
  return (minion->lastSweptTime != TMinionE::kNever && minion->lastSweptTime >= since) ||
         (minion->sendTimer != TMinionE::kNever && minion->sendTimer >= since);
}

// Layers 3 and 7 differ but both lie below 128, so they count as one plane; 3 and 130, or 130 and
// 131, do not. An unknown layer of -1 on either side is treated as no difference.
bool TGreenMinionAttackB::OnDifferentWalkPlanes() {
  TCharacterE* prey = Victim();
  if (!prey || !character) return false;
  const int32_t mine = character->GetNode().layer, theirs = prey->GetNode().layer;
  if (mine == -1 || theirs == -1 || mine == theirs) return false;
  return mine >= greenattack::kFirstPlaneLayer || theirs >= greenattack::kFirstPlaneLayer;
}

// A true result means the state has already changed, possibly to kDone, and the caller must return
// without touching it. With the waiting option the minion idles and the question is asked again
// when Decide or EncircleStep next runs.
bool TGreenMinionAttackB::HandleUnreachable() {
  if (!OnDifferentWalkPlanes()) return false;
  const TGreenMinionAttackBR* own = Own();
  const int32_t handling =
      own ? own->encircleUnreachableHandling : TGreenMinionAttackBR::kUnreachableJumpAcross;
  if (handling == TGreenMinionAttackBR::kUnreachableJumpAcross)
    SetState(kCrossWalkPlane);
  else if (handling == TGreenMinionAttackBR::kUnreachableWait)
    SetState(kEncircleIdle);
  else
    FinishWithResetMark();
  return true;
}

bool TGreenMinionAttackB::Rideable() {
  TCharacterE* prey = Victim();
  if (!character || !prey || !character->IsAlive() || !prey->IsAlive()) return false;
  // A minion that carries attached characters itself may not ride, and below, neither may it ride
  // a victim that is riding something. That prevents chains of riders.
  if (character->attachParent.attachedCount > 0) return false;
  return !greenattack::IsRiding(prey);
}

bool TGreenMinionAttackB::AttachTest(int32_t volumeIndex) {
  (void)volumeIndex;
  TMinionE* minion = Minion();
  TCharacterE* prey = Victim();
  if (!prey || !character) return false;
  // greenTimers[1] is set on entering kAttachedRecovery, so a minion that has just jumped off
  // cannot attach again until that recovery has run out.
  if (minion && !greenattack::Passed(minion->greenTimers[1], Now())) return false;
  TAttachTrackerParentE* parent = GetParentTracker(prey);
  TAttachTrackerChildE* child = GetChildTracker(character);
  if (!parent || !child || (prey->stateFlags & TCharacterE::kStateNoAttachPoint)) return false;
  if (!child->CanAttachTo(prey, nullptr) || !prey->IsAlive()) return false;
  if ((prey->stateFlags & TCharacterE::kStateControlled) && !AcceptsFlaggedTarget()) return false;
  return AcceptsUnflaggedTarget() && Rideable();
}

bool TGreenMinionAttackB::AttachApproachTest() {
  const TGreenMinionAttackBR* own = Own();
  TCharacterE* prey = Victim();
  TMinionE* minion = Minion();
  if (!own || !own->attachingAutomatic || !prey || !character) return false;
  TEVector3 from;
  // The direction runs from the victim to the minion, as it must to ask which attach volume faces
  // the minion. With both on the same point there is no direction and the test fails.
  if (!greenattack::GroundUnit(greenattack::PositionOf(prey), character->GetWorldTransform().position, &from))
    return false;
  const int32_t volume = prey->attachParent.PickVolumeFacing(from);
  if (volume < 0 || !AttachTest(volume)) return false;
  return !minion || greenattack::Passed(minion->greenTimers[2], Now());
}

// True means that this call has taken over the state, even when the jump failed and the behaviour
// is now finished, so callers must return at once. False means that no jump was tried and the
// state is unchanged.
bool TGreenMinionAttackB::TryAttach() {
  ReleaseAttachPoint();
  const TGreenMinionAttackBR* own = Own();
  TMinionE* minion = Minion();
  TCharacterE* prey = Victim();
  if (!own || !own->attachingAutomatic || !prey || !AttachTest(-1)) return false;
  if (minion && !greenattack::Passed(minion->greenTimers[2], Now())) return false;
  TAttachTrackerChildE* child = GetChildTracker(character);
  TAttachTrackerParentE* parent = GetParentTracker(prey);
  const int32_t key = child->NextRequestKey();
  if (parent->ReserveAttachPoint(0, 0, character, key, nullptr, nullptr, nullptr) == -1) return false;
  // The key is stored after the reservation succeeded, so attachPointId differs from -1 just while
  // a point is really held. OnDetached compares against this same key.
  attachPointId = key;
  child->SetDetachCallback(key, &TGreenMinionAttackB::OnDetached, this);
  // Awareness of the victim is not tracked yet: every victim counts as
  // unaware.
  sneakAttack = own->allowSneakAttack && firstStrike ? 1 : 0;
  // The state changes before the jump starts because leaving kApproachForAttach or kEncircleIdle
  // can queue an interrupt and clear actionId. Done the other way round, that exit work would hit
  // the new jump.
  SetState(kAttachJump);
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.context = sneakAttack ? greenattack::kSneakJumpKind : greenattack::kAttachJumpKind;
  request.targetKind = kMoveTargetKindAttach;
  request.attachTarget.kind = 1;
  request.attachTarget.entity = prey;
  request.attachTarget.attachPointIndex = key;
  request.arcMode = 1;
  request.actionSelection = GetActionSelection();
  actionId = character->StartJumpAction(request, nullptr);
  ResetMoveRequestTarget(&request.attachTarget);
  if (actionId < 0) {
    actionId = -1;
    ReportFailedAction("jump");
    FinishWithResetMark();
  }
  return true;
}

bool TGreenMinionAttackB::TryGroundStrike() {
  const TGreenMinionAttackBR* own = Own();
  TCharacterE* prey = Victim();
  if (!own || !own->groundStrikesEnabled || !prey || !prey->IsAlive()) return false;
  // The reach is measured in 3-D from the last known victim position. With a ring radius of 8 and
  // an offset of 3 a strike may begin from up to 11 away.
  const float reach = ringRadius + own->groundStrikeMaxOffset;
  const TEVector3 at = character->GetWorldTransform().position;
  const float dx = at.x - victimLastPosition.x, dy = at.y - victimLastPosition.y,
              dz = at.z - victimLastPosition.z;
  if (!(std::sqrt(dx * dx + dy * dy + dz * dz) <= reach)) return false;
  SetState(kGroundStrikeTransition);
  return true;
}

// Picks the next move in a fixed order: attach at once, approach to attach, deal with separate
// planes, strike from the ground, and otherwise circle. The aggressive options need the first
// timer to have run out and, while firstStrike is set, a fresh command too; failing that the
// minion goes straight to circling.
void TGreenMinionAttackB::Decide() {
  if (IsVictimInvalid() || meleeSlotFree) {
    Finish();
    return;
  }
  const TGreenMinionAttackBR* own = Own();
  TMinionE* minion = Minion();
  ringRadius = GetEncirclementRadius(nullptr);
  const bool fresh = FreshlyCommanded();
  const bool aggressive = minion ? greenattack::Passed(minion->greenTimers[0], Now()) : true;
  if ((!firstStrike || fresh) && aggressive) {
    if (minion) {
      const int64_t low = greenattack::Span(own ? own->minAggressionDelay : 2.0f);
      const int64_t high = greenattack::Span(own ? own->maxAggressionDelay : 4.0f);
      // The timer is drawn anew before anything is tried, so an attempt that comes to nothing also
      // costs the wait. If the minimum exceeds the maximum, say 4 and 2, the range becomes 4 to 4,
      // and RandomRange64 does not get a reversed one.
      minion->greenTimers[0] = greenattack::Later(Now(), RandomRange64(low, high < low ? low : high));
    }
    if (TryAttach()) {
      if (attackState != kDone)
        jumpBackSpot = {greenattack::kInfinity, greenattack::kInfinity, greenattack::kInfinity};
      return;
    }
    if (attackState == kDone || leftForReset) return;
    if (firstStrike && fresh && AttachApproachTest()) {
      SetState(kApproachForAttach);
      return;
    }
    meleeSlotFree = 0;
    if (minion) {
      const TMinionSurroundCalls& calls = GetMinionSurroundCalls();
      // The surround calls are optional hooks. If either one is missing, or no record is found for
      // the task target, the flag keeps the 0 set above and the decision goes on.
      TERef record;
      if (calls.getRecord && calls.hasFreeMeleeSlotFor &&
          calls.getRecord(character, minion->taskTarget, record) >= 0 && record.Get())
        meleeSlotFree = calls.hasFreeMeleeSlotFor(record.Get(), character) ? 1 : 0;
    }
    if (HandleUnreachable()) return;
    if (meleeSlotFree) {
      FinishWithResetMark();
      return;
    }
    if ((!firstStrike || (own && own->firstStrikeAllowGroundStrike)) && TryGroundStrike()) return;
    // The spot from Start is meant for a strike begun in this round. Once the round falls through
    // to circling it is dropped, and a later JumpBack uses the minion's own bearing.
    jumpBackSpot = {greenattack::kInfinity, greenattack::kInfinity, greenattack::kInfinity};
  }
  SetState(kEncircleStep);
}

// Works out the present angle on the ring and turns it by a random step in the current direction.
// False means no hop can be planned, for example because the victim is mounted or both stand on
// one point; EncircleStep then idles.
bool TGreenMinionAttackB::PlanHop(float* minArc, float* maxArc) {
  TCharacterE* prey = Victim();
  const TGreenMinionAttackBR* own = Own();
  if (!prey || !own || prey->IsMounted()) return false;
  TEVector3 out;
  if (!greenattack::GroundUnit(victimLastPosition, character->GetWorldTransform().position, &out) ||
      !IsUnitDirection(out.x, out.z))
    return false;
  ringAngle = greenattack::AngleOf(out.x, out.z);
  ringRadius = GetEncirclementRadius(nullptr);
  // The step further down divides by the radius, so zero is refused here.
  if (!(ringRadius != 0.0f)) return false;
  *minArc = ringRadius * own->minHopDistance;
  *maxArc = ringRadius * own->maxHopDistance;
  // With the direction locked the angle stays at the present bearing, and a large hop then aims at
  // the ring point straight out from the victim.
  if (!greenattack::Passed(directionLockUntil, Now())) return true;
  const int32_t volume = prey->attachParent.PickVolumeFacing(greenattack::DirectionOf(ringAngle));
  const TAttachVolumeInstance* placed = volume >= 0 ? prey->attachParent.GetVolumeInstance(volume) : nullptr;
  if (!placed) {
    const float chance = own->directionChangeChance * 0.01f;
    // The comparison with 1 makes a setting of 100 flip the direction whatever the draw gives.
    if (chance == 1.0f || RandomUnit() < chance) direction = direction ? 0 : 1;
  } else {
    const float centre = greenattack::AngleOf(placed->direction.x, placed->direction.z);
    const float lower = greenattack::Wrap(centre - placed->range * 0.5f),
                upper = greenattack::Wrap(centre + placed->range * 0.5f);
    // An attach volume that straddles angle 0 has its lower edge above its upper one. With centre
    // 0 and range 1 the edges are about 5.783 and 0.5, so an angle of 6.0 is inside by the second
    // form, though it would fail the first.
    const bool inside = lower <= upper ? (ringAngle >= lower && ringAngle <= upper)
                                       : (ringAngle >= lower || ringAngle <= upper);
    if (inside) {
      *minArc = *maxArc = 0.0f;
      return true;
    }
    // Both ways round to the volume are measured as positive turns. At angle 1 with edges 2 and 3,
    // forward is 1 and backward is Wrap(-2), about 4.283, so the minion goes forward and direction
    // becomes 1.
    const float forward = greenattack::Wrap(lower - ringAngle),
                backward = greenattack::Wrap(ringAngle - upper);
    const float distance = forward <= backward ? forward : backward;
    direction = forward <= backward ? 1 : 0;
    // The arc to the nearer edge is capped at the maximum first and raised to the minimum last, so
    // the minimum wins if the settings are reversed. It then serves as the lower end of the random
    // step.
    float arc = distance * ringRadius;
    if (arc > *maxArc) arc = *maxArc;
    if (arc < *minArc) arc = *minArc;
    *minArc = arc;
  }
  // Both arcs were multiplied by the radius and are divided by it here, so the hop settings act as
  // angles in radians: with a setting of 0.5 the turn is 0.5 whether the radius is 6 or 12.
  const float step = RandomRangeFloat(*minArc, *maxArc) / ringRadius;
  ringAngle = greenattack::Wrap(direction ? ringAngle + step : ringAngle - step);
  return true;
}

// Looks for nodes round an ideal point and offers all usable ones to the move search. A return hop
// goes straight out or in along the present bearing, while the other kind aims at the ring angle
// that PlanHop has just set, so PlanHop has to run first.
bool TGreenMinionAttackB::FullHop(bool returnHop) {
  const TGreenMinionAttackBR* own = Own();
  TCharacterE* prey = Victim();
  TKZWorld* world = character->GetEntityWorld();
  if (!own || !prey || !world) return false;
  const TEVector3 at = character->GetWorldTransform().position;
  TEVector3 ideal;
  if (returnHop) {
    TEVector3 out;
    // The result needs no test, because PlanHop has already given up when both positions coincide.
    greenattack::GroundUnit(victimLastPosition, at, &out);
    // Aims at the outer edge of the band: with a radius of 8 and a width of 2 the target distance
    // is 9.
    const float reach = own->encirclementBandWidth * 0.5f + ringRadius;
    ideal = {victimLastPosition.x + reach * out.x, victimLastPosition.y,
             victimLastPosition.z + reach * out.z};
    // For the length of this lock EncircleStep answers another position outside the band with a
    // full hop and not with a second return hop.
    bandReturnLockUntil = greenattack::Later(Now(), kBandReturnLock);
  } else {
    const TEVector3 out = greenattack::DirectionOf(ringAngle);
    ideal = {victimLastPosition.x + ringRadius * out.x, victimLastPosition.y,
             victimLastPosition.z + ringRadius * out.z};
  }
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeList found;
  nodes.CollectNodesInRadius(ideal, own->hopDestinationRadius, &found, nullptr);
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  search.moveKind = greenattack::kHopMoveKind;
  search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  int32_t preferred = -1;
  float preferredDistance = greenattack::kInfinity;
  TEVector3 preferredAt = {0.0f, 0.0f, 0.0f};
  std::vector<std::pair<TKZNode, TEVector3>> usable;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    const TKZNode& node = found[i];
    // Nodes must lie on the victim's last known layer; if that is -1 the layer is not checked.
    if (victimLastNode.layer != -1 && node.layer != victimLastNode.layer) continue;
    if (!character->CanStandAt(node)) continue;
    TEVector3 position;
    if (nodes.GetNodePosition(node, &position) < 0) continue;
    const float d = greenattack::GroundDistance(position, at);
    if (d < preferredDistance) {
      preferredDistance = d;
      // The index is taken before the node is appended, so it points at the entry added at the end
      // of this pass. Adding nodes between the two steps would make it refer to the wrong one.
      preferred = static_cast<int32_t>(usable.size());
      preferredAt = position;
    }
    usable.emplace_back(node, position);
  }
  if (preferred < 0) return false;
  TKZMoveTargetPoint first;
  InitMoveTargetPoint(&first);
  SetMoveTargetPointLocation(preferredAt, usable[static_cast<size_t>(preferred)].first, &first);
  first.weight = 0.0f;
  search.targets.Add(first);
  for (size_t i = 0; i < usable.size(); ++i) {
    if (static_cast<int32_t>(i) == preferred) continue;
    TKZMoveTargetPoint point;
    InitMoveTargetPoint(&point);
    SetMoveTargetPointLocation(usable[i].second, usable[i].first, &point);
    const float dx = usable[i].second.x - preferredAt.x, dy = usable[i].second.y - preferredAt.y,
                dz = usable[i].second.z - preferredAt.z;
    // The preferred node, the one nearest to the minion, has weight 0 and the others fall off with
    // the square of their distance from it: a node 2 away gets -4.
    point.weight = -(dx * dx + dy * dy + dz * dz);
    search.targets.Add(point);
  }
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return false;
  actionId = id;
  return true;
}

bool TGreenMinionAttackB::SideStep() {
  TCSideStepRequest step;
  step.kind = direction ? 3 : 4;
  step.target = victim;
  const TCActionRequest request{kActionRequestSideStep, &step, sizeof(step)};
  const int32_t id = character->StartSideStep(request);
  if (id < 0) {
    ReportFailedAction("side-step");
    return false;
  }
  actionId = id;
  return true;
}

// Starts one circling move and leaves the rest to the action events. Any failure to plan or start
// it ends in kEncircleIdle, after which Decide runs again, so the minion does not retry in a tight
// loop.
void TGreenMinionAttackB::EncircleStep() {
  if (character->actionControl.GetQueueCount() > 0 || actionId != -1) character->QueueInterruptAction();
  // Once the id is cleared, HandleEvent no longer matches a late event of the interrupted action
  // and cannot take it for the end of the new move.
  actionId = -1;
  if (IsVictimInvalid()) {
    Finish();
    return;
  }
  if (HandleUnreachable()) return;
  // The urge is copied and cleared before anything can return, so it influences this one step.
  // What a failure adds later counts for the next step.
  const float u = hopUrge;
  hopKind = kHopNone;
  hopUrge = 0.0f;
  float minArc = 0.0f, maxArc = 0.0f;
  if (!PlanHop(&minArc, &maxArc)) {
    SetState(kEncircleIdle);
    return;
  }
  const TGreenMinionAttackBR* own = Own();
  const float d = greenattack::GroundDistance(character->GetWorldTransform().position, victimLastPosition);
  bool started = false;
  // The band is centred on the ring. With a radius of 8 and a width of 2, a distance of 9.2 is 1.2
  // off and outside, while 8.5 is inside.
  if (std::fabs(d - ringRadius) >= own->encirclementBandWidth * 0.5f) {
    // Outside the band the minion makes a full hop if it has any urge, if outsideBandHop is still
    // set from the start, or if a return hop was made recently. Otherwise it makes a return hop.
    const bool full = u > 0.0f || outsideBandHop || bandReturnLockUntil >= Now();
    hopKind = kHopLarge;
    started = FullHop(!full);
  } else if ((u > 0.0f && u >= RandomUnit()) || RandomUnit() <= own->largeHopChance * 0.01f) {
    // Reached inside the band when the urge wins its draw or the regular chance does. An urge of
    // 0.6 wins whenever the draw is 0.6 or less.
    hopKind = kHopLarge;
    started = FullHop(false);
  } else {
    hopKind = kHopSmall;
    started = SideStep();
  }
  if (!started) SetState(kEncircleIdle);
}

void TGreenMinionAttackB::StartIdle(int64_t duration) {
  idleTurning = 1;
  idleUntil = greenattack::Later(Now(), duration);
}

bool TGreenMinionAttackB::InStrikeRange(float extra) {
  TMoveTarget at;
  SetMoveTargetEntity(Victim(), &at);
  // The move target has to be cleared after use, so the answer is kept in a local first.
  const bool in = character->IsInStrikeRange(at, nullptr, extra);
  ClearMoveTarget(&at);
  return in;
}

// Jumps to a node near the closest point of the victim, or strikes at once when already touching
// it. A negative distance means it could not be measured, and then the jump goes ahead.
void TGreenMinionAttackB::JumpIn() {
  TCharacterE* prey = Victim();
  const TGreenMinionAttackBR* own = Own();
  TMoveTarget at;
  SetMoveTargetEntity(prey, &at);
  const float apart = greenattack::TargetDistance(character, at);
  if (apart >= 0.0f && apart <= character->GetTouchRange()) {
    ClearMoveTarget(&at);
    SetState(kGroundStrike);
    return;
  }
  TEVector3 closest;
  float distance = 0.0f;
  if (GetMoveTargetClosestPoint(character->GetWorldTransform().position, at, &closest, &distance) < 0)
    closest = victimLastPosition;
  ClearMoveTarget(&at);
  TKZNode node;
  TEVector3 landing;
  int32_t id = -1;
  if (greenattack::FindLanding(character, closest, own ? own->jumpInLandRadius : 1.5f, -1, &node, &landing)) {
    TCMoveRequest request;
    InitMoveRequest(&request);
    request.targetKind = kMoveTargetKindNode;
    request.targetNode = node;
    request.targetPosition = landing;
    request.arcMode = 1;
    request.actionSelection = GetActionSelection();
    id = character->StartJumpAction(request, nullptr);
  }
  if (id < 0) {
    ReportFailedAction("jump");
    SetState(kEncircleStep);
    return;
  }
  actionId = id;
}

namespace greenattack {

// Shared by JumpBack and CrossWalkPlane. The kind is passed on in the request's context, and every
// failure is reduced to -1.
int32_t JumpToNode(TCharacterE* character, const TKZNode& node, const TEVector3& position, int32_t kind,
                   const TCActionSelection* selection) {
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.context = kind;
  request.targetKind = kMoveTargetKindNode;
  request.targetNode = node;
  request.targetPosition = position;
  request.arcMode = 1;
  request.actionSelection = selection;
  const int32_t id = character->StartJumpAction(request, nullptr);
  return id < 0 ? -1 : id;
}

}  // namespace greenattack

void TGreenMinionAttackB::RunIn() {
  const TGreenMinionAttackBR* own = Own();
  TCharacterE* prey = Victim();
  if (InStrikeRange(0.0f)) {
    SetState(kGroundStrike);
    return;
  }
  const TEVector3 at = greenattack::PositionOf(prey);
  // Remembers where the victim stood when the run began. UpdateState compares this with its
  // present position and changes to kHomingRun once it has moved by the homing threshold.
  runInStartX = at.x;
  runInStartZ = at.z;
  TMoveTarget target;
  SetMoveTargetEntity(prey, &target);
  TEVector3 closest;
  float distance = 0.0f;
  if (GetMoveTargetClosestPoint(character->GetWorldTransform().position, target, &closest, &distance) < 0)
    closest = at;
  ClearMoveTarget(&target);
  TCDirectMoveDescription move;
  move.destination = closest;
  move.speed = own ? own->runInVelocity : 10.0f;
  move.actionSelection = GetActionSelection();
  const int32_t id = character->StartDirectMove(move);
  if (id < 0) {
    ReportFailedAction("direct move");
    // A full urge makes the next circling step a large hop, so the minion changes its place before
    // trying again and does not just step aside.
    AddUrge(1.0f);
    SetState(kEncircleStep);
    return;
  }
  actionId = id;
}

// Replaces the straight run with a path search towards the victim's present position and node. The
// run in progress is interrupted first, and its id cleared, so that its end is not read as the end
// of this one.
void TGreenMinionAttackB::HomingRun() {
  const TGreenMinionAttackBR* own = Own();
  TCharacterE* prey = Victim();
  if (actionId != -1) character->QueueInterruptAction();
  actionId = -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  search.speed = own ? own->runInVelocity : 10.0f;
  search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  TKZMoveTargetPoint point;
  InitMoveTargetPoint(&point);
  SetMoveTargetPointLocation(greenattack::PositionOf(prey), prey->GetNode(), &point);
  search.targets.Add(point);
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) {
    ReportFailedAction("smart move");
    AddUrge(1.0f);
    SetState(kEncircleStep);
    return;
  }
  actionId = id;
}

void TGreenMinionAttackB::GroundStrike() {
  TCharacterE* prey = Victim();
  TEVector3 toward;
  const TEVector3 at = character->GetWorldTransform().position;
  if (!greenattack::GroundUnit(at, greenattack::PositionOf(prey), &toward) ||
      !IsUnitDirection(toward.x, toward.z)) {
    // Without a usable direction to the victim the strike goes along the minion's own facing,
    // flattened to the ground and brought back to unit length.
    toward = QuaternionAxisZ(character->GetWorldTransform().rotation);
    const float length = std::sqrt(toward.x * toward.x + toward.z * toward.z);
    if (length > 0.0f) toward = {toward.x / length, 0.0f, toward.z / length};
  }
  TMoveTarget target;
  SetMoveTargetEntity(prey, &target);
  const float aim[2] = {toward.x, toward.z};
  const int32_t id = character->AttackTarget(target, aim, nullptr, greenattack::kGroundStrikeFlags);
  ClearMoveTarget(&target);
  if (id < 0) {
    ReportFailedAction("strike");
    // A strike that could not start is followed by the same jump back as one that landed, so the
    // minion does not stay close to the victim.
    SetState(kJumpBack);
    return;
  }
  actionId = id;
}

// Jumps to a point on the ring round the victim's last position. The chosen spot, or the minion's
// own position if there is none, supplies the direction, and the distance is the ring radius.
void TGreenMinionAttackB::JumpBack() {
  const TGreenMinionAttackBR* own = Own();
  const TEVector3 towards =
      std::isinf(jumpBackSpot.x) ? character->GetWorldTransform().position : jumpBackSpot;
  TEVector3 out;
  if (!greenattack::GroundUnit(victimLastPosition, towards, &out)) {
    // Standing exactly on the victim gives no direction, so a random one is used; should that
    // point straight up or down, +Z takes its place.
    RandomUnitVector3(&out);
    out.y = 0.0f;
    const float length = std::sqrt(out.x * out.x + out.z * out.z);
    out = length > 0.0f ? TEVector3{out.x / length, 0.0f, out.z / length} : TEVector3{0.0f, 0.0f, 1.0f};
  }
  const TEVector3 spot = {victimLastPosition.x + ringRadius * out.x, victimLastPosition.y,
                          victimLastPosition.z + ringRadius * out.z};
  // The spot serves one jump. Later jumps back follow the minion's own bearing until a new attack
  // chooses another.
  jumpBackSpot = {greenattack::kInfinity, greenattack::kInfinity, greenattack::kInfinity};
  TKZNode node;
  TEVector3 landing;
  int32_t id = -1;
  if (greenattack::FindLanding(character, spot, own ? own->jumpBackLandRadius : 2.5f, -1, &node, &landing))
    id = greenattack::JumpToNode(character, node, landing, 0, GetActionSelection());
  if (id < 0) {
    ReportFailedAction("jump [follow-up]");
    if (character->IsMounted()) {
      // A mounted minion cannot simply resume circling, so a failed jump hands over to the state
      // that gets it off its host.
      SetState(kLeaveHost);
      return;
    }
    AddUrge(1.0f);
    SetState(kEncircleStep);
    return;
  }
  actionId = id;
}

// Leaves the victim with a jump away from its last known position. The attach point is released
// before the jump, and the snapshot is refreshed first while the victim still exists.
void TGreenMinionAttackB::JumpOff() {
  TCharacterE* prey = Victim();
  if (prey) {
    victimLastPosition = greenattack::PositionOf(prey);
    victimLastTouchRange = prey->GetTouchRange();
    victimLastNode = prey->GetNode();
  }
  ReleaseAttachPoint();
  character->QueueInterruptAction();
  actionId = -1;
  TCThreatRecord threat;
  // A dead minion, or one whose detachment was reported with a first word of 1, jumps without a
  // threat to flee from.
  const bool aimless = character->IsDead() || jumpOffForced == 1;
  if (!aimless) {
    threat.position = victimLastPosition;
    threat.radius = victimLastTouchRange;
    if (victimLastNode.layer != -1) {
      threat.nodeX = victimLastNode.x;
      threat.nodeZ = victimLastNode.z;
      threat.layer = victimLastNode.layer;
    }
  }
  int32_t id = character->JumpAwayFrom(aimless ? nullptr : &threat, jumpOffKind);
  // If the jump fails with the victim's node filled in, it is tried once more with position and
  // radius alone.
  if (id < 0 && !aimless && threat.layer != -1) {
    threat.nodeX = threat.nodeZ = threat.layer = -1;
    id = character->JumpAwayFrom(&threat, jumpOffKind);
  }
  if (id < 0) {
    ReportFailedAction("jump off");
    character->QueueInterruptAction();
    FinishWithResetMark();
    character->PlayStateAnimation(greenattack::kRecoveryAnimation, true);
    return;
  }
  actionId = id;
  if (TAttachTrackerChildE* child = GetChildTracker(character)) child->ExtendDeadline(kJumpOffDeadline, 0);
}

void TGreenMinionAttackB::CrossWalkPlane() {
  TCharacterE* prey = Victim();
  TKZNode node;
  TEVector3 landing;
  // The node nearest to the minion among those round the victim on its plane.
  TKZWorld* world = character->GetEntityWorld();
  bool any = false;
  if (world && prey) {
    TKZNodeManager& nodes = world->GetNodeManagerObject();
    TKZNodeList found;
    nodes.CollectNodesInRadius(greenattack::PositionOf(prey), GetEncirclementRadius(nullptr), &found,
                               nullptr);
    const TEVector3 at = character->GetWorldTransform().position;
    float best = greenattack::kInfinity;
    for (int32_t i = 0; i < found.GetCount(); ++i) {
      // Nodes on other layers are skipped because landing on the minion's own side would change
      // nothing. Among the rest the one nearest to the minion is taken, which keeps the jump
      // short.
      if (found[i].layer != prey->GetNode().layer) continue;
      TEVector3 position;
      if (nodes.GetNodePosition(found[i], &position) < 0) continue;
      const float dx = position.x - at.x, dy = position.y - at.y, dz = position.z - at.z;
      const float d = dx * dx + dy * dy + dz * dz;
      if (d < best) {
        best = d;
        node = found[i];
        landing = position;
        any = true;
      }
    }
  }
  if (!any) {
    FinishWithResetMark();
    return;
  }
  const int32_t id =
      greenattack::JumpToNode(character, node, landing, greenattack::kCrossJumpKind, GetActionSelection());
  if (id < 0) {
    ReportFailedAction("jump");
    SetState(kEncircleStep);
    return;
  }
  actionId = id;
}

// Finishes at once when the minion is neither mounted nor riding, so it can be entered from any
// jump state without checking first. Otherwise it jumps off and waits for the action event.
void TGreenMinionAttackB::LeaveHost() {
  if (!character->IsMounted() && !greenattack::IsRiding(character)) {
    FinishWithResetMark();
    return;
  }
  const int32_t id = character->JumpAwayFrom(nullptr, jumpOffKind);
  if (id < 0) {
    ReportFailedAction("jump off");
    Finish();
    return;
  }
  actionId = id;
}

// The cap keeps the urge usable as a chance between 0 and 1.
void TGreenMinionAttackB::AddUrge(float amount) {
  hopUrge += amount;
  if (hopUrge > 1.0f) hopUrge = 1.0f;
}

// Undoes what a state left running. Actions started for the next state must come after this call,
// since several cases queue an interrupt or clear actionId.
void TGreenMinionAttackB::LeaveState(int32_t state) {
  switch (state) {
    case kApproachForAttach:
      if (actionId != -1) character->QueueInterruptAction();
      actionId = -1;
      firstStrike = 0;
      break;
    case kEncircleStep:
      // Any circling step other than a side step uses up the initial permission for a full hop
      // from outside the band.
      if (hopKind != kHopSmall) outsideBandHop = 0;
      break;
    case kEncircleIdle:
    case kStrikeRecovery:
      idleTurning = 0;
      if (turnActionId != -1) {
        character->QueueInterruptAction();
        // IdleTurn stores the same id in both members, so both are cleared together; a different
        // action in actionId is left alone.
        if (actionId == turnActionId) actionId = -1;
        turnActionId = -1;
      }
      break;
    case kAttachedRecovery: {
      const TGreenMinionAttackBR* own = Own();
      if (TMinionE* minion = Minion()) {
        const int64_t low = greenattack::Span(own ? own->minAggressionDelay : 2.0f);
        const int64_t high = greenattack::Span(own ? own->maxAggressionDelay : 4.0f);
        minion->greenTimers[0] = greenattack::Later(Now(), RandomRange64(low, high < low ? low : high));
      }
      recoveryIdle = 0;
      character->QueueInterruptAction();
      actionId = -1;
      break;
    }
    case kCrossWalkPlane:
      character->QueueInterruptAction();
      actionId = -1;
      break;
    default:
      break;
  }
}

// Entry code often calls SetState again, so attackState may already differ from next when this
// returns, and callers should return straight afterwards. The new state is stored before its entry
// code runs, so a nested call does the exit work for the right state. Entering the current state
// again skips the exit work but repeats the entry.
void TGreenMinionAttackB::SetState(int32_t next) {
  if (!character) return;
  if (attackState != next) LeaveState(attackState);
  attackState = next;
  const TGreenMinionAttackBR* own = Own();
  switch (next) {
    case kDecide:
      Decide();
      return;
    case kApproachForAttach: {
      TKZMoveSearchRecord search;
      ConstructMoveSearch(&search);
      ConfigureMoveTargetList(&search, character);
      search.moveKind = greenattack::kApproachMoveKind;
      search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
      TCharacterE* prey = Victim();
      TKZMoveTargetPoint point;
      InitMoveTargetPoint(&point);
      SetMoveTargetPointLocation(greenattack::PositionOf(prey), prey->GetNode(), &point);
      search.targets.Add(point);
      const int32_t id = character->StartMoveAction(search);
      if (id < 0) {
        SetState(kEncircleStep);
        return;
      }
      actionId = id;
      return;
    }
    case kEncircleStep:
      EncircleStep();
      return;
    case kEncircleIdle: {
      character->QueueInterruptAction();
      actionId = -1;
      // The pause depends on the kind of the last hop. Without a hop, as when planning failed, it
      // is 1000000 microseconds, which is one second.
      const int64_t idle = hopKind == kHopLarge   ? greenattack::Span(own ? own->afterLargeHopIdle : 1.0f)
                           : hopKind == kHopSmall ? greenattack::Span(own ? own->afterSmallHopIdle : 0.1f)
                                                  : 1000000;
      StartIdle(idle);
      return;
    }
    case kGroundStrikeTransition: {
      // Getting as far as a strike ends the run of failed circling steps, so the time-out starts
      // afresh.
      encircleGiveUpAt = -1;
      const int32_t id = character->StartTransitionAction();
      if (id < 0) {
        ReportFailedAction("transition: Any -> SpecialGroundStrike");
        SetState(kEncircleIdle);
        return;
      }
      actionId = id;
      return;
    }
    case kJumpIn:
      JumpIn();
      return;
    case kRunIn:
      RunIn();
      return;
    case kHomingRun:
      HomingRun();
      return;
    case kGroundStrike:
      GroundStrike();
      return;
    case kJumpBack:
      JumpBack();
      return;
    case kStrikeRecovery:
      StartIdle(greenattack::Span(own ? own->groundStrikeRecoveryIdle : 2.0f));
      return;
    case kAttachJump:
      encircleGiveUpAt = -1;
      // Sets the default kind for this ride, so that a reason left by an earlier detachment does
      // not decide the next jump off.
      jumpOffKind = 1;
      return;
    case kAttached: {
      TCharacterE* prey = Victim();
      CreateSlipperyDetachTracker(attachedStrike);
      if (auto* ride = attachedStrike.As<TCSlipperyDetachTracker>())
        ride->Bind(prey ? prey->GetSlipperySurfaceInfo() : nullptr);
      return;
    }
    case kJumpOff:
      JumpOff();
      return;
    case kAttachedRecovery: {
      character->QueueInterruptAction();
      actionId = -1;
      recoveryIdle = 1;
      const int64_t until =
          greenattack::Later(Now(), greenattack::Span(own ? own->attachedStrikeRecoveryIdle : 3.0f));
      // The same time ends the pause and, kept in the minion, bars a new attachment. It still
      // holds if this behaviour stops during the pause.
      if (TMinionE* minion = Minion()) minion->greenTimers[1] = until;
      idleUntil = until;
      return;
    }
    case kCrossWalkPlane:
      CrossWalkPlane();
      return;
    case kLeaveHost:
      LeaveHost();
      return;
    case kDone:
      return;
    default:
      FinishWithResetMark();
      return;
  }
}

// Runs once per update while riding. The slip tracker advances every time, but slipping and
// striking are considered just between strikes, when actionId is free. The caller has already made
// sure that the victim exists.
void TGreenMinionAttackB::AttachedStep() {
  TCharacterE* prey = Victim();
  if (auto* ride = attachedStrike.As<TCSlipperyDetachTracker>())
    ride->Advance(static_cast<float>(elapsedTime) * 0.000001f);
  if (actionId != -1) return;
  auto* ride = attachedStrike.As<TCSlipperyDetachTracker>();
  const TCharacterR* kind = prey->GetCharacterResource();
  const float trackerChance = ride ? ride->GetChance() : 0.0f;
  // The setting is a percentage, scaled by the tracker's chance capped at 1: a setting of 20 and a
  // tracker value of 0.5 give 0.1. With a tracker value of 0 there is no draw, so a draw of
  // exactly 0 cannot cause a slip.
  const float slip =
      (kind ? kind->attachedSlipChance : 0.0f) * 0.01f * (trackerChance < 1.0f ? trackerChance : 1.0f);
  if (trackerChance > 0.0f && slip > 0.0f && RandomUnit() <= (slip < 1.0f ? slip : 1.0f)) {
    std::string line = greenattack::NameOf(character);
    line += " slipped and detached!\n";
    DebugWrite(4, line.c_str());
    ReleaseAttachPoint();
    SetState(kJumpOff);
    return;
  }
  TSideE* mine = character->GetSide();
  TSideE* theirs = prey->GetSide();
  int32_t relation = 0;
  if (!mine || !theirs) {
    DebugPrintf("Character '%s' has no side!", 4, greenattack::NameOf(!mine ? character : prey));
  } else {
    // Asks how the victim's side regards the minion's side. With a relation above 2 no strike is
    // made, and the minion goes on riding and asks again at the next update. A missing side leaves
    // the relation at 0, so the strike proceeds.
    relation = mine == theirs ? 1 : theirs->relations.GetRelation(mine->id);
  }
  if (relation > 2) return;
  TStrikeRequest request;
  InitStrikeRequest(&request);
  SetMoveTargetEntity(prey, &request.target);
  request.callerValue = sneakAttack ? greenattack::kSneakStrikeFlags : greenattack::kAttachedStrikeFlags;
  if (const TCSkillResource* skill = StrikeSkill()) {
    // The casts are valid because StrikeSkill looks for the class that this same sneakAttack flag
    // selects. Both places must change together.
    const TDamageValues& bonus = sneakAttack ? static_cast<const TCSneakAttackStrikeSR*>(skill)->damageBonus
                                             : static_cast<const TCCriticalStrikeSR*>(skill)->damageBonus;
    request.secondDamage.Assign(bonus);
    request.multimedia = const_cast<TMultimediaR*>(&skill->multimedia);
  }
  const int32_t id = character->Strike(request, nullptr);
  ClearMoveTarget(&request.target);
  if (id >= 0) actionId = id;
}

const TCSkillResource* TGreenMinionAttackB::StrikeSkill() const {
  const TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  const TGreenMinionAttackBR* own = Own();
  if (!kind) return nullptr;
  const uint32_t classId = sneakAttack ? TCSneakAttackStrikeSR::kClassId : TCCriticalStrikeSR::kClassId;
  const int32_t level = own ? own->skillLevel : 0;
  // A configured level of 1 or more asks for that level. Otherwise the first skill in the list
  // with exactly the wanted class is taken, whatever its level.
  if (level >= 1) return kind->FindSkill(classId, level);
  for (int32_t i = 0; i < kind->skillList.GetCount(); ++i)
    if (TEObject* item = kind->skillList.GetItem(i); item && item->GetClassId() == classId)
      return static_cast<const TCSkillResource*>(item);
  return nullptr;
}

void TGreenMinionAttackB::IdleTurn() {
  if (!idleTurning || actionId != -1 || turnActionId != -1) return;
  if (character->actionControl.GetQueueCount() > 0) return;
  TCharacterE* prey = Victim();
  if (!prey) return;
  TEVector3 toward;
  if (!greenattack::GroundUnit(character->GetWorldTransform().position, greenattack::PositionOf(prey),
                               &toward))
    return;
  const TEVector3 forward = QuaternionAxisZ(character->GetWorldTransform().rotation);
  // Compares cosines, so a smaller dot product means a wider angle. The fallback of 25 radians
  // gives a cosine of about 0.991, so an upright minion turns once the victim is more than about
  // 0.13 radians, or 7.6 degrees, off its facing.
  if (!(forward.x * toward.x + forward.z * toward.z < cosMaxLookAngle)) return;
  TCStrikeTurnRequest turn;
  InitStrikeTurnRequest(&turn);
  turn.direction = toward;
  const int32_t id = character->QueueTurnAction(turn);
  if (id < 0) {
    ReportFailedAction("turn");
    return;
  }
  // Both ids are set: actionId blocks a second action, and turnActionId lets HandleEvent recognise
  // the end of a turn and keep it away from the state machine.
  actionId = turnActionId = id;
}

// Does the polling part of the machine. States that return without action here, such as the jumps
// and the ground strike, wait for their action event and do not break off when the victim becomes
// invalid.
void TGreenMinionAttackB::UpdateState() {
  const bool invalid = IsVictimInvalid();
  switch (attackState) {
    case kDecide:
      if (invalid) Finish();
      return;
    case kApproachForAttach:
      if (invalid) {
        Finish();
        return;
      }
      firstStrike = 1;
      if (TryAttach()) return;
      if (attackState == kDone) return;
      if (!AttachApproachTest()) SetState(kEncircleStep);
      return;
    case kEncircleStep:
      if (invalid) {
        Finish();
        return;
      }
      // Each update during a circling step may turn into an attach jump, so the minion can leap on
      // in mid-step without waiting for Decide.
      TryAttach();
      return;
    case kEncircleIdle:
      if (invalid) {
        Finish();
        return;
      }
      if (TryAttach() || attackState == kDone) return;
      if (greenattack::Passed(idleUntil, Now())) SetState(kDecide);
      return;
    case kGroundStrikeTransition:
      if (invalid) Finish();
      return;
    case kRunIn:
    case kHomingRun: {
      if (InStrikeRange(0.0f)) {
        SetState(kGroundStrike);
        return;
      }
      const TGreenMinionAttackBR* own = Own();
      TCharacterE* prey = Victim();
      // The switch to homing is made from kRunIn alone, so the search is started once and not at
      // every update after the threshold.
      if (attackState == kRunIn && prey && own) {
        const TEVector3 at = greenattack::PositionOf(prey);
        const float dx = at.x - runInStartX, dz = at.z - runInStartZ;
        if (std::sqrt(dx * dx + dz * dz) >= own->homingThreshold) SetState(kHomingRun);
      }
      return;
    }
    case kStrikeRecovery:
      if (greenattack::Passed(idleUntil, Now())) SetState(kEncircleStep);
      return;
    case kAttachJump:
      // The point can be lost in mid-air through OnDetached, and the victim can stop being
      // rideable. Both lead to a jump off and not to an attack on nothing.
      if (attachPointId == -1 || !Rideable()) SetState(kJumpOff);
      return;
    case kAttached:
      if (invalid || attachPointId == -1 || !Rideable()) {
        SetState(kJumpOff);
        return;
      }
      AttachedStep();
      return;
    case kAttachedRecovery:
      if (greenattack::Passed(idleUntil, Now())) {
        AddUrge(1.0f);
        SetState(kEncircleStep);
      }
      return;
    case kJumpIn:
    case kGroundStrike:
    case kJumpBack:
    case kJumpOff:
    case kCrossWalkPlane:
    case kLeaveHost:
    case kDone:
      return;
    default:
      FinishWithResetMark();
      return;
  }
}

// Handles a circling move that started and then failed. The first failure starts a time-out, a
// completed step clears it, and a failure after it has run out ends the attack and lets Stop drop
// the player task.
void TGreenMinionAttackB::EncircleFailed() {
  const TGreenMinionAttackBR* own = Own();
  const int64_t now = Now();
  if (encircleGiveUpAt == -1) {
    encircleGiveUpAt = greenattack::Later(now, greenattack::Span(own ? own->encircleFailureTimeOut : 2.0f));
  } else if (now > encircleGiveUpAt) {
    encircleTimedOut = 1;
    FinishWithResetMark();
    return;
  }
  if (hopKind == kHopLarge) {
    hopUrge = 0.0f;
  } else if (hopKind == kHopSmall) {
    // A blocked side step tries the other way next. If the direction was free it is locked to keep
    // the new way for a while; if it was still locked, the lock ends now so that PlanHop may
    // choose again.
    direction = direction ? 0 : 1;
    directionLockUntil =
        greenattack::Passed(directionLockUntil, now) ? greenattack::Later(now, kDirectionLock) : now;
    // As EncircleStep has cleared the urge, this leaves it at 0.6 for the next step, which favours
    // a large hop over another side step.
    AddUrge(0.6f);
  } else {
    FinishWithResetMark();
    return;
  }
  SetState(kEncircleIdle);
}

// Handles success of the current action. The id is cleared first because the state entered next
// may store a new one, which a later reset would lose.
void TGreenMinionAttackB::OnActionEnded() {
  actionId = -1;
  switch (attackState) {
    case kDecide:
    case kEncircleIdle:
    case kStrikeRecovery:
    case kAttachedRecovery:
      if (IsVictimInvalid()) Finish();
      return;
    case kApproachForAttach:
      SetState(kEncircleStep);
      return;
    case kEncircleStep:
      encircleGiveUpAt = -1;
      SetState(kEncircleIdle);
      return;
    case kGroundStrikeTransition: {
      const TGreenMinionAttackBR* own = Own();
      const float chance = own ? own->groundStrikeJumpChance * 0.01f : 0.0f;
      // The test for a positive chance keeps a setting of 0 from jumping on a draw of exactly 0.
      SetState(chance > 0.0f && RandomUnit() <= chance ? kJumpIn : kRunIn);
      return;
    }
    case kJumpIn:
      SetState(kGroundStrike);
      return;
    case kRunIn:
    case kHomingRun:
      if (InStrikeRange(1.0f)) {
        SetState(kGroundStrike);
        return;
      }
      AddUrge(1.0f);
      SetState(kEncircleStep);
      return;
    case kGroundStrike:
      SetState(kJumpBack);
      return;
    case kJumpBack:
      SetState(kStrikeRecovery);
      return;
    case kAttachJump:
      // Landing is not enough: the minion has to be flagged as attached as well, or it jumps off
      // again.
      if (!IsVictimInvalid() && greenattack::IsRiding(character))
        SetState(kAttached);
      else
        SetState(kJumpOff);
      return;
    case kAttached:
      // A finished strike changes no state. With actionId free, AttachedStep may start the next
      // one at the following update.
      return;
    case kJumpOff:
      if (IsVictimInvalid())
        Finish();
      else
        SetState(kAttachedRecovery);
      return;
    case kCrossWalkPlane:
      SetState(kDecide);
      return;
    case kLeaveHost:
      FinishWithResetMark();
      return;
    default:
      return;
  }
}

// Mirrors OnActionEnded for failures. Most branches go back to circling, with a full urge after
// failed runs and jumps, while a mounted or riding minion is first taken off its host.
void TGreenMinionAttackB::OnActionFailed() {
  actionId = -1;
  switch (attackState) {
    case kDecide:
    case kEncircleIdle:
    case kStrikeRecovery:
    case kAttachedRecovery:
      if (IsVictimInvalid()) Finish();
      return;
    case kApproachForAttach:
      SetState(kEncircleStep);
      return;
    case kEncircleStep:
      EncircleFailed();
      return;
    case kGroundStrikeTransition:
      SetState(kEncircleIdle);
      return;
    case kJumpIn:
    case kJumpBack:
      if (character->IsMounted()) {
        SetState(kLeaveHost);
        return;
      }
      AddUrge(1.0f);
      SetState(kEncircleStep);
      return;
    case kRunIn:
      if (InStrikeRange(1.0f) && character->actionControl.GetQueueCount() == 0) {
        SetState(kGroundStrike);
        return;
      }
      AddUrge(1.0f);
      SetState(kEncircleStep);
      return;
    case kHomingRun:
      AddUrge(1.0f);
      SetState(kEncircleStep);
      return;
    case kGroundStrike:
      SetState(kJumpBack);
      return;
    case kAttachJump:
      SetState(kJumpOff);
      return;
    case kAttached:
      if (IsVictimInvalid()) SetState(kJumpOff);
      return;
    case kJumpOff:
      SetState(kAttachedRecovery);
      return;
    case kCrossWalkPlane:
      character->QueueInterruptAction();
      // LeaveHost finishes by itself when the minion is not on a host, so the failed crossing
      // needs no such test here.
      SetState(kLeaveHost);
      return;
    case kLeaveHost:
      LeaveHost();
      return;
    default:
      return;
  }
}

void TGreenMinionAttackB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (!character || (flags & kFlagFinished)) return;
  TERef keep(this);
  elapsedTime = elapsed;
  // Without a victim the last snapshot is kept, and the jumps go on using it.
  if (TCharacterE* prey = Victim()) {
    victimLastPosition = greenattack::PositionOf(prey);
    victimLastTouchRange = prey->GetTouchRange();
    victimLastNode = prey->GetNode();
  }
  if (!resetRequested && character->HasBehavior(kResetClassId)) resetRequested = 1;
  // A reset outranks all states: the minion is taken off its host at once, without a jump and
  // without waiting for the current action.
  if (resetRequested) {
    if (greenattack::IsRiding(character)) character->LeaveAttachedPlacement();
    if (character->IsMounted()) character->ForceDismount();
    character->QueueInterruptAction();
    actionId = -1;
    ReleaseAttachPoint();
    flags |= kFlagFinished;
    leftForReset = 1;
    attackState = kDone;
    return;
  }
  // Death alone does not end the attack here. UpdateState still runs, so a dead rider first goes
  // through kJumpOff; the behaviour is closed once the body dissolves.
  if (character->IsDead() && (character->stateFlags & kDissolving)) {
    character->QueueInterruptAction();
    actionId = -1;
    FinishWithResetMark();
    return;
  }
  UpdateState();
  // Repeated at each update for as long as the recovery after a ride lasts.
  if (recoveryIdle) character->PlayStateAnimation(greenattack::kRecoveryAnimation, true);
  IdleTurn();
}

int32_t TGreenMinionAttackB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // An idle behaviour holds -1 in actionId, so an event without an id would otherwise match it and
  // push the state on.
  if (event.actionId == -1) return event.kind;
  // Turns are settled before the general match because their id is also stored in actionId.
  // Otherwise the end of a turn would count as the end of the state's own action.
  if (turnActionId != -1 && event.actionId == turnActionId &&
      (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded)) {
    turnActionId = -1;
    if (actionId == event.actionId) actionId = -1;
    return event.kind;
  }
  if (event.actionId != actionId) return event.kind;
  TERef keep(this);
  if (event.kind == TCBehaviorEvent::kActionFailed) OnActionFailed();
  if (event.kind == TCBehaviorEvent::kActionSucceeded) OnActionEnded();
  return event.kind;
}

void TGreenMinionAttackB::RequestStop(TCBehavior* next) {
  // Recorded ahead of the early return, so a reset that follows an earlier stop request is still
  // noticed by the next Update.
  if (next && next->IsKindOf(kResetClassId)) resetRequested = 1;
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  TERef keep(this);
  const bool enchanted = next && next->IsKindOf(kEnchantedClassId);
  // Splits the states by how far the minion is committed. Before an attack it finishes at once, a
  // rider has to jump off, a jump goes through kLeaveHost, and a ground strike plays on unless the
  // next behaviour is the enchanted one. States that play on end later, when IsVictimInvalid sees
  // the stop flag.
  switch (attackState) {
    case kDecide:
    case kApproachForAttach:
    case kEncircleStep:
    case kEncircleIdle:
    case kGroundStrikeTransition:
      FinishWithResetMark();
      break;
    case kRunIn:
    case kHomingRun:
      Finish();
      break;
    case kGroundStrike:
      if (enchanted) FinishWithResetMark();
      break;
    case kStrikeRecovery:
      if (resetRequested || enchanted) FinishWithResetMark();
      break;
    case kAttached:
      SetState(kJumpOff);
      break;
    case kJumpIn:
    case kJumpBack:
    case kAttachJump:
    case kJumpOff:
    case kCrossWalkPlane:
      SetState(kLeaveHost);
      break;
    default:
      break;
  }
  TMinionBehavior::RequestStop(next);
}

// The order matters: the attach point is released while character is still set, the two marks are
// read next, and ResetMembers comes last because it wipes them along with taskIdAtStart.
void TGreenMinionAttackB::Stop() {
  if (character) {
    if (actionId != -1) character->QueueInterruptAction();
    actionId = -1;
  }
  ReleaseAttachPoint();
  ClearHostilityLink(&hostilityLink);
  if (TMinionE* minion = Minion()) {
    // The task is cleared just when circling timed out and it is still the one from Start, so an
    // order given in the meantime survives.
    if (encircleTimedOut && taskIdAtStart != -1 && minion->GetPlayerTaskId() == taskIdAtStart)
      minion->ClearPlayerTask();
    if (leftForReset) {
      minion->lastSweptTime = TMinionE::kNever;
      minion->sendTimer = TMinionE::kNever;
    }
  }
  TMinionBehavior::Stop();
  ResetMembers();
}

void TGreenMinionAttackB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (FreshlyCommanded()) {
    priority = kHighPriority;
    return;
  }
  // The range test relies on the order of the states: from kAttachJump to kLeaveHost they cover
  // riding, recovery from it and leaving a plane or host. Inserting a state between them gives it
  // high priority as well.
  const bool high = attackState == kDecide || attackState == kApproachForAttach ||
                    (attackState >= kAttachJump && attackState <= kLeaveHost);
  priority = high ? kHighPriority : kLowPriority;
}
