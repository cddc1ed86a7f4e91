/*
 * Runs a character through a spin-up, a walk along a chain of markers with area damage, and a
 * slow-down. The resource holds the animations, multimedia and numbers; the running action reads
 * them through a checked cast and keeps the state of one run. FillRequest supplies the start
 * marker, Start opens the first phase, and Update moves the phases on: the first and last are
 * timed by the length SwitchAnimation returns, while WalkPath decides when the spin is over. The
 * target lock and the vanish count are counters on the character, so a flag for each records what
 * this action has to give back.
 */
#include "game/Actions/Charges/WhirlwindActions.h"

#include <cmath>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REMixer.h"

namespace {

constexpr int64_t kWhirlwindActionsTrackFade = 200000;
constexpr float kNodeSearchRadius = 6.0f;
constexpr int64_t kListLength = 1000000;  // the resource's list runs against one second

// One dealer serves all running whirlwinds. While it is null, DealDamageAt returns early and the
// walk goes on unchanged.
TCWhirlwindMoveAE::AreaDamageDealer g_whirlwindActionsAreaDamage = nullptr;

TWaypointMarkerOE* Marker(const TERef& held) { return held.As<TWaypointMarkerOE>(); }

}  // namespace

// ---------------------------------------------------------------------------
// Resource.

void TCWhirlwindMoveAR::SerializeFields(TEStorageStream* stream) {
  // The ids 40 to 49 are the stored format, so a new field needs a new id. No minimum is applied
  // to the floats here, which is why WalkPath takes velocity and interval through Velocity() and
  // StepInterval().
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&speedUpAnimation, this, 40);
  stream->SerializeEmbedded(&spinAnimation, this, 41);
  stream->SerializeEmbedded(&slowDownAnimation, this, 42);
  stream->SerializeEmbedded(&speedUpMultimedia, this, 43);
  stream->SerializeEmbedded(&spinMultimedia, this, 44);
  stream->SerializeEmbedded(&slowDownMultimedia, this, 45);
  // The defaults repeat the members' initial values (1, 0.25 and 1), so a change to one belongs in
  // both places.
  stream->SerializeFloatDefault(velocity, 1.0f, 46);
  stream->SerializeFloatDefault(stepInterval, 0.25f, 47);
  stream->SerializeFloatDefault(damageRadius, 1.0f, 48);
  stream->SerializeEmbedded(&damage, this, 49);
}

void TCWhirlwindMoveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation: Speeding-up", "The character is spinning and speeding-up.", 0x400203, &speedUpAnimation);
  answer.Member("Animation: Spinning and Moving", "The character is spinning and moving.", 0x400203, &spinAnimation);
  answer.Member("Animation: Slowing down", "The character is spinning and slowing down.", 0x400203,
                &slowDownAnimation);
  answer.Member("Multimedia: Speeding-up", "The character is spinning and speeding-up.", 0x460753,
                &speedUpMultimedia);
  answer.Member("Multimedia: Spinning and Moving", "The character is spinning and moving.", 0x460753,
                &spinMultimedia);
  answer.Member("Multimedia: Slowing Down", "The character is spinning and slowing down.", 0x460753,
                &slowDownMultimedia);
  constexpr const char* kVelocity = "Movement Velocity (> 0) (m/s)";
  constexpr const char* kInterval = "Area Damage Step Interval (> 0.0) (m)";
  constexpr const char* kRadius = "Area Damage Radius (> 0.0) (m)";
  answer.Float(kVelocity, "How fast the character should move while following the path.", &velocity);
  // The negated comparison also catches NaN, for which > is false: 0 and NaN both become 0.01,
  // while 2 stays 2.
  if (IsSettingNamed(answer, request, kVelocity) && !(velocity > kMinimumStep)) velocity = kMinimumStep;
  answer.Float(kInterval, "The distance between successive area damage execution points.", &stepInterval);
  if (IsSettingNamed(answer, request, kInterval) && !(stepInterval > kMinimumStep)) stepInterval = kMinimumStep;
  answer.Float(kRadius, "The area damage sphere radius.", &damageRadius);
  if (IsSettingNamed(answer, request, kRadius) && !(damageRadius > 0.0f)) damageRadius = 0.0f;
  answer.Member("Area Damage Values", "The area damage that is regularly dealt.", 0x400203, &damage);
}

