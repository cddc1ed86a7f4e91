/*
 * Runs bombs from resource settings through simulation to display. Activate loads the full fuse
 * and schedules the first Update, which then reschedules itself and either counts a lit fuse down
 * or searches for entities nearby. Pick-ups, trigger messages, proximity hits and chain reactions
 * all meet in LightFuse, which records who is responsible and sets the lit flag; a later Update
 * calls Detonate when the time runs out. Detonate deals the damage, takes the bomb out of the
 * world and may leave a temporary damage dealer behind. The remaining time and lit flag travel
 * from entity to view to image.
 */
#include "game/Items/Explosives.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Items/ItemReceivers.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPropertyTypeEmbedded = 0x400203;
constexpr uint32_t kPropertyTypeCustomObjectLink = 0x410801;
constexpr uint32_t kPropertyTypeTriggerType = 0x46bc9f;
// Notify turns the first of these into a direct lighting and the second into a chain lighting, so
// they follow different rules for the igniter and the remaining time.
constexpr uint32_t kMessageTrigger = 0x50001;
constexpr uint32_t kMessageDied = 0x70014;

// Shared by all bombs and tested before use in Detonate; the rest of the blast does not depend on
// it.
TExplosiveAreaDamageDealer g_areaDamageDealer = nullptr;

