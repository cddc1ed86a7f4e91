/*
 * Runs the ranged skill actions, which aim at a target, work out the launch point and trigger the
 * skill once, shot by shot or tick by tick. Setup copies the record, Start copies the target into
 * aimTarget and aims, and Update carries the action on until it returns false. The multi-bolt and
 * area actions go through a start, a middle and an end phase and fire from a countdown in the
 * middle one, so they bypass the base Update. A model entity can accompany the caster, its state
 * passing from entity to view to image. The area action also keeps a list of media entities it has
 * placed and takes them out of the world at the end phase or on Stop.
 */
#include "game/Actions/Strikes/SkillActionsRanged.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "base/Math/ERandom.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZImage.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr float kTurnTolerance = 0.1f;

// The entity's forward axis flattened onto the ground and made unit length. Looking straight up or
// down leaves no horizontal part, so +Z stands in; the negated test also sends a length that is
// not a number there.
TEVector3 FacingVector(TKZLocalEntity* entity) {
  TEVector3 forward;
  QuaternionRotateVector(entity->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  const float length = FloatSqrt(forward.x * forward.x + forward.z * forward.z);
  if (!(length > 1e-6f)) return {0.0f, 0.0f, 1.0f};
  return {forward.x / length, 0.0f, forward.z / length};
}

float HorizontalDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return FloatSqrt(dx * dx + dz * dz);
}

}  // namespace

// ---- Attached model -------------------------------------------------------------------

TREModelResource* TCRangedSkillAAttachedModelE::GetModel() const { return model.As<TREModelResource>(); }

// Null hides the model and returns early, so the last sphere stays. A model that cannot give its
// sphere keeps the earlier bounds as well. The sphere is placed around the current world position,
// so the entity should be positioned before this is called.
void TCRangedSkillAAttachedModelE::SetModel(TREModelResource* value) {
  model = value;
  if (!value) return;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  if (value->GetBoundingSphere(&centre, &radius) < 0) return;
  sphereOffset = centre;
  sphereRadius = radius;
  const TEVector3& at = GetWorldTransform().position;
  SetBoundingSphere({{at.x + centre.x, at.y + centre.y, at.z + centre.z}, radius});
}

// Release gives up the reference the new object was created with, which leaves the view held by
// the TERefs alone; without it the view would leak.
void TCRangedSkillAAttachedModelE::CreateView(TERef& out) {
  TERef made(new TCRangedSkillAAttachedModelV);
  made.Get()->Release();
  out = made;
}

void TCRangedSkillAAttachedModelV::CreateImage(TERef& out) {
  TERef made(new TCRangedSkillAAttachedModelI);
  made.Get()->Release();
  out = made;
}

// The kind test guards the cast: a source of another class gets the base copy and nothing more.
// The scale is set to 1, since the entity's transform supplies just position and rotation here.
void TCRangedSkillAAttachedModelV::CopyFromEntity(int32_t refresh, TKZEntity* source) {
  TLocalView::CopyFromEntity(refresh, source);
  if (!source || !source->IsKindOf(TCRangedSkillAAttachedModelE::kClassId)) return;
  auto* entity = static_cast<TCRangedSkillAAttachedModelE*>(source);
  position = entity->GetWorldTransform().position;
  rotation = entity->GetWorldTransform().rotation;
  scale = 1.0f;
  model = entity->model;
  sphereOffset = entity->sphereOffset;
  sphereRadius = entity->sphereRadius;
}

// An update number of 0 marks the first application, which the image handles differently from
// later ones.
void TCRangedSkillAAttachedModelV::ApplyToImage(int32_t update, TKZImage* image) {
  TLocalView::ApplyToImage(update, image);
  if (image && image->IsKindOf(TCRangedSkillAAttachedModelI::kClassId))
    static_cast<TCRangedSkillAAttachedModelI*>(image)->ApplyFromView(update == 0, *this);
}

void TCRangedSkillAAttachedModelI::ApplyFromView(bool firstTime, const TCRangedSkillAAttachedModelV& view) {
  Transform placement = transform;
  placement.position = view.position;
  placement.rotation = view.rotation;
  // The first placement goes through SetTransform; later ones write position and rotation
  // directly. The world matrix is rebuilt from them in both cases, so it stays in step with the
  // transform that Render records.
  if (firstTime) SetTransform(placement);
  transform.position = view.position;
  transform.rotation = view.rotation;
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &worldMatrix);
  model = view.model;
  sphereOffset = view.sphereOffset;
  sphereRadius = view.sphereRadius;
}