void TCWhirlwindMoveAR::CreateActionEntity(TERef& out) { MakeAction<TCWhirlwindMoveAE>(out); }

void TCWhirlwindMoveAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // Without a resource table only the base class is resolved and the three links are not attached.
  if (!table) return;
  speedUpAnimation.AttachAnimation(newOwner, table);
  spinAnimation.AttachAnimation(newOwner, table);
  slowDownAnimation.AttachAnimation(newOwner, table);
}

void TCWhirlwindMoveAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  // Counterpart of ResolveLinks for the same three links; a link added there needs its line here.
  speedUpAnimation.DetachAnimation();
  spinAnimation.DetachAnimation();
  slowDownAnimation.DetachAnimation();
}

void TCWhirlwindMoveAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  // The numbers are those of kSpeedUp, kSpin and kSlowDown; kNone and kDone get no name.
  names->Add("Speeding Up", 0);
  names->Add("Spinning", 1);
  names->Add("Slowing Down", 2);
}

// ---------------------------------------------------------------------------
// Running action.

void TCWhirlwindMoveAE::SetAreaDamageDealer(AreaDamageDealer dealer) { g_whirlwindActionsAreaDamage = dealer; }
VT_HOOK("TCWhirlwindMoveAE::SetAreaDamageDealer", g_whirlwindActionsAreaDamage != nullptr)

TCWhirlwindMoveAR* TCWhirlwindMoveAE::Whirlwind() const {
  // The class check comes before the static_cast, so a missing resource or one of another class
  // gives null instead of a wrongly typed pointer.
  return resource && resource->IsKindOf(TCWhirlwindMoveAR::kClassId) ? static_cast<TCWhirlwindMoveAR*>(resource)
                                                                      : nullptr;
}

// Answers -1 when the request yields no whirlwind record, and then leaves the start marker as it
// was. A record without a marker is not refused: the walk then ends in its first update.
int32_t TCWhirlwindMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCWhirlwindRequest>(request, kActionRequestWhirlwind);
  if (!record) return -1;
  startWaypoint = record->startWaypoint.As<TWaypointMarkerOE>();
  return 0;
}

// Leaves the old phase's track and multimedia, then starts those of the new kind: 1 speeds up, 2
// spins, 3 slows down, and 0, passed by Stop, starts nothing. The returned length is added to the
// character's time to get phaseEnd. A negative length counts as 0, so a timed phase without a
// usable animation is over at the next update.
int64_t TCWhirlwindMoveAE::SwitchAnimation(int32_t kind) {
  TCWhirlwindMoveAR* whirlwind = Whirlwind();
  if (GetPlayingActionTrack()) {
    if (animationKind == 1)
      ResumeActionTrack(1, 0);
    else if (animationKind == 2 || animationKind == 3)
      creature::StopActionTrack(this, kWhirlwindActionsTrackFade);
  }
  // Needs the old phase's pointer, so it has to run before the pointer is cleared and replaced.
  if (phaseMultimedia && character) character->multimedia.StopMultimedia(phaseMultimedia, 0);
  phaseMultimedia = nullptr;
  phaseMultimediaStart = -1;
  phaseAnimation = nullptr;
  // Stored ahead of the early return, because the next call reads it to choose how to leave the
  // track.
  animationKind = kind;
  if (!whirlwind || !character) return 0;
  switch (kind) {
    case 1:
      phaseAnimation = &whirlwind->speedUpAnimation;
      phaseMultimedia = &whirlwind->speedUpMultimedia;
      PlayAnimationWithMotion(phaseAnimation, 0.0f, 0.0f, false);
      break;
    case 2:
      phaseAnimation = &whirlwind->spinAnimation;
      phaseMultimedia = &whirlwind->spinMultimedia;
      PlayBlendedAnimation(phaseAnimation, 0.0f, 0.0f, false);
      break;
    case 3:
      phaseAnimation = &whirlwind->slowDownAnimation;
      phaseMultimedia = &whirlwind->slowDownMultimedia;
      PlayAnimation(phaseAnimation, 0.0f, 0.0f);
      break;
    default:
      return 0;
  }
  duration = -1;  // the phases end the action, not the animation
  character->multimedia.StartMultimedia(phaseMultimedia, character, 0);
  phaseMultimediaStart = GetCharacterTime();
  const int64_t length = creature::LinkLength(*phaseAnimation);
  return length < 0 ? 0 : length;
}

