#include "kz/Core/KZFileThread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EFileReplace.h"
#include "kz/Core/KZInflatePool.h"
#include "base/System/EDebug.h"
#include "base/Storage/EFileName.h"
#include "base/Math/EHash.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "base/System/ETime.h"
#include "platform/File.h"

namespace {

std::atomic<int32_t> g_liveChains{0};

// Idle wait of the body between checks of the pending list: a lost wake-up
// costs at most this long.
constexpr int32_t kIdleSliceMs = 500;

int64_t Now() { return static_cast<int64_t>(GetMicroseconds()); }

// A private heap for one command's loaded bytes; null when it cannot be made.
TEDLHeap* CreateDataHeap(const char* name) {
  auto* heap = new (std::nothrow) TEDLHeap;
  if (!heap) return nullptr;
  if (Failed(heap->CreateDefault())) {
    delete heap;
    return nullptr;
  }
  heap->SetName(name);
  return heap;
}

// Allocates n bytes (at least one, so an empty part still has a block).
uint8_t* AllocData(TEHeap* heap, int64_t n) {
  return static_cast<uint8_t*>(heap->Alloc(static_cast<size_t>(n > 0 ? n : 1)));
}

// The selected compressor, or null when the extension is empty or unknown.
TECompressor* SelectCompressor(const TEString& extension) {
  if (extension.CStr()[0] == '\0') return nullptr;
  return FindCompressor(extension.CStr());
}

}  // namespace

// ---------------------------------------------------------------------------
// TKZRzxChain

TKZRzxChain::TKZRzxChain() { g_liveChains.fetch_add(1, std::memory_order_relaxed); }

TKZRzxChain::~TKZRzxChain() {
  // Stream and compressor came from the C runtime heap (see LoadRzxPart), so
  // any thread may free them.
  TEHeapScopeGuard noHeap(nullptr);
  delete stream_;
  delete compressor_;
  g_liveChains.fetch_sub(1, std::memory_order_relaxed);
}

void TKZRzxChain::Release() {
  if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

int32_t TKZRzxChain::GetLiveCount() { return g_liveChains.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// TKZFileCommand

TKZFileCommand::TKZFileCommand() {
  std::memset(containerHeader_, 0, sizeof containerHeader_);
  containerHeader_[0] = 'r';
  containerHeader_[1] = 'z';
  containerHeader_[2] = 'x';
}

TKZFileCommand::~TKZFileCommand() {
  FreeData();
  SetChain(nullptr);
}

bool TKZFileCommand::SetWriteData(const void* data, int32_t n) {
  if (n < 0 || (n > 0 && !data)) return false;
  uint8_t* copy = nullptr;
  if (n > 0) {
    TEHeapScopeGuard noHeap(nullptr);
    copy = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(n)));
    if (!copy) return false;
    std::memcpy(copy, data, static_cast<size_t>(n));
  }
  FreeData();
  data_ = copy;
  size_ = n;
  return true;
}

TEFileStream* TKZFileCommand::GetSharedStream() const { return chain_ ? chain_->GetStream() : nullptr; }

TECompressor* TKZFileCommand::GetSharedCompressor() const { return chain_ ? chain_->GetCompressor() : nullptr; }

void TKZFileCommand::SetChain(TKZRzxChain* chain) {
  if (chain == chain_) return;
  if (chain) chain->AddRef();
  TKZRzxChain* old = chain_;
  chain_ = chain;
  if (old) old->Release();
}

void TKZFileCommand::FreeData() {
  if (dataHeap_) {
    // Everything the command loaded lives in its heap.
    delete dataHeap_;
    dataHeap_ = nullptr;
  } else if (data_) {
    ThreadHeapFree(data_);
  }
  data_ = nullptr;
}

void TKZFileCommand::Fail(int32_t status) {
  FreeData();
  size_ = -1;
  status_ = status;
}

// ---------------------------------------------------------------------------
// TKZFileCommandList

TKZFileCommand* TKZFileCommandList::FindId(int32_t id) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TKZFileCommand* command = GetCommand(i);
    if (command && command->GetId() == id) return command;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TKZDecompressionThread

