// TintListControl: a framed control holding rows of localised texts, showing
// a window of them from a top row, trimmed to MaxEntries by dropping the
// oldest, stepping with the arrow keys and the pad (held input repeats), and
// driving an attached vertical scroll bar that mirrors and moves the window.
// TintListBox adds a selected row with a pulsing colour, a hovered row,
// activation by pointer, Enter and pad button 256, and draws the rows.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "ui/InterfaceResource.h"
#include "ui/Widgets/FramedControl.h"

class TREFont;
class TintScrollControl;

class TintListControl : public TintFramedControl {
  TE_CLASS_INFO(TintListControl, TintFramedControl, 0x710014)

 public:
  TintListControl();
  ~TintListControl() override;

  // The framed control's fields, then 60 font link, 61 ItemSpacing (2),
  // 62 font data, 63 TextAlignment, 64 scroll bar id, 65/66 text borders,
  // 67 selection texture, 68 Text, 69 MaxEntries (-1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResetInput() override;
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;
  // Every entry goes; the layout follows.
  void ClearItems();

  // What the drawing, the bar and the row widths use: the entries here, the
  // wrapped lines in a memo.
  virtual TELocalizedStrings& GetRows() { return text; }
  virtual int32_t GetRowCount() { return text.GetCount(); }
  // Replaces every entry (copies) / the one at `index`; the layout follows.
  virtual void SetItems(const TELocalizedStrings& items);
  virtual void SetItem(int32_t index, const TELocalizedString& item);
  // Arm the repeat (the scroll sound on a new press).
  virtual void StepUp();
  virtual void StepDown();

  // Appends a copy, marks the layout invalid and trims to MaxEntries.
  void AddItem(const TELocalizedString& item);
  void AddItemUtf8(const char* text);
  // Drops the oldest entries past MaxEntries (> 0; else no limit).
  void TrimToMaxEntries();
  // Adopts a bar (null: none); only scroll controls are taken.
  void SetScrollBar(TintScrollControl* bar);
  TintScrollControl* GetScrollBar() const { return bar_; }
  // Keeps the top row inside the rows and mirrors the window on the bar.
  void SyncScrollBar();
  void MeasureItems();
  // The bar moved by input: the top row follows, then the listeners.
  void OnBarMoved(TintScrollControl* bar, int32_t position);
  // The bar is going away.
  void ReleaseBar(TintScrollControl* bar);
  int32_t VisibleRows() const;
  TREFont* GetFont() const;
  int32_t GetTopRow() const { return topRow_; }
  void SetTopRow(int32_t row) { topRow_ = row; }
  int32_t GetRowHeight() const { return rowHeight_; }
  const std::vector<int32_t>& GetRowWidths() const { return rowWidths_; }
  bool IsStepHeld() const { return upHeld_ || downHeld_; }
  int64_t GetRepeatCountdown() const { return repeat_; }

  TintILFontLink fontLink;
  TintILFontData fontData;
  TELocalizedStrings text;
  uint8_t textAlignment = 0;
  TintILLink ilSelected;
  int32_t scrollBarId = -1;
  int32_t maxEntries = -1;
  TECallbackList changeListeners;
  int32_t itemSpacing = 2;
  int32_t textBorderWidth = 0, textBorderHeight = 0;

 protected:
  void ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link)) override;
  // The listeners get a record whose first word is `sender`.
  static void CallListeners(TECallbackList& listeners, TintComponent* sender);
  void TranslateAll(TELocalizedStrings& strings);

  uint8_t upHeld_ = 0, downHeld_ = 0;
  int64_t repeat_ = 0;
  std::vector<int32_t> rowWidths_;
  TintScrollControl* bar_ = nullptr;  // counted
  int32_t topRow_ = 0;
  int32_t rowHeight_ = 32;
};

class TintListBox : public TintListControl {
  TE_CLASS_INFO(TintListBox, TintListControl, 0x710015)

 public:
  TintListBox() = default;
  ~TintListBox() override;

  const char* GetTypeWord() const override { return "ListBox"; }
  void Invalidate(bool valid, bool opaque) override;
  void ResetInput() override;
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) override;
  void SetFocused(bool focused) override;
  void StepUp() override;
  void StepDown() override;
  int32_t GetCurrentIndex() const { return selected_; }

  // The row under an absolute point, -1 when none.
  int32_t RowAt(int32_t x, int32_t y) const;
  void Select(int32_t row) { selected_ = row; }
  int32_t GetSelected() const { return selected_; }
  int32_t GetHovered() const { return hovered_; }
  void SetHoverRow(int32_t row);
  void EnsureSelectionVisible();
  int64_t GetPulseTime() const { return pulse_; }
  // The selected row's text colour at the pulse time now.
  uint32_t SelectedColour() const;

  TECallbackList activateListeners;
  TECallbackList reselectListeners;

 private:
  int32_t StepSize() const;

  int32_t selected_ = -1;
  int32_t hovered_ = -1;
  int64_t pulse_ = 0;
  uint8_t selectionPresent_ = 0;
  uint8_t textOnly_ = 0;
  int32_t selectionIndex_ = -1;
};
