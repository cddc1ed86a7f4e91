// The minion behaviours that fight from where the minion stands: the red
// guard's watch from its point, the defence against the player's recent
// attackers, the red flag bearer's bolts; and the search nothing enters.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Skills/Skill.h"
#include "kz/Grid/KZMoveTarget.h"

namespace {

constexpr int32_t kWatchAnimationKind = 3;
constexpr uint32_t kWatchStateInteracting = 0x2;

// Accepts null, so the result of a Get() can be passed straight in. An entity without a life
// tracker counts as not alive.
bool WatchIsAlive(TEObject* entity) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  TLifeTrackerE* life = static_cast<TLocalEntity*>(entity)->GetLifeTracker();
  return life && life->life > 0.0f;
}

// Leaves out the square root, so results must be compared with squared distances only.
float WatchSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

void WatchInterrupt(TCharacterE* minion) {
  if (minion) minion->QueueInterruptAction();
}

}  // namespace

// ---- The red guard --------------------------------------------------------------------

TRedGuardMB::TRedGuardMB() { InitHostilityLink(&hostilityLink); }
TRedGuardMB::~TRedGuardMB() { DestroyHostilityLink(&hostilityLink); }

// Writes watchState directly, so nothing is interrupted or released here. The first idle update
// then moves kResting on to kWatching. If the base start fails, neither the link owner nor the
// state is touched.
int32_t TRedGuardMB::Start(TCharacterE* owner) {
  const int32_t started = TGuardMB::Start(owner);
  if (started < 0) return started;
  SetHostilityLinkOwner(&hostilityLink, character);
  watchState = kResting;
  return started;
}

// The order matters: SetWatchState comes first because it needs the character and the action id to
// interrupt a running action, and the target is released while the link still exists. The final
// reset then clears the fields.
void TRedGuardMB::Stop() {
  SetWatchState(kWatchNone);
  ReleaseWatchTarget();
  DestroyHostilityLink(&hostilityLink);
  TGuardMB::Stop();
  ResetGuardState();
}

// Only overwrites fields and interrupts nothing, so a running watch action has to be ended through
// SetWatchState beforehand.
void TRedGuardMB::ResetGuardState() {
  TGuardMB::ResetGuardState();
  watchState = kWatchNone;
  watchActionId = -1;
  ClearMoveTarget(&watchTarget);
}

// While turning, striking or firing, the guard goes back only if NeedsRelocation says so; in the
// other states the answer is yes. The range test relies on these three states being adjacent in
// the enum.
bool TRedGuardMB::ShouldReturnToGuardPoint() {
  return watchState >= kTurningTo && watchState <= kFiring ? NeedsRelocation() : true;
}

void TRedGuardMB::ReleaseWatchTarget() {
  ClearMoveTarget(&watchTarget);
  if (hostilityLink.target) SetHostilityLinkTarget(nullptr, &hostilityLink);
}

// Applies to strike targets as well as bolt targets, since the choice and the re-check both call
// it before scoring. If the resource is not a TRedGuardMBR, immune, player group and NPC targets
// are allowed, while friendly, inanimate and boltable ones are not.
bool TRedGuardMB::PassesWatchFilter(TKZEntity* candidate) {
  const auto* own = dynamic_cast<const TRedGuardMBR*>(resource);
  TBoltMBCSettings filter;
  filter.seeker = character;
  filter.seekerIsMinion = 1;
  filter.targetFriendly = own ? own->canTargetFriendly : 0;
  filter.targetInanimate = own ? own->canTargetInanimate : 0;
  filter.targetImmune = own ? own->canTargetImmune : 1;
  filter.targetPlayerGroup = own ? own->canTargetPlayerControlled : 1;
  filter.targetNPC = own ? own->canTargetNonPlayerControlled : 1;
  filter.targetBoltable = own ? own->canTargetBoltableInanimate : 0;
  // The damage the bolt would deal; none without a bolt skill.
  TDamageValues none;
  // Starts at the empty values so that the filter gets a valid pointer even when there is no skill
  // or the skill has no damage values.
  const TDamageValues* damage = &none;
  if (auto* bolt = FindBoltSkill(character))
    if (const TDamageValues* values = bolt->GetDamageValues()) damage = values;
  return PassesBoltFilter(filter, damage, candidate);
}

