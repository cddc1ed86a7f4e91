/*
 * Runs one character through another entity's interaction as a state machine. UpdatePriority finds
 * an offered component, CanStart locks it as the session, and Start picks the first state by
 * distance from the bait. From there Update watches the walk and blends scale, while HandleEvent
 * advances one state each time the queued turn or animation succeeds. Interruptions from a stop
 * request, the component or a changed time factor pass through HandleInterruption, where the
 * phase's settings decide what happens. Finish applies the outcome once. It needs the component
 * still bound, so Stop calls it before leaving the session and resets the fields last.
 */
#include "game/Behaviors/Tasks/InteractionBehavior.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kPropertyTypeTargetPriorityLink = 0x400213;

// The kind check is what makes the cast valid: null or an object of another class gives null, so
// callers test just the result.
TCharacterInteractionCE* AsComponent(TEObject* object) {
  return object && object->IsKindOf(TCharacterInteractionCE::kClassId) ? static_cast<TCharacterInteractionCE*>(object)
                                                                         : nullptr;
}

// Seconds from the component's settings as microseconds: NaN 0, saturated.
int64_t LoopMicroseconds(float seconds) { return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The resource.

void TInteractionBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeEmbedded(&typeSet, this, 70);
  stream->SerializeByteDefault(triggerScriptEvents, 0, 71);
}

void TInteractionBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Interaction Type Set", "A list of interaction types.", kPropertyTypeTargetPriorityLink, &typeSet);
  answer.Bool("Trigger Script Events", "If true then global script trigger events will be generated.",
              &triggerScriptEvents);
}

void TInteractionBR::CreateBehavior(TERef& out) { TECreateObject<TInteractionB>(out); }

// Any missing step from library to manager to system pack leaves the set unresolved.
// UpdatePriority then finds no set and makes no offer.
void TInteractionBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  if (pack) typeSet.Resolve(&pack->GetCharacterSettings().interaction.typeSets);
}

// Undone in the reverse order of ResolveLinks: the set first, then the base's links.
void TInteractionBR::ReleaseLinks() {
  typeSet.Unresolve();
  TCBehaviorResource::ReleaseLinks();
}

// ---------------------------------------------------------------------------
// The behaviour: engagement and outcome.

TInteractionB::~TInteractionB() {
  // Counts and session are given back even when Stop did not run; no outcome is applied on this
  // path.
  GiveBackCounts();
  UnbindSession();
}

const TInteractionBR* TInteractionB::Own() const {
  return resource && resource->IsKindOf(TInteractionBR::kClassId) ? static_cast<const TInteractionBR*>(resource)
                                                                   : nullptr;
}

// Null when no session is bound, so callers also use it as the test for being engaged.
TCharacterInteractionCE* TInteractionB::Component() const { return AsComponent(engagedComponent.Get()); }

TKZLocalEntity* TInteractionB::ComponentOwner() const {
  TCharacterInteractionCE* component = Component();
  TKZEntity* owner = component ? component->entity : nullptr;
  return owner && owner->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(owner) : nullptr;
}

bool TInteractionB::BindSession(TCharacterInteractionCE* component) {
  if (!component || !character) return false;
  // An unheld component passes, and so does one already held by this behaviour, because CanStart
  // calls here after StartSession has set currentBehavior.
  if (component->currentBehavior && component->currentBehavior.Get() != this) return false;
  // A repeated bind of the same component stops here; going on would join the member list a second
  // time.
  if (engagedComponent.Get() == component) return true;
  engagedComponent = component;
  TKZEntity* owner = component->entity;
  if (owner && owner != character) {
    // The owner's list is preferred. `membership` records which list was used, so that
    // UnbindSession removes the right entity from the right list; with neither list it stays 0 and
    // nothing is removed later.
    if (TKZEntityMemberList* list = owner->GetMemberList()) {
      AddEntityMember(list, character);
      membership = 1;
      owner->OnMembersChanged();
    } else if (TKZEntityMemberList* own = character->GetMemberList()) {
      AddEntityMember(own, owner);
      membership = 2;
      character->OnMembersChanged();
    }
  }
  return true;
}

