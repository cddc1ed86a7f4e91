/*
 * Carries work and reports between threads as archived bytes in three rings, each guarded by its
 * own lock. Commands are posted as objects with their class, popped one at a time and re-created
 * for the caller, with a work event that follows whether the command ring holds anything. Thread
 * messages are archived without their class, so the kind stored beside the bytes selects the type
 * to rebuild when the main thread drains them. Core messages first change the main-thread state
 * and then go to the registered handlers. View messages are raw bytes passed to a callback given
 * at drain time.
 */
#include "kz/Core/KZCoreMessage.h"

#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"

// ---------------------------------------------------------------------------
// Thread messages.

void TKZCoreMessage::SerializeFields(TEStorageStream* stream) {
  // The payload is archived with the message, so a handler receives an object rebuilt from bytes,
  // never the poster's own instance.
  stream->SerializeInt(code, 20);
  stream->SerializeInt(value, 21);
  stream->SerializeInt(extra, 22);
  stream->SerializeObject(payload, this, 23);
}

void TKZDebugTM::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(text, 20);
  // The size is spelled out as 4 bytes here, so a change to the field's type must be matched in
  // this call.
  stream->SerializeBytes(&level, 4, 21, "i");
}

void TKZStatusTM::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&status, 4, 20, "i");
  stream->SerializeFloat(value, 21);
}

void TKZActivityChangedTM::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&activity, 4, 20, "i");
}

// ---------------------------------------------------------------------------
// Rings.

namespace {

// Why a push failed, for the drop log line.
const char* RefusalReason(const TKZCommandRing& ring, int32_t length) {
  // Reads the ring's count, so call it while still holding the lock under which the push failed. A
  // ring with no entry capacity also reports "ring full". A payload equal to the limit counts as
  // too large: with a limit of 100, 99 bytes pass this test and 100 do not.
  if (ring.entryCapacity <= 0 || ring.GetCount() >= ring.entryCapacity) return "ring full";
  if (length >= ring.payloadLimit) return "payload too large";
  return "no contiguous space";
}

// Drains a ring in batches: each hold of its lock copies out what is queued
// (as much as the buffers take); `handle` then runs for each entry in order
// after the lock is left, so it may post to the same ring (a length of -1
// marks a damaged entry, which was dropped). Returns once a hold finds the
// ring empty.
using DrainFn = void (*)(void* context, int32_t command, const uint8_t* payload, int32_t length);
void DrainRing(TKZCommandRing& ring, TECriticalSection& lock, DrainFn handle, void* context) {
  TKZCommandRingEntry taken[TKZCoreRings::kDrainEntries];
  alignas(8) uint8_t buffer[TKZCoreRings::kDrainBytes];
  for (;;) {
    int32_t count;
    {
      TECriticalSectionGuard guard(lock);
      count = ring.PopBatch(taken, TKZCoreRings::kDrainEntries, buffer, TKZCoreRings::kDrainBytes);
    }
    // Entries that a handler posted to this ring during the last batch are picked up by another
    // pass, so the drain ends only when nothing new was added. A handler that posts again on every
    // call would keep this loop running.
    if (count == 0) return;
    for (int32_t i = 0; i < count; ++i) handle(context, taken[i].command, buffer + taken[i].offset, taken[i].length);
  }
}

}  // namespace

TKZCoreRings::TKZCoreRings() {
  commandRing_.SetUp(kCommandRingEntries, kCommandRingBytes, kCommandRingLimit);
  messageRing_.SetUp(kMessageRingEntries, kMessageRingBytes, kMessageRingLimit);
}

TKZCoreRings::~TKZCoreRings() {
  // Queued commands and messages are freed unread with the rings.
  ThreadHeapFree(handlers_);
  handlers_ = nullptr;
}

// The view ring is not set up by the constructor, so this call has to come before view messages
// can be queued. The result tells the caller whether the set-up succeeded.
HRESULT TKZCoreRings::SetUpViewRing() {
  TECriticalSectionGuard guard(viewLock_);
  return viewRing_.SetUp(kViewRingEntries, kViewRingBytes, kViewRingLimit);
}

