/*
 * Stores, transports and delivers encoded command messages by step. PublishCommandMessage encodes
 * a message and files it in the ring entry of the next step to send, SerializeSteps and
 * DeserializeSteps carry entries between stations, and ExecuteStep copies an entry into the
 * receive queue that HasData and ReceiveCommandMessage serve. Ring and queue share one encoded
 * form, so messages move between them without decoding. Publishing empties the receive queue, so
 * received messages must be taken before the next publish.
 */
#include "kz/Network/KZNetCommandSync.h"

#include <cstring>

#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetTools.h"
#include "platform/Network/NetworkKit.h"

// ---------------------------------------------------------------------------
// The message queue.

void TKZNetMessageQueue::Grow(size_t end) {
  // Storage of 256 bytes asked to hold 600 goes to 512 and then 1024. The resize may move the
  // bytes, so pointers from Data or Encoded must not be kept across an append.
  size_t size = bytes_.size() < 128 ? 256 : bytes_.size() * 2;
  while (size < end) size *= 2;
  bytes_.resize(size);
}

// A queue that is never emptied drops the taken messages' bytes now and then
// instead of growing without end.
void TKZNetMessageQueue::Compact() {
  std::memmove(bytes_.data(), bytes_.data() + head_, used_ - head_);
  // With head_ 300 and used_ 500, the 200 untaken bytes move to the front and used_ becomes 200.
  // It must be lowered before head_ is reset, since it depends on the old value.
  used_ -= head_;
  head_ = 0;
}

bool TKZNetMessageQueue::operator==(const TKZNetMessageQueue& other) const {
  // Only untaken messages count, so queues that differ just in leftover taken bytes are equal.
  // Matching sizes are established before memcmp reads both sides.
  return size() == other.size() && EncodedSize() == other.EncodedSize() &&
         (EncodedSize() == 0 || std::memcmp(Encoded(), other.Encoded(), EncodedSize()) == 0);
}

// ---------------------------------------------------------------------------
// The dataset.

TKZNetCommandList::TKZNetCommandList() { NetTrace("TKZNetCommandList::TKZNetCommandList()"); }

TKZNetCommandList::~TKZNetCommandList() { NetTrace("TKZNetCommandList::~TKZNetCommandList()"); }

bool TKZNetCommandList::File(uint32_t step, const uint8_t* bytes, size_t count) {
  // The slot is the step modulo 40 and holds no step number: steps 5 and 45 share slot 5. The
  // older step must have been cleared by then, or the new message would join its messages.
  Entry& entry = GetEntry(step);
  if (entry.messages.size() >= kMaxMessagesPerStep) {
    NetTrace("CommandSync: step %u already carries %u messages, message dropped.", step,
             static_cast<unsigned>(kMaxMessagesPerStep));
    return false;
  }
  if (!entry.messages.push_back(bytes, count)) {
    NetTrace("CommandSync: a message of %zu bytes is over %zu, message dropped.", count,
             TKZNetMessageQueue::kMaxMessageBytes);
    return false;
  }
  // Set only after the message is in, so a refused first message leaves the entry unused.
  entry.used = true;
  return true;
}

void TKZNetCommandList::ClearEntry(uint32_t step) {
  Entry& entry = GetEntry(step);
  if (!entry.used) return;
  entry.messages.clear();
  entry.used = false;
}

// ---------------------------------------------------------------------------
// The object.

TKZNetCommandSync::TKZNetCommandSync() {
  commands_.owner = this;
  NetTrace("TKZNetCommandSync::TKZNetCommandSync()");
}

TKZNetCommandSync::~TKZNetCommandSync() {
  NetTrace("TKZNetCommandSync::~TKZNetCommandSync()");
  // The dataset's own destructor follows and traces itself; its ring and
  // queue go with it.
}

void TKZNetCommandSync::PublishCommandMessage(TKZNetCommandMessage* message) {
  if (!message) return;
  TKZNetBitBuffer bits;
  message->WriteToBitBuffer(&bits);
  // Comes before the station check, so unread messages are dropped even when nothing is filed
  // below.
  commands_.ReceiveQueue().clear();
  plat::NetKit& kit = plat::GetNetKit();
  const uint32_t step = kit.GetNextStepToSend(GetSimulation());
  if (!IsMaster() || kit.IsRecordingSteps(GetSimulation())) return;
  commands_.File(step, bits.GetData(), static_cast<size_t>(bits.GetByteCount()));
}

bool TKZNetCommandSync::HasData() { return !commands_.ReceiveQueue().empty(); }

void TKZNetCommandSync::ReceiveCommandMessage(TERef& out) {
  TKZNetBitBuffer bits;
  TKZNetMessageQueue& queue = commands_.ReceiveQueue();
  if (!queue.empty()) {
    // The bytes are copied out before pop_front, which may reset or shift the storage they lie in.
    bits.LoadFromBytes(queue.Data(0), static_cast<int32_t>(queue.Size(0)));
    queue.pop_front();
  }
  TKZNetCommandMessage* message = new TKZNetCommandMessage;
  out.Adopt(message);
  // A refused message is left as constructed: flags 0, tick 0, no commands.
  message->ReadFromBitBuffer(&bits);
}

