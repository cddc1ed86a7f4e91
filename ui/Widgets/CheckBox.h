// TintCheckBox: a button whose pressed look is a persistent Checked state,
// flipped by each pointer press or pad button 256 while focused.
#pragma once
#include <cstdint>

#include "ui/Widgets/Button.h"

class TintCheckBox : public TintAbstractButton {
  TE_CLASS_INFO(TintCheckBox, TintAbstractButton, 0x71000b)

 public:
  ~TintCheckBox() override;
  // "Checked": set stores it and redraws, without sound or listeners.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "CheckBox"; }
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) override;

  // Flips Checked, redraws, plays the click sound and calls the change
  // listeners.
  void ToggleChecked();
  bool IsChecked() const { return down_ != 0; }
  void SetChecked(bool checked);

  TECallbackList changeListeners;
};
