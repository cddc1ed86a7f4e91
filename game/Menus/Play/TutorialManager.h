// TTutorialManager: one per client. It remembers which tutorial items the
// level scripts asked for and in what state each is, decides which one the
// client's tutorial message window shows, and closes a message when its
// display time has run out. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

class TTutMessageWindow;
class TTutorialItemR;

// What the manager asks of its client: the tutorial window shares the
// message area with the quest pop-up, which the client arbitrates.
class TTutorialWindowHost {
 public:
  virtual void ShowTutorialWindow() = 0;
  virtual void HideTutorialWindow() = 0;

 protected:
  ~TTutorialWindowHost() = default;
};

class TTutorialManager : public TEObject {
  TE_CLASS_INFO(TTutorialManager, TEObject, 0x46008e)

 public:
  enum State : int32_t { kPending = 0, kShown = 1, kDone = 2 };
  struct Entry {
    const TTutorialItemR* item = nullptr;  // not counted: the pack keeps it
    int32_t state = kPending;
  };

  // The window and client links (neither counted).
  void Link(TTutMessageWindow* window, TTutorialWindowHost* client) {
    window_ = window;
    client_ = client;
  }
  // Empties the entries and takes the client.
  void SetClient(TTutorialWindowHost* client);
  // Hides the window through the client and lets the client go; entries,
  // window, seconds and deadline stay. Until the next SetClient requests
  // only change the entries (nothing is shown or hidden).
  void DetachClient();

  // A script's request to show the item (client event 7); the client sets
  // the display seconds right after.
  void ShowTutorial(const TTutorialItemR* item);
  void SetDisplaySeconds(float seconds) { displaySeconds_ = seconds; }
  // A script's request to close the item, maybe as completed (event 8).
  void CloseTutorial(const TTutorialItemR* item, bool completed);
  // Every frame while the window is shown, with the client's time (us).
  void Update(int64_t now);

  int32_t FindEntry(const TTutorialItemR* item) const;
  const std::vector<Entry>& GetEntries() const { return entries_; }
  int32_t GetCurrent() const { return current_; }
  float GetDisplaySeconds() const { return displaySeconds_; }
  int64_t GetDeadline() const { return deadline_; }
  TTutMessageWindow* GetWindow() const { return window_; }
  TTutorialWindowHost* GetClient() const { return client_; }

 private:
  void ShowCurrent();
  bool ShowNextPending();
  bool ShowPreviousPending();
  void Hide();

  std::vector<Entry> entries_;
  int32_t current_ = 0;
  TTutMessageWindow* window_ = nullptr;
  TTutorialWindowHost* client_ = nullptr;
  float displaySeconds_ = -1.0f;
  int64_t deadline_ = 0;
};
