// The minion behaviours nothing commands: drowning in deep water, the
// level script's reset into a formation around a place, and the jump out of
// a minion gate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/ELibrary.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Machines/MinionGate.h"
#include "game/Minions/Formation.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int32_t kDrownDamageKind = 5;
constexpr int32_t kSmartMoveMode = 11;
constexpr float kDrownBlend = 0.5f;
// A year of microseconds: spans beyond it are never reached by a match.
constexpr double kLongestSpan = 365.0 * 24.0 * 3600.0;

// Follows the chain from the character to its resource, library, manager and system pack. A
// missing link, or a manager of another class, gives null, and Settings() then falls back to the
// defaults.
TSystemResourcePack* DrownPackOf(TCharacterE* character) {
  const TCharacterR* own = character ? character->GetCharacterResource() : nullptr;
  TELibrary* library = own ? own->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  return manager ? manager->GetSystemPack() : nullptr;
}

// The settings come through a function pointer that may be unset, so null is a normal answer.
// TResetMB::Start has a built-in value ready for each setting it would have read.
const TControlRS* ResetControlSettings(TMinionE* minion) {
  const auto settings = GetMinionSendTargetCalls().controlSettings;
  return settings && minion ? settings(minion) : nullptr;
}

}  // namespace

// The span starts out as kNever, so the early return needs no assignment. For example, -1 s and 0
// s both come out below one microsecond and give kEveryUpdate, while infinity and NaN give kNever.
TSettingSpan SettingSpanFromSeconds(float seconds) {
  TSettingSpan span;
  // The limit is compared in seconds (365 x 24 x 3600 = 31,536,000) before the conversion, so a
  // huge value never reaches the integer microseconds.
  if (!std::isfinite(seconds) || static_cast<double>(seconds) > kLongestSpan) return span;
  const int64_t microseconds = MicrosecondsFromSeconds(seconds);
  if (microseconds < 1) {
    span.kind = TSettingSpan::kEveryUpdate;
    return span;
  }
  span.kind = TSettingSpan::kSpan;
  span.microseconds = microseconds;
  return span;
}

// ---- Drowning -------------------------------------------------------------------------

const TMinionDrownRS& TDrownMB::Settings() const {
  // The override wins over the pack. The settings are looked up again on each call, so a changed
  // override takes effect at the next tick or walk.
  if (settings) return *settings;
  if (TSystemResourcePack* pack = DrownPackOf(character)) return pack->GetMinionSettings().drown;
  static const TMinionDrownRS kDefaults;
  return kDefaults;
}

bool TDrownMB::IsOnDeepWater() {
  if (!character) return false;
  const TKZNode node = character->GetNode();
  // A layer of -1 means the minion is on no node, so there are no cell bits to ask for.
  if (node.layer == -1) return false;
  TKZWorld* world = character->GetEntityWorld();
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  // Either of the two bits in kDeepWaterBits is enough.
  return moves && (moves->GetCellBits(node) & kDeepWaterBits) != 0;
}

bool TDrownMB::IsApplicable() { return character && !character->IsDead() && IsOnDeepWater(); }

// The running priority is this same value, so it drops from 97 to 16 as soon as the minion dies or
// leaves deep water, even while the behaviour runs. While drowning it lies above the 96 of the
// gate jump and the 88 of the reset.
int32_t TDrownMB::GetIdlePriority() { return IsApplicable() ? kPriorityDrowning : 16; }

// Reports its result through actionId alone: -1 when the character has no resource or no matching
// animation, otherwise whatever the start answered. Start() reads it to decide whether to walk out
// at once.
void TDrownMB::PlayDrowning(int64_t duration) {
  TCharacterE* minion = character;
  const TCharacterR* own = minion ? minion->GetCharacterResource() : nullptr;
  TCAnimationAR* animation = own ? own->FindAnimationAction(kDrownAnimationUsage, minion->GetWeaponKind()) : nullptr;
  actionId = -1;
  if (animation) {
    TCAnimationStart start;
    start.duration = duration;
    // The blend is handed over as a whole number of thousandths: 0.5 becomes 500.
    start.words[0] = static_cast<int32_t>(kDrownBlend * 1000.0f);
    actionId = minion->StartAnimationAction(start, animation, false);
  }
}

