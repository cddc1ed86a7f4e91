/*
 * Collects log text from several threads and hands it on. The printf functions format a line for
 * DebugWrite, which copies it into a ring under the debug lock; DrainDebugMessages later shows it
 * to the handlers and then frees its space. Channel tests come before formatting and use a table
 * with a lock of its own. The output streams stand apart from this queue: the file stream passes
 * copies to a writer thread through a linked list. The queue refuses messages until it is
 * initialised, but handlers and channels may be added earlier.
 */
#include "base/System/EDebug.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Debug.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

// ---------------------------------------------------------------------------
// TECallbackList

void TECallbackList::Grow() {
  const int32_t grown = TEGrowCapacity(capacity);
  auto* array = static_cast<TECallbackPair*>(
      ThreadHeapRealloc(pairs, sizeof(TECallbackPair) * static_cast<size_t>(grown)));
  // The members change only after this test, so a failed reallocation leaves the old pairs usable.
  // Add recognises the failure by count still being equal to capacity.
  if (!array) return;
  pairs = array;
  capacity = grown;
}

int32_t TECallbackList::Add(void* userData, TECallbackFn callback) {
  if (count == capacity) Grow();
  if (count == capacity) return -1;
  pairs[count] = TECallbackPair{userData, callback};
  return count++;
}

int32_t TECallbackList::Remove(void* userData, TECallbackFn callback) {
  // Searching from the end removes the newest of several equal registrations. With count 5 and a
  // match at index 1, the three pairs at 2 to 4 move down by one, so the order is kept.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (pairs[i].userData == userData && pairs[i].callback == callback) {
      std::memmove(pairs + i, pairs + i + 1, sizeof(TECallbackPair) * static_cast<size_t>(count - i - 1));
      --count;
      return i;
    }
  }
  return -1;
}

void TECallbackList::CallAll(void* object) {
  // Re-checked every step: a callback may remove pairs.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (i >= count) continue;
    // A copy, because the callback may add pairs and so move the array, or clear the list and free
    // it.
    const TECallbackPair pair = pairs[i];
    pair.callback(pair.userData, object);
  }
}

void TECallbackList::Clear() {
  ThreadHeapFree(pairs);
  pairs = nullptr;
  count = 0;
  capacity = 0;
}

// ---------------------------------------------------------------------------
// The message queue

namespace {

struct QueueEntry {
  int32_t level;
  int32_t offset;  // of the text in the data ring
  int32_t length;  // bytes including the terminating zero
};

// An entry ring and a data ring of texts, each text starting at a multiple of
// 4. A write index (or data write offset) of -1 marks a full ring.
struct DebugQueue {
  QueueEntry* entries = nullptr;
  int32_t capacity = 0;
  int32_t readIndex = 0;
  // Equal to readIndex when the ring is empty. The separate value -1 for full keeps the two cases
  // apart and lets every slot be used.
  int32_t writeIndex = -1;
  char* data = nullptr;
  int32_t dataSize = 0;
  int32_t dataRead = 0;
  int32_t dataWrite = -1;
  // Exclusive limit on the length with its zero: at 1024 the longest accepted text has 1022
  // characters.
  int32_t maxLength = 0;
};

struct DebugState {
  plat::CriticalSection lock;  // the debug lock: guards everything here
  TEDLHeap heap;               // "ESendMessage"
  DebugQueue queue;
  TECallbackList handlers;
};

// Created on first use and never destroyed, so that threads still posting while
// the process exits find it intact.
DebugState& Debug() {
  static DebugState* state = new DebugState;
  return *state;
}

// Holds the debug lock for the enclosing scope and gives access to the state it guards. Scopes
// nest on one thread, as when StartDebugQueue calls InitDebugQueue, so the lock has to be
// re-entrant.
class DebugLock {
 public:
  DebugLock() : state_(Debug()) { state_.lock.Enter(); }
  ~DebugLock() { state_.lock.Leave(); }
  DebugLock(const DebugLock&) = delete;
  DebugLock& operator=(const DebugLock&) = delete;
  DebugState& state() { return state_; }

