/*
 * Wraps a character held by a web effect in a spawned cocoon object and keeps a looping animation
 * playing on it until the web lets go. Start enters the wrapping state; Update counts cocoonTimer
 * down and moves on through holding and releasing to ended, while SetCocoonState does the work of
 * entering each state. HandleEvent replaces a loop that ended by itself. Stop gives up the two
 * things these steps share, the cocoon reference and the loop's action number.
 */
#include "game/Behaviors/Core/WebCocoonedBehavior.h"

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Objects/States/WebCocoon.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

// ---------------------------------------------------------------------------
// The resource.

void TWebCocoonedBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeEmbedded(&cocoonObject, this, 70);
  stream->SerializeFloatDefault(scaleModifier, 1.0f, 71);
}

void TWebCocoonedBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Web Cocoon Object",
                "This is the web cocoon object that will be spawned in order to make the character look like it is "
                "stuck in a cocoon of spider webbing.",
                kPropertyTypeLinkGroup, &cocoonObject);
  answer.Float("Web Cocoon Scale Modifier (>= 0.0)",
               "The default scale of the web cocoon will match that of the character. If you want you can use this "
               "modifier to apply a re-scalling (it will be multiplied to the character's scale).",
               &scaleModifier);
  // The negated test also catches NaN, which a plain "less than 0" would let through: -2.0 and NaN
  // both store 0.0.
  if (answer.IsSet() && !(scaleModifier > 0.0f)) scaleModifier = 0.0f;
}

void TWebCocoonedBR::CreateBehavior(TERef& out) { TECreateObject<TWebCocoonedB>(out); }

void TWebCocoonedBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  cocoonObject.Attach(this, library ? library->GetManager() : nullptr, library);
}

void TWebCocoonedBR::ReleaseLinks() {
  cocoonObject.Detach();
  TCBehaviorResource::ReleaseLinks();
}

// ---------------------------------------------------------------------------
// The behaviour.

TWebCocoonedB::~TWebCocoonedB() { cocoon.ReleaseRef(); }

const TWebCocoonedBR* TWebCocoonedB::Own() const {
  return resource && resource->IsKindOf(TWebCocoonedBR::kClassId) ? static_cast<const TWebCocoonedBR*>(resource)
                                                                   : nullptr;
}

TWebCocoonOE* TWebCocoonedB::Cocoon() const { return cocoon.As<TWebCocoonOE>(); }

// An effect that is present but no longer holding counts as no web, so release begins when the
// flag drops, even if the effect itself is still on the character.
TCWebbedDE* TWebCocoonedB::HoldingWeb() const {
  if (!character) return nullptr;
  auto* web = static_cast<TCWebbedDE*>(character->effects.FindExact(TCWebbedDE::kClassId));
  return web && web->holding ? web : nullptr;
}

bool TWebCocoonedB::IsApplicable() { return character && !character->IsDead() && HoldingWeb(); }

bool TWebCocoonedB::MustRelease() const { return !character || character->IsDead() || !HoldingWeb(); }

void TWebCocoonedB::StartLoop() {
  if (character) actionId = character->PlayStateAnimation(kLoopAnimation, true);
}

void TWebCocoonedB::RestartLoopIfNone() {
  if (actionId == -1) StartLoop();
}

// The number is forgotten even when nothing is interrupted, so a late end event of the old loop no
// longer matches in HandleEvent and cannot start a second one.
void TWebCocoonedB::InterruptLoop() {
  if (character && actionId != -1) character->QueueInterruptAction();
  actionId = -1;
}

// A cocoon that fails to spawn does not fail the start: the result is still 0, with the state
// already kEnded and the finished flag set.
int32_t TWebCocoonedB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  SetCocoonState(kWrapping);
  return 0;
}

void TWebCocoonedB::Stop() {
  InterruptLoop();
  RemoveCocoon();
  TCBehavior::Stop();
  // Back to kNone so that the next Start's change to kWrapping is not dropped by SetCocoonState as
  // a change to the same state.
  cocoonState = kNone;
  actionId = -1;
  cocoonTimer = 0;
}

// Only a dead character lets a stop request through; a living one stays cocooned until the web or
// the timers end it. A repeated request does nothing.
void TWebCocoonedB::RequestStop(TCBehavior* next) {
  (void)next;
  if ((flags & kFlagStopRequested) || !character || !character->IsDead()) return;
  flags |= kFlagFinished;
  SetCocoonState(kEnded);
  NoteStopRequest();
}

void TWebCocoonedB::EndCocoon() {
  flags |= kFlagFinished;
  SetCocoonState(kEnded);
}

