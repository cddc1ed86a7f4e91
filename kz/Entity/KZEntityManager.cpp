/*
 * Carries entities through registration, simulation, world entry, ticking and removal, and answers
 * spatial and class queries over them. An add goes through the root into RegisterEntity, which
 * settles the ID, files the entity in the ID map, octree and selections, and starts and enters it
 * when its container or the open manager allows; UnregisterEntity takes these steps back. The ID
 * map and selections hold uncounted pointers, so an entity must be unregistered before its last
 * reference goes. Walks over the root's buckets raise a deferral count, and adds and removals made
 * meanwhile wait until it returns to zero. Close ends simulation but leaves the root's entities
 * registered for another Open.
 */
#include "kz/Entity/KZEntityManager.h"

#include "kz/Entity/KZDebugRender.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZViewManager.h"

#include <cmath>

#include "base/System/EDebug.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REModelResource.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace {

// Class id of TKZLocalEntity (its registration failure is reported by class).
constexpr uint32_t kLocalEntityClassId = 0x4000072;

// Removes the last entry holding the entity; false when absent.
bool RemoveFromListBack(TEObjectList& list, const TKZEntity* entity) {
  // Searched from the end, so of several equal entries the latest goes.
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    if (list.GetItem(i) == entity) {
      list.RemoveAt(i);
      return true;
    }
  }
  return false;
}

// Frees the list's array as well as its entries.
void EmptyList(TEObjectList& list) { list.SetCapacity(0); }

}  // namespace

// ---------------------------------------------------------------------------
// Root.

template <class Fn>
void TKZEntityManagerRoot::ForEachBucketEntity(Fn&& fn) {
  // Raised for the whole walk: an AddEntity or RemoveEntity made by fn is only queued, so the
  // bucket arrays do not shift under the loops. Walks may nest; the outermost end applies the
  // queue.
  BeginRootDeferral();
  for (int32_t b = 0; b < kBucketCount; ++b) {
    TKZEntityList& bucket = buckets_[b];
    for (int32_t i = 0; i < bucket.GetCount(); ++i)
      if (TKZEntity* entity = bucket.GetEntity(i)) fn(entity);
  }
  EndRootDeferral();
}

// Counts entries as they stand: a waiting add is not in yet, a waiting removal still counts, and
// an entity added twice counts twice.
int32_t TKZEntityManagerRoot::GetBucketEntityCount() const {
  int32_t count = 0;
  for (const TKZEntityList& bucket : buckets_) count += bucket.GetCount();
  return count;
}

// Adding an entity again raises its registration count and gives it a second bucket entry, so it
// takes two removals to let it go. A queued add answers 0 before registration has been tried, so 0
// alone does not mean that the entity has its ID yet.
int32_t TKZEntityManagerRoot::AddEntity(TKZEntity* entity) {
  if (!entity || !owner_) return -1;
  KZ_ASSERT_SIMULATION_THREAD();
  if (owner_->GetFlags() & TKZEntityManager::kFlagClosing) return -1;
  if (deferral_ > 0) {
    // With a removal waiting, the entity is still registered and in its bucket, so dropping the
    // removal is all the add has to do.
    if (!RemoveFromListBack(pendingRemoves_, entity)) pendingAdds_.Add(entity);
    return 0;
  }
  const int32_t result = owner_->RegisterEntity(entity, nullptr);
  // Registration may change the ID, so the bucket is chosen only afterwards: ID 33554433
  // (0x2000001) goes to bucket 1.
  if (result >= 0) buckets_[entity->id & 0xFF].Add(entity);
  return result;
}

int32_t TKZEntityManagerRoot::RemoveEntity(TKZEntity* entity) {
  if (!entity || !owner_) return -1;
  KZ_ASSERT_SIMULATION_THREAD();
  if (deferral_ > 0) {
    if (!RemoveFromListBack(pendingAdds_, entity)) pendingRemoves_.Add(entity);
    return 0;
  }
  // The bucket's reference may be the last one; this keeps the entity alive until UnregisterEntity
  // has returned.
  TERef hold(entity);
  // The search covers only the bucket of the present ID, so an entity's ID must not change while
  // the root holds it.
  if (!RemoveFromListBack(buckets_[entity->id & 0xFF], entity)) return -1;
  if (entity->manager) owner_->UnregisterEntity(entity);
  return 0;
}

