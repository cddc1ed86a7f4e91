#include "game/Items/Item.h"
#include "base/System/EHooks.h"
#include "game/Entity/Values/WornItems.h"

#include <cmath>
#include <limits>

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Items/ItemView.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"

namespace {

TItemCarrierServices g_carrierServices;
TItemSpawnerServices g_spawnerServices;

TREModelResource* ModelOf(TEResourceLink& link) {
  TEResource* resource = link.GetResource();
  return resource && resource->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(resource)
                                                                    : nullptr;
}

TSystemResourcePack* SystemPackOf(TEResourceManager* manager) {
  auto* game = dynamic_cast<TResourceManager*>(manager);
  return game ? game->GetSystemPack() : nullptr;
}

// The saturating conversion of seconds, done here for the ordinary values an
// update meets every tick (0 up to well inside the 64-bit range: the product
// truncated as the full conversion does); others take the full conversion.
int64_t BlinkMicroseconds(float seconds) {
  if (seconds >= 0.0f && seconds < 9.0e12f) return static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0);
  return MicrosecondsFromSeconds(seconds);
}

}  // namespace

// --- Carrier and spawner services -------------------------------------------------

void SetItemCarrierServices(const TItemCarrierServices& services) { g_carrierServices = services; }
VT_HOOK("SetItemCarrierServices", IsSetRecord(g_carrierServices))
const TItemCarrierServices& GetItemCarrierServices() { return g_carrierServices; }

bool CarrierShowsBorrowedAppearance(TKZEntity* carrier) {
  return carrier && g_carrierServices.showsBorrowedAppearance && g_carrierServices.showsBorrowedAppearance(carrier);
}

void SetItemSpawnerServices(const TItemSpawnerServices& services) { g_spawnerServices = services; }
VT_HOOK("SetItemSpawnerServices", IsSetRecord(g_spawnerServices))

// --- TItemR -------------------------------------------------------------------------

TItemR::TItemR() { minionPickupVariant.acceptedKinds = TItemLinkR::kAnyItem; }

void TItemR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityResource::SerializeFields(stream);
  stream->SerializeEmbedded(&modelLink, this, 30);
  // One byte: the archive's boolean field holds the byte as it stands.
  stream->SerializeByteDefault(powerLevel, 0, 34);
  stream->SerializeEmbedded(&task, this, 35);
  stream->SerializeEmbedded(&multimedia, this, 36);
  stream->SerializeEmbedded(&dropMedia, this, 137);
  stream->SerializeEmbedded(&minionPickupVariant, this, 138);
  stream->SerializeEmbedded(&glitterMedia, this, 139);
  stream->SerializeEmbedded(&pickupMedia, this, 140);
  stream->SerializeEmbedded(&spawnMedia, this, 141);
  stream->SerializeFloatDefault(lifeSpan, -1.0f, 142);
  stream->SerializeEmbedded(&detection, this, 143);
  stream->SerializeByteDefault(forgeable, 0, 144);
  stream->SerializeFloatDefault(minTransparency, 0.0f, 145);
  stream->SerializeFloatDefault(blinkOutTime, 4.0f, 146);
  stream->SerializeFloatDefault(blinkSpeed, 0.05f, 147);
}

void TItemR::SetPowerLevel(int32_t value) {
  powerLevel = static_cast<uint8_t>(value > kMaxPowerLevel ? kMaxPowerLevel : value);
}

void TItemR::SetForgeable(int32_t value) { forgeable = value != 0 ? 1 : 0; }

