/*
 * Runs an attack that carries the character through take-off, flight (a jump, warp or hover) and
 * landing, each with its own attacks, fade and optional invulnerability from the resource. Start
 * enters the take-off; Update counts take-off and landing down, while the flight ends when
 * HandleEvent receives the result of its action. SetState leaves and enters the states in a loop,
 * because a state without length passes straight on to the next. Phase data, phase animations,
 * warps and hovers come through shared hooks that must be installed beforehand. A flight that
 * cannot start arms a delay, which Stop and ArmRepeatDelay both have to preserve.
 */
#include "game/Behaviors/Charges/AttackMoveBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kTypeFloat = 0x400201;
constexpr uint32_t kAttackTypeEnum = 0x46601c;
constexpr uint32_t kMoveModeEnum = 0x46601f;

// now + d × percent / 100, saturating; a percent that is no number adds 0.
int64_t AtPercent(int64_t now, int64_t d, float percent) {
  // With now 1,000,000, d 2,000,000 and 25 percent the result is 1,500,000. The product is formed
  // in double, so a long duration cannot overflow an integer before the division.
  return AddMicrosecondsSaturated(now, ClampedMicroseconds(static_cast<double>(d) * percent / 100.0));
}

// A subtraction overflows only when the operands have opposite signs, so comparing them is enough
// to tell which limit was passed.
int64_t SaturatedDifference(int64_t a, int64_t b) {
  int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return a > b ? INT64_MAX : INT64_MIN;
}

// The cast is unchecked: the caller has to know that the entity is a TKZLocalEntity, as
// SetDestinationEntity verifies first.
TEVector3 PositionOf(TKZEntity* entity) {
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

// One set shared by all attack moves. Any hook may be empty, so each use tests its hook before the
// call.
TAttackMoveActionHooks g_attackMoveHooks;

}  // namespace

// Replaces the whole set; a hook left empty in the new one is gone, not kept from the old.
void SetAttackMoveActionHooks(const TAttackMoveActionHooks& hooks) { g_attackMoveHooks = hooks; }
const TAttackMoveActionHooks& GetAttackMoveActionHooks() { return g_attackMoveHooks; }

// Returns 1 for a mainly horizontal jump and 2 for a mainly vertical one, up or down, with the
// border at 45 degrees. An offset of 3 and 4 on the ground is 5 long, so a height difference of 5
// still gives 1 and one of 6 gives 2.
int32_t ClassifyJumpDirection(const TEVector3& landing, const TEVector3& from) {
  const float dx = landing.x - from.x, dy = landing.y - from.y, dz = landing.z - from.z;
  const float horizontal = std::sqrt(dx * dx + dz * dz);
  // No distance at all counts as horizontal. The negated comparisons also hold for values that are
  // no number, which the last line alone would turn into 2.
  if (!(horizontal > 0.0f) && !(std::fabs(dy) > 0.0f)) return 1;
  return std::fabs(dy) <= horizontal ? 1 : 2;
}

// Initialises the request before filling it, so fields not set here keep their initial values. The
// direction picks which of the two switches decides whether the anticipation animation is shown.
void FillLeapRequest(TCMoveRequest* request, const TCJumpDestination& spot, const TEVector3& from,
                     uint8_t horizontalSwitch, uint8_t verticalSwitch) {
  InitMoveRequest(request);
  request->targetKind = kMoveTargetKindNode;
  request->targetPosition = spot.position;
  request->targetNode = spot.node;
  request->arcMode = 1;
  request->animationKind = 1;
  request->orientationMode = 2;
  const int32_t direction = ClassifyJumpDirection(spot.position, from);
  request->anticipate = direction == 1 ? horizontalSwitch : direction == 2 ? verticalSwitch : 1;
  request->land = 1;
  request->jumpKind = direction;
}

// ---------------------------------------------------------------------------
// One state's attacks.

