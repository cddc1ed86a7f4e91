// Map states: named configurations of a map, each with an indoor and an
// outdoor environment set and a script control whose "OnEnable" and
// "OnDisable" triggers run when the state is enabled and disabled. The map
// keeps its states in a map-states manager; the state named "DEFAULT" is
// enabled when the map activates. Preview states are named value lists the
// map keeps for previews.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZLayer.h"

class TKZResourceManager;
class TKZWorld;

// Type codes of the state's object properties.
constexpr uint32_t kPropertyTypeEnvironmentSetLink = 0x400A002;
constexpr uint32_t kPropertyTypeMapStateScripts = 0x400A006;

class TKZMapStateSC : public TKZScriptControl {
  TE_CLASS_INFO(TKZMapStateSC, TKZScriptControl, 0x4000068)

 public:
  TKZMapStateSC();
  // Takes the embedded triggers out of the trigger list before they go.
  ~TKZMapStateSC() override;

  // "OnEnable" 30, "OnDisable" 31 (embedded), so that their links are kept.
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onEnable;
  TKZScriptTrigger onDisable;
};

class TKZMapState : public TEObject {
  TE_CLASS_INFO(TKZMapState, TEObject, 0x4000065)

 public:
  TKZMapState();
  ~TKZMapState() override;

  // 31 name, 32 layer ids, 33 indoor link, 34 outdoor link, 35 script
  // control (all embedded but the name).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name" (text; "Untitled" when empty), "Indoor Set", "Outdoor Set" (the
  // links), "Scripts" (the script control).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Keeps the world, binds both links with the state as owner and attaches
  // the script control to the world's script manager.
  virtual void Attach(TKZWorld* world, TKZResourceManager* resources);
  // Nothing unless attached; disables an enabled state first, unbinds the
  // links, unregisters the script control and forgets the world.
  virtual void Detach();
  // Nothing when enabled or not attached; runs "OnEnable" unless the world
  // is passive.
  virtual void Enable();
  // Nothing when not enabled or not attached; runs "OnDisable" unless the
  // world is passive.
  virtual void Disable();
  // Whether this is the map's default state; never in the engine's state.
  virtual bool IsDefaultState() { return false; }

  bool IsEnabled() const { return enabled != 0; }
  bool IsAttached() const { return attached != 0; }

  TEString name;
  TKZLayerIDList layerIds;
  TKZEnvironmentSetResourceLink indoorSet;
  TKZEnvironmentSetResourceLink outdoorSet;
  TKZWorld* world = nullptr;  // while attached; not counted
  uint8_t enabled = 0;
  uint8_t attached = 0;
  TKZMapStateSC scripts;
};

class TKZMapStateList : public TEObjectList {
  TE_CLASS_INFO(TKZMapStateList, TEObjectList, 0x4000066)

 public:
  TKZMapState* GetState(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZMapState::kClassId) ? static_cast<TKZMapState*>(item) : nullptr;
  }
};

class TKZMapStatesManager : public TEObject {
  TE_CLASS_INFO(TKZMapStatesManager, TEObject, 0x4000067)

 public:
  TKZMapStatesManager() = default;
  ~TKZMapStatesManager() override = default;

  // 32 the states (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  // Appends. 0.
  virtual int32_t AddState(TKZMapState* state);
  // Detaches the state, then removes it.
  virtual void RemoveState(TKZMapState* state);
  // Keeps the world and attaches every state in order.
  virtual void AttachStates(TKZWorld* world, TKZResourceManager* resources);
  // Detaches every state in order and forgets the world.
  virtual void DetachStates();
  // The world is going away: every state drops it without running scripts or
  // reaching the world (states are then neither attached nor enabled).
  void ForgetWorld();

  // The first state named "DEFAULT" (any case); else the first named "START"
  // (any case), which is renamed "DEFAULT"; else null.
  TKZMapState* FindDefaultMapState();

  TKZMapStateList& GetStates() { return states_; }
  TKZWorld* GetWorld() const { return world_; }

 private:
  TKZWorld* world_ = nullptr;  // not counted
  TKZMapStateList states_;
};

class TKZPreviewState : public TEObject {
  TE_CLASS_INFO(TKZPreviewState, TEObject, 0x40000BA)

 public:
  // 20 name, 21 values (embedded). After reading, a value name holding "@"
  // keeps only the text after its first "@".
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  TKZPropertyList values;
};

class TKZPreviewStateList : public TEObjectList {
  TE_CLASS_INFO(TKZPreviewStateList, TEObjectList, 0x40000B9)
};

// Registers the map-state classes in the order of the core's class table.
void RegisterMapStateClasses();
