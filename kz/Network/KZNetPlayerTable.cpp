/*
 * Holds the match's players in reference-counted slots and runs each network step over them, from
 * binding clients to exchanging command messages and writing the game's records. BindPlayer puts
 * one object into both arrays at the same index, so a walk over the session slots reaches local
 * and remote players alike. Leaving takes two stages: a request only flags the player, and
 * RemoveLostPlayers later turns the flag into a loss and frees the slots. Session-wide steps copy
 * the present players under the lock with PresentSessionPlayers, then work on that copy with the
 * lock released. BuildAndSendMessages stamps messages with nextTickNumber_, and
 * ReceiveNewestMessages measures arrivals against lastApplied_.
 */
#include "kz/Network/KZNetPlayerTable.h"

#include <cstring>

#include "base/Storage/EByteOrder.h"
#include "base/System/EDebug.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetPlayerLink.h"
#include "kz/Network/DDL/KZNetZDDLDeclarations.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

constexpr uint32_t kKZNetPlayerTableCallTimeoutMs = 5000;
// How long linking waits for the kit's command-sync object.
constexpr uint32_t kLinkObjectWaitMs = 10;

}  // namespace

TKZNetPlayerTable::~TKZNetPlayerTable() { Clear(); }

void TKZNetPlayerTable::Clear() {
  TECriticalSectionGuard guard(lock_);
  for (TERef& slot : local_) {
    // The client pointer is cut first, because a player referenced elsewhere outlives this release
    // and would keep pointing at its client.
    if (auto* player = slot.As<TKZNetLocalPlayer>()) player->client_ = nullptr;
    // Drops one of the two references the table has on a local player; the loop over the session
    // slots drops the other.
    slot.ReleaseRef();
  }
  for (TERef& slot : session_) slot.ReleaseRef();
  nextTickNumber_ = 0;
  // -2 lies below the first tick number, 0, so the first message after a clear still counts as
  // new.
  lastApplied_ = -2;
}

// ---------------------------------------------------------------------------
// The engine's local players (main thread)

TKZNetLocalPlayer* TKZNetPlayerTable::FindLocalPlayer(const void* handle) {
  // The handle is compared as an address and not followed, so one whose player has left the slots
  // gives null. The caller holds the lock.
  for (TERef& slot : local_) {
    auto* player = slot.As<TKZNetLocalPlayer>();
    if (player && player == handle && player->IsPresent()) return player;
  }
  return nullptr;
}

void* TKZNetPlayerTable::BindPlayer(TKZClient* client, void*, int32_t& index) {
  index = -1;
  TECriticalSectionGuard guard(lock_);
  TKZNetLocalPlayer* found = nullptr;
  // This search covers both slots before an unbound player is considered. With slot 0 unbound and
  // slot 1 bound to this client, the client gets slot 1 back instead of a second player.
  for (TERef& slot : local_) {
    auto* player = slot.As<TKZNetLocalPlayer>();
    if (!found && player && player->IsPresent() && player->client_ == client) found = player;
  }
  for (TERef& slot : local_) {
    auto* player = slot.As<TKZNetLocalPlayer>();
    if (!found && player && player->IsPresent() && !player->client_) found = player;
  }
  for (int32_t i = 0; !found && i < kLocalSlots; ++i) {
    // The index must be free in both arrays: CreateRemotePlayer takes the first free session slot,
    // so a remote player may already sit in session_[i].
    if (local_[i] || session_[i]) continue;
    TERef made;
    made.Adopt(new TKZNetLocalPlayer(system_));
    local_[i] = made;
    session_[i] = made;
    found = made.As<TKZNetLocalPlayer>();
    NetTrace("Created local player");
  }
  if (!found) {
    DebugPrintf("No local player for the client: both local slots are taken", kDebugError);
    return nullptr;
  }
  found->client_ = client;
  index = found->GetClientId();
  return found;
}

void TKZNetPlayerTable::LeavePlayer(TKZClient* client, int32_t index) {
  TECriticalSectionGuard guard(lock_);
  for (TERef& slot : local_) {
    auto* player = slot.As<TKZNetLocalPlayer>();
    // A null client must match nothing here, since an unbound local player also has a null client_
    // and would be made to leave.
    if (player && client && player->client_ == client) {
      player->client_ = nullptr;
      player->RequestLeave();
      return;
    }
  }
  // -1 marks a player without a client id, so a negative index must not reach the comparison
  // below, where it could match one not numbered yet.
  if (index < 0) return;
  for (TERef& slot : session_) {
    auto* player = slot.As<TKZNetPlayer>();
    if (player && player->IsPresent() && player->GetClientId() == index) {
      // The player stays in its slot after this, but no longer counts as present, so lookups of
      // present players skip it at once.
      player->RequestLeave();
      return;
    }
  }
}