void TAMBStateAttributes::SerializeFields(TEStorageStream* stream) {
  // The fields pass straight to and from the stream, without the range checks of the property
  // setters, so a loaded record can hold values the editor would not accept.
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&attackType, 4, 0, 20);
  stream->SerializeEmbedded(&damage, this, 21);
  stream->SerializeFloatDefault(attackStart, 0.0f, 23);
  stream->SerializeFloatDefault(attackEnd, 100.0f, 24);
  stream->SerializeIntDefault(attacksAmount, 1, 25);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(sphereOffset, &zero, 26);
  stream->SerializeFloatDefault(sphereRadius, 0.0f, 27);
  stream->SerializeByteDefault(invulnerable, 1, 31);
}

// Limits the value to 0 to 100, with a value that is no number becoming 0. A start between those
// limits pushes an earlier end along: with 30 and 50 stored, setting 60 makes both 60.
void TAMBStateAttributes::SetAttackStart(float value) {
  if (!(value > 0.0f)) {
    attackStart = 0.0f;
  } else if (value >= 100.0f) {
    attackStart = 100.0f;
  } else {
    attackStart = value;
    if (attackEnd < value) attackEnd = value;
  }
}

// The counterpart of SetAttackStart: an end between the limits pulls a later start back. With 30
// and 50 stored, setting 20 makes both 20.
void TAMBStateAttributes::SetAttackEnd(float value) {
  if (!(value > 0.0f)) {
    attackEnd = 0.0f;
  } else if (value >= 100.0f) {
    attackEnd = 100.0f;
  } else {
    attackEnd = value;
    if (attackStart > value) attackStart = value;
  }
}

void TAMBStateAttributes::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Attack Type", "The type of attack", kAttackTypeEnum, &attackType);
  answer.Object("Damage values", "Type and amount of damage that will be dealt.", &damage);
  // Start and end are declared by hand instead of through answer.Float, so that a set goes through
  // the setter, which adjusts the other bound as well.
  if (answer.Declare("Attack Start Time (%)",
                     "The moment at which to start the attacks during the animation: 0.0 = start of animation, 100.0 "
                     "= end of animation). This will be assumed to be 0.0 if no animation is selected.",
                     kTypeFloat)) {
    if (answer.IsSet())
      SetAttackStart(FloatFromPropertyWord(answer.Word()));
    else
      answer.SetWord(PropertyWordFromFloat(attackStart));
    answer.Answered();
  }
  if (answer.Declare("Attack End Time (%)",
                     "The moment at which to end the attacks during the animation: 0.0 = start of animation, 100.0 = "
                     "end of animation). This will be assumed to be 0.0 if no animation is selected.",
                     kTypeFloat)) {
    if (answer.IsSet())
      SetAttackEnd(FloatFromPropertyWord(answer.Word()));
    else
      answer.SetWord(PropertyWordFromFloat(attackEnd));
    answer.Answered();
  }
  answer.Int("Attacks Amount (>= 0)", "The amount of attacks that will be executed during the start and end time.",
             &attacksAmount);
  // Runs after the value has been stored and corrects it, only when this property was the one set.
  // The text must equal the declared name exactly, or the correction never happens.
  if (answer.IsSetOf("Attacks Amount (>= 0)") && attacksAmount < 1) attacksAmount = 0;
  answer.Vector3("Area Damage Sphere Position",
                 "The offset from the entity where the area damage sphere for the attack is located.", &sphereOffset);
  answer.Float("Area Damage Sphere Radius", "The area damage sphere radius for the anticipation attack.",
               &sphereRadius);
  // The negated comparison turns a negative radius and one that is no number into 0.
  if (answer.IsSetOf("Area Damage Sphere Radius") && !(sphereRadius > 0.0f)) sphereRadius = 0.0f;
  answer.Bool("Invulnerable", "Set this to true if the character should be invulnerable during this state.",
              &invulnerable);
}

// ---------------------------------------------------------------------------
// The resource.

void TAttackMoveBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeEmbedded(&targeting, this, 70);
  stream->SerializeEmbedded(&takeOff, this, 71);
  stream->SerializeEmbedded(&flight, this, 72);
  stream->SerializeEmbedded(&landing, this, 73);
  stream->SerializeEnumDefault(&moveMode, 4, kMoveJump, 74);
  stream->SerializeByteDefault(showHorizontalAnticipation, 1, 75);
  stream->SerializeByteDefault(showVerticalAnticipation, 1, 76);
  stream->SerializeFloatDefault(warpDuration, 1.0f, 77);
  stream->SerializeFloatDefault(hoverVelocity, 1.0f, 78);
  stream->SerializeFloatDefault(hoverHeight, 1.0f, 79);
}

void TAttackMoveBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Move Mode", "The movement mode.", kMoveModeEnum, &moveMode);
  answer.Object("Targeting", "How the jump destination should be computed.", &targeting);
  answer.Bool("Jump: Show Horizontal Anticipation Animation",
              "Enable/disable the showing of the horizontal anticipation animation on the jump action (if any). "
              "This feature can be used to create fast 'hopping' entities for example.",
              &showHorizontalAnticipation);
  answer.Bool("Jump: Show Vertical Anticipation Animation",
              "Enable/disable the showing of the vertical anticipation animation on the jump action (if any). This "
              "feature can be used to create fast 'hopping' entities for example.",
              &showVerticalAnticipation);
  answer.Float("Warp: Warp Duration (>= 0.0) (s)", "How long it should take for the warp action to complete.",
               &warpDuration);
  if (answer.IsSetOf("Warp: Warp Duration (>= 0.0) (s)") && !(warpDuration > 0.0f)) warpDuration = 0.0f;
  if (answer.Declare("Hover: Move Velocity (>= 0.01) (m/s)", "How fast the entity can move while hovering.",
                     kTypeFloat)) {
    if (answer.IsSet()) {
      const float wanted = FloatFromPropertyWord(answer.Word());
      // A refused speed leaves the former one in place instead of being raised to the minimum:
      // entering 0.005 changes nothing.
      if (wanted > 0.01f) hoverVelocity = wanted;
    } else {
      answer.SetWord(PropertyWordFromFloat(hoverVelocity));
    }
    answer.Answered();
  }
  answer.Float("Hover: Height (>= 0.0) (m)",
               "How far the entity should hover from the ground (will only be applied to the start and end "
               "position, not on any intermediate points).",
               &hoverHeight);
  if (answer.IsSetOf("Hover: Height (>= 0.0) (m)") && !(hoverHeight > 0.0f)) hoverHeight = 0.0f;
  answer.Object("Take-Off State", "Take-off attributes.", &takeOff);
  answer.Object("Flight State", "Take-off attributes.", &flight);
  answer.Object("Landing State", "Landing attributes.", &landing);
}

// The base resolves first and the targeting priorities after it; ReleaseLinks undoes them in the
// opposite order.
void TAttackMoveBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targeting.targetPriorities, kind);
}

void TAttackMoveBR::ReleaseLinks() {
  targeting.ReleaseLinks();
  TCBehaviorResource::ReleaseLinks();
}

void TAttackMoveBR::CreateBehavior(TERef& out) { TECreateObject<TAttackMoveB>(out); }

// ---------------------------------------------------------------------------
// The behaviour.

TAttackMoveB::TAttackMoveB() { landing.Init(); }

TAttackMoveB::~TAttackMoveB() {
  landing.Reset();
  destinationEntity.ReleaseRef();
}

// Null when there is no resource or it is of another class, so the static cast happens only after
// the kind check. Callers have to handle null.
const TAttackMoveBR* TAttackMoveB::Own() const {
  return resource && resource->IsKindOf(TAttackMoveBR::kClassId) ? static_cast<const TAttackMoveBR*>(resource)
                                                                 : nullptr;
}

// Follows the current state, so the answer changes with each SetState; outside take-off, flight
// and landing it is null.
const TAMBStateAttributes* TAttackMoveB::OwnState() const {
  const TAttackMoveBR* own = Own();
  if (!own) return nullptr;
  switch (state) {
    case kTakeOff:
      return &own->takeOff;
    case kFlight:
      return &own->flight;
    case kLand:
      return &own->landing;
    default:
      return nullptr;
  }
}

