// The stumbler: characters inside an area around its owner stumble back from
// it, at an interval all the time (mode 0), once per trigger (mode 1), or at
// the interval while its character owner moves (mode 2).
//
// Simulation thread only; the first countdown comes from the simulation's
// generator.
#pragma once
#include <cstdint>

#include "game/Components/DamageDealers.h"

class TStumbleComponentR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TStumbleComponentR, TLocalEntityComponentR, 0x46bcdb)

 public:
  static constexpr int32_t kContinuous = 0;
  static constexpr int32_t kTriggered = 1;
  static constexpr int32_t kCharacterMove = 2;
  static constexpr uint32_t kPropertyTypeMode = 0x46bcdd;
  static constexpr uint32_t kCharacterResourceClassId = 0x464019;
  static constexpr float kMinimumInterval = 0.03f;

  // The filter accepts every entity until criteria are given.
  TStumbleComponentR();
  // The component fields, then 30 volume, 31 hook-up, 32 interval, 33
  // strength, 34 enemy contact mode, 35 mode, 36 group members, 37 filter.
  void SerializeFields(TEStorageStream* stream) override;
  // In editor order; strength clamped to 0..1, interval at least 0.03, mode
  // 2 refused for an owner that is not a character's resource.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Stumbler".
  void GetTypeText(TEString& out) override;
  bool OwnerIsCharacterResource() const;

  TDDCRVolume volume;
  TDDCRHookUp hookUp;
  float interval = 0.2f;   // s
  float strength = 1.0f;   // 0..1
  uint8_t affectEnemyContactMode = 0;
  int32_t mode = kContinuous;
  uint8_t affectsGroupMembers = 0;
  TEntityFilter filter;
};

class TStumbleComponentE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TStumbleComponentE, TLocalEntityComponentE, 0x46bcdc)

 public:
  // A random countdown within the interval; on the scheduler unless mode 1.
  void EnterWorld() override;
  // Mode 0, or mode 2 while the character owner moves: the countdown; a
  // pass when it ran out.
  void ScheduledTick(int64_t time) override;
  // Mode 1: one pass.
  void Trigger() override;

  TStumbleComponentR* GetStumbleResource() const;
  // The characters inside the area stumble back; the number that did.
  int32_t StumblePass();

  float countdown = 0.0f;
  int64_t lastTime = 0;
};

void RegisterStumbleClasses();
