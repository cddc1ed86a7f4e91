/*
 * Works out a cocoon's scale from its bound victim and its durations from its resource on each
 * call, with a fallback when either is absent.
 */
#include "game/Objects/WebCocoon.h"

HRESULT TWebCocoonOR::CreateEntity(TERef& out) {
  TECreateObject<TWebCocoonOE>(out);
  return out ? S_OK : E_FAIL;
}

const TWebCocoonTimings* TWebCocoonOE::Timings() const {
  // The class id is checked before the cast, as a resource of another kind has no timings to point
  // at.
  return resource && resource->IsKindOf(TWebCocoonOR::kClassId) ? &static_cast<TWebCocoonOR*>(resource)->timings
                                                                 : nullptr;
}

float TWebCocoonOE::GetScale() {
  // A victim at scale 1.5 with a modifier of 2 gives 3.
  auto* bound = victim.As<TKZLocalEntity>();
  return bound ? bound->GetScale() * victimScaleModifier : TStateOE::GetScale();
}

void TWebCocoonOE::SetAnimState(int32_t state) {
  if (state < kWrap || state > kRelease) return;
  animState = state;
}

int64_t TWebCocoonOE::GetStateDuration() const {
  const TWebCocoonTimings* timings = Timings();
  // animState starts at -1, which would index before the array.
  if (!timings || animState < kWrap || animState > kRelease) return 0;
  return timings->stateDurations[animState];
}

int64_t TWebCocoonOE::GetReleaseAnimationLength() const {
  const TWebCocoonTimings* timings = Timings();
  return timings ? timings->releaseAnimationLength : 0;
}

void TWebCocoonOE::SetVictim(TKZLocalEntity* newVictim, float scaleModifier) {
  victim = newVictim;
  victimScaleModifier = newVictim ? scaleModifier : 1.0f;
}