TKZDecompressionThread::TKZDecompressionThread() { doneEvent_.Set(); }

TKZDecompressionThread::~TKZDecompressionThread() {
  // Run and OnFinished use this object's members: the worker must be done
  // before they go.
  StopAndWait();
  if (allocatedOutput_) ThreadHeapFree(allocatedOutput_);
}

void TKZDecompressionThread::SetWork(const void* input, int32_t length, uint8_t* output, int32_t capacity) {
  input_ = input;
  inputLength_ = length;
  output_ = output;
  capacity_ = capacity;
}

uint8_t* TKZDecompressionThread::TakeAllocatedOutput() {
  uint8_t* block = allocatedOutput_;
  allocatedOutput_ = nullptr;
  return block;
}

int32_t TKZDecompressionThread::Run() {
  SetThreadName("LZM Decompression");
  if (!output_ && capacity_ > 0) {
    if (allocatedOutput_) ThreadHeapFree(allocatedOutput_);
    allocatedOutput_ = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(capacity_)));
    output_ = allocatedOutput_;
  }
  TEZipCompressor zip;
  result_ = output_ && input_ ? zip.Decompress(input_, inputLength_, output_, capacity_) : -1;
  input_ = nullptr;
  inputLength_ = 0;
  output_ = nullptr;
  capacity_ = 0;
  return 0;
}

void TKZDecompressionThread::OnFinished() { doneEvent_.Set(); }

// ---------------------------------------------------------------------------
// TKZFileThread: queueing and completion

TKZFileThread::TKZFileThread() = default;

TKZFileThread::~TKZFileThread() {
  StopAndWait();
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard noHeap(nullptr);
  pending_.SetCount(0);
  completed_.SetCount(0);
  held_.SetCount(0);
}

int32_t TKZFileThread::Enqueue(TERef& ref) {
  // Lists and ids are shared with every requester: allocate off any heap a
  // thread may have installed.
  TEHeapScopeGuard noHeap(nullptr);
  TECriticalSectionGuard guard(lock_);
  // A stopped thread would never run the command: refuse it, so its requester
  // learns at once.
  if (!accepting_) return -1;
  auto* command = static_cast<TKZFileCommand*>(ref.Get());
  const int32_t id = ++lastId_;
  command->id_ = id;
  command->status_ = kFileStatusQueued;
  pending_.Add(command);
  // Counts are not atomic: the requester's reference goes while the file
  // thread cannot touch the command.
  ref.ReleaseRef();
  workEvent_.Set();
  return id;
}

int32_t TKZFileThread::QueueCommand(TERef& ref) {
  auto* command = ref.As<TKZFileCommand>();
  if (!command || command->id_ != -1) return -1;
  if (command->kind_ < kFileCommandLoad || command->kind_ > kFileCommandDelete) return -1;
  return Enqueue(ref);
}

int32_t TKZFileThread::QueueLoad(const TKZLoadRequest& request) {
  if (!request.fileName) return -1;
  TEHeapScopeGuard noHeap(nullptr);
  TERef ref;
  TECreateObject<TKZFileCommand>(ref);
  auto* command = static_cast<TKZFileCommand*>(ref.Get());
  command->kind_ = kFileCommandLoad;
  command->fileName_ = request.fileName;
  command->requestTag_ = request.requestTag;
  command->callback_ = request.callback;
  command->userData_ = request.userData;
  return Enqueue(ref);
}

int32_t TKZFileThread::QueueWrite(const TKZWriteRequest& request) {
  if (!request.fileName) return -1;
  TEHeapScopeGuard noHeap(nullptr);
  TERef ref;
  TECreateObject<TKZFileCommand>(ref);
  auto* command = static_cast<TKZFileCommand*>(ref.Get());
  if (!command->SetWriteData(request.data, request.size)) return -1;
  command->kind_ = kFileCommandWrite;
  command->fileName_ = request.fileName;
  command->requestTag_ = request.requestTag;
  command->callback_ = request.callback;
  command->userData_ = request.userData;
  return Enqueue(ref);
}

