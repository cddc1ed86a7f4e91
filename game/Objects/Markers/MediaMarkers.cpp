/*
 * Holds a sound link whose settings are attached on Activate and detached on Deactivate, and keeps
 * a paused marker in the update schedule. Link and Unlink guard the schedule with the entity's
 * linked flag, so Activate, Pause and Unpause can ask for linking without entering it twice.
 */
#include "game/Objects/Markers/MediaMarkers.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int32_t kSoundField = 50;

// Into the schedule once: an entity already linked stays where it is.
void Link(TKZEntity* entity) {
  // Without a manager there is no schedule; the flag stays clear, so a later call can still link.
  if ((entity->flags & TKZEntity::kFlagLinked) || !entity->manager) return;
  entity->manager->GetScheduler().LinkEntity(entity);
  entity->flags |= TKZEntity::kFlagLinked;
}

void Unlink(TKZEntity* entity) {
  if (!(entity->flags & TKZEntity::kFlagLinked)) return;
  // The flag is cleared even when the manager is gone, or it would block the next Link.
  if (entity->manager) entity->manager->GetScheduler().UnlinkEntity(entity);
  entity->flags &= ~TKZEntity::kFlagLinked;
}

}  // namespace

HRESULT TMediaMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TMediaMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

TMediaMarkerOE::TMediaMarkerOE() { sound.SetNotifyTarget(this); }

void TMediaMarkerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeEmbedded(&sound, this, kSoundField);
}

void TMediaMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Sound", "", &sound);
}

void TMediaMarkerOE::CreateView(TERef& out) {
  TECreateObject<TMediaMarkerOV>(out);
  paused = 0;
}

void TMediaMarkerOE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  sound.settings.AttachById(this, world ? world->GetResourceManager() : nullptr);
  // Covers a marker that was paused before it became active.
  if (IsScheduled() && (flags & kFlagPaused)) Link(this);
}

void TMediaMarkerOE::Deactivate() {
  if (IsScheduled() && (flags & kFlagPaused)) Unlink(this);
  sound.settings.Detach();
  TMarkerObjectE::Deactivate();
}

void TMediaMarkerOE::Pause() {
  TMarkerObjectE::Pause();
  if (!IsActive() || !IsScheduled()) return;
  // Runs after the base class has paused, putting the marker back if that took it out; if it is
  // still linked, the flag makes this a no-op.
  Link(this);
  paused = 1;
}

// Clears the paused flag itself and does not call the base class. An active, scheduled marker is
// taken out and linked afresh once the flag is clear; for others the flag is all that changes.
void TMediaMarkerOE::Unpause() {
  if (IsActive() && IsScheduled()) {
    Unlink(this);
    paused = 0;
  }
  flags &= ~kFlagPaused;
  if (IsActive() && IsScheduled()) Link(this);
}

void TMediaMarkerOV::CreateImage(TERef& out) { TECreateObject<TMediaMarkerOI>(out); }

void RegisterMediaMarkerClasses() {
  RegisterObjectClass<TMediaMarkerOR>();
  RegisterObjectClass<TMediaMarkerOE>();
}

void RegisterMediaMarkerSupportClasses() {
  RegisterObjectClass<TMediaMarkerOV>();
  RegisterObjectClass<TMediaMarkerOI>();
}
