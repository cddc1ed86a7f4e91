// Net players: one per participant of a match. A TKZNetLocalPlayer collects
// the client commands its client submits on the main thread and packs them
// into one command message per tick frame; every player files the messages it
// receives into command frames ordered by tick index, from which the tick
// queue assembles the simulation ticks (kz/Network/KZNetTickQueue.h).
//
// Threads: SubmitClientCommand runs on the main thread; everything else on the
// network thread. The player's lock guards its frames and command lists; the
// table's lock guards the slots, the names and the local players' clients.
// Only the network thread removes players, so it may keep the pointers it
// read under the table's lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "platform/Network/NetworkKit.h"

class TKZNetCommandMessage;
class TKZNetPlayer;
class TKZNetSystem;

// What a net player asks of its participant's player link, the distributed
// object that online stations exchange (made and duplicated by the kit). Each
// remote call takes over the call context it is given.
class IKZNetPlayerLink {
 public:
  virtual ~IKZNetPlayerLink() = default;
  virtual void GetName(TEString& out) = 0;
  virtual int32_t GetClientId() = 0;
  virtual void SetClientId(int32_t id) = 0;
  virtual void SetPlayer(TKZNetPlayer* player) = 0;
  virtual void SetInformation(const TEString& name, const uint8_t identity[4], bool host) = 0;
  virtual bool Publish() = 0;
  virtual bool IsPublished() = 0;
  virtual void Refresh(uint32_t clock) = 0;
  // Deletes the published link (the kit removes it from every station).
  virtual void Delete() = 0;
  virtual void ProcessClientId(uint8_t id, plat::NetCallContext* context) = 0;
  virtual void IndicateReady(plat::NetCallContext* context) = 0;
  virtual void BeginLoading(plat::NetCallContext* context) = 0;
  virtual void ChatMessage(const uint8_t* text, int32_t length, plat::NetCallContext* context) = 0;
  virtual void NotifyLeaving(plat::NetCallContext* context) = 0;
  virtual void ShowOutOfSync(TEObject* information, plat::NetCallContext* context) = 0;
  virtual void PingRequest(int64_t clock, plat::NetCallContext* context) = 0;
};

// What a net player asks of its participant's command sync, the distributed
// object that carries command messages from kit step to kit step.
class IKZNetCommandSync {
 public:
  virtual ~IKZNetCommandSync() = default;
  virtual void PublishCommandMessage(TKZNetCommandMessage* message) = 0;
  virtual bool HasData() = 0;
  // The oldest message received (an empty one when none is left).
  virtual void ReceiveCommandMessage(TERef& out) = 0;
};

// One tick frame of a player: its index, the three floats of the message it
// came with, and the commands to run in that tick.
class TKZNetCommandFrame : public TEObject {
 public:
  int32_t tickIndex = 0;
  float floats[3] = {0.0f, 0.0f, 0.0f};
  TKZClientCommandList commands;
};

class TKZNetPlayer : public TEObject {
  TE_CLASS_INFO(TKZNetPlayer, TEObject, 0x400A051)

 public:
  // Readiness values.
  static constexpr int32_t kNotReady = 0;
  static constexpr int32_t kPrepared = 1;
  static constexpr int32_t kLoadingDone = 2;
  static constexpr int32_t kInSyncSimulation = 3;

  explicit TKZNetPlayer(TKZNetSystem* system = nullptr) : system_(system) {}
  ~TKZNetPlayer() override;