// Records the model and matrix shown and counts the draw. Without a model, as outside the attached
// window, the records and the count stay as they were.
void TCRangedSkillAAttachedModelI::Render(void* argument) {
  TLocalImage::Render(argument);
  auto* shown = model.As<TREModelResource>();
  if (!shown) return;
  lastModel = shown;
  lastMatrix = worldMatrix;
  ++drawCount;
}

// ---- Media entity -------------------------------------------------------------------

void TMediaOE::Activate(TKZWorld* world) {
  TLocalEntity::Activate(world);
  if (list) multimedia.StartMultimedia(list, this, 0);
  ScheduleUpdate(0);
}

// Clearing the list after stopping it makes a later Update return at once and keeps a second
// Deactivate from stopping the same list again.
void TMediaOE::Deactivate() {
  if (list) {
    multimedia.StopMultimedia(list, 0);
    list = nullptr;
  }
  TLocalEntity::Deactivate();
}

// The list is started in Activate but fired on the first update, after that update's elapsed time
// has been added. The started flag keeps the firing to once per entity.
void TMediaOE::Update(int64_t time, int64_t elapsed) {
  (void)time;
  if (!list) return;
  multimedia.AddTime(elapsed);
  if (!started) {
    multimedia.Fire(list);
    started = true;
  }
  multimedia.DriveByTime(list);
}

// ---- Ranged -----------------------------------------------------------------------------

TCRangedSkillAE::~TCRangedSkillAE() { ClearMoveTarget(&aimTarget); }

// Relies on the base Start having set the duration from the animation. The value that allows for
// the fade-out is both stored as the duration and returned, so the caller's wind-up ends at the
// same moment.
int64_t TCRangedSkillAE::BeginWindUp(TMultimediaR* startMedia) {
  if (startMedia) {
    character->multimedia.StartMultimedia(startMedia, character, 0);
    character->multimedia.Fire(startMedia);
  }
  duration = LessFade(duration, fadeOut, 66667);
  return duration;
}

// Stops the start media before the middle media begins. With no middle animation the earlier
// animation and its duration stay in force, because PlaySkillAnimation is what replaces the
// duration.
void TCRangedSkillAE::EnterMiddlePhase(const TERef& middleAnimation, TMultimediaR* startMedia,
                                       TMultimediaR* middleMedia) {
  if (startMedia) character->multimedia.StopMultimedia(startMedia, 0);
  if (middleMedia) {
    character->multimedia.StartMultimedia(middleMedia, character, 0);
    character->multimedia.Fire(middleMedia);
  }
  if (auto* middle = middleAnimation.As<TREAnimationResource>()) {
    animation = middle;
    PlaySkillAnimation();
  }
}

// Without an end animation this returns false before changing anything, and the callers then end
// the action from Update; the middle media is left for Stop to silence.
bool TCRangedSkillAE::EnterEndPhase(const TERef& endAnimation, TMultimediaR* middleMedia, TMultimediaR* endMedia,
                                    const int64_t* now) {
  auto* end = endAnimation.As<TREAnimationResource>();
  if (!end) return false;
  animation = end;
  PlaySkillAnimation();
  // PlaySkillAnimation has just taken the end animation's duration, so time must be measured from
  // now. With the old start time a long middle phase would already exceed that duration and the
  // end animation would be cut off.
  startTime = *now;
  if (middleMedia) character->multimedia.StopMultimedia(middleMedia, 0);
  if (endMedia) {
    character->multimedia.StartMultimedia(endMedia, character, 0);
    character->multimedia.Fire(endMedia);
  }
  return true;
}

// Stops all three lists because the action can be stopped in whichever phase it has reached; lists
// the skill does not have are null and skipped.
void TCRangedSkillAE::StopPhaseMedia(TMultimediaR* startMedia, TMultimediaR* middleMedia, TMultimediaR* endMedia) {
  if (!character) return;
  for (TMultimediaR* media : {startMedia, middleMedia, endMedia})
    if (media) character->multimedia.StopMultimedia(media, 0);
}

// The ranged fields are taken over only after the base has accepted the record; a negative result
// is passed on and leaves them untouched.
int32_t TCRangedSkillAE::Setup(const SkillActionRecord& record) {
  const int32_t result = TCSkillAE::Setup(record);
  if (result < 0) return result;
  minRange = record.minRange;
  maxRange = record.maxRange;
  triggerSource = record.triggerSource;
  triggerDestination = record.triggerDestination;
  useWeapon = record.useWeapon;
  attachedModel = record.attachedModel;
  attachedStart = record.attachedStart;
  attachedEnd = record.attachedEnd;
  attachedBone = record.attachedBone;
  attachedOffset = record.attachedOffset;
  return 0;
}

