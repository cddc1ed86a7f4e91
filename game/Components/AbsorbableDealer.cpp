/*
 * Gives a dual-area damage dealer a pool of points that callers can drain, and tells them where to
 * stand while doing it. The resource holds the pool size, the task and two script triggers; the
 * component copies the size on entering the world and counts it down in Absorb. Each accepted
 * Absorb call fires one of the two triggers through the world's script manager and raises a
 * matching event on the entity. Approach points come from the placed volume, while approach nodes
 * come from the base class's footprint cells and are cached until the footprint is updated. Task
 * data is reached only through two hooks set from outside.
 */
#include "game/Components/AbsorbableDealer.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Both stay null until their setters run. Without the reader, interaction queries answer -1;
// without the resolver, the task's link steps are skipped and the rest of linking goes on.
TTaskInteractionReader gAbsorbTaskReader = nullptr;
TTaskLinkResolver gAbsorbTaskResolver = nullptr;

// The order is the trigger index: it sets the archive ids below and must agree with the indices
// passed to Fire.
constexpr const char* kAbsorbTriggerNames[2] = {"On Fully Absorbed", "On Partially Absorbed"};

// The point of the segment nearest to p.
TEVector3 NearestOnAbsorbSegment(const TEVector3& start, const TEVector3& segment, const TEVector3& p) {
  const float lengthSq = segment.x * segment.x + segment.y * segment.y + segment.z * segment.z;
  // A zero-length segment gives t = 0, its start point, instead of dividing by zero.
  float t = lengthSq > 0.0f
                ? ((p.x - start.x) * segment.x + (p.y - start.y) * segment.y + (p.z - start.z) * segment.z) / lengthSq
                : 0.0f;
  // Clamping keeps the result on the segment. With start (0,0,0), segment (4,0,0) and p (6,1,0), t
  // is 24/16 = 1.5, cut to 1, giving (4,0,0).
  t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  return {start.x + segment.x * t, start.y + segment.y * t, start.z + segment.z * t};
}

}  // namespace

VT_HOOK("SetTaskInteractionReader", gAbsorbTaskReader != nullptr)
VT_HOOK("SetTaskLinkResolver", gAbsorbTaskResolver != nullptr)

void SetTaskInteractionReader(TTaskInteractionReader reader) { gAbsorbTaskReader = reader; }
void SetTaskLinkResolver(TTaskLinkResolver resolver) { gAbsorbTaskResolver = resolver; }

// --- Script control -----------------------------------------------------------

TAbsorbableDamageDealerCRSC::TAbsorbableDamageDealerCRSC() {
  for (const char* name : kAbsorbTriggerNames) AddTrigger(name);
}

void TAbsorbableDamageDealerCRSC::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The triggers take ids 30 and 31, so reordering them would make existing data load into the
  // wrong one.
  for (int32_t i = 0; i < 2; ++i)
    if (TKZResourceScriptTrigger* trigger = GetTrigger(i)) stream->SerializeEmbedded(trigger, this, 30 + i);
}

// --- Resource -----------------------------------------------------------------

TAbsorbableDamageDealerCR::TAbsorbableDamageDealerCR() { CreateObjectByClassId(kTaskResourceClassId, task); }

void TAbsorbableDamageDealerCR::SerializeFields(TEStorageStream* stream) {
  TDualAreaDamageDealerCR::SerializeFields(stream);
  stream->SerializeFloatDefault(absorbPoints, 5.0f, 70);
  if (task) stream->SerializeEmbedded(task.Get(), this, 71);
  stream->SerializeEmbedded(&scripts, this, 72);
}

void TAbsorbableDamageDealerCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDualAreaDamageDealerCR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Absorb Points", "Defines how long minions take to absorb the component", kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(absorbPoints));
    } else {
      const float points = FloatFromPropertyWord(answer.Word());
      // Written so that NaN, which fails the comparison, also ends up as the minimum.
      absorbPoints = points >= kMinimumPoints ? points : kMinimumPoints;
    }
    answer.Answered();
  }
  if (task) answer.Object("Task", "Task for minions to use", task.Get());
  answer.Member("Scripts", "Control scripts", kPropertyTypeScripts, &scripts);
}

