// Network play's hot paths.
//
// Messages: encoding and decoding 10,000 command messages of 8 commands each
// (flags, tick, seed, duration, checksum and a command list of compact
// fields) through TKZNetCommandMessage and the bit-buffer stream, against a
// hand-written packer with a 64-bit accumulator that produces the identical
// bytes and decodes into plain structs.
//
// Commands: posting 20 commands of 8 bytes to the network thread's ring and
// draining them through its default handler, against std::deque under
// std::mutex with the same dispatch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZClient.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

constexpr int32_t kMessages = 10000;
constexpr int32_t kNetworkCommands = 8;

// SerializeFields fixes the bit layout that ReferenceEncode copies by hand: 32 bits of number, 8 +
// 8 + 1 of direction, 1 of flag, 6 of slot and 8 of unit, 64 bits in all. A change of order, range
// or type here must be repeated in ReferenceEncode and ReferenceDecode, or SameOutput fails and
// the engine benchmark is skipped.
class NetworkBenchCommand : public TKZClientCommand {
  TE_CLASS_INFO(NetworkBenchCommand, TKZClientCommand, 0x7F1001)

 public:
  NetworkBenchCommand() { flags = 0x5; }
  void SerializeFields(TEStorageStream* s) override {
    s->SerializeInt(number, 1);
    s->SerializeVector3Alias(direction, 2);
    s->SerializeBool(flag, 3);
    // The range 0 to 63 is what makes this field 6 bits wide; MakePlain keeps slot inside it with
    // its modulo 64.
    s->SerializeIntInRange(slot, 0, 63, 4);
    s->SerializeFloatAlias(unit, 5);
  }
  int32_t number = 0;
  TEVector3 direction{0, 0, 1};
  bool flag = false;
  int32_t slot = 0;
  float unit = 0;
};

// Holds the same values as a TKZNetCommandMessage with its commands inline, so the reference
// decodes without allocating an object per command.
struct NetworkPlain {
  uint32_t flags;
  int32_t tick;
  uint16_t seed;
  int64_t duration;
  uint32_t checksum;
  struct Command {
    int32_t number;
    float direction[3];
    bool flag;
    int32_t slot;
    float unit;
  } commands[kNetworkCommands];
};

// Values depend on i alone, so both benchmarks encode the same messages. The largest tick, 9999 *
// 2 = 19998, fits the 19 bits it is packed into.
NetworkPlain MakePlain(int32_t i) {
  NetworkPlain p{};
  p.flags = 0x17;
  p.tick = i * 2;
  // The cast wraps modulo 65536: i = 9 gives 71271, stored as 5735.
  p.seed = static_cast<uint16_t>(i * 7919);
  // Runs from 33333 to 33382 microseconds, which the wire format cuts to 33 ms for each message.
  p.duration = 33333 + i % 50;
  p.checksum = 0x9E3779B9u * static_cast<uint32_t>(i);
  for (int32_t c = 0; c < kNetworkCommands; ++c) {
    NetworkPlain::Command& command = p.commands[c];
    command.number = i * 31 + c;
    command.direction[0] = 0.6f;
    command.direction[1] = -0.8f * static_cast<float>(c % 2);
    command.direction[2] = c % 3 == 0 ? 0.0f : -0.1f;
    command.flag = (c & 1) != 0;
    command.slot = (i + c) % 64;
    command.unit = static_cast<float>(c) / 8.0f;
  }
  return p;
}

// ---------------------------------------------------------------------------
// The reference: a 64-bit accumulator packer.

struct Packer {
  std::vector<uint8_t> bytes;
  uint64_t accumulator = 0;
  int32_t used = 0;
  // Bits go in lowest first, each field directly above the last. Whole bytes leave at once, so
  // used is below 8 between calls; a 32-bit field then brings it to 39 at most.
  void Put(uint64_t value, int32_t bits) {
    // The mask keeps a value's high bits out of the next field. A width of 64 skips it because
    // shifting a 64-bit value by 64 is undefined.
    if (bits < 64) value &= (1ull << bits) - 1;
    if (used + bits > 64) {
      const int32_t first = 64 - used;
      Put(value & ((1ull << first) - 1), first);
      Put(value >> first, bits - first);
      return;
    }
    accumulator |= value << used;
    used += bits;
    while (used >= 8) {
      bytes.push_back(static_cast<uint8_t>(accumulator));
      accumulator = used == 64 ? 0 : accumulator >> 8;
      if (used == 64) accumulator = 0;
      used -= 8;
    }
  }
  // Must follow the last Put, or the tail is lost. A message has 603 bits plus 8 times indexBits,
  // so 3 bits remain here and go out as one byte with zeros above them.
  void Finish() {
    if (used > 0) bytes.push_back(static_cast<uint8_t>(accumulator));
    accumulator = 0;
    used = 0;
  }
};

