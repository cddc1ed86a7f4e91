/*
 * Keeps the list of attached windows and passes updates and hiding on to them. The link has two
 * sides, the manager's list and the window's pointer, and AttachTo changes both; the manager does
 * not own the windows.
 */
#include "game/Menus/WindowManager.h"

#include <algorithm>

#include "platform/CallLog.h"

TWindowManager::TWindowManager() { plat::CallLogAdd("CreateWindowManager"); }

// The list is swapped out first, because each AttachTo(nullptr) calls Detach, which would
// otherwise erase from the vector being walked.
TWindowManager::~TWindowManager() {
  std::vector<TGameWindow*> windows;
  windows.swap(windows_);
  for (TGameWindow* window : windows) window->AttachTo(nullptr);
}

HRESULT TWindowManager::CreateWindows(TintManager*, TEObject*) { return 0; }

void TWindowManager::Update(int64_t now, int64_t elapsed) {
  ++updateCount_;
  // A window's update may attach or detach windows: the list is walked as it
  // stood, and a window that left meanwhile is skipped.
  const std::vector<TGameWindow*> windows = windows_;
  for (TGameWindow* window : windows)
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) window->Update(now, elapsed);
}

void TWindowManager::SetSplitMode(int32_t mode) { splitMode_ = mode; }

// Null and windows already listed are ignored, so a window is updated once a frame.
void TWindowManager::Attach(TGameWindow* window) {
  if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void TWindowManager::Detach(TGameWindow* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void TWindowManager::CloseAllWindows() {
  for (TGameWindow* window : windows_) window->Hide();
}

TGameWindow::~TGameWindow() {
  if (manager_) manager_->Detach(this);
}

void TGameWindow::AttachTo(TWindowManager* manager) {
  if (manager_ == manager) return;
  TWindowManager* old = manager_;
  // Cleared before Detach, so the window never points to a manager that has dropped it.
  manager_ = nullptr;
  if (old) old->Detach(this);
  manager_ = manager;
  if (manager) manager->Attach(this);
}

void TCommandWindow::Print(const char* text) {
  // At 256 lines the oldest goes before the new one is added.
  if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin());
  lines_.emplace_back(text ? text : "");
}
