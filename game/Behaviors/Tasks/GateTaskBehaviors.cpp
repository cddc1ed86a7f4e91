/*
 * Runs two minion tasks as state machines: walking to a gate and passing into it, and visiting a
 * changing room to swap outfit. Bind fixes the target first, Start begins the first walk,
 * HandleEvent records how actions ended, and Update carries out retries, gives up or finishes.
 * Finishing means setting kFlagFinished and release. Both tasks hold something on loan, a user
 * count on the gate or a charge of the room, and pair it with a flag so that an early stop gives
 * it back. The room task also tracks whether it has faded the minion, so as to undo that.
 */
#include "game/Behaviors/Tasks/GateTaskBehaviors.h"

#include <cmath>

#include "game/Behaviors/Core/MinionGates.h"
#include "game/Behaviors/Tasks/TeleportToTowerBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Components/PackSeconds.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Machines/MinionGate.h"
#include "game/Machines/WorkObjects.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kLongestFadeSeconds = kLongestPackSpan / 1000000;
// The gate object's script event for a minion gone in.
constexpr int32_t kEnteredEvent = 55;
// How near a room's point the walks end.
constexpr float kPointRadius = 1.0f;

// A changed task id (or none) runs the finish operation.
bool TaskChanged(TCharacterE* character, int32_t taskId) {
  // A character that is not a minion has no task id, so it counts as changed whatever taskId
  // holds.
  TMinionE* minion = KindCast<TMinionE>(character);
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  return taskId == -1 || current != taskId;
}

}  // namespace

// The comparison is written so that NaN fails it too: NaN and -2 both give 0, and a delay beyond
// the longest span is cut to that span.
float FadeDelaySeconds(float seconds) {
  if (!(seconds > 0.0f)) return 0.0f;
  return seconds < kLongestFadeSeconds ? seconds : kLongestFadeSeconds;
}

// ---- Teleport to tower ------------------------------------------------------

TTeleportToTowerPB::~TTeleportToTowerPB() {
  // The count goes back first, because Gate() finds the gate through target.
  GiveBackGateCount();
  ClearMoveTarget(&target);
}

TKZEntity* TTeleportToTowerPB::Gate() const {
  auto* entity = target.entity.As<TKZEntity>();
  return entity && IsMinionGate(entity) ? entity : nullptr;
}

// The flag is lowered before the release, so the count goes back at most once per Bind, however
// many exits call this.
void TTeleportToTowerPB::GiveBackGateCount() {
  if (!holdsGateCount) return;
  holdsGateCount = 0;
  ReleaseMinionGateUser(Gate());
}

// The old count is returned while target still names the old gate; assigning first would take it
// from the new one. The flag is raised only for a target that is a gate, keeping it in step with
// the count.
void TTeleportToTowerPB::Bind(const TMoveTarget& taskTarget) {
  GiveBackGateCount();
  AssignMoveTarget(&target, taskTarget);
  if (TKZEntity* gate = Gate()) {
    AddMinionGateUser(gate);
    holdsGateCount = 1;
  }
}

int32_t TTeleportToTowerPB::Walk() {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  TKZEntity* gate = Gate();
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (!world || !gate || ResolveMoveTarget(&resolved, target, world) < 0) return -1;
  // Fills arrivalCentre and arrivalRadius, which Update later compares with the minion's position.
  if (!GetMinionGateArrival(gate, &arrivalCentre, &arrivalRadius)) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  // The gate's own approach nodes are preferred; nodes within the arrival radius are collected
  // only if it offers none.
  if (gate->IsKindOf(TLocalEntity::kClassId)) {
    TApproachRequest request;
    request.asker = character;
    request.goal = arrivalCentre;
    static_cast<TLocalEntity*>(gate)->CollectApproachNodes(request, &search.targets);
  }
  if (search.targets.GetCount() == 0) {
    TKZMoveTargetQuery query;
    query.point = arrivalCentre;
    query.outerRadius = arrivalRadius;
    world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets);
  }
  if (search.targets.GetCount() == 0) return -1;
  search.lookAt = arrivalCentre;
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return -1;
  actionId = id;
  return id;
}

