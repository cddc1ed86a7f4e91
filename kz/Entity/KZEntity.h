// The engine's simulation entity: the root of every thing that acts in a map.
// It carries its identity (ID, layer ID, alias), its binding to an entity
// resource, its chain of components, its owner link to an entity manager, its
// scheduling state and the state flags that the manager, the scheduler and the
// region manager drive.
//
// Entities live on the simulation thread and take no locks; debug builds check
// the thread (kz/KZWorldClock.h).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TEObjectList;
class TEString;
class TEStringList;
class TKZEComponentE;
class TKZEntity;
class TKZEntityManager;
class TKZEntityResource;
class TKZWorld;
struct TKZResourceChangeRequest;

// The members of an owning entity (groups and the like), kept by the owner
// (kz/Entity/KZEntityList.h).
struct TKZEntityMemberList;

// One of an entity's custom target-priority overrides: whether it is set
// and the priority it stands for.
struct TKZPriorityOverride {
  uint8_t set = 0;
  int32_t priority = 0;
};
constexpr int32_t kPriorityOverrideCount = 8;

// What ClearRecordMasks is handed: the descriptor's two mask words are
// cleared from mask A and mask B.
struct TKZEntityMaskRecord {
  const uint32_t* descriptor = nullptr;  // two mask words
  uint32_t word = 0;
  uint32_t maskA = 0;
  uint32_t maskB = 0;
};

class TKZEntity : public TEObject {
  TE_CLASS_INFO(TKZEntity, TEObject, 0x4000003)

 public:
  // State flags (the flags word).
  static constexpr uint32_t kFlagOwned = 0x1;          // registered with a manager
  static constexpr uint32_t kFlagActive = 0x2;         // in the world
  static constexpr uint32_t kFlagRescheduled = 0x20;   // this Update chose the next update
  static constexpr uint32_t kFlagRegionTracked = 0x40;
  static constexpr uint32_t kFlagRegionPending = 0x80;
  static constexpr uint32_t kFlagInGrid = 0x100;
  static constexpr uint32_t kFlagBound = 0x200;
  static constexpr uint32_t kFlagSimulating = 0x400;
  static constexpr uint32_t kFlagParked = 0x800;       // held by the manager's release container
  static constexpr uint32_t kFlagEntering = 0x1000;    // inside EnterWorld
  static constexpr uint32_t kFlagPaused = 0x2000;
  static constexpr uint32_t kFlagSuspended = 0x4000;
  static constexpr uint32_t kFlagInitialised = 0x8000;
  static constexpr uint32_t kFlagCopy = 0x10000;       // made by Clone
  static constexpr uint32_t kFlagRegionTreeTested = 0x20000;
  static constexpr uint32_t kFlagLinked = 0x40000;     // in the scheduler's lists
  static constexpr uint32_t kFlagBoundCopy = 0x80000;  // made by CloneBound
  static constexpr uint32_t kFlagLeaving = 0x100000;   // inside LeaveWorld

  // Presence flags (GetPresenceFlags).
  static constexpr uint32_t kPresencePlaced = 0x1;     // entity octree, regions
  static constexpr uint32_t kPresenceView = 0x2;       // has a view
  static constexpr uint32_t kPresenceScheduled = 0x4;  // scheduled when it enters the world

  // Next update time of an entity that is not scheduled.
  static constexpr int64_t kNotScheduled = -1;
  // GetResourceClassId: any resource class.
  static constexpr uint32_t kAnyResourceClass = 0xFFFFFFFFu;
  // Longest alias kept.
  static constexpr int32_t kMaxAliasLength = 24;
  // Message code of RaiseEvent.
  static constexpr int32_t kRaiseEventCode = 0x50001;

  TKZEntity() = default;
  // Copies are made through the archive (CloneObject), never by C++ copy.
  TKZEntity(const TKZEntity&) = delete;
  TKZEntity& operator=(const TKZEntity&) = delete;
  // Frees the alias and releases the component chain. Does not unregister:
  // destroying an entity that still has a manager is a usage error.
  ~TKZEntity() override;

