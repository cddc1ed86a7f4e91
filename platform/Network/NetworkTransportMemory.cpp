// The in-memory transport: endpoints of one process hand each other whole
// messages through per-endpoint queues, each due on the injected clock.
// Callers serialise their use (the kit holds its lock around every call).
#include <algorithm>
#include <map>

#include "platform/Network/NetworkTransport.h"

namespace plat {

namespace {

constexpr uint16_t kFirstFreePort = 27015;

class MemoryEndpoint;

struct Pending {
  int64_t dueUs = 0;
  NetTransportEvent event;
};

}  // namespace

struct NetMemoryTransport::Impl {
  ClockFn clock = nullptr;
  void* clockContext = nullptr;
  int64_t delayUs = 0;
  int32_t dropNext = 0;
  int32_t truncateNext = 0;
  int32_t dropped = 0;
  bool cut = false;
  std::map<uint16_t, MemoryEndpoint*> listeners;
  std::vector<MemoryEndpoint*> endpoints;

  int64_t Now() const { return clock ? clock(clockContext) : 0; }
};

namespace {

class MemoryEndpoint : public NetEndpoint {
 public:
  explicit MemoryEndpoint(NetMemoryTransport::Impl* network) : network_(network) {
    network_->endpoints.push_back(this);
  }
  ~MemoryEndpoint() override {
    for (auto& [peer, far] : peers_) far.endpoint->Lose(far.peer, network_->Now());
    peers_.clear();
    last_ = nullptr;
    if (listening_) network_->listeners.erase(port_);
    std::erase(network_->endpoints, this);
  }

  bool Listen(uint16_t port, uint16_t* bound) override {
    if (listening_) return false;
    if (port == 0) {
      port = kFirstFreePort;
      while (network_->listeners.count(port) && port < 65535) ++port;
    }
    if (network_->listeners.count(port)) return false;
    network_->listeners[port] = this;
    listening_ = true;
    port_ = port;
    if (bound) *bound = port;
    return true;
  }

  uint32_t Connect(uint16_t port) override {
    auto it = network_->listeners.find(port);
    if (network_->cut || it == network_->listeners.end() || it->second == this) return 0;
    MemoryEndpoint* far = it->second;
    const uint32_t near = nextPeer_++;
    const uint32_t farPeer = far->nextPeer_++;
    peers_[near] = Far{far, farPeer};
    far->peers_[farPeer] = Far{this, near};
    const int64_t now = network_->Now();
    far->Queue(now, NetTransportEvent::kConnected, farPeer, nullptr, 0);
    Queue(now, NetTransportEvent::kConnected, near, nullptr, 0);
    return near;
  }

  void Send(uint32_t peer, const uint8_t* bytes, size_t count) override {
    // A station sends to the same peer step after step: the last peer found
    // is kept (map nodes stay put; every erase drops it).
    const Far* far = last_ && lastPeer_ == peer ? last_ : nullptr;
    if (!far) {
      auto it = peers_.find(peer);
      if (it == peers_.end()) return;
      far = last_ = &it->second;
      lastPeer_ = peer;
    }
    if (network_->cut) return;
    if (network_->dropNext > 0) {
      --network_->dropNext;
      ++network_->dropped;
      return;
    }
    if (network_->truncateNext > 0 && count > 0) {
      --network_->truncateNext;
      --count;
    }
    far->endpoint->Queue(network_->Now() + network_->delayUs, NetTransportEvent::kReceived, far->peer, bytes,
                         count);
  }

  void Disconnect(uint32_t peer) override {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    it->second.endpoint->Lose(it->second.peer, network_->Now() + network_->delayUs);
    peers_.erase(it);
    last_ = nullptr;
  }