// The state is kWalking even when the walk does not start; the -1 returned tells the caller of the
// failure.
int32_t TTeleportToTowerPB::Start(TCharacterE* owner) {
  TPlayerTaskB::Start(owner);
  release = 0;
  state = kWalking;
  actionId = -1;
  retries = 0;
  return Walk() < 0 ? -1 : 0;
}

void TTeleportToTowerPB::Stop() {
  // A minion that never went in (it died, its task ended) frees its place.
  GiveBackGateCount();
  TPlayerTaskB::Stop();
  actionId = -1;
}

// Only a walk is cut short. A minion already jumping carries on into the gate, and Update finishes
// the task afterwards.
void TTeleportToTowerPB::RequestStop(TCBehavior* next) {
  (void)next;
  if (!(flags & kFlagStopRequested)) NoteStopRequest();
  if (state == kWalking) state = kFinished;
}

// The leading :: selects the free function, since the plain name would find this member, which
// takes no arguments. That function gets the addresses of actionId and holdsGateCount, so it can
// change both.
void TTeleportToTowerPB::DismountIntoGate() {
  ::DismountIntoGate(character, Gate(), &actionId, &holdsGateCount);
  // The rider's dismount takes it into the gate: its task work is over.
  flags |= kFlagFinished;
  release = 1;
  state = kFinished;
}

void TTeleportToTowerPB::EnterGate() {
  TMinionE* minion = KindCast<TMinionE>(character);
  // The references keep gate, minion and behaviour alive through EnterTower, after which this
  // function still uses them.
  TERef keepGate(Gate());
  TERef keepMinion(character);
  TERef keepSelf(this);  // the minion's behaviours may go with it
  auto* gate = keepGate.As<TKZEntity>();
  // The entry takes the count; the state is set first, since the minion
  // leaves the world inside the entry.
  const uint8_t held = holdsGateCount;
  holdsGateCount = 0;
  state = kEntered;
  // On failure the count is marked as held again, so that Stop returns it. On success it is passed
  // on through MinionGateEntered, and only if it was held.
  if (!minion || !gate || minion->EnterTower(gate) < 0) {
    holdsGateCount = held;
    state = kGaveUp;
    return;
  }
  if (held) MinionGateEntered(gate);
  if (gate->IsKindOf(TMinionGateOE::kClassId)) static_cast<TMinionGateOE*>(gate)->RaiseScriptEvent(kEnteredEvent, minion);
}

void TTeleportToTowerPB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  if (TaskChanged(character, taskId)) RequestStop(nullptr);
  // A gate gone from the world while the minion heads for it: given up,
  // its count given back once.
  const TKZEntity* gate = Gate();
  if (state <= kJumping && (!gate || !gate->IsActive())) {
    GiveBackGateCount();
    actionId = -1;
    state = kGaveUp;
  }
  switch (state) {
    case kWalking: {
      const TEVector3 here = character->GetWorldTransform().position;
      const float dx = arrivalCentre.x - here.x, dz = arrivalCentre.z - here.z;
      // Arrival is judged on the ground plane, ignoring height: with radius 2, offsets of 1 and 1
      // give 2 < 4 and count as arrived. The success event of the walk is not used, so this
      // distance alone leads on to the jump.
      if (!(dx * dx + dz * dz < arrivalRadius * arrivalRadius)) return;
      if (character->IsMounted()) {
        DismountIntoGate();
        return;
      }
      TMinionE* minion = KindCast<TMinionE>(character);
      const int32_t jump = minion ? minion->JumpIntoGate(Gate()) : -1;
      // A jump that cannot start leaves -1, and the next update in kJumping then goes straight to
      // EnterGate.
      actionId = jump < 0 ? -1 : jump;
      state = kJumping;
      return;
    }
    case kWalkEndedEarly:
      // The counter is reset only in Start, so the retries are shared by the whole walk. A retry
      // that cannot start gives up at once, even with tries left.
      if (retries < kRetries) {
        ++retries;
        if (Walk() >= 0) {
          state = kWalking;
          return;
        }
      }
      state = kGaveUp;
      GiveBackGateCount();
      return;
    case kJumping:
      // The end of the jump is polled here, because HandleEvent reacts only to a failed walk; a
      // jump that failed leads to EnterGate as well.
      if (actionId != -1 && character->actionControl.IsActionPending(actionId)) return;
      actionId = -1;
      EnterGate();
      return;
    case kEntered:
      state = kFinished;
      return;
    default:
      // Reached by kFinished and kGaveUp alike: both end the task and release the minion.
      flags |= kFlagFinished;
      release = 1;
      return;
  }
}