  // 10 ID, 11 resource id, 12 alias, 13 built-in components, 14 the other
  // components, 15 resource stamp.
  void SerializeFields(TEStorageStream* stream) override;
  // "Alias" (text): get answers the alias, set calls SetAlias.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Passes the message to every component.
  void Notify(TENotifyMessage* message) override;
  void CopyFrom(TERef& source) override;

  // --- Views -----------------------------------------------------------------
  // Creates the entity's view into `out`; none here.
  virtual void CreateView(TERef& out);
  // CreateView into the entity's view.
  virtual void MakeView();
  virtual void DetachView();
  virtual uint32_t GetPresenceFlags();
  // Called by the resource's SpawnEntity after binding.
  virtual void OnSpawned();

  // --- Resource ----------------------------------------------------------------
  // The resource class the entity binds to; kAnyResourceClass for any.
  virtual uint32_t GetResourceClassId();
  // -1 when already bound, on a stamp mismatch or a resource of the wrong
  // class; else binds, copies the library id and binds the components (0).
  virtual HRESULT BindResource(TKZEntityResource* newResource);
  virtual void UnbindResource();
  // Rebinds an active entity to another resource (see KZEntity.cpp). -1 for
  // a null request, which keeps the resource; entities other than characters
  // read nothing else of it.
  virtual HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                                 TKZEntityResource* newResource);

  // --- Updates -----------------------------------------------------------------
  // Microseconds between updates; 0 = no periodic update.
  virtual int64_t GetUpdateInterval();
  virtual void Update(int64_t time, int64_t elapsed);
  virtual void Tick(int64_t time);

  // --- Life cycle (driven by the entity manager) ---------------------------------
  virtual void SetOwner(TKZEntityManager* owner);
  virtual void ClearOwner();
  virtual void Register(TKZEntityManager* owner);
  virtual void Unregister(TKZEntityManager* owner);
  virtual void MarkSuspended();
  virtual void ClearSuspended();
  virtual void Suspend();
  virtual void Resume();
  virtual void MarkSimulating(TKZWorld* world);
  virtual void ClearSimulating();
  virtual void StartSimulation(TKZWorld* world);
  virtual void StopSimulation();
  virtual void Activate(TKZWorld* world);
  virtual void Deactivate();
  virtual void EnterWorld();
  virtual void LeaveWorld();

  // --- Movement grid -------------------------------------------------------------
  virtual bool RefreshNodesOnGridRemoval();
  virtual void ClearRecordMasks(void* unused, TKZEntityMaskRecord* record);
  virtual void OnGridChanged();
  virtual bool IsBlockNodeOpen(const void* node);
  virtual void SetBlockNodeOpen(const void* node, bool open);
  virtual void MarkInGrid(TEObject* nodeManager);
  virtual void ClearInGrid();
  virtual void AddToGrid(TEObject* nodeManager);
  virtual void RemoveFromGrid();

  virtual void MarkInitialised();
  virtual void Pause();
  virtual void Unpause();
  virtual void PauseAll();
  virtual void UnpauseAll();

  // --- Copies ----------------------------------------------------------------------
  virtual HRESULT Clone(TERef& out);
  virtual void OnMembersChanged();
  virtual HRESULT CloneDetached(TERef& out);
  virtual HRESULT CloneBound(TERef& out);

  virtual TKZEntityResource* GetResource();
  // An entity-event command addressed to the entity: its event number and
  // payload (null when it has none). Nothing here.
  virtual void HandleEntityEvent(int32_t eventNumber, const void* payload, int32_t payloadSize);
  virtual void SetAlias(const char* text);
  virtual TEObject* GetScriptControl();
  // "[" resource name "]:" alias-or-#id " {Class: " class name "}".
  virtual void Describe(TEString& out);
  virtual void DescribeDetails(TEStringList* lines);
  virtual TKZEntityMemberList* GetMemberList();
  virtual void Unschedule();
  virtual void ScheduleNow();
  virtual void AuxiliaryHook();
  virtual bool HandleClientCommand(TEObject* command, TEObject* playerControl);
  virtual bool IsCharacter();
  // The entity's kPriorityOverrideCount custom priority overrides; null for
  // entities that carry none.
  virtual const TKZPriorityOverride* GetPriorityOverrides() { return nullptr; }

  // --- Operations on one entity ----------------------------------------------------
  // Sets the next update time (kNotScheduled = none) and links or unlinks the
  // entity in its manager's scheduler.
  void ScheduleUpdate(int64_t time);
  // Notify with {sender, 0x50001}; answers the message's ninth word, -1 when
  // called from inside itself.
  int32_t RaiseEvent(TEObject* sender);
  // Posts an image command through the entity command ring; -1 when the
  // entity shows nothing or the ring refuses it.
  int32_t SendImageCommand(int32_t command, const void* data, int32_t size);
  void QueueEntityView();
  // The current time of the manager's world; 0 without one.
  int64_t GetEntityWorldTime() const;
  TKZWorld* GetEntityWorld() const;

  // Component chain.
  void AddComponent(TKZEComponentE* component);
  void RemoveComponent(TKZEComponentE* component);
  void RemoveDynamicComponents();
  TKZEComponentE* FindComponentById(int32_t componentId, bool builtIn) const;
  TKZEComponentE* FindComponentByClass(uint32_t classId) const;
  TKZEComponentE* FindEnabledComponentByName(const char* name) const;
  HRESULT EnableComponentsByName(const char* name);
  HRESULT DisableComponentsByName(const char* name);
  void TriggerComponentsByName(const char* name);
  TKZEntity* FindEntityInContainers(int32_t entityId) const;
  TKZEComponentE* GetFirstComponent() const;
  // Whether a local entity component is in the chain: placing an entity
  // without one has no component to tell.
  bool HasLocalComponents() const { return localComponentCount > 0; }
  // Makes the component chain match the bound resource's component lists.
  void BindComponents();

  bool IsActive() const { return (flags & kFlagActive) != 0; }
  bool IsOwned() const { return (flags & kFlagOwned) != 0; }
  bool IsScheduled() const { return nextUpdateTime != kNotScheduled; }
  bool HasFlags(uint32_t bits) const { return (flags & bits) == bits; }

  // --- Data (declared order) --------------------------------------------------------
  uint8_t eventGuard = 0;                 // 1 while RaiseEvent runs
  uint8_t priorityKind = 0;               // the class's kind as target priorities cached it; 0 until asked
  TERef view;                             // TKZView
  TKZEntityManager* manager = nullptr;    // owning manager while registered
  uint32_t flags = 0;
  int32_t id = -1;
  int32_t layerId = -1;
  TKZEntityResource* resource = nullptr;  // bound resource
  int32_t resourceId = -1;                // library id of the bound resource
  int32_t resourceStamp = 0;
  int32_t registrationCount = 0;
  TKZEntity* memberOwner = nullptr;       // the entity whose member list holds this one
  int64_t lastTickTime = 0;               // 0 = never ticked
  int64_t nextUpdateTime = kNotScheduled;
  TKZEntity* scheduleNext = nullptr;      // scheduler links
  TKZEntity* schedulePrevious = nullptr;
  uint8_t mayUnschedule = 1;              // while 0, Unschedule does nothing
  TERef firstComponent;                   // TKZEComponentE, head of the chain
  int32_t localComponentCount = 0;        // chained TKZLocalEntityComponentE (transform notices)
  void* gridFieldEntries = nullptr;       // kept by the node manager
  char* alias = nullptr;                  // upper case, at most 24 characters, thread heap

  // --- entity manager hooks ---
  // --- end of entity manager hooks ---
};

// Member lists. A member has one owner; a membership that would make an
// entity its own owner (directly or through its owners) is refused.
void AddEntityMember(TKZEntityMemberList* list, TKZEntity* member);
void RemoveEntityMember(TKZEntity* member, TKZEntity* owner);
void ClearEntityMembers(TKZEntityMemberList* list);
void TickMembers(TKZEntityMemberList* list, int64_t time);
// Searches from the end; null / -1 when absent.
TKZEntity* FindEntityInListById(const TEObjectList* list, int32_t entityId);
int32_t FindAliasIndex(const TEObjectList* list, const char* alias);

// Registers the entity classes of this module that exist (a class registered
// before keeps its first registration).
void RegisterEntityClasses();
