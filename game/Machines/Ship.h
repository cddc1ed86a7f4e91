// Ships as far as the world steps them: each tick's update with the step in
// seconds.
#pragma once
#include "game/Entity/LocalEntity.h"

class TShipOE : public TLocalEntity {
  TE_CLASS_INFO(TShipOE, TLocalEntity, 0x46BC8D)

 public:
  TShipOE() = default;

  // The ship's step; here it only keeps the time it was given.
  virtual void UpdateShip(float seconds) {
    ++updates;
    lastStep = seconds;
  }

  int32_t updates = 0;
  float lastStep = 0.0f;
};

void RegisterShipClasses();
