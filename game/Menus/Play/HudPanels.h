// What the HUD windows do to their pop-up panels and gauges: place, glide,
// pop up and cross-fade, on the toolkit's timed effects. Main thread only.
#pragma once
#include <cstdint>

#include "ui/Widgets/Component.h"

class TintControl;

namespace hud_panels {

// The direct child of that name when it is of the kind, else null (not
// reported).
template <class T>
T* ChildOfKind(TintComponent* parent, const char* name) {
  TintComponent* found = parent ? parent->FindChild(name) : nullptr;
  return found && found->IsKindOf(T::kClassId) ? static_cast<T*>(found) : nullptr;
}

// The control kind of the component, or null.
TintControl* AsControl(TintComponent* component);
// The panel stops any glide and stands at y.
void PlaceAt(TintComponent* panel, int32_t y);
// The panel stands at y at once but is drawn from where it was, gliding
// there over the duration.
void GlideTo(TintComponent* panel, int32_t y, int64_t duration);
// A pop-up begins: opaque with its children, drawn at the root's order plus
// the offset, fading out over `fade` after `delay`, and visible when the
// root is.
void StartPopup(TintComponent* panel, TintComponent* root, int32_t orderOffset, int64_t fade, int64_t delay);
// From the current opacity over what is left of one second (in), or over
// the opacity times one second (out).
void FadeIn(TintComponent* component);
void FadeOut(TintComponent* component);

}  // namespace hud_panels