// The reference keeps the component alive through EndSession, which may drop other references. If
// EndSession has already unbound this side, UnbindSession finds no engaged component and returns
// at once.
void TInteractionB::LeaveSession() {
  TCharacterInteractionCE* component = Component();
  if (!component) return;
  TERef keep(component);
  if (component->currentBehavior.Get() == this) component->EndSession();
  UnbindSession();
}

void TInteractionB::UnbindSession() {
  // The member is emptied before any call goes out, so a nested call finds nothing left to unbind,
  // while the local reference keeps the component alive to the end of the function.
  TERef held = std::move(engagedComponent);
  TCharacterInteractionCE* component = AsComponent(held.Get());
  if (!component) return;
  // Phase 0 means no animation; EnterAnimation reports phases 1 to 3. The flag must still be
  // intact here, which is why Stop resets the fields only after leaving the session.
  if (inAnimation) component->SetPhase(0);
  TKZEntity* owner = component->entity;
  if (owner && character) {
    if (membership == 1) {
      RemoveEntityMember(character, owner);
      owner->OnMembersChanged();
    } else if (membership == 2) {
      RemoveEntityMember(owner, character);
      character->OnMembersChanged();
    }
  }
  membership = 0;
  // Releases the component's lock, but only if this behaviour still holds it; another behaviour's
  // session is left alone.
  if (component->currentBehavior.Get() == this) component->currentBehavior.ReleaseRef();
}

// Each flag stands for one increment made by EnterAnimation and is cleared before its decrement,
// so repeated calls from ExitState, Stop and the destructor lower each counter once at most.
void TInteractionB::GiveBackCounts() {
  if (!character) {
    // With no character there is no counter to lower, so the flags are just dropped.
    invulnerableCounted = interactingCounted = 0;
    return;
  }
  if (invulnerableCounted) {
    invulnerableCounted = 0;
    --character->lifeTracker.protectionCount;
  }
  if (interactingCounted) {
    interactingCounted = 0;
    --character->interactionCount;
  }
}

void TInteractionB::FireEvent(int32_t event) {
  const TInteractionBR* own = Own();
  if (own && own->triggerScriptEvents && character) character->FireScriptEvent(event, nullptr);
}

void TInteractionB::Finish() {
  if (outcomeApplied) return;
  // Marked first: the termination's damage may kill the user and stop this
  // behaviour from inside.
  outcomeApplied = 1;
  FireEvent(interrupted ? kEventInterrupted : kEventSucceeded);
  TCharacterInteractionCE* component = Component();
  if (!component) return;
  // The report carries the real result even when alwaysUseSuccessState selects the success
  // termination below: an interrupted use can be reported as interrupted and still apply
  // onSuccess.
  component->ReportOutcome(interrupted != 0);
  const TInteractionSettings& settings = component->settings;
  const bool success = !interrupted || settings.alwaysUseSuccessState;
  const TInteractionTermination& end = success ? settings.onSuccess : settings.onInterrupted;
  // Tested again here because the event and the report above run other code before the character
  // is used.
  if (!character) return;
  TERef keep(character);  // the death below may take the last reference
  TKZEntity* owner = component->entity;
  if (end.damage.HasDamage()) character->lifeTracker.ApplyDamage(owner, &end.damage, 5, false);
  if (end.instantDeath == 1) {
    // The damage just applied may already have killed the character, so death is tested before Die
    // in both branches.
    if (!character->IsDead()) character->Die(owner, 1, false, false, nullptr);
  } else if (end.instantDeath == 2) {
    if (!character->IsDead()) character->Die(owner, 1, true, false, nullptr);
  } else if (end.instantDeath != 0) {
    // An instantDeath value other than 0, 1 or 2 also skips the fall check.
    return;
  }
  if (end.fall) character->RequestNodeCheck();
}

// Ends the behaviour without applying an outcome; if the component is still bound and the outcome
// still open, Stop applies it later. The old state's exit work runs first, since it depends on the
// state being left.
void TInteractionB::Abort() {
  flags |= kFlagFinished;
  aborted = 1;
  ExitState(state);
  state = kDone;
}

