/*
 * Runs sessions, a lock-step simulation and distributed objects between stations joined by a
 * NetTransport. Each instance has a Station with an endpoint; Pump polls all endpoints and Handle
 * parses each message and applies it according to the station's role. Members talk only to the
 * host, which checks and relays their messages. Step data waits in a per-simulation inbox until
 * StepSimulation takes it, and object events wait in a queue until DispatchObjects runs them. One
 * recursive mutex guards all this state; it is released around join handlers and object callbacks,
 * so stations are looked up again afterwards.
 */
#include "platform/Network/NetworkKitLoopback.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/CallLog.h"
#include "platform/Network/NetworkKitObjects.h"
#include "platform/Network/NetworkTransport.h"

namespace plat {

namespace {

// ParseNetStepDatagram refuses a block that does not begin with these four bytes; SendSteps writes
// them right after the simulation id.
constexpr uint8_t kMagic[4] = {'V', 'T', 'S', 'D'};
constexpr uint32_t kDefaultTimeoutMs = 5000;
// Simulation ids a station keeps word of before it has them itself.
constexpr size_t kMaxSimulationIds = 64;

// The caller must have checked that four bytes are there. The bytes 01 02 00 00 give 0x0201, which
// is 513, on any host byte order.
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int64_t Load64(const uint8_t* p) {
  // Both halves are joined as unsigned values, so a low word with its top bit set does not spread
  // ones into the high half.
  return static_cast<int64_t>(static_cast<uint64_t>(Load32(p)) |
                              (static_cast<uint64_t>(Load32(p + 4)) << 32));
}

void Put32(uint8_t* p, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &value, 4);  // one store
    return;
  }
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// Little-endian, appended in one piece.
void Store32(std::vector<uint8_t>& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.insert(out.end(), bytes, bytes + 4);
}

// Builds one message: the type byte first, then fields in the order they are called. That order
// and each width must match the offsets ParseNetKitMessage reads, since nothing in the bytes names
// a field.
struct Writer {
  std::vector<uint8_t> bytes;
  explicit Writer(NetKitMessageType type) { bytes.push_back(static_cast<uint8_t>(type)); }
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) { Store32(bytes, v); }
  void I64(int64_t v) {
    U32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  }
  void Bytes(const uint8_t* data, size_t count) {
    U32(static_cast<uint32_t>(count));
    if (count > 0) bytes.insert(bytes.end(), data, data + count);
  }
  void Text(const std::string& text) {
    // Cut to the longest description the parser accepts; a longer one would make the receiver
    // refuse the whole message.
    const size_t count = std::min(text.size(), kNetMaxDescription);
    U16(static_cast<uint16_t>(count));
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
  }
};


// A few entries by key in ascending order, kept in one array: looked up and
// walked every step, where a tree's nodes cost more than the search.
template <typename Key, typename Value>
class SmallMap {
 public:
  using Entry = std::pair<Key, Value>;
  using iterator = typename std::vector<Entry>::iterator;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

  iterator find(const Key& key) {
    const iterator at = LowerBound(key);
    return at != entries_.end() && at->first == key ? at : entries_.end();
  }
  // The cast only reuses the other find; neither it nor LowerBound changes the entries.
  const_iterator find(const Key& key) const { return const_cast<SmallMap*>(this)->find(key); }
  Value& operator[](const Key& key) {
    const iterator at = LowerBound(key);
    if (at != entries_.end() && at->first == key) return at->second;
    // A missing key gets a default value at its sorted place. As with any vector insertion,
    // iterators and references taken earlier may no longer hold.
    return entries_.insert(at, Entry{key, Value{}})->second;
  }
  // Leaves an existing entry untouched, unlike an assignment through operator[].
  void emplace(const Key& key, const Value& value) {
    const iterator at = LowerBound(key);
    if (at == entries_.end() || at->first != key) entries_.insert(at, Entry{key, value});
  }
  iterator erase(iterator at) { return entries_.erase(at); }

 private:
  // Gives the first entry whose key is not less than the one asked, or end. With keys 1, 3, 5 a
  // search for 4 stops at 5, which is also where 4 must be inserted to keep the order.
  iterator LowerBound(const Key& key) {
    iterator at = entries_.begin();
    while (at != entries_.end() && at->first < key) ++at;
    return at;
  }

  std::vector<Entry> entries_;
};

// What a station knows of one simulation id, kept apart from its own
// simulation object: peers' word may come before it joins.
struct SimShared {
  // Holds each station once, because GetCallState compares the length of this list with the
  // expected station count.
  std::vector<int32_t> initialised;  // stations, own included
  bool hostStarted = false;
  int64_t hostStartMs = 0;
  bool lost = false;  // a station left or its link went
  // Step datagrams not yet taken: whole messages, the block from `at` on.
  // A datagram that came through the transport was parsed when it arrived
  // (its views point into `bytes`, whose storage moves with it); an injected
  // one is parsed when taken.
  struct Pending {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool parsed = false;
    NetStepDatagram steps;
  };
  // A ring whose slots stay, byte buffers and all: a steady flow of steps
  // allocates nothing.
  struct Inbox {
    // The vector's size is the ring's capacity and `count` the slots in use. With 4 slots, head 3
    // and count 2, the live slots are 3 and 0.
    std::vector<Pending> slots;
    size_t head = 0;
    size_t count = 0;

    bool empty() const { return count == 0; }
    // Needs a non-empty ring; with no slots at all there is nothing to refer to.
    Pending& front() { return slots[head]; }
    void pop_front() {
      if (count == 0) return;
      head = head + 1 == slots.size() ? 0 : head + 1;
      --count;
    }
    // Gives back the slot push_back gave last.
    void pop_back() {
      if (count > 0) --count;
    }
    // The next slot, holding whatever an earlier datagram left there.
    Pending& push_back() {
      // A full ring doubles, starting at 4, and is laid out straight again: with head 3 the old
      // slots 3, 0, 1, 2 become 0, 1, 2, 3. References to slots from before the call are stale
      // afterwards.
      if (count == slots.size()) {
        std::vector<Pending> bigger(slots.empty() ? 4 : slots.size() * 2);
        for (size_t i = 0; i < count; ++i) bigger[i] = std::move(slots[(head + i) % slots.size()]);
        slots.swap(bigger);
        head = 0;
      }
      // The caller must set bytes, at and parsed itself, since a reused slot still carries the
      // values of its previous datagram.
      Pending& slot = slots[(head + count) % slots.size()];
      ++count;
      return slot;
    }
  };
  Inbox inbox;
  // Highest step up to which a station's data has come without a gap. A station with no entry
  // counts as -1, so its first block must start at step 0.
  SmallMap<uint32_t, int64_t> received;  // sending station -> last step
};

enum class Role { kNone, kJoining, kHost, kMember };

struct Found {
  uint32_t number = 0;
  uint16_t port = 0;
};

// A distributed object a station knows of: the session's objects (for later
// joiners and to check who may change them) and this station's own.
struct ObjectRecord {
  uint32_t classNumber = 0;
  uint32_t owner = 0;  // station
  // Kept at the latest state, because a host sends this copy to stations that join later.
  std::vector<uint8_t> dataset;
};

// What reaches a station for its distributed objects, run by its dispatch.
struct ObjectEvent {
  enum Kind { kCreate, kUpdate, kRemove, kCall } kind = kCreate;
  uint32_t id = 0;
  uint32_t classNumber = 0;
  uint32_t owner = 0;
  int32_t method = 0;
  uint32_t caller = 0;
  std::vector<uint8_t> bytes;
};

struct Link {
  uint32_t handle = 0;
  int32_t station = 0;
  // Not owned by the link: the kit's `objects` list deletes it, so erasing a link leaves the
  // object alive.
  NetSyncObject* object = nullptr;
};

// One per instance. The role goes from kNone to kHost in CreateSession, or through kJoining to
// kMember when the host accepts, and most messages are taken or ignored by that role.
struct Station {
  NetKitInstance* instance = nullptr;
  std::unique_ptr<NetEndpoint> endpoint;
  Role role = Role::kNone;
  uint16_t port = 0;
  uint32_t number = 0;
  std::string description;
  std::string url;
  int64_t createdUs = 0;                 // host: its clock at creation
  int64_t offsetUs = 0;                  // member: host session µs minus own clock
  uint32_t hostPeer = 0;                 // joining or member: the connection to the host
  std::vector<uint32_t> members;         // host: the joined stations' connections
  int32_t joinAnswer = 0;                // joining: 0 waiting, 1 accepted, 2 not
  std::map<uint32_t, uint16_t> queries;  // search: connection -> port asked
  std::vector<Found> found;
  std::map<int32_t, int32_t> simAnswers;  // id -> -1 waiting, 0 absent, 1 present
  std::map<int32_t, SimShared> shared;
  SimShared* lastShared = nullptr;  // the last SharedOf answer
  int32_t lastSharedId = 0;
  std::vector<uint32_t> leaving;  // peers that said bye
  bool linkLost = false;
  uint32_t stationNumber = 0;                      // in the session: host 1, joiners 2, 3...
  uint32_t nextStation = 2;                        // host: the next joiner's number
  std::map<uint32_t, uint32_t> peerStations;       // host: member connection -> station
  std::map<uint32_t, ObjectRecord> records;        // by object id
  // Follows `records` with a delay: a received object has a record at once but gets its duplica
  // only in DispatchObjects, and a removed one loses its record first and its duplica in the
  // dispatch.
  std::map<uint32_t, NetDistributedObject*> held;  // made here: masters and duplicas
  std::set<uint32_t> masters;
  std::deque<ObjectEvent> objectInbox;
  // The record each poll of the endpoint fills; its byte buffer stays for the
  // next poll unless a message took it.
  NetTransportEvent polled;

  bool InSession() const { return role == Role::kHost || role == Role::kMember; }
  // A connection alone is not enough: a peer that only searches, or whose join is still
  // unanswered, is connected to the host but is not in `members`.
  bool IsSessionPeer(uint32_t peer) const {
    return (role == Role::kHost && std::find(members.begin(), members.end(), peer) != members.end()) ||
           (role == Role::kMember && peer == hostPeer);
  }
};

}  // namespace

