// The game client's HUD group: the eight HUD windows, shown and faded
// together around menus, tower windows, cut-scenes and trail cameras, with a
// hold flag that keeps the HUD hidden until a forced show.
#pragma once
#include <cstdint>
#include <string>

#include "game/Menus/GameWindows.h"

class TPlayerI;

// The player information window and the other plain HUD windows.
class THudWindow : public TGameWindow {
 public:
  TPlayerI* image = nullptr;
  int32_t gameMode = 0;
  int32_t updates = 0;
};

class TGameChatInputWindow : public TGameWindow {
 public:
  std::string text;
};

class THudWindows {
 public:
  // At a current location of kind 1, 3, 5 or 6 nothing fades in; else, when
  // not held or when forced, the hold clears and the group fades in. The
  // chat output shows in every case.
  void Show(int32_t locationKind, float seconds, bool force);
  // The minion and information windows; with a game mode the timer (modes 1
  // and 4, or while a timer runs), the score and the end-game windows.
  void FadeIn(float seconds);
  // Every HUD window fades out; the minion window's parts and the chat input
  // hide.
  void FadeOut(float seconds);
  // Fades the console actions window (the minion menu) out over 0.5 s.
  void CloseMinionMenu() { consoleActions.FadeOut(0.5f); }
  // Each window gets the image (the minion window kind 0xFFFF, variant 0);
  // null unbinds.
  void Bind(TPlayerI* image);

  TMinionWindow minion;
  TConsoleActionsWindow consoleActions;
  THudWindow info;
  THudWindow timer;
  THudWindow score;
  TEndGameWindow endGame;
  TGameChatInputWindow chatInput;
  TGameWindow chatOutput;
  bool shown = false;
  int32_t gameMode = 0;
  uint8_t hold = 0;
  int32_t timerCount = 0;  // running timers (the scene's)
  TPlayerI* image = nullptr;
};