// Only the call that brings the count to zero applies the queues, and a surplus call does nothing.
// Removals run before adds, and each queue runs last entry first: if A and then B were queued and
// both need a new ID, B is given its ID first.
void TKZEntityManagerRoot::EndRootDeferral() {
  if (deferral_ <= 0 || --deferral_ > 0) return;
  // Work on copies: the lists may be refilled by what these calls do.
  if (pendingRemoves_.GetCount() > 0) {
    TKZEntityList removes;
    removes.AddList(pendingRemoves_);
    EmptyList(pendingRemoves_);
    for (int32_t i = removes.GetCount() - 1; i >= 0; --i)
      if (TKZEntity* entity = removes.GetEntity(i)) RemoveEntity(entity);
  }
  if (pendingAdds_.GetCount() > 0) {
    TKZEntityList adds;
    adds.AddList(pendingAdds_);
    EmptyList(pendingAdds_);
    for (int32_t i = adds.GetCount() - 1; i >= 0; --i)
      if (TKZEntity* entity = adds.GetEntity(i)) AddEntity(entity);
  }
  EmptyList(pendingRemoves_);
  EmptyList(pendingAdds_);
}

// Entry goes through EnterWorldDeferred, so entities that are already active are skipped and,
// while the enter-world count is raised, the others wait.
void TKZEntityManagerRoot::EnterWorld() {
  flags |= kFlagInWorld;
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) owner_->EnterWorldDeferred(entity);
  ForEachBucketEntity([this](TKZEntity* entity) { owner_->EnterWorldDeferred(entity); });
}

// Mirrors EnterWorld: the bucket entities, which entered last, leave first.
void TKZEntityManagerRoot::LeaveWorld() {
  ForEachBucketEntity([this](TKZEntity* entity) { owner_->LeaveWorldIfActive(entity); });
  TKZEntityContainer::LeaveWorld();
}

void TKZEntityManagerRoot::StartSimulation() {
  TKZWorld* world = owner_->GetWorld();
  TEObject* nodeManager = world ? world->GetNodeManager() : nullptr;
  ForEachBucketEntity([world, nodeManager](TKZEntity* entity) {
    // Entities that RegisterEntity has already started are passed over.
    if (entity->flags & TKZEntity::kFlagSimulating) return;
    entity->StartSimulation(world);
    // Read after StartSimulation, so an entity that its own start has put into the grid is not
    // added again.
    if (!(entity->flags & TKZEntity::kFlagInGrid)) entity->AddToGrid(nodeManager);
  });
  TKZEntityContainer::StartSimulation();
}

// The reverse of the start: out of the grid first, then the stop. Entities that are not simulating
// are left alone.
void TKZEntityManagerRoot::StopSimulation() {
  ForEachBucketEntity([](TKZEntity* entity) {
    if (!(entity->flags & TKZEntity::kFlagSimulating)) return;
    if (entity->flags & TKZEntity::kFlagInGrid) entity->RemoveFromGrid();
    entity->StopSimulation();
  });
  TKZEntityContainer::StopSimulation();
}

void TKZEntityManagerRoot::Pause() {
  flags |= kFlagPaused;
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->PauseAll();
  ForEachBucketEntity([](TKZEntity* entity) { entity->PauseAll(); });
}

// The buckets are unpaused while the root's own paused flag is still up; the flag falls before the
// container's own list is done.
void TKZEntityManagerRoot::Unpause() {
  ForEachBucketEntity([](TKZEntity* entity) { entity->UnpauseAll(); });
  flags &= static_cast<uint8_t>(~kFlagPaused);
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) entity->UnpauseAll();
}

void TKZEntityManagerRoot::Register(TKZEntityManager* owner) {
  TKZEntityContainer::Register(owner);
  if (!owner) return;
  // The root is passed as the container, so its own simulating and in-world flags decide whether
  // each entity is started and entered. An entity registered before gets its count raised.
  ForEachBucketEntity([this, owner](TKZEntity* entity) { owner->RegisterEntity(entity, this); });
}

// Works through owner_, which is set at construction and so does not depend on an earlier
// Register. The buckets keep their entries; only the registrations are given back.
void TKZEntityManagerRoot::Unregister() {
  ForEachBucketEntity([this](TKZEntity* entity) { owner_->UnregisterEntity(entity); });
  for (int32_t i = 0; i < entities.GetCount(); ++i)
    if (TKZEntity* entity = GetEntity(i)) owner_->UnregisterEntity(entity);
  flags &= static_cast<uint8_t>(~kFlagRegistered);
  manager = nullptr;
}

// ---------------------------------------------------------------------------
// Manager.

TKZEntityManager::TKZEntityManager() : root_(this), aliasTable_(this), regionManager_(this) {
  scheduler_.SetOwner(this);
}

// The view hooks do nothing while no view manager is bound, so the manager also runs without
// views.
void TKZEntityManager::ViewsEnter(TKZEntity* entity) {
  if (viewManager_) viewManager_->EnterEntity(entity);
}

void TKZEntityManager::ViewsLeave(TKZEntity* entity) {
  if (viewManager_) viewManager_->LeaveEntity(entity);
}

