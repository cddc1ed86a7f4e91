// The run-and-gun tracker's state machine, target choice, aim and volleys,
// with the target test, hostility link and skill request it uses.
#include "game/Characters/Combat/RunAndGun.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Entity/Core/LifeTracker.h"

namespace {

constexpr uint32_t kRunAndGunMinionClass = 0x464026;
constexpr uint32_t kRunAndGunPlayerGroupClass = 0x46001f;
constexpr float kLaunchHeight = 0.6f;
// The actions during which run-and-gun holds its fire (game/Actions).
constexpr uint32_t kInterruptActionClass = 0x46440e;
constexpr uint32_t kJumpActionClass = 0x464429;
constexpr uint32_t kTunnelActionClass = 0x46bc55;

// Each callback is optional and tested before use; without useSkill the bolts go through
// UsePlainly.
TCRunAndGunServices gServicesRunAndGun;

// A use with the target alone, for callers without their own request.
void UsePlainly(TCSkill* skill, const TMoveTarget& target) {
  TSkillUseRequest plain;
  InitSkillUseRequest(&plain);
  AssignMoveTarget(&plain.target, target);
  skill->Use(plain, nullptr);
  ClearSkillUseRequest(&plain);
}

}  // namespace

void SetRunAndGunServices(const TCRunAndGunServices& services) { gServicesRunAndGun = services; }
VT_HOOK("SetRunAndGunServices", IsSetRecord(gServicesRunAndGun))

void InitSkillUseRequest(TCSkillUseRequest* request) { *request = TCSkillUseRequest(); }

// ---- Target test and hostility link -----------------------------------------------------

void InitTargetTest(TCTargetTest* test) { *test = TCTargetTest(); }

void SetTargetTestOwner(TCharacterE* owner, TCTargetTest* test) {
  test->owner = owner;
  test->ownerIsMinion = owner && owner->GetClassId() == kRunAndGunMinionClass ? 1 : 0;
}

// Inanimate entities are settled by their own flag, before hostility is asked. A character that is
// not hostile must pass two flags: kFriendly first, then the one for player or other characters.
// So a non-hostile member of a player group needs both kFriendly and kPlayerCharacter.
bool TargetTestAccepts(const TCTargetTest& test, TKZEntity* candidate) {
  auto* owner = test.owner.As<TCharacterE>();
  if (!owner || !candidate || candidate == owner) return false;
  if (!candidate->IsCharacter()) return test.canTarget[TCTargetTest::kInanimate] != 0;
  auto* other = static_cast<TCharacterE*>(candidate);
  if (owner->GetHostility(candidate) != 2 && !test.canTarget[TCTargetTest::kFriendly]) return false;
  TEObject* group = other->group.Get();
  const bool playerCharacter = group && group->IsKindOf(kRunAndGunPlayerGroupClass);
  return test.canTarget[playerCharacter ? TCTargetTest::kPlayerCharacter : TCTargetTest::kOtherCharacter] != 0;
}

// ---- The tracker --------------------------------------------------------------------------

TCRunAndGunTracker::TCRunAndGunTracker() { Reset(); }

// Drops the reference to the aim but does not take it out of the owner's mixer;
// DestroyRunAndGunTracker calls StopAim for that beforehand.
TCRunAndGunTracker::~TCRunAndGunTracker() {
  ResetHookUpInstance(&aimHookUp);
  aimDeformation = nullptr;
  runAndGunSkill = nullptr;
  appearanceSkill = nullptr;
  DestroyHostilityLink(&hostilityLink);
  ClearMoveTarget(&target);
}

// Clears the owner and forgets the aim without releasing it from the mixer, so a running aim needs
// StopAim first, while the owner is still known. The hostility link is not touched here.
void TCRunAndGunTracker::Reset() {
  owner = nullptr;
  bound = 0;
  state = kUnbound;
  enableCount = 0;
  ClearMoveTarget(&target);
  aimPoint = {0.0f, 0.0f, 0.0f};
  appearanceSkill = nullptr;
  runAndGunSkill = nullptr;
  aimDeformation = nullptr;
  useAimHookUp = 0;
  ResetHookUpInstance(&aimHookUp);
  firing = 0;
}

