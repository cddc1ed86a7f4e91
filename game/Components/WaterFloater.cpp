/*
 * Lifts an entity standing in water to a float height and then bobs it up and down there.
 * OnTransformChanged looks at the owner's grid cell and puts the component on the scheduler or
 * takes it off. While scheduled, ScheduledTick first raises the owner and then lets a spring-like
 * value drive its height. EnterWorld has to come first, because it sets the float height, the
 * start time and the flag without which transform changes are ignored. Placement, player range,
 * water height and footprint go through optional shared callbacks.
 */
#include "game/Components/WaterFloater.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"

namespace {

TWaterFloaterServices g_floaterServices;

}  // namespace

void SetWaterFloaterServices(const TWaterFloaterServices& services) { g_floaterServices = services; }
const TWaterFloaterServices& GetWaterFloaterServices() { return g_floaterServices; }

// --- Resource ----------------------------------------------------------------

TWaterFloaterCR::TWaterFloaterCR() {
  bob.positiveMultiplier = bob.negativeMultiplier = 2.0f;
  bob.drain = 0.0f;
}

void TWaterFloaterCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeFloatDefault(heightOffset, -0.2f, 40);
  stream->SerializeFloatDefault(speed, 1.0f, 41);
  stream->SerializeEmbedded(&bob, this, 43);
  stream->SerializeFloatDefault(minimumBobSpeed, 0.15f, 44);
  stream->SerializeFloatDefault(maximumBobSpeed, 0.25f, 45);
}

void TWaterFloaterCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Float Height Offset",
               "Offset from the water level the object should float at, positive is above the water level, "
               "negative is below",
               &heightOffset);
  answer.Float("Float Speed", "Speed that the object moves upwards when under the float height, <=0.0 = Instant.",
               &speed);
  // Every speed from 0 down means an instant rise, so -5 stored as -1 behaves the same.
  if (answer.IsSet() && speed < -1.0f) speed = -1.0f;
  answer.Object("Bob Settings", "Configure how the object bobs up and down", &bob);
  answer.Float("Min Initial Bob Speed",
               "Minimum size of the initial boost that we apply to the object to make it bob up and down",
               &minimumBobSpeed);
  if (answer.IsSet()) {
    // NaN and negative values become 0. With a maximum of 0.25, a minimum of 0.4 is then cut to
    // 0.25, which keeps the range ordered for the random draw in StartBobbing.
    if (!(minimumBobSpeed >= 0.0f)) minimumBobSpeed = 0.0f;
    if (minimumBobSpeed > maximumBobSpeed) minimumBobSpeed = maximumBobSpeed;
  }
  answer.Float("Max Initial Bob Speed",
               "Maximum size of the initial boost that we apply to the object to make it bob up and down",
               &maximumBobSpeed);
  // A maximum below the minimum is raised to it: 0.1 against 0.15 stores 0.15. To move the range
  // from 0.15-0.25 to 0.4-0.5 the maximum has to be set first, or the new minimum is cut to 0.25.
  if (answer.IsSet() && !(maximumBobSpeed >= minimumBobSpeed)) maximumBobSpeed = minimumBobSpeed;
}

HRESULT TWaterFloaterCR::CreateComponent(TERef& out) {
  out.Adopt(new TWaterFloaterCE);
  return out ? 0 : -1;
}

void TWaterFloaterCR::GetTypeText(TEString& out) { out = "Water Floater"; }

bool TWaterFloaterCR::AcceptsResource(TKZEntityResource* resource) {
  if (!resource || !resource->IsKindOf(TLocalEntityResource::kClassId)) return false;
  // Tested before the accepted classes, so a resource that is both is refused.
  if (resource->IsKindOf(kCharacterResourceClassId) || resource->IsKindOf(kExcludedResourceClassId)) return false;
  if (!resource->IsKindOf(kCustomResourceClassId) && !resource->IsKindOf(kItemResourceClassId)) return false;
  return TLocalEntityComponentR::AcceptsResource(resource);
}

