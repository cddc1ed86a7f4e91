/*
 * Runs a two-zone damage dealer: the resource stores and edits the settings, and the component
 * acts on them in the world. EnterWorld, Notify and LeaveWorld change the running state through
 * SetArmed, which joins or leaves the scheduler and starts or stops the owner link and multimedia.
 * ScheduledTick then counts down and calls DamagePass, which sends the targets it hurts through
 * DealTo. The footprint is a second path: UpdateFootprint fills footprintNodes and
 * AddHazardFootprint hands those cells to path planning, both depending on activated rather than
 * armed. Both paths place their volumes with the same hook-up.
 */
#include "game/Components/DualAreaDealers.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Components/MultimediaComponents.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

// A plain back pointer without a reference count; it stays valid because the hook-up is embedded
// in this resource and dies with it.
TDualAreaDamageDealerCR::TDualAreaDamageDealerCR() { hookUp.ownerResource = this; }

void TDualAreaDamageDealerCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&outerVolume, this, 50);
  stream->SerializeEmbedded(&innerVolume, this, 51);
  stream->SerializeEmbedded(&outerDamage, this, 52);
  stream->SerializeEmbedded(&innerDamage, this, 53);
  stream->SerializeEmbedded(&hookUp, this, 54);
  stream->SerializeEmbedded(&multimedia, this, 55);
  // The defaults passed here and below repeat the member initialisers of the class, so a changed
  // default has to be changed in both places.
  stream->SerializeFloatDefault(interval, 0.1f, 56);
  stream->SerializeIntDefault(footprint, 0, 57);
  stream->SerializeEmbedded(&innerEffects, this, 58);
  stream->SerializeEmbedded(&outerEffects, this, 59);
  stream->SerializeByteDefault(inflictInner, 1, 60);
  stream->SerializeByteDefault(inflictOuter, 1, 61);
  stream->SerializeByteDefault(sendMessageToOwner, 0, 62);
  stream->SerializeByteDefault(aboutToKillEvents, 0, 63);
}

void TDualAreaDamageDealerCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Inner Volume", "Volume for the inner area", &innerVolume);
  answer.Object("Outer Volume", "Volume for the outer area", &outerVolume);
  answer.Object("Inner Damage", "Damage per second done to objects in the inner area", &innerDamage);
  answer.Object("Outer Damage",
                "Damage per seconds done to objects in the outer area that aren't also in the inner area",
                &outerDamage);
  answer.Member("Inner Effects", "Effects triggered on targets", TDamageDealerCR::kPropertyTypeEffects, &innerEffects);
  answer.Member("Outer Effects", "Effects triggered on targets", TDamageDealerCR::kPropertyTypeEffects, &outerEffects);
  answer.Object("Hook Up", "Defines how the volumes are attached to the controlling entity", &hookUp);
  answer.Member("Multimedia", "Multimedia that plays as the component is active", kPropertyTypeMultimedia,
                &multimedia);
  answer.Enum("Footprint", "Defines how and if we generate footprints", kPropertyTypeFootprint, &footprint);
  answer.Bool("InflictInnerDamage", "When false, damage is only used for hazard avoidance", &inflictInner);
  answer.Bool("InflictOuterDamage", "When false, damage is only used for hazard avoidance", &inflictOuter);
  answer.Float("Damage Interval", "How frequently the component checks for dealing damage", &interval);
  // The negated comparison also catches NaN, which fails every comparison: 0.01 and NaN both
  // become 0.03. The test runs on a set request for any property, not just this one.
  if (answer.IsSet() && !(interval >= kMinimumInterval)) interval = kMinimumInterval;
  answer.Bool("Send Message To Owner",
              "Should we send a message to our owner object when we've damaged something?", &sendMessageToOwner);
  answer.Bool("Generate About To Kill Events",
              "Should the component send CUSTOMOE_DA_DAMAGE_DEALER_ABOUT_TO_KILL to its owner", &aboutToKillEvents);
}

