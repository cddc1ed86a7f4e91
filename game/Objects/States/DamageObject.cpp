/*
 * Implements objects that can be damaged, destroyed, attacked as a task, attached to, and pulled
 * into a vacuum gun. The resource holds the settings; BindResource and Activate connect the
 * entity's life, attach and impact trackers to them. Notify receives hits and life changes, and
 * passes them to the vacuum-gun check, the damaged or destroyed handling and then the life
 * tracker. Update drives regeneration, attached children, the pull and the refill of the impact
 * buffer. Hits reach the image as commands, which start a short shake that is added to the
 * position only while drawing.
 */
#include "game/Objects/States/DamageObject.h"

#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/ELink.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPushableObjectClassId = 0x463047;  // TPushableOE

TSystemResourcePack* DamageSystemPack(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  return game ? game->GetSystemPack() : nullptr;
}

// Command 8195's data: the world's time (64 bits), then the hit
// direction's three floats, unpadded.
constexpr int32_t kHitCommandSize = 20;

// A zero vector, or one with a NaN, gives zero instead of a division by zero.
TEVector3 Normalised(const TEVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

// Scales the random integer by 2^-31; the division is done in double, so the integer's low bits
// are lost only in the final conversion to float.
float Uniform() { return static_cast<float>(static_cast<double>(RandomInt()) * (1.0 / 2147483648.0)); }

}  // namespace

// Keeps the horizontal part and does not normalise it: (3, 5, 4) gives (3, 0, 4). A purely
// vertical or missing direction falls back to the x axis, so a hit always has a direction to shake
// along.
TEVector3 DamageHitDirection(const TEVector3& hit) {
  const TEVector3 flat = {hit.x, 0.0f, hit.z};
  if (flat.x == 0.0f && flat.z == 0.0f) return {1.0f, 0.0f, 0.0f};
  return flat;
}

// --- Vacuum-gun settings ---------------------------------------------------------------

void TDOVaccumGunSupportR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(enabled, 0, 40);
  stream->SerializeEmbedded(&disintegrateMedia, this, 41);
  stream->SerializeEmbedded(&suctionMedia, this, 42);
  stream->SerializeEmbedded(&impactBuffer, this, 43);
}

void TDOVaccumGunSupportR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Enabled", "If enabled then the entity can be sucked into a vacuum gun.", &enabled);
  answer.Member("Disintegrate Multimedia",
                "The multimedia that will be displayed when the prop is disintagrated by a vacuum gun.",
                kPropertyTypeMultimedia, &disintegrateMedia);
  answer.Member("Suction Multimedia",
                "The multimedia that will be displayed while the prop is bein sucked into a vacuum gun.",
                kPropertyTypeMultimedia, &suctionMedia);
  answer.Member("Vacuum Gun Impact Buffer",
                "All sorts of properties that define how to handle impacts from projectiles from a vacuum gun.",
                kPropertyTypeObject, &impactBuffer);
}

// --- Resource ----------------------------------------------------------------------------

void TDamageOR::SerializeFields(TEStorageStream* stream) {
  TStateOR::SerializeFields(stream);
  stream->SerializeEmbedded(&life, this, 200);
  stream->SerializeEmbedded(&task, this, 201);
  stream->SerializeEmbedded(&damagedMedia, this, 202);
  stream->SerializeEmbedded(&destroyedMedia, this, 203);
  stream->SerializeByteDefault(footprintAfterDeath, 0, 204);
  stream->SerializeByteDefault(boltable, 0, 205);
  stream->SerializeEmbedded(&attachPoints, this, 206);
  stream->SerializeByteDefault(kickIdleMinions, 0, 207);
  // This flag defaults to 1, unlike its neighbours. A value equal to the default is left out of
  // the stream, so changing the default would change what existing data without the field means.
  stream->SerializeByteDefault(boltableByMinions, 1, 208);
  stream->SerializeByteDefault(targetableByGuardingGreens, 0, 209);
  stream->SerializeEmbedded(&vacuumGun, this, 210);
  stream->SerializeByteDefault(suppressSuccessiveReduction, 0, 211);
}

void TDamageOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TStateOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Defenses (Life)", "", kPropertyTypeObject, &life);
  answer.Member("Task", "", kPropertyTypeObject, &task);
  answer.Member("Damaged Media", "", kPropertyTypeMultimedia, &damagedMedia);
  answer.Member("Destroyed Media", "", kPropertyTypeMultimedia, &destroyedMedia);
  answer.Bool("Enable Footprint After Death",
              "If set to true then the footprint will remain enabled even after death.", &footprintAfterDeath);
  answer.Bool("Boltable", "Can be targeted by Bolt attacks that have Attack Boltable Inanimate set to true",
              &boltable);
  answer.Bool("Kick Idle Minions From Attack Task",
              "Should idle minions be kicked from the attack task (use this if the object is only reachable by reds "
              "and/or greens)",
              &kickIdleMinions);
  answer.Bool("Boltable By Minions",
              "If 'Boltable' is true, then setting this to false means only non-minions can bolt the object",
              &boltableByMinions);
  answer.Bool("Targetable By Guarding Greens", "Can the object be targeted by green minions on guard flags",
              &targetableByGuardingGreens);
  answer.Member("Vacuum Gun Support",
                "All sorts of properties that will enable a vacuum gun to suck up the damage object.",
                kPropertyTypeObject, &vacuumGun);
  answer.Bool("HACK: Suppress Successive Damage Reduction On Hit",
              "If true then the character that hits this entity will not receive a successive damage reduction "
              "because of it.",
              &suppressSuccessiveReduction);
}

int32_t TDamageOR::ValidateAttachPoints() {
  return attachPoints.Validate(GetName().CStr(), GetModel());
}

void TDamageOR::Notify(TENotifyMessage* message) {
  TStateOR::Notify(message);
  // A link's change (0x10001) or its target's (0x20001).
  if (message && (message->code == TEResourceLink::kChangedCode || message->code == 0x20001))
    ValidateAttachPoints();
}

HRESULT TDamageOR::ResolveLinks() {
  const HRESULT result = TStateOR::ResolveLinks();
  // A failure of the base class ends here, before the priority link and the life settings are
  // touched.
  if (result < 0) return result;
  if (TSystemResourcePack* pack = DamageSystemPack(this))
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  // Invalid attach points make the whole resource fail to resolve. Notify runs the same check
  // after a link change but ignores the result.
  if (ValidateAttachPoints() < 0) return E_FAIL;
  life.AttachToResource(this);
  return result;
}

HRESULT TDamageOR::ReleaseLinks() {
  // Unhooked before the base class releases its links, so the task no longer refers to the
  // priority table in the system pack.
  task.priorityLink.Resolve(nullptr);
  return TStateOR::ReleaseLinks();
}

HRESULT TDamageOR::CreateEntity(TERef& out) {
  TECreateObject<TDamageOE>(out);
  return out ? S_OK : E_FAIL;
}

void TDamageOR::CreatePreviewData(TERef& out) { TECreateObject<TDamageORPD>(out); }

// --- Entity ------------------------------------------------------------------------------

TDamageOE::TDamageOE() {
  customTargetPriorities.Init();
  footprint.flags |= TOFootprint::kOwnCells;
  // Area regions see damage objects enter and leave.
  flags |= kEntityFlagRegionChecked;
}

TDamageOE::~TDamageOE() {
  attachTracker.Unbind();
  // The script control is detached only while it has a script manager; after Deactivate has
  // detached it, the destructor should find nothing left to do.
  if (lifeTracker.scriptControl.GetScriptManager()) lifeTracker.scriptControl.Detach();
}

bool TDOEAttachTrackerParentE::IsHostAlive() { return object && object->IsAlive(); }
TKZEntity* TDOEAttachTrackerParentE::GetHost() { return object; }

