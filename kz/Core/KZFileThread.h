// The file thread: slow file work (load, write, copy, delete) done off the main
// thread, one queued command at a time in queue order.
//
// Requesters queue commands from any thread and get an id back. The file
// thread executes them and moves each to the completed list; once a frame the
// main thread calls ProcessCompletedCommands, which hands every completed
// command to its requester's callback. Inside the callback the requester reads
// status, size and request tag, and may LockData to keep the loaded bytes past
// the callback; ReleaseData gives them back.
//
// Loads understand the compressed forms of base/ECompressor.h:
//   - a name ending in ".rzm" is read in one command while a small pool of
//     workers (KZInflatePool.h) inflates the parts already read, each into
//     its place, as the next one is read;
//   - a name ending in ".rzx" is read one part per command: the first command
//     reads part 0 and queues part 1; releasing part k queues part k + 2, so a
//     chain keeps at most two parts loaded or loading. A part's bytes stay
//     compressed; the requester inflates them with GetSharedCompressor().
//   - a command whose compressor extension names a registered compressor
//     reads (writes) the name followed by that extension in the compressed
//     single-stream form, and falls back to the plain name when it is absent.
//
// Every failure is reported through the command: status 4, and size -1 for a
// load, write or copy.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/Object/EObjectList.h"
#include "base/Storage/ECompressor.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"

class TEDLHeap;
class TEFileStream;
class TKZFileCommand;
class TKZInflatePool;
struct TKZInflateJob;

// Called on the main thread with (user data, command) for a completed command.
using TKZFileCallback = void (*)(void* userData, TKZFileCommand* command);

enum TKZFileCommandKind : int32_t {
  kFileCommandLoad = 1,
  kFileCommandWrite = 2,
  kFileCommandCopy = 3,
  kFileCommandDelete = 4,
};

constexpr int32_t kFileStatusQueued = 0;
constexpr int32_t kFileStatusDone = 3;
constexpr int32_t kFileStatusFailed = 4;
// Request tag the thread gives the continuation commands of a ".rzx" chain.
constexpr int32_t kRzxContinuationTag = 7;

// What the commands of one ".rzx" part chain share: the open container, its
// parsed header and the compressor the requester inflates parts with. Counted
// (atomically: commands of a chain die on the main thread and the file thread)
// and deleted with its last command.
class TKZRzxChain {
 public:
  TKZRzxChain();
  ~TKZRzxChain();
  TKZRzxChain(const TKZRzxChain&) = delete;
  TKZRzxChain& operator=(const TKZRzxChain&) = delete;

  void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  TEFileStream* GetStream() const { return stream_; }
  TECompressor* GetCompressor() const { return compressor_; }
  const TEContainerHeader& GetHeader() const { return header_; }

  // Chains alive in the process (for tests and leak checks).
  static int32_t GetLiveCount();

 private:
  friend class TKZFileThread;

  std::atomic<int32_t> refCount_{1};
  TEFileStream* stream_ = nullptr;
  TECompressor* compressor_ = nullptr;
  TEContainerHeader header_;
};

class TKZFileCommand : public TEObject {
  TE_CLASS_INFO(TKZFileCommand, TEObject, 0x4000706)

 public:
  TKZFileCommand();
  // Frees the data and its heap and forgets the chain.
  ~TKZFileCommand() override;

  // Fields a requester sets on a command it queues through QueueCommand.
  void SetKind(int32_t kind) { kind_ = kind; }
  void SetFileName(const char* name) { fileName_ = name; }
  void SetSecondFileName(const char* name) { secondFileName_ = name; }
  void SetCompressorExtension(const char* extension) { compressorExtension_ = extension; }
  void SetRequestTag(int32_t tag) { requestTag_ = tag; }
  void SetCallback(TKZFileCallback callback, void* userData) {
    callback_ = callback;
    userData_ = userData;
  }
  // Copies n bytes into a buffer the command owns (the bytes of a write).
  // False, nothing changed, for bad arguments or when no memory is left.
  bool SetWriteData(const void* data, int32_t n);

  int32_t GetLockCount() const { return lockCount_; }
  int32_t GetId() const { return id_; }
  const TEString& GetFileName() const { return fileName_; }
  const uint8_t* GetContainerHeader() const { return containerHeader_; }
  int32_t GetPartIndex() const { return partIndex_; }
  // The open ".rzx" container of a chain (null for other commands, and once
  // the command has been released).
  TEFileStream* GetSharedStream() const;
  TECompressor* GetSharedCompressor() const;
  TKZRzxChain* GetChain() const { return chain_; }
  TEDLHeap* GetDataHeap() const { return dataHeap_; }
  uint8_t* GetData() const { return data_; }
  int32_t GetSize() const { return size_; }
  int32_t GetKind() const { return kind_; }
  int32_t GetRequestTag() const { return requestTag_; }
  TKZFileCallback GetCallback() const { return callback_; }
  void* GetUserData() const { return userData_; }
  const TEString& GetCompressorExtension() const { return compressorExtension_; }
  int32_t GetStatus() const { return status_; }
  int64_t GetExecutionTime() const { return executionTime_; }
  const TEString& GetSecondFileName() const { return secondFileName_; }