HRESULT TDualAreaDamageDealerCR::CreateComponent(TERef& out) {
  out.Adopt(new TDualAreaDamageDealerCE);
  return 0;
}

void TDualAreaDamageDealerCR::GetTypeText(TEString& out) { out = "Dual Area Damage Dealer"; }

bool TDualAreaDamageDealerCR::AcceptsResource(TKZEntityResource* resource) {
  return TLocalEntityComponentR::AcceptsResource(resource) && resource->IsKindOf(kCustomObjectResourceClassId);
}

bool TDualAreaDamageDealerCR::AcceptsList(TEObjectList* list) {
  if (list)
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TEObject* item = list->GetItem(i);
      // Skipping this object lets a list that already holds it be tested again. IsKindOf makes
      // derived dealers count as well.
      if (item && item != this && item->IsKindOf(kClassId)) return false;
    }
  return TLocalEntityComponentR::AcceptsList(list);
}

// Null is how the rest of the code learns that there is no footprint: PlaceFootprint turns it into
// -1, and AddHazardFootprint stops on the null from the matching damage getter.
const TDDCRVolume* TDualAreaDamageDealerCR::GetFootprintVolume() const {
  return footprint == kFootprintInner ? &innerVolume : footprint == kFootprintOuter ? &outerVolume : nullptr;
}

const TDamageValues* TDualAreaDamageDealerCR::GetFootprintDamage() const {
  return footprint == kFootprintInner ? &innerDamage : footprint == kFootprintOuter ? &outerDamage : nullptr;
}

namespace dualarea {

TLocalEntity* LocalOwner(TKZEntity* entity) {
  return entity && entity->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(entity) : nullptr;
}

// The footprint volume placed at the owner, its radius grown; -1 without
// one.
int32_t PlaceFootprint(TDualAreaDamageDealerCR* r, TKZEntity* entity, float growth, TPlacedVolume* out) {
  const TDDCRVolume* volume = r ? r->GetFootprintVolume() : nullptr;
  if (!volume || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  // The context keeps its default scale of -1, so the volume takes the entity's own scale.
  THookUpContext context;
  context.entity = static_cast<TKZLocalEntity*>(entity);
  if (PlaceVolume(volume, &r->hookUp, &context, out) < 0) return -1;
  // Growth is added after placing and is therefore not scaled: a 2 m radius on an entity of scale
  // 1.5 becomes 3 m, and 3.5 m with a growth of 0.5.
  out->radius += growth;
  return 0;
}

}  // namespace dualarea

// Checks the class before the cast, so a missing or foreign resource gives null.
TDualAreaDamageDealerCR* TDualAreaDamageDealerCE::GetDualResource() const {
  return resource && resource->IsKindOf(TDualAreaDamageDealerCR::kClassId)
             ? static_cast<TDualAreaDamageDealerCR*>(resource)
             : nullptr;
}

void TDualAreaDamageDealerCE::Notify(TENotifyMessage* message) {
  TLocalEntityComponentE::Notify(message);
  // Messages that arrive before EnterWorld are dropped without loss, since EnterWorld reads the
  // inside count itself and then sets the armed state.
  if (!message || !activated) return;
  if (message->code == kMessageCharactersInside) SetArmed(message->words[2] != 0);
  if (message->code == kMessageRefreshFootprint) UpdateFootprint();
}

void TDualAreaDamageDealerCE::OnTransformChanged() {
  TLocalEntityComponentE::OnTransformChanged();
  TDualAreaDamageDealerCR* r = GetDualResource();
  if (activated && r && r->footprint != 0) UpdateFootprint();
}

void TDualAreaDamageDealerCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  // Has to be set before SetArmed, which acts only when armed and activated together change; with
  // activated still 0 the dealer would never join the scheduler.
  activated = 1;
  auto* owner = entity && entity->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(entity) : nullptr;
  ownerIsOoze = owner && owner->IsKindOf(kOozeTriggerClassId) ? 1 : 0;
  // The owner is dereferenced only when ownerIsOoze is 1, which already implies that it is not
  // null.
  SetArmed(!ownerIsOoze || owner->GetInsideCharacterCount() > 0);
}

