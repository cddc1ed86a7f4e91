/*
 * Supplies the two callbacks that read a task resource and tie its priority link to the minion
 * settings' target priorities. Reading needs the priority set which resolving provides.
 */
#include "game/App/Engine/AbsorbTask.h"

#include "base/Resource/ELibrary.h"
#include "game/Components/AbsorbableDealer.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

namespace {

TTaskResource* AsTask(TEObject* task) {
  return task && task->IsKindOf(TTaskResource::kClassId) ? static_cast<TTaskResource*>(task) : nullptr;
}

// Returns -1 for an object of another class, a null output or a missing priority set; the output
// is written only after these checks.
int32_t ReadAbsorbTask(TEObject* object, TAbsorbTaskInteraction* out) {
  TTaskResource* task = AsTask(object);
  if (!task || !out) return -1;
  TTargetPrioritySet* set = task->priorityLink.GetSet();
  if (!set) return -1;
  out->prioritySet = set;
  out->spawnRadius = task->spawnRadius;
  out->sweepEnabled = task->sweepEnabled;
  return 0;
}

void ResolveAbsorbTask(TEObject* object, TELibrary* library) {
  TTaskResource* task = AsTask(object);
  if (!task) return;
  if (!library) {
    task->priorityLink.Unresolve();
    return;
  }
  auto* manager = dynamic_cast<TResourceManager*>(library->GetManager());
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  // Without a manager or system pack the link is resolved against null, not left as it was.
  task->priorityLink.Resolve(pack ? &pack->GetMinionSettings().targetPriorities : nullptr);
}

}  // namespace

void InstallAbsorbTaskServices() {
  SetTaskInteractionReader(&ReadAbsorbTask);
  SetTaskLinkResolver(&ResolveAbsorbTask);
}
