/*
 * Runs a subdued character through a chain of states: falling to its knees, kneeling while the
 * effect lasts, waiting for carriers, being carried, and finally becoming enslaved or standing up.
 * Two sources drive the chain: Step, called from Update, watches timers, carriers and death, while
 * HandleEvent reports the end of the running action. Both go through SetState, which leaves the
 * old state before it starts the next action. The transportable object, its event receiver and the
 * parked count belong together and are given back by RemoveTransportable. A small follow behaviour
 * at the end picks the nearest matching avatar to walk to.
 */
#include "game/Behaviors/Reactions/SubduedBehavior.h"

#include <utility>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace subduedbehavior {

// Seconds as microseconds, saturated; NaN and 0 or less give 0.
int64_t WindowMicroseconds(float seconds) { return seconds > 0.0f ? MicrosecondsFromSeconds(seconds) : 0; }

}  // namespace subduedbehavior

// ---- The resource ---------------------------------------------------------------------

void TSubduedBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // The defaults 4.0 and 3.0 appear again in the behaviour as fallbacks for a missing resource, so
  // a change here has to be repeated there.
  stream->SerializeFloatDefault(transportableWindow, 4.0f, 70);
  stream->SerializeEmbedded(&transportable, this, 71);
  stream->SerializeFloatDefault(standupDelay, 3.0f, 72);
  stream->SerializeEmbedded(&onBecomeEnslavedScript, this, 73);
  stream->SerializeIntDefault(becomeEnslavedMode, kModeEnslave, 74);
}

void TSubduedBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  static constexpr const char* kWindow = "Transportable Window Duration (>= 0.0) (s)";
  answer.Float(kWindow,
               "How long the minion have got to start transporting the character once the avatar stops casting the "
               "subdue spell.",
               &transportableWindow);
  // The negated comparison also catches NaN, which a plain "<= 0" would let through; -1.5 and NaN
  // both become 0.
  if (answer.IsSetOf(kWindow) && !(transportableWindow > 0.0f)) transportableWindow = 0.0f;
  static constexpr const char* kStandup = "Standup Delay (>= 0.0) (s)";
  answer.Float(kStandup,
               "How long the character should wait with standing up when its dropped/released by the minions for "
               "some reason.",
               &standupDelay);
  if (answer.IsSetOf(kStandup) && !(standupDelay > 0.0f)) standupDelay = 0.0f;
  answer.Member("Transportable",
                "This is the transportable object that will be spawned in order to make the minions carry the "
                "character around.",
                kPropertyTypeLinkGroup, &transportable);
  answer.Member("Behavior OnBecomeEnslaved Script",
                "This script is executed when character has become enslaved (will be triggered at the end of the "
                "Become Enslaved animation).",
                kPropertyTypeScript, &onBecomeEnslavedScript);
  answer.Enum("Become Enslaved Mode", "How the 'become enslaved' script trigger should fire.",
              kPropertyTypeEnslavedMode, &becomeEnslavedMode);
}

void TSubduedBR::CreateBehavior(TERef& out) { TECreateObject<TSubduedB>(out); }

void TSubduedBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  // Without a kind or library the link is still attached, but with null for both manager and
  // library. ReleaseLinks undoes this in reverse, detaching before the base releases its links.
  transportable.Attach(this, library ? library->GetManager() : nullptr, library);
}

void TSubduedBR::ReleaseLinks() {
  transportable.Detach();
  TCBehaviorResource::ReleaseLinks();
}

void TTOEEventReceiverSubduedB::OnDelivered() {
  // The receiver is counted separately and may outlive the behaviour, which clears this pointer
  // when it lets go; a late delivery then does nothing.
  if (behavior) behavior->OnDelivered();
}

// ---- The behaviour --------------------------------------------------------------------

TSubduedB::~TSubduedB() {
  // The character may be going too: only what this behaviour holds is let
  // go (a stop gave back the parked count before).
  if (auto* own_receiver = receiver.As<TTOEEventReceiverSubduedB>()) own_receiver->behavior = nullptr;
  // Unregistering comes while both references still hold. The object itself is not taken out of
  // the world here; RemoveTransportable does that on a stop.
  if (auto* object = transportable.As<TTransportableOE>()) object->UnregisterEventReceiver(receiver.As<TTOEEventReceiverSubduedB>());
  receiver.ReleaseRef();
  transportable.ReleaseRef();
}

