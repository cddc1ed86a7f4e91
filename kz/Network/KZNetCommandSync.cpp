#include "kz/Network/KZNetCommandSync.h"

#include <cstring>

#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetTools.h"
#include "platform/NetworkKit.h"

// ---------------------------------------------------------------------------
// The message queue.

void TKZNetMessageQueue::Append(const TKZNetMessageQueue& other) {
  if (other.empty()) return;
  // The other's messages lie back to back: one copy of their bytes, their
  // ends moved by the difference of the starts.
  const size_t from = other.Begin(other.head_);
  const size_t count = other.used_ - from;
  const size_t shift = used_;
  if (used_ + count > bytes_.size()) Grow(used_ + count);
  if (count > 0) std::memcpy(bytes_.data() + used_, other.bytes_.data() + from, count);
  used_ += count;
  const size_t* ends = other.ends_.data();
  for (size_t i = other.head_; i < other.ends_.size(); ++i) ends_.push_back(ends[i] - from + shift);
}

void TKZNetMessageQueue::Grow(size_t end) {
  size_t size = bytes_.size() < 128 ? 256 : bytes_.size() * 2;
  while (size < end) size *= 2;
  bytes_.resize(size);
}

// A queue that is never emptied drops the taken messages' bytes now and then
// instead of growing without end.
void TKZNetMessageQueue::Compact() {
  const size_t taken = ends_[head_ - 1];
  if (used_ > taken) std::memmove(bytes_.data(), bytes_.data() + taken, used_ - taken);
  used_ -= taken;
  ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(head_));
  for (size_t& end : ends_) end -= taken;
  head_ = 0;
}

void TKZNetMessageQueue::clear() {
  used_ = 0;
  ends_.clear();
  head_ = 0;
}

bool TKZNetMessageQueue::operator==(const TKZNetMessageQueue& other) const {
  if (size() != other.size()) return false;
  for (size_t i = 0; i < size(); ++i)
    if (Size(i) != other.Size(i) || (Size(i) && std::memcmp(Data(i), other.Data(i), Size(i)) != 0)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The dataset.

TKZNetCommandList::TKZNetCommandList() { NetTrace("TKZNetCommandList::TKZNetCommandList()"); }

TKZNetCommandList::~TKZNetCommandList() { NetTrace("TKZNetCommandList::~TKZNetCommandList()"); }

bool TKZNetCommandList::File(uint32_t step, const uint8_t* bytes, size_t count) {
  Entry& entry = GetEntry(step);
  if (entry.messages.size() >= kMaxMessagesPerStep) {
    NetTrace("CommandSync: step %u already carries %u messages, message dropped.", step,
             static_cast<unsigned>(kMaxMessagesPerStep));
    return false;
  }
  entry.used = true;
  entry.messages.push_back(bytes, count);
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
    bits.LoadFromBytes(queue.Data(0), static_cast<int32_t>(queue.Size(0)));
    queue.pop_front();
  }
  TKZNetCommandMessage* message = new TKZNetCommandMessage;
  out.Adopt(message);
  // A refused message is left as constructed: flags 0, tick 0, no commands.
  message->ReadFromBitBuffer(&bits);
}

void TKZNetCommandSync::SerializeSteps(plat::NetByteStream& stream, uint32_t first, uint32_t last) {
  // The step's value, marker and message count go out in one write; then
  // each message's count and bytes.
  for (uint32_t t = first;; ++t) {
    const TKZNetCommandList::Entry& entry = commands_.GetEntry(t);
    const bool has = entry.used && !entry.messages.empty();
    const uint8_t head[9] = {has ? uint8_t{1} : uint8_t{0},
                             0,
                             0,
                             0,
                             static_cast<uint8_t>(kStepMarker),
                             static_cast<uint8_t>(kStepMarker >> 8),
                             static_cast<uint8_t>(kStepMarker >> 16),
                             static_cast<uint8_t>(kStepMarker >> 24),
                             static_cast<uint8_t>(entry.messages.size())};
    stream.WriteBytes(head, entry.used ? 9 : 8);
    if (entry.used) {
      for (size_t i = 0; i < entry.messages.size(); ++i) {
        stream.WriteU16(static_cast<uint16_t>(entry.messages.Size(i)));
        stream.WriteBytes(entry.messages.Data(i), entry.messages.Size(i));
      }
    }
    if (t == last) break;
  }
}

bool TKZNetCommandSync::DeserializeSteps(plat::NetByteStream& stream, uint32_t first, uint32_t last) {
  if (last - first >= TKZNetCommandList::kRingSize) {
    NetTrace("CommandSync: step data for steps %u to %u refused (more than %u steps).", first, last,
             TKZNetCommandList::kRingSize);
    return false;
  }
  // Everything is read and checked before the ring takes any of it. The
  // check runs over a copy of the stream and notes where the steps and
  // messages lie; a block of a few steps and messages (every step of a
  // running match) is then filed from those notes, a larger one by reading
  // the stream a second time.
  struct Noted {
    uint32_t step;
    bool clears;  // the step's entry is cleared, else the message is filed
    const uint8_t* bytes;
    size_t size;
  };
  constexpr size_t kNotes = 16;
  Noted notes[kNotes];
  size_t noted = 0;
  bool overflow = false;
  auto note = [&](uint32_t step, bool clears, const uint8_t* bytes, size_t size) {
    if (noted < kNotes)
      notes[noted++] = Noted{step, clears, bytes, size};
    else
      overflow = true;
  };
  plat::NetByteStream check = stream;
  for (uint32_t t = first;; ++t) {
    const uint32_t value = check.ReadU32();
    const uint32_t marker = check.ReadU32();
    if (check.Failed() || marker != kStepMarker) {
      NetTrace("CommandSync: step data for steps %u to %u refused (bad marker or truncated).", first, last);
      return false;
    }
    if ((value & 1) != 0) {
      note(t, true, nullptr, 0);
      const uint8_t count = check.ReadU8();
      for (uint8_t i = 0; i < count && !check.Failed(); ++i) {
        size_t size = 0;
        const uint8_t* bytes = check.ReadBufferView(&size);
        note(t, false, bytes, size);
      }
      if (check.Failed()) {
        NetTrace("CommandSync: step data for steps %u to %u refused (message past the end).", first, last);
        return false;
      }
    }
    if (t == last) break;
  }
  if (!overflow) {
    for (size_t i = 0; i < noted; ++i) {
      if (notes[i].clears)
        commands_.ClearEntry(notes[i].step);
      else
        commands_.File(notes[i].step, notes[i].bytes, notes[i].size);
    }
    stream = check;
    return true;
  }
  for (uint32_t t = first;; ++t) {
    const uint32_t value = stream.ReadU32();
    stream.ReadU32();
    if ((value & 1) != 0) {
      commands_.ClearEntry(t);
      const uint8_t count = stream.ReadU8();
      for (uint8_t i = 0; i < count; ++i) {
        size_t size = 0;
        const uint8_t* bytes = stream.ReadBufferView(&size);
        commands_.File(t, bytes, size);
      }
    }
    if (t == last) break;
  }
  return true;
}

void TKZNetCommandSync::ExecuteStep(uint32_t step) {
  const TKZNetCommandList::Entry& entry = commands_.GetEntry(step);
  if (entry.used) commands_.ReceiveQueue().Append(entry.messages);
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
