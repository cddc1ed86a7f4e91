// Deformation configurations of a character resource: how fast a procedural
// deformation fades and turns, its order, and per model which bones take part
// and how far each may turn; the look-at configuration adds the settings of
// its target choice. Data only so far.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;
class TELibrary;
class TCBoneBits;
class TCharacterE;
class TREModelResource;
struct TREModelFrame;

// The angle limits of one bone, in radians.
class TBoneConstraints : public TEObject {
  TE_CLASS_INFO(TBoneConstraints, TEObject, 0x464152)

 public:
  // 10 bone (-1), 11-14 minimum and maximum yaw, minimum and maximum pitch.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t bone = -1;
  float minYaw = 0.0f;
  float maxYaw = 0.0f;
  float minPitch = 0.0f;
  float maxPitch = 0.0f;
};

class TBoneConstraintsList : public TEObjectList {
  TE_CLASS_INFO(TBoneConstraintsList, TEObjectList, 0x464158)
};

// The bone limits for one model.
class TDeformationConstraints : public TEObject {
  TE_CLASS_INFO(TDeformationConstraints, TEObject, 0x464153)

 public:
  // 10 model, 11 bone constraints.
  void SerializeFields(TEStorageStream* stream) override;
  // The first bone constraint of that frame number, or null.
  TBoneConstraints* FindBone(int32_t frame) const;
  // Attaches (detaches) the model link: 0, or -1 when that fails.
  int32_t ResolveLinks(TEResourceManager* manager, TELibrary* library);
  int32_t ReleaseLinks();
  // The model the bone numbers refer to; null when the link does not
  // resolve to one.
  TREModelResource* GetModel() const;
  // The frame number a pose frame has in this entry's model: the frame
  // record itself (searched from the last), else the frame of the same
  // matrix index; -1 when absent.
  int32_t FrameIndexInModel(const TREModelFrame* frame) const;
  // Sets the bit of every constrained bone's matrix index; bone numbers
  // outside the model or frames without a matrix index set nothing.
  void MarkBones(TCBoneBits* bits) const;

  TBoneConstraintsList boneConstraints;
  TREModelLink model;
};

class TConstraintsList : public TEObjectList {
  TE_CLASS_INFO(TConstraintsList, TEObjectList, 0x464156)
};

class TDeformationConfiguration : public TEObject {
  TE_CLASS_INFO(TDeformationConfiguration, TEObject, 0x46414d)

 public:
  // 10 name, 11 constraints, 12 priority, 13 fade in, 14 fade out, 15 cross
  // fade (floats read as 0 when absent).
  void SerializeFields(TEStorageStream* stream) override;
  // "Priority", "Fade In", "Fade Out", "Cross Fade".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Keeps both and resolves every constraints entry; -1 at the first
  // failure, else 0.
  virtual int32_t ResolveLinks(TEResourceManager* manager, TELibrary* ownLibrary);
  // Releases every entry's links; -1 at the first failure.
  virtual int32_t ReleaseLinks();
  virtual const char* GetTypeName() const { return "BASE DEFORMATION"; }
  // Without a character the default entry; else the entry for the body of
  // its current appearance (the resource's model when that resolves to
  // none): the first whose model is exactly it, else the first whose frames
  // are a leading part of its frames (number, matrix index, parent, name).
  TDeformationConstraints* GetConstraintsFor(TCharacterE* character) const;
  // Every entry marks its constrained bones.
  void MarkBones(TCBoneBits* bits) const;

  TConstraintsList constraints;
  TEResourceManager* resourceManager = nullptr;  // given at link resolution
  TELibrary* library = nullptr;
  TEString name;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  float crossFade = 0.0f;
  float priority = 0.0f;
  TERef defaultConstraints;  // TDeformationConstraints, or none
};

class TPointAtConfiguration : public TDeformationConfiguration {
  TE_CLASS_INFO(TPointAtConfiguration, TDeformationConfiguration, 0x46415f)

 public:
  TPointAtConfiguration();
  const char* GetTypeName() const override { return "Point At"; }
};

class TAimAtConfiguration : public TDeformationConfiguration {
  TE_CLASS_INFO(TAimAtConfiguration, TDeformationConfiguration, 0x464155)

 public:
  TAimAtConfiguration();
  const char* GetTypeName() const override { return "Aim At"; }
};

class TLookAtConfiguration : public TDeformationConfiguration {
  TE_CLASS_INFO(TLookAtConfiguration, TDeformationConfiguration, 0x464154)

 public:
  // The modifiers, in order: Vorthane, Minion, NPC, Usable, Treasure,
  // Hazard, Friendly, Hostile, Custom.
  static constexpr int32_t kModifierCount = 9;
  TLookAtConfiguration();

  // The base's, then 20-40.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeName() const override { return "Look At"; }

  float reaction = 0.5f;
  float cool = 0.1f;
  float attention = 0.1f;
  float concentration = 0.1f;
  float memory = 2.0f;
  float awareness = 5.0f;
  float inconsistency = 0.1f;
  float fieldOfView = 0.62831855f;
  float groupQuota = 1.0f;
  float variation = 1.0f;
  float modifiers[kModifierCount] = {};
  uint8_t cameraFollow = 0;
  float forcedTarget = 1.0f;
};

// A character resource's configurations.
class TDeformationsList : public TEObjectList {
  TE_CLASS_INFO(TDeformationsList, TEObjectList, 0x464157)
};

class TCharacterR;

// Other data's reference to one configuration of a character resource, by
// its index in the resource's list. The aim-at, look-at and point-at links
// answer as this class.
class TDeformationLink : public TEObject {
  TE_CLASS_INFO(TDeformationLink, TEObject, 0x46415d)

 public:
  // 11 the index: a writer first recomputes it from the configuration's
  // place in the owner's list (-1 when absent; without an owner -1 and the
  // configuration let go); a reader takes the configuration when the owner
  // is known.
  void SerializeFields(TEStorageStream* stream) override;
  // Keeps the owner and, for an index inside its list, takes that
  // configuration.
  void SetOwner(TCharacterR* newOwner);
  void ClearOwner() { owner = nullptr; }
  TDeformationConfiguration* GetConfiguration() const {
    return configuration.As<TDeformationConfiguration>();
  }

  TCharacterR* owner = nullptr;  // not counted
  TERef configuration;           // TDeformationConfiguration
  int32_t index = -1;
};

// The typed links add nothing and answer as TDeformationLink.
class TAimAtDeformationLink : public TDeformationLink {};
class TLookAtDeformationLink : public TDeformationLink {};
class TPointAtDeformationLink : public TDeformationLink {};

