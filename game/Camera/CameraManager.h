// The camera manager of a player client: one camera of each gameplay kind,
// exactly one of them active, and the output camera the client renders with.
// Each frame every camera computes its pose; the manager blends from the pose
// shown before the last switch to the active camera's, adds the shakes and
// the active camera's position offset and sets the output camera. It keeps
// the current camera profile (the settings' default overlaid by an override)
// and blends between profiles.
//
// Main thread only; no allocation per frame.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Camera/CameraShake.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Settings/Records/CameraProfiles.h"

class TCamera;
class TCameraRS;
class TFixedCamera;
class TFollowCamera;
class TFreeCamera;
class TMainCamera;
class TManualCamera;
struct TCameraFrameInfo;
struct TFixedCameraSetup;

class TCameraList : public TEObjectList {
  TE_CLASS_INFO(TCameraList, TEObjectList, 0x460096)
};

// What Initialize is given.
struct TCameraInitRecord {
  TEObject* world = nullptr;
  TEObject* scene = nullptr;
  float fieldOfView = 1.2217305f;
  float farPlane = 110.0f;
  float nearPlane = 0.5f;
  float viewDistanceFactor = 1.0f;
  // Null: the camera settings of the world's system pack (the built-in
  // defaults when there is none).
  TCameraRS* settings = nullptr;
};

class TCameraManager : public TEObject {
  TE_CLASS_INFO(TCameraManager, TEObject, 0x460094)

 public:
  // Mode flags.
  static constexpr uint8_t kModeRail = 0x1;
  static constexpr uint8_t kModeTrail = 0x2;
  static constexpr uint8_t kModeFirstPerson = 0x4;

  // The output camera, then the nine cameras; the follow camera active.
  TCameraManager();
  ~TCameraManager() override;
  TCameraManager(const TCameraManager&) = delete;
  TCameraManager& operator=(const TCameraManager&) = delete;

  // Binds every camera to the world and scene; 0.
  virtual HRESULT Initialize(const TCameraInitRecord& record);
  // The last unbinding's result (0).
  virtual HRESULT Shutdown();

  void Update(const TCameraFrameInfo& frame);
  void SwitchTo(TCamera* camera, float rate);
  void BeginTransition(float rate);
  void ApplyLensSettings(TCamera* camera);
  void SetAspectRatio(float value);
  void SetFarPlane(float value);
  void SetFovScale(float value);

  void ResetProfile();
  void SetProfile(const TCameraProfile* profile, float seconds);
  void UpdateProfileBlend(float dt);

  void StartSequence(const TCameraSequenceRequest& request);
  void EndSequence();
  void StartRail(const TCameraRailRequest& request);
  void StopRail(float rate);
  void EnterManual();
  void LeaveManual();
  void StartTrail(TEObject* target, const TCameraTrailParameters& parameters);
  void StopTrail();
  // Seats the first-person camera on the image (settings null: defaults).
  void StartFirstPerson(const TFPCameraSettings* settings, TEObject* image, int32_t boneIndex);
  void StopFirstPerson();
  void StartFixed(const TFixedCameraSetup& setup);
  void UpdateFixed(const TFixedCameraSetup& setup);
  void StopFixed();
  void EnterCutScene(ICameraCutScene* cutScene);
  void LeaveCutScene();
  void PlaceFollowCamera(const TEVector3& lookAt, const TEVector2& direction);
  void ClearLockOn();
  // The next update snaps the follow and rail cameras to their goals.
  void RequestFirstUpdate() { firstUpdatePending_ = 1; }
  bool IsFirstUpdatePending() const { return firstUpdatePending_ != 0; }
  void DragFreeCamera(int32_t buttons, float x, float y);
  TCameraShakeManager& GetShakeManager() { return shakes_; }

  void SetClientHooks(const TCameraClientHooks& hooks) { hooks_ = hooks; }
  const TCameraClientHooks& GetClientHooks() const { return hooks_; }