// Archives the object before taking the lock, so a slow serialization does not hold up other
// posters or the consumer. Null data is allowed and queues a zero-length payload, which PopCommand
// turns into an empty reference. The completion event is touched only on failure: a refused
// command will never run, so a waiter would otherwise block until its time-out.
HRESULT TKZCoreRings::PostCommand(int32_t number, TEObject* data, TEThreadEvent* completion) {
  TEMemoryStream archive;
  if (data) {
    TERef held(data);
    if (Failed(WriteObjectWithClassToStream(&archive, held))) {
      DebugPrintf("Core command %d dropped: its data could not be archived", kDebugError, number);
      if (completion) completion->Set();
      return E_FAIL;
    }
  }
  const int32_t length = archive.GetSize();
  HRESULT result;
  const char* reason = nullptr;
  {
    // Push and event change under one lock. If the event were set outside it, PopCommand could
    // find the ring empty, a post could slip in, and the following reset would wipe out its
    // wake-up, leaving a command queued with nobody woken.
    TECriticalSectionGuard guard(commandLock_);
    result = commandRing_.Push(number, archive.GetBuffer(), length);
    if (Succeeded(result))
      workEvent_.Set();
    else
      reason = RefusalReason(commandRing_, length);
  }
  if (Failed(result)) {
    DebugPrintf("Core command %d (%d bytes) dropped: %s", kDebugError, number, length, reason);
    if (completion) completion->Set();
  }
  return result;
}

// Takes the oldest command; E_FAIL means only that the ring was empty. S_OK means an entry was
// removed, not that it was intact: a damaged entry gives number 0 and empty data, while data that
// cannot be re-created gives the real number with empty data. Callers must therefore check the
// data before using it.
HRESULT TKZCoreRings::PopCommand(int32_t* number, TERef& data) {
  data.ReleaseRef();
  int32_t command = 0;
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  TECriticalSectionGuard guard(commandLock_);
  if (commandRing_.IsEmpty()) {
    workEvent_.Reset();
    return E_FAIL;
  }
  const bool valid = commandRing_.Front(&command, &payload, &length);
  if (number) *number = valid ? command : 0;
  if (valid && length > 0) {
    // The object is read straight from the ring's storage, so the lock stays held and the entry is
    // popped only afterwards; popping first would let a new push overwrite the bytes being read.
    TEDataReadStream stream(payload, length);
    if (Failed(ReadObjectWithClassFromStream(data, &stream)) || !data) {
      data.ReleaseRef();
      DebugPrintf("Core command %d: its data could not be re-created", kDebugError, command);
    }
  } else if (!valid) {
    DebugPrintf("Core command ring entry out of bounds; dropped", kDebugError);
  }
  commandRing_.Pop();
  // Resets only when the last entry is gone, so a consumer that stops early still finds the event
  // set for the rest.
  if (commandRing_.IsEmpty()) workEvent_.Reset();
  return S_OK;
}

HRESULT TKZCoreRings::PushMessage(int32_t kind, const void* bytes, int32_t length) {
  HRESULT result;
  const char* reason = nullptr;
  {
    TECriticalSectionGuard guard(messageLock_);
    result = messageRing_.Push(kind, bytes, length);
    if (Failed(result)) reason = RefusalReason(messageRing_, length);
  }
  if (Failed(result))
    DebugPrintf("Thread message of kind %d (%d bytes) dropped: %s", kDebugError, kind, length, reason);
  return result;
}

HRESULT TKZCoreRings::PostThreadMessage(int32_t kind, TEObject* message) {
  TEMemoryStream archive;
  if (!message || Failed(WriteObjectToStream(message, &archive))) {
    DebugPrintf("Thread message of kind %d dropped: it could not be archived", kDebugError, kind);
    return E_FAIL;
  }
  return PushMessage(kind, archive.GetBuffer(), archive.GetSize());
}

HRESULT TKZCoreRings::PostMessageToMainThread(TKZCoreMessage* message) {
  return PostThreadMessage(kThreadMessageCore, message);
}

HRESULT TKZCoreRings::PostStatus(int32_t code) {
  TERef message;
  message.Adopt(new TKZCoreMessage(code));
  return PostMessageToMainThread(static_cast<TKZCoreMessage*>(message.Get()));
}

// The level is fixed to kDebugError, whatever the text. The text is archived before this returns,
// and the main thread writes it out when it drains the ring.
HRESULT TKZCoreRings::PostDebugText(const char* text) {
  TERef held;
  TKZDebugTM* message = new TKZDebugTM;
  held.Adopt(message);
  message->text = text;
  message->level = kDebugError;
  return PostThreadMessage(kThreadMessageDebug, message);
}

