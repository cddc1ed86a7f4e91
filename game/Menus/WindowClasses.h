// The window classes the program creates, by class id, and the least
// windows that have no record of their own yet.
#pragma once
#include <cstdint>

#include "game/Menus/Window.h"

// The background of the multiplayer menus: shown by each menu that needs it
// (counted), hidden when the last one hides it, or at once by ForceHide.
class TMultiplayerMenuBackground : public TWindow {
  TE_CLASS_INFO(TMultiplayerMenuBackground, TWindow, 0x46802b)

 public:
  void Show() override {
    ++showCount_;
    TWindow::Show();
  }
  void Hide() override {
    if (showCount_ > 0) --showCount_;
    if (showCount_ == 0) TWindow::Hide();
  }
  // With a non-zero flag hides whatever the count and resets it.
  void ForceHide(int32_t force) {
    if (!force) return Hide();
    showCount_ = 0;
    TWindow::Hide();
  }
  int32_t GetShowCount() const { return showCount_; }

 private:
  int32_t showCount_ = 0;
};

// One entry per window class the program can create.
struct TWindowClassEntry {
  uint32_t classId;
  const char* name;
};
// The table, and its length.
const TWindowClassEntry* GetWindowClasses(int32_t* count);
