// The players table: two local slots and four session slots (a local player
// in local slot i is also held in session slot i), the tick number of the next
// command messages and the highest one applied from the command syncs. It is
// the engine's IKZLocalPlayers: clients bind their local players through it on
// the main thread.
//
// A present player fills its slot and is neither lost nor asked to leave.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "kz/Core/KZClient.h"
#include "kz/Network/KZNetPlayer.h"

class TKZNetSystem;

// Sizes of the records the game receives. A session player record: the
// name (zero-terminated within its field), the identity value at 36, a byte
// at 40 (written 0), three zero bytes to a multiple of four.
constexpr int32_t kSessionPlayerNameField = 36;
constexpr int32_t kSessionPlayerRecordSize = 44;
constexpr int32_t kLoadingNameField = 32;
constexpr int32_t kLoadingRecordSize = 4 + 4 * 4 + 4 * kLoadingNameField;

// A session player record as the game reads it.
struct TKZSessionPlayerRecord {
  char name[kSessionPlayerNameField + 1] = {};  // up to the terminator, at most 36 bytes
  uint32_t identity = 0;
  uint8_t ready = 0;
};
// Reads the records of a players message; false (nothing read) unless its
// size is a whole number of records, at most `capacity` of them.
bool ReadSessionPlayerRecords(const void* data, int32_t size, TKZSessionPlayerRecord* out, int32_t capacity,
                              int32_t* count);
// The identity value a station gives its local player in a slot: the kit's
// station number and the slot, never 0.
uint32_t LocalPlayerIdentity(uint32_t station, int32_t slot);

class TKZNetPlayerTable : public IKZLocalPlayers {
 public:
  static constexpr int32_t kLocalSlots = 2;
  static constexpr int32_t kSessionSlots = 4;

  TKZNetPlayerTable() = default;
  ~TKZNetPlayerTable() override;
  TKZNetPlayerTable(const TKZNetPlayerTable&) = delete;
  TKZNetPlayerTable& operator=(const TKZNetPlayerTable&) = delete;

  // The net system the players work with (set before any player is made;
  // null while the network thread is not set up).
  void SetSystem(TKZNetSystem* system) {
    TECriticalSectionGuard guard(lock_);
    system_ = system;
  }
  TKZNetSystem* GetSystem() const { return system_; }

  // --- IKZLocalPlayers (main thread) ------------------------------------------
  // The present local player bound to the client, else one bound to no
  // client, else a new one in the first free local slot ("Created local
  // player"). `index` gets its client id. The handle (the player) or null
  // when both slots are taken.
  void* BindPlayer(TKZClient* client, void* clientHandle, int32_t& index) override;
  // The local player bound to the client, else the session player with the
  // client id, leaves: the network thread marks it lost at its next pass.
  void LeavePlayer(TKZClient* client, int32_t index) override;
  // E_FAIL for a handle that is no longer a present local player.
  HRESULT SubmitClientCommand(void* handle, TKZClientCommand* command) override;
  bool SetFirstPlayerName(const char* text, int32_t length) override;
  bool GetFirstPlayerName(TEString& out) override;

  // --- Network thread -----------------------------------------------------------
  // Releases every player.
  void Clear();
  // Every session player resets; those that are not local are marked lost;
  // next tick number 0, last applied -2; readiness 0 for all.
  void Reset();
  // Marks the players asked to leave lost, releases every lost player
  // ("Lost player for client %i" for the session slots), then runs the ping
  // update of every session player left.
  void RemoveLostPlayers(int64_t now);

  TKZNetPlayer* GetSessionPlayer(int32_t slot);
  TKZNetLocalPlayer* GetLocalPlayer(int32_t slot);
  int32_t CountSessionPlayers();
  TKZNetLocalPlayer* GetFirstLocalPlayer();
  TKZNetPlayer* FindByClientId(int32_t clientId);
  void SetAllReadiness(int32_t value);
  // True when every present session player has the readiness (or there is
  // none).
  bool AllAtReadiness(int32_t value);
  void ClearLinkActive();
  // Client ids 0, 1, ... in slot order, through each player's assign.
  void AssignClientIds();
  // Host: ascending slots; client: descending.
  void DisconnectAll();
  // Links each present session player's command sync to the kit's
  // simulation; true when every one is linked.
  bool LinkAllCommandSyncs();
  void PublishLocalPlayers();
  void BeginLoadingAll();
  void DropAllFrames();
  // Builds one command message per present local player for the next tick
  // number and sends it (offline: straight to the player's receive), then
  // advances the number unless told not to: by 2 online, 1 offline.
  void BuildAndSendMessages(bool advance);
  // Every present session player whose command sync is linked and has data
  // receives its newest message when it is above the last applied number.
  void ReceiveNewestMessages();
  // Adds "Created remote player" for a player link that arrived: a new
  // TKZNetPlayer in the first free session slot, or null.
  TKZNetPlayer* CreateRemotePlayer(IKZNetPlayerLink* link);

  // One record per present session player in slot order: the name (36 bytes,
  // zero-terminated), the identity value, a zero byte. Returns the bytes
  // written (at most `capacity`).
  int32_t WriteSessionPlayers(uint8_t* out, int32_t capacity);
  // The count of present session players, the ids 0-3 and the names of the
  // players with client id 0-3 (32 bytes each, "" where none).
  void WriteLoadingRecord(uint8_t out[kLoadingRecordSize]);

  int32_t GetNextTickNumber() const { return nextTickNumber_; }
  void SetNextTickNumber(int32_t number) { nextTickNumber_ = number; }
  int32_t GetLastAppliedNumber() const { return lastApplied_; }

  // The table's lock: slots, names and the local players' clients.
  TECriticalSection& GetLock() { return lock_; }
  // A snapshot of the present session players in slot order (descending
  // when asked); their count.
  int32_t PresentSessionPlayers(TKZNetPlayer* out[kSessionSlots], bool descending = false);

 private:
  TKZNetLocalPlayer* FindLocalPlayer(const void* handle);

  TKZNetSystem* system_ = nullptr;
  TECriticalSection lock_;
  TERef local_[kLocalSlots];
  TERef session_[kSessionSlots];
  int32_t nextTickNumber_ = 0;
  int32_t lastApplied_ = -2;
};