int32_t TKZFileThread::QueueDelete(const TKZDeleteRequest& request) {
  if (!request.fileName) return -1;
  TEHeapScopeGuard noHeap(nullptr);
  TERef ref;
  TECreateObject<TKZFileCommand>(ref);
  auto* command = static_cast<TKZFileCommand*>(ref.Get());
  command->kind_ = kFileCommandDelete;
  command->fileName_ = request.fileName;
  command->requestTag_ = request.requestTag;
  command->callback_ = request.callback;
  command->userData_ = request.userData;
  return Enqueue(ref);
}

int32_t TKZFileThread::QueueCopy(const TKZCopyRequest& request) {
  if (!request.destination || !request.source) return -1;
  TEHeapScopeGuard noHeap(nullptr);
  TERef ref;
  TECreateObject<TKZFileCommand>(ref);
  auto* command = static_cast<TKZFileCommand*>(ref.Get());
  command->kind_ = kFileCommandCopy;
  command->fileName_ = request.destination;
  command->secondFileName_ = request.source;
  command->requestTag_ = request.requestTag;
  command->callback_ = request.callback;
  command->userData_ = request.userData;
  return Enqueue(ref);
}

int32_t TKZFileThread::QueueContinuation(const TKZFileCommand& from, int32_t part) {
  TEHeapScopeGuard noHeap(nullptr);
  TERef ref;
  TECreateObject<TKZFileCommand>(ref);
  auto* command = static_cast<TKZFileCommand*>(ref.Get());
  command->kind_ = kFileCommandLoad;
  command->requestTag_ = kRzxContinuationTag;
  command->callback_ = from.callback_;
  command->userData_ = from.userData_;
  command->fileName_ = from.fileName_;
  std::memcpy(command->containerHeader_, from.containerHeader_, sizeof command->containerHeader_);
  command->partIndex_ = part;
  command->SetChain(from.chain_);
  return Enqueue(ref);
}

void TKZFileThread::ProcessCompletedCommands() {
  lock_.Enter();
  while (completed_.GetCount() > 0) {
    TERef ref(completed_.GetItem(0));
    auto* command = static_cast<TKZFileCommand*>(ref.Get());
    if (command && command->callback_) {
      lock_.Leave();
      {
        TEHeapScopeGuard noHeap(nullptr);
        command->callback_(command->userData_, command);
      }
      lock_.Enter();
      if (command->lockCount_ == 0) command->FreeData();
    }
    // The callback may have queued commands: remove this one by identity.
    completed_.Remove(command);
    ref.ReleaseRef();
  }
  lock_.Leave();
}

int32_t TKZFileThread::LockData(int32_t id, uint8_t** data, int32_t* size) {
  TEHeapScopeGuard noHeap(nullptr);
  TECriticalSectionGuard guard(lock_);
  TKZFileCommand* command = completed_.FindId(id);
  if (!command) return -1;
  if (command->lockCount_++ == 0) held_.AddUnique(command);
  if (data) *data = command->data_;
  if (size) *size = command->size_;
  return 0;
}

int32_t TKZFileThread::ReleaseData(int32_t id) {
  TEHeapScopeGuard noHeap(nullptr);
  TECriticalSectionGuard guard(lock_);
  TKZFileCommand* command = held_.FindId(id);
  if (!command) return -1;
  if (--command->lockCount_ > 0) return 0;
  TKZRzxChain* chain = command->chain_;
  if (command->partIndex_ >= 0 && chain) {
    if (command->partIndex_ + 2 < chain->header_.partCount) QueueContinuation(*command, command->partIndex_ + 2);
    // The container closes with the chain, when its last command goes: parts
    // released out of order may leave a part queued or being read behind the
    // last one, and that part still reads from the stream.
    command->SetChain(nullptr);
  }
  command->FreeData();
  held_.Remove(command);
  return 0;
}

void TKZFileThread::FreeData(int32_t id) {
  TECriticalSectionGuard guard(lock_);
  if (TKZFileCommand* command = held_.FindId(id)) command->FreeData();
}

