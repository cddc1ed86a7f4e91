// The entity container: a component that owns a list of entities and carries
// them through its owner's life. When the container registers, starts
// simulating, enters the world, pauses or suspends, so do the entities it
// holds. The entity manager's root and its release container are containers.
//
// Only what the entity manager needs is here; the spatial side of the entity
// model (the entity octree) lives elsewhere.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"

class TKZEntity;
class TKZEntityManager;
class TKZWorld;

class TKZEntityContainer : public TKZEComponentE {
  TE_CLASS_INFO(TKZEntityContainer, TKZEComponentE, 0x4000009)

 public:
  TKZEntityContainer() = default;
  ~TKZEntityContainer() override = default;

  // The manager's EnterWorldDeferred for each entity.
  void EnterWorld() override;
  // The manager's LeaveWorldIfActive for each entity; leaves the component
  // scheduler when on it.
  void LeaveWorld() override;
  // Each entity that is not simulating starts, and enters the grid unless it
  // is in it already.
  void StartSimulation() override;
  // Each simulating entity leaves the grid (when in it) and stops.
  void StopSimulation() override;
  void Pause() override;
  void Unpause() override;
  void Suspend() override;
  void Resume() override;
  void AddToGrid(TEObject* nodeManager) override;
  void RemoveFromGrid() override;
  // Sets the manager and registers each entity with it (with this container).
  void Register(TKZEntityManager* owner) override;
  // Unregisters each entity; clears the manager.
  void Unregister() override;

  // Unregisters the entity at the index (when the index is valid and a
  // manager is set), stores the new one (an index equal to the count
  // appends) and registers it without container when a manager is set.
  virtual void SetEntityAt(int32_t index, TKZEntity* entity);
  // Answers the new entity's index.
  virtual int32_t AppendEntity(TKZEntity* entity);
  // Ignores an index outside the list.
  virtual void RemoveEntityAt(int32_t index);
  // -1; no container kind answers it.
  virtual int32_t AuxiliaryContainerQuery();

  // -1 when the container does not hold the entity.
  int32_t RemoveEntity(TKZEntity* entity);
  // Empties every entry, then the list.
  void Clear();

  int32_t GetEntityCount() const { return entities.GetCount(); }
  TKZEntity* GetEntity(int32_t index) const { return static_cast<TKZEntity*>(entities.GetItem(index)); }
  TKZEntityManager* GetManager() const { return manager; }

  TEObjectList entities;                  // counted
  TKZEntityManager* manager = nullptr;    // set while registered

 protected:
  TKZWorld* GetWorld() const;
};
