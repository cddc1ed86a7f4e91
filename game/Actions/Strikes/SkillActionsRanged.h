// Ranged skill actions: a skill action that aims a launch line at a target
// at a distance, turns the caster toward it while it runs and may show a
// model as if held in one of the caster's bones for part of the animation.
// The heal and resurrect kinds are plain ranged actions with other
// switches; the multi-bolt kind fires a volley of shots on a timer after a
// wind-up and plays an optional end phase.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Actions/Strikes/SkillActions.h"
#include "base/Math/EMatrix.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalImage.h"
#include "sound/Multimedia.h"

class TREModelResource;

// A world entity that plays one multimedia list at a place on its own
// multimedia object while it is in the world: the area spell's centre and
// ground media. Its lifetime is counted down by the action that placed it.
class TMediaOE : public TLocalEntity {
  TE_CLASS_INFO(TMediaOE, TLocalEntity, 0x460768)

 public:
  TMediaOE() { playerVisibilityOverride = 2; }
  // Starts the list (the entity its source) and schedules the first update.
  void Activate(TKZWorld* world) override;
  // Stops the list's items (not forced) and forgets the list.
  void Deactivate() override;
  // The own clock moves on; the start items fire once, on the first update;
  // the timed items run. Nothing without a list.
  void Update(int64_t time, int64_t elapsed) override;
  TEObject* GetMultimedia() override { return &multimedia; }

  TMultimediaR* list = nullptr;  // not counted: one of the action's lists
  TCMultimediaE multimedia;
  bool started = false;
  int64_t lifetime = -1;  // microseconds; -1 none
};

// The entity through which a ranged skill action shows its attached model.
class TCRangedSkillAAttachedModelE : public TLocalEntity {
  TE_CLASS_INFO(TCRangedSkillAAttachedModelE, TLocalEntity, 0x46449e)

 public:
  // Replaces the model; with one, its bounding sphere becomes the entity's
  // (about the entity's position, refreshed in the world's trees).
  void SetModel(TREModelResource* value);
  TREModelResource* GetModel() const;
  // A TCRangedSkillAAttachedModelV.
  void CreateView(TERef& out) override;

  TERef model;  // TREModelResource
  TEVector3 sphereOffset = {0.0f, 0.0f, 0.0f};
  float sphereRadius = 0.0f;
};

// The attached model's snapshot on the simulation thread: where the entity
// stands, its model and the model's bounding sphere.
class TCRangedSkillAAttachedModelV : public TLocalView {
  TE_CLASS_INFO(TCRangedSkillAAttachedModelV, TLocalView, 0x46449f)

 public:
  // A TCRangedSkillAAttachedModelI.
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  float scale = 1.0f;
  TERef model;  // TREModelResource
  TEVector3 sphereOffset = {0.0f, 0.0f, 0.0f};
  float sphereRadius = 0.0f;
};

// The render side's copy: draws the model at the entity's placement; nothing
// while the action shows no model.
class TCRangedSkillAAttachedModelI : public TLocalImage {
  TE_CLASS_INFO(TCRangedSkillAAttachedModelI, TLocalImage, 0x4644a0)

 public:
  TCRangedSkillAAttachedModelI() { MatrixIdentity(&worldMatrix); }
  void Render(void* argument) override;
  void ApplyFromView(bool firstTime, const TCRangedSkillAAttachedModelV& view);

  TERef model;  // TREModelResource
  TEVector3 sphereOffset = {0.0f, 0.0f, 0.0f};
  float sphereRadius = 0.0f;
  TEMatrix4x4 worldMatrix{};
  // What was drawn last, for the renderer's and the tests' reading.
  TREModelResource* lastModel = nullptr;  // not counted
  TEMatrix4x4 lastMatrix{};
  int32_t drawCount = 0;
};

class TCRangedSkillAE : public TCSkillAE {
  TE_CLASS_INFO(TCRangedSkillAE, TCSkillAE, 0x464419)

 public:
  ~TCRangedSkillAE() override;
  int32_t Setup(const SkillActionRecord& record) override;
  // Base start; a caster moving in a direction stops; the aim; the
  // attached-model entity joins the world as the caster's member.
  int32_t Start(const int64_t* now) override;
  // Base update; the turn toward the target; the attached model.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The base's answer; the attached model goes either way (the base always
  // requests the stop).
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;

  virtual bool NeedsTargetEntity() { return false; }
  virtual bool AllowsDeadTarget() { return false; }
  virtual bool TurnsTowardTarget() { return true; }
  // The point ahead of the caster.
  virtual void AimFallback();
  virtual float GetAimDistance() { return maxRange; }

  // The aim target resolves; an entity is needed only by kinds that say so;
  // a character must be alive (unless the kind allows the dead) and active.
  bool ValidateTarget();
  // The wind-up of a volley or an area spell: the start media begin and the
  // action's duration ends the fade-out and 66,667 µs early; that duration.
  int64_t BeginWindUp(TMultimediaR* startMedia);
  // After the wind-up: the start media stop, the middle ones begin and the
  // middle animation plays when there is one.
  void EnterMiddlePhase(const TERef& middleAnimation, TMultimediaR* startMedia, TMultimediaR* middleMedia);
  // The end phase of a volley or an area spell: the end animation from now,
  // the end media in place of the middle's; false without an end animation.
  bool EnterEndPhase(const TERef& endAnimation, TMultimediaR* middleMedia, TMultimediaR* endMedia,
                     const int64_t* now);
  // Stops the phases' media on the caster.
  void StopPhaseMedia(TMultimediaR* startMedia, TMultimediaR* middleMedia, TMultimediaR* endMedia);
  // Closer than a positive minimum or further than a positive maximum.
  bool IsOutOfRange(float distance) const;
  bool IsOutOfRange();
  // The launch point toward the target along the launch line `source` to
  // `destination` (the fallback when the target is unusable).
  void Aim(const TEVector3& source, const TEVector3& destination);
  void AimFallbackAhead();
  void UpdateAttachedModel(int64_t now);
  void RemoveAttachedModel();
  // Turns the caster toward the aim target when its facing is off by more
  // than 0.1, moving in that direction with the factor.
  void TurnTowardTarget(float factor);
  // The aim target's world position; false when it does not resolve.
  bool ResolveAim(TEVector3* out);