void TDualAreaDamageDealerCE::LeaveWorld() {
  // Disarming comes while activated is still 1. With the flag cleared first, SetArmed would see no
  // change and leave the component scheduled and its multimedia playing.
  SetArmed(false);
  footprintNodes.cells.Empty();
  activated = 0;
  TLocalEntityComponentE::LeaveWorld();
}

void TDualAreaDamageDealerCE::SetArmed(bool wanted) {
  const bool before = armed && activated;
  armed = wanted ? 1 : 0;
  const bool after = armed && activated;
  // Acts on changes only, so a repeated message neither restarts the multimedia nor draws a new
  // countdown. The armed flag is stored even when this returns.
  if (before == after || !entity || !entity->manager) return;
  TKZEComponentScheduler& scheduler = entity->manager->GetComponentScheduler();
  if (after) {
    TDualAreaDamageDealerCR* r = GetDualResource();
    if (!r || entity->HasFlags(TKZEntity::kFlagLeaving)) return;
    // Time starts at arming, so the first tick does not count the period spent disarmed.
    lastTime = GetComponentWorldTime(this);
    scheduler.AddComponent(this);
    StartArmed();
    // A random part of the interval keeps dealers armed together from all passing on the same
    // tick: a draw of 0.25 with 0.1 s gives 25000 microseconds. The draw advances the simulation's
    // generator, so its place and number affect later draws.
    countdown = SecondsToMicroseconds(static_cast<double>(RandomUnit()) * r->interval);
  } else {
    StopArmed();
    // Armed can be 1 without the component being scheduled, when arming stopped at a missing
    // resource or a leaving entity; the flag prevents removing what was never added.
    if (flags & kFlagScheduled) {
      scheduler.RemoveComponent(this);
      flags &= static_cast<uint8_t>(~kFlagScheduled);
    }
  }
}

void TDualAreaDamageDealerCE::StartArmed() {
  TDualAreaDamageDealerCR* r = GetDualResource();
  TLocalEntity* owner = dualarea::LocalOwner(entity);
  if (!r || !owner) return;
  owner->SetCustomObjectDealer(this);
  if (r->footprint != 0) UpdateFootprint();
  if (TMultimediaE* played = GetOwnerMultimedia(owner)) played->Start(&r->multimedia, owner, 0);
}

// Undoes StartArmed. Without a resource the multimedia cannot be named and is left alone, but the
// owner's link is still cleared so that it no longer points to this component. The footprint cells
// stay until LeaveWorld or the next update.
void TDualAreaDamageDealerCE::StopArmed() {
  TDualAreaDamageDealerCR* r = GetDualResource();
  TLocalEntity* owner = dualarea::LocalOwner(entity);
  if (!owner) return;
  if (TMultimediaE* played = r ? GetOwnerMultimedia(owner) : nullptr) played->Stop(&r->multimedia, 0);
  owner->SetCustomObjectDealer(nullptr);
}

void TDualAreaDamageDealerCE::ScheduledTick(int64_t time) {
  TLocalEntityComponentE::ScheduledTick(time);
  const int64_t elapsed = time - lastTime;
  lastTime = time;
  TDualAreaDamageDealerCR* r = GetDualResource();
  if (!r) return;
  countdown -= elapsed;
  if (countdown <= 0) {
    // Adds one interval to the remainder instead of restarting, which keeps the average rate. With
    // 0.1 s, a countdown of 20000 and 50000 elapsed gives -30000, then 70000. After 350000 elapsed
    // it is still -230000, so the next tick passes again: late passes are made up one per tick.
    countdown += SecondsToMicroseconds(r->interval);
    // Damage can set off events that release this component; the reference keeps it alive so that
    // the flags can be read after the pass.
    TERef held(this);
    DamagePass();
    // When the pass disarmed the dealer, StopArmed has already stopped the multimedia, and driving
    // it on must not follow.
    if (!armed || !activated) return;
  }
  if (TMultimediaE* played = GetOwnerMultimedia(entity)) played->DriveByTime(&r->multimedia);
}

