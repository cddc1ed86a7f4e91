/*
 * Makes a character jump onto a host, strike it or ride along, and jump off again. CanStart looks
 * for a host; Start looks again, reserves an attach point under a request key and begins the jump.
 * From then on attachState moves from jumping on to attached to jumping down, driven by Update on
 * each tick and by HandleEvent when the action in actionId ends. Leaving goes through JumpDown,
 * with KillOrFail when no jump is possible, and Fail or Succeed gives back the point and marks the
 * behaviour finished. Stop must follow to drop the links and clear the state.
 */
#include "game/Behaviors/Combat/AttachBehavior.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Combat/SlipperyDetachTracker.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace attachbehavior {

constexpr uint32_t kPropertyTypeScript = 0x466008;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kResetBehaviorClassId = 0x469018;  // the minions' reset behaviour
// The relation value for hostile sides; CanAttachToCharacter treats 0 as neutral and 1 as
// friendly.
constexpr uint8_t kHostile = 2;

// The negated comparison sends a NaN to low, where a plain value < low would be false and let it
// through. An infinite high leaves the value without an upper bound.
float Clamp(float value, float low, float high) {
  if (!(value >= low)) return low;  // NaN too
  return value > high ? high : value;
}

// The entity carries riders of its own.
bool CarriesRiders(TKZEntity* entity) {
  TAttachTrackerParentE* parent = GetParentTracker(entity);
  return parent && parent->attachedCount > 0;
}

// The cast is unchecked, so the caller must already know that the entity is a TKZLocalEntity.
TEVector3 PositionOf(TKZEntity* entity) {
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

// A missing entity or kind gives an empty string, never null, so the result can be passed to a %s
// argument.
const char* NameOf(TKZEntity* entity) {
  const TKZEntityResource* kind = entity ? entity->GetResource() : nullptr;
  return kind ? kind->GetName().CStr() : "";
}

}  // namespace attachbehavior

// ---------------------------------------------------------------------------
// The resource.

void TAttachBR::SerializeFields(TEStorageStream* stream) {
  // Values pass through here without clamping, unlike those set as properties. Code that depends
  // on a range has to enforce it on use, as CosOfLookAngle does for maxLookAngle.
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(approachRetryDuration, 4.0f, 73);
  stream->SerializeFloatDefault(jumpRetryDuration, 4.0f, 74);
  // 0.31415927 rad is 18 degrees. CosOfLookAngle falls back on the same number when there is no
  // resource, so the two must change together.
  stream->SerializeFloatDefault(maxLookAngle, 0.31415927f, 76);
  stream->SerializeByteDefault(attachFriendlies, 0, 78);
  stream->SerializeByteDefault(attachNeutrals, 1, 79);
  stream->SerializeByteDefault(attachHostile, 1, 80);
  stream->SerializeByteDefault(attachPC, 1, 81);
  stream->SerializeByteDefault(attachNPC, 1, 82);
  // Zero or less means no limit on strikes; it also decides in IsRiding whether a hostile host can
  // shake the character off.
  stream->SerializeIntDefault(maxStrikes, -1, 83);
  stream->SerializeByteDefault(showAnticipation, 0, 84);
  stream->SerializeByteDefault(showLanding, 0, 85);
  stream->SerializeEmbedded(&onAttachScript, this, 86);
  stream->SerializeEmbedded(&onDetachScript, this, 87);
  stream->SerializeEmbedded(&onAttachedDurationScript, this, 88);
  stream->SerializeFloatDefault(attachDurationTriggerDelay, 0.0f, 89);
}

namespace attachbehavior {

// A float property whose set is clamped.
void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field, float low,
                  float high) {
  // When Declare returns false the field is neither read nor written. A get returns the stored
  // value as it is, while a set clamps it: an angle set to 5 is stored as 3.1415927.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    *field = Clamp(FloatFromPropertyWord(answer.Word()), low, high);
  answer.Answered();
}

}  // namespace attachbehavior

void TAttachBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  const float kNoLimit = __builtin_huge_valf();
  attachbehavior::ClampedFloat(answer, "Approach Retry Duration", "", &approachRetryDuration, 0.0f, kNoLimit);
  attachbehavior::ClampedFloat(answer, "Jump Retry Duration", "", &jumpRetryDuration, 0.0f, kNoLimit);
  attachbehavior::ClampedFloat(
      answer, "Maximum Look-at-target Angle Allowed (offset from forward) [0 .. PI] (radians)",
      "The maximum allowed look-at-target angle deviation, measured from the forward direction vector of the "
      "character",
      &maxLookAngle, 0.0f, attachbehavior::kPi);
  answer.Bool("Attach Friendlies", "Attach to friendly characters.", &attachFriendlies);
  answer.Bool("Attach Neutrals", "Attach to neutral characters.", &attachNeutrals);
  answer.Bool("Attach Hostile", "Attach to hostile characters.", &attachHostile);
  answer.Bool("Attach PC", "Attach to player characters.", &attachPC);
  answer.Bool("Attach NPC", "Attach to non-player characters.", &attachNPC);
  answer.Int("Max Strikes", "Maximum number of strikes a character can perform before being detached", &maxStrikes);
  answer.Bool("Show Jump-On Anticipation Animation",
              "If true then the jump action will show the jump-on anticipation animation.", &showAnticipation);
  answer.Bool("Show Jump-On Landing Animation", "If true then the jump action will show the jump-on landing animation.",
              &showLanding);
  answer.Member("Global Script: OnAttach",
                "This script is executed the moment the character actually attaches onto its selected target (so "
                "this is after the jump).",
                attachbehavior::kPropertyTypeScript, &onAttachScript);
  answer.Member("Global Script: OnDetach",
                "This script is executed the moment the character detaches from its parent entity (right before it "
                "starts its jump).",
                attachbehavior::kPropertyTypeScript, &onDetachScript);
  answer.Member("Global Script: OnAttachedDuration",
                "This script will fire after the character has been attached to its parent for a while.",
                attachbehavior::kPropertyTypeScript, &onAttachedDurationScript);
  // With a delay of 0 the script fires in the same call that attaches the character, right after
  // the attach script.
  attachbehavior::ClampedFloat(answer, "Attach Duration Trigger Delay (>= 0.0) (s)",
                               "How long to Delay before the 'OnAttacheDuration' script will fire.",
                               &attachDurationTriggerDelay, 0.0f, kNoLimit);
}

void TAttachBR::CreateBehavior(TERef& out) { TECreateObject<TAttachB>(out); }

// ---------------------------------------------------------------------------
// The behaviour.

TAttachB::TAttachB() {
  InitHostilityLink(&hostilityLink);
  ClearAttachState();
}

// The detach callback holds a raw pointer to this object, so a request still open must be released
// before the object goes.
TAttachB::~TAttachB() {
  ReleaseAttachRequest();
  DestroyHostilityLink(&hostilityLink);
}

// Gives null for no resource or one of another class, so callers have to cope with both alike.
const TAttachBR* TAttachB::GetAttachResource() const {
  return resource && resource->IsKindOf(TAttachBR::kClassId) ? static_cast<const TAttachBR*>(resource) : nullptr;
}

// In actionId, attachRequestKey and attachedCountdown, -1 means that nothing is pending. This only
// overwrites the key and does not detach, so an open request must be released first, as Stop does.
void TAttachB::ClearAttachState() {
  attachState = kUndefined;
  actionId = -1;
  attachTarget = nullptr;
  slipTracker = nullptr;
  targetPoint = {0.0f, 0.0f, 0.0f};
  attachPointPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  attachRequestKey = -1;
  targetReach = -1.0f;
  resetRequested = 0;
  attachScriptFired = 0;
  strikeCount = 0;
  attachedCountdown = -1;
}

// CanAttachToCharacter asks this for candidates with kStateControlled set and
// AcceptsUnflaggedTarget for the others. Without the right resource both refuse.
bool TAttachB::AcceptsFlaggedTarget() {
  const TAttachBR* own = GetAttachResource();
  return own && own->attachPC;
}

bool TAttachB::AcceptsUnflaggedTarget() {
  const TAttachBR* own = GetAttachResource();
  return own && own->attachNPC;
}

TEString TAttachB::GetDebugStateName() {
  // The names are indexed by attachState, so their order must match the enum and kFailure must
  // stay the last value. A state out of bounds gets the first name.
  static const char* const kNames[] = {"Undefined State!", "Jumping on", "Attached",
                                       "Jumping Down",     "Success",    "Failure"};
  return TEString(attachState >= 0 && attachState <= kFailure ? kNames[attachState] : kNames[0]);
}

