/*
 * Moves a colour and a level from a start pair to a target pair, by two routes over the same
 * fields. Start and Advance blend the colour along with the level and take the full elapsed time,
 * while StartFadeOut or StartFadeIn with UpdateFade take the target colour at the first update and
 * cap each step. A starting call copies the current values as its start, so a fade begun during
 * another carries on from there without a jump.
 */
#include "game/App/Display/ScreenFade.h"

uint32_t LerpColour(uint32_t from, uint32_t to, float t) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift <= 24; shift += 8) {
    const float a = static_cast<float>((from >> shift) & 0xFF);
    const float b = static_cast<float>((to >> shift) & 0xFF);
    int32_t v = static_cast<int32_t>(a + (b - a) * t + 0.5f);
    // A t outside 0..1 can push v past a byte; unclamped, it would spill into the neighbouring
    // channels.
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

void TScreenFade::Start(float seconds, uint32_t toColour, float toLevel) {
  startColour = colour;
  startLevel = level;
  targetColour = toColour;
  targetLevel = toLevel;
  duration = seconds;
  remaining = seconds;
  active = true;
  // A zero, negative or NaN length lands on the target within this call, so no later Advance is
  // needed.
  if (!(seconds > 0.0f)) Advance(0.0f);
}

void TScreenFade::Advance(float seconds) {
  if (!active) return;
  remaining -= seconds;
  if (!(remaining > 0.0f) || !(duration > 0.0f)) {
    remaining = 0.0f;
    colour = targetColour;
    level = targetLevel;
    active = false;
    return;
  }
  const float t = 1.0f - remaining / duration;
  level = startLevel + (targetLevel - startLevel) * t;
  colour = LerpColour(startColour, targetColour, t);
}

namespace {

void StartSceneFade(TScreenFade& fade, float seconds, uint32_t toColour, float toLevel) {
  fade.duration = seconds;
  fade.remaining = seconds;
  fade.targetColour = toColour;
  fade.targetLevel = toLevel;
  fade.startLevel = fade.level;
  fade.startColour = fade.colour;
  fade.active = true;
}

}  // namespace

void TScreenFade::StartFadeOut(float seconds, uint32_t toColour) { StartSceneFade(*this, seconds, toColour, 1.0f); }

void TScreenFade::StartFadeIn(float seconds, uint32_t toColour) { StartSceneFade(*this, seconds, toColour, 0.0f); }

void TScreenFade::UpdateFade(float seconds) {
  if (!active) return;
  float step = seconds < kMaxSceneStep ? seconds : kMaxSceneStep;
  if (!(step > 0.0f)) step = 0.0f;  // a negative or NaN frame does not turn the fade back
  remaining -= step;
  if (!(remaining > 0.0f)) {
    remaining = 0.0f;
    active = false;
  }
  float r = duration > 0.0f ? remaining / duration : 0.0f;
  if (r > 1.0f) r = 1.0f;
  level = (1.0f - r) * targetLevel + r * startLevel;
  colour = targetColour;
}