// Needs the owner to be set already, and Reset clears it, so the order is Reset, owner, Bind.
void TCRunAndGunTracker::Bind() {
  bound = 1;
  hostilityLink.enabled = 1;
  if (hostilityLink.owner.Get() != owner) {
    SetHostilityLinkTarget(nullptr, &hostilityLink);
    hostilityLink.owner = owner;
  }
  SetState(kSearching);
}

TCRunAndGunSR* TCRunAndGunTracker::GetSettings() const {
  auto* skill = runAndGunSkill.As<TCRunAndGunS>();
  return skill ? skill->GetResource() : nullptr;
}

// Called at each update with a usable skill; the early return means the hook-up is attached only
// when the skill changes, not every time.
void TCRunAndGunTracker::SetRunAndGunSkill(TCRunAndGunS* skill) {
  if (runAndGunSkill.Get() == skill) return;
  runAndGunSkill = skill;
  TCRunAndGunSR* settings = GetSettings();
  // Non-zero only when settings exist, which is what allows settings to be dereferenced in the
  // attach call below.
  useAimHookUp = settings ? settings->restrictionsEnabled : 0;
  ResetHookUpInstance(&aimHookUp);
  if (useAimHookUp && owner &&
      AttachHookUpInstance(owner->GetModelResource(), &owner->mixer, &aimHookUp, &settings->aimHookUp, owner,
                           owner->GetScale()) < 0)
    ResetHookUpInstance(&aimHookUp);
}

// Runs the entry action of the new state, and nothing at all when the state stays the same. From
// kAiming to kFired the aim stays in the mixer; from kFired back to kAiming it is stopped and a
// new one started.
void TCRunAndGunTracker::SetState(int32_t newState) {
  if (state == newState) return;
  // Leaving a volley renews the aim; any other way out of aiming stops it
  // too, so that no aim stays in the mixer without its tracker.
  if (state == kFired || (state == kAiming && newState != kFired)) StopAim();
  // Stored before the switch because kPassing calls SetState again; written afterwards, it would
  // overwrite the kAiming set by the inner call.
  state = newState;
  switch (newState) {
    case kPassing:
      SetState(kAiming);
      break;
    case kAiming:
      StartAim();
      break;
    case kFired:
      Fire();
      break;
    default:
      break;
  }
}

// Each call makes one step. With a valid target throughout, the first call goes from searching to
// aiming, the second fires, the third returns to aiming and the fourth fires again, so there is at
// most one volley in two calls.
void TCRunAndGunTracker::Update(int64_t) {
  switch (state) {
    case kSearching:
      if (enableCount > 0) {
        UpdateTarget();
        if (target.entity) SetState(kPassing);
      }
      break;
    case kAiming:
      if (enableCount <= 0) {
        StopAim();
        state = kSwitchedOff;
        break;
      }
      UpdateTarget();
      if (CanFire() && target.entity && IsAimWithinRestriction()) {
        firing = 1;
        SetState(kFired);
      } else {
        firing = 0;
      }
      break;
    case kFired:
      if (enableCount <= 0) {
        StopAim();
        state = kSwitchedOff;
        break;
      }
      UpdateTarget();
      firing = CanFire() && target.entity && IsAimWithinRestriction() ? 1 : 0;
      SetState(kAiming);
      break;
    // Lasts for one call; back in kSearching, an enableCount of 0 keeps the tracker idle.
    case kSwitchedOff:
      SetState(kSearching);
      break;
    default:
      break;
  }
}

