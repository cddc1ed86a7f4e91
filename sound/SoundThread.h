// The sound thread: the only thread that touches the sound manager and the
// audio driver. Every other thread appends commands (SoundCommands.h) to the
// front buffer under one lock through the queue functions below and gets a
// play id back at once; the sound thread wakes when kicked or every 66 ms,
// swaps the buffers, executes the commands in order and advances the
// manager. Answers come back as callback records the requesting thread runs
// itself (TSECallbackManager::RunCallbacks with its key).
#pragma once
#include <atomic>
#include <cstdint>
#include <list>

#include "base/Memory/EHeap.h"
#include "base/System/EThread.h"
#include "kz/Core/KZFrameSync.h"
#include "kz/Sound/KZSoundRecords.h"
#include "platform/Audio/Audio.h"
#include "sound/SoundManager.h"

class TSECallbackManager {
 public:
  TSECallbackManager();
  ~TSECallbackManager();
  // Appends a copy (sound thread).
  void Post(const TSECallbackRecord& record);
  // Takes out every record with the key under the lock and calls them after
  // leaving it, in order, so that a callback may post or run callbacks.
  void RunCallbacks(uint32_t key);
  void Clear();
  int32_t Count();

 private:
  TECriticalSection lock_;
  TEDLHeap heap_;
  std::list<TSECallbackRecord> records_;
};
TSECallbackManager* GetSoundCallbackManager();

class TSEControlThread : public TEThread {
  TE_CLASS_INFO(TSEControlThread, TEThread, 0x720014)

 public:
  static constexpr int32_t kBufferBytes = 4096;
  static constexpr int32_t kWakeMilliseconds = 66;
  static constexpr int64_t kNegativeElapsed = 20000;

  TSEControlThread();
  ~TSEControlThread() override;

  static TSEControlThread& Instance();

  // Registers the classes, makes the heaps and the two buffers.
  HRESULT Initialize();
  int32_t Run() override;
  // Starts the thread at the highest priority on processor 1 (0 on a
  // machine with one), clearing an earlier stop.
  void StartThread();

  // Appends a command built in place (defaults, then `fill`) under the lock.
  template <class T, class Fill>
  void Append(Fill fill) {
    TECriticalSectionGuard guard(lock_);
    T* command = front_.Append<T>();
    if (command) fill(*command);
  }

  // Sets the kicked flag and signals the wake event unless already kicked.
  // The flag and the event are the engine core's frame sync, which the end
  // of every simulation tick kicks and the core's frame update clears.
  void Kick() { SignalFrameSync(); }
  void ClearKicked() { ClearFrameSyncFlag(); }
  bool IsKicked() const { return IsFrameSyncFlagSet(); }

  // The elapsed time between two counter readings (wrap and negative rules).
  static int64_t Elapsed(int64_t now, int64_t then, int64_t range);
  // One cycle without waiting: swap, execute, update by `elapsed` (tests and
  // benchmarks drive the manager this way on their own thread).
  void RunCycle(int64_t elapsed);
  uint32_t FrontCapacity();
  uint32_t BackCapacity() const { return back_.capacity; }
  bool IsInitialised() const { return initialised_.load(std::memory_order_acquire); }
  TSESoundManager* GetManager() const { return manager_; }
  // The driver the next Run's manager uses (the caller keeps it alive).
  void SetDriver(plat::audio::Driver* driver) { driver_ = driver; }
  // Creates the manager and the callback manager and publishes them (Run
  // does this on the sound thread); Finish undoes it.
  HRESULT Begin();
  void Finish();

 private:
  void ExecuteCommands();

  std::atomic<bool> initialised_{false};
  TEDLHeap systemHeap_;
  TEDLHeap commandHeap_;
  bool commandHeapMade_ = false;
  TECommandBuffer front_, back_;
  TECriticalSection lock_;
  TSESoundManager* manager_ = nullptr;
  TSECallbackManager* callbacks_ = nullptr;
  plat::audio::Driver* driver_ = nullptr;
};

// --- Queue functions (any thread) -------------------------------------------------
struct TSEManagerConfigRecord;
HRESULT QueueInitManagerCommand(const TSEManagerConfigRecord* record);
void QueueUpdateSoundConfigCommand(float lowPassMinimumFactor, float lowPassMaximumFactor, float duckingFade);
void QueueSetListenerInformationCommand(const float position[3], const float facing[3], const float up[3]);
// Each level is stored x 0.8, clamped to [0, 1].
void QueueSetSFXVolume(float level);
void QueueSetMusicVolume(float level);
void QueueSetSpeechVolume(float level);
// The play id (the record's, or a fresh one when it has 0).
int32_t QueuePlaySampleCommand(const TSESamplePlayInfo& info);
int32_t QueuePlaySongNonInterruptableCommand(const TSESamplePlayInfo& info);
// Always a fresh play id, written with the key into the completion callback.
int32_t QueuePlayStreamCommand(uint32_t key, const TSEStreamPlayInfo& info);
int32_t QueuePreloadStreamCommand(uint32_t key, const TSEStreamPlayInfo& info, int32_t* completion);
void QueueClearPreloadedStreams();
void QueueStopSoundCommand(int32_t playId);
void QueueStopMusicCommand(int64_t fadeTime);
void QueueStopAmbientCommand(int64_t fadeTime);
void QueueFadeSoundsCommand(int64_t fadeTime);
void QueueFadeMusicCommand(float level, int64_t fadeTime);
void QueueFadeAmbientCommand(float level, int64_t fadeTime);
void QueueKillAllSoundsCommand(const TSECallbackRecord* callback, uint32_t key, bool alsoMusic, bool alsoAmbient);
void QueueSetGlobalReverbCommand(float time, float delay, float damping);
void QueuePauseAllStreamsCommand(bool paused);
void QueueSetMutedCommand(bool muted);
void QueueAllowSoundCommand();
void QueueSetSoundPositionCommand(int32_t playId, const float position[3]);
void QueueStopLoopingCommand(int32_t playId);
// The scene's answer function gets (stream id, length in milliseconds, argument).
void QueueStreamFileLengthQueryCommand(uint32_t key, int32_t streamId, uintptr_t argument,
                                       TSECallbackFunction answer);

// A fresh play id from the process-wide counter (never 0).
int32_t NewSoundPlayId();
// Tests: the counter's next value.
void SetSoundPlayIdCounter(uint32_t value);

bool IsSoundManagerInactive();
// Waits until the running sound thread has executed everything queued so far
// (2 s at most); returns at once when no sound thread runs. Owners of sample
// resources call it after queueing the stop of a sound before they free it.
void WaitForSoundCommands();
// The length of a stream file in microseconds. E_FAIL without an initialised
// manager, for a file that cannot be opened or is 0 ms long, or when no
// answer came within 2 s.
HRESULT GetStreamFileLength(const char* name, int64_t* microseconds);
// Stops every sound (music and ambient too) and waits until the sound thread
// has; returns at once without an initialised manager.
void KillAllSoundsAndWait(uint32_t key);
