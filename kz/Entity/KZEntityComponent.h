// Entity components and entity links.
//
// A component resource (…R) in an entity resource describes one part of an
// entity; the live component (…E) hangs in the entity's component chain,
// follows the entity's life cycle and can be enabled and disabled by name.
// An entity link refers to an entity by ID, resolves it through an entity
// manager and checks its class.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TELibrary;
class TKZEComponentR;
class TKZEntity;
class TKZEntityManager;
class TKZEntityResource;

class TKZEComponentE : public TEObject {
  TE_CLASS_INFO(TKZEComponentE, TEObject, 0x40000DC)

 public:
  // Flags byte.
  static constexpr uint8_t kFlagEnabled = 0x1;
  static constexpr uint8_t kFlagBuiltIn = 0x2;     // made by the entity class, matched by index
  static constexpr uint8_t kFlagRegistered = 0x4;
  static constexpr uint8_t kFlagInWorld = 0x8;
  static constexpr uint8_t kFlagSuspended = 0x10;
  static constexpr uint8_t kFlagPaused = 0x20;
  static constexpr uint8_t kFlagSimulating = 0x40;
  static constexpr uint8_t kFlagScheduled = 0x80;  // in the component scheduler

  TKZEComponentE() = default;
  TKZEComponentE(const TKZEComponentE&) = delete;
  TKZEComponentE& operator=(const TKZEComponentE&) = delete;
  ~TKZEComponentE() override = default;  // the next link releases the rest of the chain

  // 20: the component id (default -1), unless built in.
  void SerializeFields(TEStorageStream* stream) override;

  virtual void EnterWorld();
  virtual void LeaveWorld();
  virtual void StartSimulation();
  virtual void StopSimulation();
  virtual void Pause();
  virtual void Unpause();
  virtual void Suspend();
  virtual void Resume();
  virtual void AddToGrid(TEObject* nodeManager);
  virtual void RemoveFromGrid();
  virtual void Register(TKZEntityManager* owner);
  virtual void Unregister();
  virtual void Tick(int64_t time, int64_t elapsed);
  // Called by the component scheduler.
  virtual void ScheduledTick(int64_t time);
  // Stores the resource; enabled becomes the resource's "Enabled" value.
  virtual void BindResource(TKZEComponentR* componentResource);
  virtual void UnbindResource();
  virtual void Trigger();

  bool IsEnabled() const { return (flags & kFlagEnabled) != 0; }
  bool IsBuiltIn() const { return (flags & kFlagBuiltIn) != 0; }
  TKZEComponentE* GetNext() const { return static_cast<TKZEComponentE*>(next.Get()); }
  // The resource's name, or null without a resource.
  const char* GetResourceName() const;

  TKZEntity* entity = nullptr;
  uint8_t flags = kFlagEnabled;
  int32_t componentId = -1;
  TKZEComponentR* resource = nullptr;
  TERef next;                   // TKZEComponentE
  uint8_t classCountByte = 0;   // bit 0: counted in the siblings' same-class counts
  int32_t sameClassCount = 0;
};

class TKZLocalEntityComponentE : public TKZEComponentE {
  TE_CLASS_INFO(TKZLocalEntityComponentE, TKZEComponentE, 0x40000E0)

 public:
  TKZLocalEntityComponentE() = default;

  // Called when the local entity's transform changes.
  virtual void OnTransformChanged();
  // Called by the local entity's NotifyLocalComponents.
  virtual void OnLocalNotify(void* argument);
};

// Replays the entity's state on a component that becomes enabled / undoes it
// on one that becomes disabled.
void Enable(TKZEComponentE* component);
void Disable(TKZEComponentE* component);
// The same two steps without touching the enabled flag: a component that
// joins or leaves the chain of a registered or live entity takes on or gives
// up the entity's registration, simulation, grid, world, suspension and pause.
void ApplyEntityState(TKZEComponentE* component);
void WithdrawEntityState(TKZEComponentE* component);
void AcquireClassCount(TKZEComponentE* component);
// -1 when the component was counted, else 0.
int32_t ReleaseClassCount(TKZEComponentE* component);
// The world time of the component's entity; 0 without entity, manager or world.
int64_t GetComponentWorldTime(const TKZEComponentE* component);

