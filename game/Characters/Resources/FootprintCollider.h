// The footprint and collider settings of a character resource: which grid
// cells the character occupies and how it blocks movers, and the shape that
// hits, aim points and the camera see. Data only so far; the character's
// footprint and collider components apply them.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "game/Settings/Records/AttachPoints.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;

class TCFootprintR : public TEObject {
  TE_CLASS_INFO(TCFootprintR, TEObject, 0x46407a)

 public:
  // 29 collider, 31 radius, 32 enemy modifier (1), 33 friendly modifier, 34
  // friendly mode (one byte), 35 mode, 36 enabled mode, 37 enabled until
  // death fade (100.0). Read without clamping.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Attaches and detaches "Collider" (the owner's resource manager, no
  // library).
  virtual void ResolveLinks(TEObject* owner, TEResourceManager* manager);
  virtual void ReleaseLinks();

  int32_t mode = 0;  // 0 node size, 1 collider, 2 sphere
  TREColliderResourceLink collider;
  float radius = 0.0f;
  int32_t enemyModifier = 1;
  int32_t friendlyModifier = 0;
  int32_t friendlyMode = 0;
  int32_t enabledMode = 0;  // 0 while alive, 1 until a share of the death fade, 2 always
  float enabledUntilFade = 100.0f;
};

// A sphere on a bone.
class TCDynamicColliderR : public TEObject {
  TE_CLASS_INFO(TCDynamicColliderR, TEObject, 0x4640b3)

 public:
  // 20 offset, 21 radius, 22 bone, 23 name.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString name;
  TEVector3 offset{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  TBoneSelection bone;
};

class TCDynamicColliderListR : public TEObjectList {
  TE_CLASS_INFO(TCDynamicColliderListR, TEObjectList, 0x4640b4)
};

class TCColliderR;

// Where ranged projectiles aim at the character.
class TCCRRetrieveAimTarget : public TEObject {
  TE_CLASS_INFO(TCCRRetrieveAimTarget, TEObject, 0x4640f4)

 public:
  // 40 mode, 41 pivot offset, 42 bone type (-1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TCColliderR* owner = nullptr;  // not counted
  int32_t mode = 0;
  TEVector3 pivotOffset{0.0f, 0.0f, 0.0f};
  int32_t boneType = -1;
};

class TCColliderR : public TEObject {
  TE_CLASS_INFO(TCColliderR, TEObject, 0x46407c)

 public:
  TCColliderR() { aimTarget.owner = this; }

  // 30 mode, 31 model, 32 height, 33 radius, 34 dynamic colliders, 35 aim
  // target.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The editor's rules: the radius at most half the height, the height at
  // least twice the radius.
  void SetCapsuleRadius(float value);
  void SetCapsuleHeight(float value);
  // The collider's top at the scale: mode 0 the top of the capsule standing
  // at the origin, mode 1 the higher of the model box's lowest and highest y
  // times the scale; false in mode 2, other modes and without a model.
  bool GetHeightExtent(float scale, float* height);
  // Attaches and detaches "Model" (the owner's resource manager, no
  // library).
  virtual void ResolveLinks(TEObject* owner, TEResourceManager* manager);
  virtual void ReleaseLinks();

  int32_t mode = 0;  // 0 capsule, 1 the model's collision parts, 2 none
  TREModelLink model;
  float height = 0.0f;
  float radius = 0.0f;
  TCDynamicColliderListR dynamicColliders;
  TCCRRetrieveAimTarget aimTarget;
};