const TSubduedBR* TSubduedB::Own() const {
  // Null for a missing resource or one of another kind, so callers carry their own default values.
  return resource && resource->IsKindOf(TSubduedBR::kClassId) ? static_cast<const TSubduedBR*>(resource) : nullptr;
}

bool TSubduedB::IsHeld() const { return character && (character->stateFlags & TCharacterE::kStateAttached); }

// A missing character counts as dead, which lets the state code treat both cases alike.
bool TSubduedB::IsCharacterDead() const { return !character || character->IsDead(); }

bool TSubduedB::IsApplicable() {
  if (!character || character->playerEnslaved) return false;
  if (!character->effects.IsActiveExact(TCSubdueDE::kClassId)) return false;
  return !IsHeld();
}

bool TSubduedB::CanStart() {
  if (TestCondition()) return true;
  // A failed condition does more than refuse: the behaviour is marked finished and failed, and the
  // delay is set.
  EndFailed();
  delay = kCanStartDelay;
  return false;
}

int32_t TSubduedB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0 || !character) return -1;
  if (IsHeld()) return -1;
  subdueWord = 1;
  // If the first action is refused, StartPhase has already ended the behaviour as failed, yet
  // Start still returns 0; the finished flag carries that outcome.
  SetState(kFallingOntoKnees);
  if (IsCharacterSpeaking(character)) StopSpeechOf(character);
  return 0;
}

// The transportable, its receiver and the parked lock are not touched here, so RemoveTransportable
// has to run first, as it does in Stop.
void TSubduedB::ResetMembers() {
  subduedState = kNotStarted;
  actionId = -1;
  failed = 0;
  windowTimer = 0;
  groundTimer = 0;
  priority = kResetPriority;
  delivered = 0;
  subdueWord = 0;
}

void TSubduedB::Stop() {
  if (actionId >= 0 && character) character->QueueInterruptAction();
  actionId = -1;
  // Runs before the base stop because lowering the parked count still needs the character.
  RemoveTransportable();
  TCBehavior::Stop();
  ResetMembers();
}

void TSubduedB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  priority = subduedState >= kNotStarted && subduedState <= kDone ? kPriority : 0;
}

void TSubduedB::LeaveState() {
  // Nothing runs before the start or after the end, so there is no action to interrupt in those
  // two states.
  if (subduedState == kNotStarted || subduedState == kDone) return;
  if (actionId >= 0 && character) character->QueueInterruptAction();
  // Forgetting the id makes HandleEvent ignore whatever the interrupted action still reports, so
  // an old action cannot push the new state onward.
  actionId = -1;
  if (subduedState == kCarried) {
    const TSubduedBR* own = Own();
    windowTimer = subduedbehavior::WindowMicroseconds(own ? own->transportableWindow : 4.0f);
  }
}

void TSubduedB::EndFailed() {
  flags |= kFlagFinished;
  failed = 1;
  // LeaveState still needs the old state to know whether to interrupt, so kDone is written after
  // it. The transportable stays where it is; Stop takes out whatever is left.
  LeaveState();
  subduedState = kDone;
}

void TSubduedB::StartPhase(int32_t phase) {
  actionId = character ? character->StartSubduedAction(phase) : -1;
  // A refused action ends the whole behaviour, so the state may be kDone when this returns. Code
  // that goes on after StartPhase has to check for that.
  if (actionId < 0) {
    actionId = -1;
    EndFailed();
  }
}

void TSubduedB::StartStandUpAction() {
  actionId = character ? character->StartStandUp() : -1;
  if (actionId < 0) {
    actionId = -1;
    EndFailed();
  }
}