// Infinity marks the absence of a destination, and a single infinite coordinate is enough.
// ClearDestination writes that mark.
bool TAttackMoveB::HasDestination() const {
  return !(std::isinf(destination.x) || std::isinf(destination.y) || std::isinf(destination.z));
}

void TAttackMoveB::ClearDestination() {
  destination = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  destinationRadius = 1.0f;
  destinationEntity.ReleaseRef();
}

// Clearing first means that a null entity, or one without a world transform, leaves no
// destination, and the flight then chooses its own spot. The position is copied now, so the
// entity's later movement is not followed. A negative radius becomes 0.
void TAttackMoveB::SetDestinationEntity(TKZEntity* entity, float radius) {
  ClearDestination();
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  destination = PositionOf(entity);
  destinationRadius = radius > 0.0f ? radius : 0.0f;
  destinationEntity = entity;
}

bool TAttackMoveB::IsApplicable() { return character && character->snapState == 0; }

void TAttackMoveB::OnDequeued(int32_t reason) {
  // A started behaviour keeps its destination because EnterFlight reads it later; any other way
  // out of the queue drops it, so that it cannot steer a later run.
  if (reason != kDequeuedStarted) ClearDestination();
}

int32_t TAttackMoveB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0) return started;
  flightFailed = 0;
  // Returns success but leaves the state at kNone, which the next Update with elapsed time turns
  // into a finish.
  if (!character || character->snapState != 0) return 0;
  // Must come before SetState: a take-off without a move action goes straight to kDone.
  moveAction = character->FindAttackMoveAction();
  SetState(kTakeOff, GetCurrentTime());
  character->FireScriptEvent(kEventActivate, nullptr);
  eventRaised = 1;
  return 0;
}

// The protection count belongs to the character and may be raised by others as well, so
// holdsInvulnerability makes sure this behaviour gives back only the one it took. A repeated call
// does nothing.
void TAttackMoveB::ReleaseInvulnerability() {
  if (!holdsInvulnerability) return;
  holdsInvulnerability = 0;
  if (character && character->lifeTracker.protectionCount > 0) --character->lifeTracker.protectionCount;
}

// Takes at most one count however often it is called, which matches the single decrement in
// ReleaseInvulnerability.
void TAttackMoveB::TakeInvulnerability(const TAMBStateAttributes& own) {
  if (!own.invulnerable || holdsInvulnerability || !character) return;
  ++character->lifeTracker.protectionCount;
  holdsInvulnerability = 1;
}

// Effects on the character come first, while moveAction, actionId and the flags still describe the
// run; the fields are reset afterwards. Clearing eventRaised keeps a second Stop from firing the
// deactivate event again.
void TAttackMoveB::Stop() {
  ReleaseInvulnerability();
  if (character && actionId != -1) character->QueueInterruptAction();
  // Reads the landing's fade data into a local record, so the state's own attributes stay
  // untouched. The opacity is restored only after a stop request, not when the move ends by
  // itself.
  TAttackMoveStateInfo land;
  if (character && restoreOpacity && moveAction && g_attackMoveHooks.readState &&
      g_attackMoveHooks.readState(moveAction, 3, &land))
    character->FadeImageOpacity(static_cast<float>(kStopFade) / 1000000.0f, land.fadeAlpha / 100.0f, -1.0f, -1.0f);
  if (character && eventRaised) character->FireScriptEvent(kEventDeactivate, nullptr);
  // A failed flight's hold-back outlives the stop (which idles the phase)
  // and the manager's repeat delay that follows it.
  TCBehavior::Stop();
  // flightFailed stays set here, since ArmRepeatDelay still needs it; that call or the next Start
  // clears it.
  if (flightFailed) {
    delay = kFailureDelay;
    phase = kPhaseDelayed;
  }
  state = kNone;
  actionId = -1;
  attacksLeft = 0;
  nextAttackTime = attackInterval = remaining = stateDuration = 0;
  landing.Reset();
  ClearDestination();
  moveAction = nullptr;
  hasStateAttributes = 0;
  fadeStart = fadeEnd = 0;
  fadeTarget = 1.0f;
  fadeDone = 1;
  eventRaised = 0;
  restoreOpacity = 0;
}