HRESULT TKZNetPlayerTable::SubmitClientCommand(void* handle, TKZClientCommand* command) {
  // Held through the submit, so the network thread cannot release the player between the lookup
  // and its use.
  TECriticalSectionGuard guard(lock_);
  TKZNetLocalPlayer* player = FindLocalPlayer(handle);
  return player ? player->SubmitClientCommand(command) : E_FAIL;
}

bool TKZNetPlayerTable::SetFirstPlayerName(const char* text, int32_t length) {
  TECriticalSectionGuard guard(lock_);
  // GetFirstLocalPlayer takes the lock again, so the lock must allow re-entry by the thread that
  // holds it.
  TKZNetLocalPlayer* player = GetFirstLocalPlayer();
  if (!player) return false;
  // Null text or a negative length sets an empty name and still succeeds; false means only that no
  // local player is present.
  if (!text || length < 0) length = 0;
  player->name_.AssignN(text ? text : "", length);
  return true;
}

bool TKZNetPlayerTable::GetFirstPlayerName(TEString& out) {
  TECriticalSectionGuard guard(lock_);
  TKZNetLocalPlayer* player = GetFirstLocalPlayer();
  if (!player) return false;
  out = player->name_;
  return true;
}

// ---------------------------------------------------------------------------
// Lookups

TKZNetPlayer* TKZNetPlayerTable::GetSessionPlayer(int32_t slot) {
  if (slot < 0 || slot >= kSessionSlots) return nullptr;
  TECriticalSectionGuard guard(lock_);
  // The lock covers reading the slot only, and the plain pointer adds no reference. The player may
  // also be lost or leaving, so callers test IsPresent themselves.
  return session_[slot].As<TKZNetPlayer>();
}

TKZNetLocalPlayer* TKZNetPlayerTable::GetLocalPlayer(int32_t slot) {
  if (slot < 0 || slot >= kLocalSlots) return nullptr;
  TECriticalSectionGuard guard(lock_);
  return local_[slot].As<TKZNetLocalPlayer>();
}

// The result is packed, so positions are not slot numbers: with slots 0 and 2 present, out[0] is
// slot 0, out[1] is slot 2 and the count is 2. Entries from the count on are left unset. The
// pointers hold no references and last only until RemoveLostPlayers or Clear releases the slots.
int32_t TKZNetPlayerTable::PresentSessionPlayers(TKZNetPlayer* out[kSessionSlots], bool descending) {
  TECriticalSectionGuard guard(lock_);
  int32_t count = 0;
  for (int32_t i = 0; i < kSessionSlots; ++i) {
    auto* player = session_[descending ? kSessionSlots - 1 - i : i].As<TKZNetPlayer>();
    if (player && player->IsPresent()) out[count++] = player;
  }
  return count;
}

int32_t TKZNetPlayerTable::CountSessionPlayers() {
  TKZNetPlayer* players[kSessionSlots];
  return PresentSessionPlayers(players);
}

TKZNetLocalPlayer* TKZNetPlayerTable::GetFirstLocalPlayer() {
  TECriticalSectionGuard guard(lock_);
  for (TERef& slot : local_) {
    auto* player = slot.As<TKZNetLocalPlayer>();
    if (player && player->IsPresent()) return player;
  }
  return nullptr;
}

TKZNetPlayer* TKZNetPlayerTable::FindByClientId(int32_t clientId) {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  for (int32_t i = 0; i < count; ++i)
    if (players[i]->GetClientId() == clientId) return players[i];
  return nullptr;
}

// ---------------------------------------------------------------------------
// The network thread's operations

void TKZNetPlayerTable::Reset() {
  TECriticalSectionGuard guard(lock_);
  for (TERef& slot : session_) {
    auto* player = slot.As<TKZNetPlayer>();
    if (!player) continue;
    player->Reset();
    // Marked after its reset, so the mark stands whatever the reset clears. The slot itself is
    // freed by the next RemoveLostPlayers.
    if (!player->IsLocal()) player->MarkLost();
  }
  nextTickNumber_ = 0;
  lastApplied_ = -2;
}