// One station's lock-step simulation.
struct NetSyncSim {
  Station* station = nullptr;
  int32_t id = 0;
  int32_t state = kSyncSimUninitialized;
  int32_t stationCount = 0;
  int32_t localStation = 0;
  bool started = false;
  bool stopped = false;
  bool failed = false;
  int64_t startMs = 0;
  // Starts at -1 so that the first step is number 0.
  int64_t executed = -1;          // last executed step
  // Also -1 at the start, so with a delay of two steps the first message carries steps 0 and 1.
  int64_t sentUpTo = -1;          // last step whose data went out
  SmallMap<int32_t, Link> links;  // by station: executed in ascending order
};

namespace {

// The whole record in one fixed-size copy: cheaper than a copy of just the
// entries in use, whose count is known only at run time. The entries past
// the count are copied as they lie and never read.
void CopyStepViews(const NetStepDatagram& from, NetStepDatagram* to) {
  // Pointers are copied as they are, so the copy is valid only while the storage they point into
  // lives. The cast to void* tells the compiler that a bytewise copy is meant.
  std::memcpy(static_cast<void*>(to), &from, sizeof(NetStepDatagram));
}

}  // namespace

bool ParseNetStepDatagram(const uint8_t* bytes, size_t count, NetStepDatagram* out) {
  // Twenty bytes are the fixed part: magic, sender, first step, last step and object count, four
  // bytes each. On a false return `out` may be partly filled and must not be used.
  if (!bytes || count < 20 || std::memcmp(bytes, kMagic, 4) != 0) return false;
  out->sender = Load32(bytes + 4);
  out->first = Load32(bytes + 8);
  out->last = Load32(bytes + 12);
  out->objectCount = Load32(bytes + 16);
  // Checked before the loop, since the count comes off the wire and bounds the index into the
  // per-object arrays.
  if (out->objectCount > kNetMaxStepObjects) return false;
  size_t at = 20;
  for (uint32_t i = 0; i < out->objectCount; ++i) {
    // `at` does not pass `count`, so this difference cannot wrap. Comparing a size with the bytes
    // left also avoids adding an unchecked number to `at`.
    if (count - at < 8) return false;
    out->stations[i] = Load32(bytes + at);
    out->sizes[i] = Load32(bytes + at + 4);
    at += 8;
    if (out->sizes[i] > count - at) return false;
    // Points into the caller's bytes; nothing is copied, so the datagram must outlive the record.
    out->data[i] = bytes + at;
    at += out->sizes[i];
  }
  // Bytes left over make the datagram invalid. One object with 6 bytes of data needs 20 + 8 + 6 =
  // 34 bytes; 35 are refused.
  return at == count;
}

// Checks the length for each type before reading its fields, then fills only those the type has.
// The text and step views point into `bytes`. After a false return the record may be half filled.
bool ParseNetKitMessage(const uint8_t* bytes, size_t count, NetKitMessage* out) {
  if (!bytes || count < 1) return false;
  const uint8_t type = bytes[0];
  // Refused before the cast, so the switch below sees only numbers between kJoin and kObjectCall.
  if (type < static_cast<uint8_t>(NetKitMessageType::kJoin) ||
      type > static_cast<uint8_t>(NetKitMessageType::kObjectCall))
    return false;
  // Field by field: clearing the whole record (the step datagram's entries
  // included) would cost more than the parse of a step message.
  out->type = static_cast<NetKitMessageType>(type);
  out->number = 0;
  out->clockUs = 0;
  out->timeUs = 0;
  out->simulation = 0;
  out->station = 0;
  out->present = false;
  out->object = 0;
  out->owner = 0;
  out->classNumber = 0;
  out->method = 0;
  out->caller = 0;
  out->target = 0;
  out->all = false;
  out->text = nullptr;
  out->textSize = 0;
  // With an object count of 0 the per-object entries, which are not cleared, have no index a
  // reader may use.
  out->steps.sender = 0;
  out->steps.first = 0;
  out->steps.last = 0;
  out->steps.objectCount = 0;
  const uint8_t* p = bytes + 1;
  const size_t n = count - 1;
  // A description: u16 count + bytes, the last field of its message.
  auto text = [&](size_t at) {
    // The two count bytes are read only after this check. With the count at offset 4 and a text of
    // 5 bytes, the body must be exactly 11 bytes long.
    if (n < at + 2) return false;
    const size_t size = static_cast<size_t>(p[at]) | (static_cast<size_t>(p[at + 1]) << 8);
    if (size > kNetMaxDescription || n != at + 2 + size) return false;
    out->text = p + at + 2;
    out->textSize = size;
    return true;
  };
  // Dataset or argument bytes: u32 count + bytes, the last field.
  auto bytesAt = [&](size_t at) {
    // Reads four bytes unchecked, so each caller must have tested for them: 16 bytes for offset
    // 12, 8 for offset 4, 21 for offset 17.
    const size_t size = Load32(p + at);
    if (size > kNetMaxObjectBytes || n != at + 4 + size) return false;
    out->text = p + at + 4;
    out->textSize = size;
    return true;
  };
  switch (out->type) {
    case NetKitMessageType::kJoin:
      if (n != 8) return false;
      out->clockUs = Load64(p);
      return true;
    case NetKitMessageType::kAccept:
      if (n < 20) return false;
      out->number = Load32(p);
      // The joiner's own clock value, echoed by the host, from which the joiner works out the
      // round trip; the host's session time follows at offset 12.
      out->clockUs = Load64(p + 4);
      out->timeUs = Load64(p + 12);
      return text(20);
    case NetKitMessageType::kRefuse:
      if (n != 4) return false;
      out->number = Load32(p);
      return true;
    case NetKitMessageType::kQuery:
    case NetKitMessageType::kBye:
      return n == 0;
    case NetKitMessageType::kAnswer:
      if (n < 4) return false;
      out->number = Load32(p);
      return text(4);
    case NetKitMessageType::kSimAsk:
      if (n != 4) return false;
      out->simulation = static_cast<int32_t>(Load32(p));
      return true;
    case NetKitMessageType::kSimAnswer:
      // The flag must be exactly 0 or 1; other values mark the message as malformed.
      if (n != 5 || p[4] > 1) return false;
      out->simulation = static_cast<int32_t>(Load32(p));
      out->present = p[4] == 1;
      return true;
    case NetKitMessageType::kSimInit:
    case NetKitMessageType::kSimLeave:
      if (n != 8) return false;
      out->simulation = static_cast<int32_t>(Load32(p));
      out->station = static_cast<int32_t>(Load32(p + 4));
      return true;
    case NetKitMessageType::kSimStart:
      if (n != 12) return false;
      out->simulation = static_cast<int32_t>(Load32(p));
      out->timeUs = Load64(p + 4);
      return true;
    case NetKitMessageType::kSimSteps:
      if (n < 4) return false;
      out->simulation = static_cast<int32_t>(Load32(p));
      // The view covers the step block without the simulation id. Handle derives the block's
      // offset in the message from this pointer.
      out->text = p + 4;
      out->textSize = n - 4;
      return ParseNetStepDatagram(out->text, out->textSize, &out->steps);
    case NetKitMessageType::kStation:
    case NetKitMessageType::kObjectRemove:
      if (n != 4) return false;
      // Both types carry a single number, stored in both fields: Handle reads it as the station
      // number, HandleObject as the object id.
      out->number = Load32(p);
      out->object = out->number;
      return true;
    case NetKitMessageType::kObject:
      if (n < 16) return false;
      out->object = Load32(p);
      out->owner = Load32(p + 4);
      out->classNumber = Load32(p + 8);
      return bytesAt(12);
    case NetKitMessageType::kObjectUpdate:
      if (n < 8) return false;
      out->object = Load32(p);
      return bytesAt(4);
    case NetKitMessageType::kObjectCall:
      // The fixed part is four 32-bit fields and the flag byte, 17 bytes, followed by the 4-byte
      // argument count.
      if (n < 21 || p[16] > 1) return false;
      out->object = Load32(p);
      out->method = static_cast<int32_t>(Load32(p + 4));
      out->caller = Load32(p + 8);
      out->target = Load32(p + 12);
      out->all = p[16] == 1;
      return bytesAt(17);
  }
  return false;
}

struct NetLoopbackKit::Impl {
  using Guard = std::unique_lock<std::recursive_mutex>;

  // Keeps the instance and not a Station pointer, because the station may be gone by the time the
  // request is answered.
  struct PendingJoin {
    NetKitInstance* instance = nullptr;
    uint32_t peer = 0;
    int64_t clockUs = 0;
  };

  // The transport outlives the stations' endpoints.
  std::unique_ptr<NetTransport> transport;
  NetClockFn clock = nullptr;
  void* clockContext = nullptr;
  // Recursive because step and dataset code of the program's objects runs with it held and may
  // call the kit on the same thread. Unlocking a Guard gives back one level only, so an outer
  // NetLoopbackKit::Lock still keeps other threads out.
  mutable std::recursive_mutex mutex;
  uint16_t listenPort = kNetDefaultPort;
  std::vector<uint16_t> searchPorts{kNetDefaultPort};
  bool hasNextNumber = false;
  uint32_t nextNumber = 0;
  // Must not be zero: the xorshift in CreateSession would then yield zero each time.
  uint32_t numberState = 0x2545F491u;
  int32_t dropped = 0;
  uint32_t lastRefusal = 0;
  // Begins at 1 because 0 tells the caller of CreateSimulationLink that no link was made.
  uint32_t nextHandle = 1;
  uint32_t nextObjectId = 1;
  std::vector<std::unique_ptr<Station>> stations;
  // Held by pointer so that the NetSyncSim addresses handed to the program stay the same when the
  // vector grows.
  std::vector<std::unique_ptr<NetSyncSim>> sims;
  // Contexts serve only as keys here; they are not read or freed through this map.
  std::map<const NetCallContext*, NetSyncSim*> initContexts;
  // Objects made for links stay until the kit goes: the program may still
  // hold their interfaces after a teardown.
  std::vector<NetSyncObject*> objects;
  NetByteBuffer framed{256};  // the step message being sent
  std::vector<PendingJoin> joins;
  bool answeringJoins = false;
  // Endpoints of stations that left, serviced until their links have closed
  // in order (or for a second at most).
  struct Closing {
    std::unique_ptr<NetEndpoint> endpoint;
    std::chrono::steady_clock::time_point until;
  };
  std::vector<Closing> closing;