 private:
  DebugState& state_;
};

// Next multiple of 4: 5 becomes 8 and 8 stays 8. The 64-bit type keeps lengths near INT32_MAX from
// overflowing.
inline int64_t RoundUp4(int64_t n) { return (n + 3) & ~int64_t{3}; }

bool IsEmpty(const DebugQueue& q) { return q.capacity <= 0 || q.writeIndex == q.readIndex; }

int32_t CountOf(const DebugQueue& q) {
  if (q.capacity <= 0) return 0;
  if (q.writeIndex == -1) return q.capacity;
  // Adding the capacity keeps the difference positive after a wrap: write 1, read 3, capacity 4
  // gives (1 - 3 + 4) % 4 = 2.
  return (q.writeIndex - q.readIndex + q.capacity) % q.capacity;
}

void Reset(DebugQueue& q) {
  q.readIndex = 0;
  // A ring without room starts as full, not as empty, so a queue whose arrays are freed refuses
  // pushes.
  q.writeIndex = q.capacity == 0 ? -1 : 0;
  q.dataRead = 0;
  q.dataWrite = q.dataSize == 0 ? -1 : 0;
}

// Stores one entry and its text. Each refusal comes before the first write to the queue, so a
// rejected message leaves it unchanged. The caller must hold the debug lock.
HRESULT Push(DebugQueue& q, int32_t level, const char* text, int32_t length) {
  if (q.capacity <= 0 || q.writeIndex == -1) return E_FAIL;
  if (length < 0 || length >= q.maxLength) return E_FAIL;
  if (length > 0 && !text) return E_FAIL;

  // Room for n bytes: after the write offset, or at the front of the ring when
  // the tail is too short (the tail then stays unused until the reader passes).
  const int64_t n = RoundUp4(length);
  const int64_t w = q.dataWrite;
  const int64_t r = q.dataRead;
  int64_t offset;
  // Here the free space is the single gap from w to r. A full data ring also lands in this branch,
  // as -1 is below every read offset.
  if (w < r) {
    if (w == -1 || r - w < n) return E_FAIL;
    offset = w;
  } else if (n < q.dataSize - w) {
    // The comparison is strict, so a text that would exactly reach the end of the ring is tried at
    // the front instead.
    offset = w;
  } else if (n <= r) {
    // With 64 bytes, w = 48, r = 20 and n = 16, the tail is not larger than n, so the text goes to
    // offset 0, bytes 48 to 63 stay unused and the next write offset is 16.
    offset = 0;
  } else {
    return E_FAIL;
  }

  q.entries[q.writeIndex] = QueueEntry{level, static_cast<int32_t>(offset), length};
  q.writeIndex = (q.writeIndex + 1) % q.capacity;
  if (q.writeIndex == q.readIndex) q.writeIndex = -1;

  // A message of length 0 takes an entry but no data, so the data offsets stay. DrainDebugMessages
  // gives the handlers an empty string for it.
  if (length != 0) {
    // The stored text is always terminated, whatever the caller's last byte.
    std::memcpy(q.data + offset, text, static_cast<size_t>(length - 1));
    q.data[offset + length - 1] = '\0';
    int64_t end = offset + n;
    if (end >= q.dataSize) end = 0;
    // Equal offsets after a write mean full. Without the mark, the next push would take the
    // occupied bytes for free space.
    q.dataWrite = end == q.dataRead ? -1 : static_cast<int32_t>(end);
  }
  return S_OK;
}

HRESULT Pop(DebugQueue& q) {
  if (IsEmpty(q)) return E_FAIL;
  const QueueEntry entry = q.entries[q.readIndex];
  // In a full data ring the freed space begins at the old read offset, so writing resumes there;
  // this must happen before dataRead moves on. An entry without text frees nothing.
  if (q.dataWrite == -1 && entry.length != 0) q.dataWrite = q.dataRead;
  // Computed from the entry's own offset, which skips an unused tail: with dataRead at 48 and an
  // entry of 14 bytes at offset 0, reading goes on at 16.
  int64_t next = entry.offset + RoundUp4(entry.length);
  if (next >= q.dataSize) next = 0;
  q.dataRead = static_cast<int32_t>(next);
  // The slot being released is the only free one of a full ring: with capacity 4 and read 2, write
  // becomes 2 and read 3, a count of 3.
  if (q.writeIndex == -1) q.writeIndex = q.readIndex;
  q.readIndex = (q.readIndex + 1) % q.capacity;
  return S_OK;
}

void Free(DebugQueue& q) {
  ThreadHeapFree(q.entries);
  ThreadHeapFree(q.data);
  q.entries = nullptr;
  q.data = nullptr;
  q.capacity = 0;
  q.dataSize = 0;
  q.maxLength = 0;
  // Has to come last, because it derives the full marks from the sizes set to zero above.
  Reset(q);
}

}  // namespace

