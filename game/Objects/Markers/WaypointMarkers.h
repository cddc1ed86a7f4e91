// Path markers: placed points joined into paths by entity links. Each marker
// links to up to four next markers and names one of them open; walkers go on
// along the open one, so a script switches a fork by changing one index.
// Waypoint markers (and rally points, a class of their own that scripts look
// up) make straight patrol paths; smooth-waypoint markers make curved paths
// for moving objects, and the world's linker gives each of them the list of
// markers that link to it (its predecessors).
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObjectList.h"
#include "game/Objects/MarkerObjects.h"
#include "kz/Entity/KZEntityComponent.h"
#include "render/Materials/RECurve.h"

// Accepts waypoint markers and their subclasses.
class TWPMarkerOELink : public TKZELink {
  TE_CLASS_INFO(TWPMarkerOELink, TKZELink, 0x464685)

 public:
  const uint32_t* GetClassFilter() override;
};

// Accepts smooth-waypoint markers.
class TSWPMarkerOELink : public TKZELink {
  TE_CLASS_INFO(TSWPMarkerOELink, TKZELink, 0x4646a1)

 public:
  const uint32_t* GetClassFilter() override;
};

class TWaypointMarkerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TWaypointMarkerOR, TMarkerObjectR, 0x464635)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Waypoint Marker"; }
};

class TWaypointMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TWaypointMarkerOE, TMarkerObjectE, 0x464638)

 public:
  static constexpr int32_t kNextCount = 4;

  // 70-73 the next links, 80 the open index, 81 the delay.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  // Editor worlds (flag 8) refresh the view every update.
  void Update(int64_t time, int64_t elapsed) override;
  // Resolves the links against the world and clears the visit mark.
  void Activate(TKZWorld* world) override;
  // Lets go of the next way-points (paths may loop), then the entity's
  // deactivation.
  void Deactivate() override;

  // The next way-point of the open index when the index is 0-3 and that
  // way-point is set and owned by a world; else null.
  TWaypointMarkerOE* GetOpenNextWaypoint() const;
  // Indices outside 0-3 are stored as -1 (none open); the view follows.
  void SetOpenWaypointIndex(int32_t index);

  TWPMarkerOELink nextWaypoints[kNextCount];
  int32_t openIndex = 0;     // "Default Open Waypoint Index"
  float nextDelay = 0.0f;    // "Next WP Delay", read by no walker
  // The marker that started the walk which passed here; an identity only
  // (never dereferenced), so paths that loop hold no reference cycle.
  const TEObject* visitMark = nullptr;
};

class TRallyPointMarkerOR : public TWaypointMarkerOR {
  TE_CLASS_INFO(TRallyPointMarkerOR, TWaypointMarkerOR, 0x46469b)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Rally Point Marker"; }
};

class TRallyPointMarkerOE : public TWaypointMarkerOE {
  TE_CLASS_INFO(TRallyPointMarkerOE, TWaypointMarkerOE, 0x46469c)
};

// Clears `mark` from the marker and from every marker reached from it through
// links to markers in a world, stopping where the mark differs. A link whose
// target left the world is released on the way. Walks its own list, so paths
// of any length clear without deep recursion.
void ClearVisitMarks(TWaypointMarkerOE* marker, const TEObject* mark);

class TSmoothWaypointMarkerOE;

// The markers whose links point at a smooth marker (counted).
class TSmoothWaypointMarkerOEList : public TEObjectList {
  TE_CLASS_INFO(TSmoothWaypointMarkerOEList, TEObjectList, 0x4646a3)

 public:
  TSmoothWaypointMarkerOE* GetMarker(int32_t i) const;
  // Drops the first entry that is `marker`, the others moving up.
  void RemoveMarker(const TSmoothWaypointMarkerOE* marker);
};

class TSmoothWaypointMarkerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TSmoothWaypointMarkerOR, TMarkerObjectR, 0x46469d)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Smooth Waypoint Marker"; }
};

class TSmoothWaypointMarkerOE : public TMarkerObjectE {
  TE_CLASS_INFO(TSmoothWaypointMarkerOE, TMarkerObjectE, 0x4646a0)

 public:
  static constexpr int32_t kNextCount = 4;

  TSmoothWaypointMarkerOE();
  ~TSmoothWaypointMarkerOE() override;

