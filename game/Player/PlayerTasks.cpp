#include "game/Player/PlayerTasks.h"

#include <vector>

TPlayerTaskManager::~TPlayerTaskManager() {
  specialTasks[1] = nullptr;
  specialTasks[0] = nullptr;
}

void TPlayerTaskManager::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
}

TSurroundTargetList::~TSurroundTargetList() { ReleaseAll(); }

void TSurroundTargetList::AddTarget(TSurroundTarget* target) {
  if (!target) return;
  target->AddRef();
  Add(target);
}

bool TSurroundTargetList::RemoveTarget(TSurroundTarget* target) {
  if (!target || Remove(target) < 0) return false;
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
}
