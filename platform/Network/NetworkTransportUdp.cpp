// UDP on 127.0.0.1 through ENet: each endpoint is one ENet host bound to the
// loopback address, with one reliable ordered channel per connection.
// Serviced without waiting; ENet keeps its own retransmission clock.
#include <enet/enet.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Network/NetworkTransport.h"

namespace plat {

namespace {

constexpr size_t kMaxPeers = 8;
constexpr size_t kChannels = 1;

// The lambda runs once per process, so all endpoints share one ENet start. A failed start is
// remembered too: later calls return false without another try, and the shutdown is registered
// just for a start that worked.
bool StartEnet() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = enet_initialize() == 0;
    if (started) std::atexit(enet_deinitialize);
  });
  return started;
}

ENetAddress Loopback(uint16_t port) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  return address;
}

// The connection number itself is stored in the peer's data pointer, not an address. Numbering
// starts at 1, so null data can mean "no connection".
uint32_t PeerNumber(const ENetPeer* peer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data));
}

class UdpEndpoint : public NetEndpoint {
 public:
  explicit UdpEndpoint(uint32_t timeoutMs) : timeoutMs_(timeoutMs) {}
  ~UdpEndpoint() override {
    if (!host_) return;
    // Tells each remote side at once, without waiting for an answer that a host about to be
    // destroyed could not receive.
    for (auto& [number, peer] : peers_) enet_peer_disconnect_now(peer, 0);
    enet_host_flush(host_);
    enet_host_destroy(host_);
  }

  bool Listen(uint16_t port, uint16_t* bound) override {
    if (host_ || !Open(port)) return false;
    ENetAddress address{};
    if (enet_socket_get_address(host_->socket, &address) != 0) return false;
    if (bound) *bound = address.port;
    return true;
  }

  // Returns the connection's number before the handshake is done; Poll reports kConnected with the
  // same number later. 0 means failure. An endpoint that does not listen gets its host here, on a
  // port the system picks.
  uint32_t Connect(uint16_t port) override {
    if (port == 0 || (!host_ && !Open(0))) return 0;
    const ENetAddress address = Loopback(port);
    ENetPeer* peer = enet_host_connect(host_, &address, kChannels, 0);
    if (!peer) return 0;
    return Adopt(peer);
  }

  void Send(uint32_t number, const uint8_t* bytes, size_t count) override {
    auto it = peers_.find(number);
    if (it == peers_.end()) return;
    ENetPacket* packet = enet_packet_create(bytes, count, ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return;
    // ENet takes over the packet when the send succeeds; after a failure it is still ours to free.
    if (enet_peer_send(it->second, 0, packet) != 0) {
      enet_packet_destroy(packet);
      return;
    }
    enet_host_flush(host_);
  }

  void Disconnect(uint32_t number) override {
    auto it = peers_.find(number);
    if (it == peers_.end()) return;
    it->second->data = nullptr;  // its later events name no connection
    // Packets already queued for the peer go out before the connection closes, which a plain
    // disconnect would not ensure.
    enet_peer_disconnect_later(it->second, 0);
    enet_host_flush(host_);
    peers_.erase(it);
  }

  bool Poll(NetTransportEvent* out) override {
    if (!host_) return false;
    ENetEvent event;
    while (enet_host_service(host_, &event, 0) > 0) {
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
          out->kind = NetTransportEvent::kConnected;
          // A peer from Connect already carries its number; one that reached a listening host has
          // null data and gets its number here.
          out->peer = event.peer->data ? PeerNumber(event.peer) : Adopt(event.peer);
          out->bytes.clear();
          return true;
        case ENET_EVENT_TYPE_RECEIVE: {
          const uint32_t number = event.peer->data ? PeerNumber(event.peer) : 0;
          if (number != 0) {
            out->kind = NetTransportEvent::kReceived;
            out->peer = number;
            out->bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
          }
          // A received packet belongs to the receiver, so it is freed even when its connection was
          // already given up and its bytes go unreported.
          enet_packet_destroy(event.packet);
          if (number != 0) return true;
          break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
          const uint32_t number = event.peer->data ? PeerNumber(event.peer) : 0;
          // ENet reuses peer slots. A number left here would make the next connection in this slot
          // pass for the old one.
          event.peer->data = nullptr;
          if (number == 0) break;
          peers_.erase(number);
          out->kind = NetTransportEvent::kDisconnected;
          out->peer = number;
          out->bytes.clear();
          return true;
        }
        default:
          break;
      }
    }
    return false;
  }

  bool Idle() const override {
    if (!host_) return true;
    // Peers still connecting or closing count as busy, including those Disconnect has already
    // taken out of peers_.
    for (size_t i = 0; i < host_->peerCount; ++i)
      if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return false;
    return true;
  }

 private:
  bool Open(uint16_t port) {
    if (!StartEnet()) return false;
    const ENetAddress address = Loopback(port);
    host_ = enet_host_create(&address, kMaxPeers, kChannels, 0, 0);
    return host_ != nullptr;
  }

  uint32_t Adopt(ENetPeer* peer) {
    const uint32_t number = nextPeer_++;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(number));
    // The 0 keeps ENet's own retry limit. Equal lower and upper bounds make the given time
    // decisive for a peer that stops acknowledging.
    if (timeoutMs_ > 0) enet_peer_timeout(peer, 0, timeoutMs_, timeoutMs_);
    peers_[number] = peer;
    return number;
  }

  uint32_t timeoutMs_;
  ENetHost* host_ = nullptr;
  std::map<uint32_t, ENetPeer*> peers_;
  uint32_t nextPeer_ = 1;
};

class UdpTransport : public NetTransport {
 public:
  std::unique_ptr<NetEndpoint> OpenEndpoint(uint32_t timeoutMs) override {
    return std::make_unique<UdpEndpoint>(timeoutMs);
  }
  bool TakesRealTime() const override { return true; }
  bool HasPending() const override { return true; }
};

}  // namespace

std::unique_ptr<NetTransport> MakeUdpTransport() { return std::make_unique<UdpTransport>(); }

}  // namespace plat
