// The guard task: its flag or marker, the flex circle its minions stand in,
// the flag bearer and its failures, steering and the settle, steer and
// countdown timers, and the flag's fade once the last minion left.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/Components/PackSeconds.h"
#include "game/Items/Flags.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

TSystemResourcePack* TaskSystemPack(TKZWorld* world);

namespace {

// Works on run-time class ids, so a derived behaviour matches its base class too. Null matches
// nothing.
bool IsOfClass(const TEObject* object, uint32_t classId) {
  return object && (object->GetClassId() == classId || IsClassDerivedFrom(object->GetClassId(), classId));
}

// The timers are 32 bits wide but the steps are 64. Clamping keeps a huge step from wrapping round
// to a positive value, so the tests for a timer below zero still fire.
int32_t SaturatedTimer(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Makes the sort key that RebuildFormation orders by, largest first: other kinds, then red, blue,
// green and brown. Within a kind a lower list index gives the larger key. A red at index 3 gets
// -4003 + 3000 = -1003 and goes before a blue at index 0 with -4000 + 2000 = -2000. The bands stay
// apart while indexes are below 1000.
int32_t GuardKindKey(int32_t kind, int32_t index) {
  const int32_t e = -4000 - index;
  switch (kind) {
    case TMinionE::kBrown: return e - 4000;
    case TMinionE::kGreen: return e;
    case TMinionE::kBlue: return e + 2000;
    case TMinionE::kRed: return e + 3000;
    default: return e + 4000;
  }
}

// Searches from the end and skips empty entries; -1 means the minion has no failure on record.
int32_t TFlagBearerFailureList::FindLast(const TEObject* minion) const {
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (TFlagBearerFailure* failure = GetFailure(i); failure && failure->minion.Get() == minion) return i;
  return -1;
}

TFlagIE* TGuardPT::GetFlag() const { return flag.As<TFlagIE>(); }

bool TGuardPT::IsMarkerTarget() const {
  return target.entity && target.entity->IsKindOf(TGuardMarkerOE::kClassId);
}

// Zero until Attach has found the control settings, as is FadeSpan.
int64_t TGuardPT::RemoveSpan() const {
  return controlSettings ? PackSpanMicroseconds(controlSettings->flagRemoveTime) : 0;
}

int64_t TGuardPT::FadeSpan() const {
  return controlSettings ? PackSpanMicroseconds(controlSettings->flagFadeTime) : 0;
}

// The task ends once it has neither focus nor minions and both the wait and the fade have passed
// since it was last active. Last active at 5 s, with a wait of 10 s and a fade of 2 s, it is done
// after 17 s, not at 17 s exactly.
bool TGuardPT::IsDoneAt(int64_t now) {
  if (focusCount > 0 || !slots.empty()) return false;
  const int64_t end = AddMicrosecondsSaturated(lastActiveTime, AddMicrosecondsSaturated(RemoveSpan(), FadeSpan()));
  return now > end;
}

// The planted flag stands for the task as well, so a target naming the flag finds this task
// instead of starting another.
bool TGuardPT::HasTarget(const TMoveTarget& other) {
  return TPlayerTask::HasTarget(other) || (other.entity && other.entity.Get() == flag.Get());
}

TKZEntity* TGuardPT::GetTargetCharacter() {
  if (IsMarkerTarget()) return target.entity.As<TKZEntity>();
  return flag.As<TKZEntity>();
}

// An avatar guard takes no more minions once it is set up, so GuardAvatar has to add its minions
// before it sets that mark.
int32_t TGuardPT::AddMinion(TMinionE* minion) {
  if (avatarGuard || !minion) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  formationDirty = 1;
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) >= 0) AssignMoveTarget(&minion->guardHome, target);
  minion->behaviorManager.SetModeByName("GUARD");
  minion->guarding = 1;
  minion->stateFlags &= ~TMinionE::kStateOutOfPlayerList;
  // A provisional place at the end of the list; the dirty mark makes RebuildFormation hand out the
  // real slots before a placement is next read.
  minion->guardSlot = static_cast<uint8_t>(GetMinionCount() - 1);
  lastActiveTime = Now();
  // Comes last, when the newcomer is already listed and can itself be chosen to carry the flag.
  UpdateFlagBearer();
  return 0;
}