  // Takes the link's name (or ""), points the link back here, gives the link
  // this player's client id when the link has none, then takes the link's.
  virtual void AttachLink(IKZNetPlayerLink* link);
  // The participant left: reset, client id -1, lost, link inactive.
  virtual void MarkLost();
  // Readiness 0, link inactive, command sync unlinked and forgotten, frames
  // dropped.
  virtual void Reset();
  // Nothing for a remote player (the local player starts loading).
  virtual void BeginLoading() {}
  virtual void DropFrames();
  // Files the message under its tick number (and, online, an empty frame under
  // the next one); records its seed in the tick queue.
  virtual void ReceiveCommandMessage(TKZNetCommandMessage* message);
  virtual void SetName(const char* text);
  // Sets the client id and, online, sends it to every station.
  virtual void AssignClientId(int32_t id);
  virtual void SetClientId(int32_t id);
  // Nothing for a remote player.
  virtual void TakeLocalOnlyCommands(TKZClientCommandList* /*list*/) {}
  virtual void SetReadiness(int32_t value) { readiness_ = value; }
  virtual bool IsLocal() const { return false; }
  // Gives the simulation link back to the kit and forgets the command sync.
  virtual void Disconnect();
  virtual void SendOutOfSyncInformation(TEObject* information);
  // Online, while the link is active: a ping every 400,000 microseconds, then
  // the connection quality into "ConnectionQuality".
  virtual void UpdatePing(int64_t now);
  // Notification 24 with the chat record: the sender's name (17 bytes) and
  // the text (257 bytes), each cut and zero-terminated.
  virtual void ShowChat(const char* text);

  // 0 bad, 1 fair, 2 good: the smaller of the round-trip and loss grades; 2
  // when not networked.
  int32_t GetConnectionQuality() const;
  static int32_t RoundTripGrade(uint32_t roundTripMicroseconds);
  static int32_t LossGrade(int32_t pingsSent, int32_t replies);

  // Frames (under the player's lock). True when the first frame is the one of
  // the tick; TakeFrame removes it, appending its commands to `commands` and
  // its floats to `floats`.
  bool HasFrameFor(int32_t tickIndex);
  bool TakeFrame(int32_t tickIndex, TKZClientCommandList* commands, float floats[3]);
  int32_t GetFrameCount();

  TKZNetSystem* GetSystem() const { return system_; }
  int32_t GetClientId() const { return clientId_.load(std::memory_order_acquire); }
  int32_t GetReadiness() const { return readiness_; }
  // Name access takes the table's lock (kz/Network/KZNetPlayerTable.h).
  TEString GetName() const;
  uint32_t GetIdentity() const { return identity_; }
  void SetIdentity(uint32_t value) { identity_ = value; }
  IKZNetPlayerLink* GetLink() const { return link_; }
  IKZNetCommandSync* GetCommandSync() const { return commandSync_; }
  void SetCommandSync(IKZNetCommandSync* sync) { commandSync_ = sync; }
  bool IsCommandSyncLinked() const { return commandSyncLinked_; }
  uint32_t GetLinkHandle() const { return linkHandle_; }
  void SetLinkHandle(uint32_t handle) {
    linkHandle_ = handle;
    commandSyncLinked_ = handle != 0;
  }
  const float* GetNewestFloats() const { return newestFloats_; }
  int32_t GetPingsSent() const { return pingsSent_; }
  int32_t GetReplies() const { return replies_; }
  void SetPingCounts(int32_t sent, int32_t replies) {
    pingsSent_ = sent;
    replies_ = replies;
  }
  // Set by the player link's ping answer.
  void AddReply(uint32_t roundTrip) {
    ++replies_;
    roundTrip_ = roundTrip;
  }
  uint32_t GetRoundTrip() const { return roundTrip_; }
  bool IsLinkActive() const { return linkActive_; }
  void SetLinkActive(bool active) { linkActive_ = active; }
  bool IsLost() const { return lost_.load(std::memory_order_acquire); }
  // Present: not lost and not asked to leave.
  bool IsPresent() const { return !IsLost() && !leaveRequested_.load(std::memory_order_acquire); }
  // Main thread: the client is gone; the network thread marks the player lost.
  void RequestLeave() { leaveRequested_.store(true, std::memory_order_release); }
  bool IsLeaveRequested() const { return leaveRequested_.load(std::memory_order_acquire); }

 protected:
  // Drops every frame (caller holds the lock).
  void ClearFrames();
  // Inserts an empty frame for the tick after every frame whose index is not
  // above it; returns it (caller holds the lock).
  TKZNetCommandFrame* InsertFrame(int32_t tickIndex, const float floats[3]);