// Seconds (or milliseconds) held as floats into 64-bit integers: NaN is 0,
// values beyond the range saturate.
int64_t SaturatingInt64(double value) {
  // NaN is the one value unequal to itself. It must be caught first, since it would fail both
  // limit tests below and reach a cast that is undefined for it.
  if (!(value == value)) return 0;
  // This is 2 to the power 63, which a double holds exactly while the largest int64_t does not fit
  // one. Hence the >= below: a value equal to the limit is already out of range.
  constexpr double kLimit = 9.2233720368547748e18;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Answers a float property whose writes must go through a setter, so that its minimum is applied.
// Reads take the field directly. A request for another property ends at Declare and leaves the
// owner untouched.
void FloatRule(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
               void (TExplosiveIR::*set)(float), TExplosiveIR* owner) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    (owner->*set)(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

// State handed through the sphere query's untyped user pointer. It lives on the stack of Update
// for one search, and the filter is borrowed from the resource.
struct ProximitySearch {
  const TEntityFilter* filter;
  bool charactersOnly;
  bool found;
};

void OnProximityEntity(TKZLocalEntity* entity, void* user) {
  auto* search = static_cast<ProximitySearch*>(user);
  // One match is enough, so entities reported after it are passed over without running the filter
  // again.
  if (search->found || !entity) return;
  if (search->filter && !search->filter->Accepts(entity)) return;
  if (search->charactersOnly && !entity->IsCharacter()) return;
  search->found = true;
}

}  // namespace

void SetExplosiveAreaDamageDealer(TExplosiveAreaDamageDealer dealer) { g_areaDamageDealer = dealer; }
VT_HOOK("SetExplosiveAreaDamageDealer", g_areaDamageDealer != nullptr)

// --- Resource -----------------------------------------------------------------------------------

TExplosiveIR::TExplosiveIR() {
  footprint.mode = TOFootprintR::kModeCircle;
  // Empty, in exclude mode: every entity passes.
  proximityFilter.modeFlags |= TEntityFilter::kModeInvert;
  // The cache must be reset after the mode flag changes, so that no answer worked out under the
  // earlier mode survives.
  proximityFilter.ResetCache();
}

void TExplosiveIR::SerializeFields(TEStorageStream* stream) {
  TItemR::SerializeFields(stream);
  // The last argument is the stored field number, which ties data to members and must stay as it
  // is. The defaults equal the member initialisers in the class, so a missing field reads as a
  // newly built resource would have it; change both together.
  stream->SerializeFloatDefault(fuseTime, 5.0f, 40);
  stream->SerializeFloatDefault(damageRadius, 5.0f, 43);
  stream->SerializeEmbedded(&damageValues, this, 44);
  stream->SerializeFloatDefault(chainTriggerTime, 1.0f, 46);
  stream->SerializeFloatDefault(chainVariation, 0.7f, 47);
  stream->SerializeEmbedded(&fuseMultimedia, this, 48);
  stream->SerializeEmbedded(&detonationMultimedia, this, 49);
  stream->SerializeEmbedded(&life, this, 50);
  stream->SerializeByteDefault(canChain, 1, 51);
  stream->SerializeFloatDefault(damageDealerTtl, 5.0f, 52);
  stream->SerializeEmbedded(&damageDealer, this, 53);
  stream->SerializeEnumDefault(&triggerType, 4, kTriggerCarried, 54);
  stream->SerializeFloatDefault(proximityRadius, 4.0f, 55);
  stream->SerializeEmbedded(&proximityFilter, this, 56);
  stream->SerializeFloatDefault(proximityCheckDelay, 0.25f, 57);
  stream->SerializeByteDefault(proximityWhileCarried, 1, 58);
  stream->SerializeByteDefault(charactersOnly, 1, 59);
  stream->SerializeEmbedded(&footprint, this, 60);
  stream->SerializeByteDefault(footprintVersion, 0, 61);
  if (stream->GetMode() == kStorageModeRead) {
    proximityFilter.ResetCache();
    // The field's default is 0, so data without field 61 also lands here. Raising the version to 1
    // means that saving this resource again keeps whatever radius is set from then on.
    if (footprintVersion == 0) {
      // Older data: the bomb occupies a point.
      footprint.mode = TOFootprintR::kModeCircle;
      footprint.radius = 0.0f;
      footprintVersion = 1;
    }
  }
}

void TExplosiveIR::SetDamageDealerTtl(float value) {
  // Written so that NaN fails the comparison and yields the minimum: 0.2 and NaN both give 0.5,
  // while 3.0 stays 3.0. The two setters below work the same way with their own minimums.
  damageDealerTtl = value >= kMinDamageDealerTtl ? value : kMinDamageDealerTtl;
}

void TExplosiveIR::SetProximityRadius(float value) { proximityRadius = value >= 0.0f ? value : 0.0f; }

void TExplosiveIR::SetProximityCheckDelay(float value) {
  proximityCheckDelay = value >= kMinProximityCheckDelay ? value : kMinProximityCheckDelay;
}

void TExplosiveIR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Fuse time", "", &fuseTime);
  answer.Float("Damage radius", "", &damageRadius);
  answer.Member("Damage values", "", kPropertyTypeEmbedded, &damageValues);
  answer.Float("Chain Trigger Time (seconds)", "", &chainTriggerTime);
  answer.Float("Chain Variation (seconds)", "", &chainVariation);
  answer.Member("Fuse Multimedia", "", kPropertyTypeMultimedia, &fuseMultimedia);
  answer.Member("Detonation Multimedia", "", kPropertyTypeMultimedia, &detonationMultimedia);
  answer.Member("Life", "", kPropertyTypeEmbedded, &life);
  answer.Bool("Can have chain reaction", "", &canChain);
  // Goes through the setter, unlike the plain floats above, which are written straight to their
  // fields.
  FloatRule(answer, "Damage Dealer TTL (seconds)", "Time in seconds that a damage dealer lasts before vanishing",
            &damageDealerTtl, &TExplosiveIR::SetDamageDealerTtl, this);
  answer.Member("Damage Dealer", "Damage dealer to spawn when the bomb goes off", kPropertyTypeCustomObjectLink,
                &damageDealer);
  answer.Enum("Trigger Type", "Defines what causes the bomb to start counting down", kPropertyTypeTriggerType,
              &triggerType);
  FloatRule(answer, "Proximity Radius",
            "Radius to use for proximity checks when we have a proximity type trigger type", &proximityRadius,
            &TExplosiveIR::SetProximityRadius, this);
  answer.Member("Proximity Filter", "Filter that determines which entities can set us off in proximity mode",
                kPropertyTypeEmbedded, &proximityFilter);
  FloatRule(answer, "Proximity Check Delay", "Delay between checks for people in proximity of the bomb",
            &proximityCheckDelay, &TExplosiveIR::SetProximityCheckDelay, this);
  answer.Bool("Proximity While Carried", "Should we do proximity checks while being carried around?",
              &proximityWhileCarried);
  answer.Bool("Characters Only", "If true then we can only be set off by other characters", &charactersOnly);
  answer.Member("Footprint", "Definition of the explosive footprint", kPropertyTypeEmbedded, &footprint);
}

