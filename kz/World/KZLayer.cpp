/*
 * Groups entities into layers that enter and leave the world together, and manages the layers and
 * their ids. After loading, the manager repairs its id counter and moves the legacy ids into the
 * base layer's children. BindLayers then ties entities to their resources, dropping those that do
 * not fit, and links children to parents. Activate puts the usable entities under the world's
 * root, marked with the layer's id, and Deactivate takes them out again. Binding has to come
 * before activation, since an entity that names a resource takes part only once it is bound.
 */
#include "kz/World/KZLayer.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

bool TKZLayerIDList::Contains(int32_t id) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (GetAt(i) == id) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Layer.

void TKZLayer::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(id, 30);
  stream->SerializeString(name, 31);
  stream->SerializeEmbedded(&entities, this, 32);
  stream->SerializeInt(integer33, 33);
  stream->SerializeEmbedded(&childIds, this, 34);
  stream->SerializeIntDefault(condition, -1, 35);
  stream->SerializeIntDefault(integer36, 0, 36);
  // Reading fills the name without going through SetName, so its upper-case rule is applied again
  // here: a stored "Cave" loads as "CAVE".
  if (stream->HasMode(kStorageModeRead)) {
    TEString upper;
    upper.AssignUpper(name.CStr());
    name = upper;
  }
}

void TKZLayer::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Name", "", kPropertyTypeText)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromPointer(name.GetCharacters()));
  else
    SetName(reinterpret_cast<const char*>(answer.Word()));
  // A set counts as answered even when SetName refuses the text and keeps the old name.
  answer.Answered();
}

// The upper-case form is what gets checked and stored. ValidateAlias returns the reason for a
// refusal, and an empty reason means the name is accepted.
void TKZLayer::SetName(const char* text) {
  TEString upper;
  upper.AssignUpper(text);
  const TEString reason = ValidateAlias(upper.CStr());
  if (!reason.IsEmpty()) {
    TEString message;
    message.Format("Map Alias-Name \"%s\" is not valid, reason: %s", text ? text : "", reason.CStr());
    DebugWrite(kDebugError, message.CStr());
    return;
  }
  name = upper;
}

TEString TKZLayer::GetValidatedName() const {
  TEString upper;
  upper.AssignUpper(name.CStr());
  ValidateAlias(upper.CStr());
  return upper;
}

TEString TKZLayer::LayerVariableName() const {
  TEString upper;
  upper.AssignUpper(name.CStr());
  return upper;
}

namespace {
// Entities that a layer puts into the world: those without a resource and
// those bound to theirs.
bool TakesPart(const TKZEntity* entity) {
  return entity && (entity->resourceId == -1 || (entity->flags & TKZEntity::kFlagBound));
}
}  // namespace

void TKZLayer::Activate(TKZWorld* activeWorld) {
  if (IsActive() || !activeWorld) return;
  // Set before the entities are added, so a nested call to Activate returns at once.
  flags |= kFlagActive;
  world = activeWorld;
  TKZEntityManager& manager = activeWorld->GetEntityManager();
  // Spans the whole loop and must be paired with the End call below; do not return from between
  // them.
  manager.BeginEnterWorldDeferral();
  for (int32_t i = 0; i < entities.GetCount(); ++i) {
    TKZEntity* entity = entities.GetEntity(i);
    if (!TakesPart(entity)) continue;
    // Written before AddEntity, so code run by the adding can already tell which layer the entity
    // belongs to.
    entity->layerId = id;
    manager.GetRoot().AddEntity(entity);
  }
  manager.EndEnterWorldDeferral();
  ApplyLayerState(activeWorld);
}

void TKZLayer::Deactivate(TKZWorld* activeWorld) {
  if (!IsActive()) return;
  flags &= ~kFlagActive;
  // The world the layer was activated in wins over the argument, which is just a fallback. Without
  // either, the entities lose their layer id but are not removed from any root.
  TKZWorld* from = world ? world : activeWorld;
  world = nullptr;
  for (int32_t i = 0; i < entities.GetCount(); ++i) {
    TKZEntity* entity = entities.GetEntity(i);
    if (!TakesPart(entity)) continue;
    entity->layerId = -1;
    if (from) from->GetEntityManager().GetRoot().RemoveEntity(entity);
  }
}

