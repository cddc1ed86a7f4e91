/*
 * Plays multimedia on an entity through three component kinds: one run by a trigger, one that
 * watches how near a point is to the water, and one that follows an object's start and stop
 * messages. The resource classes hold the saved and editable settings and create the matching
 * component, which reads them back through a class-checked pointer. The player object belongs to
 * the owning entity and is looked up again on each use, so a missing one has to be tolerated
 * everywhere. Lasting playback goes Start, then a drive call per scheduled pass, then Stop, with a
 * playing flag or a mode remembering what has been started.
 */
#include "game/Components/MultimediaComponents.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "game/Components/OwnerPose.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kCustomObjectResourceClassId = 0x46461d;  // TCustomOR

// Negative input becomes 0, so -2 stores 0 while 0.5 passes unchanged.
float NotBelowZero(float value) { return value < 0.0f ? 0.0f : value; }

// Does nothing for a component without an entity, or whose entity has no manager. The scheduled
// flag is not set here, although Unschedule depends on it.
void Schedule(TKZEComponentE* component) {
  TKZEntity* entity = component->entity;
  if (entity && entity->manager) entity->manager->GetScheduler().GetComponentScheduler().AddComponent(component);
}

void Unschedule(TKZEComponentE* component) {
  // The flag makes a repeated call, or one for a component that was not scheduled, harmless.
  if (!(component->flags & TKZEComponentE::kFlagScheduled)) return;
  TKZEntity* entity = component->entity;
  if (entity && entity->manager) entity->manager->GetScheduler().GetComponentScheduler().RemoveComponent(component);
  // Cleared even when no scheduler could be reached, so the component does not go on claiming to
  // be scheduled. The cast is there because ~ widens its operand to int.
  component->flags &= static_cast<uint8_t>(~TKZEComponentE::kFlagScheduled);
}

// A float property set through a rule.
void RuledFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                float (*rule)(float)) {
  // A request meant for another property ends here, which lets callers list several properties one
  // after another.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  // The rule runs on a set only. A get returns the field as it stands, and values loaded by
  // SerializeFields do not pass through the rule.
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    *field = rule(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

// The unsigned 32-bit microseconds since the last pass.
int64_t TakeElapsed(int64_t* last, int64_t time) {
  // The difference is taken modulo 2^32, so the result is never negative and covers up to
  // 4294967295 us, about 71.6 minutes. A gap of 4294967296 + 5 us comes back as 5.
  const uint32_t elapsed = static_cast<uint32_t>(time - *last);
  *last = time;
  return elapsed;
}

}  // namespace

// Both casts are guarded by a class check, so the answer is null for a null owner, an owner that
// is not a local entity, and one whose multimedia is absent or of another class. Callers must test
// for null.
TMultimediaE* GetOwnerMultimedia(TKZEntity* owner) {
  if (!owner || !owner->IsKindOf(TLocalEntity::kClassId)) return nullptr;
  TEObject* multimedia = static_cast<TLocalEntity*>(owner)->GetMultimedia();
  return multimedia && multimedia->IsKindOf(TMultimediaE::kClassId) ? static_cast<TMultimediaE*>(multimedia)
                                                                       : nullptr;
}

// --- Multimedia component -----------------------------------------------------

void TMultimediaComponentR::SerializeFields(TEStorageStream* stream) {
  // The numbers 50 to 52 identify these fields in the stream, after whatever the base class
  // stores. Renumbering one would break the match with data already saved.
  TTriggerableComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&multimedia, this, 50);
  stream->SerializeEnumDefault(&mode, 4, kModeOnce, 51);
  stream->SerializeFloatDefault(timeToLive, 1.0f, 52);
}

void TMultimediaComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTriggerableComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Multimedia", "Multimedia to play", kPropertyTypeMultimedia, &multimedia);
  answer.Enum("Mode", "How the multimedia plays", kPropertyTypeMode, &mode);
  answer.Float("Time To Live",
               "Time that the component will play for in Timed mode, negative values last forever!", &timeToLive);
}

HRESULT TMultimediaComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TMultimediaComponentE);
  return out ? 0 : -1;
}

void TMultimediaComponentR::GetTypeText(TEString& out) { out = "Multimedia"; }

// Null when the component has no resource or one of another class, so callers check the result
// before reading settings.
TMultimediaComponentR* TMultimediaComponentE::GetMultimediaResource() const {
  return resource && resource->IsKindOf(TMultimediaComponentR::kClassId)
             ? static_cast<TMultimediaComponentR*>(resource)
             : nullptr;
}

