// The game's input controls: the base that every control shares (the two
// sticks, the control mode mirrored from the player's image, the minion
// selection, the aim sound, the send and call-back state), the senders of
// the client commands, neutral defaults for every event, and the 2D vector
// functions the controls use.
//
// A control is attached to one game client, which updates it every frame
// and once a frame asks it for its continuous commands; the default play
// state routes the input manager's events to it. Commands reach the
// simulation only through the client (TKZClient::QueueClientCommand), and
// only while the client is active. Directions are turned to the camera
// heading here, on the sending station, so every station simulates the
// same values; highlights, sounds and camera moves stay local.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Core/KZInputControl.h"

class TCameraManager;
class TClient;
class TControlRS;
class TFollowCamera;
class TKZClientCommand;
class TManualCamera;
class TPlayerI;
class TScene;
template <class T>
T* NewClientCommand(TERef& out);

// Each component v becomes (v - zone) / (1 - zone) above zone, (v + zone) /
// (1 - zone) below -zone, else 0. A zone of 1 or more gives (0, 0).
TEVector2 Vector2ApplyDeadZone(const TEVector2& pair, float zone);
// The length of a dead-zoned copy, at most 1.
float Vector2DeadZonedLength(const TEVector2& pair, float zone);
bool Vector2IsZero(const TEVector2& pair);
// The pair turned by atan2(direction z, direction x) and normalised; (0, 0)
// when its length is 0.
TEVector2 Vector2RotateToHeading(const TEVector3& direction, const TEVector2& pair);

class TInputControl : public TKZInputControl {
  TE_CLASS_INFO(TInputControl, TKZInputControl, 0x460023)

 public:
  static constexpr int32_t kKindAll = 0xFFFF;
  static constexpr int32_t kModeNormal = 0;
  static constexpr int32_t kModeMachine = 1;
  static constexpr int32_t kModeAiming = 2;
  static constexpr int32_t kKeyEnter = 13;
  // F11: the QA menu (cheats allowed and offline only).
  static constexpr int32_t kKeyQA = 0x7A;

  TInputControl() = default;
  ~TInputControl() override;

  // --- Virtual operations, in slot order ---------------------------------------
  // Sets the attached bit, keeps the client, looks up the control settings.
  void Attach(TKZClient* client) override;
  // ResetInput, StopAimSound, clears the attached bit and the client and the
  // highlight.
  void Detach() override;
  // Copies the control mode and machine-use state from the player's image.
  void Update(const TKZClientFrameRecord& record) override;
  virtual void FocusCameraOnGroup(int32_t) {}
  virtual void ReleaseCameraFocus() {}
  virtual void Rumble(float, float, float) {}
  virtual void OnKeyUp(int32_t, int32_t) {}
  // Enter with no modifier while input is enabled toggles the chat input.
  virtual void OnKeyDown(int32_t key, int32_t modifiers);
  virtual void OnFocusLost(TEObject*, TEObject*) {}
  virtual void OnFocusGained(TEObject*, TEObject*) {}
  // Only while attached: each of the two that differs from the stored one
  // is lost, stored and gained.
  virtual void SetFocus(TEObject* first, TEObject* second);
  // While input is enabled the values, otherwise (0, 0).
  virtual void SetStick(int32_t index, float x, float y);
  virtual void OnButtonDown(int32_t) {}
  virtual void OnButtonUp(int32_t) {}
  bool IsInputEnabled() override { return inputEnabled != 0; }
  void SetInputEnabled(bool on) override;
  virtual void SetHighlightedObject(TEObject* object);
  virtual void SetControlMode(int32_t mode) { controlMode = mode; }
  virtual void SendContinuousCommands() {}
  virtual void SendConsoleText(const char* text);
  virtual void EnableInput() { inputEnabled = 1; }
  // ResetInput, then input disabled.
  virtual void DisableInput();
  virtual void SetFreeLook(bool) {}
  // Only while attached: the neutral move ((1, 0), 0) and sweep (0, 0), the
  // ends of an outstanding send and call-back, then both sticks (0, 0).
  virtual void ResetInput();
  int32_t GetStateWord() override { return stateWord; }

