/*
 * Keeps the tasks a player's minions work on. AssignMinion finds the live task on a target or
 * makes one by kind, and the minion takes a slot in it. UpdateTasks then runs the tasks, which
 * drop minions they no longer keep and flag themselves done, and a second pass takes done tasks
 * off the list. Task and minion refer to each other, so a task is emptied through ReleaseTask
 * before the manager is torn down. The rest keeps each world's player status lists in player order
 * and counts references to surround targets.
 */
#include "game/Player/PlayerTasks.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZWorld.h"

TSystemResourcePack* TaskSystemPack(TKZWorld* world) {
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  return resources ? resources->GetSystemPack() : nullptr;
}

// ---- The task base ------------------------------------------------------------------

bool TPlayerTask::KeepsMinion(TMinionE* minion, int64_t idleTime) {
  (void)idleTime;
  // The base rule ignores idle time. The last test lets go of a minion whose task pointer has
  // moved to another task.
  return minion && minion->IsActive() && !minion->IsDead() && minion->task.Get() == this;
}

int32_t TPlayerTask::Init(int32_t newId, const TMoveTarget& newTarget) {
  id = newId;
  AssignMoveTarget(&target, newTarget);
  return 0;
}

bool TPlayerTask::HasTarget(const TMoveTarget& other) {
  // Coordinates are compared exactly, so the same entity with another node or position counts as a
  // different target and can have its own task.
  return target.entity.Get() == other.entity.Get() && target.node == other.node && target.x == other.x &&
         target.y == other.y && target.z == other.z;
}

// The world is sought at the player, then at the target entity, then at the minions; any failure
// to resolve comes back as -1.
int32_t TPlayerTask::ResolveTarget(TKZMoveDestination* out) const {
  InitMoveDestination(out);
  TPlayerE* player = GetPlayer();
  TKZWorld* world = player ? player->GetEntityWorld() : nullptr;
  if (!world && target.entity) world = target.entity.As<TKZEntity>()->GetEntityWorld();
  // A player not yet in a world: its minions' world.
  for (size_t i = 0; !world && i < slots.size(); ++i)
    if (auto* minion = slots[i].minion.As<TKZEntity>()) world = minion->GetEntityWorld();
  return ResolveMoveTarget(out, target, world) < 0 ? -1 : 0;
}

TKZEntity* TPlayerTask::GetTargetCharacter() {
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) < 0) return nullptr;
  return resolved.entity;
}

TMinionE* TPlayerTask::GetMinion(int32_t index) const {
  if (index < 0 || index >= GetMinionCount()) return nullptr;
  return slots[static_cast<size_t>(index)].minion.As<TMinionE>();
}

TPlayerE* TPlayerTask::GetPlayer() const { return manager ? manager->owner : nullptr; }

int64_t TPlayerTask::Now() const {
  TPlayerE* player = GetPlayer();
  return player && player->GetEntityWorld() ? player->GetEntityWorldTime() : 0;
}

int32_t TPlayerTask::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  // Capacity is not checked here, as AssignMinion asks IsFull first. The champion recount below
  // needs the slot in place.
  slots.push_back({TERef(minion), 0});
  // The first hold of the minion marks its player and ends a sweep.
  minion->SetPlayerTask(this);
  minion->SetCommandState(minion->IsActive() ? TMinionE::kCommandRefollow : TMinionE::kCommandNone);
  UpdateChampionLevels();
  if (TGroupE* player = minion->GetOwningPlayerGroup()) player->SetMinionListRefresh();
  return 0;
}

