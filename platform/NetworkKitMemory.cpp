/*
 * Runs sessions, lock-step simulations and distributed objects for several stations inside one
 * process, with queues in memory where a network would be. One mutex guards the shared state in
 * Impl. A simulation goes from create or join through InitializeSimulation and StartSimulation to
 * repeated StepSimulation calls, which frame step data, put it in the peers' inboxes and execute a
 * step once each peer's data is in. Published objects travel as events that wait per instance
 * until DispatchObjects runs them. Join handlers and dispatched events run with the mutex
 * released, step and link callbacks with it held.
 */
#include "platform/NetworkKitMemory.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CallLog.h"
#include "platform/NetworkKitObjects.h"

namespace plat {

namespace {

// Opens each step datagram; ParseNetStepDatagram refuses bytes that start otherwise.
constexpr uint8_t kMagic[4] = {'V', 'T', 'S', 'D'};
constexpr uint16_t kFirstPort = 27015;

// Puts the lowest byte first whatever the machine's own order, matching Store32: the bytes 04 03
// 02 01 read as 0x01020304.
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void Store32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Outlives its own end: when the host leaves, host becomes null and the members are cleared, but
// the entry stays in the kit's list. Pointers to it in simulations under way, published objects
// and a join in progress therefore stay valid.
struct Session {
  uint16_t port = 0;
  uint32_t number = 0;
  std::string description;
  std::string url;
  int64_t createdUs = 0;
  NetKitInstance* host = nullptr;
  std::vector<NetKitInstance*> members;
  std::map<NetKitInstance*, uint32_t> stations;  // 1 the host, then by joining
  // Counts up and is not wound back when a station leaves: if station 2 of three goes, the next to
  // join is 4, so a number names one station for the whole session.
  uint32_t nextStation = 1;
};

// A published distributed object: its master, the station's duplicas and the
// newest dataset bytes (which later joiners get).
struct PublishedObject {
  uint32_t id = 0;
  uint32_t classNumber = 0;
  NetKitInstance* owner = nullptr;
  uint32_t ownerStation = 0;
  Session* session = nullptr;
  NetDistributedObject* master = nullptr;
  // Filled when a station dispatches the creation event, not when the object is published, so a
  // station may be missing here for a while.
  std::map<NetKitInstance*, NetDistributedObject*> duplicas;
  std::vector<uint8_t> dataset;
};

// What reaches a station for its distributed objects, run by its dispatch.
struct ObjectEvent {
  enum Kind { kCreate, kUpdate, kRemove, kCall } kind = kCreate;
  uint32_t id = 0;
  uint32_t classNumber = 0;
  uint32_t ownerStation = 0;
  int32_t method = 0;
  uint32_t caller = 0;
  std::vector<uint8_t> bytes;
};

// Ties one station's place in a simulation to its object. The pointer does not own: the object
// belongs to the kit's list and outlasts the link.
struct Link {
  uint32_t handle = 0;
  int32_t station = 0;
  NetSyncObject* object = nullptr;
};

struct Datagram {
  int64_t deliverUs = 0;
  std::vector<uint8_t> bytes;
};

}  // namespace

// One station's lock-step simulation.
struct NetSyncSim {
  NetKitInstance* instance = nullptr;
  Session* session = nullptr;
  int32_t id = 0;
  int32_t state = kSyncSimUninitialized;
  int32_t stationCount = 0;
  int32_t localStation = 0;
  bool started = false;
  bool stopped = false;
  bool failed = false;
  int64_t startMs = 0;
  // -1 means no step has run, so the first step is 0.
  int64_t executed = -1;  // last executed step
  int64_t sentUpTo = -1;  // last step whose data went out
  std::map<int32_t, Link> links;  // by station: executed in ascending order
  std::map<uint32_t, int64_t> received;  // sending station -> last step received
  std::deque<Datagram> inbox;
};

// Reads a 20-byte header (mark, sender, first step, last step, object count), then for each object
// its station, its size and that many bytes. The data pointers lead into the input, so the input
// must outlive the result. On false, the result may be partly filled.
bool ParseNetStepDatagram(const uint8_t* bytes, size_t count, NetStepDatagram* out) {
  if (!bytes || count < 20 || std::memcmp(bytes, kMagic, 4) != 0) return false;
  out->sender = Load32(bytes + 4);
  out->first = Load32(bytes + 8);
  out->last = Load32(bytes + 12);
  out->objectCount = Load32(bytes + 16);
  // Must come before the loop, because the count comes from the datagram and indexes the result's
  // arrays.
  if (out->objectCount > kNetMaxStepObjects) return false;
  size_t at = 20;
  for (uint32_t i = 0; i < out->objectCount; ++i) {
    // The offset stays at or below count throughout, so this subtraction cannot wrap. Testing the
    // size against what remains, rather than adding it to the offset, keeps a huge size from
    // overflowing.
    if (count - at < 8) return false;
    out->stations[i] = Load32(bytes + at);
    out->sizes[i] = Load32(bytes + at + 4);
    at += 8;
    if (out->sizes[i] > count - at) return false;
    out->data[i] = bytes + at;
    at += out->sizes[i];
  }
  // Left-over bytes make the datagram invalid: one object with 5 bytes of data must measure
  // exactly 20 + 8 + 5 = 33.
  return at == count;
}

struct NetMemoryKit::Impl {
  NetClockFn clock = nullptr;
  void* clockContext = nullptr;
  mutable std::mutex mutex;
  int64_t delayUs = 0;
  bool cut = false;
  bool hasNextNumber = false;
  uint32_t nextNumber = 0;
  // Must start at a value other than zero, since xorshift would stay at zero for good.
  uint32_t numberState = 0x2545F491u;
  uint16_t nextPort = kFirstPort;
  int32_t dropped = 0;
  uint32_t lastRefusal = 0;
  uint32_t nextHandle = 1;
  std::vector<std::unique_ptr<Session>> sessions;
  std::map<NetKitInstance*, Session*> memberships;
  // Held through pointers so that the addresses given out as simulation handles stay put while the
  // list grows.
  std::vector<std::unique_ptr<NetSyncSim>> sims;
  std::map<const NetCallContext*, NetSyncSim*> initContexts;
  // Objects made for links stay until the kit goes: the program may still
  // hold their interfaces after a teardown.
  std::vector<NetSyncObject*> objects;
  NetByteBuffer scratch{256};  // one object's step data while it is framed
  uint32_t nextObjectId = 1;
  std::map<uint32_t, PublishedObject> published;
  std::map<NetKitInstance*, std::deque<ObjectEvent>> objectInbox;

