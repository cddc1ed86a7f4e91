// The entity manager: the world's register of entities.
//
// It gives every entity a unique ID, keeps the ID map, the alias table, the
// root that holds all entities of a map by ID bucket, the scheduler and the
// component scheduler, and drives each entity through registration, start of
// simulation, entry into the world, ticking, leaving and unregistration.
//
// IDs: map entities keep the IDs the map editor gave them (below 65535); IDs
// made at run time start at 33554432 and wrap from 2147483647 back to 65535.
//
// Structural changes made while the manager walks its entities are deferred:
// adds and removals wait in the root's pending lists while the root defers,
// entities that would enter the world wait while the enter-world deferral
// count is raised, and entities unregistered during a tick stay alive in the
// release container until the tick ends.
//
// Simulation thread only; no locks (debug builds assert the thread).
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityContainer.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Entity/KZRegion.h"

class TKZEntity;
class TKZEntityManager;
class TKZLocalEntity;
class TKZSimulationViewManager;
class TKZWorld;
class TREModelResource;
struct TKZPlacement;

// What the spatial collections of the manager take: the entity left out,
// a list of entities left out, whether paused entities are left out, an
// optional test, and an optional callback that takes each kept entity in
// place of the list.
struct TKZEntityQuery {
  const TKZEntity* excluded = nullptr;
  const TEObjectList* exclusions = nullptr;
  bool notPausedOnly = false;
  bool (*test)(TKZLocalEntity* entity, void* user) = nullptr;
  void (*callback)(TKZLocalEntity* entity, void* user) = nullptr;
  void* user = nullptr;
};

// The root container of a manager: the entities of a map, bucketed by the low
// byte of their ID so that removal searches one short list.
class TKZEntityManagerRoot : public TKZEntityContainer {
  TE_CLASS_INFO(TKZEntityManagerRoot, TKZEntityContainer, 0x4000023)

 public:
  static constexpr int32_t kBucketCount = 256;

  explicit TKZEntityManagerRoot(TKZEntityManager* owner) : owner_(owner) {}
  ~TKZEntityManagerRoot() override = default;

  // -1 while the manager closes. While the root defers the add waits (or
  // cancels a waiting removal) and 0 is answered; otherwise the entity is
  // registered and, on success, put into its bucket.
  int32_t AddEntity(TKZEntity* entity);
  // While the root defers the removal waits (or cancels a waiting add);
  // otherwise the entity leaves its bucket and is unregistered. Answers 0,
  // or -1 when the root does not hold the entity.
  int32_t RemoveEntity(TKZEntity* entity);
  // Deferral of adds and removals around passes over the buckets.
  void BeginRootDeferral() { ++deferral_; }
  void EndRootDeferral();
  bool IsDeferring() const { return deferral_ > 0; }

  void EnterWorld() override;
  void LeaveWorld() override;
  void StartSimulation() override;
  void StopSimulation() override;
  void Pause() override;
  void Unpause() override;
  void Register(TKZEntityManager* owner) override;
  void Unregister() override;

  const TKZEntityList& GetBucket(int32_t index) const { return buckets_[index & 0xFF]; }
  const TKZEntityList& GetPendingAdds() const { return pendingAdds_; }
  const TKZEntityList& GetPendingRemoves() const { return pendingRemoves_; }
  // Entities in the buckets.
  int32_t GetBucketEntityCount() const;
  TKZEntityManager* GetOwner() const { return owner_; }

 private:
  friend class TKZEntityManager;
  // fn(entity) for each bucket entity while the root defers.
  template <class Fn>
  void ForEachBucketEntity(Fn&& fn);

  TKZEntityManager* owner_;
  int32_t deferral_ = 0;
  TKZEntityList buckets_[kBucketCount];
  TKZEntityList pendingAdds_;
  TKZEntityList pendingRemoves_;
};

class TKZEntityManager : public TEObject {
  TE_CLASS_INFO(TKZEntityManager, TEObject, 0x4000008)

 public:
  // Flags.
  static constexpr uint8_t kFlagOpen = 0x1;
  static constexpr uint8_t kFlagTicking = 0x2;
  static constexpr uint8_t kFlagOpening = 0x8;
  static constexpr uint8_t kFlagClosing = 0x10;

  // World flag: the world is loading a saved game.
  static constexpr int32_t kWorldFlagLoadingSave = 0x8;

