/*
 * Carries lobby requests over ENet, one reliable packet each way, and answers them on the service
 * side. A client method packs its arguments into numbers and texts, and Impl::Call connects if
 * needed, sends them and blocks until a reply with the same op arrives or the time runs out. On
 * the other side Serve decodes each packet, checks the acting player, lets AnswerLobbyRequest do
 * the work and then updates who is signed in on that connection. That sign-in belongs to the
 * connection, so after a reconnect the player has to log in again before requests made in a name
 * are accepted.
 */
#include "platform/LobbyService.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/LobbyFlow.h"
#include "platform/LobbyWire.h"

namespace plat {

namespace {

// Client and service share this start-up, so one process may hold both. The outcome is kept: after
// a failed enet_initialize later callers get false without another try, and the shutdown hook is
// registered only when there is something to shut down.
bool LobbyStartEnet() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = enet_initialize() == 0;
    if (started) std::atexit(enet_deinitialize);
  });
  return started;
}

// Sends on channel 0, the one channel both hosts are created with. ENet owns the packet once
// enet_peer_send succeeds; on failure it is still ours and must be destroyed here. The flush puts
// the packet on the wire now instead of at the next enet_host_service call.
bool LobbySend(ENetHost* host, ENetPeer* peer, const LobbyMessage& message) {
  const std::vector<uint8_t> bytes = EncodeLobbyMessage(message);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return false;
  if (enet_peer_send(peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  enet_host_flush(host);
  return true;
}

// The result code is the reply's first number. A reply without numbers, or with a value above
// kMatchGone, becomes kError, so an enumerator added after kMatchGone needs this bound moved along
// with it.
LobbyResult LobbyResultOf(const LobbyMessage& reply) {
  if (reply.numbers.empty() || reply.numbers[0] > static_cast<uint32_t>(LobbyResult::kMatchGone)) return LobbyResult::kError;
  return static_cast<LobbyResult>(reply.numbers[0]);
}

}  // namespace

// Client connection state. The host lives as long as the object, while peer is null whenever there
// is no connection. Nothing here locks, so calls on one object must not overlap.
struct LobbyBackEndRemote::Impl {
  std::string server;
  uint16_t port = 0;
  uint32_t timeoutMs = 0;
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;

  // Resets without telling the other side. It also frees the host's single peer slot, without
  // which the next enet_host_connect would find none and return null.
  void Drop() {
    if (peer) enet_peer_reset(peer);
    peer = nullptr;
  }

  // One request and its reply; false (connection dropped) on a time-out, a
  // lost connection or a reply that does not read.
  bool Call(LobbyOp op, std::vector<uint32_t> numbers, std::vector<std::string> texts, LobbyMessage* reply) {
    // Connects on demand, so a call after a dropped connection tries again by itself. Opening has
    // its own deadline: with a time-out of 2000 ms, such a call can wait about 4000 ms in all.
    if (!peer && !Open()) return false;
    LobbyMessage request{static_cast<uint8_t>(op), std::move(numbers), std::move(texts)};
    if (!LobbySend(host, peer, request)) {
      Drop();
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      ENetEvent event;
      // Waits in slices of at most 10 ms, so the deadline is checked again soon even when nothing
      // arrives.
      const int got = enet_host_service(host, &event, 10);
      if (got < 0) break;
      if (got == 0) continue;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        // ENet has already reset the peer when it reports the disconnect, so forgetting the
        // pointer is enough.
        peer = nullptr;
        return false;
      }
      if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
      LobbyMessage read;
      const bool ok = DecodeLobbyMessage(event.packet->data, event.packet->dataLength, &read);
      // A received packet belongs to the receiver. Decoding copies what it needs, so the packet
      // can go before the outcome is looked at, on every path.
      enet_packet_destroy(event.packet);
      if (!ok) break;
      if (read.op != request.op) continue;  // a late reply to an abandoned call
      *reply = std::move(read);
      return true;
    }
    // The op check cannot tell two calls of the same kind apart. Giving up the connection after a
    // time-out keeps the late reply to this call from being taken for the answer to the next one.
    Drop();
    return false;
  }

  // Leaves peer set only when the connection is established; Call relies on a non-null peer being
  // usable.
  bool Open() {
    if (!host) return false;
    ENetAddress address{};
    // Tries the text as a numeric address first and falls back to a name lookup.
    if (enet_address_set_host_ip(&address, server.c_str()) != 0 && enet_address_set_host(&address, server.c_str()) != 0)
      return false;
    address.port = port;
    peer = enet_host_connect(host, &address, 1, 0);
    if (!peer) return false;
    ENetEvent event;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      const int got = enet_host_service(host, &event, 10);
      if (got > 0 && event.type == ENET_EVENT_TYPE_CONNECT) return true;
      if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (got < 0 || (got > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)) break;
    }
    Drop();
    return false;
  }
};

