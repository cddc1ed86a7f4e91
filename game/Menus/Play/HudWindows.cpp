/*
 * Passes fades, links and the game mode on to the separate HUD windows, so that callers drive them
 * as one.
 */
#include "game/Menus/Play/HudWindows.h"

void THudWindows::Show(int32_t locationKind, float seconds, bool force) {
  const bool noHud = locationKind == 1 || locationKind == 3 || locationKind == 5 || locationKind == 6;
  // A hold keeps the HUD back until a forced call, which also clears it. The location kinds
  // excluded above win even over force.
  if (!noHud && (!hold || force)) {
    hold = 0;
    FadeIn(seconds);
    shown = true;
  }
  if (!chatOutput.IsShown()) chatOutput.Show();
}

void THudWindows::FadeIn(float seconds) {
  minion.FadeIn(seconds);
  info.FadeIn(seconds);
  // Mode 0 stops here, so the timer stays out even when timerCount is above 0.
  if (gameMode == 0) return;
  if (gameMode == 1 || gameMode == 4 || timerCount > 0) timer.FadeIn(seconds);
  score.gameMode = endGame.gameMode = gameMode;
  score.FadeIn(seconds);
  endGame.FadeIn(seconds);
}

void THudWindows::FadeOut(float seconds) {
  minion.FadeOut(seconds);
  consoleActions.FadeOut(seconds);
  info.FadeOut(seconds);
  timer.FadeOut(seconds);
  score.FadeOut(seconds);
  endGame.FadeOut(seconds);
  chatInput.Hide();
}

void THudWindows::AttachTo(TWindowManager* manager) {
  minion.AttachTo(manager);
  info.AttachTo(manager);
  // The manager binds the chat's panels and ages its lines.
  chatInput.AttachTo(manager);
  chatOutput.AttachTo(manager);
}

void THudWindows::Bind(TPlayerI* bound, TKZClient* client) {
  image = bound;
  score.local = endGame.local = bound;
  // Without a player the client link is dropped too, so the two are set or cleared together.
  info.SetLinks(bound ? client : nullptr, bound);
  if (bound) info.ResetFromPlayer();
  minion.SetImage(bound);
  minion.SelectMinions(TMinionWindow::kAll, 0);
}