// The deadline is the one JumpDown extends, so a character that has just left a host cannot attach
// again until it has passed. One that carries riders is refused too, which prevents chains.
bool TAttachB::IsApplicable() {
  TAttachTrackerChildE* child = character ? GetChildTracker(character) : nullptr;
  if (!child || !child->IsDeadlinePassed()) return false;
  return !attachbehavior::CarriesRiders(character);
}

namespace attachbehavior {

// Cosine falls steadily from 0 to pi, so comparing cosines compares angles in reverse. Outside
// that range it would rise again, hence the clamp. The default of 18 degrees gives about 0.951.
float CosOfLookAngle(const TAttachBR* own) {
  return std::cos(Clamp(own ? own->maxLookAngle : 0.31415927f, 0.0f, kPi));
}

}  // namespace attachbehavior

// The cosine must be set before the search, because IsWithinLookAngle reads it for each candidate.
// With no host found the behaviour is marked finished and its delay set to 0.
bool TAttachB::CanStart() {
  cosMaxLookAngle = attachbehavior::CosOfLookAngle(GetAttachResource());
  attachTarget = FindAttachTarget();
  if (attachTarget.Get()) return true;
  Fail();
  delay = 0;
  return false;
}

TKZEntity* TAttachB::FindAttachTarget() {
  if (!character) return nullptr;
  // A forced target excludes all others: if it does not qualify, the search ends with nothing and
  // does not fall back on the perceived entities. It still has to pass the same checks.
  if (auto* forced = character->forcedTarget.entity.As<TKZEntity>())
    return IsAttachCandidate(forced) ? forced : nullptr;
  // In perception order; the choice among them is the simulation's draw.
  std::vector<TKZEntity*> candidates;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (entity && entity->IsKindOf(TLocalEntity::kClassId) && entity->IsActive() && IsAttachCandidate(entity))
      candidates.push_back(entity);
  }
  // The empty list returns before the draw, so no random number is used and RandomIndex is not
  // asked for an index among none. Otherwise all candidates are equally likely, whatever their
  // distance.
  if (candidates.empty()) return nullptr;
  return candidates[static_cast<size_t>(RandomIndex(static_cast<int32_t>(candidates.size())))];
}

// Characters, blocks and objects have their own tests for being alive and attachable, and any
// other kind is refused. Those tests come first and the look angle has the last word.
bool TAttachB::IsAttachCandidate(TKZEntity* candidate) {
  if (!candidate || !character) return false;
  TAttachTrackerChildE* child = GetChildTracker(character);
  if (candidate->IsCharacter()) {
    if (!CanAttachToCharacter(static_cast<TCharacterE*>(candidate))) return false;
  } else if (candidate->IsKindOf(TDamageBE::kClassId)) {
    if (!GetParentTracker(candidate) || !child || !child->CanAttachTo(static_cast<TLocalEntity*>(candidate), nullptr))
      return false;
    if (static_cast<TLocalEntity*>(candidate)->IsDead()) return false;
  } else if (candidate->IsKindOf(TDamageOE::kClassId)) {
    if (!GetParentTracker(candidate) || !child || !child->CanAttachTo(static_cast<TLocalEntity*>(candidate), nullptr))
      return false;
    TLifeTrackerE* life = static_cast<TLocalEntity*>(candidate)->GetLifeTracker();
    // An object without a life tracker is refused, and the negated comparison refuses a NaN life
    // as well.
    if (!life || !(life->life > 0.0f)) return false;
  } else {
    return false;
  }
  return IsWithinLookAngle(candidate);
}