  // Microseconds. Without a clock function the time stands still at 0.
  int64_t Now() const { return clock ? clock(clockContext) : 0; }

  // Also the check that an instance is known: addresses are compared, and an instance without a
  // station gives null.
  Station* StationOf(const NetKitInstance* instance) const {
    if (!instance) return nullptr;
    for (const auto& s : stations)
      if (s->instance == instance) return s.get();
    return nullptr;
  }

  // Makes the station on first use, when it creates, joins or searches for a session. The endpoint
  // takes the instance's time-out as it stands at that moment.
  Station* Ensure(NetKitInstance* instance) {
    if (!instance) return nullptr;
    if (Station* s = StationOf(instance)) return s;
    auto station = std::make_unique<Station>();
    station->instance = instance;
    station->endpoint = transport->OpenEndpoint(Timeout(instance));
    stations.push_back(std::move(station));
    return stations.back().get();
  }

  static uint32_t Timeout(const NetKitInstance* instance) {
    return instance->stationTimeoutMs > 0 ? instance->stationTimeoutMs : kDefaultTimeoutMs;
  }

  // Looks the handle up by address without reading through it, so a pointer to a simulation
  // already torn down yields null.
  NetSyncSim* Find(const NetSyncSim* sim) const {
    for (const auto& s : sims)
      if (s.get() == sim) return s.get();
    return nullptr;
  }

  // Every step asks for the same one: the last answer is kept (map nodes
  // stay put until erased, and ForgetShared drops it with them).
  SimShared* SharedOf(Station& station, int32_t id) {
    if (station.lastShared && station.lastSharedId == id) return station.lastShared;
    return FindShared(station, id);
  }
  // Makes the entry if the station has fewer than kMaxSimulationIds, because a peer's message may
  // name an id before this station has it. At the limit an unknown id gives null, which SharedOf
  // does not treat as a kept answer, so it searches again.
  SimShared* FindShared(Station& station, int32_t id) {
    auto it = station.shared.find(id);
    SimShared* found = nullptr;
    if (it != station.shared.end())
      found = &it->second;
    else if (station.shared.size() < kMaxSimulationIds)
      found = &station.shared[id];
    station.lastShared = found;
    station.lastSharedId = id;
    return found;
  }

  void ForgetShared(Station& station, int32_t id) {
    station.shared.erase(id);
    // Dropped whatever id it was for, since it may point to the node just erased; the next
    // SharedOf finds it again.
    station.lastShared = nullptr;
  }

  int64_t SessionTimeUs(const Station& station) const {
    // A host's session begins at 0 when it is created: created at 2,000,000 and now at 5,000,000,
    // the time is 3,000,000. A member adds the offset measured when it was accepted.
    if (station.role == Role::kHost) return Now() - station.createdUs;
    if (station.role == Role::kMember) return Now() + station.offsetUs;
    return 0;
  }

  void Send(Station& station, uint32_t peer, const std::vector<uint8_t>& bytes) {
    station.endpoint->Send(peer, bytes.data(), bytes.size());
  }

  // To every other member of the session: a host sends to each member, a
  // member to the host, which passes it on.
  void Broadcast(Station& station, const uint8_t* bytes, size_t count, uint32_t except = 0) {
    // `except` matters only for the host, which relays a member's message to the others and must
    // not echo it to the sender. A station outside a session sends nothing.
    if (station.role == Role::kHost) {
      for (uint32_t peer : station.members)
        if (peer != except) station.endpoint->Send(peer, bytes, count);
    } else if (station.role == Role::kMember) {
      station.endpoint->Send(station.hostPeer, bytes, count);
    }
  }
  void Broadcast(Station& station, const std::vector<uint8_t>& bytes, uint32_t except = 0) {
    Broadcast(station, bytes.data(), bytes.size(), except);
  }

  // A peer's link ended: its simulations lose a station; unless the peer
  // said bye first, the link counts as lost.
  void LoseSession(Station& station, uint32_t peer) {
    // Needs the bye recorded in `leaving` to tell an orderly end from a lost link; the entry is
    // used up here. Every simulation of the station is marked lost in both cases, so its next step
    // reports failure.
    if (std::find(station.leaving.begin(), station.leaving.end(), peer) == station.leaving.end())
      station.linkLost = true;
    std::erase(station.leaving, peer);
    for (auto& [id, shared] : station.shared) shared.lost = true;
  }

  // Link events are settled first, then step data takes its short path, and the rest is parsed and
  // sorted by type and role. The bytes of the event may be swapped into an inbox slot, so the
  // caller must not expect the message in them afterwards.
  void Handle(Station& s, NetTransportEvent& event) {
    switch (event.kind) {
      case NetTransportEvent::kConnected:
        // The join carries the sender's clock so that the accept can bring it back and the round
        // trip can be measured.
        if (s.role == Role::kJoining && event.peer == s.hostPeer) {
          Writer w(NetKitMessageType::kJoin);
          w.I64(Now());
          Send(s, event.peer, w.bytes);
        } else if (s.queries.count(event.peer)) {
          Send(s, event.peer, Writer(NetKitMessageType::kQuery).bytes);
        }
        return;
      case NetTransportEvent::kDisconnected:
        // Setting joinAnswer to 2 ends the wait in JoinSession at once. A search connection that
        // ends is only struck off `queries`; when none is left SearchSessions stops waiting too.
        if (s.role == Role::kJoining && event.peer == s.hostPeer) {
          s.role = Role::kNone;
          s.hostPeer = 0;
          s.joinAnswer = 2;
        } else if (s.queries.erase(event.peer) > 0) {
        } else if (s.role == Role::kMember && event.peer == s.hostPeer) {
          // The host went: the session ends here too, and with it the
          // others' objects.
          s.role = Role::kNone;
          s.hostPeer = 0;
          LoseSession(s, event.peer);
          // Runs before stationNumber is cleared, because the number tells this station's own
          // objects from those of the others.
          DropObjects(s, [&s](const ObjectRecord& r) { return r.owner != s.stationNumber; });
          s.stationNumber = 0;
          CallLogAdd("NetKit: host link ended");
        } else if (s.role == Role::kHost && s.IsSessionPeer(event.peer)) {
          std::erase(s.members, event.peer);
          LoseSession(s, event.peer);
          // The member's objects leave every station.
          const auto gone = s.peerStations.find(event.peer);
          // Copied out first, as the iterator is not usable after the erase.
          const uint32_t station = gone != s.peerStations.end() ? gone->second : 0;
          if (gone != s.peerStations.end()) s.peerStations.erase(gone);
          for (uint32_t id :
               DropObjects(s, [station](const ObjectRecord& r) { return r.owner == station; })) {
            // The member has already left `members`, so the removal goes to the remaining stations
            // only.
            Writer w(NetKitMessageType::kObjectRemove);
            w.U32(id);
            Broadcast(s, w.bytes);
          }
          CallLogAdd("NetKit: member link ended");
        }
        return;
      case NetTransportEvent::kReceived:
        break;
    }
    if (TakeSteps(s, event)) return;
    NetKitMessage m;
    if (!ParseNetKitMessage(event.bytes.data(), event.bytes.size(), &m)) {
      // Counts messages that could not be parsed; GetDroppedDatagrams reports the total.
      ++dropped;
      return;
    }
    const uint32_t peer = event.peer;
    switch (m.type) {
      case NetKitMessageType::kJoin:
        // Only queued here. Pump answers once all endpoints are serviced, because the program's
        // handler must run without the lock.
        if (s.role == Role::kHost && !s.IsSessionPeer(peer))
          joins.push_back(PendingJoin{s.instance, peer, m.clockUs});
        return;
      case NetKitMessageType::kAccept:
        if (s.role != Role::kJoining || peer != s.hostPeer) return;
        {
          // Half the round trip of the join stands for the way back.
          const int64_t now = Now();
          // A join sent at 1000 and accepted at 1400 with host time 9000 gives 9000 + 200 - 1400 =
          // 7800. Session time is then 1400 + 7800 = 9200, the host's time plus the assumed way
          // back.
          s.offsetUs = m.timeUs + (now - m.clockUs) / 2 - now;
        }
        s.number = m.number;
        s.description.assign(reinterpret_cast<const char*>(m.text), m.textSize);
        s.role = Role::kMember;
        s.joinAnswer = 1;
        return;
      case NetKitMessageType::kStation:
        // The host sends this number before the accept, so it is taken while the station is still
        // joining and is in place when the role becomes kMember.
        if (s.role == Role::kJoining && peer == s.hostPeer) s.stationNumber = m.number;
        return;
      case NetKitMessageType::kRefuse:
        if (s.role != Role::kJoining || peer != s.hostPeer) return;
        lastRefusal = m.number;
        s.endpoint->Disconnect(peer);
        s.role = Role::kNone;
        s.hostPeer = 0;
        s.joinAnswer = 2;
        return;
      // Answered without admitting the asker: the peer is not added to the members and learns just
      // the number and the description.
      case NetKitMessageType::kQuery:
        if (s.role == Role::kHost) {
          Writer w(NetKitMessageType::kAnswer);
          w.U32(s.number);
          w.Text(s.description);
          Send(s, peer, w.bytes);
        }
        return;
      case NetKitMessageType::kAnswer: {
        auto it = s.queries.find(peer);
        if (it == s.queries.end()) return;
        // Pairs the session's number with the port that was asked, which is what JoinSessionById
        // needs to build a URL.
        s.found.push_back(Found{m.number, it->second});
        s.queries.erase(it);
        s.endpoint->Disconnect(peer);
        return;
      }
      case NetKitMessageType::kSimAsk:
        if (s.role == Role::kHost && s.IsSessionPeer(peer)) {
          bool present = false;
          // Looks for a simulation object the host has made. Word kept in `shared` does not count,
          // since it may come from peers alone.
          for (const auto& sim : sims) present = present || (sim->station == &s && sim->id == m.simulation);
          Writer w(NetKitMessageType::kSimAnswer);
          w.U32(static_cast<uint32_t>(m.simulation));
          w.U8(present ? 1 : 0);
          Send(s, peer, w.bytes);
        }
        return;
      case NetKitMessageType::kSimAnswer: {
        auto it = s.simAnswers.find(m.simulation);
        // An answer that comes after JoinSimulation gave up finds no entry and is ignored.
        if (s.role == Role::kMember && peer == s.hostPeer && it != s.simAnswers.end())
          it->second = m.present ? 1 : 0;
        return;
      }
      default:
        break;
    }
    // The simulation's messages: only from the session's own stations.
    if (!s.IsSessionPeer(peer)) return;
    if (m.type == NetKitMessageType::kBye) {
      // Kept until the link's end arrives, where LoseSession reads it. A repeated bye adds
      // nothing.
      if (std::find(s.leaving.begin(), s.leaving.end(), peer) == s.leaving.end()) s.leaving.push_back(peer);
      return;
    }
    // Takes every remaining type from kObject upwards, so the order of the NetKitMessageType
    // values matters here.
    if (m.type >= NetKitMessageType::kObject) {
      HandleObject(s, peer, m, event.bytes);
      return;
    }
    if (m.type == NetKitMessageType::kSimStart && s.role == Role::kHost) return;  // the host's own word only
    // Relayed before the bytes are swapped into an inbox slot below, and even if this host has no
    // room to keep word of the simulation.
    if (s.role == Role::kHost && m.type != NetKitMessageType::kSimStart) Broadcast(s, event.bytes, peer);
    SimShared* shared = SharedOf(s, m.simulation);
    if (!shared) return;
    switch (m.type) {
      case NetKitMessageType::kSimInit:
        // Repeated messages must not add a station twice, or the initialisation would seem
        // complete too early.
        if (std::find(shared->initialised.begin(), shared->initialised.end(), m.station) ==
            shared->initialised.end())
          shared->initialised.push_back(m.station);
        return;
      case NetKitMessageType::kSimStart:
        shared->hostStarted = true;
        shared->hostStartMs = m.timeUs;
        return;
      case NetKitMessageType::kSimSteps: {
        SimShared::Pending& pending = shared->inbox.push_back();
        // Worked out while the message is still in event.bytes; the swap below takes that storage
        // away.
        pending.at = static_cast<size_t>(m.text - event.bytes.data());
        // The views in m.steps stay valid; the slot's old buffer serves the
        // next poll.
        pending.bytes.swap(event.bytes);
        pending.parsed = true;
        CopyStepViews(m.steps, &pending.steps);
        return;
      }
      case NetKitMessageType::kSimLeave:
        shared->lost = true;
        return;
      default:
        return;
    }
  }