void TKZNetCommandSync::SerializeSteps(plat::NetByteStream& stream, uint32_t first, uint32_t last) {
  // The block is sized first and then written in place; a step's messages
  // lie in its entry in the form they travel in and go out in one copy.
  size_t size = 0;
  // The end is tested after the body, so a range ending at the highest 32-bit step still stops,
  // where a t <= last condition would hold forever.
  for (uint32_t t = first;; ++t) {
    const TKZNetCommandList::Entry& entry = commands_.GetEntry(t);
    size += 8;
    // A step with messages of 3 and 5 bytes takes 8 + 1 + (2 + 3) + (2 + 5) = 21 bytes. The
    // writing loop below must use the same condition, or it would not match the space reserved.
    if (entry.used && !entry.messages.empty()) size += 1 + entry.messages.EncodedSize();
    if (t == last) break;
  }
  uint8_t* out = stream.WriteSpace(size);
  if (!out) return;
  for (uint32_t t = first;; ++t) {
    const TKZNetCommandList::Entry& entry = commands_.GetEntry(t);
    const bool has = entry.used && !entry.messages.empty();
    out[0] = has ? 1 : 0;
    out[1] = 0;
    out[2] = 0;
    out[3] = 0;
    out[4] = static_cast<uint8_t>(kStepMarker);
    out[5] = static_cast<uint8_t>(kStepMarker >> 8);
    out[6] = static_cast<uint8_t>(kStepMarker >> 16);
    out[7] = static_cast<uint8_t>(kStepMarker >> 24);
    out += 8;
    if (has) {
      *out++ = static_cast<uint8_t>(entry.messages.size());
      std::memcpy(out, entry.messages.Encoded(), entry.messages.EncodedSize());
      out += entry.messages.EncodedSize();
    }
    if (t == last) break;
  }
}

bool TKZNetCommandSync::DeserializeSteps(plat::NetByteStream& stream, uint32_t first, uint32_t last) {
  // Steps 10 to 49 differ by 39 and pass; 10 to 50 are refused. A reversed range such as 10 to 9
  // wraps to a huge difference and is refused too. The limit also keeps the notes array within
  // bounds and gives each step its own slot.
  if (last - first >= TKZNetCommandList::kRingSize) {
    NetTrace("CommandSync: step data for steps %u to %u refused (more than %u steps).", first, last,
             TKZNetCommandList::kRingSize);
    return false;
  }
  // Everything is read and checked before the ring takes any of it: the
  // check notes where each flagged step's messages lie (the range spans at
  // most the ring's steps), then each such entry takes them in one copy.
  struct Noted {
    uint32_t step;
    uint32_t messages;
    const uint8_t* bytes;
    size_t size;
  };
  Noted notes[TKZNetCommandList::kRingSize];
  size_t noted = 0;
  const uint8_t* bytes = stream.Failed() ? nullptr : stream.Rest();
  // A failed stream counts as zero bytes, so the first marker check refuses it before load32
  // touches the null pointer.
  const size_t count = bytes ? stream.BytesLeft() : 0;
  auto load32 = [bytes](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  size_t at = 0;
  for (uint32_t t = first;; ++t) {
    if (count - at < 8 || load32(at + 4) != kStepMarker) {
      NetTrace("CommandSync: step data for steps %u to %u refused (bad marker or truncated).", first, last);
      return false;
    }
    const uint32_t value = load32(at);
    at += 8;
    if ((value & 1) != 0) {
      if (at == count) {
        NetTrace("CommandSync: step data for steps %u to %u refused (message count missing).", first, last);
        return false;
      }
      Noted& note = notes[noted++];
      note.step = t;
      note.messages = bytes[at++];
      note.bytes = bytes + at;
      for (uint32_t i = 0; i < note.messages; ++i) {
        const size_t size =
            count - at < 2 ? count : static_cast<size_t>(bytes[at]) | (static_cast<size_t>(bytes[at + 1]) << 8);
        // With fewer than 2 bytes left the size above is only a filler and the first test refuses.
        // Otherwise the subtraction cannot wrap, because at never passes count.
        if (count - at < 2 || size > count - at - 2) {
          NetTrace("CommandSync: step data for steps %u to %u refused (message past the end).", first, last);
          return false;
        }
        at += 2 + size;
      }
      note.size = static_cast<size_t>(bytes + at - note.bytes);
    }
    if (t == last) break;
  }
  for (size_t i = 0; i < noted; ++i) {
    const Noted& note = notes[i];
    // Clearing first makes a step that arrives again replace its earlier messages instead of
    // doubling them. A flagged step with a count of 0 thus ends up empty.
    commands_.ClearEntry(note.step);
    if (note.messages == 0) continue;
    TKZNetCommandList::Entry& entry = commands_.GetEntry(note.step);
    entry.messages.AppendEncoded(note.bytes, note.size, note.messages);
    entry.used = true;
  }
  // The stream moves only on success; a refused block leaves its position alone.
  stream.Skip(at);
  return true;
}

void TKZNetCommandSync::ExecuteStep(uint32_t step) {
  const TKZNetCommandList::Entry& entry = commands_.GetEntry(step);
  // The messages are copied, not moved, so the entry can still be serialized after its step has
  // run.
  if (entry.used) commands_.ReceiveQueue().Append(entry.messages);
  // Executing step 100 clears step 80, whose slot is next needed by step 120. The guard keeps the
  // first 20 steps from wrapping below zero.
  if (step >= TKZNetCommandList::kClearDistance) commands_.ClearEntry(step - TKZNetCommandList::kClearDistance);
}

const char* TKZNetCommandSync::GetDatasetName(int32_t index) {
  switch (index) {
    case 1:
      return "SyncObjectInfo";
    case 2:
      return "TKZNetCommandList";
    default:
      return "Invalid dataset index";
  }
}