// Puts the minion back into its default mode, then takes it off the list before a new bearer is
// sought, since ChooseFlagBearer reads that list and could otherwise pick the minion that is
// leaving. An inactive minion skips the mode changes but is still unlisted.
void TGuardPT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  TERef keep(minion);
  if (minion->IsActive()) {
    minion->behaviorManager.SetDefaultMode();
    minion->stateFlags |= TMinionE::kStateOutOfPlayerList;
    minion->guarding = 0;
    minion->ClearTaskTarget();
  }
  formationDirty = 1;
  const int32_t failure = failures.FindLast(minion);
  if (failure >= 0) failures.RemoveAt(failure);
  TPlayerTask::RemoveMinion(minion);
  if (bearer.Get() == minion) {
    DropFlag();
    ReleaseBearer();
  }
  UpdateFlagBearer();
}

void TGuardPT::Attach(TPlayerTaskManager* owner) {
  TPlayerTask::Attach(owner);
  // A task at a marker has no flag of its own: setting flagless here makes the test below skip
  // CreateFlag, and the marker is told its player instead.
  if (IsMarkerTarget()) {
    if (!flagless) {
      UpdateFlagBearer();
      flagless = 1;
      RemoveFlag();
    }
    target.entity.As<TGuardMarkerOE>()->player = GetPlayer();
  }
  if (!flagless) CreateFlag();
  PlaceFlagAtTarget();
  lastActiveTime = Now();
  countdownMode = 0;
  // Cleared only for now; UpdateFlagBearer, run from each Update, points it at the bearer or else
  // at the flag.
  controlReference = nullptr;
  TPlayerE* player = GetPlayer();
  TSystemResourcePack* pack = TaskSystemPack(player ? player->GetEntityWorld() : nullptr);
  controlSettings = pack ? &pack->GetControlSettings() : nullptr;
}

// Undoes Attach. The bearer is let go while the flag still exists, and a marker loses its player
// before the base detaches.
void TGuardPT::Detach() {
  ReleaseBearer();
  RemoveFlag();
  controlReference = nullptr;
  failures.SetCount(0);  // the failed bearers' records hold their minions
  if (IsMarkerTarget()) target.entity.As<TGuardMarkerOE>()->player = nullptr;
  TPlayerTask::Detach();
}

// The count goes up for an avatar guard too, which keeps IsDoneAt false, but the two focus marks
// are left alone. Each call needs a matching ClearFocused.
void TGuardPT::SetFocused() {
  ++focusCount;
  if (avatarGuard) return;
  focused = 1;
  guardFocused = 1;
}

void TGuardPT::ClearFocused() {
  if (!avatarGuard) {
    focused = 0;
    guardFocused = 0;
    // Losing the focus restarts the wait, so the flag stays at full opacity for the whole remove
    // time from here.
    lastActiveTime = Now();
  }
  --focusCount;
}

// ---- The flag -----------------------------------------------------------------------

void TGuardPT::CreateFlag() {
  // Spawns the flag from the first flag resource in the player's list, which TakeGameFlagResource
  // can fill. With no player, no resolvable target or no such resource, the task simply goes on
  // without a flag.
  TPlayerE* player = GetPlayer();
  TKZMoveDestination resolved;
  if (!player || ResolveTarget(&resolved) < 0) return;
  TFlagIR* resource = nullptr;
  for (int32_t i = 0; i < player->resourceList.GetCount() && !resource; ++i)
    if (TEObject* item = player->resourceList.GetItem(i); item && item->IsKindOf(TFlagIR::kClassId))
      resource = static_cast<TFlagIR*>(item);
  TERef made;
  if (!resource || resource->SpawnEntity(made) < 0 || !made || !made->IsKindOf(TFlagIE::kClassId)) return;
  auto* made_flag = made.As<TFlagIE>();
  made_flag->owner = player;
  made_flag->task = this;
  flag = made_flag;
  TKZWorld* world = player->GetEntityWorld();
  // Position, heading and node are set before the flag is added to the world, so it enters already
  // in its place. It faces the way the avatar does.
  TKZTransform transform = made_flag->GetWorldTransform();
  transform.position = resolved.worldPosition;
  if (TCharacterE* avatar = player->GetAvatar()) transform.rotation = avatar->GetWorldTransform().rotation;
  made_flag->SetWorldTransform(transform, true);
  made_flag->SetNode(TKZNode{resolved.nodeX, resolved.nodeZ, resolved.nodeLayer});
  if (world) world->GetEntityManager().GetRoot().AddEntity(made_flag);
}

// Moves the flag only while nobody carries it, but renews the guard home of each minion either
// way. A target that does not resolve leaves both untouched.
void TGuardPT::PlaceFlagAtTarget() {
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) < 0) return;
  if (TFlagIE* planted = GetFlag(); planted && !planted->carrier && planted->IsActive()) {
    planted->SetNode(TKZNode{resolved.nodeX, resolved.nodeZ, resolved.nodeLayer});
    TKZTransform transform = planted->GetWorldTransform();
    transform.position = resolved.worldPosition;
    planted->SetWorldTransform(transform, true);
  }
  for (int32_t i = 0; i < GetMinionCount(); ++i)
    if (TMinionE* minion = GetMinion(i)) AssignMoveTarget(&minion->guardHome, target);
}

