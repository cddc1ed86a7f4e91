// The view managers of the entity model as far as the engine core drives them.
//
// The simulation side describes what the entities look like in views; the main
// thread turns views into images of its scene. The shared view manager sits
// between the two sides with its own lock: the simulation view manager queues
// view updates into it, and once a frame the application view manager takes
// the waiting changes over and brings the attached scene up to date.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"

class TKZScene;

class TKZSharedViewManager : public TEObject {
  TE_CLASS_INFO(TKZSharedViewManager, TEObject, 0x4000044)

 public:
  TKZSharedViewManager() = default;
  ~TKZSharedViewManager() override = default;

  // Guards both queues; the core also holds it around the simulation view
  // manager's gather and refresh.
  TECriticalSection& GetLock() { return lock_; }

  // Queues a view update (`queue` 0 or 1) under the lock; false for another
  // queue or when the list cannot take it.
  bool QueueUpdate(int32_t queue, TEObject* update);
  // Under the lock: empties both queues of pending view updates.
  void DrainPendingUpdates();
  int32_t GetPendingCount(int32_t queue);

  // Set when the simulation side has published changes the main thread has
  // not taken yet.
  bool HasChangesWaiting() const { return changesWaiting_.load(std::memory_order_acquire); }
  void SetChangesWaiting(bool waiting) { changesWaiting_.store(waiting, std::memory_order_release); }

  // Set once a scene is attached to be shown.
  bool IsShowing() const { return showing_.load(std::memory_order_acquire); }
  void SetShowing(bool showing) { showing_.store(showing, std::memory_order_release); }

  // Refresh after a map activation: the pending queues are dropped so that
  // nothing from before the activation is applied.
  void Refresh() { DrainPendingUpdates(); }

  // The centre of a client's views (the world's focus position for the
  // client), under the lock. SetViewCentre does nothing (false) unless the
  // manager is showing, or for more than kMaxViewOwners clients.
  static constexpr int32_t kMaxViewOwners = 4;
  bool SetViewCentre(int32_t ownerId, const TEVector3& centre);
  bool GetViewCentre(int32_t ownerId, TEVector3* centre);

 private:
  TECriticalSection lock_;
  TEObjectList queues_[2];
  std::atomic<bool> changesWaiting_{false};
  std::atomic<bool> showing_{false};
  struct ViewCentre {
    int32_t ownerId;
    TEVector3 centre;
  };
  ViewCentre centres_[kMaxViewOwners] = {};
  int32_t centreCount_ = 0;
};

// Simulation-thread side: gathers the views of the running world's entities
// and publishes their changes into the shared manager. The core calls its two
// operations while holding the shared manager's lock.
class TKZSimulationViewManager {
 public:
  explicit TKZSimulationViewManager(TKZSharedViewManager* shared) : shared_(shared) {}
  virtual ~TKZSimulationViewManager() = default;
  TKZSimulationViewManager(const TKZSimulationViewManager&) = delete;
  TKZSimulationViewManager& operator=(const TKZSimulationViewManager&) = delete;

  // Collects the views of the world's entities.
  virtual void GatherViews();
  // Brings the collected views up to date and marks the shared manager's
  // changes as waiting.
  virtual void RefreshViews();

  TKZSharedViewManager* GetShared() const { return shared_; }
  TECriticalSection& GetLock() { return shared_->GetLock(); }
  int32_t GetGatherCount() const { return gatherCount_; }
  int32_t GetRefreshCount() const { return refreshCount_; }

 private:
  TKZSharedViewManager* shared_;
  int32_t gatherCount_ = 0;
  int32_t refreshCount_ = 0;
};

// Main-thread side: binds the scene and takes the shared manager's changes
// once a frame.
class TKZApplicationViewManager {
 public:
  explicit TKZApplicationViewManager(TKZSharedViewManager* shared) : shared_(shared) {}
  virtual ~TKZApplicationViewManager() = default;
  TKZApplicationViewManager(const TKZApplicationViewManager&) = delete;
  TKZApplicationViewManager& operator=(const TKZApplicationViewManager&) = delete;

  void AttachScene(TKZScene* scene) { scene_ = scene; }
  void DetachScene() { scene_ = nullptr; }
  TKZScene* GetScene() const { return scene_; }

  // When changes are waiting: takes them over (clearing the flag) and brings
  // the attached scene's images up to date. True when it took any.
  virtual bool TakeChanges();
  // The application view manager's own refresh after a scene was attached.
  void Refresh() { shared_->SetChangesWaiting(true); }

  TKZSharedViewManager* GetShared() const { return shared_; }
  int32_t GetTakeCount() const { return takeCount_; }

 private:
  TKZSharedViewManager* shared_;
  TKZScene* scene_ = nullptr;  // not counted: the scene's owner detaches it
  int32_t takeCount_ = 0;
};
