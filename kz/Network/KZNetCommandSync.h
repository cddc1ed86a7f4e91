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
#include "platform/NetworkKitObjects.h"

class TKZNetCommandSync;

// Messages in arrival order, kept back to back in one byte buffer that keeps
// its capacity: filing and taking messages step after step allocates nothing
// once the buffers have grown.
class TKZNetMessageQueue {
 public:
  using Bytes = std::vector<uint8_t>;

  void push_back(const uint8_t* bytes, size_t count) {
    const size_t end = used_ + count;
    if (end > bytes_.size()) Grow(end);
    if (count > 0) std::memcpy(bytes_.data() + used_, bytes, count);
    used_ = end;
    ends_.push_back(end);
  }
  void push_back(const Bytes& bytes) { push_back(bytes.data(), bytes.size()); }
  // Appends every message of the other queue, in its order.
  void Append(const TKZNetMessageQueue& other);
  void pop_front() {
    if (empty()) return;
    if (++head_ == ends_.size()) {
      clear();
      return;
    }
    if (head_ >= 64 && head_ * 2 >= ends_.size()) Compact();
  }
  void clear();
  size_t size() const { return ends_.size() - head_; }
  bool empty() const { return head_ == ends_.size(); }
  // The i-th message from the oldest: its bytes and count (valid until the
  // queue changes), or a copy.
  const uint8_t* Data(size_t i) const { return bytes_.data() + Begin(head_ + i); }
  size_t Size(size_t i) const { return ends_[head_ + i] - Begin(head_ + i); }
  Bytes Copy(size_t i) const { return Bytes(Data(i), Data(i) + Size(i)); }
  Bytes front() const { return Copy(0); }
  bool operator==(const TKZNetMessageQueue& other) const;
  bool operator!=(const TKZNetMessageQueue& other) const { return !(*this == other); }

 private:
  size_t Begin(size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }
  // Drops the taken messages' bytes.
  void Compact();
  // Room for `end` bytes in all (the storage at least doubles).
  void Grow(size_t end);

  // The storage only grows: the bytes in use are the first `used_`, the rest
  // is room, so a message is filed with one copy and no zero-fill.
  Bytes bytes_;
  size_t used_ = 0;
  std::vector<size_t> ends_;  // end of each message in bytes_
  size_t head_ = 0;           // the oldest message not yet taken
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
  // holds kMaxMessagesPerStep messages.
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
