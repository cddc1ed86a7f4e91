// Deferred jobs: costly work (characters' path searches and the like) that
// waits in the world's queue and runs within a budget each tick. A job's
// chance to be drawn grows with the cube of the ticks it has waited, so a
// job that waits long is soon run.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"

struct TKZDeferredJob {
  int32_t cost = 0;
  void (*callback)(void* argument) = nullptr;
  void* argument = nullptr;
  uint8_t queued = 0;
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
  // Leaves the jobs still queued unqueued; their owners keep them.
  ~TKZDeferredJobQueue();

  // Queues the job (age 0) unless it is queued already.
  void Enqueue(TKZDeferredJob* job);
  // Takes the job out of the queue; nothing when it is not queued here.
  void Dequeue(TKZDeferredJob* job);
  // One tick: every job ages by one and weighs its age cubed (2,147,483,647
  // beyond kMaxCubedAge); then, with the budget, jobs are drawn at random by
  // weight on the calling thread's generator: a drawn job dearer than what is
  // left ends the run, any other is paid for, run and unqueued. Returns the
  // number of jobs run.
  int32_t Run();

  // The weight of a job of this age.
  static int32_t WeightOfAge(int32_t age);

  int32_t GetCount() const { return jobs_.GetCount(); }
  int32_t GetBudget() const { return budget_; }
  void SetBudget(int32_t budget) { budget_ = budget; }

 private:
  int32_t budget_ = kDefaultBudget;
  TEChanceList jobs_;  // {job, weight}
};