int32_t TKZFileThread::GetPendingCount() {
  TECriticalSectionGuard guard(lock_);
  return pending_.GetCount();
}

int32_t TKZFileThread::GetCompletedCount() {
  TECriticalSectionGuard guard(lock_);
  return completed_.GetCount();
}

int32_t TKZFileThread::GetHeldCount() {
  TECriticalSectionGuard guard(lock_);
  return held_.GetCount();
}

int32_t TKZFileThread::GetLastId() {
  TECriticalSectionGuard guard(lock_);
  return lastId_;
}

// ---------------------------------------------------------------------------
// TKZFileThread: the body

int32_t TKZFileThread::Run() {
  SetThreadName("File thread");
  {
    TECriticalSectionGuard guard(lock_);
    accepting_ = true;
  }
  while (!IsStopRequested()) {
    if (!workEvent_.Wait(kIdleSliceMs)) {
      if (IsStopRequested()) break;
      // Nothing should be pending without the event set; if a wake-up was
      // lost anyway, run what is there rather than sleep on it.
      bool pending;
      bool lost;
      {
        TECriticalSectionGuard guard(lock_);
        pending = pending_.GetCount() > 0;
        lost = pending && !workEvent_.IsSignalled();
      }
      if (!pending) {
        // Idle: the read buffer goes back until the next container.
        readBuffer_.reset();
        readBufferSize_ = 0;
        continue;
      }
      if (lost) DebugWrite(kDebugWarning, "File thread: work event lost with commands pending");
    }
    if (IsStopRequested()) break;

    TERef ref;
    {
      TECriticalSectionGuard guard(lock_);
      ref = pending_.GetItem(0);
      if (!ref) {
        workEvent_.Reset();
        continue;
      }
    }
    auto* command = static_cast<TKZFileCommand*>(ref.Get());
    Execute(command);

    TEHeapScopeGuard noHeap(nullptr);
    TECriticalSectionGuard guard(lock_);
    pending_.Remove(command);
    completed_.Add(command);
    if (pending_.GetCount() == 0) workEvent_.Reset();
    ref.ReleaseRef();
  }
  FinishPending();
  readBuffer_.reset();
  readBufferSize_ = 0;
  stoppedEvent_.Set();
  return 0;
}

void TKZFileThread::FinishPending() {
  // What was queued before the stop still completes: a save queued at quit is
  // written, and a load that will not be read is released with a failure, so
  // every requester's callback runs with a status. Nothing is queued after.
  for (;;) {
    TERef ref;
    {
      TECriticalSectionGuard guard(lock_);
      ref = pending_.GetItem(0);
      if (!ref) {
        accepting_ = false;
        workEvent_.Reset();
        return;
      }
    }
    auto* command = static_cast<TKZFileCommand*>(ref.Get());
    if (command->kind_ == kFileCommandLoad) {
      command->Fail();
    } else {
      Execute(command);
    }
    TEHeapScopeGuard noHeap(nullptr);
    TECriticalSectionGuard guard(lock_);
    pending_.Remove(command);
    completed_.Add(command);
    ref.ReleaseRef();
  }
}

void TKZFileThread::SetStopFlag() {
  TEThread::SetStopFlag();
  workEvent_.Set();
}

void TKZFileThread::StopAndWait() {
  SetStopFlag();
  if (GetHandle() == nullptr) return;  // never started, or could not start
  if (IsRunning()) {
    const int32_t timeout = stopTimeoutMs_.load(std::memory_order_acquire);
    if (!stoppedEvent_.Wait(timeout))
      DebugPrintf("File thread: not stopped after %d ms; waiting for the current command", kDebugError, timeout);
  }
  // The worker's own waits are bounded, so it ends once its command is done;
  // the object must not go before it has.
  WaitUntilFinished();
  stoppedEvent_.Reset();
}

void TKZFileThread::Execute(TKZFileCommand* command) {
  const int64_t start = Now();
  switch (command->kind_) {
    case kFileCommandLoad: ExecuteLoad(command); break;
    case kFileCommandWrite: ExecuteWrite(command); break;
    case kFileCommandCopy: ExecuteCopy(command); break;
    case kFileCommandDelete: ExecuteDelete(command); break;
    default: command->Fail(); break;
  }
  command->executionTime_ = Now() - start;
}