void TGuardPT::RemoveFlag() {
  TFlagIE* planted = GetFlag();
  if (!planted) return;
  // Keeps the flag alive while it leaves the world and its links are cleared; the task's own
  // reference goes last.
  TERef keep(planted);
  if (planted->IsActive() && planted->manager) planted->manager->GetRoot().RemoveEntity(planted);
  planted->task = nullptr;
  planted->owner = nullptr;
  flag = nullptr;
}

void TGuardPT::SetTarget(const TKZNode& node, const TEVector3& position) {
  TMoveTarget placed;
  SetMoveTargetPosition(position, node, &placed);
  AssignMoveTarget(&target, placed);
  // Done here as well as in PlaceFlagAtTarget, which returns early when the new target does not
  // resolve. The formation needs no rebuild: its slots are relative to the centre, and
  // GetMinionPlacement resolves that on each call.
  for (int32_t i = 0; i < GetMinionCount(); ++i)
    if (TMinionE* minion = GetMinion(i)) AssignMoveTarget(&minion->guardHome, target);
  PlaceFlagAtTarget();
}

// ---- The bearer ---------------------------------------------------------------------

void TGuardPT::ReleaseBearer() {
  // Let go of the behaviours first: a stopping bearer asks for this again.
  TEObjectList letGo;
  for (int32_t i = 0; i < bearerBehaviors.GetCount(); ++i) letGo.Add(bearerBehaviors.GetItem(i));
  // With the list emptied and the bearer cleared before the loop, a nested call from a stopping
  // behaviour finds nothing left to release and returns at once.
  bearerBehaviors.SetCount(0);
  bearer = nullptr;
  for (int32_t i = 0; i < letGo.GetCount(); ++i)
    if (auto* behavior = dynamic_cast<TFlagMB*>(letGo.GetItem(i))) behavior->ReleaseGuardTask();
}

void TGuardPT::DropFlag() {
  TFlagIE* planted = GetFlag();
  if (!planted || planted->state != kItemEquipped) return;
  planted->state = kItemPlaced;
  // The carrier must be cleared before the flag is placed, because PlaceFlagAtTarget passes over a
  // carried flag.
  planted->carrier = nullptr;
  PlaceFlagAtTarget();
}

// Hands the flag duty to another minion, or to nobody when given null. The old bearer first drops
// the flag and is released, so two minions are not bound to the task at once.
void TGuardPT::SetFlagBearer(TMinionE* minion) {
  if (bearer.Get() == minion) return;
  if (bearer) {
    DropFlag();
    ReleaseBearer();
  }
  bearer = minion;
  if (!minion) return;
  // The behaviours are gathered in bearerBehaviors because ReleaseBearer later walks that same
  // list to let them go.
  for (int32_t i = 0; i < minion->behaviorManager.behaviors.GetCount(); ++i)
    if (TEObject* behavior = minion->behaviorManager.behaviors.GetItem(i); IsOfClass(behavior, kFlagBehaviorClassId))
      bearerBehaviors.Add(behavior);
  for (int32_t i = 0; i < bearerBehaviors.GetCount(); ++i)
    if (auto* behavior = dynamic_cast<TFlagMB*>(bearerBehaviors.GetItem(i))) behavior->AssignGuardTask(this, flag.Get());
}

// Steering arrives only while the bearer is running a flag behaviour; during anything else the
// input is dropped.
void TGuardPT::SteerBearerByInput(const TEVector3& direction, float magnitude) {
  auto* minion = bearer.As<TMinionE>();
  TCBehavior* running = minion ? minion->behaviorManager.GetRunning() : nullptr;
  if (auto* behavior = dynamic_cast<TFlagMB*>(running)) behavior->SteerBearer(direction, magnitude);
}

