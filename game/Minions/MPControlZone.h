// Multiplayer control zones: circular markers that players capture with
// their minions. Minions of one player standing in the zone for the
// resource's capture time capture it; from then on each of the controlling
// player's minions inside carries the zone's buff, which ends when it
// leaves. Another player's minions make the zone contested, and take it
// over once the holders are gone. Each step raises a script event with the
// controlling player as the other entity.
//
// Simulation thread only; the capture progress is not saved.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/EString.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Objects/MarkerObjects.h"

class TMinionE;

class TMPControlZoneR : public TMarkerObjectR {
  TE_CLASS_INFO(TMPControlZoneR, TMarkerObjectR, 0x46bcf4)

 public:
  TMPControlZoneR();
  // The custom object's fields, then 80 time to capture and 81 the buff.
  void SerializeFields(TEStorageStream* stream) override;
  // "Time To Capture" (set: at least 0) and "Buff Effect" (the member).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "MP Control Zone"; }
  HRESULT CreateEntity(TERef& out) override;

  float timeToCapture = 5.0f;  // seconds
  TCMPControlZoneBuffEffectR buff;
};

class TMPControlZoneE : public TMarkerObjectE {
  TE_CLASS_INFO(TMPControlZoneE, TMarkerObjectE, 0x46bcf5)

 public:
  enum State : int32_t { kFree = 0, kCapturing = 1, kCapturingContested = 2, kCaptured = 3, kCapturedContested = 4 };
  // Script events.
  static constexpr int32_t kCaptureBegun = 86;
  static constexpr int32_t kCaptureComplete = 87;
  static constexpr int32_t kCaptureCanceled = 88;
  static constexpr int32_t kControlLost = 89;
  static constexpr int32_t kConflictBegins = 90;
  static constexpr int32_t kConflictEnds = 91;
  static constexpr uint32_t kBuffEffectClassId = 0x46bdf6;

  ~TMPControlZoneE() override;
  // The marker's fields, then 70 radius and 71 player alias.
  void SerializeFields(TEStorageStream* stream) override;
  // "Radius" (set: at least 1) and "Player Alias".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetResourceClassId() override { return TMPControlZoneR::kClassId; }
  // The presence test runs every tick from activation on.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Presence, then the countdown in state 1, then the next update at once.
  void Update(int64_t time, int64_t elapsed) override;

  TMPControlZoneR* GetZoneResource() const;
  // Whether the minion counts: alive, on the zone's walk plane (or both on
  // ground layers), and of the alias's player when an alias is set.
  bool Counts(TMinionE* minion);
  // The zone logic over the minions inside, in collection order.
  void Presence(const std::vector<TMinionE*>& inside);
  void Countdown(int64_t elapsed);

  float radius = 5.0f;  // metres
  TEString playerAlias;
  std::vector<TERef> holders;  // the controlling player's minions inside
  std::vector<TERef> others;   // the other players' minions inside
  TERef controllingPlayer;
  float captureTimer = 0.0f;  // seconds
  int32_t state = kFree;

 protected:
  // Raises the script event with the player as the other entity.
  virtual void Raise(int32_t event, TKZEntity* player);

 private:
  void SetUncontested(int32_t newState, int32_t contestedState);
  float TimeToCapture() const;
  void GiveBuff(TMinionE* minion);
};