HRESULT TExplosiveIR::ResolveLinks() {
  const HRESULT result = TItemR::ResolveLinks();
  if (result < 0) return result;
  TELibrary* library = GetLibrary();
  // Without a library the manager is null, and the links below are given that null.
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  damageDealer.Attach(this, manager, nullptr);
  footprint.ResolveLinks(this, manager);
  // Resolving may follow edits to the filter, so its cached answer is dropped here too.
  proximityFilter.ResetCache();
  return result;
}

HRESULT TExplosiveIR::ReleaseLinks() {
  const HRESULT result = TItemR::ReleaseLinks();
  if (result < 0) return result;
  damageDealer.Detach();
  footprint.ReleaseLinks();
  return result;
}

HRESULT TExplosiveIR::CreateEntity(TERef& out) { return CreateItemObject<TExplosiveIE>(out); }

// --- View and image ---------------------------------------------------------------------------

void TExplosiveIV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TItemV::CopyFromEntity(refresh, entity);
  // The class check guards the casts below; for another kind of entity the view keeps its previous
  // values.
  if (!entity || !entity->IsKindOf(TExplosiveIE::kClassId)) return;
  remaining = static_cast<TExplosiveIE*>(entity)->remaining;
  lit = static_cast<TExplosiveIE*>(entity)->lit;
}

void TExplosiveIV::ApplyToImage(int32_t update, TKZImage* image) {
  TItemV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TExplosiveII::kClassId)) return;
  static_cast<TExplosiveII*>(image)->remaining = remaining;
  static_cast<TExplosiveII*>(image)->lit = lit;
}

void TExplosiveII::EnterScene(TKZScene* scene) {
  TItemI::EnterScene(scene);
  TItemR* res = GetItemResource();
  // Gives the image a full fuse to show until a view brings the entity's real remaining time.
  if (res && res->IsKindOf(TExplosiveIR::kClassId)) remaining = static_cast<TExplosiveIR*>(res)->fuseTime;
}

// --- Entity ------------------------------------------------------------------------------------

TExplosiveIE::TExplosiveIE() { flags |= kEntityFlagRegionChecked; }

TExplosiveIE::~TExplosiveIE() = default;

TExplosiveIR* TExplosiveIE::GetExplosiveResource() const {
  return resource && resource->IsKindOf(TExplosiveIR::kClassId) ? static_cast<TExplosiveIR*>(resource) : nullptr;
}

HRESULT TExplosiveIE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TItemE::BindResource(newResource);
  if (result < 0) return result;
  // The owner is set before the tracker is bound, and also when the resource is no explosive and
  // there is nothing to bind.
  lifeTracker.owner = this;
  if (TExplosiveIR* res = GetExplosiveResource()) lifeTracker.Bind(&res->life);
  return result;
}

// Resets the bomb for a new stay in the world. The order matters at the end: direct lighting does
// not set the remaining time, so the full fuse must be loaded and the lit flag cleared before an
// activation-triggered bomb is lit.
void TExplosiveIE::Activate(TKZWorld* world) {
  TItemE::Activate(world);
  TExplosiveIR* res = GetExplosiveResource();
  lit = 0;
  remaining = res ? res->fuseTime : 0.0f;
  // Starts the chain of updates; after this, Update schedules its own successor.
  ScheduleUpdate(GetEntityWorldTime());
  footprint.flags |= TExplosiveIFootprint::kEnabled;
  footprint.owner = this;
  footprint.Refresh();
  footprint.flags |= TExplosiveIFootprint::kKeepCells;
  UpdateFootprintShape();
  if (res) {
    multimediaObject.Start(&res->fuseMultimedia, this, 0);
    multimediaObject.Start(&res->detonationMultimedia, this, 0);
  }
  TKZScriptControl::Attach(world ? world->GetScriptManager() : nullptr, &lifeTracker.scriptControl, world);
  lifeTracker.lastAttackerName = TEString();
  // Drops whoever lit the bomb during an earlier activation, so that a new blast is not credited
  // to them.
  igniter.ReleaseRef();
  if (res && res->triggerType == kTriggerActivation) LightFuse(this, TFuseLighting::kDirect, nullptr);
}