// ---------------------------------------------------------------------------
// Loads

void TKZFileThread::ExecuteLoad(TKZFileCommand* command) {
  const char* name = command->fileName_.CStr();
  bool ok;
  if (HasFileExtension(name, "rzm")) {
    ok = LoadMultiZip(command);
  } else if (HasFileExtension(name, "rzx") || command->partIndex_ != -1) {
    ok = LoadRzxPart(command);
  } else {
    ok = LoadFile(command);
  }
  if (ok) {
    command->status_ = kFileStatusDone;
  } else {
    command->Fail();
  }
  lastLoadFinished_.store(Now(), std::memory_order_release);
}

bool TKZFileThread::LoadFile(TKZFileCommand* command) {
  TECompressor* compressor = SelectCompressor(command->compressorExtension_);
  TEFileStream file;
  if (compressor) {
    TEString compressedName(command->fileName_);
    compressedName.AppendCString(compressor->GetExtension());
    if (Failed(file.Open(TEFileStream::kModeRead, compressedName.CStr(), true))) compressor = nullptr;
  }
  if (!compressor && Failed(file.Open(TEFileStream::kModeRead, command->fileName_.CStr(), true))) return false;

  const int32_t size = file.GetSize();
  if (size <= 0) return false;
  TEDLHeap* heap = CreateDataHeap("FileThread-Load");
  if (!heap) return false;
  command->dataHeap_ = heap;
  uint8_t* buffer = AllocData(heap, size);
  if (!buffer) return false;
  command->data_ = buffer;
  if (file.Read(buffer, size) != size) return false;
  command->size_ = size;
  if (!compressor) return true;

  // The compressed form: the trailer's CRC is checked before anything is
  // inflated; the inflated bytes replace the compressed ones in the same heap.
  uint8_t* inflated = nullptr;
  int32_t inflatedSize;
  if (compressor->IsMultiPart()) {
    inflatedSize = DecompressMultiZip(heap, buffer, size, &inflated);
  } else {
    inflatedSize = DecompressSingleStream(heap, buffer, size, compressor, &inflated);
  }
  heap->Free(buffer);
  command->data_ = inflated;
  if (inflatedSize < 0 || !inflated) return false;
  command->size_ = inflatedSize;
  return true;
}

bool TKZFileThread::WaitForPart(TKZInflateJob* job, const TKZFileCommand& command) {
  const int32_t timeout = partTimeoutMs_.load(std::memory_order_acquire);
  if (inflater_->Wait(job, timeout)) return true;
  DebugPrintf("File thread: a part of \"%s\" did not inflate within %d ms", kDebugError, command.fileName_.CStr(),
              timeout);
  return false;
}

TKZInflatePool* TKZFileThread::Inflater() {
  const int32_t wanted = inflateWorkers_.load(std::memory_order_acquire);
  if (!inflater_ || (wanted > 0 && inflater_->GetWorkerCount() != wanted)) {
    TEHeapScopeGuard noHeap(nullptr);
    inflater_.reset();
    inflater_ = std::make_unique<TKZInflatePool>(wanted);
  }
  return inflater_->Start() > 0 ? inflater_.get() : nullptr;
}