  TKZNetSystem* system_;
  TECriticalSection lock_;
  TEObjectList frames_;  // TKZNetCommandFrame, under lock_
  std::atomic<int32_t> clientId_{-1};
  int32_t readiness_ = kNotReady;
  TEString name_;  // under the table's lock
  uint32_t identity_ = 0;
  IKZNetPlayerLink* link_ = nullptr;
  IKZNetCommandSync* commandSync_ = nullptr;
  bool commandSyncLinked_ = false;
  uint32_t linkHandle_ = 0;
  float newestFloats_[3] = {0.0f, 0.0f, 0.0f};
  int32_t pingsSent_ = 0;
  int32_t replies_ = 0;
  uint32_t roundTrip_ = 0;
  int64_t nextPingTime_ = 0;
  bool linkActive_ = false;
  std::atomic<bool> lost_{false};
  std::atomic<bool> leaveRequested_{false};

  friend class TKZNetPlayerTable;
};

class TKZNetLocalPlayer : public TKZNetPlayer {
  TE_CLASS_INFO(TKZNetLocalPlayer, TKZNetPlayer, 0x400A052)

 public:
  // Most commands one message carries; the rest wait for the next frame.
  static constexpr int32_t kMaxMessageCommands = 63;

  explicit TKZNetLocalPlayer(TKZNetSystem* system = nullptr) : TKZNetPlayer(system) {}

  // Main thread (any thread): queues a copy of the command by its flags:
  // without bit 0 for this player's next frame only; with bits 0 and 1 (a
  // state command) only when it differs from the last one of its kind, in
  // place of the queued one of its kind; with bits 0 and 2 every instance, in
  // order; with bit 0 alone in place of the queued one of its kind. E_FAIL for
  // a command that cannot be copied.
  HRESULT SubmitClientCommand(TKZClientCommand* command);

  void MarkLost() override;
  void Reset() override;
  // Sends notification 14 with the loading record and asks for the net state
  // "LoadingGame".
  void BeginLoading() override;
  void DropFrames() override;
  void SetClientId(int32_t id) override;
  void TakeLocalOnlyCommands(TKZClientCommandList* list) override;
  // Unchanged: nothing; else stores it and tells the other stations.
  void SetReadiness(int32_t value) override;
  bool IsLocal() const override { return true; }
  void Disconnect() override;
  // Asks the kit to refresh the published link.
  void Republish();
  void SendChat(const char* text, int32_t length);

  // A command message for the tick with at most kMaxMessageCommands of the
  // queued commands (network thread).
  void FillMessage(TKZNetCommandMessage* message);

  void SetFloats(float a, float b, float c);
  const float* GetFloats() const { return floats_; }
  TKZClient* GetClient() const { return client_; }  // under the table's lock
  int32_t GetCommandsSent() const { return commandsSent_; }
  int32_t GetQueuedCommandCount();

 private:
  // Puts the command in place of the queued one of its kind, or appends it
  // (caller holds the lock).
  void QueueByKind(TKZClientCommand* command);
  void ClearCommandLists();

  TKZClientCommandList outgoing_;    // under lock_
  TKZClientCommandList lastOfKind_;  // under lock_: copies of their own
  TKZClientCommandList localOnly_;   // under lock_
  float floats_[3] = {0.0f, 0.0f, 0.0f};
  TKZClient* client_ = nullptr;  // under the table's lock
  int32_t commandsSent_ = 0;

  friend class TKZNetPlayerTable;
};

// Writes at most field - 1 bytes of the text (null: none) and zero-fills the
// rest of the field: the text fields of the records the game receives.
void WriteNetTextField(uint8_t* out, int32_t field, const char* text);

// The record of notification 24.
constexpr int32_t kChatNameField = 17;
constexpr int32_t kChatTextField = 257;
constexpr int32_t kChatRecordSize = kChatNameField + kChatTextField;