// Entered when the drowning animation ends, or straight from Start() when none could be played.
// Damage and floating go on during the walk, because Update() does not look at the step.
void TDrownMB::WalkOut() {
  step = kWalkingOut;
  TCharacterE* minion = character;
  TERef effect;
  effect.Adopt(new TCWaterWarningEffect);
  TCEffectSetup setup;
  setup.count = 3;
  setup.firstDelay = 1.0f;
  setup.period = 1.0f;
  effect.As<TCWaterWarningEffect>()->Setup(setup);
  minion->effects.AddEffect(effect.As<TCWaterWarningEffect>());
  auto* group = dynamic_cast<TGroupE*>(minion->group.Get());
  TKZNode node;
  TEVector3 at;
  // Cleared before the early return below: without a player position no walk is queued, and an id
  // left from the animation would still match its events in HandleEvent().
  actionId = -1;
  if (!group || !group->GetPlayerNode(&node, &at)) return;
  const float speed = Settings().moveSpeed;
  TCSmartMoveRequest request{};
  request.moveKind = kSmartMoveMode;
  request.target.node = node;
  request.target.position = at;
  request.approachMode = 0;
  request.timeLimit = -1;
  request.retryLimit = -1;
  request.acceleration = -1.0f;
  // A speed that is not finite is replaced by 1, which also keeps the turn speed derived from it
  // finite (4 x 1 = 4).
  request.speed = std::isfinite(speed) ? speed : 1.0f;
  request.turnSpeed = 4.0f * request.speed;
  request.factor = 1.0f;
  request.startMode = 1;
  actionId = minion->StartSmartMove(request);
}

int32_t TDrownMB::Start(TCharacterE* owner) {
  if (TMinionBehavior::Start(owner) < 0) return -1;
  auto* minion = dynamic_cast<TMinionE*>(character);
  auto* group = minion ? dynamic_cast<TGroupE*>(minion->group.Get()) : nullptr;
  // Only minions of a player's group drown this way. The refusal comes before the hold and the
  // state bits are touched, so a failed start leaves no hold to give back.
  if (!minion || !group || !group->IsPlayerGroup()) return -1;
  minion->AddTaskHold();
  // Remembers that the hold is ours, so Stop() releases exactly the one taken here.
  holdRaised = 1;
  minion->stateFlags |= kStateDrowning;
  minion->QueueInterruptAction();
  // A drowning minion says no more of the line it was saying.
  if (IsCharacterSpeaking(minion)) StopSpeechOf(minion);
  step = kDrowning;
  const TSettingSpan hold = SettingSpanFromSeconds(Settings().holdTime);
  // A hold of no length plays the animation at its own length; one that is
  // not finite or huge until the walk out interrupts it.
  PlayDrowning(hold.kind == TSettingSpan::kSpan ? hold.microseconds : hold.kind == TSettingSpan::kNever ? -1 : 0);
  // Without an animation no end event would ever arrive to begin the walk, so it begins here.
  if (actionId < 0) WalkOut();
  // Makes the first damage tick due at the first update. This is the minion's local time, the same
  // clock Update() passes to TakeDueDamageTicks(); the two must not be mixed with the `now` of the
  // update.
  nextDamageTime = minion->localTime;
  // Cleared for as long as the behaviour runs. Stop() sets the bit again without regard to what it
  // was before.
  minion->stateFlags &= ~TCharacterE::kStateAvoidHazards;
  return 0;
}