HRESULT InitDebugQueue(int32_t entries, int32_t bytes, int32_t maximumLength) {
  DebugLock lock;
  DebugQueue& q = lock.state().queue;
  if (q.entries || CountOf(q) != 0) return E_FAIL;
  if (entries < 0 || bytes < 0) return E_FAIL;
  QueueEntry* entryArray = nullptr;
  char* dataArray = nullptr;
  if (entries > 0)
    entryArray = static_cast<QueueEntry*>(ThreadHeapAlloc(sizeof(QueueEntry) * static_cast<size_t>(entries)));
  if (bytes > 0) dataArray = static_cast<char*>(ThreadHeapAlloc(static_cast<size_t>(bytes)));
  // Both arrays are obtained before a member of the queue changes, so when one fails the other is
  // freed and the queue stays as it was.
  if ((entries > 0 && !entryArray) || (bytes > 0 && !dataArray)) {
    ThreadHeapFree(entryArray);
    ThreadHeapFree(dataArray);
    return E_FAIL;
  }
  q.entries = entryArray;
  q.capacity = entries;
  q.data = dataArray;
  q.dataSize = bytes;
  q.maxLength = maximumLength;
  Reset(q);
  return S_OK;
}

void StartDebugQueue() {
  DebugLock lock;
  // This also fails for a queue that already exists, which is then kept with its messages, so the
  // result does not stop the start-up. The arrays come from the calling thread's heap, not from
  // the one named below.
  InitDebugQueue(kDebugQueueEntries, kDebugQueueBytes, kDebugMaxLength);
  TEDLHeap& heap = lock.state().heap;
  heap.SetName("ESendMessage");
  heap.CreateDefault();
}

void StopDebugQueue() {
  DebugLock lock;
  Free(lock.state().queue);
  lock.state().heap.Release();
}

HRESULT PushDebugMessage(int32_t level, const char* text, int32_t length) {
  DebugLock lock;
  return Push(lock.state().queue, level, text, length);
}

HRESULT PopDebugMessage() {
  DebugLock lock;
  return Pop(lock.state().queue);
}

void ResetDebugQueue() {
  DebugLock lock;
  Reset(lock.state().queue);
}

void FreeDebugQueue() {
  DebugLock lock;
  Free(lock.state().queue);
}

int32_t GetDebugQueueCount() {
  DebugLock lock;
  return CountOf(lock.state().queue);
}

TEDLHeap* GetDebugQueueHeap() { return &Debug().heap; }

void AddDebugHandler(void* userData, TEDebugHandlerFn handler) {
  DebugLock lock;
  // The list outlives StopDebugQueue and may grow on different threads, so its array must not
  // depend on the heap that the caller has installed.
  TEHeapScopeGuard runtimeHeap(nullptr);
  // Stored under another function type and cast back in DrainDebugMessages. CallAll must not be
  // used on this list: it passes the user data first, while a handler expects the message first.
  lock.state().handlers.Add(userData, reinterpret_cast<TECallbackFn>(handler));
}

bool RemoveDebugHandler(void* userData, TEDebugHandlerFn handler) {
  DebugLock lock;
  return lock.state().handlers.Remove(userData, reinterpret_cast<TECallbackFn>(handler)) >= 0;
}

// Holds the debug lock throughout, so threads that post meanwhile wait until the handlers have
// returned. A handler must not post in reply to every message, or the loop would not end.
void DrainDebugMessages() {
  DebugLock lock;
  DebugState& state = lock.state();
  DebugQueue& q = state.queue;
  TEHeap* const callerHeap = GetThreadHeap();
  TEHeap* const queueHeap = state.heap.IsCreated() ? &state.heap : callerHeap;
  SetThreadHeap(queueHeap);
  while (!IsEmpty(q)) {
    const QueueEntry entry = q.entries[q.readIndex];
    // The text points straight into the data ring. The entry is popped only after the last handler
    // has returned, so a message posted by a handler cannot overwrite it.
    const TEDebugMessage message{entry.level, entry.length != 0 ? q.data + entry.offset : ""};
    // By index, re-read every step: a handler may add or remove handlers.
    for (int32_t i = 0; i < state.handlers.count; ++i) {
      const TECallbackPair pair = state.handlers.pairs[i];
      SetThreadHeap(callerHeap);
      reinterpret_cast<TEDebugHandlerFn>(pair.callback)(&message, pair.userData);
      SetThreadHeap(queueHeap);
    }
    Pop(q);
  }
  SetThreadHeap(callerHeap);
}

// ---------------------------------------------------------------------------
// Posting