bool TWaterFloaterCR::AcceptsComponentList(TEObject* list) {
  // Without a component list there is nothing to conflict with, so the answer is yes.
  if (!list || !list->IsKindOf(TEObjectList::kClassId)) return true;
  const auto* components = static_cast<TEObjectList*>(list);
  for (int32_t i = 0; i < components->GetCount(); ++i) {
    TEObject* item = components->GetItem(i);
    if (item && (item->IsKindOf(kPhysicsDriverClassId) || item->IsKindOf(kPhysicsStaticPresenceClassId)))
      return false;
  }
  return true;
}

// --- Live component --------------------------------------------------------------

TWaterFloaterCR* TWaterFloaterCE::GetFloaterResource() const {
  return resource && resource->IsKindOf(TWaterFloaterCR::kClassId) ? static_cast<TWaterFloaterCR*>(resource)
                                                                    : nullptr;
}

bool TWaterFloaterCE::IsEligible() const {
  if (!entity) return false;
  // Without the callback the placement counts as -1, which makes the entity eligible. With it, 0
  // and anything from 2 up are not.
  const int32_t placement = g_floaterServices.itemPlacement ? g_floaterServices.itemPlacement(entity) : -1;
  return placement < 0 || placement == 1;
}

namespace {

TKZNodeManager* OwnerNodes(TKZEntity* entity) {
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  return world ? &world->GetNodeManagerObject() : nullptr;
}

TKZLocalEntity* LocalOwner(TKZEntity* entity) {
  return entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
}

}  // namespace

bool TWaterFloaterCE::IsInWater() const {
  TKZLocalEntity* owner = LocalOwner(entity);
  TKZNodeManager* nodes = OwnerNodes(entity);
  if (!owner || !nodes) return false;
  const TKZNode node = owner->GetNode();
  // Layer -1 means the owner is on no node, so there is no cell to ask about.
  if (node.layer == -1) return false;
  return (nodes->GetMoveSystem()->GetCellBits(node) & (kCellShallowWater | kCellDeepWater)) != 0;
}

// Gives the height of the owner's node, not the terrain water level that floatHeight is built
// from. It does not test for water itself; a missing owner, world or node gives kNoWater.
float TWaterFloaterCE::GetWaterHeight() const {
  TKZLocalEntity* owner = LocalOwner(entity);
  TKZNodeManager* nodes = OwnerNodes(entity);
  float y = kNoWater;
  if (!owner || !nodes || owner->GetNode().layer == -1 || nodes->GetNodeHeight(owner->GetNode(), &y) < 0)
    return kNoWater;
  return y;
}

bool TWaterFloaterCE::IsFloating() const {
  // Being scheduled settles it; the tests below answer for an owner that is in water but not on
  // the scheduler.
  if (flags & kFlagScheduled) return true;
  if (!IsEligible()) return false;
  TKZLocalEntity* owner = LocalOwner(entity);
  if (!owner || owner->GetNode().layer == -1) return false;
  return IsInWater();
}

void TWaterFloaterCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  // Has to be set before the OnTransformChanged call below, which otherwise returns without
  // scheduling anything.
  activated = 1;
  TWaterFloaterCR* r = GetFloaterResource();
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  const float level =
      world && world->GetTerrainObject().GetData() ? world->GetTerrainObject().GetData()->waterLevel : 0.0f;
  // A water level of 10 with the offset -0.2 gives 9.8; without terrain data the level counts as
  // 0. The height is fixed here and not recomputed in the ticks.
  floatHeight = level + (r ? r->heightOffset : -0.2f);
  // Starts the clock now, so that the first tick's elapsed time covers only the time since
  // entering.
  lastTime = GetComponentWorldTime(this);
  OnTransformChanged();
  if (entity && g_floaterServices.refreshFootprint) g_floaterServices.refreshFootprint(entity);
}

