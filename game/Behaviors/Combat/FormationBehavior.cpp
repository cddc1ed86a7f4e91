/*
 * Drives one member of a troop formation: walking to its place and holding it, striking, marching
 * in step, fleeing and using skills. TFormationB looks up the formation, stores the member's
 * placement in slot and picks an action selection by morale and shield mode; layoutVersion against
 * the formation's revision tells when the slot is stale. The attack base adds a target and a
 * strike loop fed by HandleEvent, and the move and attack behaviours shape it through
 * IsTargetInReach, StrikeTarget and DropTarget. Priorities drawn from formation state, such as
 * marching or broken morale, pass the member from one behaviour to another.
 */
#include "game/Behaviors/Combat/FormationBehavior.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"

#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/SkillBehavior.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Skills/Skill.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

constexpr float kHalfTurnsPerSecond = 3.14159265358979f;
constexpr uint8_t kHostileRelation = 2;

float FormationDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The rotation's forward (z) axis flattened to the ground and normalised;
// false when it stands upright.
bool FlatForward(const TEQuaternion& rotation, TEVector2* out) {
  TEVector3 forward;
  QuaternionRotateVector(rotation, {0.0f, 0.0f, 1.0f}, &forward);
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // Written as a negated comparison so that a NaN length is refused too. The output is left
  // untouched on false, so callers must not read it then.
  if (!(length > 0.0f)) return false;
  *out = {forward.x / length, forward.z / length};
  return true;
}

// Accepts an active entity, or a set target that names no entity, which is a plain position. A
// target whose entity has become inactive fails even though it is still set.
bool IsEntityPosition(const TMoveTarget& target) {
  auto* entity = target.entity.As<TKZEntity>();
  return (entity && entity->IsActive()) || (!entity && IsMoveTargetSet(target));
}

}  // namespace

// ---------------------------------------------------------------------------
// The resources.

void TFormationBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // The same test guards AccessProperty, so a resource that does not use the two selections
  // neither stores them nor offers them in the editor.
  if (!UsesFormationActionSets()) return;
  stream->SerializeEmbedded(&lowMoraleActions, this, 40);
  stream->SerializeEmbedded(&shieldUpActions, this, 41);
}

void TFormationBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  if (!UsesFormationActionSets()) return;
  TEPropertyAnswer answer(request, value);
  answer.Object("Low Morale Actions", "Actions to use in low morale mode", &lowMoraleActions);
  answer.Object("Shield Up Actions", "Actions to use while the member holds its shield up", &shieldUpActions);
}

void TFormationBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  // Without a character kind there is no action manager to look the selections up in, so they stay
  // unresolved.
  if (!kind) return;
  lowMoraleActions.Resolve(&kind->actionManager);
  shieldUpActions.Resolve(&kind->actionManager);
}

void TFormationBR::ReleaseLinks() {
  lowMoraleActions.ReleaseLinks();
  shieldUpActions.ReleaseLinks();
  TCBehaviorResource::ReleaseLinks();
}

void TFormationBaseAttackBR::SerializeFields(TEStorageStream* stream) {
  TFormationBR::SerializeFields(stream);
  // Field numbers belong to each resource class: the priorities are 51 here but 50 in the skill
  // resource, where 51 is the skill level. Changing one would misread stored data.
  stream->SerializeEmbedded(&targetPriorities, this, 51);
}

void TFormationBaseAttackBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFormationBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Target Priorities", "Priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
}

void TFormationBaseAttackBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TFormationBR::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TFormationBaseAttackBR::ReleaseLinks() {
  TFormationBR::ReleaseLinks();
  targetPriorities.Unresolve();
}

void TFormationMoveBR::CreateBehavior(TERef& out) { TECreateObject<TFormationMoveB>(out); }
void TFormationAttackBR::CreateBehavior(TERef& out) { TECreateObject<TFormationAttackB>(out); }
void TFormationLockMoveBR::CreateBehavior(TERef& out) { TECreateObject<TFormationLockMoveB>(out); }

void TFormationPanicBR::SerializeFields(TEStorageStream* stream) {
  TFormationBR::SerializeFields(stream);
  stream->SerializeFloatDefault(turnSpeedMultiplier, 1.0f, 51);
}

void TFormationPanicBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFormationBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Turn Speed Multiplier", "Turn speed multiplier to use in this behavior", &turnSpeedMultiplier);
}

void TFormationPanicBR::CreateBehavior(TERef& out) { TECreateObject<TFormationPanicB>(out); }

void TFormationSkillBR::SerializeFields(TEStorageStream* stream) {
  TFormationBR::SerializeFields(stream);
  stream->SerializeEmbedded(&targetPriorities, this, 50);
  stream->SerializeIntDefault(skillLevel, 0, 51);
}

void TFormationSkillBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFormationBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Target Priorities", "Target priorities to use when picking targets", kPropertyTypeSettingsLink,
                &targetPriorities);
  answer.Int("Skill Level", "If >0, links directly to the skill with the matching Level", &skillLevel);
}

void TFormationSkillBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TFormationBR::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TFormationSkillBR::ReleaseLinks() {
  TFormationBR::ReleaseLinks();
  targetPriorities.Unresolve();
}

void TFormationBoltBR::SerializeFields(TEStorageStream* stream) {
  TFormationSkillBR::SerializeFields(stream);
  stream->SerializeFloatDefault(targetOffsetMultiplier, 1.0f, 60);
}

void TFormationBoltBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFormationSkillBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("TargetOffsetMultiplier",
               "Scales the offset from the formation target (0=fire at the exact target, 1=use the same offset as "
               "the character from the formation center, >1=use a larger offset)",
               &targetOffsetMultiplier);
}

void TFormationBoltBR::CreateBehavior(TERef& out) { TECreateObject<TFormationBoltB>(out); }

// ---------------------------------------------------------------------------
// The base.

const TFormationBR* TFormationB::GetFormationResource() const {
  // A missing resource or one of another class gives null, and ChooseActions then picks no
  // selection at all.
  return resource && resource->IsKindOf(TFormationBR::kClassId) ? static_cast<const TFormationBR*>(resource)
                                                                 : nullptr;
}

// This lookup has a side effect: without a formation it asks the behaviour to stop. Code that only
// wants to know, such as IsApplicable, calls GetTroopFormationOf directly.
TTroopFormation* TFormationB::GetFormation() {
  TTroopFormation* formation = GetTroopFormationOf(character);
  // Stopped once: a second question inside the same step changes nothing.
  if (!formation && !(flags & kFlagFinished)) RequestStop(nullptr);
  return formation;
}

void TFormationB::Stop() {
  // The selection it set goes with it, unless another has replaced it.
  if (character && currentActions && character->panicActions == currentActions) character->panicActions = nullptr;
  TCBehavior::Stop();
}

void TFormationB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  // The flag shows the request at once: GetFormation tests it before asking again, and the skill
  // behaviour's Update returns on it.
  flags |= kFlagFinished;
}

void TFormationB::Reset(TCharacterE* owner) {
  TCBehavior::Reset(owner);
  slot = TFormationSlotPlacement{};
  slotTimer = 0;
  layoutVersion = -1;
  currentActions = nullptr;
}

