// Core messages and the engine core's three rings.
//
// Work reaches the simulation thread as numbered core commands on the command
// ring; results come back to the main thread as thread messages on the
// message ring (a TKZCoreMessage carrying a status code, a debug text, an
// activity change); the simulation side sends view messages to the scene on
// the view-message ring. TKZCoreRings holds the three rings with their locks,
// the work event and the main-thread state that core messages maintain, and
// posts and drains them; the engine core owns one.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "kz/Core/KZCommandRing.h"

// ---------------------------------------------------------------------------
// Status codes carried by TKZCoreMessage.

enum TKZCoreStatus : int32_t {
  kCoreStatusActivityChanged = 1,  // value: the new simulation activity
  kCoreStatusMapActivated = 3,
  kCoreStatusMapDeactivated = 4,
  kCoreStatusMapCreated = 5,  // a new, empty map and world
  kCoreStatusMapLoaded = 6,   // payload: the map-load results
  kCoreStatusMapLoadFailed = 7,
  kCoreStatusWorldClosed = 8,
  kCoreStatusMapSaved = 9,
  kCoreStatusMapSaveFailed = 10,
  kCoreStatusCoreResourcesLoaded = 11,
  kCoreStatusSaveGameRead = 12,
  kCoreStatusSaveGameReadFailed = 13,
  kCoreStatusSaveGameWritten = 14,
  kCoreStatusSaveGameWriteFailed = 15,
  kCoreStatusMapRegistered = 17,
  kCoreStatusMapRegisterFailed = 18,
  kCoreStatusSaveIndexRead = 19,
  kCoreStatusSaveIndexReadFailed = 20,
  kCoreStatusSaveIndexWritten = 21,
  kCoreStatusSaveIndexWriteFailed = 22,
  kCoreStatusFileDeleted = 24,
  kCoreStatusFileDeleteFailed = 25,
  kCoreStatusSimulationStarted = 27,
  kCoreStatusResourcePackLoaded = 28,  // payload: the pack-load results
  kCoreStatusResourcePackLoadFailed = 29,
  kCoreStatusResourcePackRegistered = 30,    // value: the pack handle
  kCoreStatusResourcePackUnloaded = 31,      // value: the pack handle
  kCoreStatusResourcePackDecompressed = 32,  // payload: the pack-load results
  kCoreStatusResourcePackDecompressFailed = 33,
  kCoreStatusSaveGame2Written = 34,  // a save game of the second kind
  kCoreStatusSaveGame2WriteFailed = 35,
  kCoreStatusInstallFileUnreadable = 36,  // map, pack, language file or system resources
  kCoreStatusScriptNotice1 = 37,          // posted by level-script commands
  kCoreStatusScriptNotice2 = 38,
  kCoreStatusPlayersReady = 39,
  kCoreStatusGameFirst = 0x10001,  // codes of the game start here
};

// Kinds of thread messages on the ring to the main thread (the entry's
// command word).
enum TKZThreadMessageKind : int32_t {
  kThreadMessageCore = 1,             // TKZCoreMessage
  kThreadMessageDebug = 2,            // TKZDebugTM
  kThreadMessageStatus = 3,           // TKZStatusTM
  kThreadMessageActivityChanged = 4,  // TKZActivityChangedTM
};

// What the simulation thread is doing (SetActivity).
enum TKZSimulationActivity : int32_t {
  kActivityIdle = 0,
  kActivityCreatingMap = 1,
  kActivityLoadingMap = 2,
  kActivityClosingWorld = 3,
  kActivityActivatingMap = 4,
  kActivityDeactivatingMap = 5,
  kActivityLoadingCoreResources = 6,
  kActivityProcessingTick = 7,
  kActivitySavingMap = 8,
  kActivityApplyingMapSettings = 9,
};

// Core flag bits, maintained on the main thread from core messages.
constexpr int32_t kCoreFlagWorldExists = 1;
constexpr int32_t kCoreFlagMapActive = 2;
constexpr int32_t kCoreFlagResourcesLoaded = 4;

// Ring sizes: {entries, payload bytes, payload limit}.
constexpr int32_t kCommandRingEntries = 128;
constexpr int32_t kCommandRingBytes = 0x40000;
constexpr int32_t kCommandRingLimit = 0x40000;
constexpr int32_t kMessageRingEntries = 128;
constexpr int32_t kMessageRingBytes = 0x10000;
constexpr int32_t kMessageRingLimit = 0x4000;
constexpr int32_t kViewRingEntries = 4096;
constexpr int32_t kViewRingBytes = 0x2C000;
constexpr int32_t kViewRingLimit = 4096;

