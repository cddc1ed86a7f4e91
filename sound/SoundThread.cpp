/*
 * Carries sound requests from any thread to the sound thread and brings answers back. The queue
 * functions build commands in place in the front buffer under the lock; each cycle swaps the two
 * buffers, executes the back one without holding the lock and then advances the manager. Answers
 * become callback records with a key and run when a thread calls RunCallbacks with that key.
 * Initialize has to make the heaps before the thread starts, and Begin and Finish bracket the
 * manager's life inside Run. The waiting operations at the end queue a command, then kick and poll
 * until it is answered.
 */
#include "sound/SoundThread.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "base/System/ETime.h"
#include "sound/SoundCommands.h"

namespace {

// Holds the last id handed out, so the first one is 1. Relaxed order is enough because only
// uniqueness matters.
std::atomic<uint32_t> g_playIds{0};
// Null outside Begin and Finish, so each reader checks it. The acquire loads pair with the release
// store in Begin, so a reader that sees the pointer also sees a fully built manager.
std::atomic<TSECallbackManager*> g_callbacks{nullptr};

// Clamps to [0, 1]. A NaN fails the first comparison and gives 0.
float Unit(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }
// Scales before it clamps: a level of 1 is stored as 0.8, and levels from 1.25 upwards reach 1.
float Volume(float level) { return Unit(level * 0.8f); }

void Sleep(int32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The driver's end callbacks: a stop without fade-out for the play id.
void QueueEndStop(int32_t playId) {
  // The stop goes through the queue, so a later cycle executes it and the manager is not changed
  // inside the end handler's caller.
  TSEControlThread::Instance().Append<TSEStopSoundCommand>([&](TSEStopSoundCommand& c) {
    c.playId = playId;
    c.fadeOut = 0;
  });
}

}  // namespace

void PostSoundCallback(const TSECallbackRecord& record) {
  // The pointer is loaded once, so the check and the call use the same manager. Without a manager
  // the record is dropped.
  if (TSECallbackManager* callbacks = g_callbacks.load(std::memory_order_acquire)) callbacks->Post(record);
}

TSECallbackManager* GetSoundCallbackManager() { return g_callbacks.load(std::memory_order_acquire); }

// --- Callback manager ------------------------------------------------------------

TSECallbackManager::TSECallbackManager() {
  heap_.SetName("Sound System Callback Manager");
  TEHeapCreateInfo info;
  info.initialSize = 1024;
  info.growthStep = 0x10000;
  heap_.Create(info);
}

TSECallbackManager::~TSECallbackManager() { Clear(); }

void TSECallbackManager::Post(const TSECallbackRecord& record) {
  TECriticalSectionGuard guard(lock_);
  records_.push_back(record);
}

void TSECallbackManager::RunCallbacks(uint32_t key) {
  std::list<TSECallbackRecord> due;
  {
    TECriticalSectionGuard guard(lock_);
    for (auto it = records_.begin(); it != records_.end();) {
      // Taken before the splice: afterwards the node belongs to the other list, and stepping on
      // from it would walk that one.
      auto next = std::next(it);
      if (it->key == key) due.splice(due.end(), records_, it);
      it = next;
    }
  }
  // A record posted by one of these callbacks waits for the next RunCallbacks, even with the same
  // key. Records without a function are used up silently.
  for (const TSECallbackRecord& record : due)
    if (record.function) record.function(record.argument1, record.argument2, record.argument3);
}

// Drops the records without calling them.
void TSECallbackManager::Clear() {
  TECriticalSectionGuard guard(lock_);
  records_.clear();
}

int32_t TSECallbackManager::Count() {
  TECriticalSectionGuard guard(lock_);
  return static_cast<int32_t>(records_.size());
}

// --- Thread ------------------------------------------------------------------------

TSEControlThread::TSEControlThread() { GetFrameSyncSecondEvent().Reset(); }

TSEControlThread::~TSEControlThread() {
  // The thread has to be gone before the buffers are freed, because its cycle executes commands
  // straight out of the back buffer.
  StopAndWait();
  TECriticalSectionGuard guard(lock_);
  front_.Free();
  back_.Free();
}

TSEControlThread& TSEControlThread::Instance() {
  // No destructor runs at process exit, so threads that still append at that time find a live
  // object.
  static TSEControlThread* thread = new TSEControlThread;  // process-wide, never freed
  return *thread;
}

HRESULT TSEControlThread::Initialize() {
  RegisterObjectClass<TSEControlThread>();
  RegisterObjectClass<TSESoundManager>();
  // Unlike the command heap, this one is rebuilt by each call. Run uses it as its scope heap, so
  // Initialize must not be called while the thread runs.
  systemHeap_.Release();
  systemHeap_.SetName("Sound System");
  TEHeapCreateInfo info;
  info.growthStep = 0x10000;
  if (systemHeap_.Create(info) < 0) return E_FAIL;
  // The command heap and the buffers are made once: producers may have
  // queued into them before a later start.
  TECriticalSectionGuard guard(lock_);
  if (!commandHeapMade_) {
    commandHeap_.SetName("Sound Control Thread Commands");
    // The made flag is still false here, so a later call tries again.
    if (commandHeap_.CreateDefault() < 0) return E_FAIL;
    commandHeapMade_ = true;
    TEHeapScopeGuard scope(&commandHeap_);
    // The early commands are set aside, the buffers are made, and the bytes are copied back to the
    // start of the front buffer, so they execute first and in their old order. The lock keeps
    // producers from appending in between.
    TECommandBuffer queued = front_;  // what producers appended before the first start
    front_ = TECommandBuffer();
    front_.Init(kBufferBytes);
    back_.Init(kBufferBytes);
    if (queued.used > 0) {
      // With 6000 bytes queued and a capacity of 4096 this asks for 6000; the copy below would
      // otherwise run past the end.
      front_.Reserve(queued.used > front_.capacity ? queued.used : front_.capacity);
      // Commands move as raw bytes, with no constructor or destructor called, so a command type
      // must not hold a pointer into itself.
      std::memcpy(front_.data, queued.data, queued.used);
      front_.used = queued.used;
    }
    queued.Free();
  }
  return 0;
}

HRESULT TSEControlThread::Begin() {
  manager_ = new TSESoundManager(driver_);
  SetCurrentSoundManager(manager_);
  TSESoundManager::SetEndHandler(&QueueEndStop);
  TSESoundManager::SetCallbackPoster(&PostSoundCallback);
  callbacks_ = new TSECallbackManager;
  g_callbacks.store(callbacks_, std::memory_order_release);
  // Set last, so a thread that sees it true also sees the pointers stored above. It tells that the
  // manager object exists; the manager itself becomes initialised later, through the init command.
  initialised_.store(true, std::memory_order_release);
  return 0;
}

void TSEControlThread::Finish() {
  if (manager_) {
    manager_->Shutdown();
    SetCurrentSoundManager(nullptr);
    manager_->Release();
    manager_ = nullptr;
  }
  {
    TECriticalSectionGuard guard(lock_);
    // Forgets what is still queued, without Execute or Discard, so that a later start does not run
    // commands meant for this manager. The storage is kept.
    front_.used = 0;
    back_.used = 0;
  }
  if (callbacks_) {
    // Unpublished before the delete, so that later lookups get null.
    g_callbacks.store(nullptr, std::memory_order_release);
    delete callbacks_;
    callbacks_ = nullptr;
  }
  initialised_.store(false, std::memory_order_release);
}

// A counter that wrapped is corrected by its range: with range 1000, then 990 and now 10 the
// result is 1000 + 10 - 990 = 20. If the sum is still negative, as with range 5, the fixed 20000
// is returned, so the manager is never advanced backwards.
int64_t TSEControlThread::Elapsed(int64_t now, int64_t then, int64_t range) {
  int64_t elapsed = now - then;
  if (now < then) elapsed = range + now - then;
  return elapsed < 0 ? kNegativeElapsed : elapsed;
}

void TSEControlThread::RunCycle(int64_t elapsed) {
  {
    TECriticalSectionGuard guard(lock_);
    // The back buffer is empty at this point, since ExecuteCommands leaves its used size at 0.
    // Producers wait only for the swap, and a command appended while the others execute lands in
    // the new front buffer and runs in the next cycle.
    std::swap(front_, back_);
  }
  ExecuteCommands();
  // Tested after the commands, so a manager initialised in this cycle is also updated in it.
  if (manager_ && manager_->IsInitialized()) manager_->Update(elapsed);
}

uint32_t TSEControlThread::FrontCapacity() {
  TECriticalSectionGuard guard(lock_);
  return front_.capacity;
}

void TSEControlThread::ExecuteCommands() {
  if (!back_.data || back_.used == 0) {
    back_.used = 0;
    return;
  }
  uint32_t offset = 0;
  while (offset < back_.used) {
    auto* command = reinterpret_cast<TSECommand*>(back_.data + offset);
    // Read before the command runs, so the step to the next one does not depend on what the
    // command did to itself.
    const uint32_t size = command->GetSize();
    // The init command may initialise the manager mid-buffer.
    if (manager_ && (manager_->IsInitialized() || command->RunsUninitialised())) command->Execute();
    else command->Discard();
    // A size of 0 would repeat the same command for ever; the rest of the buffer is given up
    // instead.
    if (size == 0) break;
    offset += size;
  }
  back_.used = 0;
}

int32_t TSEControlThread::Run() {
  SetThreadName("Sound thread");
  TEHeapScopeGuard scope(&systemHeap_);
  Begin();
  // Read after Begin, so the time spent making the manager does not count as elapsed in the first
  // cycle.
  int64_t now = static_cast<int64_t>(GetMicroseconds());
  while (!IsStopRequested()) {
    TEThreadEvent& wake = GetFrameSyncSecondEvent();
    wake.Wait(kWakeMilliseconds);
    // Reset before the swap in RunCycle: a command whose kick arrives between the wait and the
    // reset is already in the front buffer and is still executed in this cycle.
    wake.Reset();
    const int64_t t = static_cast<int64_t>(GetMicroseconds());
    // Measured from wake to wake, so it covers both the wait and the work of the previous cycle.
    RunCycle(Elapsed(t, now, static_cast<int64_t>(GetMaxMicroseconds())));
    now = t;
  }
  Finish();
  return 0;
}

void TSEControlThread::StartThread() {
  if (IsRunning()) return;
  // After an earlier stop the flag is still set, and Run would leave its loop at once.
  ClearStopFlag();
  SetPriority(4);
  // The count may be 0 when it is unknown; that also chooses processor 0.
  Start(std::thread::hardware_concurrency() > 1 ? 1 : 0);
}


// --- Queue functions -------------------------------------------------------------

int32_t NewSoundPlayId() {
  uint32_t id = g_playIds.fetch_add(1, std::memory_order_relaxed) + 1;
  // After 0xFFFFFFFF the sum wraps to 0, which in a sample record means that no id was given, so
  // another id is drawn. Ids above 0x7FFFFFFF come out negative: compare them with 0, not for
  // being positive.
  if (id == 0) id = g_playIds.fetch_add(1, std::memory_order_relaxed) + 1;
  return static_cast<int32_t>(id == 0 ? 1 : id);
}

// The value counts as already used: after 0xFFFFFFFF the next id is 1, and after 5 it is 6.
void SetSoundPlayIdCounter(uint32_t value) { g_playIds.store(value, std::memory_order_relaxed); }

namespace {
TSEControlThread& Thread() { return TSEControlThread::Instance(); }
}  // namespace

HRESULT QueueInitManagerCommand(const TSEManagerConfigRecord* record) {
  // The fill function runs inside Append, before it returns, so capturing the parameters by
  // reference is valid here and in the functions below. A null record leaves the command's
  // defaults.
  Thread().Append<TSEInitManagerCommand>([&](TSEInitManagerCommand& c) {
    if (record) c.record = *record;
  });
  return 0;
}

void QueueUpdateSoundConfigCommand(float minimumFactor, float maximumFactor, float duckingFade) {
  Thread().Append<TSEUpdateSoundConfigCommand>([&](TSEUpdateSoundConfigCommand& c) {
    c.duckingFade = duckingFade;
    c.minimumFactor = minimumFactor;
    c.maximumFactor = maximumFactor;
  });
}

void QueueSetListenerInformationCommand(const float position[3], const float facing[3], const float up[3]) {
  Thread().Append<TSESetListenerInformationCommand>([&](TSESetListenerInformationCommand& c) {
    // The size comes from the command's array; the parameter is only a pointer, and its sizeof
    // would be the pointer's.
    std::memcpy(c.position, position, sizeof(c.position));
    std::memcpy(c.facing, facing, sizeof(c.facing));
    std::memcpy(c.up, up, sizeof(c.up));
  });
}

namespace {
void QueueVolume(int32_t kind, float level) {
  Thread().Append<TSESetVolumeCommand>([&](TSESetVolumeCommand& c) {
    c.level = Volume(level);
    c.kind = kind;
  });
}
template <class T>
int32_t QueueSample(const TSESamplePlayInfo& info) {
  // Stays 0 when the buffer had no room for the command, because the fill function is then not
  // called. An id the caller put into the record is kept.
  int32_t id = 0;
  Thread().Append<T>([&](T& c) {
    c.info.CopyFrom(info);
    if (c.info.playId == 0) c.info.playId = NewSoundPlayId();
    id = c.info.playId;
  });
  return id;
}
}  // namespace

void QueueSetSFXVolume(float level) { QueueVolume(1, level); }
void QueueSetMusicVolume(float level) { QueueVolume(2, level); }
void QueueSetSpeechVolume(float level) { QueueVolume(3, level); }

int32_t QueuePlaySampleCommand(const TSESamplePlayInfo& info) { return QueueSample<TSEPlaySampleCommand>(info); }
int32_t QueuePlaySongNonInterruptableCommand(const TSESamplePlayInfo& info) {
  return QueueSample<TSEPlaySongNonInterruptableCommand>(info);
}

int32_t QueuePlayStreamCommand(uint32_t key, const TSEStreamPlayInfo& info) {
  // Drawn before the append and returned in either case, so unlike a sample's id it does not tell
  // whether the command was stored.
  const int32_t id = NewSoundPlayId();
  Thread().Append<TSEPlayStreamCommand>([&](TSEPlayStreamCommand& c) {
    c.info.CopyFrom(info);
    c.info.playId = id;
    // Written after the copy, so the caller's own first argument and key do not count.
    c.info.callback.argument1 = static_cast<uintptr_t>(id);
    c.info.callback.key = key;
  });
  return id;
}

int32_t QueuePreloadStreamCommand(uint32_t key, const TSEStreamPlayInfo& info, int32_t* completion) {
  const int32_t id = NewSoundPlayId();
  Thread().Append<TSEPreloadStreamCommand>([&](TSEPreloadStreamCommand& c) {
    c.info.CopyFrom(info);
    c.info.playId = id;
    c.info.callback.argument1 = static_cast<uintptr_t>(id);
    c.info.callback.key = key;
    // The pointer itself is queued, so its target has to stay alive until the command is done with
    // it.
    c.completion = completion;
  });
  return id;
}

void QueueClearPreloadedStreams() { Thread().Append<TSEClearPreloadedStreams>([](TSEClearPreloadedStreams&) {}); }

void QueueStopSoundCommand(int32_t playId) {
  Thread().Append<TSEStopSoundCommand>([&](TSEStopSoundCommand& c) {
    c.playId = playId;
    c.fadeOut = 1;
  });
}

void QueueStopMusicCommand(int64_t fadeTime) {
  Thread().Append<TSEStopMusicCommand>([&](TSEStopMusicCommand& c) { c.fadeTime = fadeTime; });
}

void QueueStopAmbientCommand(int64_t fadeTime) {
  Thread().Append<TSEStopAmbientCommand>([&](TSEStopAmbientCommand& c) { c.fadeTime = fadeTime; });
}

void QueueFadeSoundsCommand(int64_t fadeTime) {
  Thread().Append<TSEFadeSoundsCommand>([&](TSEFadeSoundsCommand& c) {
    // There is no level to pass: the target is fixed at full, unlike the music and ambient fades.
    c.target = 1.0f;
    c.seconds = SoundSecondsOfLowWord(fadeTime);
  });
}

void QueueFadeMusicCommand(float level, int64_t fadeTime) {
  Thread().Append<TSEFadeMusicCommand>([&](TSEFadeMusicCommand& c) {
    // Clamped but not scaled by 0.8 as the volumes are, so a level of 1 stays 1.
    c.target = Unit(level);
    c.seconds = SoundSecondsOfLowWord(fadeTime);
  });
}

void QueueFadeAmbientCommand(float level, int64_t fadeTime) {
  Thread().Append<TSEFadeAmbientCommand>([&](TSEFadeAmbientCommand& c) {
    c.target = Unit(level);
    c.seconds = SoundSecondsOfLowWord(fadeTime);
  });
}

void QueueKillAllSoundsCommand(const TSECallbackRecord* callback, uint32_t key, bool alsoMusic, bool alsoAmbient) {
  Thread().Append<TSEKillAllSoundsCommand>([&](TSEKillAllSoundsCommand& c) {
    c.alsoMusic = alsoMusic ? 1 : 0;
    c.alsoAmbient = alsoAmbient ? 1 : 0;
    if (callback) {
      c.callback = *callback;
      // Replaces the key in the caller's record. Without a callback the command keeps its default
      // record.
      c.callback.key = key;
    }
  });
}

void QueueSetGlobalReverbCommand(float time, float delay, float damping) {
  Thread().Append<TSESetGlobalReverbCommand>([&](TSESetGlobalReverbCommand& c) {
    c.time = time;
    c.delay = delay;
    c.damping = damping;
  });
}

void QueuePauseAllStreamsCommand(bool paused) {
  Thread().Append<TSEPauseAllStreamsCommand>([&](TSEPauseAllStreamsCommand& c) { c.paused = paused ? 1 : 0; });
}

void QueueSetMutedCommand(bool muted) {
  Thread().Append<TSESetMutedCommand>([&](TSESetMutedCommand& c) { c.muted = muted ? 1 : 0; });
}

void QueueAllowSoundCommand() {
  Thread().Append<TSESetAllowSoundCommand>([](TSESetAllowSoundCommand& c) { c.allowed = 1; });
}

void QueueSetSoundPositionCommand(int32_t playId, const float position[3]) {
  Thread().Append<TSESetSoundPositionCommand>([&](TSESetSoundPositionCommand& c) {
    c.playId = playId;
    std::memcpy(c.position, position, sizeof(c.position));
  });
}

void QueueStopLoopingCommand(int32_t playId) {
  Thread().Append<TSESetLoopingCommand>([&](TSESetLoopingCommand& c) {
    c.playId = playId;
    c.looping = 0;
  });
}

void QueueStreamFileLengthQueryCommand(uint32_t key, int32_t streamId, uintptr_t argument,
                                       TSECallbackFunction answer) {
  Thread().Append<TSEStreamFileLengthQueryCommand>([&](TSEStreamFileLengthQueryCommand& c) {
    c.streamId = streamId;
    c.callback.function = answer;
    c.callback.argument1 = static_cast<uintptr_t>(streamId);
    // The second argument is left free for the length, which the answer function receives in that
    // place.
    c.callback.argument3 = argument;
    c.callback.key = key;
  });
}

// --- Synchronous operations ------------------------------------------------------

bool IsSoundManagerInactive() {
  TSESoundManager* manager = GetCurrentSoundManager();
  return !manager || !manager->IsInitialized();
}

namespace {
// -2 while waiting, -1 for a file that cannot be opened, else milliseconds. There is one slot for
// the process, so length requests must not overlap.
std::atomic<int64_t> g_lengthAnswer{-1};
std::atomic<bool> g_killDone{false};
void StoreLength(uintptr_t, uintptr_t length, uintptr_t) {
  // The step through the signed pointer type keeps -1 negative where pointers have 32 bits; direct
  // widening would give 4294967295.
  g_lengthAnswer.store(static_cast<int64_t>(static_cast<intptr_t>(length)), std::memory_order_release);
}
void SetKillDone(uintptr_t, uintptr_t, uintptr_t) { g_killDone.store(true, std::memory_order_release); }
constexpr uint32_t kLengthKey = 1;
constexpr int32_t kLengthWaitMilliseconds = 2000;

// The flag is cleared right after the kick because a kick does not signal while it is set, and the
// next poll has to wake the thread again.
void KickAndClear() {
  Thread().Kick();
  Thread().ClearKicked();
}
void RunCallbacks(uint32_t key) {
  if (TSECallbackManager* callbacks = GetSoundCallbackManager()) callbacks->RunCallbacks(key);
}
}  // namespace

namespace {
// Marks that the commands before it have run (also without a manager).
class TSESyncCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(TSESyncCommand)
  void Execute() override { done->store(true, std::memory_order_release); }
  // Reached when there is no manager; without it the waiting thread would spend its full two
  // seconds.
  void Discard() override { done->store(true, std::memory_order_release); }
  bool RunsUninitialised() const override { return true; }
  std::atomic<bool>* done = nullptr;
};
}  // namespace

