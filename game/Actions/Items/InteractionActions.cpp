/*
 * Runs three kinds of character action: one state of an animated interaction, a minion bullying a
 * victim, and the animation for a formation collision. An interaction must be filled before Start,
 * because SetupState picks the animation, multimedia and duration that Start then uses. Those
 * picks point into the resource, and Stop clears them. The bully also needs its target first, and
 * works in two stages: it turns, then plays its animation.
 */
#include "game/Actions/Items/InteractionActions.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Actions/Movement/TurnActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "kz/Grid/KZMoveTarget.h"

// ---------------------------------------------------------------------------
// Interaction states and resource.

void TCInteractionAStateR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 30);
  stream->SerializeEmbedded(&multimedia, this, 31);
}

void TCInteractionAStateR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation", "The animation that is played.", 0x400203, &animation);
  answer.Member("Multimedia", "Multimedia that is played.", 0x460753, &multimedia);
}

void TCInteractionAStateR::ResolveLinks(TEObject* owner, TEResourceManager* table) {
  if (table) animation.AttachAnimation(owner, table);
}

void TCInteractionAStateR::ReleaseLinks() { animation.DetachAnimation(); }

void TCInteractionAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&leadIn, this, 30);
  stream->SerializeEmbedded(&loop, this, 31);
  stream->SerializeEmbedded(&leadOut, this, 32);
  stream->SerializeEmbedded(&interactionType, this, 33);
  stream->SerializeByteDefault(motionBone, 1, 34);
}

void TCInteractionAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Lead-In State", "Settings for the lead-in state.", 0x400203, &leadIn);
  answer.Member("Loop State", "Settings for the loop state.", 0x400203, &loop);
  answer.Member("Lead-Out State", "Settings for lead-out state.", 0x400203, &leadOut);
  answer.Member("Interaction Type",
                "The type and priority of the interaction is represented by the animations of this action.",
                kPropertyTypeInteractionTypeLink, &interactionType);
  answer.Bool("Motion Bone", "If enabled then the motion bone will be active during the animations.", &motionBone);
}

void TCInteractionAR::CreateActionEntity(TERef& out) { MakeAction<TCInteractionAE>(out); }

// When no list of interaction types is found the link is not resolved here, and a link without a
// target makes GetInteractionTypeId answer -1.
void TCInteractionAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  leadIn.ResolveLinks(newOwner, table);
  loop.ResolveLinks(newOwner, table);
  leadOut.ResolveLinks(newOwner, table);
  if (TInteractionTypeList* types = FindInteractionTypeList(table))
    interactionType.Resolve(types);
}

void TCInteractionAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  leadIn.ReleaseLinks();
  loop.ReleaseLinks();
  leadOut.ReleaseLinks();
  interactionType.Unresolve();
}

void TCInteractionAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Lead-In", 0);
  names->Add("Loop", 0);
  names->Add("Lead-Out", 0);
}

int32_t TCInteractionAR::GetInteractionTypeId() const {
  return interactionType.target ? interactionType.id : -1;
}

// A query whose direction is -1 matches a resource whose type did not resolve.
bool TCInteractionAR::MatchesQuery(const TCActionQuery& query) const {
  return TCActionR::MatchesQuery(query) && query.direction == GetInteractionTypeId();
}

