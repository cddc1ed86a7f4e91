// The dual-area damage dealer: an inner zone and an outer ring around a
// custom object, each with its own damage per second, effects and switch.
// While armed it runs a pass every interval: the inner zone first, then the
// ring for whoever is not also inside. An ooze trigger owner arms it only
// while characters are inside it (0x7009d). While armed it plays its
// multimedia on the owner's multimedia object and is the owner's dealer
// link; with a footprint it keeps the movement-grid cells under the chosen
// volume (grown by half a metre), which planning characters the zone would
// hurt take as a hazard.
//
// Simulation thread only; the first countdown comes from the simulation's
// generator.
#pragma once
#include <cstdint>

#include "game/Components/DamageDealers.h"
#include "game/Entity/Values/CustomObjectDealer.h"
#include "kz/Grid/KZMoveLists.h"
#include "sound/Multimedia.h"

class TDualAreaDamageDealerCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TDualAreaDamageDealerCR, TLocalEntityComponentR, 0x46bcab)

 public:
  static constexpr uint32_t kCustomObjectResourceClassId = 0x46461d;  // TCustomOR
  static constexpr uint32_t kPropertyTypeFootprint = 0x46bcad;
  static constexpr float kMinimumInterval = 0.03f;
  static constexpr int32_t kFootprintNone = 0;
  static constexpr int32_t kFootprintInner = 1;
  static constexpr int32_t kFootprintOuter = 2;

  TDualAreaDamageDealerCR();
  // The component fields, then 50 outer and 51 inner volume, 52 outer and
  // 53 inner damage, 54 hook-up, 55 multimedia, 56 interval, 57 footprint, 58 inner and 59
  // outer effects, 60 and 61 inflict inner and outer, 62 send message, 63
  // about-to-kill events.
  void SerializeFields(TEStorageStream* stream) override;
  // In editor order; an interval below 0.03 sets 0.03.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Dual Area Damage Dealer".
  void GetTypeText(TEString& out) override;
  // Only on a custom object's resource.
  bool AcceptsResource(TKZEntityResource* resource) override;
  // At most one per entity: refused by a list that holds one already.
  bool AcceptsList(TEObjectList* list) override;
  // The volume "Footprint" names; null for none or an unknown value.
  const TDDCRVolume* GetFootprintVolume() const;
  // The damage of the footprint's zone; null as above.
  const TDamageValues* GetFootprintDamage() const;

  TDDCRVolume outerVolume;
  TDDCRVolume innerVolume;
  TDamageValues outerDamage;
  TDamageValues innerDamage;
  TDDCRHookUp hookUp;
  TMultimediaR multimedia;
  float interval = 0.1f;  // s
  int32_t footprint = 0;  // 0 none, 1 inner volume, 2 outer volume
  TCEffectRList innerEffects;
  TCEffectRList outerEffects;
  uint8_t inflictInner = 1;
  uint8_t inflictOuter = 1;
  uint8_t sendMessageToOwner = 0;
  uint8_t aboutToKillEvents = 0;
};

class TDualAreaDamageDealerCE : public TLocalEntityComponentE, public TCustomObjectDealer {
  TE_CLASS_INFO(TDualAreaDamageDealerCE, TLocalEntityComponentE, 0x46bcac)

 public:
  static constexpr uint32_t kOozeTriggerClassId = 0x46be09;  // TOozeTriggerOE
  static constexpr int32_t kMessageCharactersInside = 0x7009d;  // word 2: non-zero while some are
  static constexpr int32_t kMessageRefreshFootprint = 0x50008;
  static constexpr int32_t kEventAboutToKill = 74;
  static constexpr float kFootprintGrowth = 0.5f;  // m
  // The moving character's command flag: it takes hazards as blocked.
  static constexpr uint32_t kStateAvoidHazards = 0x100;

  // 0x7009d while activated arms or disarms; 0x50008 while activated
  // renews the footprint.
  void Notify(TENotifyMessage* message) override;
  // A moved owner renews the footprint while activated.
  void OnTransformChanged() override;
  // Armed unless the owner is an ooze trigger with nobody inside.
  void EnterWorld() override;
  void LeaveWorld() override;
  // The countdown by the elapsed time; a pass when it ran out (one interval
  // added back however late); then the multimedia runs on.
  void ScheduledTick(int64_t time) override;

  TDualAreaDamageDealerCR* GetDualResource() const;
  // Joins or leaves the component scheduler when armed-and-activated
  // changes.
  void SetArmed(bool wanted);
  // One pass: the number of entities handed to their trackers.
  int32_t DamagePass();
  // What an absorbable dealer answers; -1 here.
  virtual int32_t GetAbsorbPointsLeft(float* /*out*/) { return -1; }
  virtual int32_t Absorb(float /*amount*/, float* /*taken*/) { return -1; }
  virtual int32_t GetApproachPoint(const TEVector3& /*from*/, TEVector3* /*out*/) { return -1; }
  // Also what the owning custom object asks for its approach nodes.
  int32_t GetApproachNodes(int32_t /*ring*/, TKZNodeList* /*nodes*/) override { return -1; }
  // While activated with a footprint: the footprint's cells anew from the
  // placed volume (none without a grid).
  virtual void UpdateFootprint();

  // What the owning custom object asks (the dealer link).
  // Grows the sphere around the placed footprint volume while activated
  // with a footprint.
  void EncloseFootprint(TRESphere* sphere) override;
  // GetApproachPoint with its distance from the query.
  int32_t FindApproachPoint(const TEVector3& query, TEVector3* point, float* distance) override;
  int32_t AbsorbPoints(float amount, float* taken) override { return Absorb(amount, taken); }
  // Nothing without a footprint, while not activated or for a mover that
  // is no character or the zone's damage cannot hurt (fully resisted);
  // else the footprint's cells blocked for a hazard-avoiding character,
  // with the second mark for others.
  void AddHazardFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;

  TKZMoveNodeList footprintNodes;
  int64_t countdown = 0;  // microseconds
  int64_t lastTime = 0;
  uint8_t ownerIsOoze = 0;
  uint8_t armed = 0;
  uint8_t activated = 0;

 private:
  void DealTo(TLocalEntity* target, TLifeTrackerE* tracker, const TDamageValues& values);
  // Owner link and multimedia on arming and disarming.
  void StartArmed();
  void StopArmed();
};

void RegisterDualAreaDealerClasses();
