/*
 * Runs the owner's side of a character interaction: it decides who may be lured or started, holds
 * the session with the behaviour, and enforces the pauses afterwards. Each tick prunes the lure
 * blocks and recomputes the available flag, which TestCandidate reads before it classifies a
 * character against the stored bait pose. StartSession ties a behaviour to the component; the
 * behaviour then starts animations, sets phases and reports the outcome, and EndSession lets it
 * go. The behaviour is reached through a shared table of callbacks. ReportOutcome must come before
 * EndSession, since the partner character is found through the current behaviour.
 */
#include "game/Components/InteractionComponent.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/System/EHooks.h"
#include "game/Components/PackSeconds.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

// One table for all components. An entry may be null, so each call through it is preceded by a
// test.
TInteractionSessionServices g_sessions;

TKZLocalEntity* AsLocal(TKZEntity* entity) {
  return entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
}

float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// A null list holds nothing here, whereas TestCandidate takes a null list to mean that any type
// will do and does not ask.
bool ListHolds(const TEIntList* list, int32_t value) {
  for (int32_t i = 0; list && i < list->GetCount(); ++i)
    if (list->GetAt(i) == value) return true;
  return false;
}

int64_t AddSaturated(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum can overflow only if both terms have the same sign, so the sign of b tells which end was
  // passed: the largest value plus 10 stays the largest value.
  return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace

void SetInteractionSessionServices(const TInteractionSessionServices& services) { g_sessions = services; }
VT_HOOK("SetInteractionSessionServices", g_sessions.partnerCharacter != nullptr && g_sessions.startAnimation != nullptr)
const TInteractionSessionServices& GetInteractionSessionServices() { return g_sessions; }

// Turns the +z axis by the quaternion and normalises the result. A quarter turn about y, (0,
// 0.7071, 0, 0.7071), gives about (1, 0, 0); the identity gives (0, 0, 1).
TEVector3 ForwardOfRotation(const TEQuaternion& q) {
  const TEVector3 axis = {2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w),
                          1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
  const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // Also catches a length that is not a number, so no division by zero or by such a value follows.
  if (!(length > 0.0f)) return {0.0f, 0.0f, 1.0f};
  return {axis.x / length, axis.y / length, axis.z / length};
}

int64_t DelayMicroseconds(float seconds) { return PackSecondsToMicroseconds(seconds); }

TLiveCharacterInteractionCE::TLiveCharacterInteractionCE() { ResetFields(); }

TLiveCharacterInteractionCE::~TLiveCharacterInteractionCE() = default;

TCharacterInteractionCR* TLiveCharacterInteractionCE::GetInteractionResource() const {
  return resource && resource->IsKindOf(TCharacterInteractionCR::kClassId) ? static_cast<TCharacterInteractionCR*>(resource)
                                                                            : nullptr;
}

// Null outside a session, and null if the service is not installed; callers pass the null on or
// test it.
TKZLocalEntity* TLiveCharacterInteractionCE::PartnerCharacter() const {
  return currentBehavior && g_sessions.partnerCharacter ? g_sessions.partnerCharacter(currentBehavior.Get()) : nullptr;
}

// Shared by the constructor and LeaveWorld, so a component that enters the world again starts like
// a new one. The earliest expiry of -1 means unknown, not a time.
void TLiveCharacterInteractionCE::ResetFields() {
  currentBehavior.ReleaseRef();
  partner.ReleaseRef();
  phase = 0;
  reachedLeadIn = 0;
  baitPosition = {0.0f, 0.0f, 0.0f};
  baitRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  baitForward = ForwardOfRotation(baitRotation);
  reenableTime = 0;
  lureBlocks.clear();
  waitingCount = 0;
  earliestExpiry = -1;
}

void TLiveCharacterInteractionCE::UpdateBaitPose() {
  TInteractionBait bait;
  // The qualified call matters: this class's own GetBaitLocation calls UpdateBaitPose, so a
  // virtual call would recurse without end. If the base has no location, the last pose is kept.
  if (!TCharacterInteractionCE::GetBaitLocation(&bait)) return;
  baitPosition = bait.position;
  baitRotation = bait.orientation;
  baitForward = ForwardOfRotation(baitRotation);
}

void TLiveCharacterInteractionCE::EnterWorld() {
  TCharacterInteractionCE::EnterWorld();
  activated = 1;
  UpdateBaitPose();
  if (entity && entity->manager && !(flags & kFlagScheduled) && !entity->HasFlags(TKZEntity::kFlagLeaving))
    entity->manager->GetComponentScheduler().AddComponent(this);
  const TCharacterInteractionCR* r = GetInteractionResource();
  const float initial = r ? RandomRangeFloat(r->timing.initialMinDelay, r->timing.initialMaxDelay) : 0.0f;
  // The first wait is drawn at random between the two initial delays; a draw of 2.5 s keeps the
  // component unavailable until 2500000 µs from now.
  reenableTime = AddSaturated(GetComponentWorldTime(this), DelayMicroseconds(initial));
  // Comes last because IsAvailable reads both the activated flag and the re-enable time set above.
  available = IsAvailable() ? 1 : 0;
}

void TLiveCharacterInteractionCE::LeaveWorld() {
  // The session ends before the fields are reset and before the base leaves, while the behaviour
  // can still be told through its unbind callback.
  EndSession();
  if ((flags & kFlagScheduled) && entity && entity->manager) {
    entity->manager->GetComponentScheduler().RemoveComponent(this);
    flags &= static_cast<uint8_t>(~kFlagScheduled);
  }
  ReleaseClassCount(this);
  activated = 0;
  available = 0;
  ResetFields();
  TCharacterInteractionCE::LeaveWorld();
}

void TLiveCharacterInteractionCE::ScheduledTick(int64_t time) {
  TCharacterInteractionCE::ScheduledTick(time);
  // The blocks are pruned before the flag is recomputed, but they do not affect it: a block
  // concerns one character, the flag the whole component.
  PruneLureBlocks(time);
  available = IsAvailable() ? 1 : 0;
  // While a session runs, the owner is scheduled again on each tick.
  if (currentBehavior && entity) entity->ScheduleNow();
}

void TLiveCharacterInteractionCE::OnTransformChanged() {
  TCharacterInteractionCE::OnTransformChanged();
  UpdateBaitPose();
}

void TLiveCharacterInteractionCE::Notify(TENotifyMessage* message) {
  TCharacterInteractionCE::Notify(message);
  if (!message || !activated || !currentBehavior) return;
  // The behaviour is only asked to interrupt. The session fields stay as they are here and are
  // given up in EndSession.
  if (message->code == kInteractionOwnerDamaged || message->code == kInteractionOwnerGone)
    if (g_sessions.interrupt) g_sessions.interrupt(currentBehavior.Get());
}

// Tests what does not depend on the asking character. The result is stored by EnterWorld and by
// each tick, so between ticks TestCandidate works with the last stored answer.
bool TLiveCharacterInteractionCE::IsAvailable() const {
  const TCharacterInteractionCR* r = GetInteractionResource();
  if (!IsEnabled() || !activated || currentBehavior || sameClassCount > 0 || !r || !r->GetInteractionType())
    return false;
  if (GetComponentWorldTime(this) < reenableTime) return false;
  const TCICBaitRestrictionsOwnerRequirementsR& need = r->bait.restrictions.ownerRequirements;
  // The state requirement concerns state-based owners only. If the state cannot be read, because
  // the service is missing or reports failure, the owner counts as available.
  if (!need.enabled || r->ownerKind != kInteractionOwnerStateBased) return true;
  int32_t index = -1;
  if (!g_sessions.ownerStateIndex || !g_sessions.ownerStateIndex(entity, &index)) return true;
  return index == need.interfacing.stateIndex;
}

TESettings* TLiveCharacterInteractionCE::TestCandidate(TKZLocalEntity* character, const TEIntList* types) {
  const TCharacterInteractionCR* r = GetInteractionResource();
  if (!character || !available || !r) return nullptr;
  TESettings* type = r->GetInteractionType();
  if (!type) return nullptr;
  if (types && !ListHolds(types, type->id)) return nullptr;
  // Every test is free of effects: the cheap distance classes first, which
  // turn most far characters away.
  if (ClassifyApproach(character, 0.0f) == kApproachNone) return nullptr;
  if (!r->bait.restrictions.filter.Accepts(character)) return nullptr;
  const TKZLocalEntity* owner = AsLocal(entity);
  const float ownerScale = owner ? const_cast<TKZLocalEntity*>(owner)->GetScale() : 1.0f;
  const float scale = character->GetScale();
  const float band = r->scaling.maxDifference;
  // The band is inclusive on both sides: an owner scale of 1 with a difference of 0.25 accepts
  // 0.75 to 1.25.
  if (scale < ownerScale - band || scale > ownerScale + band) return nullptr;
  return IsLureBlocked(character) ? nullptr : type;
}

int32_t TLiveCharacterInteractionCE::ClassifyApproach(TKZLocalEntity* character, float extra) const {
  if (!character) return kApproachNone;
  const TKZTransform& at = character->GetWorldTransform();
  return ClassifyPoint(at.position, ForwardOfRotation(at.rotation), extra);
}

// Sorts a point and facing into none, lure, turn or start. The trigger distance is tested first;
// the angle and the turning rule matter only inside it. Distances are compared squared, so no root
// is taken.
int32_t TLiveCharacterInteractionCE::ClassifyPoint(const TEVector3& position, const TEVector3& forward,
                                                   float extra) const {
  const TCharacterInteractionCR* r = GetInteractionResource();
  if (!r) return kApproachNone;
  const TCICBaitR& bait = r->bait;
  const float d2 = bait.distanceMode == TCICBaitR::kStraightDistance ? SquaredDistance(baitPosition, position)
                                                                       : std::numeric_limits<float>::infinity();
  const bool trigger = d2 <= bait.triggerDistanceSq;
  bool lure = false;
  if (bait.lureDistanceSq > 0.0f) {
    // The extra widens the lure distance only, never the trigger. With a lure distance of 4 and an
    // extra of 1 the limit is 25, so a point 4.5 m away (20.25) is lured; with an extra of 0 the
    // limit is 16 and it is not. A negative extra takes the stored square.
    const float reach = extra >= 0.0f ? (bait.lureDistance + extra) * (bait.lureDistance + extra) : bait.lureDistanceSq;
    lure = d2 <= reach;
  }
  if (!trigger) return lure ? kApproachLure : kApproachNone;
  const float dot = forward.x * baitForward.x + forward.y * baitForward.y + forward.z * baitForward.z;
  const float cosine = bait.restrictions.angleCosine;
  // A cosine of -1 or less switches the angle limit off. A character at the bait but facing too
  // far away is asked to turn only if it is also within lure range, otherwise it is turned down.
  if (cosine > -1.0f && dot < cosine) return lure ? kApproachTurn : kApproachNone;
  switch (bait.orientationSync) {
    case TCICBaitR::kTurnFirst:
      // The facing must agree with the bait's to within about 78 degrees: a dot product of 0.2
      // starts, 0.1 turns first.
      return dot >= 0.2f ? kApproachStart : kApproachTurn;
    case TCICBaitR::kNoTurn:
      return kApproachStart;
    default:
      return kApproachNone;
  }
}

// Writes seven floats, position x, y, z then rotation x, y, z, w, so the caller's array must have
// room for them. The pose is the last stored one and is not refreshed here.
int32_t TLiveCharacterInteractionCE::GetBaitPose(float* out) const {
  if (!out) return -1;
  const float pose[7] = {baitPosition.x, baitPosition.y, baitPosition.z, baitRotation.x,
                         baitRotation.y, baitRotation.z, baitRotation.w};
  for (int32_t i = 0; i < 7; ++i) out[i] = pose[i];
  return 0;
}

int32_t TLiveCharacterInteractionCE::StartSession(TEObject* behavior) {
  if (!behavior) return -1;
  // A call during a running session changes nothing and still answers 0; the behaviour passed in
  // is not bound.
  if (currentBehavior) return 0;
  currentBehavior = behavior;
  partner = behavior;
  reachedLeadIn = 0;
  const TCharacterInteractionCR* r = GetInteractionResource();
  // Counted for the length of the session if the resource blocks peers; a component whose
  // sameClassCount is above 0 is not available. EndSession gives the count back.
  if (r && r->peers.blockPeers) AcquireClassCount(this);
  if (entity) entity->ScheduleNow();
  // Binding comes last, so the behaviour meets a component whose session fields are already set.
  if (g_sessions.bind) g_sessions.bind(behavior, this);
  return 0;
}

void TLiveCharacterInteractionCE::EndSession() {
  if (!currentBehavior && !partner) return;
  ReleaseClassCount(this);
  // Held: the behaviour's unbinding drops its own reference to this.
  TERef self(this);
  // Moved into a local, which keeps the behaviour alive through the unbind call although the
  // component's own references have been given up by then.
  TERef behavior = std::move(currentBehavior);
  partner.ReleaseRef();
  if (behavior && g_sessions.unbind) g_sessions.unbind(behavior.Get());
}

// --- The behaviour's side ----------------------------------------------------------

TCharacterInteraction* TLiveCharacterInteractionCE::MatchInteraction(const TInteractionQuery& query) {
  auto* character = query.asking && query.asking->IsKindOf(TKZLocalEntity::kClassId) ? query.asking : nullptr;
  // The answer points at a member of this component, so it must not be used after the component is
  // gone.
  return TestCandidate(character, query.interactions) ? &interaction : nullptr;
}

bool TLiveCharacterInteractionCE::GetBaitLocation(TInteractionBait* out) {
  if (!out || !entity) return false;
  // Refreshed on each request, so the caller gets the present pose and the stored one used for
  // classifying agrees with it. On false the output is left unwritten.
  UpdateBaitPose();
  out->position = baitPosition;
  out->orientation = baitRotation;
  out->scale = GetOwnerScale();
  return true;
}

int32_t TLiveCharacterInteractionCE::TestStartPosition(const TEVector3& position, float tolerance) {
  UpdateBaitPose();
  // With a partner character its own place and facing are judged and the passed position is
  // ignored. Without one the position is judged with the bait's own facing, so the facing agrees
  // and the distance decides.
  if (TKZLocalEntity* character = PartnerCharacter()) {
    if (g_sessions.prepareUser) g_sessions.prepareUser(character);
    return ClassifyApproach(character, tolerance);
  }
  return ClassifyPoint(position, baitForward, tolerance);
}

int32_t TLiveCharacterInteractionCE::StartUserAnimation(TLocalEntity* user, int32_t userPhase, int32_t* variant,
                                                        int64_t* length, int64_t loopLength) {
  const TCharacterInteractionCR* r = GetInteractionResource();
  const TESettings* type = r ? r->GetInteractionType() : nullptr;
  // Only phases 0 to 2 can be animated. On this -1 neither the variant nor the length is written.
  if (!user || !type || !g_sessions.startAnimation || userPhase < 0 || userPhase > 2) return -1;
  int32_t mode = 0;
  int64_t amount = 1;
  // Only phase 1, the loop, takes its mode and amount from the timing settings; phases 0 and 2
  // keep mode 0 and amount 1. Timed by cycles, a loop length of 3 gives mode 0 with amount 3, and
  // -1 gives mode 1 with amount -1.
  if (userPhase == 1) {
    switch (r->animations.loopTiming.timingMode) {
      case TCICLoopAnimationTimingR::kByCycles:
        mode = loopLength < 0 ? 1 : 0;
        amount = loopLength;
        break;
      case 1:
        mode = 2;
        amount = loopLength;
        break;
      case 2:
        mode = 3;
        amount = loopLength;
        break;
      default:
        break;
    }
  }
  if (variant) *variant = 0;
  int64_t made = 0;
  const int32_t id = g_sessions.startAnimation(user, type->id, userPhase, mode, amount, &made);
  if (length) *length = made;
  // Marks that the lead-in really started. ReportOutcome applies the delays only then, so an
  // attempt that failed earlier does not hold up the next one.
  if (id >= 0 && userPhase == 0) reachedLeadIn = 1;
  return id;
}

void TLiveCharacterInteractionCE::SetPhase(int32_t newPhase) {
  // The behaviour clears the phase (0) when it lets go mid-animation: the
  // owner keeps its state then.
  if (newPhase == 0) return;
  SendPhase(newPhase);
}

// Answers 0 if the phase was taken or already set, -1 if the owner's kind or the number does not
// allow it, and then the old phase stays. A custom owner just has the phase recorded and gets no
// message.
int32_t TLiveCharacterInteractionCE::SendPhase(int32_t newPhase) {
  if (newPhase == phase) return 0;
  const TCharacterInteractionCR* r = GetInteractionResource();
  const int32_t kind = r ? r->ownerKind : kInteractionOwnerOther;
  if (kind == kInteractionOwnerCustom) {
    phase = newPhase;
    return 0;
  }
  if (kind != kInteractionOwnerStateBased || newPhase < 1 || newPhase > 3) return -1;
  if (entity) {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = PartnerCharacter();
    message.code = kInteractionEnterState;
    // Phases count from 1 and the array from 0: phase 2 sends the state index of the second entry.
    message.words[2] = r->animations.phases[newPhase - 1].interfacing.stateIndex;
    message.words[3] = 1;
    entity->Notify(&message);
  }
  phase = newPhase;
  return 0;
}

void TLiveCharacterInteractionCE::ReportOutcome(bool wasInterrupted) {
  TCharacterInteractionCE::ReportOutcome(wasInterrupted);
  // The owner's end state is sent before the delays are applied, and both steps look up the
  // partner character, so the session must still be open.
  NotifyOwnerOfTermination(wasInterrupted);
  if (reachedLeadIn) ApplyInteractionDelays();
  reachedLeadIn = 0;
}

void TLiveCharacterInteractionCE::NotifyOwnerOfTermination(bool interrupted) {
  const TCharacterInteractionCR* r = GetInteractionResource();
  if (!r || !entity || !entity->GetEntityWorld() || entity->HasFlags(TKZEntity::kFlagLeaving)) return;
  if (r->ownerKind != kInteractionOwnerStateBased) return;
  // An interruption leads to the success state as well if the resource says so; the interrupted
  // state is used only without that setting.
  const bool success = !interrupted || r->termination.alwaysUseSuccessState;
  const TCICTerminationStateR& end = success ? r->termination.onSuccess : r->termination.onInterrupted;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = PartnerCharacter();
  message.code = kInteractionEnterState;
  message.words[2] = end.interfacing.stateIndex;
  message.words[3] = 1;
  entity->Notify(&message);
}

// --- Delays and lure blocks --------------------------------------------------------

void TLiveCharacterInteractionCE::ApplyInteractionDelays() {
  const TCharacterInteractionCR* r = GetInteractionResource();
  if (!r) return;
  TInteractionDelay drawn;
  // Drawn once and handed to the peers as it is, so synchronised components on the entity get the
  // same delay instead of each drawing its own.
  drawn.delay = RandomRangeFloat(r->timing.minDelay, r->timing.maxDelay);
  drawn.character = PartnerCharacter();
  // Without a partner character nobody is blocked, so no lure delay is drawn and ApplyDelay stops
  // after the re-enable time.
  if (drawn.character) drawn.lureDelay = RandomRangeFloat(r->timing.minLureDelay, r->timing.maxLureDelay);
  ApplyDelay(drawn);
  if (!r->peers.syncDelays || !entity) return;
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext())
    if (auto* peer = c != this ? dynamic_cast<TLiveCharacterInteractionCE*>(c) : nullptr) peer->ApplyDelay(drawn);
}