void TSubduedB::SetState(int32_t state) {
  LeaveState();
  // Written before the new action starts, since a refusal sets the state to kDone and a later
  // assignment would overwrite that.
  subduedState = state;
  const TSubduedBR* own = Own();
  switch (state) {
    case kFallingOntoKnees:
      StartPhase(1);
      return;
    case kKneelingSlowed:
      windowTimer = -1;
      StartPhase(2);
      if (character) character->characterState = kCharacterStateKneeling;
      return;
    case kKneelingTransportable:
      // The window starts here, when the effect has ended, and counts in microseconds: 4.0 seconds
      // become 4000000.
      windowTimer = subduedbehavior::WindowMicroseconds(own ? own->transportableWindow : 4.0f);
      StartPhase(3);
      // A refused kneeling action has already moved the state to kDone; spawning a transportable
      // then would leave an object for a behaviour that is over.
      if (subduedState == kKneelingTransportable) EnterTransportable();
      return;
    case kStandingUpFromKneeling:
      RemoveTransportable();
      StartStandUpAction();
      return;
    case kCollapsingForward:
      StartPhase(4);
      if (character) character->characterState = kCharacterStateCollapsed;
      return;
    case kLyingGrounded:
    case kWaitingForCarriers:
      // Lying and waiting share one action phase; they differ in which timer runs and what Step
      // looks for.
      StartPhase(6);
      return;
    case kCarried:
      StartPhase(7);
      return;
    case kStandingUpAfterTransport:
      StartStandUpAction();
      return;
    case kBecomingEnslaved:
      StartPhase(8);
      return;
    case kDone:
      flags |= kFlagFinished;
      return;
    default:
      EndFailed();
      // A state outside the known ones is treated as beyond recovery: the behaviour fails and the
      // character is killed. Step and ActionDone do the same for values they cannot handle.
      if (character) character->Kill();
      return;
  }
}

void TSubduedB::RunBecomeEnslavedScript() {
  if (!character) return;
  const TSubduedBR* own = Own();
  TKZWorld* world = character->GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (scripts && own) {
    uint8_t result = 0;
    const TKZScriptOrigin origin{TKZScriptOrigin::kResource, kBecomeEnslavedLabel, {0, 0}};
    scripts->ExecuteScript(character, const_cast<TKZScriptData*>(&own->onBecomeEnslavedScript), &result, character,
                           &origin);
  }
  // Fires even when no script manager or resource was found, so listeners do not depend on a
  // script having run.
  character->FireScriptEvent(kEventBecomeEnslaved, nullptr);
}

void TSubduedB::EnterTransportable() {
  const TSubduedBR* own = Own();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!IsGlobalSubduedCarryingAllowed(world) || !own || !const_cast<TTransportableOLinkR&>(own->transportable).GetResource()) {
    // Where carrying is not allowed or no object is configured, the script runs at once and the
    // character goes on kneeling. With no transportable to attach to, Step simply lets the window
    // run out and has it stand up.
    RunBecomeEnslavedScript();
    return;
  }
  if (SpawnTransportable() < 0) EndFailed();
}

int32_t TSubduedB::SpawnTransportable() {
  // Clearing an earlier object first keeps at most one in use and resets the parked lock, so the
  // count below is raised once per object.
  RemoveTransportable();
  const TSubduedBR* own = Own();
  TEResource* target = own ? const_cast<TTransportableOLinkR&>(own->transportable).GetResource() : nullptr;
  if (!target || !target->IsKindOf(TTransportableOR::kClassId) || !character) return -1;
  // Negative coordinates mean the character is on no grid node, and the object is placed on the
  // character's node.
  if (character->nodeX < 0 || character->nodeZ < 0) return -2;
  TKZWorld* world = character->GetEntityWorld();
  if (!world) return -3;
  TERef made;
  if (const HRESULT spawned = static_cast<TTransportableOR*>(target)->SpawnEntity(made); spawned < 0) return -1;
  auto* object = made.As<TTransportableOE>();
  if (!object) return -1;
  TCSpawnRequest request;
  InitSpawnRequest(&request);
  const TKZTransform& at = character->GetWorldTransform();
  request.position = at.position;
  request.rotation = at.rotation;
  request.node = character->GetNode();
  if (const int32_t placed = PlaceEntityInWorld(world, &request, object); placed < 0) return placed;
  // Kept only once placing has succeeded, so the early returns above leave nothing for
  // RemoveTransportable to undo.
  transportable = object;
  object->SetLoad(character);
  TERef made_receiver;
  TECreateObject<TTOEEventReceiverSubduedB>(made_receiver);
  if (auto* own_receiver = made_receiver.As<TTOEEventReceiverSubduedB>()) {
    own_receiver->behavior = this;
    object->RegisterEventReceiver(own_receiver);
    receiver = own_receiver;
  }
  if (!parkedLock) {
    // The lock pairs one raise with one lower, however often RemoveTransportable is called
    // afterwards.
    parkedLock = 1;
    character->RaiseParkedCount();
  }
  return 0;
}

