// The character mixer: turns a character's animations into the bone matrices
// of its model. It owns an animation mixer with six track slots on five
// layers, the pose (one matrix per frame), a table of 24 well-known bone
// slots, the motion bone's extracted movement, a root rotation, the
// procedural deformations applied after the animation, a facial-animation
// mixer and an optional pose source whose pose is copied instead.
//
// The pose is evaluated lazily: DeferPose records the tick and the first
// reader of a matrix evaluates it. A pose still pending when the next tick is
// recorded is evaluated first, so every tick's pose, deformation weights and
// turns advance with that tick's values whether anybody read them or not:
// what a station happens to look at never changes the simulation.
//
// Simulation thread only; nothing here locks. Once a model is bound the
// evaluation allocates nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "game/Characters/Resources/CharacterBonePose.h"
#include "render/Models/REMixer.h"

class TCharacterE;
class TCharacterR;
class TDeformation;
class TREModelResource;
class TREModelFrameSet;
class TREAnimationResource;
namespace plat {
struct FaceActor;
}

// What the owner hands the pose evaluation each tick.
struct TCMixerUpdate {
  int64_t time = 0;
  int64_t elapsed = 0;
  float scale = 1.0f;
  float speed = 0.0f;      // movement speed
  float leanAngle = 0.0f;  // radians
  float turnRate = 0.0f;   // radians per second
  float extra[2] = {0.0f, 0.0f};
};

// The facial-animation mixer over the facial-animation stand-in: it binds an
// actor instance to the character's frames and ticks it; the stand-in has no
// bone transforms, so applying it to a bone changes nothing.
class TFaceFXMixer {
 public:
  TFaceFXMixer() = default;
  TFaceFXMixer(const TFaceFXMixer&) = delete;
  TFaceFXMixer& operator=(const TFaceFXMixer&) = delete;
  ~TFaceFXMixer() { Reset(); }

  // -1 without a source, frame set or the resource's facial data; else an
  // actor instance from that data and 0.
  int32_t Bind(const TREModelFrameSet* frames, TEObject* facialSource, TCharacterR* resource);
  void Update(int64_t time) { currentTime = time; }
  // Replaces (or blends towards) the frame's facial bone transform; the
  // stand-in's actor drives no bone, so the matrix stays as it is.
  void ApplyToBone(int32_t frame, TEMatrix4x4* local) const;
  // Destroys the actor instance, releases the animation set, forgets the
  // source.
  void Reset();
  // Fades the facial animation that plays out over the time.
  void StartFadeOut(int64_t fade);
  // Plays the facial animation a link names with its fades (microseconds)
  // for the length (0: the animation's own). The stand-in keeps the request.
  void Play(TEObject* link, int64_t fadeIn, int64_t fadeOut, int64_t length);

  const TREModelFrameSet* frameSet = nullptr;
  TEObject* source = nullptr;  // the world's facial-animation source, not counted
  plat::FaceActor* actor = nullptr;
  TERef animationSet;
  float weight = 0.0f;  // 0: no facial animation
  int64_t currentTime = 0;
  // The last request: the fade-out, then the animation played.
  int64_t fadeOutTime = 0;
  TERef playing;  // the link played, or none
  int64_t playFadeIn = 0;
  int64_t playFadeOut = 0;
  int64_t playLength = 0;
};

// A request of BlendTrackAnimation.
struct TCTrackBlendParams {
  TCTrackBlendParams() { Reset(); }
  void Reset();

  TREAnimationResource* animation;
  int64_t fade;
  float weight;
  float speed;
  bool continueTime;
  bool frozen;
  bool fadeOthers;
  float phaseMin, phaseMax;
  float loopStart, loopEnd;
  bool rootMotion;
};

// A request of StartTrackAnimation.
struct TCTrackStartParams {
  TREAnimationResource* animation = nullptr;
  int64_t fadeIn = 0;
  int64_t fadeOut = 0;
  int64_t length = -1;  // -1: the animation's own length over the speed
  float speed = 1.0f;
  bool holdAtEnd = false;
  bool rootMotion = false;
  float phaseMin = 0.0f, phaseMax = 0.0f;
};

// {animation, reference speed} of the locomotion setters.
struct TCMotionAnimation {
  TREAnimationResource* animation = nullptr;
  float referenceSpeed = 1.0f;
};

struct TCTurnAnimations {
  TREAnimationResource* left = nullptr;
  TREAnimationResource* right = nullptr;
  float referenceRate = 1.0f;
};

class TCharacterMixer : public TEObject, public TCharacterBonePose {
  TE_CLASS_INFO(TCharacterMixer, TEObject, 0x46401e)