void TItemR::SetMinTransparency(float value) {
  minTransparency = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void TItemR::SetBlinkOutTime(float value) { blinkOutTime = value < 0.0f ? 0.0f : value; }

void TItemR::SetBlinkSpeed(float value) { blinkSpeed = value < 0.0f ? 0.0f : value; }

void TItemR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Power Level (1-10 or 0)", "", kPropertyTypeInt)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(powerLevel));
    else
      SetPowerLevel(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  answer.Object("Task", "", &task);
  answer.Member("Minion Pickup Variant", "", kPropertyTypeItemLink, &minionPickupVariant);
  answer.Member("Model", "", kPropertyTypeModelLink, &modelLink);
  answer.Member("Multimedia", "", kPropertyTypeMultimedia, &multimedia);
  answer.Member("Drop Media", "", kPropertyTypeMultimedia, &dropMedia);
  answer.Member("Glitter Media", "", kPropertyTypeMultimedia, &glitterMedia);
  answer.Member("Pickup Media", "", kPropertyTypeMultimedia, &pickupMedia);
  answer.Member("Spawn Media", "", kPropertyTypeMultimedia, &spawnMedia);
  answer.Float("Life Span", "Number of seconds the item will stick around for before vanishing (<=0.0 = permanent)",
               &lifeSpan);
  const auto floatWithRule = [&](const char* name, const char* description, float* field, void (TItemR::*set)(float)) {
    if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(*field));
    else
      (this->*set)(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  floatWithRule("Blink Out Time", "Number of seconds [0...] the item will blink before vanishing (0.0 = no blink)",
                &blinkOutTime, &TItemR::SetBlinkOutTime);
  floatWithRule("Blink Speed",
                "Seconds [0...] per blink phase (on or off). If set to 0.0 the blink will just toggle as fast as "
                "possible",
                &blinkSpeed, &TItemR::SetBlinkSpeed);
  if (answer.Declare("Forgeable", "Toggle if this item can be forged by a player.", kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(forgeable);
    else
      SetForgeable(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  floatWithRule("Min. Transparency While Equiped [0.0 .. 1.0]",
                "The minimum allowed transparency value while equiped (0.0 = is completely transparent).",
                &minTransparency, &TItemR::SetMinTransparency);
}

HRESULT TItemR::ResolveLinks() {
  const HRESULT result = TLocalEntityResource::ResolveLinks();
  TELibrary* library = GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  modelLink.Attach(this, manager, nullptr);
  model = ModelOf(modelLink);
  if (TSystemResourcePack* pack = SystemPackOf(manager))
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  minionPickupVariant.Attach(this, manager, nullptr);
  return result;
}

HRESULT TItemR::ReleaseLinks() {
  modelLink.Detach();
  model = nullptr;
  task.priorityLink.Resolve(nullptr);
  minionPickupVariant.Detach();
  return TLocalEntityResource::ReleaseLinks();
}

void TItemR::Notify(TENotifyMessage* message) {
  TLocalEntityResource::Notify(message);
  if (!message) return;
  if (message->code == 0x20001) OnEditorChange();
  if (message->code == 0x10001 || message->code == 0x20001)
    if (TAttachTrackerR* tracker = GetAttachTrackerResource()) tracker->ExtractAttachPoints(GetModel());
}

HRESULT TItemR::CreateEntity(TERef& out) { return CreateItemObject<TItemE>(out); }

bool TItemR::DrawTaskIcon(TLocalImageScene* scene, const TEVector3& position) {
  if (!scene) return false;
  TTaskResource* taskSettings = GetTask();
  if (!taskSettings) return false;
  TTaskIconRecord icon;
  icon.position = {position.x + taskSettings->iconPosition.x, position.y + taskSettings->iconPosition.y,
                   position.z + taskSettings->iconPosition.z};
  icon.size = 1.0f;
  icon.strength = 1.0f;
  icon.words[0] = static_cast<int32_t>(PropertyWordFromFloat(taskSettings->iconCameraOffset));
  scene->QueueTaskIcon(icon);
  return true;
}

bool TItemR::DrawPreview(TLocalImageScene* scene, const TEVector3& position, bool withTaskIcon) {
  if (!GetModel()) return false;
  if (withTaskIcon) DrawTaskIcon(scene, position);
  return true;
}

// --- TItemE -------------------------------------------------------------------------

TItemE::~TItemE() = default;

TItemR* TItemE::GetItemResource() const {
  if (resource != kindCheckedResource_) {
    kindCheckedResource_ = resource;
    checkedItemResource_ =
        resource && resource->IsKindOf(TItemR::kClassId) ? static_cast<TItemR*>(resource) : nullptr;
  }
  return checkedItemResource_;
}

TREModelResource* TItemE::GetModel() {
  TItemR* res = GetItemResource();
  return res ? res->GetModel() : nullptr;
}

void TItemE::CreateView(TERef& out) { CreateItemObject<TItemV>(out); }

HRESULT TItemE::BindResource(TKZEntityResource* newResource) {
  if (!newResource || !newResource->IsKindOf(TItemR::kClassId)) return -1;
  if (!RequiresNoModel() && !static_cast<TItemR*>(newResource)->GetModel()) return -1;
  return TLocalEntity::BindResource(newResource);
}

void TItemE::SetState(int32_t value) {
  if (state == value) return;
  state = value;
  QueueViewUpdate(this);
}

void TItemE::Update(int64_t time, int64_t elapsed) {
  if (removePending) {
    if (manager) manager->GetRoot().RemoveEntity(this);
    return;
  }
  // The media records lie in their own block: asked for now, they arrive
  // while the base update runs.
  __builtin_prefetch(multimediaObject.mainRecords.data());
  TLocalEntity::Update(time, elapsed);
  TItemR* res = GetItemResource();
  // A counting life or running media keep the item scheduled (asked once).
  bool keepScheduled = false;
  if (remainingLife > 0) {
    remainingLife -= elapsed;
    if (remainingLife <= 0) {
      if (manager) manager->GetRoot().RemoveEntity(this);
      return;
    }
    if (res && state == kItemPlaced && res->blinkOutTime != blinkOutSeconds_) {
      blinkOutSeconds_ = res->blinkOutTime;
      blinkOutLimit_ = BlinkMicroseconds(blinkOutSeconds_);
    }
    if (res && state == kItemPlaced && remainingLife <= blinkOutLimit_) {
      const int64_t phase = BlinkMicroseconds(res->blinkSpeed);
      const bool wasShown = (visibility & kVisibilityA) != 0;
      bool shown;
      if (phase > 0)
        shown = (remainingLife / phase) % 2 == 0;
      else
        shown = !wasShown;
      if (shown)
        visibility |= kVisibilityA;
      else
        visibility &= static_cast<uint8_t>(~kVisibilityA);
      if (shown != wasShown) QueueViewUpdate(this);
    }
    keepScheduled = true;
  }
  if (res && multimediaObject.HasItems()) {
    multimediaObject.AddTime(elapsed);
    // The media, unless a borrowed appearance pauses them; the glitter while
    // lying in the world; the spawn media of a spawner's item: one pass.
    multimediaObject.DriveByTimeOf(CarrierShowsBorrowedAppearance(carrier) ? nullptr : &res->multimedia,
                                   carrier ? nullptr : &res->glitterMedia, cameFromSpawner ? &res->spawnMedia : nullptr);
    keepScheduled = true;
  }
  if (keepScheduled) ScheduleNow();
  if (carrier)
    UpdateCarrierColour();
  else
    carrierColourKnown = 0;
}

// Out of line: a lying item's update stays short.
[[gnu::noinline]] void TItemE::UpdateCarrierColour() {
  const uint32_t previousColour = carrierColour;
  carrierColourKnown = 0;
  uint32_t colour = 0;
  if (g_carrierServices.getAvatarColour && g_carrierServices.getAvatarColour(carrier, &colour)) {
    carrierColourKnown = 1;
    carrierColour = colour;
    if (colour != previousColour) {
      QueueEntityView();
      ScheduleNow();
    }
  }
}

void TItemE::Activate(TKZWorld* world) {
  TLocalEntity::Activate(world);
  if (TItemR* res = GetItemResource()) {
    multimediaObject.Start(&res->multimedia, this, 0);
    multimediaObject.Start(&res->dropMedia, this, 0);
    multimediaObject.Start(&res->glitterMedia, this, 0);
    multimediaObject.Start(&res->spawnMedia, this, 0);
    remainingLife = MicrosecondsFromSeconds(res->lifeSpan);
  }
  ScheduleNow();
}

void TItemE::Deactivate() {
  TLocalEntity::Deactivate();
  multimediaObject.StopAll();
  LeaveSpawner();
  SetState(kItemReleased);
}

void TItemE::LeaveSpawner() {
  if (!spawner) return;
  if (g_spawnerServices.removeSpawnedEntity) g_spawnerServices.removeSpawnedEntity(spawner, this);
  spawner = nullptr;
}

void TItemE::SetSpawner(TKZEntity* spawnerEntity) {
  spawner = spawnerEntity;
  cameFromSpawner = spawnerEntity ? 1 : 0;
}

void TItemE::TakeFromWorld() {
  if (TItemR* res = GetItemResource()) {
    multimediaObject.Start(&res->pickupMedia, this, 0);
    multimediaObject.Fire(&res->pickupMedia);
    multimediaObject.Stop(&res->pickupMedia, 0);
    multimediaObject.Stop(&res->glitterMedia, 0);
  }
  if (cameFromSpawner && spawner && g_spawnerServices.runItemPickup) g_spawnerServices.runItemPickup(spawner, this);
  visibility |= kVisibilityA;
  remainingLife = -1;
  QueueViewUpdate(this);
  if (state == kItemPlaced) SetState(kItemReleased);
}

void TItemE::PlaceInWorld() {
  SetState(kItemPlaced);
  TItemR* res = GetItemResource();
  remainingLife = res ? MicrosecondsFromSeconds(res->lifeSpan) : 0;
  if (remainingLife > 0) ScheduleNow();
}

void TItemE::SetCarrier(TKZEntity* character) {
  if (character == carrier) return;
  if (carrier && memberOwner == carrier) RemoveEntityMember(this, carrier);
  carrier = character;
  if (character && character->IsCharacter()) {
    if (TKZEntityMemberList* members = character->GetMemberList()) {
      AddEntityMember(members, this);
      character->OnMembersChanged();
    }
  }
  if (!IsActive()) return;
  if (TItemR* res = GetItemResource()) multimediaObject.Stop(&res->glitterMedia, 0);
  if (carrier)
    WithdrawEntityPerception();
  else
    PostEntityPerception();
}

void TItemE::SetItemAlpha(float alpha, float rate) {
  tint[0] = tint[1] = tint[2] = 1.0f;
  tint[3] = alpha;
  if (view || (GetPresenceFlags() & 3u) == 2u) {
    const float record[5] = {1.0f, 1.0f, 1.0f, alpha, rate};
    SendImageCommand(kImageCommandTint, record, static_cast<int32_t>(sizeof record));
  }
}

float TItemE::GetScale() {
  if (carrier && carrier->IsKindOf(TKZLocalEntity::kClassId)) return static_cast<TKZLocalEntity*>(carrier)->GetScale();
  return 1.0f;
}

void TItemE::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result || probe.mode != 1) return;
  TREModelResource* itemModel = GetModel();
  if (!itemModel) return;
  TEMatrix4x4 world;
  MatrixFromQuaternionTranslation(worldTransform.rotation, worldTransform.position, &world);
  float distance;
  if (itemModel->IntersectRayModelPose(PlacedModelPose(world, GetScale()), probe.origin, probe.direction, &distance) &&
      distance < result->distance) {
    result->object = this;
    result->distance = distance;
  }
}

void TItemE::UpdateBoundingSphere() {
  TRESphere sphere;
  TREModelResource* itemModel = GetModel();
  if (!itemModel) {
    const float inf = std::numeric_limits<float>::infinity();
    sphere.centre = {inf, inf, inf};
    sphere.radius = 0.0f;
  } else {
    const TREOrientedBox& box = itemModel->box;
    TEVector3 rotated;
    QuaternionRotateVector(worldTransform.rotation, box.centre, &rotated);
    sphere.centre = {rotated.x + worldTransform.position.x, rotated.y + worldTransform.position.y,
                     rotated.z + worldTransform.position.z};
    sphere.radius = std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] +
                              box.extents[2] * box.extents[2]);
  }
  SetBoundingSphere(sphere);
}

void TItemE::SnapToTerrain() {
  if (nodeLayer != kTerrainLayer) return;
  TKZWorld* world = GetEntityWorld();
  auto* terrain = world ? static_cast<TKZTerrain*>(world->GetTerrain()) : nullptr;
  TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (!data) return;
  TEVector3 position = layerTransform.position;
  position.y = data->GetHeight(position.x, position.z);
  SetLayerPosition(position);
}

int32_t TItemE::CollectApproachTargets(int32_t askerSizeClass, TKZMoveTargetList* targets) {
  if (!IsActive() || state != kItemPlaced || !targets) return -1;
  TKZWorld* world = GetEntityWorld();
  if (!world) return -1;
  TKZMoveTargetQuery query;
  query.point = worldTransform.position;
  query.innerRadius = 0.0f;
  query.outerRadius = static_cast<float>(askerSizeClass + 1) * 0.5f;
  world->GetNodeManagerObject().CollectMoveTargets(query, targets);
  return 0;
}

int32_t TItemE::QueryItemInteraction(TLocalEntity* asking, TItemInteraction* out) {
  if (!IsLockoutAllowedForWorld(asking, this) || !IsActive()) return -1;
  TItemR* res = GetItemResource();
  if (!visible || state != kItemPlaced || !res) return -1;
  if (out) {
    out->kind = res->powerLevel > 0 ? kInteractionKindPowered : kInteractionKindPlain;
    out->prioritySet = res->task.priorityLink.GetSet();
    out->spawnRadius = res->task.spawnRadius;
    out->sweepEnabled = res->task.sweepEnabled;
  }
  return 0;
}

int32_t TItemE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (!IsLockoutAllowedForWorld(asking, this) || !IsActive()) return -1;
  if (visible && state == kItemPlaced && GetItemResource()) {
    QueryItemInteraction(asking, &interaction);
    if (out) out->record = &interaction;
    return 0;
  }
  return TLocalEntity::QueryComponentInteraction(query, out);
}

