/*
 * Keeps a transportable's footprint session, its work progress and its magnet list. A magnet
 * update marks every entry for removal, then unmarks or adds what the sources still offer, tells
 * magnets about changes, and only then erases the marked entries and picks the nearest. Put-down
 * and pick-up notices go to the entries left by the last update.
 */
#include "game/Grid/TransportableRecords.h"

#include <algorithm>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/MagnetInterface.h"
#include "game/Grid/Footprint.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

int32_t TFootprintModeRecord::SetFootprintMode(const TEVector3* point, int32_t newMode, float extraRadius) {
  if (!transportable || !world) return -1;
  if (newMode == mode) return 0;
  TKZFootPrintSessionControler* session = world->GetFootprintController();
  if (mode != kNone && session) session->ClearFootprintNodeMarks();
  request = TKZFootprintRequest{};
  std::fill(std::begin(sphere), std::end(sphere), 0.0f);
  mode = newMode;
  if (newMode == kNone) return 0;
  if ((newMode != kAroundWithRadius && newMode != kAround) || !point) return -1;
  request.entity = transportable;
  request.costlyMarks = newMode == kAround ? 1 : 0;
  sphere[0] = point->x;
  sphere[1] = point->y;
  sphere[2] = point->z;
  // An extra radius of 5 gives 25 in mode 1; mode 2 ignores it and uses 20.
  sphere[3] = newMode == kAroundWithRadius ? extraRadius + kSessionRadius : kSessionRadius;
  if (!session) return -1;
  // The owner classification is written to a copy, so the stored request keeps only the entity and
  // costly marks set above.
  TKZFootprintRequest copy = request;
  ClassifyFootprintOwner(&copy);
  const int32_t result = session->ApplyFootprintSession(TRESphere{*point, sphere[3]}, copy);
  return result < 0 ? result : 0;
}

float TTransportProgress::GetProgressFraction() const {
  // Written as a negation so that a NaN total also gives 0. A total of 10 with 4 remaining gives
  // 0.6.
  if (!(total > 0.0f)) return 0.0f;
  return std::clamp((total - remaining) / total, 0.0f, 1.0f);
}

// --- Magnet list -----------------------------------------------------------------------

namespace {

// The entity's magnet interface while it is an active local entity; none
// otherwise.
TTransportableMagnetInterface* ActiveMagnet(TEObject* object) {
  if (!object || !object->IsKindOf(TLocalEntity::kClassId)) return nullptr;
  auto* entity = static_cast<TLocalEntity*>(object);
  return entity->IsActive() ? entity->GetTransportableMagnetInterface() : nullptr;
}

float Distance2(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

TMagnetList::~TMagnetList() {
  ClearMagnets();
  current.ReleaseRef();
}

void TMagnetList::UpdateMagnets(Sources sources) {
  for (Entry& entry : entries) entry.removalMark = 1;
  for (const TKZEntitySelection* source : sources) {
    for (int32_t i = 0; source && i < source->GetCount(); ++i) {
      TKZEntity* entity = source->GetEntity(i);
      TTransportableMagnetInterface* magnet = ActiveMagnet(entity);
      if (!magnet || !static_cast<TLocalEntity*>(entity)->enabled || !magnet->AcceptsTransportable(transportable))
        continue;
      auto listed = std::find_if(entries.begin(), entries.end(),
                                 [entity](const Entry& entry) { return entry.entity.Get() == entity; });
      if (listed != entries.end()) {
        // Reusing the entry keeps its state, so a magnet already entered is not told again, and an
        // entity found in two sources is listed once.
        listed->removalMark = 0;
        continue;
      }
      Entry entry;
      entry.entity = entity;
      entries.push_back(std::move(entry));
    }
  }
  const TEVector3 position = transportable ? transportable->GetWorldTransform().position : TEVector3{};
  for (Entry& entry : entries) {
    TTransportableMagnetInterface* magnet = ActiveMagnet(entry.entity.Get());
    if (!magnet) continue;  // left the world: no word
    // Marked entries keep this value, so a magnet that held the transportable gets its leave call
    // before the entry is erased.
    int32_t state = kOutside;
    if (!entry.removalMark) {
      TMagnetRecord sphere;
      magnet->GetCatchSphere(&sphere);
      entry.distance2 = Distance2(position, sphere.centre);
      // Squares are compared to spare the root: radius 3 with a squared distance of 9 is inside.
      state = sphere.radius * sphere.radius >= entry.distance2 ? kInside : kOutside;
    }
    // New entries start as outside, so a magnet first listed while out of reach hears nothing.
    if (state == entry.state) continue;
    entry.state = state;
    if (state == kInside)
      magnet->OnTransportableEnter(transportable);
    else
      magnet->OnTransportableLeave(transportable);
  }
  std::erase_if(entries, [](const Entry& entry) { return entry.removalMark != 0; });
  current.ReleaseRef();
  const Entry* nearest = nullptr;
  for (const Entry& entry : entries)
    if (entry.state == kInside && (!nearest || entry.distance2 < nearest->distance2)) nearest = &entry;
  // With no magnet holding the transportable, current stays released from above.
  if (nearest) current = nearest->entity;
}

void TMagnetList::NotifyNear(const TEVector3& placement, bool putDown) {
  // A magnet may drop out of the list while it is told: the entities are
  // held for the walk.
  std::vector<TERef> held;
  held.reserve(entries.size());
  for (const Entry& entry : entries) held.push_back(entry.entity);
  for (const TERef& entity : held) {
    TTransportableMagnetInterface* magnet = ActiveMagnet(entity.Get());
    if (!magnet) continue;
    TMagnetRecord sphere;
    magnet->GetEventSphere(&sphere);
    if (sphere.radius * sphere.radius < Distance2(placement, sphere.centre)) continue;
    if (putDown)
      magnet->OnPutDownNear(transportable);
    else
      magnet->OnPickedUpNear(transportable);
  }
}

void TMagnetList::NotifyMagnetsOfPutDown(const TEVector3& placement) { NotifyNear(placement, true); }

void TMagnetList::NotifyMagnetsOfPickUp(const TEVector3& placement) { NotifyNear(placement, false); }

// No leave calls are made and current is not touched, which is why the destructor releases it
// separately.
void TMagnetList::ClearMagnets() { entries.clear(); }