void TPlayerTask::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  // The slot may hold the last reference to the minion, which is still used after the erase.
  TERef keep(minion);
  bool held = false;
  for (auto it = slots.begin(); it != slots.end(); ++it)
    if (it->minion.Get() == minion) {
      slots.erase(it);
      held = true;
      break;
    }
  // A second removal (a minion that died while it was let go) changes
  // nothing more.
  if (!held) return;
  // A minion already handed to another task keeps that pointer. Likewise only a Refollow state is
  // reset below, so a state set meanwhile, such as a sweep, stays.
  if (minion->task.Get() == this) minion->SetPlayerTask(nullptr);
  minion->ClearTaskTarget();
  UpdateChampionLevels();
  if (minion->commandState == TMinionE::kCommandRefollow) minion->SetCommandState(TMinionE::kCommandNone);
  if (TGroupE* player = minion->GetOwningPlayerGroup()) player->SetMinionListRefresh();
}

// GetPlayer, and with it the clock and the player's world, goes through manager, which is set
// here. FindOrCreateTask runs Init earlier, so Init can't count on them.
void TPlayerTask::Attach(TPlayerTaskManager* owner) {
  flags |= kFlagAttached;
  manager = owner;
}

// An invalid target empties the task; otherwise each minion's idle time is brought up to date and
// KeepsMinion decides on it. Done is only flagged here, because UpdateTasks is still walking the
// list.
void TPlayerTask::Update(int64_t* elapsed, TPlayerTaskManager* owner) {
  (void)owner;
  const int64_t step = elapsed ? *elapsed : 0;
  if (!IsTargetValid()) {
    for (int32_t i = GetMinionCount() - 1; i >= 0; --i) RemoveMinion(GetMinion(i));
  } else {
    // Runs backwards because RemoveMinion erases slots; the index is checked again in case one
    // removal takes further slots with it.
    for (int32_t i = GetMinionCount() - 1; i >= 0; --i) {
      if (i >= GetMinionCount()) continue;
      Slot& slot = slots[static_cast<size_t>(i)];
      TMinionE* minion = slot.minion.As<TMinionE>();
      // Idle time counts the unbroken stretch without a running behaviour: three idle updates of
      // 16000 microseconds give 48000, and one running update sets it back to 0.
      if (minion && minion->behaviorManager.GetRunning())
        slot.idleTime = 0;
      else
        slot.idleTime = AddMicrosecondsSaturated(slot.idleTime, step);
      if (!KeepsMinion(minion, slot.idleTime)) RemoveMinion(minion);
    }
  }
  if (IsDone()) flags |= kFlagDone;
  if (!statusReport) return;
  const int32_t value = GetStatusValue();
  if (value <= -1) return;
  TKZEntity* shown = GetTargetCharacter();
  TPlayerE* player = GetPlayer();
  if (shown && player && shown->IsKindOf(TLocalEntity::kClassId))
    static_cast<TLocalEntity*>(shown)->ReportStatusToPlayer(&player->taskIcons, kStatusPriority, value);
}

int32_t TPlayerTask::GetTargetPlacement(TKZNode* node, TEVector3* position) {
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) < 0) return -1;
  // Gives the position on the node's layer, while GetTargetRawPosition gives worldPosition from
  // the same resolve. Either pointer may be null, and on failure neither is written.
  if (node) *node = TKZNode{resolved.nodeX, resolved.nodeZ, resolved.nodeLayer};
  if (position) *position = resolved.layerPosition;
  return 0;
}

int32_t TPlayerTask::GetTargetPosition(TEVector3* position) { return GetTargetPlacement(nullptr, position); }

int32_t TPlayerTask::GetTargetRawPosition(TEVector3* position) {
  TKZMoveDestination resolved;
  if (ResolveTarget(&resolved) < 0) return -1;
  if (position) *position = resolved.worldPosition;
  return 0;
}

int32_t TPlayerTask::GetMinionPlacement(TMinionE* minion, TKZNode* node, TEVector3* position) {
  (void)minion;
  (void)node;
  (void)position;
  return -1;
}

void TPlayerTask::Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) {
  (void)direction;
  (void)stick;
  (void)strength;
  (void)handled;
}

// The base lets any minion go. ReleaseTask also allows for overrides that refuse with a negative
// result or keep the minion.
int32_t TPlayerTask::ReleaseMinion(TMinionE* minion) {
  RemoveMinion(minion);
  return 0;
}