// Tries strike range first and the bolt's range band second, so a target that fits both is rated
// as melee. In both cases the score falls with distance and is multiplied by the priority weight,
// which is 1 without a priority set. The score is written only when the result is not kPickNone.
// Melee example: distance 250 and weight 2 give (1000 - 250) * 0.001 * 2 = 1.5; from 1000 on the
// score is 0.
int32_t TRedGuardMB::ScoreWatchCandidate(TKZEntity* candidate, float* score) {
  if (!character || !candidate) return kPickNone;
  TMoveTarget at;
  if (SetMoveTargetEntity(candidate, &at) < 0) return kPickNone;
  const auto* own = dynamic_cast<const TRedGuardMBR*>(resource);
  const TTargetPrioritySet* set = own ? own->targetPriorities.GetSet() : nullptr;
  const float weight = set ? set->GetPriority(candidate) : 1.0f;
  float distance = 0.0f;
  if (character->IsInStrikeRange(at, &distance, 0.0f)) {
    *score = std::max(0.0f, (1000.0f - distance) * 0.001f) * weight;
    ClearMoveTarget(&at);
    return kPickMelee;
  }
  TCRangeBand band;
  TEVector3 position;
  int32_t kind = kPickNone;
  if (TCharacterE::BuildRangeBand(&band, character, &at, nullptr) >= 0 &&
      ResolveMinionTargetPlace(at, character, &position)) {
    const float squared = WatchSquared(position, band.origin);
    // Both ends of the band are inclusive, and a NaN or infinite distance is rejected. With a
    // maximum of 800, a target at 200 scores (800 - 200) / 800 = 0.75 before the weight.
    if (std::isfinite(squared) && squared >= band.minimumSquared && squared <= band.maximumSquared) {
      const float d = squared > 0.0f ? std::sqrt(squared) : 0.0f;
      *score = (band.maximum > 0.0f ? (band.maximum - d) / band.maximum : 1.0f) * weight;
      kind = kPickBolt;
    }
  }
  ClearMoveTarget(&at);
  return kind;
}

// Considers the character's interaction partners and keeps the best one alive that passes the
// filter. When no candidate qualifies, out is left untouched; score may be null.
int32_t TRedGuardMB::ChooseWatchTarget(TMoveTarget* out, float* score) {
  if (!character || !out) return kPickNone;
  TKZEntity* best = nullptr;
  int32_t bestKind = kPickNone;
  float bestScore = 0.0f;
  const auto& partners = character->interactionManager.partners;
  for (size_t i = 0; i < partners.size(); ++i) {
    auto* entity = dynamic_cast<TKZEntity*>(partners[i].entity.Get());
    if (!entity || !WatchIsAlive(entity) || !PassesWatchFilter(entity)) continue;
    float s = 0.0f;
    const int32_t kind = ScoreWatchCandidate(entity, &s);
    if (kind == kPickNone) continue;
    // Melee beats bolt whatever the scores, and scores are compared only within one kind. A bolt
    // candidate at 0.9 gives way to a melee one at 0.1, and a later bolt at 1.5 cannot win the
    // place back. Equal scores keep the earlier partner.
    const bool better = !best || (kind == kPickMelee && bestKind == kPickBolt) || (kind == bestKind && s > bestScore);
    if (better) {
      best = entity;
      bestKind = kind;
      bestScore = s;
    }
  }
  if (!best) return kPickNone;
  ClearMoveTarget(out);
  if (SetMoveTargetEntity(best, out) < 0) return kPickNone;
  if (score) *score = bestScore;
  return bestKind;
}

