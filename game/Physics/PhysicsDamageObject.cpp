/*
 * Extends a damageable object so that its destruction breaks it into physics fragments and can
 * kick them apart. The resource holds the link to the fragment list and the kick settings, and
 * Activate binds that list to the entity. OnDestroyed collapses the fragments and adds the
 * explosion, after which Update ticks them and reschedules itself for as long as they are busy.
 * Deactivate releases and unbinds them. The entity also offers attack and attach tasks while it is
 * alive.
 */
#include "game/Physics/PhysicsDamageObject.h"

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Values/Damage.h"
#include "kz/World/KZWorld.h"

// --- Resource ----------------------------------------------------------------------------

void TPhysicsDamageOR::SerializeFields(TEStorageStream* stream) {
  TDamageOR::SerializeFields(stream);
  stream->SerializeEmbedded(&physicsFragments, this, 250);
  // Data written before the kick existed has none.
  stream->SerializeFloatDefault(collapseKickForce, 0.0f, 251);
  // The default of 1 applies to the attach radius, while the kick above defaults to 0, which
  // OnDestroyed reads as no kick.
  stream->SerializeFloatDefault(attachPointRadius, 1.0f, 254);
}

void TPhysicsDamageOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDamageOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Physics Fragments", "Resource for the physics fragments that get generated",
                kPropertyTypeResourceLink, &physicsFragments);
  answer.Float("Collapse Kick Force",
               "Amount of force to apply to the blocks to cause them to collapses (try something big like 100,000)",
               &collapseKickForce);
  answer.NonNegativeFloat("Attach Point Closeness Radius (>= 0.0) (m)",
                          "A character must be close enough to an attach point in order to be allowed to attach. This "
                          "radius is measured only in the XZ plane.",
                          &attachPointRadius);
}

HRESULT TPhysicsDamageOR::ResolveLinks() {
  const HRESULT result = TDamageOR::ResolveLinks();
  // The fragment link is attached only after the base has resolved; on failure it is left alone.
  if (result < 0) return result;
  TELibrary* library = GetLibrary();
  physicsFragments.Attach(this, ResourceManagerOf(this), library);
  return result;
}

HRESULT TPhysicsDamageOR::ReleaseLinks() {
  const HRESULT result = TDamageOR::ReleaseLinks();
  // Mirrors ResolveLinks: if the base could not release, the fragment link stays attached.
  if (result >= 0) physicsFragments.Detach();
  return result;
}

HRESULT TPhysicsDamageOR::CreateEntity(TERef& out) {
  TECreateObject<TPhysicsDamageOE>(out);
  return out ? S_OK : E_FAIL;
}

TFragmentListInfo* TPhysicsDamageOR::GetFragmentListInfo() {
  TEResource* target = physicsFragments.GetResource();
  // The result points into the linked resource, which keeps ownership. It is null when the link is
  // empty or leads to another class.
  return target && target->IsKindOf(TFragmentListInfoResource::kClassId)
             ? &static_cast<TFragmentListInfoResource*>(target)->info
             : nullptr;
}

// --- Entity ------------------------------------------------------------------------------

TPhysicsDamageOR* TPhysicsDamageOE::GetPhysicsDamageResource() const {
  TDamageOR* r = GetDamageResource();
  return r && r->IsKindOf(TPhysicsDamageOR::kClassId) ? static_cast<TPhysicsDamageOR*>(r) : nullptr;
}

void TPhysicsDamageOE::Update(int64_t time, int64_t elapsed) {
  TDamageOE::Update(time, elapsed);
  fragments.Tick(elapsed);
  // Asks for another update only while fragments are still active, so a settled object stops
  // requesting them from here.
  if (fragments.IsBusy()) ScheduleNow();
}

void TPhysicsDamageOE::Activate(TKZWorld* world) {
  TDamageOE::Activate(world);
  TPhysicsDamageOR* r = GetPhysicsDamageResource();
  // An object without a fragment list binds null. OnDestroyed checks for the list before it
  // collapses anything.
  fragments.Bind(r ? r->GetFragmentListInfo() : nullptr, world);
}

