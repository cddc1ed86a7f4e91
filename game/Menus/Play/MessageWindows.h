// The in-game message windows of a client: the quest message pop-up with its
// queue of quest events and plain messages, and the three one-memo panels
// (tutorial message, transition text, minion information) that fit their
// panel's height to their text. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/Window.h"

class TAbstractQuestSettings;
class TMinionI;
class TintComponent;
class TintManager;
class TintMemo;

// Makes the panel exactly as tall as the memo's wrapped lines plus twice the
// memo's offset and frame margin; a changed height marks the panel for
// re-layout. Either missing: nothing.
void FitPanelToMemo(TintComponent* panel, TintMemo* memo);

// The quest message pop-up: queued quest events (new, completed, completed
// the evil way) and plain messages, each shown for the game-play settings'
// pop-up time with its kind's icon; an empty queue fades the panel out over
// one second and then asks the owner to close the window.
class TQuestMessageWindow : public TWindow {
  TE_CLASS_INFO(TQuestMessageWindow, TWindow, 0x468020)

 public:
  static constexpr int32_t kPlainMessage = 11;
  static constexpr int64_t kFadeTime = 1000000;

  // The owner's request to close the window once the fade has run out.
  using CloseRequest = void (*)(void* owner);

  ~TQuestMessageWindow() override;
  // "QuestMsgPnl" (top level) becomes the root, then "DescMemo" and
  // "Icon1".."Icon6" under it; without the panel nothing is bound. 0.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The base's show, then the height fit.
  void Show() override;
  void Update(int64_t now, int64_t elapsed) override;

  // The kind of a quest event: event 2 (completed) 6 with redemption, else
  // 5 for a typed quest, else 3; event 4 (completed evilly) 4; any other 2
  // for a typed quest, else 1.
  static int32_t QuestEventKind(int32_t event, const TAbstractQuestSettings& quest);
  // The icon (1-6) a kind shows, 0 for none.
  static int32_t IconForKind(int32_t kind);

  // Queues the event's kind and the quest's text for it; shows it at once
  // when nothing is on display or the panel is fading out.
  void AddQuestEvent(void* owner, int32_t event, const TAbstractQuestSettings& quest);
  // Drops the queued plain messages, cuts the current display short and
  // queues the text; the oldest queued message shows at once.
  void AddMessage(void* owner, const TELocalizedString& text);
  // Empties the queue (display time and closing untouched).
  void Clear();

  void SetCloseRequest(CloseRequest request) { closeRequest_ = request; }
  // The pop-up time in seconds; negative (the default): the game-play
  // settings' "QuestHUDPopup Duration".
  void SetPopupSeconds(float seconds) { popupSeconds_ = seconds; }

  int64_t GetDisplayTimeLeft() const { return timeLeft_; }
  bool IsClosing() const { return closing_; }
  int32_t GetQueuedCount() const { return static_cast<int32_t>(kinds_.size()); }
  // The kind and text on display (kind 0 before the first).
  int32_t GetShownKind() const { return shownKind_; }
  const TELocalizedString& GetShownText() const { return shownText_; }
  TintMemo* GetMemo() const { return memo_; }
  TintComponent* GetIcon(int32_t index) const { return index >= 1 && index <= 6 ? icons_[index - 1] : nullptr; }

  // The text the client last handed over (its own message-area record).
  std::string text;

 private:
  void ShowNext();
  int64_t PopupTime() const;
  void ClearComponents();

  TintMemo* memo_ = nullptr;  // components: not counted, the root holds them
  TintComponent* icons_[6] = {};
  void* owner_ = nullptr;
  CloseRequest closeRequest_ = nullptr;
  int64_t timeLeft_ = 0;
  std::vector<TELocalizedString> texts_;
  std::vector<int32_t> kinds_;
  bool closing_ = false;
  float popupSeconds_ = -1.0f;
  int32_t shownKind_ = 0;
  TELocalizedString shownText_;
};

// The tutorial message of the HUD ("TutMsgPnl", "P2TutMsgPnl" ... for the
// split-screen players), fed by the tutorial manager.
class TTutMessageWindow : public THUDWindow {
  TE_CLASS_INFO(TTutMessageWindow, THUDWindow, 0x46801a)

 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // While shown the height follows the memo's rows: a memo lays its text
  // out into rows only once its font is there, which a panel never drawn
  // yet lacks when its first text is set.
  void Update(int64_t now, int64_t elapsed) override;
  // The text as the memo's only line, then the height fit.
  void SetText(const TELocalizedString& text);
  const TELocalizedString& GetText() const { return text_; }
  TintMemo* GetMemo() const { return memo_; }
  int32_t textSets = 0;

 private:
  TintMemo* memo_ = nullptr;
  TELocalizedString text_;
};

// The transition text ("TranstionMsgPnl", so spelled in the interface data):
// its owner writes the memo.
class TTransitionMessageWindow : public TWindow {
 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  TintMemo* GetMemo() const { return memo_; }

  // The owner's record: the text it shows and its fade.
  std::string text;
  float opacity = 0.0f;
  bool fadingIn = false;

 private:
  TintMemo* memo_ = nullptr;
};

// The minion information line ("MinionInfoPnl" with "InfoMemo").
class TMinionInfoWindow : public TWindow {
  TE_CLASS_INFO(TMinionInfoWindow, TWindow, 0x46802a)

 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;
  // The line as the memo's only line.
  void SetLine(const TELocalizedString& line);
  // The minion's line, "name screen-name (level)": its colour's name with
  // the name number, its current appearance's "Screen Name" and "Minion
  // Level"; the name alone when its resource has no such appearance.
  void SetMinion(TMinionI* image, int32_t nameNumber);
  static TELocalizedString MinionLine(const TMinionI& image, int32_t nameNumber);
  TintMemo* GetMemo() const { return memo_; }

  // The owner's record: the minion image shown, or none, its name number,
  // and the fade.
  TERef minion;
  int32_t nameNumber = 0;
  float opacity = 0.0f;

 private:
  TintMemo* memo_ = nullptr;
};