bool TFormationB::IsApplicable() { return GetTroopFormationOf(character) && character->IsAlive(); }

// Returns whether the choice changed, so callers refresh the pose only then. Going from normal
// morale without a shield to low morale swaps actions for lowMoraleActions and returns true; the
// next call with the same morale returns false. Without a formation or a fitting resource the
// choice is null.
bool TFormationB::ChooseActions() {
  const TCActionSelection* chosen = nullptr;
  const TFormationBR* own = GetFormationResource();
  TTroopFormation* formation = own ? GetTroopFormationOf(character) : nullptr;
  if (own && formation) {
    switch (formation->GetMoraleState()) {
      case TTroopFormation::kMoraleNormal:
        chosen = formation->GetMemberShieldMode(character) == TTroopFormation::kStanceShielded
                     ? &own->shieldUpActions
                     : &own->actions;
        break;
      case TTroopFormation::kMoraleLow:
        chosen = &own->lowMoraleActions;
        break;
      case TTroopFormation::kMoraleBroken:
        chosen = &own->actions;
        break;
      default:
        break;
    }
  }
  if (chosen == currentActions) return false;
  currentActions = chosen;
  return true;
}

void TFormationB::ApplyActions() {
  if (!character || character->panicActions == currentActions) return;
  // The character only borrows this pointer into the resource, so Stop has to take it back.
  character->panicActions = currentActions;
  character->UpdatePose(false);
}

int32_t TFormationB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  // With -1 here, a placement refused by AssignSlot still looks outdated to Update, which can then
  // ask again.
  layoutVersion = -1;
  AssignSlot();
  // Forgetting the old choice makes any selection count as new, so it is applied again even when
  // it is the one used before the last Stop.
  currentActions = nullptr;
  if (ChooseActions()) ApplyActions();
  return 0;
}

void TFormationB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  TTroopFormation* formation = GetFormation();
  if (!formation) return;
  if (!formation->GetMemberGroup()) {
    RequestStop(nullptr);
    return;
  }
  if (TracksSlot()) {
    if (slotTimer > 0) slotTimer = slotTimer > elapsed ? slotTimer - elapsed : 0;
    const bool relayout = formation->HasFamilyChanged();
    // A changed family places the member again at once. A changed revision alone waits for the
    // timer: with layoutVersion 7, revision 8 and time left on slotTimer nothing happens until it
    // reaches 0. An expired timer with an unchanged revision does nothing either.
    if ((slotTimer == 0 || relayout) && (relayout || formation->GetRevision() != layoutVersion)) AssignSlot();
    // AssignSlot can end the behaviour, since it goes through GetFormation and may be overridden.
    // Actions must not be applied after that.
    if (HasStopped()) return;
  }
  if (ChooseActions()) ApplyActions();
}

int32_t TFormationB::AssignSlot() {
  TTroopFormation* formation = GetFormation();
  if (!formation || !formation->GetMemberGroup()) return -1;
  // A refused placement keeps the slot the member had.
  TFormationSlotPlacement placed;
  const bool lockStep = formation->IsMarching();
  const int32_t result =
      formation->ComputeSlotPlacement(formation->GetMemberIndex(character), &placed, lockStep);
  if (result < 0) return result;
  slot = placed;
  // The timer and version move on only with an accepted placement. After a refusal the version
  // still lags behind the revision, so Update tries again.
  slotTimer = kSlotRecheck;
  layoutVersion = formation->GetRevision();
  return 0;
}

int32_t TFormationB::PlayFormationAction() {
  if (!character) return -1;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCAnimationAR::kClassId;
  TCActionR* found = nullptr;
  // The default set is used only when no selection is set. A selection that holds no fitting
  // animation gives -1 instead, unlike PlayLockMoveAnimation, which falls back in that case as
  // well.
  if (currentActions) {
    found = TCActionSelection::BuildChanceList(currentActions, query);
  } else {
    const TCharacterR* own = character->GetCharacterResource();
    if (own && own->actionManager.defaultSet) found = TCActionSet::BuildChanceList(own->actionManager.defaultSet, query);
  }
  if (!found) return -1;
  const int32_t id = character->StartAnimationAction(TCAnimationStart{}, found, false);
  // Every failure is folded into -1, the value the callers' action id fields use for no action
  // running.
  return id < 0 ? -1 : id;
}

bool FormationBehaviorInPosition(TEObject* behavior) {
  return behavior && behavior->IsKindOf(TFormationB::kClassId) && static_cast<TFormationB*>(behavior)->IsInPosition();
}

// ---------------------------------------------------------------------------
// Targeting.

namespace {

// The character's own side comes first and the group's stands in for it. Null means that neither
// has one, and the targeting then refuses the character.
TSideE* SideOf(TCharacterE* character) {
  if (!character) return nullptr;
  if (TSideE* side = character->GetSide()) return side;
  TGroupE* group = character->GetGroup();
  return group ? group->GetSide() : nullptr;
}

}  // namespace

bool TFormationAttackBTargeting::IsValidTarget(TKZEntity* entity) {
  TCharacterE* seeker = owner->character;
  if (!seeker || !entity || !entity->IsCharacter() || !entity->IsActive()) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  // The life test is negated so that a NaN value is refused as well as 0 or less.
  if (!(candidate->lifeTracker.life > 0.0f) || candidate->IsDead()) return false;
  TSideE* theirs = SideOf(candidate);
  if (!theirs) return false;
  TTroopFormation* mine = GetTroopFormationOf(seeker);
  // Without the null test on the seeker's formation, two characters outside any formation would
  // compare equal and be taken for comrades.
  if (mine && GetTroopFormationOf(candidate) == mine) return false;
  TSideE* own = SideOf(seeker);
  if (!own || own == theirs) return false;
  // The relation is read from the seeker's side towards the candidate's; what the candidate's side
  // thinks of the seeker is not asked.
  return own->relations.GetRelation(theirs->id) == kHostileRelation;
}

bool TFormationAttackBTargeting::IsReachable(const TMoveTarget& target) {
  // Reach is left to the behaviour, because the move behaviour measures from the character and the
  // attack behaviour from its slot.
  return owner->IsTargetInReach(target.entity.As<TKZEntity>());
}

