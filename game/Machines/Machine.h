// Machines that minions operate and the Vorthane controls, as far as their
// crews read them: the machine base and the catapult family with its state.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZNodeManager.h"

class TKZClientCommand;
class TMachineOE;

// What a machine asks of the player that uses it: to release its focus, to
// take the machine into its control with the seat, and to let it go. The
// player's control fills them at start-up.
struct TMachineControlCalls {
  void (*releaseFocus)(TKZEntity* player) = nullptr;
  void (*enterControl)(TKZEntity* player, TMachineOE* machine, int32_t seat) = nullptr;
  void (*leaveControl)(TKZEntity* player) = nullptr;
};
void SetMachineControlCalls(const TMachineControlCalls& calls);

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

  // ---- The player at the controls ----------------------------------------
  // The player starts using the machine: its focus is released, then its
  // control takes the machine with the seat. The player (not counted) is
  // the user until OnStop, which hands the control back.
  void OnStart(TKZEntity* player, int32_t seat);
  void OnStop();
  TKZEntity* GetUser() const { return user; }
  // The machine commands of the controlling player, in slot order: action
  // (41), toggle camera (53), move (43), rotation (44), cancel (42), use
  // (40), end use (45). True when the machine takes it. The plain machine
  // takes only cancel, which stops the player's use.
  virtual bool MachineAction(TKZClientCommand* command);
  virtual bool MachineToggleCamera(TKZClientCommand* command);
  virtual bool MachineMove(TKZClientCommand* command);
  virtual bool MachineRotation(TKZClientCommand* command);
  virtual bool MachineCancel(TKZClientCommand* command);
  virtual bool MachineUse(TKZClientCommand* command);
  virtual bool MachineEndUse(TKZClientCommand* command);
  // The camera profile the player's camera takes while it steers (an index
  // in the game's profile list, -1 none) and the blend time to it, in
  // seconds; the machine's resource sets them.
  int32_t cameraProfile = -1;
  float cameraProfileBlend = 0.0f;
  TKZEntity* user = nullptr;  // not counted: the player ends its use before it goes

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
