// Procedural deformations: a chain of a character's bones turned towards a
// target after the animation, faded in and out by a weight that encodes
// level and direction in one float (0..1 fading in or on, -1..0 fading out
// at |weight|, -2 finished). The character mixer applies them bone by bone
// while it evaluates the pose and advances them after it; the turning towards
// the target happens once per update, at the first bone it is applied to.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"

class TCharacterE;
class TCharacterMixer;
class TDeformationConfiguration;
class TBoneConstraints;
class TDeformationConstraints;
class TKZEntity;
struct TCMixerUpdate;

class TDeformation : public TEObject {
  TE_CLASS_INFO(TDeformation, TEObject, 0x46414e)

 public:
  static constexpr float kFinished = -2.0f;

  enum TargetMode : int32_t {
    kTargetNone = 0,
    kTargetPoint = 1,
    kTargetAngles = 2,
    kTargetEntity = 3,
    kTargetDirection = 4,
  };

  TDeformation();
  ~TDeformation() override;

  virtual void Activate(TCharacterE* newCharacter);
  virtual void Deactivate();
  virtual void Update(const TCMixerUpdate& update, int64_t elapsed);
  virtual TDeformationConstraints* GetConstraints() const { return constraints; }
  virtual void RefreshConstraints();
  virtual bool IsBoneEnabled(int32_t) const { return true; }
  virtual TCharacterMixer* GetMixer() const;
  virtual void GetWorldMatrix(TEMatrix4x4* out) const;

  // A point with an infinite coordinate switches the deformation off.
  void SetTarget(const TEVector3& point);
  void SetTargetDirection(const TEVector3& direction);
  // 0 when it took the bone, -1 not applicable, -5 when it does not
  // constrain this frame (a frame number of the mixer's frame set).
  int32_t ApplyToBone(int32_t frame, TEMatrix4x4* matrix);
  void GetEyePosition(TEVector3* out) const;

  void SwitchWeightOn();
  void SwitchWeightOff();
  TCharacterE* GetCharacter() const;

  bool active = false;
  TDeformationConfiguration* configuration = nullptr;  // not counted; set by the creator
  TERef character;                                     // TCharacterE
  float weight = 0.0f;
  TEVector3 targetPoint;
  TERef targetEntity;
  int32_t targetBone = -1;
  TDeformationConstraints* constraints = nullptr;
  int32_t targetMode = kTargetNone;
  float currentYaw = 0.0f;
  float currentPitch = 0.0f;
  // The most the yaw and pitch turn in a second once fully on (radians);
  // negative: as the configuration's cross-fade allows.
  float yawRate = -1.0f;
  float pitchRate = -1.0f;
  int64_t pendingElapsed = -1;

 private:
  // The once-per-update turning towards the target.
  void Turn();
  // The target's direction in the character's frame, by mode; false for
  // mode 0 and mode 2.
  bool TargetVector(TEVector3* v);
};

class TPointAtDeformation : public TDeformation {
  TE_CLASS_INFO(TPointAtDeformation, TDeformation, 0x464160)
};

class TAimAtDeformation : public TDeformation {
  TE_CLASS_INFO(TAimAtDeformation, TDeformation, 0x464150)
};

// The look-at deformation, which chooses its own targets, is declared in
// LookAtTargets.h.

// Target pitch and yaw of a direction in the character's frame: pitch =
// atan2(-y, |xz|) (0 when |y| <= 0.00001), yaw = atan2(x, z).
void DeformationAngles(const TEVector3& v, float* pitch, float* yaw);

// The aim's two angles clamped into a bone's limits: the pitch into its
// pitch range, the yaw into its yaw range.
void ClampAimAngles(const TBoneConstraints& limits, float* pitch, float* yaw);

