// A running fade or slide of a control, advanced by the widget manager each
// frame: 0 fade in (alpha from start to end), 1 fade out (alpha from end back
// to start, hiding the control when start is 0), 2 slide (the control's top
// offset from start to end).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TintComponent;

class TintEffect : public TEObject {
  TE_CLASS_INFO(TintEffect, TEObject, 0x710027)

 public:
  static constexpr int32_t kFadeIn = 0;
  static constexpr int32_t kFadeOut = 1;
  static constexpr int32_t kSlide = 2;

  // A new effect, every field zero, into `out`.
  static void Create(TERef& out);

  int32_t kind = 0;
  int64_t delay = 0;
  int64_t elapsed = 0;
  int64_t duration = 0;
  float start = 0.0f;
  float end = 0.0f;
  uint8_t held = 0;
  TintComponent* target = nullptr;  // not counted
};

class TintEffectList : public TEObjectList {
  TE_CLASS_INFO(TintEffectList, TEObjectList, 0x710028)

 public:
  TintEffect* At(int32_t index) const { return static_cast<TintEffect*>(GetItem(index)); }
};

// Advances every effect of the list by the frame time; an effect that ends is
// removed. Effects marked held are skipped, effects of an unknown kind never
// end.
void RunEffects(TintEffectList* effects, int64_t frameTime);
