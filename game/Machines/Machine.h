// Machines that minions operate and the Vorthane controls, as far as their
// crews read them: the machine base and the catapult family with its state.
#pragma once
#include <cstdint>

#include "game/Entity/LocalEntity.h"

class TMachineOE : public TLocalEntity {
  TE_CLASS_INFO(TMachineOE, TLocalEntity, 0x4600ef)
};

// Catapults and ballistas. The crews follow the machine's state.
class TBaseCatapultOE : public TMachineOE {
  TE_CLASS_INFO(TBaseCatapultOE, TMachineOE, 0x463102)

 public:
  // ---- Machine state, read by the crew actions -----------------------------
  static constexpr int32_t kStateShooting = 5;
  static constexpr int32_t kStateReloading = 6;
  int32_t machineState = 0;
};

class TCatapultOE : public TBaseCatapultOE {
  TE_CLASS_INFO(TCatapultOE, TBaseCatapultOE, 0x463076)
};

class TBallistaOE : public TBaseCatapultOE {
  TE_CLASS_INFO(TBallistaOE, TBaseCatapultOE, 0x463104)
};

// Registers the machine base and the catapult family.
void RegisterMachineClasses();