HRESULT DebugWrite(int32_t level, const char* text) {
  if (!text) return S_OK;
  const size_t length = std::strlen(text) + 1;
  if (length > static_cast<size_t>(INT32_MAX)) return S_OK;
  DebugLock lock;
  DebugState& state = lock.state();
  // Nothing should allocate while the lock is held; if anything does, it lands
  // in the queue's heap rather than in the posting thread's.
  TEHeapScope scope;
  const bool ownHeap = state.heap.IsCreated();
  if (ownHeap) BeginHeapScope(&scope, &state.heap);
  Push(state.queue, level, text, static_cast<int32_t>(length));
  if (ownHeap) EndHeapScope(&scope);
  return S_OK;
}

HRESULT DebugVPrintf(const char* format, int32_t level, va_list arguments) {
  if (!format) return S_OK;
  // Lines that fit a message are formatted on the stack in one pass; only a
  // longer one is measured and formatted into a block of the thread's heap.
  char line[kDebugMaxLength];
  va_list measure;
  // vsnprintf uses up its argument list, so the first pass works on a copy and the original
  // remains for the pass into the block.
  va_copy(measure, arguments);
  const int length = std::vsnprintf(line, sizeof line, format, measure);
  va_end(measure);
  if (length < 0) return S_OK;
  // The zero needs the last byte: 1023 characters fit, while a result of 1024 means the line was
  // cut.
  if (static_cast<size_t>(length) < sizeof line) {
    DebugWrite(level, line);
    return S_OK;
  }
  auto* block = static_cast<char*>(ThreadHeapAlloc(static_cast<size_t>(length) + 1));
  if (!block) return S_OK;
  std::vsnprintf(block, static_cast<size_t>(length) + 1, format, arguments);
  DebugWrite(level, block);
  ThreadHeapFree(block);
  return S_OK;
}

HRESULT DebugPrintf(const char* format, int32_t level, ...) {
  va_list arguments;
  va_start(arguments, level);
  DebugVPrintf(format, level, arguments);
  va_end(arguments);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Channels

namespace {

// Orders as _stricmp does: ASCII letters compared as lower case.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      auto ca = static_cast<unsigned char>(a[i]);
      auto cb = static_cast<unsigned char>(b[i]);
      if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
      if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
      if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
  }
};

// Channels may be added while other threads test them, so every use of the
// map holds the lock. An entry never changes once entered: replacing a
// channel enters a new entry and keeps the old one until the table is
// cleared, so an entry a lookup handed out stays valid and unchanged.
struct ChannelTable {
  plat::CriticalSection lock;
  std::map<std::string, const TEDebugChannel*, NoCaseLess> channels;
  std::vector<const TEDebugChannel*> replaced;
  // State by slot number, readable without the lock: 0 unclaimed, 1 enabled, 2 disabled.
  std::atomic<int32_t> slots[kDebugFastSlots] = {};
  std::atomic<bool> configured{false};
};

ChannelTable& Channels() {
  static ChannelTable* table = new ChannelTable;
  return *table;
}

// A channel test passes when the table is unconfigured, the channel is null, or
// the channel exists and is not disabled.
bool ChannelPasses(const char* channel) {
  // The flag is tested before the look-up, so an unconfigured table costs neither the lock nor a
  // key string. A misspelt name therefore prints until configuration and is silent afterwards.
  if (!channel || !AreDebugChannelsConfigured()) return true;
  const TEDebugChannel* entry = FindDebugChannel(channel);
  return entry && entry->state != kDebugChannelDisabled;
}