// All changes that start or end an action go through here. An action still running is interrupted
// before the state changes. Entering kTurningTo, kStriking or kFiring needs watchTarget set
// beforehand, while kResting and kWatching release it. The cases may call this method again when
// their action cannot start, so nothing after the switch may write the state, or it would undo the
// nested change.
void TRedGuardMB::SetWatchState(int32_t next) {
  if (watchState >= kWatching && watchState <= kFiring && watchActionId >= 0) {
    WatchInterrupt(character);
    watchActionId = -1;
  }
  watchState = next;
  switch (next) {
    case kResting: ReleaseWatchTarget(); break;
    case kWatching:
      WatchInterrupt(character);
      ReleaseWatchTarget();
      watchActionId = character ? character->PlayAnimationAction(kWatchAnimationKind, GetActionSelection()) : -1;
      break;
    case kTurningTo: TurnToTarget(); break;
    case kStriking:
      watchActionId = character ? character->AttackTarget(watchTarget, nullptr, nullptr, 0) : -1;
      // The id is negative here, so the nested call finds nothing to interrupt and simply rests
      // and drops the target.
      if (watchActionId < 0) SetWatchState(kResting);
      break;
    case kFiring: Fire(); break;
    default: break;
  }
}

// Turns on the ground plane only, ignoring height: an offset of (3, 7, 4) has a flat length of 5
// and gives the direction (0.6, 0, 0.8). A target straight above or below has length 0 and needs
// no turn. Whenever no turn is queued, the choice between strike and bolt is made at once instead
// of waiting for an action event.
void TRedGuardMB::TurnToTarget() {
  TEVector3 at;
  if (character && ResolveMinionTargetPlace(watchTarget, character, &at)) {
    const TEVector3 own = character->GetWorldTransform().position;
    TEVector3 toward = {at.x - own.x, 0.0f, at.z - own.z};
    const float length = std::sqrt(toward.x * toward.x + toward.z * toward.z);
    if (length > 0.0f && std::isfinite(length) && IsUnitDirection(toward.x / length, toward.z / length)) {
      TCStrikeTurnRequest turn;
      InitStrikeTurnRequest(&turn);
      turn.direction = {toward.x / length, 0.0f, toward.z / length};
      turn.speedFactor = 1.0f;
      watchActionId = character->QueueTurnAction(turn);
      if (watchActionId >= 0) return;
    }
  }
  watchActionId = -1;
  Reevaluate();
}

// Uses the skill only if CanUse accepts the same request, and clears the request on either
// outcome. A negative id from either call, or a missing skill, sends the guard back to kResting,
// which also releases the target.
void TRedGuardMB::Fire() {
  TCSkill* skill = FindBoltSkill(character);
  if (!skill) {
    SetWatchState(kResting);
    return;
  }
  const auto* own = dynamic_cast<const TRedGuardMBR*>(resource);
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  AssignMoveTarget(&request.target, watchTarget);
  // The first test matters: without it, two empty targets would compare equal and count as the
  // minion's own target.
  const bool ownTarget = watchTarget.entity.Get() && character->forcedTarget.entity.Get() == watchTarget.entity.Get();
  // May it hit a friend: the resource's permission, or the minion's own
  // attack target.
  request.use.flag = (own && own->canTargetFriendly) || ownTarget ? 1 : 0;
  int32_t id = skill->CanUse(request, nullptr);
  if (id >= 0) id = skill->Use(request, nullptr);
  ClearSkillUseRequest(&request);
  watchActionId = id;
  if (id < 0) SetWatchState(kResting);
}

// Rates the target again after the turn, as it may have moved, died or stopped passing the filter
// meanwhile. A target that no longer fits leads to kWatching, which releases it.
void TRedGuardMB::Reevaluate() {
  TEObject* entity = watchTarget.entity.Get();
  auto* candidate = dynamic_cast<TKZEntity*>(entity);
  float score = 0.0f;
  const int32_t kind =
      candidate && WatchIsAlive(candidate) && PassesWatchFilter(candidate) ? ScoreWatchCandidate(candidate, &score) : 0;
  if (kind == kPickMelee)
    SetWatchState(kStriking);
  else if (kind == kPickBolt)
    SetWatchState(kFiring);
  else
    SetWatchState(kWatching);
}