// Makes no contact yet: the first call opens the connection. If ENet or the host cannot be set up,
// host stays null, Open fails and the calls that return a LobbyResult give kUnreachable.
LobbyBackEndRemote::LobbyBackEndRemote(std::string server, uint16_t port, uint32_t timeoutMs) : impl_(std::make_unique<Impl>()) {
  impl_->server = std::move(server);
  impl_->port = port;
  impl_->timeoutMs = timeoutMs;
  // A null address makes a host that only connects outwards, here with one peer, one channel and
  // no bandwidth limits.
  if (LobbyStartEnet()) impl_->host = enet_host_create(nullptr, 1, 1, 0, 0);
}

LobbyBackEndRemote::~LobbyBackEndRemote() {
  // Sends the disconnect notice at once, which lets the service sign the player out without
  // waiting for its own time-out. It has to come before the host, which owns the peer, is
  // destroyed.
  if (impl_->peer) enet_peer_disconnect_now(impl_->peer, 0);
  if (impl_->host) enet_host_destroy(impl_->host);
}

bool LobbyBackEndRemote::Connect() {
  LobbyMessage reply;
  return impl_->Call(LobbyOp::kConnect, {}, {}, &reply) && LobbyResultOf(reply) == LobbyResult::kOk;
}

LobbyResult LobbyBackEndRemote::CreateAccount(const std::string& name, const std::string& password, const std::string& email,
                                              const std::string& question, const std::string& answer) {
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kCreateAccount, {}, {name, password, email, question, answer}, &reply)) return LobbyResult::kUnreachable;
  return LobbyResultOf(reply);
}

LobbyResult LobbyBackEndRemote::Login(const std::string& name, const std::string& password) {
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kLogin, {}, {name, password}, &reply)) return LobbyResult::kUnreachable;
  return LobbyResultOf(reply);
}

// The reply is awaited but its outcome is dropped, so a caller does not learn of a failed logout.
void LobbyBackEndRemote::Logout(const std::string& name) {
  LobbyMessage reply;
  impl_->Call(LobbyOp::kLogout, {}, {name}, &reply);
}

LobbyResult LobbyBackEndRemote::CreateMatch(const std::string& host, const std::map<uint32_t, std::string>& fields,
                                            const std::vector<std::string>& hostUrls, uint32_t* id) {
  std::vector<uint32_t> numbers;
  std::vector<std::string> texts = {host};
  // Ids and values go out in the same map order, and the URLs follow the values. Fields {1020:
  // "a", 1100: "b"} with one URL give numbers 1020, 1100 and texts host, "a", "b", URL; the
  // service finds the URLs after 1 + 2 texts.
  for (const auto& [field, value] : fields) {
    numbers.push_back(field);
    texts.push_back(value);
  }
  texts.insert(texts.end(), hostUrls.begin(), hostUrls.end());
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kCreateMatch, numbers, texts, &reply)) return LobbyResult::kUnreachable;
  const LobbyResult result = LobbyResultOf(reply);
  // The new match's id follows the result code. On any other result the caller's id is left as it
  // was.
  if (result == LobbyResult::kOk && id) *id = reply.numbers.size() > 1 ? reply.numbers[1] : 0;
  return result;
}

LobbyResult LobbyBackEndRemote::DeleteMatch(uint32_t id) {
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kDeleteMatch, {id}, {}, &reply)) return LobbyResult::kUnreachable;
  return LobbyResultOf(reply);
}