// The interrupted ending: the flag is set before Finish so that it picks the interrupted event and
// termination. Abort then moves on to kDone; its second ExitState finds actionId at -1 and queues
// no further interrupt.
void TInteractionB::Terminate() {
  ExitState(state);
  state = kTerminated;
  interrupted = 1;
  Finish();
  Abort();
}

// ---------------------------------------------------------------------------
// Candidacy and life cycle.

bool TInteractionB::IsApplicable() { return character && !character->IsDead() && !engagedComponent; }

void TInteractionB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // Offer and priority stay frozen while the behaviour runs or holds a session.
  if ((flags & kFlagRunning) || engagedComponent || !character) return;
  offer.ReleaseRef();
  priority = 16;
  const TInteractionBR* own = Own();
  const auto* set = own ? static_cast<const TInteractionTypeSet*>(own->typeSet.target) : nullptr;
  if (!set) return;
  // Set order decides, not priority: the first type with a usable partner wins. If the first item
  // finds a kind 0 component the priority is 32, even when a later item would have found kind 2
  // and given 87.
  for (int32_t i = 0; i < set->items.GetCount(); ++i) {
    const auto* item = static_cast<const TInteractionTypeSetItem*>(set->items.GetItem(i));
    if (!item) continue;
    InteractionMatch match;
    if (!character->interactionManager.GetNearestPartnerFor(&match, item->interactionType.id)) continue;
    TCharacterInteractionCE* component = AsComponent(match.component.Get());
    if (!component) continue;
    offer = component;
    static constexpr int32_t kByKind[3] = {32, 39, 87};
    // Kinds 0, 1 and 2 index the table; any other kind, say 5, falls back to 16, the same value as
    // having no offer.
    priority = component->interactionKind >= 0 && component->interactionKind <= 2 ? kByKind[component->interactionKind]
                                                                                   : 16;
    return;
  }
}

// Takes the session before the behaviour starts. All three conditions must hold: the component
// accepts, it names this behaviour as its current one, and the behaviour's side is bound. Anything
// else ends in Abort with a delay.
bool TInteractionB::CanStart() {
  TCharacterInteractionCE* component = AsComponent(offer.Get());
  if (component) {
    // A component that does not bind the behaviour's side itself (the
    // least one) is bound here.
    if (component->currentBehavior && component->currentBehavior.Get() != this)
      offer.ReleaseRef();
    else if (component->StartSession(this) >= 0 && component->currentBehavior.Get() == this && BindSession(component))
      return true;
  }
  Abort();
  delay = kRefusedDelay;
  return false;
}

// Leaves out membership, the counted flags and the engaged component: those describe things still
// held, and GiveBackCounts and UnbindSession clear them as they let go.
void TInteractionB::ResetFields() {
  state = kIdle;
  actionId = -1;
  aborted = 0;
  baitLocation = TInteractionBait{};
  baitKnown = 0;
  approachStart = approachRetryTime = -1;
  priority = 16;
  offer.ReleaseRef();
  interrupted = outcomeApplied = inAnimation = 0;
  animationVariant = 0;
  startScale = 1.0f;
  scaleSync = TInteractionScalingInfo{};
  scalingUp = 0;
  scaleStart = scaleEnd = -1;
}

int32_t TInteractionB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  // The session comes from CanStart; without it the start is refused.
  TCharacterInteractionCE* component = Component();
  if (!component || !character) return -1;
  if (!character->IsMovementIdle()) {
    character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  // The scale before any override is the starting point of the lead-in blend and the end point of
  // the lead-out blend.
  startScale = character->GetScale();
  component->FillScalingInfo(&scaleSync);
  // Equal scales need no blend, so synchronising is switched off for the whole run. A
  // scaleOverride of -1 stands for no override.
  if (scaleSync.targetScale == startScale) scaleSync.synchronise = 0;
  if (!scaleSync.synchronise) character->scaleOverride = -1.0f;
  // The component's answer is used directly as a state: 1 walks, 2 lines up, 3 goes straight to
  // the lead-in. Any other value refuses the start.
  const int32_t begin = component->TestStartPosition(character->GetWorldTransform().position, kStartTolerance);
  if (begin < kApproach || begin > kLeadIn) return -1;
  SetState(begin);
  return 0;
}

