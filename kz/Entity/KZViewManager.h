// The view hand-off between the simulation thread and the main thread.
//
// Each entity that can be seen owns a view, a snapshot of its visible state
// that the simulation thread refreshes. At the end of every world step the
// changed views are published; once a frame the main thread applies them to
// the entity's images (one per local player view, at most two), drains the
// entity command ring (numbered commands with a data block from entities to
// their images) and releases the images of removed views.
//
// - TKZSharedViewManager: what both threads touch: the live and removed view
//   lists, the player views, the views waiting to be applied, the two entity
//   command rings and the thread-safe "View" heap views and images come from.
// - TKZSimulationViewManager: simulation thread: changed and dirty views, the
//   entities waiting for the first player view, publication.
// - TKZApplicationViewManager: main thread: player views of the scenes,
//   applying views to images, the per-frame hand-off.
// - TKZPlayerViewManager: one per local player view: four spheres (view
//   regions), one per view-region kind, around the player's view centre; an
//   entity is shown to the player while it lies in the sphere of its kind.
//
// Locks: the view-list lock guards the view lists, the apply vector and the
// player views; the ring lock guards the rings and their swap. The ring lock
// is only ever taken inside the view-list lock or alone.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZRegion.h"
#include "kz/Entity/KZView.h"

class TKZEntity;
class TKZEntityManager;
class TKZPlayerViewManager;
class TKZScene;
class TKZSimulationViewManager;

// One sphere of a player view: the entities of its kind inside it are shown
// to the player.
class TKZEntityViewRegion : public TKZERegion {
  TE_CLASS_INFO(TKZEntityViewRegion, TKZERegion, 0x4000045)

 public:
  static constexpr float kFarAway = -100000.0f;

  TKZEntityViewRegion(TKZPlayerViewManager* owner = nullptr, int32_t kind = 0);

  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;
  // Moves the sphere to the wanted one; the entities inside exactly one of
  // the two spheres enter or leave.
  void Refresh() override;
  void OnOpen() override;
  void OnClose() override;
  // Strictly inside (touching does not count).
  bool Overlaps(const TKZERegionSphere& sphere) override;

  // The wanted centre lies more than 3 units from the current one.
  bool WantsMove() const;

  TKZPlayerViewManager* playerView;
  int32_t kind;
  TEVector3 wantedCentre = {kFarAway, kFarAway, kFarAway};
  float wantedRadius = 0.0f;
  TEVector3 currentCentre = {kFarAway, kFarAway, kFarAway};
  float currentRadius = 0.0f;
  float radiusSquared = 0.0f;
};

class TKZPlayerViewManager {
 public:
  static constexpr int32_t kKinds = 4;

  TKZPlayerViewManager(int32_t index, int32_t ownerId, TKZScene* scene);
  ~TKZPlayerViewManager();
  TKZPlayerViewManager(const TKZPlayerViewManager&) = delete;
  TKZPlayerViewManager& operator=(const TKZPlayerViewManager&) = delete;

  void EnterView(TKZEntity* entity);
  void LeaveView(TKZEntity* entity);
  // Enters the entity when the sphere of its kind holds it and the player
  // does not see it yet.
  void TestEntity(TKZEntity* entity);
  // Simulation thread, under the view-list lock: hides the left entities,
  // shows the entered ones.
  void Publish();
  // The wanted centre of the four spheres.
  void SetViewCentre(const TEVector3& centre);
  TKZEntityViewRegion* GetRegion(int32_t kind) const { return regions[kind].As<TKZEntityViewRegion>(); }
  bool Shows(TKZEntity* entity) const;

  int32_t playerIndex;
  int32_t ownerId;
  TERef regions[kKinds];
  TKZEntityList entered;
  TKZEntityList left;
  TKZSimulationViewManager* simulation = nullptr;
  TKZScene* scene;
};

// The player views in index order.
class TKZPlayerViewManagerList {
 public:
  TKZPlayerViewManagerList() = default;
  virtual ~TKZPlayerViewManagerList() { DestroyAll(); }
  TKZPlayerViewManagerList(const TKZPlayerViewManagerList&) = delete;
  TKZPlayerViewManagerList& operator=(const TKZPlayerViewManagerList&) = delete;

  // Every player view, without a sphere test.
  void EnterEntity(TKZEntity* entity);
  void LeaveEntity(TKZEntity* entity);
  // A suspended entity leaves every player view that shows it.
  void RefreshEntity(TKZEntity* entity) { LeaveEntity(entity); }
  // A resumed entity is tested again against each player view's sphere.
  void UpdateEntity(TKZEntity* entity);
  void DestroyAll();