// The base sets the ordinary repeat delay first. After a failed flight the longer of that and
// kFailureDelay applies, and clearing the flag limits this to one use.
void TAttackMoveB::ArmRepeatDelay() {
  TCBehavior::ArmRepeatDelay();
  if (!flightFailed) return;
  flightFailed = 0;
  if (delay < kFailureDelay) delay = kFailureDelay;
  phase = kPhaseDelayed;
}

// Records the request without interrupting the action; the move runs on until its action reports,
// its states run out or Stop is called.
void TAttackMoveB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  restoreOpacity = 1;
}

// Going through SetState and not just setting the flag matters: leaving the current state gives
// back its invulnerability and, for a flight, plays the end media.
void TAttackMoveB::Finish() {
  flags |= kFlagFinished;
  SetState(kDone, GetCurrentTime());
}

int32_t TAttackMoveB::HandleEvent(const TCBehaviorEvent& event) {
  switch (event.kind) {
    case TCBehaviorEvent::kStopRequest:
      RequestStop(nullptr);
      return event.kind;
    case TCBehaviorEvent::kActionSucceeded:
      // The result of an action this behaviour no longer waits for changes nothing, though the
      // event still counts as handled.
      if (actionId == -1 || event.actionId != actionId) return event.kind;
      // Cleared before the state changes, so that entering the landing does not interrupt an
      // action that has already ended.
      actionId = -1;
      // After a stop request a finished flight skips its landing. Without one, success during
      // take-off or landing only clears the id, because Update ends those two by time.
      if (flags & kFlagStopRequested)
        Finish();
      else if (state == kNone)
        Finish();
      else if (state == kFlight)
        SetState(kLand, GetCurrentTime());
      return event.kind;
    case TCBehaviorEvent::kActionFailed:
      if (actionId == -1 || event.actionId != actionId) return event.kind;
      actionId = -1;
      Finish();
      return event.kind;
    default:
      return 0;
  }
}

void TAttackMoveB::PlayMedia(TMultimediaR* media) {
  if (!media || !character) return;
  TCMultimediaE* multimedia = &character->multimedia;
  const TEVector3 at = character->GetWorldTransform().position;
  multimedia->StartMultimedia(media, character, 0);
  multimedia->PostItemPosition(media, multimedia, at.x, at.y, at.z);
  multimedia->Fire(media);
}

// Starts from an empty record, so a failed read leaves nothing from the previous phase. The result
// gates the media, and in Update the fade and the timed attacks.
bool TAttackMoveB::ReadState(int32_t phase) {
  stateAttributes = TAttackMoveStateInfo{};
  hasStateAttributes =
      moveAction && g_attackMoveHooks.readState && g_attackMoveHooks.readState(moveAction, phase, &stateAttributes);
  return hasStateAttributes;
}

// Returns a negative id when no hook is installed; EnterTimed turns that into a phase of zero
// length.
int32_t TAttackMoveB::StartPhase(int32_t phase, int64_t* length) {
  *length = 0;
  if (!g_attackMoveHooks.startPhase) return -1;
  return g_attackMoveHooks.startPhase(character, moveAction, phase, length);
}

// Only the area sphere type deals damage; other types return before the event is set up. The
// offset is added along the world axes, so the character's facing does not turn it.
void TAttackMoveB::ExecuteAttack(const TAMBStateAttributes& own) {
  if (own.attackType != TAMBStateAttributes::kAttackAreaSphere || !character) return;
  const TEVector3 here = character->GetWorldTransform().position;
  const TEVector3 centre = {here.x + own.sphereOffset.x, here.y + own.sphereOffset.y, here.z + own.sphereOffset.z};
  TDamageEvent event;
  InitDamageEvent(&event);
  event.source = character;
  event.hitPoint = centre;
  event.damage.Assign(own.damage);
  TCharacterE::DealAreaDamage(character->GetEntityWorld(), TRESphere{centre, own.sphereRadius}, &event);
  if (hasStateAttributes) PlayMedia(stateAttributes.attackMedia);
  // Pairs with InitDamageEvent; a return added between the two would skip this clean-up.
  DestroyDamageEvent(&event);
}