float TFormationAttackBTargeting::GetTargetScore(TKZEntity* entity) {
  TCharacterE* seeker = owner->character;
  if (!seeker || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return 0.0f;
  const float distance = FormationDistance(seeker->GetWorldTransform().position,
                                   static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position);
  // Nearer targets score higher: 2 m gives 0.5 and 10 m gives 0.1. A target on the same spot
  // scores infinity, so the division by 0 is never made.
  return distance > 0.0f ? 1.0f / distance : __builtin_huge_valf();
}

const TTargetPrioritySet* TFormationAttackBTargeting::GetTargetPriorities() {
  const TFormationBaseAttackBR* own = owner->GetAttackResource();
  return own ? own->targetPriorities.GetSet() : nullptr;
}

TCharacterE* TFormationAttackBTargeting::GetSeeker() { return owner->character; }

// ---------------------------------------------------------------------------
// The attack base.

TFormationBaseAttackB::TFormationBaseAttackB() : targeting(this) {
  ClearMoveTarget(&target);
  InitHostilityLink(&hostilityLink);
}

TFormationBaseAttackB::~TFormationBaseAttackB() {
  ClearMoveTarget(&target);
  DestroyHostilityLink(&hostilityLink);
}

const TFormationBaseAttackBR* TFormationBaseAttackB::GetAttackResource() const {
  return resource && resource->IsKindOf(TFormationBaseAttackBR::kClassId)
             ? static_cast<const TFormationBaseAttackBR*>(resource)
             : nullptr;
}

int32_t TFormationBaseAttackB::Start(TCharacterE* owner) {
  const int32_t started = TFormationB::Start(owner);
  // The link gets its owner only after a start that succeeded; DropTarget later checks that the
  // owner is still there before it touches the link.
  if (started >= 0 && character) SetHostilityLinkOwner(&hostilityLink, character);
  return started;
}

void TFormationBaseAttackB::Stop() {
  ClearHostilityLink(&hostilityLink);
  TFormationB::Stop();
}

bool TFormationBaseAttackB::IsApplicable() {
  TTroopFormation* formation = GetTroopFormationOf(character);
  return formation && character->IsAlive() && formation->GetMoraleState() != TTroopFormation::kMoraleBroken;
}

void TFormationBaseAttackB::MarkEngaged() {
  // The state bit keeps the count honest: a member that is already engaged is not added to the
  // formation a second time.
  if (!character || (character->stateFlags & TCharacterE::kStateFormationEngaged)) return;
  TTroopFormation* formation = GetTroopFormationOf(character);
  if (!formation) return;
  formation->AddEngagedMember();
  engagedWith = formation;
  character->stateFlags |= TCharacterE::kStateFormationEngaged;
}

void TFormationBaseAttackB::ReleaseEngagement() {
  if (!character || !(character->stateFlags & TCharacterE::kStateFormationEngaged)) return;
  // The bit goes whatever the group holds now; the count goes back to the
  // formation that took it while that formation still drives the group.
  TTroopFormation* formation = GetTroopFormationOf(character);
  // The bit sits on the character but engagedWith on the behaviour. When engagedWith is null, the
  // bit was not set through this behaviour, and the count is taken from the present formation.
  if (formation && (formation == engagedWith || !engagedWith)) formation->RemoveEngagedMember();
  engagedWith = nullptr;
  character->stateFlags &= ~TCharacterE::kStateFormationEngaged;
}

int32_t TFormationBaseAttackB::StrikeTarget() {
  if (!character) return -1;
  const float none[2] = {0.0f, 0.0f};
  // The id lets HandleEvent tell the end of this strike from that of other actions. While it is
  // not -1, Update makes no new decision about the target.
  strikeActionId = character->AttackTarget(target, none, nullptr, 0);
  return strikeActionId;
}

void TFormationBaseAttackB::DropTarget(bool lost) {
  (void)lost;
  ClearMoveTarget(&target);
  // The link's target is removed only while the link is enabled and both ends still exist. The
  // overrides call this first and then add their own reaction.
  if (hostilityLink.enabled && hostilityLink.owner.Get() && hostilityLink.target.Get())
    SetHostilityLinkTarget(nullptr, &hostilityLink);
}

void TFormationBaseAttackB::StrikeWithChargeContact(bool stopOnKnockBack) {
  TTroopFormation* formation = GetFormation();
  if (!formation) return;
  if (chargeContactPending) {
    // The collision is tried once per engagement: the flag is cleared before anything else, so
    // later strikes at the same target go straight to the ordinary attack.
    chargeContactPending = 0;
    // The attack behaviour counts itself as engaged here, at its first strike. The move behaviour
    // passes false because its Update has already done so before engaging.
    if (stopOnKnockBack) MarkEngaged();
    if (formation->GetChargeCollisionWindow() > 0.0f) {
      auto* victim = target.entity.As<TCharacterE>();
      if (victim && ResolveChargeCollision(character, victim, formation->GetChargeKnockbackThreshold(),
                                           formation->GetChargeTumbleThreshold())) {
        // If the collision left the character with a knock-back behaviour, no strike follows. The
        // attack behaviour ends, while the move behaviour merely returns.
        if (character->behaviorManager.HasBehaviorOfClass(TKnockBackB::kClassId)) {
          if (stopOnKnockBack) RequestStop(nullptr);
          return;
        }
        strikeActionId = character->StartFormationCollision(currentActions);
        return;
      }
    }
  }
  // The qualified call is essential: both StrikeTarget overrides lead into this function, so a
  // virtual call would loop between them for ever.
  TFormationBaseAttackB::StrikeTarget();
}

// Runs at the start of a fight and again after each strike that succeeds. A dead or unreachable
// victim is dropped, one in strike range is struck, and for one further off the character runs up
// and leaves the rest to Update.
void TFormationBaseAttackB::EngageTarget() {
  strikeActionId = -1;
  if (!character) return;
  auto* victim = target.entity.As<TKZEntity>();
  const bool alive = victim && victim->IsCharacter() && static_cast<TCharacterE*>(victim)->lifeTracker.life > 0.0f;
  if (!alive || !IsTargetInReach(victim)) {
    DropTarget(false);
    return;
  }
  SetHostilityLinkTarget(victim, &hostilityLink);
  if (character->IsInStrikeRange(target, nullptr, 0.0f)) {
    StrikeTarget();
    return;
  }
  TMovementController* controller = character->GetMovementController();
  // Leaving here keeps the target without any movement. The next Update finds the character idle
  // and out of strike range and drops the target as lost.
  if (!controller || !victim->IsKindOf(TKZLocalEntity::kClassId)) return;
  InitMovementController(controller);
  // The run goes to where the victim stands now and is not corrected on the way. If the victim has
  // moved out of strike range by the time the run ends, Update gives it up.
  const TEVector3 there = static_cast<TKZLocalEntity*>(victim)->GetWorldTransform().position;
  SetMovementDestinationAtPoint(controller, there);
  controller->search.moveKind = kMoveKindSprint;
  controller->direct.moveKind = kMoveKindSprint;
  controller->search.actionSet = const_cast<TCActionSelection*>(currentActions);
  SetMovementFlags(controller, 2, 0x20);
}

void TFormationBaseAttackB::Update(int64_t now, int64_t elapsed) {
  TFormationB::Update(now, elapsed);
  if (HasStopped()) return;
  TTroopFormation* formation = GetFormation();
  if (!formation || formation->GetMoraleState() == TTroopFormation::kMoraleBroken) return;
  auto* victim = target.entity.As<TKZEntity>();
  // A running strike is left alone, since its end arrives through HandleEvent, which then picks
  // the next step.
  if (strikeActionId != -1 || !victim || !character) return;
  if (!IsTargetInReach(victim)) {
    DropTarget(false);
    return;
  }
  if (character->IsInStrikeRange(target, nullptr, 0.0f)) {
    // The run is ended before the strike so that the two do not work against each other.
    if (!character->IsMovementIdle()) character->ResetMovementToIdle();
    StrikeTarget();
    return;
  }
  // Only a finished run counts as lost. A victim that left the reach is dropped with false above,
  // and the attack behaviour starts its cooldown only for true.
  if (character->IsMovementIdle()) DropTarget(true);
}

int32_t TFormationBaseAttackB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  if (event.actionId != -1 && event.actionId == strikeActionId) {
    // Cleared before the reaction because EngageTarget may store the id of the next strike. Events
    // of other kinds that carry this id clear it too, but neither drop nor engage the target.
    strikeActionId = -1;
    if (event.kind == TCBehaviorEvent::kActionFailed)
      DropTarget(true);
    else if (event.kind == TCBehaviorEvent::kActionSucceeded)
      EngageTarget();
  }
  return event.kind;
}