// Unlike blocks and objects, a character needs the resource, since its switches decide who is
// accepted. The conditions run from the candidate's own state through its controller to its side.
bool TAttachB::CanAttachToCharacter(TCharacterE* candidate) {
  const TAttachBR* own = GetAttachResource();
  TAttachTrackerChildE* child = GetChildTracker(character);
  if (!own || !child || !candidate->IsActive() || !candidate->IsEntityActive()) return false;
  if ((candidate->stateFlags & TCharacterE::kStateNoAttachPoint) || !candidate->IsInAttachableState()) return false;
  if (!GetParentTracker(candidate) || candidate->IsDead() || !child->CanAttachTo(candidate, nullptr)) return false;
  // The flag selects which of the two switches is asked; the negation applies to the answer, not
  // to the flag.
  if (!(candidate->stateFlags & TCharacterE::kStateControlled ? AcceptsFlaggedTarget() : AcceptsUnflaggedTarget()))
    return false;
  TSideE* theirs = candidate->GetSide();
  TSideE* mine = character->GetSide();
  // If either has no side, the three side switches are skipped and the candidate is not refused on
  // that ground. Equal sides count as friendly without a lookup; otherwise the candidate's view of
  // this side decides.
  if (theirs && mine) {
    const int32_t relation = theirs == mine ? 1 : theirs->relations.GetRelation(mine->id);
    if (relation == 0 && !own->attachNeutrals) return false;
    if (relation == 1 && !own->attachFriendlies) return false;
    if (relation == 2 && !own->attachHostile) return false;
  }
  return IsWithinLookAngle(candidate);
}

// Only x and z count, so height makes no difference. With forward at (0, 1) and the default 18
// degrees, an offset of (3, 10) gives 10 / 10.44 = 0.958 and passes, while (3, 9) gives 0.949 and
// fails against 0.951. The limit itself is inside.
bool TAttachB::IsWithinLookAngle(TKZEntity* candidate) {
  if (!character || !candidate || !candidate->IsKindOf(TKZLocalEntity::kClassId)) return false;
  TEVector3 aim = attachbehavior::PositionOf(candidate);
  if (!candidate->IsCharacter() && candidate->IsKindOf(TLocalEntity::kClassId)) {
    LocationRecord centre;
    // Blocks and objects are aimed at by their centre; if that query fails, the position taken
    // above stands.
    if (static_cast<TLocalEntity*>(candidate)->GetCenterLocation(&centre) >= 0) aim = centre.worldPosition;
  }
  const TEVector3 from = character->GetWorldTransform().position;
  float dx = aim.x - from.x, dz = aim.z - from.z;
  const TEVector3 forward = QuaternionAxisZ(character->GetWorldTransform().rotation);
  float fx = forward.x, fz = forward.z;
  const float d = std::sqrt(dx * dx + dz * dz), f = std::sqrt(fx * fx + fz * fz);
  // The checks avoid a division by zero. A candidate at the same spot keeps a zero vector and a
  // product of 0, so it passes only if the allowed angle is at least a right angle.
  if (d > 0.0f) dx /= d, dz /= d;
  if (f > 0.0f) fx /= f, fz /= f;
  return dx * fx + dz * fz >= cosMaxLookAngle;
}

// Called by the tracker when the host side ends the attachment; data is the object given to
// SetDetachCallback in Start. It starts no jump itself: it notes how and why, and the stop flag
// makes the next Update jump down.
void TAttachB::OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                          const TAttachDetachInfo* info, void* data) {
  (void)parent;
  (void)child;
  auto* self = static_cast<TAttachB*>(data);
  // A key that is not the current one belongs to an earlier request and must not end this one.
  if (!self || key != self->attachRequestKey) return;
  // The point is already gone, so the key is dropped to keep ReleaseAttachRequest from detaching
  // it a second time.
  self->attachRequestKey = -1;
  if (info) {
    self->jumpMode = info->knockOff;
    self->detachReason = info->reason;
  }
  self->RecordStopRequest();
}

// Only the first request sets the time, so repeated requests do not push it forward.
void TAttachB::RecordStopRequest() {
  if (flags & kFlagStopRequested) return;
  flags |= kFlagStopRequested;
  stopRequestTime = character ? character->localTime : 0;
}

// Can be called repeatedly. The key is dropped before the tracker is called, so a nested call
// returns at once, and the callback is cleared before Detach, so this detachment does not come
// back as a stop request.
void TAttachB::ReleaseAttachRequest() {
  if (attachRequestKey == -1) return;
  const int32_t key = attachRequestKey;
  attachRequestKey = -1;
  if (TAttachTrackerChildE* child = character ? GetChildTracker(character) : nullptr) {
    child->ClearDetachCallback(key);
    child->Detach(key);
  }
}

// Does nothing without a world, a script manager or a script. The script's result is discarded, so
// it cannot veto the step that ran it.
void TAttachB::RunScript(TKZScriptData* script, const char* name) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (!scripts || !script) return;
  uint8_t result = 0;
  const TKZScriptOrigin origin{TKZScriptOrigin::kResource, name, {0, 0}};
  scripts->ExecuteScript(character, script, &result, character, &origin);
}