bool TKZFileThread::LoadMultiZip(TKZFileCommand* command) {
  const char* name = command->fileName_.CStr();
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, name, true))) return false;
  const int32_t fileSize = file.GetSize();
  if (fileSize <= kContainerHeaderSize) return false;
  uint8_t header[kContainerHeaderSize];
  if (file.Read(header, kContainerHeaderSize) != kContainerHeaderSize) return false;
  TEContainerHeader h;
  if (Failed(ParseMultiZipHeader(header, fileSize, &h))) return false;

  TKZInflatePool* pool = Inflater();
  if (!pool) {
    DebugPrintf("File thread: no decompression thread for \"%s\"", kDebugError, name);
    return false;
  }
  // Every worker inflating a part while the next one is read: one input slot
  // per part in flight, each part inflated straight into its place.
  const int32_t buffers = std::min(h.partCount, pool->GetWorkerCount() + 1);
  const size_t slot = std::max<size_t>(h.largestPart, 1);
  uint8_t* slots = ReadBuffer(slot * static_cast<size_t>(buffers));
  TEDLHeap* heap = CreateDataHeap("FileThread-RZM-Load");
  if (!heap || !slots) {
    delete heap;
    return false;
  }
  command->dataHeap_ = heap;
  uint8_t* output = AllocData(heap, h.inflatedSize);
  if (!output) return false;

  // The CRC cannot be checked before inflating without reading the file
  // twice: it is built over what is read and compared before the data is
  // handed over.
  uint32_t crc = Crc32Buffer(kCrcStart, kContainerHeaderSize, header);
  TKZInflateJob jobs[kMaxMultiZipParts];
  int32_t submitted = 0;
  bool ok = true;
  for (int32_t i = 0; i < h.partCount && ok; ++i) {
    // The buffer's previous part must be inflated before it is read over.
    if (i >= buffers && !WaitForPart(&jobs[i - buffers], *command)) {
      ok = false;
      break;
    }
    uint8_t* in = slots + slot * static_cast<size_t>(i % buffers);
    const int32_t length = static_cast<int32_t>(h.partSizes[i]);
    if (file.Read(in, length) != length) {
      ok = false;
      break;
    }
    crc = Crc32Buffer(crc, static_cast<size_t>(length), in);
    TKZInflateJob& job = jobs[i];
    job.input = in;
    job.length = length;
    job.output = output + int64_t{i} * kContainerPartSize;
    job.capacity = h.PartInflatedSize(i);
    pool->Submit(&job);
    submitted = i + 1;
  }
  for (int32_t i = 0; i < submitted && ok; ++i) {
    if (!WaitForPart(&jobs[i], *command) || jobs[i].result != h.PartInflatedSize(i)) ok = false;
  }
  // No part may still be inflating into the buffers when they go.
  pool->WaitAll();

  uint8_t trailer[kTrailerSize];
  uint32_t stored = 0;
  if (ok && (file.Read(trailer, kTrailerSize) != kTrailerSize || !BufferHasTrailer(trailer, kTrailerSize, &stored) ||
             stored != crc)) {
    DebugPrintf("File thread: \"%s\" does not match its checksum", kDebugError, name);
    ok = false;
  }
  if (!ok) return false;
  command->data_ = output;
  command->size_ = static_cast<int32_t>(h.inflatedSize);
  return true;
}

uint8_t* TKZFileThread::ReadBuffer(size_t bytes) {
  if (bytes <= readBufferSize_) return readBuffer_.get();
  readBuffer_.reset();
  readBufferSize_ = 0;
  readBuffer_.reset(new (std::nothrow) uint8_t[bytes]);
  if (readBuffer_) readBufferSize_ = bytes;
  return readBuffer_.get();
}