// ---------------------------------------------------------------------------
// Thread messages.

// A status report for the main thread: the core, the packs, the game and the
// scripts all use it. Never created by class id: the id is shared with another
// class, so the class is not registered.
class TKZCoreMessage : public TEObject {
  TE_CLASS_INFO(TKZCoreMessage, TEObject, 0x40000CD)

 public:
  TKZCoreMessage() = default;
  explicit TKZCoreMessage(int32_t code, int32_t value = 0, int32_t extra = 0, TEObject* payload = nullptr)
      : code(code), value(value), extra(extra), payload(payload) {}

  // code 20, value 21, extra 22, payload 23 (with its class id).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t code = 0;
  int32_t value = 0;
  int32_t extra = 0;
  TERef payload;
};

// A debug text to be written to the log on the main thread.
class TKZDebugTM : public TEObject {
  TE_CLASS_INFO(TKZDebugTM, TEObject, 0x4000500)

 public:
  // text 20, level 21 (4 raw bytes).
  void SerializeFields(TEStorageStream* stream) override;

  TEString text;
  int32_t level = 0;
};

// A status word with a float. Nothing posts it; the main thread drops it.
class TKZStatusTM : public TEObject {
  TE_CLASS_INFO(TKZStatusTM, TEObject, 0x4000501)

 public:
  // status 20 (4 raw bytes), value 21.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t status = 0;
  float value = 0.0f;
};

// The simulation thread's new activity.
class TKZActivityChangedTM : public TEObject {
  TE_CLASS_INFO(TKZActivityChangedTM, TEObject, 0x4000503)

 public:
  // activity 20 (4 raw bytes).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t activity = kActivityIdle;
};

// ---------------------------------------------------------------------------
// The core's rings.

// Called on the main thread for every core message, in registration order.
using TKZCoreMessageHandlerFn = void (*)(TKZCoreMessage* message, void* context);
// Called on the main thread for every view message; the payload is a copy that
// lives until the call returns.
using TKZViewMessageFn = void (*)(void* context, int32_t type, const void* payload, int32_t length);

struct TKZCoreMessageHandler {
  void* context;
  TKZCoreMessageHandlerFn callback;
};

class TKZCoreRings {
 public:
  // What one lock hold of a drain copies out at most: entries and payload
  // bytes (at least the ring's payload limit, so one entry always fits).
  static constexpr int32_t kDrainEntries = 128;
  static constexpr int32_t kDrainBytes = 0x8000;

  // Sets up the command and message rings; the view-message ring waits for
  // SetUpViewRing.
  TKZCoreRings();
  ~TKZCoreRings();
  TKZCoreRings(const TKZCoreRings&) = delete;
  TKZCoreRings& operator=(const TKZCoreRings&) = delete;

  // 4,096 entries over 0x2C000 bytes; E_FAIL when it was set up before.
  HRESULT SetUpViewRing();

  // --- Commands to the simulation thread --------------------------------------
  // Any thread. Archives the data (null: none) with its class id and queues it
  // under `number`; sets the work event. A command that cannot be archived or
  // that the ring refuses is dropped and logged (level 1); the result is then
  // E_FAIL and `completion`, when given, is set so that a thread waiting for
  // the command's completion event is released (it must treat the wait as a
  // failure: the result tells the poster).
  HRESULT PostCommand(int32_t number, TEObject* data, TEThreadEvent* completion = nullptr);
  // Simulation thread. The oldest command: its number and its re-created data
  // (empty for none, or when the data could not be re-created, which is
  // logged). E_FAIL when the ring is empty. Resets the work event once the
  // ring is empty.
  HRESULT PopCommand(int32_t* number, TERef& data);
  // Waits until a command is queued; false when the time-out (ms, < 0 for
  // ever) ran out first.
  bool WaitForCommand(int32_t timeoutMs) { return workEvent_.Wait(timeoutMs); }
  TEThreadEvent& GetWorkEvent() { return workEvent_; }