void TLiveCharacterInteractionCE::ApplyDelay(const TInteractionDelay& drawn) {
  const int64_t now = GetComponentWorldTime(this);
  const int64_t until = AddSaturated(now, DelayMicroseconds(drawn.delay));
  // A delay can only push the time back, never bring it forward: if a peer's outcome asks for 8 s
  // and 10 s is already set, 10 s stays.
  if (until > reenableTime) reenableTime = until;
  if (!drawn.character) return;
  // A negative lure delay (-1 s by default) lapses at once.
  const TCharacterInteractionCR* r = GetInteractionResource();
  AddLureBlock(drawn.character, AddSaturated(now, DelayMicroseconds(drawn.lureDelay)),
               r && r->bait.restrictions.repeats.waitUntilOutOfRange);
}

// Keeps one block per character. A repeated block can lengthen the expiry but keeps its first
// waiting rule, so the waiting count changes only when a block is added or pruned.
void TLiveCharacterInteractionCE::AddLureBlock(TKZEntity* character, int64_t expiry, bool waits) {
  if (!character) return;
  for (TInteractionLureBlock& block : lureBlocks) {
    if (block.character.Get() != character) continue;
    if (expiry > block.expiry) block.expiry = expiry;
    // The bound may fall below the expiries actually held, which costs one early scan: a block at
    // 9 s met by a new 5 s stays at 9, and the scan at 5 sets the bound back to 9. An unknown
    // bound of -1 is left for the next scan to fill.
    if (earliestExpiry != -1 && expiry < earliestExpiry) earliestExpiry = expiry;
    return;
  }
  TInteractionLureBlock block;
  block.character = character;
  block.expiry = expiry;
  block.waits = waits ? 1 : 0;
  lureBlocks.push_back(std::move(block));
  if (waits) ++waitingCount;
  if (earliestExpiry != -1 && expiry < earliestExpiry) earliestExpiry = expiry;
}