// Entering the current state again is a no-op. Leaving wrapping or releasing interrupts the loop,
// while going from holding to releasing lets it play on. The new state is stored before its entry
// work, because that work may call this method again.
void TWebCocoonedB::SetCocoonState(int32_t state) {
  if (cocoonState == state) return;
  if (cocoonState == kWrapping || cocoonState == kReleasing) InterruptLoop();
  cocoonState = state;
  TWebCocoonOE* object = nullptr;
  switch (state) {
    case kWrapping:
      if (SpawnCocoon() < 0) {
        EndCocoon();
        return;
      }
      // Needs no null test: a spawn that did not fail has just stored its object in cocoon.
      object = Cocoon();
      object->SetAnimState(TWebCocoonOE::kWrap);
      cocoonTimer = object->GetStateDuration();
      RestartLoopIfNone();
      return;
    case kHolding: {
      const TCWebbedDE* web = HoldingWeb();
      object = Cocoon();
      int64_t hold = 0;
      if (web)
        hold = AddMicrosecondsSaturated(web->holdTime, static_cast<int64_t>(web->stateNumber) * 1000000);
      else
        hold = -1000000;  // a spent web
      // The release animation is taken out of the hold, so that it finishes about when the hold
      // runs out. With a holdTime of 3000000, a stateNumber of 2 and a release of 1500000, the
      // timer is 3000000 + 2000000 - 1500000 = 3500000 microseconds.
      cocoonTimer = AddMicrosecondsSaturated(hold, object ? -object->GetReleaseAnimationLength() : 0);
      if (cocoonTimer <= 0) {
        SetCocoonState(kReleasing);
        return;
      }
      if (object) object->SetAnimState(TWebCocoonOE::kHold);
      return;
    }
    case kReleasing:
      object = Cocoon();
      if (object) object->SetAnimState(TWebCocoonOE::kRelease);
      // Without a cocoon there is no release to wait for, and the next Update ends the behaviour.
      cocoonTimer = object ? object->GetStateDuration() : 0;
      return;
    case kEnded:
      flags |= kFlagFinished;
      return;
    default:
      flags |= kFlagFinished;
      cocoonState = kEnded;
      return;
  }
}

void TWebCocoonedB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  switch (cocoonState) {
    case kWrapping:
      // Asked before the countdown, so a lost web or a death cuts wrapping short and skips
      // holding. Releasing no longer asks and runs out its timer.
      if (MustRelease()) {
        SetCocoonState(kReleasing);
        return;
      }
      cocoonTimer = AddMicrosecondsSaturated(cocoonTimer, -elapsed);
      if (cocoonTimer <= 0)
        SetCocoonState(kHolding);
      else
        RestartLoopIfNone();
      return;
    case kHolding:
      if (MustRelease()) {
        SetCocoonState(kReleasing);
        return;
      }
      cocoonTimer = AddMicrosecondsSaturated(cocoonTimer, -elapsed);
      if (cocoonTimer <= 0)
        SetCocoonState(kReleasing);
      else
        RestartLoopIfNone();
      return;
    case kReleasing:
      cocoonTimer = AddMicrosecondsSaturated(cocoonTimer, -elapsed);
      if (cocoonTimer <= 0)
        EndCocoon();
      else
        RestartLoopIfNone();
      return;
    case kEnded:
      EndCocoon();
      return;
    default:
      EndCocoon();
      return;
  }
}

int32_t TWebCocoonedB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind != TCBehaviorEvent::kActionSucceeded && event.kind != TCBehaviorEvent::kActionFailed)
    return event.kind;
  // Cleared first, so that an EndCocoon below finds no loop and queues no interrupt for an action
  // that is already over.
  actionId = -1;
  if (event.kind == TCBehaviorEvent::kActionSucceeded && (flags & kFlagStopRequested)) {
    EndCocoon();
    return event.kind;
  }
  if (cocoonState >= kWrapping && cocoonState <= kReleasing)
    StartLoop();
  else
    EndCocoon();
  return event.kind;
}

int32_t TWebCocoonedB::SpawnCocoon() {
  RemoveCocoon();
  const TWebCocoonedBR* own = Own();
  TEResource* target = own ? const_cast<TWebCocoonOLinkR&>(own->cocoonObject).GetResource() : nullptr;
  if (!target || !target->IsKindOf(TWebCocoonOR::kClassId) || !character) return kNoCocoonObject;
  TERef made;
  if (const HRESULT spawned = static_cast<TWebCocoonOR*>(target)->SpawnEntity(made); spawned < 0) return spawned;
  auto* object = made.As<TWebCocoonOE>();
  if (!object) return kNoCocoonEntity;
  TCSpawnRequest request;
  InitSpawnRequest(&request);
  const TKZTransform& at = character->GetWorldTransform();
  request.position = at.position;
  request.rotation = at.rotation;
  request.node = character->GetNode();
  if (const int32_t placed = PlaceEntityInWorld(character->GetEntityWorld(), &request, object); placed < 0)
    return placed;
  // Kept only once it is placed in the world; every earlier failure leaves cocoon empty.
  cocoon = object;
  object->SetVictim(character, own->scaleModifier);
  return 0;
}

void TWebCocoonedB::RemoveCocoon() {
  // Taken out first: a stop reached from the removal finds no cocoon.
  TERef held = std::move(cocoon);
  auto* object = held.As<TWebCocoonOE>();
  if (!object) return;
  // The victim is let go before the removal, and held keeps the object alive until both are done.
  object->SetVictim(nullptr, 1.0f);
  if (TKZWorld* world = object->GetEntityWorld()) world->GetEntityManager().GetRoot().RemoveEntity(object);
}
