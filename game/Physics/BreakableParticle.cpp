/*
 * Turns a settled physics fragment into an obstacle that can be attacked, and destroys it when its
 * life ends. While the piece stands, each update caches its centre and keeps a grid node and
 * footprint near it. The status bar, location and approach queries answer from that cache rather
 * than searching the grid themselves. Damage and destruction arrive as messages: a hit may push
 * the piece before the life tracker hears of it, while the destroy message bursts it and removes
 * it from the world. The resource half holds the attack task, the life settings and the destroy
 * effects, whose links are resolved and released along with its owner's.
 */
#include "game/Physics/BreakableParticle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/StatusBarRecord.h"
#include "game/Entity/Values/Damage.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"

namespace {

// Corner to corner length of the box: sides of 3, 4 and 12 give 13. Half of it is the footprint's
// radius, and 0.4 of it the attackers' reach.
float PieceDiagonal(const TREAABBox& box) {
  const float dx = box.maximum_.x - box.minimum_.x;
  const float dy = box.maximum_.y - box.minimum_.y;
  const float dz = box.maximum_.z - box.minimum_.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void TBreakableSimPhysicsParticleR::SerializeFields(TEStorageStream* stream) {
  TObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&task, this, 30);
  stream->SerializeEmbedded(&life, this, 31);
  stream->SerializeEmbedded(&destroyExplosion, this, 32);
  stream->SerializeEmbedded(&destroyEffect, this, 33);
  stream->SerializeEmbedded(&destroySound, this, 34);
}

void TBreakableSimPhysicsParticleR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Task", "Task for when object becomes breakable", &task);
  answer.Object("Life", "Life tracker information", &life);
  answer.Object("On Destroy Particle Explosion", "Data on the particle explosion to generate when object is destroyed",
                &destroyExplosion);
  answer.Object("On Destroy FX", "Data on the FX to generate when object is destroyed", &destroyEffect);
  answer.Object("On Destroy SFX", "SFX to play when the object is destroyed if the object becomes a breakable",
                &destroySound);
}

void TBreakableSimPhysicsParticleR::ResolveOwnLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  // Under another kind of manager, or without a system pack, the priority link stays as it was,
  // but the three destroy links below are still resolved.
  auto* game = dynamic_cast<TResourceManager*>(manager);
  if (TSystemResourcePack* pack = game ? game->GetSystemPack() : nullptr)
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  destroyExplosion.ResolveLinks(owner, manager, library);
  destroyEffect.effect.AttachById(owner, manager);
  destroySound.settings.AttachById(owner, manager);
}

void TBreakableSimPhysicsParticleR::ReleaseOwnLinks() {
  task.priorityLink.Resolve(nullptr);
  destroyExplosion.ReleaseLinks();
  destroyEffect.effect.Detach();
  destroySound.settings.Detach();
}

// With no asker the lock-out test is skipped. When the base class has an answer it wins, and
// `taskOffer` is left untouched.
int32_t TBreakableSimPhysicsParticleE::QueryComponentInteraction(const TInteractionQuery* query,
                                                                 InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  if (TSimPhysicsParticleE::QueryComponentInteraction(query, out) >= 0) return 0;
  TBreakableSimPhysicsParticleR* r = GetBreakableResource();
  if (!IsStanding() || !r) return -1;
  // Starts from a fresh offer so that nothing from an earlier answer carries over.
  taskOffer = TDamageTaskOffer{};
  taskOffer.kind = TDamageOE::kAttackTaskKind;
  taskOffer.prioritySet = r->task.priorityLink.GetSet();
  taskOffer.radius = r->task.spawnRadius;
  taskOffer.sweep = r->task.sweepEnabled;
  // The caller gets a pointer into this piece, not a copy: the next query rewrites it, and it
  // lasts no longer than the piece. It is set even when the answer below is -1, so the result must
  // be checked first.
  if (out) out->record = &taskOffer;
  return taskOffer.prioritySet ? 0 : -1;
}

int32_t TBreakableSimPhysicsParticleE::GetStatusBarInfo(StatusBarRecord* record, TEObject*) {
  TBreakableSimPhysicsParticleR* r = GetBreakableResource();
  if (record && r && IsStanding()) {
    const TEVector3& at = GetWorldTransform().position;
    const TEVector3& icon = r->task.iconPosition;
    // An offset from the entity's position, not a world place: centre height 2.0, position height
    // 1.5 and icon height 1.0 give 1.5. A moving piece leaves the record unchanged.
    record->barOffset = {worldCentre.x - at.x + icon.x, worldCentre.y - at.y + icon.y, worldCentre.z - at.z + icon.z};
  }
  return 0;
}