const TEDebugChannelDef kDefaultChannels[] = {
    {"Damage", false, kDebugNoFastSlot},
    {"Charge", false, kDebugNoFastSlot},
    {"Behavior", false, kDebugNoFastSlot},
    {"Attach", false, 0},
    {"AttachPoints", false, 1},
    {"VisSel", false, kDebugNoFastSlot},
    {"JumpTarget", false, kDebugNoFastSlot},
    {"Pushable", false, 2},
    {"Behaviors", false, kDebugNoFastSlot},
    {"Behaviorlog", false, kDebugNoFastSlot},
    {"Message", true, kDebugNoFastSlot},
    {"FPS", false, kDebugNoFastSlot},
    {"waypoints", false, kDebugNoFastSlot},
    {"PathFinder", false, kDebugNoFastSlot},
    {"Strike", false, kDebugNoFastSlot},
    {"Scene tick", false, kDebugNoFastSlot},
    {"Multiplayer", false, kDebugNoFastSlot},
    {"Transportable", false, 3},
    {"Language", false, kDebugNoFastSlot},
    {"Perception", false, kDebugNoFastSlot},
    {"VisDisable", false, kDebugNoFastSlot},
    {"Bloom", false, kDebugNoFastSlot},
    {"WaterReflect", false, kDebugNoFastSlot},
    {"SFXMan", false, kDebugNoFastSlot},
    {"Sound", false, kDebugNoFastSlot},
    {"MinionBehaviorLog", false, kDebugNoFastSlot},
    {"FlammableObjectDebug", false, 13},
    {"Memory", false, kDebugNoFastSlot},
    {"State", false, kDebugNoFastSlot},
    {"Resource", true, kDebugNoFastSlot},
    {"ResourceDebug", false, kDebugNoFastSlot},
    {"Video", false, kDebugNoFastSlot},
    {"Save", false, kDebugNoFastSlot},
    {"Pack", false, kDebugNoFastSlot},
    {"Time", false, kDebugNoFastSlot},
    {"Map", false, kDebugNoFastSlot},
    {"OrnMemory", true, kDebugNoFastSlot},
    {"Designer", false, kDebugNoFastSlot},
    {"Occlusion", false, kDebugNoFastSlot},
    {"Input", false, kDebugNoFastSlot},
    {"Frame", false, kDebugNoFastSlot},
    {"Timer", false, kDebugNoFastSlot},
    {"Mouse", false, kDebugNoFastSlot},
    {"View", false, kDebugNoFastSlot},
    {"Pelmicar", false, kDebugNoFastSlot},
    {"PhysicsTest", false, kDebugNoFastSlot},
    {"SweepManager", false, kDebugNoFastSlot},
    {"BoneMapping", false, kDebugNoFastSlot},
    {"Projectile", false, kDebugNoFastSlot},
    {"Hostility", false, kDebugNoFastSlot},
    {"GroupHostility", false, kDebugNoFastSlot},
    {"Effects", false, kDebugNoFastSlot},
    {"MinionB", false, kDebugNoFastSlot},
    {"MountB", false, kDebugNoFastSlot},
    {"MountedB", false, kDebugNoFastSlot},
    {"CharacterB", false, kDebugNoFastSlot},
    {"MoveControllerB", false, kDebugNoFastSlot},
    {"AvatarB", false, kDebugNoFastSlot},
    {"Alias", false, kDebugNoFastSlot},
    {"MinionRings", false, kDebugNoFastSlot},
    {"BrownChampion", false, kDebugNoFastSlot},
    {"Airborne", false, kDebugNoFastSlot},
    {"DamageDealerC", false, kDebugNoFastSlot},
    {"RedChampionMB", false, kDebugNoFastSlot},
    {"RedGuardMB", false, kDebugNoFastSlot},
    {"GreenGuardMB", false, kDebugNoFastSlot},
    {"JumpZones", false, kDebugNoFastSlot},
    {"FormationB", false, kDebugNoFastSlot},
    {"Performance", false, kDebugNoFastSlot},
    {"PS3", false, kDebugNoFastSlot},
    {"KillRumble", false, kDebugNoFastSlot},
    {"ShipB", false, kDebugNoFastSlot},
    {"MoveEstimate", false, kDebugNoFastSlot},
    {"GoalGraphR", false, kDebugNoFastSlot},
    {"PressurePlate", false, kDebugNoFastSlot},
    {"EnemySpottedRecharge", false, kDebugNoFastSlot},
    {"TextureAtlas", false, kDebugNoFastSlot},
    {"Terrain", false, kDebugNoFastSlot},
    {"SweepLeaderB", false, kDebugNoFastSlot},
    {"PhysicsContactSFX", false, kDebugNoFastSlot},
    {"RenderDynamicLinks", false, kDebugNoFastSlot},
    {"SplashMultimedia", false, kDebugNoFastSlot},
    {"Marker", false, kDebugNoFastSlot},
    {"PS3Save", false, kDebugNoFastSlot},
    {"MachineWallsR", false, kDebugNoFastSlot},
    {"Spell", false, kDebugNoFastSlot},
    {"MoveStatus", false, kDebugNoFastSlot},
    {"Deformation", false, kDebugNoFastSlot},
    {"MPControlZone", false, kDebugNoFastSlot},
    {"Animation", false, kDebugNoFastSlot},
    {"AniMinion", false, kDebugNoFastSlot},
    {"AniAvatar", false, kDebugNoFastSlot},
    {"AniCharacter", false, kDebugNoFastSlot},
    {"AniState", false, kDebugNoFastSlot},
    {"Beam", false, kDebugNoFastSlot},
    {"Progression", false, kDebugNoFastSlot},
    {"CheapPerception", false, 4},
    {"LookAt", false, kDebugNoFastSlot},
    {"SkillRanges", false, 5},
    {"Trail", false, 6},
    {"Interact", false, 7},
    {"SunGlare", false, 8},
    {"Rumble", false, kDebugNoFastSlot},
    {"IgnoreQuestErrors", false, 9},
    {"IgnoreFXErrors", true, 14},
    {"PhysXError", true, kDebugNoFastSlot},
    {"PhysXDebug", false, kDebugNoFastSlot},
    {"Quazal", false, kDebugNoFastSlot},
    {"IgnoreTerrainErrors", false, 10},
    {"RichPresence", true, kDebugNoFastSlot},
    {"Fader", false, kDebugNoFastSlot},
};

}  // namespace