TDamageOR* TDamageOE::GetDamageResource() const {
  // Other members rely on null here to mean that no damage resource is bound, and skip their
  // resource-dependent part.
  return resource && resource->IsKindOf(TDamageOR::kClassId) ? static_cast<TDamageOR*>(resource) : nullptr;
}

uint32_t TDamageOE::GetResourceClassId() { return TDamageOR::kClassId; }

void TDamageOE::SerializeFields(TEStorageStream* stream) {
  TStateOE::SerializeFields(stream);
  stream->SerializeEmbedded(&lifeTracker, this, 61);
  stream->SerializeEmbedded(&attachTracker, this, 62);
}

void TDamageOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TStateOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Life", "", kPropertyTypeObject, &lifeTracker);
}

void TDamageOE::CreateView(TERef& out) { TECreateObject<TDamageOV>(out); }

bool TDamageOE::IsTargetableByGuardingGreens() const {
  const TDamageOR* r = GetDamageResource();
  return r && r->targetableByGuardingGreens != 0;
}

HRESULT TDamageOE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TStateOE::BindResource(newResource);
  if (result < 0) return result;
  // The owner is set even when the bound resource is of another kind; the life settings and the
  // bolt flags need a damage resource.
  lifeTracker.owner = this;
  if (TDamageOR* r = GetDamageResource()) {
    lifeTracker.Bind(&r->life);
    // The entity gets its own copies, so a later change of the resource's flags does not reach it
    // until it is bound again.
    boltable = r->boltable;
    boltableByMinions = r->boltableByMinions;
  }
  return result;
}

void TDamageOE::Activate(TKZWorld* world) {
  TStateOE::Activate(world);
  // The world passed in takes precedence, and the entity's own is the fallback; with neither, the
  // script controls are attached with a null manager.
  TKZWorld* in = world ? world : GetEntityWorld();
  TKZScriptControl::Attach(in ? in->GetScriptManager() : nullptr, &lifeTracker.scriptControl, in);
  lifeTracker.lastAttackerName = TEString();
  TDamageOR* r = GetDamageResource();
  impactBuffer.settings = r ? &r->vacuumGun.impactBuffer : nullptr;
  // The impact buffer starts full. Suction hits drain it in CheckVacuumGun and Update refills it.
  impactBuffer.points = r ? r->vacuumGun.impactBuffer.maxHitPoints : 0.0f;
  PlaceAttachTracker(true);
  TKZScriptControl::Attach(in ? in->GetScriptManager() : nullptr, &attachTracker.scriptControl, in);
}

// Builds the world matrix from the current transform. Activate binds the attach points with it
// once; Update then passes false each tick so that attached children follow the object. The matrix
// lives on this stack frame and is handed over by pointer.
void TDamageOE::PlaceAttachTracker(bool bind) {
  TDamageOR* r = GetDamageResource();
  if (!r) return;
  const TKZTransform& at = GetWorldTransform();
  TEMatrix4x4 world4;
  MatrixFromQuaternionTranslation(at.rotation, at.position, &world4);
  TAttachPlacement placement;
  placement.model = r->GetModel();
  placement.world = &world4;
  if (bind)
    attachTracker.Bind(this, &r->attachPoints, &placement);
  else
    attachTracker.UpdateAttachedTransforms(&placement);
}

void TDamageOE::ReleaseAttachedChildren() {
  // The 64-bit lockout travels as two 32-bit arguments, the low half first.
  attachTracker.ForEachAttachPoint(254, nullptr, static_cast<uint32_t>(kReleaseLockout),
                                   static_cast<int32_t>(kReleaseLockout >> 32));
}

void TDamageOE::Deactivate() {
  // Children are let go and the pull is ended while the object is still in the world; the base
  // class deactivates last.
  attachTracker.Unbind();
  // The pull holds the object; leaving the world ends it.
  suctionMover.Reset();
  if (lifeTracker.scriptControl.GetScriptManager()) lifeTracker.scriptControl.Detach();
  lifeTracker.ClearDeathState();
  TStateOE::Deactivate();
}

