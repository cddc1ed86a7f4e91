/*
 * Carries one participant's identity, signals and departure between stations as an object the kit
 * duplicates: a master on the participant's own station, duplicas on the others. Outgoing methods
 * pack their arguments into bytes and pass them, with the call context, through Call to the kit.
 * Incoming calls enter at HandleCall, which checks the method number, the sender and the
 * arguments, in that order, before a handler acts. Store operations drive the remote player's
 * life: a duplica's arrival creates it, an update renames it, a removal marks it lost. Link and
 * player point at each other, so the link detaches from its player before it goes.
 */
#include "kz/Network/KZNetPlayerLink.h"

#include <cstring>
#include <optional>
#include <string>

#include "base/Storage/EByteOrder.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

// Lowest byte first, whatever the machine's own byte order: 0x0102 is stored as 02 01 and six
// zeros. LoadLE64 starts from the last byte to undo this.
void StoreLE64(uint8_t* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t LoadLE64(const uint8_t* in) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

// Indexed by method number through GetMethodName, so the order here must follow the Method values.
constexpr const char* kMethodNames[TKZNetPlayerLink::kMethodCount] = {
    "ApplyGameSettings", "BeginLoading",    "ChatMessage",   "IndicateReady",       "NotifyLeaving",
    "PingRequest",       "PingResponse",    "ProcessClientID", "ShowOutOfSync",     "TransmitMuteMessage",
    "TransmitVoiceData"};

// Notification with the session players array.
void SendPlayers(TKZNetworkControlThread* thread, int32_t code) {
  uint8_t records[TKZNetPlayerTable::kSessionSlots * kSessionPlayerRecordSize];
  const int32_t length = thread->GetPlayers().WriteSessionPlayers(records, static_cast<int32_t>(sizeof records));
  thread->SendNotification(code, records, length);
}

// Installs the network heap of the system's thread for a scope.
class HeapScope {
 public:
  // Without a system or its thread the optional stays empty and the scope installs nothing, so
  // entry points can create one before they know whether a system exists.
  explicit HeapScope(TKZNetSystem* system) {
    if (system && system->GetThread()) scope_.emplace(*system->GetThread());
  }

 private:
  std::optional<TKZNetHeapScope> scope_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The dataset

uint32_t TKZNetPlayerInfo::GetIdentity() const { return xuid.Size() >= 4 ? LoadLE32(xuid.Data()) : 0; }

// Layout: host byte, 16-bit name count, name with its zero, identity buffer. The count includes
// the zero, so "Ann" is written as 4, an empty name as 1, and 0 is left to mean no name at all.
// Read relies on this order; the chained && stops at the first failed write.
bool TKZNetPlayerInfo::Write(plat::NetByteStream& stream) const {
  bool ok = stream.WriteU8(isHost ? 1 : 0);
  if (hasName) {
    const size_t length = std::strlen(name.CStr());
    ok = ok && stream.WriteU16(static_cast<uint16_t>(length + 1)) && stream.WriteBytes(name.CStr(), length + 1);
  } else {
    ok = ok && stream.WriteU16(0);
  }
  return ok && stream.WriteBuffer(xuid);
}

bool TKZNetPlayerInfo::Read(plat::NetByteStream& stream) {
  const uint8_t host = stream.ReadU8();
  const uint16_t count = stream.ReadU16();
  // The count comes from the stream, so it is compared with the bytes that are left before a
  // string of that size is allocated.
  if (stream.Failed() || count > stream.BytesLeft()) return false;
  std::string text(count, '\0');
  if (count > 0 && !stream.ReadBytes(text.data(), count)) return false;
  plat::NetByteBuffer identity(16);
  if (!stream.ReadBuffer(&identity)) return false;
  // The name ends at its zero or its count, cut to the longest kept.
  text.resize(std::strlen(text.c_str()));
  if (text.size() > static_cast<size_t>(kMaxNameLength)) text.resize(kMaxNameLength);
  // The members are assigned only after every read has succeeded, so a malformed stream leaves the
  // dataset as it was. A count of 1 gives a name that is present but empty.
  isHost = host != 0;
  hasName = count > 0;
  name = TEString(text.c_str());
  xuid.Assign(identity.Data(), identity.Size());
  return true;
}

// ---------------------------------------------------------------------------
// The object

void* CreateNetPlayerLinkObject() { return static_cast<plat::NetDistributedObject*>(new TKZNetPlayerLink); }

TKZNetPlayerLink::TKZNetPlayerLink(TKZNetSystem* system) : system_(system) {
  if (system_) info_.isHost = system_->IsHost();
  NetTrace("TKZNetPlayerLink created");
}

TKZNetPlayerLink::~TKZNetPlayerLink() {
  // Only a player that still points at this link is detached; one that has been given another link
  // keeps it. This comes before ReleaseRef, which may drop the last reference to the player.
  if (TKZNetPlayer* player = GetPlayer(); player && player->GetLink() == this) player->AttachLink(nullptr);
  player_.ReleaseRef();
  NetTrace("TKZNetPlayerLink destroyed");
}

// A link without a system of its own finds it through the kit instance. The cast checks nothing,
// so programContext must hold a TKZNetSystem. The result can be null, for which callers test.
TKZNetSystem* TKZNetPlayerLink::GetSystem() const {
  if (system_) return system_;
  plat::NetKitInstance* instance = GetKitInstance();
  return instance ? static_cast<TKZNetSystem*>(instance->programContext) : nullptr;
}

const char* TKZNetPlayerLink::GetMethodName(int32_t method) {
  return method >= 0 && method < kMethodCount ? kMethodNames[method] : "";
}

void TKZNetPlayerLink::GetName(TEString& out) { out = info_.hasName ? info_.name : TEString(""); }

void TKZNetPlayerLink::SetInformation(const TEString& name, const uint8_t identity[4], bool host) {
  // The name is cut to the same length as in Read, so the stations agree on it. The old identity
  // is cleared before the append; otherwise GetIdentity, which reads the first four bytes, would
  // go on returning the former one.
  info_.name = name;
  const size_t length = std::strlen(info_.name.CStr());
  if (length > static_cast<size_t>(TKZNetPlayerInfo::kMaxNameLength))
    info_.name = TEString(std::string(info_.name.CStr(), TKZNetPlayerInfo::kMaxNameLength).c_str());
  info_.hasName = true;
  info_.xuid.Clear();
  info_.xuid.AppendBytes(identity, 4);
  info_.isHost = host;
}

bool TKZNetPlayerLink::Publish() {
  TKZNetSystem* system = GetSystem();
  // False is also the answer for a link that is already published, so it does not by itself mean
  // the link is unpublished. After a refusal by the kit published_ stays false and the call can be
  // repeated.
  if (published_ || !system || !system->GetInstance()) return false;
  published_ = plat::GetNetKit().PublishObject(system->GetInstance(), this, "TKZNetPlayerLink");
  return published_;
}

void TKZNetPlayerLink::Refresh(uint32_t) {
  if (published_) plat::GetNetKit().RefreshObject(this);
}

void TKZNetPlayerLink::Delete() {
  // Three cases: a published link is deleted by the kit, an unpublished master deletes itself, and
  // an unpublished duplica is left alone. The caller must not use the link after this call.
  if (published_)
    plat::GetNetKit().DeleteObject(this);  // the kit deletes the master
  else if (!IsDuplica())
    delete this;
}

// ---------------------------------------------------------------------------
// Remote calls: each sends its arguments to the link's stations through the kit

void TKZNetPlayerLink::Call(Method method, const uint8_t* arguments, size_t count, plat::NetCallContext* context) {
  // The context is taken over on both paths: freed here when the link has no object id yet, handed
  // to the kit otherwise. Callers must not touch it afterwards.
  if (!GetObjectId()) {
    plat::DeleteNetCallContext(context);
    return;
  }
  plat::GetNetKit().CallMethod(this, method, arguments, count, context);
}

void TKZNetPlayerLink::CallWithBuffer(Method method, const uint8_t* bytes, int32_t length,
                                      plat::NetCallContext* context) {
  // Accepts 0 to 65535 bytes, and a null pointer only with length 0. A refusal frees the context
  // here because Call, which otherwise takes it over, is not reached.
  if (length < 0 || length > 0xFFFF || (length > 0 && !bytes)) {
    NetTrace("%s: %d bytes cannot be sent.", GetMethodName(method), length);
    plat::DeleteNetCallContext(context);
    return;
  }
  plat::NetByteBuffer buffer(static_cast<size_t>(length) + 2);
  plat::NetByteBuffer payload(static_cast<size_t>(length) + 1);
  payload.Assign(bytes, static_cast<size_t>(length));
  plat::NetByteStream stream(&buffer);
  stream.WriteBuffer(payload);
  Call(method, buffer.Data(), buffer.Size(), context);
}

void TKZNetPlayerLink::ProcessClientId(uint8_t id, plat::NetCallContext* context) {
  Call(kProcessClientID, &id, 1, context);
}

void TKZNetPlayerLink::IndicateReady(plat::NetCallContext* context) { Call(kIndicateReady, nullptr, 0, context); }

void TKZNetPlayerLink::BeginLoading(plat::NetCallContext* context) { Call(kBeginLoading, nullptr, 0, context); }

void TKZNetPlayerLink::ChatMessage(const uint8_t* text, int32_t length, plat::NetCallContext* context) {
  CallWithBuffer(kChatMessage, text, length, context);
}

void TKZNetPlayerLink::NotifyLeaving(plat::NetCallContext* context) { Call(kNotifyLeaving, nullptr, 0, context); }

void TKZNetPlayerLink::ShowOutOfSync(TEObject* information, plat::NetCallContext* context) {
  // Null or any other kind of object fails the cast; nothing is sent then, but the context still
  // has to be freed.
  auto* bits = dynamic_cast<TKZNetBitBuffer*>(information);
  if (!bits) {
    plat::DeleteNetCallContext(context);
    return;
  }
  CallWithBuffer(kShowOutOfSync, bits->GetData(), bits->GetByteCount(), context);
}

// The clock is the requester's own reading and comes back unchanged in PingResponse, so the round
// trip is measured without comparing the clocks of two stations.
void TKZNetPlayerLink::PingRequest(int64_t clock, plat::NetCallContext* context) {
  uint8_t bytes[8];
  StoreLE64(bytes, static_cast<uint64_t>(clock));
  Call(kPingRequest, bytes, sizeof bytes, context);
}

void TKZNetPlayerLink::PingResponse(int64_t clock, plat::NetCallContext* context) {
  uint8_t bytes[8];
  StoreLE64(bytes, static_cast<uint64_t>(clock));
  Call(kPingResponse, bytes, sizeof bytes, context);
}

void TKZNetPlayerLink::ApplyGameSettings(const uint8_t* settings, int32_t length, plat::NetCallContext* context) {
  CallWithBuffer(kApplyGameSettings, settings, length, context);
}

// ---------------------------------------------------------------------------
// Handlers

bool TKZNetPlayerLink::Entitled(int32_t method, uint32_t caller) {
  TKZNetSystem* system = GetSystem();
  // Station 0 stands for unknown and is refused below even if the caller is 0 too. Settings,
  // client ids and the loading signal must come from the host; ready, leaving, chat and
  // out-of-sync calls must come from the station that owns this link. The other methods have no
  // required sender.
  uint32_t wanted = 0;
  switch (method) {
    case kProcessClientID:
    case kBeginLoading:
    case kApplyGameSettings:
      wanted = system ? plat::GetNetKit().GetHostStation(system->GetInstance()) : 0;
      break;
    case kIndicateReady:
    case kNotifyLeaving:
    case kChatMessage:
    case kShowOutOfSync:
      wanted = GetOwnerStation();
      break;
    default:
      return true;
  }
  if (wanted != 0 && caller == wanted) return true;
  NetTrace("Refused %s from station %u.", GetMethodName(method), caller);
  return false;
}

// Mirrors what the sending methods pack: CallWithBuffer's payload, eight clock bytes, one id byte
// or nothing. A method added to the senders needs its case here, or its calls are dropped as
// malformed.
bool TKZNetPlayerLink::ReadArguments(int32_t method, plat::NetByteStream& stream, Arguments* out) {
  switch (method) {
    case kApplyGameSettings:
    case kChatMessage:
    case kShowOutOfSync:
    case kTransmitMuteMessage:
    case kTransmitVoiceData:
      return stream.ReadBuffer(&out->buffer);
    case kBeginLoading:
    case kIndicateReady:
    case kNotifyLeaving:
      return true;
    case kPingRequest:
    case kPingResponse: {
      uint8_t bytes[8];
      if (!stream.ReadBytes(bytes, sizeof bytes)) return false;
      out->clock = static_cast<int64_t>(LoadLE64(bytes));
      return true;
    }
    case kProcessClientID:
      out->clientId = stream.ReadU8();
      return !stream.Failed();
    default:
      return false;
  }
}

void TKZNetPlayerLink::HandleCall(int32_t method, plat::NetByteStream& arguments, uint32_t caller) {
  // Declared before the arguments, so it is destroyed after them and the network heap stays
  // installed until their buffer is released.
  HeapScope heap(GetSystem());
  // Must come first, since the refusal traces below look the method's name up by this number.
  if (method < 0 || method >= kMethodCount) {
    NetTrace("Unknown player link method %d ignored.", method);
    return;
  }
  if (!Entitled(method, caller)) return;
  Arguments read;
  if (!ReadArguments(method, arguments, &read)) {
    NetTrace("%s: malformed arguments ignored.", GetMethodName(method));
    return;
  }
  switch (method) {
    case kApplyGameSettings:
      OnApplyGameSettings(read.buffer);
      break;
    case kBeginLoading:
      OnBeginLoading();
      break;
    case kChatMessage:
      OnChatMessage(read.buffer);
      break;
    case kIndicateReady:
      OnIndicateReady();
      break;
    case kNotifyLeaving:
      OnNotifyLeaving();
      break;
    case kPingRequest:
      OnPingRequest(read.clock);
      break;
    case kPingResponse:
      OnPingResponse(read.clock);
      break;
    case kProcessClientID:
      OnProcessClientId(read.clientId);
      break;
    case kShowOutOfSync:
      OnShowOutOfSync(read.buffer);
      break;
    default:  // mute and voice data: read and dropped
      break;
  }
}

// A lost player can still be attached to its link. Handlers that act for a participant who is
// taking part use this; those that only need the player's id or must detach it use GetPlayer.
TKZNetPlayer* TKZNetPlayerLink::LivePlayer() const {
  TKZNetPlayer* player = GetPlayer();
  return player && !player->IsLost() ? player : nullptr;
}

void TKZNetPlayerLink::OnApplyGameSettings(const plat::NetByteBuffer& settings) {
  TKZNetSystem* system = GetSystem();
  // The size must match exactly: SetData below is given kGameSettingsSize, not the buffer's own
  // size, and would read past the end of a shorter one.
  if (settings.Size() != kGameSettingsSize) {
    NetTrace("ERROR: Invalid game settings received from host!");
    return;
  }
  NetTrace("Game settings received from host");
  if (!system) return;
  TKZNetworkControlThread* thread = system->GetThread();
  // Stored before the notification and the command go out, so that whoever reacts to them finds
  // the new settings.
  thread->GetPropertyStore().SetData(settings.Data(), kGameSettingsSize, TKZPropertyStore::KeyOf("GameSettings"));
  thread->SendNotification(kNetNotifySettingsStored, nullptr, 0);
  thread->PostCommand(kNetworkCommandSettingsReceived, nullptr, 0);
}

void TKZNetPlayerLink::OnBeginLoading() {
  TKZNetPlayer* player = LivePlayer();
  if (!player) return;
  NetTrace("Received 'start loading' signal.");
  // Has an effect only where the player is local; for a remote player the base method does
  // nothing.
  player->BeginLoading();
}

void TKZNetPlayerLink::OnChatMessage(const plat::NetByteBuffer& text) {
  TKZNetPlayer* player = LivePlayer();
  if (!player || text.Size() == 0) return;
  // The text need not end in a zero: the string copy supplies one after at most kMaxChatLength
  // bytes. A zero inside the text ends it earlier.
  size_t length = text.Size() < static_cast<size_t>(kMaxChatLength) ? text.Size() : static_cast<size_t>(kMaxChatLength);
  std::string copy(reinterpret_cast<const char*>(text.Data()), length);
  player->ShowChat(copy.c_str());
}

void TKZNetPlayerLink::OnIndicateReady() {
  TKZNetPlayer* player = LivePlayer();
  // A local player sets its own readiness, and its SetReadiness tells the other stations, so
  // letting it through here would send the signal out again.
  if (!player || player->IsLocal()) return;
  static const char* const kTraces[] = {"Player %i is ready (prepared)", "Player %i is ready (loading)",
                                        "Player %i is ready (sync sim)"};
  const int32_t readiness = player->GetReadiness();
  // The call carries no level; each one raises readiness by one step, so three calls lead from 0
  // to 3 and a fourth is ignored. The check also keeps the index into the three traces within 0 to
  // 2.
  if (readiness < TKZNetPlayer::kNotReady || readiness >= TKZNetPlayer::kInSyncSimulation) return;
  NetTrace(kTraces[readiness], player->GetClientId());
  player->SetReadiness(readiness + 1);
}

void TKZNetPlayerLink::OnNotifyLeaving() {
  TKZNetSystem* system = GetSystem();
  // A link without its player still reports its own client id (-1 when it
  // never had one).
  TKZNetPlayer* player = GetPlayer();
  const int32_t id = player ? player->GetClientId() : clientId_;
  if (!player) NetTrace("NotifyLeaving for a link without player.");
  NetTrace("Player %i is leaving.", id);
  // Remembered for OnRemoving, which words the departure differently when it was announced.
  leaving_ = true;
  if (!system) return;
  uint8_t data[4];
  StoreLE32(data, static_cast<uint32_t>(id));
  system->GetThread()->SendNotification(kNetNotifyPlayerLink, data, 4);
}

void TKZNetPlayerLink::OnPingRequest(int64_t clock) {
  // Only the master answers, so a request does not draw a reply from every copy of the link.
  if (IsDuplica()) return;
  PingResponse(clock, KZNetTools::MakeCallContext(false, false, false, kPingTimeoutMs));
}

void TKZNetPlayerLink::OnPingResponse(int64_t clock) {
  TKZNetPlayer* player = LivePlayer();
  TKZNetSystem* system = GetSystem();
  if (!player || !system) return;
  const int64_t now = system->GetThread()->ReadClock();
  // Sent at 1,000,000 and answered at 1,080,000 gives a round trip of 80,000 microseconds.
  player->AddReply(static_cast<uint32_t>(now - clock));
}

void TKZNetPlayerLink::OnProcessClientId(uint8_t id) {
  NetTrace("Received ClientID %i", static_cast<int32_t>(id));
  // Kept on the link before the player is looked up, so OnNotifyLeaving can report the id even if
  // no player is attached.
  clientId_ = id;
  TKZNetPlayer* player = GetPlayer();
  if (!player) return;
  // Ticks are assembled for client ids 0-3: a larger id, or one another
  // player of this station holds, stays on the link only.
  TKZNetSystem* system = GetSystem();
  TKZNetPlayer* holder = system ? system->GetPlayers().FindByClientId(id) : nullptr;
  // The same id sent again to the same player passes, as the holder is then the player itself. The
  // id is unsigned, so the upper bound is enough.
  if (id > 3 || (holder && holder != player)) {
    NetTrace("ClientID %i cannot be given to a player.", static_cast<int32_t>(id));
    return;
  }
  player->SetClientId(id);
}

void TKZNetPlayerLink::OnShowOutOfSync(const plat::NetByteBuffer& dump) {
  TKZNetSystem* system = GetSystem();
  if (!system) return;
  TERef held;
  auto* bits = new TKZNetBitBuffer;
  // The reference is handed to held at once, so the buffer lives through the checker's call and is
  // released on return.
  held.Adopt(bits);
  bits->LoadFromBuffer(dump);
  system->GetSyncChecker().HandleOutOfSyncDump(bits);
}

// ---------------------------------------------------------------------------
// Store operations

void TKZNetPlayerLink::OnStoreOperation(plat::NetStoreOperation operation) {
  HeapScope heap(GetSystem());
  switch (operation) {
    case plat::NetStoreOperation::kAdded:
      OnAdded();
      break;
    case plat::NetStoreOperation::kUpdated:
      OnUpdated();
      break;
    case plat::NetStoreOperation::kRemoving:
      OnRemoving();
      break;
  }
}

void TKZNetPlayerLink::OnAdded() {
  TKZNetSystem* system = GetSystem();
  // The master's own arrival needs nothing: its player already exists on this station.
  if (!IsDuplica() || !system || system->IsDisconnecting()) return;
  TKZNetworkControlThread* thread = system->GetThread();
  TKZNetPlayerTable& players = system->GetPlayers();
  // Refreshes this station's own published link when another participant's link arrives.
  if (TKZNetLocalPlayer* local = players.GetFirstLocalPlayer()) local->Republish();
  // The table may return no player; the joined notification and the host's settings are sent all
  // the same.
  TKZNetPlayer* player = players.CreateRemotePlayer(this);
  if (player) player->SetLinkActive(true);
  NetTrace("Received player link (%s)", info_.name.CStr());
  SendPlayers(thread, kNetNotifyPlayerJoined);
  if (!system->IsHost()) return;
  NetTrace("Sending game settings to joining player...");
  // Zeroed first and sent at full size whatever GetData fills in, because the receiver refuses any
  // other length.
  uint8_t settings[kGameSettingsSize] = {};
  int32_t size = kGameSettingsSize;
  thread->GetPropertyStore().GetData(settings, &size, TKZPropertyStore::KeyOf("GameSettings"));
  // This link is the duplica of the newcomer, so its owner station is the one that joined and the
  // settings are addressed to that station.
  ApplyGameSettings(settings, kGameSettingsSize,
                    KZNetTools::MakeStationCallContext(GetOwnerStation(), true, true, kCallTimeoutMs));
}

void TKZNetPlayerLink::OnUpdated() {
  TKZNetSystem* system = GetSystem();
  TKZNetPlayer* player = GetPlayer();
  // Updates that arrive before a player is attached are skipped; there is nothing to rename yet.
  if (!system || !system->GetThread()->IsNetworked() || !player || system->IsDisconnecting()) return;
  player->SetName(info_.hasName ? info_.name.CStr() : "");
  player->SetIdentity(info_.GetIdentity());
  SendPlayers(system->GetThread(), kNetNotifyPlayerList);
}

void TKZNetPlayerLink::OnRemoving() {
  TKZNetSystem* system = GetSystem();
  if (!system || !system->GetThread()->IsNetworked()) return;
  TKZNetworkControlThread* thread = system->GetThread();
  TKZNetPlayer* player = LivePlayer();
  if (player) {
    const TEString name = player->GetName();
    NetTrace("Operation::RemoveFromStore for player %s", name.CStr());
  } else {
    NetTrace("Operation::RemoveFromStore for null player");
  }
  // Removing the master is this station's own departure; what follows is for another participant's
  // link.
  if (!IsDuplica()) return;
  // GetPlayer, not LivePlayer: a player already marked lost must still be detached. The order
  // matters: MarkLost comes before RemoveLostPlayers, which looks for lost players, and the link
  // is detached while the reference still holds the player. The pointer must not be used after
  // ReleaseRef.
  if (TKZNetPlayer* leaving = GetPlayer()) {
    leaving->MarkLost();
    leaving->AttachLink(nullptr);
    player_.ReleaseRef();
    system->GetPlayers().RemoveLostPlayers(thread->ReadClock());
  }
  // A peer leaving in the time limit's final phase left because the limit
  // ended the match on its station, maybe a tick or two before it ends here,
  // whose last ticks it then never sends; those ticks change no score (the
  // final phase freezes them). The match ends here as the limit ends it, not
  // as a departure.
  TKZNetTickQueue* queue = thread->GetTickQueue();
  // EndFinalPhase both asks and acts: true means it has ended the match, and no abort message is
  // set. Otherwise, also without a queue, leaving_ picks the text: the status text after a
  // NotifyLeaving, the error text when the link vanished unannounced.
  if (queue && queue->EndFinalPhase())
    NetTrace("The other player left in the final phase: the time limit ends the match");
  else
    thread->GetPropertyStore().SetStringByName("AbortGameMessage",
                                               leaving_ ? "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@OTHER_PLAYER_LEFT"
                                                        : "SYSTEM_RPK@MP_ERROR_MESSAGES@OTHER_PLAYER_LEFT");
  SendPlayers(thread, kNetNotifyPlayerLeft);
  thread->GetPropertyStore().SetBoolByName("AllPlayersReady", true);
  // The flag belongs to the participant who left, not to this station, so this extra notification
  // goes out only when the host is the one gone.
  if (info_.isHost) thread->SendNotification(kNetNotifyPlayerRemoved, nullptr, 0);
}