  // The caller's byte buffer changes places with the message's and stays in
  // the slot for a later message to this end (unless it is large): a steady
  // flow allocates nothing.
  bool Poll(NetTransportEvent* event) override {
    if (count_ == 0 || ring_[head_].dueUs > network_->Now()) return false;
    NetTransportEvent& next = ring_[head_].event;
    event->kind = next.kind;
    event->peer = next.peer;
    event->bytes.swap(next.bytes);
    if (next.bytes.capacity() > kMaxKeptCapacity) std::vector<uint8_t>().swap(next.bytes);
    head_ = (head_ + 1) & (ring_.size() - 1);
    --count_;
    return true;
  }

  // The far end went: this end hears of it behind what it already has.
  void Lose(uint32_t peer, int64_t dueUs) {
    last_ = nullptr;
    if (peers_.erase(peer) > 0) Queue(dueUs, NetTransportEvent::kDisconnected, peer, nullptr, 0);
  }

  bool HasQueued() const { return count_ > 0; }
  bool Idle() const override { return peers_.empty(); }

  void CutAll() {
    const int64_t now = network_->Now();
    for (auto& [peer, far] : peers_) Queue(now, NetTransportEvent::kDisconnected, peer, nullptr, 0);
    peers_.clear();
    last_ = nullptr;
  }

 private:
  struct Far {
    MemoryEndpoint* endpoint = nullptr;
    uint32_t peer = 0;
  };

  void Queue(int64_t dueUs, NetTransportEvent::Kind kind, uint32_t peer, const uint8_t* bytes, size_t count) {
    // Never ahead of what is queued already: the connection stays ordered.
    if (count_ > 0) dueUs = std::max(dueUs, ring_[(head_ + count_ - 1) & (ring_.size() - 1)].dueUs);
    if (count_ == ring_.size()) Widen();
    Pending& pending = ring_[(head_ + count_) & (ring_.size() - 1)];
    ++count_;
    pending.dueUs = dueUs;
    pending.event.kind = kind;
    pending.event.peer = peer;
    pending.event.bytes.assign(bytes, bytes + count);
  }

  // Twice the slots (a power of two, so positions wrap by a mask), the
  // queued messages first in order.
  void Widen() {
    std::vector<Pending> wider(ring_.empty() ? 8 : ring_.size() * 2);
    for (size_t i = 0; i < count_; ++i) wider[i] = std::move(ring_[(head_ + i) & (ring_.size() - 1)]);
    ring_.swap(wider);
    head_ = 0;
  }

  // A byte buffer larger than this leaves its slot once taken.
  static constexpr size_t kMaxKeptCapacity = 16384;

  NetMemoryTransport::Impl* network_;
  std::map<uint32_t, Far> peers_;
  const Far* last_ = nullptr;  // the last peer Send found
  uint32_t lastPeer_ = 0;
  // Messages not yet taken, from `head_` on: a ring whose slots keep their
  // byte buffers.
  std::vector<Pending> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  uint32_t nextPeer_ = 1;
  bool listening_ = false;
  uint16_t port_ = 0;
};

}  // namespace

NetMemoryTransport::NetMemoryTransport(ClockFn clock, void* clockContext) : impl_(new Impl) {
  impl_->clock = clock;
  impl_->clockContext = clockContext;
}

NetMemoryTransport::~NetMemoryTransport() = default;

std::unique_ptr<NetEndpoint> NetMemoryTransport::OpenEndpoint(uint32_t) {
  return std::make_unique<MemoryEndpoint>(impl_.get());
}

void NetMemoryTransport::SetDelayUs(int64_t delayUs) { impl_->delayUs = delayUs; }

void NetMemoryTransport::DropNext(int32_t count) { impl_->dropNext = count; }

void NetMemoryTransport::TruncateNext(int32_t count) { impl_->truncateNext = count; }

void NetMemoryTransport::Cut() {
  impl_->cut = true;
  for (MemoryEndpoint* endpoint : impl_->endpoints) endpoint->CutAll();
}

int32_t NetMemoryTransport::GetDroppedCount() const { return impl_->dropped; }

bool NetMemoryTransport::HasPending() const {
  for (const MemoryEndpoint* endpoint : impl_->endpoints)
    if (endpoint->HasQueued()) return true;
  return false;
}

}  // namespace plat
