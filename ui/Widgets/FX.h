// TintFX: a particle effect placed in the interface. It runs in the widget
// manager's back effects (Depth Order non-zero) or front effects and follows
// the control's position (one canvas pixel is 0.05 effect units, y up),
// visibility, alpha and strength.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "effects/FXResource.h"
#include "ui/Widgets/Control.h"

class TEResourceList;
class TFXEffect;
class TFXManager;

class TintFX : public TintControl {
  TE_CLASS_INFO(TintFX, TintControl, 0x710022)

 public:
  TintFX();
  ~TintFX() override;

  // The control's fields, then 81/82 the offsets, 83 the effect link,
  // 84 Depth Order.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void OnShow() override;
  void OnHide() override;
  const char* GetTypeWord() const override { return "FX"; }
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void LoadImages() override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;
  void SetAlpha(float alpha) override;

  virtual void SetFXLeft(int32_t x);
  virtual void SetFXTop(int32_t y);
  virtual void SetStrength(float strength);

  // Starts the effect when shown with every ancestor and of positive
  // strength, else removes it.
  void SyncEffect();
  void UpdatePosition();
  void UpdateStrength();
  // Cuts a front effect right of the clip right edge (negative: no cut).
  void ApplyClip();
  // Canvas position to effect units.
  TEVector3 EffectPosition() const;
  TFXManager* SelectedManager() const;
  int32_t SelectedGroupKey() const;
  TFXEffect* FindRunningEffect() const;
  // The resources' pack is about to go (their effect settings with it): an
  // effect of one of them is removed and none starts again until
  // ResumeEffect.
  void ReleaseEffectOf(const TEResourceList& resources);
  // Looks the link up again; the effect starts at the next synchronisation.
  void ResumeEffect();
  bool IsEffectHeld() const { return held_ != 0; }
  int32_t GetEffectId() const { return effectId_; }
  float GetStrength() const { return strength_; }

  int32_t fxOffsetX = 0, fxOffsetY = 0;
  TFXResourceLink fx;
  int32_t clipRight = -1;
  int32_t depthOrder = 0;

 private:
  void RemoveRunning();

  int32_t effectId_ = -1;
  float strength_ = 1.0f;
  uint8_t warned_ = 0;
  uint8_t held_ = 0;
};