void TKZEntityManager::ViewsPrepare() {
  if (viewManager_) viewManager_->Prepare(this);
}

void TKZEntityManager::ViewsReset() {
  if (viewManager_) viewManager_->Reset();
}

TKZEntityManager::~TKZEntityManager() {
  // On a manager that is not open this returns at once, and the steps below still run.
  Close();
  releaseContainer_.Clear();
  // Close leaves the entities registered. They are unregistered here in the body, while the ID
  // map, octree, selections and alias table that UnregisterEntity uses still exist.
  root_.Unregister();
  // What the root and the pending lists still hold goes with them; the ID map
  // must not outlive the registrations it points at.
  createdPairs_.clear();
  aliasTable_.entries.Clear();
}

HRESULT TKZEntityManager::CreateEntityFrom(TKZEntity* templateEntity, TERef& out) {
  if (!templateEntity) return -1;
  return templateEntity->CloneDetached(out);
}

TEObject* TKZEntityManager::GetNodeManager() const { return world_ ? world_->GetNodeManager() : nullptr; }

// A reversed range is ignored and the old one stays. A next ID outside the range falls back to the
// lowest: 100, 200 and 500 make the search start at 100.
void TKZEntityManager::SetIdRange(int32_t lowest, int32_t highest, int32_t next) {
  if (lowest > highest) return;
  lowestId_ = lowest;
  highestId_ = highest;
  nextId_ = next < lowest || next > highest ? lowest : next;
}

// Tries each ID of the range at most once. With a range of 10 to 12, next ID 12, and 12 and 10
// taken, it tries 12, 10 and 11, returns 11 and leaves 12 as the next. The ID is not reserved: it
// counts as taken only once it is in the ID map.
int32_t TKZEntityManager::AllocateId() {
  // Computed in 64 bits, because a range such as 0 to 2147483647 has one candidate more than
  // int32_t can hold.
  const int64_t candidates = static_cast<int64_t>(highestId_) - lowestId_ + 1;
  int32_t candidate = nextId_ < lowestId_ || nextId_ > highestId_ ? lowestId_ : nextId_;
  for (int64_t tried = 0; tried < candidates; ++tried) {
    // The end of the range is tested before the addition, so 2147483647 wraps to the lowest ID and
    // does not overflow.
    const int32_t following = candidate == highestId_ ? lowestId_ : candidate + 1;
    if (!idMap_.Find(candidate)) {
      nextId_ = following;
      return candidate;
    }
    candidate = following;
  }
  return -1;
}

// An ID held by the entity itself does not count as taken, so asking again for a registered entity
// keeps its ID.
bool TKZEntityManager::IsIdTaken(TKZEntity* entity, int32_t id, bool checkLayers) const {
  TKZEntity* holder = idMap_.Find(id);
  if (holder && holder != entity) return true;
  if (checkLayers) {
    TKZEntity* layerEntity = FindLayerEntityById(world_, id);
    if (layerEntity && layerEntity != entity) return true;
  }
  return false;
}

int32_t TKZEntityManager::EnsureId(TKZEntity* entity) {
  if (!entity) return -1;
  const bool loading = world_ && (world_->GetFlags() & kWorldFlagLoadingSave);
  // An ID of -1 means none yet. A free ID is kept even outside the run-time range, as map IDs are;
  // on a clash the newcomer is renumbered and the holder keeps its ID.
  if (entity->id != -1 && !IsIdTaken(entity, entity->id, loading)) return entity->id;
  if (!loading) {
    const int32_t id = AllocateId();
    if (id == -1) return -1;
    entity->id = id;
    return id;
  }
  // While a saved game loads, the map layers' IDs are taken too. Bounded by
  // the number of candidates so that a full range cannot loop forever.
  const int64_t candidates = static_cast<int64_t>(highestId_) - lowestId_ + 1;
  // AllocateId looks only at the ID map, so an ID held by a map layer can come back from it. Each
  // call has moved the next ID on, so the following try gets a different one.
  for (int64_t tried = 0; tried < candidates; ++tried) {
    const int32_t id = AllocateId();
    if (id == -1) return -1;
    if (!IsIdTaken(entity, id, true)) {
      entity->id = id;
      return id;
    }
  }
  return -1;
}