const TEDebugChannelDef* GetDefaultDebugChannels(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kDefaultChannels / sizeof kDefaultChannels[0]);
  return kDefaultChannels;
}

void AddDebugChannel(const char* name, bool enabled, int32_t fastSlot) {
  if (!name) return;
  ChannelTable& table = Channels();
  const bool hasSlot = fastSlot >= 0 && fastSlot < kDebugFastSlots;
  const TEDebugChannel entry{enabled ? kDebugChannelEnabled : kDebugChannelDisabled,
                             hasSlot ? fastSlot : kDebugNoFastSlot, 0};
  table.lock.Enter();
  {
    TEHeapScopeGuard runtimeHeap(nullptr);
    // A new name gets a null pointer here, which tells a first entry from a replacement. A
    // replacement keeps the key as first spelt, and ListDebugChannels shows that spelling.
    const TEDebugChannel*& slot = table.channels[name];
    if (slot) table.replaced.push_back(slot);
    slot = new TEDebugChannel(entry);
  }
  // A slot holds a state but no name, so if two channels claim the same slot, the one added last
  // decides its value.
  if (hasSlot) table.slots[fastSlot].store(entry.state, std::memory_order_relaxed);
  table.lock.Leave();
}

void ConfigureDebugChannels(const TEDebugChannelDef* list, int32_t count) {
  // A null list leaves just the three channels below. They are added last and so win over list
  // entries of the same name.
  for (int32_t i = 0; list && i < count; ++i)
    AddDebugChannel(list[i].name, list[i].enabled, list[i].fastSlot);
  AddDebugChannel("ERROR", true, kDebugNoFastSlot);
  AddDebugChannel("WARNING", true, kDebugNoFastSlot);
  AddDebugChannel("INFO", true, kDebugNoFastSlot);
  // Set once the table is filled; until then ChannelPasses lets everything through. The release
  // store pairs with the acquire load in AreDebugChannelsConfigured, so a thread that sees the
  // flag also sees the entries.
  Channels().configured.store(true, std::memory_order_release);
}

bool AreDebugChannelsConfigured() { return Channels().configured.load(std::memory_order_acquire); }

const TEDebugChannel* FindDebugChannel(const char* name) {
  if (!name) return nullptr;
  ChannelTable& table = Channels();
  const std::string key(name);
  table.lock.Enter();
  const auto found = table.channels.find(key);
  const TEDebugChannel* entry = found == table.channels.end() ? nullptr : found->second;
  table.lock.Leave();
  return entry;
}

int32_t GetDebugChannelSlotState(int32_t slot) {
  if (slot < 0 || slot >= kDebugFastSlots) return 0;
  return Channels().slots[slot].load(std::memory_order_relaxed);
}

void ListDebugChannels() {
  int32_t maxLength;
  {
    DebugLock lock;
    maxLength = lock.state().queue.maxLength;
  }
  // A list too long for one message continues in further messages, each cut
  // between two names. They are posted after the table's lock is left, so that
  // the debug lock is never taken inside it.
  static const char kHeader[] = "Available Debug Channels:\n";
  std::vector<TEString> texts(1);
  texts.back().Assign(kHeader);
  int64_t length = static_cast<int64_t>(sizeof kHeader) - 1;
  ChannelTable& table = Channels();
  table.lock.Enter();
  for (const auto& [name, entry] : table.channels) {
    const int64_t added = static_cast<int64_t>(name.size()) + 2;
    // The extra 1 is the terminating zero, and Push refuses a length equal to the limit. At length
    // 1010 and limit 1024 a name of 10 characters still fits (1010 + 12 + 1 = 1023), while one of
    // 11 opens a new message. Testing length > 0 avoids leaving an empty text before a very long
    // name.
    if (maxLength > 0 && length > 0 && length + added + 1 >= maxLength) {
      texts.emplace_back();
      length = 0;
    }
    texts.back().AppendCString(name.c_str());
    texts.back().AppendCString("  ");
    length += added;
  }
  table.lock.Leave();
  for (const TEString& text : texts) {
    if (!text.IsEmpty()) DebugWrite(kDebugInfo, text.CStr());
  }
}

