// Small windows of play: a timed text message that fades out, the saving
// notice kept up for a minimum time, a split-screen player's match score
// line against the leader, and the victory or defeat of a match's end. They
// read the player images and never change the game. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/EStrings.h"
#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/Window.h"

class TKZImageSelection;
class TPlayerI;
class TintLabel;
class TintMemo;

// "MsgPnl" with its "MsgMemo": the text for a few seconds, opaque until
// the last one, which fades it out.
class TMessageWindow : public TWindow {
  TE_CLASS_INFO(TMessageWindow, TWindow, 0x468008)

 public:
  static constexpr int64_t kDefaultTime = 3000000;
  static constexpr int64_t kFadeTime = 1000000;

  // Without "MsgPnl" the window binds with no root. 0.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Hides once the display time has run out.
  void Update(int64_t now, int64_t elapsed) override;
  // Seconds of 0 or less: 3 s. A new text restarts the time and the fade.
  void ShowText(const TELocalizedString& text, float seconds);
  int64_t GetRemaining() const { return remaining_; }
  TintMemo* GetMemo() const { return memo_; }

 private:
  TintMemo* memo_ = nullptr;  // not counted
  int64_t remaining_ = -1;
};

// The saving notice: a hide asked for waits until the notice has been up
// for its minimum time.
class TSaveMessageWindow : public TWindow {
  TE_CLASS_INFO(TSaveMessageWindow, TWindow, 0x46801e)

 public:
  // -1 without "SaveMessagePnl"; else it and its "SaveMemo".
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Shown now; a hide asked before is forgotten.
  void Show() override;
  // Asks for the hide.
  void Hide() override;
  // Hides once asked to and up for the minimum time (on the show's clock).
  void Update(int64_t now, int64_t elapsed) override;
  // The notice's text key (shown in the memo when bound) and its minimum
  // time in seconds.
  void Setup(const char* key, float seconds);
  // The clock of the show times; null: the performance counter's.
  using Clock = int64_t (*)();
  void SetClock(Clock clock) { clock_ = clock; }
  bool IsHideRequested() const { return hideRequested_ != 0; }

  std::string textKey;
  float displaySeconds = 0.0f;
  int32_t shows = 0;
  // The content packs a refused load missed (the save game manager's).
  TEStringList missingPacks;

 private:
  int64_t Now() const;
  void FillMemo();

  TintMemo* memo_ = nullptr;  // not counted
  int64_t shownAt_ = 0;
  uint8_t hideRequested_ = 1;
  Clock clock_ = nullptr;
};

// The match's players and the local one, as the score and end-game windows
// read them.
struct TMatchPlayers {
  // Emptied and filled from the client's player list.
  void Rebuild();
  // The value a mode compares: gold in mode 2, the match score otherwise.
  static int32_t Value(const TPlayerI* player, int32_t mode);

  std::vector<TPlayerI*> players;            // not counted
  TPlayerI* local = nullptr;                 // not counted
  const TKZImageSelection* list = nullptr;   // the client's; not counted
  int32_t gameMode = 0;
};

// "MultiPlayerScorePanel" with its "ScoreLabel": the mode's value against
// the leader's, "Gold: 120 (-30)".
class TMultiplayerScoreWindow : public THUDWindow, public TMatchPlayers {
  TE_CLASS_INFO(TMultiplayerScoreWindow, THUDWindow, 0x46801d)

 public:
  // -1 (hidden) without the panel.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Update(int64_t now, int64_t elapsed) override;
  // The label at three quarters in split screen.
  void SetSplitScreenMode(int32_t mode) override;
  TintLabel* GetLabel() const { return label_; }

 private:
  TintLabel* label_ = nullptr;  // not counted
};

// "VictoryDefeatPanel" with "Victory" and "Defeat".
class TEndGameWindow : public THUDWindow, public TMatchPlayers {
  TE_CLASS_INFO(TEndGameWindow, THUDWindow, 0x468029)

 public:
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void SetSplitScreenMode(int32_t mode) override;
  // Modes 2 (gold) and 3 (score): the best player wins, a tie with the local
  // player counting for him; modes 1 and 4: won when the level script ended
  // the match; other modes: lost.
  bool IsVictory() const;
  // Shows victory or defeat.
  void ShowResult();
  // The end of the match: shown with its result, once until hidden.
  void Open();
  void Hide() override;
  // One of the two results is up.
  bool IsResultShown() const;

  // Set when the level script ended the match.
  bool matchEndedByScript = false;
  int32_t opens = 0;

 private:
  TintComponent* victory_ = nullptr;  // not counted
  TintComponent* defeat_ = nullptr;
  bool opened_ = false;
};