// The base start comes first, since it can refuse the action. aimTarget has to be filled from
// target before Aim, which validates and resolves aimTarget.
int32_t TCRangedSkillAE::Start(const int64_t* now) {
  const int32_t result = TCSkillAE::Start(now);
  if (result < 0) return result;
  if (character->motion.mode == kMotionHeading) StopMoving(character, false);
  rangedStart = *now;
  AssignMoveTarget(&aimTarget, target);
  Aim(triggerSource, triggerDestination);
  if (auto* model = attachedModel.As<TREModelResource>()) {
    TERef made;
    TECreateObject<TCRangedSkillAAttachedModelE>(made);
    attachedEntity = made;
    auto* entity = attachedEntity.As<TCRangedSkillAAttachedModelE>();
    // Placed before SetModel, which centres the bounding sphere on the entity's current position.
    // The entity then joins both the manager's root and the character's member list, and
    // RemoveAttachedModel has to undo both.
    entity->SetWorldTransform(character->GetWorldTransform(), true);
    entity->SetModel(model);
    if (TKZEntityManager* manager = character->manager) manager->GetRoot().AddEntity(entity);
    if (TKZEntityMemberList* members = character->GetMemberList()) AddEntityMember(members, entity);
  }
  return 0;
}

// False when the target does not resolve or resolves to the unset marker. In the second case out
// has already been written, so callers must not use it after a false result.
bool TCRangedSkillAE::ResolveAim(TEVector3* out) {
  TKZMoveDestination destination;
  if (ResolveMoveTarget(&destination, aimTarget, GetWorld()) < 0) return false;
  *out = destination.worldPosition;
  return out->x != kMoveTargetUnset;
}

// Turns on the ground plane alone; height differences are ignored. Nothing happens when the target
// cannot be resolved, stands directly above or below the character, or is already within the
// tolerance.
void TCRangedSkillAE::TurnTowardTarget(float factor) {
  TEVector3 at;
  if (!ResolveAim(&at)) return;
  const TEVector3& from = character->GetWorldTransform().position;
  TEVector3 direction = {at.x - from.x, 0.0f, at.z - from.z};
  const float length = FloatSqrt(direction.x * direction.x + direction.z * direction.z);
  if (!(length > 1e-6f)) return;
  direction = {direction.x / length, 0.0f, direction.z / length};
  const TEVector3 facing = FacingVector(character);
  const float dx = direction.x - facing.x, dz = direction.z - facing.z;
  if (FloatSqrt(dx * dx + dz * dz) > kTurnTolerance) MoveInDirection(direction, character, factor);
}

// The turn stops with the action, but the attached model is updated even on the last call.
bool TCRangedSkillAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = TCSkillAE::Update(now, elapsed);
  if (running && TurnsTowardTarget()) TurnTowardTarget(1.0f);
  UpdateAttachedModel(*now);
  return running;
}

// The base call may record a stop request while still answering no. The flags are therefore tested
// too, so the attached model goes as soon as the action is due to end rather than when it actually
// stops.
bool TCRangedSkillAE::CanBeInterruptedBy(TActionEntity* next, const int64_t* now) {
  const bool yes = TCSkillAE::CanBeInterruptedBy(next, now);
  if (yes || (runningFlags & (kActionStopRequested | kActionFinished))) RemoveAttachedModel();
  return yes;
}

void TCRangedSkillAE::Stop(const int64_t* now) {
  RemoveAttachedModel();
  TCSkillAE::Stop(now);
}

// Can be called repeatedly: the member is cleared on the first call and later calls return at
// once. Several paths rely on this, such as an interruption followed by Stop.
void TCRangedSkillAE::RemoveAttachedModel() {
  auto* entity = attachedEntity.As<TCRangedSkillAAttachedModelE>();
  if (!entity) return;
  // Holds the entity until the function ends, as releasing attachedEntity could otherwise drop the
  // last reference while it still has to leave the member list and the manager.
  TERef keep(entity);
  attachedEntity.ReleaseRef();
  if (character) RemoveEntityMember(entity, character);
  if (TKZEntityManager* manager = entity->manager) manager->GetRoot().RemoveEntity(entity);
}