// ---------------------------------------------------------------------------
// The move behaviour.

int32_t TFormationMoveB::Start(TCharacterE* owner) {
  // The controller and the move state are prepared before the base start because that start calls
  // the overridden AssignSlot, which may send the member walking at once. Initialising the
  // controller afterwards would wipe the new destination.
  if (TMovementController* controller = owner ? owner->GetMovementController() : nullptr) {
    InitMovementController(controller);
    controller->search.targets.Assign(TKZMoveTargetList{});
  }
  moveState = kStateStarted;
  moveActionId = -1;
  const int32_t started = TFormationB::Start(owner);
  if (started >= 0 && character) SetHostilityLinkOwner(&hostilityLink, character);
  return 0;
}

void TFormationMoveB::Stop() {
  ReleaseEngagement();
  ClearHostilityLink(&hostilityLink);
  TFormationB::Stop();
}

void TFormationMoveB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  priority = GetTroopFormationOf(character) ? kPriority : kLowPriority;
}

int32_t TFormationMoveB::AssignSlot() {
  const int32_t result = TFormationB::AssignSlot();
  // During a repeated walk the new slot is stored but the walk is not redirected. Update makes up
  // for it when that walk arrives, by calling MoveToSlot for the slot then in hand.
  if (result >= 0 && moveState != kStateWalkingAgain) MoveToSlot(false);
  return result;
}

bool TFormationMoveB::IsInPosition() {
  if (moveState != kStateHolding) return false;
  TTroopFormation* formation = GetTroopFormationOf(character);
  // Holding is not enough: as soon as the formation's revision moves on, the member counts as out
  // of position, even before it has taken a step.
  return formation && !formation->HasFamilyChanged() && formation->GetRevision() == layoutVersion;
}

// Measured from where the character stands, with the attack range of the formation's resource. The
// attack behaviour measures from the slot instead.
bool TFormationMoveB::IsTargetInReach(TKZEntity* entity) {
  TTroopFormation* formation = GetFormation();
  if (!formation || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  return FormationDistance(character->GetWorldTransform().position,
                   static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position) <=
         formation->GetResourceAttackRange();
}

int32_t TFormationMoveB::StrikeTarget() {
  StrikeWithChargeContact(false);
  return strikeActionId;
}

void TFormationMoveB::DropTarget(bool lost) {
  TFormationBaseAttackB::DropTarget(lost);
  ReleaseEngagement();
  // Once the fight is over and the engagement is given back, the member heads for its slot again.
  MoveToSlot(false);
}

void TFormationMoveB::MoveToSlot(bool retry) {
  // Layer -1 marks a slot without a node, so there is nowhere to go yet.
  if (slot.node.layer == -1 || !character) return;
  TTroopFormation* formation = GetFormation();
  if (!formation) return;
  // The member counts as out of its slot until the closing turn has ended. The lock-step behaviour
  // reads this flag for its priority and so cannot take over in between.
  character->inFormationSlot = 0;
  const int32_t stance = formation->GetMemberShieldMode(character);
  const float distance = FormationDistance(slot.position, character->GetWorldTransform().position);
  TMovementController* controller = character->GetMovementController();
  if (distance > kSlotReached && controller) {
    const TFormationMoveParams params = formation->GetMoveParams(character);
    const TCharacterR* own = character->GetCharacterResource();
    float speed = params.speed;
    int32_t mode = kMoveKindWalk;
    // Distance beats stance: a member left far behind runs at its own run speed even while
    // charging. Nearer by it keeps the formation's speed, and if that is above its own walk speed
    // it uses the run movement. With a walk speed of 1.5 and a formation speed of 2 it runs at 2.
    if (distance > kRunDistance) {
      speed = own ? own->runSpeed : speed;
      mode = kMoveKindRun;
    } else if (stance == TTroopFormation::kStanceCharging) {
      mode = kMoveKindSprint;
    } else if (own && own->walkSpeed < params.speed) {
      mode = kMoveKindRun;
    }
    controller->search.moveKind = mode;
    controller->direct.moveKind = mode;
    controller->search.speed = speed;
    controller->direct.speed = speed;
    controller->search.turnSpeed = params.turnRate;
    controller->direct.turnSpeed = params.turnRate;
    controller->search.actionSet = const_cast<TCActionSelection*>(currentActions);
    // Marching members keep the block's pace: its speed factor, barely any
    // slow-down near the slot.
    const bool lockStep = formation->IsMarching();
    controller->search.farSpeedMultiplier = lockStep ? params.speedFactor : 1.0f;
    controller->search.farDistanceStart = lockStep ? 0.001f : 1.0f;
    controller->search.farDistanceRange = 6.0f;
    if (SetMovementDestination(slot.node, controller, slot.position) >= 0) {
      if (!character->IsMovementIdle()) {
        TryNextMovementMethod(controller);
      } else if (retry) {
        SetMovementFlags(controller, 8, 0x70);
        moveState = kStateWalkingAgain;
      } else {
        SetMovementFlags(controller, 6, 0x70);
        moveState = kStateWalking;
      }
      // Forgetting the earlier turn or idle action keeps its late end from being taken for an
      // arrival.
      moveActionId = -1;
      return;
    }
  }
  // Reached when the slot is close enough, and also when there is no controller or the destination
  // is refused. The member then only turns where it stands.
  TurnToSlotFacing();
}

void TFormationMoveB::TurnToSlotFacing() {
  if (!character) return;
  if (!character->IsMovementIdle()) character->ResetMovementToIdle();
  TCStrikeTurnRequest turn;
  InitStrikeTurnRequest(&turn);
  TEVector2 facing;
  // The flat vector's y holds the world's z. If the slot's rotation points straight up or down,
  // the direction set by InitStrikeTurnRequest stays.
  if (FlatForward(slot.rotation, &facing)) turn.direction = {facing.x, 0.0f, facing.y};
  turn.speedFactor = 1.0f;
  moveActionId = character->QueueTurnAction(turn);
  moveState = kStateTurning;
}

void TFormationMoveB::Update(int64_t now, int64_t elapsed) {
  TFormationBaseAttackB::Update(now, elapsed);
  if (HasStopped() || !character) return;
  TTroopFormation* formation = GetFormation();
  if (!formation || formation->GetMoraleState() == TTroopFormation::kMoraleBroken) return;
  // An idle character in a walking state means that the walk has ended. Status 2 leads on to the
  // slot: a first walk turns to the facing, a repeated one calls MoveToSlot again. On any other
  // status the member looks for an enemy in reach, and without one tries the walk once more.
  if ((moveState == kStateWalking || moveState == kStateWalkingAgain) && character->IsMovementIdle()) {
    TMovementController* controller = character->GetMovementController();
    if (controller && GetMovementStatus(controller) == 2) {
      if (moveState == kStateWalkingAgain)
        MoveToSlot(false);
      else
        TurnToSlotFacing();
      return;
    }
    ClearMoveTarget(&target);
    FindAttackTarget(&targeting, &target);
    if (target.entity.Get()) {
      moveState = kStateFighting;
      MarkEngaged();
      // Set before EngageTarget, which may strike within the same call and would otherwise miss
      // the charge collision.
      chargeContactPending = 1;
      EngageTarget();
    } else {
      MoveToSlot(true);
    }
    return;
  }
  // Each step has a chance of one in kIdleChance to play an idle action. The id check keeps a
  // second one from starting while the first still runs.
  if (moveState == kStateHolding && moveActionId == -1 && RandomInt() % kIdleChance == 0)
    moveActionId = PlayFormationAction();
}

int32_t TFormationMoveB::HandleEvent(const TCBehaviorEvent& event) {
  TFormationBaseAttackB::HandleEvent(event);
  if (event.actionId == -1 || event.actionId != moveActionId ||
      (moveState != kStateTurning && moveState != kStateHolding))
    return event.kind;
  // The field serves both the closing turn and the idle actions, so it is freed here for the next
  // idle action.
  moveActionId = -1;
  // A failed turn counts as well: the member stands in its slot even if it could not face the
  // right way.
  if (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded)
    character->inFormationSlot = 1;
  TTroopFormation* formation = GetFormation();
  if (!formation) return event.kind;
  // While the formation marches the behaviour ends instead of holding. With inFormationSlot set,
  // the lock-step behaviour then has the priority to take over.
  if (!formation->IsMarching())
    moveState = kStateHolding;
  else
    RequestStop(nullptr);
  return event.kind;
}

// ---------------------------------------------------------------------------
// The attack behaviour.

bool TFormationAttackB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  // The slot comes before the search because IsTargetInReach measures from it; with an old slot
  // the search would judge enemies around the wrong place.
  if (AssignSlot() < 0) return false;
  ClearMoveTarget(&target);
  FindAttackTarget(&targeting, &target);
  if (target.entity.Get()) return true;
  delay = kNoTargetDelay;
  return false;
}