int32_t TTeleportToTowerPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest)
    RequestStop(nullptr);
  else if (event.kind == TCBehaviorEvent::kActionFailed && state == kWalking && actionId != -1 &&
           event.actionId == actionId) {
    actionId = -1;
    state = kWalkEndedEarly;
  }
  return event.kind;
}

// ---- Change outfit ----------------------------------------------------------

TMinionChangingRoomOE* TChangeOutfitPB::Room() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TMinionChangingRoomOE::kClassId) ? static_cast<TMinionChangingRoomOE*>(entity)
                                                                     : nullptr;
}

// The outfit is copied now, so StartChange does not depend on the room later. A target that is not
// a changing room leaves it at 0.
void TChangeOutfitPB::Bind(const TMoveTarget& taskTarget) {
  outfit = 0;
  AssignMoveTarget(&target, taskTarget);
  if (TMinionChangingRoomOE* room = Room()) outfit = room->outfitType;
}

// Takes a point in the room's own coordinates and turns it into a world point before searching. On
// -1 the state is unchanged, and the caller decides what a failed start means.
int32_t TChangeOutfitPB::WalkTo(const TEVector3& local) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (!world || ResolveMoveTarget(&resolved, target, world) < 0) return -1;
  TMinionChangingRoomOE* room = Room();
  TMinionE* minion = KindCast<TMinionE>(character);
  if (!room || !minion) return -1;
  point = room->RoomPointToWorld(local);
  // A path move of move kind 2 (the run) to the nodes about the point.
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, minion);
  search.moveKind = kMoveMode;
  TKZMoveTargetQuery query;
  query.point = point;
  query.outerRadius = kPointRadius;
  if (world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets) < 0 || search.targets.GetCount() == 0)
    return -1;
  search.lookAt = point;
  const int32_t id = minion->StartMoveAction(search);
  if (id < 0) return -1;
  actionId = id;
  return id;
}

int32_t TChangeOutfitPB::WalkToEntry() {
  TMinionChangingRoomOE* room = Room();
  if (!room || WalkTo(room->entryPoint) < 0) return -1;
  state = kToEntry;
  return 0;
}

int32_t TChangeOutfitPB::WalkToChange() {
  TMinionChangingRoomOE* room = Room();
  if (!room || WalkTo(room->changePoint) < 0) return -1;
  state = kToChange;
  // A retried walk to the change point comes through here again; the flag keeps it from posting a
  // second fade.
  if (!faded) {
    TObserverFadeRecord record;
    record.force = 0;
    record.duration = PackSpanMicroseconds(room->fadeOutDuration);
    record.delay = FadeDelaySeconds(room->fadeOutDelay);
    // Keeps the opacity within 0 to 1: 1.7 becomes 1, -0.2 becomes 0 and NaN becomes 0. The three
    // observer groups get the same value.
    const float opacity = std::isnan(room->fadeOpacity) ? 0.0f : std::fmin(std::fmax(room->fadeOpacity, 0.0f), 1.0f);
    record.friendly = record.neutral = record.hostile = opacity;
    PostImageFade(character, &record);
    faded = 1;
  }
  return 0;
}

// Does nothing unless WalkToChange faded the minion, so several exits may call it. If the room has
// gone, the minion returns to full opacity with a duration of 0.
void TChangeOutfitPB::FadeIn() {
  if (!faded) return;
  TMinionChangingRoomOE* room = Room();
  FadeEntityImage(character, room ? PackSpanMicroseconds(room->fadeInDuration) : 0, 1.0f);
  faded = 0;
}

// Returning 0 covers two outcomes, a walk under way or a vanished room with the state already
// kFinished, so callers must not set the state on success. In the second case the fade is undone
// by Stop.
int32_t TChangeOutfitPB::WalkToExit() {
  TMinionChangingRoomOE* room = Room();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (!room || !world || ResolveMoveTarget(&resolved, target, world) < 0) {
    // The room is gone: nothing to walk out of.
    state = kFinished;
    return 0;
  }
  if (WalkTo(room->exitPoint) < 0) return -1;
  state = kToExit;
  FadeIn();
  return 0;
}

