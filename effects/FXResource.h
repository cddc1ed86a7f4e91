// Effect resources. An effect resource lists particle, lightning and
// sword-trail settings; the records at one index of the three lists form one
// effect, started together.
#pragma once
#include <cstdint>

#include "effects/FXParticleSettings.h"
#include "render/Resources/REResource.h"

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

// The effect resources, their settings and lists, and the effects manager's
// classes.
void RegisterEffectResourceClasses();