void TCWhirlwindMoveAE::TakeLock() {
  // The flag limits this action to one count on the character, however often the lock is taken.
  if (lockHeld || !character) return;
  ++character->weakenedLock;
  lockHeld = 1;
}

void TCWhirlwindMoveAE::ReleaseLock() {
  // Several ways out of the spin lead here; the first call lowers the counter and the flag turns
  // later ones into no-ops.
  if (!lockHeld || !character) return;
  --character->weakenedLock;
  lockHeld = 0;
}

int32_t TCWhirlwindMoveAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  // A refusal by the base class returns before the multimedia, the phase or the vanish count is
  // touched.
  if (started < 0) return started;
  TCWhirlwindMoveAR* whirlwind = Whirlwind();
  if (!whirlwind || !character) return -1;
  actionStart = *now;
  character->multimedia.StartMultimedia(&whirlwind->multimedia, character, 0);
  // A restart in the middle of the walk goes back to speeding up, a phase that does not hold the
  // lock.
  if (phase == kSpin) ReleaseLock();
  phase = kSpeedUp;
  // With a speed-up of 800000 microseconds begun at character time 5000000, the spin begins in the
  // first update at or past 5800000.
  phaseEnd = SwitchAnimation(1) + GetCharacterTime();
  // Keeps a second Start before End from raising the count twice, since End lowers it by one.
  if (!vanished) {
    ++character->vanishCount;
    vanished = 1;
  }
  return 0;
}

// Sets up the straight line from the given place to the next marker. The marker's position is read
// here and not during the walk, so a segment keeps its length and direction until the next call.
// toNextDamage is not reset: the damage interval is measured along the whole path and carries on
// across markers.
void TCWhirlwindMoveAE::BeginSegment(const TKZTransform& from) {
  segmentStart = from;
  travelled = 0.0f;
  segmentDirection = {0.0f, 0.0f, 0.0f};
  segmentLength = 0.0f;
  TWaypointMarkerOE* next = Marker(nextWaypoint);
  if (!next) return;
  const TEVector3& to = next->GetWorldTransform().position;
  const TEVector3 d = {to.x - from.position.x, to.y - from.position.y, to.z - from.position.z};
  segmentLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Two markers at one spot give length 0; the direction then stays zero, without a division by
  // zero, and WalkPath counts the segment as reached at once. For d = (3, 0, 4) the length is 5
  // and the direction (0.6, 0, 0.8).
  if (segmentLength > 0.0f) segmentDirection = {d.x / segmentLength, d.y / segmentLength, d.z / segmentLength};
}

void TCWhirlwindMoveAE::DealDamageAt(const TEVector3& point) {
  TCWhirlwindMoveAR* whirlwind = Whirlwind();
  if (!g_whirlwindActionsAreaDamage || !whirlwind) return;
  TDamageEvent event;
  event.source = character;
  event.hitPoint = point;
  // Still the direction of the segment just walked when the point is its end, because WalkPath
  // deals damage before it turns to the next segment.
  event.hitDirection = segmentDirection;
  event.damage = whirlwind->damage;
  const TRESphere sphere{point, whirlwind->damageRadius};
  g_whirlwindActionsAreaDamage(character->GetEntityWorld(), &sphere, &event);
}