TMinionE* TPlayerTask::FindNearestLivingMinion(const TEVector3& point, const TEObjectList* exclude) const {
  TMinionE* best = nullptr;
  float bound = 3.3028235e38f;
  for (const Slot& slot : slots) {
    auto* minion = slot.minion.As<TMinionE>();
    if (!minion || !minion->IsAlive()) continue;
    bool excluded = false;
    for (int32_t i = 0; exclude && i < exclude->GetCount() && !excluded; ++i) excluded = exclude->GetItem(i) == minion;
    if (excluded) continue;
    const TEVector3 at = minion->GetWorldTransform().position;
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (distance < bound) {
      bound = distance;
      best = minion;
    }
  }
  return best;
}

void TPlayerTask::UpdateChampionLevels() {
  int32_t counts[4] = {0, 0, 0, 0};
  for (const Slot& slot : slots) {
    auto* minion = slot.minion.As<TMinionE>();
    const int32_t index = minion ? minion->GetColourIndex() : TMinionE::kNoColourIndex;
    if (index >= 0 && index < 4) ++counts[index];
  }
  TPlayerE* player = GetPlayer();
  TSystemResourcePack* pack = TaskSystemPack(player ? player->GetEntityWorld() : nullptr);
  // Made once for the process: the simulation thread's heap is gone before
  // the statics are destroyed at exit.
  static const TChampionRS& kDefaults = *new TChampionRS;
  const TChampionRS& champion = pack ? pack->GetMinionSettings().champion : kDefaults;
  // A colour's level is the first step whose minimum it misses, or 3 when it meets them all. With
  // levelMinions of 5, 10 and 15, 12 minions reach level 2 and 4 minions level 0. This relies on
  // the minimums rising, since the first miss ends the search.
  for (int32_t kind = 0; kind < 4; ++kind) {
    uint8_t level = 3;
    for (int32_t step = 0; step < 3; ++step)
      if (counts[kind] < champion.levelMinions[step]) {
        level = static_cast<uint8_t>(step);
        break;
      }
    championLevels[kind] = level;
  }
}

// ---- The manager --------------------------------------------------------------------

TPlayerTaskManager::~TPlayerTaskManager() { DetachAll(); }

// Drops the two single references first, then takes tasks from the back. The entry is removed
// whatever ReleaseTask answers, so a task that keeps a minion can't stall the loop.
void TPlayerTaskManager::DetachAll() {
  avatarGuardTask = nullptr;
  focusedTask = nullptr;
  while (tasks.GetCount() > 0) {
    const int32_t last = tasks.GetCount() - 1;
    TERef keep(tasks.GetTask(last));
    if (auto* task = keep.As<TPlayerTask>()) {
      // Minions and tasks hold each other: the minions leave first.
      ReleaseTask(task, true);
      task->Detach();
    }
    tasks.RemoveAt(last);
  }
}

void TPlayerTaskManager::Update(int64_t now, int64_t elapsed) {
  (void)now;
  UpdateTasks(elapsed);
}

void TPlayerTaskManager::UpdateTasks(int64_t elapsed) {
  for (int32_t i = 0; i < tasks.GetCount(); ++i) {
    TERef keep(tasks.GetTask(i));
    if (TPlayerTask* task = keep.As<TPlayerTask>()) {
      // Each task gets a fresh copy, as Update takes a pointer and could otherwise change the
      // value for the next task.
      int64_t step = elapsed;
      task->Update(&step, this);
    }
  }
  // Removal waits for this pass so that indices don't shift during the updates; going backwards
  // keeps the entries still to be checked in place.
  for (int32_t i = tasks.GetCount() - 1; i >= 0; --i) {
    TPlayerTask* task = tasks.GetTask(i);
    if (!task || !(task->flags & TPlayerTask::kFlagDone)) continue;
    TERef keep(task);
    task->Detach();
    tasks.RemoveAt(i);
  }
}