void TKZLayer::ResolveEntities(TKZResourceManager* resources) {
  // In this mode entities stay in the list although their resource is missing or does not accept
  // them; otherwise they are removed.
  const bool keepInvalid = resources && (resources->GetModeFlags() & TKZResourceManager::kModeFlag2);
  // Runs backwards because entries are removed on the way: taking out index 2 of 5 shifts 3 and 4
  // down, and both have been visited already.
  for (int32_t i = entities.GetCount() - 1; i >= 0; --i) {
    TEObject* item = entities.GetItem(i);
    if (!item) {
      DebugWrite(kDebugWarning, "Non-existing entity in layer");
      entities.RemoveAt(i);
      continue;
    }
    // The archive may hold any object here: only entities stay.
    if (!item->IsKindOf(TKZEntity::kClassId)) {
      DebugPrintf("Layer %d: an object of class 0x%X is no entity (removed)", kDebugWarning, id, item->GetClassId());
      entities.RemoveAt(i);
      continue;
    }
    TKZEntity* entity = static_cast<TKZEntity*>(item);
    if (entity->resourceId == -1) continue;
    // Without a resource manager nothing is found and keepInvalid is false, so entities with a
    // resource id are removed and those with -1 stay.
    TEResource* found = resources ? resources->FindResourceById(entity->resourceId) : nullptr;
    if (!found) {
      if (!keepInvalid) entities.RemoveAt(i);
      continue;
    }
    const bool bound = found->IsKindOf(TKZEntityResource::kClassId) &&
                       entity->BindResource(static_cast<TKZEntityResource*>(found)) >= 0;
    if (bound) continue;
    if (keepInvalid) {
      // Clears the pointer but leaves resourceId alone, so the entity still records which resource
      // it asked for.
      entity->resource = nullptr;
      continue;
    }
    TEString message;
    message.Format("Invalid Resource:%s (entity removed)", found->GetName().CStr());
    DebugWrite(kDebugWarning, message.CStr());
    entities.RemoveAt(i);
  }
}

void TKZLayer::ReleaseEntities() {
  childMarker = nullptr;
  // The entities are unbound but stay in the layer's list.
  for (int32_t i = entities.GetCount() - 1; i >= 0; --i)
    if (TKZEntity* entity = entities.GetEntity(i)) entity->UnbindResource();
}

// ---------------------------------------------------------------------------
// Layer list and manager.

TKZLayer* TKZLayerList::FindById(int32_t id) const {
  // Searched from the end, so if two layers share an id the later one is found.
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (TKZLayer* layer = GetLayer(i); layer && layer->id == id) return layer;
  return nullptr;
}

void TKZLayerManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&layers_, this, 20);
  stream->SerializeInt(nextLayerId_, 21);
  stream->SerializeEmbedded(&legacyIds_, this, 22);
  if (!stream->HasMode(kStorageModeRead)) return;
  // Needs the layers and the counter, both read above. The legacy ids are then merged without
  // duplicates: children 3, 5 and legacy ids 5, 7 give 3, 5, 7. The list is emptied afterwards, so
  // a later save holds them as children of the base layer.
  RepairNextLayerId();
  if (TKZLayer* base = layers_.FindById(TKZLayer::kBaseLayerId))
    for (int32_t i = 0; i < legacyIds_.GetCount(); ++i)
      if (!base->childIds.Contains(legacyIds_.GetAt(i))) base->childIds.Add(legacyIds_.GetAt(i));
  legacyIds_.SetCount(0);
}

