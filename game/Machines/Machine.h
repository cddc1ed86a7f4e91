// Machines that minions operate and the Vorthane controls, as far as their
// crews read them: the machine base and the catapult family with its state.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZNodeManager.h"

// A machine as its crews see it: crew attach points, where crews board it
// and jump off it, and whether it may be steered or let a crew member go.
class TMachineOE : public TLocalEntity {
  TE_CLASS_INFO(TMachineOE, TLocalEntity, 0x4600ef)

 public:
  // What it offers its player's minions while active: the control-machine
  // task's kind.
  static constexpr int32_t kInteractionControl = 34;
  static constexpr int32_t kCrewColour = 9;
  // The state flag set while every crew place is taken.
  static constexpr uint32_t kStateCrewFull = 0x2;

  TMachineOE() = default;
  ~TMachineOE() override { crew.Unbind(); }

  TEObject* GetAttachTrackerParent() override { return &crew; }
  int32_t BindCrewPoints(TAttachTrackerR* resource);
  int32_t ListInteractions(TEIntList* list) override;
  // Whether the player may steer it now.
  virtual bool IsSteerable() { return steerable != 0; }
  // Whether a crew member may leave now; machines other than ships always
  // allow it.
  virtual bool MayReleaseCrew() { return true; }
  bool IsCrewFull() const { return (stateFlags & kStateCrewFull) != 0; }

  // Places a boarding crew walks to (any of them will do), and the nodes a
  // leaving crew member may jump to.
  std::vector<TEVector3> boardingTargets;
  std::vector<TKZNode> exitNodes;
  uint8_t steerable = 0;
  uint32_t stateFlags = 0;
  TAttachTrackerParentE crew;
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
