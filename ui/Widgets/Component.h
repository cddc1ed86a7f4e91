// TintComponent: the base of the interface's widgets, so far the text and
// item-list operations the game's helpers call on a widget.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TintComponent {
 public:
  TintComponent() = default;
  virtual ~TintComponent() = default;
  TintComponent(const TintComponent&) = delete;
  TintComponent& operator=(const TintComponent&) = delete;

  // The widget's caption, in the multibyte code page.
  virtual void SetText(const char* text) { text_.Assign(text); }
  const TEString& GetText() const { return text_; }
  // The widget's item list (list boxes, spinners).
  virtual void ClearItems();
  virtual void AddItem(const char* text);
  int32_t GetItemCount() const { return items_.GetCount(); }
  const char* GetItem(int32_t index) const;
  // The selected item, or the widget's own index among its siblings for
  // widgets without items; -1 when none.
  virtual int32_t GetCurrentIndex() const { return currentIndex_; }
  void SetCurrentIndex(int32_t index) { currentIndex_ = index; }

 private:
  TEString text_;
  TEStringList items_;
  int32_t currentIndex_ = -1;
};
