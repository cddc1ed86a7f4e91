// Messages that travel in bit buffers. TKZNetCommandMessage carries one local
// player's client commands for one tick frame, with the frame's seed, the
// sender's state checksum and its tick-duration estimate. Wire form, fields
// packed one after the other (TKZNetBitBuffer's bit order):
//
//   flags          8 bits   always
//   tick number   19 bits   always (its low 19 bits)
//   command list            when has commands (WriteCommandList)
//   seed          16 bits   when has seed
//   duration      10 bits   when has duration: whole milliseconds, at most 1000
//   checksum      32 bits   when has checksum
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "kz/Core/KZSimulation.h"

class TKZNetBitBuffer;

class TKZNetMessage : public TEObject {
  TE_CLASS_INFO(TKZNetMessage, TEObject, 0x400A053)

 public:
  // Appends the message's wire form; the base has none.
  virtual HRESULT WriteToBitBuffer(TKZNetBitBuffer* buffer);
  // Fills the message from the wire form at the buffer's read position.
  virtual HRESULT ReadFromBitBuffer(TKZNetBitBuffer* buffer);
};

class TKZNetCommandMessage : public TKZNetMessage {
  TE_CLASS_INFO(TKZNetCommandMessage, TKZNetMessage, 0x400A054)

 public:
  // Flag bits.
  static constexpr uint32_t kHasCommands = 0x01;
  static constexpr uint32_t kHasSeed = 0x02;
  static constexpr uint32_t kHasChecksum = 0x04;
  static constexpr uint32_t kHasDuration = 0x10;
  // Tick numbers must stay below 2^19; the reader's width is that of the
  // bound 512,000.
  static constexpr int32_t kTickNumberBound = 512000;
  // The duration travels in whole milliseconds, at most this many.
  static constexpr int32_t kMaxDurationMs = 1000;

  // Removes the empty entries of the command list when it is sent, then
  // appends the wire form. E_FAIL, logged, with nothing appended, when the
  // list holds more commands than a count can carry (63) or a command whose
  // class is not in the command class table (its index would name another
  // class on the peer).
  HRESULT WriteToBitBuffer(TKZNetBitBuffer* buffer) override;
  // An empty buffer leaves the message as it is (S_OK). Otherwise the message
  // is replaced by the decoded one, or, when the data is refused, left as it
  // was and E_FAIL returned (logged): a field passing the end of the bits, a
  // string or byte run longer than the bits left, a class index without an
  // entry or without a registered client-command class, a class whose default
  // flags do not mark it networked, or a command refusing its own fields. The
  // three floats stay on the sending station: a decoded message has them 0.
  HRESULT ReadFromBitBuffer(TKZNetBitBuffer* buffer) override;

  uint32_t flags = 0;
  int32_t tickNumber = 0;
  TKZClientCommandList commands;
  float floats[3] = {0.0f, 0.0f, 0.0f};
  uint16_t seed = 0;
  uint32_t stateChecksum = 0;
  int64_t durationEstimate = 0;  // microseconds
};
