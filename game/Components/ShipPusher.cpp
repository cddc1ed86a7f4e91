/*
 * Pushes ships away from a point on the owner, either once per trigger or continuously. Execute is
 * the entry: a one-shot pusher calls Push at once with factor 1, while a continuous one joins the
 * scheduler, whose ticks call Push with the elapsed seconds as the factor. Push turns the offset
 * into a world point and passes it, with the ranges and the scaled force, to the installed hook.
 * ShipPushForce is the separate falloff rule that turns a distance and those ranges into a force.
 */
#include "game/Components/ShipPusher.h"

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

TPushWorldShipsFn g_pushShips = nullptr;

}  // namespace

void SetPushWorldShips(TPushWorldShipsFn push) { g_pushShips = push; }

VT_HOOK("SetPushWorldShips", g_pushShips != nullptr)

float ShipPushForce(float distance, float minRange, float maxRange, float force) {
  // Written so that a NaN distance also gives no force.
  if (!(maxRange > distance)) return 0.0f;
  if (distance <= minRange) return force;
  // The two tests above leave only distances between the ranges, so the divisor is positive. With
  // ranges 5 and 50, force 90 and distance 20, the result is 90 * (1 - 15 / 45) = 60.
  return force * (1.0f - (distance - minRange) / (maxRange - minRange));
}

void TShipPushCR::SerializeFields(TEStorageStream* stream) {
  TTriggerableComponentR::SerializeFields(stream);
  static const TEVector3 kNoOffset = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(offset, &kNoOffset, 50);
  stream->SerializeFloatDefault(minRange, 5.0f, 52);
  stream->SerializeFloatDefault(maxRange, 50.0f, 51);
  stream->SerializeFloatDefault(force, 100.0f, 53);
  stream->SerializeByteDefault(continuous, 0, 54);
}

void TShipPushCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TTriggerableComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Offset", "Offset of the center of the push effect from the owner object", &offset);
  answer.Float("Min Effect Range",
               "Min range to affect ships in, anything closer than this range will be hit by the FULL FORCE of the "
               "component!",
               &minRange);
  if (answer.IsSet()) {
    if (!(minRange >= 1.0f)) minRange = 1.0f;
    // The cap comes second and so wins over the floor of 1: with a maximum of 0.5 the minimum ends
    // at 0.5.
    if (minRange > maxRange) minRange = maxRange;
  }
  answer.Float("Max Effect Range", "Max range to affect ships in", &maxRange);
  // Equal ranges are allowed and mean full force inside the range and none from it on, with no
  // falloff between.
  if (answer.IsSet() && !(maxRange > minRange)) maxRange = minRange;
  answer.Float("Base Force", "Base force the component will apply to anything closer than minimum range", &force);
  answer.Bool("Continuous",
              "If set to true the component will apply force continuously, otherwise it will fire a one off shot",
              &continuous);
}

HRESULT TShipPushCR::CreateComponent(TERef& out) {
  out.Adopt(new TShipPushCE);
  return out ? 0 : -1;
}

void TShipPushCR::GetTypeText(TEString& out) { out = "Ship Pusher"; }

void TShipPushCE::Execute() {
  auto* r = resource && resource->IsKindOf(TShipPushCR::kClassId) ? static_cast<TShipPushCR*>(resource) : nullptr;
  if (!r) return;
  if (!r->continuous) {
    Push(1.0f);
    return;
  }
  // A pusher that is already scheduled returns before lastTime is touched, so a second trigger
  // does not lose the time since the last tick.
  if ((flags & kFlagScheduled) || !entity || !entity->manager || entity->HasFlags(TKZEntity::kFlagLeaving)) return;
  // Starts the clock now; otherwise the first tick would count the time before the trigger as push
  // time.
  lastTime = GetComponentWorldTime(this);
  entity->manager->GetComponentScheduler().AddComponent(this);
}

void TShipPushCE::ScheduledTick(int64_t time) {
  TTriggerableComponentE::ScheduledTick(time);
  const int64_t elapsed = time - lastTime;
  lastTime = time;
  // World time is in microseconds. A tick after 16000 gives a factor of 0.016, so a force of 100
  // pushes with 1.6.
  Push(static_cast<float>(elapsed) * 0.000001f);
}

void TShipPushCE::Push(float factor) {
  auto* r = resource && resource->IsKindOf(TShipPushCR::kClassId) ? static_cast<TShipPushCR*>(resource) : nullptr;
  if (!r || !g_pushShips || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  const TKZTransform& at = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform();
  TEVector3 turned;
  // The offset turns with the owner. Only x and z are passed on, so its height matters only as far
  // as a tilted owner turns it into the horizontal.
  QuaternionRotateVector(at.rotation, r->offset, &turned);
  g_pushShips(entity->GetEntityWorld(), at.position.x + turned.x, at.position.z + turned.z, r->minRange, r->maxRange,
              r->force * factor);
}

void RegisterShipPusherClasses() {
  RegisterObjectClass<TShipPushCR>();
  RegisterObjectClass<TShipPushCE>();
}
