// Sound-only effect resources: a resource holding one list of sound events,
// and the settings items that embed such a list in other resources.
#pragma once
#include <cstdint>

#include "effects/FXEvents.h"
#include "render/Resources/REResource.h"

class TSFXResource : public TREResource {
  TE_CLASS_INFO(TSFXResource, TREResource, 0x73003f)

 public:
  // The data object (9), then the event list (40), embedded.
  void SerializeData(TEStorageStream* stream) override;
  // "SFX": the event list.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "SFX"; }
  // Resolves the events against the manager that owns the resource; E_FAIL
  // when resolved already.
  HRESULT ResolveLinks() override;
  // Detaches the events; E_FAIL when not resolved.
  HRESULT ReleaseLinks() override;

  TFXEventSettingsList events;
};

// The engine's sound-effect settings: what sound links (TKZSFXSettingsLink)
// point to.
class TKZSFXSettings : public TSFXResource {
  TE_CLASS_INFO(TKZSFXSettings, TSFXResource, 0x40000b0)

 public:
  const char* GetTypeTag() override { return "KZSFX"; }
};

// A numbered item holding a list of sound events.
class TFXEventsItem : public TESettings {
  TE_CLASS_INFO(TFXEventsItem, TESettings, 0x730042)

 public:
  // Id (1), name (2), then the event list (50), embedded.
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", then "SFX": the event list.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Detach() override;

  TFXEventSettingsList events;
};

class TFXEventsItemList : public TESettingsList {
  TE_CLASS_INFO(TFXEventsItemList, TESettingsList, 0x730043)

 public:
  const char* GetNamePrefix() const override { return "SFX"; }
  uint32_t GetItemClassId() const override { return TFXEventsItem::kClassId; }
};

