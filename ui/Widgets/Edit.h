// TintEdit: the single-line text entry. It takes typed characters while it
// is the widget manager's keyboard focus (its text target), edits with
// Backspace, Delete, Left and Right, can mask its content, can refuse the
// characters not allowed in file names, and tells its listeners when Enter
// ends the entry. A UTF-16 surrogate pair is always edited as one character.
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "ui/Widgets/FramedControl.h"

class TintEdit : public TintFramedControl {
  TE_CLASS_INFO(TintEdit, TintFramedControl, 0x710019)

 public:
  TintEdit();
  ~TintEdit() override;

  // The framed control's fields, then 60 font link, 62 font data,
  // 63 alignment, 64/65 text borders, 68 and 69 PasswordDisplay, 70 text,
  // 71 caret text.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void OnHide() override;
  const char* GetTypeWord() const override { return "Edit"; }
  void Update(const int64_t* now, int64_t elapsed) override;
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnChar(TintComponent** claim, uint16_t* character) override;
  void OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;
  void SetFocused(bool focused) override;

  // Whether this edit is the manager's keyboard focus.
  bool IsTextTarget() const;
  // What is drawn: asterisks when masked, else the text from the scroll start.
  void BuildDisplay(TELocalizedString* out);
  // The width of `count` units of `text` from `first`, at the font's height.
  int32_t MeasureRange(const char16_t* text, int32_t first, int32_t count);
  TREFont* GetFont() const;
  int32_t GetCaret() const { return caret_; }
  int32_t GetScrollStart() const { return scrollStart_; }
  bool IsCaretShown() const { return caretShown_ != 0; }
  int64_t GetBlinkTime() const { return blinkTime_; }

  // Replaces the text (plain, without a key): the scroll start goes back to
  // 0 and the caret to the text's end, kept in view; then a redraw.
  void SetText(const char16_t* value);
  const TELocalizedString& GetText() const { return text; }

  // While set, the nine characters a file name cannot hold are refused when
  // typed. Redraws also when unchanged.
  void SetDirectoryChars(bool refuse);

  TintILFontLink fontLink;
  TintILFontData fontData;
  TELocalizedString text;
  uint8_t textAlignment = 0;
  TELocalizedString cursorString;
  TECallbackList enterListeners;
  int32_t maxLength = 0;
  int32_t measuredWidth = 0;
  uint8_t passwordDisplay = 0;
  uint8_t directoryChars = 0;
  int32_t textBorderWidth = 0, textBorderHeight = 0;

 protected:
  void ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link)) override;

 private:
  int32_t Length() const { return text.GetLength(); }
  int32_t InnerWidth() const { return width_ - 2 * textBorderWidth; }
  void KeepCaretInView();
  // The units of the character before or at a position (2 for a pair).
  int32_t UnitsBefore(int32_t position) const;
  int32_t UnitsAt(int32_t position) const;

  int32_t caret_ = 0;
  int32_t scrollStart_ = 0;
  uint8_t caretShown_ = 0;
  int64_t blinkTime_ = 0;
  char16_t pendingHigh_ = 0;
};