void TWaterFloaterCE::OnTransformChanged() {
  TLocalEntityComponentE::OnTransformChanged();
  TKZLocalEntity* owner = LocalOwner(entity);
  if (!owner || !entity->manager || !entity->GetEntityWorld() || !activated) return;
  if (!IsInWater()) {
    // Infinity tells the receiver that the owner is out of the water.
    if (g_floaterServices.setWaterHeight) g_floaterServices.setWaterHeight(entity, __builtin_huge_valf());
    if (flags & kFlagScheduled) {
      entity->manager->GetComponentScheduler().RemoveComponent(this);
      // Left set, the flag would keep IsFloating true and make the next entry into water look
      // already scheduled.
      flags &= static_cast<uint8_t>(~kFlagScheduled);
    }
    return;
  }
  if ((flags & kFlagScheduled) || !IsEligible()) return;
  if (entity->HasFlags(TKZEntity::kFlagLeaving)) return;
  entity->manager->GetComponentScheduler().AddComponent(this);
  // At or above the float height it bobs at once; below it, bobbing is turned off so that the
  // ticks raise the owner first. For 9.8, an owner at 9.8 bobs and one at 9 rises.
  StartBobbing(!(floatHeight > owner->GetWorldTransform().position.y));
  if (g_floaterServices.setWaterHeight) g_floaterServices.setWaterHeight(entity, GetWaterHeight());
}

void TWaterFloaterCE::StartBobbing(bool on) {
  // A repeated start does nothing, so a running bob keeps its phase and speed.
  if ((bobbing != 0) == on) return;
  bobbing = on ? 1 : 0;
  if (!on) return;
  TWaterFloaterCR* r = GetFloaterResource();
  // The bob value stays unseeded here, but ScheduledTick returns before using it when there is no
  // floater resource.
  if (!r) return;
  bobValue.value = bobValue.balance = floatHeight;
  bobValue.velocity = 0.0f;
  bobValue.CopySettings(r->bob);
  // The random push is what sets the value moving, since it starts exactly at its balance.
  bobValue.velocity += RandomRangeFloat(r->minimumBobSpeed, r->maximumBobSpeed);
  // Runs the bob ahead by a random time, at most 8 x 0.99 = 7.92 s, so that floaters started
  // together do not move in step.
  const int32_t steps = RandomRange(0, 8);
  const float step = RandomRangeFloat(0.33f, 0.99f);
  for (int32_t i = 0; i < steps; ++i) bobValue.Update(step);
}

void TWaterFloaterCE::ScheduledTick(int64_t time) {
  TLocalEntityComponentE::ScheduledTick(time);
  const int64_t elapsed = time - lastTime;
  // Updated before the early returns, so time spent ineligible does not pile up into one large
  // step later.
  lastTime = time;
  TKZLocalEntity* owner = LocalOwner(entity);
  TWaterFloaterCR* r = GetFloaterResource();
  if (!owner || !r) return;
  if (!IsEligible()) return;
  TKZTransform at = owner->GetWorldTransform();
  TKZWorld* world = owner->GetEntityWorld();
  if (bobbing) {
    // Out of range the bob stands still and the owner keeps its height; the skipped time is not
    // caught up.
    if (!g_floaterServices.withinPlayerRange || g_floaterServices.withinPlayerRange(world, entity)) {
      // Microseconds to seconds: 33333 becomes about 0.033.
      bobValue.Update(static_cast<float>(elapsed) * 0.000001f);
      at.position.y = bobValue.value;
    }
  } else {
    if (at.position.y < floatHeight) {
      if (r->speed <= 0.0f || !world) {
        at.position.y = floatHeight;
      } else {
        // The rise uses the world's tick duration, not the measured elapsed time. A tick of 33333
        // µs at speed 1 lifts the owner by about 0.033, and the next line stops it at the float
        // height.
        at.position.y += static_cast<float>(world->GetTickDuration()) * 0.000001f * r->speed;
        if (at.position.y > floatHeight) at.position.y = floatHeight;
      }
    }
    // Bobbing begins at the next pass; this one still writes the height reached above.
    if (!(at.position.y < floatHeight)) StartBobbing(true);
  }
  lastTransform = at;
  if (activated == 1) owner->SetWorldTransform(at, true);
  if (g_floaterServices.setWaterHeight) g_floaterServices.setWaterHeight(entity, GetWaterHeight());
}

VT_HOOK("SetWaterFloaterServices", IsSetRecord(g_floaterServices))

void RegisterWaterFloaterClasses() {
  RegisterSelfRightingValueClasses();
  RegisterObjectClass<TWaterFloaterCR>();
  RegisterObjectClass<TWaterFloaterCE>();
}