TCInteractionAStateR* TCInteractionAR::GetState(int32_t state) {
  switch (state) {
    case 0:
      return &leadIn;
    case 1:
      return &loop;
    case 2:
      return &leadOut;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// The running interaction.

int32_t TCInteractionAE::SetupState(const TCInteractionRequest& given, TCInteractionOutput* output) {
  // Cleared before any check, so a caller who gets -1 finds a zero duration and a null resource
  // instead of stale values.
  if (output) *output = TCInteractionOutput{};
  auto* own = resource && resource->IsKindOf(TCInteractionAR::kClassId) ? static_cast<TCInteractionAR*>(resource)
                                                                         : nullptr;
  TCInteractionAStateR* state = own ? own->GetState(given.state) : nullptr;
  if (!state) return -1;
  const int64_t length = AnimationOfLink(state->animation) ? creature::LinkLength(state->animation) : 0;
  // A missing animation or a negative length counts as 0, so the cases below never work with a
  // negative loop length.
  const int64_t loopLength = length < 0 ? 0 : length;
  int64_t wanted = 0;
  switch (given.durationMode) {
    case 0:
      // Three loops of 1000000 give 3000000. An overflow is pinned to the end of the range that
      // matches the sign of the loop count.
      if (__builtin_mul_overflow(static_cast<int64_t>(given.loopCount), loopLength, &wanted))
        wanted = given.loopCount < 0 ? INT64_MIN : INT64_MAX;
      break;
    case 1:
      // -1 marks a state without an end: Start copies the mark to endTime and Update then keeps
      // running until something else stops the action.
      wanted = -1;
      break;
    case 2:
      // Negative times become 0, so a duration of -1 is not mistaken for the open-ended mark.
      wanted = given.duration < 0 ? 0 : given.duration;
      break;
    case 3:
      if (loopLength == 0) {
        wanted = 0;
      } else {
        // Rounds up: 2500000 with loops of 1000000 gives 2 and a remainder, so 3 loops and
        // 3000000, while an exact 2000000 stays at 2 loops. A zero or negative duration still gets
        // one whole loop.
        int64_t loops = given.duration / loopLength + (given.duration % loopLength > 0 ? 1 : 0);
        if (loops < 1) loops = 1;
        wanted = loops * loopLength;
      }
      break;
    default:
      return -1;
  }
  // Nothing fails from here on, so a refused request leaves the fields of the previous setup
  // untouched.
  stateAnimation = &state->animation;
  stateMultimedia = &state->multimedia;
  stateDuration = wanted;
  animationLength = loopLength;
  request = given;
  fadeOut = given.fadeOut;
  if (output) {
    output->stateDuration = wanted;
    output->resource = resource;
  }
  return 0;
}

// The exact size is checked before each cast, so data of another size is refused. Both kinds end
// in SetupState; the second also hands over the caller's output, which may be null.
int32_t TCInteractionAE::FillRequest(const TCActionRequest& filled) {
  if (!filled.data) return -1;
  if (filled.kind == kActionRequestInteraction && filled.size == sizeof(TCInteractionRequest))
    return SetupState(*static_cast<const TCInteractionRequest*>(filled.data), nullptr);
  if (filled.kind == kActionRequestInteractionSetup && filled.size == sizeof(TCInteractionSetup)) {
    const auto* setup = static_cast<const TCInteractionSetup*>(filled.data);
    return SetupState(setup->request, setup->output);
  }
  return -1;
}

int32_t TCInteractionAE::Start(const int64_t* now) {
  if (const int32_t started = TCActionE::Start(now); started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  // Set at the start and not just when Update reaches the end, so an interaction that is stopped
  // early carries the flag too.
  runningFlags |= kActionSucceeded;
  auto* own = resource && resource->IsKindOf(TCInteractionAR::kClassId) ? static_cast<TCInteractionAR*>(resource)
                                                                         : nullptr;
  const bool motion = own && own->motionBone;
  const int32_t mode = request.durationMode;
  if (stateAnimation) {
    if ((mode == 0 && request.loopCount > 1) || mode == 1 || mode == 2 || mode == 3)
      PlayBlendedAnimation(stateAnimation, 0.0f, 0.0f, motion);
    else
      PlayAnimationWithMotion(stateAnimation, 0.0f, 0.0f, motion);
  }
  SetPrimaryMultimedia(stateMultimedia, 0);
  // With now at 5000000 and a duration of 3000000 the state ends at 8000000. A duration of 0 ends
  // it at the first update.
  endTime = stateDuration == -1 ? -1 : *now + stateDuration;
  return 0;
}

bool TCInteractionAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Must come before the time test, which would take -1 for a moment long past.
  if (endTime == -1) return true;
  if (*now < endTime) return true;
  runningFlags |= kActionStopRequested | kActionSucceeded;
  return false;
}

// When another interaction follows, such as a loop after its lead-in, fadeOut stays as the request
// set it. A null next leaves it alone too.
bool TCInteractionAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && !next->IsKindOf(TCInteractionAE::kClassId)) fadeOut = 1;
  return true;
}