void TDamageOE::Notify(TENotifyMessage* message) {
  TStateOE::Notify(message);
  if (!message) return;
  switch (message->code) {
    case TLifeTrackerE::kMessageAreaDamage: {
      const auto* area = reinterpret_cast<const TAreaDamageRecord*>(message->words[0]);
      // The gun check comes before the life tracker sees the same message below, so a pull can
      // begin before the hit's damage is handled.
      if (area) CheckVacuumGun(area->source, area->creator);
      break;
    }
    case TLifeTrackerE::kMessageProjectileHit: {
      const auto* hit = reinterpret_cast<const TProjectileHitRecord*>(message->words[0]);
      if (hit) CheckVacuumGun(hit->source, hit->shooter);
      break;
    }
    case TLifeTrackerE::kMessageDamaged: {
      const auto* record = reinterpret_cast<const TDamageRecord*>(message->words[0]);
      // One record leads to either the destroyed or the damaged handling, never both, so a killing
      // hit sends no shake command.
      if (record && record->killed)
        OnDestroyed(record);
      else if (record)
        OnDamaged(record);
      break;
    }
    case TLifeTrackerE::kMessageDestroy: {
      // Leaving the root may drop the last reference; the handling holds one.
      TERef self(this);
      if (manager) manager->GetRoot().RemoveEntity(this);
      // Returns without passing the message to the life tracker, because the object has just left
      // the world.
      return;
    }
    default:
      break;
  }
  lifeTracker.Notify(message);
}

void TDamageOE::OnDamaged(const TDamageRecord* record) {
  if (TDamageOR* r = GetDamageResource()) {
    stateMultimedia.Start(&r->damagedMedia, this, 0);
    stateMultimedia.Fire(&r->damagedMedia);
  }
  // The record keeps a projectile's flight direction; other hits have none.
  const TEVector3 direction = record && record->projectile ? record->projectile->direction : TEVector3{0.0f, 0.0f, 0.0f};
  const int64_t now = GetEntityWorldTime();
  const TEVector3 along = DamageHitDirection(direction);
  uint8_t data[kHitCommandSize];
  // Copied byte by byte into a plain buffer so that no padding gets in: 8 bytes of time and 12 of
  // direction make the 20 that HandleCommand requires.
  std::memcpy(data, &now, sizeof now);
  std::memcpy(data + sizeof now, &along, sizeof along);
  SendImageCommand(kCommandHit, data, kHitCommandSize);
}

void TDamageOE::OnDestroyed(const TDamageRecord* /*record*/) {
  if (TDamageOR* r = GetDamageResource()) {
    stateMultimedia.Start(&r->destroyedMedia, this, 0);
    stateMultimedia.Fire(&r->destroyedMedia);
  }
  SendImageCommand(kCommandDestroyed, nullptr, 0);
  // Children are released before the state changes, so nothing still hangs on when the model for
  // state 1 takes over.
  ReleaseAttachedChildren();
  SetState(1, true);
  // The footprint may end with the life.
  if (TCustomOR* custom = GetCustomResource(); custom && custom->GetFootprintSettings()) RefreshModel();
}

bool TDamageOE::IsAttackable() {
  // A living object is still no target while a target lock prevention is counted or while it is
  // being pulled. One whose current state has no model is not attackable either.
  if (!IsAlive() || targetLockPrevention > 0 || beingSucked) return false;
  return GetCollisionModelCount() > 0;
}

int32_t TDamageOE::GetCollisionModelCount() { return GetStateModel() ? 1 : 0; }

TREModelResource* TDamageOE::GetCollisionModel(int32_t /*index*/) { return GetStateModel(); }

bool TDamageOE::CanBeTargetedBy(const DamageQuery* query) {
  if (!IsAlive()) return false;
  // Without a query, being alive is enough; ignoring immunity skips the resist check in the same
  // way.
  if (!query || query->ignoreImmunity) return true;
  return !query->damage.IsFullyResistedBy(lifeTracker.resists);
}