// Looks up the owner's multimedia first, so a missing player is counted and reported on every
// call, even when the resource is missing too.
void TMultimediaComponentE::Execute() {
  TMultimediaComponentR* r = GetMultimediaResource();
  TMultimediaE* multimedia = GetOwnerMultimedia(entity);
  if (!multimedia) {
    ++failures;
    DebugWrite(kDebugInfo, kNoMultimediaMessage);
    return;
  }
  // A trigger that arrives during a timed run is ignored; it neither restarts the multimedia nor
  // resets the elapsed time.
  if (!r || playing) return;
  multimedia->Start(&r->multimedia, entity, 0);
  // Once mode completes within this call: start, fire, stop. Nothing stays active, so playing
  // remains 0 and no scheduling is needed.
  if (r->mode == TMultimediaComponentR::kModeOnce) {
    multimedia->Fire(&r->multimedia);
    multimedia->Stop(&r->multimedia, 0);
  } else if (r->mode == TMultimediaComponentR::kModeTimed) {
    playing = 1;
    elapsed = 0.0f;
    // Set before scheduling so that the first pass measures from this moment and not from the end
    // of an earlier run.
    lastPass = GetComponentWorldTime(this);
    Schedule(this);
  }
}

void TMultimediaComponentE::ScheduledTick(int64_t time) {
  // Taken before the early return, so lastPass advances on every pass and time spent in skipped
  // passes is not added later in one jump.
  const int64_t dtUs = TakeElapsed(&lastPass, time);
  TMultimediaComponentR* r = GetMultimediaResource();
  TMultimediaE* multimedia = GetOwnerMultimedia(entity);
  if (!r || !multimedia || !playing) return;
  // With a time to live of 0 or below, elapsed is not advanced and no progress is sent; the run
  // lasts until Stop is called from elsewhere.
  if (r->timeToLive > 0.0f) {
    // Microseconds to seconds, computed in double before narrowing: a pass of 20000 us adds 0.02
    // s.
    elapsed = static_cast<float>(elapsed + static_cast<double>(dtUs) * 0.000001);
    // The comparison is strict, so a run that lands exactly on its limit still gets a pass at full
    // progress and ends on the next one that adds time.
    if (elapsed > r->timeToLive) {
      Stop();
      return;
    }
    // Progress goes out as position and length in microseconds: 0.5 s into a 2 s run sends 500000
    // of 2000000. The drive by time below follows in the same pass.
    multimedia->DriveByProgress(&r->multimedia, static_cast<int64_t>(elapsed * 1000000.0),
                                 static_cast<int64_t>(r->timeToLive * 1000000.0), 0);
  }
  multimedia->DriveByTime(&r->multimedia);
}

// Ends a timed run, whether it expired or the component is leaving the world. A second call does
// nothing, and the flag and the scheduling are cleared even if the multimedia or the resource can
// no longer be found.
void TMultimediaComponentE::Stop() {
  if (!playing) return;
  TMultimediaComponentR* r = GetMultimediaResource();
  if (TMultimediaE* multimedia = GetOwnerMultimedia(entity); multimedia && r)
    multimedia->Stop(&r->multimedia, 0);
  playing = 0;
  Unschedule(this);
}

void TMultimediaComponentE::LeaveWorld() {
  TTriggerableComponentE::LeaveWorld();
  Stop();
}

// --- Splash -------------------------------------------------------------------

void TSplashMultimediaCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&multimedia, this, 30);
  stream->SerializeEmbedded(&bone, this, 31);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(offset, &zero, 32);
  stream->SerializeFloatDefault(radius, 1.0f, 33);
  // Unlike the radius above, this is stored without a default value being supplied.
  stream->SerializeFloat(minShipSpeed, 34);
}

void TSplashMultimediaCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Multimedia", "Multimedia to play", kPropertyTypeMultimedia, &multimedia);
  if (OwnerHasBones()) answer.Object("Bone", "Bone to link the walk plane to", &bone);
  answer.Vector3("Offset", "Offset from the bone/root to use as a base point for the component", &offset);
  RuledFloat(answer, "Radius", "The radius of the circle that must be touching the water for the effect to fire",
             &radius, NotBelowZero);
  // Only the listing depends on the owner. SerializeFields handles the bone and the ship speed for
  // any owner, so hidden values are still saved.
  if (ownerResource && ownerResource->IsKindOf(kShipResourceClassId))
    RuledFloat(answer, "Min Ship Speed",
               "If attached to a ship, the ship must be going this fast for the component to turn on", &minShipSpeed,
               NotBelowZero);
}

bool TSplashMultimediaCR::OwnerHasBones() const {
  return ownerResource &&
         (ownerResource->IsKindOf(kCharacterResourceClassId) || ownerResource->IsKindOf(kShipResourceClassId));
}

HRESULT TSplashMultimediaCR::CreateComponent(TERef& out) {
  out.Adopt(new TSplashMultimediaCE);
  return out ? 0 : -1;
}

void TSplashMultimediaCR::GetTypeText(TEString& out) { out = "Splash Multimedia"; }