TPlayerTask* TPlayerTaskManager::FindTaskByTarget(const TMoveTarget& target) {
  for (int32_t i = 0; i < tasks.GetCount(); ++i) {
    TPlayerTask* task = tasks.GetTask(i);
    // Done tasks still in the list don't match, so a target can get a new task before the old one
    // is taken out.
    if (task && !(task->flags & TPlayerTask::kFlagDone) && task->HasTarget(target)) return task;
  }
  return nullptr;
}

namespace {

// The kinds whose class has landed, with their class ids; every other kind
// (those of the trigger, item and the other tasks until they come,
// 6-9, 12-14, 16-18, 21, 22, 24, 27, 32, 40 and any outside
// 2..41) makes no task.
struct KindRow {
  int32_t kind;
  uint32_t classId;
};
constexpr KindRow kKindTable[] = {
    {TPlayerTaskManager::kKindGuard, 0x469011},
    {TPlayerTaskManager::kKindAttack, 0x469002},
    {TPlayerTaskManager::kKindTransform, 0x469013},
    {TPlayerTaskManager::kKindTeleportToTower, 0x46900d},
    {TPlayerTaskManager::kKindPush, 0x46900f},
    {TPlayerTaskManager::kKindAbsorb, 0x46900c},
    {TPlayerTaskManager::kKindTurnWheel, 0x469019},
    {TPlayerTaskManager::kKindMoveCharacter, 0x46a002},
    {TPlayerTaskManager::kKindTransport, 0x46901d},
    {TPlayerTaskManager::kKindSacrifice, 0x46a00b},
    {TPlayerTaskManager::kKindLost, 0x469022},
    {TPlayerTaskManager::kKindControlMachine, 0x469026},
    {TPlayerTaskManager::kKindChangeOutfit, 0x469024},
    {TPlayerTaskManager::kKindPossessionObelisk, 0x46bc47},
    {TPlayerTaskManager::kKindLockIdle, 0x46bc4d},
    {TPlayerTaskManager::kKindBully, 0x46bdfe},
};

}  // namespace

int32_t TPlayerTaskManager::CreateTaskOfKind(int32_t kind, TERef& out) {
  for (const KindRow& row : kKindTable) {
    if (row.kind != kind) continue;
    TERef made;
    if (CreateObjectByClassId(row.classId, made) < 0 || !made || !made->IsKindOf(TPlayerTask::kClassId)) return -1;
    out = static_cast<TERef&&>(made);
    return 0;
  }
  return -1;
}

TPlayerTask* TPlayerTaskManager::FindOrCreateTask(int32_t kind, const TMoveTarget& target) {
  // A target carries one live task: asking for another kind there gives null and neither replaces
  // it nor adds a second.
  if (TPlayerTask* live = FindTaskByTarget(target)) return live->GetKind() == kind ? live : nullptr;
  TERef made;
  if (CreateTaskOfKind(kind, made) < 0) return nullptr;
  auto* task = made.As<TPlayerTask>();
  // The id is used up even when the task refuses it: ids never repeat.
  ++lastTaskId;
  if (task->Init(lastTaskId, target) < 0) return nullptr;
  tasks.Add(task);
  task->Attach(this);
  return task;
}

int32_t TPlayerTaskManager::AssignMinion(const TMoveTarget& target, int32_t kind, TMinionE* minion,
                                         uint8_t statusReport) {
  if (!minion) return -1;
  TPlayerTask* task = FindOrCreateTask(kind, target);
  if (!task || task->IsFull()) return -1;
  TERef keep(task);
  if (task->AddMinion(minion) < 0) return -1;
  // Belongs to the whole task, not to the minion: the latest assignment overrides earlier ones,
  // and 0 keeps Update from reporting.
  task->statusReport = statusReport;
  if (owner) owner->SetMinionListRefresh();
  return 0;
}