// The flag is set when the character reaches kAttached, so a jump that never landed runs no detach
// script, and JumpDown followed by Stop runs it once.
void TAttachB::FireDetachScript() {
  if (!attachScriptFired) return;
  // Cleared first: a stop reached from the script runs it no second time.
  attachScriptFired = 0;
  if (const TAttachBR* own = GetAttachResource())
    RunScript(const_cast<TKZScriptData*>(&own->onDetachScript), "Attach Behavior: OnDetach");
}

int32_t TAttachB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0) return started;
  cosMaxLookAngle = attachbehavior::CosOfLookAngle(GetAttachResource());
  SetHostilityLinkOwner(&hostilityLink, character);
  // The search is made afresh and may draw another host than CanStart did; everything below uses
  // this one.
  attachTarget = FindAttachTarget();
  auto* host = attachTarget.As<TKZEntity>();
  if (!host) return -1;
  CreateSlipperyDetachTracker(slipTracker);
  // The default way of jumping off, replaced by OnDetached when the host side gives another.
  jumpMode = 1;
  UpdateTargetPoint();
  TAttachTrackerChildE* child = GetChildTracker(character);
  TAttachTrackerParentE* parent = GetParentTracker(host);
  int32_t key = -1;
  // The point is reserved before the jump so that no other rider can take it in flight. Only the
  // key is kept; the index merely tells whether a point was free. A key other than -1 also proves
  // that child is not null below.
  if (parent && child && child->IsDeadlinePassed()) {
    key = child->NextRequestKey();
    const int32_t index =
        parent->ReserveAttachPoint(0, 0, character, key, nullptr, nullptr, nullptr);
    if (index == -1) key = -1;
  }
  attachRequestKey = key;
  if (key == -1) return -1;
  child->SetDetachCallback(key, &TAttachB::OnDetached, this);
  // Where the reserved point is as the jump begins.
  const TAttachPoint* point = child->GetAttachPoint(key);
  attachPointPosition = point ? point->position : attachbehavior::PositionOf(host);
  const TAttachBR* own = GetAttachResource();
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindAttach;
  request.attachTarget.kind = 1;
  request.attachTarget.entity = host;
  // Despite its name this field carries the request key, not the index returned by the
  // reservation.
  request.attachTarget.attachPointIndex = key;
  // The jump resource's own arc over the distance and its forward flight
  // animation: a request without an arc mode, or of an animation kind the
  // jump has none for, is refused by every jump.
  request.arcMode = 1;
  request.animationKind = 1;
  request.anticipate = own ? own->showAnticipation : 0;
  request.land = own ? own->showLanding : 0;
  actionId = character->StartJumpAction(request, nullptr);
  ResetMoveRequestTarget(&request.attachTarget);
  if (actionId == -1) {
    // The refusal leaves the host's point free and the rider as it was.
    Fail();
    return -1;
  }
  // The link is made only once the jump has been accepted, so a refused start leaves no hostility
  // target behind.
  SetHostilityLinkTarget(host, &hostilityLink);
  attachState = kJumpingOn;
  strikeCount = 0;
  return 0;
}

void TAttachB::Stop() {
  // A stop reached again from inside (a script, a rider killed meanwhile)
  // does nothing more.
  if (stopping) return;
  // Scripts and detaching may drop the last reference to this object, so one is held until the
  // end.
  TERef keep(this);
  stopping = 1;
  FireDetachScript();
  // ClearAttachState has to come after this: it would overwrite the key and leave the point
  // reserved with its callback still set.
  ReleaseAttachRequest();
  ClearHostilityLink(&hostilityLink);
  TCBehavior::Stop();
  ClearAttachState();
  stopping = 0;
}

void TAttachB::RequestStop(TCBehavior* next) {
  // This is noted even when a stop is already under way, so that Update can break off a jump down
  // in favour of the reset.
  if (next && next->IsKindOf(attachbehavior::kResetBehaviorClassId)) resetRequested = 1;
  if ((flags & (kFlagStopRequested | kFlagFinished)) != 0) return;
  // In these two states the character is on a host or on its way there, so the jump down must
  // begin before the base class takes over the request.
  if (attachState == kJumpingOn || attachState == kAttached)
    if (!JumpDown()) KillOrFail();
  TCBehavior::RequestStop(next);
}