  // The common message of a running simulation: step data from a session
  // peer for the simulation last asked about, parsed straight into its inbox
  // slot. False, nothing changed, for anything else (the general path then
  // takes it, unparsable step data included).
  bool TakeSteps(Station& s, NetTransportEvent& event) {
    constexpr size_t kAt = 5;  // type, simulation id
    const std::vector<uint8_t>& bytes = event.bytes;
    // Five bytes are one for the type and four for the simulation id; fewer cannot be read.
    if (bytes.size() < kAt || bytes[0] != static_cast<uint8_t>(NetKitMessageType::kSimSteps)) return false;
    const int32_t id = static_cast<int32_t>(Load32(bytes.data() + 1));
    // Uses only the kept answer and makes no new entry, so a message for another id goes through
    // Handle, which may add one.
    SimShared* shared = s.lastShared && s.lastSharedId == id ? s.lastShared : nullptr;
    if (!shared || !s.IsSessionPeer(event.peer)) return false;
    SimShared::Pending& pending = shared->inbox.push_back();
    if (!ParseNetStepDatagram(bytes.data() + kAt, bytes.size() - kAt, &pending.steps)) {
      // The slot was claimed before parsing so that the result lands in it directly; giving it
      // back keeps Receive from seeing a broken datagram.
      shared->inbox.pop_back();
      return false;
    }
    // Sent before the swap, while event.bytes still holds the message.
    if (s.role == Role::kHost) Broadcast(s, bytes, event.peer);
    // The views stay valid: the bytes' storage moves into the slot, whose old
    // buffer serves the next poll.
    pending.at = kAt;
    pending.bytes.swap(event.bytes);
    pending.parsed = true;
    return true;
  }

  // Forgets the objects `drop` picks (the station's own masters stay): their
  // duplicas here are removed by the dispatch. Returns their ids.
  template <typename Drop>
  std::vector<uint32_t> DropObjects(Station& s, Drop drop) {
    std::vector<uint32_t> ids;
    // Erasing returns the next entry, so the iterator moves on by itself only when a record is
    // kept. Each dropped record leaves a removal event, since the duplica must be told and deleted
    // outside the lock.
    for (auto it = s.records.begin(); it != s.records.end();) {
      if (s.masters.count(it->first) == 0 && drop(it->second)) {
        ids.push_back(it->first);
        ObjectEvent removal;
        removal.kind = ObjectEvent::kRemove;
        removal.id = it->first;
        s.objectInbox.push_back(std::move(removal));
        it = s.records.erase(it);
      } else {
        ++it;
      }
    }
    return ids;
  }

  // A target overrides the rest. For caller 2 without a target the call runs on stations 1 and 3,
  // and on 2 as well if `all` is set; with target 3 it runs on 3 alone.
  static bool CallRunsOn(uint32_t station, uint32_t caller, uint32_t target, bool all) {
    return target != 0 ? station == target : (station != caller || all);
  }

  // An object message from a session peer. The host takes a member's word
  // only for that member's own objects and calls, then passes it on.
  void HandleObject(Station& s, uint32_t peer, const NetKitMessage& m, const std::vector<uint8_t>& bytes) {
    const auto known = s.records.find(m.object);
    if (s.role == Role::kHost) {
      const auto from = s.peerStations.find(peer);
      // Station numbers start at 1, so 0 stands for a peer without one and is refused below.
      const uint32_t sender = from != s.peerStations.end() ? from->second : 0;
      bool entitled = false;
      switch (m.type) {
        case NetKitMessageType::kObject:
          // The id must be new and carry the sender's number in its top byte: 0x02000005 is
          // accepted from station 2 only. Members thus cannot publish under each other's ids.
          entitled = m.owner == sender && known == s.records.end() && (m.object >> 24) == sender;
          break;
        case NetKitMessageType::kObjectUpdate:
        case NetKitMessageType::kObjectRemove:
          entitled = known != s.records.end() && known->second.owner == sender;
          break;
        case NetKitMessageType::kObjectCall:
          // A member may call any known object, its own or not, but must name itself as the
          // caller.
          entitled = known != s.records.end() && m.caller == sender;
          break;
        default:
          break;
      }
      // Refused messages are counted and go no further; they are neither relayed nor applied.
      if (sender == 0 || !entitled) {
        ++dropped;
        return;
      }
      // Passed on before the host applies it, so a call that does not run on the host still
      // reaches the other members.
      Broadcast(s, bytes, peer);
    }
    ObjectEvent event;
    event.id = m.object;
    switch (m.type) {
      case NetKitMessageType::kObject: {
        // An id already known keeps its first record; a second creation is ignored.
        if (known != s.records.end()) return;
        ObjectRecord& record = s.records[m.object];
        record.classNumber = m.classNumber;
        record.owner = m.owner;
        record.dataset.assign(m.text, m.text + m.textSize);
        event.kind = ObjectEvent::kCreate;
        event.classNumber = m.classNumber;
        event.owner = m.owner;
        event.bytes = record.dataset;
        break;
      }
      case NetKitMessageType::kObjectUpdate:
        // A station's own master is the source of its dataset and is not overwritten by a message.
        if (known == s.records.end() || s.masters.count(m.object)) return;
        known->second.dataset.assign(m.text, m.text + m.textSize);
        event.kind = ObjectEvent::kUpdate;
        event.bytes = known->second.dataset;
        break;
      case NetKitMessageType::kObjectRemove:
        if (known == s.records.end() || s.masters.count(m.object)) return;
        s.records.erase(known);
        event.kind = ObjectEvent::kRemove;
        break;
      case NetKitMessageType::kObjectCall:
        if (known == s.records.end() || !CallRunsOn(s.stationNumber, m.caller, m.target, m.all)) return;
        event.kind = ObjectEvent::kCall;
        event.method = m.method;
        event.caller = m.caller;
        event.bytes.assign(m.text, m.text + m.textSize);
        break;
      default:
        return;
    }
    s.objectInbox.push_back(std::move(event));
  }

  // Serves both the first publication and the copies sent to later joiners, so both look the same
  // to the receiver.
  static std::vector<uint8_t> CreateMessage(uint32_t id, const ObjectRecord& record) {
    Writer w(NetKitMessageType::kObject);
    w.U32(id);
    w.U32(record.owner);
    w.U32(record.classNumber);
    w.Bytes(record.dataset.data(), record.dataset.size());
    return w.bytes;
  }

  // Services every station's endpoint, then answers the join requests that
  // came in (the host's handler runs without the kit's lock: it may ask the
  // kit). True when anything happened.
  bool Pump(Guard& lock) {
    bool any = false;
    if (!closing.empty()) {
      const auto now = std::chrono::steady_clock::now();
      // Endpoints of stations that left are still polled so that their last messages and
      // disconnects can go out; what comes in is thrown away.
      NetTransportEvent ignored;
      for (Closing& c : closing)
        while (c.endpoint->Poll(&ignored)) {
        }
      std::erase_if(closing, [now](const Closing& c) { return c.endpoint->Idle() || now >= c.until; });
    }
    for (size_t i = 0; i < stations.size(); ++i) {
      Station& s = *stations[i];
      if (!s.endpoint) continue;
      // The poll record's buffer changes places with each message's; a step
      // datagram leaves it the inbox slot's buffer in turn.
      NetTransportEvent& event = s.polled;
      while (s.endpoint->Poll(&event)) {
        any = true;
        Handle(s, event);
      }
    }
    // A join handler may call the kit, which pumps again. The flag makes that inner call leave the
    // queue to the loop already running, so requests are answered one after another.
    if (joins.empty() || answeringJoins) return any;
    answeringJoins = true;
    while (!joins.empty()) {
      // Copied and taken off the queue before the lock is released, because the queue may change
      // while the handler runs.
      const PendingJoin join = joins.front();
      joins.erase(joins.begin());
      Station* s = StationOf(join.instance);
      if (!s || s->role != Role::kHost) continue;
      const NetJoinRequestFn handler = join.instance->joinRequest;
      void* context = join.instance->joinRequestContext;
      uint32_t code = 0;
      lock.unlock();
      // Without a handler every request is approved. The code stays 0 unless a refusing handler
      // sets it.
      const bool approved = !handler || handler(context, &code);
      lock.lock();
      // The lock was free during the handler, so the station may have been deleted or may have
      // stopped hosting; the earlier pointer must not be used.
      s = StationOf(join.instance);
      if (!s || s->role != Role::kHost) continue;
      if (approved) {
        // From here on broadcasts reach the joiner too.
        s->members.push_back(join.peer);
        const uint32_t station = s->nextStation++;
        s->peerStations[join.peer] = station;
        // Must go out before the accept: the joiner takes its number only while it is still
        // joining.
        Writer number(NetKitMessageType::kStation);
        number.U32(station);
        Send(*s, join.peer, number.bytes);
        Writer w(NetKitMessageType::kAccept);
        w.U32(s->number);
        w.I64(join.clockUs);
        w.I64(SessionTimeUs(*s));
        w.Text(s->description);
        Send(*s, join.peer, w.bytes);
        // The joiner gets every object published so far.
        for (const auto& [id, record] : s->records) Send(*s, join.peer, CreateMessage(id, record));
        CallLogAdd("NetKit: join request approved");
      } else {
        lastRefusal = code;
        Writer w(NetKitMessageType::kRefuse);
        w.U32(code);
        Send(*s, join.peer, w.bytes);
        CallLogAdd("NetKit: join request refused");
      }
    }
    answeringJoins = false;
    return true;
  }

