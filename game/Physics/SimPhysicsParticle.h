// Simulated physics particles: pieces of debris living in the game world as
// entities of their own, each following one actor of the world's physics
// world. A particle plays a limited number of ground-contact and splash
// effects, settles when it comes to rest (or grows old) and then fades out
// and leaves the world, unless it is a breakable one that stays.
//
// Entity, view and contact reporter run on the simulation thread (contacts
// arrive inside the physics world's step); the image on the render side.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "game/Objects/ObjectBase.h"
#include "physics/PhysicsWorld.h"
#include "render/Geometry/REGeometry.h"

class TKZFXLink;
class TKZSFXLink;
class TKZWorld;
class TPhysicsMaterialR;
class TPhysicsMaterialRLink;
class TPhysicsModelResourceLink;
class TREModelResource;
class TSimPhysicsParticleE;

// The physics world of a game world (null in a networked match, which has
// none); game/World installs the source at start-up.
using TGamePhysicsWorldSource = TPXCWorld* (*)(TKZWorld* world);
void SetGamePhysicsWorldSource(TGamePhysicsWorldSource source);
TPXCWorld* GetGamePhysicsWorld(TKZWorld* world);
// The water level the simulation reads: the world's terrain data's; -infinity
// (no water) without terrain data.
float GetWorldWaterLevel(TKZWorld* world);

// Everything a particle is built from, filled by its creator.
struct TSimPhysicsParticleDesc {
  TEString objPath;   // full path of an OBJ collision file
  TEString meshName;  // group name (a prefix with objShapesByPrefix)
  TREModelResource* model = nullptr;
  float density = 0.0f;  // 0 or less: the actor stays static
  PhysicsPose pose;
  int32_t shapeGroup = 0;
  TPhysicsMaterialRLink* material = nullptr;  // never null once filled
  int64_t fadeDuration = 0;                   // microseconds
  uint8_t objShapesByPrefix = 0;
  uint8_t startAsleep = 0;
  uint8_t fadeWhenIdle = 0;
  TPhysicsModelResourceLink* collisionModel = nullptr;
  TKZFXLink* contactEffect = nullptr;
  int32_t maxContactEffects = 1;
  TEVector3 spin = {0.0f, 0.0f, 0.0f};
  float speed = 0.0f;  // away from the blast centre; 0 or less: none
  TEVector3 blastCentre = {0.0f, 0.0f, 0.0f};
  TKZFXLink* splashEffect = nullptr;
  TKZSFXLink* splashSound = nullptr;
  uint8_t waterReflection = 0;
  int32_t visibilityRange = 127;  // 127: the default
};
void InitSimPhysicsParticleDesc(TSimPhysicsParticleDesc* desc);

// Contact points of a particle's actor: the ground effect within the
// particle's budget, then the impact sound of the pair of surfaces.
class TSimPhysicsParticleContactReporter : public TPXCContactReporter {
 public:
  TSimPhysicsParticleContactReporter() { reportLevel = 3; }
  void OnContactPoint(TPXCActor* other, void* otherEntity, uint32_t events, const TEVector3& normal,
                      const TEVector3& point) override;

  TKZFXLink* contactEffect = nullptr;
  TSimPhysicsParticleE* particle = nullptr;
  TPhysicsMaterialR* surface = nullptr;
};

// Image command 0x2065: an effect played at a world point.
struct TParticleEffectCommand {
  const TKZFXLink* effect;
  float point[3];
};

class TSimPhysicsParticleE : public TObjectE {
  TE_CLASS_INFO(TSimPhysicsParticleE, TObjectE, 0x46BA15)

 public:
  static constexpr int64_t kIdleTime = 300000;    // below the speed limit this long settles
  static constexpr float kIdleSpeedSquared = 0.16f;  // 0.4 m/s
  static constexpr int64_t kMaxAge = 8000000;     // settles at the latest after 8 s
  static constexpr int32_t kCommandEffect = 8293;

  TSimPhysicsParticleE();
  ~TSimPhysicsParticleE() override;

  void CreateView(TERef& out) override;
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  // Leaves the spawner and releases the actor.
  void Deactivate() override;
  void UpdateBoundingSphere() override;
  int32_t GetCollisionModelCount() override { return 1; }
  TREModelResource* GetCollisionModel(int32_t) override { return model; }
  // The visibility range, 127 reading as 1.
  int32_t GetSizeClass() override { return visibilityRange == 127 ? 1 : visibilityRange; }
  int32_t GetSignificance(int32_t* out) override {
    if (out) *out = 2;
    return 0;
  }
  virtual void SetFadeWhenIdle() { fadeWhenIdle = true; }

  // Builds the actor in the world's physics world: 0, or -1 (nothing left
  // behind) without a physics world or shapes.
  int32_t InitFromDesc(const TSimPhysicsParticleDesc& desc, TKZWorld* world);
  void Settle();
  // One effect within the budget, sent to the image.
  void PostContactEffect(const TKZFXLink* effect, const TEVector3& point);
  TEVector3 GetWorldCentre();
  TEVector3 GetLayerCentre();
  void ReleaseActor();

  TPXCActor* GetActor() const { return actor_; }

  TREAABBox bounds;
  bool fadeWhenIdle = false;
  bool settled = false;
  TREModelResource* model = nullptr;  // not counted: the fragment list's resource outlives it
  int64_t fadeRemaining = 0;          // -1: not fading
  int64_t fadeDuration = 0;
  int64_t idleTimer = kIdleTime;
  int64_t age = 0;
  int32_t contactEffectsLeft = 0;
  TSimPhysicsParticleContactReporter contactReporter;
  TKZFXLink* splashEffect = nullptr;
  TKZSFXLink* splashSound = nullptr;
  bool splashed = false;
  uint8_t waterReflection = 0;
  int32_t visibilityRange = 127;

 private:
  TPXCActor* actor_ = nullptr;
  TPXCWorld* physicsWorld_ = nullptr;  // the actor's world
};

class TSimPhysicsParticleV : public TObjectV {
  TE_CLASS_INFO(TSimPhysicsParticleV, TObjectV, 0x46BA16)

 public:
  void CreateImage(TERef& out) override;
  // Pose, model, bounds, reflection, range, and the fade's alpha.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TREModelResource* model = nullptr;
  TREAABBox bounds;
  float alpha = 1.0f;
  uint8_t waterReflection = 0;
  int32_t visibilityRange = 127;
};

class TSimPhysicsParticleI : public TObjectI {
  TE_CLASS_INFO(TSimPhysicsParticleI, TObjectI, 0x46BA17)

 public:
  // The bounds' centre carried by the pose, half the diagonal as radius.
  void UpdateBoundingSphere() override;
  // Command 8293 from a particle carries {effect link, point}, not a play
  // record: the linked effect plays at the point through the scene's
  // effects player. Other commands go to the object image.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;

  TREModelResource* model = nullptr;
  TREAABBox bounds;
  float alpha = 1.0f;
  uint8_t waterReflection = 0;
  int32_t visibilityRange = 127;
};

class TSimPhysicsParticleEList : public TEObjectList {
  TE_CLASS_INFO(TSimPhysicsParticleEList, TEObjectList, 0x46BA18)
};

// The alpha of a fade: remaining / duration while 0 <= remaining <= duration,
// else 1.
float ParticleFadeAlpha(int64_t remaining, int64_t duration);

// A new particle into `out` (a counted reference).
void CreateSimPhysicsParticle(TERef& out);

void RegisterSimPhysicsParticleClasses();
