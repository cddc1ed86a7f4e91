/*
 * Passes a container's life-cycle calls on to the entities in its list. Registration and entering
 * or leaving the world go through the manager, while simulation, grid, pause and suspension act on
 * the entities directly. Register therefore has to come before EnterWorld, which without a manager
 * only sets its flag. Changes to the list go through SetEntityAt, which keeps the manager's
 * registrations in step with the entries.
 */
#include "kz/Entity/KZEntityContainer.h"

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

TKZWorld* TKZEntityContainer::GetWorld() const { return manager ? manager->GetWorld() : nullptr; }

void TKZEntityContainer::EnterWorld() {
  flags |= kFlagInWorld;
  if (!manager) return;
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) manager->EnterWorldDeferred(entity);
}

// The entities leave before the container gives up its own class count and scheduler place. The
// scheduler is reached through the container's manager, so this also works when the container has
// no entity.
void TKZEntityContainer::LeaveWorld() {
  if (manager) {
    for (int32_t i = 0; i < entities.GetCount(); ++i)
      if (TKZEntity* entity = GetEntity(i)) manager->LeaveWorldIfActive(entity);
  }
  ReleaseClassCount(this);
  if ((flags & kFlagScheduled) && manager) manager->GetComponentScheduler().RemoveComponent(this);
  flags &= static_cast<uint8_t>(~(kFlagScheduled | kFlagInWorld));
}

void TKZEntityContainer::StartSimulation() {
  flags |= kFlagSimulating;
  TKZWorld* world = GetWorld();
  TEObject* nodeManager = world ? world->GetNodeManager() : nullptr;
  for (int32_t i = 0; i < entities.GetCount(); ++i) {
    TKZEntity* entity = GetEntity(i);
    // An entity that already simulates is skipped entirely, grid step included.
    if (!entity || (entity->flags & TKZEntity::kFlagSimulating)) continue;
    entity->StartSimulation(world);
    if (!(entity->flags & TKZEntity::kFlagInGrid)) entity->AddToGrid(nodeManager);
  }
}

void TKZEntityContainer::StopSimulation() {
  for (int32_t i = 0; i < entities.GetCount(); ++i) {
    TKZEntity* entity = GetEntity(i);
    if (!entity || !(entity->flags & TKZEntity::kFlagSimulating)) continue;
    // The grid is left before simulation stops, the reverse of StartSimulation.
    if (entity->flags & TKZEntity::kFlagInGrid) entity->RemoveFromGrid();
    entity->StopSimulation();
  }
  flags &= static_cast<uint8_t>(~kFlagSimulating);
}

void TKZEntityContainer::Pause() {
  flags |= kFlagPaused;
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->PauseAll();
}

void TKZEntityContainer::Unpause() {
  flags &= static_cast<uint8_t>(~kFlagPaused);
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->UnpauseAll();
}

void TKZEntityContainer::Suspend() {
  flags |= kFlagSuspended;
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->Suspend();
}

void TKZEntityContainer::Resume() {
  flags &= static_cast<uint8_t>(~kFlagSuspended);
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->Resume();
}

void TKZEntityContainer::AddToGrid(TEObject* nodeManager) {
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->AddToGrid(nodeManager);
}

void TKZEntityContainer::RemoveFromGrid() {
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->RemoveFromGrid();
}

// With a null owner the registered flag is still set, but no entity is registered.
void TKZEntityContainer::Register(TKZEntityManager* owner) {
  flags |= kFlagRegistered;
  manager = owner;
  if (!manager) return;
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) manager->RegisterEntity(entity, this);
}

// The manager is cleared last because the loop needs it to unregister the entities.
void TKZEntityContainer::Unregister() {
  if (manager) {
    for (int32_t i = 0; i < entities.GetCount(); ++i)
      if (TKZEntity* entity = GetEntity(i)) manager->UnregisterEntity(entity);
  }
  flags &= static_cast<uint8_t>(~kFlagRegistered);
  manager = nullptr;
}

// The order is unregister, store, register. Storing the entity that is already at the index
// unregisters it and registers it again. A null entity just empties the entry, which
// RemoveEntityAt and Clear rely on.
void TKZEntityContainer::SetEntityAt(int32_t index, TKZEntity* entity) {
  if (index < 0) return;
  // The old entity stays alive until the new one is stored.
  TERef old(entities.GetItem(index));
  if (old && manager) manager->UnregisterEntity(static_cast<TKZEntity*>(old.Get()));
  entities.SetItem(index, entity);
  if (entity && manager) manager->RegisterEntity(entity, nullptr);
}

int32_t TKZEntityContainer::AppendEntity(TKZEntity* entity) {
  const int32_t index = entities.GetCount();
  SetEntityAt(index, entity);
  return index;
}

void TKZEntityContainer::RemoveEntityAt(int32_t index) {
  if (index < 0 || index >= entities.GetCount()) return;
  // Emptying the entry first is what unregisters the entity; RemoveAt alone would leave it known
  // to the manager.
  SetEntityAt(index, nullptr);
  entities.RemoveAt(index);
}

int32_t TKZEntityContainer::AuxiliaryContainerQuery() { return -1; }

// Removes one entry per call and returns 0. A null entity gives -1, so empty entries are not
// matched.
int32_t TKZEntityContainer::RemoveEntity(TKZEntity* entity) {
  const int32_t index = entity ? entities.IndexOf(entity) : -1;
  if (index < 0) return -1;
  RemoveEntityAt(index);
  return 0;
}

// Entries are emptied one by one so that each entity is unregistered. The count stays unchanged
// until the loop is done, which keeps the indices valid.
void TKZEntityContainer::Clear() {
  for (int32_t i = 0; i < entities.GetCount(); ++i) SetEntityAt(i, nullptr);
  entities.SetCount(0);
}
