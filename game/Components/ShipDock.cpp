/*
 * Keeps a docking zone in the world's list for as long as its component is in the world. The
 * resource component stores the zone's shape and BuildDockingZone copies it into the entity
 * component's own zone, which EnterWorld then lists through the installed hooks and LeaveWorld
 * takes out. The zone stays in the owner's local space, and GetWorldPlacement converts it on
 * request, so a moving owner needs no update of the list. The hooks have to be installed before a
 * component enters, because an entry without them is not repeated later.
 */
#include "game/Components/ShipDock.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Components/DamageDealers.h"
#include "kz/World/KZWorld.h"

namespace {

TDockingZoneServices g_dockServices;

}  // namespace

void SetDockingZoneServices(const TDockingZoneServices& services) { g_dockServices = services; }

VT_HOOK("SetDockingZoneServices", IsSetRecord(g_dockServices))

void TDockingZone::GetWorldPlacement(TEVector3* centreOut, TEVector3* directionOut) const {
  auto* local = owner && owner->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(owner) : nullptr;
  // An owner that is not a local entity has no transform to apply, so it is treated like no owner.
  // Either output pointer may be null.
  if (!local) {
    if (centreOut) *centreOut = centre;
    if (directionOut) *directionOut = direction;
    return;
  }
  const TKZTransform& at = local->GetWorldTransform();
  TEVector3 turned;
  if (centreOut) {
    // The centre is a point, so it is rotated and then moved by the owner's position; the
    // direction below is only rotated.
    QuaternionRotateVector(at.rotation, centre, &turned);
    *centreOut = {turned.x + at.position.x, turned.y + at.position.y, turned.z + at.position.z};
  }
  if (directionOut) QuaternionRotateVector(at.rotation, direction, directionOut);
}

void TShipDockComponentCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  static const TEVector3 kOrigin = {0.0f, 0.0f, 0.0f};
  stream->SerializeFloatDefault(radius, 3.0f, 40);
  stream->SerializeFloatDefault(orientation, 0.0f, 41);
  stream->SerializeFloatDefault(angleThreshold, 0.4f, 42);
  stream->SerializeVector3Default(centre, &kOrigin, 43);
  stream->SerializeByteDefault(steady, 1, 44);
}

void TShipDockComponentCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Radius", "Radius of the zone", &radius);
  if (answer.IsSet() && !(radius >= 0.0f)) radius = 0.0f;
  DegreesProperty(answer, "Orientation", "Orientation of the zone, defined as an angle round Y", &orientation);
  DegreesProperty(answer, "Angle Threshold",
                  "Threshold that defines how closely the ships direction must match the zone's direction before it "
                  "can dock",
                  &angleThreshold);
  answer.Vector3("Zone Center", "Position of the zone in the local space of the component owner", &centre);
  answer.Bool("Steady",
              "Is the docking zone \"Steady\"? The vorthane can only remove his minions from a boat on a Steady "
              "docking zone",
              &steady);
}

HRESULT TShipDockComponentCR::CreateComponent(TERef& out) {
  out.Adopt(new TShipDockComponentCE);
  return out ? 0 : -1;
}

void TShipDockComponentCR::GetTypeText(TEString& out) { out = "Machine Docking Zone"; }

void TShipDockComponentCR::BuildDockingZone(TDockingZone* out) const {
  if (!out) return;
  out->centre = centre;
  out->radius = radius;
  out->angleThreshold = angleThreshold;
  out->steady = steady;
  // An angle round Y gives a direction of length 1 in the XZ plane: 0 gives (0, 0, 1), and a
  // quarter turn gives (1, 0, 0).
  out->direction = {std::sin(orientation), 0.0f, std::cos(orientation)};
}

void TShipDockComponentCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  if (resource && resource->IsKindOf(TShipDockComponentCR::kClassId))
    static_cast<TShipDockComponentCR*>(resource)->BuildDockingZone(&zone);
  // Set after the build, which leaves the owner alone. Without a matching resource the zone is
  // still listed, with its default shape.
  zone.owner = entity;
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  // A zone that is already listed is not added twice; LeaveWorld removes one entry only.
  if (listedIn || !world || !g_dockServices.add) return;
  // The hook gets the address of a member of this component, so the component must outlive the
  // entry in the list.
  g_dockServices.add(world, &zone);
  listedIn = world;
}

void TShipDockComponentCE::LeaveWorld() {
  TLocalEntityComponentE::LeaveWorld();
  // The world remembered at entry is used, not the entity's present one, so the removal goes to
  // the list that got the zone.
  if (listedIn && g_dockServices.remove) g_dockServices.remove(listedIn, &zone);
  listedIn = nullptr;
}

void RegisterShipDockClasses() {
  RegisterObjectClass<TShipDockComponentCR>();
  RegisterObjectClass<TShipDockComponentCE>();
}
