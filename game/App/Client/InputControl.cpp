/*
 * Holds what the input controls share: the attached client, the lookups of its cameras, player
 * image and scene, the stick values, and the senders that build client commands. The pointer
 * lookups go through the client on each call and yield null when a link is missing, so callers
 * test them. Senders for continuous input remember the last queued values and skip repeats, while
 * the one-off senders do not compare. Attach sets this state up; Detach sends the neutral commands
 * first and then lets the client go.
 */
#include "game/App/Client/InputControl.h"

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
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZCore.h"
#include "kz/Effects/KZEffectLinks.h"
#include "sound/SoundModule.h"

// ---------------------------------------------------------------------------
// 2D vector functions.

TEVector2 Vector2ApplyDeadZone(const TEVector2& pair, float zone) {
  // The rescale divides by 1 - zone: a zone that leaves no range gives none.
  if (!(zone < 1.0f)) return {0.0f, 0.0f};
  // Works on each axis alone and starts from 0 at the zone's edge: with zone 0.2, 0.6 gives 0.5,
  // -0.6 gives -0.5 and 0.1 gives 0.
  const auto apply = [zone](float v) {
    if (v > zone) return (v - zone) / (1.0f - zone);
    if (v < -zone) return (v + zone) / (1.0f - zone);
    return 0.0f;
  };
  return {apply(pair.x), apply(pair.y)};
}

float Vector2DeadZonedLength(const TEVector2& pair, float zone) {
  const TEVector2 zoned = Vector2ApplyDeadZone(pair, zone);
  const float length = std::sqrt(zoned.x * zoned.x + zoned.y * zoned.y);
  // The zone is applied per axis, so a stick at (1, 1) would have length 1.41; the cap keeps the
  // result usable as a strength from 0 to 1.
  return length > 1.0f ? 1.0f : length;
}

bool Vector2IsZero(const TEVector2& pair) { return pair.x == 0.0f && pair.y == 0.0f; }

// Turns the pair by the angle of direction in the x-z plane, ignoring its height, and drops the
// pair's length. Direction (0, 0, 1) is a quarter turn, so pair (0.5, 0) comes out as about (0,
// 1). A zero pair has no heading and gives zero.
TEVector2 Vector2RotateToHeading(const TEVector3& direction, const TEVector2& pair) {
  const float a = std::atan2(direction.z, direction.x);
  const float c = std::cos(a), s = std::sin(a);
  TEVector2 out = {c * pair.x - s * pair.y, c * pair.y + s * pair.x};
  const float length = std::sqrt(out.x * out.x + out.y * out.y);
  if (!(length > 0.0f)) return {0.0f, 0.0f};
  out.x /= length;
  out.y /= length;
  return out;
}

// ---------------------------------------------------------------------------

TInputControl::~TInputControl() = default;

TClient* TInputControl::GetGameClient() const { return gameClient_; }

TPlayerI* TInputControl::GetPlayerImage() const {
  TClient* game = GetGameClient();
  return game ? game->playerImage.As<TPlayerI>() : nullptr;
}

TCameraManager* TInputControl::GetCameraManager() const {
  TClient* game = GetGameClient();
  return game ? game->cameraManager : nullptr;
}

TFollowCamera* TInputControl::GetFollowCamera() const {
  TCameraManager* cameras = GetCameraManager();
  return cameras ? cameras->GetFollowCamera() : nullptr;
}

TManualCamera* TInputControl::GetManualCamera() const {
  TCameraManager* cameras = GetCameraManager();
  return cameras ? cameras->GetManualCamera() : nullptr;
}

TScene* TInputControl::GetGameScene() const {
  TEObject* scene = client ? client->GetScene() : nullptr;
  return scene && scene->IsKindOf(TScene::kClassId) ? static_cast<TScene*>(scene) : nullptr;
}

bool TInputControl::KnowsControlledCharacter() const {
  TClient* game = GetGameClient();
  if (!game) return false;
  // The player's image names the character its view reports.
  const TPlayerI* image = GetPlayerImage();
  // Either source is enough. A controlledId of 0 counts as a character; a negative one does not.
  return game->controlledCharacter || (image && image->controlledId >= 0);
}