void ClearDebugChannels() {
  ChannelTable& table = Channels();
  table.lock.Enter();
  // Cleared first, so channel tests that start from now on pass without a look-up in the table
  // being emptied.
  table.configured.store(false, std::memory_order_release);
  {
    TEHeapScopeGuard runtimeHeap(nullptr);
    // An entry is either current or in the replaced list, so each is deleted once. No pointer from
    // FindDebugChannel may be in use any longer.
    for (const auto& [name, entry] : table.channels) delete entry;
    for (const TEDebugChannel* entry : table.replaced) delete entry;
    table.channels.clear();
    table.replaced.clear();
  }
  for (auto& slot : table.slots) slot.store(0, std::memory_order_relaxed);
  table.lock.Leave();
}

HRESULT DebugChannelWrite(const char* channel, const char* text) {
  if (ChannelPasses(channel)) DebugWrite(kDebugInfo, text);
  return S_OK;
}

HRESULT DebugChannelPrintf(const char* channel, const char* format, int32_t level, ...) {
  // Tested before formatting, so a disabled channel costs a look-up but no vsnprintf.
  if (!ChannelPasses(channel)) return S_OK;
  va_list arguments;
  va_start(arguments, level);
  DebugVPrintf(format, level, arguments);
  va_end(arguments);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Debug output streams

void TEDebugStreamBase::VPrintf(const char* format, va_list arguments) {
  if (!format) return;
  char buffer[kFormatBufferSize];
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  buffer[kFormatBufferSize - 1] = '\0';
  WriteText(buffer);
}

void TEDebugStreamBase::Printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  VPrintf(format, arguments);
  va_end(arguments);
}

void TESTDOutDebugStream::WriteText(const char* text) {
  if (!text) return;
  plat::DebugOutput(text);
  std::fputs(text, stdout);
}

// --- File debug stream -------------------------------------------------------

namespace {

void FreeTextQueue(TEDebugTextQueue* queue) {
  while (TEDebugTextQueue::Node* node = queue->head) {
    queue->head = node->next;
    ThreadHeapFree(node);
  }
  queue->tail = nullptr;
  queue->count = 0;
}

}  // namespace

// The writer keeps pointers to the other three members. They are declared before it and so
// destroyed after it; that order has to stay.
TEFileDebugStream::TEFileDebugStream() : writer_(&queue_, &lock_, &heap_) { heap_.CreateDefault(); }

TEFileDebugStream::~TEFileDebugStream() {
  // The writer must have ended before the queue is emptied. Texts still found here were queued
  // while it was ending.
  writer_.StopAndWait();
  lock_.Enter();
  FreeTextQueue(&queue_);
  lock_.Leave();
}

void TEFileDebugStream::WriteText(const char* text) {
  if (!text) return;
  TESTDOutDebugStream::WriteText(text);
  if (!writer_.IsRunning()) return;
  // Queued even while the writer drains: the lock orders the two, and a text
  // skipped here would never reach the file.
  const size_t length = std::strlen(text);
  TEDebugTextQueue::Node* node;
  {
    // The allocation happens outside lock_, so this heap has to stand use by posting threads and
    // the writer at the same time.
    TEHeapScopeGuard streamHeap(&heap_);
    // Room for the link, the text and its zero: with the text at offset 8, a text of 3 characters
    // takes 8 + 3 + 1 = 12 bytes.
    node = static_cast<TEDebugTextQueue::Node*>(
        ThreadHeapAlloc(offsetof(TEDebugTextQueue::Node, text) + length + 1));
  }
  if (!node) return;
  node->next = nullptr;
  std::memcpy(node->text, text, length + 1);
  lock_.Enter();
  if (queue_.tail)
    queue_.tail->next = node;
  else
    queue_.head = node;
  queue_.tail = node;
  ++queue_.count;
  lock_.Leave();
}

void TEFileDebugStream::Flush() {
  if (!writer_.IsRunning()) return;
  // The wait below also ends when the writer stops, since a stopped writer no longer clears the
  // request. Otherwise it lasts until the writer's next pass, which may be 50 ms or more away.
  writer_.RequestFlush();
  while (writer_.IsFlushRequested() && writer_.IsRunning()) plat::SleepMs(15);
}

int32_t TEFileDebugStream::GetQueuedCount() {
  lock_.Enter();
  const int32_t count = queue_.count;
  lock_.Leave();
  return count;
}