  int64_t Now() const { return clock ? clock(clockContext) : 0; }

  // Walks the map instead of using find, because the key type is a pointer to non-const and
  // callers may have just a const one.
  Session* SessionOf(const NetKitInstance* instance) const {
    for (const auto& [member, session] : memberships)
      if (member == instance) return session;
    return nullptr;
  }

  // Checks a caller's handle by address against the living simulations without reading through it,
  // so a handle that has been torn down gives null.
  NetSyncSim* Find(const NetSyncSim* sim) const {
    for (const auto& s : sims)
      if (s.get() == sim) return s.get();
    return nullptr;
  }

  // The other stations' simulations of the same session and id.
  std::vector<NetSyncSim*> Peers(const NetSyncSim* sim) const {
    std::vector<NetSyncSim*> peers;
    for (const auto& s : sims)
      if (s.get() != sim && s->session == sim->session && s->id == sim->id && s->session) peers.push_back(s.get());
    return peers;
  }

  NetSyncSim* HostSim(const NetSyncSim* sim) const {
    if (!sim->session) return nullptr;
    for (const auto& s : sims)
      if (s->session == sim->session && s->id == sim->id && s->instance == sim->session->host) return s.get();
    return nullptr;
  }

  uint32_t StationOf(const NetKitInstance* instance) const {
    const Session* session = SessionOf(instance);
    if (!session) return 0;
    for (const auto& [member, station] : session->stations)
      if (member == instance) return station;
    return 0;
  }

  // The object a station holds under the id (master or duplica).
  NetDistributedObject* Held(uint32_t id, NetKitInstance* instance) {
    auto it = published.find(id);
    if (it == published.end()) return nullptr;
    if (it->second.owner == instance) return it->second.master;
    auto d = it->second.duplicas.find(instance);
    return d != it->second.duplicas.end() ? d->second : nullptr;
  }

  // The owner must still be set when this runs. If it were cleared first, the owner's own inbox
  // would get the event as well.
  void PostToOthers(const PublishedObject& object, const ObjectEvent& event) {
    if (!object.session) return;
    for (NetKitInstance* member : object.session->members)
      if (member != object.owner) objectInbox[member].push_back(event);
  }

  ObjectEvent CreateEventOf(const PublishedObject& object) const {
    ObjectEvent event;
    event.kind = ObjectEvent::kCreate;
    event.id = object.id;
    event.classNumber = object.classNumber;
    event.ownerStation = object.ownerStation;
    event.bytes = object.dataset;
    return event;
  }

  // The instance's masters leave every station; its duplicas go without
  // callbacks. The objects to delete are handed back (deleted unlocked).
  void DropObjectsOf(NetKitInstance* instance, std::vector<NetDistributedObject*>& doomed) {
    for (auto it = published.begin(); it != published.end();) {
      PublishedObject& object = it->second;
      auto d = object.duplicas.find(instance);
      if (d != object.duplicas.end()) {
        doomed.push_back(d->second);
        object.duplicas.erase(d);
      }
      if (object.owner == instance) {
        ObjectEvent removal;
        removal.kind = ObjectEvent::kRemove;
        removal.id = object.id;
        PostToOthers(object, removal);
        doomed.push_back(object.master);
        // Duplicas stay with their stations until the removal is dispatched.
        object.owner = nullptr;
        object.master = nullptr;
        // With no duplicas left, no later removal would come by to erase the record, so it goes
        // now.
        if (object.duplicas.empty()) {
          it = published.erase(it);
          continue;
        }
      }
      ++it;
    }
    objectInbox.erase(instance);
  }

