/*
 * Owns the game's cameras, picks the active one and turns its pose into what the output camera
 * shows each frame. Update advances the profile blend and the shakes, updates the whole camera
 * list, then mixes the active pose with the one a transition started from. Changes of camera go
 * through SwitchTo, which starts such a transition, while modeFlags_ remembers rail, trail and
 * first person so that ReturnCamera can choose where a sequence or cut scene leads back to. Update
 * does nothing until Initialize has supplied a world.
 */
#include "game/Camera/CameraManager.h"

#include <algorithm>

#include <cmath>

#include "game/Camera/Camera.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ManualCameras.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZWorld.h"

using namespace cam;

namespace {

// Adopt takes over the new object, so the returned reference is what keeps it alive.
template <class T>
TERef Make() {
  TERef ref;
  ref.Adopt(new T);
  return ref;
}

// The camera settings of the world's system pack; null without one.
const TCameraRS* SystemPackCameraSettings(TEObject* world) {
  if (!world || !world->IsKindOf(TKZWorld::kClassId)) return nullptr;
  TKZCore* core = static_cast<TKZWorld*>(world)->GetCore();
  TResourceManager* manager = TResourceManager::From(core ? core->GetResourceManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetCameraSettings() : nullptr;
}

// Copies the three views value by value, leaving both profiles independent of each other.
void CopyProfile(const TCameraProfile& from, TCameraProfile* to) {
  for (int32_t i = 0; i < 3; ++i) TCameraProfile::CopyValues(from.View(i), &to->View(i));
}

}  // namespace

// The output camera is kept out of the camera list, so code that walks the list has to treat it
// separately. The default settings must be in place before ResetProfile, which reads them through
// settings_.
TCameraManager::TCameraManager() : outputPosition_(Unset()) {
  output_ = Make<TMainCamera>();
  sequence_ = Make<TSequenceCamera>();
  follow_ = Make<TFollowCamera>();
  rail_ = Make<TRailCamera>();
  manual_ = Make<TManualCamera>();
  free_ = Make<TFreeCamera>();
  cutSceneCamera_ = Make<TCutSceneCamera>();
  trail_ = Make<TTrailCamera>();
  fixed_ = Make<TFixedCamera>();
  firstPerson_ = Make<TFirstPersonCamera>();
  for (const TERef* camera : {&sequence_, &follow_, &rail_, &manual_, &free_, &cutSceneCamera_, &trail_, &fixed_,
                              &firstPerson_})
    AddCamera(*camera);
  TERef defaults = Make<TCameraRS>();
  defaultSettings_ = defaults.As<TCameraRS>();
  // The manager's own count, given back in the destructor; without it the settings would go when
  // the local reference does.
  defaultSettings_->AddRef();
  settings_ = defaultSettings_;
  ResetProfile();
  active_ = GetFollowCamera();
  active_->Activate();
  BeginTransition(0.0f);
  ApplyLensSettings(GetOutputCamera());
}

TCameraManager::~TCameraManager() {
  // The cameras hold an uncounted pointer to the manager, so it is cleared for those that outlive
  // it through another reference.
  for (int32_t i = 0; i < cameras_.GetCount(); ++i) static_cast<TCamera*>(cameras_.GetItem(i))->manager = nullptr;
  GetOutputCamera()->manager = nullptr;
  if (defaultSettings_) defaultSettings_->Release();
}

void TCameraManager::AddCamera(const TERef& ref) {
  auto* camera = ref.As<TCamera>();
  cameras_.Add(camera);
  camera->manager = this;
  ApplyLensSettings(camera);
}

// The accessors give typed access to the objects the constructor made; the pointers add no
// reference.
TMainCamera* TCameraManager::GetOutputCamera() const { return output_.As<TMainCamera>(); }
TFollowCamera* TCameraManager::GetFollowCamera() const { return follow_.As<TFollowCamera>(); }
TRailCamera* TCameraManager::GetRailCamera() const { return rail_.As<TRailCamera>(); }
TManualCamera* TCameraManager::GetManualCamera() const { return manual_.As<TManualCamera>(); }
TSequenceCamera* TCameraManager::GetSequenceCamera() const { return sequence_.As<TSequenceCamera>(); }
TFreeCamera* TCameraManager::GetFreeCamera() const { return free_.As<TFreeCamera>(); }
TCutSceneCamera* TCameraManager::GetCutSceneCamera() const { return cutSceneCamera_.As<TCutSceneCamera>(); }
TTrailCamera* TCameraManager::GetTrailCamera() const { return trail_.As<TTrailCamera>(); }
TFixedCamera* TCameraManager::GetFixedCamera() const { return fixed_.As<TFixedCamera>(); }
TFirstPersonCamera* TCameraManager::GetFirstPersonCamera() const { return firstPerson_.As<TFirstPersonCamera>(); }

// --- Set-up ----------------------------------------------------------------------------

HRESULT TCameraManager::Initialize(const TCameraInitRecord& record) {
  // Clears what an earlier session left: modes, sequence, profile override, cut scene and
  // transition. Aspect and field-of-view scale are not reset here and carry over.
  modeFlags_ = 0;
  sequenceRunning_ = 0;
  sequenceReturn_.valid = 0;
  override_ = nullptr;
  cutScene_ = nullptr;
  outputPosition_ = Unset();
  outputRotation_ = {0.0f, 0.0f, 0.0f, 1.0f};
  transitionPosition_ = {0.0f, 0.0f, 0.0f};
  transitionRotation_ = {0.0f, 0.0f, 0.0f, 1.0f};
  transitionRate_ = 0.0f;
  transitionProgress_ = 1.0f;
  transitionSpeed_ = 0.0f;
  railAllowed_ = 1;
  blendElapsed_ = blendDuration_ = 0.0f;

  world_ = record.world;
  scene_ = record.scene;
  // The record's settings come first, then those of the system pack, then the manager's own. The
  // last step keeps settings_ from being null, which ComposeProfile relies on.
  settings_ = record.settings;
  if (!settings_) settings_ = SystemPackCameraSettings(world_);
  if (!settings_) settings_ = defaultSettings_;

  baseFieldOfView_ = record.fieldOfView;
  far_ = record.farPlane;
  near_ = record.nearPlane;
  viewDistanceFactor_ = record.viewDistanceFactor;
  // Needs the settings chosen above and the override already cleared, so the profile starts as the
  // plain defaults.
  ResetProfile();

  TMainCamera* output = GetOutputCamera();
  // The qualified call runs the engine camera's Reset directly, passing over any override in a
  // derived class.
  output->TKZCamera::Reset();
  ApplyLensSettings(output);
  for (int32_t i = 0; i < cameras_.GetCount(); ++i) {
    auto* camera = static_cast<TCamera*>(cameras_.GetItem(i));
    // Reset comes before the lens settings so that it cannot undo them.
    camera->Reset();
    ApplyLensSettings(camera);
    camera->Bind(world_, scene_);
  }
  SwitchTo(GetFollowCamera(), 0.0f);
  // Makes the next Update snap the follow and rail cameras instead of letting them travel from
  // their reset pose.
  firstUpdatePending_ = 1;
  return 0;
}

HRESULT TCameraManager::Shutdown() {
  SwitchTo(GetFollowCamera(), 0.0f);
  GetOutputCamera()->Unbind();
  for (int32_t i = 0; i < cameras_.GetCount(); ++i) static_cast<TCamera*>(cameras_.GetItem(i))->Unbind();
  // A null world turns Update into a no-op until the next Initialize.
  world_ = nullptr;
  scene_ = nullptr;
  return 0;
}

void TCameraManager::ApplyLensSettings(TCamera* camera) {
  if (!camera) return;
  // Both locks are held while four values change, and the projection is then rebuilt once.
  camera->LockProjection();
  camera->LockView();
  // The floor keeps the angle above zero: a base of 1.0 at scale 0.5 gives 0.5, while scale 0
  // gives 0.01.
  camera->SetFieldOfView(std::fmax(0.01f, baseFieldOfView_ * fovScale_));
  camera->SetAspect(aspect_);
  camera->SetNear(near_);
  camera->SetFar(far_);
  camera->UnlockView();
  camera->UnlockProjection();
  camera->UpdateProjection();
}

void TCameraManager::SetAspectRatio(float value) {
  if (value == aspect_) return;
  aspect_ = value;
  // Sets the aspect alone, so each camera keeps the field of view it has at the moment.
  GetOutputCamera()->SetAspect(value);
  for (int32_t i = 0; i < cameras_.GetCount(); ++i) static_cast<TCamera*>(cameras_.GetItem(i))->SetAspect(value);
}

void TCameraManager::SetFarPlane(float value) {
  far_ = value;
  // Goes through the full lens settings, so this also puts the field of view of every listed
  // camera, the cut-scene camera included, back to base times scale.
  ApplyLensSettings(GetOutputCamera());
  for (int32_t i = 0; i < cameras_.GetCount(); ++i) ApplyLensSettings(static_cast<TCamera*>(cameras_.GetItem(i)));
}

void TCameraManager::SetFovScale(float value) {
  fovScale_ = value;
  for (int32_t i = 0; i < cameras_.GetCount(); ++i) {
    auto* camera = static_cast<TCamera*>(cameras_.GetItem(i));
    // The cut-scene camera keeps its own field of view. The output camera needs no call, since
    // Update copies the active camera's value to it.
    if (camera != GetCutSceneCamera()) camera->SetFieldOfView(std::fmax(0.01f, baseFieldOfView_ * value));
  }
}

// --- Switching and the frame ---------------------------------------------------------------

void TCameraManager::SwitchTo(TCamera* camera, float rate) {
  // Runs even when the camera is already active, which then gets a Deactivate followed by an
  // Activate. A null camera is accepted; Update then leaves the output camera as it is.
  if (active_) active_->Deactivate();
  active_ = camera;
  if (active_) active_->Activate();
  BeginTransition(rate);
}

void TCameraManager::BeginTransition(float rate) {
  // Starts from the pose last put out, even in the middle of another transition, so a change of
  // mind does not make the picture jump.
  transitionPosition_ = outputPosition_;
  transitionRotation_ = outputRotation_;
  transitionSpeed_ = 0.0f;
  transitionRate_ = rate;
  // A rate of 0 or less counts as finished at once, which is how callers ask for a cut.
  transitionProgress_ = rate > 0.0f ? 0.0f : 1.0f;
}

void TCameraManager::Update(const TCameraFrameInfo& frame) {
  if (!world_) return;
  const float dt = CameraFrameSeconds(frame);
  focus_ = frame.focus;
  UpdateProfileBlend(dt);
  if (firstUpdatePending_) {
    // The first frame has no earlier view to travel from, so both cameras jump to their place and
    // any transition is dropped.
    GetFollowCamera()->snap = 1;
    GetRailCamera()->Snap();
    transitionProgress_ = 1.0f;
    firstUpdatePending_ = 0;
  }
  shakes_.Update(static_cast<uint32_t>(frame.elapsed));
  // Inactive cameras are updated too, so their state keeps up with the frame before a switch
  // selects them.
  for (int32_t i = 0; i < cameras_.GetCount(); ++i) static_cast<TCamera*>(cameras_.GetItem(i))->Update(frame);
  if (!active_) return;

  TMainCamera* output = GetOutputCamera();
  output->LockView();
  TEVector3 position;
  TEQuaternion rotation;
  active_->GetPose(&position, &rotation);
  if (transitionProgress_ < 1.0f) {
    // The speed climbs by rate * dt up to a quarter of the rate, and the step is also limited by
    // the share still left. At rate 5 and dt 0.1 the first steps are 0.05 and 0.1; past a progress
    // of 0.75 the remaining share is the smaller limit and the motion slows down.
    transitionSpeed_ = std::fmin(transitionSpeed_ + transitionRate_ * dt, transitionRate_ * 0.25f);
    const float step = std::fmin((1.0f - transitionProgress_) * transitionRate_ * dt, transitionSpeed_ * dt);
    transitionProgress_ = std::fmin(transitionProgress_ + step, 1.0f);
    // Without a finite starting position there is nothing to mix from, so the active camera's pose
    // is shown while the progress still advances.
    if (transitionProgress_ < 1.0f && Finite(transitionPosition_)) {
      const float p = transitionProgress_;
      position = Add(Mul(transitionPosition_, 1.0f - p), Mul(position, p));
      TEQuaternion mixed;
      QuaternionSlerp(transitionRotation_, rotation, &mixed, p);
      NormalizeQuaternion(mixed, &rotation);
    }
  }
  // Stored before shake and offset are added; otherwise the next transition would start from a
  // shaken position and carry that displacement along.
  outputPosition_ = position;
  outputRotation_ = rotation;

  TEVector3 shake;
  shakes_.GetOffset(&shake);
  TEVector3 offset, turned;
  // The offset is in camera space, so it is turned by the mixed rotation before being added. It
  // comes from the active camera alone and is not blended.
  active_->GetPositionOffset(&offset);
  QuaternionRotateVector(rotation, offset, &turned);
  const TEVector3 shown = Add(Add(position, shake), turned);
  output->SetPosition(shown);
  output->SetOrientation(rotation);
  // Taken over directly, so the field of view changes at once even while position and rotation are
  // still in transition.
  output->SetFieldOfView(active_->GetFieldOfView());
  output->UnlockView();
  output->UpdateView();
}

// --- Profiles ---------------------------------------------------------------------------

void TCameraManager::ComposeProfile(const TCameraProfile* overlay, TCameraProfile* out) const {
  // Each view starts from the settings' default and is then overlaid, so a null overlay yields the
  // defaults.
  for (int32_t i = 0; i < 3; ++i) {
    TCameraProfile::CopyValues(settings_->defaultProfile.View(i), &out->View(i));
    if (overlay) TCameraProfile::OverlayValues(overlay->View(i), &out->View(i));
  }
}

void TCameraManager::ResetProfile() {
  ComposeProfile(override_, &current_);
  // A duration of 0 marks that no blend is running, so a blend under way is dropped here.
  blendElapsed_ = blendDuration_ = 0.0f;
}

void TCameraManager::SetProfile(const TCameraProfile* profile, float seconds) {
  // Compares pointers, not contents: passing the same profile again has no effect even if its
  // values changed. The pointer is kept and read again by ResetProfile, so the profile must stay
  // alive while it is set.
  if (profile == override_) return;
  override_ = profile;
  // Blending starts from the values in use, so replacing a half-finished blend causes no jump.
  CopyProfile(current_, &blendSource_);
  ComposeProfile(profile, &blendTarget_);
  blendElapsed_ = 0.0f;
  // A blend time that is no number, or none, switches at once; one beyond
  // the longest microsecond count blends over that count.
  if (!(seconds > 0.0f)) {
    CopyProfile(blendTarget_, &current_);
    blendDuration_ = 0.0f;
  } else {
    blendDuration_ = std::min(seconds, kLongestBlendSeconds);
  }
}

void TCameraManager::UpdateProfileBlend(float dt) {
  if (blendDuration_ == 0.0f) return;
  blendElapsed_ += dt;
  // Half a second into a two-second blend gives 0.25. From 1 on, the target is copied exactly,
  // which leaves no rounding remainder.
  const float fraction = blendElapsed_ / blendDuration_;
  if (fraction < 1.0f) {
    TCameraProfile::Blend(&current_, blendSource_, blendTarget_, fraction);
    return;
  }
  CopyProfile(blendTarget_, &current_);
  blendElapsed_ = blendDuration_ = 0.0f;
}

// --- Modes ------------------------------------------------------------------------------

TCamera* TCameraManager::ReturnCamera(bool railRegardless) const {
  // The modes can be set together, so the order decides: rail, trail, first person, then follow.
  // With rail and trail both set but the rail not allowed, the trail camera is chosen unless
  // railRegardless is true.
  if ((modeFlags_ & kModeRail) && (railAllowed_ || railRegardless)) return GetRailCamera();
  if (modeFlags_ & kModeTrail) return GetTrailCamera();
  if (modeFlags_ & kModeFirstPerson) return GetFirstPersonCamera();
  return GetFollowCamera();
}

void TCameraManager::StartSequence(const TCameraSequenceRequest& request) {
  sequenceRunning_ = 1;
  GetSequenceCamera()->Setup(request);
  // A sequence started during another keeps the view saved before the first one, because the
  // active camera is then the sequence camera itself.
  if (active_ != GetSequenceCamera()) {
    sequenceReturn_.valid = 0;
    KeepSequenceReturn(active_);
  }
  SwitchTo(GetSequenceCamera(), 0.0f);
  TFollowCamera* follow = GetFollowCamera();
  // A pose in the request wins over the follow setting stored in the sequence. Either one fixes
  // where the follow camera stands afterwards, so the saved return is dropped to keep EndSequence
  // from moving it.
  if (request.hasFollowPose) {
    follow->SetDirection(request.followDirection, request.followUp);
    follow->SetPosition(request.followPosition);
    sequenceReturn_.valid = 0;
  } else if (const TCameraSequenceMR* sequence = GetSequenceCamera()->player.GetSequence()) {
    if (const TCameraSetting* setting = sequence->GetFollowSetting()) {
      follow->SetDirection(setting->direction, setting->up);
      follow->SetPosition(setting->position);
      sequenceReturn_.valid = 0;
    }
  }
}

void TCameraManager::KeepSequenceReturn(TCamera* camera) {
  TEVector2 heading = {0.0f, 0.0f};
  float s = 0.0f, t = 0.0f;
  // The manual camera supplies its own heading, the follow camera leaves it to be taken from the
  // view direction below, and for other cameras the record stays untouched.
  if (camera == GetManualCamera()) {
    const TManualCamera* manual = GetManualCamera();
    heading = manual->direction;
    s = manual->s;
    t = manual->t;
  } else if (camera == GetFollowCamera()) {
    s = GetFollowCamera()->s;
    t = GetFollowCamera()->t;
  } else {
    return;
  }
  if (IsZero2(heading)) heading = Unit2(H(camera->GetDirection()));
  // A view without a usable heading is not recorded, since PlaceBehind needs a direction.
  if (IsZero2(heading) || !std::isfinite(heading.x) || !std::isfinite(heading.y)) return;
  sequenceReturn_.heading = heading;
  sequenceReturn_.s = s;
  sequenceReturn_.t = t;
  sequenceReturn_.valid = 1;
}

// The follow camera meanwhile followed its own pivot, and the manual camera
// entered again starts from its pose: both come back behind the focus along
// the heading the player had before the sequence.
void TCameraManager::EndSequence() {
  sequenceRunning_ = 0;
  GetSequenceCamera()->ResetPlayer();
  // If another camera took over in the meantime, the sequence ends without disturbing it, and the
  // saved return is left as it is.
  if (active_ != GetSequenceCamera()) return;
  if (sequenceReturn_.valid && Finite(focus_)) {
    TFollowCamera* follow = GetFollowCamera();
    follow->s = sequenceReturn_.s;
    follow->t = sequenceReturn_.t;
    follow->PlaceBehind(focus_, sequenceReturn_.heading);
  }
  sequenceReturn_.valid = 0;
  // The choice follows the modes as they are now, so a rail or trail started during the sequence
  // takes effect here.
  SwitchTo(ReturnCamera(false), 0.0f);
}

void TCameraManager::StartRail(const TCameraRailRequest& request) {
  // The mode and the rail are recorded even if the rail cannot be shown yet, so that ReturnCamera
  // can pick it later. The switch itself happens from the follow camera alone, leaving manual
  // view, sequences and cut scenes undisturbed.
  modeFlags_ |= kModeRail;
  GetRailCamera()->TakeRail(request);
  if (railAllowed_ && active_ == GetFollowCamera()) SwitchTo(GetRailCamera(), request.transitionRate);
}

void TCameraManager::StopRail(float rate) {
  if (!(modeFlags_ & kModeRail)) return;
  GetRailCamera()->ReleaseRail();
  // When another camera is showing, the stop just releases the rail and clears the mode. Otherwise
  // the follow camera snaps into place first, so that the transition leads to its settled pose.
  if (active_ == GetRailCamera()) {
    GetFollowCamera()->snap = 1;
    SwitchTo(GetFollowCamera(), rate);
  }
  modeFlags_ &= static_cast<uint8_t>(~kModeRail);
}

void TCameraManager::EnterManual() {
  // Manual view is entered from the follow camera alone, and is refused while an allowed rail or a
  // trail is in force.
  if ((modeFlags_ & kModeRail) && railAllowed_) return;
  if (modeFlags_ & kModeTrail) return;
  if (active_ != GetFollowCamera()) return;
  SwitchTo(GetManualCamera(), 0.0f);
}

void TCameraManager::LeaveManual() {
  if (active_ != GetManualCamera()) return;
  TFollowCamera* follow = GetFollowCamera();
  // A lock-on still in force is replaced by plain following, so that leaving manual view does not
  // return to the locked target.
  if (follow->currentMode == TFollowCamera::kLockOn) follow->requestedMode = TFollowCamera::kFollow;
  follow->snap = 1;
  // Rate 5 gives a short glide instead of a cut, with the transition speed capped at 1.25 per
  // second.
  SwitchTo(follow, 5.0f);
}

void TCameraManager::StartTrail(TEObject* target, const TCameraTrailParameters& parameters) {
  if (modeFlags_ & kModeTrail) return;
  TTrailCamera* trail = GetTrailCamera();
  // The chase begins where the follow camera stands, so the position is set before StartChase.
  trail->SetPosition(GetFollowCamera()->GetPosition());
  modeFlags_ |= kModeTrail;
  trail->StartChase(parameters, target);
  // The rate is read after StartChase has been given the parameters. From any camera other than
  // follow, the trail waits as a mode for ReturnCamera.
  if (active_ == GetFollowCamera()) SwitchTo(trail, trail->GetTransitionRate());
}

void TCameraManager::StopTrail() {
  if (!(modeFlags_ & kModeTrail)) return;
  // The mode is cleared whichever camera is active, so a sequence that ends later does not return
  // to a trail without a target.
  modeFlags_ &= static_cast<uint8_t>(~kModeTrail);
  GetTrailCamera()->DropTarget();
  if (active_ == GetTrailCamera()) SwitchTo(GetFollowCamera(), 0.0f);
}

void TCameraManager::StartFirstPerson(const TFPCameraSettings* settings, TEObject* image, int32_t boneIndex) {
  if (modeFlags_ & kModeFirstPerson) return;
  TFirstPersonCamera* camera = GetFirstPersonCamera();
  // Unlike rail and trail, first person takes over from any active camera and starts at that
  // camera's position.
  if (active_) camera->SetPosition(active_->GetPosition());
  modeFlags_ |= kModeFirstPerson;
  camera->Seat(settings, image, boneIndex);
  SwitchTo(camera, 0.0f);
}

void TCameraManager::StopFirstPerson() {
  if (!(modeFlags_ & kModeFirstPerson)) return;
  modeFlags_ &= static_cast<uint8_t>(~kModeFirstPerson);
  // Goes straight to the follow camera, without asking ReturnCamera about other modes.
  if (active_ == GetFirstPersonCamera()) SwitchTo(GetFollowCamera(), 0.0f);
}

void TCameraManager::StartFixed(const TFixedCameraSetup& setup) {
  // Sets no mode flag, so a sequence or cut scene played over the fixed camera does not come back
  // to it.
  SwitchTo(GetFixedCamera(), 0.0f);
  UpdateFixed(setup);
}

void TCameraManager::UpdateFixed(const TFixedCameraSetup& setup) {
  TFixedCamera* fixed = GetFixedCamera();
  fixed->Apply(setup);
  fixed->SetFieldOfView(fovScale_ * setup.fieldOfView);
  // The setup's unscaled angle becomes the base, so later calls to SetFovScale and
  // ApplyLensSettings work from it.
  baseFieldOfView_ = setup.fieldOfView;
}

void TCameraManager::StopFixed() {
  if (active_ == GetFixedCamera()) SwitchTo(GetFollowCamera(), 0.0f);
}

void TCameraManager::EnterCutScene(ICameraCutScene* cutScene) {
  // The pointer is kept until LeaveCutScene asks it for the character's placement, so the cut
  // scene must live until then.
  cutScene_ = cutScene;
  SwitchTo(GetCutSceneCamera(), 0.0f);
}

void TCameraManager::LeaveCutScene() {
  TEVector3 lookAt;
  TEVector2 facing;
  // Places the follow camera before the switch, so it is already behind the character if chosen.
  // Without a placement, or with a zero facing, it stays where it was.
  if (cutScene_ && cutScene_->GetCharacterPlacement(&lookAt, &facing)) {
    const TEVector2 direction = Unit2(facing);
    if (!IsZero2(direction)) GetFollowCamera()->PlaceBehind(lookAt, direction);
  }
  // Passing true returns to a rail whose mode is set even while rails are not allowed, unlike the
  // end of a sequence.
  SwitchTo(ReturnCamera(true), 0.0f);
  cutScene_ = nullptr;
}

void TCameraManager::PlaceFollowCamera(const TEVector3& lookAt, const TEVector2& direction) {
  TFollowCamera* follow = GetFollowCamera();
  follow->PlaceBehind(lookAt, direction);
  // Writing the output pose and ending the transition together keeps the next Update from gliding
  // in from the old place.
  follow->GetPose(&outputPosition_, &outputRotation_);
  transitionProgress_ = 1.0f;
  const TEVector3 position = follow->GetPosition();
  const TEVector3 view = follow->GetDirection();
  const TEVector3 up = follow->GetUp();
  TManualCamera* manual = GetManualCamera();
  // The manual and output cameras take the same pose at once, so neither shows the old view if it
  // is used before the next Update.
  manual->SetPose(position, view, up);
  GetOutputCamera()->SetPose(position, view, up);
  manual->PlaceAt(position, Unit2(H(view)));
  // Placed while a sequence flies: the placement is the view it returns to.
  if (sequenceRunning_ && sequenceReturn_.valid) KeepSequenceReturn(follow);
}

void TCameraManager::ClearLockOn() { GetFollowCamera()->ClearLockOn(); }

void TCameraManager::DragFreeCamera(int32_t buttons, float x, float y) {
  // Drags are ignored unless the free camera is the one showing.
  if (active_ == GetFreeCamera()) GetFreeCamera()->Drag(buttons, x, y);
}

// --- Registration -------------------------------------------------------------------------

void RegisterCameraClasses() {
  // Makes the camera classes and their helper objects known by class id; it has to run before any
  // of them is created that way.
  RegisterObjectClass<TCamera>();
  RegisterObjectClass<TMainCamera>();
  RegisterObjectClass<TCameraList>();
  RegisterObjectClass<TCameraManager>();
  RegisterObjectClass<TCameraShakeManager>();
  RegisterObjectClass<TFollowCamera>();
  RegisterObjectClass<TManualCamera>();
  RegisterObjectClass<TFreeCamera>();
  RegisterObjectClass<TFixedCamera>();
  RegisterObjectClass<TSequenceCamera>();
  RegisterObjectClass<TRailCamera>();
  RegisterObjectClass<TCutSceneCamera>();
  RegisterObjectClass<TTrailCamera>();
  RegisterObjectClass<TFirstPersonCamera>();
  RegisterObjectClass<TCameraSequenceI>();
  RegisterObjectClass<TTrailCameraParamsO>();
  RegisterObjectClass<TFPCameraSettings>();
  RegisterObjectClass<TRELineList>();
  RegisterObjectClass<TCameraSequenceELink>();
}
