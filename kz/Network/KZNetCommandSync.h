// TKZNetCommandSync: the lock-step object that carries one participant's
// command messages from kit step to kit step. The owning station files each
// outgoing message under the step it will be sent with; the kit carries each
// step's filed messages to the duplicas; when a step executes, every station
// moves that step's messages into the receive queue its net player reads.
//
// Step data, per step (little-endian): a 32-bit value, 1 when the step has
// messages, else 0; the marker 0xDEADBEEF; when 1, a byte with the message
// count, then each message as a 16-bit byte count and its bytes.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <vector>

#include "kz/Network/KZNetPlayer.h"
#include "platform/Network/NetworkKitObjects.h"

class TKZNetCommandSync;

// Messages in arrival order, kept back to back in one byte buffer in the
// form step data carries them (a 16-bit byte count, little-endian, then the
// bytes): a step's messages go into and out of step data, and from the ring
// into the receive queue, with one copy for all of them. The buffer keeps
// its capacity: filing and taking messages step after step allocates nothing
// once it has grown.
class TKZNetMessageQueue {
 public:
  using Bytes = std::vector<uint8_t>;
  // Most bytes one message holds (its count is 16 bits).
  static constexpr size_t kMaxMessageBytes = 0xFFFF;

  // False, nothing queued, for a message over kMaxMessageBytes.
  bool push_back(const uint8_t* bytes, size_t count) {
    if (count > kMaxMessageBytes) return false;
    uint8_t* at = Room(2 + count);
    at[0] = static_cast<uint8_t>(count);
    at[1] = static_cast<uint8_t>(count >> 8);
    if (count > 0) std::memcpy(at + 2, bytes, count);
    ++count_;
    return true;
  }
  bool push_back(const Bytes& bytes) { return push_back(bytes.data(), bytes.size()); }
  // Appends every message of the other queue, in its order.
  void Append(const TKZNetMessageQueue& other) { AppendEncoded(other.Encoded(), other.EncodedSize(), other.size()); }
  // Appends `messages` messages given back to back in the queue's form,
  // `size` bytes in all (the caller has checked the form).
  void AppendEncoded(const uint8_t* bytes, size_t size, size_t messages) {
    if (size > 0) std::memcpy(Room(size), bytes, size);
    count_ += messages;
  }
  // The messages not yet taken in the queue's form, and their byte count.
  const uint8_t* Encoded() const { return bytes_.data() + head_; }
  size_t EncodedSize() const { return used_ - head_; }