// The lowest score wins: the squared distance to the point plus penalties. A free guard 30 units
// away scores 900 and beats a busy minion 5 units away, with 25 + 1000 = 1025. At 40 units the
// guard scores 1600 and loses. The result is null when no minion qualifies.
TMinionE* TGuardPT::ChooseFlagBearer(const TEVector3& point) {
  TMinionE* best = nullptr;
  float bestScore = 0.0f;
  for (const Slot& slot : slots) {
    auto* minion = slot.minion.As<TMinionE>();
    if (!minion || !minion->IsActive() || !minion->IsAlive()) continue;
    if (minion->behaviorManager.IsCurrentMode("MUTATING")) continue;
    const TEVector3 at = minion->GetWorldTransform().position;
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    float score = dx * dx + dy * dy + dz * dz;
    // A minion that failed lately is barred until its remaining time falls to kFailureEligible.
    // From then until the record expires it can be chosen, but with a penalty.
    if (const int32_t failure = failures.FindLast(minion); failure >= 0) {
      score += 1000.0f;
      if (failures.GetFailure(failure)->remaining > kFailureEligible) continue;
    }
    TCBehavior* running = minion->behaviorManager.GetRunning();
    // Busy means running something other than a guard or flag behaviour. High priority work bars
    // the minion, except during the countdown, when it costs only the penalty.
    if (running && !IsOfClass(running, kGuardBehaviorClassId) && !IsOfClass(running, kFlagBehaviorClassId)) {
      score += 1000.0f;
      if (!countdownMode && running->GetPriority() > kBearerPriorityBar) continue;
      if (IsOfClass(running, kGreenGuardBehaviorClassId)) score += 1000.0f;
    }
    // A small advantage for the present bearer, so the flag does not change hands over tiny
    // differences. At 3 units it scores 9 - 4 = 5, which beats a rival at 2.5 units (6.25) but not
    // one at 2 units (4).
    if (bearer.Get() == minion) score -= 4.0f;
    if (!best || score < bestScore) {
      best = minion;
      bestScore = score;
    }
  }
  return best;
}

// Looks for a bearer only when the flag is not already carried by the present one, so a carried
// flag is left in peace. When nobody qualifies, the present bearer stays.
void TGuardPT::UpdateFlagBearer() {
  TFlagIE* planted = GetFlag();
  TEVector3 point;
  if (planted && (planted->state != kItemEquipped || planted->carrier != bearer.Get()) &&
      GetTargetRawPosition(&point) >= 0)
    if (TMinionE* chosen = ChooseFlagBearer(point)) SetFlagBearer(chosen);
  if (bearer)
    controlReference = bearer;
  else
    controlReference = flag;
}

// Notes the failure, or restarts the time of an existing record so that a minion has one record at
// most, then drops the flag. No successor is picked here; the next UpdateFlagBearer does that,
// with this minion held back by its record.
void TGuardPT::OnBearerFailure() {
  if (!bearer) return;
  const int32_t index = failures.FindLast(bearer.Get());
  if (index >= 0) {
    failures.GetFailure(index)->remaining = kFailureTime;
  } else {
    TERef record;
    record.Adopt(new TFlagBearerFailure);
    record.As<TFlagBearerFailure>()->minion = bearer;
    record.As<TFlagBearerFailure>()->remaining = kFailureTime;
    failures.Add(record.Get());
  }
  DropFlag();
  ReleaseBearer();
}

// ---- Formation and placement --------------------------------------------------------

void TGuardPT::RebuildFormation() {
  struct Keyed {
    int32_t key;
    int32_t index;
    TMinionE* minion;
    bool mounted;
  };
  std::vector<Keyed> keyed;
  int32_t mounted = 0, unmounted = 0;
  for (int32_t i = 0; i < GetMinionCount(); ++i) {
    TMinionE* minion = GetMinion(i);
    if (!minion) continue;
    int32_t key = GuardKindKey(minion->GetMinionKind(), i);
    // Puts the bearer ahead of everyone, in slot 0. A brown bearer at index 2 gets -8002 + 100000
    // = 91998.
    if (bearer.Get() == minion) key += 100000;
    const bool riding = minion->IsMounted() != 0;
    if (riding) {
      // Riders go behind those on foot: a mounted red at index 0 gets -1000 - 10000 = -11000,
      // below an unmounted brown at index 0 with -8000.
      key -= 10000;
      ++mounted;
    } else {
      ++unmounted;
    }
    keyed.push_back({key, i, minion, riding});
  }
  // Largest key first; equal keys by list order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
  // The place in the sorted order is the slot that GetMinionPlacement later looks up in the
  // formation.
  for (size_t place = 0; place < keyed.size(); ++place) keyed[place].minion->guardSlot = static_cast<uint8_t>(place);
  TFCFDefinitionInfo wanted;
  // Made once for the process: the simulation thread's heap is gone before
  // the statics are destroyed at exit.
  static const TControlsGuardFormationRS& kDefaults = *new TControlsGuardFormationRS;
  const TControlsGuardFormationRS& settings = controlSettings ? controlSettings->guardFormation : kDefaults;
  wanted.firstCount = mounted;
  wanted.secondCount = unmounted;
  wanted.firstSize = settings.mountedSpacingRadius;
  wanted.secondSize = settings.nonMountedSpacingRadius;
  wanted.fillForward = 1;
  wanted.radiusIncludesWidth = 1;
  wanted.normalAlign = settings.normalRingAlignMode;
  wanted.outerAlign = settings.outerRingAlignMode;
  wanted.mixing = settings.mixingMode;
  wanted.centreSize = -1.0f;
  if (!keyed.empty()) {
    // The front minion is the centre, and it is counted in the second group whether it rides or
    // not. One on foot is there already; a rider has to be moved over, so 3 mounted and 5
    // unmounted become 2 and 6. The total stays 8.
    if (keyed.front().mounted) {
      wanted.centreSize = settings.mountedSpacingRadius;
      --wanted.firstCount;
      ++wanted.secondCount;
    } else {
      wanted.centreSize = settings.nonMountedSpacingRadius;
    }
    // The circle is built again only when the counts or settings changed. A new bearer of the same
    // sort merely reorders the slots, which was done above.
    if (!wanted.IsEqual(formation.definition)) {
      formation.definition = wanted;
      formation.BuildFlexCircle();
    }
  }
  formationDirty = 0;
}

