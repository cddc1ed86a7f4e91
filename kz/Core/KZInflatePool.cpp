/*
 * Inflates compressed parts side by side on worker threads fed from one ring of job pointers.
 * Submit queues a job and wakes the workers; a worker takes it, runs it outside the lock and marks
 * it done, which wakes a thread blocked in Wait. One lock guards the ring, its counters and the
 * completion of jobs. The pool keeps only pointers, so a job and its buffers must stay alive until
 * it is done, even after a Wait that timed out.
 */
#include "kz/Core/KZInflatePool.h"

#include "base/Memory/EHeap.h"
#include "base/Storage/ECompressor.h"
#include "base/System/ETime.h"
#include "kz/Core/KZResourcePack.h"
#include "platform/Thread.h"

namespace {

// Idle wait of a worker between checks of its stop flag.
constexpr int32_t kKZInflatePoolIdleSliceMs = 500;

}  // namespace

class TKZInflatePool::Worker : public TEThread {
 public:
  explicit Worker(TKZInflatePool* pool) : pool_(pool) {}
  // Ends the thread while the Worker part still exists, since Run reads pool_.
  ~Worker() override { StopAndWait(); }

  void SetStopFlag() override {
    TEThread::SetStopFlag();
    // Wakes a worker idling on the event, so it sees the flag without waiting out its slice.
    pool_->workEvent_.Set();
  }

  int32_t Run() override {
    SetThreadName("Inflate worker");
    while (!IsStopRequested()) {
      TKZInflateJob* job;
      {
        TECriticalSectionGuard guard(pool_->lock_);
        job = pool_->TakeJob();
        // Reset under the lock that Submit holds to queue and set: a job arriving after the empty
        // check sets the event again, so its wake-up is not lost.
        if (!job) pool_->workEvent_.Reset();
      }
      if (!job) {
        pool_->workEvent_.Wait(kKZInflatePoolIdleSliceMs);
        continue;
      }
      TKZInflatePool::Run(job);
      pool_->Finish(job);
    }
    return 0;
  }

 private:
  TKZInflatePool* pool_;
};

int32_t TKZInflatePool::DefaultWorkerCount() {
  int32_t processors = 0;
  // Each round clears the lowest set bit, so mask 0b1011 counts 3 processors and gives 2 workers,
  // leaving one for the owner.
  for (uint64_t m = plat::GetProcessAffinityMask(); m; m &= m - 1) ++processors;
  const int32_t workers = processors - 1;
  return workers < 1 ? 1 : workers > kMaxWorkers ? kMaxWorkers : workers;
}

TKZInflatePool::TKZInflatePool(int32_t workers) {
  if (workers <= 0) workers = DefaultWorkerCount();
  workerCount_ = workers > kMaxWorkers ? kMaxWorkers : workers;
  // The workers' objects outlive any thread heap the owner installs.
  TEHeapScopeGuard noHeap(nullptr);
  for (int32_t i = 0; i < workerCount_; ++i) workers_[i] = new Worker(this);
}

TKZInflatePool::~TKZInflatePool() {
  WaitAll();
  // Flags every worker before the first delete, so they wind down together instead of one after
  // another.
  for (int32_t i = 0; i < workerCount_; ++i) workers_[i]->SetStopFlag();
  TEHeapScopeGuard noHeap(nullptr);
  for (int32_t i = 0; i < workerCount_; ++i) delete workers_[i];
}

int32_t TKZInflatePool::Start() {
  const uint64_t mask = plat::GetProcessAffinityMask();
  int32_t running = 0;
  for (int32_t i = 0; i < workerCount_; ++i) {
    Worker* worker = workers_[i];
    if (!worker->IsRunning()) {
      worker->SetPriority(4);  // the owner waits for them
      worker->Start(0);
      // Not held to one processor: a worker goes wherever one is free, so a
      // busy processor never holds a part back while others idle.
      if (worker->GetHandle()) plat::SetThreadAffinity(worker->GetHandle(), mask);
    }
    if (worker->IsRunning()) ++running;
  }
  return running;
}

void TKZInflatePool::Submit(TKZInflateJob* job) {
  job->done = false;
  job->result = 0;
  {
    TECriticalSectionGuard guard(lock_);
    if (queued_ < kQueueSize) {
      // The free slot lies queued_ places past the head and wraps: with head_ at the last slot and
      // one job queued, the next goes to slot 0.
      queue_[(head_ + queued_) % kQueueSize] = job;
      ++queued_;
      ++unfinished_;
      workEvent_.Set();
      return;
    }
  }
  // More jobs in flight than any container has parts: run it here.
  Run(job);
  // This job was never counted in unfinished_, so Finish, which decrements it, must not be used
  // here.
  TECriticalSectionGuard guard(lock_);
  job->done = true;
  doneEvent_.Set();
}

TKZInflateJob* TKZInflatePool::TakeJob() {
  if (queued_ == 0) return nullptr;
  TKZInflateJob* job = queue_[head_];
  head_ = (head_ + 1) % kQueueSize;
  --queued_;
  return job;
}

void TKZInflatePool::Finish(TKZInflateJob* job) {
  TECriticalSectionGuard guard(lock_);
  job->done = true;
  --unfinished_;
  doneEvent_.Set();
}

bool TKZInflatePool::Wait(const TKZInflateJob* job, int32_t timeoutMs) {
  const int64_t deadline = timeoutMs < 0 ? 0 : static_cast<int64_t>(GetMicroseconds()) + int64_t{timeoutMs} * 1000;
  for (;;) {
    TKZInflateJob* orphan = nullptr;
    {
      TECriticalSectionGuard guard(lock_);
      // A null job means all queued and running jobs.
      if (job ? job->done : unfinished_ == 0) return true;
      // Without a running worker nothing else would take the queued jobs.
      if (!AnyWorkerRunning()) orphan = TakeJob();
      // Reset under the lock: a job finishing after this sets it again.
      if (!orphan) doneEvent_.Reset();
    }
    if (orphan) {
      // Runs on the waiting thread to its end; the time-out is checked again only afterwards.
      Run(orphan);
      Finish(orphan);
      continue;
    }
    int32_t wait = -1;
    if (timeoutMs >= 0) {
      const int64_t left = deadline - static_cast<int64_t>(GetMicroseconds());
      if (left <= 0) return false;
      // Rounds up to whole milliseconds: 1 microsecond left waits 1 ms, where rounding down would
      // spin with a zero wait.
      wait = static_cast<int32_t>((left + 999) / 1000);
    }
    if (!doneEvent_.Wait(wait) && timeoutMs >= 0 &&
        static_cast<int64_t>(GetMicroseconds()) >= deadline) {
      TECriticalSectionGuard guard(lock_);
      // A last look under the lock, so a job that finished right at the deadline still counts as
      // done.
      return job ? job->done : unfinished_ == 0;
    }
  }
}

bool TKZInflatePool::AnyWorkerRunning() const {
  for (int32_t i = 0; i < workerCount_; ++i)
    if (workers_[i]->IsRunning()) return true;
  return false;
}

void TKZInflatePool::WaitAll() { Wait(nullptr, -1); }

void TKZInflatePool::Run(TKZInflateJob* job) {
  if (job->stream) {
    job->result = InflatePackPart(job->input, job->length, job->stream);
    return;
  }
  if (!job->input || !job->output) {
    job->result = -1;
    return;
  }
  TEZipCompressor zip;
  job->result = zip.Decompress(job->input, job->length, job->output, job->capacity);
}