// Expiry is not looked at: a character stays blocked until PruneLureBlocks has removed its entry.
bool TLiveCharacterInteractionCE::IsLureBlocked(const TKZEntity* character) const {
  for (const TInteractionLureBlock& block : lureBlocks)
    if (block.character.Get() == character) return true;
  return false;
}

void TLiveCharacterInteractionCE::PruneLureBlocks(int64_t now) {
  if (lureBlocks.empty()) return;
  // Skips the scan until the earliest expiry. Waiting blocks rule that out, because they end by
  // distance and a character can walk away at any tick.
  if (waitingCount <= 0 && now < earliestExpiry) return;
  earliestExpiry = -1;
  const TCharacterInteractionCR* r = GetInteractionResource();
  const bool straight = r && r->bait.distanceMode == TCICBaitR::kStraightDistance;
  const float outOfRange = r ? r->bait.outOfRangeDistanceSq : 0.0f;
  std::vector<TInteractionLureBlock> kept;
  kept.reserve(lureBlocks.size());
  for (TInteractionLureBlock& block : lureBlocks) {
    bool remove = false;
    // An expired block goes at once unless it waits, in which case the character must also be out
    // of range. One that has left while its delay still runs stays blocked.
    if (now >= block.expiry) {
      if (!block.waits) {
        remove = true;
      } else {
        const TKZLocalEntity* character = AsLocal(static_cast<TKZEntity*>(block.character.Get()));
        const float d2 = straight && character
                             ? SquaredDistance(baitPosition, const_cast<TKZLocalEntity*>(character)->GetWorldTransform().position)
                             : std::numeric_limits<float>::infinity();
        // Strictly farther: with a squared limit of 25, a character at 5 m stays blocked and one
        // at 6 m (36) is released.
        remove = d2 > outOfRange;
        if (remove) --waitingCount;
      }
    }
    if (remove) continue;
    // The bound is rebuilt from the blocks that stay, which replaces any value that AddLureBlock
    // had set too low.
    if (earliestExpiry == -1 || block.expiry < earliestExpiry) earliestExpiry = block.expiry;
    kept.push_back(std::move(block));
  }
  lureBlocks = std::move(kept);
}