// Registrations are counted, and each needs its own UnregisterEntity. Only the first files the
// entity, but later ones still go through the container checks at the end, so a second
// registration can start an entity or bring it into the world.
int32_t TKZEntityManager::RegisterEntity(TKZEntity* entity, TKZEntityContainer* container) {
  if (!entity) return -1;
  KZ_ASSERT_SIMULATION_THREAD();
  if (entity->registrationCount != 0) {
    ++entity->registrationCount;
  } else {
    if (EnsureId(entity) < 0) {
      if (IsOpen()) {
        DebugWrite(kDebugError, "An entity failed to register.");
        return -1;
      }
      if (entity->IsKindOf(kLocalEntityClassId)) {
        DebugPrintf("A localentity of class %s could not be registered because the ID was invalid (%d). "
                    "This item will be registered after the game has finished loading.",
                    kDebugWarning, entity->GetClassName(), entity->id);
      }
      // The list is counted and keeps the entity alive until Open tries it again; the test keeps
      // repeated failures from listing it twice.
      if (!ListContainsEntity(&pendingRegistrations_, entity)) pendingRegistrations_.Add(entity);
      return -1;
    }
    // Set before the calls below, so that a registration of the same entity made from inside them
    // only raises the count.
    entity->registrationCount = 1;
    idMap_.Insert(entity->id, entity);
    entity->Register(this);
    if (entity->GetPresenceFlags() & TKZEntity::kPresencePlaced) OctreeInsert(entity);
    selections_.OnEntityRegistered(entity);
  }
  // An entity registered again while parked is live again: it leaves the
  // release container and loses the mark, so that a later unregistration
  // during a tick parks it anew.
  if (entity->flags & TKZEntity::kFlagParked) {
    entity->flags &= ~TKZEntity::kFlagParked;
    releaseContainer_.RemoveEntity(entity);
  }
  // A container's own state decides about start and entry; without one, an open manager does both.
  // Entities that Open registers from the waiting list stop at the IsOpen test, since the open
  // flag is not up yet, and are started by the root's pass.
  if (container) {
    if (container->flags & TKZEComponentE::kFlagSimulating) StartSimulationIfNeeded(entity);
    if (!(container->flags & TKZEComponentE::kFlagInWorld)) return 0;
  } else {
    if (!IsOpen()) return 0;
    StartSimulationIfNeeded(entity);
  }
  EnterWorldDeferred(entity);
  return 0;
}

void TKZEntityManager::UnregisterEntity(TKZEntity* entity) {
  if (!entity || entity->registrationCount <= 0) return;
  KZ_ASSERT_SIMULATION_THREAD();
  // Parking only keeps the object alive until the tick ends; the entity is still taken apart below
  // at once. The mark keeps it from being parked twice.
  if (entity->registrationCount == 1 && IsTicking() && !(entity->flags & TKZEntity::kFlagParked)) {
    releaseContainer_.AppendEntity(entity);
    entity->flags |= TKZEntity::kFlagParked;
  }
  if (--entity->registrationCount != 0) return;
  // Held while it is taken apart: the caller's reference may be the last.
  TERef hold(entity);
  // The steps run against the order of registration: out of the world first, then the stop, then
  // out of the lookups.
  LeaveWorldIfActive(entity);
  // An alias set while the entity was inactive is in the table too; the
  // table's reference would otherwise keep the removed entity findable.
  UnregisterEntityAlias(entity, &aliasTable_);
  StopSimulationIfNeeded(entity);
  entity->Unregister(this);
  if (entity->GetPresenceFlags() & TKZEntity::kPresencePlaced) OctreeRemove(entity);
  selections_.OnEntityUnregistered(entity);
  // The entry goes only if it is this entity's own, so another entity stored under the same ID
  // stays findable.
  if (idMap_.Find(entity->id) == entity) idMap_.Remove(entity->id);
  // Otherwise EndEnterWorldDeferral would bring an unregistered entity into the world.
  RemoveFromListBack(deferredEntries_, entity);
}

void TKZEntityManager::StartSimulationIfNeeded(TKZEntity* entity) {
  if (entity->flags & TKZEntity::kFlagSimulating) return;
  entity->StartSimulation(world_);
  if (!(entity->flags & TKZEntity::kFlagInGrid)) entity->AddToGrid(GetNodeManager());
}

void TKZEntityManager::StopSimulationIfNeeded(TKZEntity* entity) {
  if (!(entity->flags & TKZEntity::kFlagSimulating)) return;
  if (entity->flags & TKZEntity::kFlagInGrid) entity->RemoveFromGrid();
  entity->StopSimulation();
}

void TKZEntityManager::EnterWorldDeferred(TKZEntity* entity) {
  if (!entity || entity->IsActive()) return;
  if (enterWorldDeferral_ > 0) {
    if (!ListContainsEntity(&deferredEntries_, entity)) deferredEntries_.Add(entity);
    return;
  }
  entity->EnterWorld();
  const uint32_t presence = entity->GetPresenceFlags();
  // A placed entity goes to the regions even when its view bit is set too; only an unplaced one
  // goes to the views. LeaveWorldIfActive makes the same choice, so these bits must not change
  // while the entity is in the world.
  if (presence & TKZEntity::kPresencePlaced) {
    RegionsEnter(entity);
  } else if (presence & TKZEntity::kPresenceView) {
    ViewsEnter(entity);
  }
}