  // Both clock values are in microseconds: created at 1,000,000 and asked at 1,033,999 gives 33
  // ms.
  int64_t SessionTimeMs(const Session* session) const { return (Now() - session->createdUs) / 1000; }

  // Sends the steps not yet sent, up to the delay beyond the last executed one. With a delay of
  // two steps, a new simulation has executed -1 and sends steps 0 and 1; once step 0 has run, step
  // 2 follows alone. A call with nothing new to send returns at once, so repeated polling does not
  // send a step twice.
  void SendSteps(NetSyncSim* sim) {
    const int64_t upTo = sim->executed + static_cast<int64_t>(kStepDelay);
    if (sim->sentUpTo >= upTo) return;
    const uint32_t first = static_cast<uint32_t>(sim->sentUpTo + 1);
    const uint32_t last = static_cast<uint32_t>(upTo);
    std::vector<uint8_t> bytes(kMagic, kMagic + 4);
    bytes.reserve(256);
    Store32(bytes, static_cast<uint32_t>(sim->localStation));
    Store32(bytes, first);
    Store32(bytes, last);
    // Collected first because the count goes into the header, ahead of the objects' data. A
    // station sends just the objects it is master of; the others' data comes from their own
    // stations.
    std::vector<const Link*> masters;
    for (const auto& [station, link] : sim->links)
      if (link.object && link.object->IsMaster()) masters.push_back(&link);
    Store32(bytes, static_cast<uint32_t>(masters.size()));
    for (const Link* link : masters) {
      // The one scratch buffer serves each object in turn. Its bytes are copied into the datagram
      // before the next Clear, and the mutex keeps other callers out of it.
      NetByteBuffer& data = scratch;
      data.Clear();
      NetByteStream stream(&data);
      link->object->SerializeSteps(stream, first, last);
      Store32(bytes, static_cast<uint32_t>(link->station));
      Store32(bytes, static_cast<uint32_t>(data.Size()));
      bytes.insert(bytes.end(), data.Data(), data.Data() + data.Size());
    }
    sim->sentUpTo = upTo;
    // The due time is fixed at sending, so a later SetDelayUs does not move datagrams already
    // under way. Each peer gets its own copy of the bytes.
    const int64_t deliver = Now() + delayUs;
    for (NetSyncSim* peer : Peers(sim)) peer->inbox.push_back(Datagram{deliver, bytes});
  }

  // Takes the datagrams due; false when a peer's data is refused.
  bool Receive(NetSyncSim* sim) {
    const int64_t now = Now();
    // Stops at the first datagram that is not yet due, which keeps arrival order: one queued
    // behind it waits even if its own time has come.
    while (!sim->inbox.empty() && sim->inbox.front().deliverUs <= now) {
      Datagram datagram = std::move(sim->inbox.front());
      sim->inbox.pop_front();
      NetStepDatagram parsed;
      if (!ParseNetStepDatagram(datagram.bytes.data(), datagram.bytes.size(), &parsed)) {
        // A datagram that does not parse is counted and skipped, and the simulation goes on. Step
        // data that an object refuses is graver and ends the simulation through the false below.
        ++dropped;
        continue;
      }
      for (uint32_t i = 0; i < parsed.objectCount; ++i) {
        auto it = sim->links.find(static_cast<int32_t>(parsed.stations[i]));
        if (it == sim->links.end() || !it->second.object) continue;
        NetByteStream stream(parsed.data[i], parsed.sizes[i]);
        if (!it->second.object->DeserializeSteps(stream, parsed.first, parsed.last)) return false;
      }
      // Noted after the objects have taken their data, because StepSimulation reads this entry as
      // leave to execute up to that step.
      sim->received[parsed.sender] = parsed.last;
    }
    return true;
  }
};

NetMemoryKit::NetMemoryKit(NetClockFn clock, void* clockContext) : impl_(new Impl) {
  impl_->clock = clock;
  impl_->clockContext = clockContext;
}

// The kit owns the objects made for links, the published masters and the duplicas. A program must
// not use or delete any of them after the kit is gone.
NetMemoryKit::~NetMemoryKit() {
  for (NetSyncObject* object : impl_->objects) delete object;
  for (auto& [id, object] : impl_->published) {
    delete object.master;
    for (auto& [instance, duplica] : object.duplicas) delete duplica;
  }
}

void NetMemoryKit::SetDelayUs(int64_t delayUs) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->delayUs = delayUs;
}