bool TDamageOE::IsEntityActive() { return IsActive() && targetLockPrevention <= 0; }

int32_t TDamageOE::GetStatusBarInfo(StatusBarRecord* record, TEObject* player) {
  // When the base class answers with 0, its record stands and the life fraction is not written.
  if (TStateOE::GetStatusBarInfo(record, player) == 0) return 0;
  if (!record) return -1;
  const float maximum = lifeTracker.maximumLife;
  float fraction = maximum > 0.0f ? lifeTracker.life / maximum : 0.0f;
  // Held to 0..1: life 25 of 100 gives 0.25, and 150 of 100 gives 1. A maximum of 0 gives 0
  // instead of a division by zero.
  fraction = fraction > 0.0f ? (fraction < 1.0f ? fraction : 1.0f) : 0.0f;
  record->lifeFraction = fraction;
  return 0;
}

int32_t TDamageOE::GetSurroundSettings(TSurroundSettings* out) {
  TDamageOR* r = GetDamageResource();
  if (!out || !r) return -1;
  out->custom = 1;
  out->slots = r->task.surroundSlots;
  out->radius = r->task.surroundQueueRadius;
  return 0;
}

int32_t TDamageOE::QueryAttackTask(TLocalEntity* asking, TDamageTaskOffer* out) {
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  if (beingSucked || !IsAttackable()) return -1;
  TDamageOR* r = GetDamageResource();
  if (!out || !r) return -1;
  out->kind = kAttackTaskKind;
  out->prioritySet = r->task.priorityLink.GetSet();
  out->radius = r->task.spawnRadius;
  out->sweep = r->task.sweepEnabled;
  // The offer is filled in even when there is no priority set, but the result is then -1, so
  // callers must go by the return value.
  return out->prioritySet ? 0 : -1;
}

int32_t TDamageOE::ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds) {
  if (actor && !IsLockoutAllowedForWorld(actor, this)) return -1;
  if (kinds && IsAttackable()) kinds->Add(kAttackTaskKind);
  // Attaching does not depend on IsAttackable, so a free attach point is listed even for an object
  // that cannot be attacked.
  if (kinds && attachTracker.HasFreeAttachPoint(actor, 0, nullptr)) kinds->Add(kAttachTaskKind);
  ListCharacterInteractions(actor, kinds);
  return 0;
}

int32_t TDamageOE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if ((asking && !IsLockoutAllowedForWorld(asking, this)) || beingSucked) return -1;
  // An interaction found by the base class wins over the attack task.
  if (TStateOE::QueryComponentInteraction(query, out) >= 0) return 0;
  if (!IsAttackable()) return -1;
  taskOffer = TDamageTaskOffer{};
  const int32_t answer = QueryAttackTask(asking, &taskOffer);
  // The record points into this entity, not at a copy. It lasts only as long as the entity, and
  // the next query that gets this far overwrites it.
  if (out) out->record = &taskOffer;
  return answer;
}

int32_t TDamageOE::GetCenterLocation(LocationRecord* out) {
  if (!out) return -1;
  out->entity = this;
  out->nodeX = nodeX;
  out->nodeZ = nodeZ;
  out->nodeLayer = nodeLayer;
  out->layerPosition = layerTransform.position;
  const TKZTransform& at = GetWorldTransform();
  out->worldPosition = at.position;
  TEMatrix4x4 world4;
  MatrixFromQuaternionTranslation(at.rotation, at.position, &world4);
  const float scale = GetScale();
  bool found = false;
  for (int32_t m = 0; m < GetCollisionModelCount(); ++m) {
    const TREModelResource* model = GetCollisionModel(m);
    const TREColliderResource* collider = model ? model->GetColliderResource() : nullptr;
    if (!collider) continue;
    for (int32_t b = 0; b < collider->GetBoxCount(); ++b) {
      const TEVector3 point = ColliderPointToWorld(world4, collider->GetBoxes()[b].centre, scale);
      // The highest box centre wins. The first box always replaces the entity's position, even
      // when it lies lower: with the object at height 0, a single box at -1 gives -1, and boxes at
      // -1 and 2 give 2. Without any boxes the entity's position stays.
      if (!found || point.y > out->worldPosition.y) out->worldPosition = point;
      found = true;
    }
  }
  return 0;
}