int32_t TFormationAttackB::Start(TCharacterE* owner) {
  const int32_t started = TFormationB::Start(owner);
  if (started >= 0 && character) SetHostilityLinkOwner(&hostilityLink, character);
  if (TMovementController* controller = character ? character->GetMovementController() : nullptr) {
    InitMovementController(controller);
    controller->search.targets.Assign(TKZMoveTargetList{});
  }
  chargeContactPending = 1;
  // Comes last, since it may strike or run at once and needs the link's owner, the cleared
  // controller and the pending charge contact. The target is the one CanStart found.
  EngageTarget();
  return 0;
}

void TFormationAttackB::Stop() {
  ClearHostilityLink(&hostilityLink);
  TFormationB::Stop();
  ClearMoveTarget(&target);
  ReleaseEngagement();
}

void TFormationAttackB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  if (cooldown > 0) {
    // The step that uses up the cooldown still counts as waiting. With 30,000 left and 50,000
    // elapsed it falls to -20,000 and the priority stays low; the next step asks IsApplicable
    // again.
    cooldown -= elapsed;
    priority = kLowPriority;
    return;
  }
  priority = IsApplicable() ? kPriority : kLowPriority;
}

bool TFormationAttackB::IsTargetInReach(TKZEntity* entity) {
  TTroopFormation* formation = GetFormation();
  if (!formation || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  // Measuring from the slot keeps the member tied to its place: running after an enemy does not
  // widen the area in which it may fight.
  return FormationDistance(slot.position, static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position) <=
         formation->GetAttackRange();
}

int32_t TFormationAttackB::StrikeTarget() {
  StrikeWithChargeContact(true);
  return strikeActionId;
}

void TFormationAttackB::DropTarget(bool lost) {
  TFormationBaseAttackB::DropTarget(lost);
  RequestStop(nullptr);
  // After a lost target far from the slot, the cooldown holds this behaviour at low priority,
  // which gives the move behaviour time to bring the member back.
  if (lost && character && FormationDistance(character->GetWorldTransform().position, slot.position) > kFarFromSlot)
    cooldown = kCooldown;
}

// ---------------------------------------------------------------------------
// Lock-step.

TFormationLockMoveB::~TFormationLockMoveB() = default;

bool TFormationLockMoveB::IsApplicable() {
  TTroopFormation* formation = GetTroopFormationOf(character);
  return formation && character->IsAlive() && formation->GetMoraleState() != TTroopFormation::kMoraleBroken;
}

int32_t TFormationLockMoveB::GetMoveKind() {
  TTroopFormation* formation = GetFormation();
  if (!formation) return 0;
  return formation->GetMemberShieldMode(character) == TTroopFormation::kStanceCharging ? 3 : 1;
}

int32_t TFormationLockMoveB::Start(TCharacterE* owner) {
  const int32_t started = TFormationB::Start(owner);
  if (started < 0) return started;
  // Must be set before PlayLockMoveAnimation, which searches the movement action by this kind.
  moveKind = GetMoveKind();
  if (character) {
    // The controller's walk track gives way to the block's.
    if (TRETrackAM* walking = character->mixer.GetTrack(1))
      character->mixer.animationMixer.StopTrack(walking, kTrackFade);
  }
  PlayLockMoveAnimation();
  return started;
}

void TFormationLockMoveB::ReleaseMoveTrack() {
  auto* track = moveTrack.As<TRETrackAM>();
  if (track && character) character->mixer.animationMixer.FadeOutTrack(track, kTrackFade);
  // The reference goes even if there was nothing to fade, so a second call does nothing.
  moveTrack = nullptr;
}

void TFormationLockMoveB::Stop() {
  TFormationB::Stop();
  // Clearing the flag drops this behaviour's priority until the move behaviour has put the member
  // back into its slot.
  if (character) character->inFormationSlot = 0;
  idleActionId = -1;
  moveKind = 0;
  ReleaseMoveTrack();
}

void TFormationLockMoveB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  TTroopFormation* formation = GetTroopFormationOf(character);
  priority = formation && character->inFormationSlot && formation->IsMarching() ? kPriority : kLowPriority;
}

