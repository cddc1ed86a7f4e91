// The screen fade record: the display's fade, which the game states drive,
// and the client scene's cut-scene fade share its layout. Level 1.0 is fully
// faded.
#pragma once
#include <cstdint>

struct TScreenFade {
  // The longest step the scene's fade takes in one update (seconds), so a
  // long frame does not swallow a cut-scene fade.
  static constexpr float kMaxSceneStep = 0.06666667f;

  bool active = false;
  float duration = 0.0f;    // seconds
  float remaining = 0.0f;   // seconds
  uint32_t startColour = 0xFFFFFF;
  uint32_t targetColour = 0xFFFFFF;
  float startLevel = 0.0f;
  float targetLevel = 0.0f;
  uint32_t colour = 0xFFFFFF;
  float level = 0.0f;
  float defaultFadeIn = 1.0f;
  float defaultFadeOut = 1.0f;
  float defaultDuration = 1.0f;  // the scene's fades without values

  // --- The display's fade ---------------------------------------------------------
  // Starts a fade from the current colour and level.
  void Start(float seconds, uint32_t toColour, float toLevel);
  // Moves the fade on by `seconds`, however long; the last step lands on
  // the target.
  void Advance(float seconds);

  // --- The scene's fade -----------------------------------------------------------
  // Towards level 1.0 (out) or 0.0 (in) from the current values.
  void StartFadeOut(float seconds, uint32_t toColour);
  void StartFadeIn(float seconds, uint32_t toColour);
  // Time left drops by the elapsed seconds, at most kMaxSceneStep; the level
  // moves with the share of time left, the colour is the target's at once.
  void UpdateFade(float seconds);
};

// Each byte moved from `from` towards `to` by t (0..1), rounded.
uint32_t LerpColour(uint32_t from, uint32_t to, float t);
