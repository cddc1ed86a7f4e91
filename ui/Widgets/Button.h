// The buttons: TintAbstractButton draws a caption and an icon in four looks
// (normal, highlighted, pressed, disabled) and keeps the click listeners;
// TintButton clicks by pointer, key or pad and binds a ModalResult to a key
// and a pad button.
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "ui/Widgets/FramedControl.h"

class TintAbstractButton : public TintFramedControl {
  TE_CLASS_INFO(TintAbstractButton, TintFramedControl, 0x71000c)

 public:
  TintAbstractButton();
  ~TintAbstractButton() override;

  // The framed control's fields, then 60 font link, 62 font data,
  // 63 alignment, 64/65 pressed frame and texture, 67/68/70 borders,
  // 71-76 icon, 77/78 highlighted frame and texture, 167 text, 168/169
  // pressed and highlighted lines.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void SetFocused(bool focused) override;
  // Takes the key unless the caption is resolved with this very key; the
  // caption is measured again and redrawn.
  void SetTextKey(const char* key);

  // 0 normal, 1 highlighted, 2 pressed, 3 disabled.
  int32_t CurrentLook() const;
  int32_t SelectedImageStart() const;
  int32_t HighlightedImageStart() const;
  // The first image of a look.
  int32_t LookImageStart(int32_t look) const;
  void LookColours(int32_t look, uint32_t* colour, uint32_t* shadow) const;
  TREFont* GetFont() const;
  bool IsDown() const { return down_ != 0; }
  bool IsArmed() const { return armed_ != 0; }
  bool IsHovered() const { return hover_ != 0; }

  TintILFontLink fontLink;
  TintILFontData fontData;
  TELocalizedString text;
  uint8_t textAlignment = 1;
  uint8_t iconAlignment = 1;
  TintILLink iconLink;
  TintILTextureData iconData;
  TintILLink ilLineSelected, ilLineHighlighted;
  int32_t measuredWidth = 0;
  int64_t pulseTime = 0;
  TECallbackList clickListeners;
  int32_t borderWidth = 0, borderHeight = 0, selectedBorderHeight = 0;
  int32_t iconBorderWidth = 0, iconBorderHeight = 0, iconSelectedBorderHeight = 0;
  TintILLink ilFrameSelected, ilTextureSelected, ilFrameHighlighted, ilTextureHighlighted;

 protected:
  void ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link)) override;
  // Listeners from the last to the first, with a record whose first word is
  // the button.
  void CallClickListeners();
  // The manager's click sound; a redraw unless already down; armed and down.
  void Press();

  uint8_t iconPresent_ = 0;
  uint8_t armed_ = 0;
  uint8_t down_ = 0;
  uint8_t hover_ = 0;
};

class TintButton : public TintAbstractButton {
  TE_CLASS_INFO(TintButton, TintAbstractButton, 0x71000a)

 public:
  // The archive adds 80 ModalResult.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "Button"; }
  void ResetInput() override;
  void OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnPadButtonUp(TintComponent** claim, int32_t code, TintPadEvent* event) override;
  void OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) override;

  // The key and pad button a ModalResult binds (0 for none).
  static int32_t BoundKey(int32_t modalResult);
  static int32_t BoundPadButton(int32_t modalResult);

  int32_t modalResult = 0;
};