bool TInputControl::IsSelectionAllowed() const {
  TClient* game = GetGameClient();
  // Without a game client the kind counts as 0, so selection is allowed.
  const int32_t kind = game ? game->locationKind : 0;
  return kind != 1 && kind != 5 && kind != 6;
}

bool TInputControl::HasAvatar() const {
  TPlayerI* image = GetPlayerImage();
  return image && image->avatarId != -1;
}

bool TInputControl::IsAiming() const {
  TPlayerI* image = GetPlayerImage();
  return image && image->aiming;
}

TEVector3 TInputControl::GetViewDirection() const {
  TCameraManager* cameras = GetCameraManager();
  TMainCamera* output = cameras ? cameras->GetOutputCamera() : nullptr;
  return output ? output->GetDirection() : TEVector3{0.0f, 0.0f, 1.0f};
}

TEVector3 TInputControl::GetViewSide() const {
  TCameraManager* cameras = GetCameraManager();
  TMainCamera* output = cameras ? cameras->GetOutputCamera() : nullptr;
  return output ? output->GetSide() : TEVector3{-1.0f, 0.0f, 0.0f};
}

// Turns a stick pair into a unit heading on the ground, relative to the camera. With the default
// side (-1, 0, 0), pair (1, 0) gives about (-1, 0): stick x runs along the camera's side.
TEVector2 TInputControl::TurnToHeading(const TEVector2& pair) {
  // Turned by the view itself, up would point to the camera's left.
  const TEVector3 view = GetViewSide();
  // One result is kept, so a steady stick and camera cost no trigonometry. The comparison is
  // exact, and a change in the pair or the view computes it anew.
  if (turned_.valid && turned_.pair.x == pair.x && turned_.pair.y == pair.y && turned_.view.x == view.x &&
      turned_.view.y == view.y && turned_.view.z == view.z)
    return turned_.out;
  turned_.out = Vector2RotateToHeading(view, pair);
  turned_.view = view;
  turned_.pair = pair;
  turned_.valid = 1;
  return turned_.out;
}

bool TInputControl::Submit(TKZClientCommand* command) {
  // True only when the command was queued. The continuous senders record their values only then,
  // so a failed send is tried again on the next call.
  return client && command && client->QueueClientCommand(command) >= 0;
}

bool TInputControl::IsUnchanged(int32_t which, float a, float b, float c, float d) const {
  const SentValues& kept = sent_[which];
  return kept.valid && kept.values[0] == a && kept.values[1] == b && kept.values[2] == c && kept.values[3] == d;
}

void TInputControl::KeepSent(int32_t which, float a, float b, float c, float d) {
  SentValues& kept = sent_[which];
  kept.valid = 1;
  kept.values[0] = a;
  kept.values[1] = b;
  kept.values[2] = c;
  kept.values[3] = d;
}

void TInputControl::ForgetSent() {
  // Without this, a new client would miss its first commands whenever the values matched the last
  // ones sent to the old client.
  for (SentValues& kept : sent_) kept.valid = 0;
}

// ---------------------------------------------------------------------------
// Virtual operations.

void TInputControl::Attach(TKZClient* owner) {
  ForgetSent();
  stateWord |= kStateAttached;
  client = owner;
  gameClient_ = owner && owner->IsKindOf(TClient::kClassId) ? static_cast<TClient*>(owner) : nullptr;
  // Cleared first, so an earlier client's settings are not kept when the core, manager or pack is
  // absent. Readers then fall back to defaults, such as smart selection being on.
  controlSettings = nullptr;
  TKZCore* core = owner ? owner->GetCore() : nullptr;
  TResourceManager* manager = TResourceManager::From(core ? core->GetResourceManager() : nullptr);
  if (TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr)
    controlSettings = &pack->GetControlSettings();
}

void TInputControl::Detach() {
  // Must run before client is cleared, because it sends the neutral and end commands through it.
  // The call is virtual, so a derived control releases its own buttons here too.
  ResetInput();
  StopAimSound();
  stateWord &= ~kStateAttached;
  SetHighlightedObject(nullptr);
  client = nullptr;
  gameClient_ = nullptr;
  ForgetSent();
}

void TInputControl::Update(const TKZClientFrameRecord&) {
  if (TPlayerI* image = GetPlayerImage()) {
    controlMode = image->controlMode;
    machineUseState = image->machineUseState;
  }
}

