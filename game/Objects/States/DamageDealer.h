// Damage-dealer objects: damage objects that hurt whatever stands on their
// footprint in a fixed rhythm while enabled, an idle phase (state 0) and a
// damage phase (state 1) in turn. During the damage phase a pulse every
// pulse delay deals the resource's damage values to the entities on the
// footprint's move nodes. Each instance may override both phase lengths and
// shift its rhythm by a share of the cycle. Kept for the maps that use it.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Entity/Values/Damage.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/DamageObject.h"
#include "game/Settings/Records/SettingsRecords.h"

class TKZNodeList;

class TDamageDealerORPD : public TDamageORPD {
  TE_CLASS_INFO(TDamageDealerORPD, TDamageORPD, 0x463029)
};

class TDamageDealerOR : public TDamageOR {
  TE_CLASS_INFO(TDamageDealerOR, TDamageOR, 0x463028)

 public:
  // The state object's fields, then 250 damage duration, 251 idle
  // duration, 253 pulse delay (each without a default: missing keeps the
  // value held), 254 damage values, 255 resync on enable, 256 source info.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The state object's, then the source info against the combat settings.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return "[OBSOLETE] Damage Dealer"; }
  HRESULT CreateEntity(TERef& out) override;
  void CreatePreviewData(TERef& out) override;
  TSourceInfo* GetSourceInfo() const { return sourceInfo.GetSourceInfo(); }

  float damageDuration = 3.0f;  // seconds
  float idleDuration = 3.0f;    // seconds
  float pulseDelay = 0.5f;      // seconds
  TDamageValues damageValues;
  uint8_t resyncOnEnable = 0;
  TSourceInfoLink sourceInfo;
};

class TDamageDealerOE : public TDamageOE {
  TE_CLASS_INFO(TDamageDealerOE, TDamageOE, 0x463025)

 public:
  static constexpr float kUseResource = -1.0f;
  // Deals the event to the entities on the nodes (installed by the world).
  using NodeDamageDealer = int32_t (*)(const TKZNodeList& nodes, TKZWorld* world, TDamageEvent* event);
  static void SetNodeDamageDealer(NodeDamageDealer dealer);
  static NodeDamageDealer GetNodeDamageDealer();
  // Whether a character takes hazards as blocked (its movement flag 0x100,
  // "Avoid Hazards"; installed by the world).
  using HazardAvoidance = bool (*)(TKZEntity* character);
  static void SetHazardAvoidance(HazardAvoidance query);
  static HazardAvoidance GetHazardAvoidance();
  // How the footprint is marked for a mover: none, blocked or the second
  // (hazard) mark.
  enum HazardMark : int32_t { kMarkNone = 0, kMarkBlocked = 1, kMarkSecondary = 2 };

  // 80 the data version first, then the damage object's fields, then the
  // overrides: 50-52 when the stored version is 0 (it becomes 1), else
  // 81-83. Written always as version 1.
  void SerializeFields(TEStorageStream* stream) override;
  // The damage object's, then the two overrides and the time offset.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  uint32_t GetResourceClassId() override;
  // The state object's update, then the rhythm while enabled; always asks
  // for the next tick.
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  // Restarts the phase's pulse countdown; with "Resync Timer After
  // (Re-)enable" a new cycle begins at the next update.
  void OnEnabled() override;
  // The damage object's marking; then, while enabled, the footprint's
  // cells for a moving character that the damage would hurt: blocked when
  // it avoids hazards, else the second mark.
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;
  HazardMark GetHazardMark(TKZLocalEntity* mover);
  // Whether the damage values hurt the mover: a character whose resists
  // do not stop them all.
  bool HurtsMover(TKZLocalEntity* mover);
  int32_t GetDataVersion() override { return static_cast<int32_t>(dataVersion); }

  TDamageDealerOR* GetDealerResource() const;
  // Phase lengths in microseconds (0 and above, saturating).
  int64_t GetDamageLength() const;
  int64_t GetIdleLength() const;
  int64_t GetPulseDelay() const;
  // One pulse: the damage values to the entities on the footprint's nodes;
  // the number of victims.
  int32_t DealPulse();

  float damageDurationOverride = kUseResource;  // seconds
  float idleDurationOverride = kUseResource;    // seconds
  float timeOffset = 0.0f;                      // percent of the cycle, 0..100
  uint32_t inDamagePhase = 0;
  int64_t pulseCountdown = 0;  // microseconds
  int64_t cycleStart = -1;     // world time, -1 unset
  uint32_t dataVersion = 1;
};

// A duration in seconds as whole microseconds: NaN and negatives 0, beyond
// the 64-bit range the largest value.
int64_t DealerSecondsToMicros(float seconds);