// With an interval of 1 s, a next damage time of 5 s and `now` at 7.5 s, the ticks of 5, 6 and 7 s
// are due: the answer is 3 and the next damage time becomes 8 s.
int32_t TDrownMB::TakeDueDamageTicks(int64_t now) {
  const TSettingSpan interval = SettingSpanFromSeconds(Settings().damageInterval);
  if (interval.kind == TSettingSpan::kNever || now < nextDamageTime) return 0;
  if (interval.kind == TSettingSpan::kEveryUpdate) {
    // With no usable interval the clock just follows `now`, which gives one tick per call however
    // much time has passed.
    nextDamageTime = now;
    return 1;
  }
  int32_t ticks = 0;
  // Bounded: a long stall deals what fell due, never more than a tick per
  // interval, and the clock catches up at once.
  while (now >= nextDamageTime && ticks < 1000) {
    nextDamageTime = AddMicrosecondsSaturated(nextDamageTime, interval.microseconds);
    ++ticks;
  }
  // Reached when the limit of 1000 ticks cut the loop short. What is still overdue is dropped:
  // after a 5 s stall with a 1 ms interval, 1000 ticks are dealt and the next one is due 1 ms from
  // now.
  if (now >= nextDamageTime) nextDamageTime = AddMicrosecondsSaturated(now, interval.microseconds);
  return ticks;
}

// For y = 0, a water level of 2 and 0.1 s elapsed, the share is 0.5 and the goal 1.2, so the
// result is 0.6. From 0.2 s on the goal is reached in one step. A minion above the goal is drawn
// down to it, and a negative elapsed time leaves y as it is.
float TDrownMB::FloatUpHeight(float y, float waterLevel, int64_t elapsed) {
  const float share = std::min(1.0f, 5.0f * static_cast<float>(elapsed) * 1e-6f);
  return y + std::max(0.0f, share) * (waterLevel - kSurfaceDepth - y);
}

void TDrownMB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if ((flags & kFlagFinished) || !character) return;
  TCharacterE* minion = character;
  // Damage that fell due is dealt before the water check below, so the update in which the minion
  // gets out can still hurt it.
  const int32_t ticks = TakeDueDamageTicks(minion->localTime);
  if (ticks > 0)
    if (TLifeTrackerE* life = minion->GetOwnLifeTracker()) {
      // Each tick takes a share of the maximum life, not of what is left. The loop stops once life
      // reaches zero, and an amount that is not finite deals nothing.
      const float amount = Settings().damageFraction * life->maximumLife;
      for (int32_t i = 0; i < ticks && std::isfinite(amount) && life->life > 0.0f; ++i)
        (void)life->ApplyDamageAmount(nullptr, amount, kDrownDamageKind);
    }
  // Leaving deep water ends the behaviour in either step. The interrupt cuts off the walk or
  // animation still under way.
  if (!IsOnDeepWater()) {
    minion->QueueInterruptAction();
    flags |= kFlagFinished;
    return;
  }
  TKZWorld* world = minion->GetEntityWorld();
  const TKZTerrainData* terrain = world ? world->GetTerrainObject().GetData() : nullptr;
  // Without terrain there is no water level to float toward; damage and the exit check have
  // already been done.
  if (!terrain) return;
  TEVector3 at = minion->GetWorldTransform().position;
  at.y = FloatUpHeight(at.y, terrain->waterLevel, elapsed);
  minion->SetLayerPosition(at);
}

int32_t TDrownMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t answer = TMinionBehavior::HandleEvent(event);
  // Handled ahead of the id test below, so a stop request works even when no action is queued.
  if (event.kind == TCBehaviorEvent::kStopRequest) RequestStop(nullptr);
  if (actionId < 0 || event.actionId != actionId) return answer;
  // The step test matters because the walk uses the same actionId: the end of a walk must not
  // start another one here.
  if ((event.kind == 1 || event.kind == TCBehaviorEvent::kActionSucceeded) && step == kDrowning) {
    WalkOut();
  } else if (event.kind == TCBehaviorEvent::kActionFailed && step == kWalkingOut) {
    // The walk could not be completed, so the minion goes back to the animation, this time for 30
    // seconds instead of the hold time.
    PlayDrowning(kReplayTime);
  }
  return answer;
}