  int32_t GetCount() const { return static_cast<int32_t>(views_.size()); }
  TKZPlayerViewManager* Get(int32_t index) const { return views_[static_cast<size_t>(index)]; }
  TKZPlayerViewManager* FindOwner(int32_t ownerId) const;
  void Add(TKZPlayerViewManager* view) { views_.push_back(view); }
  // Every player view moves to the end of the other list.
  void MoveAllTo(TKZPlayerViewManagerList& other);

 private:
  std::vector<TKZPlayerViewManager*> views_;
};

class TKZSharedViewManager : public TEObject {
  TE_CLASS_INFO(TKZSharedViewManager, TEObject, 0x4000044)

 public:
  static constexpr int32_t kRingEntries = 1024;
  static constexpr int32_t kRingBytes = 0x20000;
  static constexpr int32_t kRingBlockLimit = 0xFFFFFF;
  static constexpr int32_t kHeapGrowth = 65536;
  static constexpr int32_t kMaxPlayerViews = 2;

  TKZSharedViewManager();
  ~TKZSharedViewManager() override;

  TECriticalSection& GetLock() { return viewLock_; }
  TECriticalSection& GetRingLock() { return ringLock_; }
  TEHeap* GetHeap() { return &heap_; }

  // Simulation thread: under the ring lock, into the write ring. 0, or -1
  // when the ring or its data area is full or the block is too long.
  int32_t PostEntityCommand(int32_t entityId, int32_t command, const void* data, int32_t length);
  // Under the ring lock: pops every entry of both rings.
  void FlushCommandRings();
  // Under the ring lock.
  void SwapRings();
  TKZCommandRing& GetWriteRing() { return *writeRing_; }
  TKZCommandRing& GetReadRing() { return *readRing_; }

  // View lists; callers hold the view-list lock.
  void AppendLiveView(TKZView* view);
  // Out of the live list to the tail of the removed list; its entity link
  // goes.
  void MoveToRemoved(TKZView* view);
  // Unlinks every removed view (their list references go).
  void ClearRemovedViews();
  TKZView* GetFirstLive() const { return liveHead_.As<TKZView>(); }
  TKZView* GetFirstRemoved() const { return removedHead_.As<TKZView>(); }
  // The published views the main thread applies at its next hand-off, not
  // counted (the live list holds them); each at most once, as its dirty bit 1
  // stays set until it is applied. A removed view leaves it before the
  // removed list can let the view go.
  std::vector<TKZView*>& GetApplyVector() { return apply_; }
  void DropFromApplyVector(TKZView* view);

  TKZPlayerViewManagerList& GetPlayerViews() { return playerViews_; }
  // Player views taken out while views were live: their regions belong to
  // the simulation thread, which destroys them. Callers hold the view-list
  // lock.
  TKZPlayerViewManagerList& GetRetiredPlayerViews() { return retiredPlayerViews_; }
  // Under the view-list lock: clears both flags and destroys every player
  // view, retired ones included.
  void DestroyPlayerViews();

  bool ArePlayerViewsPresent() const { return playerViewsPresent_.load(std::memory_order_acquire); }
  void SetPlayerViewsPresent(bool on) { playerViewsPresent_.store(on, std::memory_order_release); }
  bool AreViewsLive() const { return viewsLive_.load(std::memory_order_acquire); }
  void SetViewsLive(bool on) { viewsLive_.store(on, std::memory_order_release); }

  // The wanted centre of the owner's player view; false when no player
  // view has that owner.
  bool SetViewCentre(int32_t ownerId, const TEVector3& centre);
  bool GetViewCentre(int32_t ownerId, TEVector3* centre);
  // How far each view-region kind is shown: 0, or -1 when no player view has
  // the owner.
  int32_t SetPlayerViewRadii(int32_t ownerId, const float radii[4]);
  int32_t GetPlayerViewRadii(int32_t ownerId, float radii[4]);

 private:
  static void Unlink(TERef& head, TKZView*& tail, TKZView* view);
  static void Append(TERef& head, TKZView*& tail, TKZView* view);

  TECriticalSection viewLock_;
  TEThreadSafeDLHeap heap_;
  TERef liveHead_;
  TKZView* liveTail_ = nullptr;
  TERef removedHead_;
  TKZView* removedTail_ = nullptr;
  TKZPlayerViewManagerList playerViews_;
  TKZPlayerViewManagerList retiredPlayerViews_;
  std::vector<TKZView*> apply_;
  TECriticalSection ringLock_;
  TKZCommandRing* writeRing_;
  TKZCommandRing* readRing_;
  TKZCommandRing rings_[2];
  std::atomic<bool> playerViewsPresent_{false};
  std::atomic<bool> viewsLive_{false};
};

