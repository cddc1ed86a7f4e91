// An effect resource whose effect is a plain timed effect: it joins any
// character's list beside the others, as many times as it is applied.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/EffectResources.h"

namespace testsupport {

class TimedEffectR : public TCEffectR {
  TE_CLASS_INFO(TimedEffectR, TCEffectR, 0x46b0fe)

 public:
  // The effect it names is made by class id: registered here, since a test
  // process may run no registration of the game's classes.
  TimedEffectR() { RegisterObjectClass<TCEffect>(); }
  uint32_t GetEffectClassId() const override { return 0x46b000; }  // TCEffect
};

}  // namespace testsupport