void TKZNetPlayerTable::RemoveLostPlayers(int64_t now) {
  {
    TECriticalSectionGuard guard(lock_);
    for (TERef& slot : session_) {
      auto* player = slot.As<TKZNetPlayer>();
      // Requests become losses before any slot is released, so a player asked to leave goes in
      // this same pass. Local players are covered too, being in the session slots.
      if (player && player->IsLeaveRequested() && !player->IsLost()) player->MarkLost();
    }
    for (TERef& slot : session_) {
      auto* player = slot.As<TKZNetPlayer>();
      if (!player || !player->IsLost()) continue;
      NetTrace("Lost player for client %i", player->GetClientId());
      slot.ReleaseRef();
    }
    // The local slot's own reference has kept a lost local player alive through the loop above, so
    // its state can still be read here before the last table reference goes.
    for (TERef& slot : local_) {
      auto* player = slot.As<TKZNetPlayer>();
      if (player && player->IsLost()) slot.ReleaseRef();
    }
  }
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  for (int32_t i = 0; i < count; ++i) players[i]->UpdatePing(now);
}

void TKZNetPlayerTable::SetAllReadiness(int32_t value) {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  for (int32_t i = 0; i < count; ++i) players[i]->SetReadiness(value);
}

bool TKZNetPlayerTable::AllAtReadiness(int32_t value) {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  for (int32_t i = 0; i < count; ++i)
    if (players[i]->GetReadiness() != value) return false;
  return true;
}

void TKZNetPlayerTable::ClearLinkActive() {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  for (int32_t i = 0; i < count; ++i) players[i]->SetLinkActive(false);
}

void TKZNetPlayerTable::AssignClientIds() {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  // Ids follow the packed order and leave no gaps: players in slots 0, 2 and 3 get ids 0, 1 and 2.
  for (int32_t i = 0; i < count; ++i) players[i]->AssignClientId(i);
}

void TKZNetPlayerTable::DisconnectAll() {
  TKZNetPlayer* players[kSessionSlots];
  // Without a system the order is the client's, descending.
  const int32_t count = PresentSessionPlayers(players, !(system_ && system_->IsHost()));
  for (int32_t i = 0; i < count; ++i) players[i]->Disconnect();
}

// Can be repeated until it returns true: handles and sync objects already obtained stay with their
// players, so a later call tries only what is still lacking.
bool TKZNetPlayerTable::LinkAllCommandSyncs() {
  if (!system_) return false;
  plat::NetKit& kit = plat::GetNetKit();
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players, !system_->IsHost());
  bool all = true;
  for (int32_t i = 0; i < count; ++i) {
    TKZNetPlayer* player = players[i];
    if (!player->IsCommandSyncLinked()) {
      NetTrace("Linking CommandSync... (client %i)", player->GetClientId());
      // Link numbers are client ids plus one, so id 0 uses 1 and id 3 uses 4. The ids must
      // therefore be assigned before linking.
      player->SetLinkHandle(
          kit.CreateSimulationLink(system_->GetSyncSim(), player->GetClientId() + 1, "TKZNetCommandSync"));
    }
    // The kit makes the linked object through the class the program declared
    // for it: a command sync.
    if (player->IsCommandSyncLinked() && !player->GetCommandSync())
      player->SetCommandSync(static_cast<IKZNetCommandSync*>(
          kit.GetLinkedObject(system_->GetSyncSim(), player->GetLinkHandle(), kLinkObjectWaitMs)));
    // One player without its sync object makes the result false, but the loop still goes on to the
    // others. With no present players the result is true.
    all = all && player->GetCommandSync() != nullptr;
  }
  return all;
}