  // --- Messages to the main thread ---------------------------------------------
  // Any thread. Queue the message's archive as kind 1. A message that cannot be
  // archived or that the ring refuses is dropped and logged (level 1); E_FAIL.
  HRESULT PostMessageToMainThread(TKZCoreMessage* message);
  // A TKZCoreMessage with the code and nothing else.
  HRESULT PostStatus(int32_t code);
  // A TKZDebugTM {text, level 1} as kind 2.
  HRESULT PostDebugText(const char* text);
  // The message's own fields as the given kind (the kind fixes the class the
  // main thread reads).
  HRESULT PostThreadMessage(int32_t kind, TEObject* message);
  // Stores the activity and posts a TKZActivityChangedTM when it changed.
  void SetActivity(int32_t activity);
  int32_t GetActivity() const { return activity_.load(std::memory_order_relaxed); }

  // Main thread, once a frame: drains the message ring, applying each core
  // message's effect on the main-thread state before handing it to every
  // handler. Each hold of the ring's lock copies out what is queued; the
  // messages are dispatched after it is left, so handlers may post (what they
  // post is drained in the same call).
  void ProcessMainThreadMessages();
  // Main thread. Appends {context, callback}; E_FAIL when the list cannot grow.
  // A handler added while a message is handed out gets the next message.
  HRESULT AddMessageHandler(TKZCoreMessageHandlerFn callback, void* context);
  // Removes the last registration of the pair; false when there is none. Safe
  // from inside a handler: the removed handler is not called again, and every
  // other handler still gets the message being handed out.
  bool RemoveMessageHandler(TKZCoreMessageHandlerFn callback, void* context);
  int32_t GetMessageHandlerCount() const { return handlerCount_ - removedHandlers_; }

  // --- View messages -----------------------------------------------------------
  // Any thread. Queues {type, payload}; a refused message is dropped and logged
  // (level 1); E_FAIL.
  HRESULT PostViewMessage(int32_t type, const void* payload, int32_t length);
  // Main thread: drains the view-message ring into handler (null: drop them).
  void ProcessViewMessages(TKZViewMessageFn handler, void* context);

  // --- Main-thread state that core messages maintain ---------------------------
  int32_t GetCoreFlags() const { return coreFlags_; }
  void SetCoreFlags(int32_t flags) { coreFlags_ = flags; }
  int32_t GetMainThreadActivity() const { return mainThreadActivity_; }
  // Stored when a map load is requested; moves to the loaded map name when the
  // map-loaded message arrives.
  TEString& GetLoadingMapName() { return loadingMapName_; }
  TEString& GetLoadedMapName() { return loadedMapName_; }

  // --- The rings and their locks (hold the lock around any direct use) ---------
  TKZCommandRing& GetCommandRing() { return commandRing_; }
  TECriticalSection& GetCommandLock() { return commandLock_; }
  TKZCommandRing& GetMessageRing() { return messageRing_; }
  TECriticalSection& GetMessageLock() { return messageLock_; }
  TKZCommandRing& GetViewRing() { return viewRing_; }
  TECriticalSection& GetViewLock() { return viewLock_; }

 private:
  HRESULT PushMessage(int32_t kind, const void* bytes, int32_t length);
  void DispatchThreadMessage(int32_t kind, const uint8_t* bytes, int32_t length);
  void DispatchCoreMessage(TKZCoreMessage* message);
  // Drops the entries removed during a hand-out.
  void CompactHandlers();
  void ApplyMainThreadEffect(const TKZCoreMessage* message);

  TKZCommandRing commandRing_;
  TECriticalSection commandLock_;
  TEThreadEvent workEvent_;  // set while commands are queued
  TKZCommandRing messageRing_;
  TECriticalSection messageLock_;
  TKZCommandRing viewRing_;
  TECriticalSection viewLock_;

  // Written under the core lock by the simulation thread (and by the main
  // thread while it applies map settings).
  std::atomic<int32_t> activity_{kActivityIdle};

  // Main thread only.
  TKZCoreMessageHandler* handlers_ = nullptr;
  int32_t handlerCount_ = 0;
  int32_t handlerCapacity_ = 0;
  // While messages are handed out, removed entries stay in place with a null
  // callback so that the hand-out's indices stay valid.
  int32_t dispatchDepth_ = 0;
  int32_t removedHandlers_ = 0;
  int32_t mainThreadActivity_ = kActivityIdle;
  int32_t coreFlags_ = 0;
  TEString loadingMapName_;
  TEString loadedMapName_;
};