// Shows the model during a window of the current animation and keeps the entity in place, without
// a model, outside it.
void TCRangedSkillAE::UpdateAttachedModel(int64_t now) {
  auto* entity = attachedEntity.As<TCRangedSkillAAttachedModelE>();
  auto* model = attachedModel.As<TREModelResource>();
  if (!entity || !model || !character) return;
  // Once a stop is requested the window is measured against GetDuration, which ends at the
  // interrupt moment, so it is squeezed into the time that is left. A length of 0 counts as
  // finished, with f at 1.
  const int64_t length = (runningFlags & kActionStopRequested) ? GetDuration() : duration;
  const float f = length != 0 ? static_cast<float>(now - startTime) / static_cast<float>(length) : 1.0f;
  // The window limits are percentages and both ends are included. With a duration of 2,000,000
  // microseconds, a start of 25 and an end of 75, the model shows from 0.5 to 1.5 seconds.
  if (attachedStart * 0.01f <= f && f <= attachedEnd * 0.01f) {
    // At the caster, the offset scaled by its scale (in the caster's frame
    // until the bone's pose reaches the actions).
    const TKZTransform& at = character->GetWorldTransform();
    const float scale = character->GetScale();
    TEVector3 offset;
    QuaternionRotateVector(at.rotation, {attachedOffset.x * scale, attachedOffset.y * scale, attachedOffset.z * scale},
                           &offset);
    entity->SetWorldTransform({{at.position.x + offset.x, at.position.y + offset.y, at.position.z + offset.z},
                               at.rotation},
                              true);
    if (entity->GetModel() != model) entity->SetModel(model);
  } else if (entity->GetModel()) {
    entity->SetModel(nullptr);
  }
}

// A target without an entity is a bare position, which is accepted unless the skill needs an
// entity. A character must be active, must not be the caster, and may be dead only where
// AllowsDeadTarget says so; other kinds of entity pass once they resolve.
bool TCRangedSkillAE::ValidateTarget() {
  TKZMoveDestination destination;
  if (ResolveMoveTarget(&destination, aimTarget, GetWorld()) < 0) return false;
  TEObject* entity = aimTarget.entity.Get();
  if (!entity) return !NeedsTargetEntity();
  if (entity->IsKindOf(TCharacterE::kClassId)) {
    auto* other = static_cast<TCharacterE*>(entity);
    if (other->IsDead() && !AllowsDeadTarget()) return false;
    return other->IsActive() && other != character;
  }
  return true;
}

// A limit of 0 or less is switched off, and a distance equal to a limit is in range. With limits 2
// and 10, 1.5 is out and 10 is in; with both at 0 nothing is out.
bool TCRangedSkillAE::IsOutOfRange(float distance) const {
  return (minRange > 0.0f && distance < minRange) || (maxRange > 0.0f && distance > maxRange);
}

// Measures in three dimensions, unlike the turning code, and treats a target that cannot be
// resolved as out of range.
bool TCRangedSkillAE::IsOutOfRange() {
  TEVector3 at;
  if (!ResolveAim(&at)) return true;
  const TEVector3& from = character->GetWorldTransform().position;
  const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
  return IsOutOfRange(FloatSqrt(dx * dx + dy * dy + dz * dz));
}

void TCRangedSkillAE::AimFallback() { AimFallbackAhead(); }

// Replaces the target with a point straight ahead, by default 0.1 short of the maximum range. When
// the old target resolves, its horizontal distance plus the aim distance is preferred if that
// stays below the maximum. With a maximum of 20 and an aim distance of 3, a target at 5 gives 8,
// while one at 18 would give 21 and so keeps 19.9.
void TCRangedSkillAE::AimFallbackAhead() {
  const TEVector3& from = character->GetWorldTransform().position;
  float distance = maxRange - 0.1f;
  TEVector3 at;
  if (GetAimDistance() < distance && ResolveAim(&at)) {
    const float further = HorizontalDistance(from, at) + GetAimDistance();
    if (further < maxRange) distance = further;
  }
  const TEVector3 facing = FacingVector(character);
  // The height of the launch line's slope over the distance.
  const float run = HorizontalDistance(triggerSource, triggerDestination);
  // Height gained per unit of ground distance. A line dropping 1 over a run of 2 gives -0.5, so a
  // point 8 ahead lies 4 below the launch height. A line with no horizontal run counts as level
  // instead of dividing by zero.
  const float slope = run > 1e-6f ? (triggerDestination.y - triggerSource.y) / run : 0.0f;
  const TEVector3 point = {from.x + facing.x * distance, from.y + triggerSource.y + slope * distance,
                           from.z + facing.z * distance};
  // Both targets get the point, so later aiming and the skill's own target agree.
  SetMoveTargetPosition(point, &aimTarget);
  SetMoveTargetPosition(point, &target);
}

