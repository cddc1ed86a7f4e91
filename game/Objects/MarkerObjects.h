// Markers: placed objects that mark a point (and in their subclasses a
// direction, path, area or sound source) for level scripts, AI and the
// editor without being part of the physical world. Unless a subclass gives
// it a physical presence a marker has no collision and no bounding sphere,
// is never scheduled by entering the world and, when hidden, gets no view
// until something queues one; its image draws only while the scene shows
// markers.
#pragma once
#include <cstdint>

#include "game/Objects/CustomObject.h"
#include "game/Settings/Records/TargetPriorities.h"

class TMarkerObjectR : public TCustomOR {
  TE_CLASS_INFO(TMarkerObjectR, TCustomOR, 0x464603)

 public:
  // A TMarkerObjectE.
  HRESULT CreateEntity(TERef& out) override;
  // The editor's name of the kind; each marker kind gives its own.
  virtual const char* GetDisplayName() const { return ""; }
};

class TMarkerObjectE : public TCustomOE {
  TE_CLASS_INFO(TMarkerObjectE, TCustomOE, 0x464600)

 public:
  void CreateView(TERef& out) override;
  // 1 (placed) for a hidden marker, else 3 (placed, with a view).
  uint32_t GetPresenceFlags() override;
  // The "Visibility Range" value, 3 while it is unset (127).
  int32_t GetSizeClass() override;
  // Without physical presence: no parts, no sphere (zeroed, -1), no
  // intersection, not "not paused", and visibility mode 2.
  int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;
  int32_t GetBoundingSphere(TRESphere* out) override;
  bool IntersectsSphere(const TRESphere& sphere, int32_t* error) override;
  int32_t IsNotPaused(uint32_t filter) override;
  int32_t GetPlayerVisibilityMode() override;
  // Markers need no model.
  bool RequiresModel() override { return false; }

  virtual bool HasPhysicalPresence() { return false; }
  virtual bool IsHiddenMarker() { return true; }
};

class TMarkerObjectV : public TCustomOV {
  TE_CLASS_INFO(TMarkerObjectV, TCustomOV, 0x464602)

 public:
  void CreateImage(TERef& out) override;
  // The base's, then whether the entity's world has flag 8.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  uint8_t worldFlag = 0;
};

class TMarkerObjectI : public TCustomOI {
  TE_CLASS_INFO(TMarkerObjectI, TCustomOI, 0x464601)

 public:
  static constexpr uint32_t kMarkerDisplayFlags = 0x4 | 0x10;

  // Draws only while the scene shows markers.
  void Render(void* argument) override;
  // Whether the scene's display flags hold both 4 and 0x10.
  virtual bool AreMarkersShown();

  uint8_t worldFlag = 0;
};

void RegisterMarkerObjectClasses();

// A guard spot placed in the map: a guard task on it gives it the player
// whose minions guard there (the claimant), and takes that player back when
// it ends. A claimed marker refuses the other players' queries and script
// assignments.
class TGuardMarkerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TGuardMarkerOR, TMarkerObjectR, 0x46bcf2)

 public:
  // The custom object's fields, then 90 the task settings.
  void SerializeFields(TEStorageStream* stream) override;
  // "Task" (get only: the member).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The task's priority set against the game's sets, then the base's.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetDisplayName() const override { return "Guard Marker"; }
  HRESULT CreateEntity(TERef& out) override;
  TTaskResource* GetTaskResource() { return &task; }

  TTaskResource task;  // 90 "Task"
};

// What the marker offers a player's interaction query.
struct TGuardMarkerOffer {
  int32_t kind = 0;
  TTargetPrioritySet* prioritySet = nullptr;
  float spawnRadius = 0.0f;
  uint8_t sweepEnabled = 0;
};

class TGuardMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TGuardMarkerOE, TMarkerObjectE, 0x46bcf1)

 public:
  static constexpr int32_t kGuardKind = 2;

  ~TGuardMarkerOE() override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TGuardMarkerOR::kClassId; }
  // Lets the claimant go, then the base's.
  void Deactivate() override;
  // -1 while a player other than the asking character's claims it; else
  // the offer {2, priority set,
  // spawn radius, sweep} in the match's record, -1 without a priority set.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // Appends 2 (guard).
  int32_t ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds);
  int32_t ListInteractions(TEIntList* list) override { return ListInteractionTypes(nullptr, list); }
  // The task's resolved priority set; -1 for none.
  int32_t GetTaskPrioritySet(TEObject* first, TEObject* second, TTargetPrioritySet** out);
  // Without a priority set the marker is hidden and unusable.
  bool IsHiddenMarker() override;
  // The script's assignment of the minion to guard here: false while
  // another player claims the marker, or when the minion works on a task
  // and `keep` is set; else the minion leaves its task and joins its
  // player's guard task on the marker (through the player's entry).
  bool AssignGuard(TKZEntity* minion, bool keep);

  TGuardMarkerOR* GetGuardResource() const;

  TERef player;  // the claiming player's entity, or none
  TGuardMarkerOffer offer;
};

class TGuardMarkerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TGuardMarkerOV, TMarkerObjectV, 0x46be14)

 public:
  void CreateImage(TERef& out) override;
};

class TGuardMarkerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TGuardMarkerOI, TMarkerObjectI, 0x46be15)
};
