// Particle explosions: a burst of purely cosmetic debris that the
// simulation describes and posts to the main thread's debris world (core
// message 21); the debris itself never becomes an entity.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;
class TELibrary;
class TKZWorld;
class TPXCJoint;
class TREModelResource;

class TPhysicsParticleExplosionInfo : public TEObject {
  TE_CLASS_INFO(TPhysicsParticleExplosionInfo, TEObject, 0x46BA20)

 public:
  static constexpr int32_t kMessageSpawnDebris = 21;

  // 10-13 the speeds, 14 model, 15 solid lifetime, 16 fade time (both
  // microseconds), 17 material.
  void SerializeFields(TEStorageStream* stream) override;
  // Speeds store values above 0, else 0; the times read in seconds and
  // store seconds above 0 as microseconds, anything else as 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Done by the owner with its own links.
  void ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  void ReleaseLinks();

  TREModelLink model;
  float minSpeed = 5.0f;
  float maxSpeed = 10.0f;
  float minSpin = 5.0f;
  float maxSpin = 10.0f;
  int64_t solidLifetime = 8000000;
  int64_t fadeTime = 600000;
  TPhysicsMaterialRLink material;
};

// Message 21 for an explosion: the model (the given one, else the info's),
// the info's speeds and times, the pose, the material's index and density
// (1,000 without one), the scale and no direction bias. False without a
// model.
bool FillParticleExplosion(TREModelResource* model, const PhysicsPose& pose, TPhysicsParticleExplosionInfo* info,
                           float scale, TGibSpawnRecord* out);
// Posts it onto the world's core ring to the main thread, one more effect
// of the tick's effect count: 0, or -1 and nothing posted (nor counted)
// without a model, info or core.
int32_t PostParticleExplosion(TKZWorld* world, TREModelResource* model, const PhysicsPose& pose,
                              TPhysicsParticleExplosionInfo* info, float scale);

// A broken joint of a fragment list posts the list's link break explosion
// at the anchor. Answers false whatever the joint: the fragment list
// releases its joints itself.
bool HandleFragmentLinkBreak(TPXCJoint* joint, const TEVector3& globalAnchor);

void RegisterParticleExplosionClasses();