void TInputControl::OnKeyDown(int32_t key, int32_t modifiers) {
  if ((key != kKeyEnter && key != kKeyQA) || modifiers != 0 || !inputEnabled) return;
  TClient* game = GetGameClient();
  if (!game) return;
  if (key == kKeyQA)
    game->OpenQAWindow();
  else
    game->ToggleChatInput();
}

void TInputControl::SetFocus(TEObject* first, TEObject* second) {
  if (!(stateWord & kStateAttached)) return;
  // The two slots are handled apart, each reported in its own argument position. The loss is
  // reported while the slot still holds the old object, the gain after the slot has changed.
  if (first != focus[0].Get()) {
    if (focus[0]) OnFocusLost(focus[0].Get(), nullptr);
    focus[0] = first;
    if (first) OnFocusGained(first, nullptr);
  }
  if (second != focus[1].Get()) {
    if (focus[1]) OnFocusLost(nullptr, focus[1].Get());
    focus[1] = second;
    if (second) OnFocusGained(nullptr, second);
  }
}

void TInputControl::SetStick(int32_t index, float x, float y) {
  if (index < 0 || index > 1) return;
  // Disabled input stores zero instead of keeping the old value, so the per-frame senders see a
  // stick at rest.
  sticks[index] = inputEnabled ? TEVector2{x, y} : TEVector2{0.0f, 0.0f};
}

void TInputControl::SetInputEnabled(bool on) {
  if (on)
    EnableInput();
  else
    DisableInput();
}

void TInputControl::SetHighlightedObject(TEObject* object) {
  if (object == highlighted.Get()) return;
  // The objects' own highlight values belong to the entity images; the
  // control keeps the object it highlights.
  highlighted = object;
}

void TInputControl::SendConsoleText(const char* text) {
  TERef held;
  TConsoleCommand* command = NewClientCommand<TConsoleCommand>(held);
  if (!command) return;
  command->commandLine = text ? text : "";
  Submit(command);
}

void TInputControl::DisableInput() {
  // Goes before the flag is cleared, because the pad control's OnButtonUp ignores releases once
  // input is disabled.
  ResetInput();
  inputEnabled = 0;
}