int32_t TBreakableSimPhysicsParticleE::GetCenterLocation(LocationRecord* out) {
  if (!out || !IsStanding()) return -1;
  out->entity = this;
  out->nodeX = restingNode.x;
  out->nodeZ = restingNode.z;
  out->nodeLayer = restingNode.layer;
  out->worldPosition = worldCentre;
  // The world centre stands in as the layer position, and remains so if there is no world to
  // convert it.
  out->layerPosition = worldCentre;
  if (TKZWorld* world = GetEntityWorld())
    world->GetNodeManagerObject().PlaneWorldToLocal(restingNode.layer, &out->layerPosition, worldCentre);
  return 0;
}

int32_t TBreakableSimPhysicsParticleE::CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) {
  TKZWorld* world = GetEntityWorld();
  if (!out || !world || !IsStanding() || !footprintPlaced || restingNode.layer == -1) return -1;
  TKZNodeList nodes;
  nodes.Add(restingNode);
  footprint.CollectNodes(&nodes, request.steps + 1);
  // The list may already hold other targets. Counting from here gives the request's weight to the
  // new ones alone, and lets the result tell whether this piece added any.
  const int32_t first = out->GetCount();
  AddNodesAsTargets(out, &world->GetNodeManagerObject(), nodes);
  for (int32_t i = first; i < out->GetCount(); ++i) out->points[i].weight = request.weight;
  return out->GetCount() > first ? 0 : -1;
}

int32_t TBreakableSimPhysicsParticleE::GetSurroundSettings(TSurroundSettings* out) {
  if (!out) return -1;
  // The minion settings' slot spacing; without the system pack, or when it
  // is not above 0 (it divides), 0.7 m.
  float spacing = 0.7f;
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  if (TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr) {
    const float stored = pack->GetMinionSettings().surroundSlotSpacing;
    // An infinite spacing would pass the test against 0 and then give no slots at all, hence the
    // finite check.
    if (std::isfinite(stored) && stored > 0.0f) spacing = stored;
  }
  // A diagonal of 2.5 m gives a reach of 1.0; at 0.7 m spacing that is 8.97, cut to 8 slots, with
  // a radius of 2.0. Below a diagonal of about 0.28 m, the same spacing leaves no slot.
  const float reach = 0.4f * PieceDiagonal(bounds);
  const float slots = reach / spacing * 6.2831855f;
  out->custom = 0;
  // Held to the integer range before truncation (NaN bounds give none).
  out->slots = slots >= 2147483520.0f ? INT32_MAX : slots > 0.0f ? static_cast<int32_t>(slots) : 0;
  out->radius = reach + 1.0f;
  return 0;
}

// A moving piece still answers 0 but adds nothing, so success does not mean the list has grown.
int32_t TBreakableSimPhysicsParticleE::ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds) {
  if (actor && !IsLockoutAllowedForWorld(actor, this)) return -1;
  if (kinds && IsStanding()) kinds->Add(TDamageOE::kAttackTaskKind);
  return 0;
}

// Null when the piece has no resource or one of another class. Callers must allow for it: the
// interaction is then refused, the bar is not placed, and a burst has no effects.
TBreakableSimPhysicsParticleR* TBreakableSimPhysicsParticleE::GetBreakableResource() const {
  return resource && resource->IsKindOf(TBreakableSimPhysicsParticleR::kClassId)
             ? static_cast<TBreakableSimPhysicsParticleR*>(resource)
             : nullptr;
}

void TBreakableSimPhysicsParticleE::Update(int64_t time, int64_t elapsed) {
  // The base update goes first because the footprint step reads the settled flag and the centre,
  // and should see this tick's values.
  TSimPhysicsParticleE::Update(time, elapsed);
  UpdateFootprint();
}

void TBreakableSimPhysicsParticleE::Activate(TKZWorld* world) {
  TSimPhysicsParticleE::Activate(world);
  footprint.owner = this;
  footprint.flags |= TOFootprint::kRegistered | TOFootprint::kOwnCells;
  footprint.Update();
}

void TBreakableSimPhysicsParticleE::Deactivate() {
  TSimPhysicsParticleE::Deactivate();
  if (footprint.IsRegistered()) footprint.Unregister();
  footprint.owner = nullptr;
  // Forces a new placement after the next activation, even if the piece settles within half a
  // metre of its old place.
  footprintPlaced = false;
  lifeTracker.ClearDeathState();
}