// Positive infinity in target.x marks a target without a position. With no entity either there is
// no aim point, and out is left unchanged.
bool TCRunAndGunTracker::GetAimPoint(TEVector3* out) const {
  if (!out) return false;
  if (!target.entity && std::isinf(target.x) && target.x > 0.0f) return false;
  *out = aimPoint;
  return true;
}

// FindBestTarget clears the target before it searches, so a failed search also ends the hostility
// link and gives the aim the unset marker. Without that marker the aim would turn to the zeroed
// aimPoint, the world's origin.
void TCRunAndGunTracker::UpdateTarget() {
  if (FindBestTarget(&target, &aimPoint) == 0)
    SetHostilityLinkTarget(target.entity.As<TKZEntity>(), &hostilityLink);
  else
    SetHostilityLinkTarget(nullptr, &hostilityLink);
  if (auto* aim = aimDeformation.As<TDeformation>()) {
    const bool hasPosition = !(std::isinf(target.x) && target.x > 0.0f);
    if (target.entity || hasPosition)
      aim->SetTarget(aimPoint);
    else
      aim->SetTarget({kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset});
  }
}

// Fails without settings or an appearance skill, and also when the damage service is present but
// refuses. Without that service the damage keeps its initial value.
int32_t TCRunAndGunTracker::BuildTargetTest(TCTargetTest* test) const {
  InitTargetTest(test);
  const TCRunAndGunSR* settings = GetSettings();
  auto* skill = appearanceSkill.As<TCSkill>();
  if (!settings || !skill) return -1;
  if (gServicesRunAndGun.skillDamage) {
    if (!gServicesRunAndGun.skillDamage(skill, &test->damage)) return -1;
  }
  SetTargetTestOwner(owner, test);
  for (int32_t i = 0; i < TCTargetTest::kFlagCount; ++i) test->canTarget[i] = settings->canTarget[i];
  return 0;
}

// Higher is better. Without a priority set the nearest wins: distances 3 and 5 score -9 and -25.
// With one, priority falls with distance: priority 10 at 5 of a maximum 20 scores 10 * 15 / 20 =
// 7.5, so priority 8 at distance 0 beats it. A score of exactly 0, from a zero priority or a
// distance equal to the maximum, excludes the candidate.
float TCRunAndGunTracker::ScoreCandidate(const TCSkillRangeResult& range, TKZEntity* candidate,
                                         bool* excluded) const {
  *excluded = false;
  const TCRunAndGunSR* settings = GetSettings();
  TTargetPrioritySet* priorities = settings ? settings->GetPrioritySet() : nullptr;
  if (!priorities) return -range.distanceSquared;
  const float factor =
      range.maximum > 0.0f ? (range.maximum - std::sqrt(range.distanceSquared)) / range.maximum : 1.0f;
  const float score = priorities->GetPriority(candidate) * factor;
  if (score == 0.0f) *excluded = true;
  return score;
}

int32_t TCRunAndGunTracker::FindBestTarget(TMoveTarget* outTarget, TEVector3* outAim) {
  ClearMoveTarget(outTarget);
  *outAim = {0.0f, 0.0f, 0.0f};
  if (!owner) return -1;
  TCSkillRangeResult range;
  // The owner's current target overrides the search and skips the target test and scoring. When it
  // is out of range the result is failure, not another partner.
  if (auto* attack = owner->currentTarget.As<TKZEntity>()) {
    TMoveTarget own;
    if (SetMoveTargetEntity(attack, &own) < 0 || !TCharacterE::TestSkillRange(own, owner, nullptr, &range))
      return -1;
    AssignMoveTarget(outTarget, own);
    *outAim = range.position;
    return 0;
  }
  TCTargetTest test;
  if (BuildTargetTest(&test) < 0) return -1;
  bool found = false;
  float bestScore = 0.0f;
  TMoveTarget best;
  TEVector3 bestAim = {0.0f, 0.0f, 0.0f};
  for (const TCInteractionManager::Partner& partner : owner->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) continue;
    TLifeTrackerE* life = static_cast<TLocalEntity*>(entity)->GetLifeTracker();
    // Written as a negated comparison, so a NaN life is rejected like 0.
    if (!life || !(life->life > 0.0f) || !TargetTestAccepts(test, entity)) continue;
    TMoveTarget candidate;
    if (SetMoveTargetEntity(entity, &candidate) < 0) continue;
    if (!TCharacterE::TestSkillRange(candidate, owner, nullptr, &range)) continue;
    bool excluded = false;
    const float score = ScoreCandidate(range, entity, &excluded);
    if (excluded) continue;
    // The found flag lets the first candidate in even with a negative score, as distance-only
    // scores are. On a tie the earlier partner stays.
    if (!found || score > bestScore) {
      found = true;
      bestScore = score;
      AssignMoveTarget(&best, candidate);
      bestAim = range.position;
    }
  }
  if (!found) return -1;
  AssignMoveTarget(outTarget, best);
  *outAim = bestAim;
  return 0;
}

