// TKZNetPlayerLink: the distributed object every participant of an online
// match publishes and the kit duplicates on the other stations. Its dataset
// (TKZNetPlayerInfo) says who the participant is; its remote methods carry
// the match's control conversation (client ids, readiness, loading, game
// settings, chat, pings, leaving, the out-of-sync dump); its arrival, update
// and removal tell a station that a participant joined, changed or left.
//
// Dataset bytes, in order: IsHost (one byte, 0 or 1); Name (16-bit byte
// count including the terminating zero, then the bytes; count 0 when absent);
// Xuid (16-bit byte count, then the bytes). Counts are little-endian.
//
// Handlers and store callbacks run on the network thread inside the kit's
// dispatch. A handler acts only for the station entitled to the call: client
// ids, loading and game settings come from the host's station; readiness,
// leaving, chat and the out-of-sync dump from the link's owner. Other callers
// are logged and otherwise ignored.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "kz/Network/KZNetPlayer.h"
#include "platform/Network/NetworkKit.h"
#include "platform/Network/NetworkKitObjects.h"

class TKZNetSystem;

// The dataset.
struct TKZNetPlayerInfo {
  // The longest name kept (the widest name field the game receives).
  static constexpr int32_t kMaxNameLength = 35;

  bool isHost = false;
  bool hasName = false;
  TEString name;
  plat::NetByteBuffer xuid{16};

  // The identity value: the first 4 bytes of Xuid little-endian, 0 when
  // fewer.
  uint32_t GetIdentity() const;
  bool Write(plat::NetByteStream& stream) const;
  // False (nothing changed) when the bytes run out.
  bool Read(plat::NetByteStream& stream);
};

class TKZNetPlayerLink : public IKZNetPlayerLink, public plat::NetDistributedObject {
 public:
  // Method ids: positions in the declared list.
  enum Method : int32_t {
    kApplyGameSettings = 0,
    kBeginLoading,
    kChatMessage,
    kIndicateReady,
    kNotifyLeaving,
    kPingRequest,
    kPingResponse,
    kProcessClientID,
    kShowOutOfSync,
    kTransmitMuteMessage,
    kTransmitVoiceData,
    kMethodCount
  };
  static constexpr int32_t kGameSettingsSize = 32;
  static constexpr uint32_t kCallTimeoutMs = 5000;
  static constexpr uint32_t kPingTimeoutMs = 1000;
  // Longest chat text kept (the game's chat field less its zero).
  static constexpr int32_t kMaxChatLength = 256;

  // `system` may be null: a duplica finds its system through its kit
  // instance.
  explicit TKZNetPlayerLink(TKZNetSystem* system = nullptr);
  ~TKZNetPlayerLink() override;
  TKZNetPlayerLink(const TKZNetPlayerLink&) = delete;
  TKZNetPlayerLink& operator=(const TKZNetPlayerLink&) = delete;

  // --- What the net players ask ---
  void GetName(TEString& out) override;
  int32_t GetClientId() override { return clientId_; }
  void SetClientId(int32_t id) override { clientId_ = id; }
  // The link keeps its player alive while it points to it.
  void SetPlayer(TKZNetPlayer* player) override { player_ = player; }
  void SetInformation(const TEString& name, const uint8_t identity[4], bool host) override;
  bool Publish() override;
  bool IsPublished() override { return published_; }
  void Refresh(uint32_t clock) override;
  void Delete() override;
  void ProcessClientId(uint8_t id, plat::NetCallContext* context) override;
  void IndicateReady(plat::NetCallContext* context) override;
  void BeginLoading(plat::NetCallContext* context) override;
  void ChatMessage(const uint8_t* text, int32_t length, plat::NetCallContext* context) override;
  void NotifyLeaving(plat::NetCallContext* context) override;
  // `information` is the dump's TKZNetBitBuffer.
  void ShowOutOfSync(TEObject* information, plat::NetCallContext* context) override;
  void PingRequest(int64_t clock, plat::NetCallContext* context) override;
  void PingResponse(int64_t clock, plat::NetCallContext* context);
  void ApplyGameSettings(const uint8_t* settings, int32_t length, plat::NetCallContext* context);

  // --- What the kit asks ---
  bool WriteDataset(plat::NetByteStream& stream) override { return info_.Write(stream); }
  bool ReadDataset(plat::NetByteStream& stream) override { return info_.Read(stream); }
  void HandleCall(int32_t method, plat::NetByteStream& arguments, uint32_t caller) override;
  void OnStoreOperation(plat::NetStoreOperation operation) override;

  const TKZNetPlayerInfo& GetInfo() const { return info_; }
  TKZNetPlayer* GetPlayer() const { return player_.As<TKZNetPlayer>(); }
  bool IsLeaving() const { return leaving_; }
  TKZNetSystem* GetSystem() const;
  void SetSystem(TKZNetSystem* system) { system_ = system; }

  // Method names by id ("" for none).
  static const char* GetMethodName(int32_t method);

  // The arguments of one call as they arrive.
  struct Arguments {
    plat::NetByteBuffer buffer{16};  // the byte-buffer argument
    int64_t clock = 0;               // PingRequest, PingResponse
    uint8_t clientId = 0;            // ProcessClientID
  };
  // Reads the method's arguments; false when they run short or the method
  // is unknown.
  static bool ReadArguments(int32_t method, plat::NetByteStream& stream, Arguments* out);

 private:
  // Sends the call with its argument bytes; the kit takes the context.
  void Call(Method method, const uint8_t* arguments, size_t count, plat::NetCallContext* context);
  void CallWithBuffer(Method method, const uint8_t* bytes, int32_t length, plat::NetCallContext* context);
  // The caller may make the call; logs a refusal.
  bool Entitled(int32_t method, uint32_t caller);

  void OnApplyGameSettings(const plat::NetByteBuffer& settings);
  void OnBeginLoading();
  void OnChatMessage(const plat::NetByteBuffer& text);
  void OnIndicateReady();
  void OnNotifyLeaving();
  void OnPingRequest(int64_t clock);
  void OnPingResponse(int64_t clock);
  void OnProcessClientId(uint8_t id);
  void OnShowOutOfSync(const plat::NetByteBuffer& dump);

  void OnAdded();
  void OnUpdated();
  void OnRemoving();
  // The player when it is there and not lost.
  TKZNetPlayer* LivePlayer() const;

  TKZNetSystem* system_;
  TKZNetPlayerInfo info_;
  TERef player_;  // TKZNetPlayer
  int32_t clientId_ = -1;
  bool leaving_ = false;
  bool published_ = false;
};

// The kit's factory of the declared class (network heap installed by the
// caller).
void* CreateNetPlayerLinkObject();