void TFormationLockMoveB::SyncMoveTrack() {
  auto* track = moveTrack.As<TRETrackAM>();
  if (!track) return;
  TTroopFormation* formation = GetFormation();
  if (!formation) return;
  const TREAnimationResource* animation = track->GetAnimation();
  const int64_t micros = animation ? animation->duration : track->GetDuration();
  const double length = static_cast<double>(micros) / 1000000.0;
  const double cycle = length * static_cast<double>(cycleSpeed);
  // A cycle of no length would make the phase NaN: the time stays.
  if (!(cycle > 0.0) || !std::isfinite(cycle)) return;
  const double phase = std::fmod(static_cast<double>(formation->GetDistanceTravelled()), cycle);
  if (!std::isfinite(phase)) return;
  // std::fmod keeps the sign of its first argument, so a negative distance is moved into the
  // cycle: -0.5 in a cycle of 1.8 becomes 1.3.
  const double positive = phase < 0.0 ? phase + cycle : phase;
  track->SetLocalTime(static_cast<int64_t>(positive / cycle * length * 1000000.0));
}

void TFormationLockMoveB::PlayLockMoveAnimation() {
  if (!character) return;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCMoveAR::kClassId;
  query.mode = moveKind;
  query.weaponKind = character->GetWeaponKind();
  TCActionR* found = nullptr;
  if (currentActions) found = TCActionSelection::BuildChanceList(currentActions, query);
  if (!found) {
    const TCharacterR* own = character->GetCharacterResource();
    if (own && own->actionManager.defaultSet) found = TCActionSet::BuildChanceList(own->actionManager.defaultSet, query);
  }
  if (!found || !found->IsKindOf(TCMoveAR::kClassId)) return;
  auto* walk = static_cast<TCMoveAR*>(found);
  TREAnimationResource* animation = walk->GetAnimation();
  if (!animation) return;
  // The old track is released only once a replacement is known, so a search that finds nothing
  // leaves the present animation running with its matching cycleSpeed.
  ReleaseMoveTrack();
  cycleSpeed = walk->speed;
  if (character->mixer.animationMixer.AddTrack(moveTrack, animation, kMoveLayer) < 0) {
    moveTrack = nullptr;
    return;
  }
  if (auto* track = moveTrack.As<TRETrackAM>()) track->SetWeight(1.0f);
  SyncMoveTrack();
}

int32_t TFormationLockMoveB::StepTowardSlot(int64_t elapsed) {
  const TKZTransform& at = character->GetWorldTransform();
  const float dx = slot.position.x - at.position.x, dz = slot.position.z - at.position.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // The negated test also turns away a NaN distance. Update answers -1 by ending the behaviour, as
  // the member is too far out to be moved with the block.
  if (!(d <= kOutOfBlock)) return -1;
  if (d <= kInSlot) {
    SyncMoveTrack();
    return 0;
  }
  const TEVector3 direction = {dx / d, 0.0f, dz / d};
  // A blocked way ends the behaviour here, but the result is still 0. Update then carries on to
  // the end of its step.
  if (!CanWalkStraight(character, at.position, character->GetNode(), direction, d)) {
    RequestStop(nullptr);
    SyncMoveTrack();
    return 0;
  }
  // The rotation is copied because at refers to the character's live transform, which the
  // following calls change.
  const TEQuaternion was = at.rotation;
  // The member is put right on the slot rather than moved part of the way; smooth motion depends
  // on slots that shift a little with each revision. Node and position are set together so that
  // they agree.
  character->SetNode(slot.node);
  character->SetLayerPosition(slot.position);
  TEVector2 facing, wanted;
  if (FlatForward(was, &facing) && FlatForward(slot.rotation, &wanted)) {
    // Turning is limited to half a turn per second: a step of 50,000 microseconds allows about
    // 0.157 radians, or 9 degrees.
    const float limit = static_cast<float>(elapsed) / 1000000.0f * kHalfTurnsPerSecond;
    ClampDirectionToAngle2D(&facing, wanted, limit);
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    TEQuaternion turned;
    if (QuaternionFromForwardUp(&up, {facing.x, 0.0f, facing.y}, &turned)) character->SetLayerRotation(turned);
  }
  SyncMoveTrack();
  return 0;
}

void TFormationLockMoveB::Update(int64_t now, int64_t elapsed) {
  TFormationB::Update(now, elapsed);
  if (HasStopped() || !character) return;
  TTroopFormation* formation = GetFormation();
  if (!formation) return;
  if (!formation->IsMarching()) {
    RequestStop(nullptr);
    return;
  }
  // With an unchanged revision the slot in hand is still current, so the member has nothing to do
  // except perhaps an idle action.
  if (formation->GetRevision() == layoutVersion) {
    if (idleActionId == -1 && RandomInt() % kIdleChance == 0) idleActionId = PlayFormationAction();
    return;
  }
  if (AssignSlot() < 0 || StepTowardSlot(elapsed) < 0) {
    RequestStop(nullptr);
    return;
  }
  // The block has moved on, so an idle action begun while it stood is cut short.
  if (idleActionId != -1) {
    character->QueueInterruptAction();
    idleActionId = -1;
  }
  const int32_t kind = GetMoveKind();
  // The animation restarts only when the kind changes; doing so at each step would fade the track
  // out and in again and again.
  if (kind != moveKind) {
    moveKind = kind;
    PlayLockMoveAnimation();
  }
}

// ---------------------------------------------------------------------------
// Panic.

int32_t TFormationPanicB::Start(TCharacterE* owner) {
  const int32_t started = TFormationB::Start(owner);
  if (TMovementController* controller = character ? character->GetMovementController() : nullptr) {
    InitMovementController(controller);
    // These settings have to follow InitMovementController, which would otherwise overwrite them.
    // RunToRandomNode does not initialise the controller again, so they hold for later runs as
    // well.
    controller->search.moveKind = kMoveKindRun;
    controller->direct.moveKind = kMoveKindRun;
    if (resource && resource->IsKindOf(TFormationPanicBR::kClassId)) {
      const float turn = static_cast<TFormationPanicBR*>(resource)->turnSpeedMultiplier;
      controller->search.turnSpeed = turn;
      controller->direct.turnSpeed = turn;
    }
  }
  RunToRandomNode();
  return started;
}

void TFormationPanicB::Update(int64_t now, int64_t elapsed) {
  TFormationB::Update(now, elapsed);
  if (HasStopped() || !character) return;
  if (character->IsMovementIdle()) RunToRandomNode();
}

void TFormationPanicB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  TTroopFormation* formation = GetFormation();
  if (!formation) {
    priority = kLowPriority;
    return;
  }
  TGroupE* group = character->GetGroup();
  // The group's leader is exempt: even with broken morale this behaviour stays at low priority for
  // it.
  const bool leader = group && group->GetLeader() == character;
  priority = formation->GetMoraleState() == TTroopFormation::kMoraleBroken && !leader ? kPriority : kLowPriority;
}