  TMainCamera* GetOutputCamera() const;
  TCameraList& GetCameras() { return cameras_; }
  TCamera* GetActiveCamera() const { return active_; }
  TFollowCamera* GetFollowCamera() const;
  TRailCamera* GetRailCamera() const;
  TManualCamera* GetManualCamera() const;
  TSequenceCamera* GetSequenceCamera() const;
  TFreeCamera* GetFreeCamera() const;
  TCutSceneCamera* GetCutSceneCamera() const;
  TTrailCamera* GetTrailCamera() const;
  TFixedCamera* GetFixedCamera() const;
  TFirstPersonCamera* GetFirstPersonCamera() const;
  const TCameraRS* GetCameraSettings() const { return settings_; }
  const TCameraProfile& GetCurrentProfile() const { return current_; }
  const TCameraProfile* GetProfileOverride() const { return override_; }
  TEObject* GetWorld() const { return world_; }
  TEObject* GetScene() const { return scene_; }
  float GetTransitionProgress() const { return transitionProgress_; }
  const TEVector3& GetOutputPosition() const { return outputPosition_; }
  const TEQuaternion& GetOutputRotation() const { return outputRotation_; }
  float GetViewDistanceFactor() const { return viewDistanceFactor_; }
  float GetBaseFieldOfView() const { return baseFieldOfView_; }
  uint8_t GetModeFlags() const { return modeFlags_; }
  bool IsSequenceRunning() const { return sequenceRunning_ != 0; }
  bool IsRailAllowed() const { return railAllowed_ != 0; }
  // The mouse control clears it while it owns the camera.
  void SetRailAllowed(bool allowed) { railAllowed_ = allowed ? 1 : 0; }

 private:
  void AddCamera(const TERef& camera);
  // The camera of the mode flags: rail (when allowed or forced), trail,
  // first-person, else follow.
  TCamera* ReturnCamera(bool railRegardless) const;
  // The follow or manual camera's heading and zoom as the sequence's
  // return.
  void KeepSequenceReturn(TCamera* camera);
  void ComposeProfile(const TCameraProfile* overlay, TCameraProfile* out) const;

  TERef output_;
  TCameraList cameras_;
  TEObject* world_ = nullptr;  // not counted
  TEObject* scene_ = nullptr;  // not counted
  const TCameraRS* settings_ = nullptr;
  TCameraShakeManager shakes_;
  const TCameraProfile* override_ = nullptr;  // not counted
  TCameraProfile current_;
  TCameraProfile blendSource_;
  TCameraProfile blendTarget_;
  // The longest blend: the most microseconds a signed 64-bit count holds.
  static constexpr float kLongestBlendSeconds = 9.2233720e12f;
  float blendElapsed_ = 0.0f;
  float blendDuration_ = 0.0f;
  float aspect_ = 1.0f;
  float baseFieldOfView_ = 1.2217305f;
  float fovScale_ = 1.0f;
  float near_ = 0.5f;
  float far_ = 110.0f;
  uint8_t firstUpdatePending_ = 0;
  TEVector3 outputPosition_;
  TEQuaternion outputRotation_ = {0.0f, 0.0f, 0.0f, 1.0f};
  float viewDistanceFactor_ = 1.0f;
  uint8_t modeFlags_ = 0;
  uint8_t sequenceRunning_ = 0;
  // The player's heading and zoom as a sequence took over from the follow
  // or manual camera (or as the follow camera was placed during it): the
  // follow camera comes back behind the focus with them at the sequence's
  // end.
  struct SequenceReturn {
    TEVector2 heading = {1.0f, 0.0f};
    float s = 0.0f;
    float t = 1.0f;
    uint8_t valid = 0;
  } sequenceReturn_;
  TEVector3 focus_ = {0.0f, 0.0f, 0.0f};  // the last frame's
  ICameraCutScene* cutScene_ = nullptr;
  TERef follow_, rail_, manual_, sequence_, free_, cutSceneCamera_, trail_, fixed_, firstPerson_;
  TCamera* active_ = nullptr;
  TEVector3 transitionPosition_ = {0.0f, 0.0f, 0.0f};
  TEQuaternion transitionRotation_ = {0.0f, 0.0f, 0.0f, 1.0f};
  float transitionRate_ = 0.0f;
  float transitionProgress_ = 1.0f;
  float transitionSpeed_ = 0.0f;
  uint8_t railAllowed_ = 1;
  TCameraClientHooks hooks_;
  TCameraRS* defaultSettings_ = nullptr;  // owned; used without a system pack
};

// The game's camera classes.
void RegisterCameraClasses();
