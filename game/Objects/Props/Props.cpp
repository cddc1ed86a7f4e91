/*
 * Implements three kinds of placed prop: plain ones, ones that hold member entities and offer
 * interactions, and ones a suction shot can pull into a character. For each kind the resource
 * creates the entity, the entity its view and the view its image. A suction hit arrives in Notify
 * and wears down the impact buffer; once that is empty a flight starts, which Update steps until
 * the prop disintegrates and is removed from the world. Outside the simulation of a flight, Update
 * refills the buffer. Work continues from one update to the next only because each unfinished task
 * calls ScheduleNow again.
 */
#include "game/Objects/Props/Props.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/ItemValues.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kPropMultimediaType = 0x460753;

}  // namespace

// --- Plain props ------------------------------------------------------------------------

HRESULT TPropOR::CreateEntity(TERef& out) {
  TECreateObject<TPropOE>(out);
  return out ? S_OK : E_FAIL;
}

void TPropOE::CreateView(TERef& out) { TECreateObject<TPropOV>(out); }
void TPropOV::CreateImage(TERef& out) { TECreateObject<TPropOI>(out); }

// --- Interaction props ------------------------------------------------------------------

HRESULT TInteractionPropOR::CreateEntity(TERef& out) {
  TECreateObject<TInteractionPropOE>(out);
  return out ? S_OK : E_FAIL;
}

void TInteractionPropOE::CreateView(TERef& out) { TECreateObject<TInteractionPropOV>(out); }
void TInteractionPropOV::CreateImage(TERef& out) { TECreateObject<TInteractionPropOI>(out); }

void TInteractionPropOE::Update(int64_t time, int64_t elapsed) {
  TPropOE::Update(time, elapsed);
  // Keeps updates coming while members are held; with an empty list this class asks for none.
  if (members.members.GetCount() > 0) ScheduleNow();
}

void TInteractionPropOE::Deactivate() {
  // The prop can hold members and be a member itself, so both links are cut before the base
  // deactivates.
  ClearEntityMembers(&members);
  if (memberOwner) RemoveEntityMember(this, memberOwner);
  TPropOE::Deactivate();
}

int32_t TInteractionPropOE::ListInteractionTypes(TLocalEntity* asker, TEIntList* kinds) {
  // The lockout test applies only to a given asker; a null asker goes straight to the listing.
  if (asker && !TLocalEntity::IsLockoutAllowedForWorld(asker, this)) return -1;
  const int32_t result = ListCharacterInteractions(asker, kinds);
  return result < 0 ? result : -1;
}

// --- Suckable props ---------------------------------------------------------------------

void TSuckablePropOR::SerializeFields(TEStorageStream* stream) {
  TPropOR::SerializeFields(stream);
  // The numbers 150 to 152 tag these fields in the stream, so changing one would cut it off from
  // data already stored.
  stream->SerializeEmbedded(&disintegrateMultimedia, this, 150);
  stream->SerializeEmbedded(&suctionMultimedia, this, 151);
  stream->SerializeEmbedded(&impactBuffer, this, 152);
}

void TSuckablePropOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TPropOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Disintegrate Multimedia",
                "The multimedia that will be displayed when the prop is disintagrated by a vacuum gun.",
                kPropMultimediaType, &disintegrateMultimedia);
  answer.Member("Suction Multimedia",
                "The multimedia that will be displayed while the prop is bein sucked into a vacuum gun.",
                kPropMultimediaType, &suctionMultimedia);
  answer.Member("Vacuum Gun Impact Buffer",
                "All sorts of properties that define how to handle impacts from projectiles from a vacuum gun.",
                kPropertyTypeObject, &impactBuffer);
}

HRESULT TSuckablePropOR::CreateEntity(TERef& out) {
  TECreateObject<TSuckablePropOE>(out);
  return out ? S_OK : E_FAIL;
}

TSuckablePropOE::~TSuckablePropOE() { suckTracker.Reset(); }

TSuckablePropOR* TSuckablePropOE::GetSuckableResource() const {
  return resource && resource->IsKindOf(TSuckablePropOR::kClassId) ? static_cast<TSuckablePropOR*>(resource) : nullptr;
}