// The mana test comes first and is the only one that sets a message; a missing owner or missing
// settings fall under it too. Mana equal to the cost is enough.
int32_t TCRunAndGunS::CanFire(const TSkillUseRequest& request, const char** message) const {
  (void)request;
  const TCRunAndGunSR* settings = GetResource();
  if (!owner || !settings || static_cast<float>(settings->mana) > owner->GetMana()) {
    if (message) *message = "Out of mana!";
    return -1;
  }
  if (blockLockCount > 0 || owner->IsDead() || (owner->stateFlags & TCharacterE::kStateAttached)) return -1;
  if (TActionEntity* action = owner->actionControl.GetCurrentAction()) {
    for (uint32_t refused : {kInterruptActionClass, kJumpActionClass, kTunnelActionClass})
      if (action->IsKindOf(refused)) return -1;
  }
  return settings->allowedWhile[MovementRestrictionOf(owner)] ? 0 : -1;
}

// The order decides when several apply: skidding, then turning, then moving, then stationary. A
// character on a heading whose mixer shows a turn counts as turning, so allowedWhile is read at
// that entry.
int32_t MovementRestrictionOf(const TCharacterE* character) {
  const int32_t mode = character->motion.mode;
  const int32_t animated = character->mixer.motionState;
  if (mode == kMotionSkid || animated == TCharacterMixer::kSkidding) return kAllowedWhileSkidding;
  // A turn animation holds the mixer's motion override.
  if (animated == TCharacterMixer::kTurning || animated == TCharacterMixer::kMotionOverride)
    return kAllowedWhileTurning;
  if (mode == kMotionHeading || mode == kMotionTrack || animated == TCharacterMixer::kMoving)
    return kAllowedWhileMoving;
  return kAllowedWhileStationary;
}

// Separate from the skill's own CanFire, which UpdateRunAndGun has already consulted through
// FindRunAndGunSkill. With onlyWhenBoosted set, only a minion the service reports as boosted may
// fire; without the service nobody counts as boosted.
bool TCRunAndGunTracker::CanFire() const {
  if (enableCount <= 0 || !owner) return false;
  const TCRunAndGunSR* settings = GetSettings();
  if (settings && settings->onlyWhenBoosted &&
      !(owner->GetClassId() == kRunAndGunMinionClass && gServicesRunAndGun.isBoosted && gServicesRunAndGun.isBoosted(owner)))
    return false;
  return owner->boltHoldTime <= 0 && !owner->IsDead();
}

bool TCRunAndGunTracker::IsAimWithinRestriction() {
  const TCRunAndGunSR* settings = GetSettings();
  if (!settings || !settings->restrictionsEnabled) return true;
  TKZHookUpPose pose;
  // With restrictions on, a missing hook-up pose means no firing, since the cone cannot be tested.
  if (GetHookUpInstancePose(&aimHookUp, &pose) < 0) return false;
  TEVector3 aim;
  if (!GetAimPoint(&aim)) return false;
  return IsWithinFiringCone(pose, aim, settings->restrictionCosine);
}

