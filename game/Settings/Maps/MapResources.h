// Map resources and the lists a game map keeps: entities that carry a list of
// map resource items and bind them to the world while active, the items
// themselves, and the list holders of the game's map (character sets,
// item-object sets, camera settings and camera map resources, conversations,
// cut-scene events, minimap resources, move paths, machine walls).
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "game/Entity/Scene/Minimap.h"
#include "kz/Entity/KZEntity.h"

class TKZMap;
class TKZWorld;

// An item of a map resource (a cut-scene event and the like): 20 its alias
// name, 21 its description.
class TMapResourceItem : public TEObject {
  TE_CLASS_INFO(TMapResourceItem, TEObject, 0x460652)

 public:
  TMapResourceItem() = default;
  ~TMapResourceItem() override;
  TMapResourceItem(const TMapResourceItem&) = delete;
  TMapResourceItem& operator=(const TMapResourceItem&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  // "Name": the alias; a text that is no alias is refused (logged at level 1)
  // and the name stays. "Description".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  virtual void OnItemEvent(void*) {}
  virtual void Bind(TKZWorld*) {}
  virtual void Unbind() {}
  virtual const char* GetTypeName() const { return "ERROR"; }

  // Upper-cases the text and takes it unless it is the current name or no
  // valid alias (then the refusal is logged). True when the name changed.
  bool SetName(const char* text);
  const char* GetName() const { return alias_; }

  TEString description;

 private:
  char* alias_ = nullptr;  // upper case, thread heap
};

class TMapResourceList : public TEObjectList {
  TE_CLASS_INFO(TMapResourceList, TEObjectList, 0x460651)
};

// The cut-scene events of a map.
class TCutSceneListMR : public TMapResourceList {
  TE_CLASS_INFO(TCutSceneListMR, TMapResourceList, 0x460656)
};

// An entity that binds its items to the world while it is active: 20 its
// items after the entity's fields.
class TMapResource : public TKZEntity {
  TE_CLASS_INFO(TMapResource, TKZEntity, 0x460650)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // The entity's activation; the world is kept and every item bound to it.
  void Activate(TKZWorld* world) override;
  // The entity's deactivation (members emptied, active flag cleared, alias
  // given back); every item unbound and the world forgotten.
  void Deactivate() override;

  TKZWorld* GetBoundWorld() const { return boundWorld_; }
  TEObjectList items;  // TMapResourceItem

 private:
  TKZWorld* boundWorld_ = nullptr;  // not counted
};

// A cut-scene placed in a map: its events are its items. The world's
// cut-scene manager plays the one a script requests.
class TCutSceneMR : public TMapResource {
  TE_CLASS_INFO(TCutSceneMR, TMapResource, 0x460653)
};

// The list holders of the game's map: their class identities only.
class TCharacterSets : public TEObjectList {
  TE_CLASS_INFO(TCharacterSets, TEObjectList, 0x460065)
};

class TItemObjectSets : public TEObjectList {
  TE_CLASS_INFO(TItemObjectSets, TEObjectList, 0x4600a4)
};

class TCameraSettingList : public TEObjectList {
  TE_CLASS_INFO(TCameraSettingList, TEObjectList, 0x460074)
};

class TCameraMRList : public TEObjectList {
  TE_CLASS_INFO(TCameraMRList, TEObjectList, 0x460733)
};

class TConversationList : public TEObjectList {
  TE_CLASS_INFO(TConversationList, TEObjectList, 0x461109)
};

// A named point of a move path. The alias is kept as written.
class TMovePathPoint : public TEObject {
  TE_CLASS_INFO(TMovePathPoint, TEObject, 0x46bc00)

 public:
  // 6 position, 7 alias (empty by default).
  void SerializeFields(TEStorageStream* stream) override;

  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEString alias;
};

// Where a mover stands on a path: a point and the distance travelled from it
// towards the next.
struct TMovePathPosition {
  int32_t index = 0;
  float distance = 0.0f;
};

// A polyline of named points; a circular path's last point links up to the
// first.
class TMovePath : public TEObjectList {
  TE_CLASS_INFO(TMovePath, TEObjectList, 0x46bc01)

 public:
  // 5 alias, 6 circular (default 0); then the points; then the length.
  void Serialize(TEStorageStream* stream) override;
  void SerializeFields(TEStorageStream* stream) override;
  // Points only.
  void SerializeItems(TEStorageStream* stream) override;
  TMovePathPoint* GetPoint(int32_t index) const;
  // Adds a point (the path's length is computed again).
  void AddPoint(const TEVector3& position, const char* pointAlias);
  // The sum of the segment lengths (the closing one of a circular path).
  void ComputeLength();
  // The first point whose alias equals the text without regard to case
  // (null matches only a point without alias); -1 when none.
  int32_t FindPointByAlias(const char* text) const;
  TEVector3 GetPosition(const TMovePathPosition& at) const;
  // Moves forward by d > 0: true when the end of an open path or the stop
  // index is reached.
  bool Advance(TMovePathPosition* at, float d, int32_t stop) const;
  // Moves backward by d < 0: true when the start of an open path or the
  // stop index is reached.
  bool Retreat(TMovePathPosition* at, float d, int32_t stop) const;
  // The place at the fraction (clamped to 0..1) of the length from the start.
  void PositionAtFraction(TMovePathPosition* at, float fraction) const;

  TEString alias;
  uint8_t circular = 0;
  float length = 0.0f;  // not saved
};

class TMovePathManager : public TEObjectList {
  TE_CLASS_INFO(TMovePathManager, TEObjectList, 0x46bc02)

 public:
  // Paths only.
  void SerializeItems(TEStorageStream* stream) override;
  // The first path whose alias equals the text without regard to case
  // (null matches a path without alias); null when none.
  TMovePath* FindPath(const char* text) const;
};

// The point and path classes (the manager registers with the map).
void RegisterMovePathResourceClasses();

class TMachineWallList : public TEObjectList {
  TE_CLASS_INFO(TMachineWallList, TEObjectList, 0x46bc9d)
};

// The map's machine walls: 12 the wall list.
class TMachineWallManager : public TEObject {
  TE_CLASS_INFO(TMachineWallManager, TEObject, 0x46bc8f)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TMachineWallList walls;
};