void TExplosiveIE::Deactivate() {
  // The call names TLocalEntity, so it passes over TItemE: a step placed in TItemE::Deactivate
  // would not run for bombs. Leaving the spawner and the released state are handled here.
  TLocalEntity::Deactivate();
  multimediaObject.StopAll();
  LeaveSpawner();
  SetState(kItemReleased);
  if (TExplosiveIR* res = GetExplosiveResource()) {
    multimediaObject.Stop(&res->fuseMultimedia, 0);
    multimediaObject.Stop(&res->detonationMultimedia, 0);
  }
  lifeTracker.scriptControl.Detach();
  footprint.Disable();
  igniter.ReleaseRef();
}

void TExplosiveIE::Notify(TENotifyMessage* message) {
  TItemE::Notify(message);
  if (!message) return;
  // Only a character can be credited. For another sender this is null, which clears the igniter on
  // a direct trigger but leaves a known one in place on a chain lighting.
  TKZEntity* sender = message->sender && message->sender->IsKindOf(TKZEntity::kClassId) &&
                              static_cast<TKZEntity*>(message->sender)->IsCharacter()
                          ? static_cast<TKZEntity*>(message->sender)
                          : nullptr;
  if (static_cast<uint32_t>(message->code) == kMessageTrigger)
    LightFuse(this, TFuseLighting::kDirect, sender);
  else if (message->code == kMessageGroundChanged)
    footprint.Refresh();
  else if (static_cast<uint32_t>(message->code) == kMessageDied)
    LightFuse(this, TFuseLighting::kChain, sender);
  lifeTracker.Notify(message);
}

void TExplosiveIE::Update(int64_t time, int64_t elapsed) {
  TItemE::Update(time, elapsed);
  TExplosiveIR* res = GetExplosiveResource();
  // Returning here also skips the ScheduleUpdate at the end, so an inactive bomb does not keep
  // itself updating.
  if (!res || !IsActive()) return;
  // Elapsed time is in microseconds: 250000 becomes 0.25 seconds.
  const float dt = static_cast<float>(static_cast<uint32_t>(elapsed) * 0.000001);
  if (lit) {
    ReportStatusToAllPlayers(2, 0);
    // Held at zero, so the progress and the status bar never see a negative time.
    remaining = std::max(0.0f, remaining - dt);
    TKZWorld* world = GetEntityWorld();
    const bool editing = world && (world->GetFlags() & TKZWorld::kFlagPassive);
    // In a passive world the bomb stays at zero without going off, and its fuse effects keep being
    // driven.
    if (remaining > 0.0f || editing) {
      // Position and length in milliseconds. With a fuse of 5.0 and 3.5 seconds left this is 1500
      // of 5000; a chain lighting that leaves 1.0 second jumps straight to 4000.
      multimediaObject.DriveByProgress(&res->fuseMultimedia,
                                           SaturatingInt64((static_cast<double>(res->fuseTime) - remaining) * 1000.0),
                                           SaturatingInt64(static_cast<double>(res->fuseTime) * 1000.0), 0);
      multimediaObject.DriveByTime(&res->fuseMultimedia);
    } else {
      TERef keep(this);  // the detonation takes the bomb out of the world
      Detonate(this);
      return;
    }
    QueueViewUpdate(this);
  } else if ((res->triggerType == kTriggerProximity || res->triggerType == kTriggerProximityOrCarried) &&
             (!carried || res->proximityWhileCarried)) {
    // The timer starts at zero, so the first update with any elapsed time already searches; later
    // searches wait for the configured delay.
    proximityTimer -= dt;
    if (proximityTimer < 0.0f) {
      proximityTimer = res->proximityCheckDelay;
      ++proximityChecks;
      ProximitySearch search = {&res->proximityFilter, res->charactersOnly != 0, false};
      if (manager) {
        TKZEntityQuery query;
        // Without this the bomb could find itself at the centre of its own sphere.
        query.excluded = this;
        query.callback = &OnProximityEntity;
        query.user = &search;
        manager->CollectEntitiesInSphere(GetWorldTransform().position, res->proximityRadius, query, nullptr);
      }
      // The fuse starts here, but the countdown begins with the next update, because this branch
      // runs only while unlit. No igniter is passed, so a proximity blast has no one credited.
      if (search.found) LightFuse(this, TFuseLighting::kDirect, nullptr);
    }
  }
  ScheduleUpdate(time);
}