// Nothing sets the flag back: from here on StepSimulation answers 4 for simulations that have
// started and not stopped.
void NetMemoryKit::CutLinks() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->cut = true;
}

// Holds for the next session created, then the drawn numbers resume. A separate flag marks it as
// set, so 0 can be asked for too.
void NetMemoryKit::SetNextSessionNumber(uint32_t number) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->hasNextNumber = true;
  impl_->nextNumber = number;
}

// Due at once, but queued behind what is already in the inbox, so it can still wait for an earlier
// datagram's delay.
void NetMemoryKit::InjectDatagram(NetSyncSim* simulation, const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (sim && (bytes || count == 0)) sim->inbox.push_back(Datagram{impl_->Now(), std::vector<uint8_t>(bytes, bytes + count)});
}

uint32_t NetMemoryKit::GetLastJoinRefusal() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->lastRefusal;
}

int32_t NetMemoryKit::GetDroppedDatagrams() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->dropped;
}

// Accepts the form CreateSession writes and nothing looser. "27015" gives 27015, while "0",
// "027015", "70000" and an empty port are refused. The port is written on success alone.
bool NetMemoryKit::ParseUrl(const char* url, uint16_t* port) {
  static const char kPrefix[] = "vt2://127.0.0.1:";
  if (!url || std::strncmp(url, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* digits = url + sizeof kPrefix - 1;
  uint32_t value = 0;
  int count = 0;
  for (; digits[count] != '\0'; ++count) {
    const char c = digits[count];
    // Five digits at most, so the value peaks at 99,999 and cannot overflow before the range test.
    if (c < '0' || c > '9' || count >= 5) return false;
    if (count == 0 && c == '0' && digits[1] != '\0') return false;  // no leading zeros
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (count == 0 || value == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// Makes the instance host and station 1 of a new session. False for an instance that is already in
// a session, since an instance belongs to one at a time.
bool NetMemoryKit::CreateSession(NetKitInstance* instance, const char* name) {
  if (!instance) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->SessionOf(instance)) return false;
  auto session = std::make_unique<Session>();
  // Serves as the session's key in its URL; no socket is bound to it. The first session gets
  // 27015, the next 27016.
  session->port = impl_->nextPort++;
  if (impl_->hasNextNumber) {
    session->number = impl_->nextNumber;
    impl_->hasNextNumber = false;
  } else {
    // xorshift: the host draws the number; members read it.
    uint32_t x = impl_->numberState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    session->number = impl_->numberState = x;
  }
  session->description = std::string(GetNetProductName()) + " " + (name ? name : "");
  session->url = "vt2://127.0.0.1:" + std::to_string(session->port);
  session->createdUs = impl_->Now();
  session->host = instance;
  session->members.push_back(instance);
  session->stations[instance] = session->nextStation++;
  impl_->memberships[instance] = session.get();
  // Moving the owning pointer leaves the session where it is, so the address stored in memberships
  // just above still holds.
  impl_->sessions.push_back(std::move(session));
  CallLogAdd("NetMemoryKit::CreateSession");
  return true;
}

// Works in two locked parts with the host's answer between them: find the session and copy its
// handler, ask, then enter the instance. A refusal leaves its code for GetLastJoinRefusal.
bool NetMemoryKit::JoinSession(NetKitInstance* instance, const char* url) {
  uint16_t port = 0;
  if (!instance || !ParseUrl(url, &port)) return false;
  Session* target = nullptr;
  NetJoinRequestFn handler = nullptr;
  void* handlerContext = nullptr;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->SessionOf(instance)) return false;
    for (const auto& s : impl_->sessions)
      if (s->port == port && s->host) target = s.get();
    if (!target) return false;
    handler = target->host->joinRequest;
    handlerContext = target->host->joinRequestContext;
  }
  // The host's handler runs without the kit's lock: it may ask the kit.
  uint32_t code = 0;
  const bool refused = handler && !handler(handlerContext, &code);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (refused) {
    impl_->lastRefusal = code;
    CallLogAdd("NetMemoryKit::JoinSession refused");
    return false;
  }
  for (const auto& s : impl_->sessions) {
    // The host may have left while its handler ran without the lock, so the session must be found
    // with a host once more.
    if (s.get() == target && s->host) {
      target->members.push_back(instance);
      target->stations[instance] = target->nextStation++;
      impl_->memberships[instance] = target;
      // The joiner gets a duplica of every object published so far.
      for (const auto& [id, object] : impl_->published)
        if (object.session == target && object.master)
          impl_->objectInbox[instance].push_back(impl_->CreateEventOf(object));
      CallLogAdd("NetMemoryKit::JoinSession");
      return true;
    }
  }
  return false;
}

bool NetMemoryKit::HasSession(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->SessionOf(instance) != nullptr;
}

int32_t NetMemoryKit::GetSessionState(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->SessionOf(instance) ? kNetSessionJoined : kNetSessionNone;
}

uint32_t NetMemoryKit::GetSessionNumber(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Session* session = impl_->SessionOf(instance);
  return session ? session->number : 0;
}

// With a simulation running, the time moves in whole steps: at 30 steps a second, a start of 2,000
// ms and 45 as the last executed step give 3,500. Before the first step and after a stop, the
// answer comes from the clock.
int64_t NetMemoryKit::GetSessionTimeMs(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Session* session = impl_->SessionOf(instance);
  if (!session) return 0;
  // While a simulation runs, the session time is that of its last executed
  // step, the same on every station.
  for (const auto& sim : impl_->sims) {
    if (sim->instance == instance && sim->started && !sim->stopped && sim->executed >= 0) {
      // The host's start time counts on each station, so that differing local start times do not
      // lead to differing session times.
      const NetSyncSim* host = impl_->HostSim(sim.get());
      const int64_t start = host ? host->startMs : sim->startMs;
      return start + sim->executed * 1000 / kStepFrequency;
    }
  }
  return impl_->SessionTimeMs(session);
}

// The text belongs to the session, which the kit keeps even after it has ended; the caller must
// not hold it beyond the kit.
const char* NetMemoryKit::GetSessionUrl(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Session* session = impl_->SessionOf(instance);
  return session ? session->url.c_str() : "";
}

const char* NetMemoryKit::GetSessionDescription(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Session* session = impl_->SessionOf(instance);
  return session ? session->description.c_str() : "";
}

// Just the session's host may create a simulation; the others reach it through JoinSimulation with
// the same id. Each station gets its own NetSyncSim, and session and id together tie them up.
NetSyncSim* NetMemoryKit::CreateSimulation(NetKitInstance* instance, int32_t simulationId) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Session* session = impl_->SessionOf(instance);
  if (!session || session->host != instance) return nullptr;
  auto sim = std::make_unique<NetSyncSim>();
  sim->instance = instance;
  sim->session = session;
  sim->id = simulationId;
  impl_->sims.push_back(std::move(sim));
  return impl_->sims.back().get();
}

NetSyncSim* NetMemoryKit::JoinSimulation(NetKitInstance* instance, int32_t simulationId, uint32_t) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Session* session = impl_->SessionOf(instance);
  if (!session) return nullptr;
  // A member cannot join ahead of the host: without the host's simulation under this id the result
  // is null, and the caller has to try again.
  bool hostHasIt = false;
  for (const auto& s : impl_->sims)
    if (s->session == session && s->instance == session->host && s->id == simulationId) hostHasIt = true;
  if (!hostHasIt) return nullptr;
  auto sim = std::make_unique<NetSyncSim>();
  sim->instance = instance;
  sim->session = session;
  sim->id = simulationId;
  impl_->sims.push_back(std::move(sim));
  return impl_->sims.back().get();
}