void TKZNetPlayerTable::PublishLocalPlayers() {
  const bool host = system_ && system_->IsHost();
  for (int32_t i = 0; i < kLocalSlots; ++i) {
    TKZNetLocalPlayer* player = GetLocalPlayer(i);
    if (!player || !player->IsPresent()) continue;
    const TEString name = player->GetName();
    NetTrace("Publishing local player \"%s\"", name.CStr());
    // The kit makes the player's link through the declared class.
    if (!player->GetLink() && system_) {
      auto* made = static_cast<plat::NetDistributedObject*>(
          plat::CreateNetObject(GetKZNetZDDLDeclarations().GetPlayerLinkClass()));
      if (auto* created = dynamic_cast<TKZNetPlayerLink*>(made)) {
        created->SetSystem(system_);
        // The attach takes the link's name, which a new link does not have
        // yet: the player keeps its own, which the link is given below.
        player->AttachLink(created);
        player->SetName(name.CStr());
      } else {
        // An object of another class was not attached to anything, so it is destroyed here; when
        // creation gave null, the delete does nothing.
        delete made;
      }
    }
    IKZNetPlayerLink* link = player->GetLink();
    if (!link) continue;
    link->SetPlayer(player);
    // Fills in the id only where the link has none, so an id the link already carries is not
    // overwritten.
    if (link->GetClientId() == -1 && player->GetClientId() != -1) link->SetClientId(player->GetClientId());
    // The identity tells the player from a peer of the same name.
    const uint32_t station = system_ ? plat::GetNetKit().GetLocalStation(system_->GetInstance()) : 0;
    const uint32_t value = LocalPlayerIdentity(station, i);
    player->SetIdentity(value);
    uint8_t identity[4];
    // Little-endian, because TKZNetPlayerInfo::GetIdentity reads the first four bytes back in that
    // order on the receiving side.
    StoreLE32(identity, value);
    link->SetInformation(name, identity, host);
    // A false Publish alone does not condemn the link; it is dropped only if it is not published
    // already either.
    if (!link->Publish() && !link->IsPublished()) {
      // A link the kit could not publish goes again (a later publication
      // makes a new one).
      if (auto* own = dynamic_cast<TKZNetPlayerLink*>(link)) {
        // The player lets go of the link first, then the link lets go of the player, so neither
        // points at the other when the link is deleted. `own` keeps the link reachable meanwhile.
        player->AttachLink(nullptr);
        own->SetPlayer(nullptr);
        own->Delete();
      }
      continue;
    }
    // The refresh carries the session clock, so every station stamps it alike.
    const int64_t sessionMs = system_ ? plat::GetNetKit().GetSessionTimeMs(system_->GetInstance()) : 0;
    // Only the low 32 bits of the millisecond clock travel, so the stamp wraps after about 49.7
    // days.
    link->Refresh(static_cast<uint32_t>(sessionMs));
  }
}

void TKZNetPlayerTable::BeginLoadingAll() {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  // Each link gets a context of its own, because the kit takes over the one passed with a call.
  for (int32_t i = 0; i < count; ++i)
    if (IKZNetPlayerLink* link = players[i]->GetLink())
      link->BeginLoading(KZNetTools::MakeCallContext(true, true, true, kKZNetPlayerTableCallTimeoutMs));
}

void TKZNetPlayerTable::DropAllFrames() {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  for (int32_t i = 0; i < count; ++i) players[i]->DropFrames();
}

void TKZNetPlayerTable::BuildAndSendMessages(bool advance) {
  TKZNetworkControlThread* thread = system_ ? system_->GetThread() : nullptr;
  const bool networked = thread && thread->IsNetworked();
  for (int32_t i = 0; i < kLocalSlots; ++i) {
    TKZNetLocalPlayer* player = GetLocalPlayer(i);
    if (!player || !player->IsPresent()) continue;
    TERef held;
    auto* message = new TKZNetCommandMessage;
    // The reference ends with this turn of the loop, so a receiver that keeps the message needs
    // its own.
    held.Adopt(message);
    message->tickNumber = nextTickNumber_;
    player->FillMessage(message);
    if (networked) {
      message->durationEstimate = thread->GetTickTiming().GetDurationEstimate();
      message->flags |= TKZNetCommandMessage::kHasDuration;
    }
    // Runs once the message is filled and before it is sent, so anything the checker adds goes out
    // with it.
    if (system_) system_->GetSyncChecker().TakeOutgoingMessage(message);
    if (networked) {
      if (system_->IsHost()) {
        const uint16_t seed = static_cast<uint16_t>(thread->ReadClock() & 0xFFFF);
        message->flags |= TKZNetCommandMessage::kHasSeed;
        // The seed is the clock's low 16 bits with 0 replaced: a clock of 0x12345 gives 0x2345,
        // while 0x20000 gives 0 and so 5. A seed sent is thus never 0.
        message->seed = seed != 0 ? seed : 5;
      }
      if (IKZNetCommandSync* sync = player->GetCommandSync()) sync->PublishCommandMessage(message);
    } else {
      player->ReceiveCommandMessage(message);
    }
  }
  // Advances after the loop, so both local players' messages from one call share a number. From 0,
  // successive calls use 0, 2, 4 online and 0, 1, 2 offline.
  if (advance) nextTickNumber_ += networked ? 2 : 1;
}

void TKZNetPlayerTable::ReceiveNewestMessages() {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  // Every player is measured against the number at entry. If two players both deliver tick 8 after
  // 6, both are accepted; comparing with a number updated in the loop would drop the second.
  const int32_t before = lastApplied_;
  // A step without data leaves the number as it was: dropping to 0 would
  // make the start-up message (tick 0, executed a step later) look old.
  int32_t result = before;
  for (int32_t i = 0; i < count; ++i) {
    IKZNetCommandSync* sync = players[i]->GetCommandSync();
    if (!players[i]->IsCommandSyncLinked() || !sync || !sync->HasData()) continue;
    TERef received;
    sync->ReceiveCommandMessage(received);
    auto* message = received.As<TKZNetCommandMessage>();
    if (message && message->tickNumber > before) {
      players[i]->ReceiveCommandMessage(message);
      result = message->tickNumber;
    } else {
      result = before;
    }
  }
  lastApplied_ = result;
}

