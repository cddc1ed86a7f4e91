/*
 * Averages the latest frame lengths, kept in a ring of kFrames entries, and writes the rate to a
 * label. Update records lengths even while hidden, so a rate is ready when the window opens.
 */
#include "game/Menus/Play/FrameRateWindow.h"

#include <cstdio>

#include "base/Text/ELocalizedString.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Label.h"

int32_t TFrameRateWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("FrameRatePnl") : nullptr;
  if (!root) return -1;
  SetRootComponent(root);
  label_ = FindComponentAs<TintLabel>("FrameRateLbl");
  shownRate_ = -1;
  return 0;
}

void TFrameRateWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  label_ = nullptr;
}

void TFrameRateWindow::Show() {
  // The interface pack's trees can arrive after the manager bound its
  // windows: the panel is looked for again when it opens.
  BindAgainIfRootMissing();
  TWindow::Show();
  // No computed rate is negative, so -1 makes ShowRate write the label again.
  shownRate_ = -1;
  ShowRate();
}

void TFrameRateWindow::Update(int64_t, int64_t elapsed) {
  if (elapsed > 0) {
    lengths_[static_cast<size_t>(next_)] = elapsed;
    next_ = (next_ + 1) % kFrames;
    if (count_ < kFrames) ++count_;
  }
  if (IsShown()) ShowRate();
}

int32_t TFrameRateWindow::FramesPerSecond() const {
  int64_t total = 0;
  // Until the ring is full, entries 0 to count_ - 1 are the filled ones; afterwards the order does
  // not matter to the sum.
  for (int32_t i = 0; i < count_; ++i) total += lengths_[static_cast<size_t>(i)];
  if (total <= 0) return 0;
  // Adding half the divisor rounds to nearest: 2 frames totalling 30,000 microseconds give
  // 2,015,000 / 30,000 = 67.
  return static_cast<int32_t>((static_cast<int64_t>(count_) * 1000000 + total / 2) / total);
}

void TFrameRateWindow::ShowRate() {
  const int32_t rate = FramesPerSecond();
  if (!label_ || rate == shownRate_) return;
  shownRate_ = rate;
  char line[32];
  std::snprintf(line, sizeof line, "%d FPS", rate);
  label_->text = TELocalizedString::FromUtf8(line);
  label_->Invalidate(false, false);
}