void TCRangedSkillAE::Aim(const TEVector3& source, const TEVector3& destination) {
  // An invalid target falls back in every case. One merely out of range falls back only when it is
  // not a character, so a character that has moved away is still aimed at.
  if (!ValidateTarget() || (IsOutOfRange() && !aimTarget.entity.As<TCharacterE>())) AimFallback();
  TEVector3 at;
  if (!ResolveAim(&at)) return;
  const TKZTransform& caster = character->GetWorldTransform();
  TEVector3 direction = {at.x - caster.position.x, 0.0f, at.z - caster.position.z};
  const float horizontal = FloatSqrt(direction.x * direction.x + direction.z * direction.z);
  if (TurnsTowardTarget() && horizontal > 1e-6f) {
    const TEVector3 facing = FacingVector(character);
    // The two yaws can differ by a negative amount, so the angle is brought into 0 to 360: -30
    // becomes 330. Up to 22.5 degrees to either side counts as facing the target and leaves it
    // unchanged.
    float a = (ArcTan2(direction.x, direction.z) - ArcTan2(facing.x, facing.z)) * (180.0f / kPi);
    while (a < 0.0f) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    float correction = 0.0f;
    if (a > 22.5f && a < 180.0f) correction = -a;
    else if (a >= 180.0f && a < 337.5f) correction = 360.0f - a;
    if (correction != 0.0f) {
      const float turn = correction * (kPi / 180.0f);
      const float c = FloatCos(turn), s = FloatSin(turn);
      const TEVector3 rotated = {facing.x * c + facing.z * s, 0.0f, -facing.x * s + facing.z * c};
      const TEVector3 point = {caster.position.x + rotated.x * horizontal, at.y,
                               caster.position.z + rotated.z * horizontal};
      SetMoveTargetPosition(point, character->GetNode(), &target);
    }
  }
  const float yaw = ArcTan2(direction.x, direction.z);
  // A held strike weapon moves the launch along the line by its length.
  TEVector3 launch = source;
  float length = 0.0f;
  // For a source at z 0.5, a destination at z 2.5 and a length of 1.2, the launch moves to z 1.7.
  // A length that is not finite, or a source and destination that coincide, leaves the launch at
  // the source.
  if (useWeapon && GetHeldStrikeWeaponLength(character, &length) && std::isfinite(length)) {
    const TEVector3 line = {destination.x - source.x, destination.y - source.y, destination.z - source.z};
    const float span = FloatSqrt(line.x * line.x + line.y * line.y + line.z * line.z);
    if (span > 1e-6f)
      launch = {source.x + line.x / span * length, source.y + line.y / span * length,
                source.z + line.z / span * length};
  }
  const float launchHeight = caster.position.y + launch.y * character->GetScale();
  // Negative because a positive turn about X tips the forward axis down. A target 3 above the
  // launch height and 3 away gives -45 degrees, which carries a launch at (0, 0, 1) up to about
  // (0, 0.71, 0.71).
  const float pitch = -ArcTan2(at.y - launchHeight, horizontal);
  // Pitch about X, then yaw about Y, scaled, at the caster.
  const float cp = FloatCos(pitch), sp = FloatSin(pitch);
  TEVector3 pitched = {launch.x, launch.y * cp - launch.z * sp, launch.y * sp + launch.z * cp};
  const float cy = FloatCos(yaw), sy = FloatSin(yaw);
  TEVector3 turned = {pitched.x * cy + pitched.z * sy, pitched.y, -pitched.x * sy + pitched.z * cy};
  const float scale = character->GetScale();
  launchPoint = {caster.position.x + turned.x * scale, caster.position.y + turned.y * scale,
                 caster.position.z + turned.z * scale};
}

// Clears the being-resurrected effects from the target however the action ended, finished or
// interrupted. A target that no longer resolves or is not a character is skipped, and the base
// stop runs regardless.
void TCResurrectAE::Stop(const int64_t* now) {
  TKZMoveDestination destination;
  if (ResolveMoveTarget(&destination, aimTarget, GetWorld()) >= 0)
    if (auto* dead = aimTarget.entity.As<TCharacterE>()) dead->effects.EndEffectsOfClass(kBeingResurrectedEffectId);
  TCRangedSkillAE::Stop(now);
}