// ResetOwnFields sets fadeOut back to 1, so the test of fadeOut has to come before it; otherwise a
// request for no fade would be lost.
void TCInteractionAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  if (fadeOut && GetPlayingActionTrack()) creature::StopActionTrack(this, kTrackFade);
  ResetOwnFields();
  TCActionE::Stop(now);
}

// Afterwards the entity has no state. Started again without a new request, it would play no
// animation and end at its first update.
void TCInteractionAE::ResetOwnFields() {
  request = TCInteractionRequest{};
  stateDuration = 0;
  endTime = -1;
  animationLength = 0;
  stateAnimation = nullptr;
  stateMultimedia = nullptr;
  fadeOut = 1;
}

// ---------------------------------------------------------------------------
// Bully and formation collision.

void TCBullyAR::CreateActionEntity(TERef& out) { MakeAction<TCBullyAE>(out); }

int32_t TCBullyAE::FillRequest(const TCActionRequest& filled) {
  if (filled.kind != kActionRequestMoveTarget || !filled.data || filled.size != sizeof(TCLocation)) return -1;
  target = *static_cast<const TCLocation*>(filled.data);
  return 0;
}

int32_t TCBullyAE::Start(const int64_t* now) {
  if (TCActionE::Start(now) < 0 || !character) return -1;
  TMoveTarget move;
  move.entity = target.entity;
  move.node = target.node;
  move.x = target.position.x;
  move.y = target.position.y;
  move.z = target.position.z;
  TKZMoveDestination destination;
  if (ResolveMoveTarget(&destination, move, character->GetEntityWorld()) < 0 ||
      !std::isfinite(destination.worldPosition.x))
    return -1;
  // Height is ignored. An offset of 3 in x and 4 in z has length 5 and gives the direction 0.6,
  // 0.8. At length 0 there is no direction, so the division and the turn are skipped.
  const TEVector3& at = character->GetWorldTransform().position;
  const float dx = destination.worldPosition.x - at.x;
  const float dz = destination.worldPosition.z - at.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length > 0.0f) TurnTowardDirection(character, dx / length, dz / length, 1.0f);
  runningFlags |= kActionSucceeded;
  // Set even when no turn was asked for, because the turning stage of Update is what starts the
  // animation.
  turning = 1;
  return 0;
}

bool TCBullyAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (turning) {
    StepTurn(character, *elapsed);
    if (character && !HasTurnDirection(character)) {
      auto* own = resource && resource->IsKindOf(TCCustomAR::kClassId) ? static_cast<TCCustomAR*>(resource)
                                                                       : nullptr;
      if (own) PlayAnimation(&own->animation, 0.0f, 0.0f);
      // Taken once the turn is over, so the time spent turning does not count against the
      // animation's duration.
      animationStart = *now;
      turning = 0;
    }
    return true;
  }
  return *now <= animationStart + duration;
}

void TCFormationCollisionAR::CreateActionEntity(TERef& out) { MakeAction<TCFormationCollisionAE>(out); }

// Refused when the resource is not a custom action or its animation does not play. The class has
// no Update of its own and runs the inherited one.
int32_t TCFormationCollisionAE::Start(const int64_t* now) {
  if (TCActionE::Start(now) < 0) return -1;
  auto* own = resource && resource->IsKindOf(TCCustomAR::kClassId) ? static_cast<TCCustomAR*>(resource) : nullptr;
  if (!own || PlayAnimation(&own->animation, 0.0f, 0.0f) < 0) return -1;
  return 0;
}
