// TintMemo: a list control for running text. Every entry is word-wrapped
// into display lines that fit the memo's width (leaving room for the
// attached bar when the lines overflow), words wider than the memo are cut
// at characters, continuation lines can hang indented, and the whole text
// can roll upwards continuously (credits, tickers). Keys and the pad scroll
// by lines. Main thread only.
#pragma once
#include <cstdint>

#include "ui/Widgets/ListBox.h"

class TintMemo : public TintListControl {
  TE_CLASS_INFO(TintMemo, TintListControl, 0x71001d)

 public:
  TintMemo();
  ~TintMemo() override;

  // The list control's fields, then 80 MultiLineIndent, 81 AutoScroll,
  // 82 ScrollTime (15).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void OnShow() override;
  const char* GetTypeWord() const override { return "Memo"; }
  void ResetInput() override;
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  TELocalizedStrings& GetRows() override { return lines_; }
  int32_t GetRowCount() override { return lines_.GetCount(); }
  void StepUp() override;
  void StepDown() override;

  // Wraps every entry into the display lines at the available width
  // (`reserveBar`: minus the bar and 5 pixels); false when the lines were
  // wrapped at the full width and more than the visible rows came out.
  bool WrapLines(bool reserveBar);
  // The width lines are wrapped to, as WrapLines chose it last.
  int32_t GetWrapWidth() const { return wrapWidth_; }
  // The "<T=n>" advance of an indented continuation line at this height.
  static int32_t IndentFor(int32_t height);
  float GetScrollOffset() const { return scrollOffset_; }
  int32_t GetScrollSpan() const { return scrollSpan_; }
  // The first drawn line and its vertical offset while rolling.
  void RollWindow(int32_t* first, int32_t* last, int32_t* offset) const;
  // Rolling: AutoScroll set and the memo shown. Rolled through: the whole
  // text has left the top once since the last ResetInput (the roll then
  // starts again from the foot).
  bool IsRolling() const { return autoScroll != 0 && IsVisible(); }
  bool HasRolledThrough() const { return rolledThrough_ != 0; }

  uint8_t multiLineIndent = 0;
  uint8_t autoScroll = 0;
  float scrollTime = 15.0f;

 private:
  TELocalizedStrings lines_;
  int32_t scrollSpan_ = 0;
  float scrollOffset_ = 0;
  int32_t wrapWidth_ = 0;
  uint8_t rolledThrough_ = 0;
};
