/*
 * Moves and fades HUD panels through the toolkit's timed effects. Effects need a control, so
 * functions pass the component through AsControl first; one of another kind just jumps into place
 * or switches its visibility, and null is ignored.
 */
#include "game/Menus/Play/HudPanels.h"

#include "ui/Effect.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Control.h"

namespace hud_panels {

TintControl* AsControl(TintComponent* component) {
  return component && component->IsKindOf(TintControl::kClassId) ? static_cast<TintControl*>(component) : nullptr;
}

void PlaceAt(TintComponent* panel, int32_t y) {
  if (!panel) return;
  if (TintManager* manager = panel->GetManager()) manager->RemoveEffects(panel, TintEffect::kSlide);
  panel->SetTopOffset(0);
  panel->SetTop(y);
}

void GlideTo(TintComponent* panel, int32_t y, int64_t duration) {
  if (!panel) return;
  TintControl* control = AsControl(panel);
  // Read before PlaceAt clears the offset, so a glide begun during another continues from where
  // the panel is drawn. With top 100, offset 20 and y 50, from is 120 and the offset runs from 70
  // down to 0.
  const int32_t from = panel->GetTop() + (control ? control->alTopOffset : 0);
  PlaceAt(panel, y);
  if (!control) return;
  control->SetTopOffset(from - y);
  control->SlideTopOffset(from - y, 0, duration);
}

void StartPopup(TintComponent* panel, TintComponent* root, int32_t orderOffset, int64_t fade, int64_t delay) {
  if (!panel) return;
  if (TintControl* control = AsControl(panel)) {
    control->SetOpacity(1.0f);
    if (root) control->SetPriority(root->GetPriority() + orderOffset);
    if (control->GetManager()) control->FadeOut(0.0f, 1.0f, fade, delay);
  }
  if (root && root->IsVisible()) panel->SetVisible(true);
}

void FadeIn(TintComponent* component) {
  if (TintControl* control = AsControl(component)) {
    // Starting from the current opacity avoids a jump when a fade is interrupted: at 0.25 the
    // remaining fade lasts 750000 microseconds.
    const float opacity = control->GetAlpha();
    control->FadeIn(opacity, static_cast<int64_t>((1.0f - opacity) * 1000000.0f));
  } else if (component) {
    component->SetVisible(true);
  }
}

void FadeOut(TintComponent* component) {
  if (TintControl* control = AsControl(component)) {
    const float opacity = control->GetAlpha();
    control->FadeOut(0.0f, opacity, static_cast<int64_t>(opacity * 1000000.0f), 0);
  } else if (component) {
    component->SetVisible(false);
  }
}

}  // namespace hud_panels
