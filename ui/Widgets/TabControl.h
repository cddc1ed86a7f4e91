// TintTabControl: an option selector. One line shows the selected entry of
// a list of localised texts between a decrease arrow (left) and an increase
// arrow (right) over a three-part background line; the arrows, the left and
// right keys and the pad's horizontal direction step through the entries,
// held ones repeat every repeat delay, and WrapAround joins the ends. Each
// step plays the manager's scroll sound and calls the change listeners. A
// partner label pulses its highlight while the selector has the focus.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EList.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EStrings.h"
#include "ui/InterfaceResource.h"
#include "ui/Widgets/Control.h"

class TREFont;

class TintTabControl : public TintControl {
  TE_CLASS_INFO(TintTabControl, TintControl, 0x71002a)

 public:
  // The manager's sounds the steps play.
  static constexpr int32_t kScrollBackSound = 2;
  static constexpr int32_t kScrollForwardSound = 3;

  TintTabControl();
  ~TintTabControl() override;

  // The control's fields, then 50 ILLineBack, 51 ILIconInc, 52 ILIconDec,
  // 53 Selected (-1), 54 ILFont, 56 ILFontData, 57 TextAlignment,
  // 58/59 the text borders, 60 ILLineBackHighlighted, 61 Text, 62
  // WrapAround (1), 63 Label id (-1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Invalidate(bool valid, bool opaque) override;
  void ResetInput() override;
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  void OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;
  void UnbindPartner(TintControl* control) override;
  void ReleasePartner() override;
  void SetFocused(bool focused) override;

  void StepForward();
  void StepBack();
  void SetLabel(TintControl* partner);
  // Appends a plain entry (no key) from UTF-8 text; the selection stays.
  void AddItemUtf8(const char* text);
  // Empties the entries; the selection stays until the next Relayout.
  void ClearItems();

  int32_t GetSelected() const { return selected_; }
  // As the "Selected" property: when different, store and lay out again.
  void SetSelected(int32_t index);
  int32_t GetItemCount() const { return text.GetCount(); }
  TELocalizedString* GetItem(int32_t index) const { return text.GetString(index); }
  int32_t GetLabelId() const { return labelId_; }
  TintControl* GetLabel() const { return label_.As<TintControl>(); }
  bool IsBackgroundResolved() const { return backgroundResolved_ != 0; }
  bool IsForwardPressed() const { return forwardPressed_ != 0; }
  bool IsBackPressed() const { return backPressed_ != 0; }
  int64_t GetRepeatCountdown() const { return repeatCountdown_; }
  int64_t GetHighlightTime() const { return highlightTime_; }
  int32_t GetTextWidth(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(widths_.size()) ? widths_[static_cast<size_t>(index)] : 0;
  }
  TREFont* GetFont() const;

  TintILLink ilLineBack, ilLineBackHighlighted, ilIconInc, ilIconDec;
  TintILFontLink ilFont;
  TintILFontData ilFontData;
  TEStringList strings;  // archived by nothing, kept for the layout
  TELocalizedStrings text;
  uint8_t textAlignment = 0;
  int32_t textBorderWidth = 0;
  int32_t textBorderHeight = 0;
  uint8_t wrapAround = 1;
  TECallbackList changeListeners;

 private:
  void PlaySound(int32_t index);
  void CallChangeListeners();
  void BindLabel(TintControl* partner);
  void ClearArrows(bool redraw);
  bool CanTakeInput() const;

  std::vector<int32_t> widths_;
  int32_t selected_ = -1;
  uint8_t forwardPressed_ = 0, forwardHeld_ = 0, forwardHover_ = 0;
  uint8_t backPressed_ = 0, backHeld_ = 0, backHover_ = 0;
  uint8_t backgroundResolved_ = 0;
  int64_t highlightTime_ = 0;
  int64_t repeatCountdown_ = 0;
  TERef label_;
  int32_t labelId_ = -1;
  uint8_t textOnly_ = 0;
};
