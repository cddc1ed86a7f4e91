// Triggerable components: one action (Execute) that runs when the event the
// resource's "Trigger Type" names happens to the entity, and the two that
// spawn a one-shot effect or sound at their entity.
//
// Simulation thread only; what they spawn leaves through the entity command
// ring.
#pragma once
#include <cstdint>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalImage.h"
#include "kz/Effects/KZEffectLinks.h"

// What runs a triggerable component.
enum TTriggerType : int32_t {
  kTriggerOnDeath = 0,      // the owner is killed or leaves the world (0x70014)
  kTriggerOnActivate = 1,   // the component is activated
  kTriggerOnTrigger = 2,    // the component is triggered
  kTriggerReserved = 3,     // kept from data; never chosen, never runs
  kTriggerOnDamage = 4,     // the owner takes damage (0x7000d)
};

class TTriggerableComponentR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TTriggerableComponentR, TLocalEntityComponentR, 0x46bb19)

 public:
  static constexpr uint32_t kPropertyTypeTriggerType = 0x46bb1a;

  // The component fields, then 40 the trigger type (default 2).
  void SerializeFields(TEStorageStream* stream) override;
  // "Trigger Type": a set to or from 3 is refused.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t triggerType = kTriggerOnTrigger;
};

class TTriggerableComponentE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TTriggerableComponentE, TLocalEntityComponentE, 0x46bb18)

 public:
  // Type 0 on 0x70014, type 4 on 0x7000d run Execute.
  void Notify(TENotifyMessage* message) override;
  // Type 1 runs Execute once per activation.
  void EnterWorld() override;
  // Type 2 runs Execute.
  void Trigger() override;

  // The component's action; nothing here.
  virtual void Execute() {}
  // The bound resource's trigger type; 3 (never runs) without one.
  int32_t GetTriggerType() const;
};

// Spawns the resource's effect at the entity's position.
class TFXComponentR : public TTriggerableComponentR {
  TE_CLASS_INFO(TFXComponentR, TTriggerableComponentR, 0x46c003)

 public:
  static constexpr uint32_t kEffectResourceClassId = 0x730034;  // TFXResource

  TFXComponentR();
  // The triggerable fields, then 50 the effect link.
  void SerializeFields(TEStorageStream* stream) override;
  // "FX".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "FX Spawner".
  void GetTypeText(TEString& out) override;
  // Stores the owner and attaches the link to it; a link to anything but an
  // effect resource is cleared.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;

  TKZFXLink effect;
  // What the image's play command reads: the linked effect's id, index and
  // offset.
  TMultimediaPlayDescription playDescription;
};

class TFXComponentE : public TTriggerableComponentE {
  TE_CLASS_INFO(TFXComponentE, TTriggerableComponentE, 0x46c002)

 public:
  // Posts image command 8293 with the entity's world position and the
  // resource's effect, when the entity has a view or is present.
  void Execute() override;
};

// Plays a sound-event entry of the resource's sound at the entity.
class TSFXComponentR : public TTriggerableComponentR {
  TE_CLASS_INFO(TSFXComponentR, TTriggerableComponentR, 0x46c005)

 public:
  TSFXComponentR();
  // The triggerable fields, then 50 the sound link and 51 "Play In 3D"
  // (default true).
  void SerializeFields(TEStorageStream* stream) override;
  // "SFX" and "Play In 3D".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "SFX Spawner".
  void GetTypeText(TEString& out) override;
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;

  TKZSFXLink sound;
  uint8_t playIn3D = 1;
};

// Picks the sound's event entry and fills a sample record from it: 0, or
// negative when there is nothing to play. Filled by the sound side at
// start-up; none: nothing plays.
struct TSESamplePlayInfo;
using TSoundEventFill = int32_t (*)(TEObject* soundSettings, TSESamplePlayInfo* out);
void SetSoundEventFill(TSoundEventFill fill);
TSoundEventFill GetSoundEventFill();

class TSFXComponentE : public TTriggerableComponentE {
  TE_CLASS_INFO(TSFXComponentE, TTriggerableComponentE, 0x46c004)

 public:
  // A random entry of the sound, 3D at the entity's position or 2D, posted
  // to the world's sound (entity command 4096).
  void Execute() override;
};

void RegisterTriggerableComponentClasses();