void TInteractionB::Stop() {
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  // A world being taken down applies no outcome; nor does a behaviour that
  // never engaged (a stop of an idle one raises no events).
  if (Component() && !(world && (world->GetFlags() & TKZWorld::kFlagDeactivating))) Finish();
  // The order matters: Finish above needs the component, LeaveSession needs membership and
  // inAnimation, and ResetFields wipes what they read.
  GiveBackCounts();
  LeaveSession();
  if (character) character->scaleOverride = -1.0f;
  TCBehavior::Stop();
  ResetFields();
}

// CanStart already took the session, so a behaviour that leaves the queue without starting must
// let it go, or the component would stay locked.
void TInteractionB::OnDequeued(int32_t reason) {
  if (reason != kDequeuedStarted) LeaveSession();
}

void TInteractionB::RequestStop(TCBehavior* next) {
  (void)next;
  // A request does not have to end the behaviour: under handling mode 0 the current animation
  // plays on with `interrupted` set.
  if (flags & kFlagStopRequested) return;
  HandleInterruption();
}

// ---------------------------------------------------------------------------
// The steps.

bool TInteractionB::CharacterCanGoOn() const {
  return character && !character->IsDead() && !(flags & (kFlagStopRequested | kFlagFinished));
}

// A missing character counts as idle, so there is no movement to wait for.
bool TInteractionB::MovementCanBreakOff() const {
  return !character || character->IsMovementIdle();
}

// Callers check the character first, as it is used here unchecked. baitLocation and baitKnown are
// updated even when no node is found within 0.6 of the bait and the result is false.
bool TInteractionB::LookUpBait(TKZNode* node) {
  TCharacterInteractionCE* component = Component();
  if (!component || !component->GetBaitLocation(&baitLocation)) return false;
  baitKnown = 1;
  TKZWorld* world = character->GetEntityWorld();
  if (!world) return false;
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = baitLocation.position;
  query.radius = kNodeRadius;
  return world->GetNodeManagerObject().FindNearestNode(query, node) >= 0 && node->layer != -1;
}

// Drops the queued action and any running movement before setting a new destination. Returns -1
// when bait, node or controller is missing, and both callers then abort.
int32_t TInteractionB::PlanApproach() {
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
  if (!character) return -1;
  if (!character->IsMovementIdle()) character->ResetMovementToIdle();
  const int64_t now = GetCurrentTime();
  approachStart = now;
  // The next plan is allowed 750000 microseconds, or 0.75 s, from now, which keeps a constantly
  // moving bait from causing a new path on every update.
  approachRetryTime = AddMicrosecondsSaturated(now, kApproachRetry);
  TKZNode node{-1, -1, -1};
  if (!LookUpBait(&node)) return -1;
  TMovementController* controller = character->movementController.get();
  if (!controller || SetMovementDestination(node, controller, baitLocation.position) < 0) return -1;
  SetMovementFlags(controller, 14u, 112u);
  return 0;
}

// Entering a state can itself change the state, for example to kDone when the turn cannot be
// queued. Callers must not assume that `state` equals newState afterwards.
void TInteractionB::SetState(int32_t newState) {
  ExitState(state);
  state = newState;
  EnterState(newState);
}

void TInteractionB::ExitState(int32_t oldState) {
  switch (oldState) {
    case kApproach:
      if (character && !character->IsMovementIdle()) character->ResetMovementToIdle();
      // An action that ended by itself has had its id cleared by HandleEvent, so an interrupt is
      // queued only for one still pending.
      if (character && actionId != -1) character->QueueInterruptAction();
      actionId = -1;
      approachRetryTime = -1;
      return;
    case kOrient:
    case kTerminated:
      if (character && actionId != -1) character->QueueInterruptAction();
      actionId = -1;
      return;
    case kLeadIn:
    case kLoop:
    case kLeadOut:
      if (character && actionId != -1) character->QueueInterruptAction();
      actionId = -1;
      if (character && scaleSync.synchronise) {
        // Leaving the lead-in or the loop pins the scale at the target, so there is no jump
        // between phases even if the blend had not finished; leaving the lead-out removes the
        // override.
        if (oldState == kLeadOut)
          character->scaleOverride = -1.0f;
        else
          character->scaleOverride = scaleSync.targetScale >= 0.0f ? scaleSync.targetScale : -1.0f;
      }
      // Counts are returned between phases too, and the next EnterAnimation takes them again,
      // because invulnerability is set for each phase separately.
      GiveBackCounts();
      return;
    default:
      return;
  }
}