  // 70-73 the next links, 80 the open index.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A link's new target (0x50009) relinks the world's linker while active.
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  void Update(int64_t time, int64_t elapsed) override;
  // Resolves the links, clears the visit mark and joins the world's linker.
  void StartSimulation(TKZWorld* world) override;
  // Leaves its targets' predecessor lists and releases the targets.
  void Deactivate() override;

  TSmoothWaypointMarkerOE* GetOpenNextWaypoint() const;
  void SetOpenWaypointIndex(int32_t index);
  // The first predecessor, in list order, whose open next way-point is this
  // marker; null when none is.
  TSmoothWaypointMarkerOE* FindPredecessor() const;
  // Takes this marker out of the predecessor lists of its link targets.
  void LeaveTargetLists();

  TSWPMarkerOELink nextWaypoints[kNextCount];
  int32_t openIndex = 0;
  const TEObject* visitMark = nullptr;  // an identity only, as on waypoint markers
  TSmoothWaypointMarkerOEList predecessors;  // filled by the linker only
};

// Held by the world: the smooth markers that started simulating since the
// last link pass, whose predecessor lists LinkAll rebuilds.
class TSmoothWaypointMarkerLinker : public TEObject {
  TE_CLASS_INFO(TSmoothWaypointMarkerLinker, TEObject, 0x4646a2)

 public:
  void AddMarker(TSmoothWaypointMarkerOE* marker);
  // Empties every collected marker's predecessor list, adds each collected
  // marker to the lists of its link targets in a world, then lets go of
  // the collected markers.
  void LinkAll();
  void UnlinkAll();
  int32_t GetCount() const { return markers.GetCount(); }

  TEObjectList markers;  // TSmoothWaypointMarkerOE
};

// The world's linker, or null while it holds none.
TSmoothWaypointMarkerLinker* GetWorldWaypointLinker(TKZWorld* world);

// The script commands' reads and writes: the open index (-1 for an entity of
// neither family), and link `index` of a marker set to a marker of its own
// family (-1 for another family or an index outside 0-3).
int32_t GetOpenWaypointIndex(TKZEntity* marker);
int32_t SetOpenWaypointIndex(TKZEntity* marker, int32_t index);
int32_t SetWaypointLink(TKZEntity* marker, int32_t index, TKZEntity* target);

// A position that is not there: +infinity in all three.
TEVector3 AbsentPosition();
bool IsAbsentPosition(const TEVector3& p);

class TWaypointMarkerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TWaypointMarkerOV, TMarkerObjectV, 0x464637)

 public:
  void CreateImage(TERef& out) override;
  // Releases links whose target left the world on the way.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TEVector3 nextPositions[4] = {AbsentPosition(), AbsentPosition(), AbsentPosition(), AbsentPosition()};
  int32_t openIndex = -1;
};

class TWaypointMarkerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TWaypointMarkerOI, TMarkerObjectI, 0x464636)

 public:
  TEVector3 nextPositions[4] = {AbsentPosition(), AbsentPosition(), AbsentPosition(), AbsentPosition()};
  int32_t openIndex = -1;
};

// What a smooth marker's view and image show of its path: for each link the
// next marker and that marker's own four targets, and each predecessor with
// whether it is open to this marker.
struct TSmoothMarkerPathView {
  TEVector3 next[4][5];
  int32_t openIndex = -1;
  struct Predecessor {
    TEVector3 position;
    bool openToThis;
  };
  std::vector<Predecessor> predecessors;
  TSmoothMarkerPathView();
};

class TSmoothWaypointMarkerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TSmoothWaypointMarkerOV, TMarkerObjectV, 0x46469f)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TSmoothMarkerPathView path;
};

class TSmoothWaypointMarkerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TSmoothWaypointMarkerOI, TMarkerObjectI, 0x46469e)

 public:
  TSmoothMarkerPathView path;
};

// The segment from `from` to `to`, shaped by their neighbours (absent ones
// mirrored): -1 when either end is absent.
HRESULT BuildPathSegment(TRECatmullRomSegment* segment, const TEVector3& previous, const TEVector3& from,
                         const TEVector3& to, const TEVector3& next);

// The classes of the object-class table; then their views, images and the
// predecessor list.
void RegisterWaypointMarkerClasses();
void RegisterWaypointMarkerSupportClasses();
