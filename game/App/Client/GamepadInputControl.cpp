/*
 * Turns a pad's buttons and sticks into client commands and camera input. Button events go by
 * controlMode to a normal or a machine handler, while Update steers the cameras and
 * SendContinuousCommands sends the stick commands for the mode. Both paths share the held flags,
 * so a press changes what later frames and other buttons do. Cameras and settings are reached
 * through the base class, which is therefore attached first and detached last.
 */
#include "game/App/Client/GamepadInputControl.h"

#include <algorithm>
#include <cmath>

#include "effects/FXSoundPlay.h"
#include "game/App/Client/ClientScene.h"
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

// x above zone rescaled to (x - zone) / (1 - zone), below -zone likewise, else 0.
float Rescale(float x, float zone) {
  // Dividing by 1 - zone starts the output at 0 on the zone's edge and still reaches 1 at full
  // deflection: with zone 0.3, an x of 0.65 gives 0.35 / 0.7 = 0.5.
  if (x > zone) return (x - zone) / (1.0f - zone);
  if (x < -zone) return (x + zone) / (1.0f - zone);
  return 0.0f;
}

float Length(const TEVector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

bool IsSet(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void TGamepadInputControl::Attach(TKZClient* owner) {
  // The base call fills client, gameClient_ and controlSettings, which the dead zone and the
  // manual camera lookup below depend on. Without settings the dead zone keeps its present value.
  TInputControl::Attach(owner);
  heldButtons.clear();
  if (controlSettings) deadZone = controlSettings->stickDeadZone;
  if (TManualCamera* manual = GetManualCamera()) {
    manual->orientationRamp = 1;
    manual->positionRamp = 1;
  }
  SetControlMode(kModeNormal);
}

void TGamepadInputControl::Detach() {
  // Goes before the base call, which clears gameClient_; after that the follow camera could no
  // longer be found.
  if (cameraFocus) ReleaseCameraFocus();
  TInputControl::Detach();
}

void TGamepadInputControl::FocusCameraOnGroup(int32_t argument) {
  if (!KnowsControlledCharacter()) return;
  TFollowCamera* follow = GetFollowCamera();
  // -1 turns the camera to the character's facing, unless that is too short to give a direction.
  // Another value restarts the timer of a look that is already running.
  if (argument == -1) {
    TPlayerI* image = GetPlayerImage();
    if (follow && image && Length(image->characterFacing) > 0.01f) follow->ForceDirection(image->characterFacing);
  } else if (follow && follow->currentMode == TFollowCamera::kLookAtPoint) {
    follow->modeTimer = 0.0f;
  }
  // Set in both cases: Update then gives the follow camera a point to look at each frame, and
  // SendAimCommand takes the stick as a free direction.
  cameraFocus = 1;
}

void TGamepadInputControl::ReleaseCameraFocus() {
  if (TFollowCamera* follow = GetFollowCamera()) follow->ClearLookAtPoint();
  cameraFocus = 0;
}

void TGamepadInputControl::Rumble(float motor1, float motor2, float seconds) {
  if (!pad || !pad->IsRumbleEnabled()) return;
  pad->AddRumble(0, motor1, seconds);
  pad->AddRumble(1, motor2, seconds);
}

void TGamepadInputControl::EnableInput() {
  TInputControl::EnableInput();
  if (pad) pad->SetRumbleEnabled(true);
}

void TGamepadInputControl::DisableInput() {
  TInputControl::DisableInput();
  if (pad) pad->SetRumbleEnabled(false);
}

void TGamepadInputControl::ResetInput() {
  TInputControl::ResetInput();
  // OnButtonUp erases from heldButtons, so the loop walks a copy. DisableInput gets here through
  // the base while inputEnabled is still set; with it cleared, OnButtonUp would return at once and
  // release nothing.
  const std::vector<int32_t> held = heldButtons;
  for (int32_t code : held) OnButtonUp(code);
  heldButtons.clear();
}

// ---------------------------------------------------------------------------
// Buttons.

void TGamepadInputControl::OnButtonDown(int32_t code) {
  if (!inputEnabled) return;
  heldButtons.push_back(code);
  if (controlMode == kModeMachine)
    PressMachine(code);
  else
    PressNormal(code);
}

void TGamepadInputControl::OnButtonUp(int32_t code) {
  if (!inputEnabled) return;
  auto held = std::find(heldButtons.begin(), heldButtons.end(), code);
  if (held != heldButtons.end()) heldButtons.erase(held);
  if (controlMode == kModeMachine)
    ReleaseMachine(code);
  else
    ReleaseNormal(code);
}

void TGamepadInputControl::ChooseKind(int32_t kind) {
  kindChosen = 1;
  if (kind == selectedKind)
    NextSelectionVariant(kind);
  else
    selectionVariant = 0;
  // Recorded before the checks, so it names the button's kind even when the selection is refused.
  // The release handlers set it back to 0.
  menuKind = kind;
  TPlayerI* image = GetPlayerImage();
  if (!IsSelectionAllowed() || !image || !image->IsKindAvailable(kind)) return;
  selectedKind = kind;
  SendMinionSelect(kind, selectionVariant);
  if (TClient* game = GetGameClient()) {
    game->minionWindow.SelectMinions(kind, selectionVariant);
    game->consoleActions.HighlightChoice(kind, selectionVariant);
  }
}

void TGamepadInputControl::OpenMenu() {
  selectionVariant = -1;
  if (!IsSelectionAllowed()) return;
  if (cameraButtonDown) {
    // Pressing the right shoulder while the left is down uses up the left one: no menu opens, and
    // the left shoulder's release no longer counts as a tap.
    cameraButtonConsumed = 1;
    return;
  }
  menuOpen = 1;
  if (!skillHeld) {
    kindChosen = 0;
    if (TClient* game = GetGameClient()) game->consoleActions.OpenMenu();
  }
}

void TGamepadInputControl::CloseMenuOnRelease() {
  if (!menuOpen) return;
  menuOpen = 0;
  if (!kindChosen) {
    selectionVariant = 0;
    // Step 2 makes SelectMinions take the kind and variant as passed, so opening and closing the
    // menu without a choice asks for all kinds.
    SelectMinions(2, kKindAll, 0);
  }
  if (TClient* game = GetGameClient()) game->consoleActions.CloseMenu();
}

void TGamepadInputControl::ToggleView() {
  if (TFollowCamera* follow = GetFollowCamera())
    follow->SetView(follow->viewIndex == TFollowCamera::kViewLow ? TFollowCamera::kViewHigh : TFollowCamera::kViewLow);
  if (TScene* scene = GetGameScene()) PlaySFXLink(&scene->cameraToggleSound, false);
}

void TGamepadInputControl::PressNormal(int32_t code) {
  TPlayerI* image = GetPlayerImage();
  const bool aiming = IsAiming();
  switch (code) {
    case kCodePadA:
      if (menuOpen) {
        ChooseKind(4);
      } else {
        // Starts the combination timer, to which Update adds each frame's duration; -1 means it is
        // not running. After three frames of 16,667 microseconds it reads 50,001, so an X then
        // becomes the spin attack.
        comboTimer = 0;
        const TEVector2 stick = sticks[0];
        // The zone of 0.5 applies to each axis, so a stick at (0.4, 0.4) sends no direction
        // although its length is 0.57.
        const TEVector2 direction = Vector2DeadZonedLength(stick, 0.5f) > 0.0f
                                        ? TurnToHeading(stick)
                                        : TEVector2{0.0f, 0.0f};
        SendAction(direction, 0);
      }
      break;
    case kCodePadB:
      if (menuOpen)
        ChooseKind(2);
      else
        BeginCallBack();
      break;
    case kCodePadX:
      if (menuOpen) {
        ChooseKind(8);
      } else if (comboTimer >= 0 && comboTimer <= kComboWindow) {
        SendSpinAttack();
        comboTimer = -1;
      } else {
        skillHeld = 1;
        SendSkill();
      }
      break;
    case kCodePadY:
      if (menuOpen) {
        ChooseKind(1);
      } else if (!spawnFlagHeld) {
        SendSpawnFlag();
      }
      spawnFlagHeld = 1;
      break;
    case kCodePadLeftShoulder:
      if (image && image->haloAvailable) {
        SendHaloSpell();
        break;
      }
      cameraButtonDown = 1;
      cameraButtonConsumed = 0;
      cameraButtonTime = client ? client->GetLastFrameTime() : 0;
      if (menuOpen) {
        // With the menu closed here, the later release of the right shoulder finds nothing open
        // and does not select all kinds.
        menuOpen = 0;
        if (TClient* game = GetGameClient()) game->consoleActions.CloseMenu();
        break;
      }
      cameraTapPending = (!aiming || (image && image->aimingSecond)) ? 1 : 0;
      break;
    case kCodePadRightShoulder:
      OpenMenu();
      break;
    case kCodePadLeftStickClick:
      if (lockHeld) SendLockTarget(1);
      break;
    case kCodePadRightStickClick:
      if (lockHeld)
        SendLockTarget(2);
      else
        ToggleView();
      break;
    case kCodePadLeftTrigger:
      lockHeld = 1;
      SendLockTarget(0);
      break;
    case kCodePadRightTrigger:
      if (!sendHeld && !aiming) BeginSendMinions();
      sendHeld = 1;
      break;
    case kCodePadDpadLeft:
    case kCodePadDpadRight:
      if (controlMode == kModeAiming) SendAimSelect(code == kCodePadDpadLeft ? 1 : 2);
      break;
    default:
      break;
  }
}

void TGamepadInputControl::PressMachine(int32_t code) {
  switch (code) {
    case kCodePadA:
      if (menuOpen)
        ChooseKind(4);
      else
        SendPlain<TMachineActionCommand>();
      break;
    case kCodePadB:
      if (menuOpen)
        ChooseKind(2);
      else
        SendPlain<TMachineCancelCommand>();
      break;
    case kCodePadX:
      if (menuOpen) ChooseKind(8);
      break;
    case kCodePadY:
      if (menuOpen) {
        ChooseKind(1);
        spawnFlagHeld = 1;
      }
      break;
    case kCodePadLeftShoulder:
      // cameraTapPending is not set here, and both the tap and the hold need it, so this press
      // starts no manual camera.
      cameraButtonDown = 1;
      cameraButtonConsumed = 0;
      cameraButtonTime = client ? client->GetLastFrameTime() : 0;
      break;
    case kCodePadRightShoulder:
      OpenMenu();
      break;
    case kCodePadRightStickClick:
      SendPlain<TMachineToggleCameraCommand>();
      ToggleView();
      break;
    case kCodePadRightTrigger:
      SendPlain<TMachineUseCommand>();
      break;
    default:
      break;
  }
}

void TGamepadInputControl::ReleaseNormal(int32_t code) {
  switch (code) {
    case kCodePadA:
      if (!menuOpen)
        SendAction({0.0f, 0.0f}, 1);
      else if (menuKind == 4)
        menuKind = 0;
      break;
    case kCodePadB:
      EndCallBack();
      if (menuKind == 2) menuKind = 0;
      break;
    case kCodePadX:
      if (HasAvatar()) {
        skillHeld = 0;
        SendSkillCancel();
      }
      if (menuKind == 8) menuKind = 0;
      break;
    case kCodePadY:
      spawnFlagHeld = 0;
      if (menuKind == 1) menuKind = 0;
      break;
    case kCodePadRightShoulder:
      CloseMenuOnRelease();
      break;
    case kCodePadLeftTrigger:
      lockHeld = 0;
      SendLockTarget(3);
      break;
    case kCodePadRightTrigger:
      EndSendMinions();
      sendHeld = 0;
      break;
    case kCodePadLeftShoulder:
      ReleaseCameraButton();
      break;
    default:
      break;
  }
}

void TGamepadInputControl::ReleaseCameraButton() {
  // The release is a tap only if nothing else used the press: CameraStep sets cameraButtonConsumed
  // when a hold starts the manual camera, OpenMenu when the right shoulder joins in.
  if (!cameraButtonConsumed && cameraTapPending) {
    TPlayerI* image = GetPlayerImage();
    if (IsAiming()) {
      // IsAiming is true only with a player image, so image needs no test in this branch.
      if (image->aimingSecond && Vector2DeadZonedLength(sticks[1], deadZone) == 0.0f) SendResetSweep();
    } else if (image && KnowsControlledCharacter()) {
      TEVector2 facing = image->characterFacing;
      Vector2Normalize(&facing);
      if (!Vector2IsZero(facing)) {
        if (TFollowCamera* follow = GetFollowCamera()) follow->ForceDirection(facing);
      }
    }
  }
  cameraButtonDown = 0;
  // Clearing this ends a hold as well: the next CameraStep finds held false and leaves the manual
  // camera.
  cameraTapPending = 0;
}

void TGamepadInputControl::ReleaseMachine(int32_t code) {
  switch (code) {
    case kCodePadA:
      if (menuKind == 4) menuKind = 0;
      comboTimer = -1;
      break;
    case kCodePadB:
      if (menuKind == 2) menuKind = 0;
      break;
    case kCodePadX:
      if (menuKind == 8) menuKind = 0;
      break;
    case kCodePadY:
      spawnFlagHeld = 0;
      if (menuKind == 1) menuKind = 0;
      break;
    case kCodePadLeftShoulder:
      cameraButtonDown = 0;
      cameraTapPending = 0;
      break;
    case kCodePadRightShoulder:
      CloseMenuOnRelease();
      break;
    case kCodePadLeftTrigger:
      lockHeld = 0;
      break;
    case kCodePadRightTrigger:
      sendHeld = 0;
      SendPlain<TMachineEndUseCommand>();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Frame.

void TGamepadInputControl::CameraStep() {
  TPlayerI* image = GetPlayerImage();
  const bool aiming = IsAiming();
  const bool second = image && image->aimingSecond;
  const float length = Vector2DeadZonedLength(sticks[1], deadZone);
  const int64_t now = client ? client->GetLastFrameTime() : 0;
  // The time test is strict: 200,000 microseconds is not yet a hold, 200,001 is. Once manual
  // control runs, manualHeld keeps it going even if aiming starts.
  const bool held =
      cameraTapPending && now - cameraButtonTime > kCameraHoldTime && (manualHeld || !aiming || second);
  // aimingLook outlasts the aim until the right stick comes near rest, so a stick still pushed
  // over does not swing the follow camera. With a dead zone of 0.2, a push along one axis counts
  // as near rest below about 0.36.
  if (aiming)
    aimingLook = 1;
  else if (length < 0.2f)
    aimingLook = 0;
  if (TFollowCamera* follow = GetFollowCamera())
    follow->rotationInput = (held || aiming || aimingLook || !image) ? 0.0f : Rescale(sticks[1].x, 0.3f);
  TCameraManager* cameras = GetCameraManager();
  if (held && !manualHeld) {
    manualHeld = 1;
    cameraButtonConsumed = 1;
    if (cameras) cameras->EnterManual();
    if (aiming && second && Length(sticks[1]) == 0.0f) SendResetSweep();
  } else if (!held && manualHeld) {
    manualHeld = 0;
    if (cameras) cameras->LeaveManual();
  }
}

void TGamepadInputControl::Update(const TKZClientFrameRecord& record) {
  // The base call brings in the current controlMode, and the highlighted object must be fresh
  // before the lock test and the look-at point use it. CameraStep comes before the manual camera's
  // input because it decides manualHeld.
  TInputControl::Update(record);
  RefreshHighlightedObject();
  if (!freeLook) CameraStep();
  TPlayerI* image = GetPlayerImage();
  if (image) {
    TEObject* object = highlighted.Get();
    const bool rallyFlag = object && object->IsKindOfName("TRallyFlagOI") && IsAiming();
    // A lock held on a highlighted object suspends the aim feedback, except while aiming with a
    // TRallyFlagOI highlighted.
    if (!object || !lockHeld || rallyFlag) {
      const float strength =
          (image->livingTotal == 0 || manualHeld) ? 0.0f : Vector2DeadZonedLength(sticks[1], 0.4f);
      UpdateAimFeedback(record.simulatedTime, strength);
    }
  }
  if (KnowsControlledCharacter()) {
    if (TManualCamera* manual = GetManualCamera()) {
      TEVector2 input = {0.0f, 0.0f};
      if (manualHeld || freeLook) {
        const float length = Vector2DeadZonedLength(sticks[1], deadZone);
        if (length > 0.3f) {
          input = sticks[1];
          Vector2Normalize(&input);
          const float scale = length * 1.4285715f;
          input.x *= scale;
          input.y *= scale;
        }
      }
      TClient* game = GetGameClient();
      manual->rotationInput = input.x;
      manual->zoomInput = (game && game->invertY) ? -input.y : input.y;
    }
    TFollowCamera* follow = GetFollowCamera();
    if (cameraFocus && follow && image) {
      TEVector3 point;
      if (TEObject* object = highlighted.Get()) {
        // The image's target position is used when all its parts are finite; otherwise a
        // TKZLocalImage supplies its own position.
        point = image->targetPosition;
        if (!IsSet(point) && object->IsKindOf(TKZLocalImage::kClassId)) {
          TKZLocalImage::Transform transform;
          float scale = 1.0f;
          static_cast<TKZLocalImage*>(object)->GetTransform(&transform, &scale);
          point = transform.position;
        }
      } else {
        point = image->characterPosition;
        // With nothing highlighted, the camera looks 100 units ahead. The facing is a ground
        // direction whose y lies along world z: from (10, 0, 20), facing (0, 1) gives (10, 0,
        // 120).
        point.x += 100.0f * image->characterFacing.x;
        point.z += 100.0f * image->characterFacing.y;
      }
      follow->SetLookAtPoint(point);
    }
  }
  if (comboTimer >= 0) comboTimer += record.frameDuration;
}

void TGamepadInputControl::SendContinuousCommands() {
  switch (controlMode) {
    case kModeMachine:
      SendMachineSteering();
      break;
    case kModeAiming:
      SendAimCommand();
      break;
    default:
      SendMoveCommand();
      break;
  }
  SendSweepCommand();
}

void TGamepadInputControl::SendMoveCommand() {
  const float length = Vector2DeadZonedLength(sticks[0], deadZone);
  // SendMove drops repeats, so a stick at rest does not queue a command per frame. Heading and
  // strength are separate: with a zone of 0.2, stick (0.6, 0) gives a unit heading and strength
  // 0.5.
  if (length > 0.0f)
    SendMove(TurnToHeading(sticks[0]), length);
  else
    SendMove({1.0f, 0.0f}, 0.0f);
}

void TGamepadInputControl::SendSweepCommand() {
  // The dead zone only decides whether to sweep; the raw stick values are what is sent. During
  // manual control the stick belongs to the camera, so the sweep is zero.
  if (Vector2DeadZonedLength(sticks[1], deadZone) > 0.0f && !manualHeld)
    SendSweep(sticks[1].x, sticks[1].y, sendHeld);
  else
    SendSweep(0.0f, 0.0f, 0);
}

void TGamepadInputControl::SendAimCommand() {
  const TEVector2 stick = sticks[0];
  if (!(Vector2DeadZonedLength(stick, deadZone) > 0.0f)) {
    SendAim({0.0f, 0.0f}, 0.0f, 0.0f);
    return;
  }
  if (cameraFocus) {
    TEVector2 direction = Vector2ApplyDeadZone(stick, deadZone);
    Vector2Normalize(&direction);
    SendAim(direction, std::min(1.0f, Length(stick)), 0.0f);
  } else if (std::fabs(stick.y) > std::fabs(stick.x)) {
    // The larger axis wins and the other is dropped: (0.3, 0.7) sends aim (0, 0.7) with strength
    // 0.7, while (0.7, 0.3) sends a turn of 0.7 and no aim. Equal axes turn.
    SendAim({0.0f, stick.y}, std::fabs(stick.y), 0.0f);
  } else {
    SendAim({0.0f, 0.0f}, 0.0f, stick.x);
  }
}

void TGamepadInputControl::SendMachineSteering() {
  const float right = pad ? pad->RightTrigger().value : 0.0f;
  const float left = pad ? pad->LeftTrigger().value : 0.0f;
  // The right trigger wins when both are pressed. Triggers are read straight from the pad and not
  // zeroed like the sticks, so disabled input has to force the throttle to 0 here.
  if (!inputEnabled)
    SendMachineMove({0.0f, 1.0f}, 0.0f);
  else if (right > 0.0f)
    SendMachineMove({0.0f, -1.0f}, right);
  else
    SendMachineMove({0.0f, 1.0f}, left);
  const float length = Vector2DeadZonedLength(sticks[0], deadZone);
  if (length > 0.0f) {
    TEVector2 stick = sticks[0];
    TClient* game = GetGameClient();
    if (game && game->invertY) stick.y = -stick.y;
    TEVector2 direction = Vector2ApplyDeadZone(stick, deadZone);
    Vector2Normalize(&direction);
    SendMachineRotation(direction, length);
  } else {
    SendMachineRotation({0.0f, 1.0f}, 0.0f);
  }
}
