// TintScrollControl: an integer position in a range [Min, Max] with a tab
// covering TabSize positions, changed by arrow buttons, paging in the track,
// dragging the tab, keys and the pad, with held-input repeat on the widget
// manager's timing. It can write its position into a bound label and weight
// a set of named effect controls by where the tab is. TintHScrollBar and
// TintVScrollBar draw and hit-test it along their axis; a vertical bar can
// be attached to a list control, which then drives it and is scrolled by it.
// Main thread only.
#pragma once
#include <cstdint>

#include "ui/InterfaceResource.h"
#include "ui/Widgets/Control.h"

class TintFX;
class TintLabel;
class TintListControl;

class TintScrollControl : public TintControl {
  TE_CLASS_INFO(TintScrollControl, TintControl, 0x710016)

 public:
  TintScrollControl();
  ~TintScrollControl() override;

  // The control's fields, then 50 tab, 53 track, 55 increment arrow,
  // 56 decrement arrow, 57 Position, 58 Min, 59 Max (10), 60 TabSize (1),
  // 61 highlighted tab, 62 SmallChange (1), 63 LargeChange (10),
  // 64 LabelDisplay, 70 label id (-1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void OnShow() override;
  void OnHide() override;
  void ResetInput() override;
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void LoadImages() override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;
  void UnbindPartner(TintControl* control) override;
  void ReleasePartner() override;
  void SetFocused(bool focused) override;

  // Max >= Min, TabSize <= Max - Min + 1, Min <= Position <= Max + 1 -
  // TabSize; then a redraw and the label's text.
  void ClampPosition();
  // One step back or forward: arms the repeat (the sound on a new press),
  // moves unless at the end, then tells the list and the listeners.
  void ScrollBack(int32_t step);
  void ScrollForward(int32_t step);
  // Binds a label as the partner showing the position (null unbinds).
  void SetLabel(TintLabel* label);
  TintLabel* GetLabel() const { return label_; }
  // Set by the list control that adopts this bar (not counted: the list
  // holds the bar).
  void SetAttachedList(TintListControl* list) { list_ = list; }
  TintListControl* GetAttachedList() const { return list_; }
  // The property setter's rule for Position: when it changes, the FX jump,
  // then the value is stored and the layout marked invalid.
  void SetPositionValue(int32_t position);
  // Re-places and re-weights the named effect controls.
  void PlaceSliderFX(bool jump);

  // Track geometry along the bar's axis, absolute canvas pixels: track S-E,
  // minimum tab length G, tab A-B.
  struct Track {
    int32_t s = 0, e = 0, g = 0, a = 0, b = 0;
  };
  Track GetTrack() const;
  int32_t GetImageMode() const { return imageMode_; }
  bool IsDragging() const { return dragging_ != 0; }
  bool IsPaging() const { return paging_ != 0; }
  int64_t GetRepeatCountdown() const { return repeat_; }
  bool IsBackPressed() const { return backPressed_ != 0; }
  bool IsForwardPressed() const { return forwardPressed_ != 0; }
  bool IsTrackHovered() const { return trackHover_ != 0; }
  TintFX* GetFX(int32_t index) const { return index >= 0 && index < 8 ? fx_[index] : nullptr; }

  TintILLink ilTab, ilTabHighlighted, ilTrack, ilIncrement, ilDecrement;
  int32_t position = 0, min = 0, max = 10, tabSize = 1, smallChange = 1, largeChange = 10;
  int32_t labelDisplay = 0;
  int32_t labelId = -1;
  TECallbackList changeListeners;

 protected:
  virtual bool IsVertical() const { return false; }
  // Pointer handling along the axis (coordinate c, absolute).
  void PressAlong(int32_t c);
  void MoveAlong(TintComponent** claim, int32_t c, bool over);
  void EndPress();
  void StepFromPad(TintComponent** claim, int32_t along);
  // The image's length along the axis (0 when missing).
  int32_t Length(int32_t index) const;
  // The list first, then the change listeners with {control, step}.
  void NotifyChange(int32_t step);
  void FindFX();

  int32_t imageMode_ = 2;
  uint8_t forwardPressed_ = 0, forwardHeld_ = 0, forwardHover_ = 0;
  uint8_t backPressed_ = 0, backHeld_ = 0, backHover_ = 0;
  uint8_t trackHover_ = 0, dragging_ = 0, paging_ = 0;
  int32_t grab_ = -1;  // grab offset while dragging, target while paging
  int64_t repeat_ = 0;
  int64_t labelTime_ = 0;
  TintLabel* label_ = nullptr;  // counted
  TintListControl* list_ = nullptr;
  TintFX* fx_[8] = {};  // not counted

 private:
  void SyncFXVisibility();
};

class TintHScrollBar : public TintScrollControl {
  TE_CLASS_INFO(TintHScrollBar, TintScrollControl, 0x71002b)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "HScrollBar"; }
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) override;
};

class TintVScrollBar : public TintScrollControl {
  TE_CLASS_INFO(TintVScrollBar, TintScrollControl, 0x710017)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "VScrollBar"; }
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) override;

 protected:
  bool IsVertical() const override { return true; }
};