// Turns the minion's slot into a point in the world around the resolved target. On any failure it
// returns -1 and leaves both outputs untouched; either output may be null.
int32_t TGuardPT::GetMinionPlacement(TMinionE* minion, TKZNode* node, TEVector3* position) {
  if (!minion) return -1;
  // Minions may ask before the next Update, so a stale formation is rebuilt here first.
  if (formationDirty) RebuildFormation();
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) < 0 || resolved.nodeLayer == -1) return -1;
  const TEVector3 centre = resolved.worldPosition;
  TFormationFrame frame;
  // The facing is fixed along x, so the circle does not turn with the flag or the avatar.
  frame.originX = centre.x;
  frame.originZ = centre.z;
  frame.facingX = 1.0f;
  frame.facingZ = 0.0f;
  TFormationPlacement placement;
  if (formation.GetSlotPlacement(frame, minion->guardSlot, &placement) < 0) return -1;
  // The point's own node, not the marker's: a minion is on its point only
  // when it stands on that node. A point on a walk plane is given in the
  // plane's frame.
  const TEVector3 point = {placement.x, centre.y, placement.z};
  TKZWorld* world = minion->GetEntityWorld();
  TKZSnappedPoint snapped;
  if (!world || SnapPointToNode(point, &world->GetNodeManagerObject(), nullptr, &snapped) < 0) return -1;
  if (node) *node = snapped.node;
  if (position) *position = snapped.node.layer >= TKZNodeManager::kFirstWalkPlaneLayer ? snapped.point : point;
  return 0;
}

// ---- Steering and the tick ----------------------------------------------------------

void TGuardPT::Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) {
  (void)stick;
  // Strong enough input is reduced to a unit direction, with the strength passed on apart: (3, 0,
  // 4) has length 5 and gives (0.6, 0, 0.8). Weak, zero or non-finite input counts as no steering.
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (strength > kSteerThreshold && length > 0.0f && std::isfinite(length)) {
    steerDirection = {direction.x / length, direction.y / length, direction.z / length};
    bearerSteer = steerDirection;
    bearerStrength = strength;
  } else {
    steerDirection = {0.0f, 0.0f, 0.0f};
    bearerSteer = steerDirection;
    bearerStrength = 0.0f;
  }
  // Sent even when zero, so that the bearer learns that steering has stopped. The stored
  // steerDirection lasts until the next call, and Update reads it for the steer timer.
  SteerBearerByInput(bearerSteer, bearerStrength);
  if (handled) *handled = true;
}