int32_t TChangeOutfitPB::StartChange() {
  TMinionE* minion = KindCast<TMinionE>(character);
  if (!minion) return -1;
  TCLocation location;
  location.entity = target.entity.Get();
  const int32_t id = minion->StartChangeOutfitAction(location, outfit);
  if (id < 0) return -1;
  actionId = id;
  return id;
}

// Lowers the flag even when the room has gone, so Stop does not try again.
void TChangeOutfitPB::GiveChargeBack() {
  if (TMinionChangingRoomOE* room = Room()) room->GiveChargeBack();
  chargeReserved = 0;
}

int32_t TChangeOutfitPB::Start(TCharacterE* owner) {
  TPlayerTaskB::Start(owner);
  release = 0;
  retries = 0;
  actionId = -1;
  // Without a target entity the minion changes where it stands: no walk, no fade and no charge.
  if (!target.entity.Get()) {
    state = kChanging;
    return StartChange();
  }
  // The charge is taken only once the walk is under way, so a failed start has none to return.
  if (WalkToEntry() < 0) return -1;
  if (TMinionChangingRoomOE* room = Room()) {
    room->TakeCharge();
    chargeReserved = 1;
  }
  return 0;
}

void TChangeOutfitPB::Stop() {
  if (chargeReserved) GiveChargeBack();
  // Never left faded: a stop inside the room shows the minion again.
  FadeIn();
  TPlayerTaskB::Stop();
  actionId = -1;
}

// kFailed is kept, because Update still has to give the charge back from that state. Repeated
// calls are harmless, as happens when Update finds the task changed several times running.
void TChangeOutfitPB::RequestStop(TCBehavior* next) {
  (void)next;
  if (!(flags & kFlagStopRequested)) NoteStopRequest();
  FadeIn();
  if (state != kFailed && state != kFinished) state = kFinished;
}

void TChangeOutfitPB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  if (TaskChanged(character, taskId)) RequestStop(nullptr);
  switch (state) {
    case kToEntryEndedEarly:
    case kToChangeEndedEarly: {
      const bool entry = state == kToEntryEndedEarly;
      // Lets through counts 0, 1 and 2, so three retries. They are per leg, as reaching the entry
      // resets the counter; a retry that cannot start fails the task at once.
      if (retries <= 2) {
        ++retries;
        if ((entry ? WalkToEntry() : WalkToChange()) >= 0) return;
      }
      state = kFailed;
      return;
    }
    // By now the outfit has been changed, so running out of retries ends in kFinished, not
    // kFailed, and no charge is returned.
    case kToExitEndedEarly:
      if (retries < 3) {
        ++retries;
        if (WalkToExit() >= 0) return;
      }
      state = kFinished;
      return;
    case kFailed:
      // Whether or not the charge is still reserved: a change that ended
      // early gives its charge back too, once.
      if (!(flags & kFlagFinished)) GiveChargeBack();
      flags |= kFlagFinished;
      release = 1;
      return;
    case kFinished:
      flags |= kFlagFinished;
      release = 1;
      return;
    default:
      return;
  }
}

int32_t TChangeOutfitPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
    switch (state) {
      case kToEntry: state = kToEntryEndedEarly; break;
      case kToChange: state = kToChangeEndedEarly; break;
      case kToExit: state = kToExitEndedEarly; break;
      case kChanging: state = kFailed; break;
      default: break;
    }
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    // Cleared before the next step starts, since that step stores its own id here.
    actionId = -1;
    switch (state) {
      case kToEntry:
        retries = 0;
        if (WalkToChange() < 0) state = kFailed;
        break;
      case kToChange:
        // The charge counts as used on reaching the change point, so a stop from here on does not
        // return it. If the change then fails, the kFailed branch in Update does.
        chargeReserved = 0;
        state = StartChange() < 0 ? kFailed : kChanging;
        break;
      case kChanging:
        retries = 0;
        // A minion that cannot walk out has still changed, so the task finishes normally and Stop
        // brings its image back.
        if (WalkToExit() < 0) state = kFinished;
        break;
      case kToExit: state = kFinished; break;
      default: break;
    }
  }
  return event.kind;
}

void RegisterGateTaskBehaviorClasses() {
  RegisterObjectClass<TTeleportToTowerPB>();
  RegisterObjectClass<TChangeOutfitPB>();
}