void TKZEntityManager::LeaveWorldIfActive(TKZEntity* entity) {
  // An inactive entity is skipped, so the root's leave pass and a later UnregisterEntity can both
  // come through here.
  if (!entity || !entity->IsActive()) return;
  entity->LeaveWorld();
  // What waits on the entity in the world (player controls) lets go of it.
  if (world_) world_->OnEntityLeavingWorld(entity);
  const uint32_t presence = entity->GetPresenceFlags();
  if (presence & TKZEntity::kPresencePlaced) {
    RegionsLeave(entity);
  } else if (presence & TKZEntity::kPresenceView) {
    ViewsLeave(entity);
  }
}

void TKZEntityManager::EndEnterWorldDeferral() {
  if (enterWorldDeferral_ <= 0 || --enterWorldDeferral_ > 0) return;
  // While the manager is not open the entries stay listed.
  if (!IsOpen()) return;
  TKZEntityList entries;
  // Taken whole first, because an entity's EnterWorld may raise the count again and refill the
  // list. Unlike the root's queues, this one runs in the order of arrival.
  entries.AddList(deferredEntries_);
  EmptyList(deferredEntries_);
  for (int32_t i = 0; i < entries.GetCount(); ++i)
    if (TKZEntity* entity = entries.GetEntity(i)) EnterWorldDeferred(entity);
}

HRESULT TKZEntityManager::Open(TKZWorld* world) {
  KZ_ASSERT_SIMULATION_THREAD();
  if (IsOpen()) return -1;
  flags_ |= kFlagOpening;
  // Set before the waiting entities are registered, since EnsureId reads the world's loading flag
  // and layer IDs.
  world_ = world;
  // Registered entities waiting since they failed while the manager was
  // closed. They go into their root bucket, so that the root holds them and
  // the passes below start them and enter them into the world. The list is
  // taken whole first: one that fails again waits for the next opening.
  TKZEntityList pending;
  pending.AddList(pendingRegistrations_);
  EmptyList(pendingRegistrations_);
  for (int32_t i = 0; i < pending.GetCount(); ++i) {
    TKZEntity* entity = pending.GetEntity(i);
    if (entity && RegisterEntity(entity, nullptr) >= 0) root_.buckets_[entity->id & 0xFF].Add(entity);
  }
  ViewsPrepare();
  // Up before the passes below, so that an entity added while they run is started and entered by
  // its own registration once the root's queue is applied.
  flags_ |= kFlagOpen;
  flags_ &= static_cast<uint8_t>(~kFlagOpening);
  if (world_) world_->OnEntitiesActivating();
  root_.StartSimulation();
  if (world_) world_->OnEntitiesActivated();
  root_.EnterWorld();
  // Regions open last, after the root's placed entities have been handed to them; Close shuts them
  // first.
  RegionsOpen();
  return 0;
}

int32_t TKZEntityManager::ConfigureEntityOctree(const TEVector3& minimum, const TEVector3& maximum) {
  // Finiteness is tested first because comparisons with NaN are false and would let it through the
  // order test. Equal corners are accepted.
  const float values[6] = {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z};
  for (float v : values)
    if (!std::isfinite(v)) return -1;
  if (maximum.x < minimum.x || maximum.y < minimum.y || maximum.z < minimum.z) return -1;
  KZ_ASSERT_SIMULATION_THREAD();
  boundsMinimum_ = minimum;
  boundsMaximum_ = maximum;
  // A box without cells (or no memory for them) leaves a grid that files
  // everything in its outside node.
  entityOctree_.SetupGrid(kOctreeCellSize, kOctreeSmallestNode, minimum, maximum);
  // The new grid holds nothing yet: what was filed goes in again.
  idMap_.Visit([this](int32_t, TKZEntity* entity) {
    if (entity->GetPresenceFlags() & TKZEntity::kPresencePlaced) OctreeInsert(entity);
  });
  return 0;
}

void TKZEntityManager::OctreeInsert(TKZEntity* entity) {
  // The kind test is what makes the cast valid; a placed entity of another kind is not filed.
  if (entity->IsKindOf(TKZLocalEntity::kClassId)) entityOctree_.InsertEntity(static_cast<TKZLocalEntity*>(entity));
}

void TKZEntityManager::OctreeRemove(TKZEntity* entity) {
  if (entity->IsKindOf(TKZLocalEntity::kClassId)) TKZEOctree::Unfile(static_cast<TKZLocalEntity*>(entity));
}

