// The engine's file thread, started once per fuzz process, and a load that
// waits for every completion the way the main thread takes them (once a frame,
// through ProcessCompletedCommands).
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "kz/Core/KZFileThread.h"

namespace fuzzfolder {

// What a callback saw of one completed command.
struct Completion {
  int32_t status = 0;
  int32_t partIndex = -1;
  std::vector<uint8_t> bytes;
  // ".rzx" parts: the part inflated with the chain's shared compressor into a
  // block of the size the caller asks for (-1: not tried).
  int32_t inflated = -1;
};

class FileThreadHarness {
 public:
  static FileThreadHarness& Get() {
    static FileThreadHarness* harness = new FileThreadHarness;  // lives to process exit
    return *harness;
  }

  // Loads the file (with a compressor extension when given) and waits for
  // `completions` callbacks. Every ".rzx" part is locked, inflated into
  // `inflateCapacity` bytes and released, which queues the part after next.
  // A load that never completes is a hang: abort.
  std::vector<Completion> Load(const char* name, const char* compressorExtension, size_t completions,
                               int32_t inflateCapacity = 0) {
    seen_.clear();
    inflateCapacity_ = inflateCapacity;
    TERef ref;
    TECreateObject<TKZFileCommand>(ref);
    auto* command = static_cast<TKZFileCommand*>(ref.Get());
    if (!command) abort();
    command->SetKind(kFileCommandLoad);
    command->SetFileName(name);
    if (compressorExtension) command->SetCompressorExtension(compressorExtension);
    command->SetCallback(&Callback, this);
    if (thread_.QueueCommand(ref) < 0) abort();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen_.size() < completions) {
      if (std::chrono::steady_clock::now() > deadline) abort();
      thread_.ProcessCompletedCommands();
      for (int32_t id : release_) thread_.ReleaseData(id);
      release_.clear();
      if (seen_.size() < completions) std::this_thread::yield();
    }
    // Nothing may follow what was expected.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread_.ProcessCompletedCommands();
    if (seen_.size() != completions || thread_.GetPendingCount() != 0 || thread_.GetHeldCount() != 0) abort();
    return seen_;
  }

 private:
  FileThreadHarness() {
    Prepare();
    thread_.Start(1);
  }

  static void Callback(void* userData, TKZFileCommand* command) {
    auto* self = static_cast<FileThreadHarness*>(userData);
    Completion c;
    c.status = command->GetStatus();
    c.partIndex = command->GetPartIndex();
    if (c.status == kFileStatusDone && (command->GetSize() < 0 || (command->GetSize() > 0 && !command->GetData())))
      abort();
    if (command->GetData() && command->GetSize() > 0)
      c.bytes.assign(command->GetData(), command->GetData() + command->GetSize());
    if (c.partIndex >= 0) {
      // A requester of a ".rzx" part holds it while it inflates it.
      uint8_t* data = nullptr;
      int32_t size = 0;
      if (self->thread_.LockData(command->GetId(), &data, &size) != 0) abort();
      if (TECompressor* zip = command->GetSharedCompressor(); zip && data && size > 0) {
        std::vector<uint8_t> out(static_cast<size_t>(self->inflateCapacity_) + 1);
        c.inflated = zip->Decompress(data, size, out.data(), self->inflateCapacity_);
        if (c.inflated > self->inflateCapacity_) abort();
      }
      self->release_.push_back(command->GetId());
    }
    self->seen_.push_back(std::move(c));
  }

  TKZFileThread thread_;
  std::vector<Completion> seen_;
  std::vector<int32_t> release_;
  int32_t inflateCapacity_ = 0;
};

}  // namespace fuzzfolder