// Only marks the behaviour as finished, which also makes Update() return at once. The state bits
// and the hold are given back in Stop().
void TDrownMB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

void TDrownMB::Stop() {
  TMinionBehavior::Stop();
  if (auto* minion = dynamic_cast<TMinionE*>(character)) {
    minion->stateFlags &= ~kStateDrowning;
    minion->stateFlags |= TCharacterE::kStateAvoidHazards;
    // The hold is released only if Start() took it and the count is still positive. Clearing
    // holdRaised afterwards keeps a second Stop() from releasing someone else's hold.
    if (holdRaised && minion->taskHolds > 0) minion->ReleaseTaskHold();
  }
  holdRaised = 0;
  step = kNone;
  actionId = -1;
}

// ---- The reset ------------------------------------------------------------------------

int32_t TResetMB::Start(TCharacterE* owner) {
  TInverseWedgeFormation wedge;
  TFlexCircleFormation circle;
  (void)TMinionBehavior::Start(owner);
  // Set before anything can fail: the reset does all its work in this one call, whether it
  // succeeds or not.
  flags |= kFlagFinished;
  auto* minion = dynamic_cast<TMinionE*>(character);
  auto* group = minion ? dynamic_cast<TGroupE*>(minion->group.Get()) : nullptr;
  if (!minion || !group || minion->IsDead()) return -1;
  // An unknown formation kind is refused while the minion still has its command; from the next
  // line on, a failure leaves it called back but not moved.
  if (formationKind != kWedge && formationKind != kCircle) return -1;
  minion->CallBack();
  minion->SetCommandState(TMinionE::kCommandNone);
  // Sorted before formationSlot is read further down. Each minion builds the whole formation for
  // itself and takes only its own slot from it.
  group->SortFollowers();
  int32_t mounted = 0, walking = 0;
  TMinionE* first = nullptr;
  TKZEntityMemberList* members = group->GetMemberList();
  for (int32_t i = 0; members && i < members->members.GetCount(); ++i) {
    auto* member = dynamic_cast<TMinionE*>(members->members.GetItem(i));
    // The dead are not counted, so the formation is sized for the living members only.
    if (!member || member->IsDead()) continue;
    if (!first) first = member;
    if (member->IsMounted())
      ++mounted;
    else
      ++walking;
  }
  TFormationFrame frame;
  frame.originX = position.x;
  frame.originZ = position.z;
  const float q[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
  // The forward (z) axis of the rotation laid on the ground, which needs a unit quaternion. No
  // rotation gives (0, 1); a quarter turn about y, with y = w = 0.7071, gives (1, 0).
  frame.facingX = 2.0f * (q[0] * q[2] + q[1] * q[3]);
  frame.facingZ = 1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1]);
  const TControlRS* control = ResetControlSettings(minion);
  TGroupFormation* formation = nullptr;
  if (formationKind == kWedge) {
    WedgeLayoutInfo info;
    info.rowMaximum = 9;
    const float walkingSpacing = control ? control->followFormation.nonMountedSpacingRadius : 0.5f;
    // Mounted minions form the first block and walking ones the second. With nobody mounted the
    // walkers become the first block, so it is not left empty: 3 mounted and 5 walking give 3 and
    // 5, while 0 and 5 give a single block of 5.
    if (mounted > 0) {
      info.firstCount = mounted;
      info.firstSpacing = control ? control->followFormation.mountedSpacingRadius : 1.0f;
      info.secondCount = walking;
      info.secondSpacing = walkingSpacing;
    } else {
      info.firstCount = walking;
      info.firstSpacing = walkingSpacing;
    }
    wedge.BuildWedge(info);
    formation = &wedge;
  } else {
    TFCFDefinitionInfo& definition = circle.definition;
    definition.firstCount = mounted;
    definition.secondCount = walking;
    definition.firstSize = control ? control->guardFormation.mountedSpacingRadius : 1.0f;
    definition.secondSize = control ? control->guardFormation.nonMountedSpacingRadius : 0.5f;
    // Takes the spacing of the walking minions, or -1 when the member list held no live minion.
    definition.centreSize = first ? definition.secondSize : -1.0f;
    definition.normalAlign = control ? control->guardFormation.normalRingAlignMode : 0;
    definition.outerAlign = control ? control->guardFormation.outerRingAlignMode : 1;
    definition.mixing = control ? control->guardFormation.mixingMode : 0;
    circle.BuildFlexCircle();
    formation = &circle;
  }
  TFormationPlacement placement;
  if (formation->GetSlotPlacement(frame, static_cast<int8_t>(minion->formationSlot), &placement) < 0 ||
      !std::isfinite(placement.x) || !std::isfinite(placement.z))
    return -1;
  TKZWorld* world = minion->GetEntityWorld();
  if (!world) return -1;
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNode spot;
  // The stored height only serves to find the node in the stored layer; GetNodeHeight() then
  // replaces it with the height of the ground at the slot.
  TEVector3 slot = {placement.x, position.y, placement.z};
  // All checks on the slot come before the minion is moved, so an unusable slot leaves it where it
  // stands.
  if (!nodes.WorldToNode(&spot, slot, node.layer) || !nodes.IsValidNode(spot) ||
      nodes.GetNodeHeight(spot, &slot.y) < 0 || !minion->CanStandAt(spot))
    return -1;
  // Starting from the minion's current transform keeps the parts not overwritten here, such as its
  // scale.
  TKZTransform placed = minion->GetWorldTransform();
  placed.position = position;
  placed.rotation = rotation;
  minion->SetWorldTransform(placed, true);
  minion->SetNode(spot);
  // Must come last: the transform set above puts the minion at the centre of the formation, and
  // this moves it out to its slot.
  minion->SetLayerPosition(slot);
  return 0;
}

