/*
 * Steps the running fades and slides of a list by one frame's time. RunEffects walks the list and
 * removes each effect for which Advance returns true, while Advance uses up the delay first and
 * then turns elapsed time into an alpha or top offset on the target.
 */
#include "ui/Effect.h"

#include "ui/Widgets/Component.h"

void TintEffect::Create(TERef& out) { out.Adopt(new TintEffect); }

namespace {

// True when the effect has ended.
bool Advance(TintEffect* effect, int64_t frameTime) {
  TintComponent* target = effect->target;
  if (!target) return true;
  // A hidden target skips the delay and jumps to the end, so its final value is still applied.
  if (!target->IsVisible()) {
    effect->delay = 0;
    effect->elapsed = effect->duration;
  }
  int64_t run = frameTime;
  if (effect->delay > 0) {
    effect->delay -= frameTime;
    // With a delay of 30 and a frame of 50, delay becomes -20 and the effect runs for 20.
    if (effect->delay > 0) return false;
    // Only the part of the frame after the delay runs the effect.
    run = -effect->delay;
    effect->delay = 0;
  }
  if (effect->delay != 0) return false;
  effect->elapsed += run;
  const bool done = effect->elapsed >= effect->duration;
  const float t = effect->duration > 0 ? static_cast<float>(effect->elapsed) / static_cast<float>(effect->duration)
                                       : 1.0f;
  const float span = effect->end - effect->start;
  switch (effect->kind) {
    case TintEffect::kFadeIn:
      target->SetAlpha(done ? effect->end : effect->start + t * span);
      return done;
    case TintEffect::kFadeOut:
      if (!done) {
        target->SetAlpha(effect->start + (1.0f - t) * span);
        return false;
      }
      target->SetAlpha(effect->start);
      if (effect->start == 0.0f) target->SetVisible(false);
      return true;
    case TintEffect::kSlide:
      target->SetTopOffset(static_cast<int32_t>(done ? effect->end : effect->start + t * span));
      return done;
    default:
      return false;
  }
}

}  // namespace

void RunEffects(TintEffectList* effects, int64_t frameTime) {
  if (!effects) return;
  for (int32_t i = 0; i < effects->GetCount();) {
    TintEffect* effect = effects->At(i);
    if (!effect || effect->held) {
      ++i;
      continue;
    }
    // Holds the effect while Advance uses it and RemoveAt takes it off the list.
    TERef hold(effect);
    if (Advance(effect, frameTime)) effects->RemoveAt(i);  // the next effect moves up
    else ++i;
  }
}