TSplashMultimediaCR* TSplashMultimediaCE::GetSplashResource() const {
  return resource && resource->IsKindOf(TSplashMultimediaCR::kClassId) ? static_cast<TSplashMultimediaCR*>(resource)
                                                                        : nullptr;
}

void TSplashMultimediaCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  // Without multimedia on the owner the component is not scheduled at all. Passing this test also
  // proves that entity is not null, which the world lookup below relies on.
  if (!GetOwnerMultimedia(entity)) return;
  Schedule(this);
  TKZWorld* world = entity->GetEntityWorld();
  // Read once on entry, so a later change of the water level is not picked up until the component
  // enters a world again. Without a world or terrain data the height is 0.
  waterHeight = world && world->GetTerrainObject().GetData() ? world->GetTerrainObject().GetData()->waterLevel : 0.0f;
  // Reset first so that a bone found on an earlier entry cannot survive when the lookup below is
  // skipped or fails.
  boneIndex = -1;
  TSplashMultimediaCR* r = GetSplashResource();
  const TComponentOwnerServices& owners = GetComponentOwnerServices();
  if (r && r->OwnerHasBones() && owners.findBone && !r->bone.GetBoneName().IsEmpty()) {
    const void* model = nullptr;
    boneIndex = owners.findBone(entity, r->bone.GetBoneName().CStr(), &model);
    if (boneIndex < 0) boneIndex = -1;
  }
}

void TSplashMultimediaCE::LeaveWorld() {
  TLocalEntityComponentE::LeaveWorld();
  if (!playing) return;
  TSplashMultimediaCR* r = GetSplashResource();
  if (TMultimediaE* multimedia = GetOwnerMultimedia(entity); multimedia && r)
    multimedia->Stop(&r->multimedia, 0);
  // Cleared even if Stop could not be called, so the next entry begins from the not-playing state
  // and can start again.
  playing = 0;
}

// Takes the offset from bone space to entity space and then to world space. With plain
// translations, offset (0, 1, 0), a bone at (0, 2, 0) and an entity at (10, 0, 5) give (10, 3, 5).
// An entity that is not a local entity gets the raw offset back.
TEVector3 TSplashMultimediaCE::GetBasePoint() {
  TSplashMultimediaCR* r = GetSplashResource();
  const TEVector3 offset = r ? r->offset : TEVector3{0.0f, 0.0f, 0.0f};
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return offset;
  TEVector3 local = offset;
  TEMatrix4x4 bone;
  const TComponentOwnerServices& owners = GetComponentOwnerServices();
  // A bone past the pose's matrices falls back to the root.
  if (boneIndex >= 0 && owners.boneMatrix && owners.boneMatrix(entity, boneIndex, &bone) >= 0)
    TransformPoint(bone, offset, &local);
  TEMatrix4x4 matrix;
  static_cast<TKZLocalEntity*>(entity)->GetWorldMatrix(&matrix);
  TEVector3 base = local;
  TransformPoint(matrix, local, &base);
  return base;
}

bool TSplashMultimediaCE::ShouldPlay(const TEVector3& base) {
  TSplashMultimediaCR* r = GetSplashResource();
  if (!r || (flags & kFlagPaused)) return false;
  // Only height counts, and the limit itself is excluded: with water at 10 and radius 1, a base at
  // 10.5 plays and one at 11 does not. A radius of 0 therefore never plays. Writing the test as a
  // negated less-than also rejects a NaN height.
  if (!(std::fabs(base.y - waterHeight) < r->radius)) return false;
  if (entity && entity->IsKindOf(kShipClassId)) {
    TEVector3 velocity = {0.0f, 0.0f, 0.0f};
    static_cast<TLocalEntity*>(entity)->GetVelocity(&velocity);
    // The squared speed against the value as stored.
    if (velocity.x * velocity.x + velocity.z * velocity.z < r->minShipSpeed) return false;
  }
  return true;
}

void TSplashMultimediaCE::ScheduledTick(int64_t) {
  TSplashMultimediaCR* r = GetSplashResource();
  TMultimediaE* multimedia = GetOwnerMultimedia(entity);
  if (!r || !multimedia) return;
  const TEVector3 base = GetBasePoint();
  const bool wanted = ShouldPlay(base);
  // Start and Stop are called only when the wanted state changes. Without this comparison the
  // multimedia would be started again on every pass spent near the water.
  if (wanted != (playing != 0)) {
    if (wanted)
      multimedia->Start(&r->multimedia, entity, 0);
    else
      multimedia->Stop(&r->multimedia, 0);
    playing = wanted ? 1 : 0;
  }
  if (!playing) return;
  // The item is placed at the water height instead of the base's own, so the effect stays on the
  // surface: base (10, 10.5, 5) over water at 10 posts (10, 10, 5). It is posted before the drive
  // call so that this pass already has the current position.
  multimedia->PostItemPosition(&r->multimedia, multimedia, base.x, waterHeight, base.z);
  multimedia->DriveByTime(&r->multimedia);
}