// Spends one update's distance in steps, each cut at whichever comes first: the segment's end, the
// next damage point or the end of the budget. A long update therefore still deals damage at every
// point it passes and turns exactly at the markers. Update has checked the character and the
// resource; they are not tested again here.
bool TCWhirlwindMoveAE::WalkPath(int64_t elapsed) {
  TCWhirlwindMoveAR* whirlwind = Whirlwind();
  const float interval = whirlwind->StepInterval();
  // Microseconds become seconds, then metres: 100000 at 3 m/s is 0.3 m.
  float budget = static_cast<float>(static_cast<double>(static_cast<uint32_t>(elapsed)) * 0.000001) *
                 whirlwind->Velocity();
  TEVector3 position = segmentStart.position;
  // Infinite x is the mark Reset leaves for a segment that has not been set up.
  if (segmentStart.position.x == __builtin_huge_valf()) position = character->GetWorldTransform().position;
  TEQuaternion rotation = character->GetWorldTransform().rotation;
  // With no marker to walk to, the loop is skipped: no damage is dealt and the path ends in this
  // update.
  bool ended = !Marker(nextWaypoint);
  // Markers reached since the last metre gained: a path that loops at one
  // spot would switch segments forever.
  std::vector<const TEObject*> reachedWithoutProgress;
  // With interval 0.25, budget 0.3, a long segment and toNextDamage 0, the first step is 0 and
  // deals damage on the spot, the second is 0.25 and deals damage again, and the third uses the
  // last 0.05 and leaves toNextDamage at 0.2.
  while (!ended && budget > 0.0f) {
    float step = segmentLength - travelled;
    if (step < 0.0f) step = 0.0f;
    if (step > budget) step = budget;
    if (step > toNextDamage) step = toNextDamage;
    budget -= step;
    travelled += step;
    toNextDamage -= step;
    if (step > 0.0f) reachedWithoutProgress.clear();
    // Worked out from the segment's start and not added to the last position, so the character
    // stays on the line.
    position = {segmentStart.position.x + segmentDirection.x * travelled,
                segmentStart.position.y + segmentDirection.y * travelled,
                segmentStart.position.z + segmentDirection.z * travelled};
    if (toNextDamage <= 0.0f) {
      DealDamageAt(position);
      // A step is never longer than toNextDamage, so the count lands on 0 and no remainder is lost
      // by starting the interval anew.
      toNextDamage = interval;
    }
    if (travelled >= segmentLength) {
      currentWaypoint = nextWaypoint;
      TWaypointMarkerOE* current = Marker(currentWaypoint);
      TWaypointMarkerOE* next = current ? current->GetOpenNextWaypoint() : nullptr;
      nextWaypoint = next;
      if (!current || !next) {
        // The last marker sets the final facing outright, and what is left of the budget is
        // dropped.
        if (current) rotation = current->GetWorldTransform().rotation;
        ended = true;
        break;
      }
      // Meeting a marker again without having moved means a ring of zero-length segments. Emptying
      // the budget ends this update's walk but not the path, so the next update goes on from
      // there.
      for (const TEObject* seen : reachedWithoutProgress)
        if (seen == current) budget = 0.0f;
      reachedWithoutProgress.push_back(current);
      BeginSegment(current->GetWorldTransform());
      position = segmentStart.position;
    }
  }
  if (!ended) {
    if (TWaypointMarkerOE* next = Marker(nextWaypoint)) {
      // One metre into a four-metre segment gives a quarter of the turn between the two facings; a
      // zero-length segment counts as fully turned.
      const float share = segmentLength > 0.0f ? travelled / segmentLength : 1.0f;
      QuaternionSlerp(segmentStart.rotation, next->GetWorldTransform().rotation, &rotation,
                      share > 1.0f ? 1.0f : share);
    }
  }
  character->SetWorldTransform({position, rotation}, true);
  if (TKZWorld* world = character->GetEntityWorld()) {
    TKZNodeSphereQuery query;
    InitNodeSphereQuery(&query);
    query.point = position;
    query.radius = kNodeSearchRadius;
    TKZNode node;
    // When the search fails, the character keeps the node it had.
    if (world->GetNodeManagerObject().SearchNearestNode(query, &node) >= 0) character->SetNode(node);
  }
  return ended;
}

