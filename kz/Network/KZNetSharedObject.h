// The network layer's shared object: the process-wide record through which
// network play reaches the active world's entity manager. The world hands
// its manager over when it activates and takes it back when it deactivates.
#pragma once
#include <atomic>

class TKZEntityManager;

class TKZNetSharedObject {
 public:
  void SetEntityManager(TKZEntityManager* manager) { manager_.store(manager, std::memory_order_release); }
  TKZEntityManager* GetEntityManager() const { return manager_.load(std::memory_order_acquire); }
  // Forgets the manager only when it is the one given (a later world's stays).
  void ForgetEntityManager(TKZEntityManager* manager) {
    manager_.compare_exchange_strong(manager, nullptr, std::memory_order_acq_rel);
  }

 private:
  std::atomic<TKZEntityManager*> manager_{nullptr};
};

TKZNetSharedObject& GetNetSharedObject();