void TSubduedB::RemoveTransportable() {
  // Taken out first: a stop reached from the removal finds nothing left.
  TERef held = std::move(transportable);
  TERef told = std::move(receiver);
  auto* own_receiver = told.As<TTOEEventReceiverSubduedB>();
  // Cut off before the load is dropped, so nothing the object reports during its removal can reach
  // this behaviour.
  if (own_receiver) own_receiver->behavior = nullptr;
  if (parkedLock) {
    parkedLock = 0;
    if (character) character->LowerParkedCount();
  }
  auto* object = held.As<TTransportableOE>();
  // The parked count has been given back by now, which is why a missing object may end the call
  // only here.
  if (!object) return;
  object->SetLoad(nullptr);
  object->UnregisterEventReceiver(own_receiver);
  if (TKZWorld* world = object->GetEntityWorld()) world->GetEntityManager().GetRoot().RemoveEntity(object);
}

void TSubduedB::Update(int64_t now, int64_t elapsed) {
  UpdatePriority(now, elapsed);
  if (TTransportableOE* object = GetTransportable(); object && character) {
    const TKZTransform at = object->GetWorldTransform();
    // The character is moved along with its object before Step, which may remove that object. The
    // node follows only while the character is not attached and the object has a valid one.
    character->SetWorldTransform(at, true);
    if (!IsHeld() && object->nodeX >= 0) character->SetNode(object->GetNode());
  }
  Step(elapsed);
}