int32_t TAttachB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (actionId != -1 && event.actionId == actionId) {
    if (event.kind == TCBehaviorEvent::kActionFailed) OnActionFailed();
    if (event.kind == TCBehaviorEvent::kActionSucceeded) OnActionDone();
  }
  return event.kind;
}

bool TAttachB::IsTargetAlive() {
  auto* host = attachTarget.As<TKZEntity>();
  if (!host) return false;
  if (host->IsCharacter()) return static_cast<TCharacterE*>(host)->IsAlive();
  if (host->IsKindOf(TDamageBE::kClassId)) return static_cast<TDamageBE*>(host)->IsAlive();
  if (host->IsKindOf(TDamageOE::kClassId)) return !static_cast<TLocalEntity*>(host)->IsDead();
  return false;
}

// A dead or missing host leaves the last values standing, and JumpDown then uses them in its
// threat record.
void TAttachB::UpdateTargetPoint() {
  if (!IsTargetAlive()) return;
  auto* host = attachTarget.As<TKZEntity>();
  if (host->IsCharacter()) {
    targetReach = static_cast<TCharacterE*>(host)->GetTouchRange();
    return;
  }
  // Blocks and objects: their position with a reach of 1 until their own
  // closest-point queries arrive.
  targetPoint = attachbehavior::PositionOf(host);
  targetReach = 1.0f;
}

// A missing side is logged and counts as neutral, so such a host is not struck. IsStrikeable
// settles blocks and objects before calling this.
int32_t TAttachB::GetSideRelation() {
  auto* host = attachTarget.As<TCharacterE>();
  TSideE* mine = character ? character->GetSide() : nullptr;
  TSideE* theirs = host && host->IsCharacter() ? host->GetSide() : nullptr;
  if (!mine || !theirs) {
    TKZEntity* sideless = !mine ? static_cast<TKZEntity*>(character) : static_cast<TKZEntity*>(host);
    // The name is an argument, never the format.
    DebugPrintf("Character '%s' has no side!", 4, attachbehavior::NameOf(sideless));
    return 0;
  }
  return mine == theirs ? 1 : theirs->relations.GetRelation(mine->id);
}

bool TAttachB::IsStrikeable() {
  auto* host = attachTarget.As<TKZEntity>();
  if (!host) return false;
  if (host->IsKindOf(TDamageBE::kClassId) || host->IsKindOf(TDamageOE::kClassId)) return true;
  return host->IsCharacter() && GetSideRelation() == attachbehavior::kHostile;
}

// A hostile host with maxStrikes at 3 is not ridden: the character cannot slip and leaves after
// its strikes. With maxStrikes at 0 or -1 the same host is both ridden and struck, so slipping can
// end the attachment. Blocks and objects are not ridden.
bool TAttachB::IsRiding() {
  auto* host = attachTarget.As<TKZEntity>();
  if (!host || !host->IsCharacter()) return false;
  const TAttachBR* own = GetAttachResource();
  return !(IsStrikeable() && own && own->maxStrikes > 0);
}

bool TAttachB::SlipTest() {
  auto* tracker = slipTracker.As<TCSlipperyDetachTracker>();
  const TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  if (!tracker || !kind) return false;
  const float trackerChance = tracker->GetChance();
  // The kind's chance is a percentage and the tracker's a factor capped at 1: 20 percent with a
  // factor of 0.5 gives 0.1, one slip in ten tests.
  const float c = kind->attachedSlipChance * 0.01f * (trackerChance < 1.0f ? trackerChance : 1.0f);
  // A chance of 0 must return before the draw, because the <= below would still accept a drawn 0.
  if (!(trackerChance > 0.0f) || !(c > 0.0f)) return false;
  return RandomUnit() <= (c < 1.0f ? c : 1.0f);
}