TKZNetPlayer* TKZNetPlayerTable::CreateRemotePlayer(IKZNetPlayerLink* link) {
  TECriticalSectionGuard guard(lock_);
  for (TERef& slot : session_) {
    if (slot) continue;
    TERef made;
    made.Adopt(new TKZNetPlayer(system_));
    // The slot takes its own reference before `made` ends, which keeps the returned player alive
    // after this function.
    slot = made;
    auto* player = made.As<TKZNetPlayer>();
    player->AttachLink(link);
    NetTrace("Created remote player");
    return player;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Records for the game

int32_t TKZNetPlayerTable::WriteSessionPlayers(uint8_t* out, int32_t capacity) {
  TKZNetPlayer* players[kSessionSlots];
  const int32_t count = PresentSessionPlayers(players);
  int32_t written = 0;
  // Writes whole records only: a capacity of 100 holds two records, 88 bytes, and the remaining 12
  // stay untouched.
  for (int32_t i = 0; i < count && written + kSessionPlayerRecordSize <= capacity; ++i) {
    uint8_t* record = out + written;
    const TEString name = players[i]->GetName();
    WriteNetTextField(record, kSessionPlayerNameField, name.CStr());
    StoreLE32(record + kSessionPlayerNameField, players[i]->GetIdentity());
    // Clears the last four bytes, 40 to 43: the ready byte and the padding, so no old buffer
    // contents reach the game.
    std::memset(record + kSessionPlayerNameField + 4, 0, kSessionPlayerRecordSize - kSessionPlayerNameField - 4);
    written += kSessionPlayerRecordSize;
  }
  return written;
}

void TKZNetPlayerTable::WriteLoadingRecord(uint8_t out[kLoadingRecordSize]) {
  // The count fills bytes 0 to 3, the ids 4 to 19, and the names start at 20, 52, 84 and 116,
  // ending at 148.
  StoreLE32(out, static_cast<uint32_t>(CountSessionPlayers()));
  for (int32_t i = 0; i < 4; ++i) StoreLE32(out + 4 + 4 * i, static_cast<uint32_t>(i));
  for (int32_t i = 0; i < 4; ++i) {
    // Looked up by client id rather than slot, so each name lines up with the id written at the
    // same position above.
    TKZNetPlayer* player = FindByClientId(i);
    const TEString name = player ? player->GetName() : TEString();
    WriteNetTextField(out + 20 + kLoadingNameField * i, kLoadingNameField, name.CStr());
  }
}

bool ReadSessionPlayerRecords(const void* data, int32_t size, TKZSessionPlayerRecord* out, int32_t capacity,
                              int32_t* count) {
  if (count) *count = 0;
  // Size 0 is valid even with null data and yields no records; 88 bytes give two, while 90 are
  // refused. The count was zeroed first, so a refusal reports 0.
  if (size < 0 || size % kSessionPlayerRecordSize != 0 || (size > 0 && !data)) return false;
  const int32_t records = size / kSessionPlayerRecordSize;
  if (records > capacity || (records > 0 && !out)) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < records; ++i) {
    const uint8_t* record = bytes + i * kSessionPlayerRecordSize;
    TKZSessionPlayerRecord& read = out[i];
    // The scan stops at the field's end, so a name filling all 36 bytes without a terminator is
    // still read; the 37th byte of read.name takes the zero.
    size_t length = 0;
    while (length < static_cast<size_t>(kSessionPlayerNameField) && record[length] != 0) ++length;
    std::memcpy(read.name, record, length);
    read.name[length] = '\0';
    read.identity = LoadLE32(record + kSessionPlayerNameField);
    read.ready = record[kSessionPlayerNameField + 4];
  }
  if (count) *count = records;
  return true;
}

uint32_t LocalPlayerIdentity(uint32_t station, int32_t slot) {
  // The shift leaves the low two bits for the slot, which gives 1 or 2 there, so the sum is never
  // 0 and does not carry into the station's bits. Station 3 gives 13 for slot 0 and 14 for slot 1.
  // The station's top two bits are lost, so identities differ between stations only for numbers
  // below 2 to the 30th.
  return (station << 2) + static_cast<uint32_t>(slot & 1) + 1;
}
