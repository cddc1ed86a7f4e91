// Command messages from a peer's command sync, filed into its player's frames
// and assembled into ticks. Input: one byte of mode (bit 0 networked), then
// messages, each a 16-bit little-endian length and that many bytes. Messages
// that do not decode are dropped; the rest are received in order (a tick
// number not above the last applied one is ignored), their seeds recorded,
// and ticks assembled while every player holds the next frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Storage/EStorageStream.h"
#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZClient.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

class FrameCommand : public TKZClientCommand {
  TE_CLASS_INFO(FrameCommand, TKZClientCommand, 0x7F0F11)

 public:
  FrameCommand() { flags = 0x5; }
  void SerializeFields(TEStorageStream* s) override { s->SerializeIntInRange(value, 0, 63, 1); }
  int32_t value = 0;
};

// Hands the decoded messages to the player, oldest first.
class FeedSync : public IKZNetCommandSync {
 public:
  void PublishCommandMessage(TKZNetCommandMessage*) override {}
  bool HasData() override { return next < messages.size(); }
  void ReceiveCommandMessage(TERef& out) override { out = messages[next++]; }
  std::vector<TERef> messages;
  size_t next = 0;
};

struct Station {
  Station() {
    StartupBaseLibrary();
    RegisterClientClasses();
    RegisterObjectClass<FrameCommand>();
    RegisterNetCommandClass(FrameCommand::kClassId);
    thread.SetUp(nullptr);
  }
  TKZNetworkControlThread thread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  static Station* station = new Station;
  TKZNetworkControlThread& thread = station->thread;
  TKZNetHeapScope heap(thread);
  TKZNetPlayerTable& players = thread.GetPlayers();
  TKZNetTickQueue& queue = *thread.GetTickQueue();

  // A fresh match with one remote player fed by the input.
  queue.Reset();
  thread.SetNetworked((data[0] & 1) != 0);
  TKZNetPlayer* remote = players.CreateRemotePlayer(nullptr);
  if (!remote) abort();
  players.AssignClientIds();
  FeedSync sync;
  remote->SetCommandSync(&sync);
  remote->SetLinkHandle(1);

  size_t offset = 1;
  while (offset + 2 <= size) {
    const size_t length = data[offset] | (static_cast<size_t>(data[offset + 1]) << 8);
    offset += 2;
    if (length > size - offset) break;
    TKZNetBitBuffer buffer;
    buffer.LoadFromBytes(data + offset, static_cast<int32_t>(length));
    offset += length;
    TERef held;
    held.Adopt(new TKZNetCommandMessage);
    if (Failed(held.As<TKZNetCommandMessage>()->ReadFromBitBuffer(&buffer))) continue;
    sync.messages.push_back(held);
    const int32_t applied = players.GetLastAppliedNumber();
    players.ReceiveNewestMessages();
    if (players.GetLastAppliedNumber() < applied) abort();
    while (queue.AssembleNextTick()) {
    }
    if (remote->GetFrameCount() > 2 * static_cast<int32_t>(sync.messages.size())) abort();
  }
  remote->SetCommandSync(nullptr);
  // Nothing of the match outlives the input.
  players.Reset();
  players.RemoveLostPlayers(0);
  queue.Reset();
  thread.GetNetSystem()->GetSyncChecker().Clear();
  return 0;
}