int32_t TKZEntityManager::PlaceAndAddEntity(TKZEntityContainer* container, TKZLocalEntity* entity,
                                            const TKZPlacement& placement) {
  if (!container || !entity) return -1;
  KZ_ASSERT_SIMULATION_THREAD();
  // The manager used may differ from this one: for any container but this root, the container's
  // own manager supplies the world and takes the entity.
  TKZEntityManager* owner = container == &root_ ? this : container->GetManager();
  if (!owner || !owner->IsOpen()) return -1;
  // Placed before it is added, so that registration files it in the octree with its placement
  // already made.
  const int32_t placed = entity->PlaceAt(owner->GetWorld(), placement);
  if (placed < 0) return placed;
  if (container == &owner->root_) return owner->root_.AddEntity(entity);
  return container->AppendEntity(entity) >= 0 ? 0 : -1;
}

namespace {

// Every entry of the octree nodes whose loose box meets the query box, kept
// or dropped by the function.
template <class Fn>
class NodeEntryVisitor final : public TKZOctreeVisitor {
 public:
  NodeEntryVisitor(const TREAABox& box, Fn fn) : box_(box), fn_(fn) {}
  bool Enters(const TKZOctreeNode& node) override {
    // Boxes that only touch count as meeting: a node from x 0 to 4 and a query from x 4 to 6
    // overlap on that axis. All three axes must overlap.
    return node.minimum.x <= box_.maximum.x && box_.minimum.x <= node.maximum.x &&
           node.minimum.y <= box_.maximum.y && box_.minimum.y <= node.maximum.y &&
           node.minimum.z <= box_.maximum.z && box_.minimum.z <= node.maximum.z;
  }
  bool VisitContent(TKZOctreeNode& node) override {
    for (int32_t i = 0; i < node.entryCount; ++i)
      if (TKZLocalEntity* entity = node.entries[i].entity) fn_(entity);
    return true;
  }

 private:
  TREAABox box_;
  Fn fn_;
};

template <class Fn>
void VisitEntitiesNear(TKZEOctree& octree, const TREAABox& box, Fn fn) {
  // A coarse pass: it yields whatever the nodes meeting the box hold, so an entity may itself lie
  // outside the box and the caller has to test it.
  NodeEntryVisitor<Fn> visitor(box, fn);
  octree.GetGrid().Walk(box.minimum, box.maximum, visitor, false);
}

// The query's own exclusions and test.
bool QueryKeeps(const TKZEntityQuery& query, TKZLocalEntity* entity) {
  // The caller's test comes last, so it sees only entities that passed the exclusions and the
  // pause check.
  if (entity == query.excluded) return false;
  if (query.exclusions && query.exclusions->IndexOf(entity) >= 0) return false;
  if (query.notPausedOnly && !entity->IsNotPaused(0)) return false;
  return !query.test || query.test(entity, query.user);
}

}  // namespace

void TKZEntityManager::CollectEntitiesInSphere(const TEVector3& centre, float radius, const TKZEntityQuery& query,
                                               TEObjectList* list) {
  KZ_ASSERT_SIMULATION_THREAD();
  if (list) list->SetCount(0);
  const TRESphere sphere = {centre, radius};
  // The box around the sphere: centre x 10 and radius 2 give x from 8 to 12.
  const TREAABox box = {{centre.x - radius, centre.y - radius, centre.z - radius},
                        {centre.x + radius, centre.y + radius, centre.z + radius}};
  // Collected first: a callback may change the octree.
  TKZLocalEntityList kept;
  // The query's test runs inside this walk and so must leave the octree as it is; only the
  // callback may change it.
  VisitEntitiesNear(entityOctree_, box, [&](TKZLocalEntity* entity) {
    if (QueryKeeps(query, entity) && entity->ModelsIntersectSphere(sphere)) kept.Add(entity);
  });
  // The kept list counts its entries, so an entity stays alive for its turn even if an earlier
  // callback removed it, and it is still passed on. With a callback the caller's list stays empty.
  for (int32_t i = 0; i < kept.GetCount(); ++i) {
    auto* entity = static_cast<TKZLocalEntity*>(kept.GetItem(i));
    if (query.callback)
      query.callback(entity, query.user);
    else if (list)
      list->Add(entity);
  }
}