// The host's and the character's condition are gathered first and then judged by state. Any reason
// to leave leads to JumpDown, and to KillOrFail if no jump can be made.
void TAttachB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (!character || (flags & kFlagFinished)) return;
  UpdateTargetPoint();
  if (!resetRequested && character->HasBehavior(attachbehavior::kResetBehaviorClassId)) resetRequested = 1;
  // A reset overrides every state: the character leaves its place without a jump and a running
  // action is interrupted.
  if (resetRequested) {
    character->LeaveAttachedPlacement();
    if (actionId != -1) character->QueueInterruptAction();
    actionId = -1;
    Fail();
    return;
  }
  auto* host = attachTarget.As<TKZEntity>();
  const bool hostAlive = IsTargetAlive();
  const bool hostRiding = host && host->IsCharacter() &&
                          (static_cast<TCharacterE*>(host)->stateFlags & TCharacterE::kStateAttached);
  // A missing host or one that is not a character passes here; whether it lives is tested
  // separately.
  const bool hostFit = !host || !host->IsCharacter() ||
                       (!(static_cast<TCharacterE*>(host)->stateFlags & TCharacterE::kStateNoAttachPoint) &&
                        static_cast<TCharacterE*>(host)->IsInAttachableState());
  const bool carrying = attachbehavior::CarriesRiders(character);
  const bool stopRequested = (flags & kFlagStopRequested) != 0;
  switch (attachState) {
    case kJumpingOn:
      if (!stopRequested && !carrying && !hostRiding && hostFit && hostAlive) return;
      if (!JumpDown()) KillOrFail();
      return;
    case kAttached:
      // The request must still be held. The host's death is not tested here because AttachedTick
      // does that first.
      if (!stopRequested && !carrying && !hostRiding && hostFit && attachRequestKey != -1) {
        const float seconds = static_cast<float>(elapsed) * 0.000001f;
        if (IsRiding())
          if (auto* tracker = slipTracker.As<TCSlipperyDetachTracker>()) tracker->Advance(seconds);
        if (attachedCountdown >= 0) {
          // The smallest 64-bit value has no positive counterpart, so it is replaced before
          // negation. A countdown of 250000 with ticks of 33333 stands at 16669 after seven and
          // runs out on the eighth.
          attachedCountdown = AddMicrosecondsSaturated(attachedCountdown, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
          if (attachedCountdown <= 0) {
            // Set to -1 before the script runs, so that it fires once per attachment.
            attachedCountdown = -1;
            if (const TAttachBR* own = GetAttachResource())
              RunScript(const_cast<TKZScriptData*>(&own->onAttachedDurationScript), "Attach Behavior: OnAttacheDuration");
          }
        }
        AttachedTick();
        return;
      }
      if (!JumpDown()) KillOrFail();
      return;
    case kJumpingDown:
      if (stopRequested && actionId == -1)
        if (!JumpDown()) KillOrFail();
      return;
    default:
      return;
  }
}

// Runs on each update and again when an action ends, so the next action can begin without waiting
// for a tick. A dead host is left even while an action is running; everything else waits until it
// is over.
void TAttachB::AttachedTick() {
  if (!IsTargetAlive()) {
    if (!JumpDown()) KillOrFail();
    return;
  }
  if (actionId != -1) return;
  const bool riding = IsRiding();
  // The slip is tested between actions, not while one runs, so its frequency depends on how long
  // they last.
  if (riding && SlipTest()) {
    ReleaseAttachRequest();
    if (!JumpDown()) KillOrFail();
    return;
  }
  const TAttachBR* own = GetAttachResource();
  if (IsStrikeable()) {
    // With a limit of 3 the character strikes at counts 0, 1 and 2 and jumps down on the next
    // visit. An attempt counts even if Strike starts nothing.
    if (!own || own->maxStrikes <= 0 || strikeCount < own->maxStrikes) {
      TStrikeRequest request;
      InitStrikeRequest(&request);
      SetMoveTargetEntity(attachTarget.Get(), &request.target);
      actionId = character->Strike(request, nullptr);
      ClearMoveTarget(&request.target);
      ++strikeCount;
      return;
    }
    if (!JumpDown()) KillOrFail();
    return;
  }
  actionId = character->StartSelectedAction(GetActionSelection());
}

