/*
 * Runs queued jobs within a cost budget per pass, picking them at random with weights that grow as
 * the cube of their age. The list holds bare pointers, and each job's owner field names its queue,
 * so destroying the queue only detaches jobs.
 */
#include "kz/Grid/KZDeferredJob.h"

#include <cstdint>

namespace {
TKZDeferredJob* JobAt(const TEChanceList& list, int32_t index) {
  return reinterpret_cast<TKZDeferredJob*>(list.GetItems()[index].value);
}
}  // namespace

TKZDeferredJobQueue::~TKZDeferredJobQueue() { Clear(); }

void TKZDeferredJobQueue::Add(TKZDeferredJob* job) {
  if (!job) return;
  // Detaches through the job's own owner, so adding moves it between queues and restarts its age.
  Remove(job);
  job->owner = this;
  job->age = 0;
  jobs_.Add(reinterpret_cast<uintptr_t>(job), 1);
}

void TKZDeferredJobQueue::Remove(TKZDeferredJob* job) {
  if (!job || !job->owner) return;
  TKZDeferredJobQueue* owner = job->owner;
  job->owner = nullptr;
  owner->jobs_.Remove(reinterpret_cast<uintptr_t>(job));
}

void TKZDeferredJobQueue::Clear() {
  while (jobs_.GetCount() > 0) {
    TKZDeferredJob* job = JobAt(jobs_, 0);
    jobs_.Remove(jobs_.GetItems()[0].value);
    if (job) job->owner = nullptr;
  }
}

int32_t TKZDeferredJobQueue::WeightOfAge(int32_t age) {
  // Saturates before the cube can overflow; age 3 gives 27.
  if (age > kMaxCubedAge) return INT32_MAX;
  if (age <= 0) return 0;
  return age * age * age;
}

int32_t TKZDeferredJobQueue::Run() {
  for (int32_t i = 0; i < jobs_.GetCount(); ++i) {
    TKZDeferredJob* job = JobAt(jobs_, i);
    if (job->age < INT32_MAX) ++job->age;
    jobs_.SetWeight(i, WeightOfAge(job->age));
  }
  int32_t left = budget_;
  int32_t run = 0;
  while (jobs_.GetCount() > 0) {
    // The weights are summed in 64 bits, so a list with any positive weight
    // always yields a job, however many carry the largest weight.
    const int32_t index = jobs_.PickRandom();
    TKZDeferredJob* job = index >= 0 ? JobAt(jobs_, index) : nullptr;
    if (!job) job = JobAt(jobs_, 0);
    // The first pick over budget ends the pass, keeping its place and age.
    if (job->cost > left) break;
    left -= job->cost;
    // Detached before the callback, which may therefore queue the job again.
    job->owner = nullptr;
    jobs_.Remove(reinterpret_cast<uintptr_t>(job));
    ++run;
    if (job->callback) job->callback(job->argument);
  }
  return run;
}
