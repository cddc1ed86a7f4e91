// The engine's player control: it executes one client's commands on the
// simulation thread. Entities that wait for a command of a given type are
// offered it first; every command nobody took is then handed to
// HandleEntityEventCommand, which delivers entity-event commands to their
// entity and which the game's control overrides for the game's commands.
//
// A client control object ties a client id to that client's player control;
// the world keeps one per client.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObjectList.h"

class TKZClientCommand;
class TKZClientCommandList;
class TKZEntity;
class TKZWorld;

class TKZPlayerControl : public TEObject {
  TE_CLASS_INFO(TKZPlayerControl, TEObject, 0x40000BC)

 public:
  // Command type of the entity-event command.
  static constexpr int32_t kEntityEventCommandType = 40961;
  // Flag of a command that has been taken and is not handled further.
  static constexpr uint8_t kCommandTaken = 0x8;

  TKZPlayerControl() = default;
  TKZPlayerControl(const TKZPlayerControl&) = delete;
  TKZPlayerControl& operator=(const TKZPlayerControl&) = delete;
  ~TKZPlayerControl() override = default;

  // Offers the commands to the waiting entities, then hands every command
  // without kCommandTaken to HandleEntityEventCommand, in list order.
  virtual void ExecuteCommands(TKZClientCommandList* commands);
  // An entity-event command goes to its entity's HandleEntityEvent (nothing
  // when the world has no such entity); true for every entity-event command,
  // false for any other.
  virtual bool HandleEntityEventCommand(TKZClientCommand* command);
  virtual void SetWorld(TKZWorld* world) { world_ = world; }
  virtual void ClearWorld() { world_ = nullptr; }
  // -1: the engine's control has no position to report.
  virtual int32_t GetFocusPosition(TEVector3* position);

  // Appends an entry: the entity waits for a command of the type. The entry
  // holds the entity; it goes when the entity takes a command or leaves the
  // world.
  void AddWaitingEntity(int32_t typeId, TKZEntity* entity);
  // Drops every entry of the entity, keeping the others' order.
  void RemoveWaitingEntity(const TKZEntity* entity);
  int32_t GetWaitingCount() const { return static_cast<int32_t>(waiting_.size()); }

  TKZWorld* GetWorld() const { return world_; }

 private:
  struct Entry {
    int32_t typeId;
    TERef entity;
    uint32_t serial;  // tells an entry apart while the list changes under a walk
  };

  std::vector<Entry> waiting_;
  uint32_t nextSerial_ = 0;
  TKZWorld* world_ = nullptr;  // not counted
};

class TKZClientControlObject : public TEObject {
  TE_CLASS_INFO(TKZClientControlObject, TEObject, 0x40000BB)

 public:
  int32_t clientId = 0;
  TKZPlayerControl* playerControl = nullptr;  // not counted: its owner keeps it
};

class TKZClientControlObjectList : public TEObjectList {
  TE_CLASS_INFO(TKZClientControlObjectList, TEObjectList, 0x40000BD)

 public:
  TKZClientControlObject* GetObject(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZClientControlObject::kClassId) ? static_cast<TKZClientControlObject*>(item)
                                                                      : nullptr;
  }
  // The first object of the client, or null.
  TKZClientControlObject* FindClient(int32_t clientId) const;
};

// Registers the player control, the client control object and its list.
void RegisterPlayerControlClasses();
