// A small pool of worker threads that inflate the independent zlib streams of
// multi-part containers (the parts of ".rzm" and ".rzx" files) side by side,
// each into a place of its own, while the thread that owns the pool reads the
// next parts.
//
// One thread owns a pool: it submits jobs and waits for them. A job and what
// it points to must live until a wait has seen it finish.
#pragma once
#include <cstdint>

#include "base/System/EThread.h"

class TEMemoryStream;

struct TKZInflateJob {
  const uint8_t* input = nullptr;
  int32_t length = 0;
  // Without a stream: one zlib stream inflated into at most `capacity` bytes
  // at `output`. With a stream: a pack part (zlib stream, then an optional
  // pack data trailer that must match) appended to the stream.
  uint8_t* output = nullptr;
  int32_t capacity = 0;
  TEMemoryStream* stream = nullptr;
  // Bytes produced, or -1 when the input does not inflate (or overflows).
  int32_t result = 0;
  bool done = false;  // under the pool's lock
};

class TKZInflatePool {
 public:
  static constexpr int32_t kMaxWorkers = 4;

  // One less than the processors the process may run on (the owner reads),
  // from 1 to kMaxWorkers.
  static int32_t DefaultWorkerCount();

  // 0 workers takes the default; more than kMaxWorkers are cut to it.
  explicit TKZInflatePool(int32_t workers = 0);
  // Waits for the jobs submitted, then ends the workers.
  ~TKZInflatePool();
  TKZInflatePool(const TKZInflatePool&) = delete;
  TKZInflatePool& operator=(const TKZInflatePool&) = delete;

  // Starts every worker that is not running, free to run on any processor
  // of the process; the number running afterwards (0 when none could start).
  int32_t Start();
  int32_t GetWorkerCount() const { return workerCount_; }

  // Queues the job (done and result are reset).
  void Submit(TKZInflateJob* job);
  // Waits until the job has finished; false when the time-out (ms, < 0 for
  // ever) ran out first. While no worker runs, the waiting thread runs the
  // queued jobs itself.
  bool Wait(const TKZInflateJob* job, int32_t timeoutMs);
  // Waits until every submitted job has finished.
  void WaitAll();

  // Runs one job on the calling thread.
  static void Run(TKZInflateJob* job);

 private:
  class Worker;
  friend class Worker;

  // Under the lock: the oldest queued job, or null.
  TKZInflateJob* TakeJob();
  bool AnyWorkerRunning() const;
  void Finish(TKZInflateJob* job);

  TECriticalSection lock_;
  TEThreadEvent workEvent_;  // set while jobs are queued
  TEThreadEvent doneEvent_;  // set when a job finished
  static constexpr int32_t kQueueSize = 64;
  TKZInflateJob* queue_[kQueueSize] = {};
  int32_t head_ = 0;
  int32_t queued_ = 0;
  int32_t unfinished_ = 0;
  Worker* workers_[kMaxWorkers] = {};
  int32_t workerCount_ = 0;
};