// Empties a listed task from the last slot; the task itself stays in the list. Unforced, a refusal
// stops midway and undoes nothing: with four minions and a refusal at the third, two are out, two
// remain and the answer is -1. Forced, RemoveMinion is used and ReleaseMinion has no say. A task
// without minions answers 0.
int32_t TPlayerTaskManager::ReleaseTask(TPlayerTask* task, bool force) {
  if (!task) return -1;
  bool listed = false;
  for (int32_t i = 0; i < tasks.GetCount() && !listed; ++i) listed = tasks.GetItem(i) == task;
  if (!listed) return -1;
  TERef keep(task);
  while (!task->slots.empty()) {
    const int32_t before = task->GetMinionCount();
    TERef minion(task->GetMinion(before - 1));
    if (force) {
      task->RemoveMinion(minion.As<TMinionE>());
      // A removal that keeps its minion would never end.
      if (task->GetMinionCount() >= before) return -1;
      continue;
    }
    const int32_t result = task->ReleaseMinion(minion.As<TMinionE>());
    if (result < 0) return -1;
    // A release that answers 0 but keeps its minion would never end.
    if (task->GetMinionCount() >= before) return -1;
  }
  return 0;
}

void TPlayerTaskManager::SetFocusedTask(TPlayerTask* task) {
  if (focusedTask.Get() == task) return;
  if (auto* old = focusedTask.As<TPlayerTask>()) old->ClearFocused();
  focusedTask = task;
  if (task) task->SetFocused();
}

void TPlayerTaskManager::ClearGuardHighlights() {
  for (int32_t i = 0; i < tasks.GetCount(); ++i)
    if (TPlayerTask* task = tasks.GetTask(i); task && task->IsKindOf(TGuardPT::kClassId))
      static_cast<TGuardPT*>(task)->avatarGuard = 0;
}

TPlayerTask* TPlayerTaskManager::FindPossessionObeliskTask() {
  for (int32_t i = 0; i < tasks.GetCount(); ++i) {
    TPlayerTask* task = tasks.GetTask(i);
    // Compares the exact class id, so a derived class would not match, unlike the IsKindOf test in
    // ClearGuardHighlights.
    if (task && !(task->flags & TPlayerTask::kFlagDone) && task->GetClassId() == TPossessionObeliskPT::kClassId)
      return task;
  }
  return nullptr;
}

TPlayerTask* TPlayerTaskManager::FindNearestLostTask(const TEVector3& point) {
  TPlayerTask* best = nullptr;
  float bound = 0.0f;
  for (int32_t i = 0; i < tasks.GetCount(); ++i) {
    TPlayerTask* task = tasks.GetTask(i);
    TKZMoveDestination resolved;
    if (!task || task->GetKind() != kKindLost || task->ResolveTarget(&resolved) < 0) continue;
    const TEVector3& at = resolved.worldPosition;
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (!best || distance < bound) {
      best = task;
      bound = distance;
    }
  }
  // Checking the reach once is enough: if the nearest task lies beyond it, so do the others. The
  // limit is squared like the distances, and a task exactly at it is out.
  return best && bound < kLostTaskReachSquared ? best : nullptr;
}

// Reads each task's stored target directly instead of asking HasTarget. A result of 0 means either
// no live task or one without minions.
int32_t TPlayerTaskManager::CountMinionsOnTarget(const TMoveTarget& target) {
  for (int32_t i = 0; i < tasks.GetCount(); ++i) {
    TPlayerTask* task = tasks.GetTask(i);
    if (!task || (task->flags & TPlayerTask::kFlagDone)) continue;
    const TMoveTarget& own = task->target;
    if (own.entity.Get() == target.entity.Get() && own.node == target.node && own.x == target.x &&
        own.y == target.y && own.z == target.z)
      return task->GetMinionCount();
  }
  return 0;
}

// ---- The status list ------------------------------------------------------------------

void TPlayerTaskIconList::AppendAll(const TPlayerStatusList& other) {
  entries.reserve(entries.size() + other.entries.size());
  for (const Entry& entry : other.entries) entries.push_back(entry);
}

