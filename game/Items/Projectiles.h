// The live projectile: launched by a skill or a siege machine, it flies
// under gravity in sub-steps, sweeps its collision capsule against entities
// and the ground, finds the impact by bisection, hits, damages or deflects,
// fades and leaves the world. Also the launch records launchers fill, which
// the launch solver (game/Entity/LaunchSolver.h) aims.
//
// Simulation thread only. A flight draws nothing from a generator and
// visits entities in the entity octree's order, so every station of a match
// flies it alike.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"

#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/LaunchSolver.h"
#include "game/Entity/Core/LocalEntity.h"
#include "render/Geometry/REGeometry.h"
#include "sound/Multimedia.h"

class TCharacterE;
class TKZWorld;
class TProjectileR;
class TREModelResource;

// Where a projectile may fly: distance from the centre between minimum and
// maximum, horizontally only when flagged.
struct ProjectileRangeLimit {
  int32_t enabled = 0;
  TEVector3 centre;
  float minimum = 0.0f;
  float maximum;
  int32_t horizontalOnly = 1;
  // Read only by the aim solver: the scatter's angle and distance errors.
  float extra[2] = {0.0f, 0.0f};
  ProjectileRangeLimit();
};

// The target a projectile was aimed at: an entity, its node and position.
struct ProjectileTarget {
  TERef entity;  // TKZEntity
  TKZNode node;
  TEVector3 position;
  ProjectileTarget();
};

struct ProjectileAimRequest {
  TEVector3 launchPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 targetPoint = {0.0f, 0.0f, 0.0f};
  float gravity = 0.0f;
  float launchSpeed = 0.0f;
  float fixedElevation = 45.0f;
  int32_t useFixedElevation = 0;
  int32_t accuracy = 0;
  ProjectileRangeLimit rangeLimit;
};

struct ProjectileLaunchParams {
  ProjectileTarget target;
  uint8_t targetGiven = 0;
  TEVector3 launchPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 targetPoint = {0.0f, 0.0f, 0.0f};
  float gravity = 0.0f;
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  ProjectileRangeLimit rangeLimit;
};

void InitProjectileAimRequest(ProjectileAimRequest* request);
void ResetProjectileAimRequest(ProjectileAimRequest* request);
void InitProjectileLaunchParams(ProjectileLaunchParams* params);
void ResetProjectileLaunchParams(ProjectileLaunchParams* params);

// The solver's forms of the records, field by field.
LaunchRangeLimit ToLaunchRangeLimit(const ProjectileRangeLimit& limit);
LaunchRequest ToLaunchRequest(const ProjectileAimRequest& request);
// The solver's launch (SolveLaunch, drawing from the calling thread's
// generator: the simulation's) into launch parameters carrying the
// request's range limit; negative when no launch reaches the target.
int32_t SolveProjectileLaunch(const ProjectileAimRequest& request, ProjectileLaunchParams* out);

struct ProjectileFlightState {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
};

// The total of the thirteen channels.
float DamageTotal(const TDamageValues& values);

class TProjectileE : public TLocalEntity {
  TE_CLASS_INFO(TProjectileE, TLocalEntity, 0x463000)

 public:
  // Flight phases.
  static constexpr int32_t kPhaseReset = 0;
  static constexpr int32_t kPhaseFlying = 1;
  static constexpr int32_t kPhaseRolling = 2;
  static constexpr int32_t kPhaseStopped = 3;
  static constexpr int32_t kPhaseBouncing = 4;
  // The flight's limits.
  static constexpr int64_t kLifetime = 10000000;  // microseconds after the first update
  static constexpr float kLowestHeight = -100.0f;
  static constexpr float kSubStep = 0.1f;
  static constexpr float kAlignment = 0.08726646f;
  static constexpr int32_t kBisectionRounds = 50;
  // Messages.
  static constexpr int32_t kMessageHit = 0x70011;
  static constexpr int32_t kMessageIgnite = 0x70017;
  static constexpr int32_t kMessageRemoved = 0x70014;