// Makes at most one step of the watch per call. From kResting it only enters kWatching, and the
// first search for a target comes on the next update.
void TRedGuardMB::UpdateGuardIdle(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character || character->IsDead() || (flags & kFlagStopRequested)) {
    // The comparison keeps a dead or stopping guard from entering kResting anew on every update.
    if (watchState != kResting) SetWatchState(kResting);
    return;
  }
  switch (watchState) {
    case kWatchNone:
    case kResting: SetWatchState(kWatching); return;
    case kWatching: {
      // HandleEvent sets the id to -1 when the watch animation ends but stays in kWatching, so the
      // animation is started again here.
      if (watchActionId <= 0)
        watchActionId = character->PlayAnimationAction(kWatchAnimationKind, GetActionSelection());
      TMoveTarget found;
      const int32_t kind = ChooseWatchTarget(&found, nullptr);
      // A bolt target waits while the minion's bolts are held back.
      if (kind == kPickMelee || (kind == kPickBolt && !character->IsBoltHoldActive())) {
        // The target has to be stored before the state changes, because entering kTurningTo reads
        // watchTarget immediately.
        AssignMoveTarget(&watchTarget, found);
        SetHostilityLinkTarget(dynamic_cast<TKZEntity*>(found.entity.Get()), &hostilityLink);
        SetWatchState(kTurningTo);
      }
      ClearMoveTarget(&found);
      return;
    }
    case kTurningTo:
      // With a turn still running there is nothing to do here; its end arrives through
      // HandleEvent.
      if (watchActionId < 0) Reevaluate();
      return;
    // Range and life are not checked again during a strike. The action's own event ends it, unless
    // the guard dies or is asked to stop.
    case kStriking: return;
    case kFiring: {
      auto* entity = dynamic_cast<TCharacterE*>(watchTarget.entity.Get());
      TKZEntity* held = dynamic_cast<TKZEntity*>(watchTarget.entity.Get());
      // Gives up on a target that is gone or dead, or on a character that is interacting or fading
      // after death. For a target that is no character, entity is null and the flag test is
      // skipped.
      if (!held || !WatchIsAlive(held) ||
          (entity && (entity->stateFlags & (kWatchStateInteracting | TCharacterE::kStateDeathFade)))) {
        ReleaseWatchTarget();
        SetWatchState(kWatching);
        return;
      }
      float score = 0.0f;
      // A target that comes within strike range while the bolt is under way is struck instead, and
      // watchTarget is kept for it. Clearing the id after the interrupt stops SetWatchState from
      // queueing a second one.
      if (ScoreWatchCandidate(held, &score) == kPickMelee) {
        WatchInterrupt(character);
        watchActionId = -1;
        SetWatchState(kStriking);
      }
      return;
    }
    default: SetWatchState(kResting); return;
  }
}

// The base class sees each event first and its answer is what gets returned. The test for a
// negative id matters because an event carrying -1 would otherwise match a guard with no action
// running.
int32_t TRedGuardMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t answer = TGuardMB::HandleEvent(event);
  if (watchActionId < 0 || event.actionId != watchActionId) return answer;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    // Cleared before the state change, as the action is already over and must not be interrupted.
    // The same holds for the success branch.
    watchActionId = -1;
    if (watchState >= kWatching && watchState <= kFiring) SetWatchState(kResting);
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    watchActionId = -1;
    // A finished turn leads to the choice between strike and bolt; a finished strike or bolt leads
    // back to watching, so a fresh target is chosen for the next one.
    if (watchState == kTurningTo)
      Reevaluate();
    else if (watchState == kStriking || watchState == kFiring)
      SetWatchState(kWatching);
    else if (watchState != kResting && watchState != kWatching)
      SetWatchState(kResting);
  }
  return answer;
}

