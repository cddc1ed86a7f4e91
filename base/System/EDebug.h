// Debug log: one process-wide message queue that any thread posts into and the
// main thread drains into the registered handlers once per frame; named debug
// channels that switch families of messages; the debug output streams; and
// TECallbackList, the {user data, callback} list used here and elsewhere.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "base/System/EThread.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "platform/Clock.h"
#include "platform/File.h"

// ---------------------------------------------------------------------------
// Callback lists.

using TECallbackFn = void (*)(void* userData, void* object);

struct TECallbackPair {
  void* userData;
  TECallbackFn callback;
};

// Growable array of {user data, callback} pairs on the thread heap.
struct TECallbackList {
  TECallbackPair* pairs = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  TECallbackList() = default;
  ~TECallbackList() { Clear(); }
  TECallbackList(const TECallbackList&) = delete;
  TECallbackList& operator=(const TECallbackList&) = delete;

  // Enlarges the capacity by the growth rule (+4 up to 8, +16 up to 64, then
  // +25%); on failure the list keeps its array.
  void Grow();
  // Appends; returns the new pair's index, -1 when the array could not grow.
  int32_t Add(void* userData, TECallbackFn callback);
  // Removes the last pair equal to both values (later pairs move down);
  // returns its index or -1.
  int32_t Remove(void* userData, TECallbackFn callback);
  // callback(user data, object) for every pair, from the last to the first.
  void CallAll(void* object);
  // Frees the array.
  void Clear();
};

// ---------------------------------------------------------------------------
// Messages and the queue.

enum TEDebugLevel : int32_t {
  kDebugError = 1,
  kDebugProgress = 2,
  kDebugInfo = 3,  // also all channel output
  kDebugWarning = 4,
  kDebugPlayerMessage = 6,  // the text is a text key shown to the player
};

struct TEDebugMessage {
  int32_t level;
  const char* text;  // valid only during the handler call
};

// Called on the draining thread, with the debug lock held, for every message.
using TEDebugHandlerFn = void (*)(const TEDebugMessage* message, void* userData);

// Sizes of the process-wide queue.
constexpr int32_t kDebugQueueEntries = 1024;
constexpr int32_t kDebugQueueBytes = 65536;
constexpr int32_t kDebugMaxLength = 1024;  // texts this long or longer (with zero) are dropped

// Posts a copy of the text; a text that does not fit (queue full, data ring
// full, length with its zero of the maximum length or more) is dropped without
// notice. Any thread; allocates nothing. Always 0.
HRESULT DebugWrite(int32_t level, const char* text);
// Formats, then DebugWrite. Always 0.
HRESULT DebugPrintf(const char* format, int32_t level, ...) __attribute__((format(printf, 1, 3)));
HRESULT DebugVPrintf(const char* format, int32_t level, va_list arguments)
    __attribute__((format(printf, 1, 0)));
// Once the channel table is configured, these print only for a channel that
// exists and is not disabled; before that (or with a null channel) always.
HRESULT DebugChannelWrite(const char* channel, const char* text);
HRESULT DebugChannelPrintf(const char* channel, const char* format, int32_t level, ...)
    __attribute__((format(printf, 2, 4)));

// Every queue function below takes the debug lock itself; the lock is
// re-entrant, so handlers may call them.

// Base-library start-up: sets up the queue with the sizes above (a queue that
// already exists is kept) and (re)creates its heap, "ESendMessage".
void StartDebugQueue();
// Counterpart for process exit: frees the queue's arrays and releases its heap.
// Posting afterwards drops every message until the next StartDebugQueue.
void StopDebugQueue();
// Allocates the arrays from the thread's current heap; E_FAIL, changing
// nothing, when the queue already has its arrays or holds messages, or when the
// sizes are negative or the arrays cannot be allocated.
HRESULT InitDebugQueue(int32_t entries, int32_t bytes, int32_t maximumLength);
// Copies `length` bytes of text (the last one is stored as the terminator).
// E_FAIL when it does not fit.
HRESULT PushDebugMessage(int32_t level, const char* text, int32_t length);
// Drops the oldest message; E_FAIL when the queue is empty.
HRESULT PopDebugMessage();
// Empties the queue.
void ResetDebugQueue();
// Frees both arrays; the queue refuses every message until initialised again.
void FreeDebugQueue();
int32_t GetDebugQueueCount();
TEDLHeap* GetDebugQueueHeap();

// Handlers are kept across start-ups; the list lives on the C runtime heap.
void AddDebugHandler(void* userData, TEDebugHandlerFn handler);
// Removes the last registration of the pair; false when there is none.
bool RemoveDebugHandler(void* userData, TEDebugHandlerFn handler);
// Delivers every queued message, oldest first, to every handler in the order
// of registration, then drops it. Handlers run with the caller's heap
// installed; a message that a handler posts is delivered in the same drain.
void DrainDebugMessages();

// ---------------------------------------------------------------------------
// Channels.

constexpr int32_t kDebugChannelEnabled = 1;
constexpr int32_t kDebugChannelDisabled = 2;
constexpr int32_t kDebugNoFastSlot = 16;
constexpr int32_t kDebugFastSlots = 16;

struct TEDebugChannel {
  int32_t state;     // kDebugChannelEnabled or kDebugChannelDisabled
  int32_t fastSlot;  // 0-15, or kDebugNoFastSlot
  int32_t reserved;  // always 0
};

