// Sound and effect links: the property groups through which resources refer
// to sound-effect settings (with a start delay) and to effect resources (with
// an index, an offset and a factor). Each embeds a typed resource link whose
// editor candidates are the matching list of the engine resource manager.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Resource/ELink.h"
#include "kz/Core/KZResourceLink.h"

class TKZSFXSettingsLink : public TKZResourceLink {
  TE_CLASS_INFO(TKZSFXSettingsLink, TKZResourceLink, 0x40000b1)

 public:
  uint32_t GetTargetClassId() override { return 0x40000b0; }  // TKZSFXSettings
  // The manager's sound-effect settings; their count (0 without a manager).
  int32_t CollectCandidates(TEResourceList* list) override;
};

class TKZFXResourceLink : public TKZResourceLink {
  TE_CLASS_INFO(TKZFXResourceLink, TKZResourceLink, 0x400008f)

 public:
  uint32_t GetTargetClassId() override { return 0x730034; }  // TFXResource
  // The manager's effect resources; their count (0 without a manager).
  int32_t CollectCandidates(TEResourceList* list) override;
  // Effect resources only.
  bool AcceptsResource(TEResource* resource) override;
};

class TKZSFXLink : public TELink {
  TE_CLASS_INFO(TKZSFXLink, TELink, 0x40000b2)

 public:
  TKZSFXLink();
  // 20 settings link (embedded), 21 delay.
  void SerializeFields(TEStorageStream* stream) override;
  // "Resource" (the settings link) and "Delay [0.0 - 1.0]" (stored unclamped).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float delay = 0.0f;
  TKZSFXSettingsLink settings;
};

class TKZFXLink : public TELink {
  TE_CLASS_INFO(TKZFXLink, TELink, 0x4000090)

 public:
  TKZFXLink();
  // 20 effect link (embedded), 21 offset, 22 index, 23 factor (default 1).
  void SerializeFields(TEStorageStream* stream) override;
  // "FX Resource", "Index" and "Offset"; the factor has no property.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TKZFXResourceLink effect;
  TEVector3 offset{0.0f, 0.0f, 0.0f};
  int32_t index = 0;
  float factor = 1.0f;
};

// The type code of an embedded link edited in place.
constexpr uint32_t kPropertyTypeLinkGroup = 0x400a002;

void RegisterEffectLinkClasses();
