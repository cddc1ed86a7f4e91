/*
 * Collects the entities inside a sphere about the owning entity into a list that scripts read
 * until it expires. The resource class carries the saved settings and a filter; its options object
 * is an embedded part that points back at it. Refresh gathers the entities, thins them by the
 * options, stamps an expiry and puts the component on the scheduler. ScheduledTick then drops the
 * list when the expiry is reached. The expiry doubles as the sign that a cache exists, so the
 * getters answer -1 until a Refresh has succeeded.
 */
#include "game/Components/EntityEnumerator.h"

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Components/ClampedProperty.h"
#include "game/Components/DamageDealers.h"
#include "game/Components/PackSeconds.h"
#include "game/Entity/Values/AreaQueries.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"

namespace {

constexpr uint32_t kEnumeratorFlammableClassId = 0x464604;  // TFlammableObjectE

}  // namespace

void TEECFilterR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(alive, 0, 40);
  stream->SerializeByteDefault(ignoreFlammables, 0, 41);
}

void TEECFilterR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The filter belongs to the owning resource, so the entry is offered only once the back pointer
  // has been set; options standing alone show just their two flags.
  if (owner)
    answer.Object("Entity Filter", "Only entities that pass this filter will be enumerated.", &owner->filter);
  answer.Bool("Alive", "If this flag is set then only entities that are alive will be enumerated.", &alive);
  answer.Bool("Always Ignore Flammables",
              "If true then we will never enumerate any flammables (such as trees and vegetation).",
              &ignoreFlammables);
}

TEntityEnumeratorCR::TEntityEnumeratorCR() {
  filter.SetAcceptAll();
  filter.ResetCache();
  options.owner = this;
}

void TEntityEnumeratorCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&filter, this, 200);
  stream->SerializeEnumDefault(&volumeType, 4, kVolumeSphere, 201);
  stream->SerializeFloatDefault(radius, 1.0f, 202);
  stream->SerializeFloatDefault(clearDelay, 1.0f, 203);
  stream->SerializeEmbedded(&options, this, 204);
  // The back pointer is not one of the options' stored fields, so it is set again after they have
  // been through the stream.
  options.owner = this;
}

void TEntityEnumeratorCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // This entry opens the options object, not the filter itself; the filter is reached one level
  // down, through the options' back pointer.
  answer.Object("Filter", "Only entities that pass this filter will be enumerated.", &options);
  answer.Enum("Volume Type", "The volume type.", kPropertyTypeVolume, &volumeType);
  ClampedFloat(answer, "Sphere Radius (>= 0.0) (m)", "The radius of the volume when it is a sphere.", &radius,
               [&](float typed) { radius = ZeroUnlessPositive(typed); });
  // The limits hold for typed values only: 12 becomes 10 and -3 becomes 0. A value read from the
  // stream does not pass through here, which is why Refresh guards against a negative delay
  // itself.
  ClampedFloat(answer, "Auto Cache Clear Delay (>= 0.0) (s)",
               "How long to delay before the enumeration entity cache will be purged automatically.", &clearDelay,
               [&](float typed) { clearDelay = typed > 10.0f ? 10.0f : ZeroUnlessPositive(typed); });
}

HRESULT TEntityEnumeratorCR::CreateComponent(TERef& out) {
  out.Adopt(new TEntityEnumeratorCE);
  return out ? 0 : -1;
}

void TEntityEnumeratorCR::GetTypeText(TEString& out) { out = "Entity Enumeration"; }

// Derives what is not saved. Refresh reads clearDelayMicroseconds and never clearDelay, so a
// changed delay takes effect only after this has run again: 2.5 s becomes 2500000.
HRESULT TEntityEnumeratorCR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TLocalEntityComponentR::ResolveLinks(library, owner);
  filter.ResetCache();
  clearDelayMicroseconds = PackSecondsToMicroseconds(clearDelay);
  return result;
}

TEntityEnumeratorCE::~TEntityEnumeratorCE() = default;

TEntityEnumeratorCR* TEntityEnumeratorCE::GetEnumeratorResource() const {
  return resource && resource->IsKindOf(TEntityEnumeratorCR::kClassId) ? static_cast<TEntityEnumeratorCR*>(resource)
                                                                       : nullptr;
}

// Refresh stamps the expiry with this clock and ScheduledTick compares against it, so both must
// keep asking here. A character's own clock is used only if that service is installed.
int64_t TEntityEnumeratorCE::Now() const {
  if (entity && entity->IsCharacter()) {
    const TComponentCharacterServices& services = GetComponentCharacterServices();
    if (services.ownClock) return services.ownClock(entity);
  }
  return GetComponentWorldTime(this);
}