bool TDamageOE::MarksFootprintFor(const TKZLocalEntity* mover) {
  TDamageOR* r = GetDamageResource();
  if (!(IsAlive() || (r && r->footprintAfterDeath))) return false;
  // An object never blocks itself, and pushable objects pass its footprint. A null mover counts as
  // an ordinary one and gets the marks.
  return mover != this && !(mover && const_cast<TKZLocalEntity*>(mover)->IsKindOf(kPushableObjectClassId));
}

int32_t TDamageOE::CollectFootprintCells(TKZMoveNodeList* out) {
  TKZWorld* world = GetEntityWorld();
  TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  if (!moves || !out) return -1;
  for (int32_t i = 0; i < footprint.ownNodes.GetCount(); ++i) {
    TKZCellRef cell;
    // Nodes without a cell in the move system are skipped. The result is the list's whole count,
    // so it includes cells the caller had put there before; -1 means there is no grid or no list.
    if (moves->GetCell(footprint.ownNodes[i], &cell)) out->Add(cell);
  }
  return out->GetCount();
}

void TDamageOE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  TStateOE::MarkFootprint(session, request);
  if (!session || !MarksFootprintFor(request.entity)) return;
  TKZMoveNodeList cells;
  if (CollectFootprintCells(&cells) > 0) session->MarkFootprintNodes(cells, 0);
}

void TDamageOE::CheckVacuumGun(TKZEntity* projectile, TKZEntity* attacker) {
  TDamageOR* r = GetDamageResource();
  if (!r || !r->vacuumGun.enabled || beingSucked || !projectile || !projectile->IsKindOf(kSuctionProjectileClassId))
    return;
  // Asks for an update so that the drained buffer starts to refill, even when this hit does not
  // begin a pull.
  ScheduleNow();
  const auto* shot = projectile->IsKindOf(TLocalEntity::kClassId)
                         ? static_cast<TLocalEntity*>(projectile)->GetLocalResource()
                         : nullptr;
  const TSuctionHitValues* values = shot ? shot->GetSuctionHitValues() : nullptr;
  const float damage = values && values->suctionDamage > 0.0f ? values->suctionDamage : 0.0f;
  // The buffer stops at 0: 10 points less 4 leave 6, and a further hit of 8 leaves 0. A hit
  // without suction values costs nothing, yet still tries to start the pull when the buffer is
  // already empty.
  impactBuffer.points = impactBuffer.points - damage > 0.0f ? impactBuffer.points - damage : 0.0f;
  if (impactBuffer.points <= 0.0f && attacker && attacker->IsKindOf(TLocalEntity::kClassId)) StartSuction(attacker);
}

void TDamageOE::StartSuction(TKZEntity* attacker) {
  if (beingSucked || !attacker || !attacker->IsCharacter()) return;
  // Nothing attaches from now on; whatever holds on lets go.
  attachTracker.Lock();
  ReleaseAttachedChildren();
  // The character's gun gives the path; without one the object stays where
  // it is, its buffer empty, and the next suction hit tries again.
  TSuctionData data;
  // The three steps run in order and the first failure stops the rest; Reset then clears whatever
  // the mover had set up.
  if (GetSuctionData(attacker, &data) < 0 || suctionMover.Start(this, attacker, data) < 0 || suctionMover.Begin() < 0) {
    suctionMover.Reset();
    return;
  }
  TDamageOR* r = GetDamageResource();
  sucker = attacker;
  // The value -1 tells Update that no step has been made, so the first one advances by 0 instead
  // of by the whole world time.
  lastSuctionStep = -1;
  if (r) {
    stateMultimedia.Start(&r->vacuumGun.suctionMedia, this, 0);
    suctionMediaPlaying = 1;
  }
  // Taken off its node before the pull flag is set; from here on Update places the object by world
  // transform alone.
  SetNode({-1, -1, -1});
  beingSucked = 1;
  ScheduleNow();
}