void WaitForSoundCommands() {
  TSEControlThread& thread = Thread();
  if (!thread.IsRunning()) return;
  // Left to the command when the thread does not answer in time.
  auto* done = new std::atomic<bool>(false);
  thread.Append<TSESyncCommand>([&](TSESyncCommand& c) { c.done = done; });
  for (int32_t waited = 0; !done->load(std::memory_order_acquire) && waited < 2000; waited += 2) {
    KickAndClear();
    Sleep(2);
  }
  // Checked again because the loop may have ended on time: the pending command would then still
  // write to the flag.
  if (done->load(std::memory_order_acquire)) delete done;
}

HRESULT GetStreamFileLength(const char* name, int64_t* microseconds) {
  if (IsSoundManagerInactive()) return E_FAIL;
  // Has to precede the append and the loop, which would otherwise end at once on the answer of an
  // earlier request.
  g_lengthAnswer.store(-2, std::memory_order_release);  // no answer yet
  Thread().Append<TSEStreamFileLengthQueryCommand>([&](TSEStreamFileLengthQueryCommand& c) {
    if (name) std::strncpy(c.name, name, sizeof(c.name) - 1);
    c.callback.function = &StoreLength;
    c.callback.key = kLengthKey;
  });
  // -1 is the answer for a file that cannot be opened: a failure, as is no
  // answer within 2 s or a manager that went away.
  for (int32_t waited = 0; g_lengthAnswer.load(std::memory_order_acquire) == -2; waited += 20) {
    if (waited >= kLengthWaitMilliseconds || IsSoundManagerInactive()) return E_FAIL;
    KickAndClear();
    // StoreLength runs here, on the waiting thread. Without this call the answer would stay in the
    // list until the time is up.
    RunCallbacks(kLengthKey);
    if (g_lengthAnswer.load(std::memory_order_acquire) != -2) break;
    Sleep(20);
  }
  const int64_t answer = g_lengthAnswer.load(std::memory_order_acquire);
  if (answer <= 0) return E_FAIL;
  // An answer of 1500 ms becomes 1500000 microseconds.
  if (microseconds) *microseconds = answer * 1000;
  return 0;
}

void KillAllSoundsAndWait(uint32_t key) {
  // Cleared before the command is queued, so that a finish left from an earlier call does not end
  // this wait.
  g_killDone.store(false, std::memory_order_release);
  TSECallbackRecord done;
  done.function = &SetKillDone;
  QueueKillAllSoundsCommand(&done, key, true, true);
  while (!g_killDone.load(std::memory_order_acquire)) {
    // The only way out besides the callback; there is no time limit.
    if (IsSoundManagerInactive()) return;
    KickAndClear();
    Sleep(0);
    // Also runs other records waiting under this key, so the caller must be ready for them.
    RunCallbacks(key);
  }
}