int32_t NetMemoryKit::GetSimulationState(const NetSyncSim* simulation) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const NetSyncSim* sim = impl_->Find(simulation);
  return sim ? sim->state : kSyncSimTerminated;
}

// Takes a simulation once, while it is still uninitialized. Stations count from 1, as 0 is the
// value before this call. The context is kept as a key for GetCallState and is not read here.
bool NetMemoryKit::InitializeSimulation(NetSyncSim* simulation, NetCallContext* context, int32_t stationCount,
                                        int32_t localStation, int32_t) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || sim->state != kSyncSimUninitialized || stationCount < 1 || localStation < 1) return false;
  sim->stationCount = stationCount;
  sim->localStation = localStation;
  sim->state = kSyncSimInitialized;
  if (context) impl_->initContexts[context] = sim;
  return true;
}

void NetMemoryKit::ConfigureSimulation(NetSyncSim*, const NetSyncSimSettings&) {
  // The pace is fixed (30 Hz, two steps of delay) and reported as such.
}

// Needs InitializeSimulation first and is ignored otherwise. The start is in session time, and
// steps are timed from the host's value, not from a member's own.
void NetMemoryKit::StartSimulation(NetSyncSim* simulation, int64_t sessionTimeMs) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || sim->state != kSyncSimInitialized) return;
  sim->started = true;
  sim->startMs = sessionTimeMs;
  sim->state = kSyncSimRunning;
}