// Answers 0, not -1, when the player has no live minions or none accepted the reset.
int32_t ResetMinions(TGroupE* player, TKZEntity* at, int32_t formationKind) {
  if (!player || !at) return -1;
  TKZEntityMemberList* members = player->GetMemberList();
  // The live minions are copied out first, so the queueing loop does not depend on the member list
  // staying unchanged.
  std::vector<TMinionE*> live;
  for (int32_t i = 0; members && i < members->members.GetCount(); ++i)
    if (auto* minion = dynamic_cast<TMinionE*>(members->members.GetItem(i)); minion && !minion->IsDead())
      live.push_back(minion);
  auto* local = dynamic_cast<TKZLocalEntity*>(at);
  if (!local) return -1;
  // Read once, so that all the minions form up around the same place and facing.
  const TKZTransform transform = local->GetWorldTransform();
  int32_t queued = 0;
  for (TMinionE* minion : live) {
    TERef made;
    made.Adopt(new TResetMB);
    auto* reset = made.As<TResetMB>();
    reset->node = local->GetNode();
    reset->position = transform.position;
    reset->rotation = transform.rotation;
    reset->scale = 1.0f;
    reset->formationKind = formationKind;
    // A reset that may not run on this minion is dropped with its reference at the end of the pass
    // and is not counted.
    if (!reset->CanRunOn(minion)) continue;
    TCBehaviorQueueRequest request;
    request.priority = TResetMB::kQueuePriority;
    if (minion->behaviorManager.QueueBehaviorWithPriority(reset, request) >= 0) ++queued;
  }
  return queued;
}

// ---- The jump out of a minion gate ----------------------------------------------------

void TTeleportFromTowerMB::SetUp(const TGateExitJump& jump) {
  jumpHeights[0] = jump.jumpHeights[0];
  jumpHeights[1] = jump.jumpHeights[1];
  jumpDistance = jump.jumpDistance;
  exitPoint = jump.exitPoint;
  anyNode = jump.anyNode ? 1 : 0;
  minimumRadius = jump.minimumRadius;
  maximumRadius = jump.maximumRadius;
  heightTolerance = jump.heightTolerance;
}