  // Services until `done` holds for the instance's station: over real time up
  // to the time-out, in memory until nothing more happens.
  template <typename Done>
  bool Wait(Guard& lock, NetKitInstance* instance, uint32_t timeoutMs, Done done) {
    const auto start = std::chrono::steady_clock::now();
    int64_t lastNow = Now();
    for (;;) {
      const bool progressed = Pump(lock);
      // Looked up in every round, because Pump and the sleep below release the lock and the
      // instance may be forgotten meanwhile.
      Station* s = StationOf(instance);
      if (!s) return false;
      if (done(*s)) return true;
      if (!transport->TakesRealTime()) {
        const int64_t now = Now();
        // In memory there is no time to wait for. The wait fails when nothing happened and either
        // nothing is pending or the clock has not moved since the last round, as pending messages
        // could then not come due.
        if (!progressed && (!transport->HasPending() || now == lastNow)) return false;
        lastNow = now;
        continue;
      }
      if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) return false;
      // Released while sleeping so that other threads can use the kit.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
  }

  // The step message is framed in place: the header, then per mastered
  // object its station and byte count, filled in once the object has written
  // its step data behind them.
  void SendSteps(NetSyncSim* sim) {
    // Data is sent ahead of execution. With step 9 executed, a delay of 2 and step 10 already
    // sent, the message holds step 11 only.
    const int64_t upTo = sim->executed + static_cast<int64_t>(kStepDelay);
    // Calls made while the same step is still waiting send nothing twice.
    if (sim->sentUpTo >= upTo) return;
    const uint32_t first = static_cast<uint32_t>(sim->sentUpTo + 1);
    const uint32_t last = static_cast<uint32_t>(upTo);
    // One type byte plus six 4-byte fields makes 25. The simulation and step header must match
    // what TakeSteps and ParseNetStepDatagram expect.
    constexpr size_t kHeader = 25;  // type, simulation, magic, sender, first, last, count
    NetByteBuffer& bytes = framed;
    // Also cuts the shared buffer back to the header, dropping the previous message but keeping
    // its memory.
    if (!bytes.Resize(kHeader)) return;
    uint8_t* header = bytes.Data();
    header[0] = static_cast<uint8_t>(NetKitMessageType::kSimSteps);
    Put32(header + 1, static_cast<uint32_t>(sim->id));
    std::memcpy(header + 5, kMagic, 4);
    Put32(header + 9, static_cast<uint32_t>(sim->localStation));
    Put32(header + 13, first);
    Put32(header + 17, last);
    uint32_t masters = 0;
    for (const auto& [station, link] : sim->links) {
      // Only objects this station masters are sent; the other links receive their data from their
      // own stations.
      if (!link.object || !link.object->IsMaster()) continue;
      ++masters;
      const size_t at = bytes.Size();
      if (!bytes.Resize(at + 8)) return;
      NetByteStream stream(&bytes);
      link.object->SerializeSteps(stream, first, last);
      // The data pointer is fetched again because serialising may have grown the buffer and moved
      // it; `header` must not be used from here on for the same reason.
      Put32(bytes.Data() + at, static_cast<uint32_t>(link.station));
      Put32(bytes.Data() + at + 4, static_cast<uint32_t>(bytes.Size() - at - 8));
    }
    // The object count is the header's last field, at 21, and is known only after the loop.
    Put32(bytes.Data() + 21, masters);
    // Set last, so that an early return for lack of memory leaves the range to be tried again on
    // the next call.
    sim->sentUpTo = upTo;
    Broadcast(*sim->station, bytes.Data(), bytes.Size());
  }

  // Takes the step data that came in; false when a peer's data is refused.
  bool Receive(NetSyncSim* sim, SimShared& shared) {
    while (!shared.inbox.empty()) {
      SimShared::Pending& datagram = shared.inbox.front();
      // A reference to the slot's own record, so it also shows the result when an injected
      // datagram is parsed just below.
      const NetStepDatagram& parsed = datagram.steps;
      if (!datagram.parsed && !ParseNetStepDatagram(datagram.bytes.data() + datagram.at,
                                                    datagram.bytes.size() - datagram.at, &datagram.steps)) {
        ++dropped;
        shared.inbox.pop_front();
        continue;
      }
      for (uint32_t i = 0; i < parsed.objectCount; ++i) {
        auto it = sim->links.find(static_cast<int32_t>(parsed.stations[i]));
        // Data for a station without a link here is passed over; the rest of the datagram still
        // counts.
        if (it == sim->links.end() || !it->second.object) continue;
        NetByteStream stream(parsed.data[i], parsed.sizes[i]);
        if (!it->second.object->DeserializeSteps(stream, parsed.first, parsed.last)) {
            shared.inbox.pop_front();
          return false;
        }
      }
      // Step data comes without gaps: after a lost block the steps wait for
      // the missing data, however much comes later.
      const auto got = shared.received.find(parsed.sender);
      const int64_t have = got == shared.received.end() ? -1 : got->second;
      // After step 10, a block 11 to 12 moves the mark to 12, a repeated block 9 to 10 leaves it
      // at 10, and a block starting at 12 is a gap and leaves it at 10 as well.
      if (static_cast<int64_t>(parsed.first) <= have + 1) {
        const int64_t reached = std::max(have, static_cast<int64_t>(parsed.last));
        if (got != shared.received.end())
          got->second = reached;
        else
          shared.received.emplace(parsed.sender, reached);
      }
      shared.inbox.pop_front();
    }
    return true;
  }

  NetSyncSim* AddSim(Station& station, int32_t id) {
    auto sim = std::make_unique<NetSyncSim>();
    sim->station = &station;
    sim->id = id;
    sims.push_back(std::move(sim));
    return sims.back().get();
  }

  void RemoveSim(NetSyncSim* sim) {
    // Contexts that point to the simulation go first, since GetCallState reads through them.
    for (auto it = initContexts.begin(); it != initContexts.end();) {
      if (it->second == sim)
        it = initContexts.erase(it);
      else
        ++it;
    }
    // Station and id are copied because erasing from `sims` destroys the simulation.
    Station* station = sim->station;
    const int32_t id = sim->id;
    std::erase_if(sims, [sim](const std::unique_ptr<NetSyncSim>& s) { return s.get() == sim; });
    bool another = false;
    for (const auto& s : sims) another = another || (s->station == station && s->id == id);
    // The shared word belongs to the station and id, so it stays while another simulation object
    // of that pair exists.
    if (!another) ForgetShared(*station, id);
  }
};

NetLoopbackKit::NetLoopbackKit(std::unique_ptr<NetTransport> transport, NetClockFn clock, void* clockContext)
    : impl_(new Impl) {
  impl_->transport = std::move(transport);
  impl_->clock = clock;
  impl_->clockContext = clockContext;
}

// Objects still held are deleted without a removal notice. The endpoints, in the stations and in
// the closing list, are destroyed here while the transport that opened them still exists.
NetLoopbackKit::~NetLoopbackKit() {
  for (const auto& station : impl_->stations)
    for (const auto& [id, object] : station->held) delete object;
  impl_->sims.clear();
  impl_->stations.clear();
  impl_->closing.clear();
  for (NetSyncObject* object : impl_->objects) delete object;
}

NetTransport& NetLoopbackKit::Transport() { return *impl_->transport; }

// Holds the kit's mutex for the life of this object, so that several kit calls by one thread see
// the same state.
NetLoopbackKit::Lock::Lock(const NetLoopbackKit& kit) : kit_(kit) { kit_.impl_->mutex.lock(); }

NetLoopbackKit::Lock::~Lock() { kit_.impl_->mutex.unlock(); }

void NetLoopbackKit::SetListenPort(uint16_t port) {
  Impl::Guard lock(impl_->mutex);
  impl_->listenPort = port;
}

void NetLoopbackKit::SetSearchPorts(const std::vector<uint16_t>& ports) {
  Impl::Guard lock(impl_->mutex);
  impl_->searchPorts = ports;
}

void NetLoopbackKit::SetNextSessionNumber(uint32_t number) {
  Impl::Guard lock(impl_->mutex);
  // Used up by the next CreateSession that gets its port; later sessions draw their numbers again.
  impl_->hasNextNumber = true;
  impl_->nextNumber = number;
}

uint32_t NetLoopbackKit::GetLastJoinRefusal() const {
  Impl::Guard lock(impl_->mutex);
  return impl_->lastRefusal;
}

int32_t NetLoopbackKit::GetDroppedDatagrams() const {
  Impl::Guard lock(impl_->mutex);
  return impl_->dropped;
}

// Puts a bare step datagram into the simulation's inbox as if it had arrived, without the type and
// simulation id in front, so `at` is 0. It is not relayed, and its bytes are copied and checked
// only when Receive takes it.
void NetLoopbackKit::InjectDatagram(NetSyncSim* simulation, const uint8_t* bytes, size_t count) {
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || (!bytes && count > 0)) return;
  if (SimShared* shared = impl_->SharedOf(*sim->station, sim->id))
  {
    SimShared::Pending& pending = shared->inbox.push_back();
    pending.bytes.assign(bytes, bytes + count);
    pending.at = 0;
    pending.parsed = false;
  }
}