  // Frees the data: its heap with everything in it, or the buffer alone.
  void FreeData();

 private:
  friend class TKZFileThread;

  void SetChain(TKZRzxChain* chain);
  void Fail(int32_t status = kFileStatusFailed);

  int32_t lockCount_ = 0;
  int32_t id_ = -1;
  TEString fileName_;
  uint8_t containerHeader_[128];
  int32_t partIndex_ = -1;
  TKZRzxChain* chain_ = nullptr;  // counted reference
  TEDLHeap* dataHeap_ = nullptr;
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t kind_ = 0;
  int32_t requestTag_ = -1;
  TKZFileCallback callback_ = nullptr;
  void* userData_ = nullptr;
  TEString compressorExtension_;
  int32_t status_ = kFileStatusQueued;
  int64_t executionTime_ = 0;
  TEString secondFileName_;
};

// A list of file commands holding a reference to each.
class TKZFileCommandList : public TEObjectList {
  TE_CLASS_INFO(TKZFileCommandList, TEObjectList, 0x4000707)

 public:
  TKZFileCommand* GetCommand(int32_t index) const { return static_cast<TKZFileCommand*>(GetItem(index)); }
  // The command with that id, or null.
  TKZFileCommand* FindId(int32_t id) const;
};

// Inflates one zlib part per start on its own thread: the owner sets the work
// while the done event is reset and reads the result after waiting for it.
// (The file thread's ".rzm" loads inflate their parts on a pool of workers,
// KZInflatePool.h, instead.)
class TKZDecompressionThread : public TEThread {
  TE_CLASS_INFO(TKZDecompressionThread, TEThread, 0x4000708)

 public:
  // The done event starts signalled.
  TKZDecompressionThread();
  // Waits for a running inflation to end.
  ~TKZDecompressionThread() override;

  // Inflates length bytes into at most capacity bytes at output; with a null
  // output a buffer of capacity bytes is allocated (TakeAllocatedOutput).
  void SetWork(const void* input, int32_t length, uint8_t* output, int32_t capacity);
  // Bytes the last inflation produced; -1 when the part did not inflate, 0
  // before the first.
  int32_t GetResult() const { return result_; }
  TEThreadEvent& GetDoneEvent() { return doneEvent_; }
  // The buffer Run allocated for a work without output (thread heap block of
  // the decompression thread's heap, freed with ThreadHeapFree); null when none.
  uint8_t* TakeAllocatedOutput();

  int32_t Run() override;
  void OnFinished() override;

 private:
  TEThreadEvent doneEvent_;
  uint8_t* output_ = nullptr;
  int32_t capacity_ = 0;
  const void* input_ = nullptr;
  int32_t inputLength_ = 0;
  int32_t result_ = 0;
  uint8_t* allocatedOutput_ = nullptr;
};

struct TKZLoadRequest {
  const char* fileName = nullptr;
  int32_t requestTag = -1;
  // Not taken over by QueueLoad (see there).
  const char* compressorExtension = nullptr;
  TKZFileCallback callback = nullptr;
  void* userData = nullptr;
};

struct TKZWriteRequest {
  const char* fileName = nullptr;
  int32_t requestTag = -1;
  const void* data = nullptr;
  int32_t size = 0;
  TKZFileCallback callback = nullptr;
  void* userData = nullptr;
};

struct TKZDeleteRequest {
  const char* fileName = nullptr;
  int32_t requestTag = -1;
  TKZFileCallback callback = nullptr;
  void* userData = nullptr;
};

struct TKZCopyRequest {
  const char* destination = nullptr;
  const char* source = nullptr;
  int32_t requestTag = -1;
  TKZFileCallback callback = nullptr;
  void* userData = nullptr;
};

class TKZFileThread : public TEThread {
  TE_CLASS_INFO(TKZFileThread, TEThread, 0x4000701)

 public:
  // How long the file thread waits for one ".rzm" part to inflate before it
  // gives the load up, and how long StopAndWait waits for the body to leave
  // its loop before it logs and joins the thread.
  static constexpr int32_t kDefaultPartTimeoutMs = 60000;
  static constexpr int32_t kDefaultStopTimeoutMs = 30000;

  TKZFileThread();
  // Stops the thread, then releases every command of the three lists.
  ~TKZFileThread() override;

