/*
 * Gives pushables and wheel axles points to work at, and keeps the counts of converters and
 * possession obelisks. A pushable or axle that activates without points lays a ring around itself
 * and binds its tracker to it. A converter's charge is reserved first, then either used or given
 * back. An obelisk turns its minion count into an active flag and a state.
 */
#include "game/Machines/WorkObjects.h"

#include <cmath>

#include "game/Machines/SacrificialAltar.h"

int32_t LayWorkPoints(TLocalEntity* owner, TAttachTrackerParentE* tracker, TAttachTrackerR* resource,
                      int32_t count, int32_t colour, float radius) {
  // Checked before the lists are cleared, so a refused call leaves the resource as it was.
  if (!owner || !tracker || !resource || count <= 0) return -1;
  resource->points.SetCapacity(0);
  resource->props.SetCapacity(0);
  const TEVector3 centre = owner->GetWorldTransform().position;
  for (int32_t i = 0; i < count; ++i) {
    // Four points at radius 2 land at +z, +x, -z and -x, each 2 from the centre, and the negated
    // sine and cosine turn them inwards.
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    const float x = std::sin(angle), z = std::cos(angle);
    auto* point = new TAttachPoint;
    point->position = {centre.x + x * radius, centre.y, centre.z + z * radius};
    point->direction = {-x, 0.0f, -z};
    resource->points.Add(point);
    // Released only after the list has taken the point; the prop below follows the same order.
    point->Release();
    auto* prop = new TATRAttachPointProp;
    prop->type = colour;
    resource->props.Add(prop);
    prop->Release();
  }
  TAttachPlacement placement;
  return tracker->Bind(owner, resource, &placement);
}

namespace {

float WorkPointRadius(const TLocalEntity* owner) {
  const float radius = owner->GetEntityBoundingSphere().radius;
  // A radius that is not finite, not above 0, or 50 and more falls back to 1.
  return std::isfinite(radius) && radius > 0.0f && radius < 50.0f ? radius : 1.0f;
}

}  // namespace

TPushableOE::~TPushableOE() { tracker.Unbind(); }

void TPushableOE::Activate(TKZWorld* world) {
  TCustomOE::Activate(world);
  // A tracker that already has points, from its resource or an earlier activation, keeps them.
  if (tracker.GetPointCount() == 0) LayWorkPoints(this, &tracker, &ownPoints, 4, kPusherColour, WorkPointRadius(this));
}

void TWheelAxleOE::Activate(TKZWorld* world) {
  TCustomOE::Activate(world);
  if (tracker.GetPointCount() == 0) LayWorkPoints(this, &tracker, &ownPoints, 2, 2, WorkPointRadius(this));
}

int32_t TPushableOE::BindAttachPoints(TAttachTrackerR* resource) {
  TAttachPlacement placement;
  return tracker.Bind(this, resource, &placement);
}

int32_t TPushableOE::ListInteractions(TEIntList* list) {
  if (!list) return -1;
  if (enabled) list->Add(kInteractionPush);
  return 0;
}

int32_t TPushableOE::GetCurrentAnimationType() const {
  if (moveDirection > 0) return animationTypeForward;
  if (moveDirection < 0) return animationTypeBackwards;
  return 0;
}

void TPushableOE::SetSteering(float directionX, float directionZ, float secondX, float secondZ, float strength) {
  steerDirection[0] = directionX;
  steerDirection[1] = directionZ;
  steerSecond[0] = secondX;
  steerSecond[1] = secondZ;
  steerStrength = strength;
  // Applied last, so an override sees the whole new input.
  ApplySteering();
}

TWheelAxleOE::~TWheelAxleOE() { tracker.Unbind(); }

int32_t TWheelAxleOE::BindAttachPoints(TAttachTrackerR* resource) {
  TAttachPlacement placement;
  return tracker.Bind(this, resource, &placement);
}

int32_t TWheelAxleOE::ListInteractions(TEIntList* list) {
  if (!list) return -1;
  if (enabled) list->Add(kInteractionTurnWheel);
  return 0;
}

bool TMinionConverterOE::ReserveCharge() {
  if (usedCharges >= charges) return false;
  ++usedCharges;
  // Pending counts the reserved charges whose minion has not gone in yet.
  ++pendingCharges;
  QueueEntityView();
  return true;
}

void TMinionConverterOE::GiveChargeBack() {
  if (usedCharges > 0) --usedCharges;
  if (pendingCharges > 0) --pendingCharges;
  QueueEntityView();
}

void TMinionConverterOE::UseCharge() {
  // usedCharges stays as it is, so the charge remains spent; GiveChargeBack lowers both counts.
  if (pendingCharges > 0) --pendingCharges;
  ++transformingPlays;
  if (pendingCharges == 0) activeMultimedia = 0;
}

void RegisterWorkObjectClasses() {
  RegisterObjectClass<TPushableOE>();
  RegisterObjectClass<TWheelAxleOE>();
  RegisterObjectClass<TMinionConverterOE>();
  RegisterObjectClass<TMinionChangingRoomOE>();
  RegisterObjectClass<TSacrificialAltarOE>();
}

void TPossessionObeliskOE::SetMinionCount(int32_t count) {
  minionCount = count;
  if (count < minionsToActivate) {
    active = 0;
  } else if (!active) {
    // Counted on the change only: with 5 needed, going from 4 to 5 adds an activation, 6 adds
    // none, and dropping to 4 and back to 5 adds another.
    active = 1;
    ++activations;
  }
  // A possessed obelisk keeps its state, though its active flag still follows the count.
  if (obeliskState != kStatePossessed) obeliskState = active ? kStateFull : kStateInactive;
}

void TPossessionObeliskOE::OnMinionStands(TKZEntity* minion) {
  standingMinion = minion;
  ++stands;
}

void TPossessionObeliskOE::OnAllMinionsLeft() {
  ++leaves;
  standingMinion = nullptr;
  // Written directly, so active and obeliskState stay as they are until the next SetMinionCount.
  minionCount = 0;
}
