/*
 * Keeps a list of requested tutorial items with a state for each and an index, current_, of the
 * one being dealt with. Show and close requests change states and then look for a pending entry,
 * first from current_ towards the end and then back towards the start; if there is none, the
 * window is hidden. Texts go straight to the window, while showing and hiding go through the
 * client. Update turns the display seconds into a deadline on its first call after a request and
 * retires the message once that has passed.
 */
#include "game/Menus/Play/TutorialManager.h"

#include "game/Menus/Play/MessageWindows.h"
#include "game/Settings/Records/TutorialItems.h"

void TTutorialManager::SetClient(TTutorialWindowHost* client) {
  entries_.clear();
  current_ = 0;
  client_ = client;
}

void TTutorialManager::DetachClient() {
  if (!client_) return;
  client_->HideTutorialWindow();
  client_ = nullptr;
}

int32_t TTutorialManager::FindEntry(const TTutorialItemR* item) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].item == item) return static_cast<int32_t>(i);
  return -1;
}

void TTutorialManager::Hide() {
  if (client_) client_->HideTutorialWindow();
}

void TTutorialManager::ShowCurrent() {
  if (!window_) return;
  if (entries_.empty()) return Hide();
  const TTutorialItemR* item = entries_[static_cast<size_t>(current_)].item;
  window_->SetName(item->messageName.CStr());
  window_->SetText(item->messageText);
  if (client_) client_->ShowTutorialWindow();
}

// The search starts at current_ itself, so an entry that is still pending is shown again. current_
// moves only when a pending entry is found.
bool TTutorialManager::ShowNextPending() {
  for (int32_t i = current_; i < static_cast<int32_t>(entries_.size()); ++i) {
    if (entries_[static_cast<size_t>(i)].state != kPending) continue;
    current_ = i;
    ShowCurrent();
    return true;
  }
  return false;
}

bool TTutorialManager::ShowPreviousPending() {
  if (entries_.empty()) return false;
  for (int32_t i = current_; i >= 0; --i) {
    if (entries_[static_cast<size_t>(i)].state != kPending) continue;
    current_ = i;
    ShowCurrent();
    return true;
  }
  return false;
}

// A new item normally becomes current and is shown at once. If the current entry is not the last,
// current_ stays there so that older pending entries go first: with A current, B pending and C
// requested, B is shown. An item already listed becomes current and is shown again, unless it is
// done, which is final.
void TTutorialManager::ShowTutorial(const TTutorialItemR* item) {
  if (!item) return;
  const TTutorialItemR* previous = nullptr;
  if (!entries_.empty()) {
    Entry& current = entries_[static_cast<size_t>(current_)];
    if (current.state != kDone) current.state = kShown;
    if (current_ != static_cast<int32_t>(entries_.size()) - 1) previous = current.item;
  }
  const int32_t found = FindEntry(item);
  if (found < 0) {
    entries_.push_back(Entry{item, kPending});
    current_ = previous ? FindEntry(previous) : static_cast<int32_t>(entries_.size()) - 1;
  } else {
    current_ = found;
    if (entries_[static_cast<size_t>(found)].state == kShown) entries_[static_cast<size_t>(found)].state = kPending;
  }
  // Zero means not yet computed. Update works the deadline out later, once the client has set the
  // new display seconds.
  deadline_ = 0;
  if (entries_[static_cast<size_t>(current_)].state == kPending) return ShowCurrent();
  if (!ShowNextPending() && !ShowPreviousPending()) Hide();
}

void TTutorialManager::CloseTutorial(const TTutorialItemR* item, bool completed) {
  const int32_t found = item ? FindEntry(item) : -1;
  if (found >= 0) {
    current_ = found;
    Entry& entry = entries_[static_cast<size_t>(found)];
    // Done is never taken back: closing a completed item again without the completed flag leaves
    // it done.
    entry.state = entry.state == kDone || completed ? kDone : kShown;
    displaySeconds_ = -1.0f;
    deadline_ = 0;
  }
  if (!ShowNextPending() && !ShowPreviousPending()) Hide();
}

void TTutorialManager::Update(int64_t now) {
  // The cast drops the fraction, so any value strictly between -1 and 1 means no time limit and
  // the message stays until a request changes it.
  if (static_cast<int32_t>(displaySeconds_) == 0) return;
  if (entries_.empty()) return;
  Entry& entry = entries_[static_cast<size_t>(current_)];
  if (deadline_ == 0) {
    if (displaySeconds_ > 0.0f) {
      deadline_ = now + static_cast<int64_t>(static_cast<double>(displaySeconds_) * 1000000.0);
    } else {
      // Without a positive time the message stays about 0.45 seconds per word, so 20 words give
      // about 9 seconds. An empty text expires on the first later update.
      const int32_t words = entry.item->messageText.IsEmpty() ? 0 : entry.item->messageText.CountWords();
      deadline_ = now + static_cast<int64_t>(words * static_cast<double>(0.45f) * 1000000.0);
    }
  }
  if (now <= deadline_) return;
  entry.state = kShown;
  Hide();
  displaySeconds_ = -1.0f;
  deadline_ = 0;
}
