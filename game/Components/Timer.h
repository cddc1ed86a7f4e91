// The timer component: counts its time down from the moment its owner puts
// it in the world and then, once, switches itself off and hands the scripts
// of its "On Timeout" trigger to the world's script manager, the owner
// acting. Enabling it again starts a new full countdown.
//
// Simulation thread only; the countdown follows the scheduler's passes, so
// it depends on the simulation's clock alone.
#pragma once
#include <cstdint>

#include "game/Entity/Core/LocalEntity.h"
#include "kz/World/KZResourceScript.h"

// The timer's one trigger, "On Timeout", saved embedded under 30.
class TTimerCSC : public TKZResourceScriptControl {
  TE_CLASS_INFO(TTimerCSC, TKZResourceScriptControl, 0x46be07)

 public:
  TTimerCSC();
  void SerializeFields(TEStorageStream* stream) override;

  TKZResourceScriptTrigger* GetTimeoutTrigger() const { return triggers.GetTrigger(0); }
};

class TTimerCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TTimerCR, TLocalEntityComponentR, 0x46be05)

 public:
  // The component fields, then 30 time out (seconds), 31 scripts.
  void SerializeFields(TEStorageStream* stream) override;
  // "Time Out" (not above 0 stores 0) and "Scripts".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Timer".
  void GetTypeText(TEString& out) override;
  // Binds the trigger to the owner resource's scripts.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;

  // The time out in microseconds: NaN gives 0, beyond the 64-bit range
  // saturates.
  int64_t GetTimeOutMicroseconds() const;

  float timeOut = 1.0f;  // s
  TTimerCSC scripts;
};

class TTimerCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TTimerCE, TLocalEntityComponentE, 0x46be06)

 public:
  // Armed with the full time and put on the component scheduler.
  void EnterWorld() override;
  // Counts the pass's elapsed time down; below 0 it runs out.
  void ScheduledTick(int64_t time) override;

  TTimerCR* GetTimerResource() const;
  // Counts `elapsed` microseconds down; when the remaining time goes below 0
  // the component disables itself, then the trigger's scripts run.
  void Advance(int64_t elapsed);

  int64_t remaining = 0;  // µs; negative once run out
  int64_t lastTime = 0;
};

void RegisterTimerComponentClasses();