// A repeated request, or one after the behaviour has finished, skips the change to kResting but
// still reaches the base class.
void TRedGuardMB::RequestStop(TCBehavior* next) {
  if (!(flags & (kFlagStopRequested | kFlagFinished))) SetWatchState(kResting);
  TGuardMB::RequestStop(next);
}

// ---- Defending the player -------------------------------------------------------------

TDefendMB::TDefendMB() {
  // Both helpers keep a pointer back to this object, so it must not be moved or copied without
  // setting them again.
  melee.owner = this;
  bolt.owner = this;
}
TDefendMB::~TDefendMB() = default;

namespace {

// Without a minion or a group the list is left as it was, which for the callers here means empty.
void DefendList(TCharacterE* minion, std::vector<TKZEntity*>* out) {
  auto* group = minion ? dynamic_cast<TGroupE*>(minion->group.Get()) : nullptr;
  if (group) group->GetDefendList(out);
}

}  // namespace

// Checks only that somebody is listed. Reach and earlier failures are tested later in Pick, so
// Start can still fail after this said yes.
bool TDefendMB::IsApplicable() {
  std::vector<TKZEntity*> list;
  DefendList(character, &list);
  return !list.empty();
}

// The group test also rules out a null character, on which the lines below depend. An entity with
// a recorded failure is refused, and the reach is compared as a square with its limit included.
bool TDefendMB::IsDefendTarget(TKZEntity* entity) {
  auto* group = character ? dynamic_cast<TGroupE*>(character->group.Get()) : nullptr;
  if (!group || !entity || !group->IsInDefendList(entity)) return false;
  if (FindFailure(&character->behaviorManager.failures, entity) >= 0) return false;
  auto* local = dynamic_cast<TKZLocalEntity*>(entity);
  return local && WatchSquared(local->GetWorldTransform().position, character->GetWorldTransform().position) <=
         kDefendReach * kDefendReach;
}

// Begins an attack on the first listed target that accepts one, so true means the attack is
// already under way and target is set. Red minions use bolts on characters and melee on everything
// else, with the characters tried first; other minions use melee on the whole list in order.
bool TDefendMB::Pick() {
  if (!character) return false;
  std::vector<TKZEntity*> list;
  DefendList(character, &list);
  const auto* minion = dynamic_cast<TMinionE*>(character);
  const bool red = minion && minion->GetMinionKind() == kRedColour;
  const auto tryMelee = [&](TKZEntity* entity) {
    TMoveTarget at;
    if (SetMoveTargetEntity(entity, &at) >= 0 && melee.BeginAttack(at) >= 0) {
      AssignMoveTarget(&target, at);
      return true;
    }
    // The recorded failure makes IsDefendTarget refuse this entity, so the next pick moves on
    // instead of trying it again.
    RecordEntityFailure(entity, &character->behaviorManager.failures);
    return false;
  };
  if (red) {
    (void)bolt.InitBoltSettings(&boltSettings);
    for (TKZEntity* entity : list) {
      if (!entity->IsCharacter() || !IsDefendTarget(entity)) continue;
      TMoveTarget at;
      // A target the bolt cannot take now is passed over without recording a failure, so it stays
      // open to later picks. Only a bolt that fails to begin is recorded.
      if (SetMoveTargetEntity(entity, &at) < 0 || !bolt.IsBoltTargetValid(at, boltSettings)) continue;
      if (bolt.Begin(at, boltSettings) >= 0) {
        AssignMoveTarget(&target, at);
        // Tells Update to follow the bolt's result rather than the melee state.
        boltMode = 1;
        return true;
      }
      RecordEntityFailure(entity, &character->behaviorManager.failures);
    }
    for (TKZEntity* entity : list)
      if (!entity->IsCharacter() && IsDefendTarget(entity) && tryMelee(entity)) return true;
    return false;
  }
  for (TKZEntity* entity : list)
    if (IsDefendTarget(entity) && tryMelee(entity)) return true;
  return false;
}