int32_t TItemE::CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) {
  TKZWorld* world = GetEntityWorld();
  if (!world || !out || state != kItemPlaced || nodeLayer == -1) return -1;
  TKZNodeList nodes;
  nodes.Add(GetNode());
  const int32_t first = out->GetCount();
  AddNodesAsTargets(out, &world->GetNodeManagerObject(), nodes);
  for (int32_t i = first; i < out->GetCount(); ++i) out->points[i].weight = request.weight;
  return out->GetCount() > first ? 0 : -1;
}

int32_t TItemE::ListInteractions(TEIntList* list) {
  if (!list || !IsLockoutAllowedForWorld(nullptr, this)) return -1;
  list->Add(kInteractionPickUp);
  return 0;
}

void TItemE::Notify(TENotifyMessage* message) {
  TLocalEntity::Notify(message);
  if (!message || state != kItemPlaced || nodeLayer == -1) return;
  if (IsKindOf(0x46203e) || IsKindOf(0x462047)) return;  // explosives and flags stay
  if (message->code == kMessageWalkPlaneRemoved) {
    removePending = 1;
    ScheduleNow();
  } else if (message->code == kMessageGroundChanged) {
    TKZWorld* world = GetEntityWorld();
    if (world && !world->GetNodeManagerObject().IsValidNode(GetNode())) {
      removePending = 1;
      ScheduleNow();
    }
  }
}

// --- Power level --------------------------------------------------------------------

bool ComparePowerLevel(TItemE* item, TKZEntity* character, int32_t* difference) {
  TItemR* res = item ? item->GetItemResource() : nullptr;
  if (!res) return false;
  if (res->powerLevel == 0) return true;
  int32_t slot;
  if (res->IsKindOf(0x462027))
    slot = 1;  // weapons
  else if (res->IsKindOf(0x46200d))
    slot = 0;  // shields
  else if (res->IsKindOf(0x46200f))
    slot = 2;  // armour
  else if (res->IsKindOf(0x46200b))
    slot = 3;  // helmets
  else
    return false;
  TKZEntity* worn = GetWornItem(character, slot);
  TItemE* equipped = worn && worn->IsKindOf(TItemE::kClassId) ? static_cast<TItemE*>(worn) : nullptr;
  TItemR* equippedResource = equipped ? equipped->GetItemResource() : nullptr;
  const int32_t delta = equippedResource ? res->powerLevel - equippedResource->powerLevel : 0;
  if (difference) *difference = delta;
  return !equippedResource || delta > 0;
}