void TInteractionB::EnterState(int32_t newState) {
  switch (newState) {
    case kApproach:
      if (!Component() || !CharacterCanGoOn() || PlanApproach() < 0) Abort();
      return;
    case kOrient: {
      TKZNode node{-1, -1, -1};
      if (!Component() || !CharacterCanGoOn() || !LookUpBait(&node)) {
        Abort();
        return;
      }
      // Only the position snaps to the bait; the current rotation is kept and the queued turn
      // brings the character round.
      TKZTransform at = character->GetWorldTransform();
      at.position = baitLocation.position;
      character->SetWorldTransform(at, true);
      character->SetNode(node);
      // The bait orientation's Z axis.
      const TEQuaternion& q = baitLocation.orientation;
      TCStrikeTurnRequest turn;
      InitStrikeTurnRequest(&turn);
      // For the identity quaternion this gives (0, 0, 1); for a quarter turn about Y, with y = w =
      // 0.7071, it gives (1, 0, 0).
      turn.direction = {2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                        1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
      actionId = character->QueueTurnAction(turn);
      if (actionId < 0) {
        actionId = -1;
        Abort();
      }
      return;
    }
    case kLeadIn:
      EnterAnimation(0);
      return;
    case kLoop:
      EnterAnimation(1);
      return;
    case kLeadOut:
      EnterAnimation(2);
      return;
    // Reached from the lead-out. It passes straight on to kDone in the same call, so no later
    // event is needed to finish.
    case kSuccess:
      if (character && actionId != -1) character->QueueInterruptAction();
      actionId = -1;
      Finish();
      flags |= kFlagFinished;
      state = kDone;
      return;
    case kTerminated:
      interrupted = 1;
      Finish();
      Abort();
      return;
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      return;
  }
}

// Phases 0, 1 and 2 are lead-in, loop and lead-out; they index settings.states, offset the script
// event from 48 and are reported to the component as 1 to 3.
void TInteractionB::EnterAnimation(int32_t phase) {
  TCharacterInteractionCE* component = Component();
  if (!component || !CharacterCanGoOn()) {
    Terminate();
    return;
  }
  FireEvent(kEventLeadIn + phase);
  // An earlier interruption is judged again by each new phase. If all phases use mode 1, an
  // interrupted lead-in runs through loop and lead-out without playing them and reaches kSuccess,
  // where Finish still applies the interrupted result. On false the state has already changed, so
  // nothing more may be done here.
  if (interrupted && !HandleInterruption()) return;
  if (!interactingCounted) {
    interactingCounted = 1;
    ++character->interactionCount;
  }
  // Counted in cycles in timing mode 0, where -1 is endless, and in microseconds in modes 1 and 2.
  // The other phases pass 0.
  int64_t loopLength = 0;
  if (phase == 1) {
    const TInteractionLoopTiming& loop = component->settings.loop;
    if (!component->hasResource) {
      loopLength = 1;
    } else if (loop.timingMode == 0) {
      // Cycles; either negative: endless.
      loopLength = loop.minCycles < 0 || loop.maxCycles < 0
                       ? -1
                       : loop.minCycles + (loop.maxCycles > loop.minCycles
                                               ? RandomIndex(loop.maxCycles - loop.minCycles + 1)
                                               : 0);
    } else if (loop.timingMode == 1 || loop.timingMode == 2) {
      // With 1.5 s and 4 s the bounds are 1500000 and 4000000, and a random 0.5 gives 2750000. A
      // maximum not above the minimum gives the minimum.
      const int64_t low = LoopMicroseconds(loop.minDuration);
      const int64_t high = LoopMicroseconds(loop.maxDuration);
      loopLength = high > low ? low + static_cast<int64_t>(RandomUnit() * static_cast<double>(high - low)) : low;
    } else {
      loopLength = 1;
    }
  }
  int64_t length = 0;
  // The same animationVariant is handed over in all three phases, and `length` comes back for the
  // scale timing below.
  actionId = component->StartUserAnimation(character, phase, &animationVariant, &length, loopLength);
  if (actionId < 0) {
    actionId = -1;
    GiveBackCounts();
    Abort();
    return;
  }
  inAnimation = 1;
  component->SetPhase(phase + 1);
  const int64_t now = GetCurrentTime();
  if (scaleSync.synchronise) {
    // For a length of 2000000, a leadInEnd of 0.5 blends over the first second, while a
    // leadOutStart of 0.25 holds the target for 0.5 s and then blends back until the animation
    // ends.
    if (phase == 0) {
      scaleStart = now;
      scaleEnd = AddMicrosecondsSaturated(now, ClampedMicroseconds(static_cast<double>(length) * scaleSync.leadInEnd));
      scalingUp = 1;
    } else if (phase == 1) {
      character->scaleOverride = scaleSync.targetScale >= 0.0f ? scaleSync.targetScale : -1.0f;
    } else {
      scaleEnd = AddMicrosecondsSaturated(now, length);
      scaleStart = AddMicrosecondsSaturated(now, ClampedMicroseconds(static_cast<double>(length) * scaleSync.leadOutStart));
      scalingUp = 0;
    }
  }
  if (component->settings.states[phase].userBecomesInvulnerable && !invulnerableCounted) {
    invulnerableCounted = 1;
    ++character->lifeTracker.protectionCount;
  }
}

void TInteractionB::ScaleBlend(int64_t now) {
  // Before scaleStart the override stays as the previous phase left it, which holds the target
  // scale during the first part of the lead-out.
  if (!scaleSync.synchronise || !character || scaleStart < 0 || now < scaleStart) return;
  const double span = static_cast<double>(scaleEnd - scaleStart);
  // An empty span counts as complete, avoiding a division by zero. With start scale 1, target 2
  // and f = 0.25, scaling up gives 1.25 and scaling down 1.75.
  double f = span > 0.0 ? static_cast<double>(now - scaleStart) / span : 1.0;
  if (f > 1.0) f = 1.0;
  float value = 0.0f;
  if (scalingUp) {
    value = static_cast<float>(startScale * (1.0 - f) + scaleSync.targetScale * f);
  } else {
    // At the end of the way back the override is removed rather than set to startScale, so the
    // character's own scale applies again.
    if (f >= 1.0) {
      character->scaleOverride = -1.0f;
      return;
    }
    value = static_cast<float>(scaleSync.targetScale * (1.0 - f) + startScale * f);
  }
  character->scaleOverride = value < 0.0f ? -1.0f : value;
}

void TInteractionB::UpdateAnimation(bool blend) {
  // A time factor other than 1 counts as an interruption on every update; under mode 0 the
  // animation still carries on.
  if (character && character->GetTimeFactor() != 1.0f && !HandleInterruption()) return;
  if (!Component() || !CharacterCanGoOn()) {
    Terminate();
    return;
  }
  if (blend) ScaleBlend(GetCurrentTime());
}

void TInteractionB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  switch (state) {
    case kIdle:
      Abort();
      return;
    case kApproach: {
      if (!Component() || !CharacterCanGoOn() || interrupted) {
        // An interrupted walk is not cut short: the abort waits until the movement is idle.
        if (MovementCanBreakOff()) Abort();
        return;
      }
      TInteractionBait bait;
      const bool known = Component()->GetBaitLocation(&bait);
      const float dx = bait.position.x - baitLocation.position.x, dy = bait.position.y - baitLocation.position.y,
                  dz = bait.position.z - baitLocation.position.z;
      // Squared distances are compared, so the bait has moved once it is more than 0.25 from the
      // planned spot. An unknown bait counts as moved.
      const bool moved = !known || !baitKnown || dx * dx + dy * dy + dz * dz > 0.25f * 0.25f;
      // A new plan needs both the retry time and idle movement. Until then the current walk goes
      // on, and arriving still leads to kOrient, which looks the bait up afresh.
      if (moved && (approachRetryTime < 0 || now >= approachRetryTime) && MovementCanBreakOff()) {
        if (PlanApproach() < 0) Abort();
        return;
      }
      if (character->IsMovementIdle()) {
        TMovementController* controller = character->movementController.get();
        // Idle movement alone does not prove arrival; a walk that ended elsewhere aborts.
        if (controller && controller->arrived)
          SetState(kOrient);
        else
          Abort();
      }
      return;
    }
    case kOrient:
      if (!Component() || !CharacterCanGoOn() || interrupted) Abort();
      return;
    case kLeadIn:
    case kLeadOut:
      UpdateAnimation(true);
      return;
    case kLoop:
      UpdateAnimation(false);
      return;
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      return;
  }
}

