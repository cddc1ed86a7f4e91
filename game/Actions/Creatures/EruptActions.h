// The erupt: a burrowing creature bursts out of the ground at a target
// place. It is put on the target node, plays its eruption animation once
// and, in a window of the animation, grasps the characters around one of
// its bones: a liftable one is attached to it and held by a bone-attached
// behaviour, any other (or one whose attachment fails) takes the grasp
// damage once. Past the devour moment, or at the stop at the latest, every
// character held at its mouth is devoured.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Settings/Records/AttachPoints.h"
#include "kz/Grid/KZMoveTarget.h"

class TCEruptAR : public TCCustomAR {
  TE_CLASS_INFO(TCEruptAR, TCCustomAR, 0x46448b)

 public:
  TCEruptAR() { significance = 4; }
  // The custom action's fields, then 31-36.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Erupt"; }
  void CreateActionEntity(TERef& out) override;

  float graspRadius = 3.0f;    // 31 "Grasp Radius"
  TBoneSelection graspBone;    // 32 "Grasp Bone"
  TDamageValues graspDamage;  // 33 "Grasp Damage"
  float graspStart = 0.0f;     // 34 "Grasp Start Moment" (fraction, exclusive)
  float graspStop = 0.3f;      // 35 "Grasp Stop Moment" (fraction, exclusive)
  float devourMoment = 0.5f;   // 36 "Devour Moment"
};

class TCEruptAE : public TCCustomAE {
  TE_CLASS_INFO(TCEruptAE, TCCustomAE, 0x46448a)

 public:
  // The colour of the attach points a grasp asks for and devour reads.
  static constexpr int32_t kMouthPoint = 5;
  // What the hold behaviour hands the movement.
  static constexpr int32_t kHoldMode = 20;
  // The hanging animation's usage bit.
  static constexpr uint32_t kHangingUsage = 0x1000000;

  // The starter's TCEruptRequest: the target and the can-target flag.
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 (the creature not moved) for a target without a node or where the
  // creature cannot stand; else the creature on the target node and the
  // eruption animation played.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Devours what is still held.
  void Stop(const int64_t* now) override;
  // Every character held at a mouth point: killed when it has a gibbed body,
  // else dealt ten times its maximum life. Sets the devoured flag.
  virtual void Devour();
  // Once, the first time the fraction is past the devour moment.
  virtual void CheckDevourMoment(float fraction);
  // The victim's request for a mouth point of the creature and a
  // bone-attached behaviour queued on it; -1 (nothing reserved) when refused.
  int32_t GraspCharacter(TCharacterE* victim);
  TEObject* GetTarget() override { return target.entity.Get(); }

  TMoveTarget target;
  TEObjectList damaged;  // characters this eruption has damaged
  uint8_t canTarget = 1;
  uint8_t devoured = 0;
  uint8_t devourMomentReached = 0;

 private:
  TCEruptAR* Erupt() const;
  void GraspPass();
};
