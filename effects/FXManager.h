// The effects manager: runs the particle effects of one view. Callers start
// an effect from an effect resource and an index, keep its id and move,
// suspend, resume, stop or remove it; simulation, pooling and drawing happen
// inside, once per rendered frame on the main thread.
//
// Particles and events are plain records from fixed pools sized by the
// detail level; an effect holds one tree of them (its root particle, the
// particles its events emit and the events themselves) and counts them so
// that one effect cannot drain the pools. Nothing is allocated per frame.
//
// Effects change nothing in the simulation: their draws come from the
// effects' own generators (emission, event counts) and from numbers fixed
// per record, never from the simulation's generator.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObjectList.h"
#include "effects/FXBeams.h"
#include "effects/FXResource.h"
#include "kz/World/KZScene.h"

class TFXManager;
class TRECamera;
class TRERenderer;
class TREParticleSubset;
class TREScene;
class ScenePointLight;

// Pool records. Every record starts with its kind and its two siblings.
struct TFXRecord {
  static constexpr int32_t kParticle = 1;
  static constexpr int32_t kEvent = 2;
  static constexpr int32_t kAdvanced = 3;
  int32_t kind = 0;
  TFXRecord* previous = nullptr;
  TFXRecord* next = nullptr;
};

struct TFXParticle : TFXRecord {
  TFXParticleSettings* settings = nullptr;
  TFXRecord* firstChild = nullptr;
  TEVector3 origin{0.0f, 0.0f, 0.0f};
  float age = 0.0f;
  float life = 0.0f;  // negative: endless
  float r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  int32_t argument = 0;  // the emitting event's play mode (1 follows the parent)
  uint32_t seed = 0;     // fixed per record: its index in its pool + 1
};

// Image Mode 9 and 12 particles. A mode 9 particle owns its light (made on
// the general heap by the program's sink on its first draw, in the scene's
// octree); the manager frees it with the record.
struct TFXAdvancedParticle : TFXParticle {
  uint8_t lightMade = 0;
  ScenePointLight* light = nullptr;
};

struct TFXEventRecord : TFXRecord {
  float elapsed = 0.0f;
  float end = 0.0f;  // negative: endless
  float nextFiring = 0.0f;
  TFXEventSettings* settings = nullptr;
};

// Where particles are drawn. The program's form writes into a renderer's
// particle pool; tests and fuzzing record.
class IFXParticleSink {
 public:
  virtual ~IFXParticleSink() = default;
  virtual void BeginBatch(const TEVector3& emitter) = 0;
  virtual void EndBatch() = 0;
  // `end` is the blend mode: 0 alpha-blended, 1 additive.
  virtual void Billboard(const TEVector3& at, int32_t end, int32_t frame, const float size[2], float angle,
                         uint32_t colour) = 0;
  virtual void Rotated(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& angles,
                       const TEMatrix4x4* world, const float size[2], uint32_t colour) = 0;
  virtual void Oriented(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& first,
                        const TEVector3& second, uint32_t colour) = 0;
  virtual void Sprite(const TEVector3& at, int32_t frame, float width, float height, uint32_t colour) = 0;
  // The light of an Image Mode 9 particle, moved and recoloured each draw;
  // released with its record (ReleaseLight tells the sink).
  virtual void PointLight(TFXAdvancedParticle* owner, const TEVector3& at, float range, uint32_t colour) = 0;
  virtual void ReleaseLight(const TFXAdvancedParticle* owner) = 0;
};

// The program's sink: particles into a renderer's particle pool, sprites
// into the renderer's sprite list, lights into the scene's light octree
// (as effect lights, flickering by the scene's clock in microseconds).
class TFXPoolSink : public IFXParticleSink {
 public:
  explicit TFXPoolSink(TREParticleSubset* pool, TRERenderer* renderer = nullptr, TREScene* scene = nullptr,
                       int64_t sceneTime = 0)
      : pool_(pool), renderer_(renderer), scene_(scene), sceneTime_(sceneTime) {}
  void BeginBatch(const TEVector3& emitter) override;
  void EndBatch() override;
  void Billboard(const TEVector3& at, int32_t end, int32_t frame, const float size[2], float angle,
                 uint32_t colour) override;
  void Rotated(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& angles, const TEMatrix4x4* world,
               const float size[2], uint32_t colour) override;
  void Oriented(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& first, const TEVector3& second,
                uint32_t colour) override;
  void Sprite(const TEVector3& at, int32_t frame, float width, float height, uint32_t colour) override;
  // Without a scene no light is made.
  void PointLight(TFXAdvancedParticle* owner, const TEVector3& at, float range, uint32_t colour) override;
  void ReleaseLight(const TFXAdvancedParticle*) override {}

