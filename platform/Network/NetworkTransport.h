// What carries the networking kit's messages between stations: one endpoint
// per station, reliable and ordered per connection, serviced by polling
// (never blocking). Two transports: in memory (stations in one process, with
// delay, drop, truncation and cut injection) and UDP on 127.0.0.1 through ENet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

struct NetTransportEvent {
  enum Kind : int32_t { kConnected, kReceived, kDisconnected };
  Kind kind = kReceived;
  uint32_t peer = 0;           // the endpoint's own number for the connection
  std::vector<uint8_t> bytes;  // kReceived: one whole message
};

// One station's end. Peer numbers are never 0 and are not reused.
class NetEndpoint {
 public:
  virtual ~NetEndpoint() = default;
  // Accepts connections on 127.0.0.1 at the port (0: a free port); the port
  // taken in `bound`. False when it cannot.
  virtual bool Listen(uint16_t port, uint16_t* bound) = 0;
  // Starts a connection to 127.0.0.1 at the port: its peer number, 0 when it
  // cannot start. kConnected (or kDisconnected) tells how it went.
  virtual uint32_t Connect(uint16_t port) = 0;
  // Queued in order behind earlier messages to the peer; dropped for a peer
  // that is gone.
  virtual void Send(uint32_t peer, const uint8_t* bytes, size_t count) = 0;
  // Ends the connection after what was queued; no event for it follows here.
  virtual void Disconnect(uint32_t peer) = 0;
  // The next event that is due, false when there is none.
  virtual bool Poll(NetTransportEvent* event) = 0;
  // No connection is still open or closing: the endpoint can go without
  // cutting anything short.
  virtual bool Idle() const = 0;
};

class NetTransport {
 public:
  virtual ~NetTransport() = default;
  // `timeoutMs`: how long a silent peer keeps its connection.
  virtual std::unique_ptr<NetEndpoint> OpenEndpoint(uint32_t timeoutMs) = 0;
  // True when answers take real time (waits then last up to their time-out);
  // false when they come on the injected clock (waits end once nothing is
  // due and either nothing is on its way or the clock stands still).
  virtual bool TakesRealTime() const = 0;
  // Something sent is still on its way (not yet due).
  virtual bool HasPending() const = 0;
};

// Stations in one process; delivery on the injected microsecond clock.
class NetMemoryTransport : public NetTransport {
 public:
  using ClockFn = int64_t (*)(void* context);
  NetMemoryTransport(ClockFn clock, void* clockContext);
  ~NetMemoryTransport() override;

  std::unique_ptr<NetEndpoint> OpenEndpoint(uint32_t timeoutMs) override;
  bool TakesRealTime() const override { return false; }
  bool HasPending() const override;

  // Microseconds every message takes.
  void SetDelayUs(int64_t delayUs);
  // The next `count` messages sent by any endpoint are lost.
  void DropNext(int32_t count);
  // The next `count` messages sent by any endpoint arrive one byte short.
  void TruncateNext(int32_t count);
  // Ends every connection (both ends see kDisconnected) and refuses new ones.
  void Cut();
  int32_t GetDroppedCount() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// UDP on 127.0.0.1 through ENet: one reliable ordered channel per connection.
std::unique_ptr<NetTransport> MakeUdpTransport();

}  // namespace plat
