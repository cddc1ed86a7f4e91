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
#include <deque>
#include <vector>

#include "kz/Network/KZNetPlayer.h"
#include "platform/NetworkKitObjects.h"

class TKZNetCommandSync;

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
    std::deque<Bytes> messages;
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

  std::deque<Bytes>& ReceiveQueue() { return receive_; }

  TKZNetCommandSync* owner = nullptr;
  // The declared Command buffer; the program never fills it.
  plat::NetByteBuffer command;

 private:
  Entry ring_[kRingSize];
  std::deque<Bytes> receive_;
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