  // ID ranges.
  static constexpr int32_t kMapIdLimit = 0xFFFF;          // map IDs lie below
  static constexpr int32_t kLowestId = 0xFFFF;            // run-time IDs wrap to it
  static constexpr int32_t kHighestId = 0x7FFFFFFF;
  static constexpr int32_t kFirstRunTimeId = 0x2000000;   // 33554432
  // The entity octree's cells and smallest nodes.
  static constexpr int32_t kOctreeCellSize = 64;
  static constexpr int32_t kOctreeSmallestNode = 4;

  TKZEntityManager();
  TKZEntityManager(const TKZEntityManager&) = delete;
  TKZEntityManager& operator=(const TKZEntityManager&) = delete;
  // Closes, then unregisters everything still held.
  ~TKZEntityManager() override;

  // The template's CloneDetached.
  virtual HRESULT CreateEntityFrom(TKZEntity* templateEntity, TERef& out);
  // -1 when already open. Registers the waiting entities, then starts the
  // root's entities between the world's OnEntitiesActivating and
  // OnEntitiesActivated, and enters them into the world. 0.
  virtual HRESULT Open(TKZWorld* world);
  // -1 when not open. The root's entities leave the world and stop. 0.
  virtual HRESULT Close();

  // Builds the entity octree over the box (the world's map, when it is
  // attached) with cells of 64 and nodes down to 4; registered placed
  // entities are filed again. -1 for a box that is not finite or whose
  // maximum lies below its minimum, else 0 (a box too small for a cell
  // files everything in the outside node).
  int32_t ConfigureEntityOctree(const TEVector3& minimum, const TEVector3& maximum);
  TKZEOctree& GetEntityOctree() { return entityOctree_; }

  // -1 while the container's manager is not open; else the entity's PlaceAt
  // and, on success, its addition to the container (the root's AddEntity).
  int32_t PlaceAndAddEntity(TKZEntityContainer* container, TKZLocalEntity* entity, const TKZPlacement& placement);
  // Empties the list (when given), then every entity of the octree nodes
  // near the sphere that the query keeps and whose collision models meet
  // the sphere goes to the query's callback, else to the list.
  void CollectEntitiesInSphere(const TEVector3& centre, float radius, const TKZEntityQuery& query,
                               TEObjectList* list);
  // Every entity of the octree nodes that meet the frustum, except the
  // excluded one, is added to the list.
  void CollectEntitiesInFrustum(TEObjectList* list, const TKZEntity* excluded, const TREViewFrustum& frustum);
  // The entities whose collision models touch the model placed by the
  // matrix (its collider sphere and one of its boxes). False for a model
  // without a collider; without a list, true at the first contact; with a
  // list, whether it holds any entity.
  bool CollectModelContacts(const TREModelResource* model, const TEMatrix4x4& matrix, const TKZEntityQuery& query,
                            TEObjectList* list);
  const TEVector3& GetBoundsMinimum() const { return boundsMinimum_; }
  const TEVector3& GetBoundsMaximum() const { return boundsMaximum_; }
  // The simulation view manager the entities' views go to (the core's view
  // exchange): bound at Open, cleared by its Reset at Close.
  void SetViewManager(TKZSimulationViewManager* views) { viewManager_ = views; }
  TKZSimulationViewManager* GetViewManager() const { return viewManager_; }
  TKZERegionManager& GetRegionManager() { return regionManager_; }

  // One manager tick per world step: the scheduler's tick, then the region
  // update; the release container is emptied afterwards.
  void TickManager(int64_t time);
  // Ticks the entity held as the ticking entity (an owner ticking its members
  // stays held meanwhile).
  void TickEntityGuarded(TKZEntity* entity, int64_t time);

  // Registration; 0 or -1. `container` may be null.
  int32_t RegisterEntity(TKZEntity* entity, TKZEntityContainer* container);
  void UnregisterEntity(TKZEntity* entity);

  // The registered entity with the ID, or null.
  TKZEntity* FindEntityById(int32_t id) const { return idMap_.Find(id); }
  // The first free ID from the next ID on (wrapping), -1 when none is free.
  int32_t AllocateId();
  // Makes sure the entity has a usable, free ID; -1 when none can be had.
  int32_t EnsureId(TKZEntity* entity);

  // The copy made for this template before, or a new one added to the root.
  HRESULT CreateEntity(TKZEntity* templateEntity, TERef& out);
  // Forgets the copies and takes every entity that is not paused out of the
  // root.
  void ResetCreatedEntities();