void TKZCoreRings::SetActivity(int32_t activity) {
  // The atomic exchange both stores the new value and yields the old one, so repeats post nothing,
  // and of two threads setting the same new value just one posts. Starting from 0, the calls 2, 2,
  // 3 produce two messages.
  if (activity_.exchange(activity, std::memory_order_relaxed) == activity) return;
  TERef held;
  TKZActivityChangedTM* message = new TKZActivityChangedTM;
  held.Adopt(message);
  message->activity = activity;
  PostThreadMessage(kThreadMessageActivityChanged, message);
}

// Runs before the handlers, so they already see the new flags and map names.
void TKZCoreRings::ApplyMainThreadEffect(const TKZCoreMessage* message) {
  switch (message->code) {
    case kCoreStatusActivityChanged:
      mainThreadActivity_ = message->value;
      break;
    case kCoreStatusMapActivated:
      coreFlags_ |= kCoreFlagMapActive;
      break;
    case kCoreStatusMapDeactivated:
      coreFlags_ &= ~kCoreFlagMapActive;
      break;
    case kCoreStatusMapCreated:
      coreFlags_ |= kCoreFlagWorldExists;
      break;
    case kCoreStatusMapLoaded:
      // The name moves from loading to loaded, leaving the loading name empty. Closing the world
      // later clears only the flag, so the loaded name keeps its last value.
      loadedMapName_ = loadingMapName_;
      loadingMapName_.Clear();
      coreFlags_ |= kCoreFlagWorldExists;
      break;
    case kCoreStatusWorldClosed:
      coreFlags_ &= ~kCoreFlagWorldExists;
      break;
    case kCoreStatusCoreResourcesLoaded:
      coreFlags_ |= kCoreFlagResourcesLoaded;
      break;
    default:
      break;
  }
}

void TKZCoreRings::DispatchCoreMessage(TKZCoreMessage* message) {
  ApplyMainThreadEffect(message);
  // By index: a handler may register another one, which moves the array.
  // Handlers added meanwhile lie past `count`; removed ones keep their place
  // with a null callback until the outermost hand-out ends.
  const int32_t count = handlerCount_;
  ++dispatchDepth_;
  for (int32_t i = 0; i < count; ++i) {
    // Copied out of the array because the callback may cause a reallocation while it runs.
    const TKZCoreMessageHandler handler = handlers_[i];
    if (handler.callback) handler.callback(message, handler.context);
  }
  // Handlers can trigger a nested hand-out, whose loop shares this array. Compacting is left to
  // the outermost level because moving entries earlier would make an outer loop skip handlers or
  // run past the end.
  if (--dispatchDepth_ == 0 && removedHandlers_ > 0) CompactHandlers();
}

// Closes the gaps in place and keeps registration order: A, null, C becomes A, C with a count of
// 2.
void TKZCoreRings::CompactHandlers() {
  int32_t kept = 0;
  for (int32_t i = 0; i < handlerCount_; ++i)
    if (handlers_[i].callback) handlers_[kept++] = handlers_[i];
  handlerCount_ = kept;
  removedHandlers_ = 0;
}

void TKZCoreRings::ProcessMainThreadMessages() {
  // If a queued message could exceed the drain buffer, a batch might take nothing, and DrainRing
  // would read that count of 0 as an empty ring and leave the message stuck.
  static_assert(kDrainBytes >= kMessageRingLimit, "one message must always fit");
  DrainRing(messageRing_, messageLock_, [](void* self, int32_t kind, const uint8_t* payload, int32_t length) {
    if (length < 0)
      DebugPrintf("Thread message of kind %d out of bounds; dropped", kDebugError, kind);
    else
      static_cast<TKZCoreRings*>(self)->DispatchThreadMessage(kind, payload, length);
  }, this);
}