// The cone opens along the pose's local Z axis. For an aim 3 ahead and 4 to the side the cosine is
// 3 / 5 = 0.6: a limit of 0.5 accepts it, 0.7 refuses it.
bool IsWithinFiringCone(const TKZHookUpPose& pose, const TEVector3& aim, float cosine) {
  TEVector3 d;
  QuaternionRotateVector(pose.rotation, {0.0f, 0.0f, 1.0f}, &d);
  const TEVector3 toAim = {aim.x - pose.position.x, aim.y - pose.position.y, aim.z - pose.position.z};
  const float lengths = std::sqrt((d.x * d.x + d.y * d.y + d.z * d.z) *
                                  (toAim.x * toAim.x + toAim.y * toAim.y + toAim.z * toAim.z));
  // A target on the hook-up itself has no direction: straight ahead.
  if (!(lengths > 0.0f)) return true;
  // The cosine of the target's deviation from the aim direction, not the
  // distance along it: a far target off to the side stays outside the cone.
  return (toAim.x * d.x + toAim.y * d.y + toAim.z * d.z) / lengths >= cosine;
}

// Without a configuration or an owner it returns before StopAim, leaving the present aim as it
// was. The new aim is kept in aimDeformation as well as in the mixer, so that UpdateTarget can
// steer it and StopAim can find it.
void TCRunAndGunTracker::StartAim() {
  const TCRunAndGunSR* settings = GetSettings();
  TDeformationConfiguration* configuration = settings ? settings->deformation.GetConfiguration() : nullptr;
  if (!configuration || !owner) return;
  // The aim it replaces leaves the mixer first.
  StopAim();
  TERef made;
  made.Adopt(new TAimAtDeformation);
  auto* aim = made.As<TAimAtDeformation>();
  aim->configuration = configuration;
  // The aim turns at "Targeting"'s angular velocities.
  constexpr float kRadiansPerDegree = 0.017453292f;
  // The settings hold degrees: 180 becomes about 3.14 radians.
  aim->yawRate = settings->yawVelocity * kRadiansPerDegree;
  aim->pitchRate = settings->pitchVelocity * kRadiansPerDegree;
  aim->Activate(owner);
  owner->mixer.AddDeformation(aim);
  aimDeformation = aim;
}

// May be called when no aim runs. The mixer lets go of the aim before the tracker drops its own
// reference.
void TCRunAndGunTracker::StopAim() {
  auto* aim = aimDeformation.As<TDeformation>();
  if (!aim) return;
  if (owner) owner->mixer.ReleaseDeformation(aim);
  aimDeformation = nullptr;
}

// Launches from the aim hook-up when one is in use and gives a pose. Minions, and owners without a
// pose, launch from their position raised by kLaunchHeight.
int32_t TCRunAndGunTracker::Fire() {
  if (!owner) return -1;
  TEVector3 launch = owner->worldTransform.position;
  launch.y += kLaunchHeight;
  TKZHookUpPose pose;
  if (owner->GetClassId() != kRunAndGunMinionClass && useAimHookUp && GetHookUpInstancePose(&aimHookUp, &pose) >= 0)
    launch = pose.position;
  auto* skill = appearanceSkill.As<TCSkill>();
  if (!skill) return -1;
  TCSkillUseRequest request;
  InitSkillUseRequest(&request);
  AssignMoveTarget(&request.target, target);
  request.flag = 1;
  request.launchPoint = launch;
  const TCRunAndGunSR* settings = GetSettings();
  if (settings) request.projectile = settings->projectile.Get();
  // A burst count of 0 or 1, or missing settings, gives one bolt; 3 gives three uses of the same
  // request.
  const int32_t bolts = settings && settings->burstCount > 1 ? settings->burstCount : 1;
  for (int32_t i = 0; i < bolts; ++i) {
    // The plain use passes on only the target; launch point, flag and projectile reach the skill
    // through the service alone.
    if (gServicesRunAndGun.useSkill)
      gServicesRunAndGun.useSkill(skill, request);
    else
      UsePlainly(skill, request.target);
  }
  // Called once per volley, not per bolt.
  if (gServicesRunAndGun.afterUse) gServicesRunAndGun.afterUse(skill, owner);
  return 0;
}