void TDamageOE::Update(int64_t time, int64_t elapsed) {
  TStateOE::Update(time, elapsed);
  lifeTracker.Regenerate(elapsed);
  attachTracker.Update(time, elapsed);
  // Runs after the base update, so the attach points get this tick's transform; a pull step
  // further down shows in them a tick later.
  PlaceAttachTracker(false);
  TDamageOR* r = GetDamageResource();
  if (beingSucked) {
    const int64_t stepped = lastSuctionStep < 0 ? 0 : time - lastSuctionStep;
    lastSuctionStep = time;
    TKZTransform at;
    if (suctionMover.Step(stepped, &at) >= 0) SetWorldTransform(at, true);
    // While distance remains the function returns here, so the impact buffer does not refill
    // during a pull.
    if (suctionMover.remaining > 0.0f) {
      ScheduleNow();
      return;
    }
    // Arrived: it disintegrates at the gun and leaves the world.
    if (r) {
      stateMultimedia.Stop(&r->vacuumGun.suctionMedia, 0);
      stateMultimedia.Start(&r->vacuumGun.disintegrateMedia, this, 0);
      stateMultimedia.Fire(&r->vacuumGun.disintegrateMedia);
      stateMultimedia.Stop(&r->vacuumGun.disintegrateMedia, 0);
    }
    suctionMediaPlaying = 0;
    // The pull's state is cleared before the object is removed from the root, so what runs during
    // the removal no longer sees a pull in progress.
    beingSucked = 0;
    sucker.ReleaseRef();
    suctionMover.Reset();
    // Holds the object through the removal, which may drop the last other reference while this
    // method is still running.
    TERef self(this);
    if (manager) manager->GetRoot().RemoveEntity(this);
    return;
  }
  // The buffer refills at its rate up to its maximum; full, it asks for
  // no more updates.
  if (const TSuckIntoCharacterBufferTrackerR* buffer = impactBuffer.settings;
      buffer && impactBuffer.points < buffer->maxHitPoints) {
    // Elapsed microseconds become seconds: 500000 at a rate of 4 adds 2 points. With a maximum of
    // 10, 7 becomes 9 and another update is requested; the next step would reach 11, is cut to 10
    // and requests none.
    const float refill = static_cast<float>(static_cast<double>(elapsed) * 0.000001) * buffer->regenRate;
    impactBuffer.points = impactBuffer.points + refill < buffer->maxHitPoints ? impactBuffer.points + refill
                                                                            : buffer->maxHitPoints;
    if (impactBuffer.points < buffer->maxHitPoints) ScheduleNow();
  }
  if (suctionMediaPlaying && r) stateMultimedia.DriveByTime(&r->vacuumGun.suctionMedia);
}

// --- View and image ----------------------------------------------------------------------

void TDamageOV::CreateImage(TERef& out) { TECreateObject<TDamageOI>(out); }

void TDamageOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TStateOV::CopyFromEntity(refresh, entity);
  // The life flag travels from entity to view here and on to the image in ApplyToImage, so the
  // image never has to reach into the entity.
  if (entity && entity->IsKindOf(TDamageOE::kClassId)) alive = static_cast<TDamageOE*>(entity)->IsAlive() ? 1 : 0;
}

void TDamageOV::ApplyToImage(int32_t update, TKZImage* image) {
  TStateOV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TDamageOI::kClassId)) static_cast<TDamageOI*>(image)->alive = alive;
}