// --- Object mover -------------------------------------------------------------

void TObjectMoverMultimediaCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&onStart, this, 50);
  stream->SerializeEmbedded(&onStop, this, 51);
  stream->SerializeEmbedded(&running, this, 52);
}

void TObjectMoverMultimediaCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("On Start MM", "Multimedia to play when the object starts moving", kPropertyTypeMultimedia,
                &onStart);
  answer.Member("On Stop MM", "Multimedia to play when the object stops moving", kPropertyTypeMultimedia, &onStop);
  answer.Member("Running MM", "Multimedia to play while the is moving", kPropertyTypeMultimedia, &running);
}

HRESULT TObjectMoverMultimediaCR::CreateComponent(TERef& out) {
  out.Adopt(new TObjectMoverMultimediaCE);
  return out ? 0 : -1;
}

void TObjectMoverMultimediaCR::GetTypeText(TEString& out) { out = "Object Mover Multimedia"; }

bool TObjectMoverMultimediaCR::AcceptsResource(TKZEntityResource* resource) {
  // Both conditions must hold: the resource is a custom object and the base class accepts it. A
  // null resource is refused before either is asked.
  return resource && resource->IsKindOf(kCustomObjectResourceClassId) &&
         TLocalEntityComponentR::AcceptsResource(resource);
}

TObjectMoverMultimediaCR* TObjectMoverMultimediaCE::GetMoverResource() const {
  return resource && resource->IsKindOf(TObjectMoverMultimediaCR::kClassId)
             ? static_cast<TObjectMoverMultimediaCR*>(resource)
             : nullptr;
}

void TObjectMoverMultimediaCE::Notify(TENotifyMessage* message) {
  // The base class sees the message first, even a null one; codes other than the two below change
  // nothing here.
  TLocalEntityComponentE::Notify(message);
  if (!message) return;
  if (message->code == kMessageStartedMoving) SetMode(kMoving);
  if (message->code == kMessageStoppedMoving) SetMode(kStopped);
}

// Moves between idle, moving and stopped by ending what the old mode started and then starting
// what the new one needs. Repeating the current mode does nothing, so duplicate messages do not
// restart playback. If the resource or the multimedia is missing, the mode stays as it was.
void TObjectMoverMultimediaCE::SetMode(int32_t newMode) {
  TObjectMoverMultimediaCR* r = GetMoverResource();
  TMultimediaE* multimedia = GetOwnerMultimedia(entity);
  if (newMode == mode || !r || !multimedia) return;
  // Only leaving idle schedules the component; switching between moving and stopped keeps the
  // existing entry.
  if (mode == kIdle) Schedule(this);
  if (mode == kMoving) {
    multimedia->Stop(&r->onStart, 0);
    multimedia->Stop(&r->running, 0);
  }
  if (mode == kStopped) multimedia->Stop(&r->onStop, 0);
  // Assigned between the two halves: the stops above depend on the old mode, the starts below on
  // the new one.
  mode = newMode;
  if (mode == kIdle) {
    Unschedule(this);
  } else if (mode == kMoving) {
    // The start multimedia and the running one begin together and both stay active until the mode
    // changes.
    multimedia->Start(&r->onStart, entity, 0);
    multimedia->Start(&r->running, entity, 0);
  } else if (mode == kStopped) {
    multimedia->Start(&r->onStop, entity, 0);
  }
}

void TObjectMoverMultimediaCE::ScheduledTick(int64_t) {
  TObjectMoverMultimediaCR* r = GetMoverResource();
  TMultimediaE* multimedia = GetOwnerMultimedia(entity);
  if (!r || !multimedia) return;
  if (mode == kMoving) {
    multimedia->DriveByTime(&r->onStart);
    multimedia->DriveByTime(&r->running);
  } else if (mode == kStopped) {
    // The stop multimedia is driven for as long as the object stays stopped, since the component
    // returns to idle only on leaving the world.
    multimedia->DriveByTime(&r->onStop);
  }
}

void TObjectMoverMultimediaCE::LeaveWorld() {
  TLocalEntityComponentE::LeaveWorld();
  // Idle stops whatever the current mode started and unschedules the component; if it never left
  // idle, this does nothing.
  SetMode(kIdle);
}

void RegisterMultimediaComponentClasses() {
  RegisterObjectClass<TMultimediaComponentR>();
  RegisterObjectClass<TMultimediaComponentE>();
  RegisterObjectClass<TSplashMultimediaCR>();
  RegisterObjectClass<TSplashMultimediaCE>();
  RegisterObjectClass<TObjectMoverMultimediaCR>();
  RegisterObjectClass<TObjectMoverMultimediaCE>();
}