// Full opacity while the remove time runs, then a straight fall to zero. With a wait of 10 s and a
// fade of 4 s, the value 11 s after the last activity is 1 - 1/4 = 0.75, and from 14 s on it is 0.
float TGuardPT::FadeValueAt(int64_t now) const {
  const int64_t since = AddMicrosecondsSaturated(AddMicrosecondsSaturated(now, -RemoveSpan()), -lastActiveTime);
  const int64_t fade = FadeSpan();
  // Without a fade span there is nothing to divide by, so the value jumps from 1 to 0 once the
  // wait is over.
  if (fade <= 0) return since > 0 ? 0.0f : 1.0f;
  const double value = 1.0 - static_cast<double>(since) / static_cast<double>(fade);
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

void TGuardPT::Update(int64_t* elapsed, TPlayerTaskManager* owner) {
  TPlayerTask::Update(elapsed, owner);
  const int64_t step = elapsed ? *elapsed : 0;
  // Runs backwards because RemoveAt shifts the entries behind the removed one.
  for (int32_t i = failures.GetCount() - 1; i >= 0; --i) {
    TFlagBearerFailure* failure = failures.GetFailure(i);
    failure->remaining = AddMicrosecondsSaturated(failure->remaining, -step);
    if (failure->remaining <= 0) failures.RemoveAt(i);
  }
  if (formationDirty) RebuildFormation();
  const int64_t now = Now();
  // Must come before the fade is computed: a task that gains a minion or focus shows its flag at
  // full opacity in the same tick.
  if (!slots.empty() || focusCount > 0) lastActiveTime = now;
  TFlagIE* planted = GetFlag();
  if (planted) {
    const float fade = FadeValueAt(now);
    // The view is told only of a change, so a steady flag queues no updates.
    if (fade != planted->opacity) {
      planted->opacity = fade;
      QueueViewUpdate(planted);
    }
  }
  UpdateFlagBearer();
  // Read after UpdateFlagBearer, which may drop the flag and so change its state.
  const bool placed = planted && planted->state == kItemPlaced;
  // Two timers lead into the countdown: one runs while the flag is planted and the minions have
  // settled, the other while the player steers a flag that nobody has picked up. Whichever runs
  // out first starts the countdown and resets the other.
  if (!countdownMode) {
    bool settled = placed;
    // A minion running no behaviour does not hold the others up, but one that is busy elsewhere or
    // not yet ready at its guard place does. With no minions, a planted flag alone counts as
    // settled.
    for (int32_t i = GetMinionCount() - 1; i >= 0 && settled; --i) {
      TMinionE* minion = GetMinion(i);
      TCBehavior* running = minion ? minion->behaviorManager.GetRunning() : nullptr;
      if (running && !IsOfClass(running, kGuardBehaviorClassId) && !IsOfClass(running, kFlagBehaviorClassId))
        settled = false;
      if (auto* guarding = dynamic_cast<TGuardMB*>(running); guarding && !guarding->IsReadyForGuardTask())
        settled = false;
    }
    if (!settled) {
      settleTimer = kIdle;
    } else {
      // kIdle marks a stopped timer. Starting it and taking off this tick's step happen together,
      // and it fires only below zero: 100 left and a step of 100 gives 0, which waits for the next
      // tick.
      if (settleTimer == kIdle) settleTimer = kSettleTime;
      settleTimer = SaturatedTimer(static_cast<int64_t>(settleTimer) - step);
      if (settleTimer < 0) {
        countdownMode = 1;
        countdownTime = kCountdownTime;
        steerTimer = kIdle;
      }
    }
    const bool steering = steerDirection.x != 0.0f || steerDirection.y != 0.0f || steerDirection.z != 0.0f;
    if (!countdownMode && placed && steering) {
      if (steerTimer == kIdle) steerTimer = kSteerTime;
      steerTimer = SaturatedTimer(static_cast<int64_t>(steerTimer) - step);
      if (steerTimer < 0) {
        countdownMode = 1;
        countdownTime = kCountdownTime;
        settleTimer = kIdle;
      }
    } else if (!countdownMode) {
      steerTimer = kIdle;
    }
  } else {
    countdownTime = SaturatedTimer(static_cast<int64_t>(countdownTime) - step);
    // Picking the flag up cancels the countdown; if it stays planted until the time runs out, the
    // manager is asked to release the task.
    if (!placed) {
      countdownMode = 0;
    } else if (countdownTime < 0 && manager) {
      manager->ReleaseTask(this, false);
    }
  }
  if (planted) {
    // The flag wobbles only during a countdown that still has minions to lose.
    const uint8_t wobble = countdownMode && !slots.empty() ? 1 : 0;
    if (wobble != planted->wobble) {
      planted->wobble = wobble;
      QueueViewUpdate(planted);
    }
  }
}

// ---- The player's flag resource -----------------------------------------------------

namespace {

TFlagIR* FirstFlagResource(const TEObjectList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TEObject* item = list.GetItem(i); item && item->IsKindOf(TFlagIR::kClassId)) return static_cast<TFlagIR*>(item);
  return nullptr;
}

}  // namespace