void TKZLayerManager::RepairNextLayerId() {
  // A stored next id is kept when it leaves ids to give out (it may lie past
  // the held ids: layers may have been removed since). One that is negative
  // or at the top of the range restarts one past the largest held id, or at
  // the lowest free id when the held ids reach the top.
  if (nextLayerId_ >= 0 && nextLayerId_ < kLayerIdLimit) return;
  DebugPrintf("Next layer id %d repaired", kDebugWarning, nextLayerId_);
  int32_t largest = -1;
  for (int32_t i = 0; i < layers_.GetCount(); ++i)
    if (const TKZLayer* layer = layers_.GetLayer(i); layer && layer->id > largest) largest = layer->id;
  // The new counter must itself stay below the limit, or there would be no id left to give. With
  // ids 0, 2 and 7 held, the counter becomes 8.
  if (largest < kLayerIdLimit - 1) {
    nextLayerId_ = largest + 1;
    return;
  }
  // The held ids reach the top, so gaps are used: with 0, 1 and the highest id held, this stops at
  // 2.
  nextLayerId_ = 0;
  while (layers_.FindById(nextLayerId_)) ++nextLayerId_;
}

int32_t TKZLayerManager::AddLayer(TKZLayer* layer) {
  if (!layer || layers_.IndexOf(layer) >= 0) return -1;
  // A layer keeps its own id when that is set and free, and the counter does not move then. That
  // is why the counter may point at a held id and has to skip ahead: with the counter at 4 and ids
  // 4 and 5 held, a new layer gets 6 and the counter becomes 7.
  if (layer->id == -1 || layers_.FindById(layer->id)) {
    while (nextLayerId_ >= 0 && nextLayerId_ < kLayerIdLimit && layers_.FindById(nextLayerId_)) ++nextLayerId_;
    // When the ids run out, the layer is refused with its id unchanged and is not added to the
    // list.
    if (nextLayerId_ < 0 || nextLayerId_ >= kLayerIdLimit) return -1;
    layer->id = nextLayerId_++;
  }
  layers_.Add(layer);
  return 0;
}

int32_t TKZLayerManager::BindLayers(TKZResourceManager* resources) {
  // Works once per manager: a second call returns -1 and changes nothing.
  if (flags_ & kFlagBound) return -1;
  flags_ |= kFlagBound;
  resources_ = resources;
  for (int32_t i = 0; i < layers_.GetCount(); ++i)
    if (TKZLayer* layer = layers_.GetLayer(i)) layer->ResolveEntities(resources);
  // Children are found by id in the whole list, so a parent may stand before or after them. Ids
  // without a layer are skipped, and a child named by several parents keeps the last one as its
  // marker.
  for (int32_t i = 0; i < layers_.GetCount(); ++i) {
    TKZLayer* layer = layers_.GetLayer(i);
    for (int32_t c = 0; layer && c < layer->childIds.GetCount(); ++c)
      if (TKZLayer* child = layers_.FindById(layer->childIds.GetAt(c))) child->childMarker = layer;
  }
  return 0;
}

TKZEntity* TKZLayerManager::FindEntityInLayers(int32_t id, bool passive) const {
  // The passive search looks into the entities' member lists, one level deep, and comes first: a
  // member with the id wins over a layer's own entity with the same id. When it finds nothing, the
  // normal search still runs.
  if (passive) {
    for (int32_t l = 0; l < layers_.GetCount(); ++l) {
      const TKZLayer* layer = layers_.GetLayer(l);
      for (int32_t i = 0; layer && i < layer->entities.GetCount(); ++i) {
        TKZEntity* entity = layer->entities.GetEntity(i);
        TKZEntityMemberList* members = entity ? entity->GetMemberList() : nullptr;
        for (int32_t m = 0; members && m < members->members.GetCount(); ++m)
          if (TKZEntity* member = members->members.GetEntity(m); member && member->id == id) return member;
      }
    }
  }
  for (int32_t l = 0; l < layers_.GetCount(); ++l) {
    const TKZLayer* layer = layers_.GetLayer(l);
    // Layers are taken in order but each one's entities from the end, so among duplicates within a
    // layer the last is returned.
    for (int32_t i = layer ? layer->entities.GetCount() - 1 : -1; i >= 0; --i)
      if (TKZEntity* entity = layer->entities.GetEntity(i); entity && entity->id == id) return entity;
  }
  return nullptr;
}

void RegisterLayerClasses() {
  RegisterObjectClass<TKZLayer>();
  RegisterObjectClass<TKZLayerList>();
  RegisterObjectClass<TKZLayerIDList>();
  RegisterObjectClass<TKZLayerManager>();
}
