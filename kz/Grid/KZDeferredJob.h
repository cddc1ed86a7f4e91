// Deferred jobs: costly work (characters' path searches and the like) that
// waits in the world's queue and runs within a budget each tick. A job's
// chance to be drawn grows with the cube of the ticks it has waited, so a
// job that waits long is soon run.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"

class TKZDeferredJobQueue;

struct TKZDeferredJob {
  int32_t cost = 0;
  void (*callback)(void* argument) = nullptr;
  void* argument = nullptr;
  TKZDeferredJobQueue* owner = nullptr;  // null while not queued
  int32_t age = 0;
};

class TKZDeferredJobQueue {
 public:
  static constexpr int32_t kDefaultBudget = 10000;
  // The largest age whose cube fits a signed 32-bit integer.
  static constexpr int32_t kMaxCubedAge = 1290;

  TKZDeferredJobQueue() = default;
  TKZDeferredJobQueue(const TKZDeferredJobQueue&) = delete;
  TKZDeferredJobQueue& operator=(const TKZDeferredJobQueue&) = delete;
  // Clears the queue: the jobs still queued are left unqueued.
  ~TKZDeferredJobQueue();

  // Queues the job with age 0 and weight 1. A job queued already (here or
  // elsewhere) leaves its old place first, so it is never listed twice.
  void Add(TKZDeferredJob* job);
  // Takes the job out of its owner's queue; nothing when it is not queued.
  static void Remove(TKZDeferredJob* job);
  // Unqueues every job (owners cleared) and empties the list.
  void Clear();
  // One tick: every job ages by one and weighs its age cubed (2,147,483,647
  // beyond kMaxCubedAge); then, with the budget, jobs are drawn at random by
  // weight on the calling thread's generator (a failed draw takes the first
  // job): a drawn job dearer than what is left ends the run, any other is
  // paid for, run and unqueued. Returns the number of jobs run.
  int32_t Run();

  // The weight of a job of this age.
  static int32_t WeightOfAge(int32_t age);

  int32_t GetCount() const { return jobs_.GetCount(); }
  // The weight of the list's entry, 0 outside it.
  int32_t GetWeight(int32_t index) const {
    return index >= 0 && index < jobs_.GetCount() ? jobs_.GetItems()[index].weight : 0;
  }
  int32_t GetBudget() const { return budget_; }
  void SetBudget(int32_t budget) { budget_ = budget; }

 private:
  int32_t budget_ = kDefaultBudget;
  TEChanceList jobs_;  // {job, weight}
};