class TKZEComponentR : public TEObject {
  TE_CLASS_INFO(TKZEComponentR, TEObject, 0x40000DE)

 public:
  TKZEComponentR() = default;
  TKZEComponentR(const TKZEComponentR&) = delete;
  TKZEComponentR& operator=(const TKZEComponentR&) = delete;
  ~TKZEComponentR() override = default;

  // 20 index and 21 name (both only when not built in), 22 enabled (default 1).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name" (not for built-in resources; stored upper case) and "Enabled"
  // (not offered while always enabled).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // True: the component cannot be disabled.
  virtual bool IsAlwaysEnabled();
  // Creates the component; -1 here.
  virtual HRESULT CreateComponent(TERef& out);
  virtual void GetTypeText(TEString& out);
  // Stores the resource as owner.
  virtual HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner);
  virtual HRESULT ReleaseLinks();
  virtual void ReservedHook1();
  virtual void ReservedHook2();
  // AcceptsList with the resource's built-in list.
  virtual bool AcceptsResource(TKZEntityResource* entityResource);
  virtual bool AcceptsList(TEObjectList* list);

  // Stores the name upper case.
  void SetName(const char* text) { name.AssignUpper(text); }

  TKZEntityResource* ownerResource = nullptr;
  uint8_t builtIn = 0;
  TEString name;  // upper case
  int32_t index = -1;
  uint8_t enabled = 1;
};

class TKZLocalEntityComponentR : public TKZEComponentR {
  TE_CLASS_INFO(TKZLocalEntityComponentR, TKZEComponentR, 0x40000E1)

 public:
  TKZLocalEntityComponentR() = default;
};

// A list of component resources.
class TKZEComponentListR : public TEObjectList {
  TE_CLASS_INFO(TKZEComponentListR, TEObjectList, 0x40000DF)

 public:
  TKZEComponentListR() = default;

  // Every item's ResolveLinks / ReleaseLinks.
  virtual void ResolveAll(TELibrary* library, TKZEntityResource* owner);
  virtual void ReleaseAll();

  // The component resource at the index; null outside the list or for
  // another kind.
  TKZEComponentR* GetComponent(int32_t i) const {
    TEObject* item = GetItem(i);
    return item && item->IsKindOf(TKZEComponentR::kClassId) ? static_cast<TKZEComponentR*>(item) : nullptr;
  }
};

// A field through which an object refers to an entity by ID.
class TKZELink : public TEObject {
  TE_CLASS_INFO(TKZELink, TEObject, 0x40000A7)

 public:
  // Message code sent to the listener when the target changes.
  static constexpr int32_t kTargetChangedCode = 0x50009;
  // End of a class filter.
  static constexpr uint32_t kFilterEnd = 0xFFFFFFFFu;

  TKZELink() = default;
  TKZELink(const TKZELink&) = delete;
  TKZELink& operator=(const TKZELink&) = delete;
  ~TKZELink() override = default;

  // 10: the target ID (default -1).
  void SerializeFields(TEStorageStream* stream) override;

  // Class ids of the entities the link accepts, ended by kFilterEnd.
  virtual const uint32_t* GetClassFilter();
  // With a manager: every registered entity that the filter accepts.
  virtual void CollectCandidates(TEObjectList* list);

  // Looks the target ID up in the manager; 0 when resolved (or none), -1 with
  // the auto-fix messages when it is missing or of a refused class.
  HRESULT Resolve(TKZEntityManager* owner);
  void SetTarget(TKZEntity* entity);
  // The target while it is registered; null (and released) otherwise.
  TKZEntity* GetTarget();
  // Whether the filter accepts the entity.
  bool Accepts(const TKZEntity* entity);

  TERef target;  // TKZEntity
  int32_t targetId = -1;
  TKZEntityManager* manager = nullptr;
  TEObject* listener = nullptr;  // told when the target changes
  uint8_t notifying = 0;
};

// Registers the component and link classes of the engine.
void RegisterEntityComponentClasses();