void TExplosiveIE::MarkSuspended() {
  TItemE::MarkSuspended();
  flags |= kEntityFlagSuspended;
  // The flag is tested first so that a repeated call does not refresh the footprint again.
  // ClearSuspended mirrors this.
  if (footprint.Has(TExplosiveIFootprint::kActive)) {
    footprint.flags &= static_cast<uint8_t>(~TExplosiveIFootprint::kActive);
    footprint.Refresh();
  }
}

void TExplosiveIE::ClearSuspended() {
  TItemE::ClearSuspended();
  flags &= ~kEntityFlagSuspended;
  if (!footprint.Has(TExplosiveIFootprint::kActive)) {
    footprint.flags |= TExplosiveIFootprint::kActive;
    footprint.Refresh();
  }
}

void TExplosiveIE::OnTransformChanged() {
  TItemE::OnTransformChanged();
  // A carried bomb covers no ground, so its moves need no refresh; PlaceInWorld catches up when it
  // is put down.
  if (!carried) footprint.Refresh();
}

TREModelResource* TExplosiveIE::GetCollisionModel(int32_t) {
  TItemR* res = GetItemResource();
  // The qualified call picks TItemR's own GetModel whatever a derived resource overrides. The
  // index is ignored, as there is one model.
  return res ? res->TItemR::GetModel() : nullptr;
}

int32_t TExplosiveIE::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  return VisitCustomCollisionParts(this, callback, frame, user);
}

void TExplosiveIE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest&) {
  if (session && !carried) session->MarkFootprintNodes(footprint.cells, 0);
}

int32_t TExplosiveIE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (!IsLockoutAllowedForWorld(asking, this)) return -1;
  TItemR* res = GetItemResource();
  // The record is a member rewritten by each successful query, and the caller receives a pointer
  // to it. It is valid only while the bomb exists, and its contents last until the next query.
  interaction.kind = kInteractionBomb;
  interaction.prioritySet = res ? res->task.priorityLink.GetSet() : nullptr;
  interaction.spawnRadius = res ? res->task.spawnRadius : 0.0f;
  interaction.sweepEnabled = res ? res->task.sweepEnabled : 0;
  if (out) out->record = &interaction;
  return 0;
}

int32_t TExplosiveIE::ListInteractions(TEIntList* list) {
  if (!list || !IsLockoutAllowedForWorld(nullptr, this)) return -1;
  list->Add(kInteractionBomb);
  return 0;
}

bool TExplosiveIE::CanBeTargetedBy(const DamageQuery* query) {
  if (lit || carried) return false;
  TExplosiveIR* res = GetExplosiveResource();
  // Without a query there is no damage to compare, so an idle bomb lying in the world counts as a
  // target.
  if (query && !query->ignoreImmunity && res && query->damage.IsFullyResistedBy(res->life.resists)) return false;
  return true;
}

int32_t TExplosiveIE::GetStatusBarInfo(StatusBarRecord* record, TEObject* player) {
  const int32_t answer = TLocalEntity::GetStatusBarInfo(record, player);
  // An answer other than 0 from the base class is final, and the fuse is then not shown.
  if (answer != 0 || !record) return answer;
  TExplosiveIR* res = GetExplosiveResource();
  record->style = lit ? 1 : 0;
  record->value = 1;  // shown
  // The bar shows the fuse instead of life: 1.25 seconds left of 5.0 gives 0.25. A fuse time of
  // zero gives an empty bar and avoids the division.
  record->lifeFraction = res && res->fuseTime > 0.0f ? remaining / res->fuseTime : 0.0f;
  return 1;
}

