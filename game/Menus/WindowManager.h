// TWindowManager: the manager of the game's interface windows, and the least
// of the windows the screen states drive: records that are shown and hidden,
// keep their back pointer and, where the player answers, an answer word. The
// widgets that draw them come with the menus.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/System/EThread.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"

class TEObject;
class TintManager;
class TKZClient;
class TGameWindow;

class TWindowManager {
 public:
  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  virtual HRESULT CreateWindows(TintManager* widgets, TEObject* resourceManager);
  // Updates every attached window.
  virtual void Update(int64_t now, int64_t elapsed);
  virtual void SetSplitMode(int32_t mode);
  int32_t GetSplitMode() const { return splitMode_; }
  void MarkStarted() { started_ = true; }
  bool IsStarted() const { return started_; }
  int32_t GetUpdateCount() const { return updateCount_; }

  // Windows attach themselves; a window detaches when it goes.
  void Attach(TGameWindow* window);
  void Detach(TGameWindow* window);
  // Hides every attached window.
  void CloseAllWindows();
  int32_t GetWindowCount() const { return static_cast<int32_t>(windows_.size()); }

 private:
  int32_t splitMode_ = 0;
  bool started_ = false;
  int32_t updateCount_ = 0;
  std::vector<TGameWindow*> windows_;
};

// A window of a screen state: shown or hidden, with its state as back pointer.
class TGameWindow {
 public:
  TGameWindow() = default;
  virtual ~TGameWindow();
  TGameWindow(const TGameWindow&) = delete;
  TGameWindow& operator=(const TGameWindow&) = delete;

  void AttachTo(TWindowManager* manager);
  // Every frame, through the window manager it is attached to.
  virtual void Update(int64_t /*now*/, int64_t /*elapsed*/) {}
  virtual void Show() { shown_ = true; }
  virtual void Hide() { shown_ = false; }
  bool IsShown() const { return shown_; }
  // Fades: shown (or hidden) over the seconds; the last fade is kept.
  void FadeIn(float seconds) {
    Show();
    fadeSeconds = seconds;
    ++fadeIns;
  }
  void FadeOut(float seconds) {
    Hide();
    fadeSeconds = seconds;
    ++fadeOuts;
  }
  // A prompt window's answers to A and B.
  virtual void Accept() {}
  virtual void Cancel() {}
  float fadeSeconds = 0.0f;
  int32_t fadeIns = 0;
  int32_t fadeOuts = 0;
  // The window option its owner gave (0 none).
  int32_t windowOption = 0;
  TWindowManager* GetManager() const { return manager_; }
  void SetBackPointer(void* state) { backPointer_ = state; }
  void* GetBackPointer() const { return backPointer_; }

 private:
  TWindowManager* manager_ = nullptr;
  void* backPointer_ = nullptr;
  bool shown_ = false;
};

class TLegalWindow : public TGameWindow {};

// The press-start window; its prompt component is deactivated on leaving.
class TStartWindow : public TGameWindow {
 public:
  bool promptActive = true;
};

// The profile list: names, the selection (-1 none) and whether the list
// component shows.
class TChooseProfileWindow : public TGameWindow {
 public:
  void Refresh() { ++refreshCount; }
  void SetNames(const std::vector<std::string>& list) { names = list; }
  void Select(int32_t index) { selected = index; }
  void ClearSelection() { selected = -1; }
  void ShowList() { listShown = true; }
  void HideList() { listShown = false; }

  std::vector<std::string> names;
  int32_t selected = -1;
  bool listShown = false;
  int32_t refreshCount = 0;
};

class TChooseMapWindow : public TGameWindow {};

// The developer start window with the campaign's map list.
class TStartDebugWindow : public TGameWindow {
 public:
  std::vector<std::string> maps;
};

// The credits: the scroll runs while shown until it reaches its end.
class TCreditsWindow : public TGameWindow {
 public:
  void Show() override {
    TGameWindow::Show();
    scrollRunning = true;
    scrollFinished = false;
  }
  bool scrollRunning = false;
  bool scrollFinished = false;
};

// The debug console: the texts written to it and the window manager it uses.
class TCommandWindow {
 public:
  void Print(const char* text);
  void SetWindowManager(TWindowManager* manager) { windowManager_ = manager; }
  TWindowManager* GetWindowManager() const { return windowManager_; }
  // The client the console's commands go to (the first local client).
  void SetClient(TKZClient* client) { client_ = client; }
  TKZClient* GetClient() const { return client_; }
  const std::vector<std::string>& GetLines() const { return lines_; }

  // Lines kept; older ones are dropped.
  static constexpr size_t kMaxLines = 256;

 private:
  TWindowManager* windowManager_ = nullptr;
  TKZClient* client_ = nullptr;
  std::vector<std::string> lines_;
};

// A player's message box: a text with one or two buttons; the answer word is
// 0 while unanswered, 1 yes (or the one button), 2 no, 3 a third button.
class TMessageBox {
 public:
  void Show(const char* text, int32_t buttons) {
    this->text = text ? text : "";
    this->buttons = buttons;
    showing = true;
    answer = 0;
  }
  void SetText(const char* value) { text = value ? value : ""; }
  // The player's answer closes the box.
  void Answer(int32_t word) {
    answer = word;
    showing = false;
  }
  void Close() {
    showing = false;
    answer = 0;
  }
  // Takes the answer back and shows the box again (a "no" that keeps it).
  void Reset() {
    answer = 0;
    showing = false;
  }
  bool IsShowing() const { return showing; }
  int32_t GetAnswer() const { return answer; }

  std::string text;
  int32_t buttons = 0;
  bool showing = false;
  int32_t answer = 0;
};

// The thread of the "DirtyDisc" screen state: its body waits to be stopped.
class TDirtyDiscThread : public TEThread {};