// Executes one step at most per call. It answers 1 while the host has not started or the step is
// not due, 2 while a peer's data is missing, and 4 when links are cut, data was refused or a
// station is gone. The linked objects are called with the mutex held and must not call the kit, as
// the mutex is not recursive.
int32_t NetMemoryKit::StepSimulation(NetSyncSim* simulation, int64_t) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || sim->stopped || !sim->started) return kSyncSimStopped;
  if (sim->failed || impl_->cut) return 4;
  const std::vector<NetSyncSim*> peers = impl_->Peers(sim);
  // With two stations expected and the other one's simulation gone, 0 + 1 is less than 2.
  if (static_cast<int32_t>(peers.size()) + 1 < sim->stationCount) return 4;  // a station is gone
  // Sending and receiving come before the tests of time and peers. If each station waited for the
  // others before it sent, none would ever get the data it waits for.
  impl_->SendSteps(sim);
  if (!impl_->Receive(sim)) {
    sim->failed = true;
    return 4;
  }
  const NetSyncSim* host = impl_->HostSim(sim);
  // Also covers a session that has ended, for which HostSim gives null; the time test below would
  // otherwise read through a null session.
  if (!host || !host->started) return 1;
  const int64_t step = sim->executed + 1;
  // Multiplying before dividing keeps rounding from adding up: at 30 steps a second, steps 1, 2
  // and 3 are due 33, 66 and 100 ms after the start.
  const int64_t due = host->startMs + step * 1000 / kStepFrequency;
  if (impl_->SessionTimeMs(sim->session) < due) return 1;
  for (const NetSyncSim* peer : peers) {
    auto it = sim->received.find(static_cast<uint32_t>(peer->localStation));
    if (it == sim->received.end() || it->second < step) return 2;
  }
  sim->executed = step;
  // Each station runs the objects in the same ascending order, which lock-step needs to reach the
  // same result everywhere.
  for (auto& [station, link] : sim->links)
    if (link.object) link.object->ExecuteStep(static_cast<uint32_t>(step));
  return kSyncSimStepped;
}

void NetMemoryKit::StopSimulation(NetSyncSim* simulation) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (NetSyncSim* sim = impl_->Find(simulation)) sim->stopped = true;
}

bool NetMemoryKit::TeardownSimulation(NetSyncSim* simulation) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // The contexts hold plain pointers to the simulation, so they are dropped before it is
  // destroyed.
  for (auto it = impl_->initContexts.begin(); it != impl_->initContexts.end();) {
    if (it->second == simulation)
      it = impl_->initContexts.erase(it);
    else
      ++it;
  }
  for (auto it = impl_->sims.begin(); it != impl_->sims.end(); ++it) {
    if (it->get() == simulation) {
      impl_->sims.erase(it);
      break;
    }
  }
  return true;
}

int32_t NetMemoryKit::GetStepFrequency(const NetSyncSim*) { return kStepFrequency; }

int32_t NetMemoryKit::GetInputDelayMs(const NetSyncSim*) { return kInputDelayMs; }

// Asking again for the same station gives the handle it already has, and no second object.
// InitializeSimulation must come first: until then the local station is 0, and no object would
// become master.
uint32_t NetMemoryKit::CreateSimulationLink(NetSyncSim* simulation, int32_t station, const char* className) {
  NetClassInfo info;
  // The class must be one for simulations, because the created object is cast to NetSyncObject
  // without a further test.
  if (!FindNetClassByName(className, &info) || !info.syncObject) return 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim || station < 1) return 0;
  auto found = sim->links.find(station);
  if (found != sim->links.end()) return found->second.handle;
  auto* object = static_cast<NetSyncObject*>(CreateNetObject(info.number));
  if (!object) return 0;
  impl_->objects.push_back(object);
  object->AttachToSimulation(sim, station == sim->localStation);
  Link link;
  link.handle = impl_->nextHandle++;
  link.station = station;
  link.object = object;
  sim->links[station] = link;
  return link.handle;
}

void* NetMemoryKit::GetLinkedObject(NetSyncSim* simulation, uint32_t handle, uint32_t) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim) return nullptr;
  for (auto& [station, link] : sim->links)
    if (link.handle == handle) return link.object->GetProgramObject();
  return nullptr;
}

// Removes the link, so the object takes no further part in steps; the object itself stays with the
// kit.
void NetMemoryKit::ReleaseSimulationLink(NetSyncSim* simulation, uint32_t handle) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  NetSyncSim* sim = impl_->Find(simulation);
  if (!sim) return;
  for (auto it = sim->links.begin(); it != sim->links.end(); ++it) {
    if (it->second.handle == handle) {
      sim->links.erase(it);
      return;
    }
  }
}

// Initialization is a joint act: with two stations expected, the call is in progress until both
// their simulations are initialized. A context that InitializeSimulation did not record counts as
// failed.
int32_t NetMemoryKit::GetCallState(const NetCallContext* context) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->initContexts.find(context);
  if (it == impl_->initContexts.end()) return kNetCallFailed;
  const NetSyncSim* sim = it->second;
  int32_t initialised = sim->state != kSyncSimUninitialized ? 1 : 0;
  for (const NetSyncSim* peer : impl_->Peers(sim))
    if (peer->state != kSyncSimUninitialized) ++initialised;
  return initialised >= sim->stationCount ? kNetCallSucceeded : kNetCallInProgress;
}