// ---- Multi-bolt ----------------------------------------------------------------------------

TCMultiBoltSAE::~TCMultiBoltSAE() = default;

int32_t TCMultiBoltSAE::Setup(const SkillActionRecord& record) {
  const int32_t result = TCRangedSkillAE::Setup(record);
  if (result < 0) return result;
  shotsLeft = record.totalShots;
  repeatDelay = record.repeatDelay;
  turnSpeedFactor = record.burstFactor;
  manaPerShot = record.manaPerShot;
  alternate = record.alternate;
  alternateSource = record.alternateSource;
  alternateDestination = record.alternateDestination;
  middleAnimation = record.middleAnimation;
  endAnimation = record.endAnimation;
  startMedia = record.startMedia;
  middleMedia = record.middleMedia;
  endMedia = record.endMedia;
  return 0;
}

// The wind-up is taken after the base start because it derives from the duration set there. The
// current target is noted so that Update can detect a change.
int32_t TCMultiBoltSAE::Start(const int64_t* now) {
  const int32_t result = TCRangedSkillAE::Start(now);
  if (result < 0) return result;
  windUp = BeginWindUp(startMedia);
  lastCurrentTarget = character->currentTarget.Get();
  return 0;
}

void TCMultiBoltSAE::AimFallback() {
  // The best enemy near the reference needs the character's targeting
  // test; until it reaches the actions the point ahead serves.
  AimFallbackAhead();
}

// Uses UpdateTime in place of the base Update, whose single trigger would add to the shots counted
// here. A finished wind-up falls through into the middle phase, so the first shot can leave in the
// same update.
bool TCMultiBoltSAE::Update(const int64_t* now, const int64_t* elapsed) {
  if (character->currentTarget.Get() != lastCurrentTarget) {
    lastCurrentTarget = character->currentTarget.Get();
    AimFallback();
  }
  UpdateTime(now, elapsed);
  if (phase == kPhaseStart) {
    if (startMedia) character->multimedia.DriveByTime(startMedia);
    if (*now - startTime >= windUp) {
      EnterMiddlePhase(middleAnimation, startMedia, middleMedia);
      phase = kPhaseMiddle;
    }
  }
  if (phase == kPhaseMiddle) {
    // The factor covers the maximum range in 5 seconds: 100,000 microseconds at a range of 20 give
    // a step of 0.4.
    shotDistanceStep = static_cast<float>(*elapsed) * 0.0000002f * maxRange;
    if (middleMedia) character->multimedia.DriveByTime(middleMedia);
    shotCountdown -= *elapsed;
    // A long update catches up on the shots it missed. With 50,000 left, 250,000 elapsed and a
    // delay of 100,000, the countdown goes from -200,000 through -100,000 and 0 to 100,000, so
    // three shots leave.
    while (shotCountdown <= 0 && shotsLeft > 0) {
      // Too little mana for a shot drops all the remaining ones, and the zero count sends the
      // action into its end phase further down in the same update.
      if (manaPerShot > character->mana) {
        shotsLeft = 0;
        break;
      }
      // shotsFired counts from 0, so the second, fourth and later even shots use the alternate
      // line. An unset alternate source keeps every shot on the main one.
      const bool second = alternate != 0 && (shotsFired & 1) && alternateSource.x != kMoveTargetUnset;
      // Must come before Trigger, which executes the skill with the launch point computed here.
      Aim(second ? alternateSource : triggerSource, second ? alternateDestination : triggerDestination);
      triggered = false;
      Trigger();
      ++shotsFired;
      shotCountdown = AddMicrosecondsSaturated(shotCountdown, SpanMicroseconds(repeatDelay));
      --shotsLeft;
    }
  }
  // Remaining shots keep the action alive whatever the phase. Once none are left, the first pass
  // starts the end animation and later passes wait for it to run out. An action set up with no
  // shots therefore goes to its end phase on the first update.
  if (shotsLeft > 0) {
    TurnTowardTarget(turnSpeedFactor);
  } else if (phase == kPhaseEnd) {
    return IsRunning(now, elapsed);
  } else {
    if (!EnterEndPhase(endAnimation, middleMedia, endMedia, now)) return false;
    phase = kPhaseEnd;
  }
  UpdateAttachedModel(*now);
  return true;
}

