// The dual-area damage dealer: an inner zone and an outer ring around a
// custom object, each with its own damage per second, effects and switch.
// While armed it runs a pass every interval: the inner zone first, then the
// ring for whoever is not also inside. An ooze trigger owner arms it only
// while characters are inside it (0x7009d).
//
// Simulation thread only; the first countdown comes from the simulation's
// generator.
#pragma once
#include <cstdint>

#include "game/Components/DamageDealers.h"

class TDualAreaDamageDealerCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TDualAreaDamageDealerCR, TLocalEntityComponentR, 0x46bcab)

 public:
  static constexpr uint32_t kCustomObjectResourceClassId = 0x46461d;  // TCustomOR
  static constexpr uint32_t kPropertyTypeFootprint = 0x46bcad;
  static constexpr float kMinimumInterval = 0.03f;

  TDualAreaDamageDealerCR();
  // The component fields, then 50 outer and 51 inner volume, 52 outer and
  // 53 inner damage, 54 hook-up, 56 interval, 57 footprint, 58 inner and 59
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

  TDDCRVolume outerVolume;
  TDDCRVolume innerVolume;
  TDamageValues outerDamage;
  TDamageValues innerDamage;
  TDDCRHookUp hookUp;
  float interval = 0.1f;  // s
  int32_t footprint = 0;  // 0 none, 1 inner volume, 2 outer volume
  TCEffectRList innerEffects;
  TCEffectRList outerEffects;
  uint8_t inflictInner = 1;
  uint8_t inflictOuter = 1;
  uint8_t sendMessageToOwner = 0;
  uint8_t aboutToKillEvents = 0;
};

class TDualAreaDamageDealerCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TDualAreaDamageDealerCE, TLocalEntityComponentE, 0x46bcac)

 public:
  static constexpr uint32_t kOozeTriggerClassId = 0x46be09;  // TOozeTriggerOE
  static constexpr int32_t kMessageCharactersInside = 0x7009d;  // word 2: non-zero while some are

  // 0x7009d while activated arms or disarms.
  void Notify(TENotifyMessage* message) override;
  // Armed unless the owner is an ooze trigger with nobody inside.
  void EnterWorld() override;
  void LeaveWorld() override;
  // The countdown by the elapsed time; a pass when it ran out (one interval
  // added back however late).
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
  virtual int32_t GetApproachNodes(int32_t /*ring*/, TEObject* /*nodes*/) { return -1; }

  int64_t countdown = 0;  // microseconds
  int64_t lastTime = 0;
  uint8_t ownerIsOoze = 0;
  uint8_t armed = 0;
  uint8_t activated = 0;

 private:
  void DealTo(TLocalEntity* target, TLifeTrackerE* tracker, const TDamageValues& values);
};

void RegisterDualAreaDealerClasses();