void TFormationPanicB::RunToRandomNode() {
  if (!character) return;
  TKZWorld* world = character->GetEntityWorld();
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  TMovementController* controller = character->GetMovementController();
  if (!moves || !controller) return;
  TKZMoveSystem::ReachParams reach;
  reach.skipBlocked = 1;
  reach.innerRings = kNearestSteps;
  reach.steps = kFarthestSteps;
  std::vector<TKZNode> nodes;
  moves->CollectReachableNodes(character->GetNode(), &nodes, reach);
  // With no reachable node the character stays idle, and the next Update tries again.
  if (nodes.empty()) return;
  const TKZNode node = nodes[static_cast<size_t>(RandomIndex(static_cast<int32_t>(nodes.size())))];
  TKZNodeList list;
  list.Add(node);
  SetMovementDestinationNodes(controller, list);
  controller->search.actionSet = const_cast<TCActionSelection*>(currentActions);
  SetMovementFlags(controller, 6, 0x20);
}

// ---------------------------------------------------------------------------
// Skills.

namespace {

int32_t SkillLevelOf(const TCSkill* skill) {
  // The level in the skill's resource goes before the one in the skill itself, which counts only
  // without a resource.
  const TCSkillResource* own = skill->GetResource();
  return own ? own->GetLevel() : skill->level;
}

bool HoldsSkill(const TCharacterE* character, const TEObject* skill) {
  // Compares addresses without looking into the skill, so it answers whether this very object is
  // still in the list, not whether an equal one is.
  for (const TERef& entry : character->skillManager.list)
    if (entry.Get() == skill) return true;
  return false;
}

}  // namespace

TFormationSkillB::TFormationSkillB() { ClearMoveTarget(&skillTarget); }

TFormationSkillB::~TFormationSkillB() { ClearMoveTarget(&skillTarget); }

const TFormationSkillBR* TFormationSkillB::GetSkillResource() const {
  return resource && resource->IsKindOf(TFormationSkillBR::kClassId) ? static_cast<const TFormationSkillBR*>(resource)
                                                                      : nullptr;
}

int32_t TFormationSkillB::GetCharacterLevel() const {
  // Only minions have a level here. For others the 0 switches off the level matching in Start.
  return character && character->IsKindOf(TMinionE::kClassId)
             ? static_cast<const TMinionE*>(character)->GetAppearanceLevel()
             : 0;
}

void TFormationSkillB::FindSkill() {
  skill = nullptr;
  if (!character) return;
  const TFormationSkillBR* own = GetSkillResource();
  const uint32_t classId = GetSkillClassId();
  // A level set in the resource is binding: the result of that search is taken as it is, with no
  // fallback to another level. Otherwise the first skill of exactly this class wins; a derived
  // class does not count.
  if (own && own->skillLevel > 0) {
    skill = FindSkillOfClass(character->skillManager.list, classId, own->skillLevel);
    return;
  }
  for (const TERef& entry : character->skillManager.list)
    if (entry.Get() && entry.Get()->GetClassId() == classId) {
      skill = entry.Get();
      return;
    }
}

TCSkill* TFormationSkillB::GetSkill() {
  // A resource change rebuilds the character's skills: one that left the
  // list is looked up again among the new ones.
  if (character && (!skill.Get() || !HoldsSkill(character, skill.Get()))) FindSkill();
  return skill.As<TCSkill>();
}

void TFormationSkillB::Reset(TCharacterE* owner) {
  TFormationB::Reset(owner);
  phase = kPhaseIdle;
  boosted = 0;
  if (!GetSkill()) FindSkill();
}

int32_t TFormationSkillB::Start(TCharacterE* owner) {
  TFormationB::Start(owner);
  const TFormationSkillBR* own = GetSkillResource();
  const int32_t level = GetCharacterLevel();
  TCSkill* current = GetSkill();
  // Without a fixed level in the resource, a minion's skill should match its own level. A level 3
  // minion holding a level 1 skill looks for the level 3 one, while a skill of level 0 fits any
  // minion and is kept.
  if (character && (!own || own->skillLevel <= 0) && level != 0) {
    if (!current || (SkillLevelOf(current) > 0 && SkillLevelOf(current) != level))
      skill = FindSkillOfClass(character->skillManager.list, GetSkillClassId(), level);
  }
  if (!skill.Get()) return -1;
  // The random wait spreads the members' shots so that they do not all go off in the same step.
  // The clamps keep the value from 0 to just below kStartDelaySpan, even if the float product
  // rounds up.
  int64_t wait = static_cast<int64_t>(RandomUnit() * static_cast<float>(kStartDelaySpan));
  if (wait >= kStartDelaySpan) wait = kStartDelaySpan - 1;
  startDelay = wait < 0 ? 0 : wait;
  return 0;
}

bool TFormationSkillB::IsApplicable() {
  if (!GetTroopFormationOf(character) || !character->IsAlive()) return false;
  TCSkill* current = GetSkill();
  // A missing skill gets its own delay and phase. Too little mana, which can recover, sets only
  // the delay used for failed starts.
  if (!current) {
    delay = kNoSkillDelay;
    phase = kPhaseDelayed;
    return false;
  }
  const TCSkillResource* own = current->GetResource();
  if (own && static_cast<float>(own->mana) > character->mana) {
    delay = kFailedStartDelay;
    return false;
  }
  return true;
}

bool TFormationSkillB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  if (!NeedsTarget()) {
    // Update begins its work only in this phase, so it has to be set on each path that returns
    // true.
    phase = kPhaseReady;
    return true;
  }
  FindSkillTarget(&skillTarget);
  if (IsEntityPosition(skillTarget)) {
    phase = kPhaseReady;
    return true;
  }
  delay = kFailedStartDelay;
  return false;
}

void TFormationSkillB::FindSkillTarget(TMoveTarget* out) {
  ClearMoveTarget(out);
  if (!character) return;
  TTroopFormation* formation = GetTroopFormationOf(character);
  const int64_t now = character->GetEntityWorldTime();
  // A target shared by another member is taken without a search, so the first to search does the
  // work for the whole formation until the entry expires.
  if (formation && formation->GetSharedSkillTarget(now, out)) return;
  const TFormationSkillBR* own = GetSkillResource();
  const TTargetPrioritySet* priorities = own ? own->targetPriorities.GetSet() : nullptr;
  TKZEntity* best = nullptr;
  float bestScore = 0.0f;
  auto consider = [&](TKZEntity* entity) {
    if (!entity || !IsValidSkillTarget(entity)) return;
    const float score = (priorities ? priorities->GetPriority(entity) : 1.0f) * ScoreSkillTarget(entity);
    // The best score starts at 0, so a target out of reach, which scores 0, never wins. Priority 2
    // with score 0.3 gives 0.6 and beats priority 1 with 0.5; on a tie the earlier one stays.
    if (score > bestScore) {
      bestScore = score;
      best = entity;
    }
  };
  if (TargetsAllies()) {
    if (TGroupE* group = character->GetGroup())
      for (int32_t i = 0; i < group->GetMemberCount(); ++i) consider(group->members.members.GetEntity(i));
  } else if (IsMoveTargetSet(character->forcedTarget) || character->forcedTarget.entity.Get()) {
    // A forced target shuts out the others: if it cannot be resolved or hit, nobody else is
    // considered and the result is empty.
    TKZMoveDestination resolved;
    InitMoveDestination(&resolved);
    if (ResolveMoveTarget(&resolved, character->forcedTarget, character->GetEntityWorld()) >= 0 &&
        resolved.entity && resolved.entity->IsKindOf(TLocalEntity::kClassId) && IsValidSkillTarget(resolved.entity) &&
        ScoreSkillTarget(resolved.entity) > 0.0f)
      best = resolved.entity;
  } else {
    for (size_t i = 0; i < character->interactionManager.partners.size(); ++i) {
      auto* entity = character->interactionManager.partners[i].entity.As<TKZEntity>();
      if (entity && entity->IsKindOf(TLocalEntity::kClassId)) consider(entity);
    }
  }
  if (best) SetMoveTargetEntity(best, out);
  // An empty result is shared too, with its own lifetime, so that the others do not all repeat a
  // vain search.
  if (formation)
    formation->ShareSkillTarget(*out, now + (IsEntityPosition(*out) ? TTroopFormation::kSharedTargetFound
                                                                      : TTroopFormation::kSharedTargetNone));
}