// The blast belongs to the player of whoever lit the bomb, so there is no owner until an igniter
// is recorded, nor when that igniter has no player.
TEObject* TExplosiveIE::GetOwningPlayer() {
  TKZEntity* who = igniter.As<TKZEntity>();
  if (who && who->IsKindOf(TLocalEntity::kClassId))
    if (TEObject* player = static_cast<TLocalEntity*>(who)->GetOwningPlayer()) return player;
  return nullptr;
}

void TExplosiveIE::PlaceInWorld() {
  TItemE::PlaceInWorld();
  // Cleared before the refresh and after the base call, so the cells are worked out for a bomb
  // that lies on the ground.
  carried = 0;
  footprint.Refresh();
}

int32_t TExplosiveIE::GetFootprintNodes(TKZNodeList* list, const TEMatrix4x4* pose) {
  if (!pose) return footprint.AppendNodes(list, 0);
  TEQuaternion rotation;
  QuaternionFromMatrix(&rotation, *pose);
  // The translation sits in the fourth row of the pose.
  const TEVector3 position = {pose->m[3][0], pose->m[3][1], pose->m[3][2]};
  footprint.CollectFootprintNodes(position, rotation, list);
  return 0;
}

// Without an explosive resource the shape is null and the radius zero. Values are compared exactly
// because the aim is to notice a changed setting; an unchanged footprint is not marked dirty.
void TExplosiveIE::UpdateFootprintShape() {
  TExplosiveIR* res = GetExplosiveResource();
  TREColliderResource* shape = nullptr;
  float radius = 0.0f;
  if (res) res->footprint.GetShape(res->TItemR::GetModel(), &shape, &radius);
  footprint.BeginUpdate();
  if (footprint.radius != radius) {
    footprint.radius = radius;
    footprint.flags |= TExplosiveIFootprint::kDirty;
  }
  if (footprint.shape != shape) {
    footprint.shape = shape;
    footprint.flags |= TExplosiveIFootprint::kDirty;
  }
  footprint.EndUpdate();
}

// --- Lighting and detonation ---------------------------------------------------------------------

void LightFuse(TExplosiveIE* bomb, TFuseLighting kind, TKZEntity* igniter) {
  if (!bomb) return;
  TExplosiveIR* res = bomb->GetExplosiveResource();
  // A direct lighting replaces the igniter, even with null and even when the bomb is already lit.
  // A chain reaction fills it in only when empty, so the first one responsible keeps the credit.
  // This happens before the canChain test, so a bomb that refuses the chain still remembers who
  // struck it.
  if (kind == TFuseLighting::kDirect)
    bomb->igniter = igniter;
  else if (!bomb->igniter.Get() && igniter)
    bomb->igniter = igniter;
  if (!res || (kind == TFuseLighting::kChain && !res->canChain)) return;
  const float r = RandomUnit();
  // The times come from packs: the fuse stays finite and not negative.
  float chainTime = res->chainTriggerTime + (2.0f * r - 0.5f) * res->chainVariation;
  // The negated test also catches NaN, which a plain "less than zero" would let through.
  if (!(chainTime >= 0.0f)) chainTime = 0.0f;
  if (chainTime > std::numeric_limits<float>::max()) chainTime = std::numeric_limits<float>::max();
  if (bomb->lit) {
    // A chain reaction can shorten a burning fuse but never lengthen it: 3.0 seconds left and a
    // chain time of 1.7 gives 1.7, while 0.5 left stays 0.5.
    if (kind == TFuseLighting::kChain) bomb->remaining = std::min(bomb->remaining, chainTime);
    return;
  }
  bomb->lit = 1;
  // A direct lighting leaves the remaining time alone, so it burns the full fuse loaded by
  // Activate.
  if (kind == TFuseLighting::kChain) bomb->remaining = chainTime;
  bomb->SendImageCommand(TExplosiveIE::kImageCommandLit, nullptr, 0);
}

