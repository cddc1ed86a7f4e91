// Layers: a map's entities grouped by name. A layer holds its entities, has
// an id and lists the ids of its child layers; activating it puts its
// entities into the world's entity root, deactivating takes them out. The
// layer manager, embedded in the map, owns the layers, hands out their ids,
// binds their entities to resources when the map registers, and moves the
// layer ids of old map files into the base layer's children.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Entity/KZEntityList.h"

class TKZEntity;
class TKZLayer;
class TKZResourceManager;
class TKZWorld;

class TKZLayerIDList : public TEIntList {
  TE_CLASS_INFO(TKZLayerIDList, TEIntList, 0x4000064)

 public:
  bool Contains(int32_t id) const;
};

// A layer's owning entity list (it answers as the entity list it is).
class TKZLayerEntityList : public TKZEntityList {};

class TKZLayer : public TEObject {
  TE_CLASS_INFO(TKZLayer, TEObject, 0x400001C)

 public:
  static constexpr uint32_t kFlagActive = 0x1;
  // The base layer's id.
  static constexpr int32_t kBaseLayerId = 0;

  TKZLayer() = default;
  ~TKZLayer() override = default;

  // 30 id, 31 name (upper case after reading), 32 entities (embedded), 33
  // integer, 34 child ids (embedded), 35 condition (default -1), 36 integer
  // (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name" (text): get the name, set through SetName.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Nothing when active. Every entity whose resource id is -1 or that is
  // bound takes the layer's id and joins the world's entity root; they enter
  // the world together. Then ApplyLayerState.
  virtual void Activate(TKZWorld* world);
  // Nothing when inactive. Those entities take layer id -1 and leave the
  // entity root.
  virtual void Deactivate(TKZWorld* world);
  // Binds every entity (last to first) to the resource of its resource id;
  // see the source for the entities dropped.
  virtual void ResolveEntities(TKZResourceManager* resources);
  // Clears the child marker and unbinds every entity, last to first.
  virtual void ReleaseEntities();
  // The layer's state hook, called last when the layer activates; nothing
  // in the engine's layer.
  virtual void ApplyLayerState(TKZWorld*) {}

  // Upper case; a text that is no valid alias leaves the name as it was and
  // writes "Map Alias-Name \"<text>\" is not valid, reason: <reason>" at
  // level 1.
  void SetName(const char* text);
  // The name in upper case.
  TEString GetValidatedName() const;
  // The name of the meta variable that holds the layer's state: the name in
  // upper case; empty when the layer has no name.
  TEString LayerVariableName() const;

  bool IsActive() const { return (flags & kFlagActive) != 0; }

  TKZLayerIDList childIds;
  int32_t id = -1;
  TEString name;
  TKZLayerEntityList entities;
  int32_t condition = -1;
  int32_t integer36 = 0;
  uint32_t flags = 0;
  TKZWorld* world = nullptr;      // while active; not counted
  int32_t integer33 = 0;
  TKZLayer* childMarker = nullptr;  // a layer that lists this one as its child
  int32_t stateValue = -1;
  uint8_t flagByte = 1;
};

class TKZLayerList : public TEObjectList {
  TE_CLASS_INFO(TKZLayerList, TEObjectList, 0x400001D)

 public:
  TKZLayer* GetLayer(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZLayer::kClassId) ? static_cast<TKZLayer*>(item) : nullptr;
  }
  // The last layer with the id, or null.
  TKZLayer* FindById(int32_t id) const;
};

class TKZLayerManager : public TEObject {
  TE_CLASS_INFO(TKZLayerManager, TEObject, 0x4000063)

 public:
  static constexpr uint32_t kFlagBound = 0x1;
  // Ids given out stay below this, so that the next id is always in range.
  static constexpr int32_t kLayerIdLimit = 0x7FFFFFFF;

  TKZLayerManager() = default;
  ~TKZLayerManager() override = default;

  // 20 layers (embedded), 21 next layer id, 22 legacy layer ids (embedded).
  // After reading, every legacy id joins the base layer's child ids (when
  // there is a base layer) and the legacy list is emptied.
  void SerializeFields(TEStorageStream* stream) override;

  // -1 when the layer is listed already, or when it needs an id and none is
  // left below the limit; otherwise it keeps an id that no layer has, or gets
  // the next free one, and is appended. 0.
  int32_t AddLayer(TKZLayer* layer);
  // -1 when bound already. Binds every layer's entities, then marks each
  // listed child layer with its parent. 0.
  int32_t BindLayers(TKZResourceManager* resources);
  // The entity with the id: with `passive`, first the members of the layers'
  // entities, then the layers' own entities (each layer from its last entity
  // to its first); null when none.
  TKZEntity* FindEntityInLayers(int32_t id, bool passive) const;

  void SetWorld(TKZWorld* world) { world_ = world; }
  TKZWorld* GetWorld() const { return world_; }
  TKZLayerList& GetLayers() { return layers_; }
  const TKZLayerList& GetLayers() const { return layers_; }
  TKZLayerIDList& GetLegacyIds() { return legacyIds_; }
  int32_t GetNextLayerId() const { return nextLayerId_; }
  void SetNextLayerId(int32_t id) { nextLayerId_ = id; }
  uint32_t GetFlags() const { return flags_; }
  TKZResourceManager* GetResourceManager() const { return resources_; }

 private:
  TKZWorld* world_ = nullptr;  // while the map is active; not counted
  TKZLayerList layers_;
  TKZLayerIDList legacyIds_;
  int32_t nextLayerId_ = 0;
  uint32_t flags_ = 0;
  TKZResourceManager* resources_ = nullptr;  // not counted

  void RepairNextLayerId();
};

// Registers the layer, its list, the id list and the manager.
void RegisterLayerClasses();