// Reads in Packer's order, lowest bit first. Past the end it yields zero bits while position still
// advances.
struct Unpacker {
  const uint8_t* data;
  size_t size;
  size_t position = 0;  // bits
  uint64_t Take(int32_t bits) {
    uint64_t value = 0;
    for (int32_t got = 0; got < bits;) {
      const size_t index = position >> 3;
      const int32_t shift = static_cast<int32_t>(position & 7);
      // Takes what is left of the current byte or of the field, whichever is smaller. The 6-bit
      // command count starts at bit 27: 5 bits come from byte 3, then 1 from byte 4.
      const int32_t take = bits - got < 8 - shift ? bits - got : 8 - shift;
      const uint64_t byte = index < size ? data[index] : 0;
      value |= ((byte >> shift) & ((1ull << take) - 1)) << got;
      got += take;
      position += static_cast<size_t>(take);
    }
    return value;
  }
};

// Converting an out-of-range float to an integer is undefined in C++, so such values, and NaN,
// which fails both comparisons, give INT32_MIN instead.
int32_t Truncate(float v) { return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : INT32_MIN; }

// Writes each section whatever the flag bits say, so it stands for the engine's format just for
// messages filled as MakePlain does. indexBits and index must come from the command class table
// after registration.
void ReferenceEncode(const NetworkPlain& p, int32_t indexBits, uint32_t index, Packer& out) {
  out.Put(p.flags, 8);
  out.Put(static_cast<uint32_t>(p.tick), 19);
  out.Put(kNetworkCommands, 6);
  for (const NetworkPlain::Command& c : p.commands) {
    out.Put(index, indexBits);
    out.Put(static_cast<uint32_t>(c.number), 32);
    out.Put(static_cast<uint8_t>(Truncate(c.direction[0] * 127.0f)), 8);
    // The cast keeps the sign in two's complement: -0.8 * 127 = -101.6 truncates to -101 and is
    // stored as 155, which the decoder's int8_t cast turns back into -101.
    out.Put(static_cast<uint8_t>(Truncate(c.direction[1] * 127.0f)), 8);
    // Of the third component just the sign is sent; the decoder recovers its size from the other
    // two, taking the vector as unit length.
    out.Put(c.direction[2] >= 0.0f ? 1 : 0, 1);
    out.Put(c.flag ? 1 : 0, 1);
    out.Put(static_cast<uint32_t>(c.slot), 6);
    out.Put(static_cast<uint8_t>(Truncate(c.unit * 255.0f)), 8);
  }
  out.Put(p.seed, 16);
  int64_t ms = p.duration / 1000;
  // The unsigned comparison also catches negative durations, which become large numbers and are
  // sent as 1000. The cap keeps the value within 10 bits, whose limit is 1023.
  if (static_cast<uint32_t>(ms) > 1000) ms = 1000;
  out.Put(static_cast<uint64_t>(ms), 10);
  out.Put(p.checksum, 32);
  out.Finish();
}