// Both helpers must be reset and the approach actions set before Pick, since Pick may begin an
// attack right away. If nobody can be attacked, the start fails and arms the repeat delay.
int32_t TDefendMB::Start(TCharacterE* owner) {
  if (TMinionBehavior::Start(owner) < 0) return -1;
  bolt.result = TBoltMBC::kResultIdle;
  bolt.state = TBoltMBC::kIdle;
  bolt.actionId = -1;
  melee.Reset();
  melee.approachActionSet = const_cast<TCActionSelection*>(GetActionSelection());
  boltMode = 0;
  ClearMoveTarget(&target);
  if (!Pick()) {
    ArmRepeatDelay();
    return -1;
  }
  return 0;
}

// Ends both helpers first, because Pick may start either of them. It also clears target, so
// callers have to record a failure before calling it. With nobody left to attack, the behaviour
// ends.
void TDefendMB::PickAgain() {
  boltMode = 0;
  bolt.End();
  melee.EndAttack();
  ClearMoveTarget(&target);
  if (!Pick()) RequestStop(nullptr);
}

void TDefendMB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if ((flags & kFlagFinished) || !character) return;
  melee.Update();
  if (bolt.state == TBoltMBC::kTurning)
    bolt.UpdateTurning();
  else if (bolt.state == TBoltMBC::kCasting)
    bolt.UpdateCasting();
  if (boltMode) {
    // Any result other than running leads to a new pick, so a completed bolt does not tie the
    // minion to the same target. Only a failed one is recorded against it.
    if (bolt.result == TBoltMBC::kResultRunning) return;
    if (bolt.result == TBoltMBC::kResultFailed && target.entity.Get())
      RecordEntityFailure(target.entity.Get(), &character->behaviorManager.failures);
    PickAgain();
    return;
  }
  if (melee.state == TMeleeMBC::kFailed && target.entity.Get()) {
    RecordEntityFailure(target.entity.Get(), &character->behaviorManager.failures);
    PickAgain();
  } else if (melee.state == TMeleeMBC::kIdle || melee.state == TMeleeMBC::kTargetLost) {
    PickAgain();
  }
}

int32_t TDefendMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t answer = TMinionBehavior::HandleEvent(event);
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  // Both helpers receive each event whatever boltMode says, so each has to recognise its own
  // action.
  melee.OnActionEvent(event);
  bolt.OnActionEvent(event);
  return answer;
}

// Finishes at once instead of waiting for the current attack. Update does nothing from then on,
// and the helpers are ended in Stop.
void TDefendMB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

void TDefendMB::Stop() {
  melee.EndAttack();
  bolt.End();
  ClearMoveTarget(&target);
  boltMode = 0;
  TMinionBehavior::Stop();
}

// ---- The red flag bearer --------------------------------------------------------------

TRedFlagMB::TRedFlagMB() { bolt.owner = this; }
TRedFlagMB::~TRedFlagMB() = default;

// The bolt fields are cleared before the base start so that a kBoltLooking set by BeginFlagIdle
// during it is not wiped. After a successful start it is kept only if the minion is already at the
// flag.
int32_t TRedFlagMB::Start(TCharacterE* owner) {
  boltState = kBoltNone;
  ClearMoveTarget(&boltTarget);
  spareActionId = -1;
  const int32_t started = TFlagMB::Start(owner);
  if (started >= 0 && state != kAtFlag) boltState = kBoltNone;
  return started;
}

void TRedFlagMB::EndBolt() {
  if (bolt.result != TBoltMBC::kResultIdle || bolt.state != TBoltMBC::kIdle) bolt.End();
  ClearMoveTarget(&boltTarget);
}

void TRedFlagMB::Stop() {
  bolt.End();
  ClearMoveTarget(&boltTarget);
  if (spareActionId >= 0 && character) character->QueueInterruptAction();
  spareActionId = -1;
  TFlagMB::Stop();
  // Written after the base stop, so it overrides any state set during that call.
  boltState = kBoltNone;
}