void TCMultiBoltSAE::Stop(const int64_t* now) {
  StopPhaseMedia(startMedia, middleMedia, endMedia);
  RemoveAttachedModel();
  TCRangedSkillAE::Stop(now);
}

// ---- Area ----------------------------------------------------------------------------------

TCRangedAreaSAE::~TCRangedAreaSAE() = default;

int32_t TCRangedAreaSAE::Setup(const SkillActionRecord& record) {
  const int32_t result = TCRangedSkillAE::Setup(record);
  if (result < 0) return result;
  // The first tick waits for the initial delay, and that delay starts counting in the middle
  // phase, after the wind-up.
  tickCountdown = SpanMicroseconds(record.initialDelay);
  repeatDelay = record.repeatDelay;
  ticksLeft = record.totalShots;
  manaPerTick = record.manaPerShot;
  middleAnimation = record.middleAnimation;
  endAnimation = record.endAnimation;
  startMedia = record.startMedia;
  middleMedia = record.middleMedia;
  endMedia = record.endMedia;
  centerMedia = record.centerMedia;
  majorMedia = record.majorMedia;
  minorMedia = record.minorMedia;
  majorDelay = SpanMicroseconds(record.majorDelay);
  minorDelay = SpanMicroseconds(record.minorDelay);
  majorRadius = record.majorRadius;
  minorRadius = record.minorRadius;
  // Starting both timers full means that the first ground media appear one whole delay into the
  // middle phase.
  majorCountdown = majorDelay;
  minorCountdown = minorDelay;
  return 0;
}

int32_t TCRangedAreaSAE::Start(const int64_t* now) {
  const int32_t result = TCRangedSkillAE::Start(now);
  if (result < 0) return result;
  windUp = BeginWindUp(startMedia);
  return 0;
}

namespace {

constexpr float kMediaSnapRadius = 1.0f;

// The nearest node's position within the snap radius of the point; the
// point itself when there is none.
TEVector3 SnapToNearestNode(TKZWorld* world, const TEVector3& at) {
  if (!world) return at;
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = at;
  query.radius = kMediaSnapRadius;
  TKZNode found;
  // The query may succeed without a node, which a layer of -1 marks; the point is then left where
  // it was.
  if (nodes.FindNearestNode(query, &found) < 0 || found.layer == -1) return at;
  TEVector3 snapped = at;
  if (nodes.GetNodePosition(found, &snapped) < 0) return at;
  return snapped;
}

}  // namespace

// The terrain height is applied before snapping, so the node search happens near the ground
// instead of at the target's height. A negative lifetime means the entity stays until
// RemovePlacedMedia; otherwise UpdatePlacedMedia counts it down.
TMediaOE* TCRangedAreaSAE::PlaceMedia(TMultimediaR* list, int64_t lifetime, const TEVector3& at, bool onTerrain) {
  TKZWorld* world = GetWorld();
  TEVector3 where = at;
  if (onTerrain && world)
    if (const TKZTerrainData* terrain = world->GetTerrainObject().GetData()) where.y = terrain->GetHeight(where.x, where.z);
  where = SnapToNearestNode(world, where);
  TERef made;
  TECreateObject<TMediaOE>(made);
  auto* media = made.As<TMediaOE>();
  if (!media) return nullptr;
  // Set before the entity is added to the world, because Activate starts a list only if one is
  // already there.
  media->list = list;
  media->lifetime = lifetime;
  placed.push_back(made);
  media->SetWorldTransform({where, character->GetWorldTransform().rotation}, true);
  if (TKZEntityManager* manager = character->manager) manager->GetRoot().AddEntity(media);
  return media;
}

// Called once, on entering the middle phase and before any ground media, so the centre is the
// first in the list. Its lifetime of -1 keeps it from being aged out. If the aim does not resolve,
// there is no centre for the whole action.
void TCRangedAreaSAE::PlaceCentre() {
  TEVector3 at;
  if (!ResolveAim(&at)) return;
  PlaceMedia(centerMedia, -1, at, false);
}