  void pop_front() {
    if (empty()) return;
    if (--count_ == 0) {
      clear();
      return;
    }
    head_ += 2 + Load16(head_);
    if (head_ >= kCompactAt && head_ * 2 >= used_) Compact();
  }
  void clear() {
    used_ = 0;
    head_ = 0;
    count_ = 0;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The i-th message from the oldest: its bytes and count (valid until the
  // queue changes), or a copy. Reaching a message walks the ones before it.
  const uint8_t* Data(size_t i) const { return bytes_.data() + At(i) + 2; }
  size_t Size(size_t i) const { return Load16(At(i)); }
  Bytes Copy(size_t i) const { return Bytes(Data(i), Data(i) + Size(i)); }
  Bytes front() const { return Copy(0); }
  bool operator==(const TKZNetMessageQueue& other) const;
  bool operator!=(const TKZNetMessageQueue& other) const { return !(*this == other); }

 private:
  // Taken bytes are dropped once at least this many lie before the oldest
  // message and they are half the bytes in use.
  static constexpr size_t kCompactAt = 256;

  size_t Load16(size_t at) const { return static_cast<size_t>(bytes_[at]) | (static_cast<size_t>(bytes_[at + 1]) << 8); }
  size_t At(size_t i) const {
    size_t at = head_;
    for (; i > 0; --i) at += 2 + Load16(at);
    return at;
  }
  // `count` bytes more in use at the end: where they go.
  uint8_t* Room(size_t count) {
    const size_t end = used_ + count;
    if (end > bytes_.size()) Grow(end);
    uint8_t* at = bytes_.data() + used_;
    used_ = end;
    return at;
  }
  // Drops the taken messages' bytes.
  void Compact();
  // Room for `end` bytes in all (the storage at least doubles). Kept out of
  // line: it runs only while the buffer grows.
  [[gnu::noinline]] void Grow(size_t end);

  // The storage only grows: the bytes in use are the first `used_`, the rest
  // is room, so a message is filed with one copy and no zero-fill.
  Bytes bytes_;
  size_t used_ = 0;
  size_t head_ = 0;   // where the oldest message not yet taken begins
  size_t count_ = 0;  // messages not yet taken
};

// The object's dataset: the receive queue and the ring of 40 steps.
class TKZNetCommandList {
 public:
  static constexpr uint32_t kRingSize = 40;
  // An entry is cleared this many steps after its step executed.
  static constexpr uint32_t kClearDistance = 20;
  // Most messages one step carries (the count is one byte).
  static constexpr size_t kMaxMessagesPerStep = 255;

  using Bytes = std::vector<uint8_t>;

  struct Entry {
    bool used = false;
    TKZNetMessageQueue messages;
  };

  TKZNetCommandList();
  ~TKZNetCommandList();
  TKZNetCommandList(const TKZNetCommandList&) = delete;
  TKZNetCommandList& operator=(const TKZNetCommandList&) = delete;

  // Files the bytes under the step; false, logged, when the step already
  // holds kMaxMessagesPerStep messages or the message is over
  // TKZNetMessageQueue::kMaxMessageBytes (step data could not carry it).
  bool File(uint32_t step, const uint8_t* bytes, size_t count);
  void ClearEntry(uint32_t step);
  const Entry& GetEntry(uint32_t step) const { return ring_[step % kRingSize]; }
  Entry& GetEntry(uint32_t step) { return ring_[step % kRingSize]; }

  TKZNetMessageQueue& ReceiveQueue() { return receive_; }

  TKZNetCommandSync* owner = nullptr;
  // The declared Command buffer; the program never fills it.
  plat::NetByteBuffer command;

 private:
  Entry ring_[kRingSize];
  TKZNetMessageQueue receive_;
};

class TKZNetCommandSync : public IKZNetCommandSync, public plat::NetSyncObject {
 public:
  static constexpr uint32_t kStepMarker = 0xDEADBEEF;

  TKZNetCommandSync();
  ~TKZNetCommandSync() override;
  TKZNetCommandSync(const TKZNetCommandSync&) = delete;
  TKZNetCommandSync& operator=(const TKZNetCommandSync&) = delete;

  // --- What the net player asks ---
  // Encodes the message; empties the receive queue; on the master station
  // files the bytes under the simulation's next step to send (nothing while
  // the kit replays recorded steps).
  void PublishCommandMessage(TKZNetCommandMessage* message) override;
  bool HasData() override;
  // Takes the oldest received message (an empty message when none is left or
  // its bytes are refused).
  void ReceiveCommandMessage(TERef& out) override;

  // --- What the kit asks ---
  void SerializeSteps(plat::NetByteStream& stream, uint32_t first, uint32_t last) override;
  // Refuses the whole block, taking nothing, when a marker is not 0xDEADBEEF,
  // a count or buffer runs past the bytes, or the range spans more than the
  // ring's 40 steps.
  bool DeserializeSteps(plat::NetByteStream& stream, uint32_t first, uint32_t last) override;
  void ExecuteStep(uint32_t step) override;
  void* GetProgramObject() override { return static_cast<IKZNetCommandSync*>(this); }

  TKZNetCommandList& GetCommands() { return commands_; }

  // Dataset names by index: 1 "SyncObjectInfo", 2 "TKZNetCommandList", any
  // other "Invalid dataset index".
  static const char* GetDatasetName(int32_t index);

 private:
  TKZNetCommandList commands_;
};
