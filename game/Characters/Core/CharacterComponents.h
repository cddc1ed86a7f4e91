// The small objects a character carries besides its large components: the
// move track of a planned route, the way-point table with its marker links,
// the dismount behaviour context, the entities remembered for a second and
// the stepped percentage regeneration the attach behaviours use.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Core/CharacterServices.h"
#include "base/Object/EList.h"
#include "game/Entity/Core/Hostility.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Script/KZScriptControl.h"

class TKZEntity;
class TKZEntityManager;

// One point of a route. A set flag lets the follower pass over the point
// without stopping.
struct TCMovePoint {
  TKZNode node;
  TEVector3 position;
  uint8_t passOver;
};

// A planned route: count points of the storage are in use; the storage grows
// by the base library's rule.
class TCMoveTrack : public TEObject {
  TE_CLASS_INFO(TCMoveTrack, TEObject, 0x464020)

 public:
  TCMoveTrack() = default;

  int32_t Count() const { return count; }
  int32_t Capacity() const { return static_cast<int32_t>(storage.size()); }
  const TCMovePoint& Point(int32_t i) const { return storage[static_cast<size_t>(i)]; }
  TCMovePoint& Point(int32_t i) { return storage[static_cast<size_t>(i)]; }

  // Grows the storage to at least n and makes n the count (n below 0: 0).
  void SetCount(int32_t n);
  void CopyFrom(const TCMoveTrack& other);
  void AppendPoint(const TEVector3& position, const TKZNode& node, uint8_t passOver);
  // Index of the last point on the node, -1 when none.
  int32_t FindPointByNode(const TKZNode& node) const;
  // First index at or after i whose flag is clear; the last index when every
  // later point is flagged or i is past the end; -1 for an empty track.
  int32_t NextStopIndex(int32_t i) const;
  // Shortens the route to end `distance` short of `point`: the first point
  // inside the distance (or its predecessor, when the cut lies in the
  // predecessor's node) takes the position on the segment at that distance.
  // Nothing when the first point is already inside or none is.
  void TrimToDistance(const TEVector3& point, float distance);
  // From the second point to the second last: flags a point when it and both
  // neighbours are unflagged and each neighbour is one orthogonal node step
  // away (a point flagged here counts for the next one).
  void MarkPassThroughPoints();
  // The last point's node, or the given fallback for an empty track.
  TKZNode LastNode(const TKZNode& fallback) const;

  int32_t count = 0;
  std::vector<TCMovePoint> storage;  // its size is the capacity
  float extra[2] = {0.0f, 0.0f};
};

// A link that accepts only way-point markers.
class TCWPMarkerOELink : public TKZELink {
  TE_CLASS_INFO(TCWPMarkerOELink, TKZELink, 0x4640bc)

 public:
  static constexpr uint32_t kWaypointMarkerClassId = 0x464638;

  TCWPMarkerOELink() = default;
  const uint32_t* GetClassFilter() override;
};

// Four way-point markers, a home marker and the radius of the home area.
class TCWayPointTable : public TEObject {
  TE_CLASS_INFO(TCWayPointTable, TEObject, 0x4640bb)

 public:
  static constexpr int32_t kMarkerCount = 4;

  TCWayPointTable();

  // 20-23 the markers, 40 the home marker (embedded), 41 the radius (5.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Resolves the five links against the manager.
  virtual void ResolveLinks(TKZEntityManager* manager);
  // Releases the five targets.
  virtual void ReleaseLinks();

  // Index -1 sets the home marker, 0..3 a marker; false for any other index,
  // which changes nothing.
  bool SetMarker(TKZEntity* entity, int32_t index);
  // A radius at or below 0 is stored as 0.
  void SetHomeRadius(float radius);

  TCWPMarkerOELink markers[kMarkerCount];
  TCWPMarkerOELink home;
  float homeRadius = 5.0f;
};

// The parameters of a dismount in progress: its kind (1 plain, 2 into a
// gate, 3 to resurrect at location B, 4 nothing afterwards; other values
// count as 1), an entity, two locations and the mount's delay.
class TDismountBehaviorContext : public TEObject {
  TE_CLASS_INFO(TDismountBehaviorContext, TEObject, 0x46412c)

 public:
  TDismountBehaviorContext() = default;
  ~TDismountBehaviorContext() override;