void TDamageOI::RestartChannel(int32_t index, float now, const TEVector3& direction) {
  if (index < 0 || index >= kShakeChannels) return;
  ShakeChannel& channel = channels[index];
  const float jx = Uniform() - 0.5f, jy = Uniform() - 0.5f, jz = Uniform() - 0.5f;
  // Random jitter around the hit direction gives each channel its own axis. The axis is scaled to
  // length 2, which doubles the amplitude used in AdvanceShake; if the sum happens to be zero, the
  // channel runs without moving anything.
  const TEVector3 axis = Normalised({jx + direction.x, jy + direction.y, jz + direction.z});
  channel.axis = {axis.x * 2.0f, axis.y * 2.0f, axis.z * 2.0f};
  channel.start = now;
  channel.offset = {0.0f, 0.0f, 0.0f};
  channel.active = 1;
}

void TDamageOI::HandleCommand(int32_t command, const void* data, int32_t length) {
  TStateOI::HandleCommand(command, data, length);
  if (command == TDamageOE::kCommandDestroyed) {
    // Destruction ends a shake at once instead of letting it fade.
    for (ShakeChannel& channel : channels) channel.active = 0;
    return;
  }
  // Shorter data is refused because the copy below reads up to byte 20.
  if (command != TDamageOE::kCommandHit || !data || length < kHitCommandSize) return;
  TEVector3 direction;
  std::memcpy(&direction, static_cast<const uint8_t*>(data) + sizeof(int64_t), sizeof direction);
  // The scene's time, not the world's in the data.
  const float now = static_cast<float>(static_cast<double>(GetSceneTime()) * 0.000001);
  // Either the first channel alone or both of the first two start again. A channel still shaking
  // begins anew with an offset of 0.
  const int32_t restarted = Uniform() < 0.5f ? 1 : 2;
  for (int32_t i = 0; i < restarted; ++i) RestartChannel(i, now, direction);
}

void TDamageOI::AdvanceShake(float now) {
  for (ShakeChannel& channel : channels) {
    if (!channel.active) continue;
    const float t = now - channel.start;
    // A start later than the current time leaves the channel waiting with its present offset.
    if (t < 0.0f) continue;
    // The amplitude falls in a straight line to zero at half a second: 0.01 at the start, 0.005 at
    // 0.25 seconds. Past 0.5 it would turn negative, but the channel is switched off in that same
    // call and GetShakeOffset skips it. With an axis of length 2, one channel moves the object by
    // less than 0.02.
    const float amplitude = 0.01f * (1.0f - 2.0f * t);
    const float wave = std::sin(60.0f * t) * amplitude;
    channel.offset = {wave * channel.axis.x, wave * channel.axis.y, wave * channel.axis.z};
    if (t >= 0.5f) channel.active = 0;
  }
}

TEVector3 TDamageOI::GetShakeOffset() const {
  TEVector3 sum = {0.0f, 0.0f, 0.0f};
  for (const ShakeChannel& channel : channels) {
    if (!channel.active) continue;
    sum = {sum.x + channel.offset.x, sum.y + channel.offset.y, sum.z + channel.offset.z};
  }
  return sum;
}

void TDamageOI::RenderFrame(void* argument) {
  // Channels advance before the base class does its frame work, so anything drawn from there uses
  // this frame's offsets.
  AdvanceShake(static_cast<float>(static_cast<double>(GetSceneTime()) * 0.000001));
  TStateOI::RenderFrame(argument);
}

void TDamageOI::Render(void* argument) {
  const TEVector3 offset = GetShakeOffset();
  // The true position is kept and put back after drawing. Without that the offsets would add up
  // from frame to frame and the object would drift.
  const TEVector3 kept = transform.position;
  transform.position = {kept.x + offset.x, kept.y + offset.y, kept.z + offset.z};
  TStateOI::Render(argument);
  transform.position = kept;
}

void RegisterDamageObjectClasses() {
  RegisterObjectClass<TDamageOV>();
  RegisterObjectClass<TDamageOI>();
}