// Spreads n attacks evenly from start to end and returns whether the state has time to run. With
// now 0, d 2,000,000, start 25, end 75 and three attacks, the first falls at 500,000, the last at
// 1,500,000 and the interval is 500,000. When byType is set, a state of type kAttackNone gets no
// attacks.
bool TAttackMoveB::Schedule(const TAMBStateAttributes& own, int64_t now, int64_t d, bool byType) {
  int32_t n = (!byType || own.attackType != TAMBStateAttributes::kAttackNone) ? own.attacksAmount : 0;
  if (n > kMaxBurst) {
    // A count from a pack beyond any animation's use: bounded, noted once.
    if (!burstNoted) {
      burstNoted = 1;
      DebugPrintf("Attack move: %i attacks in one state bounded to %i", 4, n, kMaxBurst);
    }
    n = kMaxBurst;
  }
  // A state without length does everything on entry: its attacks in one go and the fade at once.
  // Returning false tells the caller to move on to the next state.
  if (d <= 0) {
    for (int32_t i = 0; i < n; ++i) ExecuteAttack(own);
    attacksLeft = 0;
    if (character) character->FadeImageOpacity(0.0f, fadeTarget, -1.0f, -1.0f);
    fadeDone = 1;
    return false;
  }
  remaining = d;
  attacksLeft = n > 0 ? n : 0;
  attackInterval = 0;
  if (n >= 1) {
    nextAttackTime = AtPercent(now, d, own.attackStart);
    const int64_t last = AtPercent(now, d, own.attackEnd);
    // A single attack has no interval, and the test keeps n - 1 from being zero.
    if (n > 1) attackInterval = SaturatedDifference(last, nextAttackTime) / (n - 1);
  }
  return true;
}

// Needs ReadState to have run, as the fade times come from stateAttributes. A flight uses the
// duration EnterFlight stored for its running action; the other states interrupt what is left and
// start their own phase.
bool TAttackMoveB::EnterTimed(int32_t which, const TAMBStateAttributes& own, int32_t phase, int64_t now) {
  int64_t d = 0;
  if (which != kFlight) {
    if (actionId != -1) character->QueueInterruptAction();
    actionId = -1;
    int64_t length = 0;
    const int32_t id = StartPhase(phase, &length);
    actionId = id < 0 ? -1 : id;
    // A phase that could not start counts as zero long, so its attacks still happen and the move
    // goes on.
    d = id < 0 ? 0 : length;
  } else {
    d = stateDuration;
  }
  stateDuration = d;
  fadeStart = AtPercent(now, d, stateAttributes.fadeStart);
  fadeEnd = AtPercent(now, d, stateAttributes.fadeEnd);
  fadeTarget = stateAttributes.fadeAlpha / 100.0f;
  fadeDone = 0;
  return Schedule(own, now, d, true);
}

int32_t TAttackMoveB::StartFlightAction(int64_t* duration) {
  const TAttackMoveBR* own = Own();
  *duration = 0;
  const TEVector3 here = character->GetWorldTransform().position;
  switch (own ? own->moveMode : 0) {
    case TAttackMoveBR::kMoveJump: {
      TCMoveRequest request;
      FillLeapRequest(&request, landing, here, own->showHorizontalAnticipation, own->showVerticalAnticipation);
      return character->StartJumpAction(request, duration);
    }
    case TAttackMoveBR::kMoveWarp:
      if (!g_attackMoveHooks.startWarp) return -1;
      return g_attackMoveHooks.startWarp(character, landing, MicrosecondsFromSeconds(own->warpDuration), duration);
    case TAttackMoveBR::kMoveHover: {
      if (!g_attackMoveHooks.startHover) return -1;
      // A stored speed the editor would refuse (0, negative, no number)
      // counts as 1 m/s.
      const float speed = own->hoverVelocity > 0.0f ? own->hoverVelocity : 1.0f;
      // Both ends are raised by the same height, so the length of the path depends only on the two
      // ground positions.
      const TEVector3 from = {here.x, here.y + own->hoverHeight, here.z};
      const TEVector3 to = {landing.position.x, landing.position.y + own->hoverHeight, landing.position.z};
      const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
      // A path of 5 m at 2 m/s gives 2,500,000 microseconds.
      const int64_t hoverTime =
          ClampedMicroseconds(static_cast<double>(std::sqrt(dx * dx + dy * dy + dz * dz)) / speed * 1000000.0);
      return g_attackMoveHooks.startHover(character, from, to, hoverTime, landing, duration);
    }
    default:
      return -1;
  }
}