namespace {

// The two vectors run in parallel: the same index means the same player, so inserts and erases
// must hit both.
struct WorldStatusLists {
  std::vector<TPlayerStatusList*> lists;
  std::vector<TPlayerE*> players;
};

// By world, looked up only (never walked).
std::map<const TKZWorld*, WorldStatusLists>& StatusListsByWorld() {
  // Map nodes don't move when others come and go, which keeps the pointers to lists given to the
  // worlds valid.
  static std::map<const TKZWorld*, WorldStatusLists> byWorld;
  return byWorld;
}

}  // namespace

void JoinWorldStatusLists(TKZWorld* world, TPlayerE* player) {
  if (!world || !player) return;
  // Keeps a player in one world's lists at a time; joining the same world again doesn't add a
  // second entry.
  LeaveWorldStatusLists(player);
  WorldStatusLists& entry = StatusListsByWorld()[world];
  size_t at = 0;
  while (at < entry.players.size() && entry.players[at]->GetPlayerIndex() <= player->GetPlayerIndex()) ++at;
  // Sorted by player index, equal ones in order of joining: player 1 joining 0 and 2 lands at
  // position 1.
  entry.players.insert(entry.players.begin() + static_cast<std::ptrdiff_t>(at), player);
  // Points into the player itself, so the player has to leave the lists before it is destroyed.
  entry.lists.insert(entry.lists.begin() + static_cast<std::ptrdiff_t>(at), &player->taskIcons);
  player->statusListWorld = world;
  SetWorldPlayerStatusLists(world, &entry.lists);
}

void LeaveWorldStatusLists(TPlayerE* player) {
  if (!player || !player->statusListWorld) return;
  TKZWorld* world = player->statusListWorld;
  player->statusListWorld = nullptr;
  auto found = StatusListsByWorld().find(world);
  if (found == StatusListsByWorld().end()) return;
  WorldStatusLists& entry = found->second;
  for (size_t i = 0; i < entry.players.size(); ++i)
    if (entry.players[i] == player) {
      entry.players.erase(entry.players.begin() + static_cast<std::ptrdiff_t>(i));
      entry.lists.erase(entry.lists.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  if (entry.players.empty()) {
    // The world must drop its pointer before the erase destroys the vector behind it.
    SetWorldPlayerStatusLists(world, nullptr);
    StatusListsByWorld().erase(found);
  }
}

// ---- The surround targets' list -----------------------------------------------------

TSurroundTargetList::~TSurroundTargetList() { ReleaseAll(); }

void TSurroundTargetList::AddTarget(TSurroundTarget* target) {
  if (!target) return;
  // The list owns one reference per entry, given back by RemoveTarget or ReleaseAll.
  target->AddRef();
  Add(target);
}

bool TSurroundTargetList::RemoveTarget(TSurroundTarget* target) {
  if (!target || Remove(target) < 0) return false;
  // Comes after the removal, since it may destroy the target; a caller that goes on using the
  // target needs a reference of its own.
  target->Release();
  return true;
}

void TSurroundTargetList::ReleaseAll() {
  // Taken out first: a target's release may reach back into the list.
  std::vector<TSurroundTarget*> held;
  for (int32_t i = 0; i < GetCount(); ++i) held.push_back(GetTarget(i));
  Clear();
  for (TSurroundTarget* target : held)
    if (target) target->Release();
}

void RegisterPlayerTaskClasses() {
  RegisterObjectClass<TPlayerTaskManager>();
  RegisterObjectClass<TPlayerTaskList>();
  RegisterObjectClass<TPlayerTaskIconList>();
  RegisterObjectClass<TPlayerSurroundManager>();
  RegisterObjectClass<TSurroundTargetList>();
  RegisterObjectClass<TSurroundTarget>();
  RegisterObjectClass<TSurroundSlot>();
  RegisterObjectClass<TSurroundSlotList>();
  RegisterObjectClass<TQueueSlot>();
  RegisterObjectClass<TQueueSlotList>();
  RegisterPlayerTaskKindClasses();
}
