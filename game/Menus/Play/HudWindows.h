// The game client's HUD group: the eight HUD windows, shown and faded
// together around menus, tower windows, cut-scenes and trail cameras, with a
// hold flag that keeps the HUD hidden until a forced show.
#pragma once
#include <cstdint>
#include <string>

#include "game/Menus/Play/ChatWindows.h"
#include "game/Menus/Play/GameWindows.h"
#include "game/Menus/Play/VorthaneInfoWindow.h"

class TKZClient;
class TPlayerI;
class TWindowManager;

// The player information window is in game/Menus/Play/VorthaneInfoWindow.h.
// The match score and end-game windows are in game/Menus/Play/NoticeWindows.h.

// The chat windows are in game/Menus/Play/ChatWindows.h.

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
  // the information window its links and the player's values. Null
  // unbinds.
  void Bind(TPlayerI* image, TKZClient* client = nullptr);
  // The windows drawn from the interface join the manager (null: leave it),
  // which binds and updates them every frame.
  void AttachTo(TWindowManager* manager);

  TMinionWindow minion;
  TConsoleActionsWindow consoleActions;
  TVorthaneInfoWindow info;
  TInGameTimerWindow timer;
  TMultiplayerScoreWindow score;
  TEndGameWindow endGame;
  TGameChatInputWindow chatInput;
  TGameChatOutputWindow chatOutput;
  bool shown = false;
  int32_t gameMode = 0;
  uint8_t hold = 0;
  int32_t timerCount = 0;  // running timers (the scene's)
  TPlayerI* image = nullptr;
};
