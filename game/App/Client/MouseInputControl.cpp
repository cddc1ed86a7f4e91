/*
 * Turns key, button and mouse input into client commands and camera motion. Key and button events
 * pass through the binding table to HandleAction, which either sends a command at once or changes
 * held flags and timers. Update then applies the mouse movement to the camera or the sweep, picks
 * the mouse mode and runs the tap timers, and SendContinuousCommands sends what the held state
 * amounts to as move, aim and sweep commands. Attach and Detach must be paired, because one keeps
 * camera settings that the other restores.
 */
#include "game/App/Client/MouseInputControl.h"

#include <algorithm>
#include <cmath>

#include "game/App/Client/Client.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ManualCameras.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/System/ControlSettings.h"
#include "input/InputDevice.h"
#include "kz/Entity/KZImage.h"

namespace {

// While a task of one of these three classes has the focus, Update keeps the player out of target
// mode and sets taskSteering; a task of another class switches to target mode.
constexpr uint32_t kGuardTaskClassId = 0x469011;
constexpr uint32_t kPushTaskClassId = 0x46900f;
constexpr uint32_t kTransportTaskClassId = 0x46901d;

// A coordinate that is infinite or not a number marks the position as not set.
bool MouseInputControlIsSet(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

TMouseInputControl::TMouseInputControl() {
  // Unbound entries hold -1. HandleAction drops every number below 1, so neither -1 nor action 0
  // has an effect.
  std::fill(std::begin(bindings), std::end(bindings), -1);
  const struct {
    int32_t key;
    int32_t action;
  } keys[] = {{162, 0}, {'W', 1}, {'A', 2}, {'S', 3},  {'D', 4},  {' ', 5},  {'1', 6},  {'2', 7},
              {'3', 8}, {'4', 9}, {192, 10}, {160, 25}, {20, 26}, {'Q', 27}, {164, 28}, {'F', 35},
              {'Z', 36}, {'C', 37}};
  // Keys index the table directly: 'W' is 87, so bindings[87] becomes 1.
  for (const auto& entry : keys) bindings[entry.key] = entry.action;
  // Control codes sit behind the key entries: code 3 is found at index 258.
  bindings[kKeyEntries + kCodeMouseWheelBack] = 11;
  bindings[kKeyEntries + kCodeMouseWheelForward] = 12;
  bindings[kKeyEntries + kCodeMouseButton1] = 29;
  bindings[kKeyEntries + kCodeMouseButton1 + 2] = 30;
  bindings[kKeyEntries + kCodeMouseButton1 + 1] = 31;
}

int32_t TMouseInputControl::ActionOfKey(int32_t key) const {
  return key >= 0 && key < kKeyEntries ? bindings[key] : -1;
}

int32_t TMouseInputControl::ActionOfCode(int32_t code) const {
  // The range is tested before the offset is added, so a negative code cannot land among the key
  // entries.
  return code >= 0 && code < kCodeEntries ? bindings[kKeyEntries + code] : -1;
}

TEVector2 TMouseInputControl::Movement() const {
  if (!mouse) return {0.0f, 0.0f};
  const TInputStick& movement = mouse->Movement();
  return {movement.x, movement.y};
}

TEVector2 TMouseInputControl::KeyDirection() const {
  // Opposite keys cancel out, and forward is negative y. Forward alone gives (0, -1); forward with
  // right gives (1, -1), normalised to about (0.71, -0.71).
  TEVector2 direction = {static_cast<float>((right ? 1 : 0) - (left ? 1 : 0)),
                         static_cast<float>((backward ? 1 : 0) - (forward ? 1 : 0))};
  Vector2Normalize(&direction);
  return direction;
}

// ---------------------------------------------------------------------------

void TMouseInputControl::Attach(TKZClient* owner) {
  TInputControl::Attach(owner);
  lockHeld = lockToggled = 0;
  sweepDirection = {0.0f, 0.0f};
  sendTimer = callBackTimer = 0.0f;
  endSendPending = endCallBackPending = 0;
  sweepBySend = sweepByRecall = 0;
  taskSteering = 0;
  selectionVariant = 0;
  if (TManualCamera* manual = GetManualCamera()) {
    // The old rate has to be read before it is overwritten, since Detach puts it back. A second
    // Attach without a Detach would keep this control's own rate instead.
    keptFollowRate = manual->followRate;
    manual->followRate = manualFollowRate;
    manual->orientationRamp = 1;
    manual->positionRamp = manualPositionRamp;
    manual->zoomInputEnabled = manualZoomEnabled;
  }
  // The rail camera stays off for as long as this control is attached; Detach allows it again and
  // returns to it if the rail mode flag is set.
  if (TCameraManager* cameras = GetCameraManager(); cameras && cameras->IsRailAllowed()) {
    cameras->SetRailAllowed(false);
    cameras->StopRail(0.0f);
  }
  SendInputDeviceType(0);
  SendEnableTriggerStrafe(0);
}

void TMouseInputControl::Detach() {
  // A tap sends its begin at once and leaves its end to the next Update. Detaching in between has
  // to send that end here, or the send or recall would stay open.
  if (endSendPending) EndSendMinions();
  if (endCallBackPending) EndCallBack();
  endSendPending = endCallBackPending = 0;
  if (TManualCamera* manual = GetManualCamera()) {
    manual->zoomInputEnabled = 1;
    manual->followRate = keptFollowRate;
    manual->orientationRamp = 0;
    manual->positionRamp = 0;
  }
  if (TCameraManager* cameras = GetCameraManager()) {
    cameras->LeaveManual();
    cameras->SetRailAllowed(true);
    if (cameras->GetModeFlags() & TCameraManager::kModeRail)
      cameras->SwitchTo(static_cast<TCamera*>(cameras->GetRailCamera()), 0.0f);
  }
  SendInputDeviceType(1);
  SendEnableTriggerStrafe(1);
  TInputControl::Detach();
}

void TMouseInputControl::OnKeyDown(int32_t key, int32_t modifiers) {
  TInputControl::OnKeyDown(key, modifiers);
  HandleAction(ActionOfKey(key), true);
}

void TMouseInputControl::OnKeyUp(int32_t key, int32_t) { HandleAction(ActionOfKey(key), false); }
void TMouseInputControl::OnButtonDown(int32_t code) { HandleAction(ActionOfCode(code), true); }
void TMouseInputControl::OnButtonUp(int32_t code) { HandleAction(ActionOfCode(code), false); }

void TMouseInputControl::SetHighlightedObject(TEObject* object) {
  TInputControl::SetHighlightedObject(object);
  // Losing the highlighted object ends either kind of lock. The value 3 is what this class sends
  // wherever it releases a lock.
  if (highlighted || !(lockHeld || lockToggled)) return;
  lockHeld = lockToggled = 0;
  SendLockTarget(3);
}

void TMouseInputControl::SetControlMode(int32_t mode) {
  controlMode = mode;
  if (mode == kModeMachine) sweepDirection = {0.0f, 0.0f};
  // SideKey ignores releases in aiming mode without a held lock, so a side key that was down on
  // entry would otherwise stay set.
  if (mode == kModeAiming) left = right = 0;
}

void TMouseInputControl::ResetInput() {
  TInputControl::ResetInput();
  mouseMode = kMouseLook;
  forward = backward = left = right = 0;
  cast = action = 0;
  // A held lock depends on its key and ends with the other held input; a toggled lock survives the
  // reset.
  if (lockHeld) {
    lockHeld = 0;
    SendLockTarget(3);
  }
}

// ---------------------------------------------------------------------------
// Actions.

void TMouseInputControl::ChooseKind(int32_t kind) {
  // Choosing the same kind again before the countdown runs out steps to the next variant. Another
  // kind, or a later press, starts again at variant 0.
  if (selectionCountdown > 0 && kind == selectedKind)
    NextSelectionVariant(kind);
  else
    selectionVariant = 0;
  const float delay = controlSettings ? controlSettings->keyboard.selectionResetDelay : 0.0f;
  // Seconds become microseconds, the unit of the frame duration that Update subtracts: 0.5 s gives
  // 500000. Without settings the countdown is 0, so a repeated press never steps the variant.
  selectionCountdown = static_cast<int64_t>(delay * 1000000.0f);
  SelectMinions(2, kind, selectionVariant);
}

void TMouseInputControl::EnterSweep() {
  mouseMode = kMouseSweep;
  // The sweep starts in the direction of the forward key, so it has a usable direction before the
  // mouse moves.
  sweepDirection = {0.0f, -1.0f};
}

// Both holders are cleared, so releasing action 30 ends the sweep even while send or recall is
// still down.
void TMouseInputControl::LeaveSweep() {
  sweepBySend = sweepByRecall = 0;
  taskSteering = 0;
  StopAimSound();
  mouseMode = kMouseLook;
}

void TMouseInputControl::SideKey(bool isLeft, bool pressed) {
  uint8_t& own = isLeft ? left : right;
  if (pressed) {
    // In aiming mode without a held lock a side key is a single selection step and leaves the held
    // flags alone, which is why its release is ignored below.
    if (controlMode == kModeAiming && !lockHeld) {
      SendAimSelect(isLeft ? 1 : 2);
      return;
    }
    own = 1;
  } else {
    if (controlMode == kModeAiming && !lockHeld) return;
    own = 0;
  }
  // After a release the key's own flag is 0, so this can only succeed on a press that finds the
  // other side key down. With both action and cast held, action wins.
  if (left && right) {
    if (action)
      SendSpinAttack();
    else if (cast)
      SendHaloSpell();
  }
}

void TMouseInputControl::SendPress() {
  if (controlMode == kModeMachine) {
    if (MachineInUse()) {
      SendPlain<TMachineUseCommand>();
      return;
    }
    if (mouseMode != kMouseLook) return;
    // Recall is down and still within its tap time, so the two buttons together become a sweep.
    // Clearing its timer keeps Update from beginning a recall. Only send is marked as holding this
    // sweep, so releasing send ends it even with recall still down.
    if (callBackTimer > 0.0f) {
      callBackTimer = 0.0f;
      sweepBySend = 1;
      EnterSweep();
    } else {
      sendTimer = tapDelay;
      SendPlain<TMachineActionCommand>();
    }
    return;
  }
  if (mouseMode == kMouseLook) {
    if (callBackTimer > 0.0f) {
      callBackTimer = 0.0f;
      sweepBySend = 1;
      EnterSweep();
    } else {
      sendTimer = tapDelay;
    }
  } else if (mouseMode == kMouseSweep) {
    sweepBySend = 1;
  }
}

void TMouseInputControl::SendRelease() {
  // During a sweep the release only gives up this button's hold; the sweep goes on while recall
  // still holds it.
  if (mouseMode == kMouseSweep) {
    sweepBySend = 0;
    if (!sweepByRecall) LeaveSweep();
    return;
  }
  if (controlMode == kModeMachine) {
    endSendPending = 1;
    sendTimer = 0.0f;
    SendPlain<TMachineEndUseCommand>();
    return;
  }
  // A timer at 0 means Update has already begun the send, so the release just ends it. Otherwise
  // this is a tap: with the 0.2 s delay, a release after 0.1 s begins the send now and leaves the
  // end to the next Update, so the two fall in different steps.
  if (sendTimer == 0.0f) {
    EndSendMinions();
  } else {
    sendTimer = 0.0f;
    BeginSendMinions();
    endSendPending = 1;
  }
}

void TMouseInputControl::RecallPress() {
  if (mouseMode == kMouseLook) {
    // Recall pressed during a send, whether still timing or already begun, turns it into a sweep.
    // Both buttons are marked, so this sweep lasts until both are released.
    if (sendTimer > 0.0f || sending) {
      sendTimer = 0.0f;
      sweepBySend = sweepByRecall = 1;
      EnterSweep();
      EndSendMinions();
    } else {
      callBackTimer = tapDelay;
      if (controlMode == kModeMachine && (machineUseState == 1 || machineUseState == 2))
        SendPlain<TMachineToggleCameraCommand>();
    }
  } else if (mouseMode == kMouseSweep) {
    sweepByRecall = 1;
  }
}

void TMouseInputControl::RecallRelease() {
  if (mouseMode == kMouseSweep) {
    sweepByRecall = 0;
    if (!sweepBySend) LeaveSweep();
    return;
  }
  // Mirrors SendRelease: a hold is ended here, while a tap begins now and ends in the next Update.
  if (callBackTimer == 0.0f) {
    EndCallBack();
  } else {
    callBackTimer = 0.0f;
    BeginCallBack();
    endCallBackPending = 1;
  }
}

void TMouseInputControl::CenterCamera() {
  TFollowCamera* follow = GetFollowCamera();
  TManualCamera* manual = GetManualCamera();
  if (!follow) return;
  if (mouseMode == kMouseLook && manual) follow->SetZoom(manual->s, manual->t);
  TPlayerI* image = GetPlayerImage();
  if (!image || !KnowsControlledCharacter()) return;
  TEVector2 facing = image->characterFacing;
  Vector2Normalize(&facing);
  // A zero facing gives no direction to turn to, so both cameras keep theirs.
  if (Vector2IsZero(facing)) return;
  follow->ForceDirection(facing);
  // In look mode the manual camera is the one CameraLook keeps active, so it has to be turned
  // along with the follow camera.
  if (mouseMode == kMouseLook && manual) {
    manual->direction = facing;
    manual->oneShotRamp = 1;
  }
}

void TMouseInputControl::HandleAction(int32_t number, bool pressed) {
  // Releases are dropped here as well, so a flag set before input was disabled stays set until
  // something else clears it, such as ResetInput.
  if (!inputEnabled || !client || !client->IsActive() || number < 1 || number > 37) return;
  switch (number) {
    case 1:
      forward = pressed ? 1 : 0;
      break;
    case 3:
      backward = pressed ? 1 : 0;
      break;
    case 2:
    case 4:
      SideKey(number == 2, pressed);
      break;
    case 5:
      if (!pressed) {
        action = 0;
        break;
      }
      action = 1;
      // SideKey makes the same test from its side, so the spin attack comes out whichever of the
      // three keys goes down last.
      if (left && right)
        SendSpinAttack();
      else if (controlMode == kModeMachine)
        SendPlain<TMachineCancelCommand>();
      else
        SendAction(TurnToHeading(KeyDirection()), 0);
      break;
    case 6:
    case 7:
    case 8:
    case 9:
      // Actions 6 to 9 become the single bits 1, 2, 4 and 8.
      if (pressed) ChooseKind(1 << (number - 6));
      break;
    case 10:
      if (pressed) ChooseKind(kKindAll);
      break;
    case 11:
    case 12:
      if (pressed) SelectMinions(number == 11 ? 1 : 0, 1, selectionVariant);
      break;
    case 25:
      if (pressed) {
        // The held lock replaces a toggled one, so releasing this key unlocks whatever was locked
        // before.
        lockToggled = 0;
        SendLockTarget(0);
        lockHeld = 1;
      } else {
        // The lock may already have been dropped by SetHighlightedObject or ResetInput; the test
        // avoids sending a second release.
        if (lockHeld) SendLockTarget(3);
        lockHeld = 0;
        // With the lock gone, SideKey no longer reacts to releases in aiming mode, so side keys
        // still down are cleared now.
        if (controlMode == kModeAiming) left = right = 0;
      }
      break;
    case 26:
      if (pressed) {
        SendLockTarget(lockToggled ? 3 : 0);
        // A lock that is being held passes to the toggle: with lockHeld cleared, letting go of the
        // hold key no longer releases it.
        lockHeld = 0;
        lockToggled = lockToggled ? 0 : 1;
      }
      break;
    case 27:
      if (pressed) SendSpawnFlag();
      break;
    case 28:
      if (pressed) {
        cast = 1;
        SendSkill();
        if (left && right) SendHaloSpell();
      } else {
        cast = 0;
        SendSkillCancel();
      }
      break;
    case 29:
      if (pressed)
        SendPress();
      else
        SendRelease();
      break;
    case 30:
      if (mouseMode == kMouseTarget) break;
      if (pressed)
        EnterSweep();
      else
        LeaveSweep();
      break;
    case 31:
      if (pressed)
        RecallPress();
      else
        RecallRelease();
      break;
    case 35:
      if (pressed) CenterCamera();
      break;
    case 36:
    case 37:
      if (pressed && (lockHeld || lockToggled)) SendLockTarget(number == 36 ? 1 : 2);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Frame.

void TMouseInputControl::LeaveManualForFollow() {
  TCameraManager* cameras = GetCameraManager();
  if (!cameras || cameras->GetActiveCamera() != static_cast<TCamera*>(cameras->GetManualCamera())) return;
  TManualCamera* manual = cameras->GetManualCamera();
  // The follow camera takes over the manual camera's values before the switch, while the manual
  // camera is still the active one.
  cameras->GetFollowCamera()->SetZoom(manual->s, manual->t);
  cameras->LeaveManual();
}

void TMouseInputControl::CameraLook() {
  TCameraManager* cameras = GetCameraManager();
  if (!cameras) return;
  TManualCamera* manual = cameras->GetManualCamera();
  if (cameras->GetActiveCamera() != static_cast<TCamera*>(manual)) cameras->EnterManual();
  const TEVector2 movement = Movement();
  // The gain comes before the dead zone, so the dead zone is measured in scaled units: a movement
  // of 10 counts as 3 with the default gain of 0.3.
  const TEVector2 look = Vector2ApplyDeadZone({movement.x * lookGain.x, movement.y * lookGain.y}, lookDeadZone);
  TClient* game = GetGameClient();
  manual->rotationInput = look.x;
  manual->zoomInput = (game && game->invertY) ? -look.y : look.y;
}

void TMouseInputControl::SweepLook(int64_t time) {
  LeaveManualForFollow();
  if (mouseMode != kMouseSweep) return;
  TEObject* object = highlighted.Get();
  // With a lock on an object other than a TRallyFlagOI, the sweep gives no aim feedback.
  if ((lockHeld || lockToggled) && object && !object->IsKindOfName("TRallyFlagOI")) return;
  const TEVector2 zoned = Vector2ApplyDeadZone(sweepDirection, sweepDeadZone);
  UpdateAimFeedback(time, std::sqrt(zoned.x * zoned.x + zoned.y * zoned.y));
}

void TMouseInputControl::TaskLook() {
  LeaveManualForFollow();
  TFollowCamera* follow = GetFollowCamera();
  TPlayerI* image = GetPlayerImage();
  if (!follow || !image) return;
  TEVector3 point = image->targetPosition;
  // Without a usable target position the highlighted object's own position is used. If that is not
  // available either, the camera's look-at point is left as it was.
  if (!MouseInputControlIsSet(point)) {
    TEObject* object = highlighted.Get();
    if (!object || !object->IsKindOf(TKZLocalImage::kClassId)) return;
    TKZLocalImage::Transform transform;
    float scale = 1.0f;
    static_cast<TKZLocalImage*>(object)->GetTransform(&transform, &scale);
    point = transform.position;
  }
  follow->SetLookAtPoint(point);
}

void TMouseInputControl::SweepSteering() {
  const TEVector2 movement = Movement();
  // The movement is added to the old direction, which acts as inertia. From (0, -2), a movement of
  // 10 to the right adds 2 and gives (2, -2), rescaled to about (1.41, -1.41): a turn of 45
  // degrees.
  sweepDirection.x += movement.x * sweepGain.x;
  sweepDirection.y += movement.y * sweepGain.y;
  if (Vector2IsZero(sweepDirection)) return;
  Vector2Normalize(&sweepDirection);
  sweepDirection.x *= 2.0f;
  sweepDirection.y *= 2.0f;
}

void TMouseInputControl::Update(const TKZClientFrameRecord& record) {
  TInputControl::Update(record);
  const int64_t time = record.simulatedTime;
  if (inputEnabled) {
    if (controlMode == kModeAiming) {
      const TEVector2 movement = Movement();
      // The gain is applied twice: at 0.2, a movement of 10 gives 0.4. SendContinuousCommands
      // limits the horizontal part to the range -1 to 1, which a movement of 25 reaches.
      aimTurn = {movement.x * sweepGain.x * sweepGain.x, movement.y * sweepGain.y * sweepGain.y};
    } else {
      if (mouseMode == kMouseLook)
        CameraLook();
      else if (mouseMode == kMouseSweep && !taskSteering)
        SweepLook(time);
      else
        TaskLook();
      // Machine mode gathers the sweep direction even in look mode, where the same movement also
      // turns the camera.
      if (controlMode == kModeMachine || mouseMode != kMouseLook) SweepSteering();
    }
  } else if (TManualCamera* manual = GetManualCamera()) {
    // With input disabled CameraLook does not run, so the last inputs are zeroed to keep the
    // camera from turning on.
    manual->rotationInput = 0.0f;
    manual->zoomInput = 0.0f;
  }

  TPlayerI* image = GetPlayerImage();
  if (highlighted && image && image->focusedTaskClassId != -1) {
    const auto task = static_cast<uint32_t>(image->focusedTaskClassId);
    if (task == kGuardTaskClassId || task == kTransportTaskClassId || task == kPushTaskClassId) {
      taskSteering = 1;
      if (mouseMode == kMouseTarget) mouseMode = kMouseLook;
    } else {
      if (mouseMode == kMouseSweep) {
        // Ends the sweep as LeaveSweep does, except that the mode goes on to target instead of
        // back to look.
        sweepBySend = sweepByRecall = 0;
        taskSteering = 0;
        StopAimSound();
      }
      mouseMode = kMouseTarget;
      sweepDirection = {0.0f, 0.0f};
    }
  } else if (mouseMode == kMouseTarget) {
    mouseMode = kMouseLook;
  }
  // Target mode is kept in machine mode only while the machine is in use.
  if (controlMode == kModeMachine && !MachineInUse() && mouseMode == kMouseTarget) mouseMode = kMouseLook;

  RefreshHighlightedObject();

  const float seconds = static_cast<float>(static_cast<double>(record.frameDuration) * 0.000001);
  if (sendTimer > 0.0f) {
    sendTimer -= seconds;
    if (sendTimer <= 0.0f) {
      // The hold time is reached. The timer is set to exactly 0 because the release handlers
      // compare it with 0 to tell a hold from a tap.
      sendTimer = 0.0f;
      BeginSendMinions();
    }
  }
  if (callBackTimer > 0.0f) {
    callBackTimer -= seconds;
    if (callBackTimer <= 0.0f) {
      callBackTimer = 0.0f;
      BeginCallBack();
    }
  }
  // These ends belong to releases handled since the last Update.
  if (endSendPending) EndSendMinions();
  if (endCallBackPending) EndCallBack();
  endSendPending = endCallBackPending = 0;

  if (selectionCountdown > 0) {
    selectionCountdown -= record.frameDuration;
    if (selectionCountdown <= 0) {
      selectionCountdown = 0;
      selectionVariant = 0;
    }
  }
}

void TMouseInputControl::SendContinuousCommands() {
  const TEVector2 keys = KeyDirection();
  if (controlMode == kModeAiming) {
    TEVector2 aim = keys;
    // Sideways aim counts only under a held lock, as the side keys otherwise select. The rest is
    // normalised again, so (0.71, -0.71) becomes (0, -1) at full strength.
    if (!lockHeld) aim.x = 0.0f;
    float strength = 0.0f;
    if (!Vector2IsZero(aim)) {
      Vector2Normalize(&aim);
      strength = 1.0f;
    }
    SendAim(aim, strength, std::clamp(aimTurn.x, -1.0f, 1.0f));
    return;
  }
  if (controlMode == kModeMachine) {
    if (!Vector2IsZero(keys))
      SendMachineMove(forward ? TEVector2{0.0f, -1.0f} : TEVector2{0.0f, 1.0f}, 1.0f);
    else
      SendMachineMove({0.0f, 1.0f}, 0.0f);
    if (!MachineInUse()) {
      // While the machine is not in use the side keys rotate it, and left wins if both are down.
      // In use, the mouse does.
      const float x = left ? -1.0f : (right ? 1.0f : 0.0f);
      if (x != 0.0f)
        SendMachineRotation({x, 0.0f}, 1.0f);
      else
        SendMachineRotation({0.0f, 1.0f}, 0.0f);
    } else {
      TEVector2 movement = Movement();
      if (movement.x != 0.0f) {
        // The strength is read before normalising, which would lose the size of the movement.
        const float strength = std::fabs(movement.x);
        Vector2Normalize(&movement);
        SendMachineRotation(movement, strength);
      } else {
        SendMachineRotation({0.0f, 1.0f}, 0.0f);
      }
    }
  } else if (Vector2IsZero(keys)) {
    // Standing still is sent as a move of strength 0, so the last movement does not have to be
    // cancelled separately.
    SendMove({1.0f, 0.0f}, 0.0f);
  } else {
    SendMove(TurnToHeading(keys), 1.0f);
  }
  TEVector2 sweep = {0.0f, 0.0f};
  // Outside look mode the sweep goes out at length 1, although sweepDirection is kept at length 2.
  // In look mode a zero sweep is sent.
  if (mouseMode != kMouseLook) {
    sweep = Vector2ApplyDeadZone(sweepDirection, sweepDeadZone);
    Vector2Normalize(&sweep);
  }
  SendSweep(sweep.x, sweep.y, 0);
}