// A player who already has a flag resource keeps it and gets 0. In that case gameFlagResource is
// not set, so DropGameFlagResource later removes only a resource that was added here.
int32_t TakeGameFlagResource(TPlayerE* player, TKZWorld* world) {
  if (!player) return -1;
  if (FirstFlagResource(player->resourceList)) return 0;
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  TFlagIR* found = resources ? FirstFlagResource(resources->GetItems()) : nullptr;
  if (!found) return -1;
  player->resourceList.Add(found);
  player->gameFlagResource = found;
  return 0;
}

void DropGameFlagResource(TPlayerE* player) {
  TEObject* taken = player ? player->gameFlagResource.Get() : nullptr;
  if (!taken) return;
  // The resource may have left the list in the meantime; the reference is cleared either way.
  const int32_t index = player->resourceList.IndexOf(taken);
  if (index >= 0) player->resourceList.RemoveAt(index);
  player->gameFlagResource = nullptr;
}

// ---- The avatar guard and the flag button -------------------------------------------

void TPlayerTaskManager::GuardAvatar() {
  // The old avatar guard is released first, because members that still belong to a task are passed
  // over when the new one is filled.
  if (auto* old = avatarGuardTask.As<TPlayerTask>()) {
    ReleaseTask(old, false);
    avatarGuardTask = nullptr;
  }
  TCharacterE* avatar = owner ? owner->GetAvatar() : nullptr;
  if (!avatar) return;
  TMoveTarget around;
  SetMoveTargetEntity(avatar, &around);
  TPlayerTask* found = FindOrCreateTask(kKindGuard, around);
  if (!found || !found->IsKindOf(TGuardPT::kClassId)) return;
  auto* guard = static_cast<TGuardPT*>(found);
  TERef keep(guard);
  if (!guard->flagless) {
    guard->UpdateFlagBearer();
    guard->flagless = 1;
    guard->RemoveFlag();
  }
  for (int32_t i = 0; i < owner->GetMemberCount(); ++i) {
    TCharacterE* member = owner->GetMember(i);
    if (member && member->IsKindOf(TMinionE::kClassId) && !static_cast<TMinionE*>(member)->task)
      guard->AddMinion(static_cast<TMinionE*>(member));
  }
  // The target was found by the avatar itself, but is now fixed to the spot where the avatar
  // stands, so the guard does not follow it. The avatarGuard mark comes after the adding loop,
  // since AddMinion refuses once it is set. Without minions the task is not recorded as the
  // avatar's guard.
  if (guard->GetMinionCount() > 0) {
    guard->SetTarget(avatar->GetNode(), avatar->GetWorldTransform().position);
    guard->avatarGuard = 1;
    avatarGuardTask = guard;
  }
  owner->SetMinionListRefresh();
}

// Plants a guard task at the sweep anchor, or ahead of the avatar when no sweep is on, and sends
// the matching minions to it. It returns 0 once the task exists, even if no minion was free to go.
int32_t SpawnGuardFlag(TPlayerE* player) {
  if (!player || !player->permissions[2]) return -1;
  TCharacterE* acting = player->GetAvatar();
  if (!acting) return -1;
  TPlayerTaskManager& tasks = player->taskManager;
  const bool sweeping = player->sweepActive != 0;
  TEVector3 at;
  TKZNode node;
  if (sweeping) {
    at = player->anchorPosition;
    node = player->anchorNode;
  } else {
    // Ahead of the acting character by "Flag Spawn Distance" (a pack value:
    // not finite or negative gives the character's own place).
    node = acting->GetNode();
    if (node.layer == -1 && node.x == -1) return -1;
    const TKZTransform transform = acting->GetWorldTransform();
    const TEQuaternion& q = transform.rotation;
    // The character's local z axis turned by its rotation, on the ground plane. No rotation gives
    // (0, 1); a quarter turn about y, with y and w both about 0.707, gives (1, 0).
    const float forwardX = 2.0f * (q.x * q.z + q.w * q.y);
    const float forwardZ = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    TSystemResourcePack* pack = TaskSystemPack(player->GetEntityWorld());
    const float distance = pack ? pack->GetControlSettings().flagSpawnDistance : 0.0f;
    const float reach = std::isfinite(distance) ? std::clamp(distance, 0.0f, 100.0f) : 0.0f;
    at = {transform.position.x + forwardX * reach, transform.position.y, transform.position.z + forwardZ * reach};
  }
  TMoveTarget spot;
  SetMoveTargetPosition(at, node, &spot);
  TPlayerTask* task = tasks.FindOrCreateTask(TPlayerTaskManager::kKindGuard, spot);
  if (!task) return -1;
  // During a sweep only the swept minions are sent, otherwise only the followers; the rest keep
  // their orders.
  const int32_t wanted = sweeping ? TMinionE::kCommandSweep : TMinionE::kCommandFollow;
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TCharacterE* member = player->GetMember(i);
    if (!member || !member->IsKindOf(TMinionE::kClassId) || member->IsDead()) continue;
    auto* minion = static_cast<TMinionE*>(member);
    if (minion->task || minion->commandState != wanted) continue;
    tasks.AssignMinion(spot, TPlayerTaskManager::kKindGuard, minion, 1);
  }
  return 0;
}