std::vector<LobbyMatch> LobbyBackEndRemote::FindMatches(const std::map<uint32_t, std::string>& filter) {
  std::vector<uint32_t> numbers;
  std::vector<std::string> texts;
  for (const auto& [field, value] : filter) {
    numbers.push_back(field);
    texts.push_back(value);
  }
  LobbyMessage reply;
  std::vector<LobbyMatch> found;
  // A failed call and a search without hits both come back as an empty list. The match list starts
  // at number 1, after the result code, and at text 0.
  if (!impl_->Call(LobbyOp::kFindMatches, numbers, texts, &reply) || LobbyResultOf(reply) != LobbyResult::kOk) return found;
  if (!GetLobbyMatches(reply, 1, 0, &found)) found.clear();
  return found;
}

LobbyResult LobbyBackEndRemote::JoinMatch(uint32_t id, const std::string& player, LobbyMatch* joined) {
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kJoinMatch, {id}, {player}, &reply)) return LobbyResult::kUnreachable;
  LobbyResult result = LobbyResultOf(reply);
  if (result != LobbyResult::kOk) return result;
  std::vector<LobbyMatch> matches;
  // A kOk reply must carry exactly the match that was asked for; otherwise the join counts as
  // kError and *joined is not written.
  if (!GetLobbyMatches(reply, 1, 0, &matches) || matches.size() != 1 || matches[0].id != id) return LobbyResult::kError;
  if (joined) *joined = matches[0];
  return result;
}

LobbyResult LobbyBackEndRemote::SetParticipation(uint32_t id, bool open) {
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kSetParticipation, {id, open ? 1u : 0u}, {}, &reply)) return LobbyResult::kUnreachable;
  return LobbyResultOf(reply);
}

LobbyResult LobbyBackEndRemote::Report(const std::string& player, const std::vector<int32_t>& stats, uint32_t seconds) {
  std::vector<uint32_t> numbers = {seconds};
  // Negative values survive the trip as their 32-bit pattern: -1 travels as 4294967295 and is
  // turned back into -1 by the service.
  for (int32_t value : stats) numbers.push_back(static_cast<uint32_t>(value));
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kReport, numbers, {player}, &reply)) return LobbyResult::kUnreachable;
  return LobbyResultOf(reply);
}

std::vector<std::pair<uint32_t, std::string>> LobbyBackEndRemote::Invitations(const std::string& player) {
  LobbyMessage reply;
  std::vector<std::pair<uint32_t, std::string>> invitations;
  if (!impl_->Call(LobbyOp::kInvitations, {}, {player}, &reply) || LobbyResultOf(reply) != LobbyResult::kOk) return invitations;
  // numbers: result, then one match id per text.
  if (reply.numbers.size() != reply.texts.size() + 1 || reply.texts.size() > kLobbyMaxRows) return invitations;
  for (size_t i = 0; i < reply.texts.size(); ++i) invitations.push_back({reply.numbers[i + 1], reply.texts[i]});
  return invitations;
}

std::vector<LobbyFriend> LobbyBackEndRemote::Friends(const std::string& player) {
  LobbyMessage reply;
  std::vector<LobbyFriend> friends;
  if (!impl_->Call(LobbyOp::kFriends, {}, {player}, &reply) || LobbyResultOf(reply) != LobbyResult::kOk) return friends;
  if (!GetLobbyFriends(reply, 1, 0, &friends)) friends.clear();
  return friends;
}

LobbyResult LobbyBackEndRemote::Invite(const std::string& from, const std::string& to, uint32_t matchId) {
  LobbyMessage reply;
  if (!impl_->Call(LobbyOp::kInvite, {matchId}, {from, to}, &reply)) return LobbyResult::kUnreachable;
  return LobbyResultOf(reply);
}

struct LobbyService::Impl {
  ENetHost* host = nullptr;
  LobbyBackEndMemory backEnd;
  // Who each connected client signed in as.
  std::map<ENetPeer*, std::string> signedIn;