bool NetLoopbackKit::ParseUrl(const char* url, uint16_t* port) {
  static const char kPrefix[] = "vt2://127.0.0.1:";
  // The size of the array counts the terminating zero, hence the minus one.
  if (!url || std::strncmp(url, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* digits = url + sizeof kPrefix - 1;
  uint32_t value = 0;
  int count = 0;
  for (; digits[count] != '\0'; ++count) {
    const char c = digits[count];
    // A sixth digit is refused, so the value stays at most 99999 and cannot overflow before the
    // range check below.
    if (c < '0' || c > '9' || count >= 5) return false;
    // Refuses 07000 but lets a lone 0 through to the range check, which then refuses it.
    if (count == 0 && c == '0' && digits[1] != '\0') return false;  // no leading zeros
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (count == 0 || value == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// The instance does not matter: every station of this kit is serviced.
void NetLoopbackKit::Service(NetKitInstance*) {
  CallLogCount("NetKit::Service");
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
}

int32_t NetLoopbackKit::GetConnectionStatus(const NetKitInstance* instance) {
  CallLogCount("NetKit::GetConnectionStatus");
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
  const Station* station = impl_->StationOf(instance);
  // The loss is remembered after the link is gone, until the instance creates or joins a session
  // again.
  return station && station->linkLost ? kStatusLinkLost : 0;
}

bool NetLoopbackKit::CreateSession(NetKitInstance* instance, const char* name) {
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->Ensure(instance);
  if (!s || s->role != Role::kNone) return false;
  // A fresh endpoint: whatever the station asked before is forgotten.
  s->queries.clear();
  s->endpoint.reset();
  s->endpoint = impl_->transport->OpenEndpoint(Impl::Timeout(instance));
  uint16_t port = 0;
  // Listen reports the port through `port`, and the URL is built from that value and not from
  // listenPort. On failure the station keeps the role kNone and may try again.
  if (!s->endpoint || !s->endpoint->Listen(impl_->listenPort, &port)) return false;
  s->port = port;
  if (impl_->hasNextNumber) {
    s->number = impl_->nextNumber;
    impl_->hasNextNumber = false;
  } else {
    // xorshift: the host draws the number; members read it.
    uint32_t x = impl_->numberState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The number drawn is also the state for the next draw.
    s->number = impl_->numberState = x;
  }
  s->description = std::string(GetNetProductName()) + " " + (name ? name : "");
  s->url = "vt2://127.0.0.1:" + std::to_string(port);
  // The host's session time counts from this moment.
  s->createdUs = impl_->Now();
  s->role = Role::kHost;
  s->members.clear();
  // The host is station 1 in every session, which GetHostStation relies on; joiners count up from
  // 2.
  s->stationNumber = 1;
  s->nextStation = 2;
  s->peerStations.clear();
  s->linkLost = false;
  CallLogAdd("NetKit::CreateSession");
  return true;
}

bool NetLoopbackKit::JoinSession(NetKitInstance* instance, const char* url) {
  uint16_t port = 0;
  if (!instance || !ParseUrl(url, &port)) return false;
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->Ensure(instance);
  if (!s || s->role != Role::kNone) return false;
  const uint32_t peer = s->endpoint->Connect(port);
  if (peer == 0) return false;
  // Set before the wait, because Handle sends the join message only for a station that is joining
  // through this peer.
  s->role = Role::kJoining;
  s->hostPeer = peer;
  s->joinAnswer = 0;
  s->stationNumber = 0;
  s->linkLost = false;
  const bool answered = impl_->Wait(lock, instance, Impl::Timeout(instance),
                                    [](const Station& st) { return st.joinAnswer != 0; });
  // The wait releases the lock, so the pointer from before may belong to a station already
  // removed.
  s = impl_->StationOf(instance);
  if (!s) return false;
  if (!answered || s->joinAnswer != 1) {
    // A refusal or a closed link has already reset the role in Handle. Only an unanswered join is
    // still kJoining here and has to be disconnected.
    if (s->role == Role::kJoining) {
      s->endpoint->Disconnect(s->hostPeer);
      s->role = Role::kNone;
      s->hostPeer = 0;
    }
    CallLogAdd("NetKit::JoinSession refused");
    return false;
  }
  // A member's port and URL are the host's, so GetSessionUrl names the same session on each
  // station.
  s->port = port;
  s->url = url;
  CallLogAdd("NetKit::JoinSession");
  return true;
}

// Works from the results of this instance's last SearchSessions; without one no URL is found and
// the join fails. If two results share the number, the later one is used.
bool NetLoopbackKit::JoinSessionById(NetKitInstance* instance, uint32_t sessionId) {
  std::string url;
  {
    // Given back at the end of this block, so that the wait inside JoinSession can release the
    // mutex for other threads.
    Impl::Guard lock(impl_->mutex);
    const Station* s = impl_->StationOf(instance);
    if (!s) return false;
    for (const Found& found : s->found)
      if (found.number == sessionId) url = "vt2://127.0.0.1:" + std::to_string(found.port);
  }
  CallLogAdd("NetKit::JoinSessionById");
  return !url.empty() && JoinSession(instance, url.c_str());
}

int32_t NetLoopbackKit::SearchSessions(NetKitInstance* instance, uint32_t* ids, int32_t wanted,
                                       uint32_t timeoutMs) {
  if (!ids || wanted <= 0) return 0;
  CallLogAdd("NetKit::SearchSessions");
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->Ensure(instance);
  if (!s || s->role != Role::kNone) return 0;
  // Ends connections a previous search may have left, so that late answers to them are not counted
  // as new results.
  for (const auto& [peer, port] : s->queries) s->endpoint->Disconnect(peer);
  s->queries.clear();
  s->found.clear();
  for (uint16_t port : impl_->searchPorts) {
    const uint32_t peer = port != 0 ? s->endpoint->Connect(port) : 0;
    // Port 0 and failed connections are left out, so the wait below does not depend on them.
    if (peer != 0) s->queries[peer] = port;
  }
  const size_t want = static_cast<size_t>(wanted);
  // Ends early once enough sessions are found or every port has answered or closed; otherwise at
  // the time-out.
  impl_->Wait(lock, instance, timeoutMs,
              [want](const Station& st) { return st.found.size() >= want || st.queries.empty(); });
  s = impl_->StationOf(instance);
  if (!s) return 0;
  for (const auto& [peer, port] : s->queries) s->endpoint->Disconnect(peer);
  s->queries.clear();
  // With three sessions found and two wanted, two ids are written. The third stays in `found` and
  // can still be joined by its id.
  const int32_t count = static_cast<int32_t>(std::min(s->found.size(), want));
  for (int32_t i = 0; i < count; ++i) ids[i] = s->found[static_cast<size_t>(i)].number;
  return count;
}

bool NetLoopbackKit::HasSession(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
  const Station* s = impl_->StationOf(instance);
  return s && s->InSession();
}

int32_t NetLoopbackKit::GetSessionState(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
  const Station* s = impl_->StationOf(instance);
  return s && s->InSession() ? kNetSessionJoined : kNetSessionNone;
}

uint32_t NetLoopbackKit::GetSessionNumber(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  const Station* s = impl_->StationOf(instance);
  return s && s->InSession() ? s->number : 0;
}

int64_t NetLoopbackKit::GetSessionTimeMs(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->StationOf(instance);
  if (!s || !s->InSession()) return 0;
  // While a simulation runs, the session time is that of its last executed
  // step, the same on every station.
  for (const auto& sim : impl_->sims) {
    // Only a simulation that is running and has executed a step sets the time; otherwise the clock
    // does.
    if (sim->station != s || !sim->started || sim->stopped || sim->executed < 0) continue;
    int64_t start = sim->startMs;
    if (s->role == Role::kMember) {
      const auto it = s->shared.find(sim->id);
      if (it == s->shared.end() || !it->second.hostStarted) continue;
      // A member counts from the host's start, not from the value it passed to StartSimulation
      // itself, so that all stations agree.
      start = it->second.hostStartMs;
    }
    // With a start at 5000 ms and 30 steps a second, step 45 gives 5000 + 45000 / 30 = 6500.
    // Multiplying first keeps the fraction from being lost at every step.
    return start + sim->executed * 1000 / kStepFrequency;
  }
  return impl_->SessionTimeUs(*s) / 1000;
}

const char* NetLoopbackKit::GetSessionUrl(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  const Station* s = impl_->StationOf(instance);
  // The pointer is into the station's own string: it holds until the URL is set again or the
  // instance is forgotten.
  return s && s->InSession() ? s->url.c_str() : "";
}

const char* NetLoopbackKit::GetSessionDescription(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  const Station* s = impl_->StationOf(instance);
  return s && s->InSession() ? s->description.c_str() : "";
}

NetSyncSim* NetLoopbackKit::CreateSimulation(NetKitInstance* instance, int32_t simulationId) {
  CallLogAdd("NetKit::CreateSimulation");
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
  Station* s = impl_->StationOf(instance);
  if (!s || s->role != Role::kHost) return nullptr;
  bool another = false;
  for (const auto& sim : impl_->sims) another = another || (sim->station == s && sim->id == simulationId);
  // Clears word left over under this id, such as old initialisations or a lost mark, unless
  // another simulation still uses it.
  if (!another) impl_->ForgetShared(*s, simulationId);
  if (!impl_->SharedOf(*s, simulationId)) return nullptr;
  return impl_->AddSim(*s, simulationId);
}

NetSyncSim* NetLoopbackKit::JoinSimulation(NetKitInstance* instance, int32_t simulationId, uint32_t waitMs) {
  CallLogAdd("NetKit::JoinSimulation");
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->StationOf(instance);
  if (!s || s->role != Role::kMember) return nullptr;
  // Marks the question as open before it is sent, since Handle stores an answer only for an id
  // that has an entry.
  s->simAnswers[simulationId] = -1;
  Writer w(NetKitMessageType::kSimAsk);
  w.U32(static_cast<uint32_t>(simulationId));
  impl_->Send(*s, s->hostPeer, w.bytes);
  impl_->Wait(lock, instance, waitMs, [simulationId](const Station& st) {
    const auto it = st.simAnswers.find(simulationId);
    return it == st.simAnswers.end() || it->second != -1;
  });
  s = impl_->StationOf(instance);
  if (!s) return nullptr;
  const auto it = s->simAnswers.find(simulationId);
  const bool present = it != s->simAnswers.end() && it->second == 1;
  // Removed whatever the outcome, so a late answer finds nothing to change.
  if (it != s->simAnswers.end()) s->simAnswers.erase(it);
  // The session may have ended during the wait, so the role is tested again. The shared word is
  // kept and not cleared, because initialisations of other stations may already be in it.
  if (!present || s->role != Role::kMember || !impl_->SharedOf(*s, simulationId)) return nullptr;
  return impl_->AddSim(*s, simulationId);
}

int32_t NetLoopbackKit::GetSimulationState(const NetSyncSim* simulation) {
  Impl::Guard lock(impl_->mutex);
  const NetSyncSim* sim = impl_->Find(simulation);
  // An unknown simulation reads as terminated, so a program that polls after a teardown sees an
  // end.
  return sim ? sim->state : kSyncSimTerminated;
}

bool NetLoopbackKit::InitializeSimulation(NetSyncSim* simulation, NetCallContext* context,
                                          int32_t stationCount, int32_t localStation, int32_t) {
  CallLogAdd("NetKit::InitializeSimulation");
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  // Works once per simulation. Station numbers begin at 1, as in the loop over the peers in
  // StepSimulation.
  if (!sim || sim->state != kSyncSimUninitialized || stationCount < 1 || localStation < 1) return false;
  SimShared* shared = impl_->SharedOf(*sim->station, sim->id);
  if (!shared) return false;
  sim->stationCount = stationCount;
  sim->localStation = localStation;
  sim->state = kSyncSimInitialized;
  // The broadcast does not come back to this station, so it enters itself.
  if (std::find(shared->initialised.begin(), shared->initialised.end(), localStation) ==
      shared->initialised.end())
    shared->initialised.push_back(localStation);
  Writer w(NetKitMessageType::kSimInit);
  w.U32(static_cast<uint32_t>(sim->id));
  w.U32(static_cast<uint32_t>(localStation));
  impl_->Broadcast(*sim->station, w.bytes);
  // The context becomes the key by which GetCallState finds this simulation; the program passes
  // the same pointer there.
  if (context) impl_->initContexts[context] = sim;
  impl_->Pump(lock);
  return true;
}

void NetLoopbackKit::ConfigureSimulation(NetSyncSim*, const NetSyncSimSettings&) {
  // The pace is fixed (30 Hz, two steps of delay) and reported as such.
  CallLogAdd("NetKit::ConfigureSimulation");
}

void NetLoopbackKit::StartSimulation(NetSyncSim* simulation, int64_t sessionTimeMs) {
  CallLogAdd("NetKit::StartSimulation");
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || sim->state != kSyncSimInitialized) return;
  sim->started = true;
  sim->startMs = sessionTimeMs;
  sim->state = kSyncSimRunning;
  Station& s = *sim->station;
  // A member's own call only marks it as started; its steps wait until the host's start message
  // has arrived.
  if (s.role != Role::kHost) return;
  // Every station steps on the host's start.
  if (SimShared* shared = impl_->SharedOf(s, sim->id)) {
    shared->hostStarted = true;
    shared->hostStartMs = sessionTimeMs;
  }
  Writer w(NetKitMessageType::kSimStart);
  w.U32(static_cast<uint32_t>(sim->id));
  w.I64(sessionTimeMs);
  impl_->Broadcast(s, w.bytes);
}

// Executes at most one step per call. The clock used is the kit's own session time; the time
// passed in is not read.
int32_t NetLoopbackKit::StepSimulation(NetSyncSim* simulation, int64_t) {
  CallLogCount("NetKit::StepSimulation");
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || sim->stopped || !sim->started) return kSyncSimStopped;
  SimShared* shared = impl_->SharedOf(*sim->station, sim->id);
  // A departed station, a lost link or refused data ends the stepping for good: none of these
  // marks is cleared while this simulation exists.
  if (!shared || sim->failed || shared->lost) return 4;
  // Done before any check that can return early. If a station held its data back until it could
  // step itself, all would wait for one another.
  impl_->SendSteps(sim);
  if (!impl_->Receive(sim, *shared)) {
    sim->failed = true;
    return 4;
  }
  if (!shared->hostStarted) return 1;
  const int64_t step = sim->executed + 1;
  // With a start at 5000 ms and 30 steps a second, step 0 is due at 5000, step 1 at 5033 and step
  // 30 at 6000.
  const int64_t due = shared->hostStartMs + step * 1000 / kStepFrequency;
  if (impl_->SessionTimeUs(*sim->station) / 1000 < due) return 1;
  for (int32_t station = 1; station <= sim->stationCount; ++station) {
    if (station == sim->localStation) continue;
    auto it = shared->received.find(static_cast<uint32_t>(station));
    // Every other station's data must reach this step, or the step waits and the caller tries
    // again.
    if (it == shared->received.end() || it->second < step) return 2;
  }
  sim->executed = step;
  // The links are sorted by station, so the objects run in the same order everywhere, as lock-step
  // results require. This runs with the mutex held.
  for (auto& [station, link] : sim->links)
    if (link.object) link.object->ExecuteStep(static_cast<uint32_t>(step));
  return kSyncSimStepped;
}

void NetLoopbackKit::StopSimulation(NetSyncSim* simulation) {
  CallLogAdd("NetKit::StopSimulation");
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim) return;
  // A stopped simulation has ended here: it steps no more and reads
  // terminated, which the program waits for before it disconnects.
  sim->stopped = true;
  // A simulation that was initialised but not started keeps its state; the stopped flag alone
  // keeps it from stepping.
  if (sim->state == kSyncSimRunning) sim->state = kSyncSimTerminated;
}

bool NetLoopbackKit::TeardownSimulation(NetSyncSim* simulation) {
  CallLogAdd("NetKit::TeardownSimulation");
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  // One already gone counts as torn down, so a program may repeat the call until it gets true.
  if (!sim) return true;
  // A simulation that was not initialised has not been announced to the peers, so there is nothing
  // for them to lose.
  if (sim->state != kSyncSimUninitialized) {
    // The others lose this station.
    Writer w(NetKitMessageType::kSimLeave);
    w.U32(static_cast<uint32_t>(sim->id));
    w.U32(static_cast<uint32_t>(sim->localStation));
    // Must come before RemoveSim, which destroys the simulation that names the station.
    impl_->Broadcast(*sim->station, w.bytes);
  }
  impl_->RemoveSim(sim);
  return true;
}

int32_t NetLoopbackKit::GetStepFrequency(const NetSyncSim*) { return kStepFrequency; }

int32_t NetLoopbackKit::GetInputDelayMs(const NetSyncSim*) { return kInputDelayMs; }

uint32_t NetLoopbackKit::CreateSimulationLink(NetSyncSim* simulation, int32_t station,
                                              const char* className) {
  CallLogAdd("NetKit::CreateSimulationLink");
  NetClassInfo info;
  if (!FindNetClassByName(className, &info) || !info.syncObject) return 0;
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || station < 1) return 0;
  auto found = sim->links.find(station);
  // A second request for the same station returns the existing handle and makes no second object.
  if (found != sim->links.end()) return found->second.handle;
  // The cast rests on the syncObject test above, which lets only classes of that kind through.
  auto* object = static_cast<NetSyncObject*>(CreateNetObject(info.number));
  if (!object) return 0;
  impl_->objects.push_back(object);
  // The object is a master if it stands for this station. InitializeSimulation sets localStation,
  // so links made before it would all be attached as non-masters.
  object->AttachToSimulation(sim, station == sim->localStation);
  Link link;
  link.handle = impl_->nextHandle++;
  link.station = station;
  link.object = object;
  sim->links[station] = link;
  return link.handle;
}

// The object exists as soon as the link does, so the wait time is not used.
void* NetLoopbackKit::GetLinkedObject(NetSyncSim* simulation, uint32_t handle, uint32_t) {
  CallLogCount("NetKit::GetLinkedObject");
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim) return nullptr;
  for (auto& [station, link] : sim->links)
    if (link.handle == handle) return link.object->GetProgramObject();
  return nullptr;
}