void TSubduedB::Step(int64_t elapsed) {
  const bool stopRequested = (flags & kFlagStopRequested) != 0;
  const bool dead = IsCharacterDead();
  const TSubduedBR* own = Own();
  switch (subduedState) {
    case kFallingOntoKnees:
      if (dead || IsHeld()) return EndFailed();
      if (stopRequested) SetState(kStandingUpFromKneeling);
      return;
    case kKneelingSlowed:
      if (dead || IsHeld()) return EndFailed();
      if (stopRequested) return SetState(kStandingUpFromKneeling);
      // The end of the effect, not a timer, leads on from here; the kneeling action finishing or
      // failing changes nothing.
      if (!character->effects.IsActiveExact(TCSubdueDE::kClassId)) SetState(kKneelingTransportable);
      return;
    case kKneelingTransportable: {
      if (IsHeld()) {
        RemoveTransportable();
        return EndFailed();
      }
      if (!stopRequested && !dead) {
        TTransportableOE* object = GetTransportable();
        // The first carrier point being taken is enough to make the character collapse; it does
        // not wait for a full set of carriers.
        if (object && object->IsAttachPointTaken(TTransportableOE::kFirstCarrierPoint))
          return SetState(kCollapsingForward);
        // With 4000000 left and updates of 250000, the sixteenth update reaches 0 and the
        // character stands up.
        windowTimer -= elapsed;
        if (windowTimer > 0) return;
      }
      RemoveTransportable();
      SetState(kStandingUpFromKneeling);
      return;
    }
    case kStandingUpFromKneeling:
      if (IsHeld()) return EndFailed();
      if (actionId < 0) StartStandUpAction();
      return;
    case kCollapsingForward:
      if (IsHeld() || dead) {
        RemoveTransportable();
        return EndFailed();
      }
      if (!stopRequested) {
        // The window is carried over from kneeling and not refilled: if the first carrier came
        // after 1.5 of 4 seconds, 2.5 seconds remain for collapsing and lying together.
        windowTimer -= elapsed;
        if (windowTimer > 0) return;
      }
      RemoveTransportable();
      SetState(kStandingUpAfterTransport);
      return;
    case kLyingGrounded: {
      if (IsHeld()) {
        RemoveTransportable();
        return EndFailed();
      }
      if (stopRequested || dead) {
        RemoveTransportable();
        return SetState(kStandingUpAfterTransport);
      }
      TTransportableOE* object = GetTransportable();
      if (object && object->carrierCount > 0) return SetState(kWaitingForCarriers);
      windowTimer -= elapsed;
      if (windowTimer <= 0) {
        RemoveTransportable();
        return SetState(kStandingUpFromKneeling);
      }
      // The lying action may end before the window does; ActionDone then merely clears the id, and
      // this starts the phase again.
      if (actionId < 0) StartPhase(6);
      return;
    }
    case kWaitingForCarriers: {
      TTransportableOE* object = GetTransportable();
      if (dead) {
        if (object) object->ResetMove();
        RemoveTransportable();
        return EndFailed();
      }
      if (!object || object->IsNotCarried()) {
        // An object set down after delivery is the successful end, so this is tested before the
        // ground timer, which is meant for a dropped character.
        if (delivered) {
          RemoveTransportable();
          return SetState(kBecomingEnslaved);
        }
        // On the first wait this timer holds what was left of the window when the collapse ended;
        // after a drop it holds the stand-up delay.
        groundTimer -= elapsed;
        if (groundTimer > 0) {
          if (actionId < 0) StartPhase(6);
          return;
        }
        RemoveTransportable();
        return SetState(kStandingUpAfterTransport);
      }
      SetState(kCarried);
      return;
    }
    case kCarried: {
      TTransportableOE* object = GetTransportable();
      // Resetting the move is the first half of handling a death in transit. Once the object is no
      // longer carried, the state falls back to waiting, and there the dead branch removes the
      // object and ends the behaviour.
      if (dead && object) object->ResetMove();
      const bool carried = object && object->IsInWorld() && !object->IsNotCarried();
      if (!delivered && carried) {
        if (actionId < 0) StartPhase(7);
        return;
      }
      if (!delivered) {
        // Set ahead of the state change, since the waiting state starts no timer of its own; a
        // delay of 3.0 gives the carriers 3000000 microseconds to pick the character up again.
        groundTimer = subduedbehavior::WindowMicroseconds(own ? own->standupDelay : 3.0f);
        return SetState(kWaitingForCarriers);
      }
      RemoveTransportable();
      SetState(kBecomingEnslaved);
      return;
    }
    case kStandingUpAfterTransport:
      // ActionDone has no case for this state and just clears the id, so the finished stand-up is
      // noticed here on the next update.
      if (actionId < 0) SetState(kBecomingEnslaved);
      return;
    case kBecomingEnslaved:
    case kDone:
    case kNotStarted:
      return;
    default:
      EndFailed();
      if (character) character->Kill();
      return;
  }
}

void TSubduedB::ActionDone() {
  // Cleared first, otherwise LeaveState would interrupt an action that has already finished.
  actionId = -1;
  // After a stop request the character may finish standing up, but the behaviour then ends as
  // failed and never goes on to becoming enslaved.
  if (flags & kFlagStopRequested) return EndFailed();
  const TSubduedBR* own = Own();
  switch (subduedState) {
    case kFallingOntoKnees:
      if (IsHeld()) return EndFailed();
      return SetState(kKneelingSlowed);
    case kStandingUpFromKneeling: {
      const int32_t mode = own ? own->becomeEnslavedMode : TSubduedBR::kModeEnslave;
      if (mode == TSubduedBR::kModeEnslave) return SetState(kBecomingEnslaved);
      if (mode == TSubduedBR::kModeStandUp) return SetState(kDone);
      EndFailed();
      if (character) character->Kill();
      return;
    }
    case kBecomingEnslaved:
      return SetState(kDone);
    case kCollapsingForward:
      if (IsHeld()) return EndFailed();
      if (!IsCharacterDead()) {
        // The unused part of the window is handed to the ground timer, while the window itself
        // keeps running during the lying state.
        groundTimer = windowTimer > 0 ? windowTimer : 0;
        return SetState(kLyingGrounded);
      }
      return SetState(kStandingUpAfterTransport);
    default:
      return;
  }
}