void TDualAreaDamageDealerCE::UpdateFootprint() {
  // Emptied before any test, so each early return leaves no cells instead of those of an old
  // position.
  footprintNodes.cells.Empty();
  TDualAreaDamageDealerCR* r = GetDualResource();
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  TPlacedVolume placed;
  if (!activated || !moves || dualarea::PlaceFootprint(r, entity, kFootprintGrowth, &placed) < 0) return;
  TKZNodeList nodes;
  const TKZNodeManager& grid = world->GetNodeManagerObject();
  if (placed.type == TDDCRVolume::kSphere) {
    grid.CollectNodesInRadius(placed.centre, placed.radius, &nodes, nullptr);
  } else {
    // A placed capsule is a start and a full segment, while the grid wants a centre and a half
    // segment: start (0, 0, 0) with segment (0, 0, 4) becomes centre (0, 0, 2) and half (0, 0, 2).
    const TEVector3 half = {placed.segment.x * 0.5f, placed.segment.y * 0.5f, placed.segment.z * 0.5f};
    const TEVector3 centre = {placed.start.x + half.x, placed.start.y + half.y, placed.start.z + half.z};
    grid.CollectNodesInCapsule(centre, half, placed.radius, &nodes);
  }
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TKZCellRef cell;
    // Nodes for which the move system gives no cell are left out.
    if (moves->GetCell(nodes[i], &cell)) footprintNodes.Add(cell);
  }
}

void TDualAreaDamageDealerCE::EncloseFootprint(TRESphere* sphere) {
  TPlacedVolume placed;
  // No growth here: the sphere encloses the volume itself, and the extra margin applies only to
  // the grid cells.
  if (!sphere || !activated || dualarea::PlaceFootprint(GetDualResource(), entity, 0.0f, &placed) < 0) return;
  if (placed.type == TDDCRVolume::kSphere) {
    SphereEnclose(sphere, TRESphere{placed.centre, placed.radius});
  } else {
    const TEVector3 half = {placed.segment.x * 0.5f, placed.segment.y * 0.5f, placed.segment.z * 0.5f};
    SphereEncloseCapsule(sphere, Capsule{{placed.start.x + half.x, placed.start.y + half.y, placed.start.z + half.z},
                                         half, placed.radius});
  }
}