HRESULT TAbsorbableDamageDealerCR::CreateComponent(TERef& out) {
  out.Adopt(new TAbsorbableDamageDealerCE);
  return 0;
}

void TAbsorbableDamageDealerCR::GetTypeText(TEString& out) { out = "Absorbable Damage Dealer"; }

// The base result is returned, but the task and scripts are linked even when the base fails.
// Scripts bind only to an owner that is a local entity resource.
HRESULT TAbsorbableDamageDealerCR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TDualAreaDamageDealerCR::ResolveLinks(library, owner);
  if (task && gAbsorbTaskResolver) gAbsorbTaskResolver(task.Get(), library);
  if (owner && owner->IsKindOf(TKZLocalEntityResource::kClassId))
    scripts.Bind(&static_cast<TKZLocalEntityResource*>(owner)->helper.scripts);
  return result;
}

// Undoes ResolveLinks in reverse order; a null library passed to the resolver marks the release.
HRESULT TAbsorbableDamageDealerCR::ReleaseLinks() {
  scripts.Unbind();
  if (task && gAbsorbTaskResolver) gAbsorbTaskResolver(task.Get(), nullptr);
  return TDualAreaDamageDealerCR::ReleaseLinks();
}

// --- Component ----------------------------------------------------------------

TAbsorbableDamageDealerCR* TAbsorbableDamageDealerCE::GetAbsorbableResource() const {
  return resource && resource->IsKindOf(TAbsorbableDamageDealerCR::kClassId)
             ? static_cast<TAbsorbableDamageDealerCR*>(resource)
             : nullptr;
}

void TAbsorbableDamageDealerCE::EnterWorld() {
  // The pool is filled before the base enters the world, so whatever that step triggers already
  // sees the full amount.
  if (TAbsorbableDamageDealerCR* r = GetAbsorbableResource()) pointsLeft = r->absorbPoints;
  TDualAreaDamageDealerCE::EnterWorld();
}

int32_t TAbsorbableDamageDealerCE::QueryComponentInteraction(const TInteractionQuery*, InteractionMatch* out) {
  TAbsorbableDamageDealerCR* r = GetAbsorbableResource();
  if (!activated || !r || !r->task || !gAbsorbTaskReader) return -1;
  TAbsorbTaskInteraction read;
  if (gAbsorbTaskReader(r->task.Get(), &read) < 0 || !read.prioritySet) return -1;
  // Copied only once the read has succeeded, so a failed query leaves the previous record intact.
  // The caller gets a pointer into this component: it lasts no longer than the component, and the
  // next successful query overwrites it.
  interaction = read;
  interaction.kind = kInteractionKindAbsorb;
  if (out) out->record = &interaction;
  return 0;
}

int32_t TAbsorbableDamageDealerCE::GetAbsorbPointsLeft(float* out) {
  if (out) *out = pointsLeft;
  return 0;
}

int32_t TAbsorbableDamageDealerCE::Absorb(float amount, float* taken) {
  // The negated test turns away NaN as well as negative amounts; zero is accepted and still fires
  // a trigger.
  if (!(amount >= 0.0f)) return -1;
  // Never takes more than is left: with 2 points left, an amount of 5 takes 2 and the pool ends at
  // exactly 0.
  const float take = amount < pointsLeft ? amount : pointsLeft;
  pointsLeft -= take;
  if (taken) *taken = take;
  // Holds a reference so that the component outlives Disable and the scripts, which may drop the
  // last other one.
  TERef held(this);
  if (pointsLeft <= 0.0f) {
    Disable(this);
    Fire(TAbsorbableDamageDealerCRSC::kOnFullyAbsorbed, kEventFullyAbsorbed);
  } else {
    Fire(TAbsorbableDamageDealerCRSC::kOnPartiallyAbsorbed, kEventPartiallyAbsorbed);
  }
  return 0;
}