  // Every registered entity of one of the classes (list ended by
  // 0xFFFFFFFF) / of the class is added to the list.
  void CollectEntitiesOfClasses(const uint32_t* classIds, TEObjectList* list) const;
  void CollectEntitiesOfClass(uint32_t classId, TEObjectList* list) const;

  // Steps used by the root and by containers.
  void EnterWorldDeferred(TKZEntity* entity);
  void LeaveWorldIfActive(TKZEntity* entity);
  void StartSimulationIfNeeded(TKZEntity* entity);
  void StopSimulationIfNeeded(TKZEntity* entity);
  // A map layer raises the count before it adds its entities and ends it
  // after; entities that would have entered meanwhile enter then.
  void BeginEnterWorldDeferral() { ++enterWorldDeferral_; }
  void EndEnterWorldDeferral();

  // --- Access ------------------------------------------------------------------
  uint8_t GetFlags() const { return flags_; }
  bool IsOpen() const { return (flags_ & kFlagOpen) != 0; }
  bool IsTicking() const { return (flags_ & kFlagTicking) != 0; }
  TKZWorld* GetWorld() const { return world_; }
  int64_t GetCurrentTime() const { return currentTime_; }
  TKZEScheduler& GetScheduler() { return scheduler_; }
  TKZEComponentScheduler& GetComponentScheduler() { return scheduler_.GetComponentScheduler(); }
  TKZEntityManagerRoot& GetRoot() { return root_; }
  TKZEntityContainer& GetReleaseContainer() { return releaseContainer_; }
  const TKZEntityHashMap& GetIdMap() const { return idMap_; }
  TKZEntitySelectionList& GetSelections() { return selections_; }
  TKZEntityAliasTable& GetAliasTable() { return aliasTable_; }
  const TKZEntityList& GetPendingRegistrations() const { return pendingRegistrations_; }
  const TKZEntityList& GetDeferredEntries() const { return deferredEntries_; }
  TKZEntity* GetTickingEntity() const { return static_cast<TKZEntity*>(tickingEntity_.Get()); }
  int32_t GetNextId() const { return nextId_; }
  // Narrows the range run-time IDs are taken from (lowest..highest) and
  // sets the next candidate.
  void SetIdRange(int32_t lowest, int32_t highest, int32_t next);

 private:
  // Hooks for the parts of the entity model that follow the manager (entity
  // octree, regions, views): called at the points where those take part.
  void OctreeInsert(TKZEntity* entity);
  void OctreeRemove(TKZEntity* entity);
  void RegionsEnter(TKZEntity* entity) { regionManager_.EnterRegionManager(entity); }
  void RegionsLeave(TKZEntity* entity) { regionManager_.LeaveRegionManager(entity); }
  void RegionsOpen() { regionManager_.Open(); }
  void RegionsClose() { regionManager_.Close(); }
  void RegionsUpdate() { regionManager_.UpdateRegions(); }
  void ViewsEnter(TKZEntity* entity);
  void ViewsLeave(TKZEntity* entity);
  void ViewsPrepare();
  void ViewsReset();
  TEObject* GetNodeManager() const;
  bool IsIdTaken(TKZEntity* entity, int32_t id, bool checkLayers) const;

  int64_t currentTime_ = 0;
  TKZWorld* world_ = nullptr;
  TKZSimulationViewManager* viewManager_ = nullptr;
  TEVector3 boundsMinimum_ = {0.0f, 0.0f, 0.0f};
  TEVector3 boundsMaximum_ = {0.0f, 0.0f, 0.0f};
  uint8_t flags_ = 0;
  TKZEOctree entityOctree_;
  TKZEScheduler scheduler_;
  TKZEntityManagerRoot root_;
  TKZEntityHashMap idMap_;
  TKZEntityList pendingRegistrations_;
  int32_t enterWorldDeferral_ = 0;
  TKZEntityList deferredEntries_;
  int32_t lowestId_ = kLowestId;
  int32_t highestId_ = kHighestId;
  int32_t nextId_ = kFirstRunTimeId;
  TKZEntitySelectionList selections_;
  TERef tickingEntity_;
  TKZEntityContainer releaseContainer_;
  struct CreatedPair {
    TERef templateEntity;
    TERef copy;
  };
  std::vector<CreatedPair> createdPairs_;
  TKZEntityAliasTable aliasTable_;
  TKZERegionManager regionManager_;
};

// Registers the entity module's classes that exist (a class registered before
// keeps its first registration).
void RegisterEntityModuleClasses();