void TSuckablePropOE::CreateView(TERef& out) { TECreateObject<TSuckablePropOV>(out); }
void TSuckablePropOV::CreateImage(TERef& out) { TECreateObject<TSuckablePropOI>(out); }

void TSuckablePropOE::Notify(TENotifyMessage* message) {
  TPropOE::Notify(message);
  // The base has seen the message by now; an inactive prop takes no impact from it.
  if (!message || !(flags & kFlagActive)) return;
  if (message->code == kMessageAreaDamage) {
    const auto* area = reinterpret_cast<const TAreaDamageRecord*>(message->words[0]);
    if (area) TakeImpact(area->source, area->creator);
  } else if (message->code == kMessageProjectileHit) {
    const auto* hit = reinterpret_cast<const TProjectileHitRecord*>(message->words[0]);
    if (hit) TakeImpact(hit->source, hit->shooter);
  }
}

// Lowers the buffer by the shot's suction damage, never below zero: 30 points hit for 12 leave 18,
// then 6, then 0, and that third hit starts the flight. A buffer already at zero lets even a shot
// without damage start it. Without a local entity as attacker the points still drop, but nothing
// pulls.
void TSuckablePropOE::TakeImpact(TKZEntity* projectile, TKZEntity* attacker) {
  if (beingSucked || !projectile || !projectile->IsKindOf(kSuctionProjectileClassId)) return;
  // A full buffer requests no updates, so the hit has to wake the prop for the refill to run.
  ScheduleNow();
  const auto* shot = projectile->IsKindOf(TLocalEntity::kClassId)
                         ? static_cast<TLocalEntity*>(projectile)->GetLocalResource()
                         : nullptr;
  const TSuctionHitValues* values = shot ? shot->GetSuctionHitValues() : nullptr;
  // Missing values, a negative damage and NaN all count as 0, so a hit cannot add points.
  const float damage = values && values->suctionDamage > 0.0f ? values->suctionDamage : 0.0f;
  impactBuffer.points = impactBuffer.points - damage > 0.0f ? impactBuffer.points - damage : 0.0f;
  if (impactBuffer.points <= 0.0f && attacker && attacker->IsKindOf(TLocalEntity::kClassId)) StartSuck(attacker);
}

void TSuckablePropOE::StartSuck(TKZEntity* character) {
  if (beingSucked || !character || !character->IsCharacter()) return;
  TSuctionData data;
  if (GetSuctionData(character, &data) < 0) {
    // A character without a suction component pulls at the standard rates.
    data = TSuctionData();
    data.acceleration = 100.0f;
    data.initialSpeed = 0.0f;
    data.maxSpeed = 100.0f;
  }
  // On failure beingSucked is still clear, so a later hit can try again.
  if (suckTracker.Start(this, character, data) < 0 || suckTracker.Begin() < 0) {
    suckTracker.Reset();
    return;
  }
  // Marks that no step has been taken, which makes the first one zero length.
  lastStepTime = -1;
  if (TSuckablePropOR* r = GetSuckableResource(); r && !suctionMediaPlaying) {
    multimedia.Start(&r->suctionMultimedia, this, 0);
    suctionMediaPlaying = 1;
  }
  SetNode({-1, -1, -1});
  beingSucked = 1;
  ScheduleNow();
}

// Returns 0 only for a character that is neither leaving nor dead and has a target point. The
// character is written even when the result is -1, and may then be null; the point is written only
// on success.
int32_t TSuckablePropOE::GetSuckTarget(TKZEntity** character, TEVector3* point) {
  auto* sucker = suckTracker.character.As<TKZEntity>();
  if (character) *character = sucker;
  if (!sucker || (sucker->flags & TKZEntity::kFlagLeaving)) return -1;
  if (sucker->IsKindOf(TLocalEntity::kClassId) && static_cast<TLocalEntity*>(sucker)->IsDead()) return -1;
  TEVector3 at;
  if (suckTracker.Target(&at) < 0) return -1;
  if (point) *point = at;
  return 0;
}