  // Does nothing for a connection without a sign-in, so it may be called for each one that ends.
  // The entry must go then, because ENet reuses its peer slots and the next client in the slot
  // would inherit the name.
  void SignOut(ENetPeer* peer) {
    auto it = signedIn.find(peer);
    if (it == signedIn.end()) return;
    backEnd.Logout(it->second);
    signedIn.erase(it);
  }
  // A request that names the acting player (its first text) must name the
  // account this connection signed in as: no client acts or reads in
  // another player's name.
  bool ActsForItself(ENetPeer* peer, const LobbyMessage& request) const {
    switch (static_cast<LobbyOp>(request.op)) {
      case LobbyOp::kLogout:
      case LobbyOp::kCreateMatch:
      case LobbyOp::kJoinMatch:
      case LobbyOp::kReport:
      case LobbyOp::kInvitations:
      case LobbyOp::kInvite:
      case LobbyOp::kFriends: {
        if (request.texts.empty()) return true;  // the answer refuses the form itself
        auto it = signedIn.find(peer);
        // A connection signed in as "A" that sends a join for "B" fails here, as does one that has
        // not signed in; Serve then answers kRefused without asking the back end.
        return it != signedIn.end() && it->second == request.texts[0];
      }
      default:
        return true;
    }
  }
  // Follows the client's sign-in across its requests.
  void Track(ENetPeer* peer, const LobbyMessage& request, const LobbyMessage& reply) {
    const auto op = static_cast<LobbyOp>(request.op);
    if (op == LobbyOp::kLogout) {
      auto it = signedIn.find(peer);  // the request itself logged out
      // AnswerLobbyRequest has already called Logout on the back end, so only the entry is
      // removed. The name is compared again because a refused logout for another player also comes
      // through here.
      if (it != signedIn.end() && request.texts.size() == 1 && it->second == request.texts[0]) signedIn.erase(it);
    } else if (op == LobbyOp::kLogin && LobbyResultOf(reply) == LobbyResult::kOk && request.texts.size() == 2) {
      SignOut(peer);
      signedIn[peer] = request.texts[0];
    }
  }
};

LobbyService::LobbyService(uint16_t port) : impl_(std::make_unique<Impl>()) {
  if (!LobbyStartEnet()) return;
  ENetAddress address{};
  // Binds to the loopback address, so clients have to run on the same machine.
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  impl_->host = enet_host_create(&address, 32, 1, 0, 0);
}

LobbyService::~LobbyService() {
  if (impl_->host) enet_host_destroy(impl_->host);
}

bool LobbyService::Listening() const { return impl_->host != nullptr; }

// Asks the socket for its port, since with port 0 the system picks one; 0 here means not
// listening.
uint16_t LobbyService::Port() const {
  if (!impl_->host) return 0;
  ENetAddress address{};
  if (enet_socket_get_address(impl_->host->socket, &address) != 0) return 0;
  return address.port;
}

LobbyBackEndMemory& LobbyService::BackEnd() { return impl_->backEnd; }

void LobbyService::Serve(uint32_t waitMs) {
  if (!impl_->host) return;
  ENetEvent event;
  uint32_t wait = waitMs;
  while (enet_host_service(impl_->host, &event, wait) > 0) {
    // Only the first event is waited for; the rest of the loop drains what is already there and
    // then returns.
    wait = 0;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) impl_->SignOut(event.peer);
    if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
    LobbyMessage request;
    const bool ok = DecodeLobbyMessage(event.packet->data, event.packet->dataLength, &request);
    enet_packet_destroy(event.packet);
    if (!ok) {
      // A client that sends what does not read is cut off.
      impl_->SignOut(event.peer);
      // This raises no disconnect event on our side, which is why the sign-out is done by hand
      // just before.
      enet_peer_disconnect_now(event.peer, 0);
      continue;
    }
    LobbyMessage reply;
    if (impl_->ActsForItself(event.peer, request)) {
      reply = AnswerLobbyRequest(impl_->backEnd, request);
    } else {
      // The op is echoed even in a refusal, as the client skips replies whose op differs and would
      // wait until its time-out.
      reply.op = request.op;
      reply.numbers = {static_cast<uint32_t>(LobbyResult::kRefused)};
    }
    // Runs after the answer because a login counts only once the reply says kOk.
    impl_->Track(event.peer, request, reply);
    LobbySend(impl_->host, event.peer, reply);
  }
}

}  // namespace plat