void TBreakableSimPhysicsParticleE::UpdateFootprint() {
  if (!IsStanding()) return;
  const TEVector3 c = GetWorldCentre();
  // Refreshed on every standing update, even when the footprint stays, so the bar and location
  // follow small shifts.
  worldCentre = c;
  const float dx = c.x - footprintPosition.x, dy = c.y - footprintPosition.y, dz = c.z - footprintPosition.z;
  // Compares squares: a shift of 0.5 m gives 0.25 and stays, 0.6 m gives 0.36 and moves. While no
  // node layer is known, the search is repeated at each update.
  if (footprintPlaced && restingNode.layer != -1 && dx * dx + dy * dy + dz * dz <= 0.25f) return;
  footprintPosition = c;
  footprintPlaced = true;
  const float half = PieceDiagonal(bounds) * 0.5f;
  if (TKZWorld* world = GetEntityWorld()) {
    TKZNodeSphereQuery query;
    ResetNodeSphereQuery(&query);
    query.point = c;
    query.radius = half;
    query.character = this;
    world->GetNodeManagerObject().FindNearestNode(query, &restingNode);
  }
  // Shape and place change in one batch: one node update.
  ++footprint.batchDepth;
  footprint.shapeRadius = half;
  footprint.shapeCollider = model ? model->GetColliderResource() : nullptr;
  --footprint.batchDepth;
  footprint.Update();
}

void TBreakableSimPhysicsParticleE::Notify(TENotifyMessage* message) {
  // The placed object's handling leaves the spawner on a kill.
  TSimPhysicsParticleE::Notify(message);
  if (!message) return;
  if (message->code == TLifeTrackerE::kMessageDamaged) {
    const auto* record = reinterpret_cast<const TDamageRecord*>(message->words[0]);
    if (record && record->sourceKind == 1) Push(message->sender, record);
  } else if (message->code == TLifeTrackerE::kMessageDestroy) {
    TERef self(this);  // leaving the world may drop the last reference
    BurstApart();
    // The life tracker is not passed the destroy message, as the burst has already taken the piece
    // out of the world.
    return;
  }
  lifeTracker.Notify(message);
}

void TBreakableSimPhysicsParticleE::Push(TEObject* sender, const TDamageRecord* record) {
  TPXCActor* actor = GetActor();
  // The second class test is what makes the cast to a local entity below valid.
  if (!actor || !sender || !sender->IsKindOf(TBreakableSimPhysicsParticleR::kAvatarClassId) ||
      !sender->IsKindOf(TKZLocalEntity::kClassId))
    return;
  const TEVector3 from = static_cast<TKZLocalEntity*>(sender)->GetWorldTransform().position;
  const TEVector3 centre = GetWorldCentre();
  TEVector3 direction = {centre.x - from.x, centre.y - from.y, centre.z - from.z};
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // If both centres coincide the direction stays zero, and so does the force, instead of dividing
  // by zero.
  if (length > 0.0f) direction = {direction.x / length, direction.y / length, direction.z / length};
  // Scaling by mass gives light and heavy pieces the same acceleration: 2 kg gets a force of 600,
  // 10 kg gets 3000.
  const float scale = actor->GetMass() * TBreakableSimPhysicsParticleR::kPushPerMass;
  const TEVector3 force = {direction.x * scale, direction.y * scale, direction.z * scale};
  const TEVector3& hit = record->hitOrigin;
  // An all-zero hit origin counts as no hit point. A force applied at a point can also turn the
  // piece.
  if (hit.x != 0.0f || hit.y != 0.0f || hit.z != 0.0f)
    actor->ApplyForceAtWorldPos(force, hit);
  else
    actor->ApplyForce(force);
}

// The caller must hold a reference across this call, as `Notify` does, since the removal may drop
// the last one.
void TBreakableSimPhysicsParticleE::BurstApart() {
  const TEVector3 centre = GetWorldCentre();
  TKZWorld* world = GetEntityWorld();
  if (TBreakableSimPhysicsParticleR* r = GetBreakableResource()) {
    PhysicsPose at;
    at.position = centre;
    PostParticleExplosion(world, explosionModel, at, &r->destroyExplosion, 1.0f);
    // Outside the contact effects' budget.
    if (view.Get() || (GetPresenceFlags() & 3u) == 2u) {
      TParticleEffectCommand command{&r->destroyEffect, {centre.x, centre.y, centre.z}};
      SendImageCommand(kCommandEffect, &command, static_cast<int32_t>(sizeof command));
    }
    if (TEResource* sound = r->destroySound.settings.GetTarget(); sound && world)
      PlaySoundSettingsAt(world, sound, centre);
  }
  // Removal comes last, since the explosion, effect and sound use the piece and its world. It
  // happens without a breakable resource too, and is skipped for a piece no longer active.
  if (world && IsActive()) world->GetEntityManager().GetRoot().RemoveEntity(this);
}

void CreateBreakableSimPhysicsParticle(TERef& out) { TECreateObject<TBreakableSimPhysicsParticleE>(out); }

void RegisterBreakableParticleClasses() {
  RegisterObjectClass<TBreakableSimPhysicsParticleR>();
  RegisterObjectClass<TBreakableSimPhysicsParticleE>();
}