void TKZEntityManager::CollectEntitiesInFrustum(TEObjectList* list, const TKZEntity* excluded,
                                                const TREViewFrustum& frustum) {
  // The list is not emptied; results are appended. Only nodes are tested against the frustum, so
  // entities just outside it can be included.
  if (!list) return;
  KZ_ASSERT_SIMULATION_THREAD();
  class FrustumNodes final : public TKZOctreeVisitor {
   public:
    FrustumNodes(const TREViewFrustum& f, TEObjectList* l, const TKZEntity* e) : f_(f), l_(l), e_(e) {}
    bool Enters(const TKZOctreeNode& node) override { return ViewFrustumTestBox(f_, node.maximum, node.minimum); }
    bool VisitContent(TKZOctreeNode& node) override {
      for (int32_t i = 0; i < node.entryCount; ++i)
        if (node.entries[i].entity && node.entries[i].entity != e_) l_->Add(node.entries[i].entity);
      return true;
    }

   private:
    const TREViewFrustum& f_;
    TEObjectList* l_;
    const TKZEntity* e_;
  } visitor(frustum, list, excluded);
  TEVector3 low, high;
  // The walk takes a box, so the frustum's bounds limit it and Enters makes the finer test on each
  // node.
  ViewFrustumGetBounds(frustum, &high, &low);
  entityOctree_.GetGrid().Walk(low, high, visitor, false);
}

bool TKZEntityManager::CollectModelContacts(const TREModelResource* model, const TEMatrix4x4& matrix,
                                            const TKZEntityQuery& query, TEObjectList* list) {
  if (list) list->SetCount(0);
  if (!model || !model->HasCollider()) return false;
  const TREColliderResource* collider = model->GetColliderResource();
  TRESphere placed = collider->GetBoundingSphere();
  SphereTransform(&placed, &matrix);
  // The callback is cleared in a copy, since the sphere pass would otherwise hand the entities to
  // it and leave the candidates empty. The exclusions, the pause check and the test still apply.
  TKZEntityQuery candidatesQuery = query;
  candidatesQuery.callback = nullptr;
  TKZLocalEntityList candidates;
  CollectEntitiesInSphere(placed.centre, placed.radius, candidatesQuery, &candidates);
  for (int32_t i = 0; i < candidates.GetCount(); ++i) {
    auto* entity = static_cast<TKZLocalEntity*>(candidates.GetItem(i));
    if (list && list->IndexOf(entity) >= 0) continue;
    if (!entity->ModelsIntersectSphere(placed)) continue;
    bool touches = false;
    // Ends at the first box that touches. A collider without boxes touches nothing, even where the
    // spheres meet.
    for (int32_t b = 0; b < collider->GetBoxCount() && !touches; ++b) {
      // A copy, because the transform works in place and the model's collider must keep its own
      // box.
      TREOrientedBox box = collider->GetBoxes()[b];
      OrientedBoxTransform(&box, matrix);
      touches = entity->ModelsIntersectOrientedBox(box);
    }
    if (!touches) continue;
    if (!list) return true;
    list->Add(entity);
  }
  return list && list->GetCount() > 0;
}

HRESULT TKZEntityManager::Close() {
  if (!IsOpen()) return -1;
  KZ_ASSERT_SIMULATION_THREAD();
  // With the open flag down, a registration without a container no longer starts or enters an
  // entity, and the closing flag makes the root refuse adds while its passes run.
  flags_ &= static_cast<uint8_t>(~kFlagOpen);
  flags_ |= kFlagClosing;
  RegionsClose();
  root_.LeaveWorld();
  root_.StopSimulation();
  ViewsReset();
  flags_ &= static_cast<uint8_t>(~kFlagClosing);
  return 0;
}

void TKZEntityManager::TickEntityGuarded(TKZEntity* entity, int64_t time) {
  // The entity held before (an owner ticking its members) stays alive until
  // its member's tick returns.
  TERef outer(static_cast<TERef&&>(tickingEntity_));
  tickingEntity_ = entity;
  entity->Tick(time);
  // Drops the manager's reference to the ticked entity, so from here on it may be gone.
  tickingEntity_ = static_cast<TERef&&>(outer);
}

void TKZEntityManager::TickManager(int64_t time) {
  KZ_ASSERT_SIMULATION_THREAD();
  flags_ |= kFlagTicking;
  scheduler_.TickScheduler(time);
  // Set after the scheduler's tick: entities ticking in this step still read the previous step's
  // time from GetCurrentTime, while the region update sees the new one.
  currentTime_ = time;
  RegionsUpdate();
  // Lowered before the container is emptied, so that an entity unregistered by the clean-up is not
  // parked in it again.
  flags_ &= static_cast<uint8_t>(~kFlagTicking);
  if (releaseContainer_.GetEntityCount() > 0) {
    // An entity that outlives the container must lose the mark, or its last unregistration in a
    // later tick would not park it.
    for (int32_t i = 0; i < releaseContainer_.GetEntityCount(); ++i)
      if (TKZEntity* entity = releaseContainer_.GetEntity(i)) entity->flags &= ~TKZEntity::kFlagParked;
    releaseContainer_.Clear();
  }
}