  // The world's area damage, installed by the game (none: no area damage).
  using AreaDamageDealer = int32_t (*)(TKZWorld* world, const TRESphere* sphere, TDamageEvent* event);
  static void SetAreaDamageDealer(AreaDamageDealer dealer);
  static AreaDamageDealer GetAreaDamageDealer();

  TProjectileE();
  ~TProjectileE() override;

  // Before the entity joins the world. 0.
  int32_t Launch(TKZEntity* side, const ProjectileLaunchParams& params, TKZEntity* owner, float damageScale,
                 TKZEntity* ownerExtra);

  void CreateView(TERef& out) override;
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  void UpdateBoundingSphere() override;
  void OnTransformChanged() override;
  float GetScale() override { return currentScale; }
  TEObject* GetMultimedia() override { return &multimedia; }
  TREModelResource* GetModel() override;
  TEObject* GetOwningPlayer() override;

  // --- The projectile's own operations -----------------------------------------
  // flags[0] resisted, flags[1] killed.
  virtual void HitEntity(TKZEntity* victim, uint8_t flags[2]);
  virtual void SweepForHits(int64_t now, int64_t elapsed, TEVector3* hitPoint, bool* remove);
  virtual void PlayImpactEffects(int64_t elapsed, const TEVector3& hitPoint);
  virtual void OnRemove() {}
  virtual void RemoveFromWorld();
  virtual void OnVictimKilled(TKZEntity*) {}
  virtual void NotePassedEntity(TKZEntity*) {}
  virtual void ChangeDamage(float, ProjectileFlightState*) {}
  // The current damage (kinds choose their own per victim).
  virtual void FillDamageValues(TKZEntity* victim, TDamageValues* out);
  virtual bool AllowsMultipleCollisions() { return false; }
  virtual bool CanCarryVictim() { return false; }
  virtual float GetFrictionDamageReduction() { return 0.0f; }
  virtual bool WasPassed(TKZEntity*) { return false; }
  virtual float GetElasticity() { return 0.0f; }
  virtual void OnLanded() {}
  virtual void CountKill() {}

  // --- Hits --------------------------------------------------------------------
  static bool CanDamageEntity(TProjectileE* projectile, TKZEntity* entity);
  // 0 ignored, 1 touched, 2 blocked by a raised shield.
  int32_t TestEntity(TKZEntity* entity, const TRECapsule& capsule, TEObjectList* passThrough);
  // 0 nothing, 1 entities, 3 terrain only.
  int32_t CollectCapsuleHits(const TRECapsule& capsule, TEObjectList* hits, TEObjectList* passThrough);
  TEVector3 FindHitPoint(const TRECapsule& capsule, TEObjectList* hits);
  // 0 failed, 1 impact, 2 deflected, 3 landed on a block.
  int32_t ResolveHits(ProjectileFlightState* state, const TEVector3& hitPoint, TEObjectList* hits,
                      bool* stoppedByTarget);
  void IgniteFlammables(TEObjectList* passThrough);
  int32_t ImpactMaterial();
  // Spawns the transform-to item at the point; false when nothing spawned.
  bool SpawnTransformItem(const TEVector3& hitPoint);

  // --- Flight ------------------------------------------------------------------
  // 0 nothing, 1 impact, 4 landed (kinds that roll).
  int32_t AdvanceFlight(float dt, TEVector3* hitPoint, TEObjectList* hits);
  // The capsule swept from the state's position to the point.
  TRECapsule SweptCapsule(const ProjectileFlightState& from, const TEVector3& to) const;
  bool TestCapsule(const TRECapsule& capsule, TEObjectList* passThrough);
  bool TerrainHitsCapsule(const TRECapsule& capsule);
  void ApplyFlightState(const ProjectileFlightState& state, float elapsed);
  void StartFade(float delaySeconds, float durationSeconds);
  // True when the fade has ended (remove).
  bool UpdateFade(int64_t now);
  static void Integrate(const ProjectileFlightState& from, float h, float gravity, bool rolling,
                        ProjectileFlightState* out);