 private:
  TREParticleSubset* pool_;
  TRERenderer* renderer_;
  TREScene* scene_;
  int64_t sceneTime_;
};

class TFXEffect : public TEObject {
  TE_CLASS_INFO(TFXEffect, TEObject, 0x730014)

 public:
  // A lightning takes the start, direction and end, a trail a sample
  // lasting a second; the effect moves to the end point.
  void SetBeamEnds(const TEVector3& end, const TEVector3& start, const TEVector3& direction);
  // A trail takes a sample of the two points; the effect moves to the far
  // point.
  void SetBladeEnds(const TEVector3& farPoint, const TEVector3& nearPoint, float lifetime);

  TEMatrix4x4 matrix = {};
  TFXParticle* root = nullptr;
  TFXParticleSettings* starter = nullptr;
  TFXManager* owner = nullptr;
  int32_t id = 0;
  uint8_t held = 0;
  uint8_t stopping = 0;
  float timeOffset = 0.0f;
  uint8_t layer = 127;
  uint8_t attached = 0;  // follows `matrix`
  float intensity = 1.0f;
  float minDetail = 0.1f;
  float farCull = 0.0f, nearCull = 0.0f, maxCull = 0.0f;  // squared
  int32_t liveCount = 0;
  int32_t recordLimit = 0;
  uint8_t clipped = 0;
  TEVector3 clipMin{0.0f, 0.0f, 0.0f}, clipMax{0.0f, 0.0f, 0.0f};
  TEVector3 position{0.0f, 0.0f, 0.0f};
  TEVector3 attachedPosition{0.0f, 0.0f, 0.0f};
  float verticalOffset = 0.0f, verticalVelocity = 0.0f, verticalAcceleration = 0.0f;
  uint8_t suspended = 0;
  int32_t targetMode = 0;  // 1 toward the target point, 2 away from it
  TEVector3 target{0.0f, 0.0f, 0.0f};
  float targetSpeed = 0.0f;
  // The lightning and the trail of the effect's index (the managers own
  // them; each points back here).
  TFXLightning* lightning = nullptr;
  TFXSwordTrail* trail = nullptr;
};

class TFXEffectList : public TEObjectList {
  TE_CLASS_INFO(TFXEffectList, TEObjectList, 0x730044)

 public:
  TFXEffect* At(int32_t i) const { return static_cast<TFXEffect*>(GetItem(i)); }
};

class TFXGroup : public TEObject {
  TE_CLASS_INFO(TFXGroup, TEObject, 0x730045)

 public:
  TFXManager* owner = nullptr;
  int32_t key = -1;
  TFXEffectList running;
  TFXEffectList pending;
};

class TFXGroupList : public TEObjectList {
  TE_CLASS_INFO(TFXGroupList, TEObjectList, 0x730046)
};

// What Render is given. Times in microseconds; a null sink writes into the
// renderer's current particle pool.
struct TFXRenderContext {
  int64_t frameTime = 0;
  int64_t sceneTime = 0;
  const TRECamera* camera = nullptr;
  TRERenderer* renderer = nullptr;
  TEObject* scene = nullptr;
  IFXParticleSink* sink = nullptr;
  // Lightning and trails; null: the renderer's buffers (none without one).
  IFXBeamSink* beams = nullptr;
};

class TFXManager : public TEObject, public IKZSceneEffects {
  TE_CLASS_INFO(TFXManager, TEObject, 0x730001)

 public:
  TFXManager();
  ~TFXManager() override;
  TFXManager(const TFXManager&) = delete;
  TFXManager& operator=(const TFXManager&) = delete;

  // The detail level's pools, detail scale 1, and the keep-alive effect.
  void Initialize(int32_t detailLevel);
  // Rebuilds the pools when the level changes: 1, 2 and 3 (fewer records
  // each), anything else none.
  void SetDetailLevel(int32_t level);
  int32_t GetDetailLevel() const { return detailLevel_; }

  // The effect at the index of the resource, pending in the key's group
  // until the next Render; null when the index fits no list, the manager is
  // disabled or the pool is empty.
  // The index's lightning and trail settings start with it; an index only
  // those lists hold gives an effect without particles, outside the groups
  // (RemoveEffect and StopEffect still find it by its id).
  TFXEffect* StartEffect(TFXResource* resource, int32_t index, const TEVector3& position, uint8_t layer,
                         int32_t groupKey);
  // Newest first among the running effects, then the pending ones, then
  // the effects without particles (by id alone).
  TFXEffect* FindEffect(int32_t groupKey, int32_t id);
  void SuspendEffect(int32_t groupKey, int32_t id);
  void ResumeEffect(int32_t groupKey, int32_t id);
  // Gentle: no more emission, gone with its last particle; a pending effect
  // goes at once.
  void StopEffect(int32_t groupKey, int32_t id);
  // At once: the lightning goes, the trail fades out by itself.
  void RemoveEffect(int32_t groupKey, int32_t id);
  void StopAll();
  // Advances and draws every group, last first.
  void Render(const TFXRenderContext& context);
  // Empties the groups.
  virtual void Clear();