// May be called with or without a cache: the list is emptied, the expiry goes back to -1, and the
// scheduler is touched only while the scheduled flag is set. The flag is cleared even if the
// entity or its manager is gone.
void TEntityEnumeratorCE::ClearCache() {
  cache.SetCount(0);
  cache.SetCapacity(0);
  expiry = -1;
  if (flags & kFlagScheduled) {
    if (entity && entity->manager) entity->manager->GetComponentScheduler().RemoveComponent(this);
    flags &= static_cast<uint8_t>(~kFlagScheduled);
  }
}

int32_t TEntityEnumeratorCE::Refresh() {
  // The old cache goes first, so a Refresh that fails leaves no stale entities for scripts to
  // read.
  ClearCache();
  TEntityEnumeratorCR* r = GetEnumeratorResource();
  if (!r || r->volumeType != TEntityEnumeratorCR::kVolumeSphere || !entity ||
      !entity->IsKindOf(TKZLocalEntity::kClassId)) {
    ClearCache();
    return -1;
  }
  auto* owner = static_cast<TKZLocalEntity*>(entity);
  const int32_t collected = CollectWorldEntitiesInSphere(owner->GetEntityWorld(), owner->GetWorldTransform().position,
                                                         r->radius, &r->filter, owner, &cache);
  if (collected < 0) {
    ClearCache();
    return collected;
  }
  if (r->options.alive) {
    // Walks from the end because RemoveAt moves later entries down. With three entries, removing
    // index 1 brings the old index 2 there, and that one has already been tested.
    for (int32_t i = cache.GetCount() - 1; i >= 0; --i) {
      TEObject* item = cache.GetItem(i);
      TLifeTrackerE* tracker =
          item && item->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(item)->GetLifeTracker() : nullptr;
      // An entity without a life tracker counts as not alive. The negated test also drops a life
      // that is not a number.
      if (!tracker || !(tracker->life > 0.0f)) cache.RemoveAt(i);
    }
  }
  if (r->options.ignoreFlammables) {
    for (int32_t i = cache.GetCount() - 1; i >= 0; --i) {
      TEObject* item = cache.GetItem(i);
      if (!item || !item->IsKindOf(kEnumeratorFlammableClassId)) cache.RemoveAt(i);
    }
  }
  const int64_t now = Now();
  const int64_t delay = r->clearDelayMicroseconds < 0 ? 0 : r->clearDelayMicroseconds;
  // Stops at the largest time instead of overflowing: now 5000000 with a delay of 1000000 gives
  // 6000000. The expiry is set even if nothing was collected, so an empty cache is still a cache
  // with a count of 0.
  expiry = now > INT64_MAX - delay ? INT64_MAX : now + delay;
  // An entity on its way out is not scheduled again; its cache then lasts until LeaveWorld or
  // another clear.
  if (!(flags & kFlagScheduled) && entity->manager && !entity->HasFlags(TKZEntity::kFlagLeaving))
    entity->manager->GetComponentScheduler().AddComponent(this);
  return 0;
}

// The output is released before the checks, so a caller that ignores the -1 finds null and not an
// earlier entity.
int32_t TEntityEnumeratorCE::GetEntity(int32_t index, TERef& out) const {
  out.ReleaseRef();
  if (!HasCache() || index < 0 || index >= cache.GetCount()) return -1;
  out = TERef(cache.GetItem(index));
  return 0;
}

int32_t TEntityEnumeratorCE::GetRandomEntity(TERef& out) const {
  out.ReleaseRef();
  if (!HasCache()) return -1;
  const int32_t count = cache.GetCount();
  // An empty cache is a success with no entity, so callers must test the reference as well as the
  // result.
  if (count <= 0) return 0;
  // A single entry draws nothing: the range would be empty below 0 else.
  const int32_t index = count == 1 ? 0 : RandomRange(0, count - 1);
  out = TERef(cache.GetItem(index));
  return 0;
}

// Answers 0 even if the target was not in the list. The expiry stays as it was, and removing the
// last entry leaves an empty cache, not a missing one.
int32_t TEntityEnumeratorCE::RemoveEntity(TKZEntity* target) {
  if (!HasCache()) return -1;
  cache.Remove(target);
  return 0;
}

void TEntityEnumeratorCE::ScheduledTick(int64_t time) {
  TLocalEntityComponentE::ScheduledTick(time);
  // Compares Now() and not the tick's time, since the expiry may have been stamped on a
  // character's own clock. With a delay of 0 the first tick already clears, which also takes the
  // component off the scheduler.
  if (HasCache() && Now() >= expiry) ClearCache();
}

void TEntityEnumeratorCE::LeaveWorld() {
  // Runs before the base because it needs the entity and its manager to get off the scheduler.
  ClearCache();
  TLocalEntityComponentE::LeaveWorld();
}

void RegisterEntityEnumeratorClasses() {
  RegisterObjectClass<TEntityEnumeratorCR>();
  RegisterObjectClass<TEntityEnumeratorCE>();
  RegisterObjectClass<TEECFilterR>();
}
