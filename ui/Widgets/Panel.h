// TintPanel: the framed container windows are built from. It owns the
// keyboard and pad focus of its direct children (by TabOrder, wrapping
// around), repeats a held move, plays the navigation sound, can capture pad
// input for listeners and hold its aspect, and under the widget manager is
// drawn only in frames with a 3D scene or only in frames without one.
#pragma once
#include <cstdint>

#include "ui/Widgets/FramedControl.h"

class TintPanel : public TintFramedControl {
  TE_CLASS_INFO(TintPanel, TintFramedControl, 0x710004)

 public:
  ~TintPanel() override;

  // The framed control's fields, then 60 CaptureGamepad, 61 LockAspect,
  // 62 GamepadNavigation, 63 Needs Mouse, 64 Double buffered.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void OnShow() override;
  const char* GetTypeWord() const override { return "Panel"; }
  void FocusPrevious(bool withSound) override;
  void FocusNext(bool withSound) override;
  void FocusChild(TintComponent* child) override;
  void ResetInput() override;
  void Update(const int64_t* now, int64_t elapsed) override;
  void LayoutWith(float aspect, int32_t splitMode) override;
  void RenderTree(const TintRenderContext& context) override;
  void LoadImages() override;
  void OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnPadButtonUp(TintComponent** claim, int32_t code, TintPadEvent* event) override;
  void OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) override;
  void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) override;
  void OnPadEvent(TintComponent** claim, TintPadEvent* event) override;
  int32_t GetNavigationDirection() const override { return gamepadNavigation; }
  bool NeedsMouse() const override { return needsMouse != 0 && IsVisibleInTree(); }
  bool IsDoubleBuffered() const override { return doubleBuffered != 0; }

  // The direct child whose TabOrder is the focus order, or null.
  TintControl* GetFocusedChild() const;
  int32_t GetFocusOrder() const { return focusOrder_; }
  int64_t GetRepeatTime() const { return repeatTime_; }
  float GetAspect() const { return aspect_; }
  void SetLockAspect(bool lock);

  uint8_t captureGamepad = 0;
  uint8_t lockAspect = 0;
  int32_t gamepadNavigation = 0;
  uint8_t needsMouse = 0;
  uint8_t withScene = 0;
  uint8_t doubleBuffered = 0;
  TECallbackList padDirectionListeners, padButtonDownListeners, padButtonUpListeners, padEventCaptureListeners;

 private:
  void Move(bool forward, bool withSound);
  bool Captures(TintComponent** claim) const;

  int32_t focusOrder_ = 0;
  float aspect_ = 0.0f;
  int64_t repeatTime_ = 0;
  uint8_t lastForward_ = 0;
};