void TInputControl::ResetInput() {
  if (!client) return;
  // These are the values the pad control sends for sticks at rest, so once they are queued its
  // next move and sweep are skipped as unchanged.
  SendMove({1.0f, 0.0f}, 0.0f);
  SendSweep(0.0f, 0.0f, 0);
  if (sending) EndSendMinions();
  if (callBackActive) EndCallBack();
  SetStick(0, 0.0f, 0.0f);
  SetStick(1, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Senders.

void TInputControl::SendMove(const TEVector2& direction, float speed) {
  if (IsUnchanged(kSentMove, direction.x, direction.y, speed, 0.0f)) return;
  TERef held;
  TMoveCommand* command = NewClientCommand<TMoveCommand>(held);
  if (!command) return;
  command->direction = direction;
  command->strength = speed;
  if (Submit(command)) KeepSent(kSentMove, direction.x, direction.y, speed, 0.0f);
}

void TInputControl::SendSweep(float x, float y, uint8_t held) {
  // held takes part in the comparison, so a change of the button sends a new sweep even when the
  // stick is steady.
  if (IsUnchanged(kSentSweep, x, y, held, 0.0f)) return;
  TERef ref;
  TSweepCommand* command = NewClientCommand<TSweepCommand>(ref);
  if (!command) return;
  command->x = x;
  command->y = y;
  command->phase = held;
  if (Submit(command)) KeepSent(kSentSweep, x, y, held, 0.0f);
}

void TInputControl::SendAim(const TEVector2& direction, float strength, float turn) {
  if (IsUnchanged(kSentAim, direction.x, direction.y, strength, turn)) return;
  TERef held;
  TAimCommand* command = NewClientCommand<TAimCommand>(held);
  if (!command) return;
  command->aim = direction;
  command->strength = strength;
  command->value = turn;
  if (Submit(command)) KeepSent(kSentAim, direction.x, direction.y, strength, turn);
}

void TInputControl::SendMachineMove(const TEVector2& direction, float throttle) {
  if (IsUnchanged(kSentMachineMove, direction.x, direction.y, throttle, 0.0f)) return;
  TERef held;
  TMachineMoveCommand* command = NewClientCommand<TMachineMoveCommand>(held);
  if (!command) return;
  command->direction = direction;
  command->strength = throttle;
  if (Submit(command)) KeepSent(kSentMachineMove, direction.x, direction.y, throttle, 0.0f);
}

void TInputControl::SendMachineRotation(const TEVector2& direction, float strength) {
  if (IsUnchanged(kSentMachineRotation, direction.x, direction.y, strength, 0.0f)) return;
  TERef held;
  TMachineRotationCommand* command = NewClientCommand<TMachineRotationCommand>(held);
  if (!command) return;
  command->direction = direction;
  command->strength = strength;
  if (Submit(command)) KeepSent(kSentMachineRotation, direction.x, direction.y, strength, 0.0f);
}

void TInputControl::SendAction(const TEVector2& direction, uint8_t released) {
  TERef held;
  TActionCommand* command = NewClientCommand<TActionCommand>(held);
  if (!command) return;
  command->valueA = direction.x;
  command->valueB = direction.y;
  command->option = released;
  Submit(command);
}

void TInputControl::SendMinionSelect(int32_t kind, int32_t variant) {
  TERef held;
  TMinionSelectCommand* command = NewClientCommand<TMinionSelectCommand>(held);
  if (!command) return;
  command->values[0] = 2;
  command->values[1] = kind;
  command->values[2] = variant;
  Submit(command);
}

void TInputControl::SendInputDeviceType(int32_t value) {
  TERef held;
  TInputDeviceTypeCommand* command = NewClientCommand<TInputDeviceTypeCommand>(held);
  if (!command) return;
  command->deviceType = value;
  Submit(command);
}

void TInputControl::SendEnableTriggerStrafe(uint8_t value) {
  TERef held;
  TEnableTriggerStrafeCommand* command = NewClientCommand<TEnableTriggerStrafeCommand>(held);
  if (!command) return;
  command->enabled = value;
  Submit(command);
}

void TInputControl::SendSkill() {
  if (!client || !client->IsActive() || !HasAvatar()) return;
  SendPlain<TSkillCommand>();
}

void TInputControl::SendSkillCancel() { SendPlain<TSkillCancelCommand>(); }

void TInputControl::SendAimSelect(int32_t value) {
  TERef held;
  TAimSelectCommand* command = NewClientCommand<TAimSelectCommand>(held);
  if (!command) return;
  command->targetKind = value;
  Submit(command);
}

void TInputControl::SendSpawnFlag() { SendPlain<TSpawnFlagCommand>(); }
void TInputControl::SendResetSweep() { SendPlain<TResetSweepCommand>(); }
void TInputControl::SendHaloSpell() { SendPlain<THaloSpellCommand>(); }
void TInputControl::SendSpinAttack() { SendPlain<TSpinAttackCommand>(); }

void TInputControl::SendLockTarget(int32_t value) {
  if (!client || !client->IsActive()) return;
  TERef held;
  TLockTargetCommand* command = NewClientCommand<TLockTargetCommand>(held);
  if (!command) return;
  // The pad control passes 0 when the lock button goes down, 1 and 2 for the left and right stick
  // clicks while it is held, and 3 when it is let go.
  command->mode = value;
  Submit(command);
}

void TInputControl::BeginSendMinions() {
  if (!client || !client->IsActive() || !KnowsControlledCharacter()) return;
  SendPlain<TBeginSendMinionsCommand>();
  // Pairs the begin with its end: if the begin was refused above, EndSendMinions finds this unset
  // and sends nothing.
  sending = 1;
}

void TInputControl::EndSendMinions() {
  if (!sending) return;
  SendPlain<TEndSendMinionsCommand>();
  sending = 0;
}

void TInputControl::BeginCallBack() {
  if (callBackActive) return;
  SendPlain<TBeginCallBackMinionsCommand>();
  callBackActive = 1;
}

void TInputControl::EndCallBack() {
  if (!callBackActive) return;
  SendPlain<TEndCallBackMinionsCommand>();
  callBackActive = 0;
}

void TInputControl::SelectMinions(int32_t step, int32_t kind, int32_t variant) {
  TPlayerI* image = GetPlayerImage();
  // Steps 0 and 1 move on from the current selection through the image, and replace kind and
  // variant if that succeeds. With another step, or without an image, the passed values are used
  // as they are.
  if ((step == 0 || step == 1) && image) {
    TPlayerI::Selection selection;
    selection.kind = selectedKind;
    selection.variant = selectionVariant;
    const bool smart = controlSettings ? controlSettings->smartEnhancedSelection : true;
    if (image->StepMinionSelection(&selection, step == 1, smart)) {
      kind = selection.kind;
      variant = selection.variant;
    }
  }
  if (!IsSelectionAllowed()) return;
  // kKindAll is exempt from the availability test. A refusal here or above leaves the kept
  // selection, the command and the windows untouched, so they stay in step.
  if (kind != kKindAll && image && !image->IsKindAvailable(kind)) return;
  selectedKind = kind;
  selectionVariant = variant;
  SendMinionSelect(kind, variant);
  if (TClient* game = GetGameClient()) {
    game->minionWindow.SelectMinions(kind, variant);
    game->consoleActions.HighlightChoice(kind, variant);
  }
}

void TInputControl::NextSelectionVariant(int32_t kind) {
  const bool smart = controlSettings ? controlSettings->smartEnhancedSelection : true;
  if (!smart) {
    // Cycles through 0, 1 and 2; the -1 that the pad's menu sets on opening goes to 0.
    selectionVariant = (selectionVariant + 1) % 3;
    return;
  }
  TPlayerI* image = GetPlayerImage();
  // Variants are stepped only while indexes 1 and 2 both have minions; otherwise the variant falls
  // back to 0. With both present the order is 0, 1, 2 and again 0.
  if (image && image->GetMinionCountByIndex(kind, 1) > 0 && image->GetMinionCountByIndex(kind, 2) > 0) {
    int32_t variant = selectionVariant < 0 ? 0 : selectionVariant;
    do {
      variant = (variant + 1) % 3;
    } while (variant != 0 && image->GetMinionCountByIndex(kind, variant) <= 0);
    selectionVariant = variant;
    return;
  }
  selectionVariant = 0;
}

void TInputControl::UpdateAimFeedback(int64_t time, float strength) {
  TPlayerI* image = GetPlayerImage();
  if (!image || image->avatarId == -1 || image->busy) return;
  const bool aiming = image->aiming != 0;
  if (TFollowCamera* follow = GetFollowCamera()) {
    if (aiming) {
      follow->turnPoint = image->aimPoint;
      follow->requestedMode = TFollowCamera::kTurnTowardPoint;
    } else {
      follow->ClearTurnPoint();
    }
  }
  // Tested before aimStartTime is updated below. When the stick comes to rest during an aim, that
  // call sets aimStartTime to 0 and the next one stops the sound; leaving the aim stops it at
  // once.
  if (aimSoundPlaying && (!aiming || aimStartTime == 0)) StopAimSound();
  if (!aiming || !(strength > 0.0f)) {
    aimStartTime = 0;
    return;
  }
  if (aimStartTime != 0) return;
  aimStartTime = time;
  if (!aimSoundPlaying) {
    if (TScene* scene = GetGameScene()) {
      // A looping start sound needs its handle kept so that StopAimSound can end it; the other
      // form is played without keeping one.
      if (scene->aimSoundLoops)
        aimSoundHandle = PlaySFXLink(&scene->aimStartSound, true);
      else
        PlaySFXLink(&scene->aimStartSound, false);
      PlaySFXLink(&scene->aimTickSound, false);
    }
  }
  aimSoundPlaying = 1;
}

void TInputControl::StopAimSound() {
  // 0 and -1 both mean there is no sound to stop. With the handle cleared afterwards, a repeated
  // call queues nothing.
  if (aimSoundHandle != 0 && aimSoundHandle != -1) QueueStopSoundCommand(aimSoundHandle);
  aimSoundHandle = 0;
  aimSoundPlaying = 0;
}

void TInputControl::RefreshHighlightedObject() {
  TPlayerI* image = GetPlayerImage();
  TScene* scene = GetGameScene();
  TEObject* pointed = nullptr;
  // A pointedId of -1, no image or no scene leaves pointed null, which clears the highlight.
  if (image && image->pointedId != -1 && scene) pointed = scene->GetImageManager().FindImageById(image->pointedId);
  SetHighlightedObject(pointed);
}