  // Queueing, from any thread: the new command's id, or -1 when the request is
  // malformed (no file name, negative size, no memory) and nothing was queued.
  // Loads, writes and deletes work on the plain file names: the load request's
  // compressor extension is not taken over.
  int32_t QueueLoad(const TKZLoadRequest& request);
  // The bytes are copied: the caller's buffer is free at once.
  int32_t QueueWrite(const TKZWriteRequest& request);
  int32_t QueueDelete(const TKZDeleteRequest& request);
  // Copies source to destination (created or truncated).
  int32_t QueueCopy(const TKZCopyRequest& request);
  // Queues a command the caller built (e.g. with a compressor extension). The
  // thread takes the caller's reference over (ref ends empty): reference
  // counts are not atomic, so only the thread may count the command until it
  // reaches the callback. -1, ref untouched, for anything but a file command
  // of a known kind that was never queued.
  int32_t QueueCommand(TERef& ref);

  // Main thread, once a frame: every completed command to its callback, in
  // completion order. Data that the callback did not lock is freed after it.
  void ProcessCompletedCommands();
  // From inside a callback: 0 with the command's data and size (either out
  // pointer may be null), -1 when no completed command has that id.
  int32_t LockData(int32_t id, uint8_t** data, int32_t* size);
  // 0, or -1 when no held command has that id. The last release frees the
  // data; for a ".rzx" part it queues part index + 2.
  int32_t ReleaseData(int32_t id);
  // Frees the data of the held command with that id at once.
  void FreeData(int32_t id);

  // The thread body, named "File thread".
  int32_t Run() override;
  // Sets the stop flag and wakes the body.
  void SetStopFlag() override;
  // Asks the body to leave its loop and waits until it has, and until the
  // worker has ended. Returns at once for a thread that was never started.
  // The body first finishes what is queued: writes, copies and deletes run to
  // their end, loads complete with status 4; their callbacks run at the next
  // ProcessCompletedCommands. A stopped thread refuses new commands (-1).
  void StopAndWait();

  // Microsecond time at which the last load finished (0 before any).
  int64_t GetLastLoadFinishedTime() const { return lastLoadFinished_.load(std::memory_order_acquire); }
  int32_t GetPendingCount();
  int32_t GetCompletedCount();
  int32_t GetHeldCount();
  // Last id given.
  int32_t GetLastId();

  void SetPartTimeout(int32_t milliseconds) { partTimeoutMs_.store(milliseconds, std::memory_order_release); }
  // Workers that inflate the parts of a ".rzm" load side by side; 0 (the
  // default) takes TKZInflatePool::DefaultWorkerCount. Taken at the next load.
  void SetInflateWorkers(int32_t workers) { inflateWorkers_.store(workers, std::memory_order_release); }
  void SetStopTimeout(int32_t milliseconds) { stopTimeoutMs_.store(milliseconds, std::memory_order_release); }

 private:
  // Gives the command an id, appends it to the pending list and drops the
  // caller's reference, all under the lock.
  int32_t Enqueue(TERef& ref);
  // Queues the command for part `part` of the command's chain.
  int32_t QueueContinuation(const TKZFileCommand& from, int32_t part);

  void Execute(TKZFileCommand* command);
  // After the loop: completes every pending command (see StopAndWait).
  void FinishPending();
  void ExecuteLoad(TKZFileCommand* command);
  void ExecuteWrite(TKZFileCommand* command);
  void ExecuteCopy(TKZFileCommand* command);
  void ExecuteDelete(TKZFileCommand* command);
  bool LoadFile(TKZFileCommand* command);
  bool LoadMultiZip(TKZFileCommand* command);
  bool LoadRzxPart(TKZFileCommand* command);
  // The pool that inflates ".rzm" parts, its workers started; null (the load
  // fails) when none can start.
  TKZInflatePool* Inflater();
  // Waits for a part's inflation; false (logged) after the time-out.
  bool WaitForPart(TKZInflateJob* job, const TKZFileCommand& command);
  // The file thread's input buffer of at least `bytes`, kept from one load to
  // the next; null when it cannot grow.
  uint8_t* ReadBuffer(size_t bytes);

  TECriticalSection lock_;
  TKZFileCommandList pending_;
  TKZFileCommandList completed_;
  TKZFileCommandList held_;
  std::atomic<int64_t> lastLoadFinished_{0};
  int32_t lastId_ = 0;
  // Cleared when the body has finished its last command; under the lock. A
  // thread not yet started accepts commands, which wait for it.
  bool accepting_ = true;
  TEThreadEvent workEvent_;
  TEThreadEvent stoppedEvent_;
  std::atomic<int32_t> partTimeoutMs_{kDefaultPartTimeoutMs};
  std::atomic<int32_t> inflateWorkers_{0};
  std::unique_ptr<TKZInflatePool> inflater_;  // file thread only
  // Compressed parts are read into this block, whose pages stay mapped and
  // warm between loads instead of being mapped afresh for every container.
  // File thread only; dropped when the thread idles.
  std::unique_ptr<uint8_t[]> readBuffer_;
  size_t readBufferSize_ = 0;
  std::atomic<int32_t> stopTimeoutMs_{kDefaultStopTimeoutMs};
};