class TKZThreadViewManagerBase {
 public:
  explicit TKZThreadViewManagerBase(TKZSharedViewManager* shared) : shared_(shared) {}
  virtual ~TKZThreadViewManagerBase() = default;
  TKZThreadViewManagerBase(const TKZThreadViewManagerBase&) = delete;
  TKZThreadViewManagerBase& operator=(const TKZThreadViewManagerBase&) = delete;

  TKZSharedViewManager* GetShared() const { return shared_; }
  TECriticalSection& GetLock() { return shared_->GetLock(); }

 protected:
  TKZSharedViewManager* shared_;
};

// Simulation thread.
class TKZSimulationViewManager : public TKZThreadViewManagerBase {
 public:
  explicit TKZSimulationViewManager(TKZSharedViewManager* shared) : TKZThreadViewManagerBase(shared) {}
  ~TKZSimulationViewManager() override;

  // Binds the entity manager whose entities the views show.
  void Prepare(TKZEntityManager* manager) { entityManager_ = manager; }
  TKZEntityManager* GetEntityManager() const { return entityManager_; }

  // Queues the view for the next publication (once a tick).
  void QueueViewUpdate(TKZView* view);
  // Makes, binds and links the entity's view; null when it makes none.
  TKZView* CreateView(TKZEntity* entity);
  void MarkViewDirty(TKZView* view);

  // An entity that can be seen without a place in the world enters or
  // leaves: the player views take it once they are primed, the pending
  // entities until then.
  void EnterEntity(TKZEntity* entity);
  void LeaveEntity(TKZEntity* entity);
  // A suspended entity leaves every primed player view; a resumed one is
  // tested again against each view's sphere.
  void RefreshEntity(TKZEntity* entity);
  void UpdateEntity(TKZEntity* entity);

  // End of a tick, under the view-list lock: destroys the retired player
  // views (each view they showed loses their bit, and goes when no player
  // shows it any more); primes the player views the first time (later ones
  // get their regions when they come), then publishes each; then the changed
  // views are published and the rings swapped.
  void UpdatePlayerViews();
  void PublishViews();
  // The entity manager deactivates.
  void Reset();

  bool IsPrimed() const { return primed_; }
  const TKZEntityList& GetPendingEntities() const { return pending_; }
  int32_t GetChangedCount() const { return changed_.GetCount(); }
  int32_t GetDirtyCount() const { return dirty_.GetCount(); }

 private:
  TKZEntityManager* entityManager_ = nullptr;
  TKZEntityList pending_;
  bool primed_ = false;
  TKZViewList changed_;
  TKZViewList dirty_;

  void DropRetiredPlayerViews();
  void RegisterRegions(TKZPlayerViewManager* player);
};

// Main thread.
class TKZApplicationViewManager : public TKZThreadViewManagerBase {
 public:
  explicit TKZApplicationViewManager(TKZSharedViewManager* shared) : TKZThreadViewManagerBase(shared) {}
  ~TKZApplicationViewManager() override = default;

  // Mode 0 releases the view's images, mode 1 applies it; others answer the
  // mode minus 1.
  virtual int32_t HandleView(TKZView* view, int32_t mode);

  // A player view for the scene (index = the number of player views); with `present`
  // the views may be applied from the next publication and every live view
  // gets an image of the new player. -1, nothing added, when two player
  // views exist already.
  int32_t AddPlayerView(TKZScene* scene, bool present);
  // Scene deactivation: every image goes, the player views leave the list
  // (destroyed here when views are not live, else retired to the simulation
  // thread), the player count returns to 0.
  void RemovePlayerViews();
  // The per-frame hand-off between resetting and setting the hand-off event.
  // While views are not live only the removed views are handed off (their
  // images released), as the simulation's reset leaves them.
  void HandOff();

  int32_t GetPlayerCount() const { return playerCount_; }
  // The scene of the player view, null when none.
  TKZScene* GetScene(int32_t index = 0);

 private:
  void ApplyViewToImages(TKZView* view);
  void ReleaseViewImages(TKZView* view);
  void DrainCommandRing();

  int32_t playerCount_ = 0;
};

// Installs the view managers' entries of the world clock hooks (entity
// commands and view queueing, through each entity's manager), keeping the
// others.
void InstallViewHooks();