  int64_t rangedStart = 0;
  TMoveTarget aimTarget;
  TEVector3 triggerSource = {0.0f, 0.0f, 0.0f};
  TEVector3 triggerDestination = {0.0f, 0.0f, 0.0f};
  float minRange = -1.0f;
  float maxRange = -1.0f;
  bool useWeapon = false;
  TERef attachedModel;  // TREModelResource
  float attachedStart = 0.0f;
  float attachedEnd = 100.0f;
  int32_t attachedBone = -1;
  TEVector3 attachedOffset = {0.0f, 0.0f, 0.0f};
  TERef attachedEntity;  // TCRangedSkillAAttachedModelE
};

class TCHealAE : public TCRangedSkillAE {
  TE_CLASS_INFO(TCHealAE, TCRangedSkillAE, 0x464444)

 public:
  bool TurnsTowardTarget() override { return false; }
};

class TCResurrectAE : public TCRangedSkillAE {
  TE_CLASS_INFO(TCResurrectAE, TCRangedSkillAE, 0x464467)

 public:
  static constexpr uint32_t kBeingResurrectedEffectId = 0x46b032;
  bool AllowsDeadTarget() override { return true; }
  bool TurnsTowardTarget() override { return false; }
  // The target character's being-resurrected effects end, then as ranged.
  void Stop(const int64_t* now) override;
};

// The phases a volley or an area spell runs through.
enum { kVolleyPhaseStart, kVolleyPhaseMiddle, kVolleyPhaseEnd };

class TCMultiBoltSAE : public TCRangedSkillAE {
  TE_CLASS_INFO(TCMultiBoltSAE, TCRangedSkillAE, 0x464461)

 public:
  enum { kPhaseStart, kPhaseMiddle, kPhaseEnd };
  ~TCMultiBoltSAE() override;
  int32_t Setup(const SkillActionRecord& record) override;
  // The ranged start, the start media, the wind-up.
  int32_t Start(const int64_t* now) override;
  // The phases: wind-up, shots on the timer while the mana lasts, the end.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The three media stop, the attached model goes, then the base stop.
  void Stop(const int64_t* now) override;
  bool NeedsTargetEntity() override { return true; }
  float GetAimDistance() override { return shotDistanceStep; }
  // The caster's current target (or the point at half the maximum range
  // ahead) as reference; the best enemy near it, else the point ahead.
  void AimFallback() override;

  float turnSpeedFactor = 1.0f;
  float repeatDelay = 0.1f;
  int32_t shotsLeft = 10;
  float manaPerShot = 0.0f;
  int32_t alternate = 0;
  TEVector3 alternateSource = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TEVector3 alternateDestination = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  TERef middleAnimation;  // TREAnimationResource
  TERef endAnimation;
  TMultimediaR* startMedia = nullptr;  // not counted
  TMultimediaR* middleMedia = nullptr;
  TMultimediaR* endMedia = nullptr;
  int32_t phase = kPhaseStart;
  int64_t windUp = 0;
  int64_t shotCountdown = 0;
  float shotDistanceStep = 50.0f;
  int32_t shotsFired = 0;
  TEObject* lastCurrentTarget = nullptr;  // not counted: compared only
};

// An area spell: after the wind-up, a tick of the skill every "RepeatDelay"
// from "InitialDelay" on while ticks and mana last, the caster turning
// toward the area; then the optional end phase. From the end of the wind-up
// a centre media entity follows the target and ground media entities appear
// on their own timers at random places around it, each for one update.
class TCRangedAreaSAE : public TCRangedSkillAE {
  TE_CLASS_INFO(TCRangedAreaSAE, TCRangedSkillAE, 0x464465)

 public:
  ~TCRangedAreaSAE() override;
  int32_t Setup(const SkillActionRecord& record) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool NeedsTargetEntity() override { return true; }
  float GetAimDistance() override { return shotDistanceStep; }

  int64_t tickCountdown = 1000000;
  float repeatDelay = 0.1f;
  int32_t ticksLeft = 5;
  float manaPerTick = 0.0f;
  TERef middleAnimation;  // TREAnimationResource
  TERef endAnimation;
  TMultimediaR* startMedia = nullptr;  // not counted
  TMultimediaR* middleMedia = nullptr;
  TMultimediaR* endMedia = nullptr;
  int32_t phase = kVolleyPhaseStart;
  int64_t windUp = 0;
  float shotDistanceStep = 50.0f;
  TMultimediaR* centerMedia = nullptr;  // not counted
  TMultimediaR* majorMedia = nullptr;
  TMultimediaR* minorMedia = nullptr;
  int64_t majorDelay = 1000000;  // microseconds
  int64_t minorDelay = 100000;
  float majorRadius = 5.0f;
  float minorRadius = 1.0f;
  int64_t majorCountdown = 1000000;
  int64_t minorCountdown = 100000;
  // The media entities in the world, the centre one first when placed.
  std::vector<TERef> placed;  // TMediaOE

 private:
  TMediaOE* PlaceMedia(TMultimediaR* list, int64_t lifetime, const TEVector3& at, bool onTerrain);
  void PlaceCentre();
  void UpdatePlacedMedia(int64_t elapsed);
  void RemovePlacedMedia();
};