  // --- Senders --------------------------------------------------------------------
  void SendInputDeviceType(int32_t value);
  void SendEnableTriggerStrafe(uint8_t value);
  // Only with an avatar.
  void SendSkill();
  void SendSkillCancel();
  void SendAimSelect(int32_t value);
  void SendSpawnFlag();
  void SendResetSweep();
  void SendLockTarget(int32_t value);
  // Only while the client knows the controlled character; sets sending.
  void BeginSendMinions();
  // Only while sending; clears it.
  void EndSendMinions();
  void BeginCallBack();
  void EndCallBack();
  void SendHaloSpell();
  void SendSpinAttack();
  // Step 0 (previous) or 1 (next): from the stored selection to the image's
  // next kind and variant with minions; then, unless the location forbids
  // selection or the image marks the kind unavailable, stores and sends the
  // selection and shows it in the HUD.
  void SelectMinions(int32_t step, int32_t kind, int32_t variant);
  // The variant after the stored one for the same kind selected again.
  void NextSelectionVariant(int32_t kind);
  // The aim feedback of the pad and mouse controls: the follow camera turns
  // towards the aim point while the player aims; the aim sounds.
  void UpdateAimFeedback(int64_t time, float strength);
  void StopAimSound();
  // The highlight follows the entity the player's image names as pointed.
  void RefreshHighlightedObject();

  // --- Helpers -----------------------------------------------------------------------
  TClient* GetGameClient() const;
  TPlayerI* GetPlayerImage() const;
  TCameraManager* GetCameraManager() const;
  TFollowCamera* GetFollowCamera() const;
  TManualCamera* GetManualCamera() const;
  TScene* GetGameScene() const;
  // Whether the client knows the character the player controls.
  bool KnowsControlledCharacter() const;
  // The current location allows minion selection (its kind is not 1, 5 or 6).
  bool IsSelectionAllowed() const;
  bool HasAvatar() const;
  bool IsAiming() const;
  // The output camera's view direction, (0, 0, 1) without one.
  TEVector3 GetViewDirection() const;
  // The output camera's side (its screen right), (-1, 0, 0) without one.
  TEVector3 GetViewSide() const;
  // The pair turned to the camera heading: its up (0, -1) along the view, its
  // right (1, 0) along the camera's side (Vector2RotateToHeading with the
  // side, which turns the pair's x axis onto it); the last answer is kept for
  // the same pair and camera.
  TEVector2 TurnToHeading(const TEVector2& pair);
  // Submits through the client while it is active; the command is dropped
  // either way by its sender. True when the client took it.
  bool Submit(TKZClientCommand* command);
  void SendMove(const TEVector2& direction, float speed);
  void SendSweep(float x, float y, uint8_t held);
  void SendAim(const TEVector2& direction, float strength, float turn);
  void SendMachineMove(const TEVector2& direction, float throttle);
  void SendMachineRotation(const TEVector2& direction, float strength);
  void SendAction(const TEVector2& direction, uint8_t released);
  void SendMinionSelect(int32_t kind, int32_t variant);
  // Submits a new command of the class with no fields.
  template <class T>
  void SendPlain() {
    TERef held;
    Submit(NewClientCommand<T>(held));
  }

  // --- Fields, in order ---------------------------------------------------------
  TKZClient* client = nullptr;
  int32_t stateWord = 0;
  TEVector2 sticks[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
  TERef focus[2];
  uint8_t callBackActive = 0;
  int32_t controlMode = kModeNormal;
  int32_t machineUseState = 0;
  TERef highlighted;
  TERef secondReference;
  const TControlRS* controlSettings = nullptr;
  uint8_t inputEnabled = 1;
  int32_t selectedKind = kKindAll;
  int64_t aimStartTime = 0;
  uint8_t aimSoundPlaying = 0;
  int32_t aimSoundHandle = 0;
  uint8_t sending = 0;
  int32_t selectionVariant = -1;

 private:
  // The values of a continuous command last taken by the client while this
  // control is attached. The collector drops a continuous command equal to
  // the last one of its class (its change test compares every value
  // exactly), and while attached only this control sends them for its
  // client: an equal one is therefore not made at all. Forgotten at Attach
  // and Detach.
  struct SentValues {
    uint8_t valid = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  };
  enum { kSentMove, kSentSweep, kSentAim, kSentMachineMove, kSentMachineRotation, kSentCount };
  // True when the values equal the kept ones of that command.
  bool IsUnchanged(int32_t which, float a, float b, float c, float d) const;
  void KeepSent(int32_t which, float a, float b, float c, float d);
  void ForgetSent();

  SentValues sent_[kSentCount];
  TClient* gameClient_ = nullptr;  // the client as the game's, while attached
  struct Turned {
    uint8_t valid = 0;
    TEVector3 view = {0.0f, 0.0f, 0.0f};
    TEVector2 pair = {0.0f, 0.0f};
    TEVector2 out = {0.0f, 0.0f};
  } turned_;
};