// While the target cannot be resolved everything here pauses: the centre stays put, lifetimes do
// not run and no media are added.
void TCRangedAreaSAE::UpdatePlacedMedia(int64_t elapsed) {
  TEVector3 at;
  if (!ResolveAim(&at)) return;
  // The centre entity follows the target.
  if (!placed.empty()) {
    auto* centre = placed.front().As<TMediaOE>();
    // The lifetime test tells the centre from ground media, which may be first in the list when no
    // centre was placed.
    if (centre && centre->lifetime < 0)
      centre->SetWorldTransform({at, centre->GetWorldTransform().rotation}, true);
  }
  // Entities whose lifetime ran out leave the world and the list.
  for (size_t i = 0; i < placed.size();) {
    auto* media = placed[i].As<TMediaOE>();
    if (media && media->lifetime >= 0) {
      media->lifetime -= elapsed;
      if (media->lifetime <= 0) {
        if (TKZEntityManager* manager = media->manager) manager->GetRoot().RemoveEntity(media);
        // The next entity moves into this slot, so the index must not advance after an erase.
        placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
  // Each ground media timer places one entity each time it runs out. A delay
  // of zero or less places one per update rather than looping for ever.
  struct Spawn {
    TMultimediaR* list;
    // Points at the action's own countdown, so what the loop subtracts and adds carries over to
    // the next update.
    int64_t* countdown;
    int64_t delay;
    float radius;
  };
  for (const Spawn& spawn : {Spawn{majorMedia, &majorCountdown, majorDelay, majorRadius},
                             Spawn{minorMedia, &minorCountdown, minorDelay, minorRadius}}) {
    *spawn.countdown -= elapsed;
    while (*spawn.countdown <= 0) {
      const float t = RandomRangeFloat(0.0f, 6.2831853f);
      const float r = RandomUnit() * spawn.radius;
      const float c = std::cos(t), s = std::sin(t);
      // A lifetime of 1 microsecond means the entity goes at the next update with any elapsed
      // time. Ageing runs before placing, so a new one is not removed by the update that made it.
      if (spawn.list) PlaceMedia(spawn.list, 1, {at.x + r * (c - s), at.y, at.z + r * (c + s)}, true);
      if (spawn.delay <= 0) {
        *spawn.countdown = 0;
        break;
      }
      *spawn.countdown += spawn.delay;
    }
  }
}

// The list is emptied before the entities leave, which makes a second call harmless; the local
// copy keeps them alive until each has been removed.
void TCRangedAreaSAE::RemovePlacedMedia() {
  std::vector<TERef> leaving;
  leaving.swap(placed);
  for (TERef& ref : leaving)
    if (auto* media = ref.As<TMediaOE>())
      if (TKZEntityManager* manager = media->manager) manager->GetRoot().RemoveEntity(media);
}

bool TCRangedAreaSAE::Update(const int64_t* now, const int64_t* elapsed) {
  UpdateTime(now, elapsed);
  // The phase changes here once, so the centre is placed a single time, and the middle phase
  // begins its work in this same update.
  if (phase == kVolleyPhaseStart && *now - startTime >= windUp) {
    EnterMiddlePhase(middleAnimation, startMedia, middleMedia);
    phase = kVolleyPhaseMiddle;
    PlaceCentre();
  }
  if (phase == kVolleyPhaseMiddle) {
    shotDistanceStep = static_cast<float>(*elapsed) * 0.0000002f * maxRange;
    // Aims on every update rather than per tick, so the launch point follows a moving target. All
    // ticks caught up within one update share this aim.
    Aim(triggerSource, triggerDestination);
    UpdatePlacedMedia(*elapsed);
    tickCountdown -= *elapsed;
    while (tickCountdown <= 0 && ticksLeft > 0) {
      // As with the shots, mana that no longer covers a tick cancels the rest and leads straight
      // to the end phase.
      if (manaPerTick > character->mana) {
        ticksLeft = 0;
        break;
      }
      triggered = false;
      Trigger();
      tickCountdown = AddMicrosecondsSaturated(tickCountdown, SpanMicroseconds(repeatDelay));
      --ticksLeft;
    }
  }
  if (ticksLeft > 0) {
    TurnTowardTarget(1.0f);
  } else if (phase == kVolleyPhaseEnd) {
    return IsRunning(now, elapsed);
  } else {
    // Clears the ground media and the centre before the end animation is tried, so they are gone
    // even when there is none and the action ends here.
    RemovePlacedMedia();
    if (!EnterEndPhase(endAnimation, middleMedia, endMedia, now)) return false;
    phase = kVolleyPhaseEnd;
  }
  UpdateAttachedModel(*now);
  return true;
}

// An interruption can arrive in the middle phase with media still placed, so they are removed here
// too; after a normal end phase the list is already empty.
void TCRangedAreaSAE::Stop(const int64_t* now) {
  RemovePlacedMedia();
  StopPhaseMedia(startMedia, middleMedia, endMedia);
  RemoveAttachedModel();
  TCRangedSkillAE::Stop(now);
}