void OnCarried(TExplosiveIE* bomb, TKZEntity* carrier) {
  if (!bomb) return;
  TExplosiveIR* res = bomb->GetExplosiveResource();
  // The lit test protects the credit: a direct lighting would otherwise make the new carrier the
  // igniter of a bomb that is already burning.
  if (!bomb->lit && res && (res->triggerType == kTriggerCarried || res->triggerType == kTriggerProximityOrCarried))
    LightFuse(bomb, TFuseLighting::kDirect, carrier);
  bomb->carried = 1;
}

// Carries out the blast. The caller must hold a reference, as Update does, because the bomb is
// used after it has been removed from the world. Without an explosive resource it is still removed
// and its life set to zero, but there is no damage and no after-effect.
void Detonate(TExplosiveIE* bomb) {
  if (!bomb) return;
  TExplosiveIR* res = bomb->GetExplosiveResource();
  TKZWorld* world = bomb->GetEntityWorld();
  // Position and node are copied before the removal, since the ambient effect and the damage
  // dealer need them afterwards.
  const TEVector3 position = bomb->GetWorldTransform().position;
  const TKZNode node = bomb->GetNode();
  bomb->LeaveSpawner();

  TDamageEvent event;
  event.source = bomb->igniter.Get();
  event.hitPoint = position;
  if (res) event.damage = res->damageValues;
  if (res && g_areaDamageDealer) {
    const TRESphere sphere = {position, res->damageRadius};
    g_areaDamageDealer(world, &sphere, &event);
  }

  const TItemContainerServices& items = GetItemContainerServices();
  // A carried bomb leaves through its carrier's container; otherwise, or when that service is not
  // installed, it is removed from the entity manager directly.
  if (bomb->carried && bomb->carrier && items.removeItem)
    items.removeItem(bomb->carrier, bomb);
  else if (bomb->manager)
    bomb->manager->GetRoot().RemoveEntity(bomb);

  bomb->SendImageCommand(TExplosiveIE::kImageCommandDetonated, nullptr, 0);
  if (res) {
    bomb->multimediaObject.Fire(&res->detonationMultimedia);
    bomb->multimediaObject.Stop(&res->fuseMultimedia, 0);
  }
  bomb->lifeTracker.life = 0.0f;
  if (!res) return;

  const TDamageValues& values = res->damageValues;
  // The sum must exceed 5.0: fire 2, physical 2 and siege 1 send nothing, while siege 1.5 does.
  // Other channels do not count.
  if (values.channels[kChannelFire] + values.channels[kChannelPhysical] + values.channels[kChannelSiege] > 5.0f)
    SendAmbientEffect(bomb, TAmbientEffectRequest::AtPosition(TAmbientEffectRequest::kKindAtPosition, position.x,
                                                               position.z));

  // Uses the target already cached by the link and falls back to a lookup otherwise. The kind
  // check below must pass before the cast, whichever way the resource was found.
  TEResource* dealer = res->damageDealer.GetCachedTarget() ? res->damageDealer.GetResource()
                                                            : res->damageDealer.FindResource();
  if (!dealer || !dealer->IsKindOf(TKZEntityResource::kClassId) || !world) return;
  TERef spawned;
  if (static_cast<TKZEntityResource*>(dealer)->SpawnEntity(spawned) < 0) return;
  auto* entity = spawned.As<TLocalEntity>();
  if (!entity) return;
  // Seconds become microseconds, passed as low and high 32-bit halves. 5.0 seconds is 5000000 with
  // a high half of 0; 5000 seconds is 5000000000, split into 705032704 and 1.
  const int64_t lifetime = SaturatingInt64(static_cast<double>(res->damageDealerTtl) * 1000000.0);
  entity->AddSelfDestructComponent(static_cast<int32_t>(lifetime & 0xFFFFFFFF), static_cast<int32_t>(lifetime >> 32));
  world->GetEntityManager().GetRoot().AddEntity(entity);
  entity->SetNode(node);
  TEVector3 at = position;
  float height = 0.0f;
  // The dealer stands at the ground height of the node; if that cannot be read, it keeps the
  // height at which the bomb went off.
  if (world->GetNodeManagerObject().GetNodeHeight(node, &height) >= 0) at.y = height;
  entity->SetLayerPosition(at);
}