int32_t TFormationSkillB::UseSkill() {
  TCSkill* current = GetSkill();
  if (!current || !character) return -1;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  GetTargetOffset(&offset);
  TMoveTarget aimed;
  AssignMoveTarget(&aimed, skillTarget);
  // A zero offset keeps the aim on the entity itself. Any other offset turns it into a fixed point
  // beside the target, worked out on a copy so that skillTarget stays as it is.
  if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
    // The volley keeps its shape: the skill is prepared at the shifted point.
    TKZMoveDestination resolved;
    InitMoveDestination(&resolved);
    if (ResolveMoveTarget(&resolved, skillTarget, character->GetEntityWorld()) >= 0) {
      const TEVector3 point = {resolved.worldPosition.x + offset.x, resolved.worldPosition.y + offset.y,
                               resolved.worldPosition.z + offset.z};
      ClearMoveTarget(&aimed);
      SetMoveTargetPosition(point, &aimed);
    }
  }
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  AssignMoveTarget(&request.target, aimed);
  ClearMoveTarget(&aimed);
  int32_t result = current->CanUse(request, nullptr);
  // Use runs only after CanUse has agreed, and the request is cleared on both paths.
  if (result >= 0) result = current->Use(request, nullptr);
  ClearSkillUseRequest(&request);
  return result < 0 ? -1 : result;
}

void TFormationSkillB::UseNow() {
  skillActionId = UseSkill();
  phase = skillActionId < 0 ? kPhaseFailed : kPhaseUsing;
}

void TFormationSkillB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if ((flags & kFlagFinished) || !character) return;
  // The step that ends the wait goes on to the work below: with 30,000 left and 50,000 elapsed,
  // the skill is prepared in the same step.
  if (startDelay > 0) {
    startDelay -= elapsed;
    if (startDelay > 0) return;
  }
  if (phase == kPhaseReady) {
    // Starts at -1 so that a turn which queues no action is noticed below and the skill is used
    // straight away. The same path serves skills without a target.
    skillActionId = -1;
    if (NeedsTarget()) {
      if (!QueueTurnToTarget(character, skillTarget, &skillActionId)) {
        phase = kPhaseFailed;
        return;
      }
      phase = kPhaseTurning;
    } else {
      ClearMoveTarget(&skillTarget);
    }
    if (skillActionId < 0) UseNow();
    return;
  }
  if (phase == kPhaseTurning) {
    // The code waits for the turn to end but does not ask whether it succeeded; the skill is used
    // either way.
    if (character->actionControl.IsActionPending(skillActionId)) return;
    UseNow();
    return;
  }
  // kPhaseFailed also closes a use that ran its course, so this phase alone does not tell failure
  // from completion.
  if (phase == kPhaseUsing && !character->actionControl.IsActionPending(skillActionId)) phase = kPhaseFailed;
}

// ---------------------------------------------------------------------------
// Bolts.

uint32_t TFormationBoltB::GetSkillClassId() { return TCBoltS::kClassId; }

float TFormationBoltB::GetOffsetMultiplier() const {
  return resource && resource->IsKindOf(TFormationBoltBR::kClassId)
             ? static_cast<const TFormationBoltBR*>(resource)->targetOffsetMultiplier
             : 1.0f;
}

// Shifts the aim by the member's own place in the block. With a multiplier of 1, a member 2 m to
// the side of the centre aims 2 m to the same side of the target; with 0.5 it aims 1 m off. A
// multiplier of 0 gives a zero offset, and UseSkill then aims at the target itself.
void TFormationBoltB::GetTargetOffset(TEVector3* out) {
  *out = {0.0f, 0.0f, 0.0f};
  TTroopFormation* formation = GetTroopFormationOf(character);
  if (!formation) return;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, skillTarget, character->GetEntityWorld()) < 0) return;
  const float m = GetOffsetMultiplier();
  const TEVector3 at = character->GetWorldTransform().position;
  const TEVector3 centre = formation->GetPosition();
  *out = {m * (at.x - centre.x), m * (at.y - centre.y), m * (at.z - centre.z)};
}

float TFormationBoltB::ScoreSkillTarget(TKZEntity* entity) {
  auto* ranged = skill.As<TCRangedS>();
  TTroopFormation* formation = GetTroopFormationOf(character);
  if (!ranged || !entity || !character || !entity->IsKindOf(TKZLocalEntity::kClassId)) return 0.0f;
  const float m = GetOffsetMultiplier();
  const TEVector3 at = character->GetWorldTransform().position;
  // Without a formation the character is its own centre, so the offset vanishes and the target
  // itself is tested.
  const TEVector3 centre = formation ? formation->GetPosition() : at;
  const TEVector3 there = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
  const TEVector3 aim = {there.x + m * (at.x - centre.x), there.y + m * (at.y - centre.y),
                         there.z + m * (at.z - centre.z)};
  float squared = 0.0f, range = 0.0f;
  // The shot is tested against the shifted point, where the bolt will really go, not against the
  // target's position.
  if (!ranged->TestShot(at, aim, &squared, &range)) return 0.0f;
  if (!(range > 0.0f)) return 1.0f;
  // Nearer shots score higher: a range of 20 and a distance of 5 give 0.75. At the very limit of
  // the range the score is 0, which FindSkillTarget never picks.
  return (range - std::sqrt(squared)) / range;
}

bool TFormationBoltB::IsValidSkillTarget(TKZEntity* entity) {
  auto* projectile = skill.As<TCProjectileS>();
  if (!entity || !projectile || !projectile->GetDamageValues() || !character ||
      !entity->IsKindOf(TLocalEntity::kClassId))
    return false;
  DamageQuery query;
  InitDamageQuery(&query);
  query.asker = character;
  query.askerSide = SideOf(character);
  query.damage = *projectile->GetDamageValues();
  // Friends are refused unless the entity is the one the character has been forced to attack.
  query.friendlyAllowed = character->forcedTarget.entity.Get() == entity ? 1 : 0;
  if (!static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&query)) return false;
  // A character that this one is attached to is no target, so a rider does not shoot its own
  // carrier.
  return !(entity->IsCharacter() && character->attachParent.IsAttached(entity));
}