// The same sum that bounds SendSteps: with a delay of two steps it is 1 before any step has run
// and 2 after step 0.
uint32_t NetMemoryKit::GetNextStepToSend(const NetSyncSim* simulation) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const NetSyncSim* sim = impl_->Find(simulation);
  return sim ? static_cast<uint32_t>(sim->executed + static_cast<int64_t>(kStepDelay)) : 0;
}

bool NetMemoryKit::IsRecordingSteps(const NetSyncSim*) { return false; }

// The objects go first, while the session still has its members to tell. They are deleted after
// the lock is released, so that their destructors do not run under it.
void NetMemoryKit::ForgetInstance(NetKitInstance* instance) {
  std::vector<NetDistributedObject*> doomed;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->DropObjectsOf(instance, doomed);
    ForgetInstanceLocked(instance);
  }
  for (NetDistributedObject* object : doomed) delete object;
}

void NetMemoryKit::ForgetInstanceLocked(NetKitInstance* instance) {
  for (auto it = impl_->sims.begin(); it != impl_->sims.end();) {
    if ((*it)->instance == instance)
      it = impl_->sims.erase(it);
    else
      ++it;
  }
  Session* session = impl_->SessionOf(instance);
  impl_->memberships.erase(instance);
  if (!session) return;
  // Taken out before the host branch, so the loops there reach just the stations left behind.
  std::erase(session->members, instance);
  session->stations.erase(instance);
  // A host leaving ends the session for everyone: their duplicas of the
  // others' objects go too.
  if (session->host == instance) {
    for (NetKitInstance* member : session->members) {
      for (auto& [id, object] : impl_->published) {
        // A member keeps its own masters. Objects without a master are skipped because their
        // removal was posted when the master went. DispatchObjects asks for no session, so the
        // removals still run after it has ended.
        if (object.session != session || object.owner == member || !object.master) continue;
        ObjectEvent removal;
        removal.kind = ObjectEvent::kRemove;
        removal.id = id;
        impl_->objectInbox[member].push_back(removal);
      }
    }
    session->host = nullptr;
    for (NetKitInstance* member : session->members) impl_->memberships.erase(member);
    // The other stations' simulations stay until they are torn down, but without a session they
    // have neither peers nor a host.
    for (auto& sim : impl_->sims)
      if (sim->session == session) sim->session = nullptr;
    session->members.clear();
  }
}

// ---------------------------------------------------------------------------
// Distributed objects

uint32_t NetMemoryKit::GetLocalStation(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->StationOf(instance);
}

uint32_t NetMemoryKit::GetHostStation(const NetKitInstance* instance) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Session* session = impl_->SessionOf(instance);
  return session && session->host ? impl_->StationOf(session->host) : 0;
}

// Gives the object an id, stores its first dataset and tells the other members to create a
// duplica. From then on the kit owns it: DeleteObject, ForgetInstance or the kit's end deletes it.
// WriteDataset runs under the mutex here and must not call the kit.
bool NetMemoryKit::PublishObject(NetKitInstance* instance, NetDistributedObject* object, const char* className) {
  NetClassInfo info;
  if (!object || !FindNetClassByName(className, &info) || info.syncObject) return false;
  NetByteBuffer bytes(64);
  NetByteStream stream(&bytes);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Session* session = impl_->SessionOf(instance);
  if (!session) return false;
  for (const auto& [id, published] : impl_->published)
    if (published.master == object) return false;
  PublishedObject record;
  record.id = impl_->nextObjectId++;
  record.classNumber = info.number;
  record.owner = instance;
  record.ownerStation = impl_->StationOf(instance);
  record.session = session;
  record.master = object;
  // Comes before WriteDataset, so the object already knows its id and station while it writes.
  object->AttachToKit(instance, record.id, record.ownerStation, false);
  if (!object->WriteDataset(stream)) return false;
  record.dataset.assign(bytes.Data(), bytes.Data() + bytes.Size());
  // Must precede the next line, which moves the record's dataset away.
  impl_->PostToOthers(record, impl_->CreateEventOf(record));
  impl_->published[record.id] = std::move(record);
  CallLogAdd("NetMemoryKit::PublishObject");
  return true;
}

// Sends the whole dataset again, not the difference. The stored copy is replaced too, so a station
// that joins later starts from the newest state.
bool NetMemoryKit::RefreshObject(NetDistributedObject* object) {
  if (!object || object->IsDuplica()) return false;
  NetByteBuffer bytes(64);
  NetByteStream stream(&bytes);
  if (!object->WriteDataset(stream)) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->published.find(object->GetObjectId());
  if (it == impl_->published.end() || it->second.master != object) return false;
  it->second.dataset.assign(bytes.Data(), bytes.Data() + bytes.Size());
  ObjectEvent update;
  update.kind = ObjectEvent::kUpdate;
  update.id = it->second.id;
  update.bytes = it->second.dataset;
  impl_->PostToOthers(it->second, update);
  return true;
}