void TKZCoreRings::DispatchThreadMessage(int32_t kind, const uint8_t* buffer, int32_t length) {
  switch (kind) {
    case kThreadMessageCore: {
      TERef held;
      TKZCoreMessage* message = new TKZCoreMessage;
      held.Adopt(message);
      // A zero-length message is not treated as damaged; it is handed out with the fields its
      // constructor gave it.
      if (length > 0 && Failed(ReadObjectFromMemory(message, buffer, length))) {
        DebugPrintf("Core message damaged; dropped", kDebugError);
        break;
      }
      DispatchCoreMessage(message);
      break;
    }
    case kThreadMessageDebug: {
      TERef held;
      TKZDebugTM* message = new TKZDebugTM;
      held.Adopt(message);
      if (length > 0 && Succeeded(ReadObjectFromMemory(message, buffer, length)))
        DebugWrite(message->level, message->text.CStr());
      break;
    }
    case kThreadMessageStatus: {
      TERef held;
      TKZStatusTM* message = new TKZStatusTM;
      held.Adopt(message);
      if (length > 0) ReadObjectFromMemory(message, buffer, length);
      break;
    }
    case kThreadMessageActivityChanged: {
      TERef held;
      TKZActivityChangedTM* message = new TKZActivityChangedTM;
      held.Adopt(message);
      if (length > 0 && Failed(ReadObjectFromMemory(message, buffer, length))) {
        DebugPrintf("Activity message damaged; dropped", kDebugError);
        break;
      }
      TERef coreHeld;
      // Rewrapped as a core message, so an activity change updates the main-thread state and
      // reaches the handlers by the same path as other statuses.
      TKZCoreMessage* core = new TKZCoreMessage(kCoreStatusActivityChanged, message->activity);
      coreHeld.Adopt(core);
      DispatchCoreMessage(core);
      break;
    }
    default:
      break;  // unknown kinds are popped and ignored
  }
}

HRESULT TKZCoreRings::AddMessageHandler(TKZCoreMessageHandlerFn callback, void* context) {
  // Null is refused because a null callback marks a removed slot. The same callback and context
  // may be added twice and is then called twice.
  if (!callback) return E_FAIL;
  if (handlerCount_ == handlerCapacity_) {
    const int32_t capacity = TEGrowCapacity(handlerCapacity_);
    void* block = ThreadHeapRealloc(handlers_, static_cast<size_t>(capacity) * sizeof(TKZCoreMessageHandler));
    // On failure the old array, count and capacity are untouched, so existing handlers keep
    // working.
    if (!block) return E_FAIL;
    handlers_ = static_cast<TKZCoreMessageHandler*>(block);
    handlerCapacity_ = capacity;
  }
  handlers_[handlerCount_++] = {context, callback};
  return S_OK;
}

bool TKZCoreRings::RemoveMessageHandler(TKZCoreMessageHandlerFn callback, void* context) {
  // Searches from the end, so when a pair was registered more than once the latest registration
  // goes first, one per call.
  for (int32_t i = handlerCount_ - 1; i >= 0; --i) {
    if (handlers_[i].callback != callback || handlers_[i].context != context) continue;
    if (dispatchDepth_ > 0) {
      // Within a hand-out the slot is only blanked, so indexes stay valid for the running loops,
      // and a handler removed before its turn is no longer called.
      handlers_[i].callback = nullptr;
      ++removedHandlers_;
      return true;
    }
    // Shifts the later entries down by one to keep the order: with 4 handlers and i = 1, two
    // entries move.
    std::memmove(handlers_ + i, handlers_ + i + 1,
                 static_cast<size_t>(handlerCount_ - i - 1) * sizeof(*handlers_));
    --handlerCount_;
    return true;
  }
  return false;
}

HRESULT TKZCoreRings::PostViewMessage(int32_t type, const void* payload, int32_t length) {
  HRESULT result;
  const char* reason = nullptr;
  {
    TECriticalSectionGuard guard(viewLock_);
    result = viewRing_.Push(type, payload, length);
    if (Failed(result)) reason = RefusalReason(viewRing_, length);
  }
  if (Failed(result))
    DebugPrintf("View message of type %d (%d bytes) dropped: %s", kDebugError, type, length, reason);
  return result;
}

// A null handler still empties the ring and discards the messages. An empty message reaches the
// handler with a null payload.
void TKZCoreRings::ProcessViewMessages(TKZViewMessageFn handler, void* context) {
  static_assert(kDrainBytes >= kViewRingLimit, "one view message must always fit");
  // DrainRing takes a plain function pointer, so the lambda cannot capture; the handler and its
  // context travel through this local, which outlives the drain because DrainRing finishes before
  // returning.
  struct Target {
    TKZViewMessageFn handler;
    void* context;
  } target{handler, context};
  DrainRing(viewRing_, viewLock_, [](void* raw, int32_t type, const uint8_t* payload, int32_t length) {
    const Target* t = static_cast<const Target*>(raw);
    if (length < 0)
      DebugPrintf("View message of type %d out of bounds; dropped", kDebugError, type);
    else if (t->handler)
      t->handler(t->context, type, length > 0 ? payload : nullptr, length);
  }, &target);
}