TEFileDebugStreamThread::TEFileDebugStreamThread(TEDebugTextQueue* queue, TECriticalSection* lock,
                                                 TEHeap* heap)
    : queue_(queue), lock_(lock), heap_(heap) {}

// Run works on members of this class, so the thread has to end before they are destroyed; the base
// destructor would come too late.
TEFileDebugStreamThread::~TEFileDebugStreamThread() { StopAndWait(); }

// At 09:05:07 a newline becomes 12 characters, the line break and [09:05:07], with the following
// text right after the bracket. Text before the first newline gets no stamp in this call.
void TEFileDebugStreamThread::StampLines(const char* pending, const plat::SystemTime& time, TEString& out) {
  if (!pending) return;
  char stamp[48];
  const int stampLength =
      std::snprintf(stamp, sizeof stamp, "\r\n[%02d:%02d:%02d]", time.hour, time.minute, time.second);
  const char* start = pending;
  while (const char* newline = std::strchr(start, '\n')) {
    out.AppendN(start, static_cast<int32_t>(newline - start));
    out.AppendN(stamp, stampLength);
    start = newline + 1;
  }
  out.AppendCString(start);
}

// Takes the whole list under the lock, but stamps and writes after leaving it, so posting threads
// do not wait for the disk.
void TEFileDebugStreamThread::WritePass() {
  draining_.store(true, std::memory_order_release);
  lock_->Enter();
  while (TEDebugTextQueue::Node* node = queue_->head) {
    queue_->head = node->next;
    pending_.AppendCString(node->text);
    ThreadHeapFree(node);
  }
  // The tail still points at a node freed above, and the next WriteText would link its node to
  // that memory.
  queue_->tail = nullptr;
  queue_->count = 0;
  lock_->Leave();
  draining_.store(false, std::memory_order_release);

  if (!pending_.IsEmpty()) {
    StampLines(pending_.CStr(), time_, output_);
    pending_.Assign("");
  }
  if (!output_.IsEmpty()) {
    if (file_ != plat::kInvalidFile) {
      plat::WriteFile(file_, output_.CStr(), static_cast<uint32_t>(output_.Length()), nullptr);
    }
    output_.Assign("");
  }
}

int32_t TEFileDebugStreamThread::Run() {
  TEHeapScope scope;
  // The pending and output strings are filled and cleared inside this scope, with the stream's
  // heap installed for both.
  BeginHeapScope(&scope, heap_);
  SetThreadName("File debug stream thread");
  // Read once before the first pass, so that early lines carry the real time.
  plat::GetSystemTimeUtc(&time_);
  // The clock is read again after 20 passes of about 50 ms, so a stamp can be about a second old.
  int32_t countdown = 20;
  while (!IsStopRequested()) {
    WritePass();
    // Handled after the pass, so that the flush covers what the pass has written. The request is
    // cleared even without a file, because Flush is waiting for that.
    if (IsFlushRequested()) {
      if (file_ != plat::kInvalidFile) plat::FlushFileBuffers(file_);
      flushRequested_.store(false, std::memory_order_release);
    }
    if (--countdown == 0) {
      plat::GetSystemTimeUtc(&time_);
      countdown = 20;
    }
    plat::SleepMs(50);
  }
  // Texts queued during the last sleep still go out.
  WritePass();
  if (file_ != plat::kInvalidFile) {
    plat::CloseFile(file_);
    file_ = plat::kInvalidFile;
  }
  lock_->Enter();
  FreeTextQueue(queue_);
  lock_->Leave();
  output_.Clear();
  pending_.Clear();
  EndHeapScope(&scope);
  return 0;
}

// --- Installed stream ----------------------------------------------------------

namespace {

TEDebugStreamBase* g_debugStream = nullptr;

// A stream that could not be created leaves the installed one in place.
void Install(TEDebugStreamBase* stream) {
  if (!stream) return;
  // Takes ownership of the new stream, which already exists when the old one is deleted. Pointers
  // that GetDebugStream gave out for the old one end here, and as no lock is held, no other thread
  // may be using it.
  delete g_debugStream;
  g_debugStream = stream;
}

}  // namespace

void InstallStdOutDebugStream() { Install(new TESTDOutDebugStream); }
void InstallFileDebugStream() { Install(new TEFileDebugStream); }
void InstallNullDebugStream() { Install(new TENullDebugStream); }
TEDebugStreamBase* GetDebugStream() { return g_debugStream; }
void DeleteDebugStream() {
  delete g_debugStream;
  // Set to null so that a second call or a later install does not delete the same stream again.
  g_debugStream = nullptr;
}
