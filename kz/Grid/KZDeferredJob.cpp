#include "kz/Grid/KZDeferredJob.h"

#include <cstdint>

namespace {
TKZDeferredJob* JobAt(const TEChanceList& list, int32_t index) {
  return reinterpret_cast<TKZDeferredJob*>(list.GetItems()[index].value);
}
}  // namespace

TKZDeferredJobQueue::~TKZDeferredJobQueue() {
  for (int32_t i = 0; i < jobs_.GetCount(); ++i)
    if (TKZDeferredJob* job = JobAt(jobs_, i)) job->queued = 0;
}

void TKZDeferredJobQueue::Enqueue(TKZDeferredJob* job) {
  if (!job || job->queued) return;
  job->queued = 1;
  job->age = 0;
  jobs_.Add(reinterpret_cast<uintptr_t>(job), 0);
}

void TKZDeferredJobQueue::Dequeue(TKZDeferredJob* job) {
  if (!job || !job->queued) return;
  jobs_.Remove(reinterpret_cast<uintptr_t>(job));
  job->queued = 0;
}

int32_t TKZDeferredJobQueue::WeightOfAge(int32_t age) {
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
    if (index < 0) break;
    TKZDeferredJob* job = JobAt(jobs_, index);
    if (job->cost > left) break;
    left -= job->cost;
    jobs_.Remove(reinterpret_cast<uintptr_t>(job));
    job->queued = 0;
    ++run;
    if (job->callback) job->callback(job->argument);
  }
  return run;
}