void TAttackMoveB::FailFlight() {
  TEString text;
  character->Describe(text);
  text.AppendCString(" failed to find a landing spot for jumping!");
  DebugWrite(4, text.CStr());
  // Armed like an activate delay, so that the manager's stop keeps it.
  delay = kFailureDelay;
  phase = kPhaseDelayed;
  flightFailed = 1;
}

bool TAttackMoveB::EnterFlight(int64_t now) {
  const TAttackMoveBR* own = Own();
  // Read first, because EnterTimed and the media below depend on the flight's attributes.
  ReadState(2);
  if (actionId != -1) character->QueueInterruptAction();
  actionId = -1;
  if (own) TakeInvulnerability(own->flight);
  landing.Reset();
  TKZWorld* world = character->GetEntityWorld();
  // Without a destination the targeting looks for a spot. With one, only the nearest node within
  // its radius counts; if none is found the landing stays invalid and the flight fails, with no
  // second search.
  if (!HasDestination()) {
    TCJumpTargetingE targeting;
    if (own && targeting.Init(world, character) == 0) targeting.GenerateJumpDestination(own->targeting, &landing);
  } else if (world) {
    TKZNodeSphereQuery query;
    InitNodeSphereQuery(&query);
    query.point = destination;
    query.radius = destinationRadius;
    query.character = character;
    TKZNode node;
    TEVector3 at = destination;
    TKZNodeManager& nodes = world->GetNodeManagerObject();
    if (nodes.FindNearestNode(query, &node) == 0 && nodes.GetNodePosition(node, &at) >= 0)
      landing.SetTarget(destinationEntity.As<TKZEntity>(), node, at);
    // Runs whether or not a node was found, to pair with InitNodeSphereQuery.
    ResetNodeSphereQuery(&query);
  }
  int64_t duration = 0;
  const int32_t id = landing.valid ? StartFlightAction(&duration) : -1;
  if (id < 0) {
    FailFlight();
    return false;
  }
  actionId = id;
  stateDuration = duration;
  const bool running = EnterTimed(kFlight, own->flight, 2, now);
  if (running) Schedule(own->flight, now, duration, false);
  if (hasStateAttributes) PlayMedia(stateAttributes.startMedia);
  return running;
}

// Gives back what the state took: invulnerability if its record asks for it, and the attacks still
// pending. The end media has to play before hasStateAttributes is cleared, since that flag guards
// it.
void TAttackMoveB::ExitState(int32_t which) {
  const TAttackMoveBR* own = Own();
  const TAMBStateAttributes* record = !own ? nullptr
                                      : which == kTakeOff ? &own->takeOff
                                      : which == kFlight  ? &own->flight
                                                          : &own->landing;
  if (record && record->invulnerable) ReleaseInvulnerability();
  if (which == kFlight && hasStateAttributes) PlayMedia(stateAttributes.endMedia);
  hasStateAttributes = 0;
  attacksLeft = 0;
}