  // The scene's calls: the frame time is the scene's clock since the last.
  void RenderEffects(TRECamera* camera, const int32_t viewport[2], TRERenderer* renderer, TEObject* scene) override;
  void ClearEffects() override { Clear(); }

  // Record pools and the effect's share of them.
  TFXParticle* TakeParticle(TFXEffect* effect, bool advanced);
  TFXEventRecord* TakeEvent(TFXEffect* effect);
  // Returns the record (a particle with its whole tree) to its pool.
  void ReturnRecord(TFXEffect* effect, TFXRecord* record);
  // Emission (records from the pools; null when none could be taken or the
  // particle would not live).
  TFXParticle* EmitParticle(TFXEffect* effect, TFXParticleSettings* settings, const TEVector3& origin, float age,
                            int32_t argument);
  TFXEventRecord* EmitEvent(TFXEffect* effect, float age, TFXParticle* particle, TFXEventSettings* event);

  int32_t FreeParticleCount() const { return freeParticles_.GetCount(); }
  int32_t FreeEventCount() const { return freeEvents_.GetCount(); }
  int32_t IdleEffectCount() const { return effectPool_.GetCount(); }
  int32_t GroupCount() const { return groups_.GetCount(); }
  TFXGroup* GroupAt(int32_t i) const { return static_cast<TFXGroup*>(groups_.GetItem(i)); }

  TFXLightningManager lightningManager;
  TFXSwordTrailManager trailManager;
  bool enabled = true;
  float detailScale = 1.0f;
  int32_t defaultLimit = 3000;
  int64_t lastSceneTime = -1;  // the scene's clock at the last RenderEffects
  // The frame's values the particle update reads.
  float frameSeconds = 0.0f;
  float sceneSeconds = 0.0f;

 private:
  TFXGroup* GetGroup(int32_t key);
  TFXGroup* FindGroup(int32_t key) const;
  TFXEffect* AcquireEffect();
  // An effect without particles, by its id; false when none has it.
  bool RemoveUnattached(int32_t id);
  void ReleaseEffect(TFXEffect* effect);
  bool EmitRoot(TFXEffect* effect);
  // True when the group is empty afterwards.
  bool UpdateGroup(TFXGroup* group, const TFXRenderContext& context, IFXParticleSink* sink);
  // True when the effect completed.
  bool UpdateEffect(TFXEffect* effect, const TFXRenderContext& context, IFXParticleSink* sink);
  void ReleasePools();

  TFXParticle* particles_ = nullptr;
  int32_t particleCount_ = 0;
  TFXAdvancedParticle* advanced_ = nullptr;
  int32_t advancedCount_ = 0;
  TFXEventRecord* events_ = nullptr;
  int32_t eventCount_ = 0;
  TEList freeParticles_;
  TEList freeAdvanced_;
  TEList freeEvents_;
  TFXEffectList effectPool_;
  TFXEffectList unattached_;  // effects of a lightning or trail part only
  TFXResource ownResource_;
  TFXGroupList groups_;
  int32_t detailLevel_ = 0;
  int32_t nextId_ = 1;
  IFXParticleSink* sink_ = nullptr;  // of the frame being drawn
};

// The per-particle simulation and drawing (kept beside the manager).
struct TFXDrawState {
  TFXManager* manager = nullptr;
  TFXEffect* effect = nullptr;
  IFXParticleSink* sink = nullptr;
  const TRECamera* camera = nullptr;
  float frame = 0.0f;  // seconds
  float detail = 1.0f;
  float alpha = 1.0f;
  int32_t share = 512;
};
// True when the particle and its whole tree finished. `base` is the
// parent's offset that a following particle adds.
bool UpdateParticle(TFXParticle* particle, const TEVector3& base, TFXDrawState& state);

// The effects' emission generator: a value in [-1, 1).
float EffectsRandom();
void SeedEffectsRandom(uint32_t state);
// The event-count generator's next value (31 bits).
uint32_t EffectsCountRandom();
void SeedEffectsCountRandom(uint32_t state);

// The heap every effects operation allocates from ("TFXManager"), made by
// the first manager; null when it cannot be made.
class TEHeap;
TEHeap* GetEffectsHeap();