void NetLoopbackKit::ReleaseSimulationLink(NetSyncSim* simulation, uint32_t handle) {
  CallLogAdd("NetKit::ReleaseSimulationLink");
  Impl::Guard lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim) return;
  for (auto it = sim->links.begin(); it != sim->links.end(); ++it) {
    if (it->second.handle == handle) {
      // Only the link goes; the object stays in the kit's list and is deleted with the kit.
      sim->links.erase(it);
      return;
    }
  }
}

int32_t NetLoopbackKit::GetCallState(const NetCallContext* context) {
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
  auto it = impl_->initContexts.find(context);
  if (it == impl_->initContexts.end()) return kNetCallFailed;
  NetSyncSim* sim = it->second;
  const SimShared* shared = impl_->SharedOf(*sim->station, sim->id);
  if (!shared) return kNetCallFailed;
  // Succeeds once as many distinct stations as expected have reported, this one included: with a
  // station count of 3 and two entries it is still in progress.
  return static_cast<int32_t>(shared->initialised.size()) >= sim->stationCount ? kNetCallSucceeded
                                                                               : kNetCallInProgress;
}

uint32_t NetLoopbackKit::GetNextStepToSend(const NetSyncSim* simulation) {
  Impl::Guard lock(impl_->mutex);
  const NetSyncSim* sim = impl_->Find(simulation);
  // With step 9 executed and a delay of 2 this is 11, the step the next SendSteps adds.
  return sim ? static_cast<uint32_t>(sim->executed + static_cast<int64_t>(kStepDelay)) : 0;
}

bool NetLoopbackKit::IsRecordingSteps(const NetSyncSim*) { return false; }