  int32_t kind = 0;
  TERef reference;
  TCLocation from;
  TCLocation to;
  int64_t delay = 0;  // microseconds
  // A kind-2 context may carry the gate user count the walk to the gate
  // held: the jump into the gate takes it over, else the context gives it
  // back when it goes (SetDismountGateRelease).
  uint8_t carriesGateCount = 0;
};

// Lowers a minion gate's user count by one (not below 0), installed by the
// behaviour families that know the gates; a context still carrying a count
// when it goes gives it back through it.
using TDismountGateRelease = void (*)(TKZEntity* gate);
void SetDismountGateRelease(TDismountGateRelease release);

// Entities remembered for a second after their last insertion.
class TCTimedEntities {
 public:
  static constexpr int64_t kLifetime = 1000000;  // microseconds

  struct Entry {
    TERef entity;
    int32_t word = 0;
    int64_t expiry = 0;  // local time, microseconds
  };

  // The expiry becomes now + 1 s; an expiry is never shortened.
  void Remember(TKZEntity* entity, int64_t now);
  // Drops every entry whose expiry is not later than now.
  void PurgeExpired(int64_t now);
  void Forget(const TKZEntity* entity);
  bool Contains(const TKZEntity* entity) const;
  void Reset() { entries.clear(); }

  void* owner = nullptr;  // the character; not counted
  std::vector<Entry> entries;
};

// What a stepped regeneration follows: percentages and a period in seconds.
struct TCSteppedRegenerationSettings {
  float startPercent = 0.0f;
  float maximumPercent = 0.0f;
  float stepPercent = 0.0f;
  float period = 0.0f;
};

// A fraction that, after a delay, starts at the start percentage and grows
// by one step per completed period up to the maximum.
struct TCSteppedRegeneration {
  // Consumes the seconds: first the delay left, then periods.
  void Advance(float seconds);

  int32_t words[2] = {0, 0};
  const TCSteppedRegenerationSettings* settings = nullptr;
  float value = 0.0f;       // a fraction
  float delayLeft = 0.0f;   // seconds
  float periodLeft = 0.0f;  // seconds
};

// The character's script control: the base's triggers plus "OnEvent", and
// the stack of the event ids being raised, so that a script run by the
// trigger can read the current one.
class TCharacterESC : public TKZScriptControl {
  TE_CLASS_INFO(TCharacterESC, TKZScriptControl, 0x464502)

 public:
  TCharacterESC();
  ~TCharacterESC() override;

  void CreateInstance(TERef& out) override;
  // Replaces the control the holder keeps by a new, empty one.
  virtual void Renew(TERef& holder);
  // Pushes the id, runs "OnEvent" for {entity, data}, pops the id; the
  // trigger's result.
  int32_t RaiseOnEvent(TKZEntity* entity, int32_t eventId, TKZEntity* data);
  // The id of the innermost event being raised, -1 outside a raise.
  int32_t GetCurrentEventId() const;

  TKZScriptTrigger onEvent;
  TEIntList eventIds;
  TKZEntity* character = nullptr;  // the owner; not counted
  int32_t viewRange = 127;         // a character set item's "View Range"
};

// The character's hostility tracker, made at simulation start and released
// at its stop. Registering the character under its group's side comes with
// the side's hostility links.
class TCHostilityTrackerE : public THostilityTrackerE {
  TE_CLASS_INFO(TCHostilityTrackerE, THostilityTrackerE, 0x463082)

 public:
  TCHostilityTrackerE() = default;
  // The owner's group counts the entity as a threat, and stops.
  void OnHostileAdded(TKZEntity* entity) override;
  void OnHostileRemoved(TKZEntity* entity) override;
};

// Where the smart-avoid behaviour last found the character safe, and for
// how much longer (seconds). While the behaviour holds the record (hold
// count above 0) the character's update leaves its time alone; otherwise
// the time runs down and the record goes when nothing is left.
class TCSmartAvoidSafePosInfo : public TEObject {
  TE_CLASS_INFO(TCSmartAvoidSafePosInfo, TEObject, 0x464133)

 public:
  void SetRemaining(float seconds) { remaining = seconds < 0.0f ? 0.0f : seconds; }

  int32_t holdCount = 0;
  int32_t node[3] = {-1, -1, -1};  // x, z, layer
  float remaining = 0.0f;
  uint8_t valid = 0;
};

void RegisterCharacterComponentClasses();