int32_t TDualAreaDamageDealerCE::FindApproachPoint(const TEVector3& query, TEVector3* point, float* distance) {
  TEVector3 at;
  // GetApproachPoint answers -1 in this class, so this succeeds only for a derived dealer that
  // overrides it. On failure both outputs stay untouched, and either may be null.
  if (GetApproachPoint(query, &at) < 0) return -1;
  if (point) *point = at;
  if (distance) {
    const float dx = at.x - query.x, dy = at.y - query.y, dz = at.z - query.z;
    *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return 0;
}

void TDualAreaDamageDealerCE::AddHazardFootprint(TKZFootPrintSessionControler* session,
                                                 const TKZFootprintRequest& request) {
  TDualAreaDamageDealerCR* r = GetDualResource();
  const TDamageValues* damage = r ? r->GetFootprintDamage() : nullptr;
  TKZLocalEntity* mover = request.entity;
  if (!session || !damage || !activated || !mover || !mover->IsCharacter()) return;
  TLifeTrackerE* tracker =
      mover->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(mover)->GetOwnLifeTracker() : nullptr;
  // A mover without a life tracker cannot be tested for resistance and still gets the marks. The
  // inflict switches are not consulted, so a zone that deals nothing can still be a hazard.
  if (tracker && damage->IsFullyResistedBy(tracker->resists)) return;
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  const uint32_t state = services.stateFlags ? services.stateFlags(mover) : 0;
  if (state & kStateAvoidHazards)
    session->MarkFootprintNodes(footprintNodes, 0);
  else
    session->MarkFootprintNodesSecondary(footprintNodes, 0);
}

void TDualAreaDamageDealerCE::DealTo(TLocalEntity* target, TLifeTrackerE* tracker, const TDamageValues& values) {
  TDualAreaDamageDealerCR* settings = GetDualResource();
  // The prediction and its event come before ApplyDamage, so the owner's script hears of the
  // target before the blow lands.
  if (settings && settings->aboutToKillEvents && tracker->WouldKill(&values, entity))
    if (TLocalEntity* owner = dualarea::LocalOwner(entity)) owner->RaiseScriptEvent(kEventAboutToKill, target);
  const bool dealt = tracker->ApplyDamage(entity, &values, TDamageDealerCE::kDamageSourceKind, true);
  TDualAreaDamageDealerCR* r = GetDualResource();
  if (!r->sendMessageToOwner) return;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = this;
  message.code = TDamageDealerCE::kMessageDamaged;
  // The target travels as a raw pointer in an integer word; the reference DamagePass holds covers
  // it only during this call.
  message.words[2] = reinterpret_cast<intptr_t>(target);
  message.words[3] = dealt ? 1 : 0;
  entity->Notify(&message);
}

int32_t TDualAreaDamageDealerCE::DamagePass() {
  TDualAreaDamageDealerCR* r = GetDualResource();
  if (!r || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return 0;
  auto* owner = static_cast<TKZLocalEntity*>(entity);
  THookUpContext context;
  context.entity = owner;
  TPlacedVolume outerPlaced, innerPlaced;
  TEObjectList outer, inner;
  // An empty or failed outer volume ends the pass before the inner one is looked at, so the inner
  // zone relies on lying within the outer.
  if (PlaceVolume(&r->outerVolume, &r->hookUp, &context, &outerPlaced) < 0 ||
      CollectInVolume(outerPlaced, owner, nullptr, &outer) < 0 || outer.GetCount() == 0)
    return 0;
  if (PlaceVolume(&r->innerVolume, &r->hookUp, &context, &innerPlaced) < 0 ||
      CollectInVolume(innerPlaced, owner, nullptr, &inner) < 0)
    inner.SetCount(0);
  TERef held(owner);
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  int32_t reached = 0;
  const auto zone = [&](TEObjectList& list, const TDamageValues& perSecond, const TCEffectRList& effects,
                        uint8_t inflict, bool fromOuter) {
    TDamageValues values;
    // Scales a copy, leaving the resource's per-second values intact: 50 per second at an interval
    // of 0.1 s is 5 per pass.
    values.Assign(perSecond);
    values.Scale(r->interval);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      // Holds the target through its effects and damage, either of which may remove it from the
      // world.
      TERef item(list.GetItem(i));
      auto* target = item.As<TLocalEntity>();
      TLifeTrackerE* tracker = target ? target->GetOwnLifeTracker() : nullptr;
      if (!tracker) continue;
      // Effects reach characters even when the zone's inflict switch is off, and they are added
      // before the damage.
      if (target->IsCharacter() && services.addEffects) services.addEffects(target, &effects, entity);
      if (inflict) {
        DealTo(target, tracker, values);
        ++reached;
      }
      // The ring never hits an inner entity in the same pass.
      if (!fromOuter) outer.ClearEntry(target);
    }
  };
  if (inner.GetCount() > 0) zone(inner, r->innerDamage, r->innerEffects, r->inflictInner, false);
  // Closes the gaps left by the inner zone, so the count tested next covers only entities still
  // due for the ring.
  outer.RemoveNulls();
  if (outer.GetCount() > 0) zone(outer, r->outerDamage, r->outerEffects, r->inflictOuter, true);
  return reached;
}

void RegisterDualAreaDealerClasses() {
  RegisterObjectClass<TDualAreaDamageDealerCR>();
  RegisterObjectClass<TDualAreaDamageDealerCE>();
}
