// Timer entity: settings the world's timer manager reads to fire the timer's
// "OnTick" script trigger at intervals, and the script control that holds
// that trigger.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZScriptControl.h"

class TEStorageStream;
class TKZScriptManager;
class TKZWorld;
struct TEPropertyRequest;
struct TEPropertyValue;

// Type code of the "Scripts" property: the timer's script control.
constexpr uint32_t kPropertyTypeTimerScripts = 0x400A006;

// The timer's script control: one embedded trigger, "OnTick".
class TKZTimerSC : public TKZScriptControl {
  TE_CLASS_INFO(TKZTimerSC, TKZScriptControl, 0x4000401)

 public:
  TKZTimerSC();
  // Takes the embedded trigger out of the trigger list before it goes.
  ~TKZTimerSC() override;

  // "OnTick" 30 (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onTick;
};

class TKZTimer : public TKZEntity {
  TE_CLASS_INFO(TKZTimer, TKZEntity, 0x4000400)

 public:
  TKZTimer() = default;
  ~TKZTimer() override = default;

  // Entity fields, then 20 Critical, 21 Enabled, 22 whole-second interval,
  // 23 script control (embedded), 24 Loops (default 1), 25 Interval(sec)
  // (absent: the whole-second interval).
  void SerializeFields(TEStorageStream* stream) override;
  // Entity properties, then "Critical", "Enabled", "Interval(sec)", "Scripts"
  // (get only: the script control), "Loops".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The entity's activation, then the script control attaches to the world's
  // script manager (when the world has one).
  void Activate(TKZWorld* world) override;
  // The entity's deactivation, then the script control leaves its manager.
  void Deactivate() override;
  TEObject* GetScriptControl() override { return &scripts; }

  uint8_t enabled = 1;
  uint8_t critical = 0;
  float intervalSeconds = 1.0f;
  int32_t intervalWholeSeconds = 1;
  uint8_t loops = 1;
  TKZTimerSC scripts;
};

// The world's script manager; for a world without one (no map attached yet)
// its core's; null without either.
TKZScriptManager* GetWorldScriptManager(TKZWorld* world);

// Registers TKZTimerSC and TKZTimer.
void RegisterTimerClasses();