  TProjectileR* GetProjectileResource() const;
  float GetTerrainHeight(float x, float z);
  TCharacterE* OwnerCharacter() const;

  // --- Data (declared order) ---------------------------------------------------
  int64_t launchTime = 0;
  float gravity = 0.0f;
  ProjectileRangeLimit rangeLimit;
  TRECapsule bodyCapsule;
  uint8_t bodyCapsuleValid = 0;
  ProjectileTarget target;
  uint8_t targetGiven = 0;
  TEVector3 launchPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 targetPoint = {0.0f, 0.0f, 0.0f};
  uint8_t launched = 0;
  TERef stuckTo;  // TKZEntity
  int32_t boneIndex = 0;
  // The projectile in the bone's frame: its world transform is this times
  // the bone's world matrix.
  TEMatrix4x4 boneRelative = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                               {0.0f, 0.0f, 0.0f, 1.0f}}};
  uint8_t impactNodeValid = 0;
  TKZNode impactNode;
  TERef lastHit;  // TKZEntity
  TERef side;     // TSideE
  uint8_t firstUpdate = 1;
  TEVector3 launchPointCopy = {0.0f, 0.0f, 0.0f};
  float fade = 0.0f;
  uint8_t trailAttached = 0;
  int32_t deflectionsLeft = 0;
  uint8_t fading = 0;
  int64_t fadeStart = 0;
  int64_t fadeEnd = 0;
  TERef lastDeflecting;  // TKZEntity
  TDamageValues launchDamage;
  uint8_t rolling = 0;
  uint8_t stop = 0;
  TMultimediaE multimedia;
  int32_t phase = kPhaseReset;
  int64_t impactTime = 0;
  TDamageValues currentDamage;
  float damageScale = 1.0f;
  TEVector3 initialVelocity = {0.0f, 0.0f, 0.0f};
  float currentScale = 1.0f;
  TERef owner;       // TKZEntity
  TERef ownerExtra;  // TKZEntity
  ProjectileFlightState flight;

 protected:
  void ResetProjectile();
  // The flight step with the remaining time: the time advanced, 0 when
  // stalled, -1 when the flight ends.
  float TakeStep(float remaining, ProjectileFlightState* state, TEVector3* hitPoint, TEObjectList* hits,
                 int32_t* code);
  float SubStep(const ProjectileFlightState& from, float remaining, ProjectileFlightState* out) const;
  // Hit resolution around the nearest entity: deflect, landed on a block.
  void ProcessHits(ProjectileFlightState* state, const TEVector3& hitPoint, TEObjectList* hits, bool* deflect,
                   bool* landedOnBlock, bool* stoppedByTarget);
  bool Deflect(ProjectileFlightState* state, const TEVector3& hitPoint, TEObjectList* hits);
  void StickTo(TKZEntity* entity, const TEVector3& hitPoint);
  // The bone's matrix (translation scaled with the character) times the
  // character's world transform; false for a bone the pose lacks.
  static bool BoneWorldMatrix(TCharacterE* character, int32_t bone, TEMatrix4x4* out);
  // Hook of the kinds that roll and bounce inside a step (c: the step's
  // code); answers true when the step ends with the remaining time.
  virtual bool LandInStep(int32_t code, const ProjectileFlightState& end, float remaining,
                          ProjectileFlightState* state, bool stoppedByTarget);
  virtual void RollWithoutHit(float remaining) { (void)remaining; }
  void DealAreaDamageAt(const TEVector3& centre, float radius, const TDamageValues& damage, float driveBack,
                        TDamageEvent::VictimFilter filter, void* filterData);
  const TRECapsule* impactCapsule_ = nullptr;
};

// An arrow: a plain projectile under its own class id.
class TArrowPE : public TProjectileE {
  TE_CLASS_INFO(TArrowPE, TProjectileE, 0x463007)
};
