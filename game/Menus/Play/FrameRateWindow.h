// The frame rate counter the QA menu's "Show FPS" switches on: a panel
// ("FrameRatePnl") whose label ("FrameRateLbl") shows the frames a second
// over the last frames this station drew. Display only: nothing of the
// simulation reads it.
#pragma once

#include <array>
#include <cstdint>

#include "game/Menus/Core/Window.h"

class TintLabel;

class TFrameRateWindow : public TWindow {
 public:
  static constexpr int32_t kFrames = 10;  // the frames the rate is taken over

  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // Each frame: the frame's length joins the last ones; shown, the label
  // gets the rate.
  void Update(int64_t now, int64_t elapsed) override;
  // Frames a second over the frames seen (at most kFrames), rounded; 0
  // before any.
  int32_t FramesPerSecond() const;
  TintLabel* GetLabel() const { return label_; }

 private:
  void ShowRate();

  TintLabel* label_ = nullptr;
  std::array<int64_t, kFrames> lengths_{};
  int32_t count_ = 0, next_ = 0;
  int32_t shownRate_ = -1;
};