// The order matters: simulations go while their station exists, bye is sent before the links are
// closed, and the station is erased last. The program's objects are deleted after the lock is
// given back.
void NetLoopbackKit::ForgetInstance(NetKitInstance* instance) {
  CallLogAdd("NetKit::ForgetInstance");
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->StationOf(instance);
  if (!s) return;
  // Its objects and duplicas go with it (deleted once the lock is given
  // back); the peers drop its objects when its link ends.
  std::vector<NetDistributedObject*> doomed;
  for (const auto& [id, object] : s->held) doomed.push_back(object);
  s->held.clear();
  std::vector<NetSyncSim*> own;
  // Collected first, since RemoveSim erases from the list this loop walks.
  for (const auto& sim : impl_->sims)
    if (sim->station == s) own.push_back(sim.get());
  for (NetSyncSim* sim : own) impl_->RemoveSim(sim);
  std::erase_if(impl_->joins, [instance](const Impl::PendingJoin& j) { return j.instance == instance; });
  // It leaves in order: the peers hear bye, then that the link is gone.
  impl_->Broadcast(*s, Writer(NetKitMessageType::kBye).bytes);
  if (s->endpoint) {
    if (s->role == Role::kHost)
      for (uint32_t peer : s->members) s->endpoint->Disconnect(peer);
    else if (s->hostPeer != 0)
      s->endpoint->Disconnect(s->hostPeer);
    for (const auto& [peer, port] : s->queries) s->endpoint->Disconnect(peer);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // The endpoint outlives its station so that the bye and the disconnects can still be
    // delivered; Pump drops it when it is idle or the second is over.
    impl_->closing.push_back(Impl::Closing{std::move(s->endpoint), until});
  }
  std::erase_if(impl_->stations, [s](const std::unique_ptr<Station>& st) { return st.get() == s; });
  lock.unlock();
  for (NetDistributedObject* object : doomed) delete object;
}

// ---------------------------------------------------------------------------
// Distributed objects

uint32_t NetLoopbackKit::GetLocalStation(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  const Station* s = impl_->StationOf(instance);
  return s && s->InSession() ? s->stationNumber : 0;
}

uint32_t NetLoopbackKit::GetHostStation(const NetKitInstance* instance) {
  Impl::Guard lock(impl_->mutex);
  const Station* s = impl_->StationOf(instance);
  return s && s->InSession() ? 1 : 0;
}

bool NetLoopbackKit::PublishObject(NetKitInstance* instance, NetDistributedObject* object,
                                   const char* className) {
  NetClassInfo info;
  if (!object || !FindNetClassByName(className, &info) || info.syncObject) return false;
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->StationOf(instance);
  // A station number of 0 could not form an id of its own.
  if (!s || !s->InSession() || s->stationNumber == 0) return false;
  // An object can be published once only; a second entry would lead to it being deleted twice.
  for (const auto& [id, held] : s->held)
    if (held == object) return false;
  // Ids carry the owner's station in their top byte: unique in the session.
  const uint32_t id = (s->stationNumber << 24) | (impl_->nextObjectId++ & 0xFFFFFFu);
  // Attached before the dataset is written, so the object already knows its id and station while
  // it writes.
  object->AttachToKit(instance, id, s->stationNumber, false);
  NetByteBuffer bytes(64);
  NetByteStream stream(&bytes);
  // Nothing is recorded before this point, so after a failure the caller still owns the object.
  // Larger datasets are refused here because the receivers' parser would refuse them.
  if (!object->WriteDataset(stream) || bytes.Size() > kNetMaxObjectBytes) return false;
  ObjectRecord& record = s->records[id];
  record.classNumber = info.number;
  record.owner = s->stationNumber;
  record.dataset.assign(bytes.Data(), bytes.Data() + bytes.Size());
  s->held[id] = object;
  s->masters.insert(id);
  impl_->Broadcast(*s, Impl::CreateMessage(id, record));
  CallLogAdd("NetKit::PublishObject");
  return true;
}

bool NetLoopbackKit::RefreshObject(NetDistributedObject* object) {
  CallLogCount("NetKit::RefreshObject");
  if (!object || object->IsDuplica()) return false;
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->StationOf(object->GetKitInstance());
  const uint32_t id = object->GetObjectId();
  // The master test comes first, so held[id] finds an existing entry and does not insert a null
  // one.
  if (!s || s->masters.count(id) == 0 || s->held[id] != object) return false;
  NetByteBuffer bytes(64);
  NetByteStream stream(&bytes);
  if (!object->WriteDataset(stream) || bytes.Size() > kNetMaxObjectBytes) return false;
  ObjectRecord& record = s->records[id];
  // The record is updated along with the peers, so a station that joins later receives the new
  // state.
  record.dataset.assign(bytes.Data(), bytes.Data() + bytes.Size());
  Writer w(NetKitMessageType::kObjectUpdate);
  w.U32(id);
  w.Bytes(record.dataset.data(), record.dataset.size());
  impl_->Broadcast(*s, w.bytes);
  return true;
}

void NetLoopbackKit::DeleteObject(NetDistributedObject* object) {
  CallLogAdd("NetKit::DeleteObject");
  // Only the owner's master can be deleted this way; duplicas go when the removal message is
  // dispatched.
  if (!object || object->IsDuplica()) return;
  {
    Impl::Guard lock(impl_->mutex);
    Station* s = impl_->StationOf(object->GetKitInstance());
    const uint32_t id = object->GetObjectId();
    if (!s || s->masters.count(id) == 0 || s->held[id] != object) return;
    s->masters.erase(id);
    s->held.erase(id);
    s->records.erase(id);
    Writer w(NetKitMessageType::kObjectRemove);
    w.U32(id);
    impl_->Broadcast(*s, w.bytes);
  }
  // Outside the block above, so the object's destructor runs without this call's hold on the lock.
  delete object;
}

bool NetLoopbackKit::CallMethod(NetDistributedObject* object, int32_t method, const uint8_t* arguments,
                                size_t count, NetCallContext* context) {
  CallLogCount("NetKit::CallMethod");
  // Read before the context is freed in the lines below; it is freed on every path, refusals
  // included.
  const uint32_t flags = context ? context->flags : 0;
  const uint32_t target = context ? context->station : 0;
  DeleteNetCallContext(context);
  if (!object || (count > 0 && !arguments) || count > kNetMaxObjectBytes) return false;
  Impl::Guard lock(impl_->mutex);
  Station* s = impl_->StationOf(object->GetKitInstance());
  const uint32_t id = object->GetObjectId();
  if (!s || !s->InSession() || s->records.count(id) == 0) return false;
  const bool all = (flags & kNetCallAllStations) != 0;
  const uint32_t self = s->stationNumber;
  bool sent = false;
  // A call to this station itself is queued like one from a peer and runs in DispatchObjects, not
  // inside this method.
  if (Impl::CallRunsOn(self, self, target, all)) {
    ObjectEvent call;
    call.kind = ObjectEvent::kCall;
    call.id = id;
    call.method = method;
    call.caller = self;
    if (count > 0) call.bytes.assign(arguments, arguments + count);
    s->objectInbox.push_back(std::move(call));
    sent = true;
  }
  const bool others = s->role == Role::kMember || !s->members.empty();
  // A member has the host to send to, even if the target is a third station, because the host
  // relays. A host without members that does not call itself sends nothing, and the method returns
  // false.
  if (others && target != self) {
    Writer w(NetKitMessageType::kObjectCall);
    w.U32(id);
    w.U32(static_cast<uint32_t>(method));
    w.U32(self);
    w.U32(target);
    w.U8(all ? 1 : 0);
    w.Bytes(arguments, count);
    impl_->Broadcast(*s, w.bytes);
    sent = true;
  }
  return sent;
}

// Takes events one at a time until the queue is empty, including those added by the objects' own
// code while it runs.
void NetLoopbackKit::DispatchObjects(NetKitInstance* instance) {
  CallLogCount("NetKit::DispatchObjects");
  Impl::Guard lock(impl_->mutex);
  impl_->Pump(lock);
  for (;;) {
    // Looked up for every event, because the callback before it ran without the lock and may have
    // led to the instance being forgotten.
    Station* s = impl_->StationOf(instance);
    if (!s || s->objectInbox.empty()) return;
    // Moved out of the queue, so its bytes stay valid while the lock is released and the queue
    // changes.
    ObjectEvent event = std::move(s->objectInbox.front());
    s->objectInbox.pop_front();
    const auto found = s->held.find(event.id);
    NetDistributedObject* target = found != s->held.end() ? found->second : nullptr;
    if (event.kind == ObjectEvent::kCreate) {
      // An id that already has an object here is not created again.
      if (target) continue;
      target = static_cast<NetDistributedObject*>(CreateNetObject(event.classNumber));
      if (!target) continue;
      target->AttachToKit(instance, event.id, event.owner, true);
      // Entered before the object's code runs, so calls it makes to the kit find it as this
      // station's duplica.
      s->held[event.id] = target;
    } else if (!target) {
      continue;
    } else if (event.kind == ObjectEvent::kRemove) {
      if (s->masters.count(event.id)) continue;
      // Taken out while the lock is held, so that ForgetInstance or the destructor cannot find the
      // object and delete it a second time.
      s->held.erase(found);
    }
    // The object's own code runs without the kit's lock: it may call the kit.
    lock.unlock();
    switch (event.kind) {
      case ObjectEvent::kCreate:
      case ObjectEvent::kUpdate: {
        NetByteStream stream(event.bytes.data(), event.bytes.size());
        const bool read = target->ReadDataset(stream) && !stream.Failed();
        // A new duplica is announced even if its dataset could not be read, since it exists from
        // now on. A failed update is not announced, only counted.
        if (read || event.kind == ObjectEvent::kCreate)
          target->OnStoreOperation(event.kind == ObjectEvent::kCreate ? NetStoreOperation::kAdded
                                                                      : NetStoreOperation::kUpdated);
        if (!read) {
          // The count is shared state, so the lock is taken for it although the object's code ran
          // without it.
          lock.lock();
          ++impl_->dropped;
          lock.unlock();
        }
        break;
      }
      case ObjectEvent::kRemove:
        // The notice comes before the deletion, while the object can still be used.
        target->OnStoreOperation(NetStoreOperation::kRemoving);
        delete target;
        break;
      case ObjectEvent::kCall: {
        NetByteStream stream(event.bytes.data(), event.bytes.size());
        target->HandleCall(event.method, stream, event.caller);
        break;
      }
    }
    lock.lock();
  }
}

NetUdpKit::NetUdpKit(NetClockFn clock, void* clockContext)
    : NetLoopbackKit(MakeUdpTransport(), clock, clockContext) {}

}  // namespace plat