void ReferenceDecode(const std::vector<uint8_t>& bytes, int32_t indexBits, NetworkPlain& p) {
  Unpacker in{bytes.data(), bytes.size()};
  p.flags = static_cast<uint32_t>(in.Take(8));
  p.tick = static_cast<int32_t>(in.Take(19));
  const int32_t count = static_cast<int32_t>(in.Take(6));
  // The second condition keeps writes inside the fixed array whatever count was read.
  for (int32_t i = 0; i < count && i < kNetworkCommands; ++i) {
    NetworkPlain::Command& c = p.commands[i];
    // The class index is dropped because there is one command type here, but its bits must be
    // consumed to reach number.
    in.Take(indexBits);
    c.number = static_cast<int32_t>(in.Take(32));
    const float x = static_cast<float>(static_cast<int8_t>(in.Take(8))) * (1.0f / 127.0f);
    const float y = static_cast<float>(static_cast<int8_t>(in.Take(8))) * (1.0f / 127.0f);
    const bool positive = in.Take(1) != 0;
    // For x = 76/127 and y = -101/127 this is about 0.0094, so z is about 0.097, negated when the
    // sign bit is 0. Rounding or a non-unit input can bring it to zero or below, hence the test
    // before the square root.
    const float rest = 1.0f - (x * x + y * y);
    const float z = rest > 0.0f ? __builtin_sqrtf(rest) : 0.0f;
    c.direction[0] = x;
    c.direction[1] = y;
    c.direction[2] = positive ? z : -z;
    c.flag = in.Take(1) != 0;
    c.slot = static_cast<int32_t>(in.Take(6));
    c.unit = static_cast<float>(in.Take(8)) * (1.0f / 255.0f);
  }
  p.seed = static_cast<uint16_t>(in.Take(16));
  p.duration = static_cast<int64_t>(in.Take(10)) * 1000;
  p.checksum = static_cast<uint32_t>(in.Take(32));
}

// ---------------------------------------------------------------------------
// The engine's message.

struct Engine {
  // The library starts before any class is registered, and the command class is registered before
  // its table index is asked for. Each benchmark declares its Engine first, so it is destroyed
  // after the other locals.
  Engine() {
    StartupBaseLibrary();
    RegisterClientClasses();
    RegisterObjectClass<NetworkBenchCommand>();
    RegisterNetCommandClass(NetworkBenchCommand::kClassId);
  }
  ~Engine() { ShutdownBaseLibrary(); }
};

void Fill(const NetworkPlain& p, TKZNetCommandMessage& m) {
  m.flags = p.flags;
  m.tickNumber = p.tick;
  m.seed = p.seed;
  m.durationEstimate = p.duration;
  m.stateChecksum = p.checksum;
  // Empties the list first, so filling a message again replaces its commands instead of appending
  // to them.
  m.commands.SetCount(0);
  for (const NetworkPlain::Command& c : p.commands) {
    auto* command = new NetworkBenchCommand;
    command->number = c.number;
    command->direction = {c.direction[0], c.direction[1], c.direction[2]};
    command->flag = c.flag;
    command->slot = c.slot;
    command->unit = c.unit;
    m.commands.Add(command);
    // Gives up the reference that came with new; from here the message's list keeps the command
    // alive.
    command->Release();
  }
}

std::vector<uint8_t> EngineEncode(TKZNetCommandMessage& m) {
  TKZNetBitBuffer buffer;
  m.WriteToBitBuffer(&buffer);
  // Copies the bytes out, since the buffer ends with this function.
  return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetByteCount());
}

// Both encoders must give the same bytes, or the comparison means nothing.
bool SameOutput(int32_t indexBits, uint32_t index) {
  // Over these 64 messages slot covers its full range, with the wrap from 63 to 0, and seed passes
  // its 16-bit wrap.
  for (int32_t i = 0; i < 64; ++i) {
    const NetworkPlain p = MakePlain(i);
    TKZNetCommandMessage m;
    Fill(p, m);
    Packer packer;
    ReferenceEncode(p, indexBits, index, packer);
    if (EngineEncode(m) != packer.bytes) return false;
  }
  return true;
}

void BM_MessagesEngine(benchmark::State& state) {
  Engine engine;
  // Width of an index from 0 to the class count minus 1, so it changes with the number of
  // registered classes.
  const int32_t indexBits = TKZNetBitBuffer::BitsForRange(GetNetCommandClassCount() - 1, 0);
  const uint32_t index = static_cast<uint32_t>(GetNetCommandClassIndex(NetworkBenchCommand::kClassId));
  if (!SameOutput(indexBits, index)) {
    state.SkipWithError("the engine's bytes differ from the reference's");
    return;
  }
  std::vector<TKZNetCommandMessage*> messages;
  for (int32_t i = 0; i < kMessages; ++i) {
    messages.push_back(new TKZNetCommandMessage);
    Fill(MakePlain(i), *messages.back());
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (TKZNetCommandMessage* message : messages) {
      // The buffer and the decoded message are built and destroyed inside the timed loop, so their
      // allocations count in the engine's time.
      TKZNetBitBuffer buffer;
      message->WriteToBitBuffer(&buffer);
      bytes += buffer.GetByteCount();
      buffer.LoadFromBuffer(buffer.GetBytes());
      TKZNetCommandMessage decoded;
      decoded.ReadFromBitBuffer(&buffer);
      benchmark::DoNotOptimize(decoded.commands.GetCount());
    }
  }
  // Must run before engine leaves scope, while the base library is still up.
  for (TKZNetCommandMessage* message : messages) message->Release();
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.SetBytesProcessed(bytes);
}