// Only opens the search; the first target is looked for in the next UpdateFlagIdle.
void TRedFlagMB::BeginFlagIdle() {
  actionId = -1;
  EndBolt();
  boltState = kBoltLooking;
}

void TRedFlagMB::EndFlagIdle() {
  EndBolt();
  boltState = kBoltNone;
}

// Unlike the red guard's choice, this keeps the lowest score: of 0.7 and 0.2 it takes 0.2, and
// equal scores keep the earlier partner. Partners with a recorded failure are skipped. It returns
// 0 on success and -1 if the settings cannot be built or nothing fits.
int32_t TRedFlagMB::FindBoltTarget(TMoveTarget* out) {
  if (!character || !out || bolt.InitBoltSettings(&boltSettings) < 0) return -1;
  TEObject* best = nullptr;
  float bestScore = 0.0f;
  const auto& partners = character->interactionManager.partners;
  for (size_t i = 0; i < partners.size(); ++i) {
    TEObject* entity = partners[i].entity.Get();
    if (!entity || FindFailure(&character->behaviorManager.failures, entity) >= 0) continue;
    auto* candidate = dynamic_cast<TKZEntity*>(entity);
    TMoveTarget at;
    if (!candidate || SetMoveTargetEntity(candidate, &at) < 0) continue;
    float score = 0.0f;
    // The lowest score is the farthest within the band.
    if (bolt.ScoreBoltTarget(at, boltSettings, &score) >= 0 && (!best || score < bestScore)) {
      best = entity;
      bestScore = score;
    }
    ClearMoveTarget(&at);
  }
  if (!best) return -1;
  ClearMoveTarget(out);
  return SetMoveTargetEntity(static_cast<TKZEntity*>(best), out) >= 0 ? 0 : -1;
}

void TRedFlagMB::UpdateFlagIdle(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  if (boltState == kBoltLooking) {
    TMoveTarget found;
    if (FindBoltTarget(&found) >= 0) {
      AssignMoveTarget(&boltTarget, found);
      boltState = kBoltFiring;
      // Queued before Begin, so that the interrupt precedes any action the bolt starts. What Begin
      // returns is ignored, because the next update reads bolt.result instead.
      character->QueueInterruptAction();
      (void)bolt.Begin(boltTarget, boltSettings);
    }
    ClearMoveTarget(&found);
    return;
  }
  if (boltState != kBoltFiring) return;
  if (bolt.state == TBoltMBC::kTurning)
    bolt.UpdateTurning();
  else if (bolt.state == TBoltMBC::kCasting)
    bolt.UpdateCasting();
  if (bolt.result == TBoltMBC::kResultRunning) return;
  // The failure is recorded while boltTarget still holds the entity. Whether the bolt failed or
  // not, the bearer goes back to looking, and FindBoltTarget then passes over the failed one.
  if (bolt.result == TBoltMBC::kResultFailed && boltTarget.entity.Get())
    RecordEntityFailure(boltTarget.entity.Get(), &character->behaviorManager.failures);
  ClearMoveTarget(&boltTarget);
  bolt.End();
  boltState = kBoltLooking;
}

int32_t TRedFlagMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t answer = TFlagMB::HandleEvent(event);
  bolt.OnActionEvent(event);
  return answer;
}

// ---- The search -----------------------------------------------------------------------

bool TSearchMB::IsApplicable() {
  auto* minion = dynamic_cast<TMinionE*>(character);
  // The short circuit keeps a character that is no minion from being dereferenced.
  return minion && minion->commandState == kCommandState && minion->behaviorManager.IsCurrentMode("DEFAULT");
}

void TSearchMB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  auto* minion = dynamic_cast<TMinionE*>(character);
  // Depends on the command state alone, not on the mode that IsApplicable also checks. A character
  // that is no minion gets 16.
  priority = minion && minion->commandState == kCommandState ? 80 : 16;
}