// Asking for the current state does nothing, as the loop ends at once. A take-off without length
// shows the chain: EnterTimed returns false, target becomes kFlight, the next pass leaves the
// take-off and enters the flight, and the loop ends if that keeps running.
void TAttackMoveB::SetState(int32_t next, int64_t now) {
  int32_t target = next;
  // Each pass leaves one state and enters the next; a state that ends on
  // entry names the one after it. At most five passes reach state 3.
  while (state != target) {
    switch (state) {
      case kNone:
      case kDone:
        break;
      case kTakeOff:
      case kFlight:
      case kLand:
        ExitState(state);
        break;
      default:
        flags |= kFlagFinished;
        target = kDone;
        break;
    }
    state = target;
    const TAttackMoveBR* own = Own();
    switch (state) {
      case kNone:
        return;
      case kTakeOff:
      case kLand: {
        if (!moveAction || !own || !character) {
          flags |= kFlagFinished;
          target = kDone;
          break;
        }
        const bool takeOffState = state == kTakeOff;
        const TAMBStateAttributes& record = takeOffState ? own->takeOff : own->landing;
        ReadState(takeOffState ? 1 : 3);
        TakeInvulnerability(record);
        if (!EnterTimed(state, record, takeOffState ? 1 : 3, now))
          target = takeOffState ? kFlight : kDone;
        break;
      }
      case kFlight:
        if (!moveAction || !character) {
          flags |= kFlagFinished;
          target = kDone;
          break;
        }
        if (!EnterFlight(now)) {
          // EnterFlight returns false for two reasons. Without an action id the flight never
          // started and the move is over; with one it merely had no length, so the landing
          // follows.
          if (state == kFlight && actionId == -1) {
            flags |= kFlagFinished;
            target = kDone;
          } else {
            target = kLand;
          }
        }
        break;
      case kDone:
        flags |= kFlagFinished;
        return;
      default:
        flags |= kFlagFinished;
        target = kDone;
        break;
    }
  }
}

void TAttackMoveB::RunStateEffects(const TAMBStateAttributes& own, int64_t now) {
  if (!fadeDone && now >= fadeStart) {
    // A fade noticed late gets only the time that is left: from 1.0 s to 1.5 s, seen at 1.2 s, it
    // lasts 0.3 s. Past its end it is immediate.
    const int64_t left = fadeEnd > now ? fadeEnd - now : 0;
    character->FadeImageOpacity(static_cast<float>(static_cast<double>(left) / 1000000.0), fadeTarget, -1.0f, -1.0f);
    fadeDone = 1;
  }
  // Catches up after a long step by making each attack that has come due. With a zero interval the
  // break allows one attack per call, so three attacks at the same moment spread over three
  // updates.
  while (attacksLeft > 0 && now >= nextAttackTime) {
    ExecuteAttack(own);
    --attacksLeft;
    if (attackInterval == 0) break;
    nextAttackTime = AddMicrosecondsSaturated(nextAttackTime, attackInterval);
  }
}

void TAttackMoveB::Update(int64_t now, int64_t elapsed) {
  while (elapsed > 0) {
    switch (state) {
      case kNone:
        Finish();
        return;
      case kDone:
        return;
      // No time is counted here; the flight lasts until HandleEvent gets its action's result. A
      // dead character makes no more attacks or fades but stays in this state, whereas take-off
      // and landing finish at once.
      case kFlight: {
        const TAMBStateAttributes* own = OwnState();
        if (character && character->IsAlive() && hasStateAttributes && own) RunStateEffects(*own, now);
        return;
      }
      case kTakeOff:
      case kLand: {
        const TAMBStateAttributes* own = OwnState();
        if (!character || !character->IsAlive() || !hasStateAttributes || !own) {
          Finish();
          return;
        }
        RunStateEffects(*own, now);
        // Time left over when a state ends is carried on: with 10,000 remaining and 33,333
        // elapsed, 23,333 goes into the next pass of the loop. An exact fit leaves 0 and ends it.
        remaining = SaturatedDifference(remaining, elapsed);
        if (remaining > 0) return;
        // The smallest 64-bit value has no positive counterpart, so negating it would overflow;
        // the largest value stands in for it.
        elapsed = remaining == INT64_MIN ? INT64_MAX : -remaining;
        SetState(state == kTakeOff ? kFlight : kDone, now);
        break;
      }
      default:
        Finish();
        return;
    }
  }
}