// Moves on by at most one phase per call: the update that ends the speed-up only prepares the
// walk, and the first distance is covered in the next one. The answer is false once the phase is
// kDone or a stop is requested.
bool TCWhirlwindMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCWhirlwindMoveAR* whirlwind = Whirlwind();
  if (!character || !whirlwind) return false;
  switch (phase) {
    case kSpeedUp:
      if (GetCharacterTime() >= phaseEnd) {
        phase = kSpin;
        SwitchAnimation(2);
        TakeLock();
        // No marker has been reached yet, so the first segment runs from the character's own place
        // to the start marker.
        currentWaypoint.ReleaseRef();
        nextWaypoint = startWaypoint;
        BeginSegment(character->GetWorldTransform());
        // Zero makes the first step of the walk deal damage at its starting point.
        toNextDamage = 0.0f;
      }
      break;
    case kSpin:
      if (WalkPath(*elapsed)) {
        ReleaseLock();
        phase = kSlowDown;
        phaseEnd = SwitchAnimation(3) + GetCharacterTime();
      }
      break;
    case kSlowDown:
      if (GetCharacterTime() >= phaseEnd) {
        ReleaseLock();
        phase = kDone;
      }
      break;
    case kNone:
    case kDone:
      break;
    // A phase value outside the enum ends the action as not succeeded.
    default:
      runningFlags &= ~kActionSucceeded;
      runningFlags |= kActionStopRequested;
      break;
  }
  const int64_t time = GetCharacterTime();
  if (phaseMultimedia) {
    character->multimedia.DriveByTime(phaseMultimedia);
    const int64_t length = phaseAnimation ? creature::LinkLength(*phaseAnimation) : 0;
    character->multimedia.UpdateAnimationTriggers(phaseMultimedia, time - phaseMultimediaStart,
                                                  length < 0 ? 0 : length, 0);
  }
  character->multimedia.DriveByTime(&whirlwind->multimedia);
  character->multimedia.UpdateAnimationTriggers(&whirlwind->multimedia, *now - actionStart, kListLength, 0);
  if (phase == kDone) runningFlags |= kActionSucceeded;
  return phase != kDone && !(runningFlags & kActionStopRequested);
}

void TCWhirlwindMoveAE::UpdateTime(const int64_t* now, const int64_t*) {
  // Update calls this ahead of its phase switch, so it still works on the multimedia of the phase
  // being left.
  if (!phaseMultimedia || !character) return;
  if (TRETrackAM* track = GetPlayingActionTrack())
    character->multimedia.UpdateAnimationTriggers(phaseMultimedia, *now - actionStart, track->GetDuration(), 0);
  character->multimedia.DriveByTime(phaseMultimedia);
}

// Leaves out lockHeld and vanished: they stand for counts raised on the character, and clearing
// vanished here would lose the decrement that End has to make.
void TCWhirlwindMoveAE::Reset() {
  phase = kNone;
  phaseEnd = 0;
  animationKind = 0;
  phaseAnimation = nullptr;
  phaseMultimedia = nullptr;
  phaseMultimediaStart = -1;
  actionStart = 0;
  startWaypoint.ReleaseRef();
  currentWaypoint.ReleaseRef();
  nextWaypoint.ReleaseRef();
  segmentStart = {{__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()}, {0.0f, 0.0f, 0.0f, 1.0f}};
  segmentDirection = {0.0f, 0.0f, 0.0f};
  segmentLength = travelled = toNextDamage = 0.0f;
}

void TCWhirlwindMoveAE::Stop(const int64_t* now) {
  // Needs the phase's pointers and kind, so it comes before Reset. Reset also drops the start
  // marker, so another run needs a new FillRequest.
  SwitchAnimation(0);
  ReleaseLock();
  if (TCWhirlwindMoveAR* whirlwind = Whirlwind(); whirlwind && character)
    character->multimedia.StopMultimedia(&whirlwind->multimedia, 0);
  TCActionE::Stop(now);
  Reset();
}

void TCWhirlwindMoveAE::End() {
  // The vanish count stays raised through Stop and is lowered here; clearing the flag keeps a
  // second End from lowering it again.
  if (vanished && character) --character->vanishCount;
  vanished = 0;
  TCActionE::End();
}