void TSuckablePropOE::Disintegrate() {
  // Keeps the prop alive to the end of this method, as the removal may drop the last other
  // reference.
  TERef self(this);
  if (TSuckablePropOR* r = GetSuckableResource()) {
    if (suctionMediaPlaying) multimedia.Stop(&r->suctionMultimedia, 0);
    multimedia.Start(&r->disintegrateMultimedia, this, 0);
    multimedia.Fire(&r->disintegrateMultimedia);
    multimedia.Stop(&r->disintegrateMultimedia, 0);
  }
  // Cleared before the removal, so that a deactivation it causes finds no flight or suction
  // multimedia left to end.
  suctionMediaPlaying = 0;
  beingSucked = 0;
  suckTracker.Reset();
  if (manager) manager->GetRoot().RemoveEntity(this);
}

void TSuckablePropOE::Update(int64_t time, int64_t elapsed) {
  // Disintegrate can remove the prop in the middle of this update.
  TERef self(this);
  TPropOE::Update(time, elapsed);
  if (beingSucked) {
    // Microseconds since the previous step: updates at 5,000,000 and 5,033,000 give 33,000.
    const int64_t stepped = lastStepTime < 0 ? 0 : time - lastStepTime;
    lastStepTime = time;
    TKZTransform at;
    if (suckTracker.Step(stepped, &at) < 0) {
      Disintegrate();
      return;
    }
    // Moved before the arrival test, so the disintegration plays at the final position.
    SetWorldTransform(at, true);
    // Written as a negation so that a NaN distance ends the flight too.
    if (!(suckTracker.remaining > 0.0f)) {
      Disintegrate();
      return;
    }
    ScheduleNow();
  }
  // The buffer refills at its rate up to its maximum; full, it asks for no
  // more updates.
  if (const TSuckIntoCharacterBufferTrackerR* buffer = impactBuffer.settings;
      buffer && impactBuffer.points < buffer->maxHitPoints) {
    // At a rate of 10, an elapsed 500,000 microseconds refills 5 points. A negative rate is
    // ignored below rather than draining the buffer.
    const float refill = static_cast<float>(static_cast<double>(elapsed) * 0.000001) * buffer->regenRate;
    const float next = impactBuffer.points + (refill > 0.0f ? refill : 0.0f);
    impactBuffer.points = next < buffer->maxHitPoints ? next : buffer->maxHitPoints;
    if (impactBuffer.points < buffer->maxHitPoints) ScheduleNow();
  }
  if (suctionMediaPlaying)
    if (TSuckablePropOR* r = GetSuckableResource()) multimedia.DriveByTime(&r->suctionMultimedia);
}

void TSuckablePropOE::Activate(TKZWorld* world) {
  TPropOE::Activate(world);
  TSuckablePropOR* r = GetSuckableResource();
  // Points into the resource, not to a copy. Each activation starts with a full buffer; without a
  // suckable resource it has no settings and 0 points, and never refills.
  impactBuffer.settings = r ? &r->impactBuffer : nullptr;
  impactBuffer.points = r ? r->impactBuffer.maxHitPoints : 0.0f;
}

void TSuckablePropOE::Deactivate() {
  if (suctionMediaPlaying)
    if (TSuckablePropOR* r = GetSuckableResource()) multimedia.Stop(&r->suctionMultimedia, 0);
  suctionMediaPlaying = 0;
  // The flight holds the prop itself; leaving the world ends it.
  suckTracker.Reset();
  beingSucked = 0;
  TPropOE::Deactivate();
}

// Covers only the plain prop's view and image; those of the other two kinds are registered in
// RegisterPropClasses, so both functions must run to register the whole family.
void RegisterPropSupportClasses() {
  RegisterObjectClass<TPropOV>();
  RegisterObjectClass<TPropOI>();
}

void RegisterPropClasses() {
  RegisterObjectClass<TInteractionPropOV>();
  RegisterObjectClass<TInteractionPropOI>();
  RegisterObjectClass<TSuckablePropOV>();
  RegisterObjectClass<TSuckablePropOI>();
  RegisterObjectClass<TPropOR>();
  RegisterObjectClass<TPropOE>();
  RegisterObjectClass<TInteractionPropOR>();
  RegisterObjectClass<TInteractionPropOE>();
  RegisterObjectClass<TSuckablePropOR>();
  RegisterObjectClass<TSuckablePropOE>();
}