void TSubduedB::ActionFailed() {
  actionId = -1;
  switch (subduedState) {
    // The kneeling states live on their effect and timer, so losing the animation does not end
    // them.
    case kKneelingSlowed:
    case kKneelingTransportable:
    case kDone:
      return;
    case kCollapsingForward:
      if (IsHeld()) return EndFailed();
      return SetState(kStandingUpAfterTransport);
    case kLyingGrounded:
      if (!IsCharacterDead() && !IsHeld()) {
        if (flags & kFlagStopRequested) SetState(kStandingUpAfterTransport);
        return;
      }
      RemoveTransportable();
      return EndFailed();
    case kWaitingForCarriers:
    case kCarried:
      // A living character stays in its state, and Step starts the missing action again on the
      // next update.
      if (IsCharacterDead()) {
        RemoveTransportable();
        EndFailed();
      }
      return;
    default:
      return EndFailed();
  }
}

int32_t TSubduedB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Reports for other actions are dropped, including late ones for an action that LeaveState
  // interrupted, because its id is no longer stored.
  if (actionId < 0 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) ActionFailed();
  if (event.kind == TCBehaviorEvent::kActionSucceeded) ActionDone();
  return event.kind;
}

void TSubduedB::RequestStop(TCBehavior* next) {
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  const bool dead = IsCharacterDead();
  const bool gone = dead || IsHeld();
  switch (subduedState) {
    case kFallingOntoKnees:
    case kKneelingSlowed:
    case kKneelingTransportable:
      if (gone)
        EndFailed();
      else
        SetState(kStandingUpFromKneeling);
      break;
    case kStandingUpFromKneeling:
      if (gone) EndFailed();
      // The stand-up already running is left to finish; the recorded request makes ActionDone end
      // the behaviour afterwards.
      break;
    case kCollapsingForward:
    case kLyingGrounded:
      if (!gone)
        SetState(kStandingUpAfterTransport);
      else
        EndFailed();
      break;
    case kWaitingForCarriers:
      if (gone) {
        EndFailed();
        break;
      }
      // Once delivered, the request is refused outright without being recorded, so the chain can
      // run on to becoming enslaved. The carried state and the two after it refuse in the same
      // way.
      if (delivered) return;
      SetState(kStandingUpAfterTransport);
      break;
    case kCarried:
    case kStandingUpAfterTransport:
    case kBecomingEnslaved:
      return;
    default:
      break;
  }
  TCBehavior::RequestStop(next);
}

// ---- The enslaved follow --------------------------------------------------------------

void TSubduedFollowBR::CreateBehavior(TERef& out) { TECreateObject<TSubduedFollowB>(out); }

void TSubduedFollowB::FindTarget(TMoveTarget* out) {
  if (!out) return;
  // Cleared before any early return, so without a suitable avatar the caller gets an empty target
  // and not an old one.
  ClearMoveTarget(out);
  if (!character) return;
  TKZWorld* world = character->GetEntityWorld();
  const TBehaviorWorldServices& services = GetBehaviorWorldServices();
  const int32_t count = world && services.playerCount ? services.playerCount(world) : 0;
  const TEVector3 at = character->GetWorldTransform().position;
  TCharacterE* nearest = nullptr;
  float best = 0.0f;
  for (int32_t i = 0; i < count && services.playerAvatar; ++i) {
    TCharacterE* avatar = services.playerAvatar(world, i);
    if (!avatar || !avatar->IsKindOf(TAvatarE::kClassId) || character->GetHostility(avatar) != 1) continue;
    const TEVector3 p = avatar->GetWorldTransform().position;
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    const float d = dx * dx + dy * dy + dz * dz;
    // A later candidate wins a tie.
    if (!nearest || d <= best) {
      nearest = avatar;
      best = d;
    }
  }
  if (!nearest) return;
  const float stop = GetStopRange(nearest);
  // Both sides are squared, which saves a root. With a stop range of 2, an avatar 1.5 away gives
  // 2.25 < 4 and no target, while one exactly 2 away still gets one.
  if (best < stop * stop) return;
  SetMoveTargetPosition(nearest->GetWorldTransform().position, nearest->GetNode(), out);
}

int32_t TSubduedFollowB::Start(TCharacterE* owner) {
  const int32_t started = TTargetB::Start(owner);
  // Positive results of the base are flattened to 0; failures pass through unchanged.
  return started < 0 ? started : 0;
}