void RegisterRunAndGunClasses() {
  RegisterObjectClass<TCRunAndGunSR>();
  RegisterObjectClass<TCRunAndGunS>();
  RegisterObjectClass<TCRunAndGunTracker>();
}

// ---- The character's side ---------------------------------------------------------------

namespace {

// Returns the first match in list order. With usableOnly a skill that may not fire now is passed
// over for a later one; the temporary request is cleared on both outcomes.
TCRunAndGunS* FindRunAndGunSkill(const TCSkillList& skills, bool usableOnly) {
  for (const TERef& held : skills) {
    TEObject* object = held.Get();
    if (!object || !object->IsKindOf(TCRunAndGunS::kClassId)) continue;
    auto* skill = static_cast<TCRunAndGunS*>(object);
    if (!usableOnly) return skill;
    TSkillUseRequest empty;
    InitSkillUseRequest(&empty);
    const bool usable = skill->CanFire(empty, nullptr) >= 0;
    ClearSkillUseRequest(&empty);
    if (usable) return skill;
  }
  return nullptr;
}

}  // namespace

// Looks for the skill without asking whether it is usable, so a character out of mana still gets
// its tracker. Returns 0 also when there is nothing to do.
int32_t TCharacterE::EnsureRunAndGunTracker() {
  if (runAndGunTracker || !FindRunAndGunSkill(skillManager.list, false)) return 0;
  TERef made;
  made.Adopt(new TCRunAndGunTracker);
  auto* tracker = made.As<TCRunAndGunTracker>();
  if (!tracker) return -2;
  tracker->Reset();
  tracker->owner = this;
  tracker->Bind();
  runAndGunTracker = tracker;
  return 0;
}

// runAndGunActive remembers that this character has added its one count to enableCount, so the
// count goes up and down once per change and not once per update. When no skill is usable, as when
// mana runs out, the tracker goes back to searching, which also stops its aim.
void TCharacterE::UpdateRunAndGun(int64_t elapsed) {
  auto* tracker = runAndGunTracker.As<TCRunAndGunTracker>();
  if (!tracker) return;
  TCRunAndGunS* skill = FindRunAndGunSkill(skillManager.list, true);
  if (skill) {
    if (!runAndGunActive) {
      if (++tracker->enableCount == 1) tracker->SetState(TCRunAndGunTracker::kSearching);
      runAndGunActive = 1;
    }
    // The skill and the appearance skill are set before Update, because target choice and Fire
    // read them there.
    tracker->SetRunAndGunSkill(skill);
    tracker->appearanceSkill = FindAppearanceSkill();
    tracker->Update(elapsed);
  } else if (runAndGunActive) {
    if (--tracker->enableCount == 0) tracker->SetState(TCRunAndGunTracker::kSearching);
    runAndGunActive = 0;
  }
}

// Gives back the character's count first, then stops the aim, then resets: StopAim needs the owner
// that Reset clears. The hostility link is ended separately, as Reset leaves it alone.
void TCharacterE::DestroyRunAndGunTracker() {
  auto* tracker = runAndGunTracker.As<TCRunAndGunTracker>();
  if (!tracker) return;
  if (runAndGunActive) {
    if (--tracker->enableCount == 0) tracker->SetState(TCRunAndGunTracker::kSearching);
    runAndGunActive = 0;
  }
  if (tracker->bound) {
    tracker->StopAim();
    tracker->Reset();
  }
  DestroyHostilityLink(&tracker->hostilityLink);
  runAndGunTracker = nullptr;
}