struct TEDebugChannelDef {
  const char* name;
  bool enabled;
  int32_t fastSlot;
};

// The channels the display enters at start-up, in order (111).
const TEDebugChannelDef* GetDefaultDebugChannels(int32_t* count);

// Creates or replaces the channel. A fast slot of 0-15 also receives the
// state; any other value is stored as kDebugNoFastSlot. Channels may be added
// while other threads look them up.
void AddDebugChannel(const char* name, bool enabled, int32_t fastSlot);
// Adds the list in order, then "ERROR", "WARNING" and "INFO" (enabled, no fast
// slot), and marks the table configured.
void ConfigureDebugChannels(const TEDebugChannelDef* list, int32_t count);
bool AreDebugChannelsConfigured();
// Channel names match without regard to case; null when absent. The entry
// never changes (replacing a channel enters a new one) and stays valid until
// ClearDebugChannels.
const TEDebugChannel* FindDebugChannel(const char* name);
// State written into a fast slot (0 while no channel claimed it or out of range).
int32_t GetDebugChannelSlotState(int32_t slot);
// Posts at level 3 "Available Debug Channels:\n" and every channel name in
// table order (case-insensitive), each followed by two spaces. A list too long
// for one message continues in further messages, split between names.
void ListDebugChannels();
// Empties the table and its fast slots and clears the configured flag.
void ClearDebugChannels();

// ---------------------------------------------------------------------------
// Debug output streams. Not objects: no reference count; allocated from the
// thread's current heap.

class TEDebugStreamBase {
 public:
  static constexpr int32_t kFormatBufferSize = 512;

  TEDebugStreamBase() = default;
  virtual ~TEDebugStreamBase() = default;
  TEDebugStreamBase(const TEDebugStreamBase&) = delete;
  TEDebugStreamBase& operator=(const TEDebugStreamBase&) = delete;

  virtual void WriteText(const char* text) = 0;
  // Formats into a 512-byte buffer (at most 511 characters kept), then WriteText.
  virtual void VPrintf(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
  virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void Flush() = 0;

  // Null on failure (the new-expression then constructs nothing).
  static void* operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
  static void operator delete(void* block) { ThreadHeapFree(block); }
};

class TETTYDebugStream : public TEDebugStreamBase {};

// Writes to the debugger output and to standard output.
class TESTDOutDebugStream : public TETTYDebugStream {
 public:
  void WriteText(const char* text) override;
  void Flush() override {}
};

class TEFileDebugStream;

// Queued text copies of a file debug stream, oldest first.
struct TEDebugTextQueue {
  struct Node {
    Node* next;
    char text[1];  // the copy runs on past the node
  };
  Node* head = nullptr;
  Node* tail = nullptr;
  int32_t count = 0;
};

// Writer of a file debug stream: every pass (about 50 ms) moves the queued
// copies into its pending text, stamps each line and writes the result to its
// file. Nothing in the system opens a file for it, so the text goes nowhere.
class TEFileDebugStreamThread : public TEThread {
 public:
  TEFileDebugStreamThread(TEDebugTextQueue* queue, TECriticalSection* lock, TEHeap* heap);
  ~TEFileDebugStreamThread() override;

  int32_t Run() override;

  void RequestFlush() { flushRequested_.store(true, std::memory_order_release); }
  bool IsFlushRequested() const { return flushRequested_.load(std::memory_order_acquire); }
  bool IsDraining() const { return draining_.load(std::memory_order_acquire); }

  // Appends `pending` to `out`, each newline replaced by "\r\n[hh:mm:ss]".
  static void StampLines(const char* pending, const plat::SystemTime& time, TEString& out);

 private:
  // Moves every queued copy into the pending text, stamps it and writes it.
  void WritePass();

  TEDebugTextQueue* queue_;
  TECriticalSection* lock_;
  std::atomic<bool> flushRequested_{false};
  plat::FileHandle file_ = plat::kInvalidFile;
  TEString output_;
  TEString pending_;
  plat::SystemTime time_{};
  TEHeap* heap_;
  std::atomic<bool> draining_{false};
};

// Standard output plus, while its writer thread runs, a queue of copies that
// the writer moves to the log file.
class TEFileDebugStream : public TESTDOutDebugStream {
 public:
  TEFileDebugStream();
  ~TEFileDebugStream() override;

  void WriteText(const char* text) override;
  // Asks the writer to flush and waits (15 ms at a time) until it has done so
  // or stopped.
  void Flush() override;

  TEFileDebugStreamThread& GetWriterThread() { return writer_; }
  int32_t GetQueuedCount();

 private:
  TEThreadSafeDLHeap heap_;  // the text copies; outlives the queue and the writer
  TECriticalSection lock_;
  TEDebugTextQueue queue_;
  TEFileDebugStreamThread writer_;
};

class TENullDebugStream : public TEDebugStreamBase {
 public:
  void WriteText(const char*) override {}
  void Flush() override {}
  // A further operation that does nothing either.
  virtual void Reserved() {}
};

// Create a stream of that kind, delete the installed one, install the new one.
void InstallStdOutDebugStream();
void InstallFileDebugStream();
void InstallNullDebugStream();
// The installed stream, null when none.
TEDebugStreamBase* GetDebugStream();
// Deletes the installed stream (shut-down).
void DeleteDebugStream();