 public:
  static constexpr int32_t kBoneSlotCount = 24;
  static constexpr int32_t kRawIndexBit = 0x8000;
  static constexpr int32_t kMissingBone = -2;
  static constexpr int32_t kSlotHead = 19;
  static constexpr int32_t kSlotRoot = 20;
  static constexpr int32_t kSlotForward = 21;
  static constexpr int32_t kSlotMotion = 22;
  static constexpr int32_t kTrackSlotCount = 6;
  static constexpr uint32_t kAvatarResourceClassId = 0x46401c;

  enum MotionState : int32_t {
    kIdle = 0,
    kMoving = 1,
    kTurning = 2,
    kMotionOverride = 3,
    kSkidding = 4,
  };

  TCharacterMixer();
  TCharacterMixer(const TCharacterMixer&) = delete;
  TCharacterMixer& operator=(const TCharacterMixer&) = delete;
  ~TCharacterMixer() override;

  // ---- Binding --------------------------------------------------------------------
  // -1 when either is null, else 0.
  int32_t SetModel(TREModelResource* newModel, TCharacterR* resource);
  // -1 for null, 0 when bound already (nothing done), else 0 after rebinding
  // with the running tracks kept.
  int32_t ChangeModel(TREModelResource* newModel);
  void Reset();
  void ComputeRestPose();

  // ---- Pose -----------------------------------------------------------------------
  // Records the tick (a pose still pending is evaluated first), advances the
  // tracks with sampling postponed and makes the first matrix read evaluate.
  void DeferPose(const TCMixerUpdate& update);
  // Evaluates now (a pose still pending is evaluated first).
  void UpdatePose(const TCMixerUpdate& update);
  // The animation mixer's evaluation request hook (context: the mixer).
  static void OnPoseRequested(void* mixer, intptr_t);
  // Evaluates a pending pose with its recorded tick; what the owner's forced
  // pose update calls.
  void EvaluatePendingPose();
  bool IsPosePending() const { return posePending; }

  // ---- Matrices -------------------------------------------------------------------
  // A bone-table slot, or a raw pose index with kRawIndexBit; null when
  // outside, absent or beyond the pose.
  const TEMatrix4x4* GetBoneMatrix(int32_t index) override;
  // 0, or -1 for a bad slot, an absent bone or an index outside the pose.
  int32_t CopyBoneMatrixScaled(int32_t index, float scale, TEMatrix4x4* out, bool refresh);
  int32_t CopyPoseMatrixScaled(int32_t matrixIndex, TEMatrix4x4* out, float scale);
  int32_t CopyFramePoseMatrixScaled(int32_t frameIndex, TEMatrix4x4* out, float scale);
  // -2 without a model, -1 when absent.
  int32_t FindBoneMatrixIndex(const char* name) const;
  // Model space, no refresh; -1 without the head.
  int32_t GetHeadPosition(TEVector3* out) const;
  int32_t GetBoneIndex(int32_t slot) const { return boneTable.GetAt(slot); }

  // ---- Deformations -----------------------------------------------------------------
  void AddDeformation(TDeformation* deformation);
  void RemoveDeformation(TDeformation* deformation);
  void ReleaseDeformation(TDeformation* deformation);
  // The active deformation (the one of the highest "Priority") takes its
  // constraints afresh; nothing without one. A behaviour that starts calls it.
  void RefreshDeformation();

  // ---- Pose source ------------------------------------------------------------------
  int32_t SetPoseSource(TCharacterMixer* source);

  // ---- Tracks (slots 0-5 on layers 0, 1, 1, 2, 3, 4) ---------------------------------
  int32_t BlendTrackAnimation(int32_t slot, const TCTrackBlendParams& params, TREPlayTiming* timing);
  int32_t StartTrackAnimation(int32_t slot, const TCTrackStartParams& params, TREPlayTiming* timing);
  int32_t BlendOverlayAnimation(const TCTrackBlendParams& params) {
    return BlendTrackAnimation(3, params, nullptr);
  }
  void StopTrackAnimation(int32_t slot);
  void SetTrackSpeed(int32_t slot, float speed);
  float GetTrackPhase(int32_t slot) const;
  int32_t FreezeAt(int64_t time);
  int32_t UnfreezeAt(int64_t time);
  int32_t PlayOverlayAnimation(TREAnimationResource* animation);
  int32_t PlayAndHoldOverlay(TREAnimationResource* animation);
  int32_t PlayHitPose(TREAnimationResource* animation);
  void ResetTracks();
  TRETrackAM* GetTrack(int32_t slot) const {
    return slot >= 0 && slot < kTrackSlotCount ? tracks[slot].As<TRETrackAM>() : nullptr;
  }