// False means that the state was changed or ended here and the caller must return at once; true
// means it may continue, though `interrupted` stays set.
bool TInteractionB::HandleInterruption() {
  interrupted = 1;
  switch (state) {
    case kIdle:
    case kOrient:
      inAnimation = 0;
      Abort();
      return false;
    case kApproach:
      inAnimation = 0;
      if (MovementCanBreakOff()) {
        Abort();
        return false;
      }
      return true;
    case kLeadIn:
    case kLoop:
    case kLeadOut: {
      inAnimation = 1;
      TCharacterInteractionCE* component = Component();
      if (!component) {
        Terminate();
        return false;
      }
      // States 3 to 5 map to phases 0 to 2. Mode 0 plays on, 1 skips to the next state and 2
      // terminates. Any other value, including the -1 used without a resource, aborts and calls
      // Kill on the character.
      const int32_t mode = component->hasResource ? component->settings.states[state - kLeadIn].handlingMode : -1;
      if (mode == 0) return true;
      if (mode == 1) {
        SetState(state + 1);
        return false;
      }
      if (mode == 2) {
        Terminate();
        return false;
      }
      Abort();
      if (character) character->Kill();
      return false;
    }
    case kSuccess:
    case kTerminated:
      inAnimation = 1;
      return true;
    default:
      return true;
  }
}