HRESULT TKZEntityManager::CreateEntity(TKZEntity* templateEntity, TERef& out) {
  if (!templateEntity) return -1;
  // Until ResetCreatedEntities a template yields the same copy on each call. The pair holds a
  // reference to the template, so its address cannot be reused by another entity meanwhile.
  for (const CreatedPair& pair : createdPairs_) {
    if (pair.templateEntity == templateEntity) {
      out = pair.copy;
      return 0;
    }
  }
  const HRESULT result = CreateEntityFrom(templateEntity, out);
  if (result < 0 || !out) return result < 0 ? result : -1;
  // Recorded before the add, so that a request for the same template made while the copy registers
  // finds this one and does not clone again.
  createdPairs_.push_back(CreatedPair{TERef(templateEntity), out});
  root_.AddEntity(static_cast<TKZEntity*>(out.Get()));
  return result;
}

void TKZEntityManager::ResetCreatedEntities() {
  KZ_ASSERT_SIMULATION_THREAD();
  createdPairs_.clear();
  for (int32_t b = 0; b < TKZEntityManagerRoot::kBucketCount; ++b) {
    TKZEntityList& bucket = root_.buckets_[b];
    // Walked from the end, since RemoveEntity shortens the bucket.
    for (int32_t i = bucket.GetCount() - 1; i >= 0; --i) {
      TKZEntity* entity = bucket.GetEntity(i);
      if (!entity || (entity->flags & TKZEntity::kFlagPaused)) continue;
      root_.RemoveEntity(entity);
      // Unregistering one entity may take others out of the same bucket. If i is 5 and only 2
      // entries remain, i becomes 2 and the loop goes on with entry 1, the last one.
      if (i > bucket.GetCount()) i = bucket.GetCount();
    }
  }
}

void TKZEntityManager::CollectEntitiesOfClasses(const uint32_t* classIds, TEObjectList* list) const {
  if (!classIds || !list) return;
  idMap_.Visit([classIds, list](int32_t, TKZEntity* entity) {
    for (const uint32_t* id = classIds; *id != 0xFFFFFFFFu; ++id) {
      if (entity->IsKindOf(*id)) {
        list->Add(entity);
        // Leaves only the function for this entity, so one that matches several classes is added
        // once. The walk goes on with the next entry, in table order.
        return;
      }
    }
  });
}

void TKZEntityManager::CollectEntitiesOfClass(uint32_t classId, TEObjectList* list) const {
  // The second element is the end mark that CollectEntitiesOfClasses stops at.
  const uint32_t ids[2] = {classId, 0xFFFFFFFFu};
  CollectEntitiesOfClasses(ids, list);
}

// A new class of the entity module has to be named here, or in one of the two calls at the end,
// for this function to register it.
void RegisterEntityModuleClasses() {
  // The entity module's table, in its order; then the rest of the entity
  // model (components, links, resource helpers).
  RegisterObjectClass<TKZEntity>();
  RegisterObjectClass<TKZEntityList>();
  RegisterObjectClass<TKZEntitySelection>();
  RegisterObjectClass<TKZEntitySelectionList>();
  RegisterObjectClass<TKZEntityResource>();
  RegisterObjectClass<TKZLocalEntity>();
  RegisterObjectClass<TKZLocalEntityList>();
  RegisterObjectClass<TKZLocalEntityResource>();
  RegisterObjectClass<TKZELink>();
  // The entity octree with its pool block and free list.
  RegisterObjectClass<TKZEOctree>();
  RegisterObjectClass<TKZEOctreeNodeBuffer>();
  RegisterObjectClass<TKZEOctreeNodeList>();
  // Regions.
  RegisterObjectClass<TKZERegionList>();
  RegisterObjectClass<TKZERegionTree>();
  RegisterObjectClass<TKZERegionEntityBuffer>();
  RegisterObjectClass<TKZERegionManager>();
  RegisterObjectClass<TKZERegion>();
  RegisterObjectClass<TKZESphereRegion>();
  RegisterObjectClass<TKZEOBBoxRegion>();
  // Views, images and the debug render family.
  RegisterObjectClass<TKZView>();
  RegisterObjectClass<TKZLocalView>();
  RegisterObjectClass<TKZViewList>();
  RegisterObjectClass<TKZEntityViewRegion>();
  RegisterObjectClass<TKZImage>();
  RegisterObjectClass<TKZImageList>();
  RegisterObjectClass<TKZLocalImage>();
  RegisterObjectClass<TKZLocalImageList>();
  RegisterObjectClass<TKZImageSelection>();
  RegisterObjectClass<TKZImageSelectionList>();
  RegisterObjectClass<TKZImageHashMap>();
  RegisterObjectClass<TKZImageManager>();
  RegisterDebugRenderClasses();
  RegisterEntityClasses();
}