void TAbsorbableDamageDealerCE::Fire(int32_t which, int32_t event) {
  // Counted before the lookups, so it rises even when there is no script manager to run the
  // trigger.
  ++fired[which];
  TAbsorbableDamageDealerCR* r = GetAbsorbableResource();
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  TKZScriptManager* manager = world ? world->GetScriptManager() : nullptr;
  if (r && manager) {
    uint8_t result = 0;
    manager->ExecuteScriptList(r->scripts.GetTrigger(which), entity, nullptr, &result, nullptr);
  }
  if (entity && entity->IsKindOf(TLocalEntity::kClassId))
    static_cast<TLocalEntity*>(entity)->RaiseScriptEvent(event, nullptr);
}

int32_t TAbsorbableDamageDealerCE::GetApproachPoint(const TEVector3& from, TEVector3* out) {
  TAbsorbableDamageDealerCR* r = GetAbsorbableResource();
  if (!activated || !r || !out || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  // Only footprint settings 1 (inner) and 2 (outer) have a volume to approach; others answer -1.
  const TDDCRVolume* volume = r->footprint == 1 ? &r->innerVolume : r->footprint == 2 ? &r->outerVolume : nullptr;
  if (!volume) return -1;
  THookUpContext context;
  context.entity = static_cast<TKZLocalEntity*>(entity);
  TPlacedVolume placed;
  if (PlaceVolume(volume, &r->hookUp, &context, &placed) < 0) return -1;
  const TEVector3 axis = placed.type == TDDCRVolume::kSphere ? placed.centre
                                                              : NearestOnAbsorbSegment(placed.start, placed.segment, from);
  const float dx = from.x - axis.x, dy = from.y - axis.y, dz = from.z - axis.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A point already inside or on the surface is returned unchanged. This also keeps a zero
  // distance away from the division below.
  if (!(distance > placed.radius)) {
    *out = from;
  } else {
    // Scales the offset back to the surface: with radius 2 and a point 5 away, k is 0.4 and the
    // result lies 2 from the axis.
    const float k = placed.radius / distance;
    *out = {axis.x + dx * k, axis.y + dy * k, axis.z + dz * k};
  }
  return 0;
}

void TAbsorbableDamageDealerCE::UpdateFootprint() {
  // The cached ring derives from the footprint cells, so it must be dropped whenever they are
  // rebuilt.
  TDualAreaDamageDealerCE::UpdateFootprint();
  approachNodes.cells.Empty();
  approachCached = 0;
}

// Appends to the list without clearing it. Ring 0 is the ring one step outside the footprint, and
// ring 2 expands three steps.
int32_t TAbsorbableDamageDealerCE::GetApproachNodes(int32_t ring, TKZNodeList* out) {
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  if (!out || !moves || footprintNodes.GetCount() == 0 || ring < 0) return -1;
  const auto expand = [&](int32_t steps, TKZMoveNodeList* into) {
    std::vector<TKZCellRef> sources, ringCells;
    for (int32_t i = 0; i < footprintNodes.GetCount(); ++i) sources.push_back(footprintNodes.cells[i]);
    moves->ExpandCellsOuterRing(sources, steps, &ringCells);
    for (const TKZCellRef& cell : ringCells) into->Add(cell);
  };
  TKZMoveNodeList fresh;
  const TKZMoveNodeList* cells = &fresh;
  if (ring == 0) {
    if (!approachCached) {
      expand(1, &approachNodes);
      // Set even if the expansion found no cells, so an empty ring is not recomputed until the
      // next footprint update.
      approachCached = 1;
    }
    cells = &approachNodes;
  } else {
    // Wider rings are built afresh on each call and leave the cache alone.
    expand(ring + 1, &fresh);
  }
  if (cells->GetCount() == 0) return -1;
  for (int32_t i = 0; i < cells->GetCount(); ++i) out->Add(TKZMoveSystem::NodeOfCell(cells->cells[i]));
  return 0;
}

void RegisterAbsorbableDealerClasses() {
  RegisterObjectClass<TAbsorbableDamageDealerCRSC>();
  RegisterObjectClass<TAbsorbableDamageDealerCR>();
  RegisterObjectClass<TAbsorbableDamageDealerCE>();
}