// Gives up a task and puts its minions back under the player's sweep.
int32_t ReissueFlagTask(TPlayerE* player, TPlayerTask* task) {
  if (!player || !task) return -1;
  TERef keep(task);
  TPlayerTaskManager& tasks = player->taskManager;
  if (auto* steered = tasks.focusedTask.As<TPlayerTask>(); steered && steered->IsSteerable()) {
    bool handled = false;
    // A zero input goes out before the focus is dropped, so the steered task does not keep the
    // last direction.
    steered->Steer(TEVector3{0.0f, 0.0f, 0.0f}, TEVector3{0.0f, 0.0f, 0.0f}, 0.0f, &handled);
    tasks.SetFocusedTask(nullptr);
  }
  // Copied first, as releasing the task can empty its list; the references keep the minions alive
  // until the loop below.
  std::vector<TERef> minions;
  for (int32_t i = 0; i < task->GetMinionCount(); ++i) minions.emplace_back(task->GetMinion(i));
  tasks.ReleaseTask(task, false);
  player->sweepActive = 1;
  for (TERef& held : minions) {
    auto* minion = held.As<TMinionE>();
    if (!minion || minion->task) continue;  // kept by the task
    // Queued orders are cleared before the sweep command, so that old ones do not run after it.
    minion->behaviorManager.FlushQueue();
    minion->SetCommandState(TMinionE::kCommandSweep);
  }
  player->control.sweepSuppressed = 0;
  return 0;
}

// ---- The guard behaviours' task calls -----------------------------------------------

namespace {

TGuardPT* AsGuardTask(TEObject* task) {
  return task && task->IsKindOf(TGuardPT::kClassId) ? static_cast<TGuardPT*>(task) : nullptr;
}

}  // namespace

// Fills the table of functions through which the guard behaviours reach their task without knowing
// its class. Each entry checks the class first, so a null or foreign task gives a neutral answer:
// -1 for a point, 0 for a state or count, null for an object, and no action for the rest.
void InstallGuardTaskCalls() {
  TMinionGuardTaskCalls calls;
  calls.isGuard = [](TEObject* task) { return AsGuardTask(task) != nullptr; };
  calls.guardPoint = [](TEObject* task, TCharacterE* minion, TKZNode* node, TEVector3* position) {
    TGuardPT* guard = AsGuardTask(task);
    auto* own = minion && minion->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(minion) : nullptr;
    return guard && own ? guard->GetMinionPlacement(own, node, position) : -1;
  };
  calls.centre = [](TEObject* task, TEVector3* position) {
    TGuardPT* guard = AsGuardTask(task);
    return guard ? guard->GetTargetRawPosition(position) : -1;
  };
  // Reads 1 while the countdown runs and 0 before it.
  calls.state = [](TEObject* task) {
    TGuardPT* guard = AsGuardTask(task);
    return guard && guard->countdownMode ? 1 : 0;
  };
  calls.flag = [](TEObject* task) -> TEObject* {
    TGuardPT* guard = AsGuardTask(task);
    return guard ? guard->flag.Get() : nullptr;
  };
  calls.bearer = [](TEObject* task) -> TEObject* {
    TGuardPT* guard = AsGuardTask(task);
    return guard ? guard->bearer.Get() : nullptr;
  };
  calls.releaseBearer = [](TEObject* task) {
    if (TGuardPT* guard = AsGuardTask(task)) guard->ReleaseBearer();
  };
  calls.setTarget = [](TEObject* task, const TKZNode& node, const TEVector3& position) {
    if (TGuardPT* guard = AsGuardTask(task)) guard->SetTarget(node, position);
  };
  calls.minionCount = [](TEObject* task) {
    TGuardPT* guard = AsGuardTask(task);
    return guard ? guard->GetMinionCount() : 0;
  };
  // The index is checked on each call, because the list may have shrunk since the caller read
  // minionCount.
  calls.minionAt = [](TEObject* task, int32_t index) -> TCharacterE* {
    TGuardPT* guard = AsGuardTask(task);
    return guard && index >= 0 && index < guard->GetMinionCount() ? guard->GetMinion(index) : nullptr;
  };
  SetMinionGuardTaskCalls(calls);
}