int32_t TTeleportFromTowerMB::FindLandingSpot(TKZNode* out, TEVector3* at) {
  auto* minion = character;
  TKZWorld* world = minion ? minion->GetEntityWorld() : nullptr;
  if (!world) return -1;
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeList found;
  nodes.CollectNodesInRing(exitPoint, minimumRadius, maximumRadius, &found, nullptr);
  // The two lists run in parallel, so one index picks a node together with its position.
  std::vector<TKZNode> kept;
  std::vector<TEVector3> positions;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    const TKZNode& node = found[i];
    TEVector3 position;
    if (nodes.GetNodePosition(node, &position) < 0) continue;
    // With anyNode set, both the height and the standing test are skipped. Otherwise, with a
    // tolerance of 4 and an exit at height 10, a node at 13.5 may be kept and one at 14 is not.
    // The negated comparison also rejects a height that is not a number.
    if (!anyNode && (!(std::fabs(position.y - exitPoint.y) < heightTolerance) || !minion->CanStandAt(node)))
      continue;
    kept.push_back(node);
    positions.push_back(position);
  }
  // Returns before the draw, so a search without result does not advance the simulation's
  // generator.
  if (kept.empty()) return -1;
  // From the simulation's generator: every station lands the minion alike.
  const int32_t pick = RandomIndex(static_cast<int32_t>(kept.size()));
  *out = kept[static_cast<size_t>(pick)];
  *at = positions[static_cast<size_t>(pick)];
  return 0;
}

// Shared by the first try and the retries; each call draws a new landing spot. It fails either
// because no spot was found or because the action could not be queued, and callers treat both as
// the same negative answer.
int32_t TTeleportFromTowerMB::Jump() {
  TKZNode node;
  TEVector3 at;
  if (!character || FindLandingSpot(&node, &at) < 0) return -1;
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindNode;
  request.targetPosition = at;
  request.targetNode = node;
  request.arcMode = 2;
  request.minimumHeight = jumpHeights[0];
  request.maximumHeight = jumpHeights[1];
  request.nodeOffset = jumpDistance;
  request.animationKind = 2;
  request.orientationMode = 2;
  request.jumpKind = 2;
  request.anticipate = 1;
  request.land = 1;
  request.tumble = 1;
  int64_t duration = 0;
  actionId = character->StartJumpAction(request, &duration);
  step = kJumping;
  return actionId;
}

int32_t TTeleportFromTowerMB::Start(TCharacterE* owner) {
  (void)TCBehavior::Start(owner);
  actionId = -1;
  step = kNone;
  // Whatever negative value the jump gave, the caller sees -1.
  return Jump() < 0 ? -1 : actionId;
}

void TTeleportFromTowerMB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // The new try is made here rather than in the event handler, so a failed jump is repeated at the
  // next update. There is no limit on the number of tries as long as each one can be queued.
  if ((flags & kFlagFinished) || step != kRetry) return;
  // A retry that finds no landing spot has nothing left to wait for: the
  // behaviour ends and the manager picks again.
  if (Jump() < 0) {
    step = kDone;
    flags |= kFlagFinished;
  }
}

int32_t TTeleportFromTowerMB::HandleEvent(const TCBehaviorEvent& event) {
  const int32_t answer = TCBehavior::HandleEvent(event);
  // Events of other actions, and those arriving when no jump is under way, change nothing.
  if (actionId < 0 || event.actionId != actionId || step != kJumping) return answer;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    // Forgetting the id keeps a late event of the failed jump from being taken for one of the
    // next.
    actionId = -1;
    step = kRetry;
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    actionId = -1;
    step = kDone;
    flags |= kFlagFinished;
  }
  return answer;
}

void RegisterMinionCommandBehaviorClasses() {
  RegisterObjectClass<TResetMB>();
  RegisterObjectClass<TTeleportFromTowerMB>();
}
