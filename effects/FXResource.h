// Effect resources. An effect resource lists particle, lightning and
// sword-trail settings; the records at one index of the three lists form one
// effect, started together.
#pragma once
#include <cstdint>

#include "effects/FXParticleSettings.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

class TFXResource : public TREResource {
  TE_CLASS_INFO(TFXResource, TREResource, 0x730034)

 public:
  TFXResource() = default;

  // The data object (9), then the particle (30), lightning (31) and
  // sword-trail (32) lists, embedded.
  void SerializeData(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "FX"; }
  // Prepares every particle record and raises the list's next id past each
  // record's; 0.
  HRESULT ResolveLinks() override;
  // Releases the particle records' links and empties the lightning and trail
  // lists, resolved or not; E_FAIL when the links were not resolved.
  HRESULT ReleaseLinks() override;
  // 4 + the sum over the particle records of 4 + 360 per sound event.
  int32_t GetMemoryUsage() override;

  // The number of effects: the longest of the three lists.
  int32_t GetEffectCount() const;
  // The particle record at the index; null for another kind of record that
  // data placed there.
  TFXParticleSettings* ParticleAt(int32_t index) const;

  TFXParticleSettingsList particles;
  TFXLightningSettingsList lightnings;
  TFXSwordTrailSettingsList trails;
};

// The render engine's link to an effect resource, where no engine effect
// link wraps one (the interface's effect control): it accepts effect
// resources only and offers no candidates of its own.
class TFXResourceLink : public TREResourceLink {
  TE_CLASS_INFO(TFXResourceLink, TREResourceLink, 0x73002f)

 public:
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TFXResource::kClassId);
  }
  int32_t CollectCandidates(TEResourceList*) override { return 0; }
};