int32_t TInteractionB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Events of other actions, such as one already replaced, are ignored.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    // Cleared before SetState, so that ExitState does not queue an interrupt against the action
    // that has just ended.
    actionId = -1;
    if (flags & kFlagStopRequested) {
      Abort();
      return event.kind;
    }
    switch (state) {
      // The walk's end is judged by Update from the movement controller, not by this event.
      case kApproach:
        break;
      case kOrient:
      case kLeadIn:
      case kLoop:
      case kLeadOut:
        // Relies on the order of the State values: 2 to 3, 4, 5 and then 6, which is kSuccess.
        SetState(state + 1);
        break;
      case kSuccess:
        flags |= kFlagFinished;
        state = kDone;
        break;
      case kDone:
        flags |= kFlagFinished;
        break;
      case kTerminated:
        Abort();
        if (character) character->Kill();
        break;
      default:
        Abort();
        break;
    }
  } else if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
    switch (state) {
      case kApproach:
        break;
      case kLeadIn:
      case kLoop:
      case kLeadOut:
        // A failed animation ends as an interrupted use with its termination applied, while a
        // failed turn falls to the default and just aborts.
        Terminate();
        break;
      case kSuccess:
      case kTerminated:
        Abort();
        if (character) character->Kill();
        break;
      case kDone:
        flags |= kFlagFinished;
        break;
      default:
        Abort();
        break;
    }
  }
  return event.kind;
}

// Appends without clearing the list or removing duplicates; null items are skipped, and a
// behaviour of another class or one without a resolved set adds nothing.
void ListInteractionTypes(TCBehavior* behavior, TEIntList* types) {
  if (!behavior || !types || !behavior->IsKindOf(TInteractionB::kClassId)) return;
  const TCBehaviorResource* own = behavior->resource;
  if (!own || !own->IsKindOf(TInteractionBR::kClassId)) return;
  const auto* set = static_cast<const TInteractionTypeSet*>(static_cast<const TInteractionBR*>(own)->typeSet.target);
  if (!set) return;
  for (int32_t i = 0; i < set->items.GetCount(); ++i)
    if (const auto* item = static_cast<const TInteractionTypeSetItem*>(set->items.GetItem(i)))
      types->Add(item->interactionType.id);
}
