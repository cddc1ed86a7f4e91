/*
 * Packs one tick's commands, seed, duration and checksum into a bit buffer and unpacks them again,
 * the flags telling which optional fields are present. Writer and reader must visit the fields in
 * the same order and with the same widths, as nothing in the bits marks where a field starts. The
 * writer checks the command list before the first bit goes out, and the reader decodes into locals
 * before it touches the message.
 */
#include "kz/Network/KZNetMessage.h"

#include "base/System/EDebug.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetStorageStream.h"

namespace {

constexpr int32_t kFlagBits = 8;
constexpr int32_t kSeedBits = 16;
constexpr int32_t kChecksumBits = 32;

}  // namespace

HRESULT TKZNetMessage::WriteToBitBuffer(TKZNetBitBuffer*) { return S_OK; }
HRESULT TKZNetMessage::ReadFromBitBuffer(TKZNetBitBuffer*) { return S_OK; }

HRESULT TKZNetCommandMessage::WriteToBitBuffer(TKZNetBitBuffer* buffer) {
  if (!buffer) return E_FAIL;
  const bool hasCommands = (flags & kHasCommands) != 0;
  if (hasCommands) {
    // Must come first: the checks below call through the entries without testing them for null,
    // and null entries should not count towards the limit.
    commands.RemoveNulls();
    if (commands.GetCount() > kMaxNetCommandListCount) {
      DebugPrintf("Network command message for tick %d refused: %d commands (at most %d travel)", kDebugError,
                  tickNumber, commands.GetCount(), kMaxNetCommandListCount);
      return E_FAIL;
    }
    for (int32_t i = 0; i < commands.GetCount(); ++i) {
      const uint32_t classId = commands.GetItem(i)->GetClassId();
      if (GetNetCommandClassIndex(classId) < 0 || !commands.GetItem(i)->IsKindOf(TKZClientCommand::kClassId)) {
        DebugPrintf("Network command message for tick %d refused: class 0x%X is not a network command class",
                    kDebugError, tickNumber, classId);
        return E_FAIL;
      }
    }
  }

  buffer->WriteValue(flags & 0xFF, kFlagBits);
  // This is 19 bits wide, as 512,000 lies between 2^18 (262,144) and 2^19 (524,288). A tick of
  // 524,288 would arrive as 0.
  buffer->WriteValue(static_cast<uint32_t>(tickNumber), TKZNetBitBuffer::BitsForRange(kTickNumberBound, 0));
  if (hasCommands) {
    TKZNetBitBufferStream stream(buffer, kStorageModeWrite);
    WriteCommandList(&commands, &stream);
  }
  if (flags & kHasSeed) buffer->WriteValue(seed, kSeedBits);
  if (flags & kHasDuration) {
    int64_t milliseconds = durationEstimate / 1000;
    // The unsigned comparison also catches negative estimates: -5,000 microseconds gives -5, which
    // compares as 4,294,967,291 and is cut to 1000. An ordinary 33,333 travels as 33 and is read
    // back as 33,000.
    if (static_cast<uint32_t>(milliseconds) > static_cast<uint32_t>(kMaxDurationMs)) milliseconds = kMaxDurationMs;
    buffer->WriteRanged(static_cast<uint32_t>(milliseconds), kMaxDurationMs);
  }
  if (flags & kHasChecksum) buffer->WriteValue(stateChecksum, kChecksumBits);
  return S_OK;
}

HRESULT TKZNetCommandMessage::ReadFromBitBuffer(TKZNetBitBuffer* buffer) {
  if (!buffer) return E_FAIL;
  if (buffer->GetByteCount() == 0) return S_OK;

  // Everything is decoded aside and taken over only when the whole message
  // reads cleanly.
  const uint32_t newFlags = static_cast<uint32_t>(buffer->ReadValue(kFlagBits));
  const int32_t newTick = static_cast<int32_t>(buffer->ReadValue(TKZNetBitBuffer::BitsForRange(kTickNumberBound, 0)));
  TKZClientCommandList newCommands;
  // Catches an overrun in the two fixed fields before the flags can start a command list; the
  // later fields are covered by the second test below.
  bool refused = buffer->HasOverrun();
  if (!refused && (newFlags & kHasCommands)) {
    TKZNetBitBufferStream stream(buffer, kStorageModeRead);
    refused = Failed(ReadCommandList(&newCommands, &stream));
  }
  uint16_t newSeed = 0;
  int64_t newDuration = 0;
  uint32_t newChecksum = 0;
  if (!refused && (newFlags & kHasSeed)) newSeed = static_cast<uint16_t>(buffer->ReadValue(kSeedBits));
  if (!refused && (newFlags & kHasDuration)) newDuration = static_cast<int64_t>(buffer->ReadRanged(kMaxDurationMs)) * 1000;
  if (!refused && (newFlags & kHasChecksum)) newChecksum = static_cast<uint32_t>(buffer->ReadValue(kChecksumBits));
  if (refused || buffer->HasOverrun()) {
    DebugPrintf("Network command message (flags 0x%02X, tick %d) dropped: damaged or unknown data", kDebugWarning,
                newFlags, newTick);
    return E_FAIL;
  }

  flags = newFlags;
  tickNumber = newTick;
  commands.SetCount(0);
  commands.AddList(newCommands);
  floats[0] = floats[1] = floats[2] = 0.0f;
  seed = newSeed;
  durationEstimate = newDuration;
  stateChecksum = newChecksum;
  return S_OK;
}