void BM_MessagesReference(benchmark::State& state) {
  // The packer itself needs no engine; this is here to supply the same index and width as the
  // other benchmark.
  Engine engine;
  const int32_t indexBits = TKZNetBitBuffer::BitsForRange(GetNetCommandClassCount() - 1, 0);
  const uint32_t index = static_cast<uint32_t>(GetNetCommandClassIndex(NetworkBenchCommand::kClassId));
  std::vector<NetworkPlain> messages;
  for (int32_t i = 0; i < kMessages; ++i) messages.push_back(MakePlain(i));
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const NetworkPlain& message : messages) {
      Packer packer;
      // Far more than one message's 76 + indexBits bytes, so the vector allocates once per message
      // and does not regrow.
      packer.bytes.reserve(1024);
      ReferenceEncode(message, indexBits, index, packer);
      bytes += static_cast<int64_t>(packer.bytes.size());
      NetworkPlain decoded;
      ReferenceDecode(packer.bytes, indexBits, decoded);
      benchmark::DoNotOptimize(decoded.checksum);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_MessagesEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessagesReference)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Posting and draining commands.

constexpr int32_t kBatch = 20;
constexpr int32_t kPayload = 8;

void BM_CommandsNetworkRing(benchmark::State& state) {
  StartupBaseLibrary();
  {
    TKZNetworkControlThread thread;
    thread.SetUp(nullptr);
    // The first iteration enters "Idle": draining stops while a state change
    // is pending.
    thread.BeginRun();
    thread.RunIteration();
    uint8_t payload[kPayload] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
      // Posting and draining share this thread, so the figure holds the ring's own cost without
      // contention from another thread.
      for (int32_t i = 0; i < kBatch; ++i) thread.PostCommand(kNetworkCommandChat, payload, kPayload);
      thread.DrainCommands();
    }
    thread.EndRun();
  }
  ShutdownBaseLibrary();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

struct DequeQueue {
  std::deque<std::pair<int32_t, std::vector<uint8_t>>> items;
  std::mutex lock;
};

// Reads the last byte so that the copied payload counts as used; length must be at least 1.
void Dispatch(int32_t number, const uint8_t* data, int32_t length) {
  switch (number) {
    case kNetworkCommandChat: benchmark::DoNotOptimize(data[length - 1]); break;
    default: break;
  }
}

void BM_CommandsMutexDeque(benchmark::State& state) {
  DequeQueue queue;
  uint8_t payload[kPayload] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Receives each payload so that Dispatch can run after the lock is released; kPayload must not
  // exceed this size.
  uint8_t local[TKZNetworkControlThread::kCommandDataLimit];
  for (auto _ : state) {
    for (int32_t i = 0; i < kBatch; ++i) {
      std::lock_guard<std::mutex> guard(queue.lock);
      // Gives the deque a bound to check on each post. The drain empties it every round, so the
      // size seen here runs from 0 to 19 and each post is accepted.
      if (queue.items.size() < static_cast<size_t>(kBatch))
        queue.items.emplace_back(kNetworkCommandChat, std::vector<uint8_t>(payload, payload + kPayload));
    }
    for (;;) {
      int32_t number = 0;
      int32_t length = 0;
      {
        std::lock_guard<std::mutex> guard(queue.lock);
        // Leaves the drain loop, and the guard unlocks on the way out.
        if (queue.items.empty()) break;
        number = queue.items.front().first;
        length = static_cast<int32_t>(queue.items.front().second.size());
        // The copy must come before pop_front, which destroys the vector that holds these bytes.
        std::memcpy(local, queue.items.front().second.data(), static_cast<size_t>(length));
        queue.items.pop_front();
      }
      Dispatch(number, local, length);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_CommandsNetworkRing);
BENCHMARK(BM_CommandsMutexDeque);

}  // namespace