bool TKZFileThread::LoadRzxPart(TKZFileCommand* command) {
  if (!command->chain_) {
    if (command->partIndex_ != -1) return false;  // a continuation without its chain
    TEHeapScopeGuard noHeap(nullptr);             // the chain may be freed on any thread
    auto* chain = new TKZRzxChain;
    TKZFileCommand& first = *command;
    first.SetChain(chain);
    chain->Release();  // the command holds the only reference
    chain->stream_ = new TEFileStream;
    TEFileStream& file = *chain->stream_;
    uint8_t header[kContainerHeaderSize];
    const bool opened = Succeeded(file.Open(TEFileStream::kModeRead, first.fileName_.CStr(), true));
    const int32_t fileSize = opened ? file.GetSize() : -1;
    if (fileSize <= kContainerHeaderSize || file.Read(header, kContainerHeaderSize) != kContainerHeaderSize ||
        Failed(ParseRzxHeader(header, fileSize, &chain->header_))) {
      first.SetChain(nullptr);  // closes the file
      return false;
    }
    chain->compressor_ = new TEZipCompressor;
    std::memcpy(first.containerHeader_, header, kContainerHeaderSize);
    first.partIndex_ = 0;
    if (chain->header_.partCount > 1) QueueContinuation(first, 1);
  }

  TKZRzxChain& chain = *command->chain_;
  const int32_t part = command->partIndex_;
  if (part < 0 || part >= chain.header_.partCount || !chain.stream_) return false;
  const int32_t length = static_cast<int32_t>(chain.header_.partSizes[part]);
  TEDLHeap* heap = CreateDataHeap("ProcessRXZLoad");
  if (!heap) return false;
  command->dataHeap_ = heap;
  uint8_t* buffer = AllocData(heap, length);
  if (!buffer) return false;
  command->data_ = buffer;
  // Parts are read in queue order, which is file order; seeking to the part
  // keeps the chain aligned even when a part before it failed.
  const int64_t offset = chain.header_.PartOffset(part);
  if (chain.stream_->Seek(static_cast<int32_t>(offset), TEStream::kSeekBegin) != offset) return false;
  if (chain.stream_->Read(buffer, length) != length) return false;
  command->size_ = length;
  return true;
}

// ---------------------------------------------------------------------------
// Writes, copies, deletes

void TKZFileThread::ExecuteWrite(TKZFileCommand* command) {
  // The file is replaced whole (base/Storage/EFileReplace.h): a crash at any
  // moment leaves the old content or the new one, never half of it.
  TECompressor* compressor = SelectCompressor(command->compressorExtension_);
  TEString target(command->fileName_);
  if (compressor) target.AppendCString(compressor->GetExtension());
  std::optional<TEFileReplacement> side;
  side.emplace(target.CStr());
  bool ok = Succeeded(side->Create());
  if (!ok && compressor) {
    // The compressed form cannot be made: the plain file instead.
    compressor = nullptr;
    side.emplace(command->fileName_.CStr());
    ok = Succeeded(side->Create());
  }
  TEFileReplacement& replacement = *side;
  if (ok && compressor) {
    uint8_t* packed = nullptr;
    int32_t packedSize = 0;
    ok = Succeeded(CompressBuffer(compressor, command->data_, command->size_, &packed, &packedSize)) &&
         Succeeded(replacement.Write(packed, packedSize)) && Succeeded(replacement.Close());
    if (packed) ThreadHeapFree(packed);
    // A compressed file is only as good as its trailer: read it back before
    // it replaces anything.
    bool matches = false;
    if (ok && (Failed(VerifyFileTrailer(replacement.GetSidePath().CStr(), &matches)) || !matches)) {
      DebugPrintf("File thread: written file \"%s\" does not verify", kDebugError, target.CStr());
      ok = false;
    }
  } else if (ok) {
    ok = Succeeded(replacement.Write(command->data_, command->size_));
  }
  ok = ok && Succeeded(replacement.Commit());
  const int32_t written = command->size_;
  command->FreeData();
  if (ok) {
    command->status_ = kFileStatusDone;
    command->size_ = written;
  } else {
    command->Fail();
  }
}

void TKZFileThread::ExecuteCopy(TKZFileCommand* command) {
  bool ok = false;
  if (TECompressor* compressor = SelectCompressor(command->compressorExtension_)) {
    TEString source(command->secondFileName_);
    source.AppendCString(compressor->GetExtension());
    TEString destination(command->fileName_);
    destination.AppendCString(compressor->GetExtension());
    ok = CopyFileContents(source.CStr(), destination.CStr());
  }
  if (!ok) ok = CopyFileContents(command->secondFileName_.CStr(), command->fileName_.CStr());
  if (ok) {
    command->status_ = kFileStatusDone;
  } else {
    command->Fail();
  }
}

void TKZFileThread::ExecuteDelete(TKZFileCommand* command) {
  TEString target(command->fileName_);
  if (TECompressor* compressor = SelectCompressor(command->compressorExtension_))
    target.AppendCString(compressor->GetExtension());
  command->status_ = plat::DeleteFile(target.CStr()) ? kFileStatusDone : kFileStatusFailed;
}