  // ---- Locomotion ---------------------------------------------------------------------
  void StartMoving();
  void StopMoving();
  void SetMotionAnimation(const TCMotionAnimation& motion);
  void SetSecondaryMotionAnimation(const TCMotionAnimation& motion);
  void StartTurning();
  void StopTurning();
  void SetTurnRate(float rate);
  void SetTurnAnimations(const TCTurnAnimations& turn);
  void SyncTurnAnimations();
  void StartSkid(const TCMotionAnimation& skid);
  void StopMotionOverride();
  void SetLeanAngle(float angle);
  void UpdateLeanWeights();
  void SetMotionSpeeds(float characterScale, float movementSpeed);

  // ---- Fields (in order) ------------------------------------------------------------
  TREAnimationMixer animationMixer;
  const TREModelFrameSet* frameSet = nullptr;
  TREModelResource* model = nullptr;         // not counted
  TCharacterR* characterResource = nullptr;  // not counted
  TCharacterE* owner = nullptr;              // not counted; set by the owner
  bool posePending = false;
  TCMixerUpdate pendingUpdate;  // the recorded tick (pendingTime, pendingElapsed and the owner's values)
  TEMatrixList4x4 poseMatrices;
  TEQuaternion rootRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TERef tracks[kTrackSlotCount];
  float leanWeightPrimary = 1.0f;
  float leanWeightSecondary = 0.0f;
  int32_t motionState = kIdle;
  TREAnimationResource* motionAnimation = nullptr;
  float motionReferenceSpeed = 1.0f;
  TREAnimationResource* secondaryMotionAnimation = nullptr;
  float secondaryReferenceSpeed = 1.0f;
  TREAnimationResource* turnLeftAnimation = nullptr;
  TREAnimationResource* turnRightAnimation = nullptr;
  float turnReferenceRate = 1.0f;
  float turnRate = 0.0f;
  float leanAngle = 0.0f;
  TEVector3 motionTranslation = {0.0f, 0.0f, 0.0f};
  TEQuaternion motionRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TEIntList boneTable;
  TEIntList colliderBoneIndices;
  bool colliderBonesValid = false;
  TERef poseSource;  // TCharacterMixer
  TEIntList poseSourceMap;
  TEObjectList deformations;           // TDeformation, ascending by "Priority"
  TEObjectList releasingDeformations;  // TDeformation, fading out
  TCBoneBits deformableBones;
  TFaceFXMixer faceMixer;

 private:
  void BuildBoneTable();
  void BuildColliderBoneIndices();
  void EvaluatePose(const TCMixerUpdate& update);
  void CopyFromPoseSource();
  void AdvanceDeformations(const TCMixerUpdate& update);
  // Brings a pending pose up to date through the owner.
  void Refresh();
  // The matrix of a slot or raw index inside the pose; null otherwise.
  TEMatrix4x4* PoseMatrixAt(int32_t index);
  // Fades the slot's track out, keeping the reference.
  void FadeSlot(int32_t slot, int64_t fade);
  static void LocalHook(int32_t frame, TEMatrix4x4* matrix, void* user);
  static void ModelHook(int32_t frame, TEMatrix4x4* matrix, void* user);
};

// A character of the editor's preview of actions and skills: attached
// preview characters chain to the root through `parent`.
struct TCPreviewCharacter {
  const TCPreviewCharacter* parent = nullptr;
  TCharacterMixer* mixer = nullptr;
  TEMatrix4x4 transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  float speed = 0.0f;  // what the move action's preview uses as speed
  float tilt = 0.0f;   // and as tilt angle
  const TCharacterR* resource = nullptr;
  float equippedWeaponRange = 0.0f;
};

// The root of the chain (a chain that loops back stops at its length).
const TCPreviewCharacter* GetRootPreview(const TCPreviewCharacter* preview);
TCharacterMixer* GetRootCharacterMixer(const TCPreviewCharacter* preview);
// Identity without a preview.
void GetRootPreviewMatrix(const TCPreviewCharacter* preview, TEMatrix4x4* out);
float GetRootPreviewSpeed(const TCPreviewCharacter* preview);
float GetRootPreviewTilt(const TCPreviewCharacter* preview);
// The mean of "Scale Min" and "Scale Max"; 1 without a resource.
float GetRootPreviewMeanScale(const TCPreviewCharacter* preview);
// The larger of "Default Weapon Range(m)" and the equipped weapon's range,
// times the mean scale.
float GetRootPreviewWeaponRange(const TCPreviewCharacter* preview);

