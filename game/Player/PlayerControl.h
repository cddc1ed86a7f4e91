// The player's control as far as target priorities and the control
// direction frame read it so far: the focus target and whether the player
// has locked on it, the camera state the player's view reports and the
// control settings.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZPlayerControl.h"

class TControlRS;

class TPlayerControl : public TKZPlayerControl {
  TE_CLASS_INFO(TPlayerControl, TKZPlayerControl, 0x46006c)

 public:
  TPlayerControl() = default;

  // Whether the control holds a lock on the entity.
  bool HasLockOn(const TKZEntity* entity) const { return focusLocked && entity && focusTarget.Get() == entity; }

  TERef focusTarget;        // the lock object, or none
  uint8_t focusLocked = 0;  // the lock flag
  // The camera the player looks through: its forward and up axes, valid once
  // the view has reported them.
  struct CameraState {
    bool valid = false;
    TEVector3 forward = {0.0f, 0.0f, 1.0f};
    TEVector3 up = {0.0f, 1.0f, 0.0f};
  } camera;
  const TControlRS* controlSettings = nullptr;  // the system pack's; not counted
};
