/*
 * Keeps the attach points in two lists paired by index: object-space copies taken once at binding,
 * and the tracker's own points, which are recomputed from those copies after each move made here.
 * Around that it keeps a small carry state, where delivery and the reset write the stage and the
 * carry queries read it. Binding has to come first, since until then there are no copies and a
 * move shifts only the transform.
 */
#include "game/Objects/Transportables.h"

#include <algorithm>
#include <cmath>
#include <vector>

TTransportableOE::~TTransportableOE() { tracker.Unbind(); }

int32_t TTransportableOE::BindAttachPoints(TAttachTrackerR* resource) {
  TAttachPlacement placement;
  // The positions Bind leaves in the tracker are taken as object space, so they must be copied
  // before PlaceAttachPoints overwrites them with world positions.
  const int32_t result = tracker.Bind(this, resource, &placement);
  localPoints.SetCapacity(0);
  for (int32_t i = 0; i < tracker.points.GetCount(); ++i) {
    auto* local = new TAttachPoint;
    // A missing source still adds a default point, which keeps index i meaning the same point in
    // both lists.
    if (const TAttachPoint* source = tracker.points.GetPoint(i)) {
      local->name = source->name;
      CopyAttachPoint(*source, local);
    }
    localPoints.Add(local);
    // The list holds its own reference, so the one from new is given up here.
    local->Release();
  }
  PlaceAttachPoints();
  return result;
}

void TTransportableOE::MoveTo(const TEVector3& position) {
  // Starting from the current transform keeps everything but the position.
  TKZTransform transform = GetWorldTransform();
  transform.position = position;
  SetWorldTransform(transform, true);
  PlaceAttachPoints();
}

void TTransportableOE::TeleportTo(const TKZTransform& placement) {
  constexpr int32_t kEveryAttachPoint = 254;
  // Runs before the transform changes, so nothing still attached is dragged along by the jump.
  tracker.ForEachAttachPoint(kEveryAttachPoint, nullptr, 0, 0);
  SetWorldTransform(placement, true);
  velocity = {0.0f, 0.0f, 0.0f};
  PlaceAttachPoints();
}

void TTransportableOE::PlaceAttachPoints() {
  const TEVector3& at = GetWorldTransform().position;
  const int32_t count = std::min(localPoints.GetCount(), tracker.points.GetCount());
  for (int32_t i = 0; i < count; ++i) {
    const TAttachPoint* local = localPoints.GetPoint(i);
    TAttachPoint* placed = tracker.points.GetPoint(i);
    if (!local || !placed) continue;
    // Only the position is added, not the object's rotation or scale: a local point (1, 0, 2) on
    // an object at (10, 5, 0) lands at (11, 5, 2). Starting from the local copy each time keeps
    // repeated moves from adding up.
    placed->position = {at.x + local->position.x, at.y + local->position.y, at.z + local->position.z};
    placed->direction = local->direction;
    placed->rotation = local->rotation;
  }
}

// Waiting counts as not carried even though ResetMove chooses it when carriers still hold on.
bool TTransportableOE::IsNotCarried() const {
  return stage == kStageIdle || stage == kStageWaiting || stage == kStageDelivered || stage == kStageDropped ||
         stage == kStageDestroyed;
}

void TTransportableOE::GetGripPoint(const TEVector3& hands, TEVector3* out, float sizeValue) {
  if (!out) return;
  const float none = __builtin_huge_valf();
  if (gripHeight < 0.0f || !std::isfinite(hands.x) || !std::isfinite(hands.y) || !std::isfinite(hands.z)) {
    *out = {none, none, none};
    return;
  }
  // A zero, negative or NaN size counts as 1. With the object at height 2, a grip height of 1 and
  // a size of 1.5, the grip is at 3.5.
  const float scale = sizeValue > 0.0f ? sizeValue : 1.0f;
  *out = {hands.x, GetWorldTransform().position.y + gripHeight * scale, hands.z};
}

// A disabled object adds nothing and still returns 0; only a null list gives -1.
int32_t TTransportableOE::ListInteractions(TEIntList* list) {
  if (!list) return -1;
  if (enabled) list->Add(kInteractionTransport);
  return 0;
}

void TTransportableOE::SetSteering(float directionX, float directionZ, float secondX, float secondZ,
                                   float strength) {
  steerDirection[0] = directionX;
  steerDirection[1] = directionZ;
  steerSecond[0] = secondX;
  steerSecond[1] = secondZ;
  steerStrength = strength;
  // Called last so that an override finds all five values already stored.
  ApplySteering();
}

void TTransportableOE::NoteLetGo(TKZEntity* minion) {
  if (!minion) return;
  for (int32_t i = 0; i < letGo.GetCount(); ++i)
    if (letGo.GetItem(i) == minion) return;
  letGo.Add(minion);
}

void TTransportableOE::RegisterEventReceiver(TTransportableOEEventReceiver* receiver) {
  if (!receiver) return;
  for (int32_t i = 0; i < receivers.GetCount(); ++i)
    if (receivers.GetItem(i) == receiver) return;
  receivers.Add(receiver);
}

void TTransportableOE::UnregisterEventReceiver(TTransportableOEEventReceiver* receiver) {
  for (int32_t i = 0; i < receivers.GetCount(); ++i)
    if (receivers.GetItem(i) == receiver) {
      // Registration refuses duplicates, so the first match is the only one and the walk can stop.
      receivers.RemoveAt(i);
      return;
    }
}

void TTransportableOE::Deliver() {
  // Set before the receivers are told, so one that reads the stage already sees it delivered.
  stage = kStageDelivered;
  // A receiver may unregister itself while told: walk a counted copy.
  std::vector<TERef> told;
  for (int32_t i = 0; i < receivers.GetCount(); ++i) told.emplace_back(receivers.GetItem(i));
  // A receiver that another one unregisters during this walk is still told; one registered during
  // it is not.
  for (TERef& receiver : told)
    if (auto* r = receiver.As<TTransportableOEEventReceiver>()) r->OnDelivered();
}

bool TTransportableOE::IsAttachPointTaken(int32_t index) const {
  const TAttachPointState* state = tracker.GetState(index);
  return state && state->state == TAttachTrackerParentE::kStateAttached;
}

void TTransportableOE::ResetMove() {
  velocity = {0.0f, 0.0f, 0.0f};
  steerStrength = 0.0f;
  // The stage is replaced whatever it was, from the carrier count alone.
  stage = carrierCount > 0 ? kStageWaiting : kStageIdle;
}

HRESULT TTransportableOR::CreateEntity(TERef& out) {
  TECreateObject<TTransportableOE>(out);
  return out ? S_OK : E_FAIL;
}

void RegisterTransportableClasses() { RegisterObjectClass<TTransportableOE>(); }