void TAttachB::OnActionDone() {
  // Cleared first, because AttachedTick starts a new action only when none is recorded.
  actionId = -1;
  const bool stopRequested = (flags & kFlagStopRequested) != 0;
  switch (attachState) {
    case kJumpingOn: {
      // Nothing is done here, since Update sees the stop flag in this state and begins the jump
      // down.
      if (stopRequested) return;
      if (!IsTargetAlive() || !(character->stateFlags & TCharacterE::kStateAttached)) {
        if (!JumpDown()) KillOrFail();
        return;
      }
      if (IsRiding())
        if (auto* tracker = slipTracker.As<TCSlipperyDetachTracker>()) {
          auto* host = attachTarget.As<TCharacterE>();
          tracker->Bind(host ? host->GetSlipperySurfaceInfo() : nullptr);
        }
      // State and flag are set before the script runs, so a stop requested from it finds the
      // character attached and runs the detach script too.
      attachState = kAttached;
      attachScriptFired = 1;
      const TAttachBR* own = GetAttachResource();
      if (own) RunScript(const_cast<TKZScriptData*>(&own->onAttachScript), "Attach Behavior: OnAttach");
      attachedCountdown = MicrosecondsFromSeconds(own ? own->attachDurationTriggerDelay : 0.0f);
      if (attachedCountdown <= 0) {
        attachedCountdown = -1;
        if (own)
          RunScript(const_cast<TKZScriptData*>(&own->onAttachedDurationScript), "Attach Behavior: OnAttacheDuration");
      }
      return;
    }
    case kAttached:
      if (!stopRequested && (character->stateFlags & TCharacterE::kStateAttached))
        AttachedTick();
      else if (!JumpDown())
        KillOrFail();
      return;
    case kJumpingDown:
      if (stopRequested)
        Fail();
      else
        Succeed();
      return;
    case kSuccess:
      Succeed();
      return;
    case kFailure:
      Fail();
      return;
    default:
      return;
  }
}

// A failed action while attached is treated like a finished one and the next is tried. The
// difference lies in the jumps: a failed jump on is turned into a jump down, and a failed jump
// down can kill the character.
void TAttachB::OnActionFailed() {
  actionId = -1;
  const bool stopRequested = (flags & kFlagStopRequested) != 0;
  switch (attachState) {
    case kJumpingOn:
      if (!stopRequested)
        if (!JumpDown()) KillOrFail();
      return;
    case kAttached:
      if (!stopRequested && (character->stateFlags & TCharacterE::kStateAttached))
        AttachedTick();
      else if (!JumpDown())
        KillOrFail();
      return;
    case kJumpingDown:
      if (!stopRequested && !character->lifeTracker.invulnerable && character->IsActive()) character->Kill();
      Fail();
      return;
    case kSuccess:
      Succeed();
      return;
    case kFailure:
      Fail();
      return;
    default:
      return;
  }
}

// Returns false when no jump was started, and the caller must then use KillOrFail. The script runs
// before the release, and the state changes before the jump is asked for.
bool TAttachB::JumpDown() {
  if (!character) return false;
  TERef keep(this);
  UpdateTargetPoint();
  FireDetachScript();
  ReleaseAttachRequest();
  character->QueueInterruptAction();
  attachState = kJumpingDown;
  // A dead but invulnerable character makes no jump. The caller's KillOrFail then does not kill it
  // either, since it is not alive.
  if (character->IsDead() && character->lifeTracker.invulnerable) {
    Fail();
    return false;
  }
  TCThreatRecord threat;
  threat.flag = character->IsDead() || detachReason == 1 ? 1 : 0;
  // While the host lives and the character is still attached, the record is left without a point;
  // otherwise the last known point and reach are filled in.
  const bool carriesPoint = !(IsTargetAlive() && (character->stateFlags & TCharacterE::kStateAttached));
  if (carriesPoint) {
    threat.position = targetPoint;
    threat.radius = targetReach;
  }
  actionId = character->JumpAwayFrom(&threat, jumpMode);
  // The wait before attaching again is imposed even if the jump was refused.
  if (TAttachTrackerChildE* child = GetChildTracker(character)) child->ExtendDeadline(kReattachDelay, 0);
  RecordStopRequest();
  return actionId != -1;
}

// Killing may stop this behaviour from inside, so a reference is held until Fail has run. A
// character that is dead or inactive is not killed.
void TAttachB::KillOrFail() {
  TERef keep(this);
  if (character && character->IsAlive() && character->IsActive()) character->Kill();
  Fail();
}

// The finished flag makes Update return at once from here on. The action id is left alone, so
// callers that break off an action clear it themselves.
void TAttachB::Fail() {
  ReleaseAttachRequest();
  flags |= kFlagFinished;
  attachState = kFailure;
}

// Releases and finishes just as Fail does; only the recorded state differs.
void TAttachB::Succeed() {
  ReleaseAttachRequest();
  flags |= kFlagFinished;
  attachState = kSuccess;
}