void TPhysicsDamageOE::Deactivate() {
  TDamageOE::Deactivate();
  // Release comes before Unbind so that the fragments are let go while their binding to the world
  // still stands.
  fragments.Release();
  fragments.Unbind();
}

int32_t TPhysicsDamageOE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  // The lockout test comes before the base is asked, so a locked-out entity gets no offer of any
  // sort.
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  if (TDamageOE::QueryComponentInteraction(query, out) >= 0) return 0;
  TPhysicsDamageOR* r = GetPhysicsDamageResource();
  if (!IsAlive() || !r) return -1;
  // The offer is a member because the caller receives a pointer to it. Each new offer overwrites
  // the last, so the record must be read before the next query; the reset keeps old fields from
  // leaking through.
  taskOffer = TDamageTaskOffer{};
  taskOffer.kind = kAttackTaskKind;
  taskOffer.prioritySet = r->task.priorityLink.GetSet();
  taskOffer.radius = r->task.spawnRadius;
  taskOffer.sweep = r->task.sweepEnabled;
  if (out) out->record = &taskOffer;
  return 0;
}

int32_t TPhysicsDamageOE::ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds) {
  if (actor && !IsLockoutAllowedForWorld(actor, this)) return -1;
  const int32_t listed = TDamageOE::ListInteractionTypes(actor, kinds);
  if (listed < 0) return listed;
  // The attach task is listed only for a living object with a free point for this actor. A failure
  // from the base has already been returned above.
  if (kinds && IsAlive() && attachTracker.HasFreeAttachPoint(actor, 0, nullptr)) kinds->Add(kAttachTaskKind);
  return 0;
}

TEVector3 KickCentre(const TDamageRecord* record, TFragmentList* fragments) {
  // No record counts as kind 0, which ends at the random fragment point.
  const int32_t kind = record ? record->sourceKind : 0;
  if (kind == 1) return record->hitOrigin;
  if (kind == 2 && record->projectile) return record->projectile->position;
  if ((kind == 3 || kind == 4) && record->area) return record->area->centre;
  // Kinds 1 to 4 never use the random point: kind 2 without a projectile, for example, gives the
  // origin.
  if (kind >= 1 && kind <= 4) return {0.0f, 0.0f, 0.0f};
  return fragments ? fragments->GetRandomPoint() : TEVector3{0.0f, 0.0f, 0.0f};
}

void TPhysicsDamageOE::OnDestroyed(const TDamageRecord* record) {
  // The destroyed media, the image command, the attached children let go
  // (each kept from attaching for a second) and state 1.
  TDamageOE::OnDestroyed(record);
  TKZWorld* world = GetEntityWorld();
  TPXCWorld* physics = GetGamePhysicsWorld(world);
  // The collapse runs before the explosion is added, so the kick meets fragments that have already
  // been set loose at the object's pose.
  if (fragments.GetInfo()) {
    const TKZTransform& at = GetWorldTransform();
    PhysicsPose pose;
    pose.position = at.position;
    pose.rotation = at.rotation;
    fragments.Collapse(pose);
  }
  // Starts the updates that tick the fragments. It stands before the early return below so that
  // they also run when there is no kick.
  ScheduleNow();
  TPhysicsDamageOR* r = GetPhysicsDamageResource();
  // A networked match has no physics world: nothing to kick and no draw.
  if (!physics || !r || !(r->collapseKickForce > 0.0f)) return;
  physics->AddExplosion(KickCentre(record, &fragments), r->collapseKickForce, TPhysicsDamageOR::kKickRadius,
                        0xFFFFFFFFu);
}

void RegisterPhysicsDamageObjectClasses() {
  RegisterObjectClass<TPhysicsDamageOR>();
  RegisterObjectClass<TPhysicsDamageOE>();
}