// Deletes a master that is still published under its id; duplicas and unpublished objects are left
// alone. The record stays while stations hold duplicas, and the last removal dispatched erases it.
void NetMemoryKit::DeleteObject(NetDistributedObject* object) {
  if (!object || object->IsDuplica()) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->published.find(object->GetObjectId());
    if (it == impl_->published.end() || it->second.master != object) return;
    ObjectEvent removal;
    removal.kind = ObjectEvent::kRemove;
    removal.id = it->second.id;
    impl_->PostToOthers(it->second, removal);
    it->second.master = nullptr;
    it->second.owner = nullptr;
    if (it->second.duplicas.empty()) impl_->published.erase(it);
  }
  delete object;
}

// Queues the call for each chosen member; it runs when that member dispatches, even if that is the
// caller itself. False when nobody was chosen.
bool NetMemoryKit::CallMethod(NetDistributedObject* object, int32_t method, const uint8_t* arguments, size_t count,
                              NetCallContext* context) {
  const uint32_t flags = context ? context->flags : 0;
  const uint32_t station = context ? context->station : 0;
  // The context is used up by this call whatever the outcome, so what is needed from it is copied
  // first. The caller must not touch it again.
  DeleteNetCallContext(context);
  if (!object || (count > 0 && !arguments)) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->published.find(object->GetObjectId());
  if (it == impl_->published.end() || !it->second.session) return false;
  NetKitInstance* self = object->GetKitInstance();
  ObjectEvent call;
  call.kind = ObjectEvent::kCall;
  call.id = it->second.id;
  call.method = method;
  call.caller = impl_->StationOf(self);
  if (arguments) call.bytes.assign(arguments, arguments + count);
  bool sent = false;
  for (NetKitInstance* member : it->second.session->members) {
    const uint32_t memberStation = impl_->StationOf(member);
    // A station in the context picks that one alone, even the caller's. With 0, the call goes to
    // the members other than the caller, and kNetCallAllStations adds the caller.
    const bool chosen = station != 0 ? memberStation == station
                                     : (member != self || (flags & kNetCallAllStations) != 0);
    if (!chosen) continue;
    impl_->objectInbox[member].push_back(call);
    sent = true;
  }
  return sent;
}

// Takes one event per turn and calls the object without the mutex, so its callbacks may use the
// kit. The inbox is looked up afresh each time, so events that a callback posts to this same
// instance run before the return.
void NetMemoryKit::DispatchObjects(NetKitInstance* instance) {
  for (;;) {
    ObjectEvent event;
    NetDistributedObject* target = nullptr;
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      auto inbox = impl_->objectInbox.find(instance);
      if (inbox == impl_->objectInbox.end() || inbox->second.empty()) return;
      event = std::move(inbox->second.front());
      inbox->second.pop_front();
      target = impl_->Held(event.id, instance);
      if (event.kind == ObjectEvent::kCreate) {
        auto it = impl_->published.find(event.id);
        // Passes over a creation when the station already holds the object, or when the record was
        // erased before this station got round to it.
        if (target || it == impl_->published.end()) continue;
        target = static_cast<NetDistributedObject*>(CreateNetObject(event.classNumber));
        if (!target) continue;
        target->AttachToKit(instance, event.id, event.ownerStation, true);
        // Entered before the dataset is read, so calls the object makes to the kit from its
        // callbacks already find it.
        it->second.duplicas[instance] = target;
      } else if (event.kind == ObjectEvent::kRemove && target) {
        auto it = impl_->published.find(event.id);
        // Held found the target through this record, so the lookup above cannot miss. Once out of
        // the map, the duplica belongs to this function, which deletes it below.
        it->second.duplicas.erase(instance);
        if (it->second.duplicas.empty() && !it->second.master) impl_->published.erase(it);
      }
    }
    // Updates, calls and removals for an object this station does not hold are dropped without
    // being counted.
    if (!target) continue;
    switch (event.kind) {
      case ObjectEvent::kCreate:
      case ObjectEvent::kUpdate: {
        NetByteStream stream(event.bytes.data(), event.bytes.size());
        if (!target->ReadDataset(stream) || stream.Failed()) {
          std::lock_guard<std::mutex> lock(impl_->mutex);
          ++impl_->dropped;
          // A failed update is not announced. A failed creation is, because the duplica exists by
          // now and the program must learn of it to match the later removal.
          if (event.kind == ObjectEvent::kUpdate) break;
        }
        target->OnStoreOperation(event.kind == ObjectEvent::kCreate ? NetStoreOperation::kAdded
                                                                     : NetStoreOperation::kUpdated);
        break;
      }
      case ObjectEvent::kRemove:
        // Announced while the object still exists; the deletion follows the callback.
        target->OnStoreOperation(NetStoreOperation::kRemoving);
        delete target;
        break;
      case ObjectEvent::kCall: {
        NetByteStream stream(event.bytes.data(), event.bytes.size());
        target->HandleCall(event.method, stream, event.caller);
        break;
      }
    }
  }
}

}  // namespace plat
